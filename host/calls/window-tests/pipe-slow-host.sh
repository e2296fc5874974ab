#!/usr/bin/env bash
# pipe-slow-host.sh HARNESS DIR: pipe-slow-host.js. The page's timers ran while the host was
# stopped, every call was answered, and the calls went by the pipe up to the web process's bound
# and by the message handler past it.
set -euo pipefail
harness=$1
dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-pipe-slow.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
"$harness" "$dir/pipe-slow-host.js" --report-transports --timeout 120 >"$work/answer" 2>"$work/stderr" ||
    { cat "$work/stderr" >&2; fail "pipe-slow-host.js failed"; }
answer=$(cat "$work/answer")
python3 - "$answer" <<'PY' || fail "the page got $answer"
import json, sys
result = json.loads(sys.argv[1])
# About a hundred ticks fit into the stop; a page thread that waited on the socket gets none.
assert result["answered"] == 12 and result["wrong"] == 0 and result["ticksBeforeAnswer"] >= 10, result
PY
joins=$(grep '^quillmere-page-test: [a-z]* plugin:path|join' "$work/stderr" | awk '{print $2}' | sort | uniq -c | tr -s ' ' | tr '\n' ',')
case "$joins" in
    *pipe*message*|*message*pipe*) ;;
    *) fail "the calls went by: $joins" ;;
esac
echo "the page ran on while the host was stopped: $answer; the calls went by $joins"
