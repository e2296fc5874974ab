#!/usr/bin/env bash
# Runs routes.js with the page's console on standard output and checks that each missing path was
# logged to the developer console as "Not found: " followed by the path.
set -euo pipefail
harness=$1
dir=$(dirname "${BASH_SOURCE[0]}")
output=$("$harness" "$dir/routes.js" --timeout 90 --console 2>&1) || { printf '%s\n' "$output" >&2; exit 1; }
for path in /no/such/page /settings.json; do
    if ! grep -q "CONSOLE ERROR.*Not found: $path\$" <<<"$output"; then
        printf '%s\n' "$output" >&2
        echo "no console error \"Not found: $path\"" >&2
        exit 1
    fi
done
grep "^{" <<<"$output" | tail -n 1
