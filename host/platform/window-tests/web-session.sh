# Sourced by the window tests that take the main window elsewhere. Sets up, in a folder of its own
# ($work, removed on exit): an http server on 127.0.0.1 serving $work/site ($web is its address), a
# default handler for http and https of our own (as a throwaway home would name the user's browser)
# that records what it is asked to open, and a private X display, so the real pointer these tests
# use is over no other test's window. The caller fills $work/site before start_web_session.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/quill-web.XXXXXX")
server=
display=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; [ -n "$display" ] && kill "$display" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/site"
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/window-tests/local-web.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/private-display.sh"

start_web_session() {
    record_opened "$work" http https
    # The system's data folders stay: the network process needs their settings schemas.
    export XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data:/usr/share" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config"

    serve_folder "$work/site"

    start_private_display "$work" 1024x768x24 || exit 1
    display=$private_display
}
