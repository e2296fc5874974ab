// "plugin:path|join" from the real page: this system's "/" rules.
const host = window.__QUILL_HOST__;
const cases = [
	[['/work/app', 'package.json'], '/work/app/package.json'],
	[['/work/app/', 'package.json'], '/work/app/package.json'],
	[['/work//app', 'pnpm-lock.yaml'], '/work/app/pnpm-lock.yaml'],
	[['/work/./app/..', 'x'], '/work/x'],
	[['/', '..', 'etc'], '/etc'],
	[['', ''], '.'],
	[['/work/日本', 'bun.lockb'], '/work/日本/bun.lockb']
];
for (const [paths, expected] of cases) {
	const joined = await host.invoke('plugin:path|join', { paths });
	if (joined !== expected) throw new Error(`join ${JSON.stringify(paths)} gave ${JSON.stringify(joined)}`);
}
return { cases: cases.length };
