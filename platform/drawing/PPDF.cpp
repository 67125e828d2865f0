/*
 * Takes a PDF document from its temporary file to its final path behind an ordinary drawing
 * context. The page, glyph and close calls look the document up from the context under a lock and
 * return without effect when there is none. The writer turns them into PDF bytes, which flow back
 * through a callback into the temporary file. Closing finishes the document first and then commits
 * the file, once.
 */
#include "platform/drawing/PPDF.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/drawing/PPDFWriterPrivate.h"
#include "platform/drawing/PPath.h"
#include "platform/files/PReplaceFile.h"

// The document behind a PDF context is the context's owner object, so it
// lives exactly as long as the context; a table finds it from the context,
// whose inside belongs to the drawing code.

namespace {

bool PPDFWriteToFile(void* closure, const void* data, size_t size);

class PPDFDocument : public PObject {
public:
    // The writer only buffers its header while being constructed, so the sink is not called before
    // Open has given the file somewhere to write.
    PPDFDocument() : writer(&PPDFWriteToFile, this) {}
    // Replaced only when the document closes whole.
    PReplaceFile file;
    PPDFWriter writer;
    // Null until the document is entered in the table; the destructor erases an entry only when
    // this is set.
    const PGC* gc = nullptr;
    double defaultWidth = 0, defaultHeight = 0;
    bool closed = false;
    bool written = false;

protected:
    ~PPDFDocument() override;
};

bool PPDFWriteToFile(void* closure, const void* data, size_t size)
{
    return static_cast<PPDFDocument*>(closure)->file.Write(data, size);
}

std::mutex& PPDFTableLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<const PGC*, PPDFDocument*>& PPDFTable()
{
    static std::unordered_map<const PGC*, PPDFDocument*> table;
    return table;
}

PPDFDocument* PPDFFind(const PGC* gc)
{
    if (!gc)
        return nullptr;
    // The pointer returned outlives the lock. It stays good because the caller holds the context,
    // and the context its document.
    std::lock_guard<std::mutex> hold(PPDFTableLock());
    const auto it = PPDFTable().find(gc);
    return it == PPDFTable().end() ? nullptr : it->second;
}

PPDFDocument::~PPDFDocument()
{
    if (gc) {
        std::lock_guard<std::mutex> hold(PPDFTableLock());
        // The table holds no reference, so an entry left behind would point at freed memory.
        PPDFTable().erase(gc);
    }
}

// Metadata becomes PDF text strings: texts that are not UTF-8 are left out.
bool PPDFIsUTF8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int more = 0;
        // The smallest code point that needs this many bytes. C3 A9 decodes to (3 << 6) | 0x29 =
        // E9, at least 80, and passes; C0 80 decodes to 0 and is refused as overlong.
        uint32_t least = 0;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            c &= 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            c &= 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            c &= 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            // The terminating zero is no continuation byte, so a sequence cut short by the end of
            // the text stops here and nothing past it is read.
            if ((*p & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (*p & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

bool PPDFUsableSize(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 &&
           width <= PGCMaxCoordinate && height <= PGCMaxCoordinate;
}

} // namespace

PGC* PGCPDFContextCreate(const char* path, PRect mediaBox, const PPDFMetadata* metadata)
{
    const double width = mediaBox.size.width, height = mediaBox.size.height;
    if (!path || !*path || !PPDFUsableSize(width, height))
        return nullptr;
    PPDFDocument* doc = new PPDFDocument;
    doc->defaultWidth = width;
    doc->defaultHeight = height;
    if (!doc->file.Open(path)) {
        doc->Release();
        return nullptr;
    }
    const char* title = metadata && metadata->title && PPDFIsUTF8(metadata->title) ? metadata->title : nullptr;
    const char* creator = metadata && metadata->creator && PPDFIsUTF8(metadata->creator) ? metadata->creator : nullptr;
    doc->writer.SetInfo(title, creator);

    // The context retains the document; the creator's reference goes.
    PGC* gc = PGCCreateForPDFWriter(&doc->writer, doc);
    doc->Release();
    if (!gc)
        return nullptr;
    doc->gc = gc;
    {
        std::lock_guard<std::mutex> hold(PPDFTableLock());
        PPDFTable()[gc] = doc;
    }
    return gc;
}

bool PGCIsPDFContext(const PGC* gc)
{
    return PPDFFind(gc) != nullptr;
}

void PGCBeginPage(PGC* gc, const PRect* mediaBox)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || doc->closed || doc->writer.PageOpen())
        return;
    double width = doc->defaultWidth, height = doc->defaultHeight;
    if (mediaBox && PPDFUsableSize(mediaBox->size.width, mediaBox->size.height)) {
        width = mediaBox->size.width;
        height = mediaBox->size.height;
    }
    doc->writer.BeginPage(width, height);
    PGCSetPDFPageBox(gc, PRectMake(0, 0, width, height));
}

void PGCEndPage(PGC* gc)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || doc->closed)
        return;
    doc->writer.EndPage();
}

bool PGCPDFContextClose(PGC* gc)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc)
        return false;
    if (doc->closed)
        return doc->written;
    // Set before finishing, so that a later close returns the stored answer and new pages and
    // glyphs are refused from here on.
    doc->closed = true;
    // Commit is reached only when Finish reports that the sink took every byte.
    doc->written = doc->writer.Finish(doc->defaultWidth, doc->defaultHeight) && doc->file.Commit();
    if (!doc->written)
        doc->file.Discard();
    return doc->written;
}

bool PGCPDFHasGlyph(const PGC* gc, uint32_t key)
{
    const PPDFDocument* doc = PPDFFind(gc);
    return doc && doc->writer.HasGlyph(key);
}

bool PGCPDFDefineGlyph(PGC* gc, uint32_t key, const PPath* outline, bool evenOdd)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || doc->closed || key >= PPDFMaxGlyphs || !outline)
        return false;
    if (doc->writer.HasGlyph(key))
        return true;
    const PRect box = PPathGetBoundingBox(outline);
    if (PRectIsNull(box) || box.origin.x < -PPDFMaxGlyphExtent || box.origin.y < -PPDFMaxGlyphExtent ||
        box.origin.x + box.size.width > PPDFMaxGlyphExtent || box.origin.y + box.size.height > PPDFMaxGlyphExtent)
        return false;
    doc->writer.DefineGlyph(key, outline, evenOdd);
    // Asks again, since the writer applies its own key limit and empty-path test and reports
    // nothing.
    return doc->writer.HasGlyph(key);
}

bool PGCPDFShowGlyph(PGC* gc, uint32_t key)
{
    PPDFDocument* doc = PPDFFind(gc);
    PColor fill;
    if (!doc || doc->closed || !doc->writer.PageOpen() || !doc->writer.HasGlyph(key) || !PGCGetFillColor(gc, &fill))
        return false;
    // A transform that carries a glyph past what the device takes leaves
    // it to the caller, as a path.
    const PAffineTransform m = PGCGetCTM(gc);
    // The longer of the two transformed unit axes. A glyph point has both coordinates within
    // PPDFMaxGlyphExtent, so neither page coordinate moves more than twice that times the scale:
    // at scale 2 with a shift of 500 the bound is 2 * 2 * 100 + 500 = 900.
    const double scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    if (!(scale * 2 * PPDFMaxGlyphExtent + std::max(std::fabs(m.tx), std::fabs(m.ty)) < PGCMaxCoordinate))
        return false;
    // A flattened glyph covers no area; true tells the caller that there is nothing left to draw.
    const double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || det == 0)
        return true;
    // One glyph unit is one user unit: the glyph lands where its outline
    // would. Text extraction reads each glyph as a space.
    fill.alpha *= PGCGetAlpha(gc);
    doc->writer.ShowGlyph(key, m, fill);
    return true;
}
