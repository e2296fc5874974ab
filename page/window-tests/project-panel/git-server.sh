#!/usr/bin/env bash
# git-server.sh DIR: serves the bare repositories under DIR/repos over HTTP on 127.0.0.1 through
# git's own http-backend behind lighttpd, with basic authentication from DIR/users (user:password).
# Prints the port once the server answers; the server runs until killed (its pid in DIR/server.pid).
set -euo pipefail
dir=$1
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$dir/www"
cat > "$dir/lighttpd.conf" <<CONF
server.modules = ("mod_alias", "mod_auth", "mod_authn_file", "mod_cgi", "mod_setenv")
server.bind = "127.0.0.1"
server.port = $port
server.document-root = "$dir/www"
server.errorlog = "$dir/server-error.log"
alias.url = ("/git" => "/usr/lib/git-core/git-http-backend")
\$HTTP["url"] =~ "^/git" {
    cgi.assign = ("" => "")
    setenv.set-environment = ("GIT_PROJECT_ROOT" => "$dir/repos", "GIT_HTTP_EXPORT_ALL" => "1")
}
auth.backend = "plain"
auth.backend.plain.userfile = "$dir/users"
auth.require = ("/git" => ("method" => "basic", "realm" => "git", "require" => "valid-user"))
CONF
/usr/sbin/lighttpd -D -f "$dir/lighttpd.conf" &
echo $! > "$dir/server.pid"
for _ in $(seq 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; then
        echo "$port"
        exit 0
    fi
    sleep 0.05
done
echo "git-server: lighttpd did not start" >&2
exit 1
