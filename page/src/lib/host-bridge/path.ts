// Path commands of the host. The page joins a folder with an entry name; the host owns the rules.
import { commandCaller } from './host-api';

interface PathCommands {
	'plugin:path|join': { args: { paths: string[] }; result: string };
}

const call = commandCaller<PathCommands>();

export function joinPath(...parts: string[]): Promise<string> {
	return call('plugin:path|join', { paths: parts });
}
