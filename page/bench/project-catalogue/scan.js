// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// Bench: the start-up scan of the seeded profile (with --early timeline.js split into page load,
// the scan's own run and the first render of its list), a refresh scan, and the same host round
// trips sent directly in a loop, one after the other, in this same run.
const fail = (message) => {
	throw new Error(message);
};
async function until(test, what, ms = 120000) {
	const end = performance.now() + ms;
	for (;;) {
		const value = test();
		if (value) return value;
		if (performance.now() > end) fail(`timed out waiting for ${what}`);
		await new Promise((resolve) => setTimeout(resolve, 1));
	}
}
const roots = JSON.parse(localStorage.getItem('workspaceRoots'));
const refresh = () => document.querySelector('.w-64 .h-14 button');
const listed = () => document.querySelectorAll('.w-64 button span.truncate').length;
const scanDone = () => refresh() && !refresh().disabled && listed() === roots.length;

// Start-up: the scan begins when the main page mounts; performance.now() counts from navigation.
await until(scanDone, 'the start-up scan');
const startupEnd = performance.now();
const marks = window.__QUILL_BENCH_MARKS__ ?? {};
if (window.__QUILL_BENCH_MARKS__) {
	await until(() => 'listDrawn' in marks, 'the frame that shows the list', 10000);
	await until(() => 'panelDrawn' in marks, 'the frame that shows the project panel', 10000);
}
const mark = (name) => (marks[name] === undefined ? null : Math.round(marks[name]));

// With the early script, a round trip's time is split between the page and the transport.
const tripSplit = window.__QUILL_BENCH_TRIPS__;
const split = async (run) => {
	tripSplit?.start();
	const ms = await run();
	return { ms, split: tripSplit ? tripSplit.stop() : null };
};

// Refresh: the same work, timed from the press.
const refreshed = await split(async () => {
	const refreshStart = performance.now();
	refresh().click();
	await until(() => refresh().disabled, 'the refresh scan to start', 5000);
	await until(scanDone, 'the refresh scan');
	return performance.now() - refreshStart;
});
const refreshMs = refreshed.ms;

// Baseline: the scan's host calls for these folders, sent bare; then again while the page shows
// one of the two animations that run during a scan (the refresh icon spinning, the scanning dots),
// to tell the renderer's frames from the scan code's own cost.
const host = window.__QUILL_HOST__;
let trips = 0;
const call = (key, args) => {
	trips++;
	return host.invoke(key, args);
};
async function sendTrips() {
	trips = 0;
	const start = performance.now();
	for (const root of roots) {
		const manifest = await call('plugin:path|join', { paths: [root, 'package.json'] });
		if (await call('plugin:fs|exists', { path: manifest })) {
			await call('plugin:fs|read_text_file', { path: manifest });
			for (const lock of ['pnpm-lock.yaml', 'yarn.lock', 'bun.lockb']) {
				if (await call('plugin:fs|exists', { path: await call('plugin:path|join', { paths: [root, lock] }) })) break;
			}
		}
		await call('plugin:fs|exists', { path: await call('plugin:path|join', { paths: [root, 'src-tauri'] }) });
	}
	return performance.now() - start;
}
const sent = await split(sendTrips);
const baselineMs = sent.ms;
const animations = {
	spin: '<svg class="h-4 w-4 animate-spin" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"><path d="M21 12a9 9 0 1 1-6.2-8.6"/></svg>',
	dots: '<span class="loading loading-dots loading-lg"></span>'
};
const animatedMs = {};
for (const [name, markup] of Object.entries(animations)) {
	const shown = document.createElement('div');
	shown.style.cssText = 'position:fixed;right:16px;bottom:16px;z-index:100';
	shown.innerHTML = markup;
	document.body.append(shown);
	await new Promise((resolve) => setTimeout(resolve, 100));
	animatedMs[name] = Math.round(await sendTrips());
	shown.remove();
}

return {
	folders: roots.length,
	roundTrips: trips,
	startupScanEndMs: Math.round(startupEnd),
	domContentLoadedMs: mark('domContentLoaded'),
	mountedMs: mark('mounted'),
	startupScanStartMs: mark('scanStart'),
	startupScanLoggedEndMs: mark('scanEnd'),
	listInDocumentMs: mark('listInDocument'),
	listDrawnMs: mark('listDrawn'),
	panelInDocumentMs: mark('panelInDocument'),
	panelDrawnMs: mark('panelDrawn'),
	refreshScanMs: Math.round(refreshMs),
	refreshPerTripMs: +(refreshMs / trips).toFixed(3),
	baselineMs: Math.round(baselineMs),
	baselinePerTripMs: +(baselineMs / trips).toFixed(3),
	baselineSpinMs: animatedMs.spin,
	baselineDotsMs: animatedMs.dots,
	ratio: +(refreshMs / baselineMs).toFixed(3),
	tripSplits: { startup: marks.scanTrips ?? null, refresh: refreshed.split, direct: sent.split }
};
