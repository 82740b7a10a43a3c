#!/bin/sh
# Rewrites quests/quests.xml (each quest's note, name, progress medal and the quests it needs) from its CSV sheet.
# Usage: tools/tablesrc/quests/regenerate.sh [build folder] [assets folder]   (run from the repository root)
set -e
build=${1:-build}
assets=${2:-assets}
mkdir -p "$assets/quests"
"$build/tools/xlsxml" --every-cell "$assets/quests/quests.xml" quests=tools/tablesrc/quests/quests.csv
