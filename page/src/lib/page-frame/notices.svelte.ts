/** A failure the user is told of: a catalogue key and, when the host gave one, its error text. */
export interface Notice {
	key: string;
	detail: string;
}

/** What the settings could not do with the user's data; the settings panel shows both. */
export class SettingsNotices {
	/** A change that did not reach the disk: the host refused the folder list, or local storage lost it. */
	save = $state<Notice | null>(null);
	/** The credential store could not be read or written. */
	token = $state<Notice | null>(null);
}

export const settingsNotices = new SettingsNotices();
