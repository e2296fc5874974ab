#!/usr/bin/env bash
# program-environment.sh HARNESS DIR: what the host sets for WebKit's processes (the allocator, CPU
# painting) reaches neither a spawned program nor an application launched for a link; a value the
# user had set before the start reaches both as it was.
set -euo pipefail
harness=$1
here=$2
tree=$(mktemp -d "${TMPDIR:-/tmp}/quill-program-environment.XXXXXX")
trap 'rm -rf "$tree"' EXIT
source "$here/../../tests/window-tests/local-web.sh"
record_opened "$tree" http

# expect_environment EXPECTED ENV-ARGUMENTS...: runs the page under env with the arguments; the
# spawned program and the launched application must both see EXPECTED.
expect_environment() {
    local expected=$1
    shift
    rm -f "$tree/opened" "$tree/opened.env"
    local child
    child=$(env "$@" XDG_DATA_HOME="$tree/data" XDG_DATA_DIRS="$tree/data" XDG_CONFIG_HOME="$tree/config" XDG_CONFIG_DIRS="$tree/config" \
        "$harness" "$here/program-environment.js" --timeout 60)
    [ "$child" = "\"$expected\"" ] || { echo "FAIL: the spawned program saw $child, expected \"$expected\"" >&2; exit 1; }
    expect_opened "$tree" 'http://example.org/environment'
    local launched
    launched=$(for name in Malloc WEBKIT_SKIA_ENABLE_CPU_RENDERING; do
        grep -m 1 "^$name=" "$tree/opened.env" || echo "$name unset"
    done | paste -sd ' ')
    [ "$launched" = "$expected" ] || { echo "FAIL: the launched application saw \"$launched\", expected \"$expected\"" >&2; exit 1; }
}

expect_environment 'Malloc unset WEBKIT_SKIA_ENABLE_CPU_RENDERING unset' -u Malloc -u WEBKIT_SKIA_ENABLE_CPU_RENDERING
echo "the host's own settings for WebKit reach no program it starts"
expect_environment 'Malloc=yes WEBKIT_SKIA_ENABLE_CPU_RENDERING=0' Malloc=yes WEBKIT_SKIA_ENABLE_CPU_RENDERING=0
echo "the user's own settings reach them as they were"
