import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { appendLog, runCommand, type RunExtra } from '$lib/process-runner';
import { buildRemoteUrl, busyRepositories, linkRemote, pushToRemote, type GitSettings } from './git';

vi.mock('$lib/process-runner', () => ({
	runCommand: vi.fn(),
	appendLog: vi.fn(),
	timeOfDay: () => '10:00:00 AM'
}));

interface Step {
	projectId: string;
	cwd: string;
	args: string[];
	masks: string[];
	env: Record<string, string>;
	answer: () => void;
	exit: (code?: number) => void;
	failStart: () => void;
}

let steps: Step[];
let runningNow: number;
let mostAtOnce: number;

// A stand-in runner whose host answers and child ends are driven by each test.
function installFakeRunner() {
	steps = [];
	runningNow = 0;
	mostAtOnce = 0;
	vi.mocked(runCommand).mockImplementation(
		(projectId: string, cwd: string, program: string, args: string[], masks: string[] = [], extra?: RunExtra) => {
			expect(program).toBe('git');
			runningNow++;
			mostAtOnce = Math.max(mostAtOnce, runningNow);
			return new Promise<void>((resolve) => {
				let ended = false;
				const end = (payload: { code: number; signal: null } | null) => {
					if (ended) return;
					ended = true;
					runningNow--;
					extra?.onExit?.(payload);
				};
				steps.push({
					projectId,
					cwd,
					args,
					masks,
					env: extra?.env ?? {},
					answer: resolve,
					exit: (code = 0) => end({ code, signal: null }),
					failStart: () => {
						end(null);
						resolve();
					}
				});
			});
		}
	);
}

const project = { id: '/work/app', path: '/work/app', name: 'app' };
const settings: GitSettings = { gitServerUrl: 'https://git.example/org', gitUsername: 'alice', gitToken: 's3cret' };

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
	vi.useFakeTimers();
	vi.mocked(appendLog).mockClear();
	installFakeRunner();
});

afterEach(() => {
	vi.useRealTimers();
	busyRepositories.clear();
});

describe('buildRemoteUrl', () => {
	test.each([
		['https://git.example/org', 'app', 'https://git.example/org/app.git'],
		['https://git.example/org/', 'app', 'https://git.example/org/app.git'],
		['https://git.example/org//', 'app', 'https://git.example/org//app.git'],
		['https://git.example/org', 'my app', 'https://git.example/org/my app.git'],
		[' http://x ', 'Ä', ' http://x /Ä.git'],
		['/', 'app', '/app.git']
	])('%s with %s gives %s', (server, name, expected) => {
		expect(buildRemoteUrl(server, name)).toBe(expected);
	});

	test('an empty server address gives no URL', () => {
		expect(buildRemoteUrl('', 'app')).toBeNull();
	});
});

describe('linkRemote', () => {
	test('runs init, remove, add and fetch one at a time, with both pauses counted from the answer', async () => {
		const done = linkRemote(project, settings);
		expect(appendLog).toHaveBeenCalledWith('/work/app', {
			type: 'info',
			content: 'Linking with https://git.example/org/app.git...',
			timestamp: '10:00:00 AM'
		});
		expect(steps.map((s) => s.args)).toEqual([['init']]);

		// The init child ends at once; the remove step still waits 500 ms from the host's answer.
		steps[0].answer();
		steps[0].exit();
		await vi.advanceTimersByTimeAsync(499);
		expect(steps).toHaveLength(1);
		await vi.advanceTimersByTimeAsync(1);
		expect(steps[1].args).toEqual(['remote', 'remove', 'origin']);

		// A failed remove is still followed at once by the add step.
		steps[1].answer();
		steps[1].exit(2);
		await flush();
		expect(steps[2].args).toEqual(['remote', 'add', 'origin', 'https://git.example/org/app.git']);

		// An add that runs past the pause holds the fetch back until it ends.
		steps[2].answer();
		await vi.advanceTimersByTimeAsync(2000);
		expect(steps).toHaveLength(3);
		steps[2].exit();
		await flush();
		expect(steps[3].args).toEqual(['fetch', 'origin']);

		steps[3].answer();
		expect(busyRepositories.has('/work/app')).toBe(true);
		steps[3].exit(128);
		await done;
		expect(busyRepositories.has('/work/app')).toBe(false);
		expect(mostAtOnce).toBe(1);
		expect(steps.every((s) => s.cwd === '/work/app' && s.projectId === '/work/app')).toBe(true);
	});

	test('a step that fails to start counts as ended; its pause still runs', async () => {
		const done = linkRemote(project, settings);
		steps[0].failStart();
		await vi.advanceTimersByTimeAsync(499);
		expect(steps).toHaveLength(1);
		await vi.advanceTimersByTimeAsync(1);
		steps[1].failStart();
		await flush();
		steps[2].failStart();
		await vi.advanceTimersByTimeAsync(500);
		steps[3].failStart();
		await done;
		expect(steps.map((s) => s.args[0])).toEqual(['init', 'remote', 'remote', 'fetch']);
	});

	test('the credentials go only to the fetch, through its environment; every step has no terminal prompt', async () => {
		const done = linkRemote(project, settings);
		for (let i = 0; i < 4; i++) {
			steps[i].answer();
			steps[i].exit();
			await vi.advanceTimersByTimeAsync(500);
		}
		await done;

		for (const step of steps) {
			expect(step.env.GIT_TERMINAL_PROMPT).toBe('0');
			expect(step.masks).toEqual(['s3cret']);
			expect(step.args.join(' ')).not.toContain('s3cret');
			expect(step.args.join(' ')).not.toContain('alice');
		}
		const withSecret = steps.filter((s) => Object.values(s.env).includes('s3cret'));
		expect(withSecret.map((s) => s.args)).toEqual([['fetch', 'origin']]);
		expect(steps[3].env).toMatchObject({
			GIT_CONFIG_COUNT: '2',
			GIT_CONFIG_KEY_0: 'credential.helper',
			GIT_CONFIG_VALUE_0: '',
			GIT_CONFIG_KEY_1: 'credential.helper',
			QUILL_GIT_USER: 'alice',
			QUILL_GIT_TOKEN: 's3cret'
		});
		expect(steps[3].env.GIT_CONFIG_VALUE_1).not.toContain('s3cret');
	});

	test.each([
		{ user: 'alice', token: '' },
		{ user: '', token: 's3cret' }
	])('user "$user" with token "$token" hands no credentials to any step', async ({ user, token }) => {
		const done = linkRemote(project, { ...settings, gitUsername: user, gitToken: token });
		for (let i = 0; i < 4; i++) {
			steps[i].answer();
			steps[i].exit();
			await vi.advanceTimersByTimeAsync(500);
		}
		await done;
		expect(steps.every((s) => Object.keys(s.env).join() === 'GIT_TERMINAL_PROMPT')).toBe(true);
	});

	test.each([
		{ server: 'https://git.example/org', token: 's3cret', shown: 'https://git.example/org/app.git' },
		{ server: 'https://bob:s3cret@git.example/org', token: 's3cret', shown: 'git.example/org/app.git' },
		{ server: 'https://git.example/s3cret', token: 's3cret', shown: 'https://git.example/****/app.git' },
		{ server: 'https://git.example/xx', token: '', shown: 'https://git.example/xx/app.git' },
		{ server: 'https://a@b@host/x', token: 'b', shown: 'host/x/app.git' }
	])('the announcement for $server shows $shown', ({ server, token, shown }) => {
		void linkRemote(project, { ...settings, gitServerUrl: server, gitToken: token });
		expect(vi.mocked(appendLog).mock.calls[0][1].content).toBe(`Linking with ${shown}...`);
	});

	test('without a server address nothing runs and nothing is written', async () => {
		await linkRemote(project, { ...settings, gitServerUrl: '' });
		expect(appendLog).not.toHaveBeenCalled();
		expect(steps).toHaveLength(0);
	});

	test('the run keeps the project and settings of its press', async () => {
		const live = { ...settings };
		const shown = { ...project };
		const done = linkRemote(shown, live);
		shown.id = shown.path = '/work/other';
		shown.name = 'other';
		live.gitServerUrl = 'https://elsewhere';
		live.gitToken = 'changed';
		for (let i = 0; i < 4; i++) {
			steps[i].answer();
			steps[i].exit();
			await vi.advanceTimersByTimeAsync(500);
		}
		await done;
		expect(steps.every((s) => s.cwd === '/work/app' && s.masks[0] === 's3cret')).toBe(true);
		expect(steps[2].args[3]).toBe('https://git.example/org/app.git');
	});

	test('a second press in the gap between two steps starts no Git step in that repository', async () => {
		const done = linkRemote(project, settings);
		steps[0].answer();
		steps[0].exit();
		await flush();
		// The slot is empty now, but the run still owns the repository.
		await linkRemote(project, settings);
		await pushToRemote(project, settings);
		expect(steps).toHaveLength(1);
		expect(appendLog).toHaveBeenCalledTimes(1);

		await vi.advanceTimersByTimeAsync(500);
		for (let i = 1; i < 4; i++) {
			steps[i].answer();
			steps[i].exit();
			await vi.advanceTimersByTimeAsync(500);
		}
		await done;
		expect(mostAtOnce).toBe(1);
	});

	test('runs in different repositories go on side by side', async () => {
		void linkRemote(project, settings);
		void pushToRemote({ id: '/work/web', path: '/work/web', name: 'web' }, settings);
		expect(steps.map((s) => s.cwd)).toEqual(['/work/app', '/work/web']);
	});
});

describe('pushToRemote', () => {
	test('with a server address: set-url, then push with the credentials, no pause', async () => {
		const done = pushToRemote(project, settings);
		expect(appendLog).not.toHaveBeenCalled();
		expect(steps[0].args).toEqual(['remote', 'set-url', 'origin', 'https://git.example/org/app.git']);
		expect(steps[0].env).toEqual({ GIT_TERMINAL_PROMPT: '0' });
		steps[0].answer();
		await flush();
		expect(steps).toHaveLength(1);
		steps[0].exit(3);
		await flush();
		expect(steps[1].args).toEqual(['push', 'origin', 'HEAD']);
		expect(steps[1].env.QUILL_GIT_TOKEN).toBe('s3cret');
		expect(steps[1].masks).toEqual(['s3cret']);
		steps[1].answer();
		steps[1].exit();
		await done;
		expect(mostAtOnce).toBe(1);
	});

	test('without a server address: only the push, with no credentials from the settings', async () => {
		const done = pushToRemote(project, { ...settings, gitServerUrl: '' });
		expect(steps.map((s) => s.args)).toEqual([['push', 'origin', 'HEAD']]);
		expect(steps[0].env).toEqual({ GIT_TERMINAL_PROMPT: '0' });
		expect(steps[0].masks).toEqual(['s3cret']);
		steps[0].answer();
		steps[0].exit();
		await done;
	});
});
