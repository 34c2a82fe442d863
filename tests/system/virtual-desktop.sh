# A desktop of its own for a check of the window, sourced by the check:
# a fresh home in a work folder, a virtual display and a session bus (which
# starts the accessibility bus when it is asked for).
#
#   work=$(mktemp -d ...); pids=()
#   . virtual-desktop.sh; desktop_start "$work"      # exports HOME, DISPLAY, ...
#   ...; desktop_stop                                 # in the check's EXIT trap
#
# desktop_stop ends what desktop_start started and what it started on its
# own: every process that carries this run's XDG_RUNTIME_DIR.

desktop_start() {
    local work=$1 display=
    export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
    export XDG_RUNTIME_DIR=$work/run
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        # Xvfb writes the file once it listens; until then it may not even be there.
        display=$(cat "$work/display" 2>/dev/null || true)
        [ -n "$display" ] && break
        sleep 0.1
    done
    [ -n "$display" ] || return 1
    export DISPLAY=:$display
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1)
    export DBUS_SESSION_BUS_ADDRESS
}

desktop_stop() {
    local pid environ
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    # The session bus and what it started on its own (the accessibility bus and
    # its registry, which leave their parent): all carry this run's folder.
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = $$ ] && continue
        grep -qzF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" "$environ" 2>/dev/null && kill "$pid" 2>/dev/null
    done
    return 0
}
