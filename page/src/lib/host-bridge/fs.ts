// File-system commands of the host, limited by its file-system scope.
import { commandCaller } from './host-api';

interface FsCommands {
	'plugin:fs|exists': { args: { path: string }; result: boolean };
	'plugin:fs|read_text_file': { args: { path: string }; result: ArrayBuffer | number[] };
	'plugin:fs|sync_workspace_roots': { args: { workspaceRoots: string[] }; result: null };
}

const call = commandCaller<FsCommands>();

export function exists(path: string): Promise<boolean> {
	return call('plugin:fs|exists', { path });
}

function toBytes(answer: ArrayBuffer | ArrayLike<number>): Uint8Array {
	// The script-message transport cannot carry an ArrayBuffer and hands over the byte values instead.
	return answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer);
}

// The host answers raw bytes; decoding here drops a UTF-8 byte-order mark and replaces invalid sequences.
export async function readTextFile(path: string): Promise<string> {
	const answer = await call('plugin:fs|read_text_file', { path });
	return new TextDecoder('utf-8').decode(toBytes(answer));
}

/** Tells the host the current workspace folders; it forgets, for later runs, picked folders that
 * are no longer among them. It never admits a folder that the picker didn't answer. */
export async function syncWorkspaceRoots(workspaceRoots: string[]): Promise<void> {
	await call('plugin:fs|sync_workspace_roots', { workspaceRoots });
}
