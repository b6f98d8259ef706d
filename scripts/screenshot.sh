#!/usr/bin/env bash
# Makes docs/screenshot.png from the real program on Xvfb: a GET typed by keyboard to a loopback
# server, then the fixed-width font switched on from the menu bar, as a user would.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
cmake --preset default
cmake --build --preset default --target quorvin grab_window
source scripts/session.sh
start_xvfb

# One connection on 127.0.0.1, answered with a short page, within 60 s.
timeout 60 python3 - "$work/port" <<'PY' &
import os, socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(50)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
connection, _ = listener.accept()
connection.settimeout(10)
request = b""
while b"\r\n\r\n" not in request:
    chunk = connection.recv(4096)
    if not chunk:
        break
    request += chunk
body = "<html><body><h1>안녕하세요</h1></body></html>".encode()
connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                   b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
connection.close()
PY
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the loopback server did not start"; exit 1; }

QT_QPA_PLATFORM=xcb build/default/app/quorvin >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quorvin$' | head -n1)
[ -n "$window" ] || { echo "no Quorvin window"; cat "$work/app.log"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
# Tab order: address, port (Tab selects its "80"), parameter, GET.
xdotool type --delay 20 "127.0.0.1"
xdotool key Tab
xdotool type --delay 20 "$(cat "$work/port")"
xdotool key Tab
xdotool type --delay 20 "/hello?name=quorvin"
xdotool key Tab Return
sleep 1.5
# 보기 > 고정폭 글꼴: protocol text reads best where headers and escapes line up.
xdotool key alt+v
sleep 0.5
xdotool key f
sleep 1
build/default/tests/app/grab_window "$window" "$root/docs/screenshot.png"
xdotool key ctrl+q
wait "$app" || { echo "quorvin failed"; cat "$work/app.log"; exit 1; }
echo "docs/screenshot.png: $(file -b "$root/docs/screenshot.png" 2>/dev/null || echo written)"
