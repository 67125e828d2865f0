#!/usr/bin/env bash
# The one list of Debian packages the project needs, in three sets:
#   run   what building and running the program needs (./run.sh)
#   test  the run set and what only the tests, benchmarks and fuzz targets
#         use: reference programs, the virtual X server, clang (./test.sh)
#   train the run set and what training the transcriber's network needs
#         (tools/train-transcriber); neither of the others brings it
# Installs only what is missing, without questions; works as root or
# through sudo. "./tools/install-deps.sh --list run|test|train" prints the
# set.
set -euo pipefail

RUN_PACKAGES=(
  # build
  build-essential g++ cmake ninja-build pkg-config
  # the linker that drops unreached code and libraries from the sound converter
  lld
  # property lists in the platform layer
  libxml2-dev
  # image codecs
  libpng-dev libjpeg-dev libtiff-dev
  # drawing and text
  libcairo2-dev libpango1.0-dev libharfbuzz-dev libfontconfig-dev libfreetype-dev fontconfig
  # the PDF writer's page compression
  libdeflate-dev
  # a font for the program's texts (fontconfig asks for one in any case)
  fonts-dejavu-core
  # the archive tool, and the desktop opener for files and web pages
  p7zip-full xdg-utils
  # compressed MusicXML (".mxl") archives
  libzip-dev
  # the GTK backend
  libgtk-3-dev
  # USB and FireWire device arrivals and removals
  libudev-dev
  # keyboard layouts: the keymap compiler and the layout data
  libxkbcommon-dev xkb-data
  # ALSA: MIDI input and output over the sequencer, audio output on a PCM
  libasound2-dev
  # MIDI playback: the software synthesizer with a General MIDI SoundFont
  libfluidsynth-dev fluid-soundfont-gm
  # sound files in the formats the system's media libraries decode
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  # the effect plug-in host (LV2 through lilv) and the MP3 encoder, loaded at
  # run time
  liblilv-dev libmp3lame0
  # TLS client connections with verified certificates (the disc lookup), and
  # the system's trust store they verify against
  libssl-dev ca-certificates
  # HEIF images written and read (HEVC through the library's x265 and
  # libde265 plug-ins)
  libheif-dev
)

TEST_PACKAGES=(
  # the TLS test server and its certificate (openssl s_server, req)
  openssl
  # clang with the libFuzzer runtime for the fuzz targets
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the second font the tests pin for text measurement (with DejaVu)
  fonts-liberation2
  # locales for the locale-independence tests
  locales-all
  # xmllint for the XML reader's tests
  libxml2-utils
  # ImageMagick makes image fixtures in tests
  imagemagick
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
  # flock for lock contention tests (an essential package, here for the record)
  util-linux
  # the virtual X server the gui tests run under
  xvfb xauth
  # the gui tests' typing, layout changes and window properties
  xdotool x11-xkb-utils x11-utils
  # a window manager for the gui tests that need one (tooltips over it)
  openbox
  # the clipboard reference: xclip reads and offers the X clipboard by type
  xclip
  # a session bus of a test's own (dbus-run-session): the second launch
  # handing its files to the running program
  dbus-daemon
  # aplaymidi and aconnect play a MIDI file into the program's sequencer port
  alsa-utils
  # the sound engine's references (sox makes fixtures and resamples for
  # comparison): sndfile-info reads the written WAV files,
  # libsamplerate runs beside the resampler in bench/sound
  sndfile-programs libsamplerate0-dev sox
  # ffprobe reads the WAV sink's files; ffmpeg reads WAV beside the WAV
  # source in bench/audio
  ffmpeg
  # the sound cache's second reader (numpy) and FLAC streams for the decoder
  # bookkeeping (flac)
  python3-numpy flac
  # the plug-in host's references: LV2 effects, a second LV2 host, the
  # synthesizer's own command line, a small General MIDI SoundFont, and the
  # MP3 checks (ffprobe, from ffmpeg above, reads the rate; mpg123 decodes)
  lv2-examples swh-lv2 lilv-utils fluidsynth timgm6mb-soundfont mpg123
  # the spectral and time-stretch references: FFTW beside the FFT (tests and
  # bench/sound only; the product does not link it), numpy (above) for
  # spectra and onsets, and three outside time stretchers run as programs
  libfftw3-dev rubberband-cli soundstretch
  # the SVG reader's and vector renderer's reference: rsvg-convert renders
  # the same documents to PNG
  librsvg2-bin
)

TRAIN_PACKAGES=(
  # the trainer (on the CPU) and its arrays
  python3-torch python3-numpy
  # the generated music written as MIDI files and the scores' MIDI read
  python3-mido
  # the renders: the synthesizer's command line and every General MIDI
  # SoundFont the distribution packages (the small one and the notation
  # program's own are kept for the held-apart set)
  fluidsynth fluid-soundfont-gs fluidr3mono-gm-soundfont csound-soundfont opl3-soundfont timgm6mb-soundfont
  # the held-apart set's second instrument (the notation program's
  # synthesizer), the comparison's resampling and its runtime (npm comes
  # with it or as its own package, depending on where nodejs comes from)
  musescore3 sox nodejs
)

set_name=${1:-}
list_only=0
if [ "$set_name" = "--list" ]; then
  list_only=1
  set_name=${2:-}
fi
case "$set_name" in
  run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  test) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  train) PACKAGES=("${RUN_PACKAGES[@]}" "${TRAIN_PACKAGES[@]}") ;;
  *)
    echo "usage: $0 [--list] run|test|train" >&2
    exit 2
    ;;
esac

if [ $list_only -eq 1 ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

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
