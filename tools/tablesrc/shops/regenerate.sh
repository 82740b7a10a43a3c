#!/bin/sh
# Rewrites the meadow's levels/grass/shops.xml (the four price lists, the general store and the seed shop) from its CSV sheets.
# Usage: tools/tablesrc/shops/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
src=tools/tablesrc/shops
mkdir -p "$assets/levels/grass"
"$build/tools/xlsxml" --every-cell "$assets/levels/grass/shops.xml" farmprices=$src/farmprices.csv \
    bagprices=$src/bagprices.csv waterprices=$src/waterprices.csv stableprices=$src/stableprices.csv \
    general=$src/general.csv seed=$src/seed.csv
