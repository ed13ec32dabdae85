#!/bin/bash
# On the bench (see run-unit.sh): the CU simulator on cu0, calibrated and
# looking into its field, then the program in its folder. The simulator's
# control socket and the display's address go into RUN_FOLDER, which the
# host shares, for scripts/unit. Without further arguments the program runs
# until the bench is ended (Ctrl-C); with them it runs SECONDS long, and
# then the frame buffer file is saved as a PNG picture by the converter.
#
# run-unit-inside.sh CU_SIM FIELD RUN_FOLDER [SECONDS FRAME_BUFFER CONVERTER PICTURE]
set -euo pipefail
cu_sim=$1 field=$2 run=$3

"$cu_sim" --control "$run/cu_sim.sock" --unit "$(</sys/class/net/eth0/address)" \
    --run "$field" &
printf '%s\n%s\n' "${DISPLAY:-}" "${XAUTHORITY:-}" >"$run/display"
cd /root/mon1
if (($# == 3)); then
    ./yrb_unit
    exit
fi
seconds=$4 frame_buffer=$5 converter=$6 picture=$7
./yrb_unit &
sleep "$seconds"
"$converter" "$frame_buffer" "$picture"
