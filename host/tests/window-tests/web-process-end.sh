#!/usr/bin/env bash
# web-process-end.sh HARNESS HOLD_SCRIPT HERE: the page starts a child with a grandchild, then its
# web process is killed from outside. The host must say so, end both (the dead page can't stop
# them), and load the app page again, where after-web-process-end.js checks that the page answers
# and that both are gone.
set -uo pipefail
harness=$1
hold=$2
here=$3
source "$here/watched-host.sh"
start_watched_host "$harness" "$hold" --after-web-process-end "$here/after-web-process-end.js" --report-transports --timeout 150

source "$here/web-processes.sh"
web=$(web_processes "$host")
[ -n "$web" ] || fail "no web process found under the host"
kill -KILL $web
code=0
wait "$host" || code=$?
host=
[ "$code" = 0 ] || fail "the run ended with $code: $(cat "$work/stdout")"
grep -q "quillmere: the web process of window \`main\` crashed; reloading the page" "$work/stderr" || fail "no line about the dead web process"
grep -q "quillmere: ending 1 child process(es) that the page started" "$work/stderr" || fail "no line about the ended children"
# The new web process reaches the host by the call pipe again.
last=$(grep '^quillmere-page-test: [a-z]* plugin:shell|spawn$' "$work/stderr" | tail -1)
[ "$last" = "quillmere-page-test: pipe plugin:shell|spawn" ] || fail "the reloaded page's last spawn went by: ${last:-nothing}"
echo "reloaded: $(cat "$work/stdout")"
