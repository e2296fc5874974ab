// The Git token lives in the user's credential store, reached through the host.
import { commandCaller } from './host-api';

interface CredentialCommands {
	'plugin:credentials|read_token': { args: Record<string, never>; result: string | null };
	'plugin:credentials|write_token': { args: { token: string }; result: null };
}

const call = commandCaller<CredentialCommands>();

/** The stored token, or null when none is stored. */
export async function readGitToken(): Promise<string | null> {
	const answer = await call('plugin:credentials|read_token', {});
	return typeof answer === 'string' ? answer : null;
}

/** Stores the token; the empty text removes the stored one. */
export async function writeGitToken(token: string): Promise<void> {
	await call('plugin:credentials|write_token', { token });
}
