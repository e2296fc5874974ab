# Sourced by the window tests that need a web server on 127.0.0.1 or a default handler of their own.

# serve_folder DIR: serves DIR over http on 127.0.0.1; sets $server (its pid, for the caller's trap)
# and $web (its address).
serve_folder() {
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1" >"$1.server.log" 2>&1 &
    server=$!
    local port=
    for _ in $(seq 100); do
        port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$1.server.log" | head -n 1)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { echo "FAIL: the http server did not start" >&2; exit 1; }
    web="http://127.0.0.1:$port"
}

# expect_no_requests DIR: the server of serve_folder DIR was sent no request at all.
expect_no_requests() {
    local requests
    requests=$(grep '"[A-Z]* /' "$1.server.log" || true)
    [ -z "$requests" ] || { printf 'FAIL: the web server got requests:\n%s\n' "$requests" >&2; exit 1; }
}

# record_opened TREE SCHEME...: under TREE/data and TREE/config (for XDG_DATA_HOME and
# XDG_CONFIG_HOME), the default handler of each scheme, as a throwaway home would name the user's
# browser: it appends every address it is given to TREE/opened, and writes the environment it was
# started with to TREE/opened.env.
record_opened() {
    local tree=$1 scheme
    shift
    mkdir -p "$tree/data/applications" "$tree/config"
    printf '#!/bin/sh\nenv >"%s.env"\nprintf "%%s\\n" "$1" >> "%s"\n' "$tree/opened" "$tree/opened" >"$tree/record-open"
    chmod +x "$tree/record-open"
    {
        printf '[Desktop Entry]\nType=Application\nName=Record\nExec=%s %%u\nNoDisplay=true\nMimeType=' "$tree/record-open"
        printf 'x-scheme-handler/%s;' "$@"
        echo
    } >"$tree/data/applications/quill-test-open.desktop"
    {
        echo '[Default Applications]'
        for scheme in "$@"; do echo "x-scheme-handler/$scheme=quill-test-open.desktop"; done
    } >"$tree/config/mimeapps.list"
}

# expect_opened TREE ADDRESS...: the handler of record_opened was given exactly these, each once.
# Call it once the program has ended: then every launch it made has started, and once none of
# them is still running, nothing more can come.
expect_opened() {
    local record="$1/opened" expected count actual
    shift
    expected=$(printf '%s\n' "$@" | sort)
    count=$#
    for _ in $(seq 100); do
        [ "$(wc -l <"$record" 2>/dev/null || echo 0)" -ge "$count" ] && break
        sleep 0.1
    done
    for _ in $(seq 100); do
        pgrep -f "$1/record-open" >/dev/null || break
        sleep 0.1
    done
    actual=$(sort "$record" 2>/dev/null || true)
    [ "$actual" = "$expected" ] || { printf 'FAIL: the handler was given:\n%s\nexpected:\n%s\n' "$actual" "$expected" >&2; exit 1; }
}
