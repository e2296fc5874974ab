// The host page API: installed in every page before the page's own scripts run.
(function () {
	'use strict';
	if (Object.prototype.hasOwnProperty.call(window, '__QUILL_HOST__')) return;

	const callbacks = new Map();

	function randomId() {
		return window.crypto.getRandomValues(new Uint32Array(1))[0];
	}

	function transformCallback(handler, once = false) {
		let id = randomId();
		while (callbacks.has(id)) id = randomId();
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
			const callback = transformCallback((value) => {
				unregisterCallback(error);
				resolve(value);
			}, true);
			const error = transformCallback((value) => {
				unregisterCallback(callback);
				reject(value);
			}, true);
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
