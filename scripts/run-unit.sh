#!/bin/sh
# Builds the release program and starts it on the simulated unit, in its
# program folder "/root/mon1/" laid out from the build's runtime folder.
set -eu
cd "$(dirname "$0")/.."

PROGRAM=yrb_unit
BUILD=build/release

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DYRB_BUILD_TESTS=OFF >/dev/null
if ! grep -q "/$PROGRAM.dir\$" "$BUILD/CMakeFiles/TargetDirectories.txt"; then
    echo "The display-unit program does not exist yet: its libraries, the simulated"
    echo "unit (sim/bench) and the runtime files are built so far. Run 'make test'"
    echo "to build and test them, or 'sim/bench --help' to see the bench."
    exit 1
fi
cmake --build "$BUILD" --target "$PROGRAM" yrb_runtime
program=$(find "$BUILD" -type f -name "$PROGRAM" -perm -u+x | head -n 1)
exec sim/bench --data "$BUILD/runtime/" --program "$program" -- sh -c "cd /root/mon1 && exec ./$PROGRAM"
