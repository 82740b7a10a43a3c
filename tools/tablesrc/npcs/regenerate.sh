#!/bin/sh
# Rewrites config/npcs.xml (the villagers, then the friendship levels) from its CSV sheets.
# Usage: tools/tablesrc/npcs/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
mkdir -p "$assets/config"
"$build/tools/xlsxml" "$assets/config/npcs.xml" npcs=tools/tablesrc/npcs/npcs.csv levels=tools/tablesrc/npcs/levels.csv
