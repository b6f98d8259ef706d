"""Loopback server for the smoke test and the README's screenshot. Plain: records one request
and answers it (with the bytes of ANSWER_FILE if given), then takes a second connection and
holds it open without a word, for the window to stop. With a certificate and key: one TLS
connection, its request recorded, one answer.

    smoke_server.py PORT_FILE REQUEST_FILE [ANSWER_FILE | CERTIFICATE KEY]
"""
import os
import socket
import ssl
import sys

port_file, request_file = sys.argv[1], sys.argv[2]
tls = len(sys.argv) == 5
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(60)
with open(port_file + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)

connection, _ = listener.accept()
connection.settimeout(10)
if tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    connection = context.wrap_socket(connection, server_side=True)
def wanted(request):
    # Through the empty line, then a Content-Length body if the head gives one, so that the close
    # never finds unread bytes and resets the connection.
    head, _, _ = request.partition(b"\r\n\r\n")
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length" and value.strip().isdigit():
            return len(head) + 4 + int(value)
    return len(head) + 4


request = b""
while b"\r\n\r\n" not in request or len(request) < wanted(request):
    chunk = connection.recv(4096)
    if not chunk:
        break
    request += chunk
if tls:
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure")
    connection.unwrap()
elif len(sys.argv) == 4:
    with open(sys.argv[3], "rb") as f:
        connection.sendall(f.read())
else:
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nsmoke")
connection.close()
with open(request_file, "wb") as f:
    f.write(request)
if tls:
    sys.exit(0)

# The second request gets no answer; the marker says it is under way.
held_file = request_file + ".held"
try:
    connection, _ = listener.accept()
except socket.timeout:
    sys.exit(0)
with open(held_file, "w") as f:
    f.write("held")
connection.settimeout(20)
try:
    while connection.recv(4096):
        pass
except socket.timeout:
    pass
connection.close()
