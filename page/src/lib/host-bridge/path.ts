// Path commands of the host. The page joins a folder with an entry name; the host owns the rules.
import { invoke } from './host-api';

interface PathCommands {
	'plugin:path|join': { args: { paths: string[] }; result: string };
}

function call<K extends keyof PathCommands>(key: K, args: PathCommands[K]['args']): Promise<PathCommands[K]['result']> {
	return invoke<PathCommands[K]['result']>(key, args);
}

export function joinPath(...parts: string[]): Promise<string> {
	return call('plugin:path|join', { paths: parts });
}
