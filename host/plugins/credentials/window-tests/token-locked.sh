#!/usr/bin/env bash
# With a token stored and the keyring then locked, the read rejects with a text instead of
# answering "no token". Runs in a test session of its own, whose keyring it locks.
set -euo pipefail
harness=$1
here=$2
session=$3
if [ "${QUILL_TOKEN_INSIDE:-}" != 1 ]; then
    QUILL_TOKEN_INSIDE=1 exec "$session" bash "$0" "$@"
fi
"$harness" "$here/token-first.js" --timeout 60
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
"$harness" "$here/token-locked.js" --timeout 60
