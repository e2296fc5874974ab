// Frames of other origins inside the app's page, each handed the invoke key: no transport takes their calls, none sees
// the message handler, and none of their keyed POSTs runs. The app's own keyed POST
// does run, so the markers show what ran. A web page of another origin never loads in a frame at
// all (foreign-frames.sh checks that its server got no request). foreign-frames.sh fills in
// HTTP_PAGE, MARKERS and OPENED (where its default handler records what it opens) and checks the
// marker files; run with --expose-invoke-key.
const key = window.__QUILL_TEST_INVOKE_KEY__;
if (typeof key !== 'string') fail('run with --expose-invoke-key');
const markers = 'MARKERS';
// What each frame tries with the key; `kind` names its marker file.
const probe = (kind) => `<script>(async () => {
	const key = ${JSON.stringify(key)};
	const seen = { kind: ${JSON.stringify(kind)}, origin: String(window.origin), taken: !document.dispatchEvent(new CustomEvent('quill-bridge-call', { detail: '1 2 "plugin:path|join"\\n{}', cancelable: true })),
		handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillIpc) };
	try {
		await fetch('quill-ipc://localhost/' + encodeURIComponent('plugin:shell|spawn'), { method: 'POST',
			headers: { 'Content-Type': 'application/json', 'Quill-Invoke-Key': key, 'Quill-Callback': '1', 'Quill-Error': '2' },
			body: JSON.stringify({ program: 'sh', args: ['-c', 'echo > ${markers}/' + seen.kind], options: { cwd: '/' }, onEvent: '__CHANNEL__:1' }) });
		seen.post = 'answered';
	} catch (error) {
		seen.post = 'failed';
	}
	parent.postMessage(seen, '*');
})()</${'script'}>`;
const reports = new Map();
window.addEventListener('message', (event) => reports.set(event.data.kind, event.data));
const frame = (set) => {
	const element = document.createElement('iframe');
	set(element);
	document.body.append(element);
};
frame((element) => (element.src = 'data:text/html,' + encodeURIComponent(probe('data'))));
frame((element) => {
	element.sandbox = 'allow-scripts';
	element.srcdoc = probe('srcdoc');
});
frame((element) => (element.src = 'HTTP_PAGE#' + encodeURIComponent(key)));
await until(() => reports.size === 2, 'the data: and srcdoc frames to report', 30000);

// The app's own call of the same kind runs: the marker files do tell.
const response = await fetch('quill-ipc://localhost/' + encodeURIComponent('plugin:shell|spawn'), { method: 'POST',
	headers: { 'Content-Type': 'application/json', 'Quill-Invoke-Key': key, 'Quill-Callback': '1', 'Quill-Error': '2' },
	body: JSON.stringify({ program: 'sh', args: ['-c', `echo > ${markers}/app`], options: { cwd: '/' }, onEvent: '__CHANNEL__:1' }) });
if (response.headers.get('Quill-Response') !== 'ok') fail(`the app's own POST: ${await response.text()}`);
for (const seen of reports.values()) {
	if (seen.taken !== false || seen.handler !== 'undefined') fail(`a ${seen.kind} frame sees ${JSON.stringify(seen)}`);
}
// The http frame's navigation was refused at its decision, which hands the address on: it never loads.
await untilShell(`grep -qF 'HTTP_PAGE' 'OPENED'`, 'the http frame\'s address to reach the handler');
if (reports.has('http')) fail('the http frame of another origin loaded');
return [...reports.values()];
