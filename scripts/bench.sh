#!/usr/bin/env bash
# Sets up, builds a Release build in build/bench and runs every benchmark, then prints one table
# of Quorvin's figures beside references measured in the same run. A missed target is reported,
# not failed: the exit status is non-zero only when something could not be built or run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
bin=$root/build/bench/bench
quorvin=$root/build/bench/app/quorvin

startup_runs=${QUORVIN_BENCH_STARTUP_RUNS:-9}
answer_bytes=1048575

source scripts/session.sh
summary=$work/summary
: >"$summary"
# Qt wants a private runtime directory; one of our own keeps its warning out of the figures.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
# Settings of the run's own: every window opens as a first run's does, and the user's stay as
# they were.
mkdir -m 700 "$work/config" "$work/state"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

# Runs one benchmark with a time bound, shows its output and keeps its summary rows.
step() {
    local title=$1
    shift
    echo
    echo "=== $title ==="
    timeout 900 "$@" | tee "$work/out"
    grep '^summary' "$work/out" >>"$summary" || true
}

echo "=== Machine ==="
date
echo "cores: $(nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "memory: $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)," \
     "kernel $(uname -r), Debian $(cat /etc/debian_version)"
echo "Qt $(pkg-config --modversion Qt6Widgets), libcurl $(pkg-config --modversion libcurl)," \
     "load $(cut -d' ' -f1-3 /proc/loadavg)"

# A screen with room for the window at its template size, so the panes are measured at it.
export QT_QPA_PLATFORM=offscreen:configfile=$root/tests/guimain/screens/large.json
step "Rendering (answer_bench)" "$bin/answer_bench"
if [ -x "$bin/pane_bench" ]; then
    step "Buffer to painted pane (pane_bench)" "$bin/pane_bench"
fi
step "A 1 MiB field beside a plain QLineEdit (field_bench)" "$bin/field_bench"
step "The arrival record of 10,000 reads (arrival_bench)" "$bin/arrival_bench"
step "One GET: Quorvin beside a blocking socket and libcurl (exchange_bench)" \
    "$bin/exchange_bench"
step "RAW: keep-alive, pipelined, the answer cut's cost, a 1 MiB file sent (raw_bench)" \
    "$bin/raw_bench"
step "Repainting while a server drips its answer (repaint_bench)" "$bin/repaint_bench"
step "One TLS GET: the TLS toolkit beside blocking OpenSSL and libcurl (tls_bench)" \
    "$bin/tls_bench"
step "The history window, the compare and the history's memory (history_bench)" \
    "$bin/history_bench"
step "The HAR export of a full history, streamed beside built whole (har_bench)" \
    "$bin/har_bench"

# The window figures need an X server of their own.
start_xvfb
export QT_QPA_PLATFORM=xcb

step "Start-up: quorvin beside a minimal QWidget (window_probe)" \
    "$bin/window_probe" "$startup_runs" "$quorvin" "$bin/minimal_widget"
reference_hwm=$(awk -F'\t' '/^reference_hwm_kib/ {print $2}' "$work/out")

# The size quorvin opens at on this screen, which the plain window is given.
opening_size() {
    QT_QPA_PLATFORM=xcb "$quorvin" >"$work/app.log" 2>&1 &
    local probe=$!
    pids+=($probe)
    local found
    found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quorvin$' | head -n1)
    [ -n "$found" ] || { echo "no Quorvin window"; cat "$work/app.log"; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$found")"
    kill "$probe"
    ended "$probe" || { echo "quorvin still running after SIGTERM"; exit 1; }
    wait "$probe" 2>/dev/null || true
    echo "${WIDTH}x$HEIGHT"
}
size=$(opening_size)
echo
echo "quorvin opens at $size"
# The same menus, fields, panes and status bar in Qt's own widgets, at that size.
step "Start-up: quorvin beside a plain QMainWindow with its widgets and menus (window_probe)" \
    "$bin/window_probe" "$startup_runs" "$quorvin" "$bin/plain_mainwindow" \
    "plain QMainWindow" 1.15 "${size%x*}" "${size#*x}"

status_kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Waits until the process's peak memory and CPU time have both stood still for a second.
settle() {
    local pid=$1 last="" still=0 now
    for _ in $(seq 600); do
        alive "$pid" || { echo "process $pid ended early"; return 1; }
        now="$(status_kib "$pid" VmHWM) $(cpu_ticks "$pid")"
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
        [ "$still" -ge 10 ] && return 0
        sleep 0.1
    done
    echo "process $pid never settled"
    return 1
}

# Starts answer_server for CONNECTIONS within SECONDS (and "shapes" if given); its port is in
# $work/port.
start_answer_server() {
    rm -f "$work/port" "$work/closed"
    "$bin/answer_server" "$answer_bytes" "$1" "$2" "$work/port" "$work/closed" ${3:+"$3"} &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
    [ -s "$work/port" ] || { echo "answer_server did not start"; exit 1; }
}

# Presses the focused GET and waits for the answer server's Nth close and for quorvin to settle.
get_answer() {
    xdotool key Return
    for _ in $(seq 300); do
        [ "$(wc -l <"$work/closed" 2>/dev/null || echo 0)" -ge "$1" ] && break
        sleep 0.1
    done
    [ "$(wc -l <"$work/closed" 2>/dev/null || echo 0)" -ge "$1" ] ||
        { echo "GET $1 never reached answer_server"; cat "$work/app.log"; exit 1; }
    settle "$app" || { cat "$work/app.log"; exit 1; }
}

stop_quorvin() {
    xdotool key Escape
    ended "$app" || { echo "quorvin still running after Esc"; exit 1; }
    wait "$app" || { echo "quorvin failed"; cat "$work/app.log"; exit 1; }
}

echo
echo "=== Peak memory: quorvin after showing a 1 MiB answer ==="
start_answer_server 1 120
start_quorvin "$quorvin" "$(cat "$work/port")" /
get_answer 1
hwm=$(status_kib "$app" VmHWM)
rss=$(status_kib "$app" VmRSS)
stop_quorvin
awk -v hwm="$hwm" -v rss="$rss" -v ref="$reference_hwm" 'BEGIN {
    printf "  quorvin VmHWM %.1f MiB, VmRSS %.1f MiB; minimal QWidget VmHWM (idle) %.1f MiB\n",
           hwm / 1024, rss / 1024, ref / 1024
    printf "summary\tPeak RSS, 1 MiB answer shown\t%.1f MiB\tminimal QWidget, idle\t%.1f MiB\t%.2f\t< 80 MiB\t%s\n",
           hwm / 1024, ref / 1024, hwm / ref, hwm < 80 * 1024 ? "PASS" : "MISS"
}' | tee -a "$work/out"
grep '^summary' "$work/out" | tail -n1 >>"$summary"

echo
echo "=== Peak memory: quorvin after three 1 MiB shapes, beside a plain QMainWindow idle ==="
start_answer_server 3 120 shapes
start_quorvin "$quorvin" "$(cat "$work/port")" /
for n in 1 2 3; do get_answer "$n"; done
eval "$(xdotool getwindowgeometry --shell "$window")"
hwm=$(status_kib "$app" VmHWM)
stop_quorvin
# The reference, at the size quorvin's window had.
"$bin/plain_mainwindow" "$WIDTH" "$HEIGHT" >"$work/plain.log" 2>&1 &
plain=$!
pids+=($plain)
timeout 30 xdotool search --sync --onlyvisible --name '^Reference main window$' >/dev/null ||
    { echo "no reference main window"; cat "$work/plain.log"; exit 1; }
settle "$plain" || exit 1
plain_hwm=$(status_kib "$plain" VmHWM)
kill "$plain"
awk -v hwm="$hwm" -v ref="$plain_hwm" -v size="${WIDTH}x$HEIGHT" 'BEGIN {
    printf "  quorvin VmHWM %.1f MiB after short lines, one long line and binary; plain QMainWindow (%s) idle %.1f MiB\n",
           hwm / 1024, size, ref / 1024
    printf "summary\tPeak RSS, three 1 MiB shapes\t%.1f MiB\tplain QMainWindow, idle\t%.1f MiB\t%.2f\t<= 1.50x\t%s\n",
           hwm / 1024, ref / 1024, hwm / ref, hwm <= 1.5 * ref ? "PASS" : "MISS"
}' | tee -a "$work/out"
grep '^summary' "$work/out" | tail -n1 >>"$summary"

echo
echo "=== Summary (ratio = Quorvin / reference, both measured in this run) ==="
awk -F'\t' 'BEGIN {
    printf "%-30s %11s  %-26s %11s %7s  %-9s %s\n", "Figure", "Quorvin", "Reference", "", "Ratio",
           "Target", ""
}
{ printf "%-30s %11s  %-26s %11s %6sx  %-9s %s\n", $2, $3, $4, $5, $6, $7, $8 }' "$summary"
