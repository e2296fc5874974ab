// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 3: after a restart the token comes back from the credential store, and no old key is left.
const oldKey = localStorage.getItem('gitToken');
return { oldKey, stored: await window.__QUILL_HOST__.invoke('plugin:credentials|read_token', {}) };
