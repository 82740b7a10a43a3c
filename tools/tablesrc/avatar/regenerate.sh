#!/bin/sh
# Rewrites the avatar workbooks (palettes, named outfits and animation rates) from their CSV sheets.
# Usage: tools/tablesrc/avatar/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
mkdir -p "$assets/3d"
"$build/tools/xlsxml" "$assets/3d/palettes.xml" palettes=tools/tablesrc/avatar/palettes.csv
"$build/tools/xlsxml" "$assets/3d/outfits.xml" outfits=tools/tablesrc/avatar/outfits.csv
"$build/tools/xlsxml" "$assets/3d/animations.xml" animations=tools/tablesrc/avatar/animations.csv
