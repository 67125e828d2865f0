/*
 * Builds a small score, hangs texts, dynamics, chords and handbell marks on its first cell, and
 * checks the scene nodes they get: position, bounds, hit area and exact drawing records.
 * MVCellMarkNodesScene owns the score and the scene root; a test adds marks, calls Update, then
 * finds each node through the mark's link. X and Y turn bar positions into the expected scene
 * coordinates, and need the cell's node to exist. Drawing is compared as text: Draw returns what a
 * recording painter saw, while Fill and Line spell the same records by hand. A few tests skip the
 * scene and build a node straight on a loose mark.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVSceneNode.h"
#include "app/model/MVTextMeasure.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::RecordingPainter;

// Scene units per stave height. Bar widths, binding offsets and chord sizes are in stave heights,
// so expected scene values are multiplied by this, and unscaled chord drawing starts with a matrix
// of 8 0 0 8.
constexpr float kU = 8.0f;
constexpr float kTol = 1e-4f;
// The clip area for drawing the whole tree, wide enough that no mark of these small scenes falls
// outside it.
const LBoundingBox2T<float> kEverywhere{-1e6f, -1e6f, 1e6f, 1e6f};

// A link keeps its items by root, so the lookup needs the root the mark was updated with. Gives
// null when the mark has no item there, which callers assert on before using the result.
MVSceneNode* NodeOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? item->GetNode() : nullptr;
}

// The path is dumped in the glyph's own units: scaling appears only in the TransformReset record
// before it, so the same text fits any dynamics scale.
std::string Fill(uint32_t glyph, const char* colour = "#000000ff")
{
    return std::string("FillPath ") + colour + " " +
           testsupport::DumpPath(MVPathManager::GetInstance().GetPath(glyph));
}

// Fits only black lines of width 0.02. The grey lines of an unbound chord are matched by their
// prefix instead.
std::string Line(float x1, float y1, float x2, float y2)
{
    return "DrawLine #000000ff w0.02 " + RecordingPainter::Nums({x1, y1, x2, y2});
}

// Each call records into a new painter, so indices start at zero. EvDraw takes the matrix as given
// and does not add the node's position, so with the default matrix the records are in the node's
// local coordinates.
std::vector<std::string> Draw(MVSceneNode& node, const LMatrix<float>& matrix = LMatrix<float>())
{
    RecordingPainter painter;
    node.EvDraw(painter, matrix);
    return painter.records;
}

// Two bars in one system, one standard stave, a quarter note at 1.0 in the
// first bar; marks are added to the first bar's cell.
struct MVCellMarkNodesScene {
    MVCellMarkNodesScene()
    {
        score = mvtest::ScoreBuilder()
                    .Part("P", {mvtest::Standard()})
                    .Bars(2)
                    .Systems(2)
                    .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {35})
                    .Build();
        cell = score->GetCell(0, 0);
        note = cell->voices[0].notes.GetHead();
    }
    // The nodes must exist before the bounds of the hierarchy are computed, so the order matters.
    // Run it again after changing the model or adding marks.
    void Update()
    {
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
    }
    // The cell is set before the mark is linked in, since a mark without a cell gets no node.
    // AddHead puts the newest mark first, so the list runs opposite to the order of the calls. No
    // test deletes a mark after adding it.
    template <class T>
    T* Add(LList<T>& list, T* mark, float x, float y)
    {
        mark->cell = cell;
        mark->binding.x = x;
        mark->binding.y = y;
        list.AddHead(mark);
        return mark;
    }
    // Looked up afresh on each call and null until Update has run; X and Y dereference it
    // unchecked.
    MVSceneNode* CellNode() const { return NodeOf(cell->link, &root); }
    // Where a mark at bar position x and height y stands.
    float X(float x) const
    {
        // Bar positions count from the end of the bar's head, so the clef, key and time widths and
        // the repeat margin come before x. The sum is in stave heights and is scaled once, then
        // added to the cell node's position, as mark nodes report positions in the same frame as
        // the cell's node and not relative to it.
        const MVBar& bar = *cell->bar;
        return CellNode()->GetPositionX() + (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + x) * kU;
    }
    float Y(float y) const { return CellNode()->GetPositionY() + y * kU; }

    std::unique_ptr<MVScore> score;
    // Borrowed from the score, like note, and valid only as long as it lives.
    MVCell* cell = nullptr;
    MVNote* note = nullptr;
    // Members are destroyed in reverse order, so the root and its nodes go before the score whose
    // marks they show. Keep it declared after score.
    MVRootSceneNode root;
};

MVCellText* NewText(const char* content)
{
    MVCellText* text = new MVCellText;
    text->text = content;
    return text;
}

// A chord of the given strings, base fret and frets, shown as asked.
MVChord* NewChord(const char* name, uint8_t strings, uint8_t baseFret, std::vector<uint8_t> frets,
                  uint8_t display, uint8_t barres = 0)
{
    MVChord* chord = new MVChord;
    MVChordInfo& info = chord->chordInfo;
    // strncpy pads a short name with zeros but writes no terminator when the name fills the field,
    // so a reader must stop at the field's size.
    std::strncpy(info.name, name, sizeof info.name);
    info.stringCount = strings;
    info.baseFret = baseFret;
    info.barres = barres;
    info.display = display;
    // Bounded by both the list and the array; strings without a given fret keep what MVChord set.
    // In the charts below 255 draws a muted string, 0 an open one, and other values a dot at row
    // fret - baseFret.
    for (size_t i = 0; i < frets.size() && i < MVChordInfo::kMaxStrings; ++i)
        info.frets[i] = frets[i];
    return chord;
}

TEST(MVCellMarkNodes, CellTextStandsAtItsBindingAndFollowsItsNote)
{
    MVCellMarkNodesScene scene;
    MVCellText* free = scene.Add(scene.cell->cellTexts, NewText("dolce"), 1.5f, -1.0f);
    // The offset moves the node but not its bar offset: it stands at 1.5 + 0.25 = 1.75, while
    // GetBarOffset still gives 1.5.
    free->binding.xOffset = 0.25f;
    // Channels are 16 bits wide and the painter prints the high byte, so 0x1100, 0x2200, 0x3300
    // becomes #112233ff.
    free->colour = LGuiColor{0x1100, 0x2200, 0x3300};
    MVCellText* bound = scene.Add(scene.cell->cellTexts, NewText("solo"), 0, 1.0f);
    // With a note bound, the note's position 1.0 replaces the binding's own x of 0; the height
    // still comes from the binding.
    bound->binding.note = scene.note;
    scene.Update();

    auto* a = static_cast<MVCellTextNode*>(NodeOf(free->link, &scene.root));
    auto* b = static_cast<MVCellTextNode*>(NodeOf(bound->link, &scene.root));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(free->link.Find(&scene.root)->GetContainer(), scene.CellNode());
    EXPECT_FALSE(free->link.Find(&scene.root)->IsDirty());
    EXPECT_NEAR(a->GetPositionX(), scene.X(1.75f), kTol);
    EXPECT_NEAR(a->GetPositionY(), scene.Y(-1.0f), kTol);
    EXPECT_NEAR(b->GetPositionX(), scene.X(1.0f), kTol);
    EXPECT_NEAR(b->GetPositionY(), scene.Y(1.0f), kTol);

    // A cell text is measured directly in scene units, so neither its box nor its matrix is scaled
    // by kU, unlike a chord name. The box is one unit wider than the measured text.
    const MVStringSize size = MVMeasureStringFloat("dolce", free->font, true, true);
    const LBoundingBox2T<float> box = a->GetBoundingRect();
    EXPECT_NEAR(box.left, 0, kTol);
    EXPECT_NEAR(box.top, 0, kTol);
    EXPECT_NEAR(box.right, size.width + 1, kTol);
    EXPECT_NEAR(box.bottom, size.height, kTol);
    EXPECT_EQ(a->GetPickableType(), kMVPickableTypeCellText);
    EXPECT_TRUE(a->CanSelect());
    EXPECT_EQ(a->GetCell(), scene.cell);
    EXPECT_FLOAT_EQ(a->GetBarOffset(), 1.5f);
    EXPECT_FLOAT_EQ(b->GetBarOffset(), 1.0f);

    const std::vector<std::string> expected = {
        "TransformReset 1 0 0 1 0 0", "SetFont",
        "DrawText #112233ff \"dolce\" " + RecordingPainter::Nums({box.left, box.top, box.right, box.bottom})};
    EXPECT_EQ(Draw(*a), expected);
    a->SetState(kMVPickableStateSelected);
    EXPECT_EQ(Draw(*a)[2].substr(0, 18), "DrawText #0078ffff");

    // The note moves: only the dirtied text follows it.
    scene.note->position = 2.5f;
    const float freeX = a->GetPositionX();
    // The position was written straight into the note's field, so the text's link is dirtied by
    // hand to have the next Update place it again.
    bound->link.Dirty();
    scene.Update();
    EXPECT_NEAR(b->GetPositionX(), scene.X(2.5f), kTol);
    EXPECT_EQ(a->GetPositionX(), freeX);

    // Hit in the node's box, missed beside it.
    LMatrix<float> at;
    // Hit testing, like drawing, takes the node's place from the matrix, so the position has to be
    // put in here.
    at.Translate(a->GetPositionX(), a->GetPositionY());
    EXPECT_EQ(a->IntersectPoint(a->GetPositionX() + box.right / 2, a->GetPositionY() + box.bottom / 2, at), a);
    EXPECT_EQ(a->IntersectPoint(a->GetPositionX() + box.right + 0.1f, a->GetPositionY(), at), nullptr);
}

TEST(MVCellMarkNodes, EmptyAndLongTexts)
{
    MVCellMarkNodesScene scene;
    MVCellText* empty = scene.Add(scene.cell->cellTexts, NewText(""), 0, 0);
    std::string longText(5000, 'x');
    MVCellText* longOne = scene.Add(scene.cell->cellTexts, NewText(longText.c_str()), 0, 0);
    scene.Update();

    auto* e = static_cast<MVCellTextNode*>(NodeOf(empty->link, &scene.root));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->GetBoundingRect().IsEmpty());
    // An empty text records nothing, not even its transform, whereas a dynamics mark of unknown
    // type still records a transform and an empty fill.
    EXPECT_TRUE(Draw(*e).empty());
    EXPECT_EQ(e->IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    EXPECT_EQ(e->IntersectPoint(e->GetPositionX(), e->GetPositionY(), LMatrix<float>()), nullptr);

    auto* l = static_cast<MVCellTextNode*>(NodeOf(longOne->link, &scene.root));
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(std::isfinite(l->GetBoundingRect().right));
    EXPECT_GT(l->GetBoundingRect().right, 1000.0f);
    EXPECT_EQ(Draw(*l).size(), 3u);
}

TEST(MVCellMarkNodes, MarksWithoutACellGetNoNode)
{
    MVCellMarkNodesScene scene;
    MVCellText text;
    MVDynamics dynamics(MVDynamicsF);
    MVChord chord;
    MVHandbellMark bell;
    text.UpdateScene(&scene.root);
    dynamics.UpdateScene(&scene.root);
    chord.UpdateScene(&scene.root);
    bell.UpdateScene(&scene.root);
    EXPECT_EQ(text.link.Find(&scene.root), nullptr);
    EXPECT_EQ(dynamics.link.Find(&scene.root), nullptr);
    EXPECT_EQ(chord.link.Find(&scene.root), nullptr);
    EXPECT_EQ(bell.link.Find(&scene.root), nullptr);

    // A cell that is not laid out: the node waits, dirty, for its place.
    MVCell loose;
    MVDynamics* mark = new MVDynamics(MVDynamicsP);
    mark->cell = &loose;
    loose.dynamics.AddHead(mark);
    mark->UpdateScene(&scene.root);
    ASSERT_NE(mark->link.Find(&scene.root), nullptr);
    EXPECT_TRUE(mark->link.Find(&scene.root)->IsDirty());
    // Removes the node while mark, cell and root are all alive. At the end of the scope the loose
    // cell is destroyed before the scene, so an item left here would outlast the cell.
    mark->link.Clear();
}

TEST(MVCellMarkNodes, DynamicsGlyphByType)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // Plain numbers pin the mapping from type to glyph itself. They do not follow loudness: 2 is
    // p, but 15 is pppp and 13 is pppppp.
    struct Case {
        int type;
        const char* glyph;
    } cases[] = {{0, "ppp.txt"},   {1, "pp.txt"},      {2, "p.txt"},     {4, "mf.txt"},  {5, "f.txt"},
                 {8, "fp.txt"},    {9, "rf.txt"},      {10, "sfz.txt"},  {11, "sf.txt"}, {12, "fz.txt"},
                 {13, "pppppp.txt"}, {15, "pppp.txt"}, {16, "ffff.txt"}, {18, "ffffff.txt"}};
    for (const Case& c : cases) {
        const uint32_t glyph = MVPathManager::FindGlyph(c.glyph);
        // Without this check a glyph missing from the loaded set could compare equal to the empty
        // path and hide a wrong mapping.
        ASSERT_NE(glyph, MVPathManager::kEmptyPath) << c.glyph;
        EXPECT_EQ(MVDynamicsGlyph(c.type), glyph) << c.type;
    }
    EXPECT_NE(MVDynamicsGlyph(16), MVDynamicsGlyph(7));
    // 18 is the highest type with a glyph in the table above, so 19 tests the first value past it,
    // and -1 the other end of the range.
    for (int bad : {19, 200, -1})
        EXPECT_EQ(MVDynamicsGlyph(bad), MVPathManager::kEmptyPath) << bad;
}

TEST(MVCellMarkNodes, DynamicsDrawAtTheScoresScale)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVCellMarkNodesScene scene;
    scene.score->dynamicsScale = 1.5f;
    MVDynamics* sfz = scene.Add(scene.cell->dynamics, new MVDynamics(MVDynamicsSFZ), 2.0f, 4.5f);
    MVDynamics* bad = scene.Add(scene.cell->dynamics, new MVDynamics(static_cast<MVDynamicsType>(19)), 0, 0);
    scene.Update();

    auto* node = static_cast<MVDynamicsNode*>(NodeOf(sfz->link, &scene.root));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(sfz->link.Find(&scene.root)->GetContainer(), scene.CellNode());
    EXPECT_NEAR(node->GetPositionX(), scene.X(2.0f), kTol);
    EXPECT_NEAR(node->GetPositionY(), scene.Y(4.5f), kTol);
    EXPECT_EQ(node->GetPickableType(), kMVPickableTypeDynamics);
    EXPECT_FLOAT_EQ(node->GetBarOffset(), 2.0f);

    // The score's scale times the stave height, 1.5 * 8 = 12. It scales the glyph and its box but
    // not the translation, which stays 10, 20 in the expected matrix.
    const float k = 1.5f * kU;
    const uint32_t glyph = MVPathManager::FindGlyph("sfz.txt");
    LMatrix<float> at;
    at.Translate(10, 20);
    const std::vector<std::string> expected = {"TransformReset " + RecordingPainter::Nums({k, 0, 0, k, 10, 20}),
                                               Fill(glyph)};
    EXPECT_EQ(Draw(*node, at), expected);

    const LBoundingBox2T<float> g = MVPathManager::GetInstance().GetPath(glyph).bounds;
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    EXPECT_NEAR(box.left, g.left * k, kTol);
    EXPECT_NEAR(box.bottom, g.bottom * k, kTol);
    EXPECT_EQ(node->IntersectPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2, LMatrix<float>()), node);
    EXPECT_EQ(node->IntersectPoint(box.right + 0.5f, box.bottom, LMatrix<float>()), nullptr);

    // Type 19: the empty glyph, nothing to hit.
    auto* none = static_cast<MVDynamicsNode*>(NodeOf(bad->link, &scene.root));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(Draw(*none)[1], "FillPath #000000ff ");
    EXPECT_TRUE(none->GetBoundingRect().IsEmpty());
}

TEST(MVCellMarkNodes, HandbellMarkGlyphAndScale)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVCellMarkNodesScene scene;
    // Handbell marks share the dynamics scale: 2 * 8 = 16, the factor in the expected matrix and
    // in the bounds.
    scene.score->dynamicsScale = 2.0f;
    MVHandbellMark* ring = scene.Add(scene.cell->handbellMarks, new MVHandbellMark(MVHandbellRing), 0.5f, -0.5f);
    MVHandbellMark* bad = scene.Add(scene.cell->handbellMarks, new MVHandbellMark(static_cast<MVHandbellMarkType>(15)), 0, 0);
    scene.Update();

    auto* node = static_cast<MVHandbellMarkNode*>(NodeOf(ring->link, &scene.root));
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->GetPositionX(), scene.X(0.5f), kTol);
    EXPECT_NEAR(node->GetPositionY(), scene.Y(-0.5f), kTol);
    EXPECT_EQ(node->GetPickableType(), kMVPickableTypeHandbellMark);
    const uint32_t glyph = MVPathManager::FindGlyph("hb_ring.txt");
    const std::vector<std::string> expected = {"TransformReset 16 0 0 16 0 0", Fill(glyph)};
    EXPECT_EQ(Draw(*node), expected);
    const LBoundingBox2T<float> g = MVPathManager::GetInstance().GetPath(glyph).bounds;
    EXPECT_NEAR(node->GetBoundingRect().right, g.right * 16, kTol);

    auto* none = static_cast<MVHandbellMarkNode*>(NodeOf(bad->link, &scene.root));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->GetBoundingRect().IsEmpty());

    // Off its score: no size, nothing drawn.
    MVHandbellMark loose(MVHandbellRing);
    // The scale comes from the score, which this mark cannot reach without a cell. The result is
    // an empty box and no records at all, even though its type is valid.
    MVHandbellMarkNode off(&loose);
    EXPECT_TRUE(off.GetBoundingRect().IsEmpty());
    EXPECT_TRUE(Draw(off).empty());
}

TEST(MVCellMarkNodes, ChordNameOnlyInTheScore)
{
    MVCellMarkNodesScene scene;
    MVChord* chord = scene.Add(scene.cell->chords, NewChord("Am7", 6, 1, {}, MVChordInfo::kDisplayName), 1.0f, -1.5f);
    chord->colour = LGuiColor{0xFF00, 0, 0};
    scene.Update();

    auto* node = static_cast<MVChordNode*>(NodeOf(chord->link, &scene.root));
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->GetPositionX(), scene.X(1.0f), kTol);
    EXPECT_NEAR(node->GetPositionY(), scene.Y(-1.5f), kTol);
    EXPECT_EQ(node->GetPickableType(), kMVPickableTypeChord);

    const MVStringSize size = MVMeasureStringFloat("Am7", chord->font, true, true);
    // GetBounds is in stave heights and GetBoundingRect is the same box times kU. The name stands
    // on its binding: its bottom is 0.065 below it and the text reaches up from there. With no
    // chart shown, nothing is lifted.
    const LBoundingBox2T<float> b = node->GetBounds();
    EXPECT_NEAR(b.left, 0, kTol);
    EXPECT_NEAR(b.top, 0.065f - size.height, kTol);
    EXPECT_NEAR(b.right, size.width, kTol);
    EXPECT_NEAR(b.bottom, 0.065f, kTol);
    EXPECT_NEAR(node->GetBoundingRect().right, size.width * kU, kTol);
    EXPECT_NEAR(node->GetBoundingRect().top, (0.065f - size.height) * kU, kTol);

    const std::vector<std::string> expected = {
        "TransformReset 8 0 0 8 0 0", "SetFont",
        "DrawText #ff0000ff \"Am7\" " + RecordingPainter::Nums({b.left, b.top, b.right, b.bottom})};
    EXPECT_EQ(Draw(*node), expected);
    // Highlighted, the name takes the node's colour.
    node->SetState(kMVPickableStateFocused);
    EXPECT_EQ(Draw(*node)[2].substr(0, 18), "DrawText #ff9b00ff");

    EXPECT_EQ(node->IntersectPoint(b.right * kU / 2, 0, LMatrix<float>()), node);
    EXPECT_EQ(node->IntersectPoint(b.right * kU + 0.1f, 0, LMatrix<float>()), nullptr);
}

TEST(MVCellMarkNodes, ChordChartWithFretNumberMutedStringAndBarre)
{
    MVCellMarkNodesScene scene;
    // Cm at the third fret: muted low string, barre on the first row.
    MVChord* chord = scene.Add(
        scene.cell->chords,
        NewChord("Cm", 6, 3, {255, 3, 5, 5, 4, 3}, MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart, 1), 0, 0);
    scene.Update();
    auto* node = static_cast<MVChordNode*>(NodeOf(chord->link, &scene.root));
    ASSERT_NE(node, nullptr);

    // The chart box leaves room for the fret number; the name sits on top
    // and everything is lifted above the binding.
    const float w = 5 * 0.195f + 0.065f;
    // Six strings span five gaps of 0.195, and a dot radius of 0.065 makes w = 1.04; each side
    // then gets a margin of 0.02. On the left the fret number's box starts at -0.319, giving
    // -0.339. Five rows of 0.26 give the bottom 1.3 + 0.02 = 1.32.
    const LBoundingBox2T<float> chart = node->GetChartBoundingRect();
    EXPECT_NEAR(chart.left, -0.339f, kTol);
    EXPECT_NEAR(chart.top, -0.33f, kTol);
    EXPECT_NEAR(chart.right, w + 0.02f, kTol);
    EXPECT_NEAR(chart.bottom, 1.32f, kTol);
    const LBoundingBox2T<float> name = node->GetNameBoundingRect();
    const LBoundingBox2T<float> b = node->GetBounds();
    EXPECT_NEAR(b.left, -0.339f, kTol);
    // The name is raised by 0.33 to clear the marks above the strings, then name and chart
    // together by 1.3, the height of five rows. The chart's bottom thus ends 0.02 below the
    // binding.
    EXPECT_NEAR(b.top, std::min(name.top - 0.33f, -0.33f) - 1.3f, kTol);
    EXPECT_NEAR(b.right, std::max(name.right, w + 0.02f), kTol);
    EXPECT_NEAR(b.bottom, 1.32f - 1.3f, kTol);

    const std::vector<std::string> records = Draw(*node);
    // The order is part of the check. The name is drawn first, in bounds that already include the
    // lift; the translation comes after it and applies to the chart parts, which are given in
    // chart coordinates.
    std::vector<std::string> expected = {
        "TransformReset 8 0 0 8 0 0", "SetFont",
        "DrawText #000000ff \"Cm\" " + RecordingPainter::Nums({b.left, b.top, b.right, b.bottom}),
        "TransformTranslate 0 -1.3"};
    // Lines run 0.01 past the grid at both ends, half their width of 0.02, so the corners close: 5
    // * 0.26 + 0.01 = 1.31.
    for (int i = 0; i < 6; ++i)
        expected.push_back(Line(0.195f * i, -0.01f, 0.195f * i, 1.31f));
    for (int i = 0; i < 6; ++i)
        expected.push_back(Line(-0.01f, 0.26f * i, 5 * 0.195f + 0.01f, 0.26f * i));
    // The number appears because the chart starts at fret 3; a chart from fret 1 gets a nut
    // instead.
    expected.push_back("SetFont");
    expected.push_back("DrawText #000000ff \"3\" " + RecordingPainter::Nums({-0.319f, 0.02f, -0.065f, 0.26f}));
    // The muted string 0 is a cross of two lines centred at (0, -0.13), above the grid, and has no
    // dot, so the dot loop starts at string 1.
    expected.push_back(Line(-0.065f, -0.195f, 0.065f, -0.065f));
    expected.push_back(Line(0.065f, -0.195f, -0.065f, -0.065f));
    const uint8_t frets[] = {255, 3, 5, 5, 4, 3};
    for (int i = 1; i < 6; ++i) {
        LGraphicsPath dot;
        // A dot sits in the middle of its row. Fret 5 on a chart from fret 3 is row 2, so its
        // centre is at (2 + 0.5) * 0.26 = 0.65.
        dot.AddCircle(0.195f * i, (frets[i] - 3 + 0.5f) * 0.26f, 0.065f);
        expected.push_back("FillPath #000000ff " + testsupport::DumpPath(dot));
    }
    // Bit 0 of barres stands for row 0, here fret 3. It is held by strings 1 and 5, so the bar
    // starts at 0.195, is 4 * 0.195 wide and is centred on the row's middle at 0.13. It comes
    // after the dots.
    expected.push_back("FillRect #000000ff " + RecordingPainter::Nums({0.195f, 0.5f * 0.26f - 0.039f, 4 * 0.195f, 0.078f}));
    EXPECT_EQ(records, expected);

    // Bounds in millimetres reach 1.3 stave heights above the chart.
    EXPECT_NEAR(node->GetBoundingRect().top, b.top * kU, kTol);
    EXPECT_EQ(node->IntersectPoint(0.5f * kU, -0.6f * kU, LMatrix<float>()), node);
}

TEST(MVCellMarkNodes, ChordChartOpenStringsNutAndLoneBarre)
{
    MVCellMarkNodesScene scene;
    // The barre bit of row 2 matches one string only.
    MVChord* chord = scene.Add(scene.cell->chords,
                               NewChord("A", 6, 1, {255, 0, 2, 2, 3, 0}, MVChordInfo::kDisplayChart | 4, 4), 0, 0);
    // Bit value 4 is row 2, counted from zero, which is fret 3 on a chart from fret 1. Only string
    // 4 has that fret.
    scene.Update();
    auto* node = static_cast<MVChordNode*>(NodeOf(chord->link, &scene.root));
    ASSERT_NE(node, nullptr);

    // Tall chart, no name: the chart box alone, lifted.
    const LBoundingBox2T<float> b = node->GetBounds();
    // No fret number is shown, so the left side needs just the dot radius and the margin: 0.065 +
    // 0.02. The bottom, 1.56, is six rows of 0.26 instead of five.
    EXPECT_NEAR(b.left, -0.085f, kTol);
    EXPECT_NEAR(b.top, -0.33f - 1.3f, kTol);
    EXPECT_NEAR(b.bottom, 1.56f + 0.02f - 1.3f, kTol);

    const std::vector<std::string> records = Draw(*node);
    // The nut follows the six fret lines; no fret number.
    ASSERT_GE(records.size(), 15u);
    // Two transform records, six string lines and six fret lines fill indices 0 to 13, which puts
    // the nut at 14.
    EXPECT_EQ(records[14], Line(-0.01f, -0.02f, 5 * 0.195f + 0.01f, -0.02f));
    for (const std::string& r : records)
        EXPECT_EQ(r.find("SetFont"), std::string::npos);
    // Strings 1 and 5 are open and each get a ring above the grid; this one is string 1. With the
    // dots on strings 2, 3 and 4 that makes the five filled paths counted below, as the muted
    // cross consists of lines.
    LGraphicsPath ring;
    AddHollowCircle(ring, 0.195f, -0.13f, 0.045f, 0.065f);
    EXPECT_EQ(std::count(records.begin(), records.end(), "FillPath #000000ff " + testsupport::DumpPath(ring)), 1);
    // A barre needs at least two strings on its row, so the single match draws no bar.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const std::string& r) { return r.rfind("FillRect", 0) == 0; }),
              0);
    // Open strings, a muted one and three dots.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const std::string& r) { return r.rfind("FillPath", 0) == 0; }),
              5);
}

TEST(MVCellMarkNodes, HollowCircleIsTwoClosedArcs)
{
    LGraphicsPath ring;
    AddHollowCircle(ring, 1, 2, 0.5f, 1);
    EXPECT_FALSE(ring.IsFigureOpen());
    // Only the outer radius of 1 shapes the bounds: centre (1, 2) gives 0 to 2 across and 1 to 3
    // down.
    const LBoundingBox2T<float> box = ring.GetBoundsFlattened();
    EXPECT_NEAR(box.left, 0, kTol);
    EXPECT_NEAR(box.top, 1, kTol);
    EXPECT_NEAR(box.right, 2, kTol);
    EXPECT_NEAR(box.bottom, 3, kTol);
    const std::string dump = testsupport::DumpPath(ring);
    EXPECT_NE(dump.find("Z"), std::string::npos);
}

TEST(MVCellMarkNodes, ChordsWithBadStringCountsAndLongNames)
{
    MVCellMarkNodesScene scene;
    MVChord* none = scene.Add(scene.cell->chords,
                              NewChord("X", 0, 2, {}, MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart), 0, 0);
    MVChord* many = scene.Add(scene.cell->chords,
                              NewChord("Y", 40, 1, {1, 1, 1, 1, 1, 1}, MVChordInfo::kDisplayChart, 1), 0, 0);
    MVChord* full = scene.Add(scene.cell->chords, NewChord("", 6, 1, {}, MVChordInfo::kDisplayName), 0, 0);
    // Overwrites the whole field after creation, leaving no terminator, so the node has to stop at
    // the field's 32 characters by itself.
    std::memset(full->chordInfo.name, 'G', sizeof full->chordInfo.name);
    scene.Update();

    // No strings: the fallback chart box and no string lines.
    auto* a = static_cast<MVChordNode*>(NodeOf(none->link, &scene.root));
    ASSERT_NE(a, nullptr);
    const LBoundingBox2T<float> chart = a->GetChartBoundingRect();
    // With no strings the box is just the fret number's, -0.319, 0.02, -0.065, 0.26, widened by
    // 0.02 on each side. The number is there because the base fret is 2.
    EXPECT_NEAR(chart.left, -0.339f, kTol);
    EXPECT_NEAR(chart.top, 0, kTol);
    EXPECT_NEAR(chart.right, -0.045f, kTol);
    EXPECT_NEAR(chart.bottom, 0.28f, kTol);
    const std::vector<std::string> ra = Draw(*a);
    // String lines are recognised by their lower end at 1.31, a value the horizontal fret lines do
    // not contain.
    EXPECT_EQ(std::count_if(ra.begin(), ra.end(),
                            [](const std::string& r) { return r.find(" 1.31") != std::string::npos; }),
              0);

    // Forty strings: drawn with the six the chord has frets for.
    auto* b = static_cast<MVChordNode*>(NodeOf(many->link, &scene.root));
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->GetChartBoundingRect().right, 5 * 0.195f + 0.065f + 0.02f, kTol);
    const std::vector<std::string> rb = Draw(*b);
    EXPECT_EQ(std::count_if(rb.begin(), rb.end(),
                            [](const std::string& r) { return r.find(" 1.31") != std::string::npos; }),
              6);
    // The barre covers all six strings at fret 1, from x = 0 over five gaps, and is the last thing
    // drawn.
    EXPECT_EQ(rb.back(), "FillRect #000000ff " + RecordingPainter::Nums({0, 0.13f - 0.039f, 5 * 0.195f, 0.078f}));

    // A name filling the whole field is drawn whole, and no further.
    auto* c = static_cast<MVChordNode*>(NodeOf(full->link, &scene.root));
    ASSERT_NE(c, nullptr);
    const std::vector<std::string> rc = Draw(*c);
    ASSERT_EQ(rc.size(), 3u);
    // The opening of the record up to the first quote is 20 characters, then come the 32 letters
    // and the closing quote, which proves that nothing beyond the field was read.
    EXPECT_EQ(rc[2].substr(0, 20 + 32 + 1), "DrawText #000000ff \"" + std::string(32, 'G') + "\"");
}

TEST(MVCellMarkNodes, UnboundChordShowsHiddenChartGreyAndPlaceholder)
{
    MVChord chord;
    std::strcpy(chord.chordInfo.name, "Cmaj7");
    chord.chordInfo.display = MVChordInfo::kDisplayName;
    MVChordEditorNode node(&chord);
    // This chord is in no scene, so nothing else refreshes its bounds; call this again after each
    // change to the chord, as is done below.
    node.UpdateBounds();
    // Unbound: the chart counts even though hidden.
    EXPECT_NEAR(node.GetBounds().bottom, 0.02f, kTol);
    EXPECT_GE(node.GetNameBoundingRect().right, 5 * 0.195f - kTol);
    LMatrix<float> m;
    m.Scale(100, 100);
    // Without a stave height the box stays unscaled at 0.02, and the size on screen comes from the
    // matrix passed to drawing.
    EXPECT_NEAR(node.GetBoundingRect().bottom, 0.02f, kTol);

    const std::vector<std::string> grey = Draw(node, m);
    ASSERT_GE(grey.size(), 6u);
    EXPECT_EQ(grey[0], "TransformReset 100 0 0 100 0 0");
    EXPECT_EQ(grey[1], "SetFont");
    // The name's font gives way to the notation font.
    EXPECT_EQ(grey[2], "SetFont");
    EXPECT_EQ(grey[5].substr(0, 18), "DrawLine #808080ff");

    node.SetInvisible(true);
    EXPECT_EQ(node.GetColor().red, MVSceneNode::GetInvisibleColor(LGuiColor{0, 0, 0}).red);

    chord.chordInfo.display = MVChordInfo::kDisplayChart | MVChordNode::kDisplayPlaceholder;
    chord.chordInfo.stringCount = 4;
    node.UpdateBounds();
    const std::vector<std::string> placeholder = Draw(node);
    // The placeholder replaces the whole grid: the usual transform and lift, then an outline path,
    // and a plus sign as the sixth record. Four strings make its box three gaps wide, 3 * 0.195.
    ASSERT_EQ(placeholder.size(), 6u);
    EXPECT_EQ(placeholder[1], "TransformTranslate 0 -1.3");
    EXPECT_EQ(placeholder[2].rfind("DrawPath", 0), 0u);
    EXPECT_EQ(placeholder[5].find("\"+\" " + RecordingPainter::Nums({0, -0.65f, 3 * 0.195f, 1.3f})) !=
                  std::string::npos,
              true);
}

TEST(MVCellMarkNodes, MarksAreDrawnThroughTheTree)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVCellMarkNodesScene scene;
    scene.Add(scene.cell->cellTexts, NewText("cresc."), 0, 4);
    scene.Add(scene.cell->dynamics, new MVDynamics(MVDynamicsFF), 0, 4);
    scene.Add(scene.cell->chords, NewChord("G", 6, 1, {3, 2, 0, 0, 0, 3}, 3), 0, -1);
    scene.Add(scene.cell->handbellMarks, new MVHandbellMark(MVHandbellShake), 0, 5);
    scene.Update();
    RecordingPainter painter;
    // Goes through the root instead of calling EvDraw on single nodes, so it also shows that each
    // kind of mark is attached to the tree and drawn exactly once.
    scene.root.Draw(painter, LMatrix<float>(), kEverywhere);
    EXPECT_EQ(painter.With("DrawText #000000ff \"cresc.\"").size(), 1u);
    EXPECT_EQ(painter.With("DrawText #000000ff \"G\"").size(), 1u);
    EXPECT_EQ(painter.With(Fill(MVPathManager::FindGlyph("ff.txt"))).size(), 1u);
    EXPECT_EQ(painter.With(Fill(MVPathManager::FindGlyph("hb_shake.txt"))).size(), 1u);
}

} // namespace
