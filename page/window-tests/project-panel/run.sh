#!/usr/bin/env bash
# run.sh HARNESS SCRIPT.js [HARNESS OPTIONS...]: runs SCRIPT.js with the shared helpers in front.
set -euo pipefail
harness=$1
script=$2
shift 2
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
combined=$(mktemp "${TMPDIR:-/tmp}/quill-panel-test.XXXXXX.js")
trap 'rm -f "$combined"' EXIT
cat "$dir/helpers.js" "$script" > "$combined"
"$harness" "$combined" "$@"
