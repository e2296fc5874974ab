// Round trips of two cheap commands from the real page, beside a baseline of the same run: one call
// at a time for latency, then 64 in flight for throughput. Prints figures; asserts nothing about speed.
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
const calls = {
	// Baseline of the same run: one GET of an asset from the app's own scheme, no bridge involved.
	baseline_asset_get: () => fetch('/favicon.png').then((response) => response.arrayBuffer()),
	join: () => host.invoke('plugin:path|join', { paths: ['/work/app', 'package.json'] }),
	exists: () => host.invoke('plugin:fs|exists', { path: folder + '/package.json' })
};
const figures = {};
for (const [name, call] of Object.entries(calls)) {
	for (let i = 0; i < 200; i++) await call();
	const samples = [];
	for (let i = 0; i < 2000; i++) {
		const start = performance.now();
		await call();
		samples.push(performance.now() - start);
	}
	const sequential = samples.reduce((sum, value) => sum + value, 0);
	samples.sort((a, b) => a - b);
	const total = 10000;
	const start = performance.now();
	let sent = 0;
	const worker = async () => {
		while (sent < total) {
			sent++;
			await call();
		}
	};
	await Promise.all(Array.from({ length: 64 }, worker));
	const seconds = (performance.now() - start) / 1000;
	figures[name] = {
		median_ms: +samples[samples.length >> 1].toFixed(4),
		p99_ms: +samples[Math.floor(samples.length * 0.99)].toFixed(4),
		mean_ms: +(sequential / samples.length).toFixed(4),
		calls_per_second: Math.round(total / seconds)
	};
}
return { timer_step_ms: step, ...figures };
