import type { RowMetrics } from './row-heights';
import { promptMark, rowClass, textClass, timeClass, type RowKind } from './row-factory';

/** The widest times of day a row can show: every hour, in English and Japanese, 12 and 24 hours. */
function timeSampleTexts(): string[] {
	const texts = new Set<string>();
	for (const locale of [undefined, 'en-US', 'ja-JP']) {
		for (const hour12 of [undefined, true, false]) {
			// One formatter for the 24 hours: toLocaleTimeString builds a new one per call.
			const format = new Intl.DateTimeFormat(locale, {
				hour: 'numeric',
				minute: 'numeric',
				second: 'numeric',
				...(hour12 === undefined ? {} : { hour12 })
			});
			for (let hour = 0; hour < 24; hour++) texts.add(`[${format.format(new Date(2000, 0, 1, hour, 59, 59))}]`);
		}
	}
	return [...texts];
}

function sampleRow(kind: RowKind): HTMLElement {
	const row = document.createElement('div');
	row.className = rowClass;
	const time = document.createElement('span');
	time.className = `${timeClass} console-time`;
	time.textContent = '[]';
	const text = document.createElement('span');
	text.className = textClass(kind);
	if (kind === 'prompt') text.append(promptMark());
	const sample = document.createElement('span');
	sample.style.whiteSpace = 'nowrap';
	sample.textContent = '0'.repeat(16);
	text.append(sample);
	row.append(time, text);
	return row;
}

/** What the probe read of the console's layout. */
export interface ProbeReading {
	metrics: RowMetrics;
	/** The body's inner spacing at the top (and bottom). */
	padding: number;
}

/**
 * Hidden elements styled as rows, from which the layout's metrics are read: the widest time
 * text, the width of the text column and of a character, the height of a one-line row, the room
 * of the prompt mark in a command's bold line. It sits in a box of no height beside the rows, so
 * that it is laid out, with the fonts the rows use, while the log is still empty; the box clips
 * it, so that it adds nothing to the body's scroll height.
 */
export class RowProbe {
	#times: string[] | undefined;

	/** A new probe's box, to be placed before the rows. */
	make(): HTMLElement {
		const box = document.createElement('div');
		box.setAttribute('aria-hidden', 'true');
		box.style.cssText = 'position:relative;height:0;overflow:hidden';
		const probe = document.createElement('div');
		probe.style.cssText = 'position:absolute;top:0;left:0;right:0;visibility:hidden;pointer-events:none';
		const times = document.createElement('div');
		times.className = timeClass;
		times.style.cssText = 'position:absolute;width:max-content';
		this.#times ??= timeSampleTexts();
		for (const text of this.#times) {
			const line = document.createElement('div');
			line.textContent = text;
			times.append(line);
		}
		probe.append(times, sampleRow('other'), sampleRow('prompt'));
		box.append(probe);
		return box;
	}

	/**
	 * Reads the layout's metrics from a probe `box` in `body`, and gives the body the time column's
	 * width; null while nothing is laid out.
	 */
	read(box: HTMLElement, body: HTMLElement, rowsBox: HTMLElement): ProbeReading | null {
		const probe = box.firstElementChild as HTMLElement;
		const [times, row, promptRow] = probe.children as unknown as HTMLElement[];
		const widest = times.getBoundingClientRect().width;
		if (!(widest > 0)) return null;
		const time = row.firstElementChild as HTMLElement;
		const text = row.lastElementChild as HTMLElement;
		const sample = text.lastElementChild as HTMLElement;
		const mark = promptRow.lastElementChild!.firstElementChild as HTMLElement;
		const oneLine = row.getBoundingClientRect().height;
		const charWidth = sample.getBoundingClientRect().width / 16;
		// The time column fits the widest time of day, so that no time wraps; the text column is
		// what the time column leaves, read without laying the probe out again.
		const timeWidth = Math.max(Math.ceil(widest), parseFloat(getComputedStyle(time).minWidth) || 0);
		const textWidth = text.getBoundingClientRect().width - (timeWidth - time.getBoundingClientRect().width);
		const timeVar = `${Math.ceil(widest)}px`;
		if (body.style.getPropertyValue('--console-time-width') !== timeVar) body.style.setProperty('--console-time-width', timeVar);
		if (!(charWidth > 0) || !(oneLine > 0)) return null;
		const markStyle = getComputedStyle(mark);
		return {
			padding: parseFloat(getComputedStyle(body).paddingTop) || 0,
			metrics: {
				charsPerLine: Math.max(1, Math.floor(textWidth / charWidth + 0.001)),
				oneLine,
				lineHeight: parseFloat(getComputedStyle(text).lineHeight) || oneLine,
				gap: parseFloat(getComputedStyle(rowsBox).rowGap) || 0,
				promptChars: (mark.getBoundingClientRect().width + (parseFloat(markStyle.marginRight) || 0)) / charWidth
			}
		};
	}
}
