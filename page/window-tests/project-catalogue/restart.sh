#!/usr/bin/env bash
# Folders added in one run are listed, selected and readable in the next run with the same profile.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$dir/fixtures
profile=$(mktemp -d "${TMPDIR:-/tmp}/quill-catalogue.XXXXXX")
trap 'rm -rf "$profile"' EXIT

"$harness" "$dir/add-folders.js" --profile "$profile" --timeout 150 \
    --pick "$fixtures/pnpm-app" --pick "$fixtures/yarn-app" --pick "$fixtures/bun-app" \
    --pick "$fixtures/npm-app" --pick "$fixtures/lock-only" --pick "$fixtures/pnpm-app" >/dev/null
"$harness" "$dir/restart.js" --profile "$profile" --timeout 90
