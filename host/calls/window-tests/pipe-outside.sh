#!/usr/bin/env bash
# pipe-outside.sh HARNESS DIR: pipe-outside.js while an outside process holds 1,500 idle
# connections to the call pipe, more than the program's 1,024 descriptors. The page's calls must
# still travel by the pipe and get their answers (a file read among them, which needs a free
# descriptor), the host must not hold the idle connections, its lines about the ones it refused
# must stay few, and the pipe's folder must go with the program.
set -euo pipefail
harness=$1
dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-pipe-outside.XXXXXX")
host=
peers=
cleanup() {
    # Either may have ended already.
    [ -z "$peers" ] || kill "$peers" 2>/dev/null || true
    [ -z "$host" ] || kill -KILL "$host" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/stderr" ] && grep -v '^quillmere-page-test: [a-z]* ' "$work/stderr" | tail -n 20 >&2
    exit 1
}
mkdir -m 700 "$work/project" "$work/runtime"
printf '{"name":"outside"}' >"$work/project/package.json"
# A runtime folder of its own, so that the call pipe there is the program's.
(ulimit -n 1024 && XDG_RUNTIME_DIR="$work/runtime" exec "$harness" "$dir/pipe-outside.js" --pick "$work/project" \
    --report-transports --timeout 120 >"$work/answer" 2>"$work/stderr") &
host=$!
address=$("$dir/pipe-peers.py" address "$host")
# Once the web process is connected: the first call that came by the pipe says so.
for _ in $(seq 600); do
    grep -q '^quillmere-page-test: pipe ' "$work/stderr" && break
    sleep 0.1
done
started=$(date +%s)
"$dir/pipe-peers.py" hold "$address" 1500 60 "$work/flooded" >"$work/held" &
peers=$!
for _ in $(seq 600); do
    [ -e "$work/flooded" ] && break
    sleep 0.1
done
[ -e "$work/flooded" ] || fail "the outside connections were not opened"
descriptors=$(ls "/proc/$host/fd" | wc -l)
touch "$work/project/go"
status=0
wait "$host" || status=$?
host=
elapsed=$(($(date +%s) - started))
[ "$status" = 0 ] || fail "pipe-outside.js failed while the outside connections were open: $(cat "$work/answer")"
left=$(cd "$work/runtime" && ls -d quillmere-* 2>/dev/null || true)
[ -z "$left" ] || fail "the call pipe's folder outlived the program: $left"
grep -q '"text":"{\\"name\\":\\"outside\\"}"' "$work/answer" || fail "the page got $(cat "$work/answer")"
transports=$(grep -o '^quillmere-page-test: [a-z]* ' "$work/stderr" | awk '{print $2}' | sort -u | tr '\n' ' ')
[ "$transports" = "pipe " ] || fail "the calls went by: $transports"
[ "$descriptors" -lt 200 ] || fail "the host held $descriptors descriptors with the outside connections open"
refusals=$(grep -c 'refused a connection to the call pipe' "$work/stderr" || true)
[ "$refusals" -le $((5 * (elapsed + 2))) ] || fail "$refusals lines about refused connections in ${elapsed}s"
echo "answered by the pipe with 1,500 outside connections: $(cat "$work/answer"); the host held $descriptors descriptors; $refusals refusal lines in ${elapsed}s"
