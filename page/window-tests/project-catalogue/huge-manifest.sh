#!/usr/bin/env bash
# huge-manifest.sh HARNESS: a workspace folder with a 256 MiB package.json (sparse: no disk), a
# lock file and src-tauri, which the scan must not get to.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-huge.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/huge-app/src-tauri"
truncate -s 256M "$work/huge-app/package.json"
: >"$work/huge-app/pnpm-lock.yaml"
"$harness" "$dir/huge-manifest.js" --timeout 90 --pick "$work/huge-app"
