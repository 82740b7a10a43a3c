#!/bin/sh
# Rewrites the meadow's levels/grass/lumps.xml (each lump level's label and picture) from its CSV sheet.
# Usage: tools/tablesrc/levels/grass/regenerate.sh [build folder]   (run from the repository root)
set -e
build=${1:-build}
"$build/tools/xlsxml" --every-cell assets/levels/grass/lumps.xml lumps=tools/tablesrc/levels/grass/lumps.csv
