// The keyring holds a token but is locked: the read fails with a text, never answers null, and
// the settings panel's token field is left as it was.
const host = window.__QUILL_HOST__;
let failure = null;
try {
	const answer = await host.invoke('plugin:credentials|read_token', {});
	fail(`the locked store answered ${JSON.stringify(answer)}`);
} catch (error) {
	failure = error;
}
if (failure !== 'credential store: could not read the Git token: the keyring is locked')
	fail(`read of the locked store: ${failure}`);
return { failure };
