// The next run on the same profile: the folder picked before is admitted without a pick.
const host = window.__QUILL_HOST__;
const proj = tree + '/ws/proj';
const check = (condition, message) => {
	if (!condition) throw new Error(message);
};
check((await host.invoke('plugin:fs|exists', { path: proj + '/package.json' })) === true, 'kept folder not admitted');
const bytes = await host.invoke('plugin:fs|read_text_file', { path: proj + '/package.json' });
check(new TextDecoder().decode(bytes) === '{"name":"p"}', 'kept folder read wrong');
const outside = tree + '/outside/secret.txt';
let refused = null;
try {
	await host.invoke('plugin:fs|read_text_file', { path: outside });
} catch (error) {
	refused = error;
}
check(refused === 'forbidden path: ' + outside, `outside read: ${refused}`);
return { restarted: true };
