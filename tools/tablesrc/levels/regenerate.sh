#!/bin/sh
# Rewrites the island's levels/tropics/petspawns.xml (its wild animals' spawn types) and levels/tropics/lumps.xml
# (its lump pictures by lump level) from their CSV sheets.
# Usage: tools/tablesrc/levels/regenerate.sh [build folder]   (run from the repository root)
set -e
build=${1:-build}
src=tools/tablesrc/levels
"$build/tools/xlsxml" --every-cell assets/levels/tropics/petspawns.xml spawns=$src/tropics/petspawns.csv
"$build/tools/xlsxml" --every-cell assets/levels/tropics/lumps.xml lumps=$src/tropics/lumps.csv
