// The licence terms and credits of the components the program ships
// with: each library's, sound's and font's copyright file as the build
// machine's packages hold it, and our glyph-path folder's licences.
#include "mac/services/LLicenseTerms.h"

namespace {

// One entry of the text table. The macro below turns each entry of the included list into one of
// these, so the list itself holds only keys and texts.
struct LComponentText {
    const char* key;
    const char* text;
};

// The trailing comma belongs to the macro, so that the entries of the list need none between them.
// The macro is removed right after the table, and its name is free again.
#define LCOMPONENT_TEXT(key, text) {key, text},
const LComponentText kLComponentTexts[] = {
#include "LComponentLicenseTexts.inc"
};
#undef LCOMPONENT_TEXT

struct LComponent {
    const char* key;     // the package, or our own folder
    const char* heading; // what the component is to the program
    const char* licence; // shown when the package's file was not there
    const char* credit;  // null for none
};

// Registered first to last; the registry shows the last first.
const LComponent kLComponents[] = {
    {"libgtk-3-0", "GTK 3 (windows, controls and menus)", "GNU Lesser General Public License 2.1 or later", nullptr},
    {"libglib2.0-0", "GLib (main loop and utilities)", "GNU Lesser General Public License 2.1 or later", nullptr},
    {"libpango-1.0-0", "Pango (text layout)", "GNU Lesser General Public License 2 or later", nullptr},
    {"libcairo2", "Cairo (drawing)", "GNU Lesser General Public License 2.1 or Mozilla Public License 1.1",
     nullptr},
    {"libharfbuzz0b", "HarfBuzz (text shaping)", "MIT licence", nullptr},
    {"libfreetype6", "FreeType (font outlines)", "FreeType License", nullptr},
    {"libfontconfig1", "Fontconfig (font lookup)", "MIT-style licence", nullptr},
    {"libpng16-16", "libpng (PNG images)", "libpng licence", nullptr},
    {"libjpeg62-turbo", "libjpeg-turbo (JPEG images)", "IJG licence and 3-clause BSD licence", nullptr},
    {"libtiff6", "LibTIFF (TIFF images)", "LibTIFF licence", nullptr},
    {"libxml2", "libxml2 (property lists)", "MIT licence", nullptr},
    {"libasound2", "ALSA library (MIDI and audio output)", "GNU Lesser General Public License 2.1 or later",
     nullptr},
    {"libudev1", "libudev (device arrivals)", "GNU Lesser General Public License 2.1 or later", nullptr},
    {"libxkbcommon0", "xkbcommon (keyboard layouts)", "MIT licence", nullptr},
    {"liblilv-0-0", "Lilv (effect plug-ins)", "ISC licence", nullptr},
    {"libzip4", "libzip (compressed MusicXML archives)", "3-clause BSD licence",
     "Compressed MusicXML archives are read with libzip."},
    {"libmp3lame0", "LAME (MP3 encoding, loaded when installed)", "GNU Library General Public License 2 or later",
     "MP3 files are encoded with LAME when it is installed."},
    {"libfluidsynth3", "FluidSynth (software synthesizer)", "GNU Lesser General Public License 2.1 or later",
     "Playback is synthesized with FluidSynth."},
    {"fluid-soundfont-gm", "Fluid (R3) General MIDI SoundFont (playback sounds)", "MIT licence",
     "The playback sounds are those of the Fluid (R3) General MIDI SoundFont."},
    {"fonts-dejavu-core", "DejaVu fonts (texts of the program)", "Bitstream Vera licence; DejaVu changes in the public domain",
     "The program's texts are set in the DejaVu fonts."},
    {"paths", "Music symbol outlines (the \"paths\" folder)", "SIL Open Font License 1.1",
     "The music symbols are outlines converted from a font of the LilyPond project, under the SIL Open Font "
     "License 1.1."},
    {"paths-letters", "Letter outlines (the \"paths\" folder)", "Bitstream Vera licence",
     "The letters of dynamics and other marks are outlines converted from DejaVu, under the Bitstream Vera "
     "licence."},
};

// Taken from the table itself, so a new row also gets its own slot in the array of built texts.
constexpr int kLComponentCount = int(sizeof kLComponents / sizeof kLComponents[0]);

// Searches the table from the front and returns the first text whose key is the same. A key
// without an entry gives an empty string, not null, so the caller can test the first byte straight
// away.
const char* LComponentFileText(const char* key)
{
    for (const LComponentText& t : kLComponentTexts) {
        const char* a = t.key;
        const char* b = key;
        // Both pointers move on while the bytes agree, and the stop at the end of the table's key
        // keeps them inside their strings.
        while (*a && *a == *b)
            ++a, ++b;
        // Both keys must end together, or a key would match a longer one that begins with it. With
        // "paths" sought and "paths-letters" in the table, one pointer stands at "-" and the other
        // at the end, which is no match.
        if (*a == 0 && *b == 0)
            return t.text;
    }
    return "";
}

} // namespace

// Builds one text per component (heading, blank line, then the packaged file or the short licence)
// and registers it with its credit. The order inside the loop matters: a text must be complete
// before its pointer is handed over, since a later Append could move the characters.
void LInstallComponentLicenseTerms()
{
    // The registry keeps pointers: the texts are built once for the process.
    static LStringLongTemplate<char> terms[kLComponentCount];
    // A second run would append to texts already registered and add every component to the list
    // again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int i = 0; i < kLComponentCount; ++i) {
        const LComponent& c = kLComponents[i];
        LStringLongTemplate<char>& text = terms[i];
        text.Append(c.heading);
        text.Append("\r\n\r\n");
        const char* file = LComponentFileText(c.key);
        // An empty text means that the build found no file for this package. "libxml2" then shows
        // its heading, a blank line and "Licence: MIT licence."
        if (*file) {
            text.Append(file);
        } else {
            text.Append("Licence: ");
            text.Append(c.licence);
            text.Append(".\r\n");
        }
        // A null credit is passed on as it is; the registry skips it when it collects the credits.
        LInstallLicenseTermsAndCredits(text.GetString(), c.credit);
    }
}
