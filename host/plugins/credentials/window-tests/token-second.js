// After a restart the token is still there; writing the empty text removes it.
const host = window.__QUILL_HOST__;
const kept = await host.invoke('plugin:credentials|read_token', {});
if (kept !== 'ghp_window_test') throw new Error(`after the restart: ${JSON.stringify(kept)}`);
await host.invoke('plugin:credentials|write_token', { token: '' });
const removed = await host.invoke('plugin:credentials|read_token', {});
if (removed !== null) throw new Error(`after removal: ${JSON.stringify(removed)}`);
return { kept, removed };
