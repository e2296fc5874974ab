/** The tallest the console's scrolled content is made, well below the web view's layout limit. */
export const maxScrollHeight = 2 ** 24;

/**
 * Where the view stands in the log's full height after the body scrolled from `from` to `to`.
 * `maxFull` and `maxScroll` are the largest positions in the full height and in the body, which is
 * shorter when the log is taller than `maxScrollHeight`. Small moves (wheel, keys) move the view
 * by as much as the body moved, so no line is skipped; long ones (the scrollbar) go to the same
 * share of the full height; either end of the body is either end of the log.
 */
export function viewPosition(
	position: number,
	from: number,
	to: number,
	maxScroll: number,
	maxFull: number,
	viewport: number
): number {
	if (maxFull <= 0 || to <= 0) return 0;
	if (to >= maxScroll - 0.5) return maxFull;
	const moved = to - from;
	const next = Math.abs(moved) <= 2 * viewport ? position + moved : (to * maxFull) / maxScroll;
	return Math.min(maxFull, Math.max(0, next));
}

/**
 * Where a console's view stands in the height of all its rows plus the padding, and the body's
 * scroll position it was worked out from. A log that fits the web view scrolls as it is; a
 * taller one maps the body's positions onto it.
 */
export class ScrollMap {
	#position = 0;
	#scrollTop = 0;

	get position(): number {
		return this.#position;
	}

	/** The body's scroll position the view was last worked out from. */
	get scrollTop(): number {
		return this.#scrollTop;
	}

	/**
	 * The body stands at `scrollTop` over rows `total` tall; `maxScroll` and `maxFull` as for
	 * `viewPosition`. Answers the scroll position before.
	 */
	scrolled(scrollTop: number, total: number, maxScroll: number, maxFull: number, viewport: number): number {
		this.#position =
			total <= maxScrollHeight
				? scrollTop
				: viewPosition(this.#position, this.#scrollTop, scrollTop, maxScroll, maxFull, viewport);
		const before = this.#scrollTop;
		this.#scrollTop = scrollTop;
		return before;
	}

	/** The body was scrolled to `scrollTop` by us, in a log that fits the web view. */
	scrolledTo(scrollTop: number): void {
		this.#position = this.#scrollTop = scrollTop;
	}

	/** The view moves to `position` without the body moving. */
	moveTo(position: number): void {
		this.#position = position;
	}
}
