// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 1 of token-locked.sh: a token in the unlocked keyring.
const host = window.__QUILL_HOST__;
await host.invoke('plugin:credentials|write_token', { token: 'ghp_stored' });
const stored = await host.invoke('plugin:credentials|read_token', {});
if (stored !== 'ghp_stored') fail(`the store holds ${JSON.stringify(stored)}`);
return { stored };
