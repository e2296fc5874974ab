#!/usr/bin/env bash
# stays-on-origin.sh HARNESS DIR: runs stays-on-origin.js against an http server: the window stays
# on the app, and exactly the refused web addresses reach the browser.
harness=$1
dir=$2
source "$dir/web-session.sh"
mkdir -p "$work/site/moved"
echo '<!doctype html><p>moved</p>' >"$work/site/moved/index.html"
# A frame of another origin taking the top frame away.
echo '<!doctype html><script>top.location.href = location.origin + "/from-frame"</script>' >"$work/site/frame.html"
start_web_session
sed "s|WEB|$web|" "$dir/stays-on-origin.js" >"$work/stays-on-origin.js"
"$harness" "$work/stays-on-origin.js" --timeout 120
expect_opened "$work" "$web/window-open" "$web/href" "$web/location" "$web/assign" "$web/replace" "$web/link" "$web/user-link" "$web/blank-link" \
    "$web/form-post" "$web/form-get?q=1" "$web/form-blank?q=1" "$web/meta" "$web/moved/" 'https://host.invalid/https'
echo "the window stayed on the app; the browser got the web addresses"
