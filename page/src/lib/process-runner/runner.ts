import { SpawnCommand, osType, type ChildHandle } from '$lib/host-bridge';
import { errorText } from '$lib/host-bridge/error-text';
import { translate } from '$lib/page-frame';
import { timeOfDay } from './log-list';
import { appendLine, pendingStarts, runningProcesses, runningSlots } from './stores';

export interface ExitPayload {
	code: number | null;
	signal: number | null;
}

export interface RunExtra {
	/** Extra environment for this one child, handed to spawn's `options.env`. */
	env?: Record<string, string>;
	/** Called once: with the child's end, or with null when its start failed. */
	onExit?: (payload: ExitPayload | null) => void;
}

const windowsNames: Record<string, string> = {
	npm: 'npm.cmd',
	pnpm: 'pnpm.cmd',
	yarn: 'yarn.cmd',
	code: 'code.cmd',
	npx: 'npx.cmd',
	bun: 'bun.exe'
};

function isWindows(): boolean {
	return osType() === 'windows';
}

export function mapProgramName(program: string): string {
	return isWindows() ? (windowsNames[program] ?? program) : program;
}

/** The command line as shown in the log: the name, one blank, the arguments; each mask hidden. */
export function displayedCommandLine(program: string, args: readonly string[], masks: readonly string[]): string {
	let line = `${program} ${args.join(' ')}`;
	for (const mask of masks) {
		// split/join replaces every occurrence from the left, without overlaps.
		if (mask) line = line.split(mask).join('****');
	}
	return line;
}

function exitValue(payload: ExitPayload): string {
	// A child ended by a signal has no exit code; report it the way a POSIX shell does.
	if (payload.code === null && typeof payload.signal === 'number') return String(128 + payload.signal);
	return String(payload.code);
}

function log(projectId: string, type: 'info' | 'stdout' | 'stderr', content: string): void {
	appendLine(projectId, type, content, timeOfDay());
}

/**
 * Starts a program for a project; its output and end go only to the project's log.
 * Resolves once the host has answered the start; never rejects.
 */
export async function runCommand(
	projectId: string,
	cwd: string,
	program: string,
	args: string[],
	masks: string[] = [],
	extra?: RunExtra
): Promise<void> {
	const name = mapProgramName(program);
	const shown = displayedCommandLine(name, args, masks);
	log(projectId, 'info', `$ ${shown}`);

	// Counted from here, not from the answer, so that a second press in the meantime finds the project busy.
	pendingStarts.set(projectId, (pendingStarts.get(projectId) ?? 0) + 1);
	let handle: ChildHandle | undefined;
	let ended = false;
	let exitReported = false;
	const reportExit = (payload: ExitPayload | null) => {
		if (exitReported) return;
		exitReported = true;
		extra?.onExit?.(payload);
	};

	try {
		const options: Record<string, unknown> = { cwd };
		if (extra?.env) options.env = extra.env;
		const command = SpawnCommand.create(name, args, options);
		command.on('close', (payload: ExitPayload) => {
			// translate is called now, so the line takes the language current at the end.
			log(projectId, 'info', `${translate('exitCode')} ${exitValue(payload)}`);
			ended = true;
			if (handle !== undefined && runningProcesses.get(projectId) === handle) runningSlots.delete(projectId);
			reportExit(payload);
		});
		command.on('error', (text: string) => log(projectId, 'stderr', text));
		command.stdout.on('data', (line: string) => log(projectId, 'stdout', line));
		command.stderr.on('data', (line: string) => log(projectId, 'stderr', line));

		handle = await command.spawn();
		// A child whose end came before the answer never enters the slot.
		if (!ended) runningSlots.set(projectId, { child: handle, commandLine: shown });
	} catch (error) {
		log(projectId, 'stderr', errorText(error));
		if (handle === undefined) reportExit(null);
	} finally {
		const pending = (pendingStarts.get(projectId) ?? 1) - 1;
		if (pending > 0) pendingStarts.set(projectId, pending);
		else pendingStarts.delete(projectId);
	}
}

/** Runs one typed command line through the system's command interpreter. */
export function runShellCommand(projectId: string, cwd: string, commandLine: string): Promise<void> {
	return isWindows()
		? runCommand(projectId, cwd, 'cmd', ['/C', commandLine])
		: runCommand(projectId, cwd, 'sh', ['-c', commandLine]);
}

/**
 * Asks the host to end the child in the project's slot. The exit line and the
 * clearing of the slot come with that child's end, not from here.
 */
export async function stopProcess(projectId: string): Promise<void> {
	const handle = runningProcesses.get(projectId);
	if (!handle) return;
	await handle.kill();
}
