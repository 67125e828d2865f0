/*
 * Lays out, draws and hit-tests nested circular menus. A path is a list of item indices from the
 * outermost menu inwards: each menu uses the first index and hands the rest to that item, and hit
 * testing builds the same list from the inside out. Drawing and hit testing share one layout
 * calculation, so what the pointer finds agrees with the item positions only while both get the
 * same centre, radius and angles. Draw also sets each item's visible flag, and the lookups and hit
 * tests count visible items only, so their indices refer to the most recent drawing.
 */
#include "app/editor/MVRadialMenu.h"

#include <cmath>
#include <cstdio>

#include "app/model/MVText.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVPainter.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

constexpr float kRadialPi = 3.14159265f;

LGuiColorAlpha RadialColour(const LGuiColor& colour, uint8_t alpha)
{
    return LGuiColorAlpha{colour.red, colour.green, colour.blue, alpha};
}

const LGuiColor& RadialBackground(int colourIndex)
{
    // The second modulo brings negative indices into range as well: -1 gives 5, and 8 gives 2. The
    // divisor must match the size of the colour table.
    return MVRadialMenuBackgroundColors[((colourIndex % 6) + 6) % 6];
}

float RadialDegrees(float radians) { return radians * 180.0f / kRadialPi; }

// Into [0, 360): the arc builder takes start angles in that range only.
float RadialStartDegrees(float radians)
{
    // The remainder keeps the sign of its input, so -90 degrees stays -90 here and becomes 270 by
    // the addition.
    float degrees = std::fmod(RadialDegrees(radians), 360.0f);
    if (degrees < 0)
        degrees += 360.0f;
    return degrees;
}

void RadialFillDisc(LPaintContext& context, const LPointTemplate<float>& centre, float radius,
                    const LGuiColorAlpha& colour)
{
    LGraphicsPath disc;
    disc.AddCircle(centre.x, centre.y, radius);
    LPaintSurface::FillPath(context, LGuiSolidBrush(colour), disc);
}

// The label's top-left corner, each coordinate rounded half away from zero.
void RadialDrawLabel(LPaintContext& context, const LMatrix<float>& matrix, const LFontAttributes& font,
                     const LPointTemplate<float>& centre, float distance, float angle, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    const MVStringSize size = MVMeasureStringFloat(text, font, true, true);
    // The label is centred at the distance plus its own width, so wider numbers stand further out
    // and keep clear of the ring.
    const float x = centre.x + (distance + size.width) * std::cos(angle) - size.width / 2;
    const float y = centre.y + (distance + size.width) * std::sin(angle) - size.height / 2;
    LPaintSurface::TransformReset(context, matrix);
    LPaintSurface::SetFont(context, font);
    // Text smoothing is forced on for the label only; the caller's setting comes back afterwards.
    const bool before = context.textAntiAliasing;
    context.textAntiAliasing = true;
    LPaintSurface::DrawTextAA(context, LGuiColorRef(0, 0, 0), text, std::round(x), std::round(y));
    context.textAntiAliasing = before;
}

} // namespace

const LGuiColor MVRadialMenuBackgroundColors[6] = {
    {153 << 8, 204 << 8, 255 << 8}, {255 << 8, 255 << 8, 153 << 8}, {153 << 8, 255 << 8, 153 << 8},
    {255 << 8, 153 << 8, 153 << 8}, {153 << 8, 153 << 8, 255 << 8}, {255 << 8, 204 << 8, 153 << 8},
};

// --- Paths

MVRadialMenuPath::MVRadialMenuPath(const MVRadialMenuPath& other) : valid(other.valid), enlarged(other.enlarged)
{
    LListCopy(branches, other.branches);
}

MVRadialMenuPath& MVRadialMenuPath::operator=(const MVRadialMenuPath& other)
{
    // Self-assignment is skipped so that the list is never copied onto itself.
    if (this != &other) {
        valid = other.valid;
        enlarged = other.enlarged;
        LListCopy(branches, other.branches);
    }
    return *this;
}

// An empty path is still valid: it names the very item it is handed to, while an invalid path
// names nothing.
MVRadialMenuPath MVRadialMenuPath::Empty()
{
    MVRadialMenuPath path;
    path.valid = true;
    return path;
}

MVRadialMenuPath MVRadialMenuPath::Single(int32_t index)
{
    MVRadialMenuPath path = Empty();
    path.AddTail(index);
    return path;
}

int32_t MVRadialMenuPath::GetFirst() const
{
    // The value -2 means there is no index. It differs from -1, which marks a menu's centre, and
    // GetItem finds nothing for either.
    const MVRadialMenuPathBranch* first = branches.GetHead();
    return first ? first->index : -2;
}

int32_t MVRadialMenuPath::GetLast() const
{
    const MVRadialMenuPathBranch* b = branches.GetHead();
    if (!b)
        return -2;
    while (b->next)
        b = b->next;
    return b->index;
}

void MVRadialMenuPath::AddHead(int32_t index) { branches.AddHead(new MVRadialMenuPathBranch(index)); }

void MVRadialMenuPath::AddTail(int32_t index) { branches.AddTail(new MVRadialMenuPathBranch(index)); }

// Drops the first index, giving the path as the chosen item sees it: {2, 0} becomes {0}, and {2}
// becomes empty but valid. A path that is empty or invalid has nothing to enter and returns before
// valid is set. The enlarged flag is carried over in each case.
MVRadialMenuPath MVRadialMenuPath::Enter() const
{
    MVRadialMenuPath out;
    out.enlarged = enlarged;
    if (!valid || IsEmpty())
        return out;
    out.valid = true;
    MVRadialMenuPathBranch* last = nullptr;
    // Reading the head's next is allowed only because the empty case has returned above. Linking
    // each copy behind the last one keeps the order without walking the new list each time.
    for (const MVRadialMenuPathBranch* b = branches.GetHead()->next; b; b = b->next) {
        MVRadialMenuPathBranch* copy = new MVRadialMenuPathBranch(b->index);
        if (last)
            last->next = copy;
        else
            out.branches.AddHead(copy);
        last = copy;
    }
    return out;
}

// The counterpart of Enter drops the last index, so {2, 0} becomes {2}. The loop stops at the node
// without a successor and leaves that one out.
MVRadialMenuPath MVRadialMenuPath::Exit() const
{
    MVRadialMenuPath out;
    out.enlarged = enlarged;
    if (!valid || IsEmpty())
        return out;
    out.valid = true;
    MVRadialMenuPathBranch* last = nullptr;
    for (const MVRadialMenuPathBranch* b = branches.GetHead(); b->next; b = b->next) {
        MVRadialMenuPathBranch* copy = new MVRadialMenuPathBranch(b->index);
        if (last)
            last->next = copy;
        else
            out.branches.AddHead(copy);
        last = copy;
    }
    return out;
}

// Finds the centre index at any depth, so {3, -1}, the middle of submenu 3, counts as well as
// {-1}.
bool MVRadialMenuPath::IsExpansion() const
{
    if (!valid)
        return false;
    for (const MVRadialMenuPathBranch* b = branches.GetHead(); b; b = b->next)
        if (b->index == -1)
            return true;
    return false;
}

// --- Layout

MVRadialLayout MVRadialComputeLayout(float radius, float sweep, int count)
{
    MVRadialLayout layout;
    // The sign of the sweep is ignored, so a full circle is recognised in both directions.
    layout.fullCircle = std::fabs(std::fabs(sweep) - kMVRadialFullCircle) <= 1.1920929e-7f;
    // Items on an open arc sit on both of its ends, so n items have n - 1 gaps, while a closed
    // ring has n. Four items over 90 degrees are 30 degrees apart.
    if (count < 2)
        layout.step = sweep;
    else if (layout.fullCircle)
        layout.step = sweep / static_cast<float>(count);
    else
        layout.step = sweep / static_cast<float>(count - 1);
    // A single item round a full circle has no neighbour to touch: the
    // formula would shrink it to nothing.
    if (count < 2 && layout.fullCircle) {
        layout.itemRadius = 0.25f * radius;
        return layout;
    }
    // Neighbouring circles of radius r have centres on a circle of radius R - r and touch when (R
    // - r) * h = r, which gives R * h / (h + 1). Twelve items round a ring get about 0.206 R; six
    // would get a third of R and are held to a quarter.
    const float h = std::sin(std::fabs(layout.step) / 2);
    const float touching = radius * h / (h + 1);
    layout.itemRadius = touching < 0.25f * radius ? touching : 0.25f * radius;
    return layout;
}

LPointTemplate<float> MVRadialItemCenter(const LPointTemplate<float>& centre, float radius,
                                         const MVRadialLayout& layout, float startAngle, int k)
{
    const float angle = startAngle + static_cast<float>(k) * layout.step;
    // Centres lie one item radius inside the edge, so the item circles touch the menu's outer
    // circle from within.
    const float distance = radius - layout.itemRadius;
    return {centre.x + distance * std::cos(angle), centre.y + distance * std::sin(angle)};
}

// --- Leaves

void MVRadialLeaf::Draw(LPaintContext& context, const LMatrix<float>& matrix, int colourIndex, float scale,
                        const LPointTemplate<float>& centre, float radius, float, float,
                        const MVRadialMenuPath& highlight, int depth)
{
    LPaintSurface::TransformReset(context, matrix);
    // Only leaves directly on the outermost menu paint a disc; deeper ones show on the disc of
    // their submenu.
    if (depth == 1)
        RadialFillDisc(context, centre, radius, RadialColour(RadialBackground(colourIndex), highlight.valid ? 255 : 204));
    float k = highlight.valid ? scale * 1.2f : scale;
    k *= GetExtraScale(depth);
    // The symbol gets a fresh matrix with its scale on the diagonal and the transformed centre as
    // translation. From the caller's matrix it takes the position alone, so a zoom in that matrix
    // must also be present in the scale argument to affect the symbol.
    const LPointTemplate<float> at = matrix.TransformPoint(centre);
    LMatrix<float> leaf;
    leaf.m[0] = k;
    leaf.m[5] = k;
    leaf.m[12] = at.x;
    leaf.m[13] = at.y;
    DrawLeaf(context, leaf, highlight.valid && highlight.IsEmpty());
}

MVRadialItem* MVRadialLeaf::GetItemAtPath(const MVRadialMenuPath& path)
{
    // A leaf has no children, so a path with any index left does not lead to it.
    return path.valid && path.IsEmpty() ? this : nullptr;
}

MVRadialMenuPath MVRadialLeaf::GetPathAtPoint(const LPointTemplate<float>& point, const LPointTemplate<float>& centre,
                                              float radius, float, float)
{
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    return radius > std::sqrt(dx * dx + dy * dy) ? MVRadialMenuPath::Empty() : MVRadialMenuPath::Invalid();
}

void MVRadialLeaf::DrawLeaf(LPaintContext& context, const LMatrix<float>& matrix, bool highlighted)
{
    MVSurfacePainter painter(&context);
    DrawSymbol(painter, matrix, highlighted);
}

// --- Menus

int MVRadialMenu::GetItemCount() const { return static_cast<int>(items.GetCount()); }

int MVRadialMenu::GetRequiredItemCount() const
{
    int n = 0;
    for (const MVRadialItem* item = items.GetHead(); item; item = item->next)
        n += !item->IsOmissible();
    return n;
}

// The result depends on the flags left by the last Draw, in contrast to GetRequiredItemCount,
// which ignores them.
int MVRadialMenu::GetVisibleItemCount() const
{
    int n = 0;
    for (const MVRadialItem* item = items.GetHead(); item; item = item->next)
        n += item->visible;
    return n;
}

MVRadialItem* MVRadialMenu::GetItem(int k) const
{
    if (k < 0)
        return nullptr;
    // The index drops only at visible items, because the flag is tested first. With the second of
    // three items hidden, index 1 gives the third.
    for (MVRadialItem* item = items.GetHead(); item; item = item->next)
        if (item->visible && k-- == 0)
            return item;
    return nullptr;
}

void MVRadialMenu::AddItem(MVRadialItem* item)
{
    if (item)
        items.AddTail(item);
}

MVRadialItem* MVRadialMenu::GetItemAtPath(const MVRadialMenuPath& path)
{
    if (!path.valid)
        return nullptr;
    if (path.IsEmpty())
        return this;
    // The centre index -1 finds no item, so a path to a menu's centre gives null here, unlike in
    // GetPathCommand.
    MVRadialItem* item = GetItem(path.GetFirst());
    return item ? item->GetItemAtPath(path.Enter()) : nullptr;
}

// Returns 0 when the path leads nowhere and -1 when it ends on this menu or its centre. Otherwise
// the answer comes from the item, asked with the rest of the path.
int MVRadialMenu::GetPathCommand(const MVRadialMenuPath& path)
{
    if (!path.valid)
        return 0;
    if (path.IsEmpty() || path.GetFirst() == -1)
        return -1;
    MVRadialItem* item = GetItem(path.GetFirst());
    return item ? item->GetPathCommand(path.Enter()) : 0;
}

MVRadialMenuPath MVRadialMenu::GetPathAtPoint(const LPointTemplate<float>& point, const LPointTemplate<float>& centre,
                                              float radius, float startAngle, float sweep)
{
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > radius)
        return MVRadialMenuPath::Invalid();
    const MVRadialLayout layout = MVRadialComputeLayout(radius, sweep, GetVisibleItemCount());
    // The items fill a band two item radii wide along the edge; all that lies inside it is the
    // centre. With radius 100 and item radius 25, distances below 50 count as the centre.
    if (d < radius - 2 * layout.itemRadius)
        return MVRadialMenuPath::Single(-1);

    MVRadialItem* nearest = nullptr;
    int nearestIndex = -1;
    LPointTemplate<float> nearestCentre;
    float best = 2147483648.0f;
    int k = 0;
    for (MVRadialItem* item = items.GetHead(); item; item = item->next) {
        if (!item->visible)
            continue;
        const LPointTemplate<float> c = MVRadialItemCenter(centre, radius, layout, startAngle, k);
        const float ex = point.x - c.x;
        const float ey = point.y - c.y;
        const float distance = std::sqrt(ex * ex + ey * ey);
        // The strict comparison lets the earlier item win when two are equally near. The index k
        // advances for visible items only, which matches GetItem.
        if (distance < best) {
            best = distance;
            nearest = item;
            nearestIndex = k;
            nearestCentre = c;
        }
        ++k;
    }
    if (!nearest)
        return MVRadialMenuPath::Empty();
    // Nested items are tested with the same start angle and full negative sweep that Draw passes
    // to them; changing one without the other would separate the picture from the pointer.
    MVRadialMenuPath path = nearest->GetPathAtPoint(point, nearestCentre, layout.itemRadius, kMVRadialItemStartAngle,
                                                    -kMVRadialFullCircle);
    // The point lies in the band but outside the nearest item, so the path ends at this menu
    // itself.
    if (!path.valid)
        return MVRadialMenuPath::Empty();
    // Each level puts its own index in front on the way back, so an empty path from a leaf becomes
    // {0} in its submenu and {2, 0} in the menu above.
    path.AddHead(nearestIndex);
    return path;
}

void MVRadialMenu::DrawBackground(LPaintContext& context, const LPointTemplate<float>& centre, float radius,
                                  float startAngle, float sweep, const MVRadialLayout& layout, int colourIndex,
                                  const MVRadialMenuPath& highlight, int depth) const
{
    const float r = layout.itemRadius;
    if (depth == 0) {
        // The band reaches exactly to the outer tangents of the first and
        // last item circles; a full ring needs no ends.
        const float inner = radius - 2 * r;
        // The angle is half of what an item circle covers as seen from the menu's centre. With
        // items at a quarter of the radius its sine is 1/3, so the band extends about 19.5 degrees
        // past each end.
        float a = 0;
        if (std::fabs(sweep + kMVRadialFullCircle) >= 1e-4f && radius - r > 0)
            a = std::asin(r / (radius - r));
        // The extension takes the sweep's sign, so it widens the band outwards whichever way the
        // items run.
        const float outward = sweep < 0 ? -a : a;
        const float from = startAngle - outward;
        const float arc = sweep + 2 * outward;
        LGraphicsPath band;
        band.AddArc(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius, RadialStartDegrees(from),
                    RadialDegrees(arc));
        // The inner arc starts where the outer one ends and runs backwards, so closing the figure
        // leaves a ring segment rather than a crossed shape.
        if (inner > 0)
            band.AddArc(centre.x - inner, centre.y - inner, 2 * inner, 2 * inner, RadialStartDegrees(from + arc),
                        -RadialDegrees(arc));
        else
            band.LineTo(centre);
        band.CloseFigure();
        LPaintSurface::FillPath(context, LGuiSolidBrush(LGuiColorAlpha{240 << 8, 240 << 8, 240 << 8, 180}), band);
        return;
    }
    const LGuiColor& colour = RadialBackground(colourIndex);
    RadialFillDisc(context, centre, radius, RadialColour(colour, highlight.valid ? 255 : 204));

    const bool expansion = highlight.IsExpansion();
    // Here n is the length of a plus arm and w half its thickness. For radius 48 the arms are 8
    // long and 2 thick, growing to 12 and 3 while the centre is pointed at.
    const float n = expansion ? radius / 4 : radius / 6;
    const float w = n / 8;
    const float cx = centre.x;
    const float cy = centre.y;
    // The corners follow the outline in order; changing the order would make the edges cross.
    const LPointTemplate<float> plus[12] = {
        {cx - w, cy - n}, {cx + w, cy - n}, {cx + w, cy - w}, {cx + n, cy - w}, {cx + n, cy + w}, {cx + w, cy + w},
        {cx + w, cy + n}, {cx - w, cy + n}, {cx - w, cy + w}, {cx - n, cy + w}, {cx - n, cy - w}, {cx - w, cy - w},
    };
    LGraphicsPath sign;
    sign.AddLines(plus, 12);
    sign.CloseFigure();
    LGuiColorAlpha ink{0, 0, 0, 255};
    // The sign takes the inverse of the disc's colour, worked out on the high byte of each
    // channel: 153, 204, 255 gives 102, 51, 0.
    if (expansion)
        ink = LGuiColorAlpha{static_cast<uint16_t>((255 - (colour.red >> 8)) << 8),
                             static_cast<uint16_t>((255 - (colour.green >> 8)) << 8),
                             static_cast<uint16_t>((255 - (colour.blue >> 8)) << 8), 255};
    LPaintSurface::FillPath(context, LGuiSolidBrush(ink), sign);
}

void MVRadialMenu::Draw(LPaintContext& context, const LMatrix<float>& matrix, int colourIndex, float scale,
                        const LPointTemplate<float>& centre, float radius, float startAngle, float sweep,
                        const MVRadialMenuPath& highlight, int depth)
{
    // Deep inside other submenus only the required items fit; anywhere
    // else every item shows again.
    const bool compact = depth >= 2 && sweep < kMVRadialFullCircle;
    int count;
    if (compact) {
        // The visible flags are updated only in the loop below, so the count must come from the
        // required items, not from flags an earlier drawing left.
        count = GetRequiredItemCount();
    } else {
        // Items hidden by an earlier compact drawing are brought back before counting, or the
        // layout would be too small for them.
        for (MVRadialItem* item = items.GetHead(); item; item = item->next)
            item->visible = true;
        count = GetVisibleItemCount();
    }
    const MVRadialLayout layout = MVRadialComputeLayout(radius, sweep, count);
    const float r = layout.itemRadius;
    LPaintSurface::TransformReset(context, matrix);
    DrawBackground(context, centre, radius, startAngle, sweep, layout, colourIndex, highlight, depth);

    const LFontAttributes font(MVGetDefaultFontName(), radius / 13.5f, LFontAttributes::kUnitContext, 0, 1.0f);
    // Symbols shrink with their circles: at an item radius of a quarter of the menu's, the scale
    // handed down is 0.625 of this one.
    const float itemScale = 2.5f * r / radius * scale;
    MVRadialItem* enlargedItem = nullptr;
    int enlargedIndex = 0;
    float enlargedAngle = 0;
    float theta = startAngle;
    int i = 0;
    for (MVRadialItem* item = items.GetHead(); item; item = item->next) {
        if (compact && item->IsOmissible()) {
            item->visible = false;
            // Skipping before the angle and the index advance means a hidden item leaves no gap on
            // the ring and uses up no number.
            continue;
        }
        // The enlarged item is only noted here and drawn after the loop, so that it lies over its
        // neighbours. Its angle and index are still used up, which keeps the others in place.
        if (depth == 0 && highlight.enlarged && highlight.StartsWith(i) && item->GetItemCount() > 0) {
            enlargedItem = item;
            enlargedIndex = i;
            enlargedAngle = theta;
        } else {
            const LPointTemplate<float> at{centre.x + (radius - r) * std::cos(theta),
                                           centre.y + (radius - r) * std::sin(theta)};
            // Only the item on the highlighted path receives the remaining path; the others get an
            // invalid one and draw plain.
            item->Draw(context, matrix, i, itemScale, at, r, kMVRadialItemStartAngle, -kMVRadialFullCircle,
                       highlight.StartsWith(i) ? highlight.Enter() : MVRadialMenuPath::Invalid(), depth + 1);
            item->visible = true;
            if (depth == 0)
                RadialDrawLabel(context, matrix, font, centre, radius, theta, i + 1);
        }
        theta += layout.step;
        ++i;
    }
    if (enlargedItem) {
        const LPointTemplate<float> at{centre.x + (radius - r) * std::cos(enlargedAngle),
                                       centre.y + (radius - r) * std::sin(enlargedAngle)};
        // The centre stays where the normal circle has it while radius and scale grow by half, so
        // the item sticks out 0.5 r past the menu's edge. Its label moves out by the same amount.
        enlargedItem->Draw(context, matrix, enlargedIndex, 2.5f * 1.5f * r / radius * scale, at, 1.5f * r,
                           kMVRadialItemStartAngle, -kMVRadialFullCircle, highlight.Enter(), depth + 1);
        enlargedItem->visible = true;
        RadialDrawLabel(context, matrix, font, centre, radius + 0.5f * r, enlargedAngle, enlargedIndex + 1);
    }
}
