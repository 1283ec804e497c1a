#!/usr/bin/env bash
# Formats the C++ sources of the tree with the repository's .clang-format.
#   bash tools/format.sh           formats every file in place
#   bash tools/format.sh --check   changes nothing; lists the files that differ and fails
set -euo pipefail
cd "$(dirname "$0")/.."
tool=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then tool=$candidate; break; fi
done
if [ -z "$tool" ]; then
    echo "clang-format is not installed: bash tools/setup.sh clang-format" >&2
    exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
    bad=()
    for f in "${files[@]}"; do
        "$tool" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
    done
    if ((${#bad[@]})); then
        printf 'Not formatted (run bash tools/format.sh):\n' >&2
        printf '  %s\n' "${bad[@]}" >&2
        exit 1
    fi
    echo "All ${#files[@]} files are formatted."
else
    "$tool" --style=file -i "${files[@]}"
fi
