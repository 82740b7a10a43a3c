#!/bin/sh
# Rewrites the levels' workbooks from their CSV sheets: each level's lumps.xml (each lump level's label and
# picture) and petspawns.xml (its wild animals' spawn types).
# Usage: tools/tablesrc/levels/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
src=tools/tablesrc/levels
mkdir -p "$assets/levels/grass" "$assets/levels/tropics"
"$build/tools/xlsxml" --every-cell "$assets/levels/grass/lumps.xml" lumps=$src/grass/lumps.csv
"$build/tools/xlsxml" --every-cell "$assets/levels/grass/petspawns.xml" spawns=$src/grass/petspawns.csv
"$build/tools/xlsxml" --every-cell "$assets/levels/tropics/petspawns.xml" spawns=$src/tropics/petspawns.csv
"$build/tools/xlsxml" --every-cell "$assets/levels/tropics/lumps.xml" lumps=$src/tropics/lumps.csv
