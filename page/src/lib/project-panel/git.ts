// Linking a project folder to the user's Git server, and pushing to it.
//
// Each run is a sequence of git processes started through the process runner, one after
// another. The user name and token never reach git's command line, the repository's
// configuration or any displayed line: only the fetch or push process gets them, through
// its own environment, where a one-off credential helper reads them back.

import { SvelteSet } from 'svelte/reactivity';
import { appendLog, runCommand, timeOfDay } from '$lib/process-runner';

export interface GitSettings {
	gitServerUrl: string;
	gitUsername: string;
	gitToken: string;
}

export interface GitProject {
	id: string;
	path: string;
	name: string;
}

/** Folders in which a Git run is under way, so that a second run can't interleave its steps. */
export const busyRepositories = new SvelteSet<string>();

const STEP_PAUSE_MS = 500;

export function buildRemoteUrl(gitServerUrl: string, projectName: string): string | null {
	if (gitServerUrl === '') return null;
	const base = gitServerUrl.endsWith('/') ? gitServerUrl.slice(0, -1) : gitServerUrl;
	return base + '/' + projectName + '.git';
}

function maskAll(text: string, secret: string): string {
	return secret === '' ? text : text.split(secret).join('****');
}

// The helper is a shell function run by git itself; it expands the variables only inside
// the git process, so the values never appear in an argument list.
const CREDENTIAL_HELPER =
	'!f() { test "$1" = get || exit 0; printf \'%s\\n\' "username=$QUILL_GIT_USER" "password=$QUILL_GIT_TOKEN"; }; f';

/** Environment of one git process that must authenticate; the empty helper first drops the user's own helpers. */
export function credentialEnv(username: string, token: string): Record<string, string> {
	return {
		GIT_CONFIG_COUNT: '2',
		GIT_CONFIG_KEY_0: 'credential.helper',
		GIT_CONFIG_VALUE_0: '',
		GIT_CONFIG_KEY_1: 'credential.helper',
		GIT_CONFIG_VALUE_1: CREDENTIAL_HELPER,
		QUILL_GIT_USER: username,
		QUILL_GIT_TOKEN: token
	};
}

interface Run {
	project: GitProject;
	remoteUrl: string | null;
	username: string;
	token: string;
	masks: string[];
}

function fixRun(project: GitProject, settings: GitSettings): Run {
	return {
		project: { id: project.id, path: project.path, name: project.name },
		remoteUrl: buildRemoteUrl(settings.gitServerUrl, project.name),
		username: settings.gitUsername,
		token: settings.gitToken,
		masks: [settings.gitToken]
	};
}

function hasCredentials(run: Run): boolean {
	return run.username !== '' && run.token !== '';
}

function sleep(ms: number): Promise<void> {
	return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Runs one git step and resolves once its process has ended (or its start failed), and, when
 * `pauseMs` is given, no sooner than that long after the host answered the start.
 */
async function runStep(run: Run, args: string[], withCredentials: boolean, pauseMs = 0): Promise<void> {
	// No step may wait on a terminal prompt that nobody can see.
	const env: Record<string, string> = { GIT_TERMINAL_PROMPT: '0' };
	if (withCredentials && hasCredentials(run)) Object.assign(env, credentialEnv(run.username, run.token));

	let markEnded!: () => void;
	const ended = new Promise<void>((resolve) => (markEnded = resolve));
	try {
		await runCommand(run.project.id, run.project.path, 'git', args, run.masks, { env, onExit: () => markEnded() });
	} catch {
		markEnded();
	}
	await Promise.all([pauseMs > 0 ? sleep(pauseMs) : undefined, ended]);
}

async function exclusively(run: Run, steps: () => Promise<void>): Promise<void> {
	const repository = run.project.path;
	if (busyRepositories.has(repository)) return;
	busyRepositories.add(repository);
	try {
		await steps();
	} finally {
		busyRepositories.delete(repository);
	}
}

export function isGitBusy(path: string): boolean {
	return busyRepositories.has(path);
}

/** Clone: init, drop and re-add "origin", fetch. Resolves when the last step has ended. */
export function linkRemote(project: GitProject, settings: GitSettings): Promise<void> {
	const run = fixRun(project, settings);
	const remoteUrl = run.remoteUrl;
	if (remoteUrl === null || busyRepositories.has(run.project.path)) return Promise.resolve();

	const shown = maskAll(remoteUrl.slice(remoteUrl.lastIndexOf('@') + 1), run.token);
	appendLog(run.project.id, { type: 'info', content: 'Linking with ' + shown + '...', timestamp: timeOfDay() });

	return exclusively(run, async () => {
		await runStep(run, ['init'], false, STEP_PAUSE_MS);
		await runStep(run, ['remote', 'remove', 'origin'], false);
		await runStep(run, ['remote', 'add', 'origin', remoteUrl], false, STEP_PAUSE_MS);
		await runStep(run, ['fetch', 'origin'], true);
	});
}

/** Push: point "origin" at the server again when there is a server address, then push HEAD. */
export function pushToRemote(project: GitProject, settings: GitSettings): Promise<void> {
	const run = fixRun(project, settings);
	const remoteUrl = run.remoteUrl;
	return exclusively(run, async () => {
		if (remoteUrl !== null) await runStep(run, ['remote', 'set-url', 'origin', remoteUrl], false);
		// Without a server address the push goes to whatever "origin" already is, with no credentials of ours.
		await runStep(run, ['push', 'origin', 'HEAD'], remoteUrl !== null);
	});
}
