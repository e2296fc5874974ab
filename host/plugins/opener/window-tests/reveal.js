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
return { revealed: true, refused };
