// Page calls while an outside process holds many idle connections to the call pipe. pipe-outside.sh
// opens them once the page's first call came by the pipe and then makes the file "go" in the picked
// folder; the page waits for it, calling all the while, and then reads a file. Run with --pick DIR.
const host = window.__QUILL_HOST__;
const folder = await host.invoke('plugin:dialog|open', { options: { directory: true, multiple: false } });
if (typeof folder !== 'string') fail(`the picker answered ${JSON.stringify(folder)}`);
const end = performance.now() + 60000;
while (!(await host.invoke('plugin:fs|exists', { path: folder + '/go' }))) {
	if (performance.now() > end) fail('the outside connections were never opened');
	await sleep(50);
}
const read = (path) =>
	host.invoke('plugin:fs|read_text_file', { path }).then(
		(bytes) => new TextDecoder().decode(bytes instanceof ArrayBuffer ? bytes : new Uint8Array(bytes)),
		(error) => fail(`the read failed: ${error}`)
	);
return {
	join: await host.invoke('plugin:path|join', { paths: [folder, 'package.json'] }),
	text: await read(folder + '/package.json')
};
