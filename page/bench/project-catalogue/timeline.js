// @ts-nocheck: given to quillmere-page-test with --early; runs at document start in the page's world.
// Bench: notes when the page logs its mount and the start and the end of its first scan, when the
// scan's list is in the document, and when the frame after that has been drawn; all of it may come
// before the bench script itself runs.
(() => {
	if (window.top !== window) return;
	const marks = (window.__QUILL_BENCH_MARKS__ = {});
	const lines = {
		mounted: 'App mounted. Triggering initial scan.',
		scanStart: 'Starting workspace scan...',
		scanEnd: 'Scan complete. Detected projects:'
	};
	const log = console.log;
	console.log = function (first, ...rest) {
		for (const name in lines) {
			if (first === lines[name] && !(name in marks)) marks[name] = performance.now();
		}
		return log.call(this, first, ...rest);
	};
	let expected = -1;
	try {
		expected = JSON.parse(localStorage.getItem('workspaceRoots')).length;
	} catch {
		// No list: nothing to wait for.
	}
	const listed = () => document.querySelectorAll('.w-64 button span.truncate').length;
	const watch = new MutationObserver(() => {
		if (!('scanEnd' in marks) || listed() !== expected) return;
		watch.disconnect();
		marks.listInDocument = performance.now();
		// The frame that shows the list: its rendering update runs after this callback.
		requestAnimationFrame(() => setTimeout(() => (marks.listDrawn = performance.now())));
	});
	document.addEventListener('DOMContentLoaded', () => {
		marks.domContentLoaded = performance.now();
		watch.observe(document.body, { childList: true, subtree: true });
	});
})();
