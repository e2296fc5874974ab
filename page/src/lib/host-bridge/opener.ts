// Shows items in the desktop's file manager.
import { commandCaller } from './host-api';

interface OpenerCommands {
	'plugin:opener|reveal_item_in_dir': { args: { paths: string[] }; result: null };
}

const call = commandCaller<OpenerCommands>();

export async function revealItemInDir(path: string | string[]): Promise<void> {
	await call('plugin:opener|reveal_item_in_dir', { paths: typeof path === 'string' ? [path] : path });
}
