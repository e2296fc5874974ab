// The host's folder picker.
import { commandCaller } from './host-api';

interface OpenOptions {
	directory: boolean;
	multiple: boolean;
}

interface DialogCommands {
	'plugin:dialog|open': { args: { options: Readonly<OpenOptions> }; result: unknown };
}

const call = commandCaller<DialogCommands>();

/** The chosen folder's path, or null when the dialog was cancelled. */
export async function openFolderDialog(): Promise<string | null> {
	const options: Readonly<OpenOptions> = Object.freeze({ directory: true, multiple: false });
	const answer = await call('plugin:dialog|open', { options });
	return typeof answer === 'string' ? answer : null;
}
