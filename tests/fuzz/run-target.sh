#!/usr/bin/env bash
# run-target.sh TARGET SEEDS WORK SECONDS: fuzzes TARGET for SECONDS on a working copy of its
# seed corpus, with bounds on memory per input and time per input; then prints the totals. A
# SEEDS.dict beside the corpus is the target's dictionary; a SEEDS.options adds flags of its own.
set -euo pipefail
target=$1 seeds=$2 work=$3 seconds=$4
mkdir -p "$work"
cp -n "$seeds"/* "$work"/ 2>/dev/null || true
extra=()
[ -f "$seeds.dict" ] && extra+=(-dict="$seeds.dict")
[ -f "$seeds.options" ] && read -r -a more < "$seeds.options" && extra+=("${more[@]}")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd "$(dirname "$work")"
set +e
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
  -max_len=65536 "${extra[@]}" -print_final_stats=1 -artifact_prefix="$(dirname "$work")/" "$work" >"$log" 2>&1
rc=$?
set -e
if [ $rc -ne 0 ]; then
  tail -60 "$log"
  echo "$(basename "$target"): failed (exit $rc); the input is saved beside the corpus"
  exit 1
fi
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
echo "$(basename "$target"): $runs inputs in ${seconds} s ($((runs / (seconds > 0 ? seconds : 1))) per second), no failure"
