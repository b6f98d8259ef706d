"""Loopback HTTPS server for the smoke test: one TLS connection, its request recorded, one answer."""
import os
import socket
import ssl
import sys

certificate, key, port_file, request_file = sys.argv[1:5]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(60)
with open(port_file + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)

raw, _ = listener.accept()
raw.settimeout(10)
connection = context.wrap_socket(raw, server_side=True)
request = b""
while b"\r\n\r\n" not in request:
    chunk = connection.recv(4096)
    if not chunk:
        break
    request += chunk
connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure")
connection.unwrap()
connection.close()
with open(request_file, "wb") as f:
    f.write(request)
