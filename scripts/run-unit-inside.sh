#!/bin/bash
# On the bench (see run-unit.sh): the unit's disks as the last run left them
# in DISKS (when it holds any), the CU simulator on cu0, calibrated and
# looking into its field, then the program in its folder. The simulator's
# control socket, the display's address and the bench's request line go into
# RUN_FOLDER, which the host shares, for scripts/unit and run-unit.sh.
#
# The run ends as the unit's does: once the CU has switched the unit off
# (the simulator ends on the power-off, and the power is then cut), or when
# the program ended by itself. Asked to end (the request "end"), the unit is
# shut down first, as a quit request of its display does: the program
# releases its modules (the project disk unmounted, the clean shut-down
# marker left) and tells the CU to switch off; a key goes in now and then,
# since a quit request in the main menu waits for one. On the way out the
# disks are saved into DISKS, and a stick still plugged in is handed back.
#
# Requests, one line each on RUN_FOLDER/requests: "end", or "REPLY VERB ARG"
# whose answer, "ok" or "error TEXT", goes to the pipe RUN_FOLDER/REPLY:
#   stick in    the image RUN_FOLDER/stick.tar goes into the stick's slot
#   stick out   the stick's files into RUN_FOLDER/stick.tar, the slot empty
#   gps on      a GPS receiver sends RUN_FOLDER/gps.nmea into the GPS port
#   gps off     the GPS receiver unplugged
#
# run-unit-inside.sh CU_SIM GPS_RECEIVER FIELD RUN_FOLDER DISKS
set -uo pipefail
cu_sim=$1 gps_receiver=$2 field=$3 run=$4 disks=$5
. "${BASH_SOURCE[0]%/*}/../sim/lib/standin.sh"

# The unit's own disk; a stick goes into the first slot.
UNIT_DISKS=(hdc1 hdc2 hdc3 hdc4)
STICK=sda1
# How long a shut-down may take before the power is cut anyway.
SHUT_DOWN_SECONDS=30

restore_disks()
{
    local name
    [[ -d $disks ]] || return 0
    for name in "${UNIT_DISKS[@]}"; do
        cp -R --preserve=mode,timestamps -- "$disks/$name/." "$BENCH_STATE/disks/$name/"
        cp -- "$disks/types/$name" "$BENCH_STATE/types/$name"
    done
}

# Replaced whole, so that a run cut off while saving leaves the disks of
# the run before.
save_disks()
{
    local name new=$disks.new
    rm -rf -- "$new"
    mkdir -p -- "$new/types"
    for name in "${UNIT_DISKS[@]}"; do
        cp -R --preserve=mode,timestamps -- "$BENCH_STATE/disks/$name" "$new/$name"
        cp -- "$BENCH_STATE/types/$name" "$new/types/$name"
    done
    rm -rf -- "$disks"
    mv -- "$new" "$disks"
}

ask()
{
    "$cu_sim" --ask "$run/cu_sim.sock" "$@" >/dev/null 2>&1
}

stick_plugged()
{
    bench_disk_has_raw_data "$STICK" || bench_disk_exists "$STICK"
}

# The image written into the slot stays there until a mount takes it up as
# the stick's files (sim/tools/mount).
stick_in()
{
    if stick_plugged; then
        echo "error a stick is plugged in already (scripts/unit stick out)"
    elif cp -- "$run/stick.tar" "/dev/$STICK"; then
        echo ok
    else
        echo "error the stick could not be plugged in"
    fi
}

# The stick's files, as the image in the slot or as its disk, into
# RUN_FOLDER/stick.tar; the slot is empty afterwards.
unplug_stick()
{
    local folder=$BENCH_STATE/disks/$STICK
    if bench_disk_has_raw_data "$STICK"; then
        cp -- "/dev/$STICK" "$run/stick.tar" && : >"/dev/$STICK"
    else
        tar -cf "$run/stick.tar" -C "$folder" . && command -p umount -- "$folder" &&
            rmdir -- "$folder" && rm -f -- "$BENCH_STATE/types/$STICK"
    fi
}

stick_out()
{
    if ! stick_plugged; then
        echo "error no stick is plugged in"
    elif bench_mount_point_of "$STICK" >/dev/null; then
        echo "error the unit has the stick mounted; try again once it is done with it"
    elif unplug_stick; then
        echo ok
    else
        echo "error the stick could not be unplugged"
    fi
}

receiver=''
gps_off()
{
    [[ -n $receiver ]] || return 0
    kill -TERM "$receiver" 2>/dev/null
    wait "$receiver" 2>/dev/null
    receiver=''
}

gps_on()
{
    gps_off
    "$gps_receiver" "$run/gps.nmea" &
    receiver=$!
}

shutter=''
# A quit request, as the display gives one, and a key now and then (the
# hand grip's button 1, a shift on the display) for the main menu, which
# waits for one after it; past the time a shut-down takes, the power is cut.
shut_down()
{
    [[ -z $shutter ]] || return 0
    kill -TERM "$unit" 2>/dev/null
    (
        for ((i = 0; i < SHUT_DOWN_SECONDS; i++)); do
            sleep 1
            ask "button 1 click"
            xdotool key shift 2>/dev/null
        done
        echo "make run: the unit did not shut down; its power is cut" >&2
        kill -KILL "$unit" 2>/dev/null
    ) &
    shutter=$!
}

# The answer goes into the asker's pipe; an asker that went away meanwhile
# holds nothing up.
serve()
{
    local reply=$1 verb=$2 arg=$3 answer=ok
    case "$verb $arg" in
    "stick in") answer=$(stick_in) ;;
    "stick out") answer=$(stick_out) ;;
    "gps on") gps_on ;;
    "gps off") gps_off ;;
    *) answer="error unknown request: $verb $arg" ;;
    esac
    timeout 10 bash -c 'printf "%s\n" "$1" >"$2"' answer "$answer" "$run/$reply"
}

# One request line into RUN_FOLDER/request, in a process of its own that the
# loop below waits for beside the program and the CU.
next_request()
{
    local line
    IFS= read -r line <&"$requests" && printf '%s\n' "$line" >"$run/request"
}

restore_disks
"$cu_sim" --control "$run/cu_sim.sock" --unit "$(</sys/class/net/eth0/address)" \
    --run "$field" --quit-on-power-off &
cu=$!
printf '%s\n%s\n' "${DISPLAY:-}" "${XAUTHORITY:-}" >"$run/display"
mkfifo -- "$run/requests"
exec {requests}<>"$run/requests"
(cd /root/mon1 && exec ./yrb_unit) &
unit=$!
next_request &
reader=$!

status=0
while :; do
    ended=''
    # The shell's own notes on a job's end would read like a crash.
    wait -n -p ended 2>/dev/null
    code=$?
    if [[ ${ended:-} == "$reader" ]]; then
        read -r reply verb arg <"$run/request"
        if [[ $reply == end ]]; then
            shut_down
        elif [[ $reply =~ ^reply\.[0-9]+$ ]]; then
            serve "$reply" "${verb:-}" "${arg:-}"
        fi
        next_request &
        reader=$!
    elif [[ ${ended:-} == "$cu" ]]; then
        # The CU switched the unit off: the power goes. The virtual display
        # shows the unit's last picture until then, and removes its frame
        # buffer file as it ends: a copy is kept for run-unit.sh.
        if [[ -f $run/Xvfb_screen0 ]]; then
            cp -- "$run/Xvfb_screen0" "$run/Xvfb_screen0.last"
        fi
        kill -KILL "$unit" 2>/dev/null
        wait "$unit" 2>/dev/null
        break
    elif [[ ${ended:-} == "$unit" ]]; then
        # The program ended by itself (on an empty battery, or it failed),
        # or its power was cut after a shut-down that did not end.
        status=$code
        if [[ -n $shutter ]] && ((code == 128 + 15)); then
            # Asked to end before it could take a quit request.
            status=0
        elif ((code > 128)) && [[ -z $shutter ]]; then
            echo "make run: the program ended by signal $((code - 128))" >&2
        fi
        ask quit
        wait "$cu" 2>/dev/null
        break
    elif [[ ${ended:-} == "$receiver" ]]; then
        receiver=''
    fi
done

for job in "$reader" "$shutter"; do
    [[ -z $job ]] || kill -TERM "$job" 2>/dev/null
done
gps_off
if stick_plugged; then
    unplug_stick
fi
save_disks
exit "$status"
