#!/usr/bin/env bash
# Runs the reveal page on a session bus of its own, where a fake file manager records ShowItems.
set -euo pipefail
harness=$1
fake=$2
here=$3
if [ "${QUILL_REVEAL_INSIDE:-}" != 1 ]; then
    QUILL_REVEAL_INSIDE=1 exec dbus-run-session -- bash "$0" "$@"
fi
tree=$(mktemp -d "${TMPDIR:-/tmp}/quill-reveal.XXXXXX")
record="$tree/show-items"
"$fake" "$record" > "$tree/fake.out" &
fake_pid=$!
trap 'kill $fake_pid 2>/dev/null || true; wait $fake_pid 2>/dev/null || true; rm -rf "$tree"' EXIT
for _ in $(seq 100); do
    grep -q ready "$tree/fake.out" 2>/dev/null && break
    sleep 0.05
done
grep -q ready "$tree/fake.out" || { echo "the fake file manager did not start" >&2; exit 1; }

mkdir -p "$tree/ws/proj"
{ printf 'const tree = "%s";\n' "$tree"; cat "$here/reveal.js"; } > "$tree/reveal.js"
"$harness" "$tree/reveal.js" --timeout 60

expected="file://$tree/ws/proj"
actual=$(cat "$record")
[ "$actual" = "$expected" ] || { echo "ShowItems calls: '$actual', expected '$expected'" >&2; exit 1; }
echo "ShowItems: $actual"
