#!/usr/bin/env bash
# stays-on-origin.sh HARNESS DIR: runs stays-on-origin.js against an http server: the window stays
# on the app, exactly the refused web addresses reach the browser, and the server gets no request:
# a refused address is never loaded, not even to be refused at its answer.
harness=$1
dir=$2
source "$dir/web-session.sh"
# What the server would answer were a refused address loaded: a redirect (for moved), and a frame
# of another origin taking the top frame away.
mkdir -p "$work/site/moved"
echo '<!doctype html><p>moved</p>' >"$work/site/moved/index.html"
echo '<!doctype html><script>top.location.href = location.origin + "/from-frame"</script>' >"$work/site/frame.html"
start_web_session
sed -e "s|WEB|$web|" -e "s|OPENED|$work/opened|" "$dir/stays-on-origin.js" >"$work/stays-on-origin.js"
"$harness" "$work/stays-on-origin.js" --timeout 120
expect_no_requests "$work/site"
expect_opened "$work" "$web/window-open" "$web/href" "$web/location" "$web/assign" "$web/replace" "$web/link" "$web/user-link" "$web/blank-link" \
    "$web/form-post" "$web/form-get?q=1" "$web/form-blank?q=1" "$web/meta" "$web/moved" "$web/frame.html" 'https://host.invalid/https'
echo "the window stayed on the app; the browser got the web addresses"
