#!/usr/bin/env bash
# restart.sh HARNESS: typed commands in one run; their recent list again after a restart.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
profile=$(mktemp -d "${TMPDIR:-/tmp}/quill-panel-restart.XXXXXX")
trap 'rm -rf "$profile"' EXIT
projects=$dir/fixtures/projects

first=$(bash "$dir/run.sh" "$harness" "$dir/console.js" --timeout 120 --profile "$profile" \
    --pick "$projects/npm-app" --pick "$projects/pnpm-app" | tail -n 1)
second=$(bash "$dir/run.sh" "$harness" "$dir/restart.js" --timeout 60 --profile "$profile" | tail -n 1)
expected='["read forever","sleep 8; echo npm-done","(sleep 1; echo grandchild-done) & read nothing","printf '"'"'two\\n'"'"'","echo custom-one"]'
python3 - "$first" "$second" "$expected" <<'PY'
import json, sys
first, second, expected = (json.loads(a) for a in sys.argv[1:])
if first["recent"] != expected: sys.exit(f"first run: recent {first['recent']}, not {expected}")
if second["recent"] != expected: sys.exit(f"after the restart: recent {second['recent']}, not {expected}")
print("recent list kept across a restart:", second["recent"])
PY
