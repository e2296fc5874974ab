// One run: before the pick nothing is admitted; the picked folder and its direct entries are;
// nothing deeper or outside is; the second picker is cancelled and changes nothing.
const host = window.__QUILL_HOST__;
const proj = tree + '/ws/proj';
const check = (condition, message) => {
	if (!condition) throw new Error(message);
};
const refusal = async (key, args) => {
	try {
		await host.invoke(key, args);
	} catch (error) {
		return error;
	}
	throw new Error(`${key} ${JSON.stringify(args)} was admitted`);
};
const decode = (answer) =>
	new TextDecoder('utf-8').decode(answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer));
const read = async (path) => decode(await host.invoke('plugin:fs|read_text_file', { path }));
const options = Object.freeze({ directory: true, multiple: false });

// The page tells the host its workspace list when it has mounted; the host keeps for later runs
// only picks in that list, so the list names proj below as adding it in the page would.
await until(() => [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Add Workspace'), 'the page mounted');
const early = proj + '/package.json';
check((await refusal('plugin:fs|exists', { path: early })) === 'forbidden path: ' + early, 'admitted before the pick');

const picked = await host.invoke('plugin:dialog|open', { options });
check(picked === proj, `picker answered ${JSON.stringify(picked)}`);
localStorage.setItem('workspaceRoots', JSON.stringify([proj]));

for (const [path, expected] of [
	[proj, true],
	[proj + '/package.json', true],
	[proj + '/yarn.lock', false],
	[proj + '/sub', true]
]) {
	const answer = await host.invoke('plugin:fs|exists', { path });
	check(answer === expected, `exists ${path} answered ${answer}`);
}
for (const path of [
	proj + '/sub/deep.txt',
	tree + '/outside/secret.txt',
	proj + '/../../outside/secret.txt',
	proj + '/link_out/secret.txt',
	proj + '/link_out',
	tree + '/ws/other/package.json'
]) {
	for (const key of ['plugin:fs|exists', 'plugin:fs|read_text_file']) {
		const got = await refusal(key, { path });
		check(got === 'forbidden path: ' + path, `${key} ${path}: ${got}`);
	}
}

check((await read(proj + '/package.json')) === '{"name":"p"}', 'package.json read wrong');
check((await read(proj + '/bom.txt')) === 'hi', 'byte-order mark kept');
check((await read(proj + '/bad.txt')) === 'a\uFFFDb\uFFFD', 'invalid bytes not replaced');
const raw = await host.invoke('plugin:fs|read_text_file', { path: proj + '/bom.txt' });
check(raw instanceof ArrayBuffer && raw.byteLength === 5, 'raw answer is not the 5 bytes');

const folderRead = await refusal('plugin:fs|read_text_file', { path: proj + '/sub' });
check(
	folderRead.startsWith('failed to read file as text at path: ' + proj + '/sub with error: ') ||
		folderRead.startsWith('failed to open file at path: ' + proj + '/sub with error: '),
	`folder read: ${folderRead}`
);
const missing = await refusal('plugin:fs|read_text_file', { path: proj + '/none.json' });
check(
	missing === 'failed to open file at path: ' + proj + '/none.json with error: No such file or directory (os error 2)',
	`missing read: ${missing}`
);

const cancelled = await host.invoke('plugin:dialog|open', { options });
check(cancelled === null, `cancelled picker answered ${JSON.stringify(cancelled)}`);
const other = tree + '/ws/other/package.json';
check((await refusal('plugin:fs|exists', { path: other })) === 'forbidden path: ' + other, 'cancel changed the scope');
return { picked, cancelled };
