import { scanWorkspace, type Project } from './scanner';

/** The part of the settings record that a scan reads and, for the first selection, writes. */
export interface CatalogueSettings {
	readonly workspaceRoots: readonly unknown[];
	selectedProjectId: string | null;
}

/**
 * The project catalogue of the main page. Scans may overlap (the list can change
 * while one runs): only the newest scan replaces `projects`, and `isScanning`
 * stays set while any scan runs.
 */
export class Catalogue {
	projects: Project[] = $state.raw([]);
	#running = $state(0);
	#newest = 0;
	#settings: CatalogueSettings;

	constructor(settings: CatalogueSettings) {
		this.#settings = settings;
	}

	get isScanning(): boolean {
		return this.#running > 0;
	}

	scanWorkspaces = async (): Promise<void> => {
		const roots = [...this.#settings.workspaceRoots];
		console.log('Starting workspace scan...', { roots });
		const scan = ++this.#newest;
		if (roots.length === 0) {
			this.projects = [];
			return;
		}
		this.#running++;
		try {
			const found: Project[] = [];
			for (const root of roots) found.push(...(await scanWorkspace(root)));
			if (scan !== this.#newest) return; // a newer scan covers a newer list
			const seen = new Set<string>();
			const projects = found.filter((project) => !seen.has(project.id) && seen.add(project.id));
			this.projects = projects;
			console.log(
				'Scan complete. Detected projects:',
				projects.map((project) => ({ name: project.name, hasScripts: Object.keys(project.scripts).length > 0 }))
			);
			if (projects.length > 0 && !this.#settings.selectedProjectId) {
				this.#settings.selectedProjectId = projects[0].id;
			}
		} catch (error) {
			console.error('Failed to scan workspaces', error);
		} finally {
			this.#running--;
		}
	};
}
