#!/bin/bash
# Builds the release program and starts it on the simulated unit, in its
# program folder "/root/mon1/" laid out from the build's runtime folder, with
# the CU simulator on the far end of its cable.
#
# The window opens on the user's display when the bench can reach it: a
# local X server, whose socket in /tmp/.X11-unix the bench shares (its own
# network namespace hides abstract and TCP sockets, so a display forwarded
# over SSH is out of reach). Otherwise the program runs on a virtual display
# (xvfb-run) for RUN_SECONDS seconds (default 10), and the display's picture
# is saved as build/release/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/release
SCREENSHOT=$BUILD/screenshot.png

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DYRB_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target yrb_unit yrb_runtime cu_sim yrb_frame_buffer_png

program=$BUILD/src/yrb_unit
cu_sim=$PWD/$BUILD/sim/cu_sim/cu_sim
to_png=$PWD/$BUILD/sim/screenshot/yrb_frame_buffer_png
bench=(sim/bench --data "$BUILD/runtime/" --program "$program")

display_reachable()
{
    [[ ${DISPLAY:-} =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]] && [[ -S /tmp/.X11-unix/X${BASH_REMATCH[2]} ]]
}

if display_reachable; then
    # The bench lays its own /root, /mnt and /run over the host's: an
    # authority file there has to be kept visible.
    if [[ -z ${XAUTHORITY:-} && -f ${HOME:-/root}/.Xauthority ]]; then
        export XAUTHORITY=$HOME/.Xauthority
    fi
    keep=()
    if [[ -n ${XAUTHORITY:-} && $XAUTHORITY =~ ^/(root|mnt|run)/ ]]; then
        keep=(--keep "$XAUTHORITY")
    fi
    exec "${bench[@]}" "${keep[@]}" -- bash scripts/run-unit-inside.sh "$cu_sim"
fi

echo "make run: no display the bench can reach; running on a virtual display"
frame_buffers=$(mktemp -d /tmp/yrb-run.XXXXXX)
trap 'rm -rf -- "$frame_buffers"' EXIT
xvfb-run -a -s "-screen 0 640x480x24 -fbdir $frame_buffers -nolisten tcp" \
    "${bench[@]}" -- bash scripts/run-unit-inside.sh "$cu_sim" "${RUN_SECONDS:-10}" \
    "$frame_buffers/Xvfb_screen0" "$to_png" "$PWD/$SCREENSHOT"
echo "make run: the display after ${RUN_SECONDS:-10} s is in $SCREENSHOT"
