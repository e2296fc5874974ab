#!/usr/bin/env bash
# A token stored, then the keyring locked: the settings panel says that the token can't be read
# and that a typed one is not saved. Runs in a test session of its own, whose keyring it locks.
set -euo pipefail
harness=$1
session=$2
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "${QUILL_OWN_SESSION:-}" != 1 ]; then
    QUILL_OWN_SESSION=1 exec "$session" bash "$0" "$@"
fi
run() { bash "$dir/../project-panel/run.sh" "$harness" "$@"; }
run "$dir/token-store.js" --timeout 60
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
run "$dir/token-unreadable.js" --timeout 90 --pick "$dir/../project-panel/fixtures/folders/alpha"
