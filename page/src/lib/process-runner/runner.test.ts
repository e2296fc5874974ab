import { beforeEach, describe, expect, test, vi } from 'vitest';

// A fake of the bridge's child-process objects: each start is recorded and the
// test decides when the host answers and which events arrive.
const bridge = vi.hoisted(() => {
	type Listener = (value: unknown) => void;
	class Emitter {
		listeners = new Map<string, Listener[]>();
		on(name: string, listener: Listener) {
			const list = this.listeners.get(name) ?? [];
			list.push(listener);
			this.listeners.set(name, list);
			return this;
		}
		emit(name: string, value: unknown) {
			for (const listener of this.listeners.get(name) ?? []) listener(value);
		}
	}
	class FakeChild {
		constructor(public pid: number) {}
		kill = vi.fn(async () => null);
	}
	class FakeSpawnCommand extends Emitter {
		stdout = new Emitter();
		stderr = new Emitter();
		answer!: { resolve: (child: FakeChild) => void; reject: (error: unknown) => void };
		listenersAtSpawn = 0;
		constructor(
			public program: string,
			public args: string[],
			public options: Record<string, unknown>
		) {
			super();
		}
		static create(program: string, args: string[], options: Record<string, unknown>) {
			const command = new FakeSpawnCommand(program, args, options);
			state.commands.push(command);
			return command;
		}
		spawn() {
			this.listenersAtSpawn =
				(this.listeners.get('close')?.length ?? 0) +
				(this.listeners.get('error')?.length ?? 0) +
				(this.stdout.listeners.get('data')?.length ?? 0) +
				(this.stderr.listeners.get('data')?.length ?? 0);
			return new Promise<FakeChild>((resolve, reject) => (this.answer = { resolve, reject }));
		}
	}
	const state = { os: 'linux', commands: [] as FakeSpawnCommand[], FakeChild, FakeSpawnCommand };
	return state;
});

const language = vi.hoisted(() => ({ current: 'en' }));

vi.mock('$lib/host-bridge', () => ({
	SpawnCommand: bridge.FakeSpawnCommand,
	osType: () => bridge.os
}));

vi.mock('$lib/page-frame', () => ({
	translate: (key: string) =>
		key === 'exitCode' ? (language.current === 'ja' ? '終了コード:' : 'Exited with code') : key
}));

import { isProjectBusy, logs, runningCommands, runningProcesses } from './stores';
import { runCommand, runShellCommand, stopProcess } from './runner';

let nextId = 0;
function newProject(): string {
	return `/work/project-${++nextId}`;
}

function entries(projectId: string) {
	return (logs.get(projectId)?.toArray() ?? []).map(({ type, content }) => ({ type, content }));
}

function lastCommand() {
	return bridge.commands[bridge.commands.length - 1];
}

beforeEach(() => {
	bridge.os = 'linux';
	bridge.commands.length = 0;
	language.current = 'en';
});

describe('runCommand', () => {
	test.each([
		['windows', 'yarn', [], 'yarn.cmd', 'yarn.cmd '],
		['windows', 'git', ['init'], 'git', 'git init'],
		['windows', 'bun', ['install'], 'bun.exe', 'bun.exe install'],
		['windows', 'npx', ['vite', 'preview'], 'npx.cmd', 'npx.cmd vite preview'],
		['windows', 'code', ['.'], 'code.cmd', 'code.cmd .'],
		['windows', 'cmd', ['/C', 'dir'], 'cmd', 'cmd /C dir'],
		['linux', 'yarn', [], 'yarn', 'yarn '],
		['linux', 'bun', ['install'], 'bun', 'bun install'],
		['linux', 'npm', ['run', 'dev'], 'npm', 'npm run dev']
	])('on %s, %s %j starts %s and logs "$ %s"', async (os, program, args, started, shown) => {
		bridge.os = os;
		const id = newProject();
		const run = runCommand(id, '/p', program, args);
		expect(lastCommand().program).toBe(started);
		expect(lastCommand().args).toEqual(args);
		expect(lastCommand().options).toEqual({ cwd: '/p' });
		lastCommand().answer.resolve(new bridge.FakeChild(7));
		await run;
		expect(entries(id)).toEqual([{ type: 'info', content: `$ ${shown}` }]);
		expect(runningCommands.get(id)).toBe(shown);
	});

	test.each([
		[['push', 'https://x/'], ['', 'tok'], 'git push https://x/'],
		[['a', 'tok', 'tok'], ['tok'], 'git a **** ****'],
		[['aaa'], ['aa'], 'git ****a'],
		[['secret', 'sec'], ['secret', 'sec'], 'git **** ****'],
		[['abc'], ['b', '*'], 'git a****************c']
	])('args %j with masks %j display "%s" and send the values unmasked', async (args, masks, shown) => {
		const id = newProject();
		const run = runCommand(id, '/p', 'git', args, masks);
		expect(lastCommand().args).toEqual(args);
		lastCommand().answer.resolve(new bridge.FakeChild(1));
		await run;
		expect(entries(id)[0].content).toBe(`$ ${shown}`);
		expect(runningCommands.get(id)).toBe(shown);
	});

	test('registers every listener before the start and logs output, errors and the exit in order', async () => {
		const id = newProject();
		const run = runCommand(id, '/p', 'npm', ['test']);
		const command = lastCommand();
		expect(command.listenersAtSpawn).toBe(4);
		const child = new bridge.FakeChild(11);
		command.answer.resolve(child);
		await run;
		expect(runningProcesses.get(id)).toBe(child);
		command.stdout.emit('data', 'one\n');
		command.stderr.emit('data', 'warn\r\n');
		command.emit('error', 'invalid utf-8 sequence of 1 bytes from index 0');
		command.stdout.emit('data', 'two');
		command.emit('close', { code: 0, signal: null });
		expect(entries(id)).toEqual([
			{ type: 'info', content: '$ npm test' },
			{ type: 'stdout', content: 'one\n' },
			{ type: 'stderr', content: 'warn\r\n' },
			{ type: 'stderr', content: 'invalid utf-8 sequence of 1 bytes from index 0' },
			{ type: 'stdout', content: 'two' },
			{ type: 'info', content: 'Exited with code 0' }
		]);
		expect(runningProcesses.has(id)).toBe(false);
		expect(runningCommands.has(id)).toBe(false);
	});

	test.each([
		[{ code: 0, signal: null }, 'Exited with code 0'],
		[{ code: -1073741819, signal: null }, 'Exited with code -1073741819'],
		[{ code: null, signal: 15 }, 'Exited with code 143'],
		[{ code: null, signal: 9 }, 'Exited with code 137']
	])('the end %j gives the exit line "%s"', async (payload, line) => {
		const id = newProject();
		const run = runCommand(id, '/p', 'sh', ['-c', 'x']);
		lastCommand().answer.resolve(new bridge.FakeChild(3));
		await run;
		lastCommand().emit('close', payload);
		expect(entries(id).at(-1)).toEqual({ type: 'info', content: line });
	});

	test('the exit line takes the language current when the child ends', async () => {
		const id = newProject();
		const run = runCommand(id, '/p', 'npm', ['run', 'dev']);
		lastCommand().answer.resolve(new bridge.FakeChild(3));
		await run;
		language.current = 'ja';
		lastCommand().emit('close', { code: 0, signal: null });
		expect(entries(id).at(-1)?.content).toBe('終了コード: 0');
	});

	test.each([
		['a text', 'program not allowed on the configured shell scope: yarn', 'program not allowed on the configured shell scope: yarn'],
		['an error object', new TypeError('boom'), 'TypeError: boom']
	])('a start refused with %s gives the "$ " line and one stderr line and keeps the slot', async (_, failure, text) => {
		const id = newProject();
		const earlier = new bridge.FakeChild(5);
		const first = runCommand(id, '/p', 'npm', ['run', 'dev']);
		lastCommand().answer.resolve(earlier);
		await first;

		const onExit = vi.fn();
		const run = runCommand(id, '/p', 'yarn', [], [], { onExit });
		lastCommand().answer.reject(failure);
		await expect(run).resolves.toBeUndefined();
		expect(entries(id).slice(1)).toEqual([
			{ type: 'info', content: '$ yarn ' },
			{ type: 'stderr', content: text }
		]);
		expect(runningProcesses.get(id)).toBe(earlier);
		expect(runningCommands.get(id)).toBe('npm run dev');
		expect(onExit).toHaveBeenCalledExactlyOnceWith(null);
	});

	test('a child that ends before its start is answered never enters the slot', async () => {
		const id = newProject();
		const onExit = vi.fn();
		const run = runCommand(id, '/p', 'git', ['status'], [], { onExit });
		lastCommand().stdout.emit('data', 'clean\n');
		lastCommand().emit('close', { code: 0, signal: null });
		lastCommand().answer.resolve(new bridge.FakeChild(9));
		await run;
		expect(entries(id).map((e) => e.content)).toEqual(['$ git status', 'clean\n', 'Exited with code 0']);
		expect(runningProcesses.has(id)).toBe(false);
		expect(runningCommands.has(id)).toBe(false);
		expect(onExit).toHaveBeenCalledExactlyOnceWith({ code: 0, signal: null });
	});

	test.each([
		['answered', (command: ReturnType<typeof lastCommand>) => command.answer.resolve(new bridge.FakeChild(30)), true],
		['refused', (command: ReturnType<typeof lastCommand>) => command.answer.reject('program not found'), false],
		[
			'answered after the child ended',
			(command: ReturnType<typeof lastCommand>) => {
				command.emit('close', { code: 0, signal: null });
				command.answer.resolve(new bridge.FakeChild(31));
			},
			false
		]
	])('a project is busy from the call on, before the host answers (start %s)', async (_, settle, busyAfter) => {
		const id = newProject();
		expect(isProjectBusy(id)).toBe(false);
		const run = runCommand(id, '/p', 'npm', ['install']);
		expect(isProjectBusy(id)).toBe(true);
		settle(lastCommand());
		await run;
		expect(isProjectBusy(id)).toBe(busyAfter);
	});

	test('a project stays busy while any of its starts waits for the answer', async () => {
		const id = newProject();
		const first = runCommand(id, '/p', 'npm', ['install']);
		const firstCommand = lastCommand();
		const second = runCommand(id, '/p', 'code', ['.']);
		const secondCommand = lastCommand();
		firstCommand.answer.reject('program not found');
		await first;
		expect(isProjectBusy(id)).toBe(true);
		secondCommand.answer.reject('program not found');
		await second;
		expect(isProjectBusy(id)).toBe(false);
	});

	test('a second child takes the slot over and the first one\'s end leaves it alone', async () => {
		const id = newProject();
		const server = new bridge.FakeChild(20);
		const editor = new bridge.FakeChild(21);
		const first = runCommand(id, '/p', 'npm', ['run', 'dev']);
		const serverCommand = lastCommand();
		serverCommand.answer.resolve(server);
		await first;
		const second = runCommand(id, '/p', 'code', ['.']);
		const editorCommand = lastCommand();
		editorCommand.answer.resolve(editor);
		await second;
		expect(runningProcesses.get(id)).toBe(editor);
		expect(runningCommands.get(id)).toBe('code .');

		serverCommand.stdout.emit('data', 'ready\n');
		serverCommand.emit('close', { code: 1, signal: null });
		expect(runningProcesses.get(id)).toBe(editor);
		expect(runningCommands.get(id)).toBe('code .');

		editorCommand.emit('close', { code: 0, signal: null });
		expect(runningProcesses.has(id)).toBe(false);
		expect(entries(id).map((e) => e.content)).toEqual([
			'$ npm run dev',
			'$ code .',
			'ready\n',
			'Exited with code 1',
			'Exited with code 0'
		]);
	});

	test('passes the extra environment to that one child and reports its very end once', async () => {
		const id = newProject();
		const onExit = vi.fn();
		const run = runCommand(id, '/repo', 'git', ['fetch'], ['tok'], {
			env: { GIT_ASKPASS: '/x/askpass' },
			onExit
		});
		expect(lastCommand().options).toEqual({ cwd: '/repo', env: { GIT_ASKPASS: '/x/askpass' } });
		lastCommand().answer.resolve(new bridge.FakeChild(2));
		await run;
		expect(onExit).not.toHaveBeenCalled();
		lastCommand().emit('close', { code: 128, signal: null });
		lastCommand().emit('close', { code: 128, signal: null });
		expect(onExit).toHaveBeenCalledExactlyOnceWith({ code: 128, signal: null });
	});

	test('logs of two projects stay apart', async () => {
		const a = newProject();
		const b = newProject();
		const runA = runCommand(a, '/a', 'npm', ['start']);
		const commandA = lastCommand();
		const runB = runCommand(b, '/b', 'npm', ['start']);
		const commandB = lastCommand();
		commandA.answer.resolve(new bridge.FakeChild(1));
		commandB.answer.resolve(new bridge.FakeChild(2));
		await Promise.all([runA, runB]);
		commandB.stdout.emit('data', 'b\n');
		commandA.stdout.emit('data', 'a\n');
		expect(entries(a).map((e) => e.content)).toEqual(['$ npm start', 'a\n']);
		expect(entries(b).map((e) => e.content)).toEqual(['$ npm start', 'b\n']);
	});
});

describe('runShellCommand', () => {
	test.each([
		['windows', 'cmd', ['/C', 'echo a && echo b'], '$ cmd /C echo a && echo b'],
		['linux', 'sh', ['-c', 'echo a && echo b'], '$ sh -c echo a && echo b']
	])('on %s runs the line as one argument of %s', async (os, program, args, shown) => {
		bridge.os = os;
		const id = newProject();
		const run = runShellCommand(id, '/p', 'echo a && echo b');
		expect(lastCommand().program).toBe(program);
		expect(lastCommand().args).toEqual(args);
		lastCommand().answer.resolve(new bridge.FakeChild(4));
		await run;
		expect(entries(id)[0].content).toBe(shown);
	});
});

describe('stopProcess', () => {
	test('kills the child in the slot and leaves the slot to its end', async () => {
		const id = newProject();
		const child = new bridge.FakeChild(30);
		const run = runCommand(id, '/p', 'npm', ['run', 'dev']);
		lastCommand().answer.resolve(child);
		await run;
		await stopProcess(id);
		expect(child.kill).toHaveBeenCalledOnce();
		expect(runningProcesses.get(id)).toBe(child);
		expect(entries(id)).toHaveLength(1);
		lastCommand().emit('close', { code: null, signal: 9 });
		expect(runningProcesses.has(id)).toBe(false);
	});

	test('does nothing for a project without a running child', async () => {
		await expect(stopProcess(newProject())).resolves.toBeUndefined();
	});

	test('rejects with the host text when the kill fails, changing nothing', async () => {
		const id = newProject();
		const child = new bridge.FakeChild(31);
		child.kill.mockRejectedValueOnce('Operation not permitted (os error 1)');
		const run = runCommand(id, '/p', 'npm', ['run', 'dev']);
		lastCommand().answer.resolve(child);
		await run;
		await expect(stopProcess(id)).rejects.toBe('Operation not permitted (os error 1)');
		expect(runningProcesses.get(id)).toBe(child);
		expect(entries(id)).toHaveLength(1);
	});
});
