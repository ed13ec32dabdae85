#!/bin/bash
# Builds the release program and starts it on the simulated unit, in its
# program folder "/root/mon1/" laid out from the build's runtime folder, with
# the CU simulator on the far end of its cable (scripts/run-unit-inside.sh).
# The unit keeps its disks in build/release/disks between runs; without them
# (the first run, or after `make run-clean`) it starts as one in use: its
# disks as a clean shut-down left them. The CU is calibrated, buried objects
# lie under the antenna (sim/cu_sim/calibrated_field.txt).
#
# The window opens on the user's display when the bench can reach it: a
# local X server, whose socket in /tmp/.X11-unix the bench shares (its own
# network namespace hides abstract and TCP sockets, so a display forwarded
# over SSH is out of reach). Otherwise the program runs on a virtual display
# (Xvfb).
#
# The run ends when the unit is switched off (the CU simulator ends on the
# power-off), or on Ctrl-C, SIGTERM, SIGHUP or after RUN_SECONDS seconds when
# that is set: then the virtual display's picture is saved first, the unit is
# shut down as a quit request of its display does, and the display goes last.
# Either way the virtual display's last picture is in
# build/release/screenshot.png (a run on a local display leaves none, and
# removes an older run's), and the run ends with status 0 once the unit is
# switched off, whatever its output goes to (see below for the signals).
#
# While it runs, scripts/unit turns and pushes its knob, presses its hand
# grip, plugs a stick or a GPS receiver in and takes screenshots, through the
# run folder build/release/unit, a link to a folder in /tmp that the bench
# shares with the host.
#
# For the bench's host tests, RUN_BUILT names a build folder whose programs
# are taken as they are, nothing built, and RUN_KEEP the folder that keeps
# the disks, the run folder's link and the screenshot instead (both as
# absolute paths).
set -euo pipefail

# Copies its input to its output, and once the output has gone, on into
# nothing: no process of the run ever writes into a pipe whose reader is
# gone, which would end it. The signal that ended that reader (a tee beside
# make, hit by Ctrl-C or by a SIGTERM or SIGHUP to the whole job) is not the
# relay's.
relay()
{
    trap '' INT TERM HUP PIPE
    cat 2>/dev/null || cat >/dev/null
}

# Ctrl-C, SIGTERM and SIGHUP end the run in order, and this script once the
# run has ended. On a terminal (standard error's), job control makes the run
# a job of its own in the terminal's foreground: the run takes the
# interrupt, and make, which would die of it whatever its recipe did, never
# sees it. A shell of its own does the job control, since a shell that
# waits for its foreground job takes no signal until the job has ended.
# Elsewhere there is no foreground to hand over: the run stays in the
# process group that the interrupt reaches and takes it there. Whatever
# reaches this script, or make's process group, ends the watch the run
# keeps on it. Output that is no terminal goes through a relay, waited
# for, so that a file is whole when make run returns.
if [[ ${1:-} != --job ]]; then
    relays=()
    if [[ ! -t 1 ]]; then
        exec > >(relay)
        relays+=("$!")
    fi
    launch=()
    if [[ ! -t 2 ]]; then
        exec 2> >(relay >&2)
        relays+=("$!")
    else
        launch=(bash -c 'trap "" INT TERM HUP; set -m; "$@"; exit "$?"' job-control)
    fi
    tail --pid="$$" -f /dev/null </dev/null >/dev/null 2>&1 &
    watch=$!
    trap 'kill "$watch" 2>/dev/null || true' INT TERM HUP
    # A command run in the background ignores the interrupt; the run takes
    # the signals itself.
    launch+=(env "--default-signal=INT,QUIT,TERM,HUP" "$0" --job "$watch")
    "${launch[@]}" <&0 &
    job=$!
    # Not the wait builtin: a signal that interrupts it as a child ends (the
    # watch, which the signal ends as well) may leave that child's end
    # unrecorded, and a wait for it would never return.
    while kill -0 "$job" 2>/dev/null; do
        sleep 0.2 || true
    done
    status=0
    wait "$job" || status=$?
    kill "$watch" 2>/dev/null || true
    wait "$watch" || true
    exec >&- 2>&-
    for pid in "${relays[@]}"; do
        wait "$pid" || true
    done
    exit "$status"
fi
watch=${2:?}
cd "$(dirname "$0")/.."

BUILD=${RUN_BUILT:-build/release}
KEEP=${RUN_KEEP:-$BUILD}
SCREENSHOT=$KEEP/screenshot.png
RUN_LINK=$KEEP/unit
DISKS=$KEEP/disks

if [[ -z ${RUN_BUILT:-} ]]; then
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DYRB_BUILD_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" \
        --target yrb_unit yrb_runtime cu_sim gps_receiver yrb_frame_buffer_png
fi

program=$BUILD/src/yrb_unit
built=$(realpath -- "$BUILD")
cu_sim=$built/sim/cu_sim/cu_sim
gps_receiver=$built/sim/gps_receiver/gps_receiver
to_png=$built/sim/screenshot/yrb_frame_buffer_png
field=$PWD/sim/cu_sim/calibrated_field.txt
bench=(sim/bench --data "$BUILD/runtime/" --program "$program")
if [[ ! -d $DISKS ]]; then
    bench+=(--clean-shut-down)
fi
# An older run's picture would pass for this one's, and a run on a local
# display leaves none.
rm -f -- "$SCREENSHOT"

run=$(mktemp -d /tmp/yrb-unit.XXXXXX)
ln -sfn -- "$run" "$RUN_LINK"
watcher='' timer='' bench_pid=''
finish()
{
    local job
    # Whatever ended the script (its terminal hung up, say), it leaves
    # nothing of the run behind: the bench has a process group of its own. A
    # write to a terminal that has gone fails, and stops none of it.
    set +e
    if [[ -n $bench_pid ]] && kill -0 "$bench_pid" 2>/dev/null; then
        end_run
        wait "$bench_pid" || true
    fi
    for job in $watcher $timer; do
        kill -TERM "$job" 2>/dev/null || true
    done
    # A stick still plugged in when the unit went off comes back as well.
    if [[ -f $run/stick.tar && -f $run/stick-folder ]]; then
        tar -xf "$run/stick.tar" -C "$(<"$run/stick-folder")" || true
    fi
    rm -f -- "$RUN_LINK"
    rm -rf -- "$run"
}
trap finish EXIT
inside=(bash scripts/run-unit-inside.sh "$cu_sim" "$gps_receiver" "$field" "$run"
    "$(realpath -m -- "$DISKS")")

display_reachable()
{
    [[ ${DISPLAY:-} =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]] && [[ -S /tmp/.X11-unix/X${BASH_REMATCH[2]} ]]
}

# The command on a virtual display whose frame buffer file is kept in the
# run folder, the display ended once the command has. The X server takes
# the first display number whose lock it can create itself, so runs started
# together never share one, where a number chosen for it beforehand may
# have been taken meanwhile. Without -noreset the server resets once its
# first client leaves, and SDL's look at the display is such a client: the
# program's own connection right after it found the server resetting now
# and then.
on_virtual_display()
{
    local number server status=0
    mkfifo -- "$run/display-number"
    Xvfb -displayfd 3 -screen 0 640x480x24 -fbdir "$run" -nolisten tcp -noreset \
        3>"$run/display-number" 2>"$run/display.log" &
    server=$!
    if ! read -r number <"$run/display-number"; then
        cat -- "$run/display.log" >&2
        echo "make run: the virtual display did not start" >&2
        return 1
    fi
    env -u XAUTHORITY "DISPLAY=:$number" "$@" || status=$?
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" || true
    return "$status"
}

display=() keep=()
if display_reachable; then
    # The bench lays its own /root, /mnt and /run over the host's: an
    # authority file there has to be kept visible.
    if [[ -z ${XAUTHORITY:-} && -f ${HOME:-/root}/.Xauthority ]]; then
        export XAUTHORITY=$HOME/.Xauthority
    fi
    if [[ -n ${XAUTHORITY:-} && $XAUTHORITY =~ ^/(root|mnt|run)/ ]]; then
        keep=(--keep "$XAUTHORITY")
    fi
    echo "make run: the unit runs on $DISPLAY; Ctrl-C ends it"
else
    display=(on_virtual_display)
    echo "make run: no display the bench can reach; the unit runs on a virtual display"
    echo "make run: scripts/unit steers it and takes screenshots; Ctrl-C ends it"
fi

# A virtual display's frame buffer file as a picture: the display's own
# while it shows the unit, or once it has gone, the copy the bench kept
# when the unit's power went.
saved=''
save_screenshot()
{
    if [[ -z $saved && -f $1 ]] && "$to_png" "$1" "$SCREENSHOT"; then
        saved=1
        # Into a terminal that has hung up, perhaps.
        echo "make run: the display is in $SCREENSHOT" || true
    fi
}

# The screenshot while the display still shows the unit, then the unit's
# shut-down; the bench ends once the CU has switched the unit off.
ending=''
end_run()
{
    [[ -z $ending ]] || return 0
    ending=1
    save_screenshot "$run/Xvfb_screen0"
    # The bench takes requests once its first steps are done.
    while [[ ! -p $run/requests ]] && kill -0 "$bench_pid" 2>/dev/null; do
        sleep 0.1
    done
    if kill -0 "$bench_pid" 2>/dev/null; then
        timeout 10 bash -c 'echo end >"$1"' end "$run/requests" || true
    fi
}

# A process group of its own, in the background: neither the terminal's
# interrupt nor a signal of this job reaches the display or the unit but
# through end_run. Not a session of its own: the scheduler gives each
# session a share of its own, and on a loaded machine it has been seen to
# leave a new session's share without the processor for minutes while the
# busy session that started it ran on.
set -m
"${display[@]}" "${bench[@]}" "${keep[@]}" -- "${inside[@]}" </dev/null &
bench_pid=$!
set +m
trap end_run INT TERM HUP
# The run also ends in order once the watch on the script that started it
# has ended, and after RUN_SECONDS.
tail --pid="$watch" -f /dev/null &
watcher=$!
if [[ -n ${RUN_SECONDS:-} ]]; then
    sleep "$RUN_SECONDS" &
    timer=$!
fi

while :; do
    ended=''
    wait -n -p ended && status=0 || status=$?
    if [[ ${ended:-} == "$bench_pid" ]]; then
        break
    elif [[ -n ${ended:-} ]]; then
        end_run
    fi
done
save_screenshot "$run/Xvfb_screen0.last"
exit "$status"
