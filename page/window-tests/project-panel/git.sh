#!/usr/bin/env bash
# git.sh HARNESS: Clone and Push in the real window against git's http-backend behind lighttpd on
# 127.0.0.1 with basic authentication. Afterwards the token must be absent from the repository's
# configuration, the user's credential file, the program's standard error and every command line
# sampled from the process table during the run; no two git steps ever ran at once.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-panel-git.XXXXXX")
server=""
sampler=""
cleanup() {
    [ -n "$sampler" ] && kill "$sampler" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/repos" "$work/home" "$work/projects/app" "$work/ps"
git init -q --bare "$work/repos/app.git"
user=alice
token="tok-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
wrong="bad-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s:%s\n' "$user" "$token" > "$work/users"
port=$(bash "$dir/git-server.sh" "$work")
server=$(cat "$work/server.pid")
printf '{"name":"app","scripts":{}}\n' > "$work/projects/app/package.json"
# A user whose git keeps credentials in ~/.git-credentials: the runs must leave nothing there.
printf '[credential]\n\thelper = store\n[user]\n\tname = Quill Test\n\temail = quill@example.invalid\n[init]\n\tdefaultBranch = main\n' \
    > "$work/home/.gitconfig"

{
    cat "$dir/helpers.js"
    python3 -c 'import json, sys; print("const SERVER_URL = %s, GIT_USER = %s, TOKEN = %s, WRONG_TOKEN = %s;" % tuple(json.dumps(a) for a in sys.argv[1:]))' \
        "http://127.0.0.1:$port/git" "$user" "$token" "$wrong"
    cat "$dir/git.js"
} > "$work/git-test.js"

HOME="$work/home" "$harness" "$work/git-test.js" --timeout 170 --pick "$work/projects/app" >"$work/stdout" 2>"$work/stderr" &
app=$!
(
    n=0
    while kill -0 "$app" 2>/dev/null; do
        ps -eo pid=,ppid=,comm=,args= > "$work/ps/$n" 2>/dev/null || true
        n=$((n + 1))
        sleep 0.02
    done
) &
sampler=$!
status=0
wait "$app" || status=$?
wait "$sampler" 2>/dev/null || true
sampler=""
if [ $status -ne 0 ]; then
    cat "$work/stderr" >&2
    exit 1
fi
tail -n 1 "$work/stdout"

python3 - "$work" "$app" "$token" "$wrong" "$port" <<'PY'
import os, pathlib, sys
work, app, token, wrong, port = sys.argv[1:]
work = pathlib.Path(work)
problems = []
config = (work / "projects/app/.git/config").read_text()
credentials = work / "home/.git-credentials"
stderr = (work / "stderr").read_text(errors="replace")
for secret in (token, wrong):
    if secret in config: problems.append("the token is in .git/config")
    if credentials.exists() and secret in credentials.read_text(): problems.append("the token is in ~/.git-credentials")
    if secret in stderr: problems.append("the token is on standard error")
if f"url = http://127.0.0.1:{port}/git/app.git\n" not in config: problems.append("origin is not the plain server URL:\n" + config)
most, seen = 0, 0
samples = sorted((work / "ps").iterdir(), key=lambda p: int(p.name))
for sample in samples:
    text = sample.read_text(errors="replace")
    if token in text or wrong in text: problems.append(f"the token is on a command line (sample {sample.name})")
    steps = [l for l in text.splitlines() if len(l.split(None, 3)) >= 3 and l.split(None, 3)[1] == app and l.split(None, 3)[2] == "git"]
    most = max(most, len(steps))
    seen += bool(steps)
if most > 1: problems.append(f"{most} git steps ran at once")
if seen == 0: problems.append("no git step was ever sampled")
head = os.popen(f"git --git-dir {work}/repos/app.git rev-parse --verify -q refs/heads/main").read().strip()
if not head: problems.append("the push did not reach the server")
if problems:
    sys.exit("\n".join(sorted(set(problems))))
print(f"{len(samples)} process samples, {seen} with a git step, never more than one at once; pushed {head[:12]}")
PY
