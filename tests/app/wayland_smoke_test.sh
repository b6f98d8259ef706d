#!/usr/bin/env bash
# Starts the real program natively on Wayland, under a headless Weston, and checks that it
# opens its top-level window titled "Quorvin" and keeps running until it is told to stop.
set -euo pipefail
program=$1
source "$(dirname "$0")/../../scripts/session.sh"

export XDG_RUNTIME_DIR="$work"
weston --backend=headless-backend.so --socket=wayland-quorvin --idle-time=0 \
    >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/wayland-quorvin" ] && break; sleep 0.1; done
[ -S "$work/wayland-quorvin" ] || { echo "weston did not start"; cat "$work/weston.log"; exit 1; }

# The headless compositor offers text input but no seat, which Qt 6.4's own Wayland text
# input does not survive; a desktop always has a seat. Use the ibus context instead here.
env -u DISPLAY WAYLAND_DISPLAY=wayland-quorvin QT_QPA_PLATFORM=wayland QT_IM_MODULE=ibus \
    WAYLAND_DEBUG=1 "$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

for _ in $(seq 100); do
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Quorvin")' "$work/app.log" && break
    alive "$app" || break
    sleep 0.1
done
if ! grep -q 'xdg_toplevel@[0-9]*\.set_title("Quorvin")' "$work/app.log"; then
    echo "no Wayland window titled Quorvin"; tail -20 "$work/app.log"; exit 1
fi
sleep 2
alive "$app" || { echo "program ended on its own"; tail -20 "$work/app.log"; exit 1; }
alive "$app" && kill "$app"
echo "wayland smoke test passed"
