#!/usr/bin/env bash
# The rooms of app/ stand on floors: a room includes only rooms of a lower
# floor, never one above it nor a neighbour on its own floor. Lowest first:
#   0 model   1 layout   2 scene   3 files, interchange, playback, transcriber
#   4 commands   5 tools   6 editor   7 dialogs   8 mainwindow
# The check prints every include that breaks this, and a count; a room it
# does not know fails it too, so a new room gets its floor here.
#
# Usage: layers-check.sh ROOT
set -uo pipefail
export LC_ALL=C

root=${1:?usage: layers-check.sh ROOT}
cd "$root" || exit 2

declare -A floor=([model]=0 [layout]=1 [scene]=2 [files]=3 [interchange]=3 [playback]=3 [transcriber]=3
  [commands]=4 [tools]=5 [editor]=6 [dialogs]=7 [mainwindow]=8)

bad=0
for dir in app/*/; do
  room=${dir#app/}
  room=${room%/}
  if [ -z "${floor[$room]+x}" ]; then
    echo "app/$room: a room without a floor"
    bad=$((bad + 1))
  fi
done
while IFS= read -r line; do
  from=${line#app/}
  from=${from%%/*}
  to=${line#*#include \"app/}
  to=${to%%/*}
  [ "$from" = "$to" ] && continue
  [ -n "${floor[$from]+x}" ] && [ -n "${floor[$to]+x}" ] || continue
  if [ "${floor[$to]}" -ge "${floor[$from]}" ]; then
    echo "$line"
    bad=$((bad + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/[a-z]+/' app/*/ | sort)
echo "layers-check: $bad breaks of the floors"
[ "$bad" -eq 0 ]
