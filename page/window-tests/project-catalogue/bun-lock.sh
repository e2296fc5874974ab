#!/usr/bin/env bash
# A Vite project from create-vite's solid template with Bun's text lock file (bun.lock, Bun's
# default since 1.2) and no bun.lockb is a Bun project: its badge reads bun and Install runs bun.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
panel=$dir/../project-panel
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-bun-lock.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$dir/../../node_modules/create-vite/template-solid" "$work/solid-app"
# The lock file's first lines as Bun 1.2 writes them.
printf '{\n  "lockfileVersion": 1,\n  "workspaces": {\n    "": {\n      "name": "vite-solid-starter",\n    },\n  },\n  "packages": {},\n}\n' >"$work/solid-app/bun.lock"
PATH="$panel/fixtures/bin:$PATH" bash "$panel/run.sh" "$harness" "$dir/bun-lock.js" --timeout 100 --pick "$work/solid-app"
