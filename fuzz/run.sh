#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each on its
# seeds from tests/data for SECONDS (default 30). Exits non-zero on any
# finding (crash, sanitizer report, timeout, leak); the input that caused it
# is kept in build-fuzz/findings.
#   bash fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_import fuzz_text)

# clang and its fuzzer and sanitizer runtimes, installed only when missing.
bash tools/setup.sh clang-14 libclang-rt-14-dev

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEDGROVE_FUZZ=ON -DLEDGROVE_BUILD_TESTS=OFF -DLEDGROVE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" fuzz_import

# Seeds: the test fixtures of every bank format (the files under tests/data
# named with a suffix the table of formats gives). fuzz_import reads its
# answers from the first eight bytes, so its seeds are the fixtures behind a
# few answer prefixes.
bank_fixtures() {
    local suffix
    LEDGROVE_FUZZ_SUFFIXES=1 "$build/fuzz/fuzz_import" | while read -r suffix; do
        find tests/data -type f -iname "*.$suffix"
    done | sort -u
}

seeds() {
    local target=$1 dir=$build/corpus/$1
    rm -rf "$dir"
    mkdir -p "$dir"
    case $target in
    fuzz_text) bank_fixtures | while read -r f; do cp "$f" "$dir"/; done ;;
    fuzz_import)
        bank_fixtures | while read -r f; do
            name=$(basename "$f")
            { printf '\0\0\0\0\0\0\0\0'; cat "$f"; } >"$dir/defaults-$name"
            { printf '\1\2\1\1\0\1\2\3'; cat "$f"; } >"$dir/comma-mdy-$name"
            { printf '\2\0\2\2\1\201\1\2'; cat "$f"; } >"$dir/semicolon-dmy-$name"
        done
        ;;
    esac
    echo "$dir"
}

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
    corpus=$(seeds "$target")
    echo "+ $target for ${seconds}s on $(ls "$corpus" | wc -l) seeds"
    log=$build/$target.log
    if ! "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" >"$log" 2>&1; then
        tail -60 "$log"
        echo "FINDING in $target (see $log and $build/findings)"
        status=1
    fi
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" | sed "s/^/  $target /" || true
done
exit $status
