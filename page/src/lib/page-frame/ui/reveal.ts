// Keeping a list item in sight inside whatever box scrolls it.

export interface Span {
	top: number;
	bottom: number;
}

/** How far to scroll so that `item` lies inside `view`, moving it to the nearest edge; 0 when it does. */
export function revealDelta(item: Span, view: Span): number {
	if (item.top < view.top) return item.top - view.top;
	if (item.bottom > view.bottom) return Math.min(item.bottom - view.bottom, item.top - view.top);
	return 0;
}

// A box that clips (its bar may be hidden) and holds more than it shows can be scrolled by script.
function scrollsVertically(element: HTMLElement): boolean {
	return getComputedStyle(element).overflowY !== 'visible' && element.scrollHeight > element.clientHeight;
}

/**
 * Scrolls the nearest box between `item` and `boundary` that scrolls vertically so that `item` is
 * in view. Unlike `scrollIntoView`, nothing outside `boundary` moves.
 */
export function revealInScrollParent(item: HTMLElement, boundary: HTMLElement): void {
	let box = item.parentElement;
	while (box && box !== boundary && !scrollsVertically(box)) box = box.parentElement;
	if (!box || box === boundary) return;
	const itemRect = item.getBoundingClientRect();
	const boxRect = box.getBoundingClientRect();
	// Rectangles follow a running zoom; scroll offsets are in the box's own pixels.
	const scale = box.offsetHeight > 0 ? boxRect.height / box.offsetHeight : 1;
	const viewTop = boxRect.top + box.clientTop * scale;
	const delta = revealDelta(itemRect, { top: viewTop, bottom: viewTop + box.clientHeight * scale });
	if (delta === 0 || scale <= 0) return;
	// Scroll offsets snap to whole pixels: round away from the item so that none of it stays cut.
	const step = delta / scale;
	box.scrollTop += step > 0 ? Math.ceil(step) : Math.floor(step);
}
