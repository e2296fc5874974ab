# Sourced by window tests that look at the host's web processes from outside.

# web_processes HOST_PID: the process ids of the host's web processes, the descendants named
# WebKitWebProcess (cut to 15 characters).
web_processes() {
    local pid
    for pid in $(ps -o pid= --ppid "$1"); do
        [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = WebKitWebProces ] && echo "$pid"
        web_processes "$pid"
    done
}
