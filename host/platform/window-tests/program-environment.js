// A program spawned through the page's bridge and an application launched for a link: the first
// reports the variables of ASKED as the program sees them, program-environment.sh reads the
// second's environment from its handler's record.
const asked = ['Malloc', 'WEBKIT_SKIA_ENABLE_CPU_RENDERING'];
const lines = [];
const code = await runShell('env', (line) => lines.push(line.replace(/\n$/, '')));
if (code !== 0) fail(`env ended with ${code}`);
await window.__QUILL_HOST__.invoke('plugin:opener|open_url', { url: 'http://example.org/environment' });
const seen = (name) => lines.find((line) => line.startsWith(`${name}=`)) ?? `${name} unset`;
return asked.map(seen).join(' ');
