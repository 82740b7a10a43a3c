#!/bin/sh
# Regenerates the committed fonts from the DejaVu fonts (Debian package fonts-dejavu-core).
# Usage: tools/mvecfont/regenerate.sh [build folder]   (run from the repository root)
set -e
build=${1:-build}
tool=$build/tools/mvecfont/mvecfont
dejavu=/usr/share/fonts/truetype/dejavu
cmake --build "$build" --target mvecfont
mkdir -p assets/fonts
"$tool" --font $dejavu/DejaVuSans.ttf --ranges builtin --all-codes --out "$build/builtin.mvec" \
    --cpp vtlib/src/core/text/builtinfont_data.cpp
"$tool" --font $dejavu/DejaVuSans.ttf --ranges latin --out assets/fonts/default.mvec
"$tool" --font $dejavu/DejaVuSansCondensed-Bold.ttf --ranges latin --out assets/fonts/spartan.mvec
"$tool" --font $dejavu/DejaVuSerif.ttf --ranges latin --out assets/fonts/serif.mvec
