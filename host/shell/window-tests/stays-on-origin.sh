#!/usr/bin/env bash
# stays-on-origin.sh HARNESS DIR: runs stays-on-origin.js against an http server on 127.0.0.1, with
# a default handler of our own for http and https (as a throwaway home would name the user's
# browser) that records what it is asked to open. The window stays on the app, and exactly the
# refused web addresses reach the handler.
set -euo pipefail
harness=$1
dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-origin.XXXXXX")
server=
display=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; [ -n "$display" ] && kill "$display" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/site/moved" "$work/data/applications" "$work/config"
echo '<!doctype html><p>moved</p>' >"$work/site/moved/index.html"
# A frame of another origin taking the top frame away.
echo '<!doctype html><script>top.location.href = location.origin + "/from-frame"</script>' >"$work/site/frame.html"
record="$work/opened"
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

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the http server did not start" >&2; exit 1; }
web="http://127.0.0.1:$port"

# The script clicks with the real pointer: a display of its own, so no other test's window is
# under it.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
display=$!
number=
for _ in $(seq 100); do
    number=$(head -n 1 "$work/display")
    [ -n "$number" ] && break
    sleep 0.1
done
[ -n "$number" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
sed "s|WEB|$web|" "$dir/stays-on-origin.js" >"$work/stays-on-origin.js"

# The system's data folders stay: the network process needs their settings schemas.
XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data:/usr/share" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config" \
    "$harness" "$work/stays-on-origin.js" --timeout 120

expected=$(printf '%s\n' "$web/window-open" "$web/href" "$web/location" "$web/assign" "$web/replace" "$web/link" "$web/user-link" "$web/blank-link" \
    "$web/form-post" "$web/form-get?q=1" "$web/form-blank?q=1" "$web/meta" "$web/moved/" 'https://host.invalid/https' | sort)
count=$(printf '%s\n' "$expected" | wc -l)
for _ in $(seq 100); do
    [ "$(wc -l <"$record" 2>/dev/null || echo 0)" -ge "$count" ] && break
    sleep 0.1
done
sleep 0.5 # anything handed on twice would show now
actual=$(sort "$record" 2>/dev/null || true)
[ "$actual" = "$expected" ] || { printf 'FAIL: the browser was handed:\n%s\nexpected:\n%s\n' "$actual" "$expected" >&2; exit 1; }
echo "the window stayed on the app; the browser got the $count web addresses"
