#!/bin/sh
# Runs two benchmarks of one program by turns, round after round, pinned to the same processors, and
# prints each round's times and the ratio of the first to the second, then the machine's load.
# Usage: bench/alternate_rounds.sh PROGRAM FILTER_A FILTER_B ROUNDS CPUS
#   e.g. bench/alternate_rounds.sh build/bench/wholegame_bench 'BM_VillageFrame/4/1$' 'BM_VillageFrame/4/8$' 10 0-7
set -eu
program=$1 a=$2 b=$3 rounds=$4 cpus=$5
time_of() {
    taskset -c "$cpus" "$program" --benchmark_filter="$1" --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_/ { print $3; exit }'
}
i=1
while [ "$i" -le "$rounds" ]; do
    ta=$(time_of "$a")
    tb=$(time_of "$b")
    echo "round $i: $a $ta ms, $b $tb ms, ratio $(echo "$ta $tb" | awk '{ printf "%.2f", $1 / $2 }'), load $(cut -d' ' -f1 /proc/loadavg)"
    i=$((i + 1))
done
