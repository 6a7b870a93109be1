#!/bin/sh
# Peak resident memory of the game on its home screen: a headless run of 300 frames with its own
# data folder, measured by /usr/bin/time -v. Budget: 150 MB.
#   bench/bench_memory.sh [path/to/tessara]
set -eu
bin=${1:-build/bin/tessara}
budget_kb=153600
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy /usr/bin/time -v "$bin" --headless --fast --frames 300 \
    --data-dir "$work/data" --screenshot "$work/home.png" 2>"$work/time.txt"
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.txt")
echo "peak resident memory on the home screen: $((peak_kb / 1024)) MB ($peak_kb kB), budget 150 MB," \
     "ratio $(awk "BEGIN { printf \"%.2f\", $peak_kb / $budget_kb }")"
[ "$peak_kb" -le "$budget_kb" ]
