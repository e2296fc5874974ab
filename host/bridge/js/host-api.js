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

	// A call's two once entries share one record; whichever runs removes both first.
	function Pending(callback, error, resolve, reject) {
		this.callback = callback;
		this.error = error;
		this.resolve = resolve;
		this.reject = reject;
	}

	function runCallback(id, value) {
		const entry = callbacks.get(id);
		if (entry === undefined) {
			console.warn(`[quill] no callback is registered under ${id}; the host's value was dropped`);
			return;
		}
		if (typeof entry === 'function') {
			entry(value);
			return;
		}
		callbacks.delete(entry.callback);
		callbacks.delete(entry.error);
		if (id === entry.callback) entry.resolve(value);
		else entry.reject(value);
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

	// One event object serves every call; a call made while it is being dispatched gets its own.
	const reused = new CustomEvent(callEvent);
	function send(text) {
		const event = reused.eventPhase === 0 ? reused : new CustomEvent(callEvent);
		event.initCustomEvent(callEvent, false, true, text);
		return !dispatch.call(hub, event);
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

	// The promise's resolvers, taken without a closure per call.
	let resolved, rejected;
	function take(resolve, reject) {
		resolved = resolve;
		rejected = reject;
	}

	function invoke(cmd, args = {}, options) {
		const promise = new Promise(take);
		const callback = freshId();
		let error = freshId();
		while (error === callback) error = freshId();
		const pending = new Pending(callback, error, resolved, rejected);
		callbacks.set(callback, pending);
		callbacks.set(error, pending);
		let text;
		try {
			text = callback + ' ' + error + ' ' + stringify(String(cmd)) + '\n' + stringify(args);
		} catch (failure) {
			// Arguments that have no JSON text fail their own call.
			callbacks.delete(callback);
			callbacks.delete(error);
			rejected(failure);
			return promise;
		}
		if (waiting.length === 0 && send(text)) return promise;
		waiting.push(text);
		if (polling === null) polling = setInterval(flush, 50);
		return promise;
	}

	Object.defineProperty(window, '__QUILL_HOST__', {
		value: Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback }),
		writable: false,
		configurable: false,
		enumerable: false
	});
})();
