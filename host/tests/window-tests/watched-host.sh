# Sourced by the window tests that watch a running program from outside. Gives a folder of its own
# ($work, removed on exit with the host and the processes the page wrote to $QUILL_TEST_PIDS),
# fail MESSAGE (ends the test with the host's standard error), and
# start_watched_host HARNESS SCRIPT [OPTIONS...], which starts the harness in the background ($host,
# its output in $work/stdout and $work/stderr) and returns once the page has written its process ids.
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-watched.XXXXXX")
host=
cleanup() {
    [ -n "$host" ] && kill -KILL "$host" 2>/dev/null
    [ -s "$work/pids" ] && kill -KILL $(cat "$work/pids") 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    sed 's/^/  host stderr: /' "$work/stderr" >&2
    exit 1
}
export QUILL_TEST_PIDS=$work/pids

start_watched_host() {
    "$@" >"$work/stdout" 2>"$work/stderr" &
    host=$!
    for _ in $(seq 900); do
        [ -s "$work/pids" ] && return 0
        kill -0 "$host" 2>/dev/null || fail "the host ended before the page wrote its process ids"
        sleep 0.1
    done
    fail "the page never wrote its process ids"
}
