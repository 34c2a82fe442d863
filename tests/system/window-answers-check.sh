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
pids=()
# shellcheck source=virtual-desktop.sh
. "$here/virtual-desktop.sh"
cleanup() {
    set +e
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8
desktop_start "$work" || { echo "window-answers: Xvfb did not start" >&2; exit 1; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QORV_SIMULATE=routes QORV_SIMULATE_DELAY=150 \
    "$program" >"$work/program.log" 2>&1 &
pids+=($!)
if ! /usr/bin/python3 "$here/window_answers.py" 250 6; then
    sed 's/^/    program: /' "$work/program.log" >&2
    exit 1
fi
