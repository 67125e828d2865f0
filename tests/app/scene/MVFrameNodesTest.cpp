/*
 * Checks what the nodes around the music draw and where they answer hits: page sheets and numbers,
 * staff lines, braces, part names, measure numbers, layout icons and score texts. The tests put a
 * node straight on a model object, with no scene around it, after setting the model's fields by
 * hand. Nodes that keep derived data get UpdateData, UpdatePath or ComputeBounds before their
 * rectangle is checked. Drawing goes into a recording painter whose calls become text records in
 * drawing order, which are compared as strings, counted or parsed back into numbers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVFrameNodes.h"
#include "app/tools/MVOperation.h"
#include "mac/drawing/LGuiPen.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::RecordingPainter;

// Also keeps the text formats and stroke styles, which the records leave out.
struct MVFrameNodesTestPainter : RecordingPainter {
    using RecordingPainter::RecordingPainter;
    // The format is kept before the call is passed on, so formats[i] belongs to the i-th DrawText
    // record. Without the forwarding call the base class would have no record for With to find.
    void DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                  const LBoundingBox2T<float>& box) override
    {
        formats.push_back(format);
        RecordingPainter::DrawText(colour, text, format, box);
    }
    void DrawPath(const LGuiColorAlpha& colour, const LGraphicsPath& path, float width,
                  const LLineStyle* style) override
    {
        // A call without a style stores a default one instead of being skipped, so that styles
        // keeps the same indices as the DrawPath records.
        styles.push_back(style ? *style : LLineStyle());
        RecordingPainter::DrawPath(colour, path, width, style);
    }
    std::vector<LDrawTextFormat> formats;
    std::vector<LLineStyle> styles;
};

// One DrawLine record parsed back into numbers, so that coordinates can be compared with a
// tolerance and not just as text.
struct MVFrameNodesTestLine {
    std::string colour;
    float width, x1, y1, x2, y2;
};

// Keeps the drawing order, which the callers index by: the lines of the first stave come first and
// the opening line, where there is one, comes last. A record that does not yield all six fields is
// dropped, so a change in the record format shows up as a wrong line count.
std::vector<MVFrameNodesTestLine> Lines(const RecordingPainter& painter)
{
    std::vector<MVFrameNodesTestLine> out;
    for (const std::string& r : painter.With("DrawLine ")) {
        char colour[16] = {};
        MVFrameNodesTestLine line{};
        // %15s leaves room for the terminator in the 16-byte buffer; a colour such as #000000ff
        // takes nine characters.
        if (std::sscanf(r.c_str(), "DrawLine %15s w%f %f %f %f %f", colour, &line.width, &line.x1, &line.y1,
                        &line.x2, &line.y2) == 6) {
            line.colour = colour;
            out.push_back(line);
        }
    }
    return out;
}

// One bar in one system on one page, every stave shown, spacing 1 above
// the first stave and 2 above the others.
std::unique_ptr<MVScore> MakeScore(mvtest::ScoreBuilder builder)
{
    std::unique_ptr<MVScore> score = builder.Bars(1).Build();
    // Systems and pages by hand, so that the test does not depend on what
    // the layout makes of them.
    mvtest::LayOutSystems(*score, 1);
    // The page number and its visibility follow from the index, so it is set here and not left to
    // the layout.
    score->pages[0]->index = 0;
    MVSystem* system = score->systems[0];
    // Mode 0 draws no part names; tests that want them set the mode themselves.
    system->partLabelMode = 0;
    // The loop is bounded by the system's own perStaveCount, because staveSpacing and hidden are
    // arrays of the system and not of the score. With 8 mm staves the first stave starts at 1 * 8
    // = 8 mm and the second at (1 + 1 + 2) * 8 = 32 mm.
    for (uint32_t i = 0; i < system->perStaveCount; ++i) {
        system->staveSpacing[i] = i == 0 ? 1.0f : 2.0f;
        system->hidden[i] = false;
    }
    return score;
}

std::unique_ptr<MVScore> MakeScore(std::vector<mvtest::StaveSpec> staves)
{
    return MakeScore(mvtest::ScoreBuilder().Part("Piano", staves));
}

// --- Pages ------------------------------------------------------------------

struct MVFrameNodesTestPages {
    // Builds pages that point to the score without being entered in its page list, so a node has
    // just the index and the score's settings to go by. The score is declared first and the nodes
    // last: members are destroyed in reverse order, so nothing outlives what it points to.
    explicit MVFrameNodesTestPages(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            pages.push_back(std::make_unique<MVPage>(&score));
            pages.back()->index = i;
            nodes.push_back(std::make_unique<MVPageNode>(pages.back().get()));
            // The node is told its size here and does not get it from a layout; the sheet
            // rectangle and the place of the number follow from it.
            nodes.back()->SetPageSize(210, 297);
        }
    }
    MVScore score;
    std::vector<std::unique_ptr<MVPage>> pages;
    std::vector<std::unique_ptr<MVPageNode>> nodes;
};

TEST(MVFrameNodesTest, PageNumberModesOnThreePages)
{
    struct Case {
        int32_t mode;
        const char* rights;
        bool output;
        bool expected[3];
    };
    const Case cases[] = {
        {1, "", true, {true, false, true}},
        {1, "", false, {false, false, true}},
        {1, "(c) 2024", true, {false, false, true}},
        {2, "", true, {true, true, false}},
        {3, "", true, {true, true, true}},
        {3, "", false, {false, true, true}},
        {0, "", true, {false, false, false}},
    };
    for (const Case& c : cases) {
        MVFrameNodesTestPages pages(3);
        pages.score.pageNumberMode = c.mode;
        pages.score.copyrightText.SetText(c.rights);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pages.nodes[i]->IsPageNumberDraw(c.output), c.expected[i])
                << "mode " << c.mode << " rights '" << c.rights << "' output " << c.output << " page " << i;
    }
    // A node without a page has no number to show, and asking it must not crash.
    EXPECT_FALSE(MVPageNode(nullptr).IsPageNumberDraw(true));
}

TEST(MVFrameNodesTest, PageDrawsSheetAndNumberAboveTheFoot)
{
    MVFrameNodesTestPages pages(3);
    pages.score.pageNumberMode = 1;
    MVPageNode& third = *pages.nodes[2];
    // The bounding rectangle is the whole sheet at the size given to SetPageSize, before anything
    // is drawn.
    EXPECT_EQ(third.GetBoundingRect(), (LBoundingBox2T<float>{0, 0, 210, 297}));

    MVFrameNodesTestPainter print(true);
    third.EvDraw(print, LMatrix<float>());
    // The text is the index plus one, so index 2 prints "3". The box runs from the top of the
    // sheet to 12.7 above its foot, 297 - 12.7 = 284.3, and the bottom alignment checked below
    // puts the number on that edge.
    const std::vector<std::string> expected = {
        "TransformReset 1 0 0 1 0 0",
        "FillRect #ffffffff 0 0 210 297",
        "SetFont",
        "DrawText #000000ff \"3\" 0 0 210 " + RecordingPainter::Num(297 - 12.7f),
    };
    EXPECT_EQ(print.records, expected);
    ASSERT_EQ(print.formats.size(), 1u);
    EXPECT_EQ(print.formats[0].alignmentX, kAlignmentXCenter);
    EXPECT_EQ(print.formats[0].alignmentY, kAlignmentYBottom);

    // The second page has no number; an image with a transparent
    // background leaves the sheet unfilled but keeps the number.
    MVFrameNodesTestPainter second(true);
    pages.nodes[1]->EvDraw(second, LMatrix<float>());
    EXPECT_EQ(second.With("DrawText").size(), 0u);
    MVFrameNodesTestPainter transparent(true, true);
    third.EvDraw(transparent, LMatrix<float>());
    EXPECT_EQ(transparent.With("FillRect").size(), 0u);
    EXPECT_EQ(transparent.With("DrawText").size(), 1u);

    // A node without a page and a page without a score both return before the first painter call:
    // not even a TransformReset is recorded.
    MVFrameNodesTestPainter none;
    MVPageNode(nullptr).EvDraw(none, LMatrix<float>());
    MVPage orphan(nullptr);
    MVPageNode(&orphan).EvDraw(none, LMatrix<float>());
    EXPECT_TRUE(none.records.empty());
}

// --- Staff lines ------------------------------------------------------------

TEST(MVFrameNodesTest, StaffLinesOfEveryStaffType)
{
    // One kind of stave and the lines expected of it. ys holds one entry per line, and span is the
    // height that the stave adds to the running bottom. The two are separate: a one-line stave
    // draws at 0.5 but still takes up a full stave height, while six tablature lines reach down to
    // 1.25.
    struct Case {
        const char* name;
        MVStaffType type;
        uint32_t lines;
        float lineDistance;
        bool output;
        const char* colour;
        std::vector<float> ys; // in stave heights below the stave's top
        float span;
    };
    const Case cases[] = {
        {"five-line", MVStaffTypeStandard, 5, 1.0f, false, "#000000ff", {0, 0.25f, 0.5f, 0.75f, 1}, 1},
        {"one-line percussion", MVStaffTypePercussion, 1, 1.0f, false, "#000000ff", {0.5f}, 1},
        {"six-line tablature", MVStaffTypeTablature, 6, 1.0f, false, "#000000ff",
         {0, 0.25f, 0.5f, 0.75f, 1, 1.25f}, 1.25f},
        {"one-line tablature", MVStaffTypeTablature, 1, 1.5f, false, "#000000ff", {0.5f}, 1},
        {"numbered on screen", MVStaffTypeNumbered, 1, 1.0f, false, "#c8c8c8ff", {0.5f}, 1},
        {"numbered in print", MVStaffTypeNumbered, 1, 1.0f, true, "", {}, 1},
        {"no lines", MVStaffTypeStandard, 0, 1.0f, false, "", {}, 1},
        {"type out of range", static_cast<MVStaffType>(9), 3, 1.0f, false, "#000000ff", {0, 0.5f, 1}, 1},
    };
    for (const Case& c : cases) {
        // The stave under test sits below a standard one, so the running
        // bottom shows its span through the opening line.
        std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard(), mvtest::Standard()});
        // The type, count and distance are overwritten after the build, which also lets values
        // through that no stave spec would give, such as type 9.
        MVStave& stave = *score->staves[1];
        stave.staffType = c.type;
        stave.lineCount = c.lines;
        stave.lineDistance = c.lineDistance;
        const float H = score->staveHeight;
        MVSystemNode node(score->systems[0]);
        // The flag makes the painter an output one. It matters for numbered staves, whose grey
        // guide line is shown on screen and left out in print.
        MVFrameNodesTestPainter painter(c.output);
        node.EvDraw(painter, LMatrix<float>());

        const std::vector<MVFrameNodesTestLine> lines = Lines(painter);
        // Five lines of the first stave, the stave under test, the opening line.
        ASSERT_EQ(lines.size(), 5 + c.ys.size() + 1) << c.name;
        // Spacing 1, the first stave's height 1 and spacing 2 put the stave under test at 4 H,
        // which is 32 mm with 8 mm staves.
        const float top = (1 + 1 + 2) * H;
        for (size_t k = 0; k < c.ys.size(); ++k) {
            // The first five lines belong to the standard stave above, so the stave under test
            // starts at index 5.
            const MVFrameNodesTestLine& line = lines[5 + k];
            EXPECT_EQ(line.colour, c.colour) << c.name;
            EXPECT_FLOAT_EQ(line.width, 0.02f * H) << c.name;
            EXPECT_NEAR(line.y1, top + c.ys[k] * H, 1e-4) << c.name << " line " << k;
            EXPECT_EQ(line.y1, line.y2) << c.name;
            EXPECT_EQ(line.x1, 0) << c.name;
            EXPECT_EQ(line.x2, score->systems[0]->ComputeWidth()) << c.name;
        }
        // The opening line is drawn after the staves and is vertical at x = 0. It runs from the
        // top of the first stave to the bottom of the last: for six-line tablature that is from 1
        // H to (4 + 1.25) H, or from 8 to 42 mm.
        const MVFrameNodesTestLine& opening = lines.back();
        EXPECT_EQ(opening.x1, 0) << c.name;
        EXPECT_EQ(opening.x2, 0) << c.name;
        EXPECT_NEAR(opening.y1, 1 * H, 1e-4) << c.name;
        EXPECT_NEAR(opening.y2, top + c.span * H, 1e-4) << c.name;
    }
}

TEST(MVFrameNodesTest, CorruptLineCountsDrawABoundedNumberOfLines)
{
    // 13 is the first count above the limit of 12, and 0xFFFFFFFF the largest that the field can
    // hold. With a single stave there is no opening line, so the 12 records are all staff lines.
    for (uint32_t lines : {13u, 1000u, 0xFFFFFFFFu}) {
        for (MVStaffType type : {MVStaffTypeStandard, MVStaffTypeTablature, MVStaffTypePercussion}) {
            std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
            score->staves[0]->staffType = type;
            score->staves[0]->lineCount = lines;
            MVSystemNode node(score->systems[0]);
            MVFrameNodesTestPainter painter;
            node.EvDraw(painter, LMatrix<float>());
            EXPECT_EQ(Lines(painter).size(), 12u) << lines << " lines, type " << type;
        }
    }
}

// The lines of the first stave and the opening line use the system width.
// Needs the layout's MVSystem::ComputeWidth: fails until that is merged.
TEST(MVFrameNodesTest, AfterLayoutMergeStaffLinesSpanTheSystemWidth)
{
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
    MVSystem& system = *score->systems[0];
    // Both offsets, the brace indent and the label indent are taken from the page width. Label
    // mode 0 contributes nothing, so the lines are pageWidth - 26.25 long.
    system.leftOffset = 14;
    system.rightOffset = 12;
    system.partLabelMode = 0;
    score->braceIndent = 0.25f;
    MVSystemNode node(&system);
    MVFrameNodesTestPainter painter;
    node.EvDraw(painter, LMatrix<float>());
    const std::vector<MVFrameNodesTestLine> lines = Lines(painter);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_FLOAT_EQ(lines[0].x2, score->pageWidth - (14 + 0 + 0.25f + 12));
}

TEST(MVFrameNodesTest, ShortPerStaveArraysDrawOnlyTheStavesTheyCover)
{
    std::unique_ptr<MVScore> score =
        MakeScore(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard(), mvtest::Standard()}));
    // The score has three staves but this system has room for one, so reading staveSpacing or
    // hidden at index 1 would leave the arrays. The node has to stop at the system's count and not
    // at the score's.
    MVSystem shortSystem(score.get(), 1);
    shortSystem.page = score->pages[0];
    shortSystem.staveSpacing[0] = 1;
    shortSystem.hidden[0] = false;
    MVSystemNode node(&shortSystem);
    MVFrameNodesTestPainter painter;
    node.EvDraw(painter, LMatrix<float>());
    // One stave: no opening line and no brace.
    EXPECT_EQ(Lines(painter).size(), 5u);
    EXPECT_EQ(painter.With("FillPath").size(), 0u);
    // The bottom is one line width (0.02 stave heights) plus the spacing and the one stave: 0.16 +
    // 16 = 16.16 mm. The two staves that are not covered add nothing.
    const float bottom = node.ComputeBounds();
    EXPECT_FLOAT_EQ(bottom, 0.02f * 8 + (1 + 1) * 8);

    // With no entry at all the transform is still set, but no stave, line or brace follows.
    MVSystem empty(score.get(), 0);
    empty.page = score->pages[0];
    MVSystemNode emptyNode(&empty);
    MVFrameNodesTestPainter nothing;
    emptyNode.EvDraw(nothing, LMatrix<float>());
    EXPECT_EQ(nothing.records.size(), 1u); // the reset only
}

// --- Opening line, braces, part names ----------------------------------------

TEST(MVFrameNodesTest, BracesAndOpeningLineFollowTheShownStaves)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    std::unique_ptr<MVScore> score = MakeScore(mvtest::ScoreBuilder()
                                                   .Part("Flute", {mvtest::Standard()})
                                                   .Part("Piano", {mvtest::Standard(), mvtest::Standard()}));
    MVSystem& system = *score->systems[0];
    const float H = score->staveHeight;
    {
        MVSystemNode node(&system);
        MVFrameNodesTestPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        // The piano's brace runs from its top (1 + 1 + 2) to its bottom
        // (+ 1 + 2 + 1), one stave height wide.
        const std::vector<std::string> fills = painter.With("FillPath #000000ff");
        ASSERT_EQ(fills.size(), 1u);
        const std::vector<std::string> resets = painter.With("TransformReset");
        // The first reset places the system and the second one the brace. A brace shape of unit
        // size is stretched to one stave height across and four down, starting at 4 H: with 8 mm
        // staves the record reads 8 0 0 32 0 32.
        ASSERT_EQ(resets.size(), 2u);
        EXPECT_EQ(resets[1], "TransformReset " + RecordingPainter::Nums({H, 0, 0, 4 * H, 0, 4 * H}));
        EXPECT_EQ(Lines(painter).size(), 16u); // three staves and the opening line
    }
    // With the piano's lower stave hidden in the system there is no brace.
    system.hidden[2] = true;
    {
        MVSystemNode node(&system);
        MVFrameNodesTestPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        EXPECT_EQ(painter.With("FillPath").size(), 0u);
        // Two staves of five lines and the opening line: 11.
        EXPECT_EQ(Lines(painter).size(), 11u);
    }
    // One drawn stave: no opening line.
    system.hidden[1] = true;
    {
        MVSystemNode node(&system);
        MVFrameNodesTestPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        // Both staves of the piano are now hidden and the flute is left with its five lines.
        EXPECT_EQ(Lines(painter).size(), 5u);
    }
}

TEST(MVFrameNodesTest, PartNamesByNameMode)
{
    struct Case {
        int32_t mode;
        const char* name;
        const char* abbreviation;
        const char* shown; // null: no text
    };
    // Mode 1 shows the full name and mode 2 the short one. An empty short name falls back to the
    // full name, but an empty full name suppresses the text even when there is an abbreviation.
    const Case cases[] = {
        {0, "Flute", "Fl.", nullptr},
        {1, "Flute", "Fl.", "Flute"},
        {2, "Flute", "Fl.", "Fl."},
        {2, "Flute", "", "Flute"},
        {2, "", "Fl.", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
        MVPart& part = *score->parts.GetHead();
        part.name = c.name;
        part.shortName = c.abbreviation;
        // The two indents differ, so a node that used the wrong one for its mode would give
        // another box.
        score->fullLabelIndent = 40;
        score->shortLabelIndent = 30;
        score->braceIndent = 0.25f;
        MVSystem& system = *score->systems[0];
        system.partLabelMode = c.mode;
        MVSystemNode node(&system);
        MVFrameNodesTestPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        const std::vector<std::string> texts = painter.With("DrawText");
        if (!c.shown) {
            EXPECT_TRUE(texts.empty()) << c.mode << " '" << c.name << "'";
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.mode;
        // Indents in millimetres, drawn in stave heights (8 mm).
        const float w = c.mode == 2 ? 30.0f : 40.0f;
        // The box lies left of the system and level with the first stave, from 1 to 2 stave
        // heights. For mode 1 it runs from -40.25 / 8 = -5.03125 to about -0.35 / 8 = -0.04375.
        // The right edge is written out in full because the records are compared as text, and a
        // shortened sum could round differently.
        EXPECT_EQ(texts[0], std::string("DrawText #000000ff \"") + c.shown + "\" " +
                                RecordingPainter::Nums({-(0.25f + w) / 8, 1, ((w - 0.1f) - (0.25f + w)) / 8, 2}));
        EXPECT_EQ(painter.With("TransformReset").back(), "TransformReset 8 0 0 8 0 0");
        EXPECT_EQ(painter.formats[0].alignmentX, kAlignmentXRight);
        EXPECT_EQ(painter.formats[0].alignmentY, kAlignmentYCenter);
        EXPECT_EQ(painter.formats[0].trimming, kTextTrimmingCharacter);
    }
}

TEST(MVFrameNodesTest, LongPartNamesAreTrimmed)
{
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
    score->parts.GetHead()->name = "Contrabass clarinet in B flat";
    // A 2 mm indent is far too narrow for this name, so the text has to be cut.
    score->fullLabelIndent = 2;
    score->systems[0]->partLabelMode = 1;
    MVSystemNode node(score->systems[0]);
    MVFrameNodesTestPainter painter;
    node.EvDraw(painter, LMatrix<float>());
    const std::vector<std::string> texts = painter.With("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("Contrabass clarinet in B flat"), std::string::npos) << texts[0];
    // The closing quote is part of the pattern, so the dots must stand at the very end of the
    // recorded text.
    EXPECT_NE(texts[0].find("...\""), std::string::npos) << texts[0];
}

// --- System bounds ----------------------------------------------------------

// Reads MVSystem::ComputeLeft and GetTopStaveSpacing from the layout: the
// top edge fails until the layout is merged.
TEST(MVFrameNodesTest, AfterLayoutMergeSystemBoundsMakeRoomForMeasureNumbers)
{
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard(), mvtest::Tablature(6)});
    MVSystem& system = *score->systems[0];
    // A spacing this small leaves too little room above the first stave for a measure number, so
    // the top edge has to move up.
    system.staveSpacing[0] = 0.2f;
    score->measureNumberMode = 1;
    const float u = score->staveHeight;
    MVSystemNode node(&system);
    const float bottom = node.ComputeBounds();
    const float tab = score->staves[1]->GetStaveHeight();
    // Sum of one line width, the first stave with its 0.2 spacing, and the tablature with its
    // spacing of 2. The tablature's own height is read from the stave because it is not the
    // standard 1.
    EXPECT_FLOAT_EQ(bottom, 0.02f * u + (1 + 0.2f) * u + (tab + 2) * u);
    const LBoundingBox2T<float> rect = node.GetBoundingRect();
    const float left = system.ComputeLeft();
    EXPECT_FLOAT_EQ(rect.left, -left);
    EXPECT_FLOAT_EQ(rect.right, score->pageWidth - left);
    EXPECT_FLOAT_EQ(rect.bottom, bottom);
    // With measure numbers on, the top lies 0.32 stave heights above the origin; with them off
    // just the line width of 0.02 remains, as checked next.
    EXPECT_FLOAT_EQ(rect.top, -0.32f * u);

    score->measureNumberMode = 0;
    // The rectangle is the one stored by the last ComputeBounds, so the call is repeated after the
    // mode changes.
    node.ComputeBounds();
    EXPECT_FLOAT_EQ(node.GetBoundingRect().top, -0.02f * u);

    MVSystemNode orphan(nullptr);
    EXPECT_EQ(orphan.ComputeBounds(), 0);
    EXPECT_EQ(orphan.GetBoundingRect(), (LBoundingBox2T<float>{}));
}

// --- Measure numbers ----------------------------------------------------------

TEST(MVFrameNodesTest, MeasureNumberTextAndHits)
{
    std::unique_ptr<MVScore> score = mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(2).Build();
    mvtest::LayOutSystems(*score, 2);
    score->pages[0]->index = 0;
    MVBar& first = *score->bars[0];
    MVBar& second = *score->bars[1];
    // Two digits, and a number unlike the bar's position, show that the text comes from the model
    // field and that the width follows it.
    second.measureNumber = 12;

    // Before UpdateData the node has its default font and a scale of 8, and its rectangle is still
    // empty.
    MVMeasureNumberNode fresh(&first);
    EXPECT_STREQ(fresh.GetFont().GetFamily(), MVGetDefaultFontName());
    EXPECT_FLOAT_EQ(fresh.GetFont().size, 3.528f);
    EXPECT_EQ(fresh.GetFont().sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_EQ(fresh.GetScale(), 8.0f);
    EXPECT_EQ(fresh.GetBoundingRect(), (LBoundingBox2T<float>{}));
    EXPECT_EQ(fresh.GetPickableType(), kMVPickableTypeMeasureNumber);
    EXPECT_TRUE(fresh.CanSelect());
    EXPECT_EQ(MVNodeClickOperation(fresh), nullptr);
    // No text rectangle yet: nothing to hit.
    EXPECT_EQ(fresh.IntersectPoint(0, 0, LMatrix<float>()), nullptr);

    // Changed from the default 8 so that the scale of 6 expected below can only come from
    // UpdateData reading the score.
    score->staveHeight = 6;
    for (MVBar* bar : {&first, &second}) {
        MVMeasureNumberNode node(bar);
        node.UpdateData();
        const char* text = bar == &first ? "1" : "12";
        const MVStringSize size = MVMeasureStringFloat(text, score->measureNumberFont, true, true);
        EXPECT_EQ(node.GetScale(), 6.0f);
        // The text is measured in the font's unit and multiplied by the stave height; the width
        // gets an extra 0.1 that is not scaled.
        EXPECT_EQ(node.GetBoundingRect(), (LBoundingBox2T<float>{0, 0, size.width * 6 + 0.1f, size.height * 6}));

        node.SetState(kMVPickableStateSelected);
        MVFrameNodesTestPainter painter;
        LMatrix<float> matrix;
        // The offset must show up both in the drawing transform and in the hit test, which takes
        // its point in the coordinates of the page.
        matrix.Translate(10, 20);
        node.EvDraw(painter, matrix);
        // A transform, a call that this test leaves unchecked, and the text.
        ASSERT_EQ(painter.records.size(), 3u);
        EXPECT_EQ(painter.records[0], "TransformReset 6 0 0 6 10 20");
        // Drawn under the scale, so the box is in the font's unit.
        EXPECT_EQ(painter.records[2], std::string("DrawText #0078ffff \"") + text + "\" " +
                                          RecordingPainter::Nums({0, 0, (size.width * 6 + 0.1f) / 6, size.height * 6 / 6}));

        // Edges hit; just outside does not.
        const LBoundingBox2T<float> r = node.GetBoundingRect();
        EXPECT_EQ(node.IntersectPoint(10 + r.right, 20 + r.bottom, matrix), &node);
        EXPECT_EQ(node.IntersectPoint(10, 20, matrix), &node);
        EXPECT_EQ(node.IntersectPoint(10 + r.right + 0.01f, 20, matrix), nullptr);
    }

    MVMeasureNumberNode orphan(nullptr);
    orphan.UpdateData();
    MVFrameNodesTestPainter painter;
    orphan.EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
}

// Sizes are kept per number and font: a font change, a number past the
// kept range or below zero is measured afresh, never read from an old entry.
TEST(MVFrameNodesTest, MeasureNumberSizeFollowsFontAndNumber)
{
    std::unique_ptr<MVScore> score = mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(1).Build();
    mvtest::LayOutSystems(*score, 1);
    MVBar& bar = *score->bars[0];
    const LFontAttributes base = score->measureNumberFont;
    // Three times the size and, below, a bold style at the same size: a kept entry must be told
    // apart by more than the number alone, and by more than the size.
    LFontAttributes large = base;
    large.size = base.size * 3;
    LFontAttributes bold = base;
    bold.style = LFontAttributes::kBold;
    struct Case {
        int32_t number;
        const char* text;
        const LFontAttributes* font;
    };
    // The order does the work. 12 goes from base to large and back, so an entry left by the other
    // font would be caught both ways; 7 is first measured large, and 1111 first in bold. 3000000
    // and -5 fall outside the kept range and must not be used as an index.
    const Case cases[] = {
        {12, "12", &base}, {12, "12", &large}, {12, "12", &base},          {1111, "1111", &bold},
        {7, "7", &large},  {7, "7", &base},    {3000000, "3000000", &base}, {-5, "-5", &base},
        {1111, "1111", &base},
    };
    for (const Case& c : cases) {
        bar.measureNumber = c.number;
        score->measureNumberFont = *c.font;
        MVMeasureNumberNode node(&bar);
        node.UpdateData();
        // The expected size is measured directly and does not pass through the node or the sizes
        // it keeps.
        const MVStringSize size = MVMeasureStringFloat(c.text, *c.font, true, true);
        const float u = score->staveHeight;
        EXPECT_EQ(node.GetBoundingRect(), (LBoundingBox2T<float>{0, 0, size.width * u + 0.1f, size.height * u}))
            << c.text << " at " << c.font->size;
    }
    // The sizes differ, so a stale entry would have shown.
    EXPECT_NE(MVMeasureStringFloat("12", base, true, true).width, MVMeasureStringFloat("12", large, true, true).width);
}

// --- Layout control -----------------------------------------------------------

TEST(MVFrameNodesTest, LayoutControlIconOnScreenOnly)
{
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
    MVBar& bar = *score->bars[0];
    const float u = score->staveHeight;
    const float t = score->systems[0]->GetTopStaveSpacing();

    // 0 to 3 and the unlisted 99 must all give a framed icon of the same size, so the hit area
    // does not depend on the kind.
    for (int32_t kind : {0, 1, 2, 3, 99}) {
        bar.layoutBreak = kind;
        MVLayoutControlNode node(&bar);
        EXPECT_TRUE(node.GetPath().IsEmpty());
        node.UpdatePath();
        // Every icon is the framed 3 mm square.
        const LBoundingBox2T<float> box = node.GetBoundingRect();
        // The 0.15 is half of the 0.3 pen width, which the box adds on each side of the 3 mm
        // square.
        EXPECT_NEAR(box.left, 2 - 0.15f, 1e-5) << kind;
        EXPECT_NEAR(box.right, 5 + 0.15f, 1e-5) << kind;
        // The icon starts 1.5 stave heights above the first stave. If t were 1 with 8 mm staves,
        // the square would start at -4 and the box at -4.15.
        EXPECT_NEAR(box.top, (t - 1.5f) * u - 0.15f, 1e-4) << kind;
        EXPECT_NEAR(box.bottom, (t - 1.5f) * u + 3 + 0.15f, 1e-4) << kind;
    }

    // The loop left layoutBreak at 99, so the checks from here on run on a kind outside the listed
    // ones.
    MVLayoutControlNode node(&bar);
    node.UpdatePath();
    EXPECT_EQ(node.GetPickableType(), kMVPickableTypeLayoutControl);
    EXPECT_TRUE(node.CanSelect());
    {
        // The node hands out the deletion of its object.
        std::unique_ptr<MVOperation> deletion(MVNodeDeleteOperation(node));
        ASSERT_NE(deletion, nullptr);
        EXPECT_EQ(deletion->GetOperationType(), kMVOperationDeleteBarLayoutControl);
    }

    MVFrameNodesTestPainter print(true);
    node.EvDraw(print, LMatrix<float>());
    EXPECT_TRUE(print.records.empty());

    node.SetState(kMVPickableStateSelected);
    MVFrameNodesTestPainter screen;
    node.EvDraw(screen, LMatrix<float>());
    const std::vector<std::string> paths = screen.With("DrawPath");
    ASSERT_EQ(paths.size(), 1u);
    // rfind from position 0 tests for a prefix; the path data after it is left open. The colour is
    // the selection blue 0, 135, 255 (0x87 is 135) at about half opacity.
    EXPECT_EQ(paths[0].rfind("DrawPath #0087ff7f w0.3 styled ", 0), 0u) << paths[0];
    const LLineStyle& style = screen.styles[0];
    EXPECT_EQ(style.cap, LLineStyle::kCapRound);
    EXPECT_EQ(style.cap2, LLineStyle::kCapRound);
    EXPECT_EQ(style.dashCap, 0);
    EXPECT_EQ(style.lineJoin, LLineStyle::kJoinRound);
    EXPECT_EQ(style.dashStyle, LLineStyle::kDashSolid);
    EXPECT_EQ(style.GetCustomDashCount(), 0u);
    EXPECT_EQ(style.miterLimit, 10.0f);
    EXPECT_EQ(style.dashOffset, 0.0f);

    // Hits on the grown rectangle, edges included.
    const LBoundingBox2T<float> box = node.GetBoundingRect();
    EXPECT_EQ(node.IntersectPoint(box.left, box.top, LMatrix<float>()), &node);
    EXPECT_EQ(node.IntersectPoint(box.right, box.bottom, LMatrix<float>()), &node);
    EXPECT_EQ(node.IntersectPoint(box.right + 0.01f, box.bottom, LMatrix<float>()), nullptr);

    // Without a bar UpdatePath leaves the path empty.
    MVLayoutControlNode orphan(nullptr);
    orphan.UpdatePath();
    EXPECT_TRUE(orphan.GetPath().IsEmpty());
}

TEST(MVFrameNodesTest, LayoutControlStateColours)
{
    // The colour depends on the state alone, so the node needs no bar.
    MVLayoutControlNode node(nullptr);
    const struct {
        MVPickableState state;
        unsigned r, g, b;
    } cases[] = {
        {kMVPickableStateSelected, 0, 135, 255},
        {kMVPickableStateFocused, 255, 155, 0},
        {kMVPickableStateNormal, 0, 0, 0},
        {static_cast<MVPickableState>(7), 0, 0, 0},
    };
    for (const auto& c : cases) {
        const LGuiColor colour = node.GetStateColor(c.state);
        // Channels are 16 bits wide with the 8-bit value in the high byte, so the shift gives the
        // usual 0 to 255. The undefined state 7 falls back to black like the normal one.
        EXPECT_EQ(colour.red >> 8, c.r);
        EXPECT_EQ(colour.green >> 8, c.g);
        EXPECT_EQ(colour.blue >> 8, c.b);
    }
}

// --- Score texts ----------------------------------------------------------------

TEST(MVFrameNodesTest, ScoreTextAlignmentColourAndHits)
{
    MVScore score;
    const struct {
        MVText* text;
        LAlignmentX alignment;
    } cases[] = {
        {&score.title, kAlignmentXCenter},
        {&score.composerText, kAlignmentXRight},
        {&score.lyricistText, kAlignmentXLeft},
        {&score.copyrightText, kAlignmentXCenter},
    };
    // The four texts are members of the score, and the alignment follows from which of them the
    // node shows; nothing here sets it.
    for (const auto& c : cases) {
        c.text->SetText("Words");
        // The high bytes 12, 34 and 56 reappear in the record as #123456ff. Three different
        // channels would also reveal a swap.
        c.text->color = LGuiColor{0x1200, 0x3400, 0x5600};
        MVTextNode node(c.text);
        node.SetTextRect({10, 20, 110, 30});
        MVFrameNodesTestPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        ASSERT_EQ(painter.formats.size(), 1u) << c.text->type;
        EXPECT_EQ(painter.formats[0].alignmentX, c.alignment) << c.text->type;
        EXPECT_EQ(painter.formats[0].alignmentY, kAlignmentYTop);
        EXPECT_EQ(painter.With("DrawText").at(0), "DrawText #123456ff \"Words\" 10 20 110 30");

        // The state colour replaces the text's own: the red goes from 0x12 to 255. The node still
        // cannot be selected, although it answers hits.
        node.SetState(kMVPickableStateFocused);
        EXPECT_EQ(node.GetColor().red >> 8, 255u);
        EXPECT_EQ(node.GetPickableType(), kMVPickableTypeText);
        EXPECT_FALSE(node.CanSelect());
        EXPECT_EQ(MVNodeDoubleClickOperation(node), nullptr);
        EXPECT_EQ(node.IntersectPoint(110, 30, LMatrix<float>()), &node);
        EXPECT_EQ(node.IntersectPoint(9.9f, 25, LMatrix<float>()), nullptr);
    }

    // An empty string and a missing text both end before the first painter call, even though the
    // first has a proper rectangle.
    score.lyricistText.SetText("");
    MVTextNode empty(&score.lyricistText);
    empty.SetTextRect({0, 0, 10, 10});
    MVFrameNodesTestPainter painter;
    empty.EvDraw(painter, LMatrix<float>());
    MVTextNode(nullptr).EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
    MVTextNode flat(&score.title);
    // The title still holds "Words" from the loop, so it is the rectangle without height that
    // refuses the hit. The point lies on its edge, where a rectangle with some area would answer.
    flat.SetTextRect({0, 0, 10, 0});
    EXPECT_EQ(flat.IntersectPoint(5, 0, LMatrix<float>()), nullptr);
}

// --- Colours of hidden objects ---------------------------------------------------

TEST(MVFrameNodesTest, InvisibleColourLightens)
{
    // Black goes to the middle grey: 0.5 * 255 = 127.5, hence the tolerance of one step for
    // rounding.
    const LGuiColor grey = MVSceneNode::GetInvisibleColor(LGuiColor{});
    EXPECT_EQ(grey.red, grey.green);
    EXPECT_EQ(grey.red, grey.blue);
    EXPECT_NEAR((grey.red >> 8) / 255.0, 0.5, 1.0 / 255);

    // The hue stays and the lightness rises from 0.5 to 0.8. At full saturation that gives 0.8 +
    // 0.2 = 1 for red and 0.8 - 0.2 = 0.6 for the others, and 0.6 * 255 = 153.
    const LGuiColor red = MVSceneNode::GetInvisibleColor(LGuiColor{0xFF00, 0, 0});
    EXPECT_EQ(red.red >> 8, 255u);
    EXPECT_EQ(red.green >> 8, 153u);
    EXPECT_EQ(red.blue >> 8, 153u);

    // Already light: capped at lightness 0.8.
    const LGuiColor white = MVSceneNode::GetInvisibleColor(LGuiColor{0xFF00, 0xFF00, 0xFF00});
    // White is darkened by the cap, 0.8 * 255 = 204, so a hidden white object still stands out
    // from the white sheet.
    EXPECT_EQ(white.red >> 8, 204u);
}

} // namespace
