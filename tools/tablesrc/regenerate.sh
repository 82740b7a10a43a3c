#!/bin/sh
# Rewrites every table the game reads (assets/**/*.xml workbooks) from its CSV sheets: runs each
# tools/tablesrc/*/regenerate.sh. Edit the sheets, not the tables; CI fails when the two differ.
# Usage: tools/tablesrc/regenerate.sh [build folder] [assets folder]   (make tables runs it)
set -e
build=$(realpath "${1:-build}")
assets=$(realpath -m "${2:-assets}")
cd "$(dirname "$0")/../.."
for script in tools/tablesrc/*/regenerate.sh; do
    sh "$script" "$build" "$assets"
done
