# Shared by scripts/cluster.sh and scripts/web-serve.sh (sourced, run from the repository root).
# The caller sets NAME, the prefix of its messages.

alive() {  # alive PIDFILE NAME: the process of the file is running and is NAME
  local pid
  [ -f "$1" ] || return 1
  pid=$(cat "$1" 2>/dev/null)
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q "$2"
}

wait_for() {  # wait_for URL SECONDS [HINT]: fails, saying so, when URL does not answer in time
  local i
  for i in $(seq 1 $(( $2 * 10 ))); do
    curl -fsS -o /dev/null --max-time 1 "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$NAME: no answer from $1${3:+ ($3)}" >&2
  return 1
}

receipt_key() {  # TESSARA_RECEIPT_KEY, else the game's own from its settings
  if [ -n "${TESSARA_RECEIPT_KEY:-}" ]; then echo "$TESSARA_RECEIPT_KEY"; return; fi
  sed -n 's/.*"store_receipt_key": *"\([^"]*\)".*/\1/p' resources/settings.json
}
