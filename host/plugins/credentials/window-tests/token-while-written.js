// Reads while writes replace and remove the entry: each read answers the token from before the
// write or the one after it, never a failure.
const host = window.__QUILL_HOST__;
const read = () => host.invoke('plugin:credentials|read_token', {});
await host.invoke('plugin:credentials|write_token', { token: '' });
let before = '';
const failures = [];
const strays = [];
for (let round = 0; round < 120; round++) {
	// Every third write removes the entry, the others create or replace it.
	const token = round % 3 === 2 ? '' : `while-written-${round}-${crypto.randomUUID()}`;
	const reads = [];
	const writing = host.invoke('plugin:credentials|write_token', { token });
	for (let i = 0; i < 6; i++) reads.push(read());
	await writing;
	for (const answer of await Promise.allSettled(reads)) {
		if (answer.status === 'rejected') failures.push(String(answer.reason));
		else if (![before, token].includes(answer.value ?? '')) strays.push(answer.value);
	}
	before = token;
}
const last = (await read()) ?? '';
await host.invoke('plugin:credentials|write_token', { token: '' });
if (failures.length > 0) fail(`${failures.length} reads failed while a write ran, the first: ${failures[0]}`);
if (strays.length > 0) fail(`${strays.length} reads answered a token neither before nor after the write: ${strays[0]}`);
if (last !== before) fail(`the store holds "${last}" after the writes, not "${before}"`);
return { rounds: 120 };
