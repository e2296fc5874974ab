// What the panel reads of a catalogued project.

export interface PanelProject {
	id: string;
	name: string;
	path: string;
	packageManager: string;
	scripts: Record<string, unknown>;
	isTauri: boolean;
}
