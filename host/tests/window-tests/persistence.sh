#!/usr/bin/env bash
# persistence.sh HARNESS DIR: local storage written in one run is there in the next run with the
# same profile, and absent with a fresh one.
set -euo pipefail
harness=$1
dir=$2
profile=$(mktemp -d "${TMPDIR:-/tmp}/quill-profile.XXXXXX")
trap 'rm -rf "$profile"' EXIT
"$harness" "$dir/storage-write.js" --profile "$profile"
"$harness" "$dir/storage-read.js" --profile "$profile"
if "$harness" "$dir/storage-read.js" 2>/dev/null; then
    echo "FAIL: a fresh profile saw the stored value" >&2
    exit 1
fi
