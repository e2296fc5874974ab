// What the panel reads of a catalogued project.
import type { Project } from '$lib/project-catalogue';

export type PanelProject = Pick<Project, 'id' | 'name' | 'path' | 'packageManager' | 'scripts' | 'isTauri'>;
