// Child processes started through the host: the command, its handle and the ordered event channel.
import { commandCaller, transformCallback, unregisterCallback } from './host-api';

export interface TerminatedPayload {
	code: number | null;
	signal: number | null;
}

export type SpawnEvent =
	| { event: 'Stdout'; payload: string }
	| { event: 'Stderr'; payload: string }
	| { event: 'Error'; payload: string }
	| { event: 'Terminated'; payload: TerminatedPayload };

export type ChannelMessage<T> = { message: T; index: number } | { end: true; index: number };

export interface SpawnOptions {
	cwd?: string;
	env?: Record<string, string>;
	sidecar?: boolean;
	encoding?: string;
}

interface ShellCommands {
	'plugin:shell|spawn': {
		args: { program: string; args: string[]; options: SpawnOptions; onEvent: EventChannel<SpawnEvent> };
		result: number;
	};
	'plugin:shell|kill': { args: { cmd: 'killChild'; pid: number }; result: null };
}

const call = commandCaller<ShellCommands>();

/**
 * A page-side channel. The host numbers its messages; deliveries may overtake each other (large ones
 * travel through a fetch), so messages are handed to `onmessage` strictly in index order and the
 * callback is unregistered once the end marker's turn has come.
 */
export class EventChannel<T = unknown> {
	readonly id: number;
	onmessage: (message: T) => void = () => {};
	#nextIndex = 0;
	#early = new Map<number, T>();
	#endIndex: number | undefined;

	constructor() {
		this.id = transformCallback((value) => this.#receive(value as ChannelMessage<T>));
	}

	#receive(frame: ChannelMessage<T>): void {
		if ('end' in frame) {
			if (frame.index === this.#nextIndex) unregisterCallback(this.id);
			else this.#endIndex = frame.index;
			return;
		}
		if (frame.index < this.#nextIndex) return; // already handed over
		if (frame.index !== this.#nextIndex) {
			this.#early.set(frame.index, frame.message);
			return;
		}
		this.#handOver(frame.message);
		while (this.#early.has(this.#nextIndex)) {
			const message = this.#early.get(this.#nextIndex) as T;
			this.#early.delete(this.#nextIndex);
			this.#handOver(message);
		}
		if (this.#nextIndex === this.#endIndex) unregisterCallback(this.id);
	}

	#handOver(message: T): void {
		// A throwing listener must not stall the messages behind it.
		this.#nextIndex += 1;
		try {
			this.onmessage(message);
		} catch (error) {
			console.error('channel listener failed', error);
		}
	}

	toJSON(): string {
		return `__CHANNEL__:${this.id}`;
	}

	toString(): string {
		return this.toJSON();
	}
}

type Listener<T> = (value: T) => void;

/** Listener lists by name; `on` appends and returns the holder, `emit` calls them in order. */
export class EventEmitter<Events extends Record<string, unknown>> {
	#listeners = new Map<keyof Events, Listener<never>[]>();

	on<K extends keyof Events>(name: K, listener: Listener<Events[K]>): this {
		const list = this.#listeners.get(name) ?? [];
		list.push(listener as Listener<never>);
		this.#listeners.set(name, list);
		return this;
	}

	emit<K extends keyof Events>(name: K, value: Events[K]): void {
		for (const listener of this.#listeners.get(name) ?? []) (listener as Listener<Events[K]>)(value);
	}
}

/** A started child: its process id and the way to stop it, valid whether or not it still runs. */
export class ChildHandle {
	constructor(readonly pid: number) {}

	async kill(): Promise<void> {
		await call('plugin:shell|kill', { cmd: 'killChild', pid: this.pid });
	}
}

/** One program start. Register every listener before `spawn()`: events may come before its answer. */
export class SpawnCommand extends EventEmitter<{ close: TerminatedPayload; error: string }> {
	readonly stdout = new EventEmitter<{ data: string }>();
	readonly stderr = new EventEmitter<{ data: string }>();

	private constructor(
		readonly program: string,
		readonly args: string[],
		readonly options: SpawnOptions
	) {
		super();
	}

	static create(program: string, args: string | string[] = [], options: SpawnOptions = {}): SpawnCommand {
		return new SpawnCommand(program, typeof args === 'string' ? [args] : args, options);
	}

	async spawn(): Promise<ChildHandle> {
		const onEvent = new EventChannel<SpawnEvent>();
		onEvent.onmessage = (event) => {
			switch (event.event) {
				case 'Stdout':
					this.stdout.emit('data', event.payload);
					break;
				case 'Stderr':
					this.stderr.emit('data', event.payload);
					break;
				case 'Error':
					this.emit('error', event.payload);
					break;
				case 'Terminated':
					this.emit('close', event.payload);
					break;
			}
		};
		const pid = await call('plugin:shell|spawn', { program: this.program, args: this.args, options: this.options, onEvent });
		return new ChildHandle(pid);
	}
}
