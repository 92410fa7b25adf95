#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from the project's clang-format settings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
clang_format="${CLANG_FORMAT:-clang-format}"
cd "$root"
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if ((${#sources[@]} == 0)); then
    echo "format_check: no sources found" >&2
    exit 1
fi
"$clang_format" --dry-run -Werror "${sources[@]}"
echo "format_check: ${#sources[@]} files formatted"
