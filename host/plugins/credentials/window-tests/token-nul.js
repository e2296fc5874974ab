// A token holding a NUL is refused: the store would keep only the part before it.
const host = window.__QUILL_HOST__;
let refused = null;
try {
	await host.invoke('plugin:credentials|write_token', { token: 'ghp_a\u0000tail' });
} catch (error) {
	refused = error;
}
if (refused !== 'credential store: could not store the Git token: the token holds a NUL character') fail(`NUL token: ${refused}`);
return { refused };
