#!/usr/bin/env bash
# pipe.sh HARNESS DIR: pipe.js with the call pipe and without it. Every call must travel by the
# pipe in the first run and by the message handler in the second, and the page must get the same
# answers both times.
set -euo pipefail
harness=$1
dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-pipe.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/project"
printf '\xef\xbb\xbf{"scripts":{}}' >"$work/project/package.json"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
run() {
    "$harness" "$dir/pipe.js" --pick "$work/project" --report-transports "$@" --timeout 60 >"$work/answers.$#" 2>"$work/stderr.$#" ||
        { cat "$work/stderr.$#" >&2; fail "pipe.js failed ($*)"; }
    grep -o '^quillmere-page-test: [a-z]* ' "$work/stderr.$#" | sort | uniq -c >"$work/transports.$#"
}
run
run --no-pipe
expect_only() {
    local lines
    lines=$(awk '{print $3}' "$2" | sort -u | tr '\n' ' ')
    [ "$lines" = "$1 " ] || fail "$3: the calls went by: $(cat "$2")"
}
expect_only pipe "$work/transports.0" "with the pipe"
expect_only message "$work/transports.1" "without the pipe"
cmp -s "$work/answers.0" "$work/answers.1" || fail "the answers differ: pipe $(cat "$work/answers.0"), message handler $(cat "$work/answers.1")"
grep -q '\["unkeyed",{"pending":true}\]' "$work/answers.0" || fail "the unkeyed call was answered: $(cat "$work/answers.0")"
echo "the same answers by both transports: $(cat "$work/answers.0")"
