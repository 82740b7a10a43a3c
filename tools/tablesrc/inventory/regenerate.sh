#!/bin/sh
# Rewrites config/inventory.xml (the bag's slots and stack limit at each bag level) from its CSV sheet.
# Usage: tools/tablesrc/inventory/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
mkdir -p "$assets/config"
"$build/tools/xlsxml" "$assets/config/inventory.xml" bags=tools/tablesrc/inventory/bags.csv
