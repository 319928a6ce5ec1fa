#!/usr/bin/env bash
# The longest stall of the window's thread (a 5 ms heartbeat's longest gap)
# while it lists, reads and shows large collections: 12 levels of
# 2048 x 2048 (48 MB), 64 MiB of 2.3 million tiny levels; and the time to
# the window's event loop with 20 such collections on the command line;
# and during Make calculator files of 256 collections of 64 KB (calcwrap of
# the build), and of the collections in CAISSON_MAKE_COLLECTIONS (a folder
# of .slc files, in split mode) when it is set.
# Usage: bench/window-stalls.sh [BUILD_DIR]   (default build; built first)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja -DCAISSON_BENCHMARKS=ON >/dev/null
cmake --build "$dir" --target stall_bench calcwrap >/dev/null
bin=$dir/converter/window/stall_bench
export QT_QPA_PLATFORM=offscreen
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$bin" generate "$data"

echo "== 12 levels of 2048 x 2048"
"$bin" select "$data/large-levels.slc"
echo "== 64 MiB of tiny levels"
"$bin" select "$data/tiny-levels.slc"
echo "== 20 collections of 64 MiB on the command line"
files=()
for i in $(seq -w 1 20); do
  ln -s "$data/tiny-levels.slc" "$data/tiny-$i.slc"
  files+=("$data/tiny-$i.slc")
done
"$bin" start "${files[@]}"

echo "== Make calculator files of 256 collections of 64 KB"
export PATH="$(cd "$dir" && pwd)/bin:$PATH"
mkdir "$data/out"
"$bin" make "$data/out" "$data"/make/*.slc
if [ -n "${CAISSON_MAKE_COLLECTIONS:-}" ]; then
  echo "== Make calculator files of $CAISSON_MAKE_COLLECTIONS, split"
  rm -rf "$data/out" && mkdir "$data/out"
  "$bin" make --split "$data/out" "$CAISSON_MAKE_COLLECTIONS"/*.slc
fi
