// Reveal of a project folder reaches the file manager; a removed folder is refused.
const host = window.__QUILL_HOST__;
const answer = await host.invoke('plugin:opener|reveal_item_in_dir', { paths: [tree + '/ws/proj'] });
if (answer !== null) throw new Error(`reveal answered ${JSON.stringify(answer)}`);
let refused = null;
try {
	await host.invoke('plugin:opener|reveal_item_in_dir', { paths: [tree + '/ws/removed'] });
} catch (error) {
	refused = error;
}
if (refused !== "path doesn't exist") throw new Error(`reveal of a removed folder: ${refused}`);
// Texts are paths, never URIs; an empty one is refused rather than revealing the current folder.
for (const [path, expected] of [
	['file://' + tree + '/ws/proj', "path doesn't exist"],
	['', 'path is empty']
]) {
	let got = null;
	try {
		await host.invoke('plugin:opener|reveal_item_in_dir', { paths: [path] });
	} catch (error) {
		got = error;
	}
	if (got !== expected) throw new Error(`reveal of ${JSON.stringify(path)}: ${got}`);
}
return { revealed: true, refused };
