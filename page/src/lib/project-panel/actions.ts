// Program and argument lists of the toolbar's actions.

export interface ProgramCall {
	program: string;
	args: string[];
}

export function installCall(packageManager: string): ProgramCall {
	return { program: packageManager, args: packageManager === 'yarn' ? [] : ['install'] };
}

// Every blank splits, so a doubled or outer blank yields an empty argument on purpose.
export function scriptCall(packageManager: string, scriptKey: string): ProgramCall {
	return { program: packageManager, args: ['run', ...scriptKey.split(' ')] };
}

export function auditCall(packageManager: string): ProgramCall {
	return { program: packageManager, args: packageManager === 'npm' ? ['audit', 'fix'] : ['audit'] };
}

export function updatesCall(packageManager: string): ProgramCall {
	return { program: packageManager, args: ['outdated'] };
}

export function previewCall(): ProgramCall {
	return { program: 'npx', args: ['serve', 'build', '-p', '5000'] };
}

export function editorCall(): ProgramCall {
	return { program: 'code', args: ['.'] };
}

// The "tauri" script is reached through the two desktop-shell buttons, never a button of its own.
export function scriptButtonKeys(scripts: Record<string, unknown> | null | undefined): string[] {
	return Object.keys(scripts ?? {}).filter((key) => key !== 'tauri');
}

export function isBlank(text: string): boolean {
	return text.trim() === '';
}
