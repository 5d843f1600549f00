#!/usr/bin/env bash
# Builds the standalone application (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release --parallel "$(nproc)" --target Quillon_Standalone
exec build/release/Quillon_artefacts/Release/Standalone/Quillon "$@"
