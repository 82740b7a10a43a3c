#!/bin/sh
# Fails when a committed table differs from what its CSV sheets regenerate: the sheets are the source, and
# an edit made to a table alone would be lost at the next regeneration.
# Usage: tools/tablesrc/check.sh [build folder]   (a test of make test)
set -e
build=$(realpath "${1:-build}")
root=$(realpath "$(dirname "$0")/../..")
out=$(mktemp -d "${TMPDIR:-/tmp}/vt_tables_XXXXXX")
diffs=$(mktemp "${TMPDIR:-/tmp}/vt_tables_XXXXXX.diff")
trap 'rm -rf "$out" "$diffs"' EXIT
sh "$root/tools/tablesrc/regenerate.sh" "$build" "$out"
status=0
count=0
for table in $(cd "$out" && find . -type f | sed "s|^\./||" | sort); do
    count=$((count + 1))
    if ! diff -u "$root/assets/$table" "$out/$table" >"$diffs" 2>&1; then
        echo "assets/$table differs from what its sheets in tools/tablesrc/ give (make tables rewrites it):"
        cat "$diffs"
        status=1
    fi
done
[ "$count" -gt 0 ] || { echo "no table was regenerated"; exit 1; }
[ "$status" -eq 0 ] && echo "$count tables match their sheets"
exit $status
