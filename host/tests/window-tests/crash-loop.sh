#!/usr/bin/env bash
# crash-loop.sh HARNESS HOLD_SCRIPT HERE: the web process is killed from outside at every load. The
# host loads the page again twice, and after the third end within half a minute shows a plain page
# with the reason instead of loading the page again for good.
set -uo pipefail
harness=$1
hold=$2
here=$3
source "$here/watched-host.sh"
start_watched_host "$harness" "$hold" --after-web-process-end "$here/error-page.js" --web-process-ends 3 --timeout 150

source "$here/web-processes.sh"
killed=" "
for round in 1 2 3; do
    web=
    for _ in $(seq 600); do
        for pid in $(web_processes "$host"); do
            [[ "$killed" == *" $pid "* ]] || { web=$pid; break; }
        done
        [ -n "$web" ] && break
        sleep 0.05
    done
    [ -n "$web" ] || fail "no new web process for end $round"
    kill -KILL "$web"
    killed+="$web "
done
code=0
wait "$host" || code=$?
host=
[ "$code" = 0 ] || fail "the run ended with $code: $(cat "$work/stdout")"
[ "$(grep -c "quillmere: the web process of window \`main\` crashed; reloading the page" "$work/stderr")" = 2 ] ||
    fail "the page was not loaded again exactly twice"
reason="The web process crashed: it ended 3 times within 30 seconds, so the page is not loaded again."
grep -qF "$reason" "$work/stdout" || fail "the window does not show the reason: $(cat "$work/stdout")"
grep -qF "quillmere: the web process of window \`main\` crashed; $reason" "$work/stderr" || fail "no line about the ended page"
echo "shown: $(cat "$work/stdout")"
