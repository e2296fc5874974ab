import { SvelteMap } from 'svelte/reactivity';
import type { ChildHandle } from '$lib/host-bridge';
import { LogSnapshot, type LogEntry } from './log-list';

/**
 * Per-project logs, kept in memory until the page closes. Each project's entries
 * live in one append-only array; after every addition the project's key gets a
 * new snapshot, so observers see a new value for every entry without the list
 * ever being copied.
 */
export class ProjectLogs {
	readonly #backing = new Map<string, LogEntry[]>();
	readonly #snapshots = new SvelteMap<string, LogSnapshot>();

	/** The project's log as of now, or undefined while it has none. Reactive per project. */
	get(projectId: string): LogSnapshot | undefined {
		return this.#snapshots.get(projectId);
	}

	has(projectId: string): boolean {
		return this.#snapshots.has(projectId);
	}

	append(projectId: string, entry: LogEntry): void {
		let backing = this.#backing.get(projectId);
		if (!backing) {
			backing = [];
			this.#backing.set(projectId, backing);
		}
		backing.push(entry);
		this.#snapshots.set(projectId, new LogSnapshot(backing, backing.length));
	}
}

export const logs = new ProjectLogs();

/** Project id to the child in the project's running slot. Reactive per project. */
export const runningProcesses = new SvelteMap<string, ChildHandle>();

/** Project id to that child's command line as displayed, secrets masked. Set and cleared with the slot. */
export const runningCommands = new SvelteMap<string, string>();

/** Project id to how many of its starts wait for the host's answer; absent when none does. Reactive per project. */
export const pendingStarts = new SvelteMap<string, number>();

/** True from the moment a start is sent for the project until the end of the child in its slot. */
export function isProjectBusy(projectId: string): boolean {
	return pendingStarts.has(projectId) || runningProcesses.has(projectId);
}

export function appendLog(projectId: string, entry: LogEntry): void {
	logs.append(projectId, entry);
}
