#!/bin/bash
# On the bench (see start-up-times.sh): the CU simulator in its field, then
# the program on SDL's dummy display, timed from the CU's journal and the
# stand-in tools' times ($BENCH_STATE/times).
#
# The start screen opens a fixed time before its first connection attempt
# (the CU's first command of all), and closes no sooner than a fixed time
# after it opened; the main menu is up once the hand grip is first polled
# (command 93). The journal is read every few milliseconds, which is as
# fine as the times get.
#
# start-up-times-inside.sh CU_SIM FIELD
set -euo pipefail
cu_sim=$1 field=$2
socket=$BENCH_STATE/cu_sim.sock

# The start screen's timers (src/app/start_screen.cpp), seconds.
CONNECT_PERIOD=1.0
MIN_TIME=2.0
GOAL=0.5
LIMIT=60

"$cu_sim" --control "$socket" --unit "$(</sys/class/net/eth0/address)" --run "$field" &
until "$cu_sim" --ask "$socket" ping >/dev/null 2>&1; do
    sleep 0.05
done

: >"$BENCH_STATE/times"
cd /root/mon1
start=$EPOCHREALTIME
SDL_VIDEODRIVER=dummy ./yrb_unit >/dev/null &
unit=$!

# The first time each code shows in the CU's journal.
connected='' menu=''
while [[ -z $menu ]]; do
    codes=$("$cu_sim" --ask "$socket" journal | awk 'NR > 1 { print $2 }')
    now=$EPOCHREALTIME
    if [[ -z $connected && -n $codes ]]; then
        connected=$now
    fi
    if grep -qx 93 <<<"$codes"; then
        menu=$now
    fi
    if awk -v a="$start" -v b="$now" -v l="$LIMIT" 'BEGIN { exit !(b - a > l) }'; then
        echo "  no main menu within $LIMIT s" >&2
        kill "$unit"
        exit 1
    fi
    sleep 0.01
done
kill "$unit"

awk -v start="$start" -v connected="$connected" -v menu="$menu" -v period="$CONNECT_PERIOD" \
    -v least="$MIN_TIME" -v goal="$GOAL" '
    # Tool time inside [from, to), and the calls it took.
    { tool[NR] = $1; from[NR] = $2; to[NR] = $3 }
    function tools(a, b,    i, sum) {
        calls = 0
        for (i = 1; i <= NR; ++i)
            if (from[i] >= a && to[i] <= b) {
                sum += to[i] - from[i]
                ++calls
            }
        return sum
    }
    function ms(s) { return sprintf("%5.0f ms", s * 1000) }
    END {
        screen = connected - period
        before = tools(start, screen); before_calls = calls
        own = screen - start - before
        after = tools(screen, menu); after_calls = calls
        printf "  start screen after %s: the program %s, the tools %s (%d calls)\n",
            ms(screen - start), ms(own), ms(before), before_calls
        printf "  main menu after    %s: the start screen %s (its timers %s), the tools %s (%d calls)\n",
            ms(menu - start), ms(menu - screen), ms(least), ms(after), after_calls
        met = own < goal
        printf "  the program'\''s own work to the start screen under %s: %s\n", ms(goal),
            met ? "met" : "missed"
        exit !met
    }' "$BENCH_STATE/times"
