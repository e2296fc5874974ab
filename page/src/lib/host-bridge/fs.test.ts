import { afterEach, describe, expect, it, vi } from 'vitest';
import { exists, readTextFile } from './fs';

afterEach(() => vi.unstubAllGlobals());

function fakeHost(answer: unknown) {
	const invoke = vi.fn().mockResolvedValue(answer);
	vi.stubGlobal('__QUILL_HOST__', { invoke });
	return invoke;
}

const bytes = (...values: number[]) => new Uint8Array(values).buffer;

describe('exists', () => {
	it.each([true, false])('answers %s for the path sent', async (answer) => {
		const invoke = fakeHost(answer);
		await expect(exists('/w/p/yarn.lock')).resolves.toBe(answer);
		expect(invoke).toHaveBeenCalledWith('plugin:fs|exists', { path: '/w/p/yarn.lock' });
	});
});

describe('readTextFile', () => {
	it.each([
		['plain UTF-8', bytes(0x7b, 0x7d), '{}'],
		['a byte-order mark dropped', bytes(0xef, 0xbb, 0xbf, 0x61), 'a'],
		['invalid bytes as U+FFFD', bytes(0x61, 0xff, 0x62, 0xc3), 'a\uFFFDb\uFFFD'],
		['multi-byte text', bytes(0xe6, 0x97, 0xa5), '日'],
		['byte values from the fall-back transport', [0xef, 0xbb, 0xbf, 0x68, 0x69], 'hi'],
		['an empty file', bytes(), '']
	])('decodes %s', async (_name, answer, text) => {
		const invoke = fakeHost(answer);
		await expect(readTextFile('/w/p/package.json')).resolves.toBe(text);
		expect(invoke).toHaveBeenCalledWith('plugin:fs|read_text_file', { path: '/w/p/package.json' });
	});

	it('keeps a second byte-order mark as text', async () => {
		fakeHost(bytes(0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf));
		await expect(readTextFile('/f')).resolves.toBe('\uFEFF');
	});

	it('rejects with the host text', async () => {
		vi.stubGlobal('__QUILL_HOST__', { invoke: vi.fn().mockRejectedValue('forbidden path: /etc/passwd') });
		await expect(readTextFile('/etc/passwd')).rejects.toBe('forbidden path: /etc/passwd');
	});
});
