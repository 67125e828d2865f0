#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUVEZIZ_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/launcher/Duveziz "$@"
