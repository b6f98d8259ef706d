"""Loopback server that drips a chunked answer, for trying the arrival record by hand and for the
README's screenshot of it: one connection, its request read, then the chunks with pauses of
their own, the last chunk, and the close. Every wait is bounded.

    drip_server.py PORT_FILE
"""
import os
import socket
import sys
import time

PAUSES_MS = [40, 15, 120, 10, 10, 260, 30, 80, 5, 5, 5, 180, 60, 20]

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(60)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])

connection, _ = listener.accept()
connection.settimeout(10)
connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
request = b""
while b"\r\n\r\n" not in request and len(request) < 65536:
    piece = connection.recv(4096)
    if not piece:
        break
    request += piece

connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                   b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
for number, pause in enumerate(PAUSES_MS):
    time.sleep(pause / 1000)
    line = ("%02d 줄: %s\n" % (number + 1, "·" * (8 + 6 * (number % 5)))).encode()
    connection.sendall(b"%x\r\n%s\r\n" % (len(line), line))
time.sleep(0.05)
connection.sendall(b"0\r\n\r\n")
connection.close()
