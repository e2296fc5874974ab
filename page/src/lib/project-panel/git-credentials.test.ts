// @vitest-environment node
// Feeds the credential environment to the real git, the way the fetch and push steps get it.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { credentialEnv } from './git';

vi.mock('$lib/process-runner', () => ({ runCommand: vi.fn(), appendLog: vi.fn(), timeOfDay: () => '' }));

let home: string;
const storedElsewhere = 'https://someone:stored-token@git.example\n';

beforeEach(() => {
	// A user who keeps credentials in git's plain-text store: ours must neither read nor write it.
	home = mkdtempSync(join(tmpdir(), 'quill-git-home-'));
	writeFileSync(join(home, '.gitconfig'), '[credential]\n\thelper = store\n');
	writeFileSync(join(home, '.git-credentials'), storedElsewhere);
});

afterEach(() => rmSync(home, { recursive: true, force: true }));

function git(args: string[], input: string, extraEnv: Record<string, string>) {
	const env: Record<string, string> = { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: home, GIT_CONFIG_NOSYSTEM: '1' };
	return spawnSync('git', args, { input, env: { ...env, GIT_TERMINAL_PROMPT: '0', ...extraEnv }, encoding: 'utf8', timeout: 10_000 });
}

const request = 'protocol=https\nhost=git.example\npath=org/app.git\n\n';

test.each(['s3cret', 'a b$c"d\\n`e`\'f', '-n', '%s'])('git reads user and token %j from the environment only', (token) => {
	const filled = git(['credential', 'fill'], request, credentialEnv('alice smith', token));
	expect(filled.status).toBe(0);
	expect(filled.stdout).toContain('username=alice smith\n');
	expect(filled.stdout).toContain(`password=${token}\n`);

	// What git does after a successful push: the user's store helper must not be asked to keep it.
	const approved = git(['credential', 'approve'], filled.stdout, credentialEnv('alice smith', token));
	expect(approved.status).toBe(0);
	expect(readFileSync(join(home, '.git-credentials'), 'utf8')).toBe(storedElsewhere);
});

test('without credentials git fails at once instead of prompting', () => {
	writeFileSync(join(home, '.git-credentials'), '');
	const filled = git(['credential', 'fill'], request, {});
	expect(filled.status).not.toBe(0);
	expect(filled.stderr).toMatch(/terminal prompts disabled/);
});
