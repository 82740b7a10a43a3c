#!/bin/sh
# Rewrites the avatar workbooks (palettes and named outfits) from their CSV sheets.
# Usage: tools/tablesrc/avatar/regenerate.sh [build folder]   (run from the repository root)
set -e
build=${1:-build}
"$build/tools/xlsxml" assets/3d/palettes.xml palettes=tools/tablesrc/avatar/palettes.csv
"$build/tools/xlsxml" assets/3d/outfits.xml outfits=tools/tablesrc/avatar/outfits.csv
