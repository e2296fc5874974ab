// A fresh store holds no token; a written one reads back.
const host = window.__QUILL_HOST__;
const before = await host.invoke('plugin:credentials|read_token', {});
if (before !== null) throw new Error(`fresh store answered ${JSON.stringify(before)}`);
const written = await host.invoke('plugin:credentials|write_token', { token: 'ghp_window_test' });
if (written !== null) throw new Error(`write answered ${JSON.stringify(written)}`);
const after = await host.invoke('plugin:credentials|read_token', {});
if (after !== 'ghp_window_test') throw new Error(`read after write answered ${JSON.stringify(after)}`);
return { before, after };
