// Round trips of two cheap commands from the real page, in batches of sequential calls, measured
// as bare-roundtrip.js measures the bare web view in the same run (both after batches.js). Prints
// figures; asserts nothing about speed.
const host = window.__QUILL_HOST__;
// The harness answers the picker with the folder given by --pick; it enters the file-system scope.
const folder = await host.invoke('plugin:dialog|open', { options: Object.freeze({ directory: true, multiple: false }) });
if (typeof folder !== 'string') throw new Error('run with --pick FOLDER');
// The timer may be coarsened; its step is reported beside the figures.
let step = Infinity;
for (let changes = 0, last = performance.now(); changes < 20; ) {
	const now = performance.now();
	if (now !== last) {
		step = Math.min(step, now - last);
		last = now;
		changes++;
	}
}
return {
	timer_step_ms: step,
	join: await measureBatches(() => host.invoke('plugin:path|join', { paths: ['/work/app', 'package.json'] })),
	exists: await measureBatches(() => host.invoke('plugin:fs|exists', { path: folder + '/package.json' }))
};
