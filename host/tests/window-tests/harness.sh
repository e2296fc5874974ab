#!/usr/bin/env bash
# harness.sh HARNESS DIR: a thrown error exits 1 with its message; a script that never ends times
# out with 1; the generic helpers work and can be shadowed; a snapshot is a PNG of the window.
set -uo pipefail
harness=$1
dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-harness.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

code=0
"$harness" "$dir/harness-errors.js" >"$work/out" 2>"$work/err" || code=$?
[ "$code" -eq 1 ] || fail "a thrown error exited $code"
grep -q 'thrown on purpose' "$work/err" || fail "the error was not printed: $(cat "$work/err")"

echo 'await new Promise((resolve) => { window.keepPending = resolve; });' >"$work/forever.js"
code=0
"$harness" "$work/forever.js" --timeout 3 >"$work/out" 2>"$work/err" || code=$?
[ "$code" -eq 1 ] || fail "a script that never ends exited $code"
grep -q 'timed out' "$work/err" || fail "no time-out message: $(cat "$work/err")"

# The generic helpers: until answers the test's value and fails with what it waited for; fail adds
# the script's detail; a script's own declaration of a helper's name shadows it.
cat >"$work/helpers.js" <<'EOF'
const start = performance.now();
const found = await until(() => performance.now() - start > 50 && 'found', 'a moment');
await sleep(10);
await frame();
helperSettings.wait = 100;
helperSettings.detail = () => 'the detail';
try {
    await until(() => false, 'nothing');
} catch (error) {
    return [found, error.message, performance.now() - start > 150];
}
EOF
out=$("$harness" "$work/helpers.js" 2>"$work/err") || fail "the helpers script failed: $(cat "$work/err")"
[ "$out" = '["found","timed out waiting for nothing\nthe detail",true]' ] || fail "helpers printed $out"
echo 'const fail = () => "own"; return fail();' >"$work/shadow.js"
out=$("$harness" "$work/shadow.js" 2>"$work/err") || fail "a script's own fail broke it: $(cat "$work/err")"
[ "$out" = '"own"' ] || fail "shadowing printed $out"

# The helpers sit in front of the script on one line, so its line numbers are its file's own.
printf '\n\nreturn new Error().line;\n' >"$work/lines.js"
out=$("$harness" "$work/lines.js" 2>"$work/err") || fail "the line script failed: $(cat "$work/err")"
[ "$out" = '3' ] || fail "line 3 of the script reported as line $out"

echo 'return { answer: 42, list: [1, "two"] };' >"$work/value.js"
out=$("$harness" "$work/value.js" --snapshot "$work/window.png" 2>/dev/null) || fail "a returning script failed"
# The value crosses from the web process into a new object, whose keys need not keep their order.
python3 -c 'import json, sys; sys.exit(json.loads(sys.argv[1]) != {"answer": 42, "list": [1, "two"]})' "$out" \
    || fail "printed $out"
size=$(identify -format '%wx%h' "$work/window.png" 2>/dev/null) || fail "no snapshot written"
[ "$size" = "800x600" ] || fail "snapshot is $size"
echo ok
