#!/usr/bin/env bash
# page-reload.sh HARNESS HERE: the page starts a child, then loads itself anew. The host must end
# the child (the new page has no record of it and can't stop it); after-reload.js checks that it is
# gone and that nothing of it reaches the new page.
set -uo pipefail
harness=$1
here=$2
source "$here/watched-host.sh"
"$harness" "$here/reload-with-child.js" --after-reload "$here/after-reload.js" --early "$here/count-dropped.js" --timeout 120 >"$work/stdout" 2>"$work/stderr" ||
    fail "the run ended with $?: $(cat "$work/stdout")"
grep -q "quillmere: ending 1 child process(es) that the page started" "$work/stderr" || fail "no line about the ended child"
echo "reloaded: $(cat "$work/stdout")"
