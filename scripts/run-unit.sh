#!/bin/bash
# Builds the release program and starts it on the simulated unit, in its
# program folder "/root/mon1/" laid out from the build's runtime folder, with
# the CU simulator on the far end of its cable. The unit starts as one in
# use: its disks as a clean shut-down left them, the CU calibrated, buried
# objects under the antenna (sim/cu_sim/calibrated_field.txt).
#
# The window opens on the user's display when the bench can reach it: a
# local X server, whose socket in /tmp/.X11-unix the bench shares (its own
# network namespace hides abstract and TCP sockets, so a display forwarded
# over SSH is out of reach). Otherwise the program runs on a virtual display
# (xvfb-run) until Ctrl-C, or for RUN_SECONDS seconds when that is set,
# after which the display's picture is saved as build/release/screenshot.png.
#
# While it runs, scripts/unit turns and pushes its knob, presses its hand
# grip and takes screenshots, through the run folder build/release/unit, a
# link to a folder in /tmp that the bench shares with the host.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/release
SCREENSHOT=$BUILD/screenshot.png
RUN_LINK=$BUILD/unit

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DYRB_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" \
    --target yrb_unit yrb_runtime cu_sim yrb_frame_buffer_png

program=$BUILD/src/yrb_unit
cu_sim=$PWD/$BUILD/sim/cu_sim/cu_sim
to_png=$PWD/$BUILD/sim/screenshot/yrb_frame_buffer_png
field=$PWD/sim/cu_sim/calibrated_field.txt
bench=(sim/bench --clean-shut-down --data "$BUILD/runtime/" --program "$program")

run=$(mktemp -d /tmp/yrb-unit.XXXXXX)
ln -sfn -- "$run" "$RUN_LINK"
trap 'rm -f -- "$RUN_LINK"; rm -rf -- "$run"' EXIT
inside=(bash scripts/run-unit-inside.sh "$cu_sim" "$field" "$run")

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
    echo "make run: the unit runs on $DISPLAY; Ctrl-C ends it"
    "${bench[@]}" "${keep[@]}" -- "${inside[@]}"
    exit
fi

xvfb=(xvfb-run -a -s "-screen 0 640x480x24 -fbdir $run -nolisten tcp")
if [[ -z ${RUN_SECONDS:-} ]]; then
    echo "make run: no display the bench can reach; the unit runs on a virtual display"
    echo "make run: scripts/unit steers it and takes screenshots; Ctrl-C ends it"
    "${xvfb[@]}" "${bench[@]}" -- "${inside[@]}"
    exit
fi
echo "make run: no display the bench can reach; running on a virtual display for $RUN_SECONDS s"
"${xvfb[@]}" "${bench[@]}" -- "${inside[@]}" \
    "$RUN_SECONDS" "$run/Xvfb_screen0" "$to_png" "$PWD/$SCREENSHOT"
echo "make run: the display after $RUN_SECONDS s is in $SCREENSHOT"
