#!/usr/bin/env bash
# host-end-check.sh HARNESS SCRIPT HOW EXPECTED_CODE [LEFT]
# Runs the application with SCRIPT (a child with a grandchild, then waiting), ends the host from
# outside and checks its exit code and which of the two processes are left. HOW is a signal name
# (TERM, HUP, INT, SEGV, ABRT, KILL) or "display" (the X server goes away). LEFT is "none" (the
# default) or "grandchild": after SIGKILL nothing of the host runs, and only the direct child is
# bound to die with it.
set -uo pipefail
harness=$1
script=$2
how=$3
expected_code=$4
expected_left=${5:-none}

source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/private-display.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-host-end.XXXXXX")
host=
server=
survivors=
cleanup() {
    [ -n "$host" ] && kill -KILL "$host" 2>/dev/null
    [ -n "$survivors" ] && kill -KILL $survivors 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL ($how): $*" >&2
    sed 's/^/  host stderr: /' "$work/stderr" >&2
    exit 1
}
ulimit -c 0
export QUILL_TEST_PIDS=$work/pids

if [ "$how" = display ]; then
    # A display of its own, so that the test can take it away.
    start_private_display "$work" 1024x768x24 || fail "Xvfb did not start"
    server=$private_display
fi

"$harness" "$script" --timeout 150 >"$work/stdout" 2>"$work/stderr" &
host=$!
for _ in $(seq 900); do
    [ -s "$QUILL_TEST_PIDS" ] && break
    kill -0 "$host" 2>/dev/null || fail "the host ended before its child started"
    sleep 0.1
done
[ -s "$QUILL_TEST_PIDS" ] || fail "the child never wrote its process ids"
read -r child grandchild <"$QUILL_TEST_PIDS"

running() {
    local state
    state=$(cut -d')' -f2 "/proc/$1/stat" 2>/dev/null | cut -c2) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
host_alive() { kill -0 "$host" 2>/dev/null || fail "the host ended on its own before it was ended"; }
host_alive
running "$child" || { host_alive; fail "the child $child is not running"; }
running "$grandchild" || { host_alive; fail "the grandchild $grandchild is not running"; }

if [ "$how" = display ]; then
    kill "$server"
    wait "$server" 2>/dev/null
    server=
else
    kill -"$how" "$host"
fi
code=0
wait "$host" || code=$?
host=
[ "$code" -eq "$expected_code" ] || fail "exit code $code, expected $expected_code"

# The kernel may take a moment to tear the processes down.
for _ in $(seq 50); do
    left=""
    running "$child" && left="$left child"
    running "$grandchild" && left="$left grandchild"
    [ -z "$left" ] && break
    sleep 0.1
done
survivors=""
running "$child" && survivors="$child"
running "$grandchild" && survivors="$survivors $grandchild"
left=${left# }
[ -n "$left" ] || left=none
echo "host ended by $how with exit code $code; left running: $left"
[ "$left" = "$expected_left" ] || fail "left running: $left, expected $expected_left"
exit 0
