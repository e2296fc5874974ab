// @ts-nocheck: given to quillmere-page-test with --early; runs at document start in the page's world.
// Bench: notes when the page logs its mount and the start and the end of its first scan, when the
// scan's list is in the document, and when the frame after that has been drawn, and the same for the
// project panel of the selected project; all of it may come before the bench script itself runs.
(() => {
	if (window.top !== window) return;
	const marks = (window.__QUILL_BENCH_MARKS__ = {});
	const lines = {
		mounted: 'App mounted. Triggering initial scan.',
		scanStart: 'Starting workspace scan...',
		scanEnd: 'Scan complete. Detected projects:'
	};
	// Each round trip split at the bridge's two document events: from a call to its answer (the
	// transport and the host), and from an answer to the next call (the page's own code and
	// whatever else the page did meanwhile). Only calls made while no other call waits are
	// counted, so that a call of the page's that overlaps the scan (the token read) splits nothing.
	// Counted while `on` is set: during the start-up scan, and when the bench script asks. Both are
	// taken on the window as the events start, before the document's listeners: an answer's
	// listener may run the page's next call before the answer's later listeners.
	const trips = (window.__QUILL_BENCH_TRIPS__ = {
		on: false,
		start() {
			Object.assign(this, { on: true, transport: 0, page: 0, count: 0, waiting: 0, lastCall: null, lastAnswer: null });
		},
		stop() {
			this.on = false;
			return this.count === 0 ? null : { transportMs: this.transport / this.count, pageMs: this.page / this.count, trips: this.count };
		}
	});
	window.addEventListener('quill-bridge-call', () => {
		if (!trips.on) return;
		const now = performance.now();
		if (++trips.waiting > 1) {
			trips.lastCall = trips.lastAnswer = null;
			return;
		}
		if (trips.lastAnswer !== null) trips.page += now - trips.lastAnswer;
		trips.lastCall = now;
	}, true);
	window.addEventListener('quill-bridge-answer', () => {
		if (!trips.on) return;
		const now = performance.now();
		trips.waiting = Math.max(0, trips.waiting - 1);
		if (trips.lastCall !== null && trips.waiting === 0) {
			trips.transport += now - trips.lastCall;
			trips.count++;
			trips.lastAnswer = now;
		} else {
			trips.lastAnswer = null;
		}
		trips.lastCall = null;
	}, true);
	const log = console.log;
	console.log = function (first, ...rest) {
		for (const name in lines) {
			if (first === lines[name] && !(name in marks)) {
				marks[name] = performance.now();
				if (name === 'scanEnd') marks.scanTrips = trips.stop();
			}
		}
		const result = log.call(this, first, ...rest);
		if (first === lines.scanStart && !trips.on && !('scanTrips' in marks)) trips.start();
		return result;
	};
	let expected = -1;
	try {
		expected = JSON.parse(localStorage.getItem('workspaceRoots')).length;
	} catch {
		// No list: nothing to wait for.
	}
	const listed = () => document.querySelectorAll('.w-64 button span.truncate').length;
	// The project panel of the first project (selected when the scan ends): its heading.
	const panelShown = () => document.querySelector('.w-64 ~ div h1') !== null;
	// The frame that shows a change: its rendering update runs after the observer's callback, and it
	// has been drawn when the next task starts. That task may be one of the page's own timers, queued
	// in the same frame before ours, so every timer marks the end of a frame that is waited for.
	let waiting = [];
	const frameEnded = () => {
		const now = performance.now();
		for (const name of waiting) marks[name] = now;
		waiting = [];
	};
	const nativeSetTimeout = window.setTimeout;
	window.setTimeout = function (callback, ...rest) {
		if (typeof callback !== 'function') return nativeSetTimeout.call(this, callback, ...rest);
		return nativeSetTimeout.call(
			this,
			function (...args) {
				frameEnded();
				return callback.apply(this, args);
			},
			...rest
		);
	};
	const drawn = (name) =>
		requestAnimationFrame(() => {
			waiting.push(name);
			nativeSetTimeout(frameEnded);
		});
	const watch = new MutationObserver(() => {
		if (!('scanEnd' in marks)) return;
		if (!('listInDocument' in marks) && listed() === expected) {
			marks.listInDocument = performance.now();
			drawn('listDrawn');
		}
		if (!('panelInDocument' in marks) && panelShown()) {
			marks.panelInDocument = performance.now();
			drawn('panelDrawn');
		}
		if ('listInDocument' in marks && 'panelInDocument' in marks) watch.disconnect();
	});
	document.addEventListener('DOMContentLoaded', () => {
		marks.domContentLoaded = performance.now();
		watch.observe(document.body, { childList: true, subtree: true });
	});
})();
