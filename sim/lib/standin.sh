# Shared by the stand-in tools and sim/bench: the tool journal, scripted
# results and the unit's disks. Sourced, never run on its own. A test may
# call the tools hundreds of times, so they start no process they can do
# without: results come back in variables rather than through $(...).

BENCH_TOOL=${BENCH_TOOL:-${0##*/}}

# The unit's block devices: the disk's four partitions, the USB stick in
# any of the slots the stick mount tries, and the CD drive.
BENCH_DEVICES=(hdc1 hdc2 hdc3 hdc4 sda1 sdb1 sdc1 sdd1 sde1 sdf1 scd0)

# The bench's set-up program (sim/lib/bench_setup.cpp), which sim/bench
# builds beside the build trees.
BENCH_SETUP=${BASH_SOURCE[0]%/lib/*}/../build/sim_bench/bench_setup

bench_fail()
{
    printf '%s: %s\n' "$BENCH_TOOL" "$1" >&2
    exit "${2:-1}"
}

# Outside the bench a tool would mount, format or kill on the host, so it
# refuses unless the bench's state is there, the process is in a user
# namespace of its own (in the first one every uid maps to itself) and the
# first process of its process namespace is the bench's set-up.
bench_require_inside()
{
    local inside outside count first=()
    read -r inside outside count </proc/self/uid_map
    mapfile -d '' first 2>/dev/null </proc/1/cmdline
    if [[ -z ${BENCH_STATE:-} || ! -f $BENCH_STATE/journal || $count == 4294967295 ||
        "${first[*]}" != *bench_inside.sh* ]]; then
        bench_fail "not on the simulated unit (run the command through sim/bench)" 125
    fi
}

# bench_quote VARIABLE ARGUMENT sets VARIABLE to the argument as the journal
# shows it: as it is when it holds only plain characters, otherwise quoted
# the way the shell would read it back.
bench_quote()
{
    local arg=$2
    if [[ $arg =~ ^[A-Za-z0-9_@%+=:,./-]+$ ]]; then
        printf -v "$1" '%s' "$arg"
    elif [[ $arg == *[[:cntrl:]]* ]]; then
        printf -v "$1" '%q' "$arg"
    else
        printf -v "$1" "'%s'" "${arg//\'/\'\\\'\'}"
    fi
}

# When the tool started and ended, in seconds of the clock ($EPOCHREALTIME),
# a line "TOOL START END" in $BENCH_STATE/times, for the start-up timing
# (scripts/start-up-times.sh).
bench_note_time()
{
    printf '%s %s %s\n' "$BENCH_TOOL" "$BENCH_STARTED" "$EPOCHREALTIME" >>"$BENCH_STATE/times"
}

# Every tool starts here: it records its command line, counts the call and,
# when the script names this call, ends with the scripted status without
# acting. The lock is held until the tool ends, so calls from several
# threads act one after the other.
bench_begin()
{
    BENCH_STARTED=$EPOCHREALTIME
    bench_require_inside
    trap bench_note_time EXIT
    exec {BENCH_LOCK}>>"$BENCH_STATE/lock"
    flock "$BENCH_LOCK"

    local line=$BENCH_TOOL arg quoted
    for arg; do
        bench_quote quoted "$arg"
        line+=" $quoted"
    done
    printf '%s\n' "$line" >>"$BENCH_STATE/journal"

    local count_file=$BENCH_STATE/calls/$BENCH_TOOL call=0
    [[ -f $count_file ]] && read -r call <"$count_file"
    call=$((call + 1))
    echo "$call" >"$count_file"

    local tool which status
    while read -r tool which status _; do
        [[ $tool == "$BENCH_TOOL" && ($which == "$call" || $which == '*') ]] || continue
        [[ $status =~ ^[0-9]+$ ]] || bench_fail "unreadable line in $BENCH_STATE/script: $tool $which $status" 125
        if ((status != 0)); then
            printf '%s: failing as scripted (call %s, status %s)\n' "$BENCH_TOOL" "$call" "$status" >&2
        fi
        exit "$status"
    done <"$BENCH_STATE/script"
}

# The disk name of a device path ("/dev/hdc1" gives "hdc1"), or failure
# when the path is not one of the unit's block devices.
bench_disk_of()
{
    local name=${1#/dev/} known
    [[ $1 == /dev/* ]] || return 1
    for known in "${BENCH_DEVICES[@]}"; do
        if [[ $name == "$known" ]]; then
            printf '%s' "$name"
            return 0
        fi
    done
    return 1
}

# The file-system type a freshly made disk gets by its kind.
bench_default_type()
{
    case $1 in
    hdc*) echo ext2 ;;
    scd*) echo iso9660 ;;
    *) echo vfat ;;
    esac
}

# A fresh, empty file system of the type on the disk: the disk's own tmpfs in
# the bench's state (sim/lib/bench_setup.cpp makes it).
bench_disk_make()
{
    "$BENCH_SETUP" --make-disk "$1" "$2"
}

bench_disk_exists()
{
    [[ -f $BENCH_STATE/types/$1 ]]
}

bench_disk_type()
{
    local type
    read -r type <"$BENCH_STATE/types/$1" && printf '%s\n' "$type"
}

# What a shell redirect or a copy wrote onto the device file, not yet taken
# up by a mount: an image of the partition's files or something else.
bench_disk_has_raw_data()
{
    [[ -s /dev/$1 ]]
}

# A packed image is an uncompressed tar archive of the partition's files
# (what "zcat" of a packed system image leaves on the device).
bench_disk_raw_is_image()
{
    [[ $(dd if="/dev/$1" bs=1 skip=257 count=5 status=none 2>/dev/null) == ustar ]] &&
        tar -tf "/dev/$1" >/dev/null 2>&1
}

# Makes the disk from the image on its device file, which is then empty
# again: from here on the disk's folder holds its files.
bench_disk_take_image()
{
    local name=$1
    bench_disk_make "$name" "$(bench_default_type "$name")"
    tar -xf "/dev/$name" -C "$BENCH_STATE/disks/$name" --no-same-owner || return 1
    : >"/dev/$name"
}

# Mount tables write blanks, tabs, newlines and backslashes as octal
# escapes; both functions set the variable named first.
bench_mount_escape()
{
    local text=${2//\\/\\134}
    text=${text// /\\040}
    text=${text//$'\t'/\\011}
    printf -v "$1" '%s' "${text//$'\n'/\\012}"
}

bench_mount_unescape()
{
    local text=${2//\\040/ }
    text=${text//\\011/$'\t'}
    text=${text//\\012/$'\n'}
    printf -v "$1" '%s' "${text//\\134/\\}"
}

# The disk whose files show in a folder, if a bench disk is mounted there:
# the source of the topmost mount on the folder.
bench_disk_mounted_on()
{
    local wanted source target rest top=''
    bench_mount_escape wanted "$1"
    while read -r source target rest; do
        [[ $target == "$wanted" ]] && top=$source
    done </proc/self/mounts
    [[ -n $top ]] && bench_disk_of "$top"
}

# The folder a disk is mounted on, if any (its own tmpfs does not count).
bench_mount_point_of()
{
    local name=$1 source target rest path
    while read -r source target rest; do
        [[ $source == "/dev/$name" ]] || continue
        bench_mount_unescape path "$target"
        if [[ $path != "$BENCH_STATE/disks/$name" ]]; then
            printf '%s' "$path"
            return 0
        fi
    done </proc/self/mounts
    return 1
}
