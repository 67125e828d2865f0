/*
 * Exercises how volta brackets and simile marks become scene nodes, how those nodes draw, and
 * where they answer a hit. A fixture builds a small score; a test then sets bracket points or
 * simile fields by hand, or has the layout fill them in, runs the scene update, and looks the
 * nodes up through the links the objects keep for the scene root. Drawing goes to a recording
 * painter, so expectations are lists of text records compared with strings built by the same dump
 * helpers. Changes to score objects reach the scene with the next update, and bracket coordinates
 * also need the bracket's changed flag.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVSceneNode.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVVoltaNodes.h"
#include "app/tools/MVOperation.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using testsupport::RecordingPainter;

// Node units to page millimetres: the brackets and similes here are expected at a scale of 8, so a
// point at x = 5 lies 40 mm from the node's origin. Hit points and bounding boxes are in
// millimetres, GetPoints and GetTextRect in units.
constexpr float kU = 8.0f;
// Slack for values that went through float sums and the multiplication by kU; values that are
// merely copied are compared exactly.
constexpr float kTol = 1e-4f;

// A fresh painter for each call, so the records hold this one node's output and nothing from an
// earlier draw. With the default matrix, the TransformReset record shows just the node's own scale
// and offset.
std::vector<std::string> Draw(MVSceneNode& node, const LMatrix<float>& matrix = LMatrix<float>())
{
    RecordingPainter painter;
    node.EvDraw(painter, matrix);
    return painter.records;
}

// Builds the record a stroked bracket line should leave: black, 0.03 units wide, solid. The path
// goes through the same DumpPath as the recorded one, so the point order counts as well as the
// points.
std::string Polyline(std::vector<LPointTemplate<float>> points)
{
    LGraphicsPath path;
    path.AddLines(points.data(), points.size());
    return "DrawPath #000000ff w0.03 solid " + testsupport::DumpPath(path);
}

// Four bars of one standard stave, two to a system.
struct MVVoltaNodesScene {
    // With two bars to a system, bars 0 and 1 stand in system 0 and bars 2 and 3 in system 1. A
    // bracket from bar 1 to bar 2 therefore crosses the system break.
    MVVoltaNodesScene()
    {
        score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(4).Systems(2).Build();
    }
    // UpdateScene creates, replaces or drops the nodes, and the bounds are computed afterwards
    // because they depend on the nodes that are then in the tree.
    void Update()
    {
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
    }
    // A bracket over bars first..last whose line the test lays out by hand:
    // one (start, end) pair per entry of pairs.
    MVVoltaBracket* Bracket(unsigned passes, bool open, unsigned first, unsigned last,
                            std::vector<MVVoltaPoint> pairs)
    {
        // The bracket and its bars refer to each other, so both directions are set here. Each
        // point is a heap record handed to the bracket, and the test does not free it. The flag is
        // set last: it tells the next scene update that the points are new, and the update clears
        // it once the pieces are built.
        MVVoltaBracket* bracket = score->CreateVoltaBracket(passes, open);
        bracket->startBar = score->bars[first];
        bracket->endBar = score->bars[last];
        score->bars[first]->voltaBracket = bracket;
        score->bars[last]->voltaBracket = bracket;
        for (const MVVoltaPoint& p : pairs)
            bracket->points.Add(new MVVoltaPoint(p));
        bracket->bSegmentsChanged = true;
        return bracket;
    }
    // The node a link's entry hangs under.
    MVSceneNode* Container(const MVNodeLink& link) const
    {
        // Find looks up the entry made for this root, and gives null when the object has no node
        // in this scene. The container is compared with a system's or cell's node to show where
        // the new node was hung.
        const MVNodeLink::Item* item = link.Find(&root);
        return item ? item->GetContainer() : nullptr;
    }
    MVSystem* System(unsigned i) const { return score->systems[i]; }
    MVSceneNode* SystemNode(unsigned i) const { return mvtest::NodeOf<MVSceneNode>(System(i)->link, &root); }
    // Slot i of the links belongs to the point pair 2i, 2i + 1. The result is null when the slot
    // does not exist, holds no link, or its link has no node, so a test can ask for a piece that
    // should be missing.
    MVVoltaBracketNode* Piece(const MVVoltaBracket& bracket, unsigned i) const
    {
        return i < bracket.links.GetCount() && bracket.links[i]
                   ? mvtest::NodeOf<MVVoltaBracketNode>(*bracket.links[i], &root)
                   : nullptr;
    }
    // Attaches the mark to the cell of the given bar on stave 0. The offset is in units and moves
    // the glyph vertically.
    MVSimile* Simile(MVSimileMarkType type, unsigned bar, float offset = 0)
    {
        MVSimile* simile = MVScore::CreateSimileMark(type, offset);
        score->AttachSimileMark(simile, score->GetCell(bar, 0));
        return simile;
    }

    // Declared before the root on purpose: members are destroyed in reverse order, so the nodes go
    // while the score objects they were made from still exist.
    std::unique_ptr<MVScore> score;
    MVRootSceneNode root;
};

// Measures with both switches on, which gives the padded size the node's text rectangle should
// have. The font test also measures with both off, for the bare width of the text.
MVStringSize BracketText(const MVVoltaBracket& bracket, const char* text)
{
    return MVMeasureStringFloat(text, bracket.font, true, true);
}

// The simplest bracket: one pair inside one system, closed, with pass 1. The node sits at the
// system's origin, so the points are relative to the system and not to the page.
TEST(MVVoltaNodes, ClosedEndingInOneSystemHasBothHooksAndItsNumber)
{
    MVVoltaNodesScene scene;
    MVVoltaBracket* bracket = scene.Bracket(1, false, 0, 1, {{scene.System(0), 1, -1.5f}, {scene.System(0), 9, -1.5f}});
    scene.Update();

    MVVoltaBracketNode* node = scene.Piece(*bracket, 0);
    ASSERT_NE(node, nullptr);
    // The update has consumed the flag; left set, the pieces would be rebuilt on each later
    // update.
    EXPECT_FALSE(bracket->bSegmentsChanged);
    EXPECT_EQ(scene.Container(*bracket->links[0]), scene.SystemNode(0));
    EXPECT_EQ(node->GetPositionX(), scene.SystemNode(0)->GetPositionX());
    EXPECT_EQ(node->GetPositionY(), scene.SystemNode(0)->GetPositionY());
    EXPECT_EQ(node->GetScale(), kU);
    // Its one piece is the whole bracket: a click starts nothing.
    EXPECT_EQ(std::unique_ptr<MVOperation>(MVNodeClickOperation(*node)), nullptr);

    const MVStringSize size = BracketText(*bracket, "1.");
    ASSERT_GT(size.width, 0);
    // The text starts 0.1 to the right of the opening hook at x = 1, hence 1.1. Its bottom is
    // level with the hook's lower end, -1.5 + 0.75 = -0.75, and it grows upwards from there by its
    // measured height.
    const LBoundingBox2T<float> text = node->GetTextRect();
    EXPECT_NEAR(text.left, 1.1f, kTol);
    EXPECT_NEAR(text.right, 1.1f + size.width, kTol);
    EXPECT_NEAR(text.bottom, -0.75f, kTol);
    EXPECT_NEAR(text.top, -0.75f - size.height, kTol);

    RecordingPainter painter;
    node->EvDraw(painter, LMatrix<float>());
    // The order matters: transform, font, text, then the line. The line is one path of four
    // points: foot of the opening hook, its corner, the far corner, and the foot of the closing
    // hook 0.75 below.
    const std::vector<std::string> expected = {
        "TransformReset 8 0 0 8 0 0", "SetFont",
        "DrawText #000000ff \"1.\" " + RecordingPainter::Nums({text.left, text.top, text.right, text.bottom}),
        Polyline({{1, -0.75f}, {1, -1.5f}, {9, -1.5f}, {9, -0.75f}})};
    EXPECT_EQ(painter.records, expected);
}

// Keeps the font of the last SetFont.
struct FontPainter : RecordingPainter {
    // The base class notes that a font was set but its record does not say which, so the font is
    // kept here; the call is still forwarded to keep the list of records complete.
    void SetFont(const LFontAttributes& f) override
    {
        font = f;
        RecordingPainter::SetFont(f);
    }
    LFontAttributes font;
};

// Passes come in two forms. A plain number such as 12 is one pass; with the top bit set, the low
// bits form a set in which bit 0 is pass 1. So 0x1D stands for passes 1, 3, 4 and 5, and 0x17 for
// 1, 2, 3 and 5.
TEST(MVVoltaNodes, TextIsMeasuredInTheFontItIsDrawnIn)
{
    // The score's range-mark font is italic, the bracket's bold: a text
    // measured in the one and drawn in the other loses its last words.
    for (unsigned passes : {12u, 0x80000000u | 0x1Du, 0x80000000u | 0x17u}) {
        SCOPED_TRACE(passes);
        MVVoltaNodesScene scene;
        // Made larger before the bracket is created, so that a bracket taking its font or its
        // measurements from this one would show a size of 0.8 where 0.5 is expected.
        scene.score->guitarLineFont.size = 0.8f;
        MVVoltaBracket* bracket =
            scene.Bracket(passes, false, 0, 1, {{scene.System(0), 1, -1.5f}, {scene.System(0), 9, -1.5f}});
        EXPECT_EQ(bracket->font.style, LFontAttributes::kBold);
        EXPECT_EQ(bracket->font.size, 0.5f);
        scene.Update();
        MVVoltaBracketNode* node = scene.Piece(*bracket, 0);
        ASSERT_NE(node, nullptr);
        char text[260];
        // The expected size comes from the converted text and not from a literal, so this test
        // covers the measuring alone; the wording of the text is checked in the next test.
        MVConvertVoltaToRangeText(text, passes, true);
        const MVStringSize size = BracketText(*bracket, text);
        EXPECT_NEAR(node->GetTextRect().GetWidth(), size.width, kTol);
        EXPECT_NEAR(node->GetTextRect().GetHeight(), size.height, kTol);
        // Room for the whole text as drawn, unpadded, in the default fonts.
        scene.score->guitarLineFont.size = 0.5f;
        // A changed font size in the score does not mark the bracket, so the flag is set by hand
        // to have the piece built again. The node is then looked up afresh, because the rebuild
        // may have replaced the old one.
        bracket->bSegmentsChanged = true;
        scene.Update();
        node = scene.Piece(*bracket, 0);
        ASSERT_NE(node, nullptr);
        // A lower bound only: the padded rectangle must be at least as wide as the text measured
        // without padding, or the end of the text would not fit.
        EXPECT_GE(node->GetTextRect().GetWidth(), MVMeasureStringFloat(text, bracket->font, false, false).width);
        FontPainter painter;
        node->EvDraw(painter, LMatrix<float>());
        EXPECT_TRUE(painter.font == bracket->font);
    }
}

// Runs the combinations of text and closing hook on the same one-system line. A closed piece has
// four points and an open one three, since only the foot of the closing hook falls away.
TEST(MVVoltaNodes, TextAndClosingHookFollowTheBracket)
{
    struct Case {
        unsigned passes;
        bool open;
        const char* text; // null: no text
        uint64_t points;
    };
    // In the set 0x17 the bits 0, 1, 2 and 4 are on, which are passes 1, 2, 3 and 5: neighbours
    // are joined to a range and the rest listed, giving "1.-3. 5.". A plain 0 means no passes,
    // hence no text and an empty rectangle.
    const Case cases[] = {
        {2, true, "2.", 3},
        {0, false, nullptr, 4},
        {0x80000000u | 0x17u, false, "1.-3. 5.", 4},
        // A set without passes still takes the padded room of its empty text.
        {0x80000000u, false, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        MVVoltaNodesScene scene;
        MVVoltaBracket* bracket =
            scene.Bracket(c.passes, c.open, 0, 1, {{scene.System(0), 1, -1.5f}, {scene.System(0), 9, -1.5f}});
        scene.Update();
        MVVoltaBracketNode* node = scene.Piece(*bracket, 0);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetPointCount(), c.points);
        // Drawn inside a lambda so that the painter ends with it and only the DrawText records are
        // kept.
        const std::vector<std::string> texts = [&] {
            RecordingPainter painter;
            node->EvDraw(painter, LMatrix<float>());
            return painter.With("DrawText");
        }();
        if (c.text) {
            ASSERT_EQ(texts.size(), 1u);
            // The quoted text must begin right after the 19 characters of the command and colour.
            // Finding it later would mean another colour, and not finding it gives npos, which
            // fails as well.
            EXPECT_EQ(texts[0].find(std::string("\"") + c.text + "\""), std::string("DrawText #000000ff ").size());
        } else {
            EXPECT_TRUE(texts.empty());
            EXPECT_TRUE(node->GetTextRect().IsEmpty());
        }
        // The line ends at the segment end when open.
        const LPointTemplate<float> last = node->GetPoints()[node->GetPointCount() - 1];
        // The final point tells the two apart: an open bracket stops on the line at -1.5, a closed
        // one goes down to -0.75.
        EXPECT_EQ(last.y, c.open ? -1.5f : -0.75f);
    }
}

// The four points form two pairs, one for each system, and each pair becomes a node under its own
// system. The second pair lies at a different height, so a piece that borrowed the first one's
// coordinates would be noticed.
TEST(MVVoltaNodes, BracketOverTwoSystemsHasOnePiecePerSystem)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        MVVoltaNodesScene scene;
        MVVoltaBracket* bracket = scene.Bracket(1, open, 1, 2,
                                                {{scene.System(0), 5, -1.5f},
                                                 {scene.System(0), 12, -1.5f},
                                                 {scene.System(1), 1, -2},
                                                 {scene.System(1), 6, -2}});
        scene.Update();
        MVVoltaBracketNode* first = scene.Piece(*bracket, 0);
        MVVoltaBracketNode* second = scene.Piece(*bracket, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(scene.Container(*bracket->links[0]), scene.SystemNode(0));
        EXPECT_EQ(scene.Container(*bracket->links[1]), scene.SystemNode(1));
        EXPECT_EQ(second->GetPositionY(), scene.SystemNode(1)->GetPositionY());

        // Opening hook and text only on the first piece, no closing hook.
        EXPECT_EQ(Draw(*first).back(), Polyline({{5, -0.75f}, {5, -1.5f}, {12, -1.5f}}));
        EXPECT_FALSE(first->GetTextRect().IsEmpty());
        const std::vector<std::string> secondDraw = Draw(*second);
        EXPECT_TRUE(second->GetTextRect().IsEmpty());
        // The closing hook is as long as elsewhere: -2 + 0.75 = -1.25. With neither opening hook
        // nor text, the path starts directly on the line.
        EXPECT_EQ(secondDraw.back(), open ? Polyline({{1, -2}, {6, -2}}) : Polyline({{1, -2}, {6, -2}, {6, -1.25f}}));
        EXPECT_EQ(secondDraw.size(), 2u); // the transform and the line
        // A click shows every piece of the bracket selected.
        std::unique_ptr<MVOperation> click(MVNodeClickOperation(*first));
        ASSERT_NE(click, nullptr);
        // The operation selects the connection as a whole. It exists here because the bracket has
        // two pieces; the test with a single piece expects no operation for the same click.
        EXPECT_EQ(click->GetOperationType(), kMVOperationSelectConnection);
    }
}

// Same break as before, but the points come from the layout and not from the test. The expected
// shapes are therefore written in terms of the computed points, so the test does not depend on bar
// widths.
TEST(MVVoltaNodes, LaidOutBracketOverASystemBreakIsDrawnInTwoPieces)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        MVVoltaNodesScene scene;
        // Bars 1 and 2: the last bar of system 0 and the first of system 1.
        MVVoltaBracket* bracket = scene.score->CreateVoltaBracket(MVVoltaBracket::kPassSet | 0x3u, open);
        bracket->startBar = scene.score->bars[1];
        bracket->endBar = scene.score->bars[2];
        scene.score->bars[1]->voltaBracket = bracket;
        scene.score->bars[2]->voltaBracket = bracket;
        // The dirty flag comes before CommitChange, which is the step that has the layout fill in
        // the bracket's points. Four records are expected: a start and an end for each of the two
        // systems.
        scene.score->bLayoutDirty = true;
        scene.score->CommitChange();
        ASSERT_EQ(bracket->points.GetCount(), 4u);
        scene.Update();

        MVVoltaBracketNode* first = scene.Piece(*bracket, 0);
        MVVoltaBracketNode* second = scene.Piece(*bracket, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(scene.Container(*bracket->links[0]), scene.SystemNode(0));
        EXPECT_EQ(scene.Container(*bracket->links[1]), scene.SystemNode(1));
        EXPECT_EQ(second->GetPositionY(), scene.SystemNode(1)->GetPositionY());

        // a and b are the ends of the piece in system 0, c and d those of the piece in system 1.
        // They are references into the bracket's records, so they hold as long as the points are
        // not replaced.
        const MVVoltaPoint& a = *bracket->points[0];
        const MVVoltaPoint& b = *bracket->points[1];
        const MVVoltaPoint& c = *bracket->points[2];
        const MVVoltaPoint& d = *bracket->points[3];
        // The first piece opens with its hook and text and runs open into
        // the break; the continuation has neither hook nor text at its
        // start, and only it can close.
        const std::vector<std::string> firstDraw = Draw(*first);
        // Transform, font, text and line, which is why the text is looked for at index 2 and the
        // path at index 3. The set 0x3 holds passes 1 and 2 and reads "1.-2.".
        ASSERT_EQ(firstDraw.size(), 4u);
        EXPECT_EQ(firstDraw[2].rfind("DrawText #000000ff \"1.-2.\" ", 0), 0u) << firstDraw[2];
        EXPECT_EQ(firstDraw[3], Polyline({{a.x, a.y + 0.75f}, {a.x, a.y}, {b.x, b.y}}));
        const std::vector<std::string> secondDraw = Draw(*second);
        // Two records only, transform and line: without text the font is not set either.
        ASSERT_EQ(secondDraw.size(), 2u);
        EXPECT_EQ(secondDraw[1], open ? Polyline({{c.x, c.y}, {d.x, d.y}})
                                      : Polyline({{c.x, c.y}, {d.x, d.y}, {d.x, d.y + 0.75f}}));
        EXPECT_TRUE(second->GetTextRect().IsEmpty());

        // Hit on each piece's line; below the break there is no hook to hit.
        const LMatrix<float> m;
        // The points are given in the node's own space times kU, with an identity matrix. The
        // node's position in the scene is left out, so placing the node is up to the matrix that
        // is passed in.
        EXPECT_EQ(first->IntersectPoint((a.x + b.x) / 2 * kU, a.y * kU, m), first);
        EXPECT_EQ(second->IntersectPoint((c.x + d.x) / 2 * kU, c.y * kU, m), second);
        // A hook would run from the line to 0.75 below it, so a point 0.5 below lies on the hook
        // if there is one and on nothing otherwise. The probe at d is the one place where the
        // closed and the open bracket differ.
        EXPECT_EQ(first->IntersectPoint(b.x * kU, (b.y + 0.5f) * kU, m), nullptr);
        EXPECT_EQ(second->IntersectPoint(c.x * kU, (c.y + 0.5f) * kU, m), nullptr);
        EXPECT_EQ(second->IntersectPoint(d.x * kU, (d.y + 0.5f) * kU, m), open ? nullptr : second);
    }
}

// Follows one piece through three stages: an update without the flag, an update with it, and the
// removal from the scene.
TEST(MVVoltaNodes, PiecesAreRebuiltOnlyAfterTheLayoutChangedThem)
{
    MVVoltaNodesScene scene;
    MVVoltaBracket* bracket = scene.Bracket(1, false, 0, 1, {{scene.System(0), 1, -1.5f}, {scene.System(0), 9, -1.5f}});
    scene.Update();
    MVVoltaBracketNode* before = scene.Piece(*bracket, 0);
    ASSERT_NE(before, nullptr);

    // A clean pass keeps the node and its geometry.
    bracket->points[1]->x = 7;
    scene.Update();
    // The new x of 7 is ignored without the flag. Index 2 is the far corner, after the foot and
    // corner of the opening hook, and it still has the old 9.
    EXPECT_EQ(scene.Piece(*bracket, 0), before);
    EXPECT_EQ(before->GetPoints()[2].x, 9);

    // From here on the pointer in before must not be used, as the rebuild may have destroyed that
    // node.
    bracket->bSegmentsChanged = true;
    scene.Update();
    MVVoltaBracketNode* after = scene.Piece(*bracket, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetPoints()[2].x, 7);
    // One entry, so the rebuilt piece took the place of the old one and was not added beside it.
    EXPECT_EQ(bracket->links[0]->GetCount(), 1u);

    bracket->DetachFromScene();
    EXPECT_EQ(scene.Piece(*bracket, 0), nullptr);
}

// Pairs that cannot be drawn still take up a slot in the links. That keeps slot i tied to points
// 2i and 2i + 1, so the good third pair is found at index 2 and not at 0.
TEST(MVVoltaNodes, BadPairsDrawNothing)
{
    MVVoltaNodesScene scene;
    // Pair 0 runs across two systems, pair 1 lacks its end, pair 2 is fine.
    MVVoltaBracket* bracket = scene.Bracket(1, false, 0, 3,
                                            {{scene.System(0), 1, -1.5f},
                                             {scene.System(1), 9, -1.5f},
                                             {scene.System(1), 1, -1.5f},
                                             {nullptr, 0, 0},
                                             {scene.System(1), 2, -1.5f},
                                             {scene.System(1), 8, -1.5f}});
    // Record 3 is the end of pair 1. It was allocated in Bracket, so it is freed here before its
    // place is set to null; the place itself stays, or the later records would shift into other
    // pairs.
    delete bracket->points[3];
    bracket->points[3] = nullptr;
    // An odd last record has no partner.
    bracket->points.Add(new MVVoltaPoint{scene.System(1), 3, 3});
    scene.Update();
    // Seven records make three pairs, and the leftover one gets no slot.
    EXPECT_EQ(bracket->links.GetCount(), 3u);
    EXPECT_EQ(scene.Piece(*bracket, 0), nullptr);
    EXPECT_EQ(scene.Piece(*bracket, 1), nullptr);
    MVVoltaBracketNode* node = scene.Piece(*bracket, 2);
    ASSERT_NE(node, nullptr);
    // Not in the first bar's system: no opening hook, no text.
    EXPECT_EQ(node->GetPointCount(), 3u);

    // Points added without the layout's flag still get their slots.
    bracket->points.Add(new MVVoltaPoint{scene.System(1), 4, 3});
    // The eighth record completes the pair begun by the odd one, from (3, 3) to (4, 3). The flag
    // is off, so the update has to notice that the number of pairs no longer matches the number of
    // links.
    scene.Update();
    EXPECT_EQ(bracket->links.GetCount(), 4u);
    EXPECT_NE(scene.Piece(*bracket, 3), nullptr);

    // A bracket that lost a bar is left alone.
    MVVoltaBracket* loose = scene.Bracket(1, false, 0, 1, {{scene.System(0), 1, -1.5f}, {scene.System(0), 9, -1.5f}});
    // With one end missing the update skips the bracket altogether: it makes no links, and it
    // leaves the flag set because nothing was built.
    loose->endBar = nullptr;
    scene.Update();
    EXPECT_TRUE(loose->links.IsEmpty());
    EXPECT_TRUE(loose->bSegmentsChanged);

    // A node without records or bracket computes and draws nothing.
    MVVoltaBracketNode orphan(nullptr, nullptr, nullptr);
    // UpdateData is called directly since this node is in no scene. Drawing leaves no records at
    // all, not even a transform.
    orphan.UpdateData();
    EXPECT_EQ(orphan.GetPointCount(), 0u);
    EXPECT_TRUE(Draw(orphan).empty());
    EXPECT_TRUE(orphan.GetBoundingRect().IsEmpty());
    EXPECT_EQ(orphan.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
}

// Covers the hit areas, which are the text rectangle and the stroked line, and then the bounding
// box. The hits are asked for through a moved and a scaled matrix.
TEST(MVVoltaNodes, BracketHitsItsTextAndItsLine)
{
    MVVoltaNodesScene scene;
    MVVoltaBracket* bracket = scene.Bracket(1, false, 0, 1, {{scene.System(0), 1, -1.5f}, {scene.System(0), 9, -1.5f}});
    scene.Update();
    MVVoltaBracketNode* node = scene.Piece(*bracket, 0);
    ASSERT_NE(node, nullptr);
    const LBoundingBox2T<float> text = node->GetTextRect();

    LMatrix<float> m;
    // The shift is undone by adding 100 and 50 to each probe: {5, -1.5} becomes (140, 38) in page
    // millimetres.
    m.Translate(100, 50);
    struct Probe {
        float x, y; // stave heights in the node
        bool hit;
    };
    // The tolerance equals the line width of 0.03 units, so 0.029 off the line is a hit and 0.04
    // is not. It applies sideways to the hook too, where x = 9.02 is 0.02 beside it.
    const Probe probes[] = {
        {5, -1.5f, true},            // on the line
        {5, -1.5f + 0.029f, true},   // within the tolerance
        {5, -1.5f + 0.04f, false},   // beyond it
        {9.02f, -1.0f, true},        // beside the closing hook
        {9, -0.70f, false},          // below its end
        {(text.left + text.right) / 2, (text.top + text.bottom) / 2, true},
        {3, -0.2f, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(node->IntersectPoint(100 + p.x * kU, 50 + p.y * kU, m), p.hit ? node : nullptr);
    }
    // A zoomed matrix widens the tolerance with it.
    LMatrix<float> zoom;
    // At twice the size the tolerance is 0.03 x 8 x 2 = 0.48 mm. A point 0.029 units off is 0.464
    // mm away and still hits, though it would miss with the unscaled 0.24 mm; 0.05 units is 0.8 mm
    // and misses.
    zoom.Scale(2, 2);
    EXPECT_EQ(node->IntersectPoint(5 * kU * 2, (-1.5f + 0.05f) * kU * 2, zoom), nullptr);
    EXPECT_EQ(node->IntersectPoint(5 * kU * 2, (-1.5f + 0.029f) * kU * 2, zoom), node);

    // In millimetres, and wider than the line by 0.03 units on each side: from 7.76 to 72.24
    // across and from -12.24 to -5.76 down.
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    EXPECT_NEAR(box.left, (1 - 0.03f) * kU, kTol);
    EXPECT_NEAR(box.right, (9 + 0.03f) * kU, kTol);
    EXPECT_NEAR(box.top, (-1.5f - 0.03f) * kU, kTol);
    EXPECT_NEAR(box.bottom, (-0.75f + 0.03f) * kU, kTol);
}

// --- Similes ---------------------------------------------------------------------

TEST(MVVoltaNodes, SimileStandsInItsBarOrOnTheBarLine)
{
    // The marks are filled glyph paths, so the glyphs have to be loaded before any of them is
    // looked up or drawn; without them the rest of the test would compare nothing useful.
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVVoltaNodesScene scene;
    MVSimile* one = scene.Simile(MVSimileRepeatOneBar, 0);
    MVSimile* two = scene.Simile(MVSimileRepeatTwoBars, 1, 0.25f);
    ASSERT_EQ(one->cell, scene.score->GetCell(0, 0));
    ASSERT_EQ(two->cell, scene.score->GetCell(1, 0));
    scene.Update();

    struct Case {
        MVSimile* simile;
        unsigned bar;
        bool twoBars;
        float offset;
    };
    for (const Case& c : {Case{one, 0, false, 0}, Case{two, 1, true, 0.25f}}) {
        SCOPED_TRACE(c.bar);
        MVSimileMarkNode* node = mvtest::NodeOf<MVSimileMarkNode>(c.simile->link, &scene.root);
        ASSERT_NE(node, nullptr);
        MVCell* cell = scene.score->GetCell(c.bar, 0);
        MVSceneNode* cellNode = mvtest::NodeOf<MVSceneNode>(cell->link, &scene.root);
        // The mark hangs under its cell's node, so its x is measured from the left edge of the
        // cell.
        EXPECT_EQ(scene.Container(c.simile->link), cellNode);
        const MVBar& bar = *scene.score->bars[c.bar];
        // Clef, key, time and repeat margin come first in the bar. A one-bar mark is centred in
        // the body that follows them; a two-bar mark stands at the body's far end, on the line
        // between the two bars.
        const float headers = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
        const float body = bar.bodyWidth + bar.extraWidth;
        EXPECT_NEAR(node->GetPositionX() - cellNode->GetPositionX(),
                    (c.twoBars ? headers + body : headers + body / 2) * kU, kTol);
        EXPECT_EQ(node->GetPositionY(), cellNode->GetPositionY());
        EXPECT_EQ(node->GetOffsetY(), c.offset);

        const uint32_t glyph = MVPathManager::FindGlyph(c.twoBars ? "simile_repeat2bar.txt" : "simile_repeat1bar.txt");
        ASSERT_NE(glyph, MVPathManager::kEmptyPath);
        // The offset is in the translation, scaled like the glyph: 0.25 units become 2 mm. The
        // path itself is drawn with its own unshifted coordinates.
        const std::vector<std::string> expected = {
            "TransformReset " + RecordingPainter::Nums({kU, 0, 0, kU, 0, c.offset * kU}),
            "FillPath #000000ff " + testsupport::DumpPath(MVPathManager::GetInstance().GetPath(glyph))};
        EXPECT_EQ(Draw(*node), expected);

        // Hit tests: the glyph box moved by the offset.
        const LBoundingBox2T<float> g = MVPathManager::GetInstance().GetPath(glyph).bounds;
        const LBoundingBox2T<float> box = node->GetBoundingRect();
        EXPECT_NEAR(box.top, (g.top + c.offset) * kU, kTol);
        EXPECT_NEAR(box.right, g.right * kU, kTol);
        LMatrix<float> m;
        m.Translate(10, 20);
        const float cx = (g.left + g.right) / 2 * kU;
        // The matrix moves by (10, 20) and the offset is added in millimetres, so the probe is the
        // middle of the glyph as drawn. Half a millimetre past the right edge must already miss,
        // so there is no tolerance around the box.
        const float cy = (g.top + g.bottom) / 2 * kU + c.offset * kU;
        EXPECT_EQ(node->IntersectPoint(10 + cx, 20 + cy, m), node);
        EXPECT_EQ(node->IntersectPoint(10 + g.right * kU + 0.5f, 20 + cy, m), nullptr);
        // The mark cannot be selected, yet it does supply an operation that deletes it, which the
        // caller owns.
        EXPECT_FALSE(node->CanSelect());
        {
            // The node hands out the deletion of its object.
            std::unique_ptr<MVOperation> deletion(MVNodeDeleteOperation(*node));
            ASSERT_NE(deletion, nullptr);
            EXPECT_EQ(deletion->GetOperationType(), kMVOperationDeleteSimileMark);
        }
    }
}

// Breaks one condition at a time and restores it before the next, so each missing node has a
// single cause. Unlike a bracket, a simile needs no changed flag: the type, the part's visibility
// and the cell are looked at on each update.
TEST(MVVoltaNodes, SimileWithoutItsBarsOrPartHasNoNode)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVVoltaNodesScene scene;
    MVSimile* simile = scene.Simile(MVSimileRepeatOneBar, 3);
    scene.Update();
    ASSERT_NE(mvtest::NodeOf<MVSimileMarkNode>(simile->link, &scene.root), nullptr);

    // The score shrank under a two-bar mark in the last bar.
    simile->type = MVSimileRepeatTwoBars;
    // A two-bar mark needs a bar after its own, and bar 3 is the last of four. The link is
    // emptied, so the node made for the one-bar mark does not stay behind.
    scene.Update();
    EXPECT_TRUE(simile->link.IsEmpty());

    simile->type = static_cast<MVSimileMarkType>(3);
    scene.Update();
    EXPECT_TRUE(simile->link.IsEmpty());

    // Valid again, and the node returns with the next update, although the link was empty in
    // between.
    simile->type = MVSimileRepeatOneBar;
    scene.Update();
    EXPECT_FALSE(simile->link.IsEmpty());
    scene.score->staves[0]->part->visible = false;
    scene.Update();
    EXPECT_TRUE(simile->link.IsEmpty());
    scene.score->staves[0]->part->visible = true;

    // A cell that left its bar.
    MVCell* cell = simile->cell;
    // The cell is remembered and put back, to show that the mark regains its node once it has a
    // cell again.
    simile->cell = nullptr;
    scene.Update();
    EXPECT_TRUE(simile->link.IsEmpty());
    simile->cell = cell;
    scene.Update();
    EXPECT_FALSE(simile->link.IsEmpty());

    // Nodes without their records compute and draw nothing.
    MVSimileMarkNode orphan(nullptr, nullptr);
    EXPECT_EQ(orphan.GetOffsetY(), 0);
    EXPECT_TRUE(Draw(orphan).empty());
    EXPECT_TRUE(orphan.GetBoundingRect().IsEmpty());
    // This one has a mark but no cell. It draws nothing, yet its box is still computed from the
    // glyph, unlike the node without a mark, whose box is empty.
    MVSimile loose;
    MVSimileMarkNode unbound(&loose, nullptr);
    EXPECT_TRUE(Draw(unbound).empty());
    EXPECT_NE(unbound.GetBoundingRect().right, 0); // the glyph at the default 8 mm
}

// A tablature's height differs from a standard stave's, so the glyph is shifted to stay in the
// middle. The drawing and the hit box have to use the same shift.
TEST(MVVoltaNodes, SimileOnTablatureIsHitWhereItIsDrawn)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Part("G", {mvtest::Tablature(6)})
                     .Bars(3)
                     .Build();
    MVStave* tab = score->staves[1];
    ASSERT_EQ(tab->lineCount, 6u);
    ASSERT_EQ(tab->lineDistance, 1.5f);
    MVSimile* one = MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0.1f);
    MVSimile* two = MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0.1f);
    score->AttachSimileMark(one, score->GetCell(0, 1));
    score->AttachSimileMark(two, score->GetCell(1, 1));
    // Declared after the score, so the nodes are destroyed before the objects they refer to.
    MVRootSceneNode root;
    score->UpdateScene(&root);

    // ((6 - 1) x 1.5 x 0.25 - 1) / 2 below the top line, plus its own 0.1.
    const float offset = 0.4375f + 0.1f;
    for (MVSimile* simile : {one, two}) {
        SCOPED_TRACE(simile->type);
        MVSimileMarkNode* node = mvtest::NodeOf<MVSimileMarkNode>(simile->link, &root);
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->GetOffsetY(), offset, kTol);
        const MVPathManager::Path& glyph = MVPathManager::GetInstance().GetPath(MVSimileGlyph(simile->type));
        const std::vector<std::string> expected = {
            "TransformReset " + RecordingPainter::Nums({kU, 0, 0, kU, 0, offset * kU}),
            "FillPath #000000ff " + testsupport::DumpPath(glyph)};
        EXPECT_EQ(Draw(*node), expected);

        // The drawn glyph, in millimetres: the hit box is the same.
        const LBoundingBox2T<float> g = glyph.bounds;
        const float top = (g.top + offset) * kU;
        const float bottom = (g.bottom + offset) * kU;
        const LBoundingBox2T<float> box = node->GetBoundingRect();
        EXPECT_NEAR(box.top, top, kTol);
        EXPECT_NEAR(box.bottom, bottom, kTol);
        LMatrix<float> m;
        m.Translate(10, 20);
        const float cx = 10 + (g.left + g.right) / 2 * kU;
        struct Probe {
            float y;
            bool hit;
        };
        // A quarter of a millimetre inside and outside each edge. A box without the stave's shift
        // would lie 0.4375 x 8 = 3.5 mm too high, and the probe just inside the bottom edge would
        // miss it.
        for (const Probe& p : {Probe{top + 0.25f, true}, Probe{top - 0.25f, false}, Probe{bottom - 0.25f, true},
                               Probe{bottom + 0.25f, false}}) {
            SCOPED_TRACE(p.y);
            EXPECT_EQ(node->IntersectPoint(cx, 20 + p.y, m), p.hit ? node : nullptr);
        }
    }

    // Collapsed: placed higher, and not drawn, though it still answers.
    MVSimileMarkNode* node = mvtest::NodeOf<MVSimileMarkNode>(two->link, &root);
    // No scene update follows: the node reads the collapsed state from the stave when asked, so
    // the offset, the drawing and the box change at once. The offset is now -0.45 + 0.1 = -0.35.
    tab->bCollapsed = true;
    EXPECT_NEAR(node->GetOffsetY(), -0.45f + 0.1f, kTol);
    EXPECT_TRUE(Draw(*node).empty());
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    EXPECT_EQ(node->IntersectPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2, LMatrix<float>()), node);

    // A kind without a glyph fills the empty path and is hit nowhere, not
    // even at its origin.
    MVSimile none;
    none.type = static_cast<MVSimileMarkType>(3);
    // Made directly on a cell, as the scene update gives a mark of this kind no node.
    MVSimileMarkNode empty(&none, score->GetCell(2, 0));
    EXPECT_TRUE(empty.GetBoundingRect().IsEmpty());
    // An empty box could still be taken as the single point (0, 0); the hit test must not count
    // that as a hit.
    EXPECT_EQ(empty.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    const std::vector<std::string> drawn = Draw(empty);
    // The transform and one fill: the node has a cell and so does draw, only with a path that
    // contains nothing.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1], "FillPath #000000ff " + testsupport::DumpPath(MVPathManager::GetInstance().GetPath(
                                                    MVPathManager::kEmptyPath)));
}

} // namespace
