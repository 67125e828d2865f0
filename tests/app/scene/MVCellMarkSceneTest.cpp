// The scene side of cell marks and tempo changes: their nodes are made
// when a mark is attached, follow it when it moves or changes, and leave
// the scene, with no entry left in the mark's link, when it goes. After
// every edit the updated scene must equal one built fresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVTempoNodes.h"
#include "library/core/LCharsets.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::RecordingPainter;

constexpr float kTol = 1e-4f;

std::string Number(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(v));
    return buffer;
}

// A node and its subtree, children sorted: a node made by an edit may stand
// elsewhere in its container's list than a fresh build puts it.
std::string Dump(LSceneNode& node)
{
    const LBoundingBox2T<float> b = node.GetBoundingRect();
    std::string out = std::string(typeid(node).name()) + " " + Number(node.GetPositionX()) + " " +
                      Number(node.GetPositionY()) + " [" + Number(b.left) + " " + Number(b.top) + " " +
                      Number(b.right) + " " + Number(b.bottom) + "]";
    std::vector<std::string> children;
    for (LSceneNode* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(Dump(*child));
    std::sort(children.begin(), children.end());
    out += " {";
    for (const std::string& c : children)
        out += "\n" + c;
    return out + "}";
}

// Counts the repaint requests of each node.
struct CountingView : LSceneViewRef {
    void UpdateNode(LSceneNode& node) override { ++requests[&node]; }
    void Update(const LBoundingBox2T<int>&) override {}
    LMatrix<float> GetTransform() const override { return {}; }
    std::map<const LSceneNode*, int> requests;
};

MVSceneNode* NodeOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? item->GetNode() : nullptr;
}

// Four bars, two to a system, on the two staves of one part, and a second
// part of one stave; a note in every cell of the first stave.
struct MVCellMarkScene {
    MVCellMarkScene()
    {
        mvtest::ScoreBuilder builder;
        builder.Part("P", {mvtest::Standard(), mvtest::Standard()}).Part("Q", {mvtest::Standard()}).Bars(4).Systems(2);
        for (unsigned b = 0; b < 4; ++b)
            builder.Note(b, 0, 0, 1.0f, MVNoteTypeQuarter, {35});
        score = builder.Build();
        root.SetView(&view);
        Update();
    }
    // As after a command: commit, then the scene brought up to date.
    void Update()
    {
        view.requests.clear();
        score->CommitChange();
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
    }
    // The scene so far against one built from nothing.
    void ExpectFresh() const
    {
        MVRootSceneNode fresh;
        score->UpdateScene(&fresh);
        fresh.UpdateHierarchyBounds();
        EXPECT_EQ(Dump(const_cast<MVRootSceneNode&>(root)), Dump(fresh));
    }
    MVCell* Cell(unsigned bar, unsigned stave) const { return score->GetCell(bar, stave); }
    MVSceneNode* CellNode(unsigned bar, unsigned stave) const { return NodeOf(Cell(bar, stave)->link, &root); }
    MVSceneNode* BarNode(unsigned bar) const { return NodeOf(score->bars[bar]->links[MVBar::kLinkOwn], &root); }
    // The mark's one node, in the container it belongs in.
    void ExpectNodeIn(const MVCellMark& mark, const MVSceneNode* container) const
    {
        ASSERT_EQ(mark.link.GetCount(), 1u);
        const MVNodeLink::Item* item = mark.link.Find(&root);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetContainer(), container);
        EXPECT_FALSE(item->IsDirty());
    }

    std::unique_ptr<MVScore> score;
    CountingView view;
    MVRootSceneNode root;
};

// Points of a 1 mm grid over the page whose hit is a node of the kind.
int CountHits(MVRootSceneNode& root, MVPickableType kind)
{
    int n = 0;
    for (float x = 0; x < 210; x += 1)
        for (float y = 0; y < 297; y += 1)
            if (MVPickable* hit = root.IntersectPoint(x, y, LMatrix<float>()))
                n += hit->GetPickableType() == kind;
    return n;
}

MVChordInfo ChordNamed(const char* name)
{
    MVChordInfo info;
    std::strncpy(info.name, name, sizeof info.name - 1);
    info.display = MVChordInfo::kDisplayName;
    return info;
}

TEST(MVCellMarkScene, MarksGetNodesAsTheyComeMoveChangeAndGo)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVCellMarkScene scene;
    MVScore& score = *scene.score;

    MVCellText* text = MVScore::CreateCellText();
    text->text = "dolce";
    text->binding.x = 1.0f;
    text->binding.y = -1.0f;
    score.AttachCellText(text, scene.Cell(0, 0));
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsMF);
    dynamics->binding.x = 0.5f;
    score.MoveDynamics(dynamics, scene.Cell(1, 1), 0);
    MVChord* chord = score.CreateChord(ChordNamed("Am"));
    chord->binding.note = scene.Cell(2, 0)->voices[0].notes.GetHead();
    score.MoveChord(chord, scene.Cell(2, 0), 0);
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellRing);
    score.AttachHandbellMark(bell, scene.Cell(3, 2));
    MVDynamicTempo* rit = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    rit->binding.x = 2.0f;
    score.AttachDynamicTempo(rit, scene.Cell(1, 0));
    // Bound below the top stave: kept in the bar, shown nowhere.
    MVDynamicTempo* accel = MVScore::CreateDynamicTempo(MVDynamicTempoAccel, nullptr);
    score.AttachDynamicTempo(accel, scene.Cell(1, 1));
    scene.Update();
    {
        SCOPED_TRACE("attached");
        scene.ExpectNodeIn(*text, scene.CellNode(0, 0));
        scene.ExpectNodeIn(*dynamics, scene.CellNode(1, 1));
        scene.ExpectNodeIn(*chord, scene.CellNode(2, 0));
        scene.ExpectNodeIn(*bell, scene.CellNode(3, 2));
        scene.ExpectNodeIn(*rit, scene.BarNode(1));
        EXPECT_TRUE(accel->link.IsEmpty());
        scene.ExpectFresh();
        // The chord follows its note.
        const MVBar& bar = *score.bars[2];
        const float headers = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
        EXPECT_NEAR(NodeOf(chord->link, &scene.root)->GetPositionX(),
                    scene.CellNode(2, 0)->GetPositionX() + (headers + chord->binding.note->GetBarPosition()) * 8,
                    kTol);
    }

    // Moved to a cell of the other system and along its bar; the old node
    // goes at once, the new one hangs under the new cell.
    score.MoveDynamics(dynamics, scene.Cell(3, 0), 1.0f);
    score.MoveHandbellMark(bell, scene.Cell(0, 1), 0.5f);
    EXPECT_TRUE(dynamics->link.IsEmpty());
    EXPECT_TRUE(bell->link.IsEmpty());
    scene.Update();
    {
        SCOPED_TRACE("moved");
        scene.ExpectNodeIn(*dynamics, scene.CellNode(3, 0));
        scene.ExpectNodeIn(*bell, scene.CellNode(0, 1));
        scene.ExpectFresh();
    }

    // Changed as their commands change them: the text's offset, the chord's
    // name, the tempo change's text. Only the changed nodes repaint.
    text->binding.xOffset = 0.75f;
    text->link.Dirty();
    MVChordInfo longer = ChordNamed("Am7(b5)");
    score.SetChordInfo(chord, longer);
    utf8strlcpy(rit->properties.text, "molto rit.", sizeof rit->properties.text);
    rit->link.Dirty();
    const LBoundingBox2T<float> ritBefore = NodeOf(rit->link, &scene.root)->GetBoundingRect();
    scene.Update();
    {
        SCOPED_TRACE("changed");
        scene.ExpectFresh();
        EXPECT_GT(NodeOf(rit->link, &scene.root)->GetBoundingRect().right, ritBefore.right);
        std::map<const LSceneNode*, int> expected;
        for (const MVCellMark* mark : std::initializer_list<const MVCellMark*>{text, chord, rit})
            expected[NodeOf(mark->link, &scene.root)] = 2;
        EXPECT_EQ(scene.view.requests, expected);
    }

    ASSERT_GT(CountHits(scene.root, kMVPickableTypeCellText), 0);

    // Removed: no node, no entry, nothing repainted but their own areas;
    // then destroyed while the scene is drawn and hit-tested again.
    MVSceneNode* textNode = NodeOf(text->link, &scene.root);
    score.DetachCellText(text);
    score.DetachDynamics(dynamics);
    score.DetachChord(chord);
    score.DetachHandbellMark(bell);
    score.DetachDynamicTempo(rit);
    score.DetachDynamicTempo(accel);
    for (const MVCellMark* mark : std::initializer_list<const MVCellMark*>{text, dynamics, chord, bell, rit, accel}) {
        EXPECT_TRUE(mark->link.IsEmpty());
        EXPECT_EQ(mark->cell, nullptr);
    }
    EXPECT_EQ(scene.view.requests.count(textNode), 1u);
    delete text;
    delete dynamics;
    delete chord;
    delete bell;
    delete rit;
    delete accel;
    scene.Update();
    {
        SCOPED_TRACE("removed");
        scene.ExpectFresh();
        RecordingPainter painter;
        scene.root.Draw(painter, LMatrix<float>(), LBoundingBox2T<float>{-1e6f, -1e6f, 1e6f, 1e6f});
        EXPECT_FALSE(painter.records.empty());
        EXPECT_EQ(CountHits(scene.root, kMVPickableTypeCellText), 0);
    }
}

TEST(MVCellMarkScene, MarksLeaveWithTheirContainersAndComeBack)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVCellMarkScene scene;
    MVScore& score = *scene.score;
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsP);
    score.MoveDynamics(dynamics, scene.Cell(0, 2), 0);
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellDamp);
    score.AttachHandbellMark(bell, scene.Cell(0, 2));
    MVDynamicTempo* rit = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    score.AttachDynamicTempo(rit, scene.Cell(2, 0));
    scene.Update();
    ASSERT_EQ(dynamics->link.GetCount(), 1u);
    ASSERT_EQ(rit->link.GetCount(), 1u);

    // The part hidden: its cell nodes go and take the marks' nodes along;
    // the links keep no entry for them.
    MVPart* part = score.GetPart(1);
    score.SetPartVisible(part, false);
    scene.Update();
    EXPECT_TRUE(dynamics->link.IsEmpty());
    EXPECT_TRUE(bell->link.IsEmpty());
    scene.ExpectFresh();
    score.SetPartVisible(part, true);
    scene.Update();
    scene.ExpectNodeIn(*dynamics, scene.CellNode(0, 2));
    scene.ExpectNodeIn(*bell, scene.CellNode(0, 2));
    scene.ExpectFresh();

    // A bar that moves to the other system is placed again with its tempo
    // change.
    ASSERT_NE(score.bars[2]->system, score.bars[0]->system);
    score.bars[2]->layoutBreak = 0;
    score.bLayoutDirty = true;
    scene.Update();
    ASSERT_EQ(score.bars[2]->system, score.bars[0]->system);
    scene.ExpectNodeIn(*rit, scene.BarNode(2));
    scene.ExpectFresh();

    // The bar taken out of the score with its marks, then destroyed.
    MVBar* bar = score.bars[2];
    ASSERT_TRUE(score.DetachBars(bar, 1));
    EXPECT_TRUE(rit->link.IsEmpty());
    EXPECT_TRUE(score.DestroyBar(bar));
    scene.Update();
    scene.ExpectFresh();
}

TEST(MVCellMarkScene, MarksBoundToNotesFollowThemWhenTheBarIsRespaced)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVCellMarkScene scene;
    MVScore& score = *scene.score;
    MVNote* note = scene.Cell(1, 0)->voices[0].notes.GetHead();
    MVDynamicTempo* rit = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    rit->binding.note = note;
    score.AttachDynamicTempo(rit, scene.Cell(1, 0));
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsF);
    dynamics->binding.note = note;
    score.MoveDynamics(dynamics, scene.Cell(1, 0), 0);
    scene.Update();
    const float before = NodeOf(rit->link, &scene.root)->GetPositionX();

    // The bound note moved along its bar, as a spacing command moves it.
    score.SetNotePosition(note, 2.5f);
    scene.Update();
    scene.ExpectFresh();
    EXPECT_NE(NodeOf(rit->link, &scene.root)->GetPositionX(), before);
}

TEST(MVCellMarkScene, ChangedMetronomeMarkRedraws)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVCellMarkScene scene;
    MVScore& score = *scene.score;
    MVBar* bar = score.bars[1];
    ASSERT_TRUE(score.SetBarTempo(bar, 90, 64, true, true, false, nullptr));
    scene.Update();
    auto* mark = static_cast<MVMetronomeNode*>(NodeOf(bar->links[MVBar::kLinkTempoMark], &scene.root));
    ASSERT_NE(mark, nullptr);
    EXPECT_STREQ(mark->GetText(), " = 90");
    EXPECT_EQ(mark->GetDotCount(), 0u);
    scene.ExpectFresh();

    // A dotted beat with a tempo text: the same node, drawn anew.
    ASSERT_TRUE(score.SetBarTempo(bar, 60, 96, true, true, true, "Largo"));
    const LBoundingBox2T<float> before = mark->GetBoundingRect();
    scene.Update();
    EXPECT_EQ(NodeOf(bar->links[MVBar::kLinkTempoMark], &scene.root), mark);
    EXPECT_STREQ(mark->GetText(), " = 60");
    EXPECT_EQ(mark->GetDotCount(), 1u);
    EXPECT_FALSE(mark->GetTextBox().IsEmpty());
    EXPECT_GT(mark->GetBoundingRect().right, before.right);
    // Its old and its new area.
    EXPECT_EQ(scene.view.requests[mark], 2);
    scene.ExpectFresh();

    // Its own flag off: the node goes.
    ASSERT_TRUE(score.SetBarTempo(bar, 60, 96, false, true, true, nullptr));
    scene.Update();
    EXPECT_TRUE(bar->links[MVBar::kLinkTempoMark].IsEmpty());
    scene.ExpectFresh();
}

// Handbell types 0-14 in their order, then values past the table.
TEST(MVCellMarkScene, HandbellNodeDrawsTheGlyphOfItsType)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    static const char* const kGlyphs[kMVHandbellMarkTypeCount] = {
        "hb_damp.txt",          "hb_echo.txt",           "hb_gyro.txt",  "hb_let_vibrate.txt",
        "hb_mallet.txt",        "hb_mallet_lift.txt",    "hb_mallet_suspend.txt", "hb_martellato.txt",
        "hb_martellato_lift.txt", "hb_pluck.txt",        "hb_ring.txt",  "hb_ring_touch.txt",
        "hb_shake.txt",         "hb_thumb_damp.txt",     "hb_towerswing.txt"};
    MVCellMarkScene scene;
    MVScore& score = *scene.score;
    score.dynamicsScale = 2.0f;
    const MVPathManager& paths = MVPathManager::GetInstance();
    const MVPathManager::Path& empty = paths.GetPath(MVPathManager::kEmptyPath);
    for (int32_t type = -1; type <= kMVHandbellMarkTypeCount; ++type) {
        SCOPED_TRACE(type);
        const bool known = type >= 0 && type < kMVHandbellMarkTypeCount;
        // Out of range the model refuses the type; a mark damaged once in
        // the score still draws nothing and answers no hit.
        MVHandbellMark* created = MVScore::CreateHandbellMark(static_cast<MVHandbellMarkType>(type));
        EXPECT_EQ(created != nullptr, known);
        MVHandbellMark* mark = created ? created : new MVHandbellMark(MVHandbellDamp);
        score.AttachHandbellMark(mark, scene.Cell(0, 0));
        mark->type = static_cast<MVHandbellMarkType>(type);
        scene.Update();
        auto* node = static_cast<MVHandbellMarkNode*>(NodeOf(mark->link, &scene.root));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetPickableType(), kMVPickableTypeHandbellMark);
        EXPECT_TRUE(node->CanSelect());
        EXPECT_EQ(node->GetCell(), scene.Cell(0, 0));

        RecordingPainter painter;
        node->EvDraw(painter, LMatrix<float>());
        const MVPathManager::Path& glyph = known ? paths.GetPath(MVPathManager::FindGlyph(kGlyphs[type])) : empty;
        // Scaled by the mark size times the stave height, at the origin.
        EXPECT_EQ(painter.records, (std::vector<std::string>{"TransformReset 16 0 0 16 0 0",
                                                             "FillPath #000000ff " + testsupport::DumpPath(glyph)}));
        const LBoundingBox2T<float> box = node->GetBoundingRect();
        EXPECT_EQ(box.IsEmpty(), !known);
        if (known) {
            EXPECT_FALSE(glyph.IsEmpty());
            EXPECT_NEAR(box.left, glyph.bounds.left * 16, kTol);
            EXPECT_NEAR(box.bottom, glyph.bounds.bottom * 16, kTol);
            // The edge itself hits.
            EXPECT_EQ(node->IntersectPoint(box.right, box.bottom, LMatrix<float>()), node);
            EXPECT_EQ(node->IntersectPoint(box.right + 0.01f, box.bottom, LMatrix<float>()), nullptr);
        } else {
            EXPECT_EQ(node->IntersectPoint(0, 0, LMatrix<float>()), nullptr);
        }
        score.DetachHandbellMark(mark);
        delete mark;
    }

    // Off its score the node has no size and draws nothing.
    MVHandbellMark* mark = MVScore::CreateHandbellMark(MVHandbellShake);
    score.AttachHandbellMark(mark, scene.Cell(0, 0));
    scene.Update();
    auto* node = static_cast<MVHandbellMarkNode*>(NodeOf(mark->link, &scene.root));
    ASSERT_NE(node, nullptr);
    MVSystem* system = score.bars[0]->system;
    score.bars[0]->system = nullptr;
    RecordingPainter painter;
    node->EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
    EXPECT_TRUE(node->GetBoundingRect().IsEmpty());
    score.bars[0]->system = system;
}

} // namespace
