// Writes small seed inputs for every fuzz target into <folder>/<target>/,
// each made by our own writers (chunk container, XML, images, settings,
// secrets) or spelled out here in the reader's own format.
//
//   fuzz-seeds <folder>      (normally tests/fuzz/seeds)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <zip.h>

#include "app/files/MVFreeLyricsClipboard.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MVMainDialogSession.h"
#include "app/mainwindow/MVRecentFiles.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVTuplet.h"
#include "library/core/LCharsets.h"
#include "library/core/LSDF.h"
#include "library/core/LSettings.h"
#include "library/core/LXML.h"
#include "library/images/LImageSave.h"
#include "library/midi/LMidiFile.h"
#include "library/widgets/LRtf.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "platform/files/PPreferences.h"
#include "platform/controls/PRTF.h"
#include "platform/controls/PTextStoragePrivate.h"
#include "tests/support/FLACBitWriter.h"
#include "tests/support/MVConnectionFixtures.h"
#include "app/files/MVClipboardCopy.h"
#include "tests/support/MVLoadedDataFixtures.h"
#include "app/mainwindow/MVChordPresets.h"
#include "app/model/MVStringTuning.h"
#include "tests/support/MVScoreFileFixtures.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// The root that Put writes below and DamagedCopies reads back. main sets it once from its
// argument, before it calls the first seed function.
std::filesystem::path gFolder;

// A target's seeds share one folder and are told apart by name alone, so a second seed of the same
// name replaces the first. When the stream reports an error the whole program ends with status 1,
// so callers have no result to check.
void Put(const char* target, const char* name, const std::string& bytes)
{
    const std::filesystem::path folder = gFolder / target;
    std::filesystem::create_directories(folder);
    // Binary mode keeps line ends and zero bytes as they are, which matters for seeds that mix
    // "\n" and "\r\n". Truncation lets a later run replace a longer seed with a shorter one
    // without leaving its tail behind.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz-seeds: cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

// Gives back the raw bytes, zeros included. A file that cannot be opened reads as an empty string,
// the same as an empty file.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the folder is made here, the file itself is left to the caller. Names are shared by the
// whole run, so a second use of a name gets the same path. main removes the folder at its end.
std::string Scratch(const char* name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "duveziz-fuzz-seeds";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Puts a byte order mark in front and then each unit by hand, so the result does not depend on the
// machine's byte order. "A" becomes 41 00 in little-endian and 00 41 in big-endian form. The text
// has to fit the buffer of 512 units together with its closing zero.
std::string Utf16(const char* text, bool big)
{
    char16_t units[512];
    LCopyUnicodeFromUTF8(units, text, 512);
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    // The loop ends at the zero unit, so the terminator does not get into the seed.
    for (const char16_t* p = units; *p; ++p) {
        const char lo = static_cast<char>(*p & 0xFF), hi = static_cast<char>(*p >> 8);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

// The count is in units, not bytes: 11 units of char32_t give 44 bytes. The bytes are copied as
// they lie in memory, so they are in the machine's own byte order and carry no byte order mark,
// unlike those from Utf16.
template <class T>
std::string Units(const T* units, uint64_t count)
{
    return std::string(reinterpret_cast<const char*>(units), count * sizeof(T));
}

std::string SaveXML(const LXMLDocument& document)
{
    LStringLongTemplate<char> text;
    document.SaveToString(text);
    return std::string(text.GetString(), text.GetLength());
}

// Returns the new child so that calls can be nested, as SharedSettings does for Proxy inside
// Network. Children keep the order of the calls. A document can be the parent too, which is how
// the top elements are made.
LXMLElement* AddElement(LXMLElement& parent, const char* name)
{
    LXMLElement* element = new LXMLElement(name);
    parent.children.AddTail(element);
    return element;
}

// Stores each text in three encodings under the same number, so utf8-0, utf16-0 and utf32-0 say
// the same thing. "plain ascii" is 11 bytes in the first, 22 in the second and 44 in the third.
void Charsets()
{
    // The texts need one byte a character, then two and three bytes, then four. The clef lies
    // above U+FFFF, so it takes a surrogate pair in UTF-16 but one unit in UTF-32. The literal is
    // split before "e" because a hex escape would otherwise take that letter as another digit.
    const char* texts[] = {"plain ascii", ("Gr\xC3\xBC\xC3\x9F" "e \xE2\x99\xA9\xE2\x99\xAB"), "\xF0\x9D\x84\x9E clef"};
    int n = 0;
    for (const char* text : texts) {
        Put("LCharsetsFuzz", ("utf8-" + std::to_string(n)).c_str(), text);
        char16_t units[64];
        LCopyUnicodeFromUTF8(units, text, 64);
        uint64_t count = 0;
        // The copies end in a zero unit, and counting up to it keeps the terminator out of the
        // seed.
        while (units[count])
            ++count;
        Put("LCharsetsFuzz", ("utf16-" + std::to_string(n)).c_str(), Units(units, count));
        char32_t points[64];
        LCopyUTF32FromUTF8Native(points, text, 64);
        count = 0;
        while (points[count])
            ++count;
        Put("LCharsetsFuzz", ("utf32-" + std::to_string(n)).c_str(), Units(points, count));
        ++n;
    }
}

// Three files of growing depth: kind 0 has two plain values, kind 1 adds a container with a bool,
// a float and a blob, and kind 2 puts a second container inside the first. The last seed is a
// well-formed file with one length changed afterwards.
void Chunks()
{
    for (int kind = 0; kind < 3; ++kind) {
        LSizedArray<unsigned char> array;
        LOutputStreamByteArray out(array);
        LSDFWriter<LOutputStreamByteArray> writer;
        writer.Open(out, 0x53434F52 + kind, 1);
        writer.WriteInt(1, 42);
        writer.WriteString(3, kind == 1 ? "a longer text of the chunk" : "text");
        if (kind > 0) {
            // Containers nest like brackets: each is ended with its own id, the inner one (9)
            // before the outer one (5), and before the writer is closed.
            writer.StartContainer(5);
            writer.WriteBool(2, true);
            writer.WriteFloat(4, 1.5f);
            const unsigned char blob[] = {1, 2, 3, 4, 5};
            writer.WriteBlob(7, blob, sizeof(blob));
            if (kind == 2) {
                writer.StartContainer(9);
                writer.WriteInt(11, -7, 2);
                writer.EndContainer(9);
            }
            writer.EndContainer(5);
        }
        writer.Close();
        Put("LSDFReaderFuzz", ("chunks-" + std::to_string(kind)).c_str(),
            std::string(reinterpret_cast<const char*>(array.Get()), array.GetSize()));
    }
    // A child whose length runs past its parent's end (parent 16 bytes at
    // 36, child of 20 at 48) into the parent's next sibling: the reader
    // refuses it.
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray out(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    writer.Open(out, 0x53434F52, 1);
    writer.StartContainer(1);
    writer.WriteBlob(2, "abcd", 4);
    writer.EndContainer(1);
    // This value after the parent gives the overlong child real bytes to run into. The damage is
    // then a broken parent limit and not simply the end of the file.
    writer.WriteInt(3, 7);
    writer.Close();
    std::string overrun(reinterpret_cast<const char*>(array.Get()), array.GetSize());
    // Byte 40 is the low byte of the child's length, which was 4. With 20 the child reaches from
    // 48 to 68, while its parent ends at 36 + 16 = 52. The parent's own length stays as it was.
    overrun[40] = 20;
    Put("LSDFReaderFuzz", "child-past-parent", overrun);
}

// One small document is saved once and then wrapped in four ways. The control byte stays outside
// the document, so in the UTF-16 seed the byte order mark is the second byte of the file.
void XML()
{
    LXMLDocument simple;
    LXMLElement* root = AddElement(simple, "score");
    root->attributes.SetString("version", "1");
    // The ampersand and the angle brackets, like the quotes in the part's name below, mean
    // something in XML, so the saved text has to carry them in escaped form.
    AddElement(*root, "title")->SetData("A & B <small>");
    LXMLElement* part = AddElement(*root, "part");
    part->attributes.SetString("name", "Flute \"1\"");
    AddElement(*part, "bar")->attributes.SetString("n", "1");
    const std::string text = SaveXML(simple);
    // The first byte picks how the reading stops: 0 never.
    Put("LXMLFuzz", "document", std::string(1, '\0') + text);
    Put("LXMLFuzz", "stopping", std::string(1, '\x21') + text);
    Put("LXMLFuzz", "declaration", std::string(1, '\0') + "<?xml version=\"1.0\"?>\n<!-- note -->\n" + text);
    Put("LXMLFuzz", "utf16", std::string(1, '\0') + Utf16(text.c_str(), false));
}

// These seeds are copied from the source tree and not made here, so the tool needs the tree it was
// built from to be in place when it runs.
void GlyphPaths()
{
    const std::filesystem::path paths = std::filesystem::path(DUVEZIZ_SOURCE_DIR) / "data" / "paths";
    for (const char* name : {"hb_martellato.txt", "tremolo_stroke.txt", "tenuto.txt", "0.txt"})
        Put("MVSvgPathDataFuzz", name, Read(paths / name));
}

// Makes each pixel from its position, opaque, with x in the red byte and y in the green one. Pixel
// (1, 2) is 0xFF3C7840, from 60 and 120. The factor 60 stays within a byte up to position 4, which
// covers the 4 x 3 image it is used for.
void RowWriter(void*, int y, uint32_t* row, int width)
{
    for (int x = 0; x < width; ++x)
        row[x] = 0xFF000000u | static_cast<uint32_t>(x * 60) << 16 | static_cast<uint32_t>(y * 60) << 8 | 0x40;
}

uint32_t BigEndian(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
}

// Highest byte first: 16 gives 00 00 00 10. The string is built from a list of characters, so zero
// bytes are kept and the result has four bytes for any value.
std::string PutBigEndian(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// Writes the lowest byte first and drops what lies above the asked number of bytes: 40 in two
// bytes is 28 00. At most four bytes may be asked for, since a shift by 32 or more is undefined
// for a 32-bit value.
std::string PutLittle(uint32_t v, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(v >> (8 * i));
    return out;
}

// The PNG and the cursor come from the platform's writers, which write to files, so both go
// through the scratch folder and are read back. The icon, the icon container and the TIFF are then
// put together in memory, the first two from those bytes.
void Images()
{
    PImage* image = PImageCreateWithRowWriter(4, 3, RowWriter, nullptr);
    const std::string png = Scratch("seed.png"), cur = Scratch("seed.cur");
    // The checks run from left to right and stop at the first failure, so a missing image is not
    // handed to the writers.
    if (!image || !PImageWritePNGFile(image, png.c_str()) || !PImageWriteCURFile(image, 1, 2, cur.c_str())) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the images\n");
        std::exit(1);
    }
    PImageRelease(image);
    const std::string pngBytes = Read(png), curBytes = Read(cur);
    Put("PImageCodecsFuzz", "image.png", pngBytes);
    Put("PImageCodecsFuzz", "image.cur", curBytes);
    // An icon file is a cursor file of type 1 with planes and bit count in
    // the place of the hot spot.
    std::string ico = curBytes;
    ico[2] = 1;
    // The directory entry starts at byte 6, and its bytes 10 to 13 hold the hot spot of a cursor,
    // here 1 and 2. They become one plane and 32 bits. Four bytes replace four, so the image
    // offset in the entry still fits.
    ico.replace(10, 4, PutLittle(1, 2) + PutLittle(32, 2));
    Put("PImageCodecsFuzz", "image.ico", ico);
    // An icon container holding the PNG.
    std::string icns = "icns" + PutBigEndian(static_cast<uint32_t>(16 + pngBytes.size())) + "ic07" +
                       PutBigEndian(static_cast<uint32_t>(8 + pngBytes.size())) + pngBytes;
    (void)BigEndian;
    // Both lengths in the container count their own 8-byte header. For a PNG of 100 bytes the
    // element says 108 and the whole file 116.
    Put("PImageCodecsFuzz", "image.icns", icns);
    // A TIFF of 2 x 2 uncompressed RGB pixels, little-endian.
    std::string tiff = "II" + PutLittle(42, 2) + PutLittle(8, 4);
    // The pixels follow the 8-byte header, the 2-byte entry count, nine entries of 12 bytes and
    // the 4-byte offset of the next directory, so they start at 8 + 2 + 108 + 4 = 122. The entry
    // count has to match the number of entry calls below, or this offset is wrong.
    const uint32_t entries = 9, dataAt = 8 + 2 + entries * 12 + 4;
    tiff += PutLittle(entries, 2);
    // An entry is 12 bytes: tag, type, count and a value field of four. A single 16-bit value
    // (type 3) fills the first half of that field, and the rest is zero.
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        tiff += PutLittle(tag, 2) + PutLittle(type, 2) + PutLittle(count, 4) +
                (type == 3 && count == 1 ? PutLittle(value, 2) + PutLittle(0, 2) : PutLittle(value, 4));
    };
    // TIFF wants the entries of a directory in rising order of their tags, so a new entry has to
    // go in its sorted place.
    entry(256, 3, 1, 2);          // width
    entry(257, 3, 1, 2);          // height
    entry(258, 3, 1, 8);          // bits per sample (one value for all three)
    entry(259, 3, 1, 1);          // no compression
    entry(262, 3, 1, 2);          // RGB
    entry(273, 4, 1, dataAt);     // strip offset
    entry(277, 3, 1, 3);          // samples per pixel
    entry(278, 3, 1, 2);          // rows per strip
    // 2 x 2 pixels of three bytes each make 12, the same length as the pixel string below.
    entry(279, 4, 1, 12);         // strip bytes
    // A zero offset says that no further directory follows.
    tiff += PutLittle(0, 4);
    // Red, green, blue and white. The length is given because the string holds zero bytes, at the
    // first of which it would otherwise end.
    tiff += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    Put("PImageCodecsFuzz", "image.tiff", tiff);
}

// One RTF file is written by our own writer from two runs of different attributes, and two are
// spelled out with control words such as tables, hex escapes and a field.
void RichTexts()
{
    PTextAttributes bold;
    bold.SetFamily("DejaVu Serif");
    bold.size = 14;
    bold.bold = true;
    bold.hasColor = true;
    bold.color = PColor{0.8, 0.1, 0.1, 1};
    bold.hasParagraph = true;
    bold.alignment = PTextAlignment::Center;
    bold.spaceAfter = 6;
    PTextAttributes plain;
    plain.italic = true;
    plain.underline = 1;
    plain.hasBackColor = true;
    plain.backColor = PColor{1, 1, 0, 1};
    PTextStorage text;
    // An empty range at the start of an empty storage inserts the text. The braces in it are RTF's
    // own group marks, so the writer has to escape them.
    text.Replace(PTextRange{}, u"Sonata {in} C\n", bold);
    // A range of length 0 at the end appends, so the first run keeps its attributes. The note sign
    // lies above U+FFFF and takes two UTF-16 units, next to one for the accented letter and one
    // for the euro sign.
    text.Replace(PTextRange{text.GetLength(), 0}, u"Allegro \u00e9\u20ac\U0001F3B5\tcon brio", plain);
    Put("PRTFFuzz", "written.rtf", PRTFWriteString(text, "DejaVu Sans", 12));
    Put("PRTFFuzz", "tables.rtf",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman Times;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}{\\info{\\title t}}\n"
        "\\pard\\qr\\fi-240\\sb120 \\f1\\fs20\\cf1 R\\'e9sum\\'e9\\par\\pard\\ql\\strike s\\strike0\\line \\u8364? x}");
    Put("PRTFFuzz", "field.rtf", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\~\\{\\}\\\\}");
}

// Formatted text as the rich text editor copies it, and RTF of the kinds
// other programs put on the clipboard.
void FormattedTexts()
{
    // The text holds what needs care in RTF: braces, a backslash, a line end, a tab and characters
    // of two, three and four UTF-8 bytes.
    LFormattedText text;
    text.text = "1. Verse {one}\n\\ caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x8E\xB5\tend";
    // The value of a font or colour format is an index into the tables filled below: font 0, and
    // colour 1 from position 9 on. Font 1 and colour 0 are in the tables without a format here
    // that names them.
    text.InsertFormat(0, kTextFormatFont, 0);
    text.InsertFormat(0, kTextFormatSize, 28);
    // Bold is switched on at 3, before "Verse", and off at 9, before the brace. Italic and
    // underline are not switched off again, so they are still on at the end of the text.
    text.InsertFormat(3, kTextFormatBold, 1);
    text.InsertFormat(9, kTextFormatBold, 0);
    text.InsertFormat(9, kTextFormatColor, 1);
    text.InsertFormat(16, kTextFormatItalic, 1);
    text.InsertFormat(22, kTextFormatUnderline, 1);
    text.SetFont(0, "DejaVu Sans");
    text.SetFont(1, "Liberation Serif");
    text.SetColor(0, LGuiColor{});
    text.SetColor(1, LGuiColor{0xC000, 0x2000, 0x1000});
    LStringLongTemplate<char> written;
    LRtfControlStreamWriter(&text, &written).Write();
    Put("LRtfFuzz", "written.rtf", written.GetString());
    // The same byte e9 stands under two fonts of different character sets, 0 and 204, and so means
    // two different letters. Under charset 128 the bytes 82 and a0 together make a single
    // character.
    Put("LRtfFuzz", "tables.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\fcharset204 LiberationSans;}"
        "{\\f2\\fcharset128 X;}}{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}"
        "{\\stylesheet{\\s0 Normal;}}\\f0\\fs24 R\\'e9sum\\'e9\\par\\f1\\'e9\\cf1{\\b\\i b\\ul u\\ulnone}"
        "\\f2\\'82\\'a0\\line\\lquote q\\rdblquote\\tab\\{\\}\\\\}");
    // RTF writes UTF-16 units as signed 16-bit numbers: -10179 is 55357 (D83D) and -8704 is 56832
    // (DE00). The file therefore has the same surrogate pair twice, first in the signed form and
    // then in the unsigned one. The picture group holds hex digits that are not text.
    Put("LRtfFuzz", "unicode.rtf",
        "{\\rtf1\\uc1 \\u-10179?\\u-8704?\\u55357 \\u56832 \\u233?\\u-3913?{\\pict\\picw10 0a0b\\'ff}x\\\n}");
}

// The four files differ in their outermost value: a dictionary, an array, a dictionary with an
// array of dictionaries inside, and a bare string with no container at all.
void Plists()
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    Put("PPlistFuzz", "dictionary", head + "<dict><key>Name</key><string>Duveziz</string><key>Count</key><integer>3</integer><key>On</key><true/></dict></plist>\n");
    Put("PPlistFuzz", "array", head + "<array><real>1.5</real><false/><date>2024-01-02T03:04:05Z</date><data>AAEC/w==</data></array></plist>\n");
    Put("PPlistFuzz", "nested", head + "<dict><key>Files</key><array><dict><key>Path</key><string>/a &amp; b</string></dict></array><key>Empty</key><dict/></dict></plist>\n");
    Put("PPlistFuzz", "string", head + "<string>only a text</string></plist>\n");
}

// Files of the preferences store, written by the store itself.
std::string PreferencesFile(const std::vector<std::pair<std::string, std::string>>& values)
{
    const std::string folder = Scratch("home");
    // Emptying the folder first keeps a store file left by an earlier call or an earlier run out
    // of this seed.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Sends the store to the scratch folder, so the user's own preferences are not touched. The
    // variable stays set for the rest of the process.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // Values go in with their size, so they may hold zero bytes or be empty, as in the "binary"
    // seed.
    for (const auto& [key, value] : values)
        PPreferencesSetValue(nullptr, kPPreferencesCurrentUser, key.c_str(), value.data(), value.size());
    char path[4096];
    // The store names its own file, so this code needs no knowledge of its name or place below the
    // folder.
    PPreferencesGetFilePath(nullptr, kPPreferencesCurrentUser, path, sizeof(path));
    return Read(path);
}

// Three seeds are files the store wrote. The last is spelled out as entries: "3 2" gives the
// lengths of key and value, so "Keyab" splits into "Key" and "ab". Its first literal is split
// because "3" would otherwise be read as part of the hex escape.
void Preferences()
{
    Put("PPreferencesFuzz", "one", PreferencesFile({{"Settings/Volume", "80"}}));
    Put("PPreferencesFuzz", "several", PreferencesFile({{"RecentFileList/File0", "/home/a/score.dvz"},
                                                         {"SECURITY_BOOKMARK_KEYS", "RecentFileListFile0"},
                                                         {"Window/Frame", "10 20 800 600"}}));
    // The explicit length of 3 keeps the leading zero byte, which would end a plain C string at
    // once. The second entry has an empty value.
    Put("PPreferencesFuzz", "binary", PreferencesFile({{"Blob", std::string("\0\n\xFF", 3)}, {"Empty", ""}}));
    // The first byte odd: the target puts the signature in front.
    Put("PPreferencesFuzz", "entries", "\x01" "3 2\nKeyab\n");
}

// Each listing is the same head, up to the dashed line, followed by records that a blank line
// ends. Only the records differ from seed to seed.
void Listings()
{
    const std::string head = "7-Zip\n\nListing archive: a.mxl\n\n--\nPath = a.mxl\nType = zip\n\n----------\n";
    Put("L7ZipListingFuzz", "files", head + "Path = META-INF/container.xml\nSize = 200\nAttributes = A\n\nPath = score.xml\nSize = 9000\nAttributes = A -rw-r--r--\n\n");
    // Both kinds of link: a symbolic one with a relative target that leads up a folder, and a hard
    // link that names another entry.
    Put("L7ZipListingFuzz", "link", head + "Path = music\nAttributes = D drwxr-xr-x\n\nPath = music/link\nAttributes = A lrwxrwxrwx\nSymbolic Link = ../score.xml\n\nPath = score.xml\nHard Link = music/other.xml\n\n");
    // Paths that leave the target folder, one through its parent and one through a drive letter,
    // in a listing with CR LF line ends after an LF-only head.
    Put("L7ZipListingFuzz", "unsafe", head + "Path = ../outside\r\nMode = -rw-r--r--\r\n\r\nPath = C:\\windows\r\n\r\n");
    // The second entry lies below the first, which is a link to a folder elsewhere. Its own path
    // looks harmless, and only the two records together show where it leads.
    Put("L7ZipListingFuzz", "under-link", head + "Path = l\nMode = lrwxrwxrwx\nSymbolic Link = /etc\n\nPath = l/passwd\n\n");
}

// MusicXML documents for the import: a plain one with the elements the
// readers know, and the same in an ".mxl" archive made with libzip.
std::string MusicXMLSeedDocument()
{
    // With two divisions to a quarter, a 3/4 bar lasts 6. In the first bar the E flat, the forward
    // and the rest take 2 each, while the grace note has no duration and the chord note starts
    // with the one before it. The single note of the second bar and the one of the drum part last
    // the full 6.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
           "\"http://www.musicxml.org/dtds/partwise.dtd\">\n<score-partwise><movement-title>Seed</movement-title>"
           "<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling><page-layout><page-height>1683"
           "</page-height><page-width>1190</page-width></page-layout></defaults><credit><credit-words default-x=\"10\" "
           "default-y=\"1600\">Title</credit-words></credit><part-list><score-part id=\"P1\"><part-name>Piano"
           "</part-name><midi-instrument id=\"I1\"><midi-program>1</midi-program></midi-instrument></score-part>"
           "<score-part id=\"P2\"><score-instrument id=\"D1\"><instrument-name>Snare</instrument-name>"
           "</score-instrument><midi-instrument id=\"D1\"><midi-unpitched>39</midi-unpitched></midi-instrument>"
           "</score-part></part-list><part id=\"P1\"><measure><attributes><divisions>2</divisions><key><fifths>-2"
           "</fifths></key><time><beats>3</beats><beat-type>4</beat-type></time><staves>2</staves><clef number=\"2\">"
           "<sign>F</sign></clef></attributes><sound tempo=\"90\"/><note><grace/><pitch><step>D</step><octave>5"
           "</octave></pitch><type>eighth</type></note><note><pitch><step>E</step><alter>-1</alter><octave>5</octave>"
           "</pitch><duration>2</duration><type>quarter</type><notations><tied type=\"start\"/></notations></note>"
           "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><staff>2</staff></note>"
           "<forward><duration>2</duration><voice>2</voice></forward><note><rest/><duration>2</duration></note>"
           "<barline><ending number=\"1\" type=\"start\"/></barline></measure><measure><print new-system=\"yes\"/>"
           "<note><pitch><step>E</step><alter>-1</alter><octave>5</octave></pitch><duration>6</duration></note>"
           "<barline><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/><ending number=\"1\" "
           "type=\"stop\"/></barline></measure></part><part id=\"P2\"><measure><attributes><clef><sign>percussion"
           "</sign></clef></attributes><note><unpitched><display-step>C</display-step><display-octave>5"
           "</display-octave></unpitched><duration>6</duration><instrument id=\"D1\"/></note></measure></part>"
           "</score-partwise>\n";
}

// Makes the two-entry archive on disk with libzip and returns its bytes. An empty string means
// that some step failed, which MusicXML turns into an error exit.
std::string MusicXMLSeedArchive(const std::string& document)
{
    const std::string path = Scratch("seed.mxl");
    // An .mxl archive names its score in META-INF/container.xml, so this path has to be the name
    // the document is added under below.
    const std::string container = "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"score.xml\"/>"
                                  "</rootfiles></container>";
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return std::string();
    // libzip does not copy these buffers and reads them in zip_close. The container text and the
    // caller's document must both stay alive and unchanged until then.
    zip_source_t* a = zip_source_buffer(archive, container.data(), container.size(), 0);
    zip_source_t* b = zip_source_buffer(archive, document.data(), document.size(), 0);
    // A source belongs to the archive once it has been added. Nothing is on disk before zip_close
    // succeeds, and after a failed close the archive still exists and has to be discarded.
    if (!a || !b || zip_file_add(archive, "META-INF/container.xml", a, 0) < 0 ||
        zip_file_add(archive, "score.xml", b, 0) < 0 || zip_close(archive) != 0) {
        zip_discard(archive);
        return std::string();
    }
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first byte steers the target: 0 for plain text, 0x12 for a reading that stops and an odd 1
// for the archive. DamagedCopies looks at that lowest bit to leave archives out.
void MusicXML()
{
    const std::string document = MusicXMLSeedDocument();
    Put("MVMusicXMLImportFuzz", "plain", std::string(1, '\0') + document);
    Put("MVMusicXMLImportFuzz", "stopping", std::string(1, '\x12') + document);
    Put("MVMusicXMLImportFuzz", "timewise", std::string(1, '\0') + "<score-timewise><measure/></score-timewise>");
    const std::string archive = MusicXMLSeedArchive(document);
    if (archive.empty()) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the MusicXML archive\n");
        std::exit(1);
    }
    Put("MVMusicXMLImportFuzz", "archive", std::string(1, '\x01') + archive);
}

// Standard MIDI files: songs of ours as saved (format 1 with a tempo
// track), and a format-0 file with running status spelled out.
void MidiFiles()
{
    LMidiFile song;
    // At 96 ticks to the quarter the notes below start an eighth (48 ticks) apart and last 40. The
    // second tempo, at tick 192, comes in after two quarters.
    song.SetTimeDivision(96);
    std::strcpy(song.name, "seed");
    song.AppendTempo(LMidiTempoEvent(0, 500000));
    song.AppendTempo(LMidiTempoEvent(192, 400000));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 3, 2));
    song.SetNumTracks(2);
    // Track t plays on channel t, which is set in the low four bits of each status byte.
    for (int t = 0; t < 2; ++t) {
        song.GetTrack(t)->AppendEvent(LMidiEvent(0, 0xC0 | t, 20, 0));
        // Events are appended in rising time: note i ends at i * 48 + 40, eight ticks before the
        // next one starts. The last one ends at 376, ahead of the controller at 400.
        for (int i = 0; i < 8; ++i) {
            song.GetTrack(t)->AppendEvent(LMidiEvent(i * 48, 0x90 | t, 60 + i, 80));
            song.GetTrack(t)->AppendEvent(LMidiEvent(i * 48 + 40, 0x80 | t, 60 + i, 0));
        }
        song.GetTrack(t)->AppendEvent(LMidiEvent(400, 0xB0 | t, 64, 0));
    }
    LMidiFileOutput out;
    if (!song.SaveToMemory(out)) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the MIDI seed\n");
        std::exit(1);
    }
    Put("LMidiFileFuzz", "format1.mid", std::string(reinterpret_cast<const char*>(out.GetBytes()), out.GetSize()));
    // After the status 0x90 two notes come without one of their own, 62 straight after the first
    // note and 64 after a text event. The delta time 81 00 takes two bytes and means 128. A name,
    // a 6/8 time signature, a system exclusive message and a program change fill up the track
    // before its end mark.
    const unsigned char body[] = {0x00, 0xFF, 0x03, 0x02, 'z', 'e', 0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8,
                                  0x00, 0x90, 60, 90, 0x10, 62, 91, 0x00, 0xFF, 0x01, 0x01, 'x',
                                  0x10, 64, 0, 0x00, 0x99, 36, 100, 0x81, 0x00, 0x89, 36, 0,
                                  0x00, 0xF0, 0x02, 0x41, 0xF7, 0x00, 0xC3, 5, 0x00, 0xFF, 0x2F, 0x00};
    // The header gives format 0, one track and 01 E0 = 480 ticks a quarter. The 21 bytes stop one
    // short of the complete track length, whose lowest byte is pushed next. The body, now 50
    // bytes, therefore has to stay below 256.
    std::string zero("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk\0\0\0", 21);
    zero.push_back(static_cast<char>(sizeof body));
    zero.append(reinterpret_cast<const char*>(body), sizeof body);
    Put("LMidiFileFuzz", "format0.mid", zero);
    // The same files for the import into a score: unquantized, and by
    // eighths with a stop part way.
    const std::string saved(reinterpret_cast<const char*>(out.GetBytes()), out.GetSize());
    Put("MVMidiImportFuzz", "format1.mid", std::string(1, '\0') + saved);
    Put("MVMidiImportFuzz", "format0-stopping.mid", std::string(1, '\x93') + zero);
}

// FTP listing lines of Unix, tolerant Unix and DOS servers.
void FTPListings()
{
    // The first and third line give a time of day in place of a year, the second a year in place
    // of a time. The last is a link, whose name and target stand around the arrow.
    Put("LFTPListInfoParserFuzz", "unix",
        "drwxr-xr-x   2 owner group       4096 Mar  1 12:30 folder\n"
        "-rw-r--r--   1 owner group    1048576 Dec 31  2025 score.mvd\n"
        "lrwxrwxrwx   1 owner group          9 Jan  5 08:00 link -> score.mvd\n");
    // An ISO date in the first line. In the second the permissions run into the link count, owner
    // and group are one word, and the month holds a byte that is not valid UTF-8 here.
    Put("LFTPListInfoParserFuzz", "tolerant",
        "-rw-r--r-- 1 ftp ftp 12 2025-03-01 12:30 dated.txt\n-rw-r--r--1 ownergroup 7 1 m\xe4r 2024 merged\n");
    // A 12-hour clock, years of two and of four digits, and a folder mark in the place of the
    // size.
    Put("LFTPListInfoParserFuzz", "dos",
        "03-01-25  12:30PM       <DIR>          Folder\n12-31-2025  09:05AM              2048 song.mid\n");
}

// The components' archives: stored and deflated entries with a folder.
void ZipArchives()
{
    // Makes a folder, a file in it and a stored file. A failed open gives a null archive, which
    // leaves both sources null, so the one test below catches that as well.
    const std::string path = Scratch("seed.zip");
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const std::string text = "a few bytes of text, a few bytes of text, a few bytes of text";
    zip_source_t* a = archive ? zip_source_buffer(archive, text.data(), text.size(), 0) : nullptr;
    // The second source is the first 10 bytes of the same text. libzip does not copy either of
    // them, so the text has to live until zip_close.
    zip_source_t* b = archive ? zip_source_buffer(archive, text.data(), 10, 0) : nullptr;
    if (!a || !b || zip_dir_add(archive, "docs", 0) < 0 || zip_file_add(archive, "docs/text.txt", a, 0) < 0 ||
        zip_file_add(archive, "stored.bin", b, 0) < 0 ||
        zip_set_file_compression(archive, 2, ZIP_CM_STORE, 0) < 0 || zip_close(archive) != 0) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the Zip seed\n");
        std::exit(1);
    }
    Put("LMiniZipFuzz", "archive.zip", Read(path));
}

// Headerless VOX and raw data, an editor project over one block file, an
// MOH file of one part and a DCT dictation header: small, for the readers
// that had no target before.
void MoreSoundFiles()
{
    // 200 bytes from a fixed formula, cut to their low eight bits, so each run gives the same
    // ones. They serve as the sound data of the raw, MOH and DCT seeds alike.
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += static_cast<char>((i * 37) ^ (i >> 2));
    // The same bytes are stored behind three different first bytes, since headerless data says
    // nothing about its own sample format.
    Put("LSoundRawFileFuzz", "adpcm-mono", std::string(1, '\0') + bytes);
    Put("LSoundRawFileFuzz", "pcm16-stereo", std::string(1, '\x13') + bytes);
    Put("LSoundRawFileFuzz", "float32", std::string(1, '\x07') + bytes);
    Put("LAudacityProjectFuzz", "project.aup",
        "<?xml version=\"1.0\"?>\n<project projname=\"song_data\" rate=\"44100\"><wavetrack name=\"t\" "
        "rate=\"44100\"><waveclip offset=\"0\"><sequence maxsamples=\"262144\"><waveblock start=\"0\">"
        "<simpleblockfile filename=\"e0000001.au\" len=\"4\"/></waveblock></sequence></waveclip></wavetrack>"
        "</project>\n");
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    Put("LSoundMOHFuzz", "one-part.moh", "MOH!" + le32(0) + std::string(14, 'h') + le32(160) + bytes);
    auto le16 = [](unsigned v) { return std::string{char(v), char(v >> 8)}; };
    std::string dct = le16(3) + le32(0) + le32(1) + le32(0x11223344) + le32(0x55667788) + le32(1) + bytes;
    Put("LSoundDCTFuzz", "version3.dct", dct);
}

// The cloud clients' answers: a listing, shared folders, a token, a drive
// file list (first byte the interpreter); and mail servers' replies.
void NetReplies()
{
    // The four cloud answers are told apart by their first byte, 0 to 3. The mail replies go to a
    // target of their own, whose first byte is 0 for a plain reply and 1 for the greeting's
    // answer.
    Put("LCloudRepliesFuzz", "listing",
        std::string(1, '\0') +
            R"({"entries": [{".tag": "folder", "name": "Scores", "path_display": "/Scores", "id": "id:a"},)"
            R"( {".tag": "file", "name": "a.mvd", "path_display": "/Scores/a.mvd", "id": "id:b", "size": 2048}],)"
            R"( "cursor": "c", "has_more": false})");
    Put("LCloudRepliesFuzz", "shared",
        std::string(1, '\x01') + R"({"entries": [{"name": "Band", "path_lower": "/band", "shared_folder_id": "7"}]})");
    Put("LCloudRepliesFuzz", "token",
        std::string(1, '\x02') +
            R"({"token_type": "Bearer", "expires_in": 3599, "access_token": "EwB", "refresh_token": "M.R3"})");
    Put("LCloudRepliesFuzz", "drive",
        std::string(1, '\x03') +
            R"({"nextPageToken": "n", "files": [{"id": "1x", "name": "Song", "mimeType": "application/pdf"}]})");
    // In an SMTP reply "250-" announces a further line and "250 " is the last one, so both replies
    // here are complete.
    Put("LSMTPReplyFuzz", "reply", std::string(1, '\0') + "250-first line\r\n250 OK: queued as 12\r\n");
    Put("LSMTPReplyFuzz", "ehlo",
        std::string(1, '\x01') + "250-mail.example.com\r\n250-SIZE 35882577\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n");
}

// Encrypts with our own writer, so the seeds are in the stored form the reader expects. Three use
// the default phrase, asked for with a null pointer, and one brings its own.
void Secrets()
{
    // Names are made from the byte lengths 8, 33 and 5 (the accented letters take two bytes each).
    // A further secret needs a length of its own, or it would replace one of these seeds.
    for (const char* secret : {"password", "a longer secret of several blocks", "\xC3\xA9t\xC3\xA9"}) {
        LStringLongTemplate<char> stored;
        LSettingEncryptWithPhrase(stored, secret, nullptr);
        // The first byte gives the phrase's length: 0, the default one.
        Put("LSettingsSecretFuzz", ("default-" + std::to_string(std::strlen(secret))).c_str(),
            std::string(1, '\0') + stored.GetString());
    }
    LStringLongTemplate<char> stored;
    LSettingEncryptWithPhrase(stored, "secret", "four");
    // The first byte is the length of the phrase, then come its four letters, then the encrypted
    // text. The byte has to match the phrase, since nothing else separates the two.
    Put("LSettingsSecretFuzz", "phrase", std::string(1, '\x04') + "four" + stored.GetString());
}

// One settings document goes out in several forms: plain, behind a tab, in big-endian UTF-16 with
// its mark, and behind a UTF-8 byte order mark.
void SharedSettings()
{
    LXMLDocument document;
    LXMLElement* section = AddElement(document, "Editor");
    AddElement(*section, "Theme")->attributes.SetString("value", "dark");
    AddElement(*section, "Zoom")->attributes.SetString("value", "1.25");
    AddElement(*AddElement(document, "Network"), "Proxy")->attributes.SetString("value", "a&b \"c\"");
    const std::string text = SaveXML(document);
    Put("LSharedSettingsFuzz", "document", text);
    // A leading tab: the target also changes a value.
    Put("LSharedSettingsFuzz", "changed", "\t" + text);
    Put("LSharedSettingsFuzz", "utf16", Utf16(text.c_str(), true));
    Put("LSharedSettingsFuzz", "bom", "\xEF\xBB\xBF" + text);
}

void RecentFiles()
{
    Put("LRecentFileListFuzz", "three", "/home/a/first.dvz\n/home/a/second.dvz\n/tmp/third.dvz");
    // Empty lines, one of them at the very start, and a relative path stand among the entries,
    // which are 11 lines in all.
    Put("LRecentFileListFuzz", "gaps", "\n/home/a/x.dvz\nrelative.dvz\n\n/home/a/y.dvz\n/a\n/b\n/c\n/d\n/e\n/f");
    // Two paths one character apart in length: 259 and 260 with their leading slash.
    Put("LRecentFileListFuzz", "long", "/" + std::string(258, 'p') + "\n/" + std::string(259, 'q'));
}

void Bookmarks()
{
    Put("LSandboxBookmarksFuzz", "keys", "RecentFileListFile0\nRecentFileListFile1\nLastFolder");
    // The list has an empty line, a key with a slash, the name SECURITY_BOOKMARK_KEYS, "good" a
    // second time and a control character. The literal is split after that character because the
    // "c" of "ctl" is a hex digit.
    Put("LSandboxBookmarksFuzz", "damaged", "good\n\nbad/key\nSECURITY_BOOKMARK_KEYS\ngood\n\x01" "ctl\nlast\n");
    Put("LSandboxBookmarksFuzz", "one", "k");
}

void RunFiles()
{
    // A record: seconds, then seconds x 1000 + milliseconds in 32 bits.
    auto record = [](int64_t seconds, uint32_t ms) {
        // The product wraps at 32 bits, which both records share, so differences still hold.
        // 1700000100 s and 500 ms give 3488018580, 1700000000 s and 250 ms give 3487918330, and
        // these are 100250 ms apart.
        const uint64_t milliseconds = static_cast<uint32_t>(static_cast<uint32_t>(seconds) * 1000u + ms);
        // Two 8-byte numbers in the machine's own byte order. The milliseconds lie in a 64-bit
        // field whose upper half is zero.
        std::string out(16, '\0');
        std::memcpy(out.data(), &seconds, 8);
        std::memcpy(out.data() + 8, &milliseconds, 8);
        return out;
    };
    // Now, then the file.
    Put("LHangDetectorFuzz", "left-behind", record(1700000100, 500) + record(1700000000, 250));
    // The seconds of the file are good and the eight letters take the place of the milliseconds,
    // so the size is still that of a record.
    Put("LHangDetectorFuzz", "garbled", record(1700000100, 500) + record(1700000000, 250).substr(0, 8) + "garbled!");
    // Four bytes after the current time are too few for a record.
    Put("LHangDetectorFuzz", "short", record(1700000100, 500) + "tiny");
    Put("LHangDetectorFuzz", "empty", std::string(16, '\0'));
}

void UserDirs()
{
    const std::string head = "# This file is written by the desktop's set-up.\n";
    Put("LUserDirsFuzz", "default", head + "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    // Leading spaces, quotes escaped inside the value, a trailing slash, and a value without any
    // quotes.
    Put("LUserDirsFuzz", "absolute", "  XDG_MUSIC_DIR=\"/data/my \\\"music\\\"/\"\nXDG_PICTURES_DIR=/srv/pictures\n");
    // A relative folder, a variable that merely begins like $HOME, and a name that is not one of
    // the XDG ones.
    Put("LUserDirsFuzz", "invalid", "XDG_MUSIC_DIR=\"relative\"\nXDG_DOCUMENTS_DIR=\"$HOMEX/a\"\nX=$HOME\n");
}

// A file of version 2 in the older layout: two staves, a bar with notes,
// a text and a dynamic, a slur and a system. Its doubles are 8-byte
// chunks, which the writer makes as 64-bit integers of the same bits.
void LegacyScoreFile()
{
    // Builds the file chunk by chunk with the bare ids instead of the score's own save code, so
    // the seed stays in the old layout when that code changes.
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> w;
    // Copies the bits of the double, not its value: 1.0 is stored as 0x3FF0000000000000. A cast to
    // an integer would store 1 and lose every fraction, such as the 0.25 below.
    auto real = [&w](uint16_t id, double v) {
        int64_t bits;
        std::memcpy(&bits, &v, 8);
        w.WriteInt64(id, bits);
    };
    w.Open(stream, 5, 2);
    // Each container is ended with the id it was started with, innermost first, up to the Close at
    // the end. The indentation does not show the nesting, so the ids have to be matched when
    // something is moved.
    w.StartContainer(0x1000);
    w.WriteString(0x1010, "Old");
    real(0x1100, 210);
    real(0x1200, 297);
    real(0x1300, 7);
    w.WriteInt(0x1400, 1);
    w.EndContainer(0x1000);
    w.StartContainer(0x1C00);
    w.StartContainer(0x1D00);
    w.WriteString(0x0001, "Piano");
    // Two staves that differ in their clef value alone. The bars below give each of them a cell.
    for (int clef : {1, 2}) {
        w.StartContainer(0x1E00);
        w.WriteString(0x0001, "s");
        w.WriteInt(0x0E00, clef);
        w.EndContainer(0x1E00);
    }
    w.EndContainer(0x1D00);
    w.EndContainer(0x1C00);
    w.StartContainer(0x1F00);
    for (int b = 0; b < 2; ++b) {
        w.StartContainer(0x2000);
        w.StartContainer(0x0600);
        w.WriteInt(0x0700, 3);
        w.WriteInt(0x0800, 4);
        w.EndContainer(0x0600);
        real(0x2100, 6);
        w.WriteInt(0x2101, b + 1);
        for (int c = 0; c < 2; ++c) {
            w.StartContainer(0x2200);
            w.StartContainer(0x0900);
            w.WriteBool(0x0A00, c == 0);
            w.WriteInt(0x0B00, 2);
            w.EndContainer(0x0900);
            w.StartContainer(0x2300);
            real(0x2601, 1);
            // Three entries per cell, of which the third gets no 0x2900 child. The first has a
            // value of 1 in 0x0500 and true in 0x2A00, so both states of each field occur.
            for (int n = 0; n < 3; ++n) {
                w.StartContainer(0x2700);
                w.WriteInt(0x0400, 2 + n);
                w.WriteInt(0x0500, n == 0 ? 1 : 0);
                real(0x2800, 1);
                if (n != 2) {
                    w.StartContainer(0x2900);
                    w.WriteInt(0x0D00, 30 + n);
                    w.WriteInt(0x0F00, n + 1);
                    w.WriteBool(0x2A00, n == 0);
                    w.EndContainer(0x2900);
                }
                w.EndContainer(0x2700);
            }
            w.EndContainer(0x2300);
            w.StartContainer(0x2A80);
            w.WriteString(0x2A90, "dolce");
            real(0x2AC0, 0.5);
            w.EndContainer(0x2A80);
            w.StartContainer(0x4000);
            w.WriteInt(0x4001, 3);
            real(0x4002, 0.25);
            w.EndContainer(0x4000);
            w.EndContainer(0x2200);
        }
        w.EndContainer(0x2000);
    }
    w.EndContainer(0x1F00);
    w.StartContainer(0x2B00);
    w.StartContainer(0x2C00);
    // Both ends of the slur have the same four fields and differ in 0x0F01, which is 0 for the
    // first and 1 for the second.
    for (uint16_t end : {0x2D00, 0x2D01}) {
        w.StartContainer(end);
        w.WriteInt(0x0F01, end == 0x2D00 ? 0 : 1);
        w.WriteInt(0x0F02, 0);
        w.WriteInt(0x0F03, 0);
        w.WriteInt(0x0F04, 1);
        w.EndContainer(end);
    }
    w.EndContainer(0x2C00);
    w.EndContainer(0x2B00);
    w.StartContainer(0x3000);
    w.StartContainer(0x3100);
    real(0x3200, 1);
    real(0x3300, 1);
    real(0x3400, 3);
    w.StartContainer(0x3500);
    real(0x3600, 2.5);
    w.EndContainer(0x3500);
    w.EndContainer(0x3100);
    w.EndContainer(0x3000);
    // Close reports whether the writing went well, so the bytes are looked at only after it and
    // after the stream has been closed.
    if (!w.Close()) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the legacy score file\n");
        std::exit(1);
    }
    stream.Close();
    Put("MVScoreFileFuzz", "legacy.mvd", std::string(reinterpret_cast<const char*>(array.Get()), array.GetSize()));
}

// The network's outside data: HTTP answers read from a socket (first byte
// 0), a DNS answer with an MX record (1), a base URL and a redirect target
// for the text helpers (2).
void HTTPResponseFiles()
{
    // The length of 5 is that of "hello", so the body ends by count. The next answer gives no
    // length, and its body ends where the data does.
    Put("LHTTPResponseFuzz", "answer-with-length", std::string(1, '\x00') +
                                                       "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    Put("LHTTPResponseFuzz", "answer-to-close",
        std::string(1, '\x00') + "HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\nbody to the close");
    // The first byte, 1, is the target's and not part of the message. Offsets count from the byte
    // after it, so the pointer C0 12 leads to "example.com" in the question. The MX record's data
    // is 8 bytes: two of preference, four for "mx2" with its length and two for the pointer. An
    // address record follows.
    const unsigned char mx[] = {1,    0x12, 0x34, 0x81, 0x80, 0, 1, 0, 2, 0, 0, 0, 0, 7, 'e', 'x', 'a', 'm', 'p',
                                'l',  'e',  3,    'c',  'o',  'm', 0, 0, 15, 0, 1,
                                0xC0, 12,   0,    15,   0,    1, 0, 0, 0x0E, 0x10, 0, 8, 0, 20, 3, 'm', 'x', '2',
                                0xC0, 12,
                                0xC0, 12,   0,    1,    0,    1, 0, 0, 0x0E, 0x10, 0, 4, 1, 2, 3, 4};
    Put("LHTTPResponseFuzz", "mx-answer", std::string(reinterpret_cast<const char*>(mx), sizeof mx));
    // The base address and the redirect target are separated by a line end. The target is relative
    // and goes up one folder.
    Put("LHTTPResponseFuzz", "redirect", std::string(1, '\x02') + "http://h/dl/y\n../x.zip");
}

// A score as the seed of the score-file target.
// The audio CD's outside data: lookup answers by disc id (first byte 0) and
// by table of contents (1), and a drive's READ TOC answer (2).
void CDLookupFiles()
{
    const std::string answer =
        R"({"releases": [{"title": "Album", "date": "2001", "artist-credit": [{"name": "Ann", "joinphrase": " & "},)"
        R"( {"name": "Bob"}], "media": [{"discs": [{"id": "49HHV7Eb8UKF3aQiNmu1GR8vKTY-", "offsets": [150, 15150]}],)"
        R"( "tracks": [{"title": "One"}, {"title": "Two \u00e9"}, {"title": "Three"}]}]}]})";
    Put("LCDLookupFuzz", "disc-id", std::string(1, '\x03') + answer);
    Put("LCDLookupFuzz", "toc", std::string(1, '\x04') + answer);
    // The length counts what follows it: the first and last track number and three descriptors of
    // 8 bytes, 2 + 24 = 26. A further entry in starts needs 8 more.
    std::string toc = {0, 26, 1, 2};
    // Two tracks and the end of the disc. The lookup answer's offsets, 150 and 15150, are the
    // first two of these plus 150.
    const int starts[] = {0, 15000, 30000};
    for (int i = 0; i < 3; ++i) {
        const char control = 0x10;
        // 0xAA is the number READ TOC gives to the lead-out, the entry after the last track.
        const char number = static_cast<char>(i == 2 ? 0xAA : i + 1);
        const uint32_t a = static_cast<uint32_t>(starts[i]);
        toc += std::string{0, control, number, 0, char(a >> 24), char(a >> 16), char(a >> 8), char(a)};
    }
    Put("LCDLookupFuzz", "read-toc", std::string(1, '\x02') + toc);
}

// The web clients' text: a value tree answer (first byte 0, and 0x80 for
// one that stops), a token answer for the flat reader (1), a query string
// of a redirect (2).
void JSONFiles()
{
    // The raw literal leaves the escapes as text, so it is the reader that has to join the two
    // halves of the surrogate pair and undo the escaped slash. The values cover an exponent, a
    // negative number, true, false and null.
    const std::string answer =
        R"({"entries": [{".tag": "file", "name": "Caf\u00e9 \ud83c\udfb5.mvd", "size": 2048, "ratio": -1.5e2,)"
        R"( "ok": true, "none": null}], "cursor": "AAE\/x", "has_more": false})";
    Put("LJSONFuzz", "tree", std::string(1, '\x00') + answer);
    Put("LJSONFuzz", "tree-stopping", std::string(1, '\x84') + answer);
    // Objects in an array and arrays in an array stand beside the plain members, so a reader of
    // flat answers has to get past both.
    Put("LJSONFuzz", "token",
        std::string(1, '\x01') + "{\n  \"access_token\": \"ya29.a0\",\n  \"expires_in\": 3599,\n  \"items\": [{\"id\": \"x\"}, "
                                 "{\"id\": \"y\"}],\n  \"grid\": [[1, 2], [3]]\n}\n");
    // An escaped slash, a plus sign, a pair with an empty name and a name without any "=".
    Put("LJSONFuzz", "query", std::string(1, '\x02') + "a?code=4%2F0Ab&scope=a+b&=x&state");
}

// Goes through the score's own save code into memory. A score that cannot be saved ends the
// program, so no seed is left out unnoticed.
void PutScoreFile(const char* name, MVScore& score)
{
    LSizedArray<unsigned char> array;
    if (!MVSaveScoreToBytes(&score, array)) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the score file\n");
        std::exit(1);
    }
    Put("MVScoreFileFuzz", name, std::string(reinterpret_cast<const char*>(array.Get()), array.GetSize()));
}

// Notes of every kind the notes chunk carries: a chord with marks, a bend
// and a tie, a two-note tremolo, a rest, a grace chain, a tablature chord.
void AddSeedNotes(MVScore& score)
{
    // The score needs at least four staves, since the last chord goes on stave 3.
    // AddSeedConnections finds these notes again by their order in the voice, so a note added
    // between them changes what it connects.
    MVNote* chord = mvtest::AddNote(score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, {37, MVAccidentalSharp}, 39}, 1);
    score.SetNoteAccent(chord, MVAccentStaccato);
    score.SetNoteAccent(chord, MVAccentFermata);
    score.SetNoteMark(chord, MVPauseMarkCaesura);
    score.SetNoteMark(chord, MVArpeggioDown);
    score.SetSlideMark(chord, MVSlideInAbove, MVLineStraight);
    score.SetSlideMark(chord, MVSlideOutUp, MVLineWavy);
    chord->ornament = MVOrnamentTurn;
    chord->bStemFixed = true;
    chord->beamBreak = 1;
    // The three pitches of the chord each carry something else: the tie is on the first, the
    // colour on the second and the bend on the third.
    chord->pitches[1]->color = LGuiColor{0x8000, 0, 0xFF00};
    score.SetPitchTie(chord->pitches[0], score.CreateTie());
    MVBendInfo bend;
    bend.values[4] = 4;
    score.SetPitchBend(chord->pitches[2], MVScore::CreateBend(bend));
    MVNote* first = mvtest::AddNote(score, 0, 0, 0, 1.5f, MVNoteTypeEighth, {35});
    mvtest::AddNote(score, 0, 0, 0, 2.0f, MVNoteTypeEighth, {35});
    // Set on the first of the two notes, after its partner of the same type and pitch has been
    // added behind it.
    score.SetTremolo(first, MVTremoloTwoNoteEighth);
    mvtest::AddRest(score, 0, 0, 1, 0.5f, MVNoteTypeHalf);
    MVNote* bass = mvtest::AddNote(score, 0, 1, 0, 0.5f, MVNoteTypeWhole, {{24, MVAccidentalFlat}});
    // Both grace notes hang on the bass note and not in the voice, so they are reached through its
    // graceNotes.
    mvtest::AddGraceNote(score, bass, {26}, MVNoteTypeEighth, MVGraceAppoggiatura);
    mvtest::AddGraceNote(score, bass, {27});
    mvtest::AddNote(score, 0, 3, 0, 0.5f, MVNoteTypeQuarter, {28, 37});
    score.CommitChange();
}

// The seed notes with two verses of lyrics and a connection of each kind,
// one of them leaving a grace note.
void AddSeedConnections(MVScore& score)
{
    // The notes come first, because the code below takes them from the voices: on stave 0 the
    // chord and then the two eighths, on stave 1 the bass note.
    AddSeedNotes(score);
    MVNote* chord = score.GetCell(0, 0)->voices[0].notes.GetHead();
    MVNote* first = static_cast<MVNote*>(chord->next);
    MVNote* second = static_cast<MVNote*>(first->next);
    MVNote* bass = score.GetCell(0, 1)->voices[0].notes.GetHead();
    // The verses overlap: the first is sung on the chord and the first eighth, the second on both
    // eighths. The note in the middle therefore carries two lyrics.
    const MVNote* verses[][2] = {{chord, first}, {first, second}};
    for (unsigned char verse = 0; verse < 2; ++verse)
        for (const MVNote* on : verses[verse]) {
            MVLyric* lyric = score.CreateLyric(verse);
            score.SetLyricString(*lyric, verse ? "la" : "do");
            // The hyphen goes on the first syllable of each verse, where another one follows.
            lyric->bHyphen = on == verses[verse][0];
            MVCellBinding binding;
            // Each verse lies 0.6 below the one before, so verse 0 is at 3.0 and verse 1 at 3.6.
            binding.y = 3.0f + 0.6f * verse;
            binding.note = const_cast<MVNote*>(on);
            score.SetLyricBinding(*lyric, binding);
            score.AttachLyric(lyric, nullptr);
        }
    mvtest::AttachTestSlur(score, chord, second);
    // The slur runs from the first grace note to the note it belongs to, so one end is on a note
    // that is not in the voice's list.
    mvtest::AttachTestSlur(score, bass->graceNotes, bass);
    score.AttachGlissando(score.CreateGlissando(MVPortamento), chord->pitches[2], first->pitches[0]);
    score.AttachShiftSlide(score.CreateShiftSlide(true), bass->graceNotes->pitches[0], bass->pitches[0]);
    score.AttachStringArticulation(score.CreateStringArticulation(MVStringArticulationPullOff, false),
                                   first->pitches[0], second->pitches[0]);
    score.CommitChange();
}

// Score files: a new score's, one whose every global is set, one of every
// staff type with its parts, tuning, drum kit and linked staves, that one
// again with notes, and with lyrics and connections.
void ScoreFiles()
{
    // Each file starts from a fresh score, so the notes of kind 3 are not in kind 4 unless
    // AddSeedConnections adds them itself, which it does. Kind 0 is saved just as the constructor
    // leaves it.
    for (int kind = 0; kind < 5; ++kind) {
        std::unique_ptr<MVScore> owned = kind >= 2 ? mvtest::MakeEveryStaffTypeScore(1) : std::make_unique<MVScore>();
        MVScore& score = *owned;
        if (kind == 1)
            mvtest::SetEveryGlobal(score);
        if (kind == 3)
            AddSeedNotes(score);
        if (kind == 4)
            AddSeedConnections(score);
        const char* names[] = {"new.mvd", "globals.mvd", "staves.mvd", "notes.mvd", "connections.mvd"};
        PutScoreFile(names[kind], score);
    }
    LegacyScoreFile();
}

// A score file with a cell mark and a range mark of every kind, bound to
// notes and free, one line running over two systems.
void ScoreMarkFiles()
{
    auto owned = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(4).Systems(2).Build();
    MVScore& score = *owned;
    MVNote* note = mvtest::AddNote(score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    mvtest::AddNote(score, 2, 0, 0, 0.5f, MVNoteTypeQuarter, {37});
    MVCell* cell = score.GetCell(0, 0);
    MVCellText* text = MVScore::CreateCellText();
    text->text = "dolce";
    // No note in the binding means that the text stands free in its cell. The dynamic and the
    // tempo mark below are bound to the quarter note instead.
    text->binding = {0.2f, -1.5f, 0, nullptr};
    score.AttachCellText(text, cell);
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsMF);
    dynamics->binding = {0, 5.0f, 0.1f, note};
    score.MoveDynamics(dynamics, cell, 0);
    MVChordInfo info;
    std::strcpy(info.name, "Am");
    info.frets[1] = 0;
    info.frets[2] = 2;
    score.MoveChord(score.CreateChord(info), score.GetCell(1, 1), 0);
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    tempo->binding = {0, -3.0f, 0, note};
    score.AttachDynamicTempo(tempo, cell);
    score.AttachHandbellMark(MVScore::CreateHandbellMark(MVHandbellShake), score.GetCell(3, 1));
    // Takes the stave first and then the first and last bar, whereas GetCell wants the bar first.
    // Both ends are free of notes, at 0.1 and 0.9, so a mark that starts and ends in one cell,
    // like the vibrato, still has a length.
    auto attach = [&](auto* mark, unsigned stave, unsigned first, unsigned last) {
        mark->GetStart()->binding = {0.1f, 4.0f, 0, nullptr};
        mark->GetEnd()->binding = {0.9f, 4.0f, 0, nullptr};
        score.AttachRangeMark(mark, score.GetCell(first, stave), score.GetCell(last, stave));
    };
    attach(score.CreateRangeMark(MVHairpinOpening), 0, 0, 2);
    attach(score.CreateRangeMark(MVOctaveMark8va), 0, 1, 3);
    attach(score.CreateRangeMark(MVPedalLineWithLine), 1, 0, 1);
    attach(score.CreateRangeMark(MVGuitarLinePalmMute), 1, 2, 3);
    attach(score.CreateRangeMark(MVVibratoWave), 1, 1, 1);
    score.CommitChange();
    PutScoreFile("marks.mvd", score);
}

// Tuplets (nested, and one across a bar line), two adjacent similes and
// an open and a closed volta bracket.
void SpanMarkFile()
{
    auto owned = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(3).Build();
    MVScore& score = *owned;
    MVNote* e[6];
    // Six eighths from 0.5 to 3.0, half a unit apart, with pitches rising from 37 to 42.
    for (int i = 0; i < 6; ++i)
        e[i] = mvtest::AddNote(score, 0, 0, 0, 0.5f + 0.5f * i, MVNoteTypeEighth, {37u + i});
    MVNote* c0 = mvtest::AddNote(score, 0, 1, 0, 3.0f, MVNoteTypeQuarter, {24});
    MVNote* c1 = mvtest::AddNote(score, 1, 1, 0, 0.5f, MVNoteTypeQuarter, {26});
    // The first span lies inside the second, which is how the nested pair comes about, and the
    // third goes from bar 0 to bar 1. The inner tuplet is attached first, so the outer one is put
    // around an existing tuplet.
    const MVNote* spans[][2] = {{e[0], e[2]}, {e[0], e[5]}, {c0, c1}};
    for (const auto& span : spans) {
        MVNote* first = const_cast<MVNote*>(span[0]);
        MVNote* last = const_cast<MVNote*>(span[1]);
        MVTuplet* parent = nullptr;
        MVTuplet* tuplet = MVScore::CreateTuplet(32);
        // Finds out whether the span can take a tuplet and, if so, which tuplet would enclose it.
        // Without a yes the new tuplet stays unattached.
        if (score.ComputeNewTuplet(first, last, parent))
            score.AttachTuplet(tuplet, first, last, parent);
        // A tuplet that still has no first note was not taken by the score, so it belongs to this
        // function and is freed here. An attached one must not be deleted.
        if (!tuplet->first)
            delete tuplet;
    }
    for (unsigned bar = 2; bar > 0; --bar)
        score.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), score.GetCell(bar, 0));
    for (unsigned bar = 1; bar <= 2; ++bar) {
        MVVoltaBracket* bracket = score.CreateVoltaBracket(MVVoltaBracket::kPassSet | bar, bar == 2);
        // Each bracket covers a single bar. The link is made by hand in both directions, from the
        // bracket to its bar and from the bar to the bracket.
        bracket->startBar = bracket->endBar = score.bars[bar];
        score.bars[bar]->voltaBracket = bracket;
    }
    // The brackets were hung on the bars directly and not through an attach call, so the layout is
    // marked as out of date here, before the change is committed.
    score.bLayoutDirty = true;
    score.CommitChange();
    PutScoreFile("spans.mvd", score);
}

// Clipboard data of bars across every kind of stave, with every kind of
// loaded object, for the loaded-data target.
void LoadedDataFiles()
{
    // The big score gives the wide seed. The small one after it is written both as a bar copy and
    // as staff data, so the target meets the same music in two clipboard forms.
    auto source = mvtest::clip::MakeSource();
    const mvtest::clip::Bytes bytes = mvtest::clip::WriteBarCopy(*source);
    // No bytes at all means that the copy failed.
    if (bytes.empty()) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the clipboard data\n");
        std::exit(1);
    }
    Put("MVLoadedDataFuzz", "bars.clip", std::string(bytes.begin(), bytes.end()));
    // Within the length the bounded runs try: one bar of one stave.
    auto small = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Build();
    MVNote* a = mvtest::AddNote(*small, 0, 0, 0, 1, MVNoteTypeQuarter, {{35}, {39}});
    MVNote* b = mvtest::AddNote(*small, 0, 0, 0, 3, MVNoteTypeQuarter, {{37}});
    mvtest::AttachTestSlur(*small, a, b);
    mvtest::clip::AddRangeMark<MVHairpin>(*small, MVHairpinOpening, 0, 0, a, 0, b);
    small->CommitChange();
    const mvtest::clip::Bytes one = mvtest::clip::WriteBarCopy(*small);
    Put("MVLoadedDataFuzz", "bar.clip", std::string(one.begin(), one.end()));
    // The same bar as staff data.
    LSizedArray<unsigned char> staff;
    if (!MVWriteStaffClipboard(*small, 0, 0, 1, staff)) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the staff clipboard data\n");
        std::exit(1);
    }
    Put("MVLoadedDataFuzz", "staff.clip", std::string(staff.Get(), staff.Get() + staff.GetSize()));
}

void FreeLyricsFiles()
{
    auto score = mvtest::ScoreBuilder().Part("Voice", {mvtest::Standard()}).Bars(1).Build();
    MVNote* a = mvtest::AddNote(*score, 0, 0, 0, 1, MVNoteTypeQuarter, {{35}});
    MVNote* b = mvtest::AddNote(*score, 0, 0, 0, 3, MVNoteTypeQuarter, {{37}});
    LVector<MVFreeLyricEntry> entries;
    // Two lyrics sit on the first note, in verses 1 and 2. The third, on the second note, has no
    // text and only an extender line.
    const char* texts[] = {"la", "lu", ""};
    MVNote* notes[] = {a, a, b};
    for (int i = 0; i < 3; ++i) {
        MVLyric* lyric = score->CreateLyric(static_cast<unsigned char>(i == 1 ? 2 : 1));
        score->SetLyricString(*lyric, texts[i]);
        lyric->bHyphen = i == 0;
        lyric->bExtender = i == 2;
        MVCellBinding binding;
        binding.note = notes[i];
        binding.y = 5.5f;
        score->SetLyricBinding(*lyric, binding);
        score->AttachLyric(lyric, nullptr);
        notes[i]->fileIndex = -1;
        entries.Add(MVFreeLyricEntry{lyric, 0});
    }
    // Only the second lyric gets a font of its own, so the data holds lyrics with and without one.
    score->SetLyricFont(*entries[1].lyric, "DejaVu Sans", 3.0f, 1);
    LSizedArray<unsigned char> bytes;
    if (!MVFreeLyricsBytes(entries, bytes)) {
        std::fprintf(stderr, "fuzz-seeds: cannot write the free lyrics\n");
        std::exit(1);
    }
    Put("MVFreeLyricsFuzz", "free-lyrics.clip", std::string(bytes.Get(), bytes.Get() + bytes.GetSize()));
}

// "keys.dat" spelled out: the version byte, then per macro the key, its two
// flags, two reserved bytes, the command count and the 32-bit ids.
void MacroKeyFiles()
{
    // Appends four bytes, lowest first, whatever the byte order of the machine.
    auto u32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // A record is 9 bytes and 4 more for each command. The first macro takes 17 bytes and the
    // second 21, so with the version byte the file has 39. The count is a single byte, which
    // allows 255 commands.
    auto record = [&](std::string& out, uint32_t key, bool caps, std::initializer_list<int32_t> commands) {
        u32(out, key);
        out.push_back(caps ? 1 : 0);
        out.push_back(0);
        out.append(2, '\0');
        out.push_back(static_cast<char>(commands.size()));
        for (int32_t c : commands)
            u32(out, static_cast<uint32_t>(c));
    };
    std::string two(1, '\0');
    record(two, 0x10042, false, {1016, 1016});
    record(two, 0x35000000, true, {4003, 1012, 4015});
    Put("MVMacroKeysFuzz", "two-macros.dat", two);
    std::string empty(1, '\0');
    // A key without commands: the record ends at its count of 0.
    record(empty, 0x20033, false, {});
    Put("MVMacroKeysFuzz", "empty-macro.dat", empty);
}

void SessionFiles()
{
    // Hides the cast from the array's unsigned bytes. Both session seeds and both recent-file
    // seeds go through it.
    const auto put = [](const char* target, const char* name, const LSizedArray<unsigned char>& bytes) {
        Put(target, name, std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize()));
    };
    {
        LSizedArray<unsigned char> bytes;
        MVSessionWriter writer(bytes);
        writer.AddEntry("/home/user/Scores/Song.mvd", "/home/user/.local/share/Duveziz/Session/Unsaved Score 1.mvd");
        // An entry without a path of its own, next to one that has both its file and its session
        // copy.
        writer.AddEntry("", "/home/user/.local/share/Duveziz/Session/Unsaved Score 2.mvd");
        writer.Finish(1);
        put("MVSessionFuzz", "two-scores", bytes);
    }
    {
        LSizedArray<unsigned char> bytes;
        MVSessionWriter writer(bytes);
        // No entry was added, and Finish is given -1 in place of a position.
        writer.Finish(-1);
        put("MVSessionFuzz", "no-score", bytes);
    }
    LList<MVRecentFile> list;
    for (long long v : {5LL, 7LL}) {
        MVRecentFile* r = new MVRecentFile;
        r->nValue = v;
        std::snprintf(r->szPath, sizeof r->szPath, "/home/user/Scores/Song %lld.mvd", v);
        list.AddTail(r);
    }
    LSizedArray<unsigned char> bytes;
    MVEncodeRecentFiles(list, bytes);
    put("MVRecentFilesFuzz", "two-records", bytes);
    // The first result is already on disk, so the list and the array can be used again for the
    // file without records.
    list.Clear();
    MVEncodeRecentFiles(list, bytes);
    put("MVRecentFilesFuzz", "no-record", bytes);
}

void ChordPresetFiles()
{
    // Both start as blank presets, so each field not set below has a defined value in the file.
    MVChordInfo chords[2] = {MVChordPresetBlank(), MVChordPresetBlank()};
    std::snprintf(chords[0].name, sizeof chords[0].name, "%s", "A");
    const uint8_t a[] = {255, 0, 2, 2, 2, 0};
    // Fills the first six frets only. Any further ones keep the value of the blank preset.
    std::memcpy(chords[0].frets, a, sizeof a);
    chords[0].display = 3;
    chords[0].id = 1;
    // The second chord differs in shape: four strings, a base fret of 3 and a barre.
    std::snprintf(chords[1].name, sizeof chords[1].name, "%s", "Am-1");
    chords[1].stringCount = 4;
    chords[1].baseFret = 3;
    chords[1].barres = 1;
    LSizedArray<unsigned char> bytes;
    MVEncodeChordPresets(chords, 2, bytes);
    Put("MVChordPresetsFuzz", "two-chords", std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize()));
    MVEncodeChordPresets(chords, 0, bytes);
    Put("MVChordPresetsFuzz", "no-chord", std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize()));
}

// Written through the preset records' own writer: the store's save would
// go to the user's real file.
void StringTuningPresetFiles()
{
    // One container encloses the presets, so a count of 0 still gives a complete file, with the
    // container there and empty.
    auto file = [](const MVStringTuningPreset* presets, size_t count) {
        LSizedArray<unsigned char> bytes;
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> writer;
        writer.Open(stream, kMVStringTuningFileType, kMVStringTuningFileVersion);
        writer.StartContainer(0x3480);
        for (size_t i = 0; i < count; ++i)
            presets[i].Save(writer);
        writer.EndContainer(0x3480);
        writer.Close();
        return std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize());
    };
    // Read as MIDI note numbers these are D A D G B E and C G C G. The 6 and the 4 given to the
    // presets are the lengths of the two arrays and have to stay in step with them.
    const uint8_t dropD[6] = {38, 45, 50, 55, 59, 64};
    const uint8_t openC[4] = {48, 55, 60, 67};
    const MVStringTuningPreset presets[2] = {MVStringTuningPreset("Drop D, low", 24, 0, 6, 21, 0, dropD),
                                             MVStringTuningPreset("Open C", 25, 3, 4, 19, 2, openC)};
    Put("MVStringTuningPresetsFuzz", "two-presets", file(presets, 2));
    Put("MVStringTuningPresetsFuzz", "no-preset", file(presets, 0));
}

} // namespace

// GSM 06.10: every bit pattern is a frame, so the bytes come from a small
// generator; three ".gsm" frames with their signature, and a WAV file of
// format tag 49 with one 65-byte block.
void GSMFiles()
{
    // A fixed start value gives the same bytes in every run. The generator goes on from the .gsm
    // frames into the WAV block, so a change to the first seed changes the second one too.
    uint32_t state = 610;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // Takes eight bits from high up in the state, because the low bits of such a generator
        // repeat after a short while.
        return static_cast<char>(state >> 23);
    };
    std::string frames;
    for (int f = 0; f < 3; ++f) {
        // A frame has 33 bytes, and the upper half of its first byte is the signature D. The
        // random part fills the lower half and the other 32 bytes, so the file is 99 bytes long.
        frames += static_cast<char>(0xD0 | (next() & 0x0F));
        for (int i = 0; i < 32; ++i)
            frames += next();
    }
    Put("LGSMFileFuzz", "three-frames.gsm", frames);
    auto u16 = [](unsigned v) { return std::string{char(v), char(v >> 8)}; };
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string block;
    for (int i = 0; i < 65; ++i)
        block += next();
    // One 65-byte block holds 320 samples, so 8000 samples a second need 25 blocks, or 1625 bytes.
    // The format data is 20 bytes, two of them the extra field with the 320.
    const std::string format = u16(49) + u16(1) + u32(8000) + u32(1625) + u16(65) + u16(0) + u16(2) + u16(320);
    // RIFF chunks start at even offsets, so the odd block of 65 bytes is followed by a zero. That
    // byte is not in the data chunk's length but is counted in the size of the whole, which comes
    // to 118.
    const std::string body = "WAVEfmt " + u32(20) + format + "fact" + u32(4) + u32(320) + "data" + u32(65) + block +
                             std::string(1, '\0');
    Put("LWaveFileFuzz", "gsm.wav", "RIFF" + u32(static_cast<uint32_t>(body.size())) + body);
}

// AIFF, AIFF-C, AU and VOC headers spelled out, each over a few samples.
void SoundHeaderFiles()
{
    const auto be = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = bytes - 1; i >= 0; --i)
            s += char(v >> (8 * i));
        return s;
    };
    const auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i)
            s += char(v >> (8 * i));
        return s;
    };
    // The 16 bytes shared by the headers below. The length is given because there are zero bytes
    // among them.
    const std::string samples("\x01\x02\xFE\xFF\x40\x00\xC0\x00\x7F\xFF\x80\x00\x12\x34\x56\x78", 16);
    const auto aiff = [&](const char* type, uint16_t channels, uint16_t bits, const std::string& compression) {
        // The sample rate is an 80-bit float: exponent 400B is 2 to the 12th, and the mantissa
        // FA000000 stands for 1.953125, so the rate is 8000. The chunk announces four frames,
        // which for two channels of 16 bits is exactly the 16 bytes of samples.
        std::string comm = be(channels, 2) + be(4, 4) + be(bits, 2) + be(0x400B, 2) + be(0xFA000000, 4) + be(0, 4);
        // AIFF-C adds the compression type and an empty name, whose length byte is padded to two.
        // Plain AIFF passes an empty string and ends here.
        if (!compression.empty())
            comm += compression + std::string("\0\0", 2);
        // The sound chunk begins with an offset and a block size of four bytes each, both 0, hence
        // 8 more than the samples.
        const std::string chunks = "COMM" + be(uint32_t(comm.size()), 4) + comm + "SSND" +
                                   be(uint32_t(8 + samples.size()), 4) + be(0, 4) + be(0, 4) + samples;
        return "FORM" + be(uint32_t(4 + chunks.size()), 4) + type + chunks;
    };
    const char* target = "LSoundAIFFVOCFuzz";
    Put(target, "s16.aiff", aiff("AIFF", 2, 16, ""));
    Put(target, "sowt.aifc", aiff("AIFC", 1, 16, "sowt"));
    Put(target, "fl32.aifc", aiff("AIFC", 2, 32, "fl32"));
    // Six fields of four bytes make the 24 at which the sound starts. Encoding 1 is mu-law, at
    // 8000 Hz with two channels.
    Put(target, "ulaw.au", ".snd" + be(24, 4) + be(16, 4) + be(1, 4) + be(8000, 4) + be(2, 4) + samples);
    // The reversed magic says that the fields are little-endian. The 20 letters after the six
    // fields move the sound to 24 + 20 = 44. Encoding 6 is 32-bit float.
    Put(target, "block.au", "dns." + le(44, 4) + le(16, 4) + le(6, 4) + le(44100, 4) + le(1, 4) +
                                "AudacityBlockFile112" + samples);
    // The header is 20 bytes of signature and three 16-bit fields, so the blocks start at 26. The
    // last field checks the version: the complement of 010A plus 1234 is 1129 in 16 bits.
    const std::string voc = std::string("Creative Voice File\x1a", 20) + le(26, 2) + le(0x010A, 2) + le(0x1129, 2);
    // A block is its type, a length of three bytes and the body. The length does not count these
    // four bytes.
    const auto block = [&](int type, const std::string& body) { return char(type) + le(uint32_t(body.size()), 3) + body; };
    // The time constant 9C is 156, and 1000000 / (256 - 156) gives 10000 Hz. The single zero at
    // the end is the terminator block, which has no length.
    Put(target, "u8.voc", voc + block(1, "\x9C" + std::string(1, '\0') + samples) + std::string(1, '\0'));
    // Blocks 6 and 7 enclose the part to be repeated. Type 2 has no header and goes on in the
    // format of the sound block before it, and type 3 is silence, with just a length and a rate.
    Put(target, "repeat.voc", voc + block(6, le(2, 2)) + block(1, "\x9C" + std::string(1, '\0') + samples) +
                                  block(7, "") + block(2, samples) + block(3, le(9, 2) + "\x9C") + std::string(1, '\0'));
    Put(target, "adpcm4.voc", voc + block(1, std::string("\x9C\x01", 2) + samples) + block(2, samples));
    // Block 8 has to stand right before the sound block whose rate it replaces. Its constant is
    // 65536 - 256000000 / (channels * rate), and with 16000 subtracted that is two channels at
    // 8000 Hz.
    Put(target, "adpcm2.voc", voc + block(8, le(65536 - 16000, 2) + std::string("\x03\x01", 2)) +
                                  block(1, std::string("\x9C\x03", 2) + samples));
    // Block 9 has a full header: the rate in four bytes, the bits, the channels, a 16-bit codec
    // and four reserved bytes. Here it says 16 bits, two channels and codec 4.
    Put(target, "pcm16.voc", voc + block(9, le(22050, 4) + std::string("\x10\x02\x04\0\0\0\0\0", 8) + samples));
    Put(target, "adpcm16.voc", voc + block(9, le(8000, 4) + std::string("\x04\x01\x00\x20\0\0\0\0", 8) + samples));
}

// FLAC streams spelled out bit by bit, with their CRCs.
class FLACBits : public testsupport::FLACBitWriter {
public:
    // Covers the bytes from the start of the frame up to here, so the header must be complete and
    // end on a byte when this is called.
    void CRC8() { Put(testsupport::FLACCrc8(bytes, m_frame, bytes.size()), 8); }
    // Pads to a full byte first, as the checksum works on whole bytes. It runs over the entire
    // frame with the header and its CRC-8, so it has to be the last call of a frame.
    void CRC16()
    {
        Align();
        Put(testsupport::FLACCrc16(bytes, m_frame, bytes.size()), 16);
    }
    // The fields add up to the 34 bytes announced. Both block sizes are 16, the size each frame
    // header uses. Zeros stand for the unknown frame sizes and the signature. Channels and bits
    // are stored less one, and "last" tells the reader that no other metadata block follows.
    void StreamInfo(bool last, int channels, int bits, uint64_t total)
    {
        Put(last ? 0x80 : 0, 8);
        Put(34, 24);
        Put(16, 16);
        Put(16, 16);
        Put(0, 48);
        Put(8000, 20);
        Put(channels - 1, 3);
        Put(bits - 1, 5);
        Put(total, 36);
        Put(0, 64);
        Put(0, 64);
    }
    // A frame header of 16 samples at the stream's rate.
    void Header(int number, int channelCode, int sizeCode)
    {
        // Marks where both checksums of this frame begin, so it comes before the first bit of the
        // header.
        m_frame = bytes.size();
        Put(0xFFF8, 16);
        // Code 7 says that the block size less one follows in 16 bits, which is the 15 further
        // down.
        Put(7, 4);
        Put(0, 4);
        Put(channelCode, 4);
        Put(sizeCode, 3);
        Put(0, 1);
        // FLAC codes the frame number like UTF-8, where one byte is enough up to 127. Larger
        // numbers would need more bytes than are written here.
        Put(number, 8);
        Put(15, 16);
        CRC8();
    }

private:
    // The byte offset of the current frame, set by Header and read by CRC8 and CRC16.
    size_t m_frame = 0;
};

// Three streams, each made in the order a reader needs: signature, stream information, then frames
// of Header, subframes and CRC16. The total given to StreamInfo is 16 times the number of frames
// that follow.
void FLACFiles()
{
    // Mono 16-bit: CONSTANT, VERBATIM with wasted bits, FIXED order 2 with
    // an escaped partition beside a Rice-coded one.
    FLACBits mono;
    mono.bytes = "fLaC";
    mono.StreamInfo(true, 1, 16, 48);
    mono.Header(0, 0, 4);
    // Subframe type 0 is CONSTANT: the one value stands for all 16 samples.
    mono.Put(0x00, 8);
    mono.Signed(-1000, 16);
    mono.CRC16();
    mono.Header(1, 0, 4);
    // Type 1 is VERBATIM, and the lowest bit says that the samples have wasted bits.
    mono.Put(0x03, 8);
    // The wasted bits are counted in unary: 001 means three. The samples are therefore written
    // with 16 - 3 = 13 bits.
    mono.Put(1, 3);
    for (int i = 0; i < 16; ++i)
        mono.Signed(i * 37 - 300, 13);
    mono.CRC16();
    mono.Header(2, 0, 4);
    // 0x14 is FIXED prediction of order 2, so two samples in full width come before the residual.
    mono.Put(0x14, 8);
    mono.Signed(1200, 16);
    mono.Signed(1100, 16);
    // Two bits for the coding method (0) and four for the partition order (1), which splits the 16
    // samples into two halves of 8. The two samples above count as part of the first half, so it
    // has only 6 residuals.
    mono.Put(1, 6);
    // The parameter 15 is the escape: the residuals of this half are plain numbers, with the width
    // of 9 bits given next.
    mono.Put(15, 4);
    mono.Put(9, 5);
    for (int i = 0; i < 6; ++i)
        mono.Signed(i * 20 - 50, 9);
    mono.Put(3, 4);
    for (int i = 0; i < 8; ++i)
        mono.Rice(i - 4, 3);
    mono.CRC16();
    Put("LFLACFuzz", "subframes16.flac", mono.bytes);

    // Stereo 24-bit: a mid/side frame (LPC order 2 and CONSTANT) and a
    // left/side frame (VERBATIM and FIXED order 1).
    FLACBits stereo;
    stereo.bytes = "fLaC";
    stereo.StreamInfo(true, 2, 24, 32);
    // Channel code 10 is mid/side and size code 6 is 24 bits. The side channel needs one bit more
    // than the stream, so its values are written with 25.
    stereo.Header(0, 10, 6);
    // 0x42 is LPC prediction of order 2, with the first two samples given in full.
    stereo.Put(0x42, 8);
    stereo.Signed(100000, 24);
    stereo.Signed(90000, 24);
    // The precision is stored less one, so the coefficients have 12 bits, and their sum is shifted
    // right by 10. The third sample is predicted as (1900 * 90000 - 920 * 100000) >> 10 = 77148.
    stereo.Put(11, 4);
    stereo.Put(10, 5);
    stereo.Signed(1900, 12);
    stereo.Signed(-920, 12);
    stereo.Put(0, 6);
    stereo.Put(8, 4);
    // 16 samples less the two in full leave 14 residuals in the single partition.
    for (int i = 0; i < 14; ++i)
        stereo.Rice(i * 50 - 300, 8);
    stereo.Put(0x00, 8);
    stereo.Signed(-3, 25);
    stereo.CRC16();
    // Channel code 8 is left/side: the first subframe is in 24 bits and the second, the
    // difference, in 25.
    stereo.Header(1, 8, 6);
    stereo.Put(0x02, 8);
    for (int i = 0; i < 16; ++i)
        stereo.Signed(i * 4000 - 30000, 24);
    stereo.Put(0x12, 8);
    stereo.Signed(5, 25);
    // These six bits choose the second coding method, with Rice parameters of five bits instead of
    // four, and a single partition.
    stereo.Put(0x10, 6);
    stereo.Put(4, 5);
    for (int i = 0; i < 15; ++i)
        stereo.Rice(i % 3 - 1, 4);
    stereo.CRC16();
    Put("LFLACFuzz", "stereo24.flac", stereo.bytes);

    // 8-bit behind an ID3v2 tag, with a seek table.
    FLACBits tagged;
    // The tag is a 10-byte header, whose last byte gives the length 4, and the four letters. The
    // stream's own signature comes only after it. The length of 14 keeps the zero bytes.
    tagged.bytes = std::string("ID3\x03\x00\x00\x00\x00\x00\x04seed", 14) + "fLaC";
    tagged.StreamInfo(false, 1, 8, 32);
    // 0x83 marks the last metadata block, of type 3, the seek table. That is why StreamInfo was
    // told that it is not the last one.
    tagged.Put(0x83, 8);
    // A seek point has 18 bytes: two 64-bit numbers and a 16-bit count of samples. Two of them
    // make 36.
    tagged.Put(36, 24);
    for (int point = 0; point < 2; ++point) {
        tagged.Put(point * 16, 64);
        tagged.Put(point * 25, 64);
        tagged.Put(16, 16);
    }
    for (int frame = 0; frame < 2; ++frame) {
        tagged.Header(frame, 0, 1);
        // 0x10 is FIXED prediction of order 0, so there are no samples in full and all 16 values
        // are residuals.
        tagged.Put(0x10, 8);
        tagged.Put(0, 6);
        tagged.Put(2, 4);
        for (int i = 0; i < 16; ++i)
            tagged.Rice((i * 7 + frame) % 9 - 4, 2);
        tagged.CRC16();
    }
    Put("LFLACFuzz", "tagged8.flac", tagged.bytes);
}

// DS2 dictations: every bit pattern is a frame, so the frames come from a
// small generator, packed back to back through 512-byte blocks (6-byte
// header, 506 data bytes, every byte pair stored swapped): two blocks of
// standard play, and one of each mode after two leading blocks.
void DS2Files()
{
    uint32_t state = 1124;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<char>(state >> 23);
    };
    // Makes a file from its leading blocks and one block for each mode. At least one leading block
    // is needed, since the count and the signature are written into it. The leading blocks are not
    // swapped, the others are.
    auto file = [&next](int leading, const int* modes, int blocks) {
        std::string bytes(512 * leading, '\0');
        bytes[0] = static_cast<char>(leading);
        bytes.replace(1, 3, "ds2");
        int carried = 0; // bytes that complete the previous block's last frame
        for (int b = 0; b < blocks; ++b) {
            const int frameBytes = modes[b] == 6 ? 56 : 41;
            // Frames do not run on from one mode into another, so a new mode starts with a whole
            // frame at the head of its block.
            if (b > 0 && modes[b] != modes[b - 1])
                carried = 0;
            // Counts the frames that start in this block, rounded up to take in one that is cut
            // off at its end. In standard play the first block has 546 / 41 = 13 frames of 533
            // bytes, 27 of which belong to the next. That leaves 479 bytes there for 12 more.
            const int frames = (506 - carried + frameBytes - 1) / frameBytes;
            std::string block(512, '\0');
            // The frame count and the mode are set at 3 and 5 before the swap, so in the file they
            // lie at 2 and 4.
            block[3] = static_cast<char>(frames);
            block[5] = static_cast<char>(modes[b]);
            for (int i = 6; i < 512; ++i)
                block[i] = next();
            // Swaps the whole block, header included, after it is complete.
            for (int i = 0; i < 512; i += 2)
                std::swap(block[i], block[i + 1]);
            bytes += block;
            // The bytes of the last frame that spill into the next block.
            carried = frames * frameBytes - (506 - carried);
        }
        return bytes;
    };
    const int standard[2] = {0, 0};
    const int mixed[2] = {0, 6};
    Put("LDS2Fuzz", "standard.ds2", file(1, standard, 2));
    Put("LDS2Fuzz", "mixed.ds2", file(2, mixed, 2));
}

// SVG documents for the SVG reader: each feature the reader knows once.
void SVGDocuments()
{
    // The head stops inside the opening tag, so that each document can add its own size and
    // attributes. The first byte is 0 for a full reading and 0x21 for the one that stops.
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    Put("LSVGReaderFuzz", "shapes.svg",
        std::string(1, '\0') + head +
            "width=\"40\" height=\"40\" viewBox=\"0 0 20 20\"><rect x=\"1\" y=\"1\" width=\"8\" height=\"6\" rx=\"2\" "
            "fill=\"#f80\" stroke=\"navy\" stroke-dasharray=\"1 2\"/><circle cx=\"10\" cy=\"10\" r=\"5%\"/>"
            "<ellipse cx=\"5\" cy=\"15\" rx=\"3\" ry=\"2\" opacity=\"0.5\"/><line x2=\"20\" y2=\"20\" stroke=\"red\"/>"
            "<polygon points=\"0,0 5,0 5,5\" fill-rule=\"evenodd\"/><polyline points=\"1 1 2 3 4 1\"/></svg>");
    // The path goes through the drawing commands in capital letters, with absolute points, and
    // then through the same ones in small letters, with relative points. The transform strings
    // four kinds together.
    Put("LSVGReaderFuzz", "paths.svg",
        std::string(1, '\0') + head +
            "width=\"40\" height=\"40\"><path d=\"M1 1 L5 5 H9 V2 C1 2 3 4 5 6 S7 8 9 9 Q2 3 4 5 T6 7 "
            "A5 3 30 1 0 20 20 Z m1 1 l2 2 h1 v1 c1 1 1 1 2 2 s1 1 2 2 q1 1 2 2 t1 1 a1 1 0 0 1 2 2 z\" "
            "transform=\"translate(1 2) scale(0.5) rotate(10 5 5) matrix(1 0 0 1 1 1)\"/></svg>");
    // Style comes from three places at once: a class rule, a rule for an element with a class, and
    // a style attribute on the group.
    Put("LSVGReaderFuzz", "styles.svg",
        std::string(1, '\0') + head +
            "width=\"40\" height=\"40\"><style>.a { fill: red; stroke: blue } rect.b { stroke-width: 2 }</style>"
            "<g class=\"a\" style=\"opacity:0.5; stroke-linejoin: round\"><rect class=\"b\" width=\"9\" "
            "height=\"9\"/></g></svg>");
    // References by id lead back into the definitions, to a text and to a path. The x attribute
    // has two values, so it places the first two letters one by one.
    Put("LSVGReaderFuzz", "text.svg",
        std::string(1, '\0') + head +
            "width=\"60\" height=\"40\"><defs><path id=\"p\" d=\"M0 30 L60 30\"/><text id=\"t\">ref</text></defs>"
            "<text x=\"1 5\" y=\"12\" dx=\"1\" rotate=\"5\" text-anchor=\"middle\" font-weight=\"bold\">Hi "
            "<tspan dy=\"2\" font-style=\"italic\">there</tspan> you<tref xlink:href=\"#t\"/></text>"
            "<text><textPath xlink:href=\"#p\">on a path</textPath></text></svg>");
    // The radial gradient has no stops of its own and takes them from the linear one it refers to.
    // The clip path and the group are likewise drawn only through their references.
    Put("LSVGReaderFuzz", "paint.svg",
        std::string(1, '\0') + head +
            "width=\"40\" height=\"40\"><defs><linearGradient id=\"l\" x2=\"1\"><stop offset=\"0\" "
            "stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient>"
            "<radialGradient id=\"r\" xlink:href=\"#l\"/><clipPath id=\"c\"><circle cx=\"20\" cy=\"20\" "
            "r=\"10\"/></clipPath><g id=\"g\"><rect width=\"5\" height=\"5\"/></g></defs>"
            "<rect width=\"40\" height=\"20\" fill=\"url(#l)\" clip-path=\"url(#c)\"/>"
            "<circle cx=\"10\" cy=\"30\" r=\"8\" fill=\"url(#r)\"/><use xlink:href=\"#g\" x=\"30\"/>"
            "<image width=\"4\" height=\"4\" xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"/></svg>");
    Put("LSVGReaderFuzz", "stopping.svg", std::string(1, '\x21') + head + "width=\"4\" height=\"4\"><g><rect/></g></svg>");
}

// The library's own raster formats as its writers make them, and a
// run-length bitmap spelled out.
void RasterImageFiles()
{
    LImageBuffer image;
    // 9 x 4 gives the 36 pixels set below. At one bit a pixel a row of 9 does not end on a byte
    // and needs a second one.
    if (!image.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 9, 4))) {
        std::fprintf(stderr, "fuzz-seeds: cannot make the raster image\n");
        std::exit(1);
    }
    std::vector<LPixelColour> pixels;
    // Each third pixel is black and the rest are white. The first two rows are opaque and the last
    // two have an alpha of 0x80.
    for (int i = 0; i < 36; ++i)
        // Black and white only, so that the wireless bitmap's dither
        // gives the same seed every time.
        pixels.push_back((i < 18 ? 0xFF000000u : 0x80000000u) | (i % 3 ? 0xFFFFFFu : 0));
    LImageIterator(image, kLImageScanTopDown).Set(pixels.data(), int(pixels.size()));
    // A variant of -1 leaves the settings at their default. The number is used for the PNM codec
    // alone, which writes several kinds of file.
    const struct {
        LImageCodecID codec;
        int variant;
        const char* name;
    } files[] = {{0, -1, "image.bmp"}, {6, -1, "image.pcx"}, {9, 0, "p1.pbm"},      {9, 2, "p3.ppm"},
                 {9, 3, "p4.pbm"},     {9, 4, "p5.pgm"},     {9, 5, "p6.ppm"},      {13, -1, "image.psd"},
                 {14, -1, "image.ras"}, {32, -1, "image.tga"}, {34, -1, "image.wbmp"}};
    for (const auto& f : files) {
        LSizedArray<unsigned char> bytes;
        LOutputStreamByteArray stream(bytes);
        LImageEncodeSettings settings;
        if (f.variant >= 0)
            settings.pnm.variant = f.variant;
        LProcessImageSave<LOutputStreamByteArray> job;
        job.image = &image;
        job.codec = LImageCodec(f.codec);
        job.settings = &settings;
        job.stream = &stream;
        LProcessInterfaceVoid quiet;
        // The job only holds pointers to the image, the settings and the stream, so these have to
        // live until the call is done.
        if (Process(quiet, job) != LProcessResultDone) {
            std::fprintf(stderr, "fuzz-seeds: cannot write %s\n", f.name);
            std::exit(1);
        }
        Put("LImageRasterLoadFuzz", f.name, std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize()));
    }
    // 6 x 2, 8 bits, run-length: a run, a literal, a jump, a line end, a
    // run and the end.
    std::string dib = PutLittle(40, 4) + PutLittle(6, 4) + PutLittle(2, 4) + PutLittle(1, 2) + PutLittle(8, 2) +
                      PutLittle(1, 4) + PutLittle(18, 4) + PutLittle(0, 4) + PutLittle(0, 4) + PutLittle(2, 4) +
                      PutLittle(0, 4) + PutLittle(0x00FF0000, 4) + PutLittle(0x000000FF, 4) +
                      std::string("\x02\x01\x00\x03\x00\x01\x00\x00\x00\x02\x01\x00\x00\x00\x02\x01\x00\x01", 18);
    // The codes fill the first row with 2 equal pixels, 3 literal ones (padded to an even length)
    // and a jump of 1, together 6. The second row gets a run of 2 and then the end code. The
    // pixels start after the 14-byte file header, the 40-byte one and two colours, at 62.
    Put("LImageRasterLoadFuzz", "rle8.bmp",
        "BM" + PutLittle(uint32_t(14 + dib.size()), 4) + PutLittle(0, 4) + PutLittle(14 + 40 + 8, 4) + dib);

    // The platform's formats with a resolution, for the decode job.
    LImageFormat dense = image.GetFormat();
    dense.SetResolution(3780, 3780);
    // The pixels stay the same, and only the format with its resolution is replaced. The loop
    // below encodes this same image.
    image.SetFormat(dense);
    const struct {
        LImageCodecID codec;
        const char* name;
    } platform[] = {{kLImageCodecPNG, "image.png"}, {kLImageCodecJPEG, "image.jpg"}, {kLImageCodecTIFF, "image.tif"},
                  {kLImageCodecHEIF, "image.heic"}};
    for (const auto& f : platform) {
        LSizedArray<unsigned char> bytes;
        LOutputStreamByteArray stream(bytes);
        LProcessImageSave<LOutputStreamByteArray> job;
        job.image = &image;
        job.codec = LImageCodec(f.codec);
        job.stream = &stream;
        LProcessInterfaceVoid quiet;
        if (Process(quiet, job) != LProcessResultDone) {
            std::fprintf(stderr, "fuzz-seeds: cannot write %s\n", f.name);
            std::exit(1);
        }
        Put("LCGImageLoadFuzz", f.name, std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize()));
    }
}


// --- Damaged copies ----------------------------------------------------------
//
// Readers meet damaged files more than any other: each seed of the file
// readers below (and, for the MusicXML readers, the smallest files of the
// public suite when it is at hand) is written again cut short, with bits
// flipped, with huge and zero lengths in its chunks, with a chunk twice,
// and for markup with a comment left open and numbers out of range. The
// control bytes a target reads first are kept.

// A fixed sequence, so that the seeds come out the same every time.
uint32_t gDamageState = 12345;
// The state is shared by all damaged copies, so their order decides which bits are flipped, and
// another seed changes those after it. The low eight bits are dropped because they repeat quickly,
// which would show in the remainders Damage takes.
uint32_t DamageRandom()
{
    gDamageState = gDamageState * 1103515245u + 12345u;
    return gDamageState >> 8;
}

// DamagedCopies knows its own earlier results by the "damaged-" at the front of the name, so the
// two have to agree.
void PutDamaged(const char* target, const std::string& stem, const std::string& name, const std::string& bytes)
{
    Put(target, ("damaged-" + stem + "-" + name).c_str(), bytes);
}

// Offsets of the four-character tags of chunked files with a 32-bit
// length after them.
std::vector<size_t> ChunkTags(const std::string& bytes, const std::vector<std::string>& tags)
{
    std::vector<size_t> found;
    // Looks at each offset and does not walk from chunk to chunk, so a tag's letters inside the
    // data count as well. The limit of i + 8 leaves room for tag and length, which SetLength and
    // GetLength rely on. Six finds are enough, to keep the number of copies small.
    for (size_t i = 0; i + 8 <= bytes.size() && found.size() < 6; ++i)
        for (const std::string& tag : tags)
            if (bytes.compare(i, 4, tag) == 0) {
                found.push_back(i);
                break;
            }
    return found;
}

// The offset is that of the tag, and the length lies four bytes after it. MIDI and AIFF store it
// big-endian, RIFF little-endian: 1 becomes 00 00 00 01 or 01 00 00 00.
void SetLength(std::string& bytes, size_t at, uint32_t value, bool big)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + 4 + size_t(k)] = char(big ? value >> (24 - 8 * k) : value >> (8 * k));
}

uint32_t GetLength(const std::string& bytes, size_t at, bool big)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        // Goes through an unsigned byte, since a plain char above 7F could be negative and would
        // set the upper bits of the result.
        const uint32_t b = uint8_t(bytes[at + 4 + size_t(k)]);
        v |= big ? b << (24 - 8 * k) : b << (8 * k);
    }
    return v;
}

enum class DamageKind { Chunks, Markup };

// Splits off the control bytes and puts them back unchanged in front of each copy. The cuts and
// the flipped bits are made for both kinds, then the function goes on with either chunks or
// markup. Bodies of four bytes or less are left alone.
void Damage(const char* target, const std::string& stem, const std::string& whole, size_t prefix, DamageKind kind,
            bool bigEndian)
{
    if (whole.size() <= prefix + 4)
        return;
    const std::string head = whole.substr(0, prefix), body = whole.substr(prefix);
    for (const int part : {1, 2, 3}) {
        // Cuts at a quarter, a half and three quarters: a body of 72 bytes is left with 18, 36 and
        // 54.
        const size_t cut = body.size() * size_t(part) / 4;
        PutDamaged(target, stem, "cut" + std::to_string(part), head + body.substr(0, cut));
    }
    PutDamaged(target, stem, "cut-last", head + body.substr(0, body.size() - 1));
    for (int flip = 0; flip < 4; ++flip) {
        std::string flipped = body;
        // Copy 0 gets one flip and copy 3 gets four. The places are drawn independently, so two
        // flips may meet in the same byte.
        for (int k = 0; k < 1 + flip; ++k) {
            const size_t at = DamageRandom() % flipped.size();
            flipped[at] = char(flipped[at] ^ (1 << (DamageRandom() % 8)));
        }
        PutDamaged(target, stem, "flip" + std::to_string(flip), head + flipped);
    }
    if (kind == DamageKind::Chunks) {
        const std::vector<size_t> tags =
            ChunkTags(body, {"MThd", "MTrk", "RIFF", "fmt ", "data", "fact", "LIST", "FORM", "COMM", "SSND"});
        int n = 0;
        for (const size_t at : tags) {
            // An empty chunk, two lengths far past the end of the file, and one that stops after
            // the first byte. Adding the 8-byte header to the largest wraps around in 32 bits.
            for (const uint32_t value : {0u, 0xFFFFFFFFu, 0x0FFFFFFFu, 1u}) {
                std::string changed = body;
                SetLength(changed, at, value, bigEndian);
                PutDamaged(target, stem, "chunk" + std::to_string(n) + "-length" + std::to_string(value), head + changed);
            }
            // The chunk twice.
            const uint64_t length = GetLength(body, at, bigEndian);
            // The outer RIFF and FORM chunks are left out, and so is a chunk that does not lie
            // wholly within the file. The length is 64 bits wide, so the sum cannot wrap. In the
            // format 0 seed the track at 14 passes, as 14 + 8 + 50 is the file's 72 bytes.
            if (body.compare(at, 4, "RIFF") != 0 && body.compare(at, 4, "FORM") != 0 && at + 8 + length <= body.size()) {
                std::string twice = body;
                // The copy goes in front of the original. The lengths around it are not adjusted,
                // so an outer chunk is then too short for what it holds.
                twice.insert(at, body.substr(at, 8 + size_t(length)));
                PutDamaged(target, stem, "chunk" + std::to_string(n) + "-twice", head + twice);
            }
            ++n;
        }
        // A header that announces many tracks, or a few missing.
        if (body.compare(0, 4, "MThd") == 0 && body.size() >= 14) {
            for (const int tracks : {0xFFFF, 3, 0}) {
                std::string changed = body;
                // The number of tracks follows the tag, the length and the 16-bit format, so it
                // lies at 10 and 11.
                changed[10] = char(tracks >> 8);
                changed[11] = char(tracks);
                PutDamaged(target, stem, "tracks" + std::to_string(tracks), head + changed);
            }
        }
        return;
    }
    // Markup: a comment, a section and an instruction left open part way,
    // a closing tag gone, the first numbers huge or zero.
    const size_t middle = body.find('<', body.size() / 2);
    if (middle != std::string::npos) {
        for (const char* open : {"<!-- open ", "<![CDATA[ open ", "<?open "})
            PutDamaged(target, stem, std::string("open-") + (open[1] == '!' ? (open[2] == '-' ? "comment" : "cdata") : "pi"),
                       head + body.substr(0, middle) + open + body.substr(middle));
    }
    const size_t close = body.find("</", body.size() / 3);
    if (close != std::string::npos) {
        // Takes out one closing tag from "</" to ">" and leaves its content, so the elements
        // around it no longer match.
        const size_t end = body.find('>', close);
        if (end != std::string::npos)
            PutDamaged(target, stem, "no-close", head + body.substr(0, close) + body.substr(end + 1));
    }
    // The first number is too large for 64 bits, and the last is beyond the range of a 32-bit
    // float.
    for (const char* number : {"99999999999999999999", "0", "-1e39"}) {
        std::string changed = body;
        int replaced = 0;
        for (size_t i = 0; i < changed.size() && replaced < 8;) {
            // A number counts only right after a quote or a ">", so digits inside names and the
            // later numbers of a list are left alone. In viewBox="0 0 20 20" just the first 0 is
            // replaced. A number with a minus sign in front is passed over.
            if (changed[i] >= '0' && changed[i] <= '9' && (i == 0 || changed[i - 1] == '"' || changed[i - 1] == '>')) {
                size_t j = i;
                while (j < changed.size() && ((changed[j] >= '0' && changed[j] <= '9') || changed[j] == '.'))
                    ++j;
                changed.replace(i, j - i, number);
                // Steps over the inserted text, so the new digits are not found and replaced
                // again.
                i += std::strlen(number);
                ++replaced;
            } else {
                ++i;
            }
        }
        PutDamaged(target, stem, std::string("numbers") + (number[0] == '9' ? "-huge" : number[0] == '0' ? "-zero" : "-tiny"),
                   head + changed);
    }
}

// Works on the seeds the other functions have just written, so it has to run after them. The
// prefix says how many control bytes a target reads first, and the byte order is used for chunks
// alone.
void DamagedCopies()
{
    const struct {
        const char* target;
        size_t prefix;
        DamageKind kind;
        bool bigEndian;
    } readers[] = {
        {"LMidiFileFuzz", 0, DamageKind::Chunks, true},      {"MVMidiImportFuzz", 1, DamageKind::Chunks, true},
        {"LWaveFileFuzz", 0, DamageKind::Chunks, false},     {"LSVGReaderFuzz", 1, DamageKind::Markup, false},
        {"MVMusicXMLImportFuzz", 1, DamageKind::Markup, false}, {"LXMLFuzz", 1, DamageKind::Markup, false},
    };
    for (const auto& r : readers) {
        const std::filesystem::path folder = gFolder / r.target;
        std::vector<std::filesystem::path> seeds;
        // The names are collected before the first copy is made, since the copies go into the same
        // folder that is being listed. Copies left by an earlier run are skipped, so damage is not
        // put on top of damage.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("damaged-", 0) != 0)
                seeds.push_back(entry.path());
        // A folder is listed in no fixed order. Sorting gives the shared random sequence the same
        // seeds in the same order.
        std::sort(seeds.begin(), seeds.end());
        for (const auto& seed : seeds) {
            const std::string bytes = Read(seed);
            // An archive is not markup: its copies would only fail to unpack.
            if (r.kind == DamageKind::Markup && r.prefix == 1 && !bytes.empty() && (bytes[0] & 1) &&
                std::strcmp(r.target, "MVMusicXMLImportFuzz") == 0)
                continue;
            Damage(r.target, seed.filename().string(), bytes, r.prefix, r.kind, r.bigEndian);
        }
    }
    // The smallest files of the public MusicXML suite, whole and damaged.
    const std::filesystem::path suite = std::filesystem::path(DUVEZIZ_SOURCE_DIR) / "../../shared/testdata/musicxml-suite";
    std::vector<std::pair<uintmax_t, std::filesystem::path>> files;
    // With an error code a missing suite gives an empty listing instead of an exception, and the
    // part below then does nothing.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(suite, missing))
        if (entry.path().extension() == ".xml")
            files.emplace_back(entry.file_size(), entry.path());
    // Orders by size first and by path where sizes are equal, so the twelve smallest come first
    // and ties are settled the same way.
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i < files.size() && i < 12; ++i) {
        const std::string text = Read(files[i].second);
        const std::string stem = "suite-" + files[i].second.stem().string();
        Put("MVMusicXMLImportFuzz", (stem + ".xml").c_str(), std::string(1, '\0') + text);
        Put("LXMLFuzz", (stem + ".xml").c_str(), std::string(1, '\0') + text);
        Damage("MVMusicXMLImportFuzz", stem, std::string(1, '\0') + text, 1, DamageKind::Markup, false);
        // The plain XML target gets damaged copies of the four smallest files only, the MusicXML
        // one of all twelve.
        if (i < 4)
            Damage("LXMLFuzz", stem, std::string(1, '\0') + text, 1, DamageKind::Markup, false);
    }
    // Hostile pictures: what no box can show.
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">";
    // Here the stroke is far wider than any picture. In the next seed the circle's centre lies at
    // 10000025 with a radius of 10000000, so its edge crosses the picture at y = 25, and its
    // dashes of 0.0001 would number many billions around the whole circle.
    Put("LSVGReaderFuzz", "hostile-wide-stroke.svg",
        std::string(1, '\0') + head +
            "<polyline points=\"1,1 9,9\" stroke=\"red\" stroke-linecap=\"round\" stroke-width=\"99999999999999999999\"/></svg>");
    // The last byte picks the box: a tab 1000 x 1000, a space 48 x 48.
    Put("LSVGReaderFuzz", "hostile-radius.svg",
        std::string(1, '\0') + head +
            "<circle cx=\"50\" cy=\"10000025\" r=\"10000000\" stroke=\"blue\" stroke-dasharray=\"0.0001\"/></svg>\t");
    Put("LSVGReaderFuzz", "hostile-size.svg",
        std::string(1, '\0') + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\">"
                                "<rect width=\"100000\" height=\"100000\" fill=\"red\"/></svg> ");
}

// Status 2 stands for wrong arguments and 1 for a seed that could not be made. The seed functions
// are independent of each other in their order, except for the damaged copies, which need the
// others' files.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds <folder>\n");
        return 2;
    }
    gFolder = argv[1];
    Charsets();
    Chunks();
    XML();
    GlyphPaths();
    Images();
    Plists();
    RichTexts();
    FormattedTexts();
    Preferences();
    Listings();
    MusicXML();
    MidiFiles();
    FTPListings();
    ZipArchives();
    MoreSoundFiles();
    NetReplies();
    FLACFiles();
    Secrets();
    SharedSettings();
    RecentFiles();
    Bookmarks();
    RunFiles();
    UserDirs();
    ScoreFiles();
    ScoreMarkFiles();
    SpanMarkFile();
    LoadedDataFiles();
    FreeLyricsFiles();
    MacroKeyFiles();
    SessionFiles();
    ChordPresetFiles();
    StringTuningPresetFiles();
    SoundHeaderFiles();
    GSMFiles();
    DS2Files();
    SVGDocuments();
    CDLookupFiles();
    HTTPResponseFiles();
    JSONFiles();
    RasterImageFiles();
    DamagedCopies();
    // Reached only when each step went well. A step that fails ends the program at once and leaves
    // the scratch folder behind for a look.
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "duveziz-fuzz-seeds");
    return 0;
}
