import { SvelteMap } from 'svelte/reactivity';
import type { ChildHandle } from '$lib/host-bridge';
import { LogLines, LogSnapshot, type LogEntry } from './log-list';

/**
 * Per-project logs, kept in memory until the page closes. Each project's entries
 * live in one append-only list of lines; every reader after an addition gets a new
 * snapshot holding it, so observers see a new value for every entry without the
 * list ever being copied. A flood adds thousands of lines between two reads: the
 * project's key is set again only for the first of them after a read, as setting
 * it once already wakes every observer.
 */
export class ProjectLogs {
	readonly #backing = new Map<string, LogLines>();
	readonly #snapshots = new SvelteMap<string, LogSnapshot>();
	// The newest snapshot handed out per project, and the projects read since their key was last set.
	readonly #latest = new Map<string, LogSnapshot>();
	readonly #read = new Set<string>();

	/** The project's log as of now, or undefined while it has none. Reactive per project. */
	get(projectId: string): LogSnapshot | undefined {
		const tracked = this.#snapshots.get(projectId);
		this.#read.add(projectId);
		const backing = this.#backing.get(projectId);
		if (!backing || !tracked || tracked.length === backing.length) return tracked;
		let latest = this.#latest.get(projectId);
		if (latest?.length !== backing.length) {
			latest = new LogSnapshot(backing, backing.length);
			this.#latest.set(projectId, latest);
		}
		return latest;
	}

	has(projectId: string): boolean {
		this.#read.add(projectId);
		return this.#snapshots.has(projectId);
	}

	append(projectId: string, entry: LogEntry): void {
		this.appendLine(projectId, entry.type, entry.content, entry.timestamp);
	}

	/** Adds one line from its parts, without an entry object for it. */
	appendLine(projectId: string, type: LogEntry['type'], content: string, timestamp: string): void {
		let backing = this.#backing.get(projectId);
		if (!backing) {
			backing = new LogLines();
			this.#backing.set(projectId, backing);
		}
		backing.pushLine(type, content, timestamp);
		if (backing.length === 1 || this.#read.delete(projectId)) {
			this.#latest.delete(projectId);
			this.#snapshots.set(projectId, new LogSnapshot(backing, backing.length));
		}
	}
}

export const logs = new ProjectLogs();

/** What a project's running slot holds: its child and that child's command line as displayed, secrets masked. */
export interface RunningProcess {
	child: ChildHandle;
	commandLine: string;
}

/** Project id to the project's running slot; a project without a key here is not running. Reactive per project. */
export const runningSlots = new SvelteMap<string, RunningProcess>();

/** One field of the running slots, read per project and as reactive as the slots. */
export interface SlotField<T> {
	get(projectId: string): T | undefined;
	has(projectId: string): boolean;
}

function slotField<T>(pick: (slot: RunningProcess) => T): SlotField<T> {
	return {
		get(projectId) {
			const slot = runningSlots.get(projectId);
			return slot && pick(slot);
		},
		has: (projectId) => runningSlots.has(projectId)
	};
}

/** Project id to the child in the project's running slot. */
export const runningProcesses = slotField((slot) => slot.child);

/** Project id to that child's command line as displayed, secrets masked. */
export const runningCommands = slotField((slot) => slot.commandLine);

/** Project id to how many of its starts wait for the host's answer; absent when none does. Reactive per project. */
export const pendingStarts = new SvelteMap<string, number>();

/** True from the moment a start is sent for the project until the end of the child in its slot. */
export function isProjectBusy(projectId: string): boolean {
	return pendingStarts.has(projectId) || runningSlots.has(projectId);
}

export function appendLog(projectId: string, entry: LogEntry): void {
	logs.append(projectId, entry);
}

/** Adds one line to the project's log from its parts, as a flood's lines come. */
export function appendLine(projectId: string, type: LogEntry['type'], content: string, timestamp: string): void {
	logs.appendLine(projectId, type, content, timestamp);
}
