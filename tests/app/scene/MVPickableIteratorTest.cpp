/*
 * Tests how selected objects are put into score order and then walked by type. A selection is a
 * list of entries, each pairing a node link with the root under which to look up its node; the
 * comparison reads bar and offset from that node, Sort uses the comparison, and the iterator
 * visits the entries of one type. The first tests use artificial nodes with chosen places, the
 * later ones a generated score and real node classes. An entry can lose its node while it stays in
 * the list, so order and iterator both have to cope with that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVText.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickableIterator.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTupletNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVConnectionFixtures.h"

namespace {

// A selectable node with a fixed place in the score.
struct Mark : MVPickable {
    // The place is handed back exactly as given, so a bar of -1, for no bar, or an offset that is
    // no number reaches the comparison unchanged.
    Mark(int b, float o, MVPickableType t = kMVPickableTypeNoteHead) : bar(b), offset(o), type(t) {}
    int GetBarIndex() const override { return bar; }
    float GetBarOffset() const override { return offset; }
    MVPickableType GetPickableType() override { return type; }
    int bar;
    float offset;
    MVPickableType type;
};

// Marks under one root, each with its own link, as model objects have;
// in containers of a few, as in a score, since attaching checks siblings.
struct Marks {
    // Members are destroyed in reverse order of declaration, so the links go while the root they
    // are attached under still exists.
    MVRootSceneNode root;
    std::vector<std::unique_ptr<MVNodeLink>> links;
    MVSceneNode* container = nullptr;

    MVNodeLink* Add(MVSceneNode* node)
    {
        // A new container starts at links 0, 64, 128 and so on. The 20000 marks of the large sort
        // thus spread over 313 containers, and no attach has more than 63 siblings to check.
        if (links.size() % 64 == 0) {
            container = new MVRootSceneNode;
            root.AddNodeBottom(container);
        }
        links.push_back(std::make_unique<MVNodeLink>());
        EXPECT_NE(links.back()->Attach(node, &root, container, false), nullptr);
        return links.back().get();
    }
    MVListableNodeLink Entry(int bar, float offset, MVPickableType type = kMVPickableTypeNoteHead)
    {
        // The entry keeps a pointer to the link. Links are allocated one by one, so the pointer
        // stays good when the vector grows, but not beyond the life of this object.
        return MVListableNodeLink(Add(new Mark(bar, offset, type)), &root);
    }
};

// Collects the entries themselves and not their keys, so a comparison also notices two equal
// entries that have changed places.
std::vector<MVListableNodeLink*> Order(const LList<MVListableNodeLink>& list)
{
    std::vector<MVListableNodeLink*> out;
    for (MVListableNodeLink* e = list.GetHead(); e; e = e->next)
        out.push_back(e);
    return out;
}

TEST(MVPickableIterator, ScoreOrderComparisonRows)
{
    // Each row: a's bar and offset, b's bar and offset, whether a comes
    // before b. -1 is "no bar".
    struct Row {
        const char* name;
        int barA;
        float offsetA;
        int barB;
        float offsetB;
        bool before;
    };
    // The bar decides only when both sides have one and the two differ; otherwise the offset
    // decides alone. Bar 7 with offset 1 comes before no bar with offset 2 because 1 is less than
    // 2.
    const Row rows[] = {
        {"earlier bar first, whatever the offsets", 1, 9.0f, 3, 1.0f, true},
        {"later bar not first, whatever the offsets", 3, 1.0f, 1, 9.0f, false},
        {"bar 0 is a bar", 0, 5.0f, 1, -3.0f, true},
        {"same bar: smaller offset first", 2, 1.0f, 2, 4.0f, true},
        {"same bar: larger offset not first", 2, 4.0f, 2, 1.0f, false},
        {"same bar and offset: neither first", 2, 4.0f, 2, 4.0f, false},
        {"a without bar: by offset alone", -1, 1.0f, 5, 2.0f, true},
        {"a without bar, larger offset", -1, 3.0f, 0, 2.0f, false},
        {"b without bar: a's later bar does not count", 7, 1.0f, -1, 2.0f, true},
        {"b without bar, a's earlier bar does not count", 0, 3.0f, -1, 2.0f, false},
        {"neither has a bar", -1, 2.0f, -1, 1.0f, false},
        {"neither has a bar, smaller offset", -1, 1.0f, -1, 2.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Marks marks;
        const MVListableNodeLink a = marks.Entry(row.barA, row.offsetA);
        const MVListableNodeLink b = marks.Entry(row.barB, row.offsetB);
        EXPECT_EQ(MVListableNodeLinkLessThan(a, b), row.before);
    }

    // An entry without a node comes before nothing, and nothing before it.
    Marks marks;
    MVRootSceneNode otherRoot;
    MVNodeLink empty;
    // The live entry lies late and the early one at the very start, so any place read from a dead
    // entry would tend to give true in one of the two checks.
    const MVListableNodeLink live = marks.Entry(5, 9.0f);
    struct Dead {
        const char* name;
        MVListableNodeLink entry;
    };
    const Dead dead[] = {
        {"no link", MVListableNodeLink(nullptr, &marks.root)},
        {"no key", MVListableNodeLink(live.link, nullptr)},
        {"key not in the link", MVListableNodeLink(live.link, &otherRoot)},
        {"link without entries", MVListableNodeLink(&empty, &marks.root)},
        {"node not selectable", MVListableNodeLink(marks.Add(new MVRootSceneNode), &marks.root)},
    };
    const MVListableNodeLink early = marks.Entry(0, 0.0f);
    for (const Dead& row : dead) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.entry.GetNode(), nullptr);
        EXPECT_FALSE(MVListableNodeLinkLessThan(row.entry, live));
        EXPECT_FALSE(MVListableNodeLinkLessThan(early, row.entry));
    }
    // The same two live entries do compare as true, which shows that the false results above come
    // from the dead entry.
    ASSERT_TRUE(MVListableNodeLinkLessThan(early, live));
}

// What an entry shows the order: -2 for no node.
struct Key {
    // A bar of -1 stands for no bar and still takes part in the order through its offset, unlike
    // -2.
    int bar;
    float offset;
};

// The order's rules, written again here.
bool KeyBefore(const Key& a, const Key& b)
{
    if (a.bar == -2 || b.bar == -2)
        return false;
    // Mixing the two rules allows circles. With P at bar 0, offset 2, Q without bar at offset 1
    // and R at bar 1, offset 0, R comes before Q and Q before P by offset, yet P before R by bar.
    // An offset that is no number compares false both ways and so acts like a tie.
    if (a.bar != -1 && b.bar != -1 && a.bar != b.bar)
        return a.bar < b.bar;
    return a.offset < b.offset;
}

// The sort as the rules give it: swap the first adjacent pair out of
// order, start again at the head, until a walk finds none.
bool ReferenceSort(std::vector<size_t>& order, const std::vector<Key>& keys)
{
    // The vector holds indices into the keys. Offsets 2, 1, 0 without bars go to 1, 2, 0, then 1,
    // 0, 2, then 0, 1, 2. Even with circles this ends: an exchanged pair is in its right order and
    // is not exchanged back, so 12 entries need at most 66 exchanges. Ties are left alone.
    bool swapped = false;
    for (bool found = true; found;) {
        found = false;
        for (size_t i = 0; i + 1 < order.size(); ++i)
            if (KeyBefore(keys[order[i + 1]], keys[order[i]])) {
                std::swap(order[i], order[i + 1]);
                found = swapped = true;
                break;
            }
    }
    return swapped;
}

TEST(MVPickableIterator, SortGivesTheAdjacentSwapResult)
{
    // Lists of every length up to 12, with entries without a node, without
    // a bar and with an offset that is no number, where the order is not
    // transitive and only the stepwise result is the right one.
    std::mt19937 random(17);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 12 in turn, so the empty list and the single entry come up more
        // than 200 times each.
        const size_t n = round % 13;
        Marks marks;
        std::vector<Key> keys;
        std::vector<MVListableNodeLink*> made;
        LList<MVListableNodeLink> list;
        for (size_t i = 0; i < n; ++i) {
            const unsigned pick = random() % 16;
            // Bars run from -1 to 2 and offsets from 0 to 2, few enough for ties and circles to be
            // common in short lists. One draw in 16 removes the node and another one in 16 spoils
            // the offset. The fixed seed repeats the same lists in every run.
            Key key{static_cast<int>(random() % 4) - 1, static_cast<float>(random() % 3)};
            if (pick == 0)
                key.bar = -2;
            if (pick == 1)
                key.offset = std::nanf("");
            keys.push_back(key);
            MVListableNodeLink* entry = key.bar == -2 ? new MVListableNodeLink(nullptr, &marks.root)
                                                      : new MVListableNodeLink(marks.Entry(key.bar, key.offset));
            // Entry and key share one index, which is what lets the reference order be checked
            // against the list below.
            made.push_back(entry);
            list.AddTail(entry);
        }
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = i;
        const bool expectedSwapped = ReferenceSort(order, keys);

        SCOPED_TRACE("round " + std::to_string(round));
        // Sort has to report whether anything moved, not merely leave the list in order.
        ASSERT_EQ(list.Sort(MVListableNodeLinkLessThan), expectedSwapped);
        const std::vector<MVListableNodeLink*> got = Order(list);
        ASSERT_EQ(got.size(), n);
        // Pointers are compared, so an exchange of two entries with equal keys would fail too.
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(got[i], made[order[i]]) << "position " << i;
    }
}

TEST(MVPickableIterator, SortOfALargeReversedSelectionEnds)
{
    // A selection made newest first over the whole score lies in reverse
    // score order; sorting it must not take a walk per exchange.
    const int n = 20000;
    Marks marks;
    LList<MVListableNodeLink> list;
    // Adding at the head puts the last place first. Entry 5, for example, is at bar 1 with offset
    // 1. In full reverse there are 199,990,000 pairs to exchange, which rules out starting again
    // at the head for each of them.
    for (int i = 0; i < n; ++i)
        list.AddHead(new MVListableNodeLink(marks.Entry(i / 4, static_cast<float>(i % 4))));
    EXPECT_TRUE(list.Sort(MVListableNodeLinkLessThan));
    int count = 0;
    for (MVListableNodeLink* e = list.GetHead(); e; e = e->next, ++count) {
        const MVPickable* node = e->GetNode();
        ASSERT_EQ(node->GetBarIndex(), count / 4);
        ASSERT_EQ(node->GetBarOffset(), static_cast<float>(count % 4));
    }
    EXPECT_EQ(count, n);
    // A list already in order reports that nothing moved.
    EXPECT_FALSE(list.Sort(MVListableNodeLinkLessThan));
}

TEST(MVPickableIterator, YieldsOneTypeFromAPositionAndSkipsEntriesWithoutNode)
{
    Marks marks;
    MVRootSceneNode otherRoot;
    LList<MVListableNodeLink> list;
    list.AddTail(new MVListableNodeLink(marks.Entry(0, 1.0f, kMVPickableTypeTie)));
    list.AddTail(new MVListableNodeLink(marks.Entry(3, 1.0f)));
    list.AddTail(new MVListableNodeLink(nullptr, &marks.root));
    MVListableNodeLink* gone = new MVListableNodeLink(marks.Entry(1, 0.0f));
    list.AddTail(gone);
    list.AddTail(new MVListableNodeLink(marks.Entry(2, 0.0f, kMVPickableTypeTie)));
    list.AddTail(new MVListableNodeLink(marks.Entry(1, 2.0f)));
    // The link is emptied after its entry went into the list, so the entry stays there without a
    // node, as when an object leaves the scene while selected.
    gone->link->Clear();

    std::vector<int> heads;
    // With false the list is not sorted first: bar 3 comes before bar 1, as they were added, and
    // the entries without a node are passed over.
    for (MVPickableIterator it(list, kMVPickableTypeNoteHead, false); it.IsValid(); it.Next()) {
        ASSERT_NE(it.GetSpecializedPtr<Mark>(), nullptr);
        // Asking for a class the node does not have gives null, even though the pickable type
        // matches.
        EXPECT_EQ(it.GetSpecializedPtr<MVNoteHeadNode>(), nullptr);
        heads.push_back(it.GetSpecializedPtr<Mark>()->bar);
    }
    EXPECT_EQ(heads, (std::vector<int>{3, 1}));

    // From the third entry on, ties only.
    LListIterator<MVListableNodeLink> position(list.GetHead());
    // Two steps lead to the entry without a link. The tie at bar 0 lies before it and must not
    // turn up; the walk goes on to the tie at bar 2.
    position.Next();
    position.Next();
    MVPickableIterator ties(position, kMVPickableTypeTie);
    ASSERT_TRUE(ties.IsValid());
    EXPECT_EQ(ties.GetSpecializedPtr<Mark>()->bar, 2);
    ties.Next();
    EXPECT_FALSE(ties.IsValid());
    // Stepping on from the end is allowed and stays at the end.
    ties.Next();
    EXPECT_FALSE(ties.IsValid());
    EXPECT_EQ(ties.GetSpecializedPtr<Mark>(), nullptr);

    // Nothing of the type: the walk starts at its end, and leaves an
    // unsorted list as it was.
    const std::vector<MVListableNodeLink*> before = Order(list);
    MVPickableIterator none(list, kMVPickableTypeLyric, false);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetEntry(), nullptr);
    EXPECT_EQ(Order(list), before);

    LList<MVListableNodeLink> empty;
    // An empty list has to be accepted even when sorting is asked for.
    EXPECT_FALSE(MVPickableIterator(empty, kMVPickableTypeNoteHead, true).IsValid());
}

// Where a model object starts in the score: bar index and bar position.
struct Place {
    int bar;
    float offset;
    bool operator==(const Place& o) const { return bar == o.bar && offset == o.offset; }
};

Place PlaceOf(const MVBaseNote* note)
{
    // The index is made signed to compare directly with the bar index of the nodes, where -1 is a
    // possible value.
    return {static_cast<int>(note->GetCell()->bar->index), note->GetBarPosition()};
}

TEST(MVPickableIterator, VisitsNoteHeadsAndSlursInScoreOrderAcrossPagesAndSystems)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(60, 2, 5);
    std::mt19937 random(3);
    // Slurs from a note to one a few bars on, on either stave.
    std::vector<MVNote*> notes;
    for (uint32_t b = 0; b < score->barCount; ++b)
        for (uint32_t s = 0; s < score->staveCount; ++s)
            for (MVNote* n = score->GetCell(b, s)->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                notes.push_back(n);
    for (int i = 0; i < 30; ++i) {
        MVNote* from = notes[random() % notes.size()];
        // The end lies one to six bars on but is held at the last bar: from bar 57 of 60, five
        // bars on would be 62 and becomes 59. Such long slurs can cross from one system into the
        // next and then have several pieces.
        const uint32_t bar = std::min<uint32_t>(from->GetCell()->bar->index + 1 + random() % 6, score->barCount - 1);
        MVNote* to = score->GetCell(bar, from->GetCell()->stave->index)->voices[0].notes.GetHead();
        ASSERT_NE(mvtest::AttachTestSlur(*score, from, to), nullptr);
    }
    score->CommitChange();
    // With a single page the order across pages would not be tested at all.
    ASSERT_GE(score->pageCount, 2u);
    MVRootSceneNode root;
    score->UpdateScene(&root);

    // The selection: every note head and every slur piece, in a shuffled
    // order, each remembered with the place of its object.
    struct Selected {
        MVNodeLink* link;
        MVPickableType type;
        Place place;
        // The system is kept only to prove further down how much of the score the expected order
        // spans.
        const MVSystem* system;
    };
    std::vector<Selected> selected;
    for (MVNote* note : notes)
        for (uint64_t p = 0; p < note->pitches.GetCount(); ++p) {
            MVNodeLink& link = note->pitches[p]->links[MVPitch::kNoteHeadLink];
            const MVNodeLink::Item* item = link.Find(&root);
            // Entries are taken only where this root has a note head node, so the expected list
            // holds nothing that the iterator would have to skip.
            if (item && dynamic_cast<MVNoteHeadNode*>(item->GetNode()))
                selected.push_back({&link, kMVPickableTypeNoteHead, PlaceOf(note), note->GetCell()->bar->system});
        }
    for (uint64_t i = 0; i < score->slurs.GetCount(); ++i) {
        MVSlur* slur = score->slurs[i];
        // A slur has one link per piece. All its pieces get the place of its first note, even
        // those in later systems, and so count as equal in the order.
        for (uint64_t k = 0; k < slur->links.GetCount(); ++k)
            if (slur->links[k]->Find(&root))
                selected.push_back({slur->links[k], kMVPickableTypeSlurCurve, PlaceOf(slur->start),
                                    slur->start->GetCell()->bar->system});
    }
    std::shuffle(selected.begin(), selected.end(), random);
    LList<MVListableNodeLink> list;
    for (const Selected& s : selected)
        list.AddTail(new MVListableNodeLink(s.link, &root));

    // Expected: the selection order kept among equal places, else by bar
    // and then by position in the bar.
    std::vector<Selected> expected = selected;
    // Here each object has a real bar and offset, so the order has no circles and a stable sort
    // gives the same result as exchanging neighbours.
    std::stable_sort(expected.begin(), expected.end(), [](const Selected& a, const Selected& b) {
        return a.place.bar != b.place.bar ? a.place.bar < b.place.bar : a.place.offset < b.place.offset;
    });
    for (MVPickableType type : {kMVPickableTypeNoteHead, kMVPickableTypeSlurCurve}) {
        SCOPED_TRACE(type);
        std::vector<MVNodeLink*> want;
        std::vector<const MVPage*> pages;
        std::vector<const MVSystem*> systems;
        for (const Selected& s : expected)
            if (s.type == type) {
                want.push_back(s.link);
                // A new item is added only when the system changes, so on the ordered list this
                // counts the systems passed through; the pages work alike.
                if (systems.empty() || systems.back() != s.system)
                    systems.push_back(s.system);
                if (pages.empty() || pages.back() != s.system->page)
                    pages.push_back(s.system->page);
            }
        ASSERT_GE(systems.size(), 4u);
        if (type == kMVPickableTypeNoteHead) {
            ASSERT_EQ(pages.size(), score->pageCount);
        }
        std::vector<MVNodeLink*> got;
        // Both rounds share one list. The first already sorts it as a whole, and the second finds
        // it in order; ties stay as selected, so the slur pieces are not disturbed by the earlier
        // round.
        for (MVPickableIterator it(list, type, true); it.IsValid(); it.Next()) {
            got.push_back(it.GetEntry()->link);
            EXPECT_EQ(it.GetNode()->GetPickableType(), type);
        }
        EXPECT_EQ(got, want);
    }
}

TEST(MVPickableIterator, ConnectedAndCellMarksSortWhereTheyStart)
{
    // Bar 0 is left empty, so an expected bar of 1 or 2 cannot come about by a default of zero.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(3)
                     .Systems(1)
                     .Note(1, 0, 0, 1.0f, MVNoteTypeEighth, {35})
                     .Note(1, 0, 0, 1.5f, MVNoteTypeEighth, {35})
                     .Note(1, 0, 0, 2.0f, MVNoteTypeEighth, {35})
                     .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build();
    std::vector<MVNote*> notes = mvtest::FirstVoiceNotes(*score);
    ASSERT_EQ(notes.size(), 4u);
    MVTie* tie = mvtest::GiveTestTie(*score, notes[2]->pitches[0]);
    MVSlur* slur = mvtest::AttachTestSlur(*score, notes[1], notes[3]);
    ASSERT_NE(slur, nullptr);
    MVTuplet* tuplet = mvtest::AttachTestTuplet(*score, notes[0], notes[2], nullptr);
    MVCellText* text = new MVCellText;
    // The text is tied to its cell in both directions: it knows the cell, and the cell's list
    // holds it.
    text->cell = score->GetCell(2, 0);
    text->binding.x = 0.25f;
    text->cell->cellTexts.AddHead(text);
    score->CommitChange();

    // The nodes are made directly from the model objects, without a scene pass, since their place
    // is read from the model and not from the tree.
    MVTieNode tieNode(tie);
    // The second piece is chosen on purpose: it too has to report the slur's first note and not
    // the place where the piece itself begins.
    MVSlurCurveNode slurNode(slur, 1);
    MVTupletNode tupletNode(tuplet);
    MVCellTextNode textNode(text);
    const struct {
        const char* name;
        MVPickable& node;
        Place place;
    } rows[] = {
        {"tie: its first note", tieNode, {1, notes[2]->GetBarPosition()}},
        {"slur, second piece: its first note", slurNode, {1, notes[1]->GetBarPosition()}},
        {"tuplet: its first note", tupletNode, {1, notes[0]->GetBarPosition()}},
        {"cell text: its cell's bar", textNode, {2, text->GetBarPosition()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.node.GetBarIndex(), row.place.bar);
        // Exact equality is fair here, as both sides derive from the same position in the model.
        EXPECT_EQ(row.node.GetBarOffset(), row.place.offset);
    }
    // Without their objects' notes they have no bar.
    MVTie loose;
    MVSlur detached;
    // Objects without notes and nodes without an object both have to be survived. The answer -1
    // lets such nodes take part in the order by their offset alone.
    EXPECT_EQ(MVTieNode(&loose).GetBarIndex(), -1);
    EXPECT_EQ(MVSlurCurveNode(&detached, 0).GetBarIndex(), -1);
    EXPECT_EQ(MVTupletNode(nullptr).GetBarIndex(), -1);
    EXPECT_EQ(MVCellTextNode(nullptr).GetBarIndex(), -1);
}

} // namespace
