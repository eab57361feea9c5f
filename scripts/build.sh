#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/
# (or only the targets named as arguments).
# ORPEX_WERROR=ON turns warnings in the project's own code into errors (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
# ccache keys on paths relative to the tree, so every checkout shares objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DORPEX_WERROR="${ORPEX_WERROR:-OFF}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
