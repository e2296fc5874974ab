// The host page API: installed in every page before the page's own scripts run.
(function () {
	'use strict';
	if (Object.prototype.hasOwnProperty.call(window, '__QUILL_HOST__')) return;

	const callbacks = new Map();
	const random = window.crypto;

	// Ids are drawn from the cryptographic source a block at a time: one draw and no new array per id.
	const drawn = new Uint32Array(64);
	let unused = 0;

	function freshId() {
		for (;;) {
			if (unused === 0) {
				random.getRandomValues(drawn);
				unused = drawn.length;
			}
			const id = drawn[--unused];
			if (!callbacks.has(id)) return id;
		}
	}

	function transformCallback(handler, once = false) {
		const id = freshId();
		callbacks.set(id, (value) => {
			// A "once" entry goes before its handler runs, so a re-entrant answer finds it gone.
			if (once) callbacks.delete(id);
			if (handler) handler(value);
		});
		return id;
	}

	function unregisterCallback(id) {
		callbacks.delete(id);
	}

	function runCallback(id, value) {
		const entry = callbacks.get(id);
		if (!entry) {
			console.warn(`[quill] no callback is registered under ${id}; the host's value was dropped`);
			return;
		}
		entry(value);
	}

	// ---- invoke, with the queue for a transport that is not there yet. ----

	// The transport lives in a script world of its own, which holds the invoke key and which no
	// page script can reach. The two meet on the document: a call is one event whose text the
	// transport takes (it cancels the event), an answer another, "[id, value]" as JSON, or
	// "[id, 0, base64]" for raw bytes.
	const callEvent = 'quill-bridge-call';
	const answerEvent = 'quill-bridge-answer';
	const hub = document;
	const dispatch = EventTarget.prototype.dispatchEvent;
	const stringify = JSON.stringify;
	const parse = JSON.parse;
	const fromBase64 = Uint8Array.fromBase64;

	hub.addEventListener(answerEvent, (event) => {
		const answer = parse(event.detail);
		runCallback(answer[0], answer.length > 2 ? fromBase64(answer[2]).buffer : answer[1]);
	});

	function send(text) {
		return !dispatch.call(hub, new CustomEvent(callEvent, { detail: text, cancelable: true }));
	}

	const waiting = [];
	let polling = null;

	function flush() {
		while (waiting.length > 0 && send(waiting[0])) waiting.shift();
		if (waiting.length === 0) {
			clearInterval(polling);
			polling = null;
		}
	}

	function invoke(cmd, args = {}, options) {
		return new Promise((resolve, reject) => {
			// Both once entries: either goes, with its partner, before its handler runs.
			const callback = freshId();
			let error = freshId();
			while (error === callback) error = freshId();
			callbacks.set(callback, (value) => {
				callbacks.delete(callback);
				callbacks.delete(error);
				resolve(value);
			});
			callbacks.set(error, (value) => {
				callbacks.delete(callback);
				callbacks.delete(error);
				reject(value);
			});
			const text = callback + ' ' + error + ' ' + stringify(String(cmd)) + '\n' + stringify(args);
			if (waiting.length === 0 && send(text)) return;
			waiting.push(text);
			if (polling === null) polling = setInterval(flush, 50);
		});
	}

	Object.defineProperty(window, '__QUILL_HOST__', {
		value: Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback }),
		writable: false,
		configurable: false,
		enumerable: false
	});
})();
