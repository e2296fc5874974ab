#!/usr/bin/env bash
# Two runs against one throwaway keyring of their own (a fresh test session), so no other test's
# token is seen: the first finds none and writes one, the second reads it back and removes it.
set -euo pipefail
source "$2/own-session.sh"
"$harness" "$here/token-first.js" --timeout 60
"$harness" "$here/token-second.js" --timeout 60
