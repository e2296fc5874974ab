#!/usr/bin/env bash
# with-template-projects.sh HARNESS SCRIPT.js [HARNESS OPTIONS...]: runs SCRIPT.js (with the panel's
# helpers) over the real projects that template-projects.sh makes from the create-vite templates.
set -euo pipefail
harness=$1
script=$2
shift 2
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$dir/template-projects.sh"
root=$(mktemp -d "${TMPDIR:-/tmp}/quill-template-projects.XXXXXX")
trap 'rm -rf "$root"' EXIT
picks=()
while IFS= read -r folder; do picks+=(--pick "$folder"); done < <(template_projects "$root")
bash "$dir/run.sh" "$harness" "$script" "${picks[@]}" "$@"
