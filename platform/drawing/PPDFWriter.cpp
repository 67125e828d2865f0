/*
 * Turns drawing calls into the bytes of a PDF document and hands them to a sink. Operators gather
 * in the open page's content string, which EndPage writes out as a stream with the page's
 * dictionary. Object numbers are reserved first and their offsets noted when the object begins,
 * which the cross-reference table in Finish relies on. Colour, line and font state is mirrored so
 * that operators are written only on a change, and the mirror has to follow each q and Q. Glyph
 * outlines, used text glyphs and alpha values collect until Finish writes them.
 */
#include "platform/drawing/PPDFWriterPrivate.h"

#include <hb-ot.h>
#include <hb.h>
#include <pango/pango.h>
#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/controls/PTextStoragePrivate.h"
#include "platform/drawing/PPath.h"

// Pages are written as they end: their content streams deflated, their
// objects numbered as they come. What pages share (the glyph fonts, the
// embedded text fonts, the transparency states) is written once at the
// end, in one resource dictionary every page names.

namespace {

// Coordinates to a thousandth of a point (on their grid of 1/256), colours
// and matrices to a millionth: far below what any device shows, and the
// shortest text that holds it.
constexpr double kPPDFCoordinateGrid = 256;
constexpr int kPPDFCoordinateDigits = 3;
constexpr int kPPDFFineDigits = 6;
// Streams compress at the fastest level: on a long score the next level
// makes the file 4% smaller for 8% more time.
constexpr int kPPDFDeflateLevel = 1;
constexpr size_t kPPDFSinkBuffer = 256 * 1024;

const int64_t kPPDFPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Formats with integer arithmetic, without trailing zeros or a zero before the point. With 3
// digits, 12.5 scales to 12500, splits into 12 and 500, and comes out as 12.5; -0.25 comes out as
// -.25. PDF numbers have no exponent notation, so none may be produced.
void PPDFAppendNumber(std::string& out, double v, int digits)
{
    if (!std::isfinite(v))
        v = 0;
    const double scaled = std::round(v * static_cast<double>(kPPDFPow10[digits]));
    // Close to the limit of exact integers in a double, about 9.007e15. Larger values go out
    // rounded to a whole number.
    if (std::fabs(scaled) >= 9e15) {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "%.0f", v);
        out.append(text, n > 0 ? static_cast<size_t>(n) : 0);
        return;
    }
    int64_t n = static_cast<int64_t>(scaled);
    // Also catches small negatives that round to nothing, so -0 is not written.
    if (n == 0) {
        out.push_back('0');
        return;
    }
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    const bool negative = n < 0;
    uint64_t u = negative ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
    uint64_t fraction = u % static_cast<uint64_t>(kPPDFPow10[digits]);
    uint64_t whole = u / static_cast<uint64_t>(kPPDFPow10[digits]);
    int fractionDigits = digits;
    // The digit count shrinks along with the zeros: 1.050 leaves fraction 5 with two digits, which
    // the loop below writes as 05.
    while (fractionDigits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --fractionDigits;
    }
    for (int i = 0; i < fractionDigits; ++i) {
        *--p = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (fractionDigits > 0)
        *--p = '.';
    if (whole != 0 || fractionDigits == 0) {
        do {
            *--p = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole);
    }
    if (negative)
        *--p = '-';
    out.append(p, static_cast<size_t>(end - p));
}

void PPDFAppendInt(std::string& out, uint64_t v)
{
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    out.append(p, static_cast<size_t>(end - p));
}

void PPDFAppendHex4(std::string& out, uint32_t v)
{
    static const char hex[] = "0123456789ABCDEF";
    out.push_back(hex[(v >> 12) & 15]);
    out.push_back(hex[(v >> 8) & 15]);
    out.push_back(hex[(v >> 4) & 15]);
    out.push_back(hex[v & 15]);
}

void PPDFAppendHex2(std::string& out, uint32_t v)
{
    static const char hex[] = "0123456789ABCDEF";
    out.push_back(hex[(v >> 4) & 15]);
    out.push_back(hex[v & 15]);
}

// A PDF text string: UTF-16BE with its byte order mark, in hexadecimal.
std::string PPDFTextString(const char* utf8)
{
    std::string out = "<FEFF";
    for (char16_t c : PTextUTF16FromUTF8(utf8, std::strlen(utf8)))
        PPDFAppendHex4(out, c);
    out.push_back('>');
    return out;
}

// A ToUnicode map over codes of the byte count; the body holds its
// ranges or characters.
std::string PPDFToUnicode(int bytes, const std::string& body)
{
    // The code space must match the width of the codes shown with the font: one byte for the glyph
    // fonts, two for the text fonts with Identity-H.
    return std::string("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n1 begincodespacerange ") +
           (bytes == 1 ? "<00> <FF>" : "<0000> <FFFF>") + " endcodespacerange\n" + body +
           "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// A dash as the drawing contexts draw it: the phase within the pattern,
// and, in a pattern with dashes of some length, the "on" lengths of zero
// (which draw nothing there) folded into the gaps beside them; a pattern
// of zero lengths alone draws its caps as dots.
void PPDFDrawnDash(std::vector<double>& dash, double& phase)
{
    if (dash.empty())
        return;
    // An odd pattern swaps its on and off lengths at each repeat. Doubling it makes the pairs
    // explicit, so {3} becomes {3, 3}.
    if (dash.size() % 2)
        dash.insert(dash.end(), dash.begin(), dash.end());
    double total = 0;
    for (double v : dash)
        total += v;
    // An empty pattern means a solid line, which is what remains when there is no length to repeat
    // or the phase is not finite.
    if (!(total > 0) || !std::isfinite(phase)) {
        dash.clear();
        phase = 0;
        return;
    }
    phase = std::fmod(phase, total);
    // fmod keeps the sign of its first operand, while the phase has to lie within the pattern: -2
    // in a pattern of 9 becomes 7.
    if (phase < 0)
        phase += total;
    bool lengths = false;
    for (size_t i = 0; i < dash.size(); i += 2)
        lengths = lengths || dash[i] > 0;
    // Folds each empty dash into the gaps around it. {2, 1, 0, 3} becomes {2, 4}: the gap before
    // takes the gap after, and the total length is unchanged. The loop runs only when some dash
    // has length, so it cannot fold the whole pattern away.
    for (size_t i = 0; lengths && i < dash.size();) {
        if (dash[i] != 0) {
            i += 2;
            continue;
        }
        if (i == 0) {
            // The last pair goes to the front so that the gap before the
            // empty dash can take the one after it.
            std::rotate(dash.begin(), dash.end() - 2, dash.end());
            // The pattern now starts earlier by the pair that was moved, so the phase moves with
            // it. {0, 2, 3, 4} at phase 0 turns into {3, 4, 0, 2} at phase 7, then into {3, 6};
            // the line still begins with its gap of 2.
            phase += dash[0] + dash[1];
            i = 2;
        }
        dash[i - 1] += dash[i + 1];
        dash.erase(dash.begin() + static_cast<std::ptrdiff_t>(i), dash.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        // The pair at the front may have been rotated in with an empty dash of its own, so it is
        // looked at again.
        if (i == 2)
            i = 0;
    }
    phase = std::fmod(phase, total);
}

// What the content stream has set so far. The initial values are those a PDF page starts with
// (black, opaque, width 1, butt caps, miter joins, limit 10, no dash). With a different default
// here, the operator that sets it would be left out and a viewer would draw with the wrong state.
struct PPDFGraphics {
    double fill[3] = {0, 0, 0};
    double stroke[3] = {0, 0, 0};
    double fillAlpha = 1, strokeAlpha = 1;
    double lineWidth = 1;
    PLineCap cap = PLineCap::Butt;
    PLineJoin join = PLineJoin::Miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    // Text fonts count up from 0 and glyph fonts down from -2, so the two kinds never share a
    // number.
    int font = -1;  // the text font in force, -1 none
};

struct PPDFGlyphOutline {
    PPath* outline = nullptr;
    bool evenOdd = false;
};

// Font tables are big-endian whatever the machine, hence the reading byte by byte.
uint16_t PPDFRead16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t PPDFRead32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
void PPDFWrite16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}
void PPDFWrite32(std::string& out, uint32_t v)
{
    PPDFWrite16(out, v >> 16);
    PPDFWrite16(out, v & 0xFFFF);
}

std::string PPDFTable(hb_face_t* face, const char* tag)
{
    // The bytes are copied because the blob is released before returning. A table the face lacks
    // arrives as an empty blob and becomes an empty string.
    hb_blob_t* blob = hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::string out(data ? data : "", data ? length : 0);
    hb_blob_destroy(blob);
    return out;
}

// An embedded TrueType font: the glyphs a document used, kept at their
// own numbers (the text shows glyph numbers), the rest emptied.
struct PPDFTextFont {
    // Holds a reference once Load succeeds, and Impl's destructor drops it. The struct has no
    // destructor of its own, so moving it into the vector does not touch the count.
    hb_face_t* face = nullptr;
    std::string glyf, loca, head, hhea, hmtx, maxp;
    unsigned upem = 1000;
    unsigned glyphCount = 0;
    bool longLoca = false;
    std::vector<bool> used;
    std::map<uint32_t, std::u16string> unicode;
    std::string name;

    // False leaves face null, with nothing to release. Fonts without a glyf table, such as those
    // with CFF outlines, end here. The minimum sizes cover the fixed offsets read later, up to
    // byte 51 of head and byte 35 of hhea.
    bool Load(hb_face_t* f)
    {
        glyf = PPDFTable(f, "glyf");
        loca = PPDFTable(f, "loca");
        head = PPDFTable(f, "head");
        hhea = PPDFTable(f, "hhea");
        hmtx = PPDFTable(f, "hmtx");
        maxp = PPDFTable(f, "maxp");
        if (glyf.empty() || loca.empty() || head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || hmtx.empty())
            return false;
        glyphCount = PPDFRead16(reinterpret_cast<const uint8_t*>(maxp.data()) + 4);
        longLoca = PPDFRead16(reinterpret_cast<const uint8_t*>(head.data()) + 50) != 0;
        // loca holds one entry more than there are glyphs, so that each glyph ends where the next
        // begins: 300 glyphs with short offsets need 602 bytes. GlyphRange reads its entries
        // without a check because of this test.
        if (loca.size() < (glyphCount + 1) * (longLoca ? 4u : 2u) || glyphCount == 0)
            return false;
        upem = PPDFRead16(reinterpret_cast<const uint8_t*>(head.data()) + 18);
        if (upem == 0)
            upem = 1000;
        // Set before PostScriptName, which reads the face. Subset needs it again at the end of the
        // document.
        face = hb_face_reference(f);
        used.assign(glyphCount, false);
        // Glyph 0, shown for what a font lacks, is kept even if it is never drawn.
        used[0] = true;
        name = PostScriptName();
        return true;
    }

    std::string PostScriptName() const
    {
        char text[128];
        unsigned int size = sizeof text;
        hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, text);
        std::string out;
        // The result is written as a PDF name, where spaces, delimiters and # have a meaning of
        // their own: Noto Sans#1 becomes NotoSans1.
        for (const char* p = text; *p; ++p)
            if (*p > ' ' && *p < 127 && !std::strchr("()<>[]{}/%#", *p))
                out.push_back(*p);
        return out.empty() ? std::string("Font") : out;
    }

    std::pair<uint32_t, uint32_t> GlyphRange(uint32_t gid) const
    {
        const uint8_t* l = reinterpret_cast<const uint8_t*>(loca.data());
        // Short offsets are stored halved: an entry of 150 means byte 300.
        uint32_t from = longLoca ? PPDFRead32(l + 4 * gid) : 2u * PPDFRead16(l + 2 * gid);
        uint32_t to = longLoca ? PPDFRead32(l + 4 * gid + 4) : 2u * PPDFRead16(l + 2 * gid + 2);
        // A range that runs backwards or past the end of glyf counts as an empty glyph, so the
        // ranges handed out lie inside the table.
        if (from > to || to > glyf.size())
            return {0, 0};
        return {from, to};
    }

    // The glyph and, for a composite, the glyphs it is made of.
    void Use(uint32_t gid)
    {
        if (gid >= glyphCount || used[gid])
            return;
        // Marked before its parts are followed, so that composites naming each other end the
        // recursion.
        used[gid] = true;
        const auto [from, to] = GlyphRange(gid);
        if (to - from < 10)
            return;
        const uint8_t* g = reinterpret_cast<const uint8_t*>(glyf.data()) + from;
        if (static_cast<int16_t>(PPDFRead16(g)) >= 0)
            return;
        size_t at = 10;
        for (int guard = 0; guard < 1024 && at + 4 <= to - from; ++guard) {
            const uint16_t flags = PPDFRead16(g + at);
            Use(PPDFRead16(g + at + 2));
            // A part is flags and a glyph number, two offsets as words (bit 0) or bytes, then an
            // optional scale of 2, 4 or 8 bytes. With flags 0x29 at byte 10, 4 + 4 + 2 puts the
            // next part at 20, and bit 0x20 says there is one.
            at += 4 + ((flags & 1) ? 4 : 2);
            if (flags & 8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
            if (!(flags & 0x20))
                break;
        }
    }

    unsigned Advance(uint32_t gid) const
    {
        const unsigned metrics = PPDFRead16(reinterpret_cast<const uint8_t*>(hhea.data()) + 34);
        if (metrics == 0)
            return 0;
        // Glyphs beyond the last full metric share its advance: with 3 metrics, glyph 10 reads
        // entry 2. Each entry is 4 bytes, the advance first.
        const uint32_t index = std::min(gid, metrics - 1);
        if (hmtx.size() < 4 * (index + 1))
            return 0;
        return PPDFRead16(reinterpret_cast<const uint8_t*>(hmtx.data()) + 4 * index);
    }

    // From font units to the thousandths of an em that PDF metrics use: 1024 units at 2048 per em
    // give 500.
    double Scaled(double units) const { return units * 1000.0 / upem; }

    // The font file: its outlines, metrics and hinting, the unused
    // glyphs empty.
    std::string Subset() const
    {
        std::string newGlyf, newLoca;
        for (uint32_t gid = 0; gid < glyphCount; ++gid) {
            // An unused glyph adds an offset but no bytes, so it starts where the next one does
            // and is empty. If glyph 0 takes 30 bytes and glyph 1 is unused, the offsets run 0,
            // 32, 32, the padding included.
            PPDFWrite32(newLoca, static_cast<uint32_t>(newGlyf.size()));
            if (!used[gid])
                continue;
            const auto [from, to] = GlyphRange(gid);
            newGlyf.append(glyf, from, to - from);
            while (newGlyf.size() % 4)
                newGlyf.push_back(0);
        }
        PPDFWrite32(newLoca, static_cast<uint32_t>(newGlyf.size()));
        std::string newHead = head;
        std::memset(&newHead[8], 0, 4);  // the checksum adjustment
        // The offsets above are written at 32 bits whatever the source font used, so head has to
        // say so.
        newHead[50] = 0;
        newHead[51] = 1;  // long offsets
        // Listed in order of tag, as the table directory requires. The cvt, fpgm and prep tables
        // carry the hinting; a font may lack them, and empty ones are dropped before the count is
        // taken.
        std::vector<std::pair<std::string, std::string>> tables = {
            {"cvt ", PPDFTable(face, "cvt ")}, {"fpgm", PPDFTable(face, "fpgm")}, {"glyf", newGlyf},
            {"head", newHead},                 {"hhea", hhea},                    {"hmtx", hmtx},
            {"loca", newLoca},                 {"maxp", maxp},                    {"prep", PPDFTable(face, "prep")}};
        tables.erase(std::remove_if(tables.begin(), tables.end(), [](const auto& t) { return t.second.empty(); }),
                     tables.end());
        const uint16_t count = static_cast<uint16_t>(tables.size());
        uint16_t power = 1, log = 0;
        // Finds the largest power of two not above the count, for the directory's search fields.
        // Nine tables give 8 and 3, so the fields are 128, 3 and 16.
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        std::string out;
        PPDFWrite32(out, 0x00010000);
        PPDFWrite16(out, count);
        PPDFWrite16(out, power * 16);
        PPDFWrite16(out, log);
        PPDFWrite16(out, count * 16 - power * 16);
        uint32_t offset = 12 + 16u * count;
        std::string body;
        for (const auto& [tag, data] : tables) {
            uint32_t sum = 0;
            std::string padded = data;
            while (padded.size() % 4)
                padded.push_back(0);
            // The checksum runs over the padded bytes while the directory gives the true length.
            // The padding keeps the offset of the next table a multiple of 4.
            for (size_t i = 0; i < padded.size(); i += 4)
                sum += PPDFRead32(reinterpret_cast<const uint8_t*>(padded.data()) + i);
            out.append(tag, 0, 4);
            PPDFWrite32(out, sum);
            PPDFWrite32(out, offset + static_cast<uint32_t>(body.size()));
            PPDFWrite32(out, static_cast<uint32_t>(data.size()));
            body += padded;
        }
        return out + body;
    }
};

} // namespace

struct PPDFWriter::Impl {
    Sink sink;
    void* closure;
    bool failed = false;
    std::string out;  // bytes on their way to the sink
    uint64_t written = 0;
    std::vector<uint64_t> offsets;  // by object number - 1
    std::string title, creator;

    // Objects known from the start.
    uint32_t pagesObject = 0, resourcesObject = 0;
    std::vector<uint32_t> pageObjects;

    bool pageOpen = false;
    double pageWidth = 0, pageHeight = 0;
    std::string content;
    PPDFGraphics graphics;
    std::vector<PPDFGraphics> stack;
    bool inText = false;
    libdeflate_compressor* compressor = nullptr;

    // Shared resources.
    std::vector<PPDFGlyphOutline> glyphs;
    std::vector<uint32_t> imageObjects;
    // What each image held, so that the same pixels drawn from another
    // surface (a watermark made anew for every page) are stored once.
    struct ImageKey {
        int width, height;
        uint64_t a, b;
        bool operator==(const ImageKey& o) const
        {
            return width == o.width && height == o.height && a == o.a && b == o.b;
        }
    };
    std::vector<ImageKey> imageKeys;
    std::map<double, int> fillAlphas, strokeAlphas;
    std::vector<PPDFTextFont> fonts;
    std::unordered_map<hb_face_t*, int> fontOf;  // -1: cannot embed

    Impl(Sink s, void* c) : sink(s), closure(c) {}
    ~Impl()
    {
        if (compressor)
            libdeflate_free_compressor(compressor);
        for (PPDFGlyphOutline& g : glyphs)
            PPathRelease(g.outline);
        for (PPDFTextFont& f : fonts)
            hb_face_destroy(f.face);
    }

    // After a failure the bytes are dropped but still counted, and the sink is not called again.
    // The failure is held until Finish returns it, so the drawing calls need not report it.
    void Flush()
    {
        if (!failed && !out.empty() && !sink(closure, out.data(), out.size()))
            failed = true;
        written += out.size();
        out.clear();
    }
    void Emit(const std::string& text)
    {
        out += text;
        if (out.size() >= kPPDFSinkBuffer)
            Flush();
    }
    uint64_t Offset() const { return written + out.size(); }
    // Only reserves the number, so that an object can be named before it is written. BeginObject
    // has to follow for each one, or its table entry would keep offset 0.
    uint32_t NewObject()
    {
        offsets.push_back(0);
        return static_cast<uint32_t>(offsets.size());
    }
    // Objects cannot nest: one has to end before the next begins.
    void BeginObject(uint32_t number)
    {
        offsets[number - 1] = Offset();
        std::string head;
        PPDFAppendInt(head, number);
        head += " 0 obj\n";
        Emit(head);
    }
    void EndObject() { Emit("\nendobj\n"); }
    void Object(uint32_t number, const std::string& body)
    {
        BeginObject(number);
        Emit(body);
        EndObject();
    }
    // On false, Stream writes the data as it is and leaves the filter entry out, so a missing
    // compressor costs size and not the document.
    bool Deflate(const std::string& data, std::string& packed)
    {
        if (!compressor)
            compressor = libdeflate_alloc_compressor(kPPDFDeflateLevel);
        if (!compressor)
            return false;
        packed.resize(libdeflate_zlib_compress_bound(compressor, data.size()));
        const size_t n = libdeflate_zlib_compress(compressor, data.data(), data.size(), packed.data(), packed.size());
        packed.resize(n);
        return n > 0;
    }
    // A stream object, deflated; extra holds further dictionary entries.
    void Stream(uint32_t number, const std::string& data, const std::string& extra = "")
    {
        std::string packed;
        const bool deflated = Deflate(data, packed);
        const std::string& body = deflated ? packed : data;
        std::string dict = "<< /Length ";
        PPDFAppendInt(dict, body.size());
        if (deflated)
            dict += " /Filter /FlateDecode";
        dict += extra;
        dict += " >>\nstream\n";
        BeginObject(number);
        Emit(dict);
        Emit(body);
        Emit("\nendstream");
        EndObject();
    }

    // Content.
    void Op(const char* op) { content += op; }
    void Num(double v)
    {
        PPDFAppendNumber(content, v, kPPDFCoordinateDigits);
        content.push_back(' ');
    }
    void Fine(double v) { PPDFAppendNumber(content, v, kPPDFFineDigits); content.push_back(' '); }
    void EndText()
    {
        if (inText) {
            content += "ET\n";
            inText = false;
        }
    }
    // A page's content runs y down from its top, its coordinates on a
    // grid of 1/256 point, as the pages have always been written: a rule
    // on the grid is exactly level and a viewer puts it on whole pixels.
    bool flip = false;
    // The step of 1/256 is about 0.0039, so three decimals still tell neighbouring grid values
    // apart.
    static double Grid(double v) { return std::nearbyint(v * kPPDFCoordinateGrid) / kPPDFCoordinateGrid; }
    // Outside a page flip is false and points pass through unrounded; the glyph outlines are
    // written that way.
    PPoint Flip(PPoint p) const { return flip ? PPoint{Grid(p.x), Grid(pageHeight - p.y)} : p; }
    // A transform into page space, written as one into the content's.
    void Matrix(const PAffineTransform& toPage)
    {
        // The flip is its own inverse. The content's first matrix already maps y to pageHeight -
        // y, so appending the same map here cancels it, and the transform acts as if written in
        // page space.
        const PAffineTransform m =
            flip ? PAffineTransformConcat(toPage, PAffineTransformMake(1, 0, 0, -1, 0, pageHeight)) : toPage;
        Fine(m.a);
        Fine(m.b);
        Fine(m.c);
        Fine(m.d);
        Fine(m.tx);
        Fine(m.ty);
    }
    int AlphaState(std::map<double, int>& table, double alpha)
    {
        // The sum is taken before the insertion, and each new alpha in either map raises it by
        // one, so a fill state and a stroke state never share a number.
        const auto [it, fresh] = table.try_emplace(alpha, static_cast<int>(fillAlphas.size() + strokeAlphas.size()));
        return it->second;
    }
    // Sets a paint's colour and alpha where they change.
    void SetPaint(double known[3], double& knownAlpha, std::map<double, int>& alphas, const PColor& c, const char* op)
    {
        if (known[0] != c.red || known[1] != c.green || known[2] != c.blue) {
            Fine(c.red);
            Fine(c.green);
            Fine(c.blue);
            Op(op);
            known[0] = c.red;
            known[1] = c.green;
            known[2] = c.blue;
        }
        if (knownAlpha != c.alpha) {
            content += "/E";
            PPDFAppendInt(content, static_cast<uint64_t>(AlphaState(alphas, c.alpha)));
            content += " gs\n";
            knownAlpha = c.alpha;
        }
    }
    void SetFill(const PColor& c) { SetPaint(graphics.fill, graphics.fillAlpha, fillAlphas, c, "rg\n"); }
    void SetStroke(const PColor& c) { SetPaint(graphics.stroke, graphics.strokeAlpha, strokeAlphas, c, "RG\n"); }
    // A fill closes an open box itself; a stroke does not.
    static bool IsBox(const PPathElement* e, uint64_t n, bool forFill)
    {
        if ((n != 5 && !(n == 4 && forFill)) || e[0].type != PPathElementType::MoveToPoint)
            return false;
        for (int i = 1; i < 4; ++i)
            if (e[i].type != PPathElementType::AddLineToPoint)
                return false;
        if (n == 5 && e[4].type != PPathElementType::CloseSubpath)
            return false;
        for (int i = 0; i < 4; ++i) {
            const PPoint a = e[i].points[0], b = e[(i + 1) % 4].points[0];
            if (a.x != b.x && a.y != b.y)
                return false;
        }
        // The sides are level or upright by now; this makes the first two turn a corner, so that
        // corners 0 and 2 are opposite, as the re operator needs. (0,0), (4,0), (4,3), (0,3)
        // passes: the first side shares y, the second x.
        return e[0].points[0].x == e[1].points[0].x ? e[1].points[0].y == e[2].points[0].y
                                                    : e[1].points[0].x == e[2].points[0].x;
    }
    // The path's elements; under a transform when one is given.
    void PathOps(const PPath* path, bool forFill, const PAffineTransform* back = nullptr)
    {
        const PPathElement* e = path->GetElements();
        uint64_t n = path->GetCount();
        if (!back && IsBox(e, n, forFill)) {
            const PPoint a = Flip(e[0].points[0]), c = Flip(e[2].points[0]);
            Num(a.x);
            Num(a.y);
            // Width and height are taken between corners already on the grid, so the far edge
            // lands on the grid too. They may be negative, which re allows.
            Num(c.x - a.x);
            Num(c.y - a.y);
            Op("re ");
            return;
        }
        // A fill closes every subpath itself.
        if (forFill && n > 0 && e[n - 1].type == PPathElementType::CloseSubpath)
            --n;
        PPoint current{0, 0};
        // With back given, Stroke has already written a matrix that includes the flip, so the
        // points only return to user space; flipping them as well would mirror the path.
        auto point = [&](PPoint p) {
            p = back ? PPointApplyAffineTransform(p, *back) : Flip(p);
            Num(p.x);
            Num(p.y);
        };
        for (uint64_t i = 0; i < n; ++i) {
            const PPoint* p = e[i].points;
            switch (e[i].type) {
            case PPathElementType::MoveToPoint:
                point(p[0]);
                Op("m ");
                current = p[0];
                break;
            case PPathElementType::AddLineToPoint:
                point(p[0]);
                Op("l ");
                current = p[0];
                break;
            case PPathElementType::AddQuadCurveToPoint:
                // PDF has cubic curves only. Each control point lies two thirds of the way from an
                // end to the quadratic's control point: from 0 by way of 3 to 6 gives 2 and 4.
                point(PPoint{current.x + 2.0 / 3.0 * (p[0].x - current.x), current.y + 2.0 / 3.0 * (p[0].y - current.y)});
                point(PPoint{p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x), p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y)});
                point(p[1]);
                Op("c ");
                current = p[1];
                break;
            case PPathElementType::AddCurveToPoint:
                point(p[0]);
                point(p[1]);
                point(p[2]);
                Op("c ");
                current = p[2];
                break;
            case PPathElementType::CloseSubpath:
                Op("h\n");
                break;
            }
        }
    }
    void SetFont(int font)
    {
        if (graphics.font == font)
            return;
        content += "/F";
        PPDFAppendInt(content, static_cast<uint64_t>(font));
        content += " 1 Tf\n";
        graphics.font = font;
    }
    void BeginText()
    {
        if (!inText) {
            content += "BT\n";
            inText = true;
            // BT resets the text matrix to identity, so the next glyph has to give a full Tm.
            textMatrixKnown = false;
        }
    }
    // The text matrix as written, in the content's space.
    bool textMatrixKnown = false;
    double textMatrix[6] = {0, 0, 0, 0, 0, 0};
    static double Fined(double v) { return std::nearbyint(v * 1e6) / 1e6; }
    // Places the next glyph: a move from the last when only the origin
    // changes, which is most of a page's glyphs and half the bytes.
    void PlaceGlyph(const PAffineTransform& toPage)
    {
        const PAffineTransform m =
            flip ? PAffineTransformConcat(toPage, PAffineTransformMake(1, 0, 0, -1, 0, pageHeight)) : toPage;
        const double r[6] = {Fined(m.a), Fined(m.b), Fined(m.c), Fined(m.d), Fined(m.tx), Fined(m.ty)};
        double* t = textMatrix;
        const double det = t[0] * t[3] - t[1] * t[2];
        if (textMatrixKnown && r[0] == t[0] && r[1] == t[1] && r[2] == t[2] && r[3] == t[3] && det != 0) {
            // Td moves along the text matrix's own axes, so the distance is solved through the
            // inverse of its 2 by 2 part. With a matrix of 12 0 0 12, a step of 6 to the right is
            // written as .5 0 Td.
            const double ex = r[4] - t[4], ey = r[5] - t[5];
            const double dx = Fined((ex * t[3] - ey * t[2]) / det), dy = Fined((ey * t[0] - ex * t[1]) / det);
            Fine(dx);
            Fine(dy);
            content += "Td ";
            // Adds the move as rounded, not as asked, so the known origin stays the one a viewer
            // computes and rounding errors do not pile up along a line.
            t[4] += dx * t[0] + dy * t[2];
            t[5] += dx * t[1] + dy * t[3];
            return;
        }
        for (int i = 0; i < 6; ++i) {
            Fine(r[i]);
            t[i] = r[i];
        }
        content += "Tm ";
        textMatrixKnown = true;
    }

    int TextFont(PangoFont* font)
    {
        hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
        hb_face_t* face = hb ? hb_font_get_face(hb) : nullptr;
        if (!face)
            return -1;
        const auto it = fontOf.find(face);
        if (it != fontOf.end())
            return it->second;
        PPDFTextFont f;
        int index = -1;
        if (f.Load(face)) {
            index = static_cast<int>(fonts.size());
            fonts.push_back(std::move(f));
        }
        // A refused face is stored as -1, so its tables are not copied and tested again for each
        // run.
        fontOf[face] = index;
        return index;
    }

    void WriteGlyphFonts(std::string& resources);
    void WriteTextFonts(std::string& resources);
};

PPDFWriter::PPDFWriter(Sink sink, void* closure) : m_impl(new Impl(sink, closure))
{
    Impl& d = *m_impl;
    // The four high bytes in the second line mark the file as binary for tools that would
    // otherwise treat it as text.
    d.Emit("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    // Reserved now because each page names both, though their bodies are written in Finish.
    d.pagesObject = d.NewObject();
    d.resourcesObject = d.NewObject();
}

PPDFWriter::~PPDFWriter() = default;

void PPDFWriter::SetInfo(const char* title, const char* creator)
{
    m_impl->title = title ? title : "";
    m_impl->creator = creator ? creator : "";
}

bool PPDFWriter::PageOpen() const
{
    return m_impl->pageOpen;
}

void PPDFWriter::BeginPage(double width, double height)
{
    Impl& d = *m_impl;
    if (d.pageOpen)
        return;
    d.pageOpen = true;
    d.pageWidth = width;
    d.pageHeight = height;
    d.content.clear();
    // The flip and pageHeight have to be set before Matrix: the identity then comes out as 1 0 0
    // -1 0 pageHeight, which makes the content run down from the page's top.
    d.flip = true;
    d.Matrix(PAffineTransformIdentity());
    d.content += "cm\n";
    d.graphics = PPDFGraphics();
    d.stack.clear();
    d.inText = false;
}

void PPDFWriter::EndPage()
{
    Impl& d = *m_impl;
    if (!d.pageOpen)
        return;
    d.EndText();
    // Saves still open are closed here, since q and Q have to balance within a page.
    for (size_t i = 0; i < d.stack.size(); ++i)
        d.content += "Q\n";
    d.stack.clear();
    d.pageOpen = false;
    // Off before Finish writes the glyph fonts, whose outlines must keep their own coordinates.
    d.flip = false;
    const uint32_t contents = d.NewObject();
    d.Stream(contents, d.content);
    d.content.clear();
    const uint32_t page = d.NewObject();
    std::string body = "<< /Type /Page /Parent ";
    PPDFAppendInt(body, d.pagesObject);
    body += " 0 R /MediaBox [0 0 ";
    PPDFAppendNumber(body, d.pageWidth, kPPDFCoordinateDigits);
    body += ' ';
    PPDFAppendNumber(body, d.pageHeight, kPPDFCoordinateDigits);
    body += "] /Resources ";
    PPDFAppendInt(body, d.resourcesObject);
    body += " 0 R /Contents ";
    PPDFAppendInt(body, contents);
    body += " 0 R >>";
    d.Object(page, body);
    d.pageObjects.push_back(page);
}

void PPDFWriter::Save()
{
    Impl& d = *m_impl;
    if (!d.pageOpen)
        return;
    // q and Q may not stand inside a text object, so it is ended first.
    d.EndText();
    d.content += "q\n";
    d.stack.push_back(d.graphics);
}

void PPDFWriter::Restore()
{
    Impl& d = *m_impl;
    // A Restore without a matching Save is ignored; a Q too many would make the content invalid.
    if (!d.pageOpen || d.stack.empty())
        return;
    d.EndText();
    d.content += "Q\n";
    // Q brings back the viewer's colour, font and line state, and the mirror has to go back with
    // it.
    d.graphics = d.stack.back();
    d.stack.pop_back();
}

void PPDFWriter::Fill(const PPath* path, bool evenOdd, const PColor& colour)
{
    Impl& d = *m_impl;
    if (!d.pageOpen || PPathIsEmpty(path))
        return;
    d.EndText();
    d.SetFill(colour);
    d.PathOps(path, true);
    d.Op(evenOdd ? "f*\n" : "f\n");
}

void PPDFWriter::Clip(const PPath* path, bool evenOdd)
{
    Impl& d = *m_impl;
    if (!d.pageOpen)
        return;
    d.EndText();
    if (PPathIsEmpty(path)) {
        // An empty clip hides whatever follows until the matching Restore, so a rectangle of no
        // area becomes the clip. Returning without it would leave later drawing unclipped.
        d.Op("0 0 0 0 re W n\n");
        return;
    }
    d.PathOps(path, false);
    d.Op(evenOdd ? "W* n\n" : "W n\n");
}

void PPDFWriter::Stroke(const PPath* path, const PPDFStrokeStyle& style, const PColor& colour,
                        const PAffineTransform* userToPage)
{
    Impl& d = *m_impl;
    std::vector<double> dash(style.dash, style.dash + style.dashCount);
    double phase = style.dashPhase;
    if (!d.pageOpen || PPathIsEmpty(path))
        return;
    PPDFDrawnDash(dash, phase);
    d.EndText();
    PAffineTransform back;
    // With a user transform, the width and dashes belong to user space. The matrix is written
    // first, and the path, given in page space, is taken back through the inverse: its points land
    // where they were while the pen is stretched.
    if (userToPage) {
        d.content += "q\n";
        d.stack.push_back(d.graphics);
        d.Matrix(*userToPage);
        d.Op("cm\n");
        back = PAffineTransformInvert(*userToPage);
    }
    d.SetStroke(colour);
    PPDFGraphics& g = d.graphics;
    if (g.lineWidth != style.width) {
        d.Fine(style.width);
        d.Op("w\n");
        g.lineWidth = style.width;
    }
    if (g.cap != style.cap) {
        // The enumerator's value is the operand itself. PDF reads 0 as butt, 1 as round and 2 as
        // square, so the order in PLineCap matters here.
        PPDFAppendInt(d.content, static_cast<uint64_t>(style.cap));
        d.Op(" J\n");
        g.cap = style.cap;
    }
    if (g.join != style.join) {
        PPDFAppendInt(d.content, static_cast<uint64_t>(style.join));
        d.Op(" j\n");
        g.join = style.join;
    }
    if (g.miterLimit != style.miterLimit) {
        // PDF takes no limit below 1. The mirror keeps the value asked for, so asking for it again
        // writes nothing.
        d.Num(std::max(style.miterLimit, 1.0));
        d.Op("M\n");
        g.miterLimit = style.miterLimit;
    }
    if (g.dash != dash || g.dashPhase != phase) {
        d.content += '[';
        // Lengths repeat along the line: they keep every digit a matrix does.
        for (double v : dash)
            d.Fine(v);
        d.content += "] ";
        d.Fine(phase);
        d.Op("d\n");
        g.dash = dash;
        g.dashPhase = phase;
    }
    d.PathOps(path, false, userToPage ? &back : nullptr);
    d.Op("S\n");
    if (userToPage) {
        d.content += "Q\n";
        // The line state set inside the pair ends with Q, so the next stroke has to compare
        // against the state from before.
        d.graphics = d.stack.back();
        d.stack.pop_back();
    }
}

int PPDFWriter::AddImage(const uint32_t* pixels, int width, int height, size_t stride)
{
    Impl& d = *m_impl;
    if (!pixels || width <= 0 || height <= 0)
        return -1;
    std::string rgb, mask;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            opaque = opaque && a == 255;
            // Alpha is gathered for every pixel, because a see-through one may come late; the mask
            // is written only if one did.
            mask.push_back(static_cast<char>(a));
            for (int c = 16; c >= 0; c -= 8) {
                const uint32_t v = p >> c & 0xFF;
                // Colours are stored straight, rounded to nearest. With an alpha of 0 there is no
                // colour to recover, and black is stored.
                rgb.push_back(static_cast<char>(a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0));
            }
        }
    }
    // Two independent 64-bit hashes over the encoded bytes.
    Impl::ImageKey key{width, height, 14695981039346656037ull, 0x9E3779B97F4A7C15ull};
    for (const std::string* bytes : {&rgb, &mask})
        for (const char c : *bytes) {
            const uint64_t v = static_cast<uint8_t>(c);
            key.a = (key.a ^ v) * 1099511628211ull;
            key.b = (key.b + v + 1) * 0xBF58476D1CE4E5B9ull;
            key.b ^= key.b >> 29;
        }
    // A match is decided by the size and both hashes, and returns the earlier index with nothing
    // written. imageKeys and imageObjects grow in step, so one index serves both.
    for (size_t i = 0; i < d.imageKeys.size(); ++i)
        if (d.imageKeys[i] == key)
            return static_cast<int>(i);
    std::string size = " /Width ";
    PPDFAppendInt(size, static_cast<uint64_t>(width));
    size += " /Height ";
    PPDFAppendInt(size, static_cast<uint64_t>(height));
    size += " /BitsPerComponent 8";
    // Smoothed when scaled, as the bitmap contexts draw pictures.
    size += " /Interpolate true";
    std::string extra = " /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + size;
    if (!opaque) {
        const uint32_t smask = d.NewObject();
        d.Stream(smask, mask, " /Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size);
        extra += " /SMask ";
        PPDFAppendInt(extra, smask);
        extra += " 0 R";
    }
    const uint32_t image = d.NewObject();
    // Goes straight to the output even while a page is open; the page's content waits in its own
    // string.
    d.Stream(image, rgb, extra);
    d.imageObjects.push_back(image);
    d.imageKeys.push_back(key);
    return static_cast<int>(d.imageObjects.size() - 1);
}

void PPDFWriter::ShowImage(int index, const PAffineTransform& imageToPage, double alpha)
{
    Impl& d = *m_impl;
    if (!d.pageOpen || index < 0 || static_cast<size_t>(index) >= d.imageObjects.size())
        return;
    d.EndText();
    d.content += "q\n";
    d.stack.push_back(d.graphics);
    // Only the fill alpha reaches an image.
    d.SetFill(PColor{d.graphics.fill[0], d.graphics.fill[1], d.graphics.fill[2], alpha});
    // An image fills the unit square, so this matrix carries both its size and its position.
    d.Matrix(imageToPage);
    d.content += "cm /I";
    PPDFAppendInt(d.content, static_cast<uint64_t>(index));
    d.content += " Do\nQ\n";
    d.graphics = d.stack.back();
    d.stack.pop_back();
}

bool PPDFWriter::HasGlyph(uint32_t key) const
{
    return key < m_impl->glyphs.size() && m_impl->glyphs[key].outline;
}

void PPDFWriter::DefineGlyph(uint32_t key, const PPath* outline, bool evenOdd)
{
    Impl& d = *m_impl;
    // An outline once defined is not replaced, so glyphs shown on earlier pages keep their shape
    // when the fonts are written at the end.
    if (key >= glyphKeyLimit || HasGlyph(key) || PPathIsEmpty(outline))
        return;
    if (d.glyphs.size() <= key)
        d.glyphs.resize(key + 1);
    // The writer keeps its own copy, since the outline is written only in Finish and the caller
    // may change or release its path before then.
    d.glyphs[key].outline = PPathCreateMutableCopy(outline);
    d.glyphs[key].evenOdd = evenOdd;
}

// Glyph keys make fonts of 256 codes each; their numbers follow the text
// fonts' in the resource names (/G<block>).
void PPDFWriter::ShowGlyph(uint32_t key, const PAffineTransform& glyphToPage, const PColor& colour)
{
    Impl& d = *m_impl;
    if (!d.pageOpen || !HasGlyph(key))
        return;
    d.BeginText();
    d.SetFill(colour);
    // Key 300 lies in block 1, so its font number is -3, its resource /G1 and its code 300 - 256 =
    // 44, written <2C>.
    const int font = -2 - static_cast<int>(key / 256);
    if (d.graphics.font != font) {
        d.content += "/G";
        PPDFAppendInt(d.content, key / 256);
        d.content += " 1 Tf\n";
        d.graphics.font = font;
    }
    d.PlaceGlyph(glyphToPage);
    d.content += '<';
    PPDFAppendHex2(d.content, key % 256);
    d.content += "> Tj\n";
}

bool PPDFWriter::CanEmbed(PangoFont* font)
{
    // Asking loads the font: one that can be embedded joins the document here and is written by
    // Finish, even if no run follows.
    return m_impl->TextFont(font) >= 0;
}

bool PPDFWriter::ShowGlyphRun(PangoFont* font, const PangoGlyphString* glyphs, const char* text, int textLength,
                              const PAffineTransform& runToPage, const PColor& colour)
{
    Impl& d = *m_impl;
    // True also stands for nothing to draw. False means only that the font cannot be embedded, and
    // is returned before anything is written to the page.
    if (!d.pageOpen || !glyphs)
        return true;
    const int index = d.TextFont(font);
    if (index < 0)
        return false;
    PPDFTextFont& f = d.fonts[index];
    PangoFontDescription* description = pango_font_describe_with_absolute_size(font);
    const double size = pango_font_description_get_size(description) / double(PANGO_SCALE);
    pango_font_description_free(description);
    if (!(size > 0))
        return true;
    d.BeginText();
    d.SetFill(colour);
    d.SetFont(index);
    double x = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = glyphs->glyphs[i];
        const double gx = (x + info.geometry.x_offset) / PANGO_SCALE, gy = info.geometry.y_offset / double(PANGO_SCALE);
        // Advanced before the checks below, so a skipped glyph still takes its space.
        x += info.geometry.width;
        const PangoGlyph glyph = info.glyph;
        // Empty and unknown glyphs carry no glyph number of the font, and a number past glyphCount
        // would index outside the used flags.
        if (glyph == PANGO_GLYPH_EMPTY || (glyph & PANGO_GLYPH_UNKNOWN_FLAG) || glyph >= f.glyphCount)
            continue;
        f.Use(glyph);
        if (text && glyphs->log_clusters && !f.unicode.count(glyph)) {
            // The cluster's characters, for text extraction.
            const int start = std::clamp(glyphs->log_clusters[i], 0, textLength);
            int end = textLength;
            // The cluster ends at the nearest greater start, looked for in the whole run because
            // right-to-left text lists its clusters backwards. Starts 0, 0, 3 in 5 bytes give the
            // first two glyphs bytes 0 to 3 and the last one 3 to 5.
            for (int j = 0; j < glyphs->num_glyphs; ++j)
                if (glyphs->log_clusters[j] > start)
                    end = std::min(end, glyphs->log_clusters[j]);
            f.unicode[glyph] = PTextUTF16FromUTF8(text + start, static_cast<uint64_t>(end - start));
        }
        // Font outlines run y up in units of one em. The negative size turns them into the run's y
        // down, at the glyph's pen position.
        const PAffineTransform m = PAffineTransformConcat(PAffineTransformMake(size, 0, 0, -size, gx, gy), runToPage);
        d.PlaceGlyph(m);
        d.content += '<';
        PPDFAppendHex4(d.content, glyph);
        d.content += "> Tj\n";
    }
    return true;
}

void PPDFWriter::Impl::WriteGlyphFonts(std::string& resources)
{
    const size_t blocks = (glyphs.size() + 255) / 256;
    for (size_t block = 0; block < blocks; ++block) {
        const size_t first = block * 256, last = std::min(glyphs.size(), first + 256);
        std::string procs = "<<", differences = "[", widths = "[";
        double box[4] = {0, 0, 0, 0};
        uint32_t lastCode = 0;
        std::vector<uint32_t> codes;
        for (size_t key = first; key < last; ++key) {
            const uint32_t code = static_cast<uint32_t>(key - first);
            // Widths are listed by position, so codes without an outline need one too. They can be
            // 0 because PlaceGlyph places each glyph and none has to advance the pen.
            widths += "0 ";
            if (!glyphs[key].outline)
                continue;
            const PRect r = PPathGetBoundingBox(glyphs[key].outline);
            // The d1 operator declares a shape with its advance and bounding box but no colour;
            // the colour comes from the fill in force where the glyph is shown.
            std::string proc = "0 0 ";
            PPDFAppendNumber(proc, r.origin.x, kPPDFCoordinateDigits);
            proc += ' ';
            PPDFAppendNumber(proc, r.origin.y, kPPDFCoordinateDigits);
            proc += ' ';
            PPDFAppendNumber(proc, r.origin.x + r.size.width, kPPDFCoordinateDigits);
            proc += ' ';
            PPDFAppendNumber(proc, r.origin.y + r.size.height, kPPDFCoordinateDigits);
            proc += " d1\n";
            // PathOps and Op append to content, so the glyph's procedure is swapped in for them
            // and out again after. This needs the last page ended, with flip off.
            content.swap(proc);
            PathOps(glyphs[key].outline, true);
            Op(glyphs[key].evenOdd ? "f*\n" : "f\n");
            content.swap(proc);
            const uint32_t object = NewObject();
            Stream(object, proc);
            procs += " /g";
            PPDFAppendInt(procs, code);
            procs += ' ';
            PPDFAppendInt(procs, object);
            procs += " 0 R";
            PPDFAppendInt(differences, code);
            differences += " /g";
            PPDFAppendInt(differences, code);
            differences += ' ';
            box[0] = std::min(box[0], r.origin.x);
            box[1] = std::min(box[1], r.origin.y);
            box[2] = std::max(box[2], r.origin.x + r.size.width);
            box[3] = std::max(box[3], r.origin.y + r.size.height);
            lastCode = code;
            codes.push_back(code);
        }
        if (codes.empty())
            continue;
        // Each glyph reads as a space.
        std::string spaces;
        // A bfchar section may hold 100 entries at most, so 250 codes make sections of 100, 100
        // and 50.
        for (size_t i = 0; i < codes.size(); i += 100) {
            const size_t n = std::min<size_t>(100, codes.size() - i);
            PPDFAppendInt(spaces, n);
            spaces += " beginbfchar\n";
            for (size_t j = i; j < i + n; ++j) {
                spaces += '<';
                PPDFAppendHex2(spaces, codes[j]);
                spaces += "> <0020>\n";
            }
            spaces += "endbfchar\n";
        }
        const uint32_t toUnicode = NewObject();
        Stream(toUnicode, PPDFToUnicode(1, spaces));
        // Cuts the widths after the last defined code, two characters each. Ten keys with the last
        // outline at code 6 lose 2 * (10 - 6 - 1) = 6 characters and keep 7 widths, matching
        // LastChar.
        widths.resize(widths.size() - 2 * (last - first - lastCode - 1));
        std::string font = "<< /Type /Font /Subtype /Type3 /FontBBox [";
        for (double v : box) {
            PPDFAppendNumber(font, v, kPPDFCoordinateDigits);
            font += ' ';
        }
        font += "] /FontMatrix [1 0 0 1 0 0] /CharProcs " + procs + " >> /Encoding << /Type /Encoding /Differences " +
                differences + "] >> /FirstChar 0 /LastChar ";
        PPDFAppendInt(font, lastCode);
        font += " /Widths " + widths + "] /Resources << >> /ToUnicode ";
        PPDFAppendInt(font, toUnicode);
        font += " 0 R >>";
        const uint32_t object = NewObject();
        Object(object, font);
        resources += " /G";
        PPDFAppendInt(resources, block);
        resources += ' ';
        PPDFAppendInt(resources, object);
        resources += " 0 R";
    }
}

void PPDFWriter::Impl::WriteTextFonts(std::string& resources)
{
    for (size_t index = 0; index < fonts.size(); ++index) {
        PPDFTextFont& f = fonts[index];
        // A subset's name starts with six capitals of its own.
        std::string tag;
        // Writes a number in base 26, lowest digit first. Index 0 with 1000 glyphs gives MMBAAA
        // and index 1 gives BFNAAA, so fonts with equal glyph counts still differ.
        for (size_t i = 0, v = index * 7919 + f.glyphCount; i < 6; ++i, v /= 26)
            tag.push_back(static_cast<char>('A' + v % 26));
        const std::string name = tag + "+" + f.name;
        const uint32_t file = NewObject();
        const std::string data = f.Subset();
        std::string length = " /Length1 ";
        PPDFAppendInt(length, data.size());
        Stream(file, data, length);

        const uint8_t* head = reinterpret_cast<const uint8_t*>(f.head.data());
        const uint8_t* hhea = reinterpret_cast<const uint8_t*>(f.hhea.data());
        // These are signed 16-bit values: the cast turns FFF6 into -10, where a plain read gives
        // 65526.
        const double xMin = static_cast<int16_t>(PPDFRead16(head + 36)), yMin = static_cast<int16_t>(PPDFRead16(head + 38));
        const double xMax = static_cast<int16_t>(PPDFRead16(head + 40)), yMax = static_cast<int16_t>(PPDFRead16(head + 42));
        const double ascent = static_cast<int16_t>(PPDFRead16(hhea + 4));
        const double descent = static_cast<int16_t>(PPDFRead16(hhea + 6));
        std::string descriptor = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
        for (double v : {xMin, yMin, xMax, yMax}) {
            PPDFAppendNumber(descriptor, f.Scaled(v), 0);
            descriptor += ' ';
        }
        descriptor += "] /ItalicAngle 0 /Ascent ";
        PPDFAppendNumber(descriptor, f.Scaled(ascent), 0);
        descriptor += " /Descent ";
        PPDFAppendNumber(descriptor, f.Scaled(descent), 0);
        descriptor += " /CapHeight ";
        PPDFAppendNumber(descriptor, f.Scaled(ascent), 0);
        descriptor += " /StemV 80 /FontFile2 ";
        PPDFAppendInt(descriptor, file);
        descriptor += " 0 R >>";
        const uint32_t descriptorObject = NewObject();
        Object(descriptorObject, descriptor);

        std::string widths = "[";
        for (uint32_t gid = 0; gid < f.glyphCount; ++gid) {
            // Only glyphs in the subset get a width. Their numbers are unchanged, so one number
            // serves as code, glyph and width entry.
            if (!f.used[gid])
                continue;
            PPDFAppendInt(widths, gid);
            widths += " [";
            PPDFAppendNumber(widths, f.Scaled(f.Advance(gid)), 0);
            widths += "] ";
        }
        widths += "]";
        std::string cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
        PPDFAppendInt(cid, descriptorObject);
        cid += " 0 R /CIDToGIDMap /Identity /W " + widths + " >>";
        const uint32_t cidObject = NewObject();
        Object(cidObject, cid);

        std::string cmap;
        std::vector<std::pair<uint32_t, const std::u16string*>> entries;
        for (const auto& [gid, text] : f.unicode)
            if (!text.empty())
                entries.emplace_back(gid, &text);
        for (size_t i = 0; i < entries.size(); i += 100) {
            const size_t n = std::min<size_t>(100, entries.size() - i);
            PPDFAppendInt(cmap, n);
            cmap += " beginbfchar\n";
            for (size_t j = i; j < i + n; ++j) {
                cmap += '<';
                PPDFAppendHex4(cmap, entries[j].first);
                cmap += "> <";
                for (char16_t c : *entries[j].second)
                    PPDFAppendHex4(cmap, c);
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        const uint32_t toUnicode = NewObject();
        Stream(toUnicode, PPDFToUnicode(2, cmap));

        std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
        PPDFAppendInt(type0, cidObject);
        type0 += " 0 R] /ToUnicode ";
        PPDFAppendInt(type0, toUnicode);
        type0 += " 0 R >>";
        const uint32_t fontObject = NewObject();
        Object(fontObject, type0);
        resources += " /F";
        PPDFAppendInt(resources, index);
        resources += ' ';
        PPDFAppendInt(resources, fontObject);
        resources += " 0 R";
    }
}

bool PPDFWriter::Finish(double width, double height)
{
    Impl& d = *m_impl;
    EndPage();
    // A document has a page, if a blank one.
    if (d.pageObjects.empty()) {
        BeginPage(width, height);
        EndPage();
    }
    std::string resources = "<< /Font <<";
    // The fonts write their objects first and add their numbers to this string; the resource
    // object can be written only once the string is whole.
    d.WriteGlyphFonts(resources);
    d.WriteTextFonts(resources);
    resources += " >> /ExtGState <<";
    for (const auto* table : {&d.fillAlphas, &d.strokeAlphas})
        for (const auto& [alpha, index] : *table) {
            resources += " /E";
            PPDFAppendInt(resources, static_cast<uint64_t>(index));
            // ca sets the alpha of fills and CA that of strokes, each leaving the other alone.
            resources += table == &d.fillAlphas ? " << /ca " : " << /CA ";
            PPDFAppendNumber(resources, alpha, kPPDFFineDigits);
            resources += " >>";
        }
    resources += " >> /XObject <<";
    for (size_t i = 0; i < d.imageObjects.size(); ++i) {
        resources += " /I";
        PPDFAppendInt(resources, i);
        resources += ' ';
        PPDFAppendInt(resources, d.imageObjects[i]);
        resources += " 0 R";
    }
    resources += " >> >>";
    d.Object(d.resourcesObject, resources);

    std::string pages = "<< /Type /Pages /Kids [";
    for (uint32_t page : d.pageObjects) {
        PPDFAppendInt(pages, page);
        pages += " 0 R ";
    }
    pages += "] /Count ";
    PPDFAppendInt(pages, d.pageObjects.size());
    pages += " >>";
    d.Object(d.pagesObject, pages);

    const uint32_t catalog = d.NewObject();
    std::string body = "<< /Type /Catalog /Pages ";
    PPDFAppendInt(body, d.pagesObject);
    body += " 0 R >>";
    d.Object(catalog, body);

    const uint32_t info = d.NewObject();
    std::string infoBody = "<<";
    if (!d.title.empty())
        infoBody += " /Title " + PPDFTextString(d.title.c_str());
    if (!d.creator.empty())
        infoBody += " /Creator " + PPDFTextString(d.creator.c_str());
    char date[32];
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    strftime(date, sizeof date, "(D:%Y%m%d%H%M%SZ)", &utc);
    infoBody += " /CreationDate ";
    infoBody += date;
    infoBody += " >>";
    d.Object(info, infoBody);

    // Taken before the table is emitted, so it points at the word xref itself.
    const uint64_t xref = d.Offset();
    std::string table = "xref\n0 ";
    PPDFAppendInt(table, d.offsets.size() + 1);
    table += "\n0000000000 65535 f \n";
    for (uint64_t offset : d.offsets) {
        char line[24];
        // Each entry is 20 bytes, the space before the line end included, since readers find an
        // entry by multiplying its number by 20.
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        table += line;
    }
    table += "trailer\n<< /Size ";
    PPDFAppendInt(table, d.offsets.size() + 1);
    table += " /Root ";
    PPDFAppendInt(table, catalog);
    table += " 0 R /Info ";
    PPDFAppendInt(table, info);
    table += " 0 R >>\nstartxref\n";
    PPDFAppendInt(table, xref);
    table += "\n%%EOF\n";
    d.Emit(table);
    d.Flush();
    return !d.failed;
}
