#!/usr/bin/env bash
# Checks that every C++ file of the project (the files git tracks) is laid out as .clang-format
# says, with clang-format-19 (scripts/install-deps.sh installs it). Lists the files that are not
# and exits 1; changes nothing. To see what it wants in one file: clang-format-19 FILE | diff FILE -
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=${CLANG_FORMAT:-clang-format-19}
command -v "$formatter" >/dev/null || { echo "$formatter is missing: run scripts/install-deps.sh" >&2; exit 2; }

unformatted=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    "$formatter" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.h' '*.c')

if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "all C++ files formatted"
