// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Second start on the same profile: the recent list of npm-app is back, newest first.
await until(() => findButton('Settings'), 'the sidebar with the saved folders');
await selectProject('npm-app');
return { recent: [...(document.querySelector('[data-testid="recent-commands"]')?.querySelectorAll('button') ?? [])].map((b) => b.textContent) };
