#!/usr/bin/env bash
# Prints the tables of docs/sigma.md: builds the table tool in build/ (the test preset) and runs
# it. Usage: tests/stats/sigma_tables.sh [RUNS-A-CELL [SEED]] (1000 and 1 unless given).
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -d build ] || cmake --preset test >/dev/null
cmake --build --preset test --parallel 3 --target vfocus-sigma-tables >/dev/null
build/tests/vfocus-sigma-tables "${1:-1000}" "${2:-1}"
