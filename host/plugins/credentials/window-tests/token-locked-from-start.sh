#!/usr/bin/env bash
# A token stored, then the store started again without unlocking the keyring (as after a login
# that didn't unlock it): the read rejects with the locked text instead of answering "no token".
# Runs in a test session of its own, whose keyring daemon it replaces.
set -euo pipefail
source "$2/own-session.sh"
"$harness" "$here/token-first.js" --timeout 60

owner_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null | awk '/uint32/ { print $2 }'
}
first=$(owner_pid)
[ -n "$first" ] || { echo "no Secret Service on the session bus" >&2; exit 1; }
kill "$first"
while kill -0 "$first" 2>/dev/null; do sleep 0.05; done
# No password on standard input: the login keyring stays locked.
gnome-keyring-daemon --foreground --components=secrets </dev/null >/dev/null 2>&1 &
keyring=$!
trap 'kill $keyring 2>/dev/null || true; wait $keyring 2>/dev/null || true' EXIT
for _ in $(seq 200); do
    [ "$(owner_pid)" = "$keyring" ] && break
    sleep 0.05
done
[ "$(owner_pid)" = "$keyring" ] || { echo "the keyring daemon did not start again" >&2; exit 1; }
"$harness" "$here/token-locked.js" --timeout 60
