#!/bin/sh
# Installs the Debian packages the build, the tests and the simulated bench
# need, and those named as arguments, but only those that are missing. With
# DEPS_CHECK_ONLY set it installs nothing: it names what is missing and
# fails, as it does for a user other than root (the tests' make run, since
# a test installs nothing).
set -eu

# xdotool carries the keys of scripts/unit, and those of a run's shut-down,
# to the unit's display.
PACKAGES="build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev \
libsdl1.2-dev libsdl-sge-dev libjpeg-dev libpng-dev libtiff-dev libpcap-dev \
fonts-dejavu-core xvfb xdotool \
bash util-linux mount iproute2 tar gzip $*"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $p"
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ] && [ -z "${DEPS_CHECK_ONLY:-}" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends $missing
else
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y$missing" >&2
    exit 1
fi
