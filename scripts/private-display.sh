# Sourced: start_private_display DIR [SCREEN] starts an X server of its own on a display that the
# server itself picks as free (-displayfd), exports DISPLAY, and leaves the server's process id in
# $private_display; DIR is a folder of the caller's for the server's answer. Picking the number
# ourselves, as `xvfb-run -a` does, races with every other session starting at the same moment.
start_private_display() {
    local dir=$1 screen=${2:-1280x1024x24} number=
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$dir/display" >/dev/null 2>&1 &
    private_display=$!
    for _ in $(seq 200); do
        number=$(head -n 1 "$dir/display" 2>/dev/null || true)
        [ -n "$number" ] && break
        kill -0 "$private_display" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$number" ]; then
        echo "FAIL: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
}
