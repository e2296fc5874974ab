// The bare web view's own round trips, in the bare window of quill-bench-baseline: a POST to a
// custom scheme and a message to a script message handler with reply, both answered at once.
// Beside them the bridge's shape without its work: the page world hands the call to a script
// world of its own through a document event and gets the answer through another ("relay"), and
// those two events alone, answered in the other world at once ("events"); when the window has the
// bridge's page scripts, a call through them answered at once by the host ("page side"), timed in
// turns with the bare reply. Runs after batches.js.
const body = '{"paths":["/work/app","package.json"]}';
let pending = null;
document.addEventListener('bench-answer', (event) => {
	const resolve = pending;
	pending = null;
	resolve(JSON.parse(event.detail));
});
const relayed = (type) => () =>
	new Promise((resolve) => {
		pending = resolve;
		document.dispatchEvent(new CustomEvent(type, { detail: body, cancelable: true }));
	});
const bridge = window.__QUILL_HOST__;
const reply = () => window.webkit.messageHandlers.bench.postMessage(body).then((text) => JSON.parse(text));
const replies = bridge
	? await measureInterleaved({ reply, page_side: () => bridge.invoke('plugin:path|join', { paths: ['/work/app', 'package.json'] }) })
	: { reply: await measureBatches(reply), page_side: null };
return {
	...replies,
	post: await measureBatches(() => fetch('bench-ipc://localhost/call', { method: 'POST', body }).then((response) => response.json())),
	relay: await measureBatches(relayed('bench-call')),
	events: await measureBatches(relayed('bench-echo'))
};
