import { afterEach, describe, expect, it, vi } from 'vitest';
import { readGitToken, writeGitToken } from './credentials';

afterEach(() => vi.unstubAllGlobals());

describe('readGitToken', () => {
	it.each([
		['the stored token', 'ghp_abc', 'ghp_abc'],
		['null when none is stored', null, null],
		['null for a non-text answer', 42, null]
	])('answers %s', async (_name, answer, expected) => {
		const invoke = vi.fn().mockResolvedValue(answer);
		vi.stubGlobal('__QUILL_HOST__', { invoke });
		await expect(readGitToken()).resolves.toBe(expected);
		expect(invoke).toHaveBeenCalledWith('plugin:credentials|read_token', {});
	});
});

describe('writeGitToken', () => {
	it.each(['ghp_abc', ''])('sends the token %j', async (token) => {
		const invoke = vi.fn().mockResolvedValue(null);
		vi.stubGlobal('__QUILL_HOST__', { invoke });
		await expect(writeGitToken(token)).resolves.toBeUndefined();
		expect(invoke).toHaveBeenCalledWith('plugin:credentials|write_token', { token });
	});

	it('rejects with the store failure', async () => {
		vi.stubGlobal('__QUILL_HOST__', { invoke: vi.fn().mockRejectedValue('credential store unavailable') });
		await expect(writeGitToken('x')).rejects.toBe('credential store unavailable');
	});
});
