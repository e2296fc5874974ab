// Round trips of two cheap commands from the real page, in batches of sequential calls, measured
// as bare-roundtrip.js measures the bare web view in the same run. Prints figures; asserts nothing
// about speed.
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
const batches = 20;
const perBatch = 200;
const measure = async (call) => {
	for (let i = 0; i < 200; i++) await call();
	const means = [];
	for (let batch = 0; batch < batches; batch++) {
		const start = performance.now();
		for (let i = 0; i < perBatch; i++) await call();
		means.push((performance.now() - start) / perBatch);
	}
	const mean = means.reduce((sum, value) => sum + value, 0) / means.length;
	const sorted = [...means].sort((a, b) => a - b);
	return { mean_ms: +mean.toFixed(4), median_of_batch_means_ms: +sorted[sorted.length >> 1].toFixed(4), calls_per_second: Math.round(1000 / mean) };
};
return {
	timer_step_ms: step,
	join: await measure(() => host.invoke('plugin:path|join', { paths: ['/work/app', 'package.json'] })),
	exists: await measure(() => host.invoke('plugin:fs|exists', { path: folder + '/package.json' }))
};
