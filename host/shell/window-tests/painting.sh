#!/usr/bin/env bash
# painting.sh PROGRAM: the web process of the real program paints on the CPU on a machine without a
# GPU render node, and with one keeps WebKit's own choice; a setting the user made stays as it is.
set -uo pipefail
program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-painting.XXXXXX")
host=
trap '[ -n "$host" ] && kill -KILL "$host" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/window-tests/web-processes.sh"
# Runs the program under the given environment and sets `value` to the variable as its web process
# sees it ("unset" when it has none).
web_process_value() {
    HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config "$@" "$program" >/dev/null 2>&1 &
    host=$!
    local web=
    for _ in $(seq 300); do
        web=$(web_processes "$host" | head -n 1)
        [ -n "$web" ] && break
        sleep 0.1
    done
    [ -n "$web" ] || fail "no web process started under the program"
    value=$(tr '\0' '\n' <"/proc/$web/environ" | sed -n 's/^WEBKIT_SKIA_ENABLE_CPU_RENDERING=//p')
    value=${value:-unset}
    kill -TERM "$host" 2>/dev/null
    wait "$host" 2>/dev/null
    host=
}

expected=1
compgen -G '/dev/dri/renderD*' >/dev/null && expected=unset
web_process_value env -u WEBKIT_SKIA_ENABLE_CPU_RENDERING
[ "$value" = "$expected" ] || fail "the web process has WEBKIT_SKIA_ENABLE_CPU_RENDERING=$value, expected $expected"
web_process_value env WEBKIT_SKIA_ENABLE_CPU_RENDERING=0
[ "$value" = 0 ] || fail "the user's WEBKIT_SKIA_ENABLE_CPU_RENDERING=0 became $value"
echo "the web process paints as the machine suits ($expected), and the user's own setting stays"
