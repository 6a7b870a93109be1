#!/usr/bin/env bash
# cluster.sh start|stop|status|kill N|revive N
#
# A throwaway deployment of the game's server on loopback: a PostgreSQL cluster of its own, three
# tessara-server instances sharing its database, and nginx in front of them on one port. Everything
# lives in one folder (CLUSTER_DIR, default build/cluster) that "stop" removes again.
#
#   start     makes the folder, the database (with content/ published) and the settings, starts
#             the database, the instances and the proxy, and waits until each answers
#   stop      stops what start started (by the process ids it wrote) and removes the folder
#   status    shows which parts are running
#   kill N    SIGKILLs instance N (1-3), as a crash would; revive N starts it again
#
# Ports (loopback only): CLUSTER_PORT (proxy, 8090), CLUSTER_PG_PORT (55432), CLUSTER_INSTANCE_PORTS
# ("18091 18092 18093"). Secrets are made fresh per cluster and kept in files readable by the owner
# only: the database password, the admin token (CLUSTER_DIR/admin-token); the upload password and
# the receipt key come from TESSARA_UPLOAD_PASSWORD and TESSARA_RECEIPT_KEY, else the game's own.
# The proxy's limits per client address: CLUSTER_RATE requests a second (50) with a burst of
# CLUSTER_BURST (200), CLUSTER_CONNECTIONS requests in progress at once (64); a load test from one
# address raises them.
set -euo pipefail
cd "$(dirname "$0")/.."
NAME=cluster
. scripts/serve-common.sh

BUILD=${BUILD:-build}
DIR=$(realpath -m "${CLUSTER_DIR:-$BUILD/cluster}")
SERVER=$(realpath -m "${SERVER:-$BUILD/bin/tessara-server}")
PROXY_PORT=${CLUSTER_PORT:-8090}
PG_PORT=${CLUSTER_PG_PORT:-55432}
read -r -a PORTS <<< "${CLUSTER_INSTANCE_PORTS:-18091 18092 18093}"

pg_bin() {
  local v
  for v in $(ls /usr/lib/postgresql 2>/dev/null | sort -rn); do
    [ -x "/usr/lib/postgresql/$v/bin/initdb" ] && { echo "/usr/lib/postgresql/$v/bin"; return; }
  done
  echo "cluster: PostgreSQL's server programs are missing (run scripts/setup.sh)" >&2
  exit 1
}

# PostgreSQL refuses to run as root; it then runs as the packaged "postgres" account.
as_db() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

secret() { openssl rand -hex 24; }

write_settings() {  # write_settings N PORT: one instance's settings file
  local uri
  uri="postgresql://tessara:$(cat "$DIR/pg-password")@127.0.0.1:$PG_PORT/tessara"
  (umask 077; cat > "$DIR/instance-$1.json" <<EOF
{
  "db": "$uri",
  "host": "127.0.0.1",
  "port": $2,
  "trusted_proxy": "127.0.0.1",
  "admin_token": "$(cat "$DIR/admin-token")",
  "receipt_key": "$(receipt_key)"
}
EOF
  )
}

start_instance() {  # start_instance N
  local n=$1 port=${PORTS[$(( $1 - 1 ))]}
  alive "$DIR/instance-$n.pid" tessara-server && return 0
  nohup "$SERVER" --settings "$DIR/instance-$n.json" --no-access-log >> "$DIR/instance-$n.log" 2>&1 &
  echo $! > "$DIR/instance-$n.pid"
  wait_for "http://127.0.0.1:$port/healthz" 10
}

write_nginx_conf() {
  local servers="" p
  for p in "${PORTS[@]}"; do servers+="    server 127.0.0.1:$p max_fails=1 fail_timeout=2s;"$'\n'; done
  mkdir -p "$DIR/nginx-temp"
  local user=""
  if [ "$(id -u)" -eq 0 ]; then user="user nobody nogroup;"; chown nobody "$DIR/nginx-temp"; fi
  cat > "$DIR/nginx.conf" <<EOF
# Made by scripts/cluster.sh; see docs/server.md.
$user
worker_processes 2;
pid $DIR/nginx.pid;
error_log $DIR/nginx-error.log warn;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $DIR/nginx-temp/body;
  proxy_temp_path $DIR/nginx-temp/proxy;
  fastcgi_temp_path $DIR/nginx-temp/fastcgi;
  uwsgi_temp_path $DIR/nginx-temp/uwsgi;
  scgi_temp_path $DIR/nginx-temp/scgi;

  # Slow and silent clients stay here: a whole header must come within 5 s, the body without a
  # 5 s pause, and an instance sees a request only once it has arrived in full.
  client_header_timeout 5s;
  client_body_timeout 5s;
  send_timeout 10s;
  keepalive_timeout 15s;
  client_max_body_size 256k;
  client_body_buffer_size 256k;
  proxy_request_buffering on;

  # Per client address: requests in progress at once, and a request rate with a burst.
  limit_conn_zone \$binary_remote_addr zone=per_address:10m;
  limit_req_zone \$binary_remote_addr zone=request_rate:10m rate=${CLUSTER_RATE:-50}r/s;
  limit_conn_status 429;
  limit_req_status 429;

  upstream tessara {
$servers    keepalive 64;
    keepalive_requests 100000;
    keepalive_timeout 4s;  # below the instances' own 5 s, so a kept connection is never stale
  }

  server {
    listen 127.0.0.1:$PROXY_PORT;
    location ~ ^/(tessara/|index\.php\$|plover_xpm/|common/|json/|admin/) {
      limit_conn per_address ${CLUSTER_CONNECTIONS:-64};
      limit_req zone=request_rate burst=${CLUSTER_BURST:-200} nodelay;
      proxy_pass http://tessara;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$host;
      # The instances believe this header from 127.0.0.1 only (their trusted_proxy).
      proxy_set_header X-Forwarded-For \$remote_addr;
      proxy_connect_timeout 1s;
      proxy_read_timeout 30s;
      # A write is never sent twice: only a request no instance took is tried on the next.
      proxy_next_upstream error timeout;
    }
    location = /healthz { proxy_pass http://tessara; proxy_http_version 1.1; proxy_set_header Connection ""; }
  }
}
EOF
}

start() {
  [ -x "$SERVER" ] || { echo "cluster: $SERVER is missing (make build)" >&2; exit 1; }
  command -v nginx > /dev/null || { echo "cluster: nginx is missing (run scripts/setup.sh)" >&2; exit 1; }
  local bin
  bin=$(pg_bin)
  mkdir -p "$DIR"
  if [ ! -d "$DIR/pg" ]; then
    (umask 077; secret > "$DIR/pg-password"; secret > "$DIR/admin-token")
    mkdir -p "$DIR/pg"
    (umask 077; cp "$DIR/pg-password" "$DIR/pg/pwfile")
    if [ "$(id -u)" -eq 0 ]; then chown -R postgres "$DIR/pg"; fi
    as_db "$bin/initdb" -D "$DIR/pg/data" -U tessara --auth=scram-sha-256 \
      --pwfile="$DIR/pg/pwfile" > "$DIR/initdb.log" 2>&1
    rm -f "$DIR/pg/pwfile"
  fi
  if ! as_db "$bin/pg_ctl" -D "$DIR/pg/data" status > /dev/null 2>&1; then
    as_db "$bin/pg_ctl" -w -D "$DIR/pg/data" -l "$DIR/pg/server.log" \
      -o "-p $PG_PORT -c listen_addresses=127.0.0.1 -k $DIR/pg -c max_connections=300" start > /dev/null
  fi
  PGPASSWORD=$(cat "$DIR/pg-password") "$bin/psql" -h 127.0.0.1 -p "$PG_PORT" -U tessara -d postgres -tAc \
    "SELECT 1 FROM pg_database WHERE datname = 'tessara'" | grep -q 1 ||
    PGPASSWORD=$(cat "$DIR/pg-password") "$bin/createdb" -h 127.0.0.1 -p "$PG_PORT" -U tessara tessara
  local n
  for n in 1 2 3; do write_settings "$n" "${PORTS[$(( n - 1 ))]}"; done
  "$SERVER" publish content --settings "$DIR/instance-1.json" > "$DIR/publish.log"
  for n in 1 2 3; do start_instance "$n"; done
  write_nginx_conf
  if ! alive "$DIR/nginx.pid" nginx; then nginx -e "$DIR/nginx-error.log" -c "$DIR/nginx.conf" -p "$DIR"; fi
  wait_for "http://127.0.0.1:$PROXY_PORT/healthz" 10
  echo "cluster: http://127.0.0.1:$PROXY_PORT/tessara/ (instances on ${PORTS[*]}, PostgreSQL on $PG_PORT)"
  echo "cluster: admin token in $DIR/admin-token; stop with scripts/cluster.sh stop"
}

stop() {
  [ -d "$DIR" ] || return 0
  if alive "$DIR/nginx.pid" nginx; then
    nginx -e "$DIR/nginx-error.log" -c "$DIR/nginx.conf" -p "$DIR" -s quit || true
    local i
    for i in $(seq 1 50); do alive "$DIR/nginx.pid" nginx || break; sleep 0.1; done
  fi
  local n
  for n in 1 2 3; do
    if alive "$DIR/instance-$n.pid" tessara-server; then kill "$(cat "$DIR/instance-$n.pid")"; fi
  done
  if [ -d "$DIR/pg/data" ]; then as_db "$(pg_bin)/pg_ctl" -D "$DIR/pg/data" -m fast stop > /dev/null 2>&1 || true; fi
  for n in 1 2 3; do
    for i in $(seq 1 50); do alive "$DIR/instance-$n.pid" tessara-server || break; sleep 0.1; done
  done
  rm -rf "$DIR"
  echo "cluster: stopped and removed"
}

status() {
  local n
  alive "$DIR/nginx.pid" nginx && echo "proxy: running on $PROXY_PORT" || echo "proxy: stopped"
  for n in 1 2 3; do
    alive "$DIR/instance-$n.pid" tessara-server && echo "instance $n: running on ${PORTS[$(( n - 1 ))]}" ||
      echo "instance $n: stopped"
  done
  [ -d "$DIR/pg/data" ] && as_db "$(pg_bin)/pg_ctl" -D "$DIR/pg/data" status > /dev/null 2>&1 &&
    echo "database: running on $PG_PORT" || echo "database: stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  kill)
    [[ "${2:-}" =~ ^[123]$ ]] || { echo "usage: cluster.sh kill 1|2|3" >&2; exit 2; }
    alive "$DIR/instance-$2.pid" tessara-server && kill -KILL "$(cat "$DIR/instance-$2.pid")" ;;
  revive)
    [[ "${2:-}" =~ ^[123]$ ]] || { echo "usage: cluster.sh revive 1|2|3" >&2; exit 2; }
    start_instance "$2" ;;
  *) echo "usage: cluster.sh start|stop|status|kill N|revive N" >&2; exit 2 ;;
esac
