#!/usr/bin/env bash
# web-process-environment.sh PROGRAM: the web process of the real program paints on the CPU on a
# machine without a GPU render node, and with one keeps WebKit's own choice; it allocates with the C
# library's malloc. A setting the user made stays as it is.
set -uo pipefail
program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-web-environment.XXXXXX")
host=
trap '[ -n "$host" ] && kill -KILL "$host" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/window-tests/web-processes.sh"
# web_process_value VARIABLE COMMAND...: runs the program under the command (env with its
# settings) and sets `value` to VARIABLE as the program's web process sees it ("unset" when it has
# none), and `size` to the web process's address space in KiB.
web_process_value() {
    local variable=$1
    shift
    HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config "$@" "$program" >/dev/null 2>&1 &
    host=$!
    local web=
    for _ in $(seq 300); do
        web=$(web_processes "$host" | head -n 1)
        [ -n "$web" ] && break
        sleep 0.1
    done
    [ -n "$web" ] || fail "no web process started under the program"
    value=$(tr '\0' '\n' <"/proc/$web/environ" | sed -n "s/^$variable=//p")
    value=${value:-unset}
    size=$(sed -n 's/^VmSize:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$web/status")
    kill -TERM "$host" 2>/dev/null
    wait "$host" 2>/dev/null
    host=
}

expected=1
compgen -G '/dev/dri/renderD*' >/dev/null && expected=unset
web_process_value WEBKIT_SKIA_ENABLE_CPU_RENDERING env -u WEBKIT_SKIA_ENABLE_CPU_RENDERING
[ "$value" = "$expected" ] || fail "the web process has WEBKIT_SKIA_ENABLE_CPU_RENDERING=$value, expected $expected"
web_process_value WEBKIT_SKIA_ENABLE_CPU_RENDERING env WEBKIT_SKIA_ENABLE_CPU_RENDERING=0
[ "$value" = 0 ] || fail "the user's WEBKIT_SKIA_ENABLE_CPU_RENDERING=0 became $value"
echo "the web process paints as the machine suits ($expected), and the user's own setting stays"

web_process_value Malloc env -u Malloc
[ "$value" = 1 ] || fail "the web process has Malloc=$value, expected 1 (the C library's allocator)"
# Only WebKit's own allocator reserves the Gigacage, tens of GiB of address space.
[ "${size:-0}" -gt 0 ] && [ "$size" -lt $((32 * 1024 * 1024)) ] ||
    fail "the web process has ${size:-no} KiB of address space: WebKit's own allocator is still in use"
web_process_value Malloc env Malloc=yes
[ "$value" = yes ] || fail "the user's Malloc=yes became $value"
echo "the web process allocates with the C library's malloc, and the user's own setting stays"
