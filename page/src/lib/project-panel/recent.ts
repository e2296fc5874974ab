// The five most recent custom command lines of each project, kept in local storage.

const MAX_RECENT = 5;

export function recentKey(projectId: string): string {
	return 'recent_' + projectId;
}

export function loadRecent(projectId: string): string[] {
	let raw: string | null;
	try {
		raw = localStorage.getItem(recentKey(projectId));
	} catch {
		return [];
	}
	if (raw === null) return [];
	try {
		const value: unknown = JSON.parse(raw);
		if (Array.isArray(value) && value.every((entry) => typeof entry === 'string')) return value;
	} catch {
		// An unreadable value is treated like a missing one; the next run replaces it.
	}
	return [];
}

/** The list after running `command`: it moves to the front, exact duplicates go, five at most. */
export function withRecent(list: readonly string[], command: string): string[] {
	return [command, ...list.filter((entry) => entry !== command)].slice(0, MAX_RECENT);
}

export function saveRecent(projectId: string, list: readonly string[]): void {
	try {
		localStorage.setItem(recentKey(projectId), JSON.stringify(list));
	} catch (error) {
		console.error('could not save the recent commands:', error);
	}
}
