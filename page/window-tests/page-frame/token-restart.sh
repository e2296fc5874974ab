#!/usr/bin/env bash
# The Git token survives restarts in the real credential store: an old local-storage key is moved
# there by the settings at the next start, and read back at the one after.
set -euo pipefail
harness=$1
dir=$(dirname "${BASH_SOURCE[0]}")
profile=$(mktemp -d "${TMPDIR:-/tmp}/quill-token.XXXXXX")
trap 'rm -rf "$profile"' EXIT

field() { tail -n 1 | python3 -c "import json, sys; print(json.load(sys.stdin)['$1'])"; }

token=$("$harness" "$dir/token-seed.js" --profile "$profile" --timeout 60 | field token)
moved=$("$harness" "$dir/token-move.js" --profile "$profile" --timeout 60 | field stored)
[ "$moved" = "$token" ] || { echo "after the move the store holds '$moved', not '$token'" >&2; exit 1; }
read_back=$("$harness" "$dir/token-read.js" --profile "$profile" --timeout 60)
stored=$(printf '%s\n' "$read_back" | field stored)
old_key=$(printf '%s\n' "$read_back" | field oldKey)
[ "$stored" = "$token" ] || { echo "after a restart the store holds '$stored', not '$token'" >&2; exit 1; }
[ "$old_key" = "None" ] || { echo "the old key is back: '$old_key'" >&2; exit 1; }
echo "token kept across restarts"
