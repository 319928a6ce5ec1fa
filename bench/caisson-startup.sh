#!/usr/bin/env bash
# Start-up of the caisson window (offscreen) to an idle event loop, its peak
# memory, a full Make run through the window (256 collections of 64 KB), and
# the resident memory over 23 Make runs through one window.
# Usage: bench/caisson-startup.sh [BUILD_DIR]   (default build; built first)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build "$dir" >/dev/null
bin=$dir/converter/window/caisson-startup
export QT_QPA_PLATFORM=offscreen

echo "== whole process, start-up to an idle window and exit"
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 3 --runs 20 --shell=none "$bin"
else
  time "$bin"
fi

echo "== inside the process (5 runs)"
for _ in 1 2 3 4 5; do "$bin" --make; done

echo "== memory over many Make runs in one window"
"$bin" --makes 23
