// Admission as the real page sees it: granted calls answer, everything else is refused with its text.
const host = window.__QUILL_HOST__;
const refusal = async (key, args) => {
	try {
		await host.invoke(key, args);
	} catch (error) {
		return error;
	}
	throw new Error(`${key} was admitted`);
};

const joined = await host.invoke('plugin:path|join', { paths: ['/work/app', 'package.json'] });
if (joined !== '/work/app/package.json') throw new Error(`join answered ${JSON.stringify(joined)}`);

const cases = [
	['plugin:dialog|message', { message: 'hi' }, 'Command plugin:dialog|message not allowed by ACL'],
	['plugin:os|platform', {}, 'Command plugin:os|platform not allowed by ACL'],
	['plugin:shell|execute', { program: 'sh' }, 'Command plugin:shell|execute not allowed by ACL'],
	['plugin:tray|new', {}, 'plugin tray not found'],
	['quit', {}, 'Command quit not found'],
	['plugin:fs|exists', {}, 'invalid args `path` for command `exists`: missing required key path'],
	['plugin:shell|spawn', { program: 'sh', args: [], options: {}, onEvent: 'nope' }, 'invalid args `onEvent` for command `spawn`: invalid channel string']
];
const answers = {};
for (const [key, args, expected] of cases) {
	const got = await refusal(key, args);
	if (got !== expected) throw new Error(`${key}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(got)}`);
	answers[key] = got;
}

// The dialog plug-in's confirm goes to a refused command, so its promise rejects.
if (typeof window.confirm === 'function') {
	const confirmed = await Promise.resolve(window.confirm('sure?')).then(
		() => 'resolved',
		(error) => error
	);
	answers.confirm = confirmed;
}
return answers;
