#!/usr/bin/env bash
# Not a test: writes pictures of the welcome screen and of the sidebar with several projects, in a
# dark and a light theme, for a person to look at.  Usage: snapshots.sh HARNESS OUTDIR
set -euo pipefail
harness=$1
out=$2
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$dir/fixtures
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-snapshots.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

printf "await new Promise((resolve) => setTimeout(resolve, 1500));\nlocalStorage.setItem('theme', localStorage.getItem('nextTheme'));\nreturn 1;\n" >"$work/theme.js"
cat >"$work/shot.js" <<'JS'
const end = performance.now() + 20000;
const ready = () => document.querySelector('.btn-primary') || (document.querySelector('.w-64') && !document.querySelector('.w-64 button[disabled]'));
while (!ready() && performance.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
await new Promise((resolve) => setTimeout(resolve, 1000));
return document.documentElement.getAttribute('data-theme');
JS

shot() { # theme, picture, profile: the theme is stored in one run and shown in the next
    local theme=$1 picture=$2 profile=$3
    printf "localStorage.setItem('nextTheme', '%s');\n" "$theme" | cat - "$work/theme.js" >"$work/theme-$theme.js"
    "$harness" "$work/theme-$theme.js" --profile "$profile" --timeout 60 >/dev/null
    "$harness" "$work/shot.js" --profile "$profile" --timeout 60 --snapshot "$out/$picture" >/dev/null
}

mkdir -p "$work/folders"
"$harness" "$dir/add-folders.js" --profile "$work/folders" --timeout 150 \
    --pick "$fixtures/pnpm-app" --pick "$fixtures/yarn-app" --pick "$fixtures/bun-app" \
    --pick "$fixtures/npm-app" --pick "$fixtures/lock-only" --pick "$fixtures/pnpm-app" >/dev/null
for theme in night light; do
    mkdir -p "$work/welcome-$theme"
    shot "$theme" "welcome-$theme.png" "$work/welcome-$theme"
    shot "$theme" "sidebar-$theme.png" "$work/folders"
done
echo "pictures in $out"
