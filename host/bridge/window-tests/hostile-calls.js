// Calls no real page makes: forged POSTs, deep and oversized texts, a lone surrogate. Each is
// dropped or refused with its text, and the host serves the next call. Run with --expose-invoke-key.
const host = window.__QUILL_HOST__;
const key = window.__QUILL_TEST_INVOKE_KEY__;
if (typeof key !== 'string') fail('run with --expose-invoke-key');
const settle = (promise, ms = 1500) =>
	Promise.race([
		promise.then((value) => ({ ok: value }), (error) => ({ error: String(error) })),
		sleep(ms).then(() => ({ pending: true }))
	]);
const post = async (cmd, body, headers) => {
	const response = await fetch('quill-ipc://localhost/' + encodeURIComponent(cmd), {
		method: 'POST',
		body,
		headers: { 'Content-Type': 'application/json', 'Quill-Callback': '1', 'Quill-Error': '2', ...headers }
	});
	return { marker: response.headers.get('Quill-Response'), text: await response.text() };
};
// A call as the host page API hands it to the transport, with any arguments text.
const raw = (cmd, argsText) =>
	new Promise((resolve, reject) => {
		const callback = host.transformCallback(resolve, true);
		const error = host.transformCallback(reject, true);
		const text = `${callback} ${error} ${JSON.stringify(cmd)}\n${argsText}`;
		const taken = !document.dispatchEvent(new CustomEvent('quill-bridge-call', { detail: text, cancelable: true }));
		if (!taken) reject('the transport did not take the call');
	});
const serves = async (what) => {
	const joined = await settle(host.invoke('plugin:path|join', { paths: ['/a', 'b'] }), 10000);
	if (joined.ok !== '/a/b') fail(`after ${what} the host answered ${JSON.stringify(joined)}`);
};
const expect = (what, got, want) => {
	if (JSON.stringify(got) !== JSON.stringify(want)) fail(`${what}: expected ${JSON.stringify(want)}, got ${JSON.stringify(got)}`);
};

// No key, or another key: no answer at all.
expect('a POST without the key', await settle(post('plugin:path|join', '{"paths":["/a"]}', {})), { pending: true });
expect('a POST with another key', await settle(post('plugin:path|join', '{"paths":["/a"]}', { 'Quill-Invoke-Key': 'Z'.repeat(20) })), { pending: true });
await serves('the unkeyed POSTs');

// Deep arguments on both paths: refused with the argument's text, and the host lives on.
const deep = '{"paths":' + '['.repeat(100000) + ']'.repeat(100000) + '}';
const deepText = 'invalid args `paths` for command `join`: nested more than 64 levels deep';
expect('a deep POST', await post('plugin:path|join', deep, { 'Quill-Invoke-Key': key }), { marker: 'error', text: deepText });
expect('a deep message', await settle(raw('plugin:path|join', deep), 10000), { error: deepText });
await serves('the deep calls');

// Above the size bound: refused before it is read, on both paths.
const big = JSON.stringify({ path: 'a'.repeat(5 * 1024 * 1024) });
const bigText = 'the call is larger than 4 MiB and was not read';
expect('an oversize POST', await post('plugin:fs|exists', big, { 'Quill-Invoke-Key': key }), { marker: 'error', text: bigText });
expect('an oversize message', await settle(host.invoke('plugin:fs|exists', { path: 'a'.repeat(5 * 1024 * 1024) }), 10000), { error: bigText });
await serves('the oversize calls');

// A lone surrogate: the same refusal on both paths.
const lone = JSON.stringify({ paths: ['\ud800'] });
const byPost = await post('plugin:path|join', lone, { 'Quill-Invoke-Key': key });
const byMessage = await settle(host.invoke('plugin:path|join', { paths: ['\ud800'] }), 10000);
if (byPost.marker !== 'error' || !byPost.text) fail(`a lone surrogate by POST: ${JSON.stringify(byPost)}`);
expect('a lone surrogate by message', byMessage, { error: byPost.text });
await serves('the lone surrogates');
return { deepText, bigText, lone: byPost.text };
