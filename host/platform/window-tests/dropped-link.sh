#!/usr/bin/env bash
# dropped-link.sh HARNESS DRAG-SOURCE DIR: drags a web link from another program onto the window with
# the real pointer (dropped-link.js): the window stays on the app, the link goes to the browser.
harness=$1
drag_source=$2
dir=$3
source "$dir/web-session.sh"
echo '<!doctype html><p>dropped</p>' >"$work/site/dropped.html"
start_web_session
"$drag_source" "$web/dropped.html" &
source_pid=$!
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; kill "$source_pid" 2>/dev/null || true; [ -n "$display" ] && kill "$display" 2>/dev/null; rm -rf "$work"' EXIT
sed -e "s|WEB|$web|" -e "s|OPENED|$work/opened|" "$dir/dropped-link.js" >"$work/dropped-link.js"
"$harness" "$work/dropped-link.js" --timeout 120
expect_opened "$work" "$web/dropped.html"
echo "the dropped link went to the browser; the window stayed on the app"
