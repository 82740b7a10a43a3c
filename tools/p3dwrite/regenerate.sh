#!/bin/sh
# Rewrites the committed sample 3D files from their descriptions in tools/p3dwrite/content.
# Usage: tools/p3dwrite/regenerate.sh [build folder]   (run from the repository root)
set -e
build=${1:-build}
tool=$build/tools/p3dwrite/p3dwrite
cmake --build "$build" --target p3dwrite
mkdir -p assets/models
for description in tools/p3dwrite/content/*.txt; do
    "$tool" "$description" "assets/models/$(basename "$description" .txt).p3d"
done
