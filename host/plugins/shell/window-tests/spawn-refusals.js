// Refused and failed starts reject with their text; the channel gets only its end marker, index 0.
const host = window.__QUILL_HOST__;

async function refused(program, args, options = { cwd: '/' }) {
	const frames = [];
	const id = host.transformCallback((frame) => frames.push(frame));
	let text;
	try {
		const pid = await host.invoke('plugin:shell|spawn', { program, args, options, onEvent: `__CHANNEL__:${id}` });
		throw new Error(`${program} started as ${pid}`);
	} catch (error) {
		if (error instanceof Error) throw error;
		text = error;
	}
	// The end marker's script and the answer travel separately; give the script its turn.
	for (let i = 0; i < 100 && frames.length === 0; i++) await sleep(10);
	host.unregisterCallback(id);
	if (JSON.stringify(frames) !== JSON.stringify([{ end: true, index: 0 }]))
		throw new Error(`${program}: frames ${JSON.stringify(frames)}`);
	return text;
}

const cases = [
	['SH', ['-c', 'true'], {}, 'program not allowed on the configured shell scope: SH'],
	['Sh', [], {}, 'program not allowed on the configured shell scope: Sh'],
	['/bin/sh', [], {}, 'program not allowed on the configured shell scope: /bin/sh'],
	['sh ', [], {}, 'program not allowed on the configured shell scope: sh '],
	['bash', ['-c', 'true'], {}, 'program not allowed on the configured shell scope: bash'],
	// Allow-listed, but the test's PATH holds no such program.
	['code', ['.'], {}, 'program not found'],
	['sh', ['-c', 'true'], { cwd: '/nonexistent/quill' }, 'No such file or directory (os error 2)']
];
const answers = {};
for (const [program, args, options, expected] of cases) {
	const text = await refused(program, args, { cwd: '/', ...options });
	if (text !== expected) throw new Error(`${program}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(text)}`);
	answers[program + (options.cwd ? ' in ' + options.cwd : '')] = text;
}
return answers;
