// @ts-nocheck: run by quillmere-page-test after token-edit-common.js, as the body of an async function.
// Run 3: the token from run 2 is back; clearing the field as the only change empties the store.
const field = await openSettings();
await loadedToken(field, TOKEN);
typeInto(field, '');
await storeHolds('');
return { token: '' };
