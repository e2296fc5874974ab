#!/usr/bin/env bash
# A stored folder list with an entry that is not text keeps it across the start and the next change.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
profile=$(mktemp -d "${TMPDIR:-/tmp}/quill-roots.XXXXXX")
trap 'rm -rf "$profile"' EXIT

"$harness" "$dir/non-text-seed.js" --profile "$profile" --timeout 60 >/dev/null
"$harness" "$dir/non-text-roots.js" --profile "$profile" --timeout 90 --pick "$dir/fixtures/npm-app"
