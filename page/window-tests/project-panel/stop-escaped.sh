#!/usr/bin/env bash
# stop-escaped.sh HARNESS: stop-escaped.js, whose typed command starts a daemon outside the
# process group; the daemon must outlive the Stop (the host leaves it alone), and is ended here.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
QUILL_DAEMON_PIDFILE=$(mktemp "${TMPDIR:-/tmp}/quill-daemon.XXXXXX")
export QUILL_DAEMON_PIDFILE
end_daemon() {
    local pid
    pid=$(cat "$QUILL_DAEMON_PIDFILE" 2>/dev/null || true)
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -f "$QUILL_DAEMON_PIDFILE"
}
trap end_daemon EXIT
bash "$dir/run.sh" "$harness" "$dir/stop-escaped.js" --timeout 100 --pick "$dir/fixtures/projects/npm-app"
pid=$(cat "$QUILL_DAEMON_PIDFILE")
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the daemon $pid did not outlive the Stop" >&2
    exit 1
fi
