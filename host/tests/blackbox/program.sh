#!/usr/bin/env bash
# Black-box tests of the real program: program.sh CASE PROGRAM FAILING_PROGRAM CLOSE_WINDOW
# (FAILING_PROGRAM: the program with a context builder that fails, or one that throws)
# Runs under the test session's X display; each case keeps its data in a folder of its own.
set -uo pipefail
case_name=$1
program=$2
failing_program=$3
close_window=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/quill-blackbox.XXXXXX")
child=
cleanup() {
    if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
        kill "$child" 2>/dev/null
        wait "$child" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/stderr" ] && sed 's/^/  stderr: /' "$work/stderr" >&2
    exit 1
}

# The id of the child's top-level window titled Quillmere, once it is mapped (up to 30 s).
wait_for_window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --all --onlyvisible --pid "$child" --name '^Quillmere$' 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$child" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

window_icons() {
    xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' '
}

check_window_and_close() {
    local id geometry icons
    id=$(wait_for_window) || fail "no window titled Quillmere appeared"
    xprop -id "$id" WM_NAME | grep -q '= "Quillmere"$' || fail "window title is $(xprop -id "$id" WM_NAME)"
    geometry=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$geometry" = "800x600" ] || fail "window is $geometry, not 800x600"
    # Resizable: the size hints don't pin the minimum size to the maximum.
    local hints
    hints=$(xprop -id "$id" WM_NORMAL_HINTS)
    if echo "$hints" | grep -q 'program specified maximum size'; then
        local min max
        min=$(echo "$hints" | awk -F': ' '/minimum size/ {print $2}')
        max=$(echo "$hints" | awk -F': ' '/maximum size/ {print $2}')
        [ "$min" != "$max" ] || fail "window is not resizable ($hints)"
    fi
    # The one 16x16 icon; GTK may set it just after the window is mapped.
    for _ in $(seq 100); do
        icons=$(window_icons "$id")
        [ -n "$icons" ] && break
        sleep 0.1
    done
    [ "$icons" = "Icon (16 x 16) " ] || fail "window icons are '$icons', expected one 16x16 icon"
    # Closing the window (WM_DELETE_WINDOW, as a window manager sends it) ends the process with 0.
    local code=0
    for attempt in $(seq 300); do
        kill -0 "$child" 2>/dev/null || break
        if [ $((attempt % 50)) -eq 1 ]; then
            "$close_window" "$id" 2>/dev/null
        fi
        sleep 0.1
    done
    kill -0 "$child" 2>/dev/null && fail "the program still runs after its window closed"
    wait "$child"
    code=$?
    child=
    [ "$code" -eq 0 ] || fail "exit code $code after closing the window, expected 0"
}

case $case_name in
window)
    "$program" 2>"$work/stderr" &
    child=$!
    check_window_and_close
    ;;
arguments)
    "$program" --profile /nonexistent extra "argument with spaces" 2>"$work/stderr" &
    child=$!
    check_window_and_close
    ;;
no-display)
    code=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>"$work/stderr" || code=$?
    [ "$code" -eq 101 ] || fail "exit code $code without a display, expected 101"
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "expected exactly one report line"
    grep -q '^Failed to setup app: ' "$work/stderr" || fail "no 'Failed to setup app: ' report"
    ;;
failing-context | throwing-context)
    code=0
    timeout 60 "$failing_program" 2>"$work/stderr" >/dev/null &
    child=$!
    # No window may appear while it fails.
    for _ in $(seq 50); do
        kill -0 "$child" 2>/dev/null || break
        if xdotool search --all --pid "$child" --name '^Quillmere$' 2>/dev/null | grep -q .; then
            fail "a window appeared"
        fi
        sleep 0.1
    done
    wait "$child" || code=$?
    child=
    [ "$code" -eq 101 ] || fail "exit code $code, expected 101"
    [ "$(wc -l <"$work/stderr")" -eq 2 ] || fail "expected two lines on standard error"
    report="^thread 'quill-context' failed: invalid semantic version"
    [ "$case_name" = throwing-context ] && report="^thread 'quill-context' failed: the embedded asset set is unreadable$"
    sed -n 1p "$work/stderr" | grep -q "$report" || fail "first line is not the thread's report"
    [ "$(sed -n 2p "$work/stderr")" = "the generated application context failed during its creation" ] || fail "second line is not the context failure line"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
