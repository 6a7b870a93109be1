#!/usr/bin/env bash
# web-serve.sh start|stop|status
#
# Serves the web build (WEB_BUILD, default build-web: tessara.html and its files) and the game's
# own server on one loopback origin, http://127.0.0.1:WEB_PORT/ (8095): nginx sends the page's
# files and passes the server's paths (/tessara/, /healthz, ...) to a tessara-server on
# WEB_SERVER_PORT (18095) with content/ published into its own database. The page is sent with
# the cross-origin isolation headers (COOP/COEP) that a build with threads needs to start.
# Everything lives in WEB_BUILD/serve; "stop" ends what "start" started, by the ids it wrote.
#
# The server's receipt key comes from TESSARA_RECEIPT_KEY, else the game's own settings.
set -euo pipefail
cd "$(dirname "$0")/.."
NAME=web-serve
. scripts/serve-common.sh

BUILD=${BUILD:-build}
WEB=$(realpath -m "${WEB_BUILD:-build-web}")
DIR=$WEB/serve
SERVER=$(realpath -m "${SERVER:-$BUILD/bin/tessara-server}")
PORT=${WEB_PORT:-8095}
SERVER_PORT=${WEB_SERVER_PORT:-18095}

die() { echo "web-serve: $*" >&2; exit 1; }

write_nginx_conf() {
  local user=""
  mkdir -p "$DIR/nginx-temp"
  if [ "$(id -u)" -eq 0 ]; then user="user nobody nogroup;"; chown nobody "$DIR/nginx-temp"; fi
  cat > "$DIR/nginx.conf" <<EOF
# Made by scripts/web-serve.sh.
$user
worker_processes 1;
pid $DIR/nginx.pid;
error_log $DIR/nginx-error.log warn;
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  client_body_temp_path $DIR/nginx-temp/body;
  proxy_temp_path $DIR/nginx-temp/proxy;
  fastcgi_temp_path $DIR/nginx-temp/fastcgi;
  uwsgi_temp_path $DIR/nginx-temp/uwsgi;
  scgi_temp_path $DIR/nginx-temp/scgi;
  client_max_body_size 256k;

  gzip on;
  gzip_comp_level 6;
  gzip_types application/wasm application/javascript application/octet-stream application/json text/css;

  server {
    listen 127.0.0.1:$PORT;
    root $WEB;
    # Cross-origin isolation: without it a page with threads has no shared memory and stops.
    add_header Cross-Origin-Opener-Policy same-origin always;
    add_header Cross-Origin-Embedder-Policy require-corp always;
    add_header Cross-Origin-Resource-Policy same-origin always;
    add_header Cache-Control no-cache always;

    location = / { return 302 /tessara.html; }
    # The page and its files only; nothing else of the build folder is served.
    location ~ ^/tessara(\.html|\.js|\.wasm|\.data|\.worker\.js)\$ { try_files \$uri =404; }
    location ~ ^/(tessara/|index\.php\$|plover_xpm/|common/|json/|admin/|healthz\$) {
      proxy_pass http://127.0.0.1:$SERVER_PORT;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$host;
      proxy_connect_timeout 1s;
      proxy_read_timeout 30s;
    }
    location / { return 404; }
  }
}
EOF
}

start() {
  [ -f "$WEB/tessara.html" ] || die "$WEB/tessara.html is missing (make web)"
  [ -x "$SERVER" ] || die "$SERVER is missing (make build)"
  command -v nginx > /dev/null || die "nginx is missing (run scripts/setup.sh)"
  mkdir -p "$DIR"
  if ! alive "$DIR/server.pid" tessara-server; then
    "$SERVER" publish content --db "$DIR/server.sqlite" > "$DIR/publish.log" 2>&1 \
      || die "publishing content failed (see $DIR/publish.log)"
    TESSARA_RECEIPT_KEY=$(receipt_key) nohup "$SERVER" --db "$DIR/server.sqlite" --host 127.0.0.1 \
      --port "$SERVER_PORT" --no-access-log >> "$DIR/server.log" 2>&1 &
    echo $! > "$DIR/server.pid"
  fi
  wait_for "http://127.0.0.1:$SERVER_PORT/healthz" 10 "logs in $DIR" || exit 1
  write_nginx_conf
  if alive "$DIR/nginx.pid" nginx; then
    nginx -e "$DIR/nginx-error.log" -c "$DIR/nginx.conf" -p "$DIR" -s reload
  else
    nginx -e "$DIR/nginx-error.log" -c "$DIR/nginx.conf" -p "$DIR"
  fi
  wait_for "http://127.0.0.1:$PORT/healthz" 10 "logs in $DIR" || exit 1
  echo "web-serve: http://127.0.0.1:$PORT/tessara.html (game server at http://127.0.0.1:$PORT/tessara/);" \
    "stop with make web-serve-stop"
}

stop() {
  local i
  if alive "$DIR/nginx.pid" nginx; then
    nginx -e "$DIR/nginx-error.log" -c "$DIR/nginx.conf" -p "$DIR" -s quit || true
    for i in $(seq 1 50); do alive "$DIR/nginx.pid" nginx || break; sleep 0.1; done
  fi
  if alive "$DIR/server.pid" tessara-server; then
    kill "$(cat "$DIR/server.pid")"
    for i in $(seq 1 50); do alive "$DIR/server.pid" tessara-server || break; sleep 0.1; done
  fi
  rm -f "$DIR/server.pid" "$DIR/nginx.pid"
  echo "web-serve: stopped"
}

status() {
  alive "$DIR/nginx.pid" nginx && echo "page: http://127.0.0.1:$PORT/tessara.html" || echo "page: not served"
  alive "$DIR/server.pid" tessara-server && echo "game server: running on $SERVER_PORT" || echo "game server: stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "usage: web-serve.sh start|stop|status" >&2; exit 2 ;;
esac
