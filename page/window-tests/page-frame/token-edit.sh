#!/usr/bin/env bash
# A token edit that is the first change of a run is saved to the credential store: typed in run 1,
# replaced alone in run 2, cleared alone in run 3, each run seeing what the one before stored.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-token-edit.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/profile"

token=
for step in first change clear; do
    script=$work/$step.js
    { cat "$dir/token-edit-common.js"; printf 'const TOKEN = "%s";\n' "$token"; cat "$dir/token-edit-$step.js"; } >"$script"
    token=$("$harness" "$script" --profile "$work/profile" --timeout 60 --pick "$dir/fixtures/workspace" \
        | tail -n 1 | python3 -c "import json, sys; print(json.load(sys.stdin)['token'])")
done
echo "every token edit reached the store"
