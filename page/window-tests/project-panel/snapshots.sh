#!/usr/bin/env bash
# Not a test: pictures of the project panel, its running overlay and the settings overlay in a
# dark and a light theme and in Japanese, for a person to look at.  Usage: snapshots.sh HARNESS OUTDIR
set -euo pipefail
harness=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
projects=$dir/fixtures/projects
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-panel-snapshots.XXXXXX")
trap 'rm -rf "$work"' EXIT
export PATH="$dir/fixtures/bin:$PATH"

for shot in panel:night:en panel:light:en running:night:en running:light:en settings:night:en settings:light:en \
    panel:night:ja running:light:ja settings:night:ja; do
    IFS=: read -r state theme language <<<"$shot"
    script=$work/$state-$theme-$language.js
    { cat "$dir/helpers.js"; printf 'const THEME = "%s", LANGUAGE = "%s", STATE = "%s";\n' "$theme" "$language" "$state"; cat "$dir/snapshot.js"; } >"$script"
    "$harness" "$script" --timeout 90 --snapshot "$out/panel-$state-$theme-$language.png" \
        --pick "$projects/npm-app" --pick "$projects/pnpm-app" >/dev/null
done
echo "pictures in $out"
