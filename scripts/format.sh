#!/usr/bin/env bash
# Formats the C++ sources by .clang-format with Debian 12's clang-format 14 (another version may
# format differently). With --check it changes nothing and fails, naming each file that would
# change.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests tools bench fuzz \( -name node_modules -o -name build \) -prune \
  -o \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)
if [ "${1:-}" = --check ]; then
  clang-format-14 --dry-run --Werror "${files[@]}"
else
  clang-format-14 -i "${files[@]}"
fi
