// Shows items in the desktop's file manager.
import { invoke } from './host-api';

interface OpenerCommands {
	'plugin:opener|reveal_item_in_dir': { args: { paths: string[] }; result: null };
}

function call<K extends keyof OpenerCommands>(key: K, args: OpenerCommands[K]['args']): Promise<OpenerCommands[K]['result']> {
	return invoke<OpenerCommands[K]['result']>(key, args);
}

export async function revealItemInDir(path: string | string[]): Promise<void> {
	await call('plugin:opener|reveal_item_in_dir', { paths: typeof path === 'string' ? [path] : path });
}
