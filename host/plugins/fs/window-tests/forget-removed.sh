#!/usr/bin/env bash
# A folder added and then removed in the settings is not admitted after a restart; a FIFO named
# package.json doesn't hold up the scan; a folder whose name is not UTF-8 is refused by the picker.
set -euo pipefail
harness=$1
here=$2
tree=$(mktemp -d "${TMPDIR:-/tmp}/quill-fs-forget.XXXXXX")
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/ws/proj" "$tree/ws/piped" "$tree/ws/caf"$'\xe9'
printf '{"name":"p","scripts":{"dev":"vite"}}' > "$tree/ws/proj/package.json"
mkfifo "$tree/ws/piped/package.json"

script() {
    { printf 'const tree = "%s";\n' "$tree"; cat "$here/$1"; } > "$tree/$1"
    printf '%s' "$tree/$1"
}

"$harness" "$(script forget-first.js)" --timeout 120 --profile "$tree/profile" \
    --pick "$tree/ws/proj" --pick "$tree/ws/piped" --pick "$tree/ws/caf"$'\xe9'
if grep -q '/ws/proj"' "$tree/profile/fs-scope.json"; then
    echo "the removed folder is still kept:" >&2
    cat "$tree/profile/fs-scope.json" >&2
    exit 1
fi
"$harness" "$(script forget-second.js)" --timeout 90 --profile "$tree/profile"
