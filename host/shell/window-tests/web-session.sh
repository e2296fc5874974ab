# Sourced by the window tests that take the main window elsewhere. Sets up, in a folder of its own
# ($work, removed on exit): an http server on 127.0.0.1 serving $work/site ($web is its address), a
# default handler for http and https of our own (as a throwaway home would name the user's browser)
# that records what it is asked to open, and a private X display, so the real pointer these tests
# use is over no other test's window. The caller fills $work/site before start_web_session.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-web.XXXXXX")
server=
display=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; [ -n "$display" ] && kill "$display" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/site" "$work/data/applications" "$work/config"
record="$work/opened"

start_web_session() {
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$record" >"$work/record-open"
    chmod +x "$work/record-open"
    cat >"$work/data/applications/quill-test-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Record
Exec=$work/record-open %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
ENTRY
    printf '[Default Applications]\nx-scheme-handler/http=quill-test-browser.desktop\nx-scheme-handler/https=quill-test-browser.desktop\n' >"$work/config/mimeapps.list"
    # The system's data folders stay: the network process needs their settings schemas.
    export XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data:/usr/share" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config"

    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
    server=$!
    local port=
    for _ in $(seq 100); do
        port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { echo "FAIL: the http server did not start" >&2; exit 1; }
    web="http://127.0.0.1:$port"

    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
    display=$!
    local number=
    for _ in $(seq 100); do
        number=$(head -n 1 "$work/display")
        [ -n "$number" ] && break
        sleep 0.1
    done
    [ -n "$number" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$number"
}

# expect_handed ADDRESS...: the browser was handed exactly these addresses, each once.
expect_handed() {
    local expected count actual
    expected=$(printf '%s\n' "$@" | sort)
    count=$#
    for _ in $(seq 100); do
        [ "$(wc -l <"$record" 2>/dev/null || echo 0)" -ge "$count" ] && break
        sleep 0.1
    done
    sleep 0.5 # anything handed on twice would show now
    actual=$(sort "$record" 2>/dev/null || true)
    [ "$actual" = "$expected" ] || { printf 'FAIL: the browser was handed:\n%s\nexpected:\n%s\n' "$actual" "$expected" >&2; exit 1; }
}
