#!/bin/bash
# Times the unit's start-up on the bench, as `make run` starts it (a unit in
# use, the release build): from the program's start to its start screen and
# to the main menu, each split into the program's own work, the stand-in
# tools' runs and the start screen's fixed timers. The goal: the program's
# own work up to the start screen takes less than 0.5 s.
#
#   scripts/start-up-times.sh [RUNS]      (3 runs; JOBS as for make)
#
# Exits 1 when a run misses the goal.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/release
runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/start-up-times.sh [RUNS]" >&2; exit 2; }

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DYRB_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target yrb_unit yrb_runtime cu_sim >/dev/null

status=0
for ((run = 1; run <= runs; run++)); do
    echo "run $run:"
    sim/bench --clean-shut-down --data "$BUILD/runtime/" --program "$BUILD/src/yrb_unit" -- \
        bash scripts/start-up-times-inside.sh "$PWD/$BUILD/sim/cu_sim/cu_sim" \
        "$PWD/sim/cu_sim/calibrated_field.txt" || status=1
done
exit "$status"
