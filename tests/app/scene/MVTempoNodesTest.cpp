/*
 * Checks how metronome marks, tempo changes and tool button versions of tempo changes are
 * measured, placed, drawn and hit. Most tests build a one-bar score in a small fixture, let it
 * update its scene tree, and reach the nodes through the links held by the model objects. Drawing
 * goes to a recording painter that turns each call into a line of text, so order, colour and
 * coordinates are compared as strings. After a test changes the model it has to mark the bar as
 * changed and update the scene before it looks at the nodes again. The tool button tests build
 * their nodes directly, without a score.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVTempoNodes.h"
#include "app/model/MVTextMeasure.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::CountRecords;
using testsupport::RecordingPainter;

// The scale from stave heights to scene units used throughout. Layout values such as tempoMarkX
// are in stave heights, so an expected position is the value times 8.
constexpr float kU = 8.0f;
constexpr float kTol = 1e-4f;
// A clip area far larger than the scene, so a node missing from a tree draw was dropped because of
// its own bounds and not because of the view.
const LBoundingBox2T<float> kEverywhere{-1e6f, -1e6f, 1e6f, 1e6f};

// Builds the record expected for a filled glyph: the colour as RRGGBBAA hex, then the dumped path.
// The path comes from the same path manager the tests load their glyphs into, so the comparison is
// about which glyph is drawn and not about its outline.
std::string Fill(const char* glyph, const char* colour = "#000000ff")
{
    return std::string("FillPath ") + colour + " " +
           testsupport::DumpPath(MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(glyph)));
}

// Gives null when the link has no item under this root, which is how the tests see that a model
// object has no node in the scene.
MVSceneNode* NodeOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? item->GetNode() : nullptr;
}

// One bar in one system with a metronome mark, and the scene built.
struct MVTempoNodesTestScene {
    // The builder is given a plain 64 as beat unit and the tested value is written into the bar
    // afterwards, so values that are no note length, such as 0 or 3, reach the node too.
    // MarkChanged() has to come before Update() for the new value to be picked up.
    explicit MVTempoNodesTestScene(unsigned beatUnit = 64, const char* text = nullptr, unsigned staves = 1)
    {
        std::vector<mvtest::StaveSpec> specs(staves, mvtest::Standard());
        score = mvtest::ScoreBuilder().Part("P", specs).Bars(1).Tempo(0, 90, 64, text).Systems(1).Build();
        bar = score->bars[0];
        bar->tempoBeatUnit = beatUnit;
        bar->MarkChanged();
        Update();
    }
    // Two steps in this order: the nodes are brought in line with the score first, then the bounds
    // of the tree are worked out from them. Drawing through the root culls by these bounds.
    void Update()
    {
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
    }
    // Looked up anew on each call, because an update may remove the node. A missing node stays
    // null through the cast, so callers can test for it.
    MVMetronomeNode* Mark() const
    {
        return static_cast<MVMetronomeNode*>(NodeOf(bar->links[MVBar::kLinkTempoMark], &root));
    }
    // Position and container checks measure against this node, since marks hang under the bar.
    MVSceneNode* BarNode() const { return NodeOf(bar->links[MVBar::kLinkOwn], &root); }
    // A tempo change on the cell of the stave, at bar position x.
    MVDynamicTempo* AddTempoChange(MVDynamicTempoType type, unsigned stave, float x, float y)
    {
        // The mark is tied to its bar and cell by hand, put in the bar's list, and the bar is
        // flagged as changed. Callers run Update() before they look for the node, and may still
        // edit the mark until then.
        MVDynamicTempo* mark = new MVDynamicTempo(type);
        mark->bar = bar;
        mark->cell = bar->GetCell(stave);
        mark->binding.x = x;
        mark->binding.y = y;
        bar->dynamicTempos.AddHead(mark);
        bar->MarkSceneChanged();
        return mark;
    }

    std::unique_ptr<MVScore> score;
    MVBar* bar = nullptr;
    MVRootSceneNode root;
};

// What the mark alone draws, from its own node.
std::vector<std::string> DrawMark(MVMetronomeNode& node, bool output = false)
{
    RecordingPainter painter(output);
    node.EvDraw(painter, LMatrix<float>());
    return painter.records;
}


// Types 12 and -1 lie outside the known range and must fall back to an empty text at 100 percent,
// which leaves the tempo unchanged. Where percent is set the value is relative, so 75 for "rit."
// means three quarters of the tempo before it; otherwise it is no percentage.
TEST(MVTempoNodes, DynamicTempoPropDefaults)
{
    struct Case {
        int type;
        const char* text;
        bool percent;
        int value;
    } cases[] = {{0, "", false, 120},          {1, "A Tempo", false, 0},   {2, "Tempo Primo", false, 0},
                 {3, "rit.", true, 75},         {5, "accel.", true, 133},   {8, "poco accel.", true, 110},
                 {11, "molto accel.", true, 150}, {12, "", true, 100},      {-1, "", true, 100}};
    for (const Case& c : cases) {
        const MVDynamicTempoProp prop(static_cast<MVDynamicTempoType>(c.type));
        EXPECT_STREQ(prop.text, c.text) << c.type;
        EXPECT_EQ(prop.bPercent, c.percent) << c.type;
        EXPECT_EQ(prop.value, c.value) << c.type;
        EXPECT_FLOAT_EQ(prop.font.size, 0.5f);
        EXPECT_EQ(prop.font.sizeUnit, LFontAttributes::kUnitContext);
    }
}

// The unit 64 is a quarter, and doubling it gives the next longer note: 128 a half, 256 a whole. A
// dotted quarter is 64 + 32 = 96 and a doubly dotted one 96 + 16 = 112. Shorter notes gain a flag
// per halving below the eighth's one, so 16 has two and 4 has four. Units that match no exact note
// value, such as 80 or 100, still give a usable mark.
TEST(MVTempoNodes, BeatUnitGivesNoteFlagsAndDots)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    struct Case {
        unsigned unit;
        bool mark;
        int type;
        unsigned flags;
        unsigned dots;
    } cases[] = {
        {64, true, 2, 0, 0},  {96, true, 2, 0, 1},  {112, true, 2, 0, 2},   {80, true, 2, 0, 1},
        {16, true, 4, 2, 0},  {4, true, 6, 4, 0},   {256, true, 0, 0, 0},   {384, true, 0, 0, 1},
        {128, true, 1, 0, 0}, {100, true, 2, 0, 1}, {0xFFFFFFFFu, true, 0, 0, 3},
        // Not a note value.
        {0, false, 0, 0, 0},  {2, false, 0, 0, 0},  {3, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MVTempoNodesTestScene scene(c.unit);
        MVMetronomeNode* node = scene.Mark();
        // Even a unit that is no note value gets a node; it only has no mark to show.
        ASSERT_NE(node, nullptr) << c.unit;
        EXPECT_EQ(node->HasMark(), c.mark) << c.unit;
        const std::vector<std::string> records = DrawMark(*node);
        if (!c.mark) {
            // Without a mark the node must be empty in all three ways: no bounds, nothing drawn
            // and nothing to hit, even at its own origin.
            EXPECT_TRUE(node->GetBoundingRect().IsEmpty()) << c.unit;
            EXPECT_TRUE(records.empty()) << c.unit;
            EXPECT_EQ(node->IntersectPoint(0, 0, LMatrix<float>()), nullptr);
            continue;
        }
        EXPECT_EQ(node->GetNoteType(), c.type) << c.unit;
        EXPECT_EQ(node->GetFlagCount(), c.flags) << c.unit;
        EXPECT_EQ(node->GetDotCount(), c.dots) << c.unit;
        // The head, each flag, and one dot whatever the count.
        EXPECT_EQ(CountRecords(records, "FillPath"), 1 + c.flags + (c.dots ? 1 : 0)) << c.unit;
        // The stem is the only rectangle in a mark, and a whole note, type 0, has none.
        EXPECT_EQ(CountRecords(records, "FillRect"), c.type == 0 ? 0u : 1u) << c.unit;
        const LBoundingBox2T<float> box = node->GetBoundingRect();
        EXPECT_TRUE(std::isfinite(box.left) && std::isfinite(box.right) && !box.IsEmpty()) << c.unit;
    }
}

// Fixes the full draw sequence of the simplest mark, so that a changed order or transform shows
// up. The later tests rely on this order when they pick records by index.
TEST(MVTempoNodes, QuarterMarkDrawsHeadStemAndTempo)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVTempoNodesTestScene scene;
    MVMetronomeNode* node = scene.Mark();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetPickableType(), kMVPickableTypeMetronome);
    EXPECT_TRUE(node->CanSelect());
    // The mark is a child of the bar node, yet its position is in the same space as the bar's, so
    // the bar's position is added to the scaled offset.
    EXPECT_EQ(scene.bar->links[MVBar::kLinkTempoMark].Find(&scene.root)->GetContainer(), scene.BarNode());
    EXPECT_NEAR(node->GetPositionX(), scene.BarNode()->GetPositionX() + scene.bar->tempoMarkX * kU, kTol);
    EXPECT_NEAR(node->GetPositionY(), scene.BarNode()->GetPositionY() + scene.bar->tempoMarkY * kU, kTol);
    EXPECT_STREQ(node->GetText(), " = 90");

    const std::vector<std::string> records = DrawMark(*node);
    const LBoundingBox2T<float> head =
        MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph("note-head-quarter-and-shorter.txt")).bounds;
    // The figure is measured in stave heights, like the head's bounds, because both are drawn
    // under the transform that scales by 8.
    const MVStringSize figure = MVMeasureStringFloat(" = 90", node->GetFont(), true, true);
    const float o = (figure.height + 0.84147096f) / 6.0f;
    const std::vector<std::string> expected = {
        "TransformReset 8 0 0 8 0 0",
        "SetFont",
        Fill("note-head-quarter-and-shorter.txt"),
        "DrawText #000000ff \" = 90\" " + RecordingPainter::Nums({head.right, head.bottom - o - figure.height,
                                                                   head.right + figure.width + 0.5403023f,
                                                                   head.bottom - o}),
        "TransformReset 1 0 0 1 0 0",
        "FillRect #000000ff " + RecordingPainter::Nums({0.1425f * kU, -0.875f * kU, 0.02f * kU, 0.825f * kU}),
    };
    EXPECT_EQ(records, expected);

    // The bounds run from the head to past the figure and up the stem.
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    EXPECT_NEAR(box.left, head.left * kU, kTol);
    EXPECT_NEAR(box.top, -0.875f * kU, kTol);
    // Only a lower limit: the box has to take in at least nine tenths of the figure's width beyond
    // the head.
    EXPECT_GT(box.right, (head.right + figure.width * 0.9f) * kU);

    // Drawn through the tree: the culling bounds let it through.
    RecordingPainter tree;
    scene.root.Draw(tree, LMatrix<float>(), kEverywhere);
    EXPECT_EQ(tree.With("DrawText #000000ff \" = 90\"").size(), 1u);
}

// Compares a mark with a tempo text against the same mark without one, so the checks show only
// what the text adds: a box at the left and a note pushed to the right by its width.
TEST(MVTempoNodes, TempoTextComesBeforeTheNote)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVTempoNodesTestScene plain;
    MVTempoNodesTestScene named(64, "Andante");
    MVMetronomeNode* a = plain.Mark();
    MVMetronomeNode* b = named.Mark();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->GetTextBox().IsEmpty());

    const MVStringSize text = MVMeasureStringFloat("Andante", b->GetFont(), true, true);
    const LBoundingBox2T<float> box = b->GetTextBox();
    EXPECT_NEAR(box.left, 0, kTol);
    EXPECT_NEAR(box.right, text.width * kU, kTol);
    EXPECT_NEAR(box.bottom, b->GetMarkBounds().bottom, kTol);
    EXPECT_NEAR(box.top, box.bottom - text.height * kU, kTol);
    // The mark keeps its size and starts where the text ends.
    EXPECT_NEAR(b->GetMarkBounds().left, box.right, kTol);
    EXPECT_NEAR(b->GetMarkBounds().GetWidth(), a->GetMarkBounds().GetWidth(), kTol);
    EXPECT_NEAR(b->GetBoundingRect().left, 0, kTol);
    EXPECT_NEAR(b->GetBoundingRect().right, b->GetMarkBounds().right, kTol);

    const std::vector<std::string> records = DrawMark(*b);
    ASSERT_GE(records.size(), 4u);
    // Lifted by half its height.
    EXPECT_EQ(records[2], "DrawText #000000ff \"Andante\" " +
                              RecordingPainter::Nums({0, box.top / kU - text.height / 2, box.right / kU,
                                                      box.bottom / kU - text.height / 2}));
    const LBoundingBox2T<float> head =
        MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph("note-head-quarter-and-shorter.txt")).bounds;
    // The note is moved so that the left edge of its head meets the end of the text. The head's
    // own left bound need not be 0, so it is taken off before the shift is compared.
    const float h = b->GetMarkBounds().left - head.left * kU;
    EXPECT_EQ(records[3], "TransformTranslate " + RecordingPainter::Nums({h / kU, 0}));
    EXPECT_EQ(b->IntersectPoint(box.right / 2, box.bottom - 0.01f, LMatrix<float>()), b);

    // Text shown but empty: no box, the note stays put.
    named.bar->tempoText[0] = '\0';
    named.bar->MarkChanged();
    named.Update();
    EXPECT_TRUE(b->GetTextBox().IsEmpty());
    EXPECT_NEAR(b->GetMarkBounds().left, a->GetMarkBounds().left, kTol);
}

TEST(MVTempoNodes, SixteenthStacksFlagsAndWholeSitsHigher)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVTempoNodesTestScene sixteenth(16);
    const std::vector<std::string> flags = DrawMark(*sixteenth.Mark());
    // Ten records: transform, font, head, figure, transform back and stem, then a transform and a
    // fill for each of the two flags.
    ASSERT_EQ(flags.size(), 10u);
    // Flags hang on the right edge of the stem, 0.1425 + 0.02 = 0.1625, and start at its top,
    // -0.875. The glyph is scaled to 0.7 of a stave height, so the matrix holds 5.6.
    EXPECT_EQ(flags[6], "TransformReset " + RecordingPainter::Nums({0.7f * kU, 0, 0, 0.7f * kU, 0.1625f * kU,
                                                                     -0.875f * kU}));
    EXPECT_EQ(flags[7], Fill("flag-stacked.txt"));
    // The second flag sits one step of 0.14875 lower, at -0.72625 stave heights. The lowest flag
    // uses the plain glyph and the one above it the stacked glyph.
    EXPECT_EQ(flags[8], "TransformReset " + RecordingPainter::Nums({0.7f * kU, 0, 0, 0.7f * kU, 0.1625f * kU,
                                                                     (-0.875f + 0.14875f) * kU}));
    EXPECT_EQ(flags[9], Fill("flag.txt"));

    MVTempoNodesTestScene whole(256);
    const std::vector<std::string> records = DrawMark(*whole.Mark());
    ASSERT_EQ(records.size(), 6u);
    // The whole note head is raised by 0.15 and the shift is undone right after the fill;
    // otherwise the figure drawn next would be raised as well.
    EXPECT_EQ(records[2], "TransformTranslate 0 -0.15");
    EXPECT_EQ(records[3], Fill("note-head-whole.txt"));
    EXPECT_EQ(records[4], "TransformTranslate 0 0.15");
    EXPECT_TRUE(whole.Mark()->GetStemRect().IsEmpty());

    // A dotted quarter: the dot is drawn at its place, scaled.
    MVTempoNodesTestScene dotted(96);
    const std::vector<std::string> dot = DrawMark(*dotted.Mark());
    ASSERT_GE(dot.size(), 2u);
    // The last two records are the dot's transform and its fill. The dot lies 0.325 stave heights
    // to the right of the note's origin, that is 2.6 units.
    EXPECT_EQ(dot[dot.size() - 2], "TransformReset " + RecordingPainter::Nums({kU, 0, 0, kU, 0.325f * kU, 0}));
}

// The flag is read while drawing, so the test switches it without an update in between. It changes
// only how the mark is drawn; the node stays in the scene.
TEST(MVTempoNodes, HiddenMarkIsFaintOnScreenAndMissingInPrint)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVTempoNodesTestScene scene;
    scene.bar->bShowTempoMark = false;
    MVMetronomeNode* node = scene.Mark();
    const std::vector<std::string> screen = DrawMark(*node);
    ASSERT_FALSE(screen.empty());
    for (const std::string& r : screen) {
        // Only fills and texts carry a colour. The transform and font records have none and would
        // fail the search.
        if (r.rfind("Fill", 0) == 0 || r.rfind("DrawText", 0) == 0) {
            EXPECT_NE(r.find("#808080ff"), std::string::npos) << r;
        }
    }
    EXPECT_TRUE(DrawMark(*node, true).empty());

    // Shown again, print has it in black.
    scene.bar->bShowTempoMark = true;
    EXPECT_EQ(CountRecords(DrawMark(*node, true), "FillPath #000000ff"), 1u);
}

// With two staves, only a tempo change on the top stave's cell gets a node. One on the second
// stave has none, and moving a change there removes the node it had.
TEST(MVTempoNodes, TempoChangeUnderTopStave)
{
    MVTempoNodesTestScene scene(64, nullptr, 2);
    MVDynamicTempo* rit = scene.AddTempoChange(MVDynamicTempoRit, 0, 1.5f, -0.75f);
    MVDynamicTempo* other = scene.AddTempoChange(MVDynamicTempoAccel, 1, 1.0f, 0);
    scene.Update();

    EXPECT_EQ(NodeOf(other->link, &scene.root), nullptr);
    MVDynamicTempoNode* node = static_cast<MVDynamicTempoNode*>(NodeOf(rit->link, &scene.root));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(rit->link.Find(&scene.root)->GetContainer(), scene.BarNode());
    EXPECT_EQ(node->GetPickableType(), kMVPickableTypeDynamicTempo);
    EXPECT_TRUE(node->CanSelect());
    EXPECT_EQ(node->GetCell(), scene.bar->GetCell(0));
    EXPECT_FLOAT_EQ(node->GetBarOffset(), 1.5f);
    const MVBar& bar = *scene.bar;
    const float headers = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
    // The offset counts from where the music starts, so the widths of clef, key, time signature
    // and repeat margin come before the 1.5.
    EXPECT_NEAR(node->GetPositionX(), scene.BarNode()->GetPositionX() + (headers + 1.5f) * kU, kTol);
    EXPECT_NEAR(node->GetPositionY(),
                scene.BarNode()->GetPositionY() + (bar.system->GetTopStaveSpacing() - 0.75f) * kU, kTol);

    const MVStringSize size = MVMeasureStringFloat("rit.", rit->properties.font, true, true);
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    // The box is 0.1 units wider than the measured text, while its height is the exact text
    // height.
    EXPECT_NEAR(box.right, size.width * kU + 0.1f, kTol);
    EXPECT_NEAR(box.bottom, size.height * kU, kTol);
    RecordingPainter painter;
    node->EvDraw(painter, LMatrix<float>());
    EXPECT_EQ(painter.records,
              (std::vector<std::string>{"TransformReset 8 0 0 8 0 0", "SetFont",
                                        "DrawText #000000ff \"rit.\" " +
                                            RecordingPainter::Nums({0, 0, box.right, box.bottom})}));

    // Hits inside the text only.
    const LMatrix<float> identity;
    EXPECT_EQ(node->IntersectPoint(box.right / 2, box.bottom / 2, identity), node);
    EXPECT_EQ(node->IntersectPoint(box.right + 0.1f, box.bottom / 2, identity), nullptr);

    // Moved to the second stave, it leaves the scene.
    rit->cell = scene.bar->GetCell(1);
    scene.bar->MarkSceneChanged();
    scene.Update();
    EXPECT_EQ(NodeOf(rit->link, &scene.root), nullptr);
}

// Unlike a tempo change on the second stave, an empty one keeps its node. The node is merely
// empty, so it takes no clicks and draws nothing.
TEST(MVTempoNodes, EmptyTempoChangeHasNoBoundsAndDrawsNothing)
{
    MVTempoNodesTestScene scene;
    MVDynamicTempo* mark = scene.AddTempoChange(MVDynamicTempoCustom, 0, 0, 0);
    scene.Update();
    MVDynamicTempoNode* node = static_cast<MVDynamicTempoNode*>(NodeOf(mark->link, &scene.root));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->GetBoundingRect().IsEmpty());
    EXPECT_EQ(node->IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    RecordingPainter painter;
    node->EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
}

TEST(MVTempoNodes, OverlongTextsAndZeroTempoStayBounded)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVTempoNodesTestScene scene(64, "x");
    MVBar& bar = *scene.bar;
    bar.tempo = 0;
    // No terminator, and a two-byte character cut by the end.
    std::memset(bar.tempoText, 'a', sizeof bar.tempoText);
    bar.tempoText[258] = '\xc3';
    bar.tempoText[259] = '\xa9';
    MVDynamicTempo* mark = scene.AddTempoChange(MVDynamicTempoRit, 0, 0, 0);
    // Fills the whole buffer, so there is no terminator to stop at and the reader has to be held
    // by the buffer's size.
    std::memset(mark->properties.text, 'b', sizeof mark->properties.text);
    bar.MarkChanged();
    scene.Update();

    MVMetronomeNode* node = scene.Mark();
    EXPECT_STREQ(node->GetText(), " = 0");
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    EXPECT_TRUE(std::isfinite(box.left) && std::isfinite(box.right) && !box.IsEmpty());
    const std::vector<std::string> records = DrawMark(*node);
    // The last byte of the buffer is given up for the terminator, which leaves the lead byte 0xC3
    // without its second half. That byte is dropped too, so 258 letters remain. The tempo change
    // below holds only one-byte letters and keeps 259.
    const std::string text = "DrawText #000000ff \"" + std::string(258, 'a') + "\"";
    EXPECT_EQ(CountRecords(records, text), 1u);
    EXPECT_EQ(CountRecords(records, "DrawText #000000ff \" = 0\""), 1u);

    MVDynamicTempoNode* change = static_cast<MVDynamicTempoNode*>(NodeOf(mark->link, &scene.root));
    ASSERT_NE(change, nullptr);
    RecordingPainter painter;
    change->EvDraw(painter, LMatrix<float>());
    EXPECT_EQ(painter.With("DrawText #000000ff \"" + std::string(259, 'b') + "\"").size(), 1u);
}

// A tool node whose content is a box of the given size: the border only
// reads the content's extent.
struct MVTempoNodesToolBox : MVDynamicTempoToolNode {
    // There is no tempo mark behind this node, so the tests call only its border methods and never
    // UpdateData() or EvDraw().
    MVTempoNodesToolBox() : MVDynamicTempoToolNode(nullptr) {}
};

// The content is centred in the whole box. At scale 2 it measures 36 x 8, so the offset is (40 -
// 36) / 2 = 2 and (20 - 8) / 2 = 6; at 1.5 it measures 27 x 6, which gives 6.5 and 7. A request
// that is NaN or infinite must end in the fit.
TEST(MVTempoNodes, ToolBorderFitsAndCentresContent)
{
    // Box 40 x 20 with margin 2 around content 18 x 4: min(36 / 18, 16 / 4)
    // = 2 fits; a smaller positive request wins, anything else gives the fit.
    struct Case {
        float requested, scale, x, y;
    } cases[] = {{0, 2, 2, 6},       {-1, 2, 2, 6},  {3, 2, 2, 6}, {2, 2, 2, 6},
                 {1.5f, 1.5f, 6.5f, 7}, {NAN, 2, 2, 6}, {INFINITY, 2, 2, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        MVTempoNodesToolBox border;
        border.SetMargin(2);
        border.UpdateToolBoundingBox({100, 50, 140, 70}, {0, 0, 18, 4}, c.requested);
        EXPECT_FLOAT_EQ(border.GetContentScale(), c.scale);
        EXPECT_FLOAT_EQ(border.GetContentOffset().x, c.x);
        EXPECT_FLOAT_EQ(border.GetContentOffset().y, c.y);
        // The rectangle is the box's size at the node's origin.
        EXPECT_EQ(border.GetBorderRect(), (LBoundingBox2T<float>{0, 0, 40, 20}));
    }

    // Tall content is bound by the height, wide by the width.
    MVTempoNodesToolBox tall;
    // With no margin set, the limits are 40 / 5 = 8 and 20 / 10 = 2. The height wins, and the
    // content of 10 x 20 leaves (40 - 10) / 2 = 15 on each side.
    tall.UpdateToolBoundingBox({0, 0, 40, 20}, {0, 0, 5, 10}, 0);
    EXPECT_FLOAT_EQ(tall.GetContentScale(), 2);
    EXPECT_FLOAT_EQ(tall.GetContentOffset().x, 15);
    EXPECT_FLOAT_EQ(tall.GetContentOffset().y, 0);

    // Degenerate boxes and contents give finite numbers and no turned-over
    // content.
    struct Odd {
        LBoundingBox2T<float> tool, content;
        float margin, requested, scale;
    } odd[] = {
        {{0, 0, 40, 20}, {0, 0, 0, 0}, 2, 0, 1},        // nothing to fit: as asked, else 1
        {{0, 0, 40, 20}, {0, 0, 0, 0}, 2, 3, 3},
        {{0, 0, 40, 20}, {0, 0, 18, 0}, 2, 0, 2},       // only the width bounds it
        {{0, 0, 40, 20}, {5, 5, 1, 1}, 0, 0, 1},        // an inverted content box
        {{0, 0, 3, 3}, {0, 0, 18, 4}, 2, 0, 0},         // margins wider than the box
        {{0, 0, NAN, 20}, {0, 0, 18, 4}, 2, 0, 0},      // a box that is no number
        {{0, 0, 40, 20}, {0, 0, 18, 4}, NAN, 0, 0},
        {{0, 0, 40, 20}, {0, 0, 18, NAN}, 2, 0, 2},
    };
    for (const Odd& o : odd) {
        MVTempoNodesToolBox border;
        border.SetMargin(o.margin);
        border.UpdateToolBoundingBox(o.tool, o.content, o.requested);
        EXPECT_FLOAT_EQ(border.GetContentScale(), o.scale);
        // FLOAT_EQ above compares with the table; this check states the rule for all rows, that
        // the scale is never negative and, since NaN fails it, always a number.
        EXPECT_GE(border.GetContentScale(), 0);
        EXPECT_TRUE(std::isfinite(border.GetContentOffset().x) && std::isfinite(border.GetContentOffset().y));
    }
}

// The fill has to come first, or it would cover the inner half of the outline. Without either
// colour even the transform is left out, so the painter is not touched.
TEST(MVTempoNodes, ToolBorderDrawsFillThenOutline)
{
    MVTempoNodesToolBox border;
    border.UpdateToolBoundingBox({0, 0, 40, 20}, {0, 0, 18, 4}, 0);
    LMatrix<float> matrix;
    matrix.Translate(5, 7);
    const LGuiColorAlpha red{0xffff, 0, 0, 255};
    const LGuiColorAlpha grey{0x8080, 0x8080, 0x8080, 128};
    LGraphicsPath outline;
    outline.AddRectangle(0, 0, 40, 20);
    const std::string stroke = "DrawPath #ff0000ff w1 solid " + testsupport::DumpPath(outline);
    const std::string fill = "FillRect #80808080 0 0 40 20";
    const std::string reset = "TransformReset 1 0 0 1 5 7";

    struct Case {
        const LGuiColorAlpha* line;
        const LGuiColorAlpha* fill;
        std::vector<std::string> records;
    } cases[] = {{nullptr, nullptr, {}},
                 {&red, nullptr, {reset, stroke}},
                 {nullptr, &grey, {reset, fill}},
                 {&red, &grey, {reset, fill, stroke}}};
    for (const Case& c : cases) {
        RecordingPainter painter;
        border.DrawBorder(painter, matrix, c.line, c.fill);
        EXPECT_EQ(painter.records, c.records);
    }
}

// Follows the order the node needs: UpdateData() measures the text, the margin is set, and only
// then does SetToolBoundingBox() work out scale and offset from both.
TEST(MVTempoNodes, TempoToolNodeFitsTheTextIntoItsButton)
{
    MVDynamicTempo rit(MVDynamicTempoRit);
    MVDynamicTempoToolNode node(&rit, true);
    node.UpdateData();
    // Unbound: the text keeps the default stave height.
    EXPECT_FLOAT_EQ(node.GetScale(), kU);
    // Called by its qualified name, because the tool node's own GetBoundingRect() answers with the
    // button's rectangle and not with the text's box.
    const LBoundingBox2T<float> text = node.MVDynamicTempoNode::GetBoundingRect();
    ASSERT_FALSE(text.IsEmpty());
    node.SetMargin(2);
    node.SetToolBoundingBox({10, 20, 50, 40}, 0);

    EXPECT_FLOAT_EQ(node.GetPositionX(), 10);
    EXPECT_FLOAT_EQ(node.GetPositionY(), 20);
    EXPECT_EQ(node.GetBoundingRect(), (LBoundingBox2T<float>{0, 0, 40, 20}));
    const float fit = std::min(36 / text.GetWidth(), 16 / text.GetHeight());
    EXPECT_FLOAT_EQ(node.GetContentScale(), fit);
    EXPECT_FLOAT_EQ(node.GetContentOffset().x, (40 - fit * text.GetWidth()) / 2);
    EXPECT_FLOAT_EQ(node.GetContentOffset().y, (20 - fit * text.GetHeight()) / 2);
    EXPECT_EQ(node.GetPickableType(), kMVPickableTypeDynamicTempo);
    EXPECT_TRUE(node.CanSelect());

    // The whole button answers, not only the text.
    LMatrix<float> at;
    at.Translate(10, 20);
    EXPECT_EQ(node.IntersectPoint(11, 21, at), &node);
    // The far corner belongs to the button: 10 + 40 and 20 + 20 still count as a hit.
    EXPECT_EQ(node.IntersectPoint(50, 40, at), &node);
    EXPECT_EQ(node.IntersectPoint(51, 30, at), nullptr);

    // The outline in the node's colour, then the text scaled into the box.
    RecordingPainter painter;
    node.EvDraw(painter, at);
    LGraphicsPath outline;
    outline.AddRectangle(0, 0, 40, 20);
    // The text is moved by the content offset first and scaled afterwards, so the offset stays in
    // button units. The scale holds kU as well, since the font size is relative to the stave
    // height.
    LMatrix<float> content = at;
    content.Translate(node.GetContentOffset().x, node.GetContentOffset().y);
    content.Scale(fit * kU, fit * kU);
    EXPECT_EQ(painter.records,
              (std::vector<std::string>{"TransformReset 1 0 0 1 10 20",
                                        "DrawPath #000000ff w1 solid " + testsupport::DumpPath(outline),
                                        "TransformReset " + RecordingPainter::Matrix(content), "SetFont",
                                        "DrawText #000000ff \"rit.\" " +
                                            RecordingPainter::Nums({0, 0, text.right, text.bottom})}));

    // Without the border flag only the text; a larger request is capped at
    // the fit, a smaller one kept.
    node.SetBorder(false);
    // The box has the same size as before and the margin is still 2, so the earlier fit applies
    // and half of it is a request below the limit.
    node.SetToolBoundingBox({0, 0, 40, 20}, fit / 2);
    EXPECT_FLOAT_EQ(node.GetContentScale(), fit / 2);
    RecordingPainter plain;
    node.EvDraw(plain, LMatrix<float>());
    EXPECT_TRUE(plain.With("DrawPath").empty());
    EXPECT_EQ(plain.With("DrawText").size(), 1u);

    // An empty text: the button is still there to click, with nothing in it.
    MVDynamicTempo empty(MVDynamicTempoCustom);
    MVDynamicTempoToolNode blank(&empty, true);
    blank.UpdateData();
    blank.SetToolBoundingBox({0, 0, 40, 20}, 0);
    // Empty content offers nothing to fit, so the scale falls back to 1 rather than coming from a
    // division by zero.
    EXPECT_FLOAT_EQ(blank.GetContentScale(), 1);
    EXPECT_EQ(blank.IntersectPoint(20, 10, LMatrix<float>()), &blank);
    RecordingPainter outlineOnly;
    blank.EvDraw(outlineOnly, LMatrix<float>());
    EXPECT_EQ(outlineOnly.With("DrawPath").size(), 1u);
    EXPECT_TRUE(outlineOnly.With("DrawText").empty());
}

// A node's bounds are relative to its own position. Adding the position puts boxes of different
// nodes into one space, where they can be compared.
LBoundingBox2T<float> PageBox(MVSceneNode& node)
{
    const LBoundingBox2T<float> b = node.GetBoundingRect();
    return {node.GetPositionX() + b.left, node.GetPositionY() + b.top, node.GetPositionX() + b.right,
            node.GetPositionY() + b.bottom};
}

// The comparisons are strict, so boxes that only share an edge do not meet.
bool BoxesMeet(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A chord symbol with its chart put on the tempo mark's beat, reaching up
// into it: the tempo mark rises over it, the chord stays where it was put.
TEST(MVTempoNodes, MarkStandsOverTheChordOfItsBeat)
{
    mvtest::LoadGlyphs();
    MVTempoNodesTestScene scene;
    MVMetronomeNode* mark = scene.Mark();
    ASSERT_NE(mark, nullptr);
    const LBoundingBox2T<float> alone = PageBox(*mark);
    MVChordInfo info;
    std::strcpy(info.name, "C");
    info.stringCount = 6;
    for (uint32_t i = 0; i < 6; ++i)
        info.frets[i] = static_cast<uint8_t>(i % 3);
    info.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;
    MVChord* chord = scene.score->CreateChord(info);
    ASSERT_NE(chord, nullptr);
    MVCell* cell = scene.bar->GetCell(0);
    MVSceneNode* cellNode = NodeOf(cell->link, &scene.root);
    ASSERT_NE(cellNode, nullptr);
    // A node outside the scene, used only to measure the chord. Its bounds are needed before the
    // chord can be placed, because the place depends on them.
    MVChordNode probe(chord);
    probe.UpdateBounds();
    const LBoundingBox2T<float> own = probe.GetBoundingRect();
    const float u = scene.score->staveHeight;
    const MVBar& bar = *scene.bar;
    const float body = cellNode->GetPositionX() + (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin) * u;
    // The chart's top at the middle of the tempo mark, its left under it.
    chord->binding.x = std::fmax(0.0f, (alone.left - body - own.left) / u);
    chord->binding.y = (0.5f * (alone.top + alone.bottom) - cellNode->GetPositionY() - own.top) / u;
    scene.score->MoveChord(chord, cell, 0);
    ASSERT_EQ(chord->cell, cell);
    // Read after MoveChord(), so the check at the end covers only what the layout does to the
    // chord.
    const float chordY = chord->binding.y;
    scene.bar->MarkChanged();
    scene.score->CommitChange();
    scene.Update();
    MVSceneNode* chordNode = NodeOf(chord->link, &scene.root);
    ASSERT_NE(chordNode, nullptr);
    const LBoundingBox2T<float> chordBox = PageBox(*chordNode);
    ASSERT_TRUE(BoxesMeet(chordBox, alone)) << "the case: the chart reaches into the mark where it stood";
    // The mark is fetched again after the update and compared with its old box. Y grows downwards,
    // so a bottom smaller than the chord's top means the mark is clear above it.
    const LBoundingBox2T<float> lifted = PageBox(*scene.Mark());
    EXPECT_FALSE(BoxesMeet(chordBox, lifted));
    EXPECT_LT(lifted.bottom, chordBox.top);
    EXPECT_NEAR(lifted.left, alone.left, kTol) << "straight up";
    EXPECT_FLOAT_EQ(chord->binding.y, chordY);
}

// Turning bTempoMark off takes the node out of the scene, unlike bShowTempoMark, which leaves it
// there to be drawn faintly. Since the scene changes, the bar has to be marked and updated here.
TEST(MVTempoNodes, MarkFlagOffClearsTheNode)
{
    MVTempoNodesTestScene scene;
    ASSERT_NE(scene.Mark(), nullptr);
    scene.bar->bTempoMark = false;
    scene.bar->MarkChanged();
    scene.Update();
    EXPECT_EQ(scene.Mark(), nullptr);
}

} // namespace
