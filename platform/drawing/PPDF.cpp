#include "platform/drawing/PPDF.h"

#include <cairo-pdf.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include <initializer_list>
#include <vector>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/drawing/PPath.h"
#include "platform/files/PReplaceFile.h"
#include "platform/drawing/PTextPrivate.h"

// The document behind a PDF context is the context's owner object, so it
// lives exactly as long as the context; a table finds it from the context,
// whose inside belongs to the drawing code.

namespace {

// The document's glyph font: a Cairo user font whose glyphs replay the
// outlines given to it. Cairo writes it as a Type 3 font, each glyph once,
// and draws its glyphs in whatever colour fills, like text.
struct PPDFGlyph {
    std::vector<cairo_path_data_t> path;
    bool evenOdd = false;
};

struct PPDFGlyphTable {
    std::vector<PPDFGlyph> glyphs;
};

const cairo_user_data_key_t kPPDFGlyphTableKey = {};

void PPDFDestroyGlyphTable(void* table)
{
    delete static_cast<PPDFGlyphTable*>(table);
}

// Cairo's glyph index 0 stands for a missing glyph in some backends.
unsigned long PPDFGlyphIndex(uint32_t key)
{
    return static_cast<unsigned long>(key) + 1;
}

cairo_status_t PPDFRenderGlyph(cairo_scaled_font_t* font, unsigned long index, cairo_t* cr,
                               cairo_text_extents_t* extents)
{
    // Every glyph is placed on its own; none moves the pen.
    extents->x_advance = 0;
    extents->y_advance = 0;
    const PPDFGlyphTable* table = static_cast<const PPDFGlyphTable*>(
        cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &kPPDFGlyphTableKey));
    if (!table || index == 0 || index > table->glyphs.size())
        return CAIRO_STATUS_SUCCESS;
    const PPDFGlyph& glyph = table->glyphs[index - 1];
    if (glyph.path.empty())
        return CAIRO_STATUS_SUCCESS;
    cairo_path_t path;
    path.status = CAIRO_STATUS_SUCCESS;
    path.data = const_cast<cairo_path_data_t*>(glyph.path.data());
    path.num_data = static_cast<int>(glyph.path.size());
    cairo_new_path(cr);
    cairo_append_path(cr, &path);
    cairo_set_fill_rule(cr, glyph.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    return CAIRO_STATUS_SUCCESS;
}

// Cairo bounds what a glyph may cover by the font's extents, in font units
// (user units here): these are wide enough for any outline the document
// takes.
cairo_status_t PPDFInitGlyphFont(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents)
{
    extents->ascent = PPDFMaxGlyphExtent;
    extents->descent = PPDFMaxGlyphExtent;
    extents->height = 2 * PPDFMaxGlyphExtent;
    extents->max_x_advance = 2 * PPDFMaxGlyphExtent;
    extents->max_y_advance = 0;
    return CAIRO_STATUS_SUCCESS;
}

constexpr size_t kPPDFWriteBuffer = 256 * 1024;

class PPDFDocument : public PObject {
public:
    // Replaced only when the document closes whole.
    PReplaceFile file;
    cairo_surface_t* surface = nullptr;
    const PGC* gc = nullptr;
    double defaultWidth = 0, defaultHeight = 0;
    double pageWidth = 0, pageHeight = 0;
    // Cairo's device space is y down; when the context does not flip into
    // it by itself, the surface's device offset supplies the page height.
    bool offsetFlip = false;
    bool pageOpen = false;
    bool closed = false;
    bool written = false;
    bool writeFailed = false;
    // Bytes on their way to the file.
    std::vector<unsigned char> pending;
    // Set while an abandoned document is torn down: its bytes go nowhere.
    bool discarding = false;
    // Made with the first glyph; the face owns the table.
    cairo_font_face_t* glyphFace = nullptr;
    PPDFGlyphTable* glyphTable = nullptr;
    // The drawing library names an image's object once per drawing, so an
    // image drawn twice on one page would give the page's resources one
    // name twice: each further drawing on a page takes a copy of its own.
    // The images are held, so that no other image takes their address.
    std::unordered_map<cairo_surface_t*, std::vector<cairo_surface_t*>> imageCopies;
    std::unordered_map<cairo_surface_t*, size_t> imageUsesOnPage;

protected:
    ~PPDFDocument() override;
};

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
    std::lock_guard<std::mutex> hold(PPDFTableLock());
    const auto it = PPDFTable().find(gc);
    return it == PPDFTable().end() ? nullptr : it->second;
}

PPDFDocument::~PPDFDocument()
{
    if (gc) {
        std::lock_guard<std::mutex> hold(PPDFTableLock());
        PPDFTable().erase(gc);
    }
    if (!closed)
        discarding = true;
    if (surface)
        cairo_surface_destroy(surface);
    if (glyphFace)
        cairo_font_face_destroy(glyphFace);
    for (auto& [image, copies] : imageCopies) {
        for (cairo_surface_t* copy : copies)
            cairo_surface_destroy(copy);
        cairo_surface_destroy(image);
    }
}

bool PPDFFlush(PPDFDocument* doc)
{
    if (!doc->writeFailed && !doc->pending.empty() && !doc->file.Write(doc->pending.data(), doc->pending.size()))
        doc->writeFailed = true;
    doc->pending.clear();
    return !doc->writeFailed;
}

// Cairo hands over its output in many small pieces; they reach the file
// in large ones.
cairo_status_t PPDFWrite(void* closure, const unsigned char* data, unsigned int length)
{
    PPDFDocument* doc = static_cast<PPDFDocument*>(closure);
    if (doc->discarding)
        return CAIRO_STATUS_SUCCESS;
    if (doc->writeFailed)
        return CAIRO_STATUS_WRITE_ERROR;
    if (doc->pending.size() + length > kPPDFWriteBuffer && !PPDFFlush(doc))
        return CAIRO_STATUS_WRITE_ERROR;
    doc->pending.insert(doc->pending.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Cairo turns metadata into PDF text strings and fails the whole document
// on bytes that are not UTF-8.
bool PPDFIsUTF8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int more = 0;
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

void PPDFSetDeviceOffset(PPDFDocument* doc)
{
    if (doc->offsetFlip)
        cairo_surface_set_device_offset(doc->surface, 0, doc->pageHeight);
}

} // namespace

PGC* PGCPDFContextCreate(const char* path, PRect mediaBox, const PPDFMetadata* metadata)
{
    const double width = mediaBox.size.width, height = mediaBox.size.height;
    if (!path || !*path || !PPDFUsableSize(width, height))
        return nullptr;
    PPDFDocument* doc = new PPDFDocument;
    doc->defaultWidth = doc->pageWidth = width;
    doc->defaultHeight = doc->pageHeight = height;
    if (!doc->file.Open(path)) {
        doc->Release();
        return nullptr;
    }
    doc->surface = cairo_pdf_surface_create_for_stream(&PPDFWrite, doc, width, height);
    if (cairo_surface_status(doc->surface) != CAIRO_STATUS_SUCCESS) {
        doc->Release();
        return nullptr;
    }
    if (metadata && metadata->title && *metadata->title && PPDFIsUTF8(metadata->title))
        cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_TITLE, metadata->title);
    if (metadata && metadata->creator && *metadata->creator && PPDFIsUTF8(metadata->creator))
        cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_CREATOR,
                                       metadata->creator);

    // The context retains the document; the creator's reference goes.
    PGC* gc = PGCCreateForCairoSurface(doc->surface, doc);
    doc->Release();
    if (!gc)
        return nullptr;
    // A context that knows no height for a surface that is not a bitmap
    // mirrors y about 0; the offset moves the page back under it.
    doc->offsetFlip = PGCBitmapContextGetHeight(gc) == 0;
    PPDFSetDeviceOffset(doc);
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
    if (!doc || doc->closed || doc->pageOpen)
        return;
    double width = doc->defaultWidth, height = doc->defaultHeight;
    if (mediaBox && PPDFUsableSize(mediaBox->size.width, mediaBox->size.height)) {
        width = mediaBox->size.width;
        height = mediaBox->size.height;
    }
    if (width != doc->pageWidth || height != doc->pageHeight) {
        cairo_pdf_surface_set_size(doc->surface, width, height);
        doc->pageWidth = width;
        doc->pageHeight = height;
        PPDFSetDeviceOffset(doc);
    }
    doc->pageOpen = true;
}

void PGCEndPage(PGC* gc)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || doc->closed || !doc->pageOpen)
        return;
    cairo_surface_show_page(doc->surface);
    doc->pageOpen = false;
    doc->imageUsesOnPage.clear();
}

cairo_surface_t* PPDFImageForDrawing(const PGC* gc, cairo_surface_t* image)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || !image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
        return image;
    auto [held, fresh] = doc->imageCopies.try_emplace(image);
    if (fresh)
        cairo_surface_reference(image);
    const size_t use = doc->imageUsesOnPage[image]++;
    if (use == 0)
        return image;
    std::vector<cairo_surface_t*>& copies = held->second;
    while (copies.size() < use) {
        cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(image),
                                                           cairo_image_surface_get_width(image),
                                                           cairo_image_surface_get_height(image));
        cairo_t* cr = cairo_create(copy);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(copy);
            return image;
        }
        copies.push_back(copy);
    }
    return copies[use - 1];
}

bool PGCPDFContextClose(PGC* gc)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc)
        return false;
    if (doc->closed)
        return doc->written;
    PGCEndPage(gc);
    doc->closed = true;
    cairo_surface_finish(doc->surface);
    const bool ok = cairo_surface_status(doc->surface) == CAIRO_STATUS_SUCCESS && PPDFFlush(doc);
    doc->written = ok && doc->file.Commit();
    if (!doc->written)
        doc->file.Discard();
    return doc->written;
}

namespace {

bool PPDFAppendOutline(const PPath* outline, std::vector<cairo_path_data_t>& out)
{
    const uint64_t n = PPathGetElementCount(outline);
    cairo_path_data_t header, point;
    PPoint current{0, 0}, start{0, 0};
    bool open = false;
    auto add = [&](cairo_path_data_type_t type, std::initializer_list<PPoint> points) {
        header.header.type = type;
        header.header.length = static_cast<int>(points.size()) + 1;
        out.push_back(header);
        for (const PPoint& p : points) {
            point.point.x = p.x;
            point.point.y = p.y;
            out.push_back(point);
        }
    };
    for (uint64_t i = 0; i < n; ++i) {
        PPathElement e;
        if (!PPathGetElement(outline, i, &e))
            return false;
        const PPoint* p = e.points;
        // A segment without a current point starts a subpath, as the
        // context's own paths do.
        if (!open && e.type != PPathElementType::MoveToPoint && e.type != PPathElementType::CloseSubpath) {
            add(CAIRO_PATH_MOVE_TO, {p[0]});
            start = current = p[0];
            open = true;
        }
        switch (e.type) {
        case PPathElementType::MoveToPoint:
            add(CAIRO_PATH_MOVE_TO, {p[0]});
            start = current = p[0];
            open = true;
            break;
        case PPathElementType::AddLineToPoint:
            add(CAIRO_PATH_LINE_TO, {p[0]});
            current = p[0];
            break;
        case PPathElementType::AddQuadCurveToPoint:
            add(CAIRO_PATH_CURVE_TO, {PPoint{current.x + 2.0 / 3.0 * (p[0].x - current.x),
                                              current.y + 2.0 / 3.0 * (p[0].y - current.y)},
                                       PPoint{p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x),
                                              p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y)},
                                       p[1]});
            current = p[1];
            break;
        case PPathElementType::AddCurveToPoint:
            add(CAIRO_PATH_CURVE_TO, {p[0], p[1], p[2]});
            current = p[2];
            break;
        case PPathElementType::CloseSubpath:
            if (open)
                add(CAIRO_PATH_CLOSE_PATH, {});
            current = start;
            open = false;
            break;
        }
    }
    return !out.empty();
}

bool PPDFHasGlyph(const PPDFDocument* doc, uint32_t key)
{
    return doc && doc->glyphTable && key < doc->glyphTable->glyphs.size() &&
           !doc->glyphTable->glyphs[key].path.empty();
}

} // namespace

bool PGCPDFHasGlyph(const PGC* gc, uint32_t key)
{
    return PPDFHasGlyph(PPDFFind(gc), key);
}

bool PGCPDFDefineGlyph(PGC* gc, uint32_t key, const PPath* outline, bool evenOdd)
{
    PPDFDocument* doc = PPDFFind(gc);
    if (!doc || doc->closed || key >= PPDFMaxGlyphs || !outline)
        return false;
    if (PPDFHasGlyph(doc, key))
        return true;
    if (!doc->glyphFace) {
        cairo_font_face_t* face = cairo_user_font_face_create();
        PPDFGlyphTable* table = new PPDFGlyphTable;
        cairo_user_font_face_set_init_func(face, &PPDFInitGlyphFont);
        cairo_user_font_face_set_render_glyph_func(face, &PPDFRenderGlyph);
        if (cairo_font_face_set_user_data(face, &kPPDFGlyphTableKey, table, &PPDFDestroyGlyphTable) !=
            CAIRO_STATUS_SUCCESS) {
            delete table;
            cairo_font_face_destroy(face);
            return false;
        }
        doc->glyphFace = face;
        doc->glyphTable = table;
    }
    const PRect box = PPathGetBoundingBox(outline);
    if (PRectIsNull(box) || box.origin.x < -PPDFMaxGlyphExtent || box.origin.y < -PPDFMaxGlyphExtent ||
        box.origin.x + box.size.width > PPDFMaxGlyphExtent || box.origin.y + box.size.height > PPDFMaxGlyphExtent)
        return false;
    std::vector<cairo_path_data_t> path;
    if (!PPDFAppendOutline(outline, path))
        return false;
    std::vector<PPDFGlyph>& glyphs = doc->glyphTable->glyphs;
    if (glyphs.size() <= key)
        glyphs.resize(key + 1);
    glyphs[key].path = std::move(path);
    glyphs[key].evenOdd = evenOdd;
    return true;
}

bool PGCPDFShowGlyph(PGC* gc, uint32_t key)
{
    PPDFDocument* doc = PPDFFind(gc);
    PColor fill;
    if (!doc || doc->closed || !doc->pageOpen || !PPDFHasGlyph(doc, key) || !PGCGetFillColor(gc, &fill))
        return false;
    // Cairo bounds a glyph by the font's extents in whole device units; a
    // transform that carries them past what the device takes stays a path.
    const PAffineTransform m = PGCGetCTM(gc);
    const double scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    if (!(scale * 2 * PPDFMaxGlyphExtent + std::max(std::fabs(m.tx), std::fabs(m.ty)) < PGCMaxCoordinate))
        return false;
    // Text extraction reads each glyph as a space, not as a character it
    // cannot name. One font unit is one user unit: the glyph lands where
    // its outline would.
    PGCShowUserGlyph(gc, doc->glyphFace, PPDFGlyphIndex(key), " ");
    return true;
}
