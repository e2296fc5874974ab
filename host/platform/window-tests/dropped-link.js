// A web link dragged from another program (quill-drag-source) and dropped onto the page with the
// real pointer: WebKit would take the window to it. The window stays on the app, its page lives on
// and answers; dropped-link.sh checks that the link went to the browser instead. WEB is the address
// of its http server, OPENED the file where its browser records what it opens.
const host = window.__QUILL_HOST__;
const start = location.href;
// The page takes no drop, so it sees no drop event: the drag over it shows that the link reached it.
let dragged = false;
window.addEventListener('dragover', () => (dragged = true), true);
const drag = [
	xWindow,
	"src=$(x_window --name '^quill-drag-source$') || exit 3",
	"dst=$(x_window --pid $PPID --name '^Quillmere$') || exit 3",
	'xdotool mousemove --window "$src" 40 40 mousedown 1',
	'for step in 4 8 12 16 20 24; do xdotool mousemove --window "$src" $((40 + step)) 40; sleep 0.1; done',
	'for step in 0 10 20 30; do xdotool mousemove --window "$dst" $((300 + step)) 300; sleep 0.3; done',
	'xdotool mouseup 1'
].join('\n');
const output = [];
helperSettings.detail = () => output.join('\n');
const code = await runShell(drag, (line) => output.push(line));
if (code !== 0) fail(`the drag ended with ${code}`);
await until(() => dragged, 'the link dragged over the page');
// The drop's navigation was refused at its decision, which hands the link to the browser.
await untilShell(`grep -qxF 'WEB/dropped.html' 'OPENED'`, 'the dropped link to reach the browser');
if (location.href !== start) fail(`the window moved to ${location.href}`);
const joined = await host.invoke('plugin:path|join', { paths: ['/w', 'dropped'] });
if (joined !== '/w/dropped') fail(`the page answered ${JSON.stringify(joined)}`);
return { dragged, stayed: start };
