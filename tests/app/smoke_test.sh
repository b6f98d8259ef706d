#!/usr/bin/env bash
# Starts the real program on Xvfb (under openbox with "openbox" as the second argument), sends
# one GET by keyboard alone (the window's tab order)
# to a loopback server, checks the bytes that arrived, stops a second GET that gets no answer
# with Esc, sends one verified GET over TLS, then closes the window with Esc.
set -euo pipefail
program=$1
manager=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/session.sh"

# Without a display the program says so in one line and fails.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -ne 0 ] || { echo "no display: exit status 0"; exit 1; }
[ "$(wc -l <"$work/err")" -eq 1 ] || { echo "no display: expected one line:"; cat "$work/err"; exit 1; }
grep -q "no display" "$work/err" || { echo "no display: unexpected message"; cat "$work/err"; exit 1; }

start_xvfb
if [ "$manager" = openbox ]; then
    start_openbox
fi

timeout 90 python3 "$here/smoke_server.py" "$work/port" "$work/request" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

# Address has the focus first; Tab selects the whole of the next field, so typing replaces "80".
SSL_CERT_FILE=$work/ca.pem start_quorvin "$program" "$port" "/smoke?x=1"
xdotool key Return

for _ in $(seq 150); do [ -s "$work/request" ] && break; sleep 0.1; done
expected=$(printf 'GET /smoke?x=1 HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n')
actual=$(cat "$work/request" 2>/dev/null || true)
if [ "$actual" != "$expected" ]; then
    echo "request differs:"; od -c "$work/request" 2>/dev/null | head -20 || echo "(none)"
    cat "$work/app.log"
    exit 1
fi

# Let the answer land in the pane. GET keeps the focus: Return sends again, to a server that
# holds the connection without answering; Esc stops that request and leaves the window open.
sleep 1.5
alive "$app" || { echo "program ended early"; cat "$work/app.log"; exit 1; }
xdotool key Return
for _ in $(seq 100); do [ -s "$work/request.held" ] && break; sleep 0.1; done
[ -s "$work/request.held" ] || { echo "second request never arrived"; cat "$work/app.log"; exit 1; }
sleep 0.5
xdotool key Escape
sleep 1
alive "$app" || { echo "Esc during a request ended the program"; exit 1; }
xdotool search --onlyvisible --name '^Quorvin$' >/dev/null ||
    { echo "window gone after stopping a request"; exit 1; }

# One GET over TLS, verified against a CA made here and trusted through SSL_CERT_FILE alone:
# Tab from GET past POST and RAW to the TLS box, Space ticks it, Shift+Tab three times back to
# GET.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
    -subj "/CN=Smoke CA" -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' >"$work/san"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
    -CAcreateserial -days 2 -extfile "$work/san" -out "$work/server.pem" 2>/dev/null
timeout 60 python3 "$here/smoke_server.py" "$work/tls_port" "$work/tls_request" \
    "$work/server.pem" "$work/server.key" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/tls_port" ] && break; sleep 0.1; done
xdotool key shift+Tab shift+Tab
xdotool key ctrl+a
xdotool type --delay 20 "$(cat "$work/tls_port")"
xdotool key Tab Tab Tab Tab Tab space shift+Tab shift+Tab shift+Tab Return
for _ in $(seq 150); do [ -s "$work/tls_request" ] && break; sleep 0.1; done
if [ "$(cat "$work/tls_request" 2>/dev/null || true)" != "$expected" ]; then
    echo "TLS request differs:"; od -c "$work/tls_request" 2>/dev/null | head -20 || echo "(none)"
    cat "$work/app.log"
    exit 1
fi
sleep 1

# Nothing runs now: Esc closes the window and the program must end by itself.
xdotool key Escape
ended "$app" || { echo "program still running after Esc"; exit 1; }
wait "$app" || { echo "program failed"; cat "$work/app.log"; exit 1; }
echo "smoke test passed"
