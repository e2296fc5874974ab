// The host's own bootstrap scripts, run in a fresh jsdom window. jsdom has no quill-ipc scheme, no
// WebKit message handler, no script worlds and no Uint8Array.fromBase64, so the test stands in for
// them (both scripts share the one world); the scripts themselves are the real ones.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { JSDOM } from 'jsdom';
import { describe, expect, test, vi } from 'vitest';

// Tests run from page/; the scripts live with the host.
const scriptDir = resolve(process.cwd(), '../host/bridge/js') + '/';
const hostApi = readFileSync(scriptDir + 'host-api.js', 'utf8');
const transport = readFileSync(scriptDir + 'ipc-transport.js', 'utf8').replace('__QUILL_INVOKE_KEY__', JSON.stringify('key-of-this-run'));

type Win = JSDOM['window'] & Record<string, any>;

function freshWindow(): Win {
	const dom = new JSDOM('', { runScripts: 'outside-only' });
	const win = dom.window as Win;
	// The base64 members are newer than the DOM types this check knows.
	const bytes = win.Uint8Array as Uint8ArrayConstructor & Record<string, any>;
	bytes.fromBase64 = (text: string) => new win.Uint8Array(Buffer.from(text, 'base64'));
	(bytes.prototype as Uint8Array & Record<string, any>).toBase64 = function (this: Uint8Array) {
		return Buffer.from(this).toString('base64');
	};
	return win;
}

// What a message-handler call carries after the key: "<callback> <error> <command key as JSON>\n<arguments>".
function split(text: string) {
	const key = text.slice(0, 15);
	const rest = text.slice(15);
	const lineEnd = rest.indexOf('\n');
	const [callback, error, ...command] = rest.slice(0, lineEnd).split(' ');
	return { key, callback: Number(callback), error: Number(error), cmd: JSON.parse(command.join(' ')), args: JSON.parse(rest.slice(lineEnd + 1)) };
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function answer(body: unknown, marker: 'ok' | 'error', type = 'application/json') {
	const text = type === 'application/json' ? JSON.stringify(body) : String(body);
	return new Response(text, { headers: { 'Quill-Response': marker, 'Content-Type': type } });
}

describe('host page API', () => {
	test('a call made before the transport exists waits and is sent in order once it appears', async () => {
		const win = freshWindow();
		win.eval(hostApi);
		const sent: string[] = [];
		const first = win.__QUILL_HOST__.invoke('plugin:path|join', { paths: ['/a', 'b'] });
		const second = win.__QUILL_HOST__.invoke('plugin:fs|exists', { path: '/a/b' });
		await pause(120);
		win.webkit = {
			messageHandlers: {
				quillIpc: {
					postMessage: async (text: string) => {
						const call = split(text);
						sent.push(call.cmd);
						return JSON.stringify([call.callback, call.cmd]);
					}
				}
			}
		};
		win.eval(transport);
		await expect(first).resolves.toBe('plugin:path|join');
		await expect(second).resolves.toBe('plugin:fs|exists');
		expect(sent).toEqual(['plugin:path|join', 'plugin:fs|exists']);
	});

	test('once entries remove themselves and their partner; an unknown id only warns', () => {
		const win = freshWindow();
		win.eval(hostApi);
		const host = win.__QUILL_HOST__;
		const seen: unknown[] = [];
		const once = host.transformCallback((value: unknown) => seen.push(value), true);
		const kept = host.transformCallback((value: unknown) => seen.push(value));
		const warn = vi.spyOn(win.console, 'warn').mockImplementation(() => {});
		host.runCallback(once, 1);
		host.runCallback(once, 2);
		host.runCallback(kept, 3);
		host.runCallback(kept, 4);
		host.unregisterCallback(kept);
		host.runCallback(kept, 5);
		expect(seen).toEqual([1, 3, 4]);
		expect(warn).toHaveBeenCalledTimes(2);
	});

	test('callback ids come from the cryptographic source and never repeat a registered one', () => {
		const win = freshWindow();
		// A source that repeats itself, as a random one may: a whole draw of 7s, then of 9s.
		const draws = [7, 9];
		const drawn: number[] = [];
		win.crypto.getRandomValues = ((array: Uint32Array) => {
			array.fill(draws.shift() ?? 0);
			drawn.push(array[0]);
			return array;
		}) as typeof win.crypto.getRandomValues;
		win.eval(hostApi);
		const host = win.__QUILL_HOST__;
		const first = host.transformCallback(() => {});
		const second = host.transformCallback(() => {});
		expect([first, second]).toEqual([7, 9]);
		expect(drawn).toEqual([7, 9]);
	});

	test('the host page API cannot be replaced by the page', () => {
		const win = freshWindow();
		win.eval(hostApi);
		const api = win.__QUILL_HOST__;
		expect(() => win.eval(`'use strict'; window.__QUILL_HOST__ = {}`)).toThrow();
		expect(() => win.eval(`'use strict'; window.__QUILL_HOST__.invoke = null`)).toThrow();
		expect(win.__QUILL_HOST__).toBe(api);
	});
});

describe('call transport', () => {
	function installed(reply: (text: string) => Promise<unknown>, fetch?: (url: string, init: RequestInit) => Promise<Response>) {
		const win = freshWindow();
		const posted: string[] = [];
		if (fetch) win.fetch = fetch;
		win.webkit = {
			messageHandlers: {
				quillIpc: {
					postMessage: (text: string) => {
						posted.push(text);
						return reply(text);
					}
				}
			}
		};
		win.eval(hostApi);
		win.eval(transport);
		return { win, posted, host: win.__QUILL_HOST__ };
	}

	test('the message carries the key, both callback ids, the command and the arguments; the reply names the handler', async () => {
		const { host, posted } = installed(async (text) => {
			const call = split(text);
			return call.cmd === 'plugin:fs|exists' ? `[${call.callback},true]` : JSON.stringify([call.error, 'forbidden path: /x']);
		});
		await expect(host.invoke('plugin:fs|exists', { path: '/a' })).resolves.toBe(true);
		await expect(host.invoke('plugin:fs|read_text_file', { path: '/x' })).rejects.toBe('forbidden path: /x');
		const call = split(posted[0]);
		expect(call.key).toBe('key-of-this-run');
		expect(call.callback).not.toBe(call.error);
		expect(call).toMatchObject({ cmd: 'plugin:fs|exists', args: { path: '/a' } });
	});

	test('raw bytes arrive as an ArrayBuffer on both transports', async () => {
		const bytes = [0xef, 0xbb, 0xbf, 0x41];
		const { host } = installed(async (text) => `[${split(text).callback},0,"${Buffer.from(bytes).toString('base64')}"]`);
		const value = await host.invoke('plugin:fs|read_text_file', { path: '/a' });
		expect(Array.from(new Uint8Array(value as ArrayBuffer))).toEqual(bytes);

		const posting = installed(
			() => {
				throw new TypeError('no handler');
			},
			async () => new Response(new Uint8Array(bytes), { headers: { 'Quill-Response': 'ok', 'Content-Type': 'application/octet-stream' } })
		);
		vi.spyOn(posting.win.console, 'warn').mockImplementation(() => {});
		const posted = await posting.host.invoke('plugin:fs|read_text_file', { path: '/a' });
		expect(Array.from(new Uint8Array(posted as ArrayBuffer))).toEqual(bytes);
	});

	test('a call made while another is being handed over, or while an answer is delivered, still reaches the host', async () => {
		const { win, host, posted } = installed(async (text) => `[${split(text).callback},${JSON.stringify(split(text).cmd)}]`);
		let nested: Promise<unknown> | null = null;
		let calls = 0;
		win.document.addEventListener('quill-bridge-call', () => {
			if (calls++ === 0) nested = host.invoke('plugin:path|basename', { path: '/a/b' });
		});
		const outer = host.invoke('plugin:path|join', { paths: ['/a', 'b'] });
		expect(nested).not.toBeNull();
		await expect(outer).resolves.toBe('plugin:path|join');
		await expect(nested).resolves.toBe('plugin:path|basename');
		let inAnswer: Promise<unknown> | null = null;
		const channel = host.transformCallback(() => {
			inAnswer = host.invoke('plugin:fs|exists', { path: '/a' });
		});
		win.document.dispatchEvent(new win.CustomEvent('quill-bridge-answer', { detail: `[${channel},null]` }));
		await expect(inAnswer).resolves.toBe('plugin:fs|exists');
		expect(posted.map((text) => split(text).cmd)).toEqual(['plugin:path|join', 'plugin:path|basename', 'plugin:fs|exists']);
	});

	test('arguments that have no JSON text reject their own call', async () => {
		const { host, posted } = installed(async () => undefined);
		await expect(host.invoke('plugin:fs|exists', { path: 1n })).rejects.toHaveProperty('name', 'TypeError');
		expect(posted).toEqual([]);
	});

	test('a call the host drops gets no text and never settles', async () => {
		const { host } = installed(async () => undefined);
		const settled = await Promise.race([host.invoke('plugin:fs|exists', { path: '/a' }).then(() => 'settled', () => 'settled'), pause(50).then(() => 'pending')]);
		expect(settled).toBe('pending');
	});

	test('with the call pipe, calls go by it and its answers settle them; a call the pipe refuses goes by the message handler', async () => {
		const win = freshWindow();
		const piped: string[] = [];
		const posted: string[] = [];
		// The web-process extension's function: it refuses a call too large for the pipe.
		win.quillPipeSend = (text: string) => {
			if (text.length > 100) return false;
			piped.push(text);
			const call = split(text);
			setTimeout(() => win.quillPipeAnswer(call.cmd === 'plugin:fs|exists' ? `[${call.callback},true]` : JSON.stringify([call.error, 'forbidden path: /x'])));
			return true;
		};
		win.webkit = { messageHandlers: { quillIpc: { postMessage: async (text: string) => (posted.push(text), `[${split(text).callback},"by the handler"]`) } } };
		win.eval(hostApi);
		win.eval(transport);
		const host = win.__QUILL_HOST__;
		await expect(host.invoke('plugin:fs|exists', { path: '/a' })).resolves.toBe(true);
		await expect(host.invoke('plugin:fs|read_text_file', { path: '/x' })).rejects.toBe('forbidden path: /x');
		await expect(host.invoke('plugin:fs|exists', { path: 'x'.repeat(200) })).resolves.toBe('by the handler');
		expect(piped.map((text) => split(text))).toMatchObject([
			{ key: 'key-of-this-run', cmd: 'plugin:fs|exists', args: { path: '/a' } },
			{ key: 'key-of-this-run', cmd: 'plugin:fs|read_text_file' }
		]);
		expect(posted.map((text) => split(text).args)).toEqual([{ path: 'x'.repeat(200) }]);
	});

	test('after one message-handler failure every call is posted to the IPC scheme', async () => {
		let messages = 0;
		const requests: { url: string; init: RequestInit }[] = [];
		const { win, host } = installed(
			() => {
				messages += 1;
				throw new TypeError('no handler');
			},
			async (url, init) => {
				requests.push({ url, init });
				return url.endsWith(encodeURIComponent('plugin:fs|exists'))
					? answer(true, 'ok')
					: answer('forbidden path: /x', 'error', 'text/plain');
			}
		);
		vi.spyOn(win.console, 'warn').mockImplementation(() => {});
		await expect(host.invoke('plugin:fs|exists', { path: '/a' })).resolves.toBe(true);
		await expect(host.invoke('plugin:fs|read_text_file', { path: '/x' })).rejects.toBe('forbidden path: /x');
		expect(messages).toBe(1);
		expect(requests[0].url).toBe('quill-ipc://localhost/plugin%3Afs%7Cexists');
		const headers = requests[0].init.headers as Record<string, string>;
		expect(headers['Quill-Invoke-Key']).toBe('key-of-this-run');
		expect(Number(headers['Quill-Callback'])).not.toBe(Number(headers['Quill-Error']));
		expect(JSON.parse(String(requests[0].init.body))).toEqual({ path: '/a' });
	});
});
