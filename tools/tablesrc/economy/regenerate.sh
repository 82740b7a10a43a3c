#!/bin/sh
# Rewrites config/economy.xml (items, trees, recipes, dig loot) from its CSV sheets, every cell written.
# Usage: tools/tablesrc/economy/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
src=tools/tablesrc/economy
mkdir -p "$assets/config"
"$build/tools/xlsxml" --every-cell "$assets/config/economy.xml" items=$src/items.csv trees=$src/trees.csv \
    recipes=$src/recipes.csv digloot=$src/digloot.csv
