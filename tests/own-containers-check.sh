#!/usr/bin/env bash
# Product code outside platform/ uses the project's own containers and
# strings (LVector, LList, LStringLongTemplate, fixed buffers); the
# platform layer hands it plain types. This check fails on any use of the
# standard library's containers and strings in the product's trees:
#   - a name: std::string and its kin (wstring, u16string, u32string,
#     u8string, basic_string, the *string_view), std::vector, deque, list,
#     forward_list, array, span, map, multimap, set, multiset, the
#     unordered_* four, stack, queue, priority_queue, bitset, valarray,
#     the string streams, unique_ptr, shared_ptr, weak_ptr, function,
#     optional, variant, any;
#   - an include of their headers: <string> <string_view> <vector> <deque>
#     <list> <forward_list> <array> <span> <map> <set> <unordered_map>
#     <unordered_set> <stack> <queue> <bitset> <valarray> <sstream>
#     <iostream> <istream> <ostream> <fstream> <memory> <functional>
#     <optional> <variant> <any> <regex>;
#   - an include of a platform-internal header ("platform/...Private.h"),
#     whose services are in standard strings;
#   - .c_str(): a standard string that a platform interface still hands
#     out;
#   - "using namespace std", under which the names above go unprefixed.
# Algorithms (<algorithm>, std::sort), <utility> (std::move, std::swap),
# <new> (std::nothrow), <atomic> and the C library stay allowed.
#
# Usage: own-containers-check.sh ROOT. Lines after // are not read. The
# known leftovers below are allowed, each a path and a piece of the line
# (or the whole file); an entry that matches nothing any more fails the
# check too, so that the list only shrinks.
set -uo pipefail
export LC_ALL=C

root=${1:?usage: own-containers-check.sh ROOT}
cd "$root" || exit 2

trees=(library mac app launcher)

names='std::(w|u8|u16|u32)?string(_view)?|std::basic_string(_view)?|std::(vector|deque|list|forward_list|array|span|map|multimap|set|multiset|unordered_map|unordered_multimap|unordered_set|unordered_multiset|stack|queue|priority_queue|bitset|valarray|stringstream|istringstream|ostringstream|unique_ptr|shared_ptr|weak_ptr|function|optional|variant|any)'
headers='string|string_view|vector|deque|list|forward_list|array|span|map|set|unordered_map|unordered_set|stack|queue|bitset|valarray|sstream|iostream|istream|ostream|fstream|memory|functional|optional|variant|any|regex'
pattern="(^|[^[:alnum:]_])(${names})([^[:alnum:]_]|\$)|using[[:space:]]+namespace[[:space:]]+std([^[:alnum:]_]|\$)|^[[:space:]]*#[[:space:]]*include[[:space:]]*<(${headers})>|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"platform/[^\"]*Private\\.h\"|\\.c_str\\(\\)"

# Known leftovers: "path" (the whole file) or "path|piece of the line".
allowed=(
  # none left
)

existing=()
for t in "${trees[@]}"; do
  [ -d "$t" ] && existing+=("$t")
done
if [ ${#existing[@]} -eq 0 ]; then
  echo "own-containers-check: none of ${trees[*]} under $root" >&2
  exit 2
fi

declare -A used
found=0
while IFS= read -r hit; do
  path=${hit%%:*}
  rest=${hit#*:}
  text=${rest#*:}
  ok=0
  for entry in "${allowed[@]}"; do
    file=${entry%%|*}
    piece=${entry#*|}
    [ "$file" = "$path" ] || continue
    if [ "$entry" = "$file" ] || [[ "$text" == *"$piece"* ]]; then
      ok=1
      used[$entry]=1
      break
    fi
  done
  if [ $ok -eq 0 ]; then
    echo "$hit"
    found=$((found + 1))
  fi
done < <(find "${existing[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) -print0 |
  sort -z | PATTERN="$pattern" xargs -0 -r awk '{ line = $0; sub(/\/\/.*$/, "", line); if (line ~ ENVIRON["PATTERN"]) print FILENAME ":" FNR ":" $0 }')

stale=0
for entry in "${allowed[@]}"; do
  file=${entry%%|*}
  if [ -e "$file" ] && [ -z "${used[$entry]:-}" ]; then
    echo "own-containers-check: the leftover \"$entry\" is gone: take it off the list"
    stale=$((stale + 1))
  fi
done

if [ $found -gt 0 ]; then
  echo "own-containers-check: $found uses of standard containers or strings in product code"
fi
[ $found -eq 0 ] && [ $stale -eq 0 ]
