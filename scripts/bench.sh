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

export QT_QPA_PLATFORM=offscreen
step "Rendering (answer_bench)" "$bin/answer_bench"
if [ -x "$bin/pane_bench" ]; then
    step "Buffer to painted pane (pane_bench)" "$bin/pane_bench"
fi
step "One GET: Quorvin beside a blocking socket and libcurl (exchange_bench)" \
    "$bin/exchange_bench"
step "Repainting while a server drips its answer (repaint_bench)" "$bin/repaint_bench"
step "One TLS GET: the TLS toolkit beside blocking OpenSSL and libcurl (tls_bench)" \
    "$bin/tls_bench"

# The window figures need an X server of their own.
start_xvfb
export QT_QPA_PLATFORM=xcb

step "Start-up: quorvin beside a minimal QWidget (window_probe)" \
    "$bin/window_probe" "$startup_runs" "$quorvin" "$bin/minimal_widget"
reference_hwm=$(awk -F'\t' '/^reference_hwm_kib/ {print $2}' "$work/out")

echo
echo "=== Peak memory: quorvin after showing a 1 MiB answer ==="
"$bin/answer_server" "$answer_bytes" 1 120 "$work/port" "$work/closed" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "answer_server did not start"; exit 1; }
"$quorvin" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quorvin$' | head -n1)
[ -n "$window" ] || { echo "no Quorvin window"; cat "$work/app.log"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.5
# The window's tab order: address, port, parameter, GET; Tab selects the port's "80".
xdotool type --delay 20 "127.0.0.1"
xdotool key Tab
xdotool type --delay 20 "$(cat "$work/port")"
xdotool key Tab
xdotool type --delay 20 "/"
xdotool key Tab Return
for _ in $(seq 300); do [ -s "$work/closed" ] && break; sleep 0.1; done
[ -s "$work/closed" ] || { echo "the GET never reached answer_server"; cat "$work/app.log"; exit 1; }

# Shown once the peak and the CPU time have both stood still for a second.
status_kib() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$app/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
last="" still=0
for _ in $(seq 600); do
    kill -0 "$app" 2>/dev/null || { echo "quorvin ended early"; cat "$work/app.log"; exit 1; }
    now="$(status_kib VmHWM) $(cpu_ticks)"
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
    [ "$still" -ge 10 ] && break
    sleep 0.1
done
[ "$still" -ge 10 ] || { echo "quorvin never settled after the answer"; exit 1; }
hwm=$(status_kib VmHWM)
rss=$(status_kib VmRSS)
xdotool key Escape
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "quorvin still running after Esc"; exit 1; fi
wait "$app" || { echo "quorvin failed"; cat "$work/app.log"; exit 1; }
awk -v hwm="$hwm" -v rss="$rss" -v ref="$reference_hwm" 'BEGIN {
    printf "  quorvin VmHWM %.1f MiB, VmRSS %.1f MiB; minimal QWidget VmHWM (idle) %.1f MiB\n",
           hwm / 1024, rss / 1024, ref / 1024
    printf "summary\tPeak RSS, 1 MiB answer shown\t%.1f MiB\tminimal QWidget, idle\t%.1f MiB\t%.2f\t< 80 MiB\t%s\n",
           hwm / 1024, ref / 1024, hwm / ref, hwm < 80 * 1024 ? "PASS" : "MISS"
}' | tee -a "$work/out"
grep '^summary' "$work/out" | tail -n1 >>"$summary"

echo
echo "=== Summary (ratio = Quorvin / reference, both measured in this run) ==="
awk -F'\t' 'BEGIN {
    printf "%-30s %11s  %-26s %11s %7s  %-9s %s\n", "Figure", "Quorvin", "Reference", "", "Ratio",
           "Target", ""
}
{ printf "%-30s %11s  %-26s %11s %6sx  %-9s %s\n", $2, $3, $4, $5, $6, $7, $8 }' "$summary"
