#!/usr/bin/env bash
# Not a test: pictures at 800x600 of template projects' panels (the one with src-tauri in English,
# twelve scripts with src-tauri and react-ts in Japanese with five recent commands, the long-named
# one), for a person to look at.
# Usage: template-snapshots.sh HARNESS OUTDIR
set -euo pipefail
harness=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$dir/template-projects.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-template-snapshots.XXXXXX")
trap 'rm -rf "$work"' EXIT
recent='["ls -la", "exit 7", "git status --short", "npm run build -- --watch", "echo \"hello from the console\""]'

shot() { # NAME PROJECT LANGUAGE RECENT
    { printf 'const PROJECT = %s, LANGUAGE = "%s", RECENT = %s;\n' "$(jq -Rn --arg p "$2" '$p')" "$3" "$4"; cat "$dir/template-snapshot.js"; } >"$work/$1.js"
    bash "$dir/with-template-projects.sh" "$harness" "$work/$1.js" --timeout 90 --snapshot "$out/$1.png" >/dev/null
}
shot panel-layout-tauri-en react-tauri-app en '[]'
shot panel-layout-twelve-scripts-ja twelve-scripts-app ja "$recent"
shot panel-layout-react-ts-ja react-ts-app ja "$recent"
shot panel-layout-long-name-en "$template_long_name" en "$recent"
echo "pictures in $out"
