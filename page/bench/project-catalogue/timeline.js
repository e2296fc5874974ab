// @ts-nocheck: given to quillmere-page-test with --early; runs at document start in the page's world.
// Bench: notes when the page logs the start and the end of its first scan, which may come before
// the bench script itself runs.
(() => {
	if (window.top !== window) return;
	const marks = (window.__QUILL_BENCH_MARKS__ = {});
	const lines = { scanStart: 'Starting workspace scan...', scanEnd: 'Scan complete. Detected projects:' };
	const log = console.log;
	console.log = function (first, ...rest) {
		for (const [name, line] of Object.entries(lines)) {
			if (first === line && !(name in marks)) marks[name] = performance.now();
		}
		return log.call(this, first, ...rest);
	};
})();
