// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// The next run: the folder removed in the settings is no longer admitted; piped still is.
const host = window.__QUILL_HOST__;
const sent = tree + '/ws/proj/package.json';
let refused = null;
try {
	await host.invoke('plugin:fs|read_text_file', { path: sent });
} catch (error) {
	refused = error;
}
if (refused !== 'forbidden path: ' + sent) fail(`read of the removed folder: ${refused}`);
if ((await host.invoke('plugin:fs|exists', { path: tree + '/ws/piped/package.json' })) !== true) fail('piped not admitted after the restart');
return { refused };
