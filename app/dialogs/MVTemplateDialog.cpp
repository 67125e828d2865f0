/*
 * Lists score templates by category on a wizard page and draws a picture of each one's first page
 * on a worker thread. The page reads the catalogue, turns the chosen row into a folder and
 * catalogue element, and has the embedded window list them. That window first shows placeholders,
 * then starts the generator, which fills one picture slot per template and posts a note for each.
 * The notes are checked against the current listing before a picture is replaced. The worker reads
 * the window's template list without a lock, so the thread must be stopped before the list or the
 * slots change.
 */
#include "app/dialogs/MVTemplateDialog.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "app/files/MVScoreFile.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "library/core/LProcess.h"
#include "library/core/LSettings.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/services/LHelpPage.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/controls/LImageSelectionList.h"
#include "mac/controls/LListView.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PShading.h"

namespace {

// Atomic because the worker loads it before each template while another thread may be setting it.
std::atomic<MVTemplateThumbnailGenerator::Hook> gMVTemplateHook{nullptr};

struct MVBlankRow {
    const char* caption;
    unsigned id;
};

// The snare template waits for its feature switch, which is off.
const MVBlankRow kMVBlankRows[] = {
    {"Blank Treble", kMVBlankTemplateTreble},
    {"Blank Tablature", kMVBlankTemplateTablature},
    {"Blank 5-String Tablature", kMVBlankTemplateTablature5},
    {"Blank Drum Kit", kMVBlankTemplateDrums},
    {"Blank Numbered Score", kMVBlankTemplateNumbered},
};

// The voice template's feature switch is off.
bool MVTemplateSwitchedOff(const char* folder, const char* name)
{
    // Both the catalogue's folder and the bare template name must match, so a template of the same
    // name in another catalogue is still listed.
    return std::strcmp(folder, "choral") == 0 && std::strcmp(name, "soprano+alto") == 0;
}

// The buffer behind out must hold 260 bytes. The longest result is 259 characters plus the
// terminator; anything longer is emptied and reported as a failure, since a cut path could name a
// different file.
bool MVJoin(char* out, const char* a, const char* b, const char* extension)
{
    const int n = std::snprintf(out, 260, "%s/%s%s", a, b, extension);
    if (n < 0 || n >= 260) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool MVIsFolder(const char* path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder. An empty path is
    // refused before the call.
    return path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

const char* MVAttribute(const LXMLElement& element, const char* name)
{
    // A missing attribute becomes an empty string, so callers can test the first character without
    // a null check.
    const char* value = element.attributes.GetString(name, nullptr);
    return value ? value : "";
}

// Alpha factors along a gradient: four or five stops.
struct MVShadowRamp {
    double red, green, blue, alpha;
    // Only the first count entries of both arrays are read. Positions must rise from 0 to 1,
    // because the evaluation takes the first stop at or past t.
    int count;
    double positions[5];
    double factors[5];
};

// Shading callback: finds the segment that holds t and interpolates linearly between its two
// factors. With stops 0.25 and 0.75 and factors 0.1 and 0.5, t = 0.5 gives u = 0.5 and f = 0.3.
// Only the alpha varies; the colour is the same along the whole ramp.
void MVShadowRampEvaluate(void* info, const double* in, double* out)
{
    const MVShadowRamp& ramp = *static_cast<const MVShadowRamp*>(info);
    const double t = in[0] < 0 ? 0 : in[0] > 1 ? 1 : in[0];
    double f = ramp.factors[ramp.count - 1];
    for (int i = 1; i < ramp.count; ++i)
        if (t <= ramp.positions[i]) {
            const double span = ramp.positions[i] - ramp.positions[i - 1];
            // Two stops at the same position would divide by zero, so an empty segment yields its
            // end factor.
            const double u = span > 0 ? (t - ramp.positions[i - 1]) / span : 1;
            f = ramp.factors[i - 1] + (ramp.factors[i] - ramp.factors[i - 1]) * u;
            break;
        }
    out[0] = ramp.red;
    out[1] = ramp.green;
    out[2] = ramp.blue;
    out[3] = ramp.alpha * f;
}

void MVShadowStrip(PGC* gc, const MVShadowRamp& ramp, PRect area, PPoint from, PPoint to)
{
    if (area.size.width <= 0 || area.size.height <= 0)
        return;
    // The function keeps a pointer to the ramp, not a copy, so the ramp must outlive the drawing.
    // It does: the callers hold it on the stack and the function is released before this returns.
    PFunction* function = PFunctionCreate(const_cast<MVShadowRamp*>(&ramp), &MVShadowRampEvaluate, nullptr);
    PShading* shading = function ? PShadingCreateAxial(from, to, function, false) : nullptr;
    if (shading) {
        PGCSaveGState(gc);
        // The shading varies only along its axis and has no bounds across it, so the clip gives
        // the strip its width. The saved state keeps the clip from affecting later drawing.
        PGCClipToRect(gc, area);
        PGCDrawShading(gc, shading);
        PGCRestoreGState(gc);
        PShadingRelease(shading);
    }
    PFunctionRelease(function);
}

// A quarter ring around the centre from the start angle (degrees, y
// down), its alpha falling from the inner to the outer radius.
void MVDrawShadowFilletCorner(PGC* gc, const MVShadowRamp& ramp, PPoint centre, double startDegrees,
                              double inner, double outer)
{
    if (outer <= 0)
        return;
    // The middle of the quarter tells which side of the centre it lies on. Start 180 gives 225
    // degrees, where cosine and sine are both negative, so the clip square extends left and up
    // from the centre, y being down. Start 0 gives 45 degrees and a square to the right and below.
    const double middle = (startDegrees + 45.0) * M_PI / 180.0;
    const double x0 = std::cos(middle) < 0 ? centre.x - outer : centre.x;
    const double y0 = std::sin(middle) < 0 ? centre.y - outer : centre.y;
    PFunction* function = PFunctionCreate(const_cast<MVShadowRamp*>(&ramp), &MVShadowRampEvaluate, nullptr);
    PShading* shading = function ? PShadingCreateRadial(centre, inner, centre, outer, function, false) : nullptr;
    if (shading) {
        PGCSaveGState(gc);
        // The radial shading covers a full ring; the clip square of side outer leaves one quarter
        // of it.
        PGCClipToRect(gc, PRectMake(x0, y0, outer, outer));
        PGCDrawShading(gc, shading);
        PGCRestoreGState(gc);
        PShadingRelease(shading);
    }
    PFunctionRelease(function);
}

// The page picture's frame: s = min(tw / fw, th / fh), centred.
struct MVFrame {
    double scale, x, y;
};

// The smaller ratio wins so that the whole frame fits, and the other axis is centred. A 309 x 462
// frame in 100 x 100 pixels has ratios 0.324 and 0.216, so the scale is 0.216, x about 16.6 and y
// 0. The frame sizes must not be zero.
MVFrame MVFitFrame(int tw, int th, double fw, double fh)
{
    const double sx = tw / fw, sy = th / fh;
    const double s = sx < sy ? sx : sy;
    return MVFrame{s, (tw - fw * s) / 2, (th - fh * s) / 2};
}

// A picture of tw x th pixels cleared to transparent white, with the
// transform of the frame applied; null when it cannot be made.
LPaintContext* MVStartPicture(LImagePainter& painter, int tw, int th)
{
    painter.CreateContext(tw, th);
    LPaintContext& context = painter.GetPaintContext();
    PGC* gc = context.graphicsContext;
    if (!gc)
        return nullptr;
    PGCClearRect(gc, PRectMake(0, 0, tw, th));
    PGCSetFillColor(gc, 1, 1, 1, 0);
    PGCFillRect(gc, PRectMake(0, 0, tw, th));
    PGCSetShouldAntialias(gc, true);
    context.antiAliasing = true;
    context.exactCoordinates = true;
    return &context;
}

void MVPageShadow(LPaintContext& context, float w, float h)
{
    LGuiColorAlpha black{0, 0, 0, 120};
    // The shadow's rectangle is inset by 5 and fades over 25, so it reaches 20 units past the
    // page. The callers leave a margin of 15, where the ramp is already down to 0.08 of the
    // shadow's alpha.
    MVDrawShadowForRect(context, LBoundingBox2T<float>{5, 5, w - 5, h - 5}, 0, 0, black, 25, 1);
}

bool MVDrawPlaceholder(LGuiJPG& out, int tw, int th)
{
    if (tw <= 0 || th <= 0)
        return false;
    LImagePainterImageTarget target;
    {
        // The painter lives in its own block, so it is destroyed before target.image is read
        // below.
        LImagePainter painter(&target);
        LPaintContext* context = MVStartPicture(painter, tw, th);
        if (!context)
            return false;
        PGC* gc = context->graphicsContext;
        // The frame is a 279 x 432 page with a margin of 15 on each side: 279 + 30 = 309 and 432 +
        // 30 = 462. Real thumbnails use the same margin, so a page of those proportions keeps its
        // place when its picture replaces the placeholder.
        const MVFrame f = MVFitFrame(tw, th, 309, 462);
        PGCSaveGState(gc);
        PGCConcatCTM(gc, PAffineTransformMake(f.scale, 0, 0, f.scale, f.x + 15 * f.scale, f.y + 15 * f.scale));
        LGuiColorAlpha black{0, 0, 0, 120};
        MVDrawShadowForRect(*context, LBoundingBox2T<float>{5, 5, 274, 427}, 0, 0, black, 25, 1);
        PGCSetFillColor(gc, 1, 1, 1, 1);
        PGCFillRect(gc, PRectMake(0, 0, 279, 432));
        PGCRestoreGState(gc);
    }
    if (!target.image)
        return false;
    out.AssignAndRetain(target.image);
    return true;
}

} // namespace

// ---- Shadow

void MVDrawShadowForRect(LPaintContext& context, const LBoundingBox2T<float>& rect, float dx, float dy,
                         LGuiColorAlpha& color, float size, float radius)
{
    // The shadow is put together from four edge strips, a filled rounded rectangle and four corner
    // rings. The pieces adjoin without overlapping, since overlapping translucent paint would show
    // as darker bands. An empty rectangle, or a negative size or radius, draws nothing.
    PGC* gc = context.graphicsContext;
    if (!gc || size < 0 || radius < 0)
        return;
    const double L = rect.left + dx, T = rect.top + dy, R = rect.right + dx, B = rect.bottom + dy;
    if (R <= L || B <= T)
        return;
    const double xm = (L + R) / 2, ym = (T + B) / 2, s = size, r = radius;
    // Colour channels run to 65535 but alpha only to 255, so an alpha of 120 becomes about 0.47.
    const double red = color.red / 65535.0, green = color.green / 65535.0, blue = color.blue / 65535.0;
    const double alpha = color.alpha / 255.0;
    const bool antialias = PGCGetShouldAntialias(gc);
    // With antialiasing on, the shared edges of the translucent pieces would show as seams. The
    // former setting is read first and put back at the end.
    PGCSetShouldAntialias(gc, false);
    const MVShadowRamp rising{red, green, blue, alpha, 4, {0, 0.25, 0.75, 1, 1}, {0, 0.1, 0.5, 1, 1}};
    // Each strip's axis runs from the outer edge, where the factor is 0, to the rectangle's edge,
    // where it is 1. The strips stop short of the ends by the radius, leaving room for the corner
    // rings.
    MVShadowStrip(gc, rising, PRectMake(L + r, T - s, R - L - 2 * r, s), PPoint{xm, T - s}, PPoint{xm, T});
    MVShadowStrip(gc, rising, PRectMake(L + r, B, R - L - 2 * r, s), PPoint{xm, B + s}, PPoint{xm, B});
    MVShadowStrip(gc, rising, PRectMake(L - s, T + r, s, B - T - 2 * r), PPoint{L - s, ym}, PPoint{L, ym});
    MVShadowStrip(gc, rising, PRectMake(R, T + r, s, B - T - 2 * r), PPoint{R + s, ym}, PPoint{R, ym});
    PGCSetFillColor(gc, red, green, blue, alpha);
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, PRectMake(L, T, R - L, B - T), r);
    PGCFillPath(gc);
    // The corners fade outward from the rectangle's own rounding.
    const MVShadowRamp fade{red, green, blue, alpha, 4, {0, 0.25, 0.75, 1, 1}, {1, 0.5, 0.1, 0, 0}};
    // The corner ramp is the strip ramp reversed, as the radial shading runs from the inside out.
    // At any distance from the edge both give the same alpha, so rings and strips join without a
    // step. The ring starts at radius r, where the filled rounding ends.
    MVDrawShadowFilletCorner(gc, fade, PPoint{L + r, T + r}, 180, r, r + s);
    MVDrawShadowFilletCorner(gc, fade, PPoint{R - r, T + r}, 270, r, r + s);
    MVDrawShadowFilletCorner(gc, fade, PPoint{L + r, B - r}, 90, r, r + s);
    MVDrawShadowFilletCorner(gc, fade, PPoint{R - r, B - r}, 0, r, r + s);
    PGCSetShouldAntialias(gc, antialias);
}

// ---- Catalogue paths

bool MVTemplateNameIsSafe(const char* name, int maxParts)
{
    // Accepts a relative name of at most maxParts parts separated by slashes. Null, empty and
    // absolute names fail, as do empty parts, "." and "..", and backslashes. With maxParts 2,
    // "a/b" passes and "a/b/c" fails at its second slash.
    if (!name || !*name || name[0] == '/')
        return false;
    int parts = 1;
    const char* start = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == 0) {
            const long length = p - start;
            // An empty part comes from a doubled or a trailing slash: in "a/" the last part starts
            // at the terminator and has length 0.
            if (length == 0 || (length == 2 && start[0] == '.' && start[1] == '.') ||
                (length == 1 && start[0] == '.'))
                return false;
            if (*p == 0)
                break;
            if (++parts > maxParts)
                return false;
            start = p + 1;
        } else if (*p == '\\') {
            return false;
        }
    }
    // Stricter than the check by part: two dots in a row are refused even inside a name, such as
    // "a..b".
    return std::strstr(name, "..") == nullptr;
}

bool MVTemplateResolve(const char* templatesFolder, const char* catalogueFolder, const char* link,
                       const char* filename, char* out)
{
    // Cleared first, so the failures of the checks below leave an empty path.
    out[0] = 0;
    char folder[260];
    char path[260];
    if (link && *link) {
        // A link takes precedence over the filename. With a slash it names folder and file under
        // the templates folder; without one it names a file in the catalogue's own folder. Either
        // way the extension is added here, so the catalogue gives names without it.
        if (!MVTemplateNameIsSafe(link, 2))
            return false;
        if (std::strchr(link, '/')) {
            if (!MVJoin(path, templatesFolder, link, ".mvd"))
                return false;
        } else if (!MVJoin(folder, templatesFolder, catalogueFolder, "") || !MVJoin(path, folder, link, ".mvd")) {
            return false;
        }
    } else {
        if (!MVTemplateNameIsSafe(filename, 1) || !MVJoin(folder, templatesFolder, catalogueFolder, "") ||
            !MVJoin(path, folder, filename, ".mvd"))
            return false;
    }
    // Links may point anywhere: the real file must lie in the real folder.
    char realRoot[PATH_MAX];
    char realFile[PATH_MAX];
    // realpath also fails when the file does not exist, so a catalogue entry without its file is
    // dropped here.
    if (!realpath(templatesFolder, realRoot) || !realpath(path, realFile))
        return false;
    const size_t n = std::strlen(realRoot);
    // The slash after the prefix matters: with the root "/a/templates", the file
    // "/a/templates2/x.mvd" shares all 12 characters but has '2' next, and is refused.
    if (std::strncmp(realFile, realRoot, n) != 0 || realFile[n] != '/')
        return false;
    struct stat st;
    if (stat(realFile, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The caller gets the joined path, not the resolved one, and a path that does not fit counts
    // as a failure.
    return utf8strlcpy(out, path, 260) < 260;
}

// ---- Generator

void MVTemplateThumbnailGenerator::SetBeforeTemplateHook(Hook hook)
{
    gMVTemplateHook.store(hook);
}

MVTemplateThumbnailGenerator::MVTemplateThumbnailGenerator(LList<MVTemplateInfo>* list, int width, int height)
    : m_list(list), m_width(width), m_height(height)
{
}

MVTemplateThumbnailGenerator::~MVTemplateThumbnailGenerator()
{
    // The thread writes the slots: it ends before they go.
    StopThreadAndWait();
    m_sender.SetReceiver(nullptr);
    m_images.Free();
    m_count = 0;
}

bool MVTemplateThumbnailGenerator::SetPictureCount(unsigned count)
{
    // A new array may reuse the old one's address: the generation tells a
    // late notification of the former listing apart.
    ++m_generation;
    // The count drops to zero before the arrays change, so GetSlot refuses every index meanwhile.
    // It is set again only once both arrays are ready; if either allocation fails it stays 0, and
    // the caller does not start the thread. The thread must not be running during this call.
    m_count = 0;
    if (!count) {
        m_images.Free();
        m_written.Free();
        return true;
    }
    if (!m_images.SetArrayCapacity(count) || !m_written.SetArrayCapacity(count)) {
        m_images.Free();
        m_written.Free();
        return false;
    }
    for (unsigned i = 0; i < count; ++i)
        m_written[i].store(0, std::memory_order_relaxed);
    m_count = count;
    return true;
}

const LGuiJPG* MVTemplateThumbnailGenerator::GetSlot(unsigned index) const
{
    // The acquire load pairs with the release store made after the picture is assigned: whoever
    // sees the flag set also sees the finished picture. Until then the slot counts as absent.
    if (index >= m_count || !m_written[index].load(std::memory_order_acquire))
        return nullptr;
    return &m_images[index];
}

void MVTemplateThumbnailGenerator::ThreadFunction()
{
    // Runs on the worker and walks the window's list in order, without a lock. The list must stay
    // unchanged until the thread has finished, which is why CleanUp waits for it before clearing.
    for (MVTemplateInfo* info = m_list ? m_list->GetHead() : nullptr; info; info = info->next) {
        if (IsToStop())
            return;
        if (Hook hook = gMVTemplateHook.load())
            hook(*info);
        // Checked again because the hook may have taken time, and a stop request should not have
        // to wait for another score to load.
        if (IsToStop())
            return;
        TemplateThumbnailGenerate(*info);
    }
}

bool MVTemplateThumbnailGenerator::TemplateThumbnailGenerate(const MVTemplateInfo& info)
{
    // The index picks the slot to write, so one past the current count is refused.
    if (info.index >= m_count || m_width <= 0 || m_height <= 0)
        return false;
    MVScore* score = new (std::nothrow) MVScore;
    MVRootSceneNode* root = new (std::nothrow) MVRootSceneNode;
    bool done = false;
    if (score && root) {
        // An empty path marks a blank template, which is built from its id instead of being
        // loaded. A loaded score must also have at least one bar and one stave, or the placeholder
        // stays.
        const bool made = info.path[0] ? MVLoadScore(score, info.path) != 0 && score->barCount && score->staveCount
                                       : MVInitTemplateScore(*score, info.blankId) != 0;
        if (made && !IsToStop()) {
            // The changes are committed and the scene updated before drawing, as the page count,
            // page size and page position are read from the score afterwards.
            score->CommitChange();
            score->UpdateScene(root);
            root->UpdateHierarchyBounds();
        }
        if (made && !IsToStop() && score->pageCount) {
            const float w = score->pageWidth, h = score->pageHeight;
            // Adding 30 leaves a margin of 15 around the page for its shadow, which is why the
            // page's corner lies at 15 times the scale from the frame's corner.
            const MVFrame f = MVFitFrame(m_width, m_height, w + 30.0, h + 30.0);
            LImagePainterImageTarget target;
            {
                LImagePainter painter(&target);
                LPaintContext* context = IsToStop() ? nullptr : MVStartPicture(painter, m_width, m_height);
                if (context) {
                    PGC* gc = context->graphicsContext;
                    const double ox = f.x + 15 * f.scale, oy = f.y + 15 * f.scale;
                    PGCSaveGState(gc);
                    PGCConcatCTM(gc, PAffineTransformMake(f.scale, 0, 0, f.scale, ox, oy));
                    MVPageShadow(*context, w, h);
                    PGCSetFillColor(gc, 1, 1, 1, 1);
                    PGCFillRect(gc, PRectMake(0, 0, w, h));
                    // The frame's transform is dropped here because the scene's matrix below
                    // carries the same scale and offset; keeping both would apply them twice.
                    PGCRestoreGState(gc);
                    const LPointTemplate<float> page = score->ComputePagePosition(0);
                    LMatrix<float> matrix;
                    matrix.Translate(static_cast<float>(ox), static_cast<float>(oy));
                    matrix.Scale(static_cast<float>(f.scale), static_cast<float>(f.scale));
                    // Moves the first page's own position in the scene to the origin, so that its
                    // corner lands on ox, oy, where the white page was just drawn.
                    matrix.Translate(-page.x, -page.y);
                    // The first page alone: the scene holds every page.
                    PGCClipToRect(gc, PRectMake(ox, oy, w * f.scale, h * f.scale));
                    MVSurfacePainter surface(context, true);
                    root->Draw(surface, matrix,
                               LBoundingBox2T<float>{0, 0, static_cast<float>(m_width), static_cast<float>(m_height)});
                }
            }
            // Read only after the painter's block has ended. A picture finished after a stop
            // request is discarded rather than announced.
            if (target.image && !IsToStop()) {
                m_images[info.index].AssignAndRetain(target.image);
                // The slot is written; from here on only the main thread reads it.
                m_written[info.index].store(1, std::memory_order_release);
                // The note carries the slot's address and the listing's generation, so the
                // receiver can recognise one that was queued before a relisting.
                const MVTemplateThumbnailNote note{reinterpret_cast<uint64_t>(&m_images[info.index]), m_generation};
                m_sender.NotifyData(info.index, &note, sizeof note);
                done = true;
            }
        }
    }
    delete root;
    delete score;
    return done;
}

// ---- Embedded window

MVTemplateEmbeddedDlg::MVTemplateEmbeddedDlg() : LEmbeddedWindow(false, false, false) {}

MVTemplateEmbeddedDlg::~MVTemplateEmbeddedDlg()
{
    // The thread is stopped first, since it reads the template list and writes the generator's
    // slots. Both can be destroyed only after that.
    CleanUp();
    delete m_generator;
    m_generator = nullptr;
    QueuedNotifyDataHandlerDestroy();
    m_templates.Clear();
}

void MVTemplateEmbeddedDlg::SetCategory(const char* folder, const LXMLElement* catalogue)
{
    utf8strlcpy(m_folder, folder ? folder : "", sizeof m_folder);
    m_catalogue = catalogue;
}

void MVTemplateEmbeddedDlg::InitDialog()
{
    // One pixel size serves the generator, the placeholder and the list's icon spacing, so a
    // finished picture fits exactly where its placeholder was.
    const int tw = RoundCharWidth(41), th = RoundCharHeight(25);
    // The generator points at this window's list and may still be running from an earlier
    // initialisation, so it is stopped before it is deleted and replaced.
    CleanUp();
    delete m_generator;
    m_generator = new (std::nothrow) MVTemplateThumbnailGenerator(&m_templates, tw, th);
    m_placeholder.Release();
    MVDrawPlaceholder(m_placeholder, tw, th);
    AddImageSelectionList(kMVTemplatePictureListId, 0, 0, 100, 100);
    ISLInit(kMVTemplatePictureListId);
    ISLSetIconSpacing(kMVTemplatePictureListId, RoundCharWidth(2) + tw, RoundCharHeight(2) + th);
    HandleISLSelChange(kMVTemplatePictureListId, kMVTemplatePictureListId);
    HandleISLDoubleClick(kMVTemplatePictureListId, kMVTemplateDoubleClickCmd);
    AddTemplatesToISL();
}

void MVTemplateEmbeddedDlg::Command(int id, int extra)
{
    switch (id) {
    case kMVTemplatePictureListId:
        // The selection is copied into m_selected before the host is told, because the host
        // answers by calling GetFilePath, which reads it.
        m_selected = ISLGetCurSel(kMVTemplatePictureListId);
        if (m_host)
            m_host->Command(kMVTemplateSelectionCmd, 0);
        return;
    case kMVTemplateDoubleClickCmd:
        // A double click on empty space leaves no current item and is ignored.
        if (ISLGetCurSel(kMVTemplatePictureListId) >= 0) {
            m_selected = ISLGetCurSel(kMVTemplatePictureListId);
            if (m_host)
                m_host->Command(kMVTemplateDoubleClickCmd, 0);
        }
        return;
    case kMVTemplateRelistCmd:
        ReInitializeISL();
        return;
    default:
        LEmbeddedWindow::Command(id, extra);
    }
}

void MVTemplateEmbeddedDlg::DestroyDialog()
{
    m_selected = ISLGetCurSel(kMVTemplatePictureListId);
    ISLDestroy(kMVTemplatePictureListId);
}

int MVTemplateEmbeddedDlg::GetPictureCount() const
{
    return static_cast<int>(m_templates.GetCount());
}

const char* MVTemplateEmbeddedDlg::GetFilePath(unsigned& data) const
{
    // Without a selection the result is null and data is left as the caller set it. A blank
    // template returns an empty path, not null, with its id in data; a file template returns its
    // path, with its index in data.
    if (m_selected < 0)
        return nullptr;
    data = static_cast<unsigned>(ISLGetItemData(kMVTemplatePictureListId, m_selected));
    int i = 0;
    // The item's position is matched to the position in the list, which works because items and
    // list entries are added together in the same order.
    for (const MVTemplateInfo* info = m_templates.GetHead(); info; info = info->next, ++i)
        if (i == m_selected)
            return info->path;
    return nullptr;
}

void MVTemplateEmbeddedDlg::ReInitializeISL()
{
    // The worker must have ended before the items and the template list are rebuilt.
    CleanUp();
    ISLClear(kMVTemplatePictureListId);
    AddTemplatesToISL();
}

void MVTemplateEmbeddedDlg::CleanUp()
{
    if (m_generator) {
        // The order matters: ask the thread to stop, wait until it has ended, detach the receiver,
        // and only then free the slots and clear the list. Freeing earlier would pull memory from
        // under a thumbnail still being drawn. The wait can last as long as the score being
        // loaded.
        m_generator->StopThreadSoon();
        if (m_generator->IsRunning())
            m_generator->GetFinishedSignal().WaitSignal(kLProcessWaitForever);
        while (m_generator->IsRunning())
            m_generator->GetFinishedSignal().WaitSignal(10);
        m_generator->SetReceiver(nullptr);
        m_generator->SetPictureCount(0);
    }
    m_templates.Clear();
    m_replaced = 0;
}

void MVTemplateEmbeddedDlg::AddBlank(unsigned long data, const char* caption)
{
    const int tw = m_generator ? m_generator->GetWidth() : RoundCharWidth(41);
    const int th = m_generator ? m_generator->GetHeight() : RoundCharHeight(25);
    // Falls back to an item without a picture when there is no placeholder or the list refuses the
    // bitmap. Either way an item is added, keeping positions in step with the template list.
    if (m_placeholder.IsEmpty() ||
        ISLAddWithBitmap(kMVTemplatePictureListId, caption, m_placeholder, data, tw, th, -1) < 0)
        ISLAdd(kMVTemplatePictureListId, caption, -1, data, -1);
}

void MVTemplateEmbeddedDlg::AddTemplate(const char* path, const char* caption)
{
    MVTemplateInfo* info = new (std::nothrow) MVTemplateInfo;
    if (!info)
        return;
    // The index is the template's place in the list, its picture slot and its item's position all
    // at once. It is taken only after the allocation succeeded, so a failure leaves no gap.
    info->index = m_next++;
    utf8strlcpy(info->path, path, sizeof info->path);
    m_templates.AddTail(info);
    AddBlank(info->index, caption);
}

void MVTemplateEmbeddedDlg::AddTemplatesToISL()
{
    m_templates.Clear();
    m_next = 0;
    m_replaced = 0;
    // An empty folder means the built-in blank templates, a folder with a catalogue means that
    // catalogue's entries, and a folder alone means the score files found in it.
    if (!m_folder[0]) {
        for (const MVBlankRow& row : kMVBlankRows) {
            MVTemplateInfo* info = new (std::nothrow) MVTemplateInfo;
            if (!info)
                continue;
            info->index = m_next++;
            info->blankId = row.id;
            m_templates.AddTail(info);
            // The item's data is the blank's id rather than its index, as the id is what
            // EnableControls and CmOk later need. The index still picks the picture slot.
            AddBlank(row.id, row.caption);
        }
    } else if (m_catalogue) {
        const char* catalogueFolder = MVAttribute(*m_catalogue, "foldername");
        unsigned seen = 0;
        // The limit counts entries looked at, not entries listed, so a long run of rejected ones
        // also ends the loop.
        for (LXMLElement::ConstNamedElementIterator it(*m_catalogue, "template"); it.IsValid() && seen < kMVTemplateMaxTemplates;
             it.Next(), ++seen) {
            const char* link = MVAttribute(*it.Get(), "link");
            const char* filename = MVAttribute(*it.Get(), "filename");
            const char* name = filename;
            // The name is the last part of the link: "choral/x" gives "x". It serves for the
            // switch test and as the caption when the entry has no uiname.
            if (*link) {
                const char* slash = std::strrchr(link, '/');
                name = slash ? slash + 1 : link;
            }
            if (MVTemplateSwitchedOff(catalogueFolder, name))
                continue;
            char path[260];
            if (!MVTemplateResolve(m_folder, catalogueFolder, link, filename, path))
                continue;
            const char* caption = MVAttribute(*it.Get(), "uiname");
            AddTemplate(path, *caption ? caption : name);
        }
    } else {
        LFile::FolderIterator it;
        if (it.Open(m_folder, "*.mvd")) {
            unsigned seen = 0;
            do {
                char path[260];
                // In a do-while loop, continue jumps to the condition, so a skipped folder still
                // counts toward the limit and the iterator still moves on.
                if (it.IsFolder() || !it.GetFilePath(path))
                    continue;
                const char* slash = std::strrchr(path, '/');
                char caption[260];
                utf8strlcpy(caption, slash ? slash + 1 : path, sizeof caption);
                // Only the last dot is cut, so "a.b.mvd" is shown as "a.b".
                if (char* dot = std::strrchr(caption, '.'))
                    *dot = 0;
                AddTemplate(path, caption);
            } while (++seen < kMVTemplateMaxTemplates && it.Next());
        }
    }
    const unsigned count = static_cast<unsigned>(m_templates.GetCount());
    if (count) {
        ISLSetCurSel(kMVTemplatePictureListId, 0);
        m_selected = 0;
    } else {
        m_selected = -1;
    }
    // The slots are sized from the finished list, and the receiver is set before the thread starts
    // so that the first note has somewhere to go. If the slots cannot be allocated, the thread
    // does not start and the placeholders remain.
    if (m_generator && m_generator->SetPictureCount(count)) {
        m_generator->SetReceiver(this);
        if (count)
            m_generator->Start(4);
    }
}

void MVTemplateEmbeddedDlg::EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size)
{
    // Only a slot of the current array at its own index: a notification of
    // a former listing names another address or an index past the count.
    if (!m_generator || !data || size != sizeof(MVTemplateThumbnailNote))
        return;
    MVTemplateThumbnailNote note{};
    // Copied out rather than cast, so the payload's alignment does not matter; its size was
    // checked above.
    std::memcpy(&note, data, sizeof note);
    if (note.generation != m_generator->GetGeneration())
        return;
    const LGuiJPG* slot = m_generator->GetSlot(type);
    if (!slot || reinterpret_cast<uint64_t>(slot) != note.slot || slot->IsEmpty())
        return;
    // The slot index is also the item's position, so the note's type names the item directly.
    ISLReplaceImage(kMVTemplatePictureListId, static_cast<int>(type), *slot);
    ++m_replaced;
}

// ---- Page

void DlgGendlgSELECTTEMPLATE(LDialog& dialog, int x, int y, bool)
{
    dialog.AddList(kMVTemplateCategoryListId, LListFlags{}, x + 18, y + 14, 924, 442);
}

MVTemplateDialog::MVTemplateDialog(MVScoreWizardData& data) : m_data(&data) {}

MVTemplateDialog::~MVTemplateDialog()
{
    delete m_document;
    delete m_font;
}

void MVTemplateDialog::ReadCatalogue()
{
    delete m_document;
    m_document = nullptr;
    // Row 0 is "Blank", the usable catalogues follow, and "Example" sits at m_rowCount. Three
    // catalogues give a count of 4, with the example row at 4. If the index is missing or
    // unreadable the count stays 1, and just the two fixed rows remain.
    m_rowCount = 1;
    char templates[260];
    char path[260];
    if (!LFile::GetSharedDataFolderAppSubFolder("templates", templates) ||
        !MVJoin(path, templates, "index.xml", ""))
        return;
    // A planted file must not make us read without end.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMVTemplateIndexMaxBytes))
        return;
    LXMLDocument* document = new (std::nothrow) LXMLDocument;
    if (!document)
        return;
    LProcessInterfaceVoid process;
    char error[260] = {};
    if (document->LoadFromFile(process, path, error) != LProcessResultDone || !document->GetElement("catalogues")) {
        delete document;
        return;
    }
    // Must be set before the loop, because GetCatalogXMLInfo looks in m_document. The loop counts
    // up until no further usable catalogue is found.
    m_document = document;
    while (GetCatalogXMLInfo(m_rowCount - 1))
        ++m_rowCount;
}

const LXMLElement* MVTemplateDialog::GetCatalogXMLInfo(int position) const
{
    // Position counts only catalogues whose folder name is acceptable and whose folder exists, so
    // the rows have no gaps. The element returned belongs to m_document and is valid until the
    // next ReadCatalogue or the destructor.
    if (!m_document || position < 0 || position >= static_cast<int>(kMVTemplateMaxCatalogues))
        return nullptr;
    const LXMLElement* catalogues = m_document->GetElement("catalogues");
    if (!catalogues)
        return nullptr;
    char templates[260];
    if (!LFile::GetSharedDataFolderAppSubFolder("templates", templates))
        return nullptr;
    int shown = 0;
    unsigned seen = 0;
    for (LXMLElement::ConstNamedElementIterator it(*catalogues, "catalogue");
         it.IsValid() && seen < kMVTemplateMaxCatalogues && shown < static_cast<int>(kMVTemplateMaxCatalogues);
         it.Next(), ++seen) {
        const char* folder = MVAttribute(*it.Get(), "foldername");
        char path[260];
        if (!MVTemplateNameIsSafe(folder, 1) || !MVJoin(path, templates, folder, "") || !MVIsFolder(path))
            continue;
        if (shown++ == position)
            return it.Get();
    }
    return nullptr;
}

void MVTemplateDialog::SelectCategory(int row)
{
    m_row = row;
    if (row < 0)
        return;
    char folder[260] = {};
    const LXMLElement* catalogue = nullptr;
    // Row 0 leaves the folder empty, which the embedded window takes as the request for the blank
    // templates.
    if (row == 0) {
    } else if (row < m_rowCount) {
        catalogue = GetCatalogXMLInfo(row - 1);
        if (!LFile::GetSharedDataFolderAppSubFolder("templates", folder))
            folder[0] = 0;
        // Without its catalogue element the folder must be empty too; otherwise the embedded
        // window would list score files lying directly in the templates folder.
        if (!catalogue)
            folder[0] = 0;
    } else if (!LFile::GetSharedDataFolderAppSubFolder("examples", folder)) {
        folder[0] = 0;
    }
    m_embedded.SetCategory(folder, catalogue);
}

void MVTemplateDialog::CmShowSelectedTemplates(int row)
{
    m_row = row;
    if (row < 0)
        return;
    // The category is set before the relist command, since the relisting reads the folder and
    // catalogue stored there.
    SelectCategory(row);
    m_embedded.Command(kMVTemplateRelistCmd, 0);
}

void MVTemplateDialog::InitDialog()
{
    static const LVColDynamicGlobal columns[] = {{"Templates and Examples", 28, 0, 1}, {nullptr, 0, 0, 0}};
    LVInit(kMVTemplateCategoryListId, columns);
    delete m_font;
    m_font = new (std::nothrow) LGuiFont(static_cast<int>(std::lround(1.3 * GetCharHeightPixels())), false, false, false,
                                         nullptr, false);
    if (m_font)
        SetControlFont(GetControlHandle(kMVTemplateCategoryListId), *m_font);
    static const unsigned images[] = {496, 0};
    LVSetImages(kMVTemplateCategoryListId, images);
    // Must come before the rows are added, as it sets m_rowCount, which bounds the loop and gives
    // the example row its number.
    ReadCatalogue();
    LVAddString(kMVTemplateCategoryListId, "Blank", 0, 0, 0);
    for (int i = 0; i + 1 < m_rowCount; ++i) {
        const LXMLElement* catalogue = GetCatalogXMLInfo(i);
        const char* caption = catalogue ? MVAttribute(*catalogue, "uiname") : "";
        LVAddString(kMVTemplateCategoryListId, *caption ? caption : MVAttribute(*catalogue, "foldername"), 0,
                    static_cast<unsigned long>(i + 1), 0);
    }
    LVAddString(kMVTemplateCategoryListId, "Example", 0, static_cast<unsigned long>(m_rowCount), 0);
    int row = LUserSettingGet<int>("Settings", "CurrentCatalogType", 0);
    // The saved row may come from a time with more catalogues. m_rowCount itself is valid, being
    // the example row; anything beyond falls back to "Blank".
    if (row < 0 || row > m_rowCount)
        row = 0;
    LVSetCurSel(kMVTemplateCategoryListId, row);
    // Set before the embedded window is initialised, because its InitDialog lists the templates
    // from this category.
    SelectCategory(row);
    m_embedded.Init(*this, 100, 100);
    HandleLVSelChange(kMVTemplateCategoryListId, kMVTemplateCategoryCmd);
    LRectangle client{};
    GetClientRect(client);
    LayoutControls(client.left, client.top, client.right - client.left, client.bottom - client.top);
}

void MVTemplateDialog::DestroyDialog()
{
    // Ends the worker before the windows go, so no further notes are produced for a list that is
    // being destroyed.
    m_embedded.CleanUp();
    m_embedded.Destroy();
    LVDestroy(kMVTemplateCategoryListId);
}

void MVTemplateDialog::LayoutControls(int x, int y, int w, int h)
{
    // The category list takes 31 character widths, but no more than the page. At 8 pixels each, a
    // 1000 pixel page splits into 248 and 752; a 200 pixel page gives the list everything and the
    // pictures 0, never a negative width.
    int listWidth = static_cast<int>(std::lround(31 * GetCharWidthPixels()));
    if (listWidth > w)
        listWidth = w;
    MoveControlPixels(kMVTemplateCategoryListId, x, y, listWidth, h);
    static const LVColDynamicGlobal columns[] = {{"Templates and Examples", 28, 0, 1}, {nullptr, 0, 0, 0}};
    LVAdjustColumns(kMVTemplateCategoryListId, columns);
    m_embedded.MovePixels(x + listWidth, y, w - listWidth, h);
    m_embedded.MoveControlPixels(kMVTemplatePictureListId, 0, 0, w - listWidth, h);
}

void MVTemplateDialog::Command(int id, int extra)
{
    switch (id) {
    case kMVTemplateSelectionCmd:
        EnableControls();
        return;
    case kMVTemplateCategoryCmd:
        CmShowSelectedTemplates(LVGetCurSel(kMVTemplateCategoryListId));
        EnableControls();
        return;
    case kMVTemplateDoubleClickCmd:
        if (CmOk()) {
            // A double click accepts the template and moves on. If the page is not initialised or
            // the wizard window is not valid, the step is recorded in m_nextPending instead.
            if (IsInitialised() && m_wizard && m_wizard->IsWindowValid())
                m_wizard->Next();
            else
                m_nextPending = true;
        }
        return;
    default:
        LWizardPage::Command(id, extra);
    }
}

void MVTemplateDialog::EnableControls()
{
    unsigned data = 0;
    const char* path = m_embedded.GetFilePath(data);
    // A blank has an empty path, so its id is what permits moving on. Without a selection the path
    // is null and the page change stays disabled whatever data holds.
    const bool blank = data >= kMVBlankTemplateTreble && data <= kMVBlankTemplateNumbered;
    EnableChangePage(path && (blank || path[0]));
}

bool MVTemplateDialog::CmOk()
{
    unsigned data = 0;
    const char* path = m_embedded.GetFilePath(data);
    if (!path)
        return false;
    // The row is stored only when a template is accepted, so merely browsing the categories does
    // not change which one opens next time.
    LSettingSetInt("Settings", "CurrentCatalogType", m_row);
    m_data->SetTemplateFilePath(path, data);
    return true;
}

void MVTemplateDialog::CmHelp()
{
    LOpenHelpPage(m_rootView, "selecttemplatedlg");
}
