#!/bin/bash
# Lays out the simulated unit in the fresh namespaces sim/bench made, then
# runs the command. Runs as the first process of the bench's process
# namespace: when it ends, everything on the bench ends.
#
# bench_inside.sh --cwd FOLDER [--keep PATH]... [--data FOLDER]
#                 [--program FILE] [--save-journal FILE] -- COMMAND...
set -euo pipefail
[[ -n ${BENCH_TRACE:-} ]] && PS4="+ \$EPOCHREALTIME " && set -x
BENCH_TOOL=bench
. "${BASH_SOURCE[0]%/*}/standin.sh"
sim=$(cd "${BASH_SOURCE[0]%/*}/.." && pwd -P)

cwd=/ data='' program='' save_journal='' kept=()
while (($#)); do
    case $1 in
    --cwd) cwd=$2 ;;
    --keep) kept+=("$2") ;;
    --data) data=$2 ;;
    --program) program=$2 ;;
    --save-journal) save_journal=$2 ;;
    --) shift; break ;;
    esac
    shift 2
done

set -E
trap 'echo "bench: setting up the unit failed at line $LINENO" >&2; exit 125' ERR

# Folders the bench lays a tmpfs over would hide the build tree, the data
# or the working folder when they lie below; each is held open here and
# bound back in its place afterwards.
kept_fd=()
for path in "${kept[@]}"; do
    exec {fd}<"$path"
    kept_fd+=("$fd")
done

lay_over()
{
    local folder=$1 mode=$2 i path
    command -p mount -t tmpfs -o "mode=$mode" bench "$folder"
    for i in "${!kept[@]}"; do
        path=${kept[i]}
        [[ $path == "$folder"/* ]] || continue
        if [[ -d /proc/self/fd/${kept_fd[i]} ]]; then
            mkdir -p -- "$path"
        else
            mkdir -p -- "${path%/*}"
            : >"$path"
        fi
        command -p mount -c --bind "/proc/self/fd/${kept_fd[i]}" "$path"
    done
}

# The bench's own state: journal, scripted results, disks.
lay_over /run 0755
export BENCH_STATE=/run/bench
mkdir -p "$BENCH_STATE"/{calls,types,disks}
: >"$BENCH_STATE/journal"
: >"$BENCH_STATE/script"

# The network namespace's own view of its interfaces.
command -p mount -t sysfs sysfs /sys

# A private /dev: the harmless host devices, ptys of its own, and plain
# files for the unit's block devices, so a redirect onto a device lands on
# the bench. The GPS ports are links a test points at its pty; unplugged
# they lead nowhere.
exec {host_dev}</dev
lay_over /dev 0755
for node in null zero full random urandom tty; do
    : >"/dev/$node"
    command -p mount -c --bind "/proc/self/fd/$host_dev/$node" "/dev/$node"
done
exec {host_dev}<&-
mkdir /dev/pts /dev/shm
command -p mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
ln -s pts/ptmx /dev/ptmx
command -p mount -t tmpfs -o mode=1777 shm /dev/shm
ln -s /proc/self/fd /dev/fd
ln -s fd/0 /dev/stdin
ln -s fd/1 /dev/stdout
ln -s fd/2 /dev/stderr
for name in "${BENCH_DEVICES[@]}"; do
    : >"/dev/$name"
done
ln -s unplugged /dev/ttyUSB0
ln -s unplugged /dev/ttyUSB1

# The unit's disk comes formatted; no stick is plugged in. Mount points
# stay read-only and empty until a disk is mounted on them.
for name in hdc1 hdc2 hdc3 hdc4; do
    bench_disk_make "$name" ext2
done
lay_over /mnt 0755
for folder in hda1 hda2 hda3 hda4 usb; do
    mkdir "/mnt/$folder"
    command -p mount -t tmpfs -o ro,mode=0755 unmounted "/mnt/$folder"
done

# The program folder: a copy of the data, so the program cannot change the
# source tree, and the program itself.
lay_over /root 0700
mkdir /root/mon1
command -p mount -t tmpfs -o mode=0755 mon1 /root/mon1
if [[ -n $data && -d $data ]]; then
    cp -R --preserve=mode,timestamps -- "$data"/. /root/mon1/
fi
if [[ -n $program ]]; then
    : >"/root/mon1/${program##*/}"
    command -p mount -c --bind "$program" "/root/mon1/${program##*/}"
fi

# The CU link: a veth pair whose unit end is "eth0"; the CU side is "cu0"
# in the same namespace. No IPv6, so the link carries only what the unit
# and the CU send.
command -p ip link set lo up
command -p ip link add eth0 address 02:00:00:00:00:01 type veth peer name cu0 address 02:00:00:00:00:02
for link in eth0 cu0; do
    echo 1 >"/proc/sys/net/ipv6/conf/$link/disable_ipv6" 2>/dev/null || true
    command -p ip link set "$link" up
done

for fd in "${kept_fd[@]}"; do
    exec {fd}<&-
done
trap - ERR
set +eu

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
