#!/usr/bin/env bash
# Builds the system and starts its most complete program.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
build/bin/zoregsvr build/bin/libKestrum.so
