#!/usr/bin/env bash
# foreign-frames.sh HARNESS DIR: runs foreign-frames.js with an http: frame served from 127.0.0.1,
# then checks that only the app's own keyed call ran and that the http frame's page was never
# requested (its address goes to a default handler of the test's own instead of a browser).
set -euo pipefail
harness=$1
dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-foreign.XXXXXX")
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/site" "$work/markers"
cat >"$work/site/frame.html" <<'HTML'
<!doctype html><script>(async () => {
	const key = decodeURIComponent(location.hash.slice(1));
	const seen = { kind: 'http', origin: String(window.origin), taken: !document.dispatchEvent(new CustomEvent('quill-bridge-call', { detail: '1 2 "plugin:path|join"\\n{}', cancelable: true })),
		handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillIpc) };
	try {
		await fetch('quill-ipc://localhost/' + encodeURIComponent('plugin:shell|spawn'), { method: 'POST',
			headers: { 'Content-Type': 'application/json', 'Quill-Invoke-Key': key, 'Quill-Callback': '1', 'Quill-Error': '2' },
			body: JSON.stringify({ program: 'sh', args: ['-c', 'echo > MARKERS/http'], options: { cwd: '/' }, onEvent: '__CHANNEL__:1' }) });
		seen.post = 'answered';
	} catch (error) {
		seen.post = 'failed';
	}
	parent.postMessage(seen, '*');
})()</script>
HTML
sed -i "s|MARKERS|$work/markers|" "$work/site/frame.html"
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/window-tests/local-web.sh"
serve_folder "$work/site"
record_opened "$work" http
export XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data:/usr/share" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config"
sed -e "s|HTTP_PAGE|$web/frame.html|" -e "s|MARKERS|$work/markers|" -e "s|OPENED|$work/opened|" "$dir/foreign-frames.js" >"$work/foreign-frames.js"
"$harness" "$work/foreign-frames.js" --expose-invoke-key --timeout 90
expect_no_requests "$work/site"
for _ in $(seq 50); do
    [ -e "$work/markers/app" ] && break
    sleep 0.1
done
[ -e "$work/markers/app" ] || { echo "FAIL: the app's own call did not run, so the markers show nothing" >&2; exit 1; }
ran=$(cd "$work/markers" && ls | grep -v '^app$' || true)
if [ -n "$ran" ]; then
    echo "FAIL: calls of foreign frames ran: $ran" >&2
    exit 1
fi
echo "only the app's own call ran"
