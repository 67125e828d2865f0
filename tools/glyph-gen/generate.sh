#!/usr/bin/env bash
# Regenerates data/paths from the fonts installed by Debian's packages
# lilypond-fonts (music symbols) and fonts-dejavu-core (letters):
#   tools/glyph-gen/generate.sh [BUILD_DIR]
# The written files are committed; review the contact sheet of
# tools/glyph-sheet before committing a change.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/glyph-gen}"

music=$(ls /usr/share/lilypond/*/fonts/otf/emmentaler-20.otf 2>/dev/null | sort -V | tail -1 || true)
brace=$(ls /usr/share/lilypond/*/fonts/otf/emmentaler-brace.otf 2>/dev/null | sort -V | tail -1 || true)
text=/usr/share/fonts/truetype/dejavu
if [ -z "$music" ] || [ -z "$brace" ] || [ ! -d "$text" ]; then
  echo "generate.sh: install the Debian packages lilypond-fonts and fonts-dejavu-core first" >&2
  exit 1
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null

out="$root/data/paths"
mkdir -p "$out"
"$build/glyph-gen" \
  --music-font "$music" --brace-font "$brace" \
  --serif-bold "$text/DejaVuSerif-Bold.ttf" \
  --serif-italic "$text/DejaVuSerif-Italic.ttf" \
  --serif-bold-italic "$text/DejaVuSerif-BoldItalic.ttf" \
  --sans-bold "$text/DejaVuSans-Bold.ttf" \
  --music-copyright /usr/share/doc/lilypond-fonts/copyright --music-copyright-files 'mf/*' \
  --text-copyright /usr/share/doc/fonts-dejavu-core/copyright --text-copyright-files '*' \
  --out "$out"
