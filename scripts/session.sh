# Sourced by the scripts that start a display server of their own: a private work folder and
# the background processes listed in pids are removed and stopped on exit.
work=$(mktemp -d)
chmod 700 "$work"
pids=()
# The programs started here keep their settings and state in the work folder, never the user's.
for folder in XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME XDG_CACHE_HOME; do
    mkdir -p "$work/$folder"
    export "$folder=$work/$folder"
done

# True while PID is a child of this shell that has not ended. Once a child ends and the shell
# reaps it, its number is free, and on a busy machine (threads take numbers too) another
# process soon has it: kill, and kill -0, must not be sent on the number alone.
alive() {
    local stat rest state
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    rest=${stat##*) }
    state=${rest%% *}
    rest=${rest#* }
    [ "${rest%% *}" = "$$" ] && [ "$state" != Z ]
}

# Waits up to 10 s for the child PID to end; false if it is still running then.
ended() {
    for _ in $(seq 100); do
        alive "$1" || return 0
        sleep 0.1
    done
    return 1
}

cleanup() {
    for pid in "${pids[@]}"; do
        if alive "$pid"; then kill "$pid" 2>/dev/null || true; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb on a free display and exports DISPLAY; fails if it is not up within 10 s.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts openbox on the display, as a desktop's window manager frames and stacks the windows;
# fails if it has not taken the screen within 10 s.
start_openbox() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "openbox did not start"; cat "$work/openbox.log"; exit 1
}

# Starts PROGRAM (quorvin) on the display, sets $app and $window, and types by keyboard alone the
# loopback address, PORT and PARAMETER, ending with the focus on GET. The window's tab order is
# address, port, parameter, GET; Tab selects the port's "80", so typing replaces it.
start_quorvin() {
    local program=$1 port=$2 parameter=$3
    QT_QPA_PLATFORM=xcb "$program" >"$work/app.log" 2>&1 &
    app=$!
    pids+=($app)
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quorvin$' | head -n1)
    [ -n "$window" ] || { echo "no Quorvin window"; cat "$work/app.log"; exit 1; }
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool type --delay 20 "127.0.0.1"
    xdotool key Tab
    xdotool type --delay 20 "$port"
    xdotool key Tab
    xdotool type --delay 20 "$parameter"
    xdotool key Tab
}
