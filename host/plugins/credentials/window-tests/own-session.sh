# Sourced first by a script run as SCRIPT HARNESS DIR SESSION: the script runs again inside SESSION
# (a fresh test session, so a keyring of its own that no other test sees), with harness and here set.
harness=$1
here=$2
if [ "${QUILL_TOKEN_INSIDE:-}" != 1 ]; then
    QUILL_TOKEN_INSIDE=1 exec "$3" bash "$0" "$@"
fi
