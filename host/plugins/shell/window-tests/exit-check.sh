#!/usr/bin/env bash
# Ending the application while children run leaves none of them, nor their grandchildren, alive.
set -euo pipefail
harness=$1
script=$2
output=$("$harness" "$script" --timeout 60)
pids=$(printf '%s\n' "$output" | tail -n 1 | grep -o '[0-9]\+' | tr '\n' ' ')
[ -n "$pids" ] || { echo "no process ids in: $output" >&2; exit 1; }
running() {
    local state
    state=$(cut -d')' -f2 "/proc/$1/stat" 2>/dev/null | cut -c2) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
# SIGKILL is immediate, but give the kernel a moment to tear the processes down.
for _ in $(seq 50); do
    alive=""
    for pid in $pids; do
        if running "$pid"; then alive="$alive $pid"; fi
    done
    [ -z "$alive" ] && { echo "none of $pids survived"; exit 0; }
    sleep 0.1
done
echo "still running after the application ended:$alive" >&2
ps -o pid,pgid,stat,args -p "${alive// /,}" >&2 || true
kill -KILL $alive 2>/dev/null || true
exit 1
