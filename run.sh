#!/usr/bin/env bash
# Builds the system, registers the server and starts the chart file viewer on the demo chart.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
build/bin/zoregsvr build/bin/libKestrum.so
cd build/bin
exec ./Quillet demo.zrd
