// @ts-nocheck: run by quillmere-page-test as the body of an async function, not as a module.
// The benchmarks' watch of the gaps between animation frames; the script after it defines
// rowsGiven(), the rows the console has been given so far.
function gapFigures(gaps) {
	gaps.sort((a, b) => a - b);
	const at = (share) => Math.round(gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * share))] * 10) / 10;
	return { frames: gaps.length, longest_ms: at(1), median_ms: at(0.5), p99_ms: at(0.99) };
}

/**
 * The gaps between animation frames until the returned function is called. With `from` (a time)
 * it also keeps the worst gaps, when each began after `from` and how many rows had come by then,
 * the figures of the gaps that began once the first output line had come (the frames of the
 * press itself, the panel's buttons and overlay, are a one-line command's too), and those of each
 * minute after `from`, so that a long stream shows whether its frames get longer as the log grows.
 */
function gapWatch(from) {
	const gaps = [];
	const output = [];
	const worst = [];
	const minutes = [];
	let last = performance.now();
	let lastRows = rowsGiven();
	let watching = true;
	const watch = (now) => {
		// The frame already asked for when the watch ended is not counted.
		if (!watching) return;
		const gap = now - last;
		gaps.push(gap);
		// Row 0 is the command line.
		if (lastRows > 1) output.push(gap);
		if (from !== undefined) (minutes[Math.floor((last - from) / 60000)] ??= []).push(gap);
		if (from !== undefined && (worst.length < 8 || gap > worst[worst.length - 1].gap_ms)) {
			worst.push({ gap_ms: Math.round(gap), at_ms: Math.round(last - from), rows: lastRows });
			worst.sort((a, b) => b.gap_ms - a.gap_ms);
			worst.length = Math.min(worst.length, 8);
		}
		last = now;
		lastRows = rowsGiven();
		requestAnimationFrame(watch);
	};
	requestAnimationFrame(watch);
	return () => {
		watching = false;
		const figures = gapFigures(gaps);
		if (from === undefined) return figures;
		const perMinute = Array.from(minutes, (gapsOfMinute) => (gapsOfMinute ? gapFigures(gapsOfMinute) : null));
		return { ...figures, worst, output: gapFigures(output), minutes: perMinute };
	};
}
