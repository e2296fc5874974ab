// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Clone and Push against a real Git HTTP server that requires basic authentication. git.sh puts
// SERVER_URL, GIT_USER, TOKEN and WRONG_TOKEN in front of this script.
const secrets = [TOKEN, WRONG_TOKEN];
const leaks = [];
// Anything the page shows must never hold a token, at any moment of the runs.
const watcher = setInterval(() => {
	const shown = document.body.innerText;
	for (const secret of secrets) if (shown.includes(secret)) leaks.push(`page text held ${secret}`);
}, 25);

await addAllWorkspaces();
await selectProject('app');

async function gitSettings(token) {
	await press('Settings');
	const field = (id) => until(() => document.getElementById(id), id);
	typeInto(await field('git-url'), SERVER_URL);
	typeInto(await field('git-user'), GIT_USER);
	typeInto(await field('git-token'), token);
	await press('Done');
	await frames(2);
}

const texts = (from) => consoleLines().slice(from).map((l) => l.text.replace(/\r?\n$/, ''));
const exits = (from) => texts(from).filter((t) => t.startsWith('Exited with code'));
const remoteUrl = `${SERVER_URL}/app.git`;

async function run(button, stepCount) {
	await until(() => !overlay() && !findButton(button).disabled, `${button} enabled`);
	const from = consoleLines().length;
	let sawGapGuard = false;
	findButton(button).click();
	const ended = () => exits(from).length === stepCount && !overlay();
	// The buttons change as soon as the run's state does, the console's rows at the next frame.
	// Enabled buttons beside a console that shows fewer exits are the run's end unless the
	// missing exits are still missing once the console has drawn.
	let gapEnabled = null;
	await until(() => {
		if (gapEnabled !== null) return true;
		// Between two steps the slot is empty, yet the run keeps both Git buttons disabled.
		const t = texts(from);
		if (!overlay() && exits(from).length > 0 && exits(from).length < stepCount && t.at(-1).startsWith('Exited'))
			if (findButton('Push').disabled && findButton('Clone').disabled) sawGapGuard = true;
			else gapEnabled = t.at(-1);
		return ended();
	}, `${button}: ${stepCount} steps`, 60000);
	if (gapEnabled !== null) {
		await frames(3);
		if (!ended()) fail(`a Git button was enabled between two steps: ${gapEnabled}`);
	}
	await frames(2);
	return { lines: texts(from), sawGapGuard };
}

const stepLines = (lines) => lines.filter((t) => t.startsWith('$ '));
const expectSteps = (lines, want, what) => {
	if (JSON.stringify(stepLines(lines)) !== JSON.stringify(want)) fail(`${what}: steps ${JSON.stringify(stepLines(lines))}`);
};
const exitAfter = (lines, step) => lines.slice(lines.indexOf(step)).find((t) => t.startsWith('Exited with code'));

await gitSettings(TOKEN);

// Link with the right credentials: init, remove (fails: no origin yet), add, fetch.
const link = await run('Clone', 4);
if (link.lines[0] !== `Linking with ${remoteUrl}...`) fail(`announcement ${link.lines[0]}`);
expectSteps(link.lines, ['$ git init', '$ git remote remove origin', `$ git remote add origin ${remoteUrl}`, '$ git fetch origin'], 'link');
if (exitAfter(link.lines, '$ git remote remove origin') === 'Exited with code 0') fail('remove found an origin in a fresh folder');
if (exitAfter(link.lines, '$ git fetch origin') !== 'Exited with code 0') fail(`fetch failed: ${link.lines.join(' | ')}`);

// A first commit through the command box, then Push with the right credentials.
const from = consoleLines().length;
typeInto(commandInput(), 'git commit --allow-empty -m first');
await press('Run');
await until(() => exits(from).length === 1 && !overlay(), 'the commit');
if (exits(from)[0] !== 'Exited with code 0') fail(`commit: ${texts(from).join(' | ')}`);

const push = await run('Push', 2);
expectSteps(push.lines, [`$ git remote set-url origin ${remoteUrl}`, '$ git push origin HEAD'], 'push');
if (exitAfter(push.lines, '$ git push origin HEAD') !== 'Exited with code 0') fail(`push failed: ${push.lines.join(' | ')}`);

// Wrong credentials: git's own refusal, no prompt, a non-zero exit.
await gitSettings(WRONG_TOKEN);
const refusedPush = await run('Push', 2);
if (exitAfter(refusedPush.lines, '$ git push origin HEAD') === 'Exited with code 0') fail('push succeeded with a wrong token');
if (!refusedPush.lines.some((t) => /Authentication failed/.test(t))) fail(`push: ${refusedPush.lines.join(' | ')}`);
const refusedLink = await run('Clone', 4);
if (exitAfter(refusedLink.lines, '$ git fetch origin') === 'Exited with code 0') fail('fetch succeeded with a wrong token');
if (!refusedLink.lines.some((t) => /Authentication failed/.test(t))) fail(`fetch: ${refusedLink.lines.join(' | ')}`);

clearInterval(watcher);
const everything = (await wholeConsole()).map((l) => l.text).join('\n');
for (const secret of secrets) {
	if (everything.includes(secret)) leaks.push(`console held ${secret}`);
	for (let i = 0; i < localStorage.length; i++) {
		const key = localStorage.key(i);
		if (key.includes(secret) || localStorage.getItem(key).includes(secret)) leaks.push(`local storage ${key} held ${secret}`);
	}
}
if (leaks.length) fail([...new Set(leaks)].join('; '));
return {
	gapGuardSeen: [link, push, refusedPush, refusedLink].some((r) => r.sawGapGuard),
	pushRefusal: refusedPush.lines.filter((t) => /fatal|Authentication/.test(t))
};
