/*
 * Adds text to graphics paths and checks the glyph outlines, decoration bars, bounds and copies
 * that result. Small helpers build the font and format requests, find the text segment of a path
 * and split its outlines into boxed subpaths. Expected numbers come from measuring the same lines
 * directly with a platform font, so layout is checked against a second source and not against
 * stored values. The later tests cover family fallback, ownership of outlines, replacing the text
 * of a segment, and unusable text, sizes or positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGraphicsPathText.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"

namespace {

// Goes to Font in context units and to the platform font in Measure as the same number, so
// outlines and measured metrics share one scale and need no conversion.
constexpr float kSize = 20;

LFontAttributes Font(const char* family, int32_t style = 0, float size = kSize)
{
    return LFontAttributes(family, size, LFontAttributes::kUnitContext, style);
}

// Takes the alignment as a number so tests can loop over it: 0 starts lines at the anchor, 1
// centres them, 2 aligns them right. Top alignment puts the anchor at the top of the first line,
// and without wrapping or trimming lines break just at the newlines in the text.
LDrawTextFormat Aligned(int x)
{
    return LDrawTextFormat(static_cast<LAlignmentX>(x), kAlignmentYTop, kTextWrappingNone,
                           kTextTrimmingNone, true);
}

// The one text segment of a path.
const LGraphicsPathSegment* TextSegment(const LGraphicsPath& path)
{
    // Stops at the first text segment, so a second string added to the same path would go
    // unnoticed here.
    for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next)
        if (s->GetKind() == LGraphicsPathSegment::kText)
            return s;
    return nullptr;
}

// Borrowed pointers: the segment keeps the outlines, so tests neither delete them nor use them
// after the path is gone or its text is replaced. Null means there is no such outline.
struct Outlines {
    const LCGPath* glyphs = nullptr;
    const LCGPath* decorations = nullptr;
};

// Leaves both pointers null when the path has no text segment, so a caller can't tell that from a
// text without outlines.
Outlines Of(const LGraphicsPath& path)
{
    Outlines o;
    const LGraphicsPathSegment* s = TextSegment(path);
    if (s)
        s->GetTextOutlines(o.glyphs, o.decorations);
    return o;
}

// The box starts inverted, with infinities the wrong way round, so the first point included sets
// all four sides. The y of the opening move is kept apart, as it tells which text line a contour
// belongs to.
struct Subpath {
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    float startY = 0;
    bool closed = false;
};

// The subpaths of an outline with the box of their points.
std::vector<Subpath> Subpaths(const LCGPath* path)
{
    std::vector<Subpath> out;
    if (!path)
        return out;
    const LPointTemplate<float>* p = path->GetPoints();
    // Extends the newest subpath, so a move must have come first: with an empty list there is no
    // last element to extend.
    auto include = [&](const LPointTemplate<float>& q) {
        Subpath& s = out.back();
        s.left = std::min(s.left, q.x);
        s.right = std::max(s.right, q.x);
        s.top = std::min(s.top, q.y);
        s.bottom = std::max(s.bottom, q.y);
    };
    // The points lie in one array without gaps, so p must advance by exactly what a verb uses: one
    // for a move or line, three for a curve, none for a close. A wrong step would shift the points
    // of all later verbs.
    for (uint64_t i = 0; i < path->GetVerbCount(); ++i) {
        switch (path->GetVerb(i)) {
        case LCGPath::kMove:
            out.emplace_back();
            out.back().startY = p->y;
            include(*p++);
            break;
        case LCGPath::kLine: include(*p++); break;
        case LCGPath::kCurve:
            // Control points are included along with the end point, so the box of a curved contour
            // can be larger than the curve itself.
            for (int k = 0; k < 3; ++k)
                include(*p++);
            break;
        case LCGPath::kClose: out.back().closed = true; break;
        }
    }
    return out;
}

struct Metrics {
    double ascent, lineHeight;
    std::vector<double> widths;  // typographic width of each line
};

// Measures the lines one by one in a platform font of kSize. The result holds plain numbers, so
// the font can be released before returning.
Metrics Measure(const char* family, const std::vector<const char*>& lines)
{
    PFont* font = PFontCreateWithFamily(family, kSize, 0, false, 0);
    Metrics m{PFontGetAscent(font), PFontGetLineHeight(font), {}};
    for (const char* line : lines)
        m.widths.push_back(PTextMeasureLine(font, line, std::strlen(line)).width);
    PFontRelease(font);
    return m;
}

TEST(LGraphicsPathTextTest, AddStringMakesAClosedFigureOfItsOwn)
{
    LGraphicsPath path;
    // Leaves a figure open before the text is added, so the test shows that the string doesn't
    // continue that figure and leaves none open behind it.
    path.LineTo(1, 1);
    path.AddString("Coda", Font("DejaVu Sans"), Aligned(0), {5, 10});
    EXPECT_FALSE(path.IsFigureOpen());
    std::vector<int> kinds;
    for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next)
        kinds.push_back(s->GetKind());
    // Compares the whole list, so an extra, missing or reordered segment fails too.
    EXPECT_EQ(kinds, (std::vector<int>{0, 0, 20, 128}));
    const auto* text = dynamic_cast<const LGraphicsPathTextSegment*>(TextSegment(path));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), "Coda");
    EXPECT_STREQ(text->GetFont().GetFamily(), "DejaVu Sans");
    // The anchor is the segment's single point and is stored just as it was passed; the outlines
    // are not among the segment's points.
    ASSERT_EQ(text->GetPointCount(), 1u);
    EXPECT_EQ(text->GetPoints()[0].x, 5);
    EXPECT_EQ(text->GetPoints()[0].y, 10);
}

// Lines of one repeated glyph stack by the line height and start at the
// anchor, centred on or right-aligned to the widest line.
TEST(LGraphicsPathTextTest, ThreeLinesAlignOnTheWidestLine)
{
    // The widest line stands in the middle, so the lines before and after it both have to be
    // shifted. Repeating one letter gives all lines the same glyph top and the same space before
    // the first glyph, which makes their positions directly comparable.
    const std::vector<const char*> lines{"HH", "HHHHHH", "HHH"};
    const Metrics m = Measure("DejaVu Sans", lines);
    const double widest = m.widths[1];
    const LPointTemplate<float> anchor{7, 11};
    // Filled in the pass for alignment 0 and read by the later passes, so the loop must begin with
    // 0.
    std::vector<std::vector<float>> lineLeft(3);
    for (int alignment = 0; alignment < 3; ++alignment) {
        SCOPED_TRACE(alignment);
        LGraphicsPath path;
        path.AddString("HH\nHHHHHH\nHHH", Font("DejaVu Sans"), Aligned(alignment), anchor);
        const std::vector<Subpath> glyphs = Subpaths(Of(path).glyphs);
        // 2 + 6 + 3 letters make 11 contours; the newlines add none.
        ASSERT_EQ(glyphs.size(), 11u);  // one closed contour per H
        std::vector<float> left(3, INFINITY), top(3, INFINITY);
        for (const Subpath& g : glyphs) {
            EXPECT_TRUE(g.closed);
            const int line = static_cast<int>((g.startY - anchor.y) / m.lineHeight);
            ASSERT_GE(line, 0);
            ASSERT_LT(line, 3);
            left[line] = std::min(left[line], g.left);
            top[line] = std::min(top[line], g.top);
        }
        EXPECT_NEAR(top[1] - top[0], m.lineHeight, 1e-3);
        EXPECT_NEAR(top[2] - top[1], m.lineHeight, 1e-3);
        // The first glyph's top lies below the anchor, above the baseline.
        EXPECT_GT(top[0], anchor.y);
        EXPECT_LT(top[0], anchor.y + m.ascent);
        for (int i = 0; i < 3; ++i) {
            // Centring moves a line by half of what it lacks to the widest one, right alignment by
            // all of it. If one H is w wide, the first line lacks 6w - 2w = 4w and moves by 2w or
            // 4w, while the widest line lacks nothing.
            const double shift = alignment == 0 ? 0 : (widest - m.widths[i]) * (alignment == 1 ? 0.5 : 1.0);
            if (alignment == 0)
                lineLeft[i].push_back(left[i]);
            else
                EXPECT_NEAR(left[i] - lineLeft[i][0], shift, 1e-3) << "line " << i;
        }
        // The widest line starts at the anchor whatever the alignment.
        EXPECT_NEAR(left[1], lineLeft[1][0], 1e-3);
        // The ink of an H begins a little beside the pen position, so the left edge is allowed to
        // be up to 2 units from the anchor.
        EXPECT_NEAR(lineLeft[1][0], anchor.x, 0.1 * kSize);
    }
}

// Recognises the bars by position alone, since an outline doesn't say which decoration a subpath
// belongs to. Two lines of different widths show that bars are made per line and fit their own
// line.
TEST(LGraphicsPathTextTest, UnderlineAndStrikeOutBars)
{
    const std::vector<const char*> lines{"Fine", "al Coda"};
    const Metrics m = Measure("Liberation Serif", lines);
    const LPointTemplate<float> anchor{3, 4};
    struct Case {
        int32_t style;
        int underlines, strikes;
    };
    // The bold case expects no bars, so the widths measured in the regular face are never compared
    // with bold text.
    for (const Case c : {Case{0, 0, 0}, Case{LFontAttributes::kBold, 0, 0},
                         Case{LFontAttributes::kUnderline, 1, 0}, Case{LFontAttributes::kStrikeOut, 0, 1},
                         Case{LFontAttributes::kUnderline | LFontAttributes::kStrikeOut, 1, 1}}) {
        SCOPED_TRACE(c.style);
        LGraphicsPath path;
        path.AddString("Fine\nal Coda", Font("Liberation Serif", c.style), Aligned(0), anchor);
        const Outlines o = Of(path);
        ASSERT_NE(o.glyphs, nullptr);
        const std::vector<Subpath> bars = Subpaths(o.decorations);
        // One bar per line and decoration: with both styles on, two lines give 2 * (1 + 1) = 4
        // bars. Without a style the count is 0 whether the outline is null or empty, as Subpaths
        // accepts null.
        ASSERT_EQ(bars.size(), static_cast<size_t>(2 * (c.underlines + c.strikes)));
        int underlines = 0, strikes = 0;
        for (const Subpath& b : bars) {
            EXPECT_TRUE(b.closed);
            const int line = static_cast<int>((b.top - anchor.y) / m.lineHeight);
            ASSERT_GE(line, 0);
            ASSERT_LT(line, 2);
            const double top = anchor.y + line * m.lineHeight;
            const double baseline = top + m.ascent;
            EXPECT_NEAR(b.left, anchor.x, 1e-3);
            // A bar covers the typographic width from the anchor on, not the ink, so the space
            // inside the second line is covered and no side bearing is left out.
            EXPECT_NEAR(b.right - b.left, m.widths[static_cast<size_t>(line)], 1e-3);
            EXPECT_GT(b.bottom - b.top, 0.02 * kSize);  // a visible thickness
            EXPECT_LT(b.bottom - b.top, 0.2 * kSize);
            // y grows downwards, so a bar that starts at or below the baseline is an underline and
            // one above it a strike-out. An underline must still end inside its own line's height.
            if (b.top >= baseline) {
                ++underlines;
                EXPECT_LT(b.bottom, top + m.lineHeight);
            } else {
                ++strikes;
                EXPECT_GT(b.top, top + 0.5 * m.ascent);  // through the letters' middle
            }
        }
        // Counting the kinds apart catches what the total can't, such as two underlines on a line
        // in place of one bar of each kind.
        EXPECT_EQ(underlines, 2 * c.underlines);
        EXPECT_EQ(strikes, 2 * c.strikes);
    }
}

TEST(LGraphicsPathTextTest, MissingFamilyFallsBackToTheDefaultFont)
{
    LGraphicsPath missing, fallback, other;
    missing.AddString("Allegro", Font("No Such Family"), Aligned(0), {0, 0});
    fallback.AddString("Allegro", Font(""), Aligned(0), {0, 0});
    // A control: if all families gave the same outlines, the comparison of the other two would
    // pass without proving anything.
    other.AddString("Allegro", Font("Liberation Mono"), Aligned(0), {0, 0});
    const LCGPath* a = Of(missing).glyphs;
    const LCGPath* b = Of(fallback).glyphs;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Has to be an ASSERT, because the loop indexes both point arrays with the count of the first.
    ASSERT_EQ(a->GetPointCount(), b->GetPointCount());
    for (uint64_t i = 0; i < a->GetPointCount(); ++i) {
        EXPECT_EQ(a->GetPoints()[i].x, b->GetPoints()[i].x);
        EXPECT_EQ(a->GetPoints()[i].y, b->GetPoints()[i].y);
    }
    // Another family really gives other outlines.
    EXPECT_NE(Of(other).glyphs->GetPointCount(), a->GetPointCount());
}

TEST(LGraphicsPathTextTest, BoundsHoldTheTextAndFollowTheTextTransform)
{
    const LPointTemplate<float> anchor{5, 10};
    LGraphicsPath path;
    path.AddString("Tutti", Font("DejaVu Sans", LFontAttributes::kUnderline), Aligned(0), anchor);
    LBoundingBox2T<float> glyphs, bars;
    ASSERT_TRUE(Of(path).glyphs->GetBoundingBox(glyphs));
    ASSERT_TRUE(Of(path).decorations->GetBoundingBox(bars));
    // The anchor (the figure's move), the glyphs and the bar, and below them
    // once more the room between the anchor and the glyphs' top.
    const LBoundingBox2T<float> expected{std::min(anchor.x, std::min(glyphs.left, bars.left)), anchor.y,
                                         std::max(glyphs.right, bars.right),
                                         std::max(glyphs.bottom + (glyphs.top - anchor.y), bars.bottom)};
    // If the glyphs reached from y 14 to 29 with the anchor at 10 and the bar ended at 31, the
    // bottom would be max(29 + 4, 31) = 33. The fast bounds must give the very same box.
    EXPECT_EQ(path.GetBounds(), expected);
    EXPECT_EQ(path.GetBoundsFast(), expected);

    // Translating moves the text transform, not the anchor; the outlines
    // are the same.
    path.Translate(100, 50);
    // Code that reads the point of a moved text still gets the original anchor; the bounds below
    // do include the translation.
    EXPECT_EQ(TextSegment(path)->GetPoints()[0].x, anchor.x);
    const LBoundingBox2T<float> moved = path.GetBounds();
    EXPECT_NEAR(moved.left, expected.left + 100, 1e-3);
    EXPECT_NEAR(moved.top, anchor.y + 50, 1e-3);
    EXPECT_NEAR(moved.right, expected.right + 100, 1e-3);

    // A text at y 0 gets no extra room.
    LGraphicsPath atZero;
    // No underline here, so nothing but the glyphs can set the bottom edge.
    atZero.AddString("Tutti", Font("DejaVu Sans"), Aligned(0), {0, 0});
    LBoundingBox2T<float> g;
    ASSERT_TRUE(Of(atZero).glyphs->GetBoundingBox(g));
    EXPECT_EQ(atZero.GetBounds().bottom, g.bottom);
}

TEST(LGraphicsPathTextTest, CopiesCarryTheTextButNotTheOutlines)
{
    auto original = std::make_unique<LGraphicsPath>();
    original->AddString("Presto", Font("DejaVu Serif", LFontAttributes::kItalic), Aligned(2), {1, 2});
    const LBoundingBox2T<float> bounds = original->GetBounds();  // makes the outlines

    LGraphicsPath copy(*original);
    LGraphicsPath appended;
    // Puts a line in front, so the text isn't at the start of the list when the other path is
    // appended.
    appended.AddLine(0, 0, 1, 1);
    appended.AddPath(*original, false);
    original.reset();  // the copies own everything they use

    for (const LGraphicsPath* p : {&copy, &appended}) {
        const auto* text = dynamic_cast<const LGraphicsPathTextSegment*>(TextSegment(*p));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->GetText(), "Presto");
        EXPECT_EQ(text->GetFont().style, LFontAttributes::kItalic);
        EXPECT_EQ(text->GetFormat().alignmentX, kAlignmentXRight);
        EXPECT_FALSE(p->IsFigureOpen());
    }
    EXPECT_EQ(copy.GetBounds(), bounds);

    // CreateTextPaths hands out copies the caller owns.
    LCGPath* glyphs = nullptr;
    // Starts as null, so the check for no decorations holds for this undecorated text whether the
    // call writes null or leaves the pointer alone.
    LCGPath* decorations = nullptr;
    TextSegment(copy)->CreateTextPaths(glyphs, decorations);
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(decorations, nullptr);
    EXPECT_EQ(glyphs->GetPointCount(), Of(copy).glyphs->GetPointCount());
    EXPECT_NE(glyphs, Of(copy).glyphs);
    delete glyphs;
}

TEST(LGraphicsPathTextTest, SetTextReplacesTheOutlines)
{
    LGraphicsPathTextSegment segment("I", Font("DejaVu Sans"), Aligned(0), {0, 0});
    const LCGPath* glyphs = nullptr;
    const LCGPath* decorations = nullptr;
    segment.GetTextOutlines(glyphs, decorations);
    ASSERT_NE(glyphs, nullptr);
    // Keeps the number and not the pointer, as SetText replaces the outlines that glyphs refers
    // to.
    const uint64_t before = glyphs->GetPointCount();
    segment.SetText("Ritardando", Font("DejaVu Sans", LFontAttributes::kStrikeOut), Aligned(1));
    segment.GetTextOutlines(glyphs, decorations);
    ASSERT_NE(glyphs, nullptr);
    EXPECT_GT(glyphs->GetPointCount(), before);
    EXPECT_NE(decorations, nullptr);
    // Null text clears the segment. The pointers still hold the previous outlines at this point,
    // so the call after it must overwrite both with null.
    segment.SetText(nullptr, Font("DejaVu Sans"), Aligned(0));
    EXPECT_FALSE(segment.HasText());
    segment.GetTextOutlines(glyphs, decorations);
    EXPECT_EQ(glyphs, nullptr);
    EXPECT_EQ(decorations, nullptr);
}

// Text and sizes from outside never crash; each has one defined outcome.
TEST(LGraphicsPathTextTest, BadTextAndSizes)
{
    struct Case {
        const char* text;
        float size;
        float x, y;
        bool outlines;
    };
    // Empty text, bare newlines, a size of zero or NaN and a position that isn't finite give no
    // outlines. Extreme but finite sizes do give them, and their box must stay finite.
    const Case cases[] = {
        {"", kSize, 0, 0, false},
        {nullptr, kSize, 0, 0, false},
        {"\xff\xfe\xc3", kSize, 0, 0, true},  // bad bytes show replacement glyphs
        {"Lento", 0, 0, 0, false},
        {"Lento", NAN, 0, 0, false},
        {"Lento", -kSize, 0, 0, true},  // taken as its magnitude
        {"Lento", 1e9f, 0, 0, true},
        {"Lento", 1e-6f, 0, 0, true},
        {"Lento", kSize, INFINITY, 0, false},
        {"Lento", kSize, 0, NAN, false},
        {"\n\n\n", kSize, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        SCOPED_TRACE(c.size);
        LGraphicsPath path;
        path.AddString(c.text, Font("DejaVu Sans", LFontAttributes::kUnderline, c.size), Aligned(1),
                       {c.x, c.y});
        EXPECT_EQ(Of(path).glyphs != nullptr, c.outlines);
        // Asked for in the cases without outlines as well, to show that the call returns; the
        // values are checked just where there is something to enclose.
        const LBoundingBox2T<float> box = path.GetBounds();
        if (c.outlines) {
            EXPECT_TRUE(std::isfinite(box.left) && std::isfinite(box.bottom));
        }
        // Copying must neither lose outlines nor produce them for text that had none.
        LGraphicsPath copy(path);
        EXPECT_EQ(Of(copy).glyphs != nullptr, c.outlines);
    }
    LGraphicsPath negative, positive;
    negative.AddString("Lento", Font("DejaVu Sans", 0, -kSize), Aligned(0), {0, 0});
    positive.AddString("Lento", Font("DejaVu Sans", 0, kSize), Aligned(0), {0, 0});
    EXPECT_EQ(negative.GetBounds(), positive.GetBounds());
}

} // namespace
