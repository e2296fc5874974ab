// Run 3: after a restart the token comes back from the credential store, and no old key is left.
const oldKey = localStorage.getItem('gitToken');
return { oldKey, stored: await window.__QUILL_HOST__.invoke('plugin:credentials|read_token', {}) };
