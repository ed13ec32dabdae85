#!/bin/bash
# On the bench (see run-unit.sh): the CU simulator on cu0, then the program
# in its folder. Without further arguments the program runs until the bench
# is ended (Ctrl-C); with them it runs SECONDS long, and then the frame
# buffer file is saved as a PNG picture by the converter.
#
# run-unit-inside.sh CU_SIM [SECONDS FRAME_BUFFER CONVERTER PICTURE]
set -euo pipefail
cu_sim=$1

"$cu_sim" --control "$BENCH_STATE/cu_sim.sock" --unit "$(</sys/class/net/eth0/address)" &
cd /root/mon1
if (($# == 1)); then
    ./yrb_unit
    exit
fi
seconds=$2 frame_buffer=$3 converter=$4 picture=$5
./yrb_unit &
sleep "$seconds"
"$converter" "$frame_buffer" "$picture"
