// Round trips of two cheap commands from the real page, in batches of sequential calls, measured
// as bare-roundtrip.js measures the bare web view in the same run (both after batches.js). With
// the harness's --bench-handler, the web view's own bare reply in this same window takes turns
// with them. Prints figures; asserts nothing about speed.
const host = window.__QUILL_HOST__;
// The harness answers the picker with the folder given by --pick; it enters the file-system scope.
const folder = await host.invoke('plugin:dialog|open', { options: Object.freeze({ directory: true, multiple: false }) });
if (typeof folder !== 'string') throw new Error('run with --pick FOLDER');
// The timer may be coarsened; its step is reported beside the figures.
let step = Infinity;
for (let changes = 0, last = performance.now(); changes < 20; ) {
	const now = performance.now();
	if (now !== last) {
		step = Math.min(step, now - last);
		last = now;
		changes++;
	}
}
const bench = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bench;
const body = '{"paths":["/work/app","package.json"]}';
const calls = {
	join: () => host.invoke('plugin:path|join', { paths: ['/work/app', 'package.json'] }),
	exists: () => host.invoke('plugin:fs|exists', { path: folder + '/package.json' })
};
if (bench) calls.window_reply = () => bench.postMessage(body).then((text) => JSON.parse(text));
return { timer_step_ms: step, ...(await measureInterleaved(calls)) };
