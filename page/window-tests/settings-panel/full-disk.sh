#!/usr/bin/env bash
# A full disk under the profile: the settings panel says that the edits are not saved, the host's
# folder list stays as it was, and after the disk is freed a restart shows the state from before.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
folders=$dir/../project-panel/fixtures/folders
profile=$(mktemp -d "${TMPDIR:-/tmp}/quill-full-disk.XXXXXX")
if ! mount -t tmpfs -o size=4m,mode=0700 tmpfs "$profile" 2>/dev/null; then
    rmdir "$profile"
    echo "mounting a tmpfs needs root: skipped"
    exit 77
fi
trap 'umount "$profile" || umount -l "$profile"; rm -rf "$profile" "$profile.scope" "$profile.full.js"' EXIT
run() { bash "$dir/../project-panel/run.sh" "$harness" "$@" --profile "$profile" ${QUILL_CONSOLE:+--console}; }

run "$dir/full-disk-before.js" --timeout 90 --pick "$folders/alpha"
cp "$profile/fs-scope.json" "$profile.scope"
# The run fills what is left of the disk once the page is up (dd ends with "No space left on device").
script=$profile.full.js
{ printf 'const PROFILE = "%s";\n' "$profile"; cat "$dir/full-disk-full.js"; } >"$script"
run "$script" --timeout 120 --pick "$folders/beta"
cmp -s "$profile/fs-scope.json" "$profile.scope" || { echo "the host's folder list changed on the full disk" >&2; exit 1; }
rm "$profile/filler"
run "$dir/full-disk-after.js" --timeout 90
