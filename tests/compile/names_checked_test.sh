#!/usr/bin/env bash
# Compiles names_checked.cpp as it stands (it must build) and with each misspelt or free-text name
# (each must fail, with the compiler pointing at that name).
set -uo pipefail
compiler=$1
source_dir=$2
file=$source_dir/tests/compile/names_checked.cpp
compile() { "$compiler" -std=c++20 -fsyntax-only -I"$source_dir" "$@" "$file" 2>&1; }

out=$(compile) || { echo "the correct names do not build:"; echo "$out"; exit 1; }
status=0
while IFS='|' read -r fault expected; do
  if out=$(compile -D"$fault"); then
    echo "$fault: built, but must not"
    status=1
  elif ! grep -q -- "$expected" <<<"$out"; then
    echo "$fault: failed, but not at the name (expected \"$expected\"):"
    echo "$out" | head -20
    status=1
  else
    echo "$fault: refused"
  fi
done <<'CASES'
MISSPELT_COMPLETION|Arived
COMPLETION_AS_TEXT|MethodKey
MISSPELT_EASING|not the name of an easing curve
CASES
exit $status
