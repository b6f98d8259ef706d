#!/usr/bin/env bash
# Makes docs/compare.png from the real program on Xvfb: two GETs typed by keyboard to a loopback
# server whose second answer differs a little, then Ctrl+H, both rows and 비교, as a user would.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
cmake --preset default
cmake --build --preset default --target quorvin grab_window
source scripts/session.sh
start_xvfb

# Two answers on 127.0.0.1, one connection each: a later Date, another ETag, one line ending in
# a bare LF and one invisible character.
cat >"$work/server.py" <<'PY'
import os, socket, sys
port_file = sys.argv[1]
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(2)
listener.settimeout(60)
with open(port_file + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
bodies = [
    '{"id": 7,\r\n "name": "quorvin",\r\n "tags": ["http", "test"],\r\n "ok": true}\r\n',
    '{"id": 7,\r\n "name": "quorvin\u200b",\r\n "tags": ["http", "test"],\n "ok": false}\r\n',
]
for n, body in enumerate(bodies):
    connection, _ = listener.accept()
    connection.settimeout(10)
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = connection.recv(4096)
        if not chunk:
            break
        request += chunk
    data = body.encode()
    head = ("HTTP/1.1 200 OK\r\nDate: Thu, 17 Dec 2026 19:50:0%d GMT\r\nETag: \"v%d\"\r\n"
            "Content-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
            % (n, n + 1, len(data)))
    connection.sendall(head.encode() + data)
    connection.close()
PY
timeout 60 python3 "$work/server.py" "$work/port" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the loopback server did not start"; exit 1; }

start_quorvin build/default/app/quorvin "$(cat "$work/port")" "/items/7"
xdotool key Return
sleep 1.5
xdotool key Return
sleep 1.5
xdotool key ctrl+h
history=$(timeout 30 xdotool search --sync --onlyvisible --name '^기록$' | head -n1)
[ -n "$history" ] || { echo "no history window"; cat "$work/app.log"; exit 1; }
sleep 0.5
# Clicks where the template puts things at this display's font (1.75 px a dialog unit): a
# Ctrl+click on the older row takes both rows, then 비교; in the compare window 다음 변경.
xdotool mousemove --window "$history" 60 84 keydown ctrl click 1 keyup ctrl
sleep 0.3
xdotool mousemove --window "$history" 387 709 click 1
compare=$(timeout 30 xdotool search --sync --onlyvisible --name '^비교 - ' | head -n1)
[ -n "$compare" ] || { echo "no compare window"; cat "$work/app.log"; exit 1; }
sleep 0.5
xdotool mousemove --window "$compare" 920 698 click 1
sleep 1
build/default/tests/app/grab_window "$compare" "$root/docs/compare.png"
xdotool windowfocus --sync "$window"
xdotool key ctrl+q
wait "$app" || { echo "quorvin failed"; cat "$work/app.log"; exit 1; }
echo "docs/compare.png: $(file -b "$root/docs/compare.png" 2>/dev/null || echo written)"
