#!/usr/bin/env bash
# No Secret Service at all (a session bus of its own that can start no service): the settings
# panel says that the token can't be read and that a typed one is not saved.
set -euo pipefail
harness=$1
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec dbus-run-session --config-file="$dir/bare-session-bus.conf" -- \
    bash "$dir/../project-panel/run.sh" "$harness" "$dir/token-unreadable.js" --timeout 90 \
    --pick "$dir/../project-panel/fixtures/folders/alpha"
