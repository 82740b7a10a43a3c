#!/bin/sh
# Rewrites config/pets.xml (globals, level tables, befriend loot, then one sheet per species) from its CSV sheets.
# Usage: tools/tablesrc/pets/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
src=tools/tablesrc/pets
mkdir -p "$assets/config"
"$build/tools/xlsxml" "$assets/config/pets.xml" globals=$src/globals.csv levels=$src/levels.csv loot=$src/loot.csv \
    cat=$src/cat.csv owl=$src/owl.csv rabbit=$src/rabbit.csv
