#!/usr/bin/env bash
# Runs links.js with a default handler of our own for http, https, mailto and tel that records
# what it is asked to open, then checks that exactly the four taken links were opened.
set -euo pipefail
harness=$1
here=$2
tree=$(mktemp -d "${TMPDIR:-/tmp}/quill-links.XXXXXX")
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/data/applications" "$tree/config"
record="$tree/opened"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$record" > "$tree/record-open"
chmod +x "$tree/record-open"
cat > "$tree/data/applications/quill-test-open.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Record
Exec=$tree/record-open %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;
NoDisplay=true
ENTRY
{
    echo '[Default Applications]'
    for scheme in http https mailto tel; do echo "x-scheme-handler/$scheme=quill-test-open.desktop"; done
} > "$tree/config/mimeapps.list"

XDG_DATA_HOME="$tree/data" XDG_DATA_DIRS="$tree/data" XDG_CONFIG_HOME="$tree/config" XDG_CONFIG_DIRS="$tree/config" \
    "$harness" "$here/links.js" --timeout 60
expected=$(printf '%s\n' 'https://example.org/a' 'http://example.org/b' 'mailto:someone@example.org' 'tel:+123' | sort)
for _ in $(seq 50); do
    [ "$(wc -l < "$record" 2>/dev/null || echo 0)" -ge 4 ] && break
    sleep 0.1
done
actual=$(sort "$record" 2>/dev/null || true)
[ "$actual" = "$expected" ] || { printf 'opened:\n%s\nexpected:\n%s\n' "$actual" "$expected" >&2; exit 1; }
echo "opened the four taken links"
