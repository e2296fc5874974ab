// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Run 2 of token-locked.sh (the keyring locked) and the only run of token-absent.sh (no Secret
// Service on the bus): the token field stays empty and the panel says why.
(await until(() => findButton('Add Workspace'), 'the welcome screen')).click();
await until(() => document.querySelector('h1')?.textContent.trim() === 'alpha', 'the panel of alpha');
await press('Settings');
const field = await until(() => document.getElementById('git-token'), 'the token field');
const notice = () => document.querySelector('.max-w-2xl [role="alert"]')?.textContent.trim() ?? '';
const unreadable = 'The credential store could not be read: the token is not shown, and a token typed here is not saved.';
await until(() => notice().startsWith(unreadable), `the notice on the token (it reads "${notice()}")`);
if (field.value !== '') fail(`the token field shows "${field.value}"`);
// The host's own text follows.
if (notice().length <= unreadable.length) fail(`the notice gives no reason: "${notice()}"`);
typeInto(field, 'ghp_typed');
await frame();
if (!notice().startsWith(unreadable)) fail(`after typing, the notice reads "${notice()}"`);
return { notice: notice() };
