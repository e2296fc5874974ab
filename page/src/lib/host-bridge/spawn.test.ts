import { afterEach, describe, expect, it, vi } from 'vitest';
import { ChildHandle, EventChannel, SpawnCommand, type SpawnEvent } from './spawn';

// A stand-in for the host page API with a real callback registry, so deliveries and unregistering
// behave as in the web view.
function fakeHost(answer: (command: string, args: Record<string, unknown>) => Promise<unknown> = async () => 4242) {
	const registry = new Map<number, (value: unknown) => void>();
	let nextId = 1;
	const host = {
		registry,
		invoke: vi.fn((command: string, args: Record<string, unknown> = {}) => answer(command, args)),
		transformCallback: vi.fn((handler: (value: unknown) => void) => {
			const id = nextId++;
			registry.set(id, handler);
			return id;
		}),
		unregisterCallback: vi.fn((id: number) => void registry.delete(id)),
		runCallback(id: number, value: unknown) {
			registry.get(id)?.(value);
		}
	};
	vi.stubGlobal('__QUILL_HOST__', host);
	return host;
}

afterEach(() => vi.unstubAllGlobals());

const stdout = (payload: string): SpawnEvent => ({ event: 'Stdout', payload });

describe('EventChannel', () => {
	function channelWithLog() {
		const host = fakeHost();
		const channel = new EventChannel<SpawnEvent>();
		const seen: SpawnEvent[] = [];
		channel.onmessage = (message) => seen.push(message);
		const send = (frame: unknown) => host.runCallback(channel.id, frame);
		return { host, channel, seen, send };
	}

	it.each([
		['in order', [0, 1, 2]],
		['index 2 before index 1', [0, 2, 1]],
		['fully reversed', [2, 1, 0]]
	])('hands messages over in index order when they arrive %s', (_name, order) => {
		const { seen, send } = channelWithLog();
		for (const index of order) send({ message: stdout(`line ${index}\n`), index });
		expect(seen).toEqual([stdout('line 0\n'), stdout('line 1\n'), stdout('line 2\n')]);
	});

	it('unregisters at an end marker that arrives in turn', () => {
		const { host, channel, send } = channelWithLog();
		send({ message: stdout('a\n'), index: 0 });
		expect(host.registry.has(channel.id)).toBe(true);
		send({ end: true, index: 1 });
		expect(host.unregisterCallback).toHaveBeenCalledWith(channel.id);
		expect(host.registry.has(channel.id)).toBe(false);
	});

	it('keeps an early end marker until the last message has been handed over', () => {
		const { host, channel, seen, send } = channelWithLog();
		send({ message: stdout('a\n'), index: 0 });
		send({ end: true, index: 3 });
		send({ message: stdout('c\n'), index: 2 });
		expect(host.registry.has(channel.id)).toBe(true);
		send({ message: stdout('b\n'), index: 1 });
		expect(seen.map((event) => event.payload)).toEqual(['a\n', 'b\n', 'c\n']);
		expect(host.registry.has(channel.id)).toBe(false);
	});

	it('unregisters at once for an end marker with index 0', () => {
		const { host, channel, seen, send } = channelWithLog();
		send({ end: true, index: 0 });
		expect(seen).toEqual([]);
		expect(host.registry.has(channel.id)).toBe(false);
	});

	it('ignores a repeated delivery of a message already handed over', () => {
		const { seen, send } = channelWithLog();
		send({ message: stdout('a\n'), index: 0 });
		send({ message: stdout('a\n'), index: 0 });
		send({ message: stdout('b\n'), index: 1 });
		expect(seen.map((event) => event.payload)).toEqual(['a\n', 'b\n']);
	});

	it('goes on after a listener throws', () => {
		const { channel, send } = channelWithLog();
		const seen: string[] = [];
		const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
		channel.onmessage = (message) => {
			seen.push(message.payload as string);
			if (seen.length === 1) throw new Error('listener fault');
		};
		send({ message: stdout('b\n'), index: 1 });
		send({ message: stdout('a\n'), index: 0 });
		expect(seen).toEqual(['a\n', 'b\n']);
		consoleError.mockRestore();
	});

	it('travels as its channel reference', () => {
		fakeHost();
		const channel = new EventChannel();
		expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
		expect(String(channel)).toBe(`__CHANNEL__:${channel.id}`);
	});
});

describe('SpawnCommand', () => {
	it.each([
		['no arguments', undefined, []],
		['a single text', 'install', ['install']],
		['a list', ['run', 'dev'], ['run', 'dev']]
	])('sends %s as an argument list', async (_name, args, sent) => {
		const host = fakeHost();
		const child = await SpawnCommand.create('npm', args as string | string[] | undefined, { cwd: '/w/app' }).spawn();
		expect(child).toBeInstanceOf(ChildHandle);
		expect(child.pid).toBe(4242);
		const [command, payload] = host.invoke.mock.calls[0];
		expect(command).toBe('plugin:shell|spawn');
		expect(JSON.parse(JSON.stringify(payload))).toEqual({
			program: 'npm',
			args: sent,
			options: { cwd: '/w/app' },
			onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/)
		});
	});

	it('sends an empty options object when none is given', async () => {
		const host = fakeHost();
		await SpawnCommand.create('git').spawn();
		expect(host.invoke.mock.calls[0][1]).toMatchObject({ options: {} });
	});

	it('maps each event to its listeners, in the order they were added', async () => {
		let channelId = 0;
		const host = fakeHost(async (_command, args) => {
			channelId = Number(String(args.onEvent).split(':')[1]);
			return 7;
		});
		const command = SpawnCommand.create('sh', ['-c', 'x']);
		const calls: string[] = [];
		command.stdout.on('data', (line) => calls.push(`out1 ${line}`)).on('data', (line) => calls.push(`out2 ${line}`));
		command.stderr.on('data', (line) => calls.push(`err ${line}`));
		command.on('error', (text) => calls.push(`error ${text}`));
		command.on('close', (payload) => calls.push(`close ${JSON.stringify(payload)}`));
		await command.spawn();

		const events: unknown[] = [
			stdout('a\n'),
			{ event: 'Stderr', payload: 'b\n' },
			{ event: 'Error', payload: 'invalid utf-8 sequence of 1 bytes from index 0' },
			{ event: 'Unknown', payload: 'x' },
			{ event: 'Terminated', payload: { code: 0, signal: null } }
		];
		events.forEach((message, index) => host.runCallback(channelId, { message, index }));
		host.runCallback(channelId, { end: true, index: events.length });

		expect(calls).toEqual([
			'out1 a\n',
			'out2 a\n',
			'err b\n',
			'error invalid utf-8 sequence of 1 bytes from index 0',
			'close {"code":0,"signal":null}'
		]);
		expect(host.registry.has(channelId)).toBe(false);
	});

	it('delivers events that arrive before the answer to the start', async () => {
		const host = fakeHost(async (_command, args) => {
			const id = Number(String(args.onEvent).split(':')[1]);
			host.runCallback(id, { message: { event: 'Terminated', payload: { code: null, signal: 9 } }, index: 0 });
			host.runCallback(id, { end: true, index: 1 });
			return 9;
		});
		const closed = vi.fn();
		await SpawnCommand.create('sh').on('close', closed).spawn();
		expect(closed).toHaveBeenCalledExactlyOnceWith({ code: null, signal: 9 });
	});

	it('rejects with the host text; no listener runs and the channel is released by its end marker', async () => {
		const host = fakeHost(async (_command, args) => {
			host.runCallback(Number(String(args.onEvent).split(':')[1]), { end: true, index: 0 });
			throw 'program not allowed on the configured shell scope: NPM';
		});
		const listener = vi.fn();
		const command = SpawnCommand.create('NPM').on('close', listener).on('error', listener);
		command.stdout.on('data', listener);
		await expect(command.spawn()).rejects.toBe('program not allowed on the configured shell scope: NPM');
		expect(listener).not.toHaveBeenCalled();
		expect(host.registry.size).toBe(0);
	});
});

describe('ChildHandle', () => {
	it('kills by process id', async () => {
		const host = fakeHost(async () => null);
		await expect(new ChildHandle(31).kill()).resolves.toBeUndefined();
		expect(host.invoke).toHaveBeenCalledWith('plugin:shell|kill', { cmd: 'killChild', pid: 31 });
	});

	it('rejects with the host text', async () => {
		fakeHost(async () => {
			throw 'Operation not permitted (os error 1)';
		});
		await expect(new ChildHandle(1).kill()).rejects.toBe('Operation not permitted (os error 1)');
	});
});
