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

# A short page with Hangul, answered once on 127.0.0.1.
body='<html><body><h1>안녕하세요</h1></body></html>'
printf 'HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "$(printf '%s' "$body" | wc -c)" "$body" >"$work/answer"
timeout 60 python3 tests/app/smoke_server.py "$work/port" "$work/request" "$work/answer" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the loopback server did not start"; exit 1; }

start_quorvin build/default/app/quorvin "$(cat "$work/port")" "/hello?name=quorvin"
xdotool key Return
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
