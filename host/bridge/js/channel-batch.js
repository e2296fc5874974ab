// One batch of a channel's deliveries, run as the body of an async function with the arguments
// `id` (the channel's callback id) and `deliveries` (the JSON text of a list). Each item is a
// frame for the callback ({message, index} or the end marker {end, index}) or a held message
// ({held, index}) that the page fetches first. One JSON text parses far faster than as many
// script statements. Each delivery keeps its own try, so one that throws costs no other.
//
// Deliveries get `sliceMs` of each frame, shared by every batch: a batch that ends inside a slice
// leaves the rest of it to the next one, which the host sends as soon as this one's promise
// settles, so that a batch boundary gives a frame no second slice. A spent slice waits for the
// next frame to be drawn and goes on after it, not inside it, so that the page's own drawing is
// never pushed back. Batches of many channels that waited for the same frame share the one slice
// after it: each beginning a slice of its own gave 50 busy channels 50 slices a frame. A hidden
// page draws no frames, so no wait is longer than `frameWaitMs`.
//
// At most `fetchesAtOnce` held messages, shared by every batch, are on their way at a time: each may
// be 64 KiB or more, and a page call made meanwhile waits behind those already asked for. A batch
// settles only once its own fetches have, so the host sends no more while the page still fetches.
const host = window.__QUILL_HOST__;
const fetchesAtOnce = 4;
// `frames` counts the frames seen; `frame` is the count when the current slice began.
const pace = (window[Symbol.for('quill.channel-pace')] ??= {
	start: -Infinity,
	frame: 0,
	frames: 0,
	armed: false,
	waiting: new Set(),
	fetching: new Set()
});
// One frame watch for every batch and wait: a hidden page's would otherwise pile up until it is
// shown. It fires in a task after the frame, once the page has drawn; a slice with no watch left
// has seen a frame since it began.
const watchFrame = () => {
	if (pace.armed) return;
	pace.armed = true;
	requestAnimationFrame(() =>
		setTimeout(() => {
			pace.armed = false;
			pace.frames++;
			for (const go of pace.waiting) go();
			pace.waiting.clear();
		}, 0)
	);
};
const drawn = () =>
	new Promise((go) => {
		pace.waiting.add(go);
		watchFrame();
		setTimeout(() => {
			pace.waiting.delete(go);
			go();
		}, frameWaitMs);
	});
const spent = () => performance.now() - pace.start > sliceMs;
// Until this batch may deliver: a frame drawn since the slice began (or the longest wait passed)
// begins a new slice; a spent slice of this frame waits for the next.
const slice = async () => {
	for (;;) {
		if (pace.frame !== pace.frames || performance.now() - pace.start > frameWaitMs) {
			pace.start = performance.now();
			pace.frame = pace.frames;
			watchFrame();
			return;
		}
		if (!spent()) return;
		await drawn();
	}
};
await slice();
const fetches = [];
for (const item of JSON.parse(deliveries)) {
	// Asked before each delivery and again after each wait, as another batch may have spent the
	// slice meanwhile.
	while (spent()) await slice();
	try {
		if (item.held !== undefined) {
			while (pace.fetching.size >= fetchesAtOnce) await Promise.race(pace.fetching);
			const fetched = host
				.invoke('plugin:__QUILL_CHANNEL__|fetch', { id: item.held })
				.then(
					(message) => host.runCallback(id, { message, index: item.index }),
					(error) => console.error('a held channel message could not be fetched: ' + error)
				)
				// A callback that throws costs no other delivery, and no wait for room rejects.
				.catch((error) => console.error(error))
				.finally(() => pace.fetching.delete(fetched));
			pace.fetching.add(fetched);
			fetches.push(fetched);
		} else {
			host.runCallback(id, item);
		}
	} catch (error) {
		console.error(error);
	}
}
await Promise.all(fetches);
