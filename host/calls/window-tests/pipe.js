// Calls of every answer kind, as the page makes them: a text, true and false, raw bytes, a
// refusal, an argument error, and a call with another invoke key that gets no answer. pipe.sh runs
// it with and without the call pipe and compares what the page got. Run with --pick DIR.
const host = window.__QUILL_HOST__;
const settle = (promise, ms = 1500) =>
	Promise.race([
		promise.then((value) => ({ ok: value instanceof ArrayBuffer ? [...new Uint8Array(value)] : value }), (error) => ({ error: String(error) })),
		sleep(ms).then(() => ({ pending: true }))
	]);
const folder = await host.invoke('plugin:dialog|open', { options: { directory: true, multiple: false } });
if (typeof folder !== 'string') fail(`the picker answered ${JSON.stringify(folder)}`);
const unkeyed = new Promise((resolve, reject) => {
	const text = `${host.transformCallback(resolve, true)} ${host.transformCallback(reject, true)} "plugin:path|join"\n{"paths":["/a","b"]}`;
	document.dispatchEvent(new CustomEvent('quill-bridge-call', { detail: 'Z'.repeat(20) + text, cancelable: true }));
});
const results = {
	join: await settle(host.invoke('plugin:path|join', { paths: [folder, 'package.json'] })),
	exists: await settle(host.invoke('plugin:fs|exists', { path: folder + '/package.json' })),
	missing: await settle(host.invoke('plugin:fs|exists', { path: folder + '/yarn.lock' })),
	bytes: await settle(host.invoke('plugin:fs|read_text_file', { path: folder + '/package.json' })),
	forbidden: await settle(host.invoke('plugin:fs|exists', { path: '/etc/passwd' })),
	badArgument: await settle(host.invoke('plugin:fs|exists', { path: 7 })),
	notGranted: await settle(host.invoke('plugin:dialog|message', {})),
	unkeyed: await settle(unkeyed)
};
results.join.ok = results.join.ok?.replace(folder, 'FOLDER');
// In a fixed order, so that two runs can be compared as text.
return Object.entries(results);
