import { afterEach, describe, expect, it, vi } from 'vitest';
import { joinPath } from './path';

afterEach(() => vi.unstubAllGlobals());

describe('joinPath', () => {
	it('sends the parts in order as paths and answers the host text', async () => {
		const invoke = vi.fn().mockResolvedValue('/work/app/package.json');
		vi.stubGlobal('__QUILL_HOST__', { invoke });
		await expect(joinPath('/work/app', 'package.json')).resolves.toBe('/work/app/package.json');
		expect(invoke).toHaveBeenCalledWith('plugin:path|join', { paths: ['/work/app', 'package.json'] });
	});

	it('passes a refusal through as the error text', async () => {
		vi.stubGlobal('__QUILL_HOST__', { invoke: vi.fn().mockRejectedValue('Command plugin:path|join not allowed by ACL') });
		await expect(joinPath('/a', 'b')).rejects.toBe('Command plugin:path|join not allowed by ACL');
	});
});
