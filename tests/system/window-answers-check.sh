#!/usr/bin/env bash
# The window, from outside, while a receive from a router that takes 150 ms over
# every reply runs: on a virtual display with a session and accessibility bus,
# window_answers.py asks it through the bus as a screen reader does.
#
#   window-answers-check.sh PROGRAM
set -euo pipefail

program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qorv-answers.XXXXXX")
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

pids=()
cleanup() {
    set +e
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    # The buses and what they started on their own carry this run's folder.
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = $$ ] && continue
        grep -qzF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" "$environ" 2>/dev/null && kill "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=
for _ in $(seq 100); do
    display=$(cat "$work/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
done
[ -n "$display" ] || { echo "window-answers: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1)
export DBUS_SESSION_BUS_ADDRESS

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QORV_SIMULATE=routes QORV_SIMULATE_DELAY=150 \
    "$program" >"$work/program.log" 2>&1 &
pids+=($!)
if ! /usr/bin/python3 "$here/window_answers.py" 250 6; then
    sed 's/^/    program: /' "$work/program.log" >&2
    exit 1
fi
