#!/usr/bin/env bash
# With a token stored and the keyring then locked, the read rejects with a text instead of
# answering "no token". Runs in a test session of its own, whose keyring it locks.
set -euo pipefail
source "$2/own-session.sh"
"$harness" "$here/token-first.js" --timeout 60
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
"$harness" "$here/token-locked.js" --timeout 60
