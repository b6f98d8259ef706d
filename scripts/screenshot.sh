#!/usr/bin/env bash
# Makes docs/screenshot.png, docs/screenshot-raw.png and docs/screenshot-arrivals.png from the
# real program on Xvfb: a GET, a dripping answer in the arrival record, and
# a RAW POST of JSON to a virtual host, each typed by keyboard to a loopback server, then the
# fixed-width font switched on from the menu bar, as a user would.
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

# RAW: the request opened from a file with 파일 > 요청 열기 (Ctrl+O, the path typed into the file
# dialog), Host naming a site that 127.0.0.1 serves; the server reads the body by its
# Content-Length and answers 201.
json='{"id":7,"name":"가방"}'
printf 'HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "$(printf '%s' "$json" | wc -c)" "$json" >"$work/raw_answer"
body='{"name":"가방","price":1200}'
printf 'POST /api/items HTTP/1.1\r\nHost: shop.test\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s' \
    "$(printf '%s' "$body" | wc -c)" "$body" >"$work/raw.http"
rm -f "$work/port"
timeout 60 python3 tests/app/smoke_server.py "$work/port" "$work/raw_request" "$work/raw_answer" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the loopback server did not start"; exit 1; }
start_quorvin build/default/app/quorvin "$(cat "$work/port")" "/"
xdotool key ctrl+o
sleep 1.5
xdotool type --delay 20 "$work/raw.http"
xdotool key Return
sleep 1
# No window manager gives the focus back once the dialog has gone; it was on GET, and RAW is
# two Tabs on.
xdotool windowfocus --sync "$window"
xdotool key Tab Tab Return
sleep 1.5
xdotool key alt+v
sleep 0.5
xdotool key f
sleep 1
build/default/tests/app/grab_window "$window" "$root/docs/screenshot-raw.png"
xdotool key ctrl+q
wait "$app" || { echo "quorvin failed"; cat "$work/app.log"; exit 1; }
echo "docs/screenshot-raw.png: $(file -b "$root/docs/screenshot-raw.png" 2>/dev/null || echo written)"

# The arrival record of a server that drips a chunked answer: 보기 > 수신 기록 opened first, so
# the window follows the request while it runs.
rm -f "$work/port"
timeout 60 python3 tests/app/drip_server.py "$work/port" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the drip server did not start"; exit 1; }
start_quorvin build/default/app/quorvin "$(cat "$work/port")" "/drip"
xdotool key alt+v
sleep 0.5
xdotool key t
arrivals=$(timeout 30 xdotool search --sync --onlyvisible --name '^수신 기록$' | head -n1)
[ -n "$arrivals" ] || { echo "no arrival record window"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key Return
sleep 3
build/default/tests/app/grab_window "$arrivals" "$root/docs/screenshot-arrivals.png"
xdotool windowfocus --sync "$window"
xdotool key ctrl+q
wait "$app" || { echo "quorvin failed"; cat "$work/app.log"; exit 1; }
echo "docs/screenshot-arrivals.png: $(file -b "$root/docs/screenshot-arrivals.png" 2>/dev/null || echo written)"
