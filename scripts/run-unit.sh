#!/bin/sh
# Starts the unit on the simulated bench.
set -eu
echo "The display-unit program is not built yet: so far the foundation library"
echo "and its tests exist. Run 'make test' to build and test them."
exit 1
