/*
 * Builds small scores with a fixture, has UpdateScene create their nodes under a root, and
 * compares those nodes with what the model computes. Model objects reach their nodes through links
 * whose entries are looked up by root, so one score can be shown under several roots at once.
 * After an edit, CommitChange brings the layout up to date and a further UpdateScene refreshes the
 * entries marked dirty; reading a node before that pass gives its old state. Picking and drawing
 * are checked on the finished tree, with a painter that records what it is asked to draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

using testsupport::RecordingPainter;

namespace {

using mvtest::FilterView;
using mvtest::FirstNote;
using mvtest::NodeOf;

// The root is the lookup key, so the same note gives a different head for a different scene. The
// pitch index is not checked and has to exist; the default 0 also serves rests, whose glyph hangs
// on their first pitch entry.
MVNoteHeadNode* HeadOf(const MVBaseNote* note, const MVSceneNode* root, unsigned pitch = 0)
{
    return NodeOf<MVNoteHeadNode>(note->pitches[pitch]->links[MVPitch::kNoteHeadLink], root);
}

// The scene point at the middle of a node's own rectangle.
LPointTemplate<float> Centre(MVSceneNode* node)
{
    // The box is relative to the node's position: a node at x 100 with a box from -4 to 6 has its
    // middle at 101. Container positions are not added, so this fits nodes whose own position is
    // already in scene coordinates.
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    return {node->GetPositionX() + (box.left + box.right) / 2, node->GetPositionY() + (box.top + box.bottom) / 2};
}

// The identity matrix leaves the point in scene coordinates. A null result means that nothing
// selectable lies there, which the stem check relies on.
MVPickable* Pick(MVRootSceneNode& root, LPointTemplate<float> at)
{
    return root.IntersectPoint(at.x, at.y, LMatrix<float>());
}

// Every node below root, depth first.
void Collect(LSceneNode* node, std::vector<MVSceneNode*>& out)
{
    // A node is stored before its children and siblings keep their order, so two lists taken at
    // different times can be compared element by element. The root itself is not stored.
    for (LSceneNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
        out.push_back(static_cast<MVSceneNode*>(c));
        Collect(c, out);
    }
}

// Counts the nodes in the tree whose link has an entry for this root that is dirty and still names
// that very node. Nodes without a link, or whose link knows another node for this root, add
// nothing.
size_t DirtyEntries(MVRootSceneNode& root)
{
    std::vector<MVSceneNode*> nodes;
    Collect(&root, nodes);
    size_t n = 0;
    for (MVSceneNode* node : nodes)
        if (const MVNodeLink* link = node->GetNodeLink())
            if (const MVNodeLink::Item* item = link->Find(&root))
                n += item->GetNode() == node && item->IsDirty();
    return n;
}

// Two bars of two staves: a chord with an accidental, a high note with
// ledger lines, a whole note, a rest, and a second voice in bar 1.
std::unique_ptr<MVScore> SceneScore()
{
    // The first three numbers of a note or rest are bar, stave and voice, counted from 0, and the
    // fourth is its position. The tests find notes by these places and by their order in the
    // voice, for example the high note as the chord's next, so changing a row here changes what
    // they look at.
    return mvtest::ScoreBuilder()
        .Part("A", {mvtest::Standard(), mvtest::Standard()})
        .Bars(2)
        .Systems(2)
        .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {{37, MVAccidentalSharp}, 41})
        .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {50})
        .Note(0, 1, 0, 0.5f, MVNoteTypeWhole, {35})
        .Rest(1, 0, 0, 0.5f, MVNoteTypeHalf)
        .Note(1, 0, 1, 0.5f, MVNoteTypeHalf, {30})
        .Build();
}

} // namespace

TEST(MVNoteScene, NodesOfNotesAndPitches)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = SceneScore();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float u = score->staveHeight;

    MVNote* chord = FirstNote(*score, 0, 0);
    MVCell* cell = score->bars[0]->cells[0];
    // Find gives this root's entry, which holds both the node and the container it was attached
    // to.
    const MVNodeLink::Item* own = chord->links[MVBaseNote::kOwnLink].Find(&root);
    ASSERT_NE(own, nullptr);
    // The note's node hangs in the node of its cell, so both have to come from the same root.
    EXPECT_EQ(own->GetContainer(), cell->link.Find(&root)->GetNode());
    const LPointTemplate<float> page = score->ComputePagePosition(0);
    const MVBar& bar = *score->bars[0];
    // Page origin and cell offset are in scene units already; the bar's leading widths and the
    // note's position are in stave heights and need the factor u. With widths adding up to 2, a
    // position of 0.5 and u = 40, the note lies 100 units right of the cell's left edge.
    EXPECT_FLOAT_EQ(own->GetNode()->GetPositionX(),
                    page.x + cell->pageX +
                        (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + chord->position) * u);
    // No pitch goes into this y: the note's node stays at the cell's own height, and the heads
    // carry the vertical place of their pitches.
    EXPECT_FLOAT_EQ(own->GetNode()->GetPositionY(), page.y + cell->pageY);

    // Heads on top of the note's other nodes, at the pitch's place.
    for (unsigned p = 0; p < 2; ++p) {
        MVNoteHeadNode* head = HeadOf(chord, &root, p);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(chord->pitches[p]->links[MVPitch::kNoteHeadLink].Find(&root)->GetContainer(), own->GetNode());
        // The expected place is asked from the pitch itself, so the check holds for whatever
        // layout the glyphs and widths lead to.
        const LPointTemplate<float> at = chord->pitches[p]->ComputePosition();
        EXPECT_FLOAT_EQ(head->GetPositionX(), at.x);
        EXPECT_FLOAT_EQ(head->GetPositionY(), at.y);
    }
    EXPECT_EQ(own->GetNode()->GetFirstChild() != nullptr, true);
    EXPECT_NE(NodeOf<MVStemNode>(chord->links[MVBaseNote::kStemLink], &root), nullptr);
    // Parts a note does not need get no node at all, which shows as an empty link and not as a
    // node that draws nothing.
    EXPECT_TRUE(chord->links[MVBaseNote::kDotsLink].IsEmpty());
    EXPECT_TRUE(chord->links[MVBaseNote::kLedgerLineLink].IsEmpty());
    MVAccidentalNode* sharp = NodeOf<MVAccidentalNode>(chord->pitches[0]->links[MVPitch::kAccidentalLink], &root);
    ASSERT_NE(sharp, nullptr);
    // The accidental's offset is counted from its head and in stave heights, hence the head's x as
    // base and the factor u.
    EXPECT_FLOAT_EQ(sharp->GetPositionX(),
                    HeadOf(chord, &root)->GetPositionX() + chord->pitches[0]->ComputeAccidentalPositionRelative() * u);
    EXPECT_TRUE(chord->pitches[1]->links[MVPitch::kAccidentalLink].IsEmpty());

    // Both notes are in voice 0 of the same cell, so the high note directly follows the chord.
    MVNote* high = chord->next ? static_cast<MVNote*>(chord->next) : nullptr;
    ASSERT_NE(high, nullptr);
    EXPECT_NE(NodeOf<MVLedgerLineNode>(high->links[MVBaseNote::kLedgerLineLink], &root), nullptr);

    MVNote* whole = FirstNote(*score, 0, 1);
    EXPECT_TRUE(whole->links[MVBaseNote::kStemLink].IsEmpty()) << "a whole note has no stem";
    EXPECT_NE(HeadOf(whole, &root), nullptr);
    MVNote* rest = FirstNote(*score, 1, 0);
    // On a standard stave a rest has a head node for its glyph but no stem; the numbered stave
    // below differs in this.
    EXPECT_TRUE(rest->links[MVBaseNote::kStemLink].IsEmpty());
    EXPECT_NE(HeadOf(rest, &root), nullptr);

    // Detaching a note takes its grace chain along.
    MVGraceNote* grace = mvtest::AddGraceNote(*score, high, {40});
    MVGraceNote* further = mvtest::AddGraceNote(*score, high, {42});
    // The grace notes exist in the model only until the change is committed and a scene pass has
    // run; HeadOf would find nothing for them before that.
    score->CommitChange();
    score->UpdateScene(&root);
    ASSERT_NE(HeadOf(grace, &root), nullptr);
    ASSERT_NE(HeadOf(further, &root), nullptr);
    EXPECT_NEAR(HeadOf(grace, &root)->GetBoundingRect().GetWidth(),
                HeadOf(high, &root)->GetBoundingRect().GetWidth(), 1e-4f)
        << "the head's own box is that of a normal head; drawing scales it";
    high->DetachFromScene();
    // From here on the links are asked and not node pointers. Checking the second grace note down
    // to its pitch shows that the whole chain is walked and that the links of the pitches are
    // emptied as well.
    EXPECT_TRUE(high->links[MVBaseNote::kOwnLink].IsEmpty());
    EXPECT_TRUE(grace->links[MVBaseNote::kOwnLink].IsEmpty());
    EXPECT_TRUE(further->links[MVBaseNote::kOwnLink].IsEmpty());
    EXPECT_TRUE(further->pitches[0]->links[MVPitch::kNoteHeadLink].IsEmpty());
}

TEST(MVNoteScene, NumberedStavesShowOnePitch)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Numbered()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {28, 42})
                     .Rest(0, 0, 1, 0.5f, MVNoteTypeQuarter)
                     .Build();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    MVNote* chord = FirstNote(*score, 0, 0);
    MVNoteHeadNode* digit = HeadOf(chord, &root);
    ASSERT_NE(digit, nullptr);
    // There are seven steps to an octave: 28 % 7 is 0, which gives digit 1. Pitch 42 would give 1
    // too, so the digit cannot tell which pitch is shown; the empty link of the second pitch does.
    EXPECT_EQ(digit->GetNumberedDigit(), 28 % 7 + 1);
    EXPECT_STREQ(digit->GetNumberedText(), "1");
    EXPECT_TRUE(chord->pitches[1]->links[MVPitch::kNoteHeadLink].IsEmpty()) << "one digit per note";
    // The octave dots hang on the pitch's single link, not in its links array.
    EXPECT_NE(NodeOf<MVOctaveDotsNode>(chord->pitches[0]->link, &root), nullptr) << "below the middle octave";
    // The last argument picks voice 1, where the rest was put. Its digit is 0, a value the formula
    // for pitches cannot give.
    MVNote* rest = FirstNote(*score, 0, 0, 1);
    EXPECT_EQ(HeadOf(rest, &root)->GetNumberedDigit(), 0);
    EXPECT_NE(NodeOf<MVStemNode>(rest->links[MVBaseNote::kStemLink], &root), nullptr)
        << "numbered rests keep their stem";
}

TEST(MVNoteScene, HitTestsOnALaidOutScore)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = SceneScore();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    // Picking comes after this call in all tests here, once UpdateScene has placed the nodes, so
    // that the bounds belong to the current positions.
    root.UpdateHierarchyBounds();

    MVNote* chord = FirstNote(*score, 0, 0);
    MVNoteHeadNode* head = HeadOf(chord, &root, 1);
    EXPECT_EQ(Pick(root, Centre(head)), head);
    EXPECT_EQ(head->GetPickableType(), kMVPickableTypeNoteHead);
    EXPECT_TRUE(head->CanSelect());
    EXPECT_EQ(head->GetCell(), score->bars[0]->cells[0]);
    EXPECT_EQ(head->GetBarIndex(), 0);
    // The offset reported by the head is the note's position within its bar, in stave heights, and
    // not a scene x.
    EXPECT_FLOAT_EQ(head->GetBarOffset(), chord->position);

    MVAccidentalNode* sharp = NodeOf<MVAccidentalNode>(chord->pitches[0]->links[MVPitch::kAccidentalLink], &root);
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(Pick(root, Centre(sharp)), sharp);

    // The stem is not selectable: its far end, away from every head, finds
    // nothing.
    MVStemNode* stem = NodeOf<MVStemNode>(chord->links[MVBaseNote::kStemLink], &root);
    ASSERT_NE(stem, nullptr);
    // The stem's rectangle is relative to its node. For an upward stem the far end is the top, for
    // a downward one the bottom, and the point is moved in by 0.05 stave heights, 2 units at a
    // height of 40. It thus lies inside the stem, and a null pick cannot come from having missed
    // it.
    const LBoundingBox2T<float> rect = stem->GetStemRect();
    const LPointTemplate<float> tip{stem->GetPositionX() + (rect.left + rect.right) / 2,
                                    stem->GetPositionY() + (chord->GetStemOrientation() == MVOrientationUp
                                                                ? rect.top + 0.05f * score->staveHeight
                                                                : rect.bottom - 0.05f * score->staveHeight)};
    EXPECT_EQ(Pick(root, tip), nullptr);
}

TEST(MVNoteScene, HiddenVoiceInAViewButNotInPrint)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = SceneScore();
    MVNote* second = FirstNote(*score, 1, 0, 1);
    // A plain field write tells the score nothing, so the layout flag is raised by hand before the
    // commit.
    second->dots = 1;
    score->bLayoutDirty = true;
    score->CommitChange();
    FilterView view;
    view.bVoiceShown[1] = false;
    MVRootSceneNode screen;
    // The view goes on the screen root before its first pass; the print root gets none. Both
    // scenes then exist side by side, and the second note's links hold an entry for each.
    screen.SetView(&view);
    MVRootSceneNode print;
    score->UpdateScene(&screen);
    score->UpdateScene(&print);
    screen.UpdateHierarchyBounds();
    print.UpdateHierarchyBounds();

    struct Case {
        MVRootSceneNode* root;
        bool shown;
    };
    for (const Case& c : {Case{&screen, false}, Case{&print, true}}) {
        MVNoteHeadNode* head = HeadOf(second, c.root);
        MVDotsNode* dots = NodeOf<MVDotsNode>(second->links[MVBaseNote::kDotsLink], c.root);
        MVStemNode* stem = NodeOf<MVStemNode>(second->links[MVBaseNote::kStemLink], c.root);
        // Nodes are made for the hidden voice too. Hiding it affects drawing and picking, not the
        // building of the scene.
        ASSERT_TRUE(head && dots && stem);
        for (MVSceneNode* node : {static_cast<MVSceneNode*>(head), static_cast<MVSceneNode*>(dots),
                                  static_cast<MVSceneNode*>(stem)}) {
            // A fresh painter for each node lets an empty record list speak for that node alone.
            RecordingPainter painter;
            node->EvDraw(painter, LMatrix<float>());
            EXPECT_EQ(painter.records.empty(), !c.shown) << (c.shown ? "print" : "screen");
        }
        // The comparison is with this one node, so a hidden head passes whether the pick finds
        // nothing or something behind it.
        EXPECT_EQ(Pick(*c.root, Centre(head)) == head, c.shown);
        EXPECT_EQ(Pick(*c.root, Centre(dots)) == dots, c.shown);
    }
    // The first voice stays on screen.
    MVNoteHeadNode* first = HeadOf(FirstNote(*score, 0, 0), &screen);
    EXPECT_EQ(Pick(screen, Centre(first)), first);
}

// A rest kept only for its time (an imported gap) leaves no ink in print,
// PDF and images, neither its glyph nor its dots nor a numbered stave's
// digit and bar; everything else on the page is drawn as before. On screen
// it is drawn in the grey of hidden objects and can be picked.
TEST(MVNoteScene, InvisibleRestsLeaveNoInkInOutput)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Numbered()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {37})
                     .Rest(0, 0, 0, 1.5f, MVNoteTypeEighth)
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {39})
                     .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {37})
                     .Rest(0, 1, 0, 1.5f, MVNoteTypeEighth)
                     .Build();
    std::vector<MVNote*> rests;
    for (unsigned stave = 0; stave < 2; ++stave) {
        // In voice 0 of both staves the rest is the second entry, right after the first note.
        MVNote* rest = static_cast<MVNote*>(FirstNote(*score, 0, stave)->next);
        ASSERT_TRUE(rest && rest->IsRest());
        rest->dots = 1;
        rests.push_back(rest);
    }
    score->bLayoutDirty = true;
    score->CommitChange();

    // The page's ink, and that of the rests' own nodes.
    struct Ink {
        // The page count includes the rests' ink and the second field counts that part again on
        // its own, so one can be subtracted from the other.
        size_t page = 0;
        size_t rests = 0;
        std::vector<std::string> restRecords;
        bool picked = true;
    };
    // Every call builds a new scene from the model as it stands, so a flag changed between calls
    // takes effect without marking anything dirty. The parameter tells the painter whether it
    // stands for output or for the screen.
    auto draw = [&](bool output) {
        MVRootSceneNode root;
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
        Ink ink;
        RecordingPainter page(output);
        // The rectangle is far larger than any page here, so nothing is left out of the count for
        // lying outside it.
        root.Draw(page, LMatrix<float>(), LBoundingBox2T<float>{-1e9f, -1e9f, 1e9f, 1e9f});
        ink.page = page.marks.size();
        for (MVNote* rest : rests) {
            MVNoteHeadNode* head = HeadOf(rest, &root);
            // The head is tested before Centre reads it, and one failed pick keeps the result
            // false for all rests.
            ink.picked = ink.picked && head && Pick(root, Centre(head)) == head;
            // These three links cover what a rest can draw here. The standard stave's rest has no
            // stem, and such an empty link is passed over.
            for (const MVNodeLink* link : {&rest->pitches[0]->links[MVPitch::kNoteHeadLink],
                                           &rest->links[MVBaseNote::kDotsLink], &rest->links[MVBaseNote::kStemLink]}) {
                MVSceneNode* node = NodeOf<MVSceneNode>(*link, &root);
                if (!node)
                    continue;
                RecordingPainter own(output);
                node->EvDraw(own, LMatrix<float>());
                ink.rests += own.marks.size();
                for (const auto& mark : own.marks)
                    ink.restRecords.push_back(mark.record);
            }
        }
        return ink;
    };
    const Ink shownPrint = draw(true);
    const Ink shownScreen = draw(false);
    // The lower bound makes the later zero meaningful: it proves that there was ink to lose.
    ASSERT_GE(shownPrint.rests, 5u) << "two glyphs or digits, two dots, the numbered eighth's bar";

    // Only the flag changes and no layout follows, so the counts before and after belong to the
    // same arrangement of the page.
    for (MVNote* rest : rests)
        rest->bInvisible = true;
    const Ink hiddenPrint = draw(true);
    EXPECT_EQ(hiddenPrint.rests, 0u);
    // With 60 marks on the page and 5 of them from the rests, exactly 55 have to remain; losing
    // anything else would show here.
    EXPECT_EQ(hiddenPrint.page, shownPrint.page - shownPrint.rests) << "only the rests' ink goes";

    const Ink hiddenScreen = draw(false);
    EXPECT_EQ(hiddenScreen.page, shownScreen.page);
    EXPECT_EQ(hiddenScreen.rests, shownScreen.rests);
    for (const std::string& record : hiddenScreen.restRecords)
        EXPECT_NE(record.find("#808080ff"), std::string::npos) << "in the hidden objects' grey: " << record;
    EXPECT_TRUE(hiddenScreen.picked) << "picked on screen, to be replaced";

    // A note never reads the flag.
    MVNote* note = FirstNote(*score, 0, 0);
    note->bInvisible = true;
    // The rests are still invisible, so the count to match is that of the hidden print, not the
    // first one.
    EXPECT_EQ(draw(true).page, hiddenPrint.page);
}

TEST(MVNoteScene, EditsRefreshOnlyWhatChanged)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = SceneScore();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    EXPECT_EQ(DirtyEntries(root), 0u);
    // Kept as pointers in tree order, to be compared after the move further down.
    std::vector<MVSceneNode*> before;
    Collect(&root, before);

    // A pass with nothing marked touches nothing.
    MVNote* chord = FirstNote(*score, 0, 0);
    MVNote* whole = FirstNote(*score, 0, 1);
    MVNoteHeadNode* wholeHead = HeadOf(whole, &root);
    const float wx = wholeHead->GetPositionX();
    // A place no layout would give serves as a tell-tale: it survives as long as no pass
    // recomputes this head.
    wholeHead->SetPositionAbsolute(-1, -1);

    // One note marked: its own node, stem, heads and accidental, nothing
    // else, are recomputed.
    chord->links[MVBaseNote::kOwnLink].Dirty();
    // The five are the note's own node, its stem, two heads and one accidental: marking the own
    // link spreads to the parts hanging on it.
    EXPECT_EQ(DirtyEntries(root), 5u);
    score->UpdateScene(&root);
    EXPECT_EQ(DirtyEntries(root), 0u);
    EXPECT_FLOAT_EQ(wholeHead->GetPositionX(), -1) << "an untouched node keeps what it had";
    wholeHead->SetPositionAbsolute(wx, 0);
    whole->links[MVBaseNote::kOwnLink].Dirty();
    score->UpdateScene(&root);
    EXPECT_FLOAT_EQ(wholeHead->GetPositionX(), wx);

    // A move through the model: the layout marks the bars it placed, the
    // pass refreshes them, and every node is kept.
    score->SetNotePosition(chord, 1.0f);
    score->CommitChange();
    // Nothing was marked by hand since the last pass, so these entries come from the edit and its
    // commit alone.
    const size_t marked = DirtyEntries(root);
    EXPECT_GT(marked, 0u);
    score->UpdateScene(&root);
    EXPECT_EQ(DirtyEntries(root), 0u);
    std::vector<MVSceneNode*> after;
    Collect(&root, after);
    EXPECT_EQ(after, before) << "nothing rebuilt";
    const LPointTemplate<float> at = chord->pitches[0]->ComputePosition();
    EXPECT_FLOAT_EQ(HeadOf(chord, &root)->GetPositionX(), at.x);

    // A pitch change: the accidental goes, the head moves.
    MVPitch* pitch = chord->pitches[0];
    MVNoteHeadNode* head = HeadOf(chord, &root);
    pitch->accidental = MVAccidentalNone;
    score->SetPitchValue(pitch, 36);
    // The accidental was written straight into its field, so the head's link is marked here to
    // have the pitch's nodes looked at again.
    pitch->links[MVPitch::kNoteHeadLink].Dirty();
    score->CommitChange();
    score->UpdateScene(&root);
    // The head's node is reused and moved, while the accidental's node, which has nothing left to
    // show, is taken away.
    EXPECT_EQ(HeadOf(chord, &root), head);
    EXPECT_TRUE(pitch->links[MVPitch::kAccidentalLink].IsEmpty());
    EXPECT_FLOAT_EQ(head->GetPositionY(), pitch->ComputePosition().y);
}

TEST(MVNoteScene, BeamsAndHooks)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {37})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeEighth, {39})
                     .Build();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    MVVoice& voice = score->bars[0]->cells[0]->voices[0];
    // The rows above name no beam; the voice has one all the same for its two neighbouring
    // eighths.
    MVBeam* beam = voice.beams.GetHead();
    ASSERT_NE(beam, nullptr);
    MVBeamNode* node = NodeOf<MVBeamNode>(beam->link, &root);
    ASSERT_NE(node, nullptr);
    // A beam belongs to several notes, so its node hangs in the cell and not in the node of one of
    // them.
    EXPECT_EQ(beam->link.Find(&root)->GetContainer(), score->bars[0]->cells[0]->link.Find(&root)->GetNode());
    EXPECT_FALSE(node->GetPath().IsEmpty());
    const float full = node->GetBoundingRect().GetWidth();
    MVNote* first = voice.notes.GetHead();
    EXPECT_EQ(NodeOf<MVStemNode>(first->links[MVBaseNote::kStemLink], &root)->GetFlagCount(), 0u)
        << "beamed notes have no flags";

    // A forward hook is 0.45 stave heights long whatever the distance.
    beam->kind = MVBeamPartialRight;
    // Marking the beam's own link is enough here. The node pointer is used again after the pass,
    // so the beam has to keep its node.
    beam->link.Dirty();
    score->UpdateScene(&root);
    const float hook = node->GetBoundingRect().GetWidth();
    EXPECT_LT(hook, full);
    // The tolerance accepts widths from 0.35 to 0.55 stave heights.
    EXPECT_NEAR(hook, 0.45f * score->staveHeight, 0.1f * score->staveHeight);

    // Two stems at one x: no slope to follow, no division by zero.
    beam->lastNote = beam->firstNote;
    beam->link.Dirty();
    score->UpdateScene(&root);
    EXPECT_TRUE(std::isfinite(node->GetBoundingRect().right));

    beam->firstNote = nullptr;
    // With no first note the beam has nothing to span, and its node is removed when the bar is
    // gone through again, not by a refresh of the beam's link.
    score->bars[0]->MarkSceneChanged();
    score->UpdateScene(&root);
    EXPECT_TRUE(beam->link.IsEmpty());
    // The last note still holds the first one from the step above, so the beam has both ends again
    // before the score is destroyed.
    beam->firstNote = beam->lastNote;
}
