/*
 * Implements a drawing context over a Cairo surface or a PDF writer. Path calls transform points
 * into device space and collect them in a path of the context's own; fill, stroke and clip calls
 * then consume that path, either replaying it into Cairo or handing it to the writer. Patterns,
 * shadings and direct Cairo drawing bound for a PDF page are first drawn into a bitmap by pointing
 * the same context at a temporary surface. The graphics state is held here as well as in Cairo and
 * the writer, so their save stacks must move in step.
 */
#include "platform/drawing/PGC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/drawing/PPDFWriterPrivate.h"
#include "platform/drawing/PPath.h"
#include "platform/drawing/PShading.h"
#include "platform/drawing/PTextPrivate.h"

// Cairo keeps one source where the context keeps a fill and a stroke
// paint, and Cairo refuses (and stays broken after) a transform without
// an inverse, so the context keeps its own state and hands Cairo only what
// it accepts. The current path is kept in Cairo's device space and
// replayed, under an identity matrix, when it is drawn.
//
// Cairo's matrix and source are set only when an operation reads them:
// fills need neither the user space nor a new source for the same colour,
// and a page makes thousands of transform changes and fills.

namespace {

// The part of the context that save and restore copy by value. Defaults for the line settings must
// agree with what a new Cairo context is given in PGCCreateForCairoSurface.
struct PGCState {
    PAffineTransform ctm;
    // False while the user space has no inverse, as after a scale by 0. Points added and drawing
    // done meanwhile are ignored, and a later usable transform brings the context back.
    bool usable = true;
    PColor fill, stroke;
    PRef<PPattern> fillPattern, strokePattern;
    // Comes from the fourth pattern component and is multiplied by the global alpha when painting.
    double fillPatternAlpha = 1, strokePatternAlpha = 1;
    double alpha = 1;
    bool antialias = true;
    // In user units; 0 asks for the thinnest line rather than for none.
    double lineWidth = 1;
    PLineCap cap = PLineCap::Butt;
    PLineJoin join = PLineJoin::Miter;
    double miterLimit = 10;
    // Empty for a solid line.
    std::vector<double> dash;
    double dashPhase = 0;
    // A PDF context's clip, as a box in device space.
    PRect deviceClip;
};

bool PGCMatrixUsable(const cairo_matrix_t& m)
{
    // The determinant is tested for overflow too: scales of 1e200 on both axes are finite, but
    // their product is not, and such a matrix is refused like one with determinant 0.
    const double det = m.xx * m.yy - m.yx * m.xy;
    return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) &&
           std::isfinite(m.yy) && std::isfinite(m.x0) && std::isfinite(m.y0) &&
           std::isfinite(det) && det != 0;
}

cairo_matrix_t PGCToCairo(const PAffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// The box around a box's corners under a transform.
PRect PGCBoxThrough(const PRect& d, const PAffineTransform& t)
{
    // Starts inside out, so that the first corner sets all four limits.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // Bit 0 of k picks the right edge and bit 1 the top one, which visits all four corners. Under
    // a rotation the result is larger than the shape: a unit square turned by 45 degrees gives a
    // box about 1.41 wide.
    for (int k = 0; k < 4; ++k) {
        const PPoint p = PPointApplyAffineTransform(
            PPoint{d.origin.x + (k & 1 ? d.size.width : 0), d.origin.y + (k & 2 ? d.size.height : 0)}, t);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return PRectMake(minX, minY, maxX - minX, maxY - minY);
}

double PGCClampCoordinate(double v)
{
    return std::clamp(v, -PGCMaxCoordinate, PGCMaxCoordinate);
}

} // namespace

struct PGC::Impl {
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    // Keeps the object that owns the surface's pixels alive; released together with this struct.
    PRef<PObject> owner;
    // Context device space (y up) to Cairo's device space (y down).
    PAffineTransform device;
    // The bitmap's size in pixels. Both are 0 for a context over a PDF writer, so its pixel getter
    // finds no pixel in range.
    int width = 0, height = 0;
    PGCState state;
    // Runs parallel to knownStack and to Cairo's own save stack; PGCSaveGState and
    // PGCRestoreGState move all of them together.
    std::vector<PGCState> stack;
    // User space to Cairo's device space, valid while state.usable.
    PAffineTransform toCairo;
    // In device space, already transformed and clamped, so a later change of the user space does
    // not move points that were added before it.
    PPath* path = nullptr;
    // True for a Cairo PDF surface and for a PDF writer alike; pdf tells the two apart.
    bool isPDF = false;
    // A PDF context's document; Cairo then only draws what the file
    // takes as pictures.
    PPDFWriter* pdf = nullptr;
    // Images already in the document, with their numbers there. Each key holds a reference, which
    // the destructor gives back.
    std::unordered_map<cairo_surface_t*, int> pdfImages;
    // What Cairo's matrix is now: the identity, toCairo, or not known.
    enum class CairoSpace : uint8_t { Unknown, Device, User };
    CairoSpace cairoSpace = CairoSpace::Unknown;
    // The solid colour Cairo's source holds, when sourceKnown.
    bool sourceKnown = false;
    double source[4] = {0, 0, 0, 0};
    // Cairo's restore brings back its matrix and source: what we knew of
    // them at each save.
    struct CairoKnown {
        CairoSpace space;
        bool sourceKnown;
        double source[4];
    };
    // One entry for each save, taken at the moment of the save.
    std::vector<CairoKnown> knownStack;

    void UpdateTransform()
    {
        // The user transform comes first, then the flip into device space. Must be called after
        // each change of state.ctm or device, or points would go through the old transform.
        toCairo = PAffineTransformConcat(state.ctm, device);
        state.usable = PGCMatrixUsable(PGCToCairo(toCairo));
        // A user matrix set in Cairo is now out of date. The identity does not depend on the
        // transform, so Device stays true.
        if (cairoSpace == CairoSpace::User)
            cairoSpace = CairoSpace::Unknown;
    }

    void UseDeviceSpace()
    {
        if (cairoSpace == CairoSpace::Device)
            return;
        cairo_identity_matrix(cr);
        cairoSpace = CairoSpace::Device;
    }

    // Only while state.usable.
    void UseUserSpace()
    {
        if (cairoSpace == CairoSpace::User)
            return;
        const cairo_matrix_t m = PGCToCairo(toCairo);
        cairo_set_matrix(cr, &m);
        cairoSpace = CairoSpace::User;
    }

    void SetSolidSource(double red, double green, double blue, double alpha)
    {
        // Cairo's source is replaced elsewhere only between a cairo_save and its restore, so this
        // remembered colour stays correct outside such a pair.
        if (sourceKnown && source[0] == red && source[1] == green && source[2] == blue &&
            source[3] == alpha)
            return;
        cairo_set_source_rgba(cr, red, green, blue, alpha);
        source[0] = red;
        source[1] = green;
        source[2] = blue;
        source[3] = alpha;
        sourceKnown = true;
    }

    void PushKnown()
    {
        knownStack.push_back(CairoKnown{cairoSpace, sourceKnown, {source[0], source[1], source[2], source[3]}});
    }

    // After the cairo_restore that matches PushKnown's save, and the
    // state's own restore.
    void PopKnown()
    {
        const CairoKnown& k = knownStack.back();
        // toCairo is not saved with the state, so it is worked out again from the restored
        // transform; this is why state must be restored first.
        toCairo = PAffineTransformConcat(state.ctm, device);
        cairoSpace = k.space;
        sourceKnown = k.sourceKnown;
        std::memcpy(source, k.source, sizeof source);
        knownStack.pop_back();
    }

    PPoint ToDevice(double x, double y) const
    {
        const PPoint p = PPointApplyAffineTransform(PPoint{x, y}, toCairo);
        // The clamp comes after the transform, so the limit holds for the device coordinates that
        // are stored, whatever the user space.
        return PPoint{PGCClampCoordinate(p.x), PGCClampCoordinate(p.y)};
    }

    bool CanAddPoints(std::initializer_list<double> values) const
    {
        // One bad number rejects the whole segment, so a curve is never added with some of its
        // points missing.
        if (!state.usable)
            return false;
        for (double v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    }

    // Hands the current path to Cairo and empties it; Cairo's matrix is
    // left the identity. Every use of a replayed path consumes it, so
    // Cairo's own path is empty here.
    void ReplayPath(bool forFill = false)
    {
        UseDeviceSpace();
        const PPathElement* e = path->GetElements();
        // Read from the path directly, which is safe because ClearPath runs only after the last
        // element.
        uint64_t n = path->GetCount();
        // A fill closes every subpath itself; in a file the last close
        // also costs a move back to the start. Boxes keep theirs, which
        // makes them rectangles of the file.
        if (forFill && isPDF && n > 0 && e[n - 1].type == PPathElementType::CloseSubpath && !IsBox(e, n))
            --n;
        PPoint current;
        for (uint64_t i = 0; i < n; ++i) {
            const PPoint* p = e[i].points;
            switch (e[i].type) {
            case PPathElementType::MoveToPoint:
                cairo_move_to(cr, p[0].x, p[0].y);
                current = p[0];
                break;
            case PPathElementType::AddLineToPoint:
                cairo_line_to(cr, p[0].x, p[0].y);
                current = p[0];
                break;
            case PPathElementType::AddQuadCurveToPoint:
                // Cairo has only cubic curves. The same curve as a cubic has control points two
                // thirds of the way from each end to the quadratic one: from (0,0) by (3,3) to
                // (6,0) they are (2,2) and (4,2).
                cairo_curve_to(cr, current.x + 2.0 / 3.0 * (p[0].x - current.x),
                               current.y + 2.0 / 3.0 * (p[0].y - current.y),
                               p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x),
                               p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y), p[1].x, p[1].y);
                current = p[1];
                break;
            case PPathElementType::AddCurveToPoint:
                cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                current = p[2];
                break;
            case PPathElementType::CloseSubpath:
                cairo_close_path(cr);
                double cx, cy;
                // Closing moves the current point back to the subpath's start. Cairo is asked for
                // it, because a quadratic curve may follow and needs it as its first point.
                cairo_get_current_point(cr, &cx, &cy);
                current = PPoint{cx, cy};
                break;
            }
        }
        ClearPath();
    }

    static bool IsBox(const PPathElement* e, uint64_t n)
    {
        // The caller has already seen that the last element is a close; what remains is a move and
        // three lines.
        if (n != 5 || e[0].type != PPathElementType::MoveToPoint)
            return false;
        for (int i = 1; i < 4; ++i)
            if (e[i].type != PPathElementType::AddLineToPoint)
                return false;
        // Each side, the closing one included, must run along an axis. A rectangle drawn under a
        // rotation fails here.
        for (int i = 0; i < 4; ++i) {
            const PPoint a = e[i].points[0], b = e[(i + 1) % 4].points[0];
            if (a.x != b.x && a.y != b.y)
                return false;
        }
        return true;
    }

    void ClearPath()
    {
        // Sole owner: the path is emptied in place and keeps its storage. When something else
        // holds a reference, its contents are left alone and the context takes a new path.
        if (path->GetRetainCount() == 1) {
            path->Clear();
            return;
        }
        PPathRelease(path);
        path = PPathCreateMutable();
    }

    // Intersects a PDF page's clip with the current path and empties it.
    void PDFClip(bool evenOdd)
    {
        if (state.usable) {
            pdf->Clip(path, evenOdd);
            // Only the bounding box of the clip is tracked, so deviceClip may be larger than the
            // real clip, which the writer knows. An empty path clips everything away.
            const PRect box = PPathIsEmpty(path) ? PRectNull() : PPathGetBoundingBox(path);
            state.deviceClip = PRectIsNull(box) ? PRectNull() : PRectIntersection(state.deviceClip, box);
        }
        ClearPath();
    }

    // Sets the pattern as Cairo's source, mapping the cell's space through
    // the pattern matrix into the context's device space.
    bool SetPatternSource(PPattern* pattern);
    void FillCurrentPath(bool evenOdd);
    void StrokeCurrentPath();
};

namespace {

// The drawn tile of a pattern, kept as the pattern's backend cache. A null pattern records that it
// could not be made.
struct PGCPatternCell {
    cairo_pattern_t* pattern = nullptr;
    double height = 0;
};

void PGCDestroyPatternCell(void* p)
{
    PGCPatternCell* cell = static_cast<PGCPatternCell*>(p);
    if (cell->pattern)
        cairo_pattern_destroy(cell->pattern);
    delete cell;
}

void PGCDestroyCairoPattern(void* p)
{
    cairo_pattern_destroy(static_cast<cairo_pattern_t*>(p));
}

// Draws the cell once, through a context of its own, and keeps it.
PGCPatternCell* PGCRealizePattern(PPattern* pattern)
{
    if (pattern->GetBackendCache())
        return static_cast<PGCPatternCell*>(pattern->GetBackendCache());
    PGCPatternCell* cell = new PGCPatternCell;
    const double xs = pattern->GetXStep(), ys = pattern->GetYStep();
    // Steps below 1 or not finite give no tile. The cell is still cached below with a null
    // pattern, so a failed pattern is not tried again on each fill.
    if (std::isfinite(xs) && std::isfinite(ys) && xs >= 1 && ys >= 1) {
        // Limited before the conversion, since a huge step would not fit an int.
        const int w = static_cast<int>(std::ceil(std::min(xs, double(PPatternMaxCellSide))));
        const int h = static_cast<int>(std::ceil(std::min(ys, double(PPatternMaxCellSide))));
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            PGC* gc = PGCCreateForCairoSurface(s, nullptr);
            if (gc) {
                // Whatever the cell draws outside the pattern's bounds must not show up in the
                // tile.
                PGCClipToRect(gc, pattern->GetBounds());
                pattern->DrawCell(gc);
                // The tile's pixels have to be complete before the surface serves as a source.
                PGCFlush(gc);
                PGCRelease(gc);
                cell->pattern = cairo_pattern_create_for_surface(s);
                cairo_pattern_set_extend(cell->pattern, CAIRO_EXTEND_REPEAT);
                // Kept for SetPatternSource, which needs it to turn the tile's rows upside down.
                cell->height = h;
            }
        }
        // The Cairo pattern holds its own reference to the surface, so this gives up only the
        // local one.
        cairo_surface_destroy(s);
    }
    pattern->SetBackendCache(cell, &PGCDestroyPatternCell);
    return cell;
}

cairo_pattern_t* PGCShadingPattern(PShading* shading)
{
    if (shading->GetBackendCache())
        return static_cast<cairo_pattern_t*>(shading->GetBackendCache());
    const PPoint s = shading->GetStart(), e = shading->GetEnd();
    const double r0 = shading->GetStartRadius(), r1 = shading->GetEndRadius();
    cairo_pattern_t* p = nullptr;
    const bool finite = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(e.x) &&
                        std::isfinite(e.y) && std::isfinite(r0) && std::isfinite(r1);
    if (finite && !shading->IsRadial())
        p = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
    else if (finite && r0 >= 0 && r1 >= 0 && (r0 > 0 || r1 > 0))
        p = cairo_pattern_create_radial(s.x, s.y, r0, e.x, e.y, r1);
    if (p && cairo_pattern_status(p) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(p);
        p = nullptr;
    }
    if (p) {
        unsigned long n = 0;
        const PShading::Stop* stops = shading->GetStops(&n);
        for (unsigned long i = 0; i < n; ++i)
            cairo_pattern_add_color_stop_rgba(p, stops[i].t, stops[i].red, stops[i].green,
                                              stops[i].blue, stops[i].alpha);
        cairo_pattern_set_extend(p, shading->GetExtend() ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        // The cache owns the pattern from here on; callers borrow it and must not destroy it. A
        // shading that gives no pattern is not cached and returns null each time.
        shading->SetBackendCache(p, &PGCDestroyCairoPattern);
    }
    return p;
}

} // namespace

bool PGC::Impl::SetPatternSource(PPattern* pattern)
{
    PGCPatternCell* cell = PGCRealizePattern(pattern);
    if (!cell->pattern)
        return false;
    // User space -> device (ctm) -> cell space (inverse pattern matrix) ->
    // the cell's pixels, whose rows run downwards.
    const PAffineTransform pm = pattern->GetMatrix();
    // Tested before PAffineTransformInvert, since a matrix without an inverse leaves the pattern
    // with no place in device space.
    if (!PGCMatrixUsable(PGCToCairo(pm)))
        return false;
    // A Cairo pattern matrix leads from user space to the pattern, the opposite way to the
    // pattern's own matrix, hence the inverse. The last step turns y over: in a tile 8 high, cell
    // y 0 is the bottom edge at pixel row 8 and y 8 is the top edge at row 0.
    const PAffineTransform toCell = PAffineTransformConcat(
        PAffineTransformConcat(state.ctm, PAffineTransformInvert(pm)),
        PAffineTransformMake(1, 0, 0, -1, 0, cell->height));
    const cairo_matrix_t m = PGCToCairo(toCell);
    if (!PGCMatrixUsable(m))
        return false;
    cairo_pattern_set_matrix(cell->pattern, &m);
    // The pattern is locked to the user space in force now.
    UseUserSpace();
    cairo_set_source(cr, cell->pattern);
    return true;
}

namespace {

// Sets Cairo's line settings from the state.
void PGCApplyLineState(cairo_t* cr, const PGCState& s)
{
    // Needed for a Cairo context that was not there when the setters ran, such as the temporary
    // one of PGCDrawAsPicture.
    cairo_set_line_width(cr, s.lineWidth);
    cairo_set_line_cap(cr, s.cap == PLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : s.cap == PLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, s.join == PLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : s.join == PLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, s.miterLimit);
    cairo_set_dash(cr, s.dash.empty() ? nullptr : s.dash.data(), static_cast<int>(s.dash.size()), s.dashPhase);
    cairo_set_antialias(cr, s.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// What a PDF page cannot hold as vectors (patterns, shadings, drawing
// through Cairo) is drawn by Cairo into a picture of the clip's box at
// print resolution, and the picture goes on the page.
constexpr double kPGCPictureScale = 300.0 / 72.0;
constexpr double kPGCPictureMaxPixels = 4096.0 * 4096.0;

template <class Draw>
void PGCDrawAsPicture(PGC::Impl* g, Draw&& draw)
{
    // The path and the transform are carried over to the bitmap, the Cairo side of the context is
    // swapped, draw runs as for any bitmap, and everything is put back before the picture is
    // placed. draw may call the function it came from: with pdf null, that call takes the bitmap
    // branch.
    PPDFWriter* pdf = g->pdf;
    const PRect box = g->state.deviceClip;
    const double area = box.size.width * box.size.height;
    // With nothing of the page visible there is nothing to draw, but the path is consumed as by
    // any other drawing.
    if (PRectIsNull(box) || !(area > 0) || !std::isfinite(area)) {
        g->ClearPath();
        return;
    }
    // Large boxes get a lower resolution instead of a huge bitmap: 2000 by 2000 units would need
    // about 8333 pixels a side, so the scale falls from 4.17 to 2.048 for about 4096 a side.
    const double scale = std::min(kPGCPictureScale, std::sqrt(kPGCPictureMaxPixels / area));
    const int width = std::max(1, static_cast<int>(std::ceil(box.size.width * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(box.size.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Cairo returns an error object rather than null, so both objects are destroyed on this way
    // out too.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g->ClearPath();
        return;
    }
    // Page space to the picture's pixels, rows downwards from the box's top.
    const PAffineTransform toPicture =
        PAffineTransformMake(scale, 0, 0, -scale, -box.origin.x * scale, (box.origin.y + box.size.height) * scale);
    PPath* pagePath = g->path;
    g->path = PPathCreateMutable();
    // The path is already in page space, so it needs only the step from the page to the picture;
    // the user transform must not be applied a second time.
    PPathAddPath(g->path, &toPicture, pagePath);
    PPathRelease(pagePath);
    cairo_t* const pageCr = g->cr;
    const PAffineTransform pageDevice = g->device;
    g->cr = cr;
    g->device = PAffineTransformConcat(pageDevice, toPicture);
    g->isPDF = false;
    g->pdf = nullptr;
    // The new Cairo context has its own matrix and source, so what was remembered about the page's
    // is of no use. The same holds after switching back.
    g->cairoSpace = PGC::Impl::CairoSpace::Unknown;
    g->sourceKnown = false;
    g->UpdateTransform();
    // The line setters went to the page's Cairo context; the temporary one still has Cairo's
    // defaults.
    PGCApplyLineState(cr, g->state);
    draw();
    g->cr = pageCr;
    g->device = pageDevice;
    g->isPDF = true;
    g->pdf = pdf;
    g->cairoSpace = PGC::Impl::CairoSpace::Unknown;
    g->sourceKnown = false;
    g->UpdateTransform();
    // draw normally leaves the path empty; if it did not use it, its points are in picture space
    // and must not remain for the page.
    g->ClearPath();
    cairo_destroy(cr);
    // Brings all drawing into memory before the pixels are read.
    cairo_surface_flush(surface);
    // Rounding up to whole pixels makes the picture slightly larger than the box: 100 by 50 units
    // at 4.1667 are 417 by 209 pixels, or 100.08 by 50.16 units. It is placed at that size, lined
    // up with the top left corner, so that it is not stretched.
    const double w = width / scale, h = height / scale;
    const int image = pdf->AddImage(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)), width,
                                    height, static_cast<size_t>(cairo_image_surface_get_stride(surface)));
    // Alpha is 1 because draw has already applied the context's alpha to the pixels.
    pdf->ShowImage(image, PAffineTransformMake(w, 0, 0, h, box.origin.x, box.origin.y + box.size.height - h), 1);
    cairo_surface_destroy(surface);
}

} // namespace

void PGC::Impl::FillCurrentPath(bool evenOdd)
{
    // An unusable transform draws nothing, yet the path is consumed, so it cannot leak into the
    // next shape.
    if (!state.usable) {
        ClearPath();
        return;
    }
    if (pdf && !state.fillPattern) {
        PColor c = state.fill;
        // Colour alpha and global alpha multiply: 0.5 under a global 0.5 is filled at 0.25.
        c.alpha *= state.alpha;
        pdf->Fill(path, evenOdd, c);
        ClearPath();
        return;
    }
    if (pdf) {
        // Comes back into this function with pdf null and continues with the Cairo code below.
        PGCDrawAsPicture(this, [&] { FillCurrentPath(evenOdd); });
        return;
    }
    // Leaves Cairo in device space with the path set; the solid fill that follows therefore never
    // needs the user matrix.
    ReplayPath(true);
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (!state.fillPattern) {
        SetSolidSource(state.fill.red, state.fill.green, state.fill.blue, state.fill.alpha * state.alpha);
        cairo_fill(cr);
        return;
    }
    cairo_save(cr);
    cairo_clip(cr);
    if (SetPatternSource(state.fillPattern.Get()))
        cairo_paint_with_alpha(cr, state.fillPatternAlpha * state.alpha);
    cairo_restore(cr);
}

void PGC::Impl::StrokeCurrentPath()
{
    if (!state.usable) {
        ClearPath();
        return;
    }
    if (pdf && state.strokePattern) {
        PGCDrawAsPicture(this, [&] { StrokeCurrentPath(); });
        return;
    }
    if (pdf) {
        PPDFStrokeStyle style;
        style.cap = state.cap;
        style.join = state.join;
        style.miterLimit = state.miterLimit;
        PColor c = state.stroke;
        c.alpha *= state.alpha;
        // The factor from user units to page units, used only if the test below finds it the same
        // on both axes.
        const double scale = std::fabs(toCairo.a);
        std::vector<double> dash(state.dash);
        double phase = state.dashPhase;
        const PAffineTransform* userToPage = nullptr;
        // Width 0 goes to the writer as it is, without a dash.
        if (state.lineWidth == 0) {
            style.width = 0;
            dash.clear();
            phase = 0;
        } else if (toCairo.b == 0 && toCairo.c == 0 && std::fabs(toCairo.d) == scale) {
            // Under a plain scale the stroke needs no transform of its own.
            style.width = state.lineWidth * scale;
            for (double& d : dash)
                d *= scale;
            // Width, dash and phase must scale together. Under a scale of 2, a width of 1.5
            // becomes 3 and a dash of 4 becomes 8.
            phase *= scale;
        } else {
            style.width = state.lineWidth;
            // A rotated, skewed or uneven user space can make the pen an ellipse, so the writer is
            // given the user-unit width together with the transform.
            userToPage = &toCairo;
        }
        // Points into the local vector, so the style is valid only until this function returns.
        style.dash = dash.data();
        style.dashCount = dash.size();
        style.dashPhase = phase;
        pdf->Stroke(path, style, c, userToPage);
        ClearPath();
        return;
    }
    ReplayPath();
    const bool patterned = static_cast<bool>(state.strokePattern);
    const double scale = std::fabs(toCairo.a);
    const bool hairline = state.lineWidth == 0;
    // Under a plain scale the same stroke in device units needs no
    // transform of its own in the file; a bitmap keeps Cairo's own stroker
    // input, so that its pixels stay as they were.
    const bool deviceUnits = !hairline && !patterned && toCairo.b == 0 && toCairo.c == 0 &&
                             std::fabs(toCairo.d) == scale && isPDF;
    // Set before the cairo_save below, so that the matching restore does not take the colour away
    // while sourceKnown still vouches for it.
    if (!patterned)
        SetSolidSource(state.stroke.red, state.stroke.green, state.stroke.blue,
                       state.stroke.alpha * state.alpha);
    // The common case: the path was replayed in device space, and only the pen is shaped by the
    // user space at the time of the stroke.
    if (!patterned && !hairline && !deviceUnits) {
        // The width and dash are in user units.
        UseUserSpace();
        cairo_stroke(cr);
        return;
    }
    // SetPatternSource and UseDeviceSpace may change the matrix after the save; this remembers
    // what the restore will bring back.
    const CairoSpace saved = cairoSpace;
    cairo_save(cr);
    if (patterned) {
        // cairo_stroke takes no alpha, so a patterned stroke goes into a group first and the group
        // is painted with the combined alpha.
        cairo_push_group(cr);
        if (!SetPatternSource(state.strokePattern.Get()))
            cairo_new_path(cr);
    }
    if (hairline) {
        // The thinnest line the device can show; the replayed path left
        // Cairo in device space.
        UseDeviceSpace();
        // Set inside the save, so the state's own width is back in Cairo after the restore.
        cairo_set_line_width(cr, 1);
    } else if (deviceUnits) {
        cairo_set_line_width(cr, state.lineWidth * scale);
        if (!state.dash.empty()) {
            std::vector<double> dash(state.dash);
            // A scaled copy: the dash in the state stays in user units.
            for (double& d : dash)
                d *= scale;
            cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), state.dashPhase * scale);
        }
    }
    cairo_stroke(cr);
    if (patterned) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, state.strokePatternAlpha * state.alpha);
    }
    cairo_restore(cr);
    // The restore brings back the matrix and source of the save.
    cairoSpace = saved;
}

PGC::~PGC()
{
    if (m_impl) {
        // The drawing context goes before its surface; the owner, which may hold the pixels, is
        // released last, when the struct is deleted.
        PPathRelease(m_impl->path);
        for (const auto& [image, index] : m_impl->pdfImages)
            cairo_surface_destroy(image);
        if (m_impl->cr)
            cairo_destroy(m_impl->cr);
        if (m_impl->surface)
            cairo_surface_destroy(m_impl->surface);
        delete m_impl;
    }
}

PGC* PGCCreateForCairoSurface(cairo_surface_t* surface, PObject* owner)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    PGC::Impl* g = new PGC::Impl;
    g->cr = cr;
    // The context takes its own reference, so the caller may drop its surface right after the
    // call.
    g->surface = cairo_surface_reference(surface);
    g->owner.Set(owner);
    g->width = cairo_image_surface_get_width(surface);
    g->height = cairo_image_surface_get_height(surface);
    g->isPDF = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_PDF;
    // Turns y over: on a surface 100 high, user y 10 is device y 90.
    g->device = PAffineTransformMake(1, 0, 0, -1, 0, g->height);
    g->path = PPathCreateMutable();
    // Cairo starts with a line width of 2, while PGCState starts with 1.
    cairo_set_line_width(cr, 1);
    cairo_set_miter_limit(cr, 10);
    g->UpdateTransform();
    return new PGC(g);
}

PGC* PGCCreateForPDFWriter(PPDFWriter* writer, PObject* owner)
{
    if (!writer)
        return nullptr;
    // Cairo's context only holds state here; nothing is drawn through it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    PGC* gc = PGCCreateForCairoSurface(surface, owner);
    cairo_surface_destroy(surface);
    if (!gc)
        return nullptr;
    PGC::Impl* g = gc->GetImpl();
    g->pdf = writer;
    g->isPDF = true;
    // Replaces the size of the 1 by 1 surface, which is not the page's.
    g->width = g->height = 0;
    // Page space has y upwards like user space, so the flip of a bitmap context is taken out.
    g->device = PAffineTransformIdentity();
    g->UpdateTransform();
    return gc;
}

PPDFWriter* PGCGetPDFWriter(const PGC* gc)
{
    return gc ? gc->GetImpl()->pdf : nullptr;
}

void PGCSetPDFPageBox(PGC* gc, PRect box)
{
    // Changes only the current state; saved states keep the clip box they were saved with.
    if (gc && gc->GetImpl()->pdf)
        gc->GetImpl()->state.deviceClip = box;
}

cairo_surface_t* PGCGetCairoSurface(PGC* gc)
{
    return gc && gc->GetImpl() ? gc->GetImpl()->surface : nullptr;
}

PGC* PGCCreateBitmapContext(void* data, int width, int height, uint64_t bytesPerRow)
{
    // The sides are checked before they are multiplied in 64 bits, so the product cannot overflow.
    if (width <= 0 || height <= 0 || width > PImageMaxSide || height > PImageMaxSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > PImageMaxPixels)
        return nullptr;
    cairo_surface_t* s;
    if (data) {
        // Rows must hold 4 bytes a pixel and begin on 4 byte borders: a width of 100 needs at
        // least 400. The upper limit is what Cairo's int stride can hold.
        if (bytesPerRow < static_cast<uint64_t>(width) * 4 || bytesPerRow % 4 != 0 ||
            bytesPerRow > static_cast<uint64_t>(INT32_MAX))
            return nullptr;
        // Cairo draws straight into the caller's memory, which has to outlive the context. Without
        // data, Cairo allocates cleared pixels itself and bytesPerRow is ignored.
        s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data),
                                                CAIRO_FORMAT_ARGB32, width, height,
                                                static_cast<int>(bytesPerRow));
    } else {
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    // A surface in an error state is turned into a null context there, so no check is needed here.
    PGC* gc = PGCCreateForCairoSurface(s, nullptr);
    cairo_surface_destroy(s);
    return gc;
}

PGC* PGCRetain(PGC* gc)
{
    if (gc)
        gc->Retain();
    return gc;
}

void PGCRelease(const PGC* gc)
{
    if (gc)
        const_cast<PGC*>(gc)->Release();
}

int PGCBitmapContextGetWidth(const PGC* gc)
{
    return gc ? gc->GetImpl()->width : 0;
}

int PGCBitmapContextGetHeight(const PGC* gc)
{
    return gc ? gc->GetImpl()->height : 0;
}

uint32_t PGCBitmapContextGetPixel(const PGC* gc, int x, int y)
{
    if (!gc)
        return 0;
    const PGC::Impl* g = gc->GetImpl();
    // x and y are bitmap pixels with row 0 at the top, not user space, where y points up.
    if (x < 0 || y < 0 || x >= g->width || y >= g->height)
        return 0;
    // Drawing may still be pending in Cairo; the flush makes the bytes read below current.
    cairo_surface_flush(g->surface);
    const unsigned char* row = cairo_image_surface_get_data(g->surface) +
                               static_cast<uint64_t>(y) * cairo_image_surface_get_stride(g->surface);
    uint32_t v;
    std::memcpy(&v, row + static_cast<uint64_t>(x) * 4, 4);
    return v;
}

PImage* PGCBitmapContextCreateImage(PGC* gc)
{
    if (!gc)
        return nullptr;
    PGC::Impl* g = gc->GetImpl();
    cairo_surface_flush(g->surface);
    return PImageCreateWithPixels(
        g->width, g->height, reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(g->surface)),
        static_cast<uint64_t>(cairo_image_surface_get_stride(g->surface)));
}

void PGCFlush(PGC* gc)
{
    if (gc)
        cairo_surface_flush(gc->GetImpl()->surface);
}

void PGCSaveGState(PGC* gc)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    if (g->pdf)
        g->pdf->Save();
    cairo_save(g->cr);
    // Saved on all sides in one call; if one stack were left out, every later restore would bring
    // back states that do not belong together.
    g->stack.push_back(g->state);
    g->PushKnown();
}

void PGCRestoreGState(PGC* gc)
{
    // A restore without a save does nothing, because Cairo would otherwise enter an error state
    // and stop drawing.
    if (!gc || gc->GetImpl()->stack.empty())
        return;
    PGC::Impl* g = gc->GetImpl();
    if (g->pdf)
        g->pdf->Restore();
    cairo_restore(g->cr);
    g->state = g->stack.back();
    g->stack.pop_back();
    // The saved state's transform was checked when it was set.
    g->PopKnown();
}

int PGCGetGStateDepth(const PGC* gc)
{
    return gc ? static_cast<int>(gc->GetImpl()->stack.size()) : 0;
}

void PGCConcatCTM(PGC* gc, PAffineTransform transform)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    // The new transform acts on points before the old ones: after a translation by (10, 0) and a
    // scale by 2, the point (1, 1) lands at (12, 2).
    g->state.ctm = PAffineTransformConcat(transform, g->state.ctm);
    g->UpdateTransform();
}

void PGCSetCTM(PGC* gc, PAffineTransform transform)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.ctm = transform;
    g->UpdateTransform();
}

PAffineTransform PGCGetCTM(const PGC* gc)
{
    return gc ? gc->GetImpl()->state.ctm : PAffineTransformIdentity();
}

void PGCTranslateCTM(PGC* gc, double tx, double ty)
{
    PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, 1, tx, ty));
}

void PGCScaleCTM(PGC* gc, double sx, double sy)
{
    PGCConcatCTM(gc, PAffineTransformMake(sx, 0, 0, sy, 0, 0));
}

void PGCRotateCTM(PGC* gc, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    PGCConcatCTM(gc, PAffineTransformMake(c, s, -s, c, 0, 0));
}

namespace {

PColor PGCMakeColour(double red, double green, double blue, double alpha)
{
    // Infinity becomes 0 like NaN, not 1; finite values outside the range go to the nearer end, so
    // 1.5 becomes 1.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return PColor{unit(red), unit(green), unit(blue), unit(alpha)};
}

} // namespace

void PGCSetFillColor(PGC* gc, double red, double green, double blue, double alpha)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.fill = PGCMakeColour(red, green, blue, alpha);
    // Colour and pattern exclude each other: a set pattern wins in FillCurrentPath, so choosing a
    // colour has to remove it.
    g->state.fillPattern.Reset();
}

void PGCSetStrokeColor(PGC* gc, double red, double green, double blue, double alpha)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.stroke = PGCMakeColour(red, green, blue, alpha);
    g->state.strokePattern.Reset();
}

bool PGCGetFillColor(const PGC* gc, PColor* colour)
{
    // While a pattern is set there is no colour to report, and the caller's value is left as it
    // was.
    if (!gc || !colour || gc->GetImpl()->state.fillPattern)
        return false;
    *colour = gc->GetImpl()->state.fill;
    return true;
}

bool PGCGetStrokeColor(const PGC* gc, PColor* colour)
{
    if (!gc || !colour || gc->GetImpl()->state.strokePattern)
        return false;
    *colour = gc->GetImpl()->state.stroke;
    return true;
}

void PGCSetFillPattern(PGC* gc, PPattern* pattern, const double components[4])
{
    if (!gc || !pattern)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.fillPattern.Set(pattern);
    // Only the fourth component counts here, as the pattern's alpha; without components it is 1.
    g->state.fillPatternAlpha = components ? PGCMakeColour(0, 0, 0, components[3]).alpha : 1;
}

void PGCSetStrokePattern(PGC* gc, PPattern* pattern, const double components[4])
{
    if (!gc || !pattern)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.strokePattern.Set(pattern);
    g->state.strokePatternAlpha = components ? PGCMakeColour(0, 0, 0, components[3]).alpha : 1;
}

void PGCSetAlpha(PGC* gc, double alpha)
{
    if (gc)
        gc->GetImpl()->state.alpha = PGCMakeColour(0, 0, 0, alpha).alpha;
}

double PGCGetAlpha(const PGC* gc)
{
    return gc ? gc->GetImpl()->state.alpha : 0;
}

void PGCSetShouldAntialias(PGC* gc, bool antialias)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.antialias = antialias;
    cairo_set_antialias(g->cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

bool PGCGetShouldAntialias(const PGC* gc)
{
    return gc && gc->GetImpl()->state.antialias;
}

void PGCSetLineWidth(PGC* gc, double width)
{
    if (!gc || !std::isfinite(width))
        return;
    PGC::Impl* g = gc->GetImpl();
    // A negative width becomes 0 and so draws as a hairline. Cairo is given the value as well,
    // because ordinary strokes use the width it holds.
    g->state.lineWidth = std::max(width, 0.0);
    cairo_set_line_width(g->cr, g->state.lineWidth);
}

double PGCGetLineWidth(const PGC* gc)
{
    return gc ? gc->GetImpl()->state.lineWidth : 0;
}

void PGCSetLineCap(PGC* gc, PLineCap cap)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.cap = cap;
    cairo_set_line_cap(g->cr, cap == PLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                              : cap == PLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
}

PLineCap PGCGetLineCap(const PGC* gc)
{
    return gc ? gc->GetImpl()->state.cap : PLineCap::Butt;
}

void PGCSetLineJoin(PGC* gc, PLineJoin join)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.join = join;
    cairo_set_line_join(g->cr, join == PLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                               : join == PLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
}

PLineJoin PGCGetLineJoin(const PGC* gc)
{
    return gc ? gc->GetImpl()->state.join : PLineJoin::Miter;
}

void PGCSetMiterLimit(PGC* gc, double limit)
{
    if (!gc || !std::isfinite(limit))
        return;
    PGC::Impl* g = gc->GetImpl();
    g->state.miterLimit = limit;
    cairo_set_miter_limit(g->cr, limit);
}

void PGCSetLineDash(PGC* gc, double phase, const double* lengths, unsigned long count)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    // Cairo goes into a lasting error state on a negative length or an all-zero dash, so the
    // lengths are checked first. Anything refused, {0, 0} for example, gives a solid line.
    bool valid = lengths && count > 0 && std::isfinite(phase);
    double sum = 0;
    for (unsigned long i = 0; valid && i < count; ++i) {
        valid = std::isfinite(lengths[i]) && lengths[i] >= 0;
        sum += valid ? lengths[i] : 0;
    }
    if (!valid || !(sum > 0) || !std::isfinite(sum)) {
        g->state.dash.clear();
        g->state.dashPhase = 0;
        cairo_set_dash(g->cr, nullptr, 0, 0);
        return;
    }
    g->state.dash.assign(lengths, lengths + count);
    g->state.dashPhase = phase;
    cairo_set_dash(g->cr, lengths, static_cast<int>(count), phase);
}

unsigned long PGCGetLineDash(const PGC* gc, double* phase, double* lengths, unsigned long capacity)
{
    if (!gc)
        return 0;
    const PGCState& s = gc->GetImpl()->state;
    if (phase)
        *phase = s.dashPhase;
    for (unsigned long i = 0; lengths && i < capacity && i < s.dash.size(); ++i)
        lengths[i] = s.dash[i];
    // The full length, even if fewer were copied, so a caller can ask with null lengths first and
    // then provide enough room.
    return s.dash.size();
}

void PGCBeginPath(PGC* gc)
{
    if (gc)
        gc->GetImpl()->ClearPath();
}

void PGCMoveToPoint(PGC* gc, double x, double y)
{
    if (!gc || !gc->GetImpl()->CanAddPoints({x, y}))
        return;
    PGC::Impl* g = gc->GetImpl();
    const PPoint p = g->ToDevice(x, y);
    PPathMoveToPoint(g->path, nullptr, p.x, p.y);
}

void PGCAddLineToPoint(PGC* gc, double x, double y)
{
    if (!gc || !gc->GetImpl()->CanAddPoints({x, y}))
        return;
    PGC::Impl* g = gc->GetImpl();
    const PPoint p = g->ToDevice(x, y);
    PPathAddLineToPoint(g->path, nullptr, p.x, p.y);
}

void PGCAddCurveToPoint(PGC* gc, double c1x, double c1y, double c2x, double c2y, double x,
                        double y)
{
    if (!gc || !gc->GetImpl()->CanAddPoints({c1x, c1y, c2x, c2y, x, y}))
        return;
    PGC::Impl* g = gc->GetImpl();
    const PPoint a = g->ToDevice(c1x, c1y), b = g->ToDevice(c2x, c2y), e = g->ToDevice(x, y);
    PPathAddCurveToPoint(g->path, nullptr, a.x, a.y, b.x, b.y, e.x, e.y);
}

void PGCAddQuadCurveToPoint(PGC* gc, double cx, double cy, double x, double y)
{
    if (!gc || !gc->GetImpl()->CanAddPoints({cx, cy, x, y}))
        return;
    PGC::Impl* g = gc->GetImpl();
    const PPoint c = g->ToDevice(cx, cy), e = g->ToDevice(x, y);
    PPathAddQuadCurveToPoint(g->path, nullptr, c.x, c.y, e.x, e.y);
}

void PGCClosePath(PGC* gc)
{
    if (gc)
        PPathCloseSubpath(gc->GetImpl()->path);
}

void PGCAddRect(PGC* gc, PRect rect)
{
    if (!gc)
        return;
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    // All four numbers are checked together first: with a width that is not a number, the calls
    // below would still add the starting corner.
    if (!gc->GetImpl()->CanAddPoints({x, y, w, h}))
        return;
    // A move, three lines and a close is the exact shape IsBox looks for; a different order would
    // lose the rectangles in PDF files.
    PGCMoveToPoint(gc, x, y);
    PGCAddLineToPoint(gc, x + w, y);
    PGCAddLineToPoint(gc, x + w, y + h);
    PGCAddLineToPoint(gc, x, y + h);
    PGCClosePath(gc);
}

void PGCAddRoundedRect(PGC* gc, PRect rect, double radius)
{
    const PRect r = PRectStandardize(rect);
    // Half the shorter side is the most that fits, so a 40 by 20 rectangle with radius 50 gets
    // radius 10 and fully round ends. A negative radius gives square corners.
    radius = std::max(0.0, std::min(radius, std::min(r.size.width, r.size.height) / 2));
    const double x0 = r.origin.x, y0 = r.origin.y;
    const double x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    // The control points of a quarter circle, from the corner.
    const double k = radius * (1 - 0.5522847498307936);
    // Goes round from the left end of the bottom edge, a side and a corner at a time. With radius
    // 10 each control point lies about 4.48 from the corner.
    PGCMoveToPoint(gc, x0 + radius, y0);
    PGCAddLineToPoint(gc, x1 - radius, y0);
    PGCAddCurveToPoint(gc, x1 - k, y0, x1, y0 + k, x1, y0 + radius);
    PGCAddLineToPoint(gc, x1, y1 - radius);
    PGCAddCurveToPoint(gc, x1, y1 - k, x1 - k, y1, x1 - radius, y1);
    PGCAddLineToPoint(gc, x0 + radius, y1);
    PGCAddCurveToPoint(gc, x0 + k, y1, x0, y1 - k, x0, y1 - radius);
    PGCAddLineToPoint(gc, x0, y0 + radius);
    PGCAddCurveToPoint(gc, x0, y0 + k, x0 + k, y0, x0 + radius, y0);
    PGCClosePath(gc);
}

void PGCAddEllipseInRect(PGC* gc, PRect rect)
{
    if (!gc || !gc->GetImpl()->CanAddPoints({rect.origin.x, rect.origin.y, rect.size.width,
                                             rect.size.height}))
        return;
    // The usual factor for a quarter ellipse as one cubic curve: with a radius of 10 the control
    // points lie about 5.52 along the tangent.
    const double k = 0.5522847498307936;
    const PRect r = PRectStandardize(rect);
    const double rx = r.size.width / 2, ry = r.size.height / 2;
    const double cx = r.origin.x + rx, cy = r.origin.y + ry;
    // Four quarter curves, starting at the right end and going through the top.
    PGCMoveToPoint(gc, cx + rx, cy);
    PGCAddCurveToPoint(gc, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    PGCAddCurveToPoint(gc, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    PGCAddCurveToPoint(gc, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    PGCAddCurveToPoint(gc, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    PGCClosePath(gc);
}

void PGCAddPath(PGC* gc, const PPath* path)
{
    if (!gc || !path || !gc->GetImpl()->state.usable)
        return;
    PGC::Impl* g = gc->GetImpl();
    const PPathElement* e = path->GetElements();
    const uint64_t n = path->GetCount();
    // Each element goes through the public calls, so the path is transformed by the present user
    // space and clamped like points added by hand.
    for (uint64_t i = 0; i < n; ++i) {
        const PPoint* p = e[i].points;
        switch (e[i].type) {
        case PPathElementType::MoveToPoint:
            PGCMoveToPoint(gc, p[0].x, p[0].y);
            break;
        case PPathElementType::AddLineToPoint:
            PGCAddLineToPoint(gc, p[0].x, p[0].y);
            break;
        case PPathElementType::AddQuadCurveToPoint:
            PGCAddQuadCurveToPoint(gc, p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case PPathElementType::AddCurveToPoint:
            PGCAddCurveToPoint(gc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case PPathElementType::CloseSubpath:
            PPathCloseSubpath(g->path);
            break;
        }
    }
}

void PGCAddRectInfinite(PGC* gc)
{
    if (!gc || !gc->GetImpl()->state.usable)
        return;
    PPath* path = gc->GetImpl()->path;
    // Written in device space without the transform. These are the limits ToDevice clamps to, so
    // no added point can lie outside.
    const double m = PGCMaxCoordinate;
    PPathMoveToPoint(path, nullptr, -m, -m);
    PPathAddLineToPoint(path, nullptr, m, -m);
    PPathAddLineToPoint(path, nullptr, m, m);
    PPathAddLineToPoint(path, nullptr, -m, m);
    PPathCloseSubpath(path);
}

bool PGCIsPathEmpty(const PGC* gc)
{
    return !gc || PPathIsEmpty(gc->GetImpl()->path);
}

PRect PGCGetPathBoundingBox(const PGC* gc)
{
    if (PGCIsPathEmpty(gc) || !gc->GetImpl()->state.usable)
        return PRectNull();
    const PGC::Impl* g = gc->GetImpl();
    // The path is stored in device space, so its box is taken back through the inverse. Under a
    // rotation the result can be larger than the path's own box in user space.
    return PGCBoxThrough(PPathGetBoundingBox(g->path), PAffineTransformInvert(g->toCairo));
}

void PGCDrawPath(PGC* gc, PPathDrawingMode mode)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    switch (mode) {
    case PPathDrawingMode::Fill:
    case PPathDrawingMode::EOFill:
        g->FillCurrentPath(mode == PPathDrawingMode::EOFill);
        break;
    case PPathDrawingMode::Stroke:
        g->StrokeCurrentPath();
        break;
    case PPathDrawingMode::FillStroke:
    case PPathDrawingMode::EOFillStroke: {
        // Filling empties the path, so the stroke needs a copy made beforehand.
        PPath* copy = PPathCreateMutableCopy(g->path);
        g->FillCurrentPath(mode == PPathDrawingMode::EOFillStroke);
        // The fill may have replaced the path object, so the current one is released, not the one
        // that was there before the copy.
        PPathRelease(g->path);
        g->path = copy;
        g->StrokeCurrentPath();
        break;
    }
    }
}

void PGCFillPath(PGC* gc)
{
    PGCDrawPath(gc, PPathDrawingMode::Fill);
}

void PGCEOFillPath(PGC* gc)
{
    PGCDrawPath(gc, PPathDrawingMode::EOFill);
}

void PGCStrokePath(PGC* gc)
{
    PGCDrawPath(gc, PPathDrawingMode::Stroke);
}

void PGCFillRect(PGC* gc, PRect rect)
{
    // Drops whatever path was being built, and the drawing call then leaves the path empty.
    PGCBeginPath(gc);
    PGCAddRect(gc, rect);
    PGCFillPath(gc);
}

void PGCStrokeRect(PGC* gc, PRect rect)
{
    PGCBeginPath(gc);
    PGCAddRect(gc, rect);
    PGCStrokePath(gc);
}

void PGCFillEllipseInRect(PGC* gc, PRect rect)
{
    PGCBeginPath(gc);
    PGCAddEllipseInRect(gc, rect);
    PGCFillPath(gc);
}

void PGCClearRect(PGC* gc, PRect rect)
{
    if (!gc || !gc->GetImpl()->state.usable)
        return;
    PGC::Impl* g = gc->GetImpl();
    // The current path is not the caller's to lose here.
    PPath* kept = g->path;
    g->path = PPathCreateMutable();
    PGCAddRect(gc, rect);
    if (g->pdf) {
        // A page has nothing below its drawing to show through.
        PPathRelease(g->path);
        g->path = kept;
        return;
    }
    g->ReplayPath();
    // The replay may have exchanged the temporary path for a new one; whichever is there now is
    // released before the caller's returns.
    PPathRelease(g->path);
    g->path = kept;
    cairo_save(g->cr);
    // Set within the save, so that later drawing does not clear as well.
    cairo_set_operator(g->cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(g->cr);
    cairo_restore(g->cr);
}

void PGCClip(PGC* gc)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    if (g->pdf) {
        g->PDFClip(false);
        return;
    }
    // cairo_clip intersects with the clip in force, so a clip can only shrink; PGCRestoreGState is
    // the way to widen it again.
    g->ReplayPath();
    cairo_set_fill_rule(g->cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(g->cr);
}

void PGCEOClip(PGC* gc)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    if (g->pdf) {
        g->PDFClip(true);
        return;
    }
    g->ReplayPath();
    cairo_set_fill_rule(g->cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(g->cr);
    cairo_set_fill_rule(g->cr, CAIRO_FILL_RULE_WINDING);
}

void PGCClipToRect(PGC* gc, PRect rect)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    // The clip consumes a temporary path, and the path the caller is building comes back
    // untouched.
    PPath* kept = g->path;
    g->path = PPathCreateMutable();
    PGCAddRect(gc, rect);
    PGCClip(gc);
    PPathRelease(g->path);
    g->path = kept;
}

PRect PGCGetClipBoundingBox(const PGC* gc)
{
    if (!gc || !gc->GetImpl()->state.usable)
        return PRectNull();
    const PGC::Impl* g = gc->GetImpl();
    if (g->pdf) {
        const PRect d = g->state.deviceClip;
        // A box without area means that nothing is visible, reported as the null rectangle, as for
        // a bitmap below.
        if (PRectIsNull(d) || !(d.size.width > 0) || !(d.size.height > 0))
            return PRectNull();
        // deviceClip is in page space and is brought into the present user space; under a rotation
        // the answer can be larger than the clip.
        return PGCBoxThrough(d, PAffineTransformInvert(g->toCairo));
    }
    double x1, y1, x2, y2;
    // Cairo answers in the user space it is in.
    gc->GetImpl()->UseUserSpace();
    cairo_clip_extents(gc->GetImpl()->cr, &x1, &y1, &x2, &y2);
    if (!(x2 > x1) || !(y2 > y1))
        return PRectNull();
    return PRectMake(x1, y1, x2 - x1, y2 - y1);
}

void PGCDrawShading(PGC* gc, PShading* shading)
{
    if (!gc || !shading || !gc->GetImpl()->state.usable)
        return;
    PGC::Impl* g = gc->GetImpl();
    if (g->pdf) {
        PGCDrawAsPicture(g, [&] { PGCDrawShading(gc, shading); });
        return;
    }
    cairo_pattern_t* p = PGCShadingPattern(shading);
    if (!p)
        return;
    // The shading's points are in user space, and Cairo fixes a source to the matrix in force when
    // it is set.
    g->UseUserSpace();
    cairo_save(g->cr);
    // The source changes only within the save, so the remembered solid colour is correct again
    // after the restore.
    cairo_set_source(g->cr, p);
    cairo_paint_with_alpha(g->cr, g->state.alpha);
    cairo_restore(g->cr);
}

void PGCStrokePathWithShading(PGC* gc, PShading* shading, const PAffineTransform* shadingToUser)
{
    if (!gc)
        return;
    PGC::Impl* g = gc->GetImpl();
    if (g->pdf && shading && g->state.usable) {
        PGCDrawAsPicture(g, [&] { PGCStrokePathWithShading(gc, shading, shadingToUser); });
        return;
    }
    cairo_pattern_t* p = shading && g->state.usable ? PGCShadingPattern(shading) : nullptr;
    cairo_matrix_t toShading;
    cairo_matrix_init_identity(&toShading);
    if (p && shadingToUser) {
        // Cairo wants the way from user space to the shading, hence the inverse: a shading
        // enlarged by 2 gets a pattern matrix of 0.5.
        toShading = PGCToCairo(*shadingToUser);
        if (!PGCMatrixUsable(toShading))
            p = nullptr;
        else
            cairo_matrix_invert(&toShading);
    }
    // Covers a null shading, an unusable user space and a shading that gives no pattern: nothing
    // is drawn, but the path is consumed.
    if (!p) {
        g->ClearPath();
        return;
    }
    // The path has to be replayed in device space before the switch to user space, which then
    // shapes the pen and places the source.
    g->ReplayPath();
    g->UseUserSpace();
    cairo_save(g->cr);
    // The shading is shared: its matrix is set for this stroke only.
    cairo_pattern_set_matrix(p, &toShading);
    // The source keeps the user space it was set in.
    cairo_set_source(g->cr, p);
    if (g->state.lineWidth == 0) {
        // A hairline is one device pixel wide. The source was set before this change of matrix and
        // keeps its place.
        cairo_identity_matrix(g->cr);
        cairo_set_line_width(g->cr, 1);
    }
    // As cairo_stroke takes no alpha, a translucent stroke is drawn into a group that is then
    // painted with the alpha.
    if (g->state.alpha >= 1) {
        cairo_stroke(g->cr);
    } else {
        cairo_push_group(g->cr);
        cairo_stroke(g->cr);
        cairo_pop_group_to_source(g->cr);
        cairo_paint_with_alpha(g->cr, g->state.alpha);
    }
    cairo_restore(g->cr);
    // Back to the identity, which PGCDrawShading relies on when it uses the same cached pattern.
    cairo_matrix_init_identity(&toShading);
    cairo_pattern_set_matrix(p, &toShading);
}

void PGCDrawImage(PGC* gc, PRect rect, PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!gc || !s || !gc->GetImpl()->state.usable)
        return;
    const PRect r = rect;
    const double w = r.size.width, h = r.size.height;
    // A width or height of 0 would also divide the space to nothing; negative ones are let through
    // and mirror the image.
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(w) ||
        !std::isfinite(h) || w == 0 || h == 0)
        return;
    PGC::Impl* g = gc->GetImpl();
    const int iw = cairo_image_surface_get_width(s), ih = cairo_image_surface_get_height(s);
    if (g->pdf) {
        // The writer's matrix carries the unit square onto the rectangle and then onto the page.
        const PAffineTransform m =
            PAffineTransformConcat(PAffineTransformMake(w, 0, 0, h, r.origin.x, r.origin.y), g->toCairo);
        if (!PGCMatrixUsable(PGCToCairo(m)))
            return;
        // Each image goes into the document once; the image is held so that
        // no other takes its address.
        auto [it, fresh] = g->pdfImages.try_emplace(s, -1);
        if (fresh) {
            cairo_surface_reference(s);
            // The pixels are read directly in the next statement, so pending drawing must be in
            // memory first.
            cairo_surface_flush(s);
            it->second = g->pdf->AddImage(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s)), iw, ih,
                                          static_cast<size_t>(cairo_image_surface_get_stride(s)));
        }
        g->pdf->ShowImage(it->second, m, g->state.alpha);
        return;
    }
    cairo_matrix_t m = PGCToCairo(g->toCairo);
    // Puts pixel (0, 0) at the rectangle's top left and lets rows run downwards. For a 200 by 100
    // image in a 100 by 50 rectangle at (10, 20), the scale is 0.5 and -0.5, and pixel (0, 0)
    // lands at (10, 70).
    cairo_matrix_translate(&m, r.origin.x, r.origin.y + h);
    cairo_matrix_scale(&m, w / iw, -h / ih);
    if (!PGCMatrixUsable(m))
        return;
    cairo_save(g->cr);
    // Set directly, past UseUserSpace; the restore puts the old matrix back, so cairoSpace stays
    // correct.
    cairo_set_matrix(g->cr, &m);
    cairo_new_path(g->cr);
    cairo_rectangle(g->cr, 0, 0, iw, ih);
    // Limits the paint to the image's own area, as the padding below would otherwise spread its
    // edge pixels over everything.
    cairo_clip(g->cr);
    cairo_set_source_surface(g->cr, s, 0, 0);
    // When the image is scaled, samples at the border repeat the edge pixels instead of mixing
    // with transparency, which would leave soft edges.
    cairo_pattern_set_extend(cairo_get_source(g->cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(g->cr, g->state.alpha);
    cairo_restore(g->cr);
}

void PGCDrawWithCairo(PGC* gc, void (*draw)(cairo_t* cr, double alpha, void* info), void* info)
{
    if (!gc || !draw || !gc->GetImpl()->state.usable)
        return;
    PGC::Impl* g = gc->GetImpl();
    if (g->pdf) {
        // The caller's path stays the caller's.
        PPath* kept = PPathRetain(g->path);
        g->path = PPathCreateMutable();
        PGCDrawAsPicture(g, [&] { PGCDrawWithCairo(gc, draw, info); });
        PPathRelease(g->path);
        g->path = kept;
        return;
    }
    // The current path lives outside Cairo, so Cairo's own is free to use.
    cairo_save(g->cr);
    const cairo_matrix_t m = PGCToCairo(g->toCairo);
    cairo_set_matrix(g->cr, &m);
    cairo_new_path(g->cr);
    // The callback gets a Cairo context in user space with an empty path, and has to apply the
    // alpha itself. What it changes in Cairo's state is undone by the restore.
    draw(g->cr, g->state.alpha, info);
    // A restore does not bring back Cairo's path, and ReplayPath expects to find it empty, so
    // anything the callback left is dropped.
    cairo_new_path(g->cr);
    cairo_restore(g->cr);
}
