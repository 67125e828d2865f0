#!/usr/bin/env bash
# The one list of Debian packages the project needs. Installs only what is
# missing, without questions; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  # build
  build-essential g++ cmake ninja-build pkg-config
  # clang with the libFuzzer runtime for the fuzz targets
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # fonts pinned for text measurement in tests
  fontconfig fonts-dejavu-core fonts-liberation2
  # locales for the locale-independence tests
  locales-all
  # property lists in the platform layer; xmllint for the XML reader's tests
  libxml2-dev libxml2-utils
  # image codecs; ImageMagick makes image fixtures in tests
  libpng-dev libjpeg-dev libtiff-dev imagemagick
  # drawing and text
  libcairo2-dev libpango1.0-dev libharfbuzz-dev libfontconfig-dev libfreetype-dev
  # HarfBuzz's shaper for the text measurement tests
  libharfbuzz-bin
  # PDF checks in tests
  qpdf poppler-utils
  # a QR code reader that checks the generated QR code image
  zbar-tools
  # the MusicXML reference tests: a second reader that writes MIDI, and a MIDI
  # file reader for its output
  musescore3 python3-mido
  # the MIDI import reference test: LilyPond writes the MIDI file of a score
  lilypond
  # flock for lock contention tests
  util-linux
  # the archive tool, and the desktop opener for files and web pages
  p7zip-full xdg-utils
  # compressed MusicXML (".mxl") archives
  libzip-dev
  # the GTK backend, and the virtual X server its gui tests run under
  libgtk-3-dev xvfb xauth
  # USB and FireWire device arrivals and removals
  libudev-dev
  # keyboard layouts: the keymap compiler and the layout data
  libxkbcommon-dev xkb-data
  # the gui tests' typing, layout changes and window properties
  xdotool x11-xkb-utils x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
