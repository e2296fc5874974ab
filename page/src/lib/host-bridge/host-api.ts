// The objects that the host installs in every page before any page script runs.

export interface HostApi {
	invoke(command: string, args?: Record<string, unknown>, options?: Record<string, unknown>): Promise<unknown>;
	transformCallback(handler: (value: unknown) => void, once?: boolean): number;
	unregisterCallback(id: number): void;
	runCallback(id: number, value: unknown): void;
}

export interface OsFacts {
	eol: string;
	os_type: string;
	platform: string;
	family: string;
	version: string;
	arch: string;
	exe_extension: string;
}

declare global {
	interface Window {
		__QUILL_HOST__: HostApi;
		__QUILL_OS__: OsFacts;
	}
}

function host(): HostApi {
	return window.__QUILL_HOST__;
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
	return host().invoke(command, args) as Promise<T>;
}

/** One host area's commands: each command key with its arguments and its result. */
export type CommandMap<M> = { [K in keyof M]: { args: Record<string, unknown>; result: unknown } };

/** The `invoke` of one area, typed by its command map; it answers or rejects as `invoke` does. */
export function commandCaller<M extends CommandMap<M>>() {
	return <K extends keyof M & string>(key: K, args: M[K]['args']): Promise<M[K]['result']> =>
		invoke<M[K]['result']>(key, args);
}

export function transformCallback(handler: (value: unknown) => void, once = false): number {
	return host().transformCallback(handler, once);
}

export function unregisterCallback(id: number): void {
	host().unregisterCallback(id);
}

/** The os type value, read synchronously ("linux" here, "windows" on Windows). */
export function osType(): string {
	return window.__QUILL_OS__.os_type;
}
