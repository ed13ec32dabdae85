#!/bin/bash
# Runs the command on the simulated unit that bench_setup laid out, as the
# first process of the bench's process namespace: when it ends, everything
# on the bench ends.
#
# bench_inside.sh --cwd FOLDER --save-journal FILE -- COMMAND...
[[ -n ${BENCH_TRACE:-} ]] && PS4="+ \$EPOCHREALTIME " && set -x
sim=${BASH_SOURCE[0]%/lib/*}

cwd=/ save_journal=''
while (($#)); do
    case $1 in
    --cwd) cwd=$2 ;;
    --save-journal) save_journal=$2 ;;
    --) shift; break ;;
    esac
    shift 2
done

export PATH="$sim/tools:$PATH" HOME=/root
cd -- "$cwd" 2>/dev/null || cd /
"$@"
status=$?
if [[ -f $BENCH_STATE/rebooted ]]; then
    echo "bench: the unit rebooted: $(<"$BENCH_STATE/rebooted")" >&2
    status=100
fi
if [[ -n $save_journal ]]; then
    cp -- "$BENCH_STATE/journal" "$save_journal"
fi
exit "$status"
