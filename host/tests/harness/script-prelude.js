// The generic helpers in front of every harness script, in an outer scope that the script's own
// declarations shadow. The build joins these lines into one, so the script's line numbers stay as
// they are in its file: end every statement with a semicolon, and keep comments on lines of their own.
// The harness closes the last line's function after the script.
const helperSettings = { wait: 15000, detail: null };
const fail = (message) => {
  throw new Error(helperSettings.detail ? `${message}\n${helperSettings.detail()}` : message);
};
const until = async (test, what, ms = helperSettings.wait) => {
  const end = performance.now() + ms;
  for (;;) {
    const value = test();
    if (value) return value;
    if (performance.now() > end) fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Runs one shell line through the page's own bridge and resolves with its exit code; onOutput,
// when given, gets each line it prints.
const runShell = (line, onOutput) =>
  new Promise((resolve, reject) => {
    const bridge = window.__QUILL_HOST__;
    const id = bridge.transformCallback((frame) => {
      const event = frame?.message?.event;
      if (onOutput && (event === 'Stdout' || event === 'Stderr')) onOutput(frame.message.payload);
      if (event === 'Terminated') resolve(frame.message.payload.code);
    });
    bridge.invoke('plugin:shell|spawn', { program: 'sh', args: ['-c', line], options: { cwd: '/' }, onEvent: `__CHANNEL__:${id}` }).catch(reject);
  });
// Runs the shell line until it exits 0, for what the page has no event of (a file written, a
// process's state); fails with "timed out waiting for WHAT" after ms.
const untilShell = async (line, what, ms = helperSettings.wait) => {
  const end = performance.now() + ms;
  while ((await runShell(line)) !== 0) {
    if (performance.now() > end) fail(`timed out waiting for ${what}`);
  }
};
// The host's resident size and its peak so far (VmRSS and VmHWM), in KiB: runShell's shell is a
// child of the host. With resetPeak the peak starts again from the present size afterwards.
const hostMemory = async ({ resetPeak = false } = {}) => {
  let said = '';
  const reset = resetPeak ? ' && echo 5 > /proc/$PPID/clear_refs' : '';
  const code = await runShell(`grep -E "^Vm(RSS|HWM):" /proc/$PPID/status${reset}`, (text) => (said += text));
  const field = (name) => Number(new RegExp(`${name}:\\s*(\\d+) kB`).exec(said)?.[1]);
  if (code !== 0 || !field('VmRSS') || !field('VmHWM')) fail(`no resident size of the host: ${code} ${said}`);
  return { rssKib: field('VmRSS'), peakKib: field('VmHWM') };
};
// A shell function for runShell's lines: `x_window CRITERIA...` prints the first visible X window
// that xdotool's search finds with them. Another test's window that closes while xdotool goes
// through them all fails the search with BadWindow, so it searches up to five times.
const xWindow = 'x_window() { for try in 1 2 3 4 5; do said=$(xdotool search --all --onlyvisible "$@" 2>&1); id=$(printf "%s\\n" "$said" | grep -m 1 -x "[0-9][0-9]*"); if [ -n "$id" ]; then echo "$id"; return 0; fi; sleep 0.2; done; echo "no window for $*: $said" >&2; return 1; }';
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const centreOf = (element) => {
  const box = element.getBoundingClientRect();
  return [box.left + box.width / 2, box.top + box.height / 2];
};
const pointerClick = (target, x, y) => {
  const init = { bubbles: true, cancelable: true, composed: true, button: 0, buttons: 1, pointerId: 1,
    pointerType: 'mouse', clientX: x, clientY: y, isPrimary: true };
  target.dispatchEvent(new PointerEvent('pointerdown', init));
  target.dispatchEvent(new MouseEvent('mousedown', init));
  target.dispatchEvent(new PointerEvent('pointerup', { ...init, buttons: 0 }));
  target.dispatchEvent(new MouseEvent('mouseup', { ...init, buttons: 0 }));
  target.dispatchEvent(new MouseEvent('click', { ...init, buttons: 0, detail: 1 }));
};
return await (async () => {
