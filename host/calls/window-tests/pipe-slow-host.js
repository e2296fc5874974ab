// The page's thread never waits for the host to read the call pipe. A shell child stops the host
// (SIGSTOP) for five seconds; meanwhile the page sends twelve calls of 1 MiB, more than the socket
// holds: the web process keeps them in its queue, and those past the queue's bound go by the
// message handler. The page's timers must run on while the host is stopped, and every call must
// get its answer once the host goes on. pipe-slow-host.sh checks which transports they took.
const host = window.__QUILL_HOST__;
let echoed = 0;
const code = await runShell('echo $(date +%s%3N); (sleep 1; kill -STOP $PPID; sleep 5; kill -CONT $PPID) >/dev/null 2>&1 &', (line) => {
	echoed = Number(line.trim());
});
if (code !== 0 || !echoed) fail(`the shell line failed (${code}, ${echoed})`);
// The host stops a second after the echo; send well inside its five seconds.
await sleep(Math.max(0, echoed + 2500 - Date.now()));
let ticks = 0;
const ticker = setInterval(() => ticks++, 50);
const sentAt = Date.now();
const name = 'x'.repeat(1024 * 1024);
const calls = Array.from({ length: 12 }, (_, index) => host.invoke('plugin:path|join', { paths: [`/${index}`, name] }));
const ticksWhenSent = ticks;
let firstAnswerAt = 0;
let ticksBeforeAnswer = 0;
for (const call of calls)
	call.then(() => {
		if (firstAnswerAt) return;
		firstAnswerAt = Date.now();
		ticksBeforeAnswer = ticks - ticksWhenSent;
	});
const answers = await Promise.all(calls);
clearInterval(ticker);
if (firstAnswerAt - echoed < 6000) fail(`the host was not stopped while the page sent: sent ${sentAt - echoed} ms and answered ${firstAnswerAt - echoed} ms after the echo`);
const wrong = answers.filter((answer, index) => answer !== `/${index}/${name}`).length;
return { answered: answers.length, wrong, ticksBeforeAnswer, sentMsAfterEcho: sentAt - echoed, answeredMsAfterEcho: firstAnswerAt - echoed };
