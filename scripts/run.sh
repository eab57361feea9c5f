#!/usr/bin/env bash
# Builds the program and starts it. Extra arguments go to the program
# (one argument: a record file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec "${BUILD_DIR:-build}/bin/ORPEX" "$@"
