#!/usr/bin/env bash
# Runs links.js with a default handler of our own for http, https, mailto and tel that records
# what it is asked to open (links.js waits for the four taken links there; OPENED is filled in),
# then checks that exactly those four were opened.
set -euo pipefail
harness=$1
here=$2
tree=$(mktemp -d "${TMPDIR:-/tmp}/quill-links.XXXXXX")
trap 'rm -rf "$tree"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/window-tests/local-web.sh"
record_opened "$tree" http https mailto tel
sed "s|OPENED|$tree/opened|" "$here/links.js" >"$tree/links.js"

XDG_DATA_HOME="$tree/data" XDG_DATA_DIRS="$tree/data" XDG_CONFIG_HOME="$tree/config" XDG_CONFIG_DIRS="$tree/config" \
    "$harness" "$tree/links.js" --timeout 60
expect_opened "$tree" 'https://example.org/a' 'http://example.org/b' 'mailto:someone@example.org' 'tel:+123'
echo "opened the four taken links"
