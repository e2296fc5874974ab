// The call transport of the host page API. It runs in the bridge's own script world, only in the
// app's top frame, so the invoke key and the message handler stay out of reach of every page
// script and of every other frame. First transport: the call pipe of our web-process extension,
// when it is there: quillPipeSend sends the call, and the host's answer comes to quillPipeAnswer.
// Then the quillIpc message handler, whose reply is the answer; after one failure, for good, a
// POST to the IPC scheme.
(function () {
	'use strict';
	const invokeKey = __QUILL_INVOKE_KEY__;
	const callEvent = 'quill-bridge-call';
	const answerEvent = 'quill-bridge-answer';
	const handlers = window.webkit && window.webkit.messageHandlers;
	const handler = handlers && handlers.quillIpc;
	let usePost = !handler;
	const pipe = typeof quillPipeSend === 'function' ? quillPipeSend : null;

	// One event object serves every answer; an answer given while it is being dispatched gets its own.
	const reused = new CustomEvent(answerEvent);
	function answer(text) {
		const event = reused.eventPhase === 0 ? reused : new CustomEvent(answerEvent);
		event.initCustomEvent(answerEvent, false, false, text);
		document.dispatchEvent(event);
	}

	globalThis.quillPipeAnswer = answer;

	// The host's reply is the answer's text; a call it dropped gets no text.
	function answerReply(reply) {
		if (typeof reply === 'string') answer(reply);
	}

	// The text is "<callback> <error> <command key as JSON>\n<arguments as JSON>".
	function parts(text) {
		const lineEnd = text.indexOf('\n');
		const first = text.indexOf(' ');
		const second = text.indexOf(' ', first + 1);
		return {
			callback: text.slice(0, first),
			error: text.slice(first + 1, second),
			cmd: JSON.parse(text.slice(second + 1, lineEnd)),
			body: text.slice(lineEnd + 1)
		};
	}

	async function post(text) {
		const call = parts(text);
		try {
			const response = await fetch('quill-ipc://localhost/' + encodeURIComponent(call.cmd), {
				method: 'POST',
				body: call.body,
				headers: {
					'Content-Type': 'application/json',
					'Quill-Invoke-Key': invokeKey,
					'Quill-Callback': call.callback,
					'Quill-Error': call.error
				}
			});
			const marker = response.headers.get('Quill-Response');
			if (marker !== 'ok' && marker !== 'error') throw new Error('an IPC answer without its marker');
			const id = marker === 'ok' ? call.callback : call.error;
			const type = response.headers.get('Content-Type') || '';
			if (type.startsWith('application/json')) answer('[' + id + ',' + (await response.text()) + ']');
			else if (type.startsWith('application/octet-stream')) answer('[' + id + ',0,"' + new Uint8Array(await response.arrayBuffer()).toBase64() + '"]');
			else answer(JSON.stringify([Number(id), await response.text()]));
		} catch (failure) {
			answer(JSON.stringify([Number(call.error), String(failure)]));
		}
	}

	function take(event) {
		if (typeof event.detail !== 'string') return;
		event.preventDefault();
		const text = event.detail;
		// False when the pipe is closed or the call too large for it.
		if (pipe !== null && pipe(invokeKey + text)) return;
		if (!usePost) {
			try {
				handler.postMessage(invokeKey + text).then(answerReply, (failure) => answer(JSON.stringify([Number(parts(text).error), String(failure)])));
				return;
			} catch (failure) {
				console.warn('[quill] the message handler failed; using the IPC scheme from now on', failure);
				usePost = true;
			}
		}
		post(text);
	}

	document.addEventListener(callEvent, take);
})();
