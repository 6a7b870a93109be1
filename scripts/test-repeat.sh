#!/usr/bin/env bash
# Runs every test program of a build folder whole, twice over in a shuffled order, JOBS at a time;
# prints the output of each program that fails and exits non-zero if any did.
set -uo pipefail
bin="$1"
jobs="${2:-2}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
find "$bin" -maxdepth 1 -name 'test_*' -type f -perm -u+x | sort | xargs -P "$jobs" -I{} sh -c \
  '"$1" --gtest_repeat=2 --gtest_shuffle > "$2/$(basename "$1").log" 2>&1 || echo "$(basename "$1")" >> "$2/failed"' _ {} "$logs"
if [ -s "$logs/failed" ]; then
  while read -r name; do
    echo "=== $name failed with --gtest_repeat=2 --gtest_shuffle"
    grep -E "^\[  FAILED  \]|Failure|error" -A4 "$logs/$name.log" | head -80
  done < "$logs/failed"
  exit 1
fi
echo "every test program passed twice in a shuffled order"
