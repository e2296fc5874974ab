#!/usr/bin/env bash
# Builds a small tree of workspace folders, runs the picking page once and the reading page again
# on the same profile. Each page script gets the tree's path as its first line.
set -euo pipefail
harness=$1
here=$2
tree=$(mktemp -d "${TMPDIR:-/tmp}/quill-fs-window.XXXXXX")
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/ws/proj/sub" "$tree/ws/other" "$tree/outside"
printf '{"name":"p"}' > "$tree/ws/proj/package.json"
printf '\xef\xbb\xbfhi' > "$tree/ws/proj/bom.txt"
printf 'a\xffb\xc3' > "$tree/ws/proj/bad.txt"
echo deep > "$tree/ws/proj/sub/deep.txt"
echo secret > "$tree/outside/secret.txt"
echo other > "$tree/ws/other/package.json"
ln -s ../../outside "$tree/ws/proj/link_out"

script() {
    { printf 'const tree = "%s";\n' "$tree"; cat "$here/$1"; } > "$tree/$1"
    printf '%s' "$tree/$1"
}

"$harness" "$(script pick-and-read.js)" --timeout 90 --profile "$tree/profile" --pick "$tree/ws/proj"
mode=$(stat -c %a "$tree/profile/fs-scope.json")
[ "$mode" = 600 ] || { echo "fs-scope.json has mode $mode" >&2; exit 1; }
"$harness" "$(script after-restart.js)" --timeout 90 --profile "$tree/profile"
