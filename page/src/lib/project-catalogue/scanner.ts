import { exists, joinPath, readTextFile } from '$lib/host-bridge';

export type PackageManager = 'npm' | 'pnpm' | 'yarn' | 'bun';

/** One catalogued workspace folder, built afresh by every scan and never saved. */
export interface Project {
	id: string;
	name: string;
	path: string;
	packageManager: PackageManager;
	scripts: Record<string, string>;
	isTauri: boolean;
}

// Tested in this order; the first lock file found decides. Bun writes the text form bun.lock by
// default since 1.2, the binary bun.lockb before that.
const lockFiles: [string, PackageManager][] = [
	['pnpm-lock.yaml', 'pnpm'],
	['yarn.lock', 'yarn'],
	['bun.lockb', 'bun'],
	['bun.lock', 'bun']
];

/** The last non-empty segment of the path, cut at "/" and "\". */
export function projectName(path: string): string {
	return path.split(/[\\/]/).filter((segment) => segment !== '').at(-1) ?? 'unnamed';
}

// Only an object means anything to the panel, which lists script names; any
// other present value (a text, a number, a list) counts as no scripts.
function scriptsOf(manifest: unknown): Record<string, string> {
	const scripts = (manifest as { scripts?: unknown }).scripts;
	if (scripts === null || typeof scripts !== 'object' || Array.isArray(scripts)) return {};
	return scripts as Record<string, string>;
}

export async function detectPackageManager(folder: string): Promise<PackageManager> {
	for (const [file, manager] of lockFiles) {
		if (await exists(await joinPath(folder, file))) return manager;
	}
	return 'npm';
}

/** Never fails for a text path: whatever can't be read leaves the defaults. */
export async function scanProject(path: string): Promise<Project> {
	console.log(`Scanning project path: ${path}`);
	const project: Project = {
		id: path,
		name: projectName(path),
		path,
		packageManager: 'npm',
		scripts: {},
		isTauri: false
	};
	try {
		const manifestPath = await joinPath(path, 'package.json');
		const hasManifest = await exists(manifestPath);
		console.log(`- has package.json: ${hasManifest}`);
		if (hasManifest) {
			const text = await readTextFile(manifestPath);
			// A top level of null throws here and leaves every default.
			project.scripts = scriptsOf(JSON.parse(text));
			project.packageManager = await detectPackageManager(path);
			console.log(
				`- package manager: ${project.packageManager}, scripts count: ${Object.keys(project.scripts).length}`
			);
		}
		project.isTauri = await exists(await joinPath(path, 'src-tauri'));
	} catch (error) {
		console.error(`Error processing project at ${path}:`, error);
	}
	return project;
}

/** A workspace folder is one project; its sub-folders are never looked at. */
export async function scanWorkspace(root: unknown): Promise<Project[]> {
	try {
		if (typeof root !== 'string') throw new TypeError(`workspace entry is not text: ${JSON.stringify(root)}`);
		return [await scanProject(root)];
	} catch (error) {
		console.error(`Failed to scan workspace ${String(root)}`, error);
		return [];
	}
}
