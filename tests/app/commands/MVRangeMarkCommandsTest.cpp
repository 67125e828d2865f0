// Range marks of every kind created, moved and deleted on every kind of
// stave (the tablature linked with the guitar's standard stave, the drums,
// the numbered stave): done, undone and redone with the very same objects
// and the same nodes in the scene, deleted done or undone; and the split
// records that keep the line marks of one kind apart.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "app/commands/MVRangeMarkCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVRangeMarkSplit.h"
#include "app/model/MVScore.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// Stave indices, counted through the parts in the order MakeScore adds them: Piano takes 0 and 1,
// Guitar 2 and 3, Drums 4, Melody 5. The Link(2, 3) and Clef calls there use the same numbers as
// literals, so adding or moving a part means changing both places.
enum : unsigned { kTreble = 0, kBass = 1, kGuitar = 2, kTab = 3, kDrums = 4, kNumbered = 5 };

// One end of a mark: a bar index, a position inside that bar and a height. It names no stave,
// because both ends of a mark here lie on the one stave that is passed beside it.
struct Place {
    unsigned bar;
    float x;
    float y;
};

// Creates a mark, gives its ends their bindings and only then attaches it to the two cells. T has
// to be named by the caller; Type is deduced from the enum value. The change is left uncommitted,
// so a caller can add several marks, or cut others, before one CommitChange.
template <class T, class Type>
T* AddMark(MVScore& s, Type type, unsigned stave, Place a, Place b)
{
    // A failed creation is reported with EXPECT and a null return, since the ASSERT macros cannot
    // be used in a function that returns a value.
    T* m = s.CreateRangeMark(type);
    EXPECT_NE(m, nullptr);
    if (!m)
        return nullptr;
    // The last member is the note an end is bound to. Null leaves the end at its own x.
    m->GetStart()->binding = {a.x, a.y, 0, nullptr};
    m->GetEnd()->binding = {b.x, b.y, 0, nullptr};
    s.AttachRangeMark(m, s.GetCell(a.bar, stave), s.GetCell(b.bar, stave));
    return m;
}

// The first note of voice 0 in the cell. MakeScore puts one note in that voice of every cell, so
// the head is that note; the bar must be below 8 and the voice must not be empty.
MVNote* NoteAt(MVScore& s, unsigned bar, unsigned stave)
{
    return s.GetCell(bar, stave)->voices[0].notes.GetHead();
}

// The every-kind fixture over eight bars, two to a system, a note at
// position 1 on every stave of every bar, and marks of every kind:
//   hairpins  0 treble 1@0.5-2@1.0, 1 drums 0@0.5-1@1.5, 2 numbered 2@0.5-2@2.0,
//             3 treble 4@0.5-5@1.0
//   octaves   0 treble 1@(note)-5@1.0, 1 treble 6@1.0-7@1.5, 2 tablature 0@0.5-1@1.0
//   pedals    0 bass 1@1.0-3@1.0, 1 bass 5@0.5-6@1.0
//   guitar    0 guitar 2@0.5-3@1.5, 1 tablature 4@0.5-5@1.0
//   vibratos  0 tablature 1@0.5-2@1.0, 1 drums 0@0.5-2@1.0
std::unique_ptr<MVScore> MakeScore()
{
    // With two bars to a system, bars 0-1, 2-3, 4-5 and 6-7 stand together. A mark from bar 4 to
    // bar 5 stays within one system, while one from bar 1 to bar 5 crosses two system breaks.
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(0), mvtest::Standard(0)})
                     .Part("Guitar", {mvtest::Standard(24), mvtest::Tablature(6, 24)})
                     .Part("Drums", {mvtest::Percussion()})
                     .Part("Melody", {mvtest::Numbered()})
                     .Link(2, 3)
                     .Bars(8)
                     .Time(0, MVTimeNumbers, 4, 4)
                     .Clef(0, 1, MVClefBass)
                     .Clef(0, 2, MVClefTreble8vb)
                     .Clef(0, 3, MVClefTablature)
                     .Clef(0, 4, MVClefPercussion)
                     .Clef(0, 5, MVClefNumbered)
                     .Systems(2)
                     .Build();
    MVScore& s = *score;
    for (unsigned bar = 0; bar < 8; ++bar) {
        AddNote(s, bar, kTreble, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(s, bar, kBass, 0, 1, MVNoteTypeHalf, {{28}});
        AddNote(s, bar, kGuitar, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, kTab, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, kDrums, 0, 1, MVNoteTypeQuarter, {{38}});
        AddNote(s, bar, kNumbered, 0, 1, MVNoteTypeQuarter, {{35}});
    }
    // The tests address marks by their index in the score's lists, which is the order of creation
    // here. A new mark should go at the end of its kind, and the counts and indices the tests
    // expect must then be raised as well.
    AddMark<MVHairpin>(s, MVHairpinOpening, kTreble, {1, 0.5f, 6.0f}, {2, 1.0f, 6.0f});
    AddMark<MVHairpin>(s, MVHairpinClosing, kDrums, {0, 0.5f, 6.0f}, {1, 1.5f, 6.0f});
    AddMark<MVHairpin>(s, MVHairpinOpening, kNumbered, {2, 0.5f, 3.0f}, {2, 2.0f, 3.0f});
    AddMark<MVHairpin>(s, MVHairpinClosing, kTreble, {4, 0.5f, 6.0f}, {5, 1.0f, 6.0f});
    MVOctaveMark* octave = AddMark<MVOctaveMark>(s, MVOctaveMark8va, kTreble, {1, 0, -1.0f}, {5, 1.0f, -1.2f});
    octave->GetStart()->binding.note = NoteAt(s, 1, kTreble);
    AddMark<MVOctaveMark>(s, MVOctaveMark8va, kTreble, {6, 1.0f, -0.8f}, {7, 1.5f, -0.9f});
    AddMark<MVOctaveMark>(s, MVOctaveMark8vb, kTab, {0, 0.5f, 7.0f}, {1, 1.0f, 7.0f});
    AddMark<MVPedalLine>(s, MVPedalLineWithLine, kBass, {1, 1.0f, 5.0f}, {3, 1.0f, 5.5f});
    AddMark<MVPedalLine>(s, MVPedalLineLift, kBass, {5, 0.5f, 5.0f}, {6, 1.0f, 5.0f});
    AddMark<MVGuitarLine>(s, MVGuitarLinePalmMute, kGuitar, {2, 0.5f, -0.5f}, {3, 1.5f, -0.5f});
    AddMark<MVGuitarLine>(s, MVGuitarLineLetRing, kTab, {4, 0.5f, -0.5f}, {5, 1.0f, -0.5f});
    AddMark<MVVibrato>(s, MVVibratoWave, kTab, {1, 0.5f, -0.6f}, {2, 1.0f, -0.7f});
    AddMark<MVVibrato>(s, MVVibratoWave, kDrums, {0, 0.5f, -0.6f}, {2, 1.0f, -0.6f});
    // One commit covers all the marks and the note binding set after attaching, so a test takes
    // its first dump from a score with no change pending.
    s.CommitChange();
    return score;
}

// --- The kinds -------------------------------------------------------------------------------

LVector<MVHairpin*>& Marks(MVScore& s, MVHairpin*) { return s.hairpins; }
// The pointer only selects the overload and is not read, so a null pointer of the right type is
// enough. The list returned is the score's own, and it also holds marks that are detached at the
// moment.
LVector<MVOctaveMark*>& Marks(MVScore& s, MVOctaveMark*) { return s.octaveMarks; }
LVector<MVPedalLine*>& Marks(MVScore& s, MVPedalLine*) { return s.pedalLines; }
LVector<MVGuitarLine*>& Marks(MVScore& s, MVGuitarLine*) { return s.guitarLines; }
LVector<MVVibrato*>& Marks(MVScore& s, MVVibrato*) { return s.vibratos; }

// The same selection by pointer type, for the lists a cell keeps. Unlike the score's lists, these
// should hold only marks that are attached with an end in that cell.
const LVector<MVHairpin*>& Listed(const MVCell& c, MVHairpin*) { return c.Marks().hairpins; }
const LVector<MVOctaveMark*>& Listed(const MVCell& c, MVOctaveMark*) { return c.Marks().octaveMarks; }
const LVector<MVPedalLine*>& Listed(const MVCell& c, MVPedalLine*) { return c.Marks().pedalLines; }
const LVector<MVGuitarLine*>& Listed(const MVCell& c, MVGuitarLine*) { return c.Marks().guitarLines; }
const LVector<MVVibrato*>& Listed(const MVCell& c, MVVibrato*) { return c.Marks().vibratos; }

// The tools' split: none for hairpins, which may overlap.
void Split(MVScore&, MVHairpin*, LVector<MVRangeMarkSplitData<MVHairpin>>&) {}
// For a hairpin the plain function above wins over this template in overload resolution, so
// ToolCreates and ToolMoves can call Split for any kind without a special case.
template <class T>
void Split(MVScore& s, T* mark, LVector<MVRangeMarkSplitData<T>>& out)
{
    // This only fills the records. The other marks change when MVApplySplitRangeMark is called
    // with them, and the mark itself must already stand in its final place, since the others are
    // cut against it.
    MVSplitRangeMark(s, Marks(s, mark), mark, out);
}

// Calls f once per kind with a typed null pointer. A generic lambda gets the mark type back from
// decltype, and the pointer selects the Marks and Listed overloads. A new kind needs a line here
// and an overload of both, or the checks and the scene dump pass over it.
template <class F>
void ForEachKind(F&& f)
{
    f(static_cast<MVHairpin*>(nullptr));
    f(static_cast<MVOctaveMark*>(nullptr));
    f(static_cast<MVPedalLine*>(nullptr));
    f(static_cast<MVGuitarLine*>(nullptr));
    f(static_cast<MVVibrato*>(nullptr));
}

// A detached mark stays in the score's list with no cells, so attachment is read from the cells
// and not from the list. A null mark counts as detached; the end is taken to exist whenever the
// start does.
template <class T>
bool IsAttached(const T* m)
{
    return m && m->GetStart() && m->GetStart()->cell && m->GetEnd()->cell;
}

// Compares addresses only. A null cell lists nothing.
template <class T>
bool IsListed(const MVCell* cell, T* m)
{
    if (!cell)
        return false;
    for (const T* listed : Listed(*cell, m))
        if (listed == m)
            return true;
    return false;
}

// Every attached mark is listed in its two cells and nowhere else, a
// detached one nowhere; every cell lists only marks that start or end in
// it.
void ExpectRegistrations(MVScore& s)
{
    // Two passes, one from each side. The first walks the score's marks and looks into every cell;
    // the second walks the cells' lists and looks the marks up in the score. The second finds an
    // entry left behind for a mark the score no longer has, which the first cannot meet.
    ForEachKind([&s](auto* kind) {
        using T = std::remove_pointer_t<decltype(kind)>;
        for (T* m : Marks(s, kind)) {
            for (uint32_t b = 0; b < s.barCount; ++b)
                for (uint32_t st = 0; st < s.staveCount; ++st) {
                    const MVCell* cell = s.GetCell(b, st);
                    // False for every cell when the mark is detached, so a detached mark must be
                    // listed nowhere. For the bass pedal line from bar 1 to bar 3 it is true in
                    // those two bass cells and false in bar 2, although the line passes over it.
                    const bool end = IsAttached(m) && (m->GetStart()->cell == cell || m->GetEnd()->cell == cell);
                    EXPECT_EQ(IsListed(cell, m), end) << "bar " << b << " stave " << st;
                }
        }
        for (uint32_t b = 0; b < s.barCount; ++b)
            for (uint32_t st = 0; st < s.staveCount; ++st)
                for (T* m : Listed(*s.GetCell(b, st), kind)) {
                    // The listed pointer is only compared, not followed, so the check also works
                    // when the mark behind it is already deleted.
                    bool inScore = false;
                    for (T* n : Marks(s, kind))
                        inScore = inScore || n == m;
                    EXPECT_TRUE(inScore) << "a cell lists a mark the score does not hold";
                }
    });
}

// Fixed three decimals make positions comparable as text, both between two states and with the
// strings written out in the checks. Differences too small to change the third decimal do not
// show.
std::string F(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(v));
    return text;
}

// The nodes of every attached mark, piece by piece, with their geometry;
// a detached mark has none.
std::string Scene(MVScore& s, const MVSceneNode& root, mvtest::ObjectIds& ids)
{
    std::ostringstream o;
    ForEachKind([&](auto* kind) {
        using T = std::remove_pointer_t<decltype(kind)>;
        for (T* m : Marks(s, kind)) {
            // Two points make one piece, so a mark with 6 points has 3 pieces and may have nodes
            // behind links 0 to 2. A detached mark counts as 0 pieces, whatever points it still
            // has.
            const uint64_t pieces = IsAttached(m) ? m->points.GetCount() / 2 : 0;
            // The loop runs over the links and not over the pieces, because a mark that became
            // shorter or was detached may keep links beyond its last piece. Those links must not
            // lead to a node in this scene.
            for (uint64_t i = 0; i < m->links.GetCount(); ++i) {
                const MVNodeLink::Item* item = m->links[i] ? m->links[i]->Find(&root) : nullptr;
                if (i >= pieces) {
                    EXPECT_EQ(item, nullptr) << "a node of a piece that is gone";
                    continue;
                }
                if (!item) {
                    // A missing node is written into the text and not reported as a failure here.
                    // It fails a test only when the two states that are compared differ in it.
                    o << ids.Id(m) << " piece " << i << " without node\n";
                    continue;
                }
                const MVSceneNode* node = item->GetNode();
                o << ids.Id(m) << " piece " << i << " at " << F(node->GetPositionX()) << "," << F(node->GetPositionY());
                // Hairpins have a node class of their own, the other kinds share a template. The
                // choice is made at compile time, so each kind compiles only its own branch. If
                // the cast gives null, only the node's position is written.
                if constexpr (std::is_same_v<T, MVHairpin>) {
                    const auto* h = dynamic_cast<const MVHairpinNode*>(node);
                    for (uint64_t k = 0; h && k < h->GetPointCount(); ++k)
                        o << " " << F(h->GetPoints()[k].x) << "," << F(h->GetPoints()[k].y);
                } else {
                    const auto* l = dynamic_cast<const MVRangeMarkLineNode<T>*>(node);
                    if (l)
                        o << " " << F(l->GetStartPoint().x) << "," << F(l->GetStartPoint().y) << " "
                          << F(l->GetEndPoint().x) << "," << F(l->GetEndPoint().y);
                }
                o << "\n";
            }
        }
    });
    return o.str();
}

// The text that two moments of a test are compared by: the score's dump followed by the scene.
// Every snapshot also checks the registrations. The same ids object must be passed for all
// snapshots of a test, since the names in the text come from it and tell whether an object is the
// same one as before.
std::string State(MVScore& s, const MVSceneNode& root, mvtest::ObjectIds& ids)
{
    ExpectRegistrations(s);
    return mvtest::DumpScore(s, ids) + Scene(s, root, ids);
}

// --- What the tools do -------------------------------------------------------------------

// The creating tool: a new mark attached, the others of its kind cut, and
// the command that records it.
template <class T, class Type>
MVCommand* ToolCreates(MVScore& s, Type type, unsigned stave, Place a, Place b)
{
    // The new mark is attached first, because the records are made by comparing the others with
    // it. Nothing is committed here; that is left to the caller.
    T* m = AddMark<T>(s, type, stave, a, b);
    LVector<MVRangeMarkSplitData<T>> split;
    Split(s, m, split);
    MVApplySplitRangeMark(s, split);
    // The command is handed a change that is already made, so it must be added to the history and
    // not executed first. It takes the records out of split, and with them the means to undo the
    // cuts.
    MVCommand* command = MVCreateRangeMarkUndo(&s, m, &split);
    EXPECT_TRUE(split.IsEmpty()) << "the command takes the records";
    return command;
}

// The moving tool: the mark dragged to its new ends (in place when its
// cells stay), the others of its kind cut, and the command that records
// the move.
template <class T>
MVCommand* ToolMoves(MVScore& s, T* m, Place a, Place b, MVBaseNote* endNote = nullptr)
{
    // Cells and bindings are copied before anything changes. Detaching and rebinding overwrite
    // them on the mark, and the command needs the old ones to undo the move.
    MVCell* oldStart = m->GetStart()->cell;
    MVCell* oldEnd = m->GetEnd()->cell;
    const MVCellBinding startBinding = m->GetStart()->binding;
    const MVCellBinding endBinding = m->GetEnd()->binding;
    // A move keeps its stave: Place has none, and the new cells are looked up on the stave the
    // mark starts on.
    const unsigned stave = oldStart->stave->index;
    MVCell* newStart = s.GetCell(a.bar, stave);
    MVCell* newEnd = s.GetCell(b.bar, stave);
    const bool cellsMove = newStart != oldStart || newEnd != oldEnd;
    // Detached while it still has its old cells, so that it leaves their lists before it is
    // attached to the new ones. When both cells stay, the mark remains attached throughout.
    if (cellsMove)
        s.DetachRangeMark(m);
    m->GetStart()->binding = {a.x, a.y, 0, nullptr};
    m->GetEnd()->binding = {b.x, b.y, 0, endNote};
    // The pieces between take the new heights, as the command gives them.
    const uint64_t n = m->points.GetCount();
    // Only the inner points are touched, the first and last being the ends set above. With 6
    // points, i runs from 1 to 4: points 1 to 3 take the start's height and point 4, which opens
    // the last piece, takes the end's. With 2 points the loop does nothing, and writing i + 1 < n
    // keeps the unsigned count from wrapping at 0.
    for (uint64_t i = 1; i + 1 < n; ++i)
        m->points[i]->binding.y = i + 2 == n ? b.y : a.y;
    if (cellsMove) {
        s.AttachRangeMark(m, newStart, newEnd);
    } else {
        // Without a detach and attach there is no other call here that announces the change, so
        // the layout is marked dirty by hand.
        s.bLayoutDirty = true;
    }
    // The others are cut only now, against the ends the mark has after the move.
    LVector<MVRangeMarkSplitData<T>> split;
    Split(s, m, split);
    MVApplySplitRangeMark(s, split);
    // As the command does: a layout that keeps the pieces as many as they
    // were leaves the nodes alone.
    {
        // The scope object lives until the end of this block, so the links are dirtied while it is
        // in force and the command is built after it is gone.
        MVNodeLink::PlacedScope placed;
        m->DirtyLinks();
        if (m->GetStart()->cell && m->GetStart()->cell->bar)
            m->GetStart()->cell->bar->MarkSceneChanged();
    }
    // Only the old ends are passed. The mark already stands at the new ones, so building the
    // command before the move would leave it nothing to redo.
    auto* command = new MVMoveRangeMarkCommand<T>(&s, m, startBinding, endBinding, oldStart, oldEnd, &split);
    EXPECT_TRUE(split.IsEmpty()) << "the command takes the records";
    return command;
}

// Only builds the command. The score stays as it is until the driver executes it, which is why the
// delete cases in the table are not marked as recorded.
template <class T>
MVCommand* Delete(MVScore& s, T* m)
{
    return new MVDeleteRangeMarkCommand<T>(&s, m);
}

// Both ends as bar@position/height, or "-" for a detached mark, which is how the checks recognise
// a mark that was removed but is still in the score's list.
template <class T>
std::string Ends(const T* m)
{
    if (!IsAttached(m))
        return "-";
    // The position is taken through MVGetBindingBarPosition and not from x, so an end bound to a
    // note shows the note's position.
    auto end = [](const MVBindingPosition* p) {
        return std::to_string(p->cell->bar->index) + "@" + F(MVGetBindingBarPosition(p->binding)) + "/" +
               F(p->binding.y);
    };
    return end(m->GetStart()) + " " + end(m->GetEnd());
}

// --- The table ---------------------------------------------------------------------------

struct Case {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    // Recorded: the change is made as its tool makes it and the command
    // only records it; else the command is executed.
    bool recorded;
    // For a recorded case this already changes the score and returns the command describing the
    // change; otherwise it returns a command that has yet to run.
    std::function<MVCommand*(MVScore&)> make;
    // The done score.
    std::function<void(MVScore&)> check;
};

// The marks are found by index at the time the lambda runs, since the score is built afresh for
// each run. New marks are appended, so a created hairpin is number 4 after the four of MakeScore.
const Case kCases[] = {
    // Hairpins are never cut: both stay as they were.
    {"CreateHairpinOverAnother", true,
     [](MVScore& s) {
         return ToolCreates<MVHairpin>(s, MVHairpinClosing, kTreble, {1, 0.2f, 6.0f}, {2, 1.5f, 6.0f});
     },
     [](MVScore& s) {
         ASSERT_EQ(s.hairpins.GetCount(), 5u);
         EXPECT_EQ(Ends(s.hairpins[0]), "1@0.500/6.000 2@1.000/6.000");
         EXPECT_EQ(Ends(s.hairpins[4]), "1@0.200/6.000 2@1.500/6.000");
     }},
    {"CreateHairpinOnDrums", true,
     [](MVScore& s) {
         return ToolCreates<MVHairpin>(s, MVHairpinOpening, kDrums, {3, 0.5f, 6.0f}, {4, 1.0f, 6.0f});
     },
     [](MVScore& s) { EXPECT_EQ(Ends(s.hairpins[4]), "3@0.500/6.000 4@1.000/6.000"); }},
    {"CreateOctaveInsideAnotherCutsIt", true,
     [](MVScore& s) {
         return ToolCreates<MVOctaveMark>(s, MVOctaveMark15ma, kTreble, {2, 0.5f, -2.0f}, {3, 0.5f, -2.0f});
     },
     [](MVScore& s) {
         // Three marks from MakeScore, the new one as number 3 and the cut-off part as number 4.
         ASSERT_EQ(s.octaveMarks.GetCount(), 5u);
         EXPECT_EQ(Ends(s.octaveMarks[0]), "1@1.000/-1.000 2@0.500/-1.200");
         EXPECT_EQ(Ends(s.octaveMarks[4]), "3@0.500/-1.000 5@1.000/-1.200") << "the cut-off part";
         // The part takes the type of the mark it was cut from, not the 15ma of the one that cut
         // it.
         EXPECT_EQ(s.octaveMarks[4]->type, MVOctaveMark8va);
     }},
    {"CreateOctaveOnTablature", true,
     [](MVScore& s) {
         return ToolCreates<MVOctaveMark>(s, MVOctaveMark15mb, kTab, {2, 0.5f, 7.0f}, {3, 1.5f, 7.0f});
     },
     [](MVScore& s) {
         EXPECT_EQ(s.GetTransposingOctaves(s.GetCell(3, kTab), 1.0f), -2);
         EXPECT_EQ(Ends(s.octaveMarks[2]), "0@0.500/7.000 1@1.000/7.000");
     }},
    {"CreatePedalCoveringOneRemovesIt", true,
     [](MVScore& s) {
         return ToolCreates<MVPedalLine>(s, MVPedalLineNoLine, kBass, {0, 0.5f, 5.0f}, {4, 0.5f, 5.0f});
     },
     [](MVScore& s) {
         EXPECT_EQ(Ends(s.pedalLines[0]), "-");
         EXPECT_EQ(Ends(s.pedalLines[1]), "5@0.500/5.000 6@1.000/5.000");
     }},
    {"CreatePedalWhereAnotherEndsLeavesIt", true,
     [](MVScore& s) {
         return ToolCreates<MVPedalLine>(s, MVPedalLineWithLine, kBass, {3, 1.0f, 5.0f}, {4, 1.0f, 5.0f});
     },
     [](MVScore& s) { EXPECT_EQ(Ends(s.pedalLines[0]), "1@1.000/5.000 3@1.000/5.500"); }},
    {"CreateGuitarLineOverTheEndOfAnother", true,
     [](MVScore& s) {
         return ToolCreates<MVGuitarLine>(s, MVGuitarLineLetRing, kGuitar, {3, 0.5f, -1.0f}, {4, 1.0f, -1.0f});
     },
     [](MVScore& s) { EXPECT_EQ(Ends(s.guitarLines[0]), "2@0.500/-0.500 3@0.500/-0.500"); }},
    {"CreateVibratoOverTheStartOfAnother", true,
     [](MVScore& s) {
         return ToolCreates<MVVibrato>(s, MVVibratoWave, kTab, {0, 0.5f, -0.5f}, {1, 1.5f, -0.5f});
     },
     [](MVScore& s) { EXPECT_EQ(Ends(s.vibratos[0]), "1@1.500/-0.600 2@1.000/-0.700"); }},
    // The octave mark in bars 1-5 dragged over the start of the one in
    // bars 6-7: that one begins where the moved one ends, at its own height.
    {"MoveOctaveOverTheStartOfAnother", true,
     [](MVScore& s) { return ToolMoves(s, s.octaveMarks[0], {3, 0.5f, -1.5f}, {6, 1.25f, -1.5f}); },
     [](MVScore& s) {
         EXPECT_EQ(Ends(s.octaveMarks[0]), "3@0.500/-1.500 6@1.250/-1.500");
         EXPECT_EQ(Ends(s.octaveMarks[1]), "6@1.250/-0.800 7@1.500/-0.900");
     }},
    {"MoveOctaveOnTablature", true,
     [](MVScore& s) { return ToolMoves(s, s.octaveMarks[2], {2, 0.5f, 6.5f}, {3, 1.0f, 6.0f}); },
     [](MVScore& s) {
         // The mark left bars 0 and 1, so bar 0 sounds as written again. Position 1.0 of bar 3 is
         // the very end of the moved 8vb and still counts as one octave down.
         EXPECT_EQ(s.GetTransposingOctaves(s.GetCell(0, kTab), 1.0f), 0);
         EXPECT_EQ(s.GetTransposingOctaves(s.GetCell(3, kTab), 1.0f), -1);
     }},
    {"MovePedalInItsCells", true,
     [](MVScore& s) { return ToolMoves(s, s.pedalLines[1], {5, 1.0f, 6.0f}, {6, 1.5f, 6.5f}); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.pedalLines[1]), "5@1.000/6.000 6@1.500/6.500"); }},
    {"MoveHairpinOverAnother", true,
     [](MVScore& s) { return ToolMoves(s, s.hairpins[0], {3, 0.5f, 6.5f}, {5, 1.5f, 6.5f}); },
     [](MVScore& s) {
         EXPECT_EQ(Ends(s.hairpins[0]), "3@0.500/6.500 5@1.500/6.500");
         EXPECT_EQ(Ends(s.hairpins[3]), "4@0.500/6.000 5@1.000/6.000") << "covered, left as it was";
     }},
    {"MoveHairpinOnNumbered", true,
     [](MVScore& s) { return ToolMoves(s, s.hairpins[2], {1, 0.5f, 3.0f}, {2, 1.0f, 3.0f}); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.hairpins[2]), "1@0.500/3.000 2@1.000/3.000"); }},
    {"MoveHairpinOnDrumsAcrossSystems", true,
     [](MVScore& s) { return ToolMoves(s, s.hairpins[1], {1, 0.5f, 5.0f}, {4, 1.5f, 5.0f}); },
     [](MVScore& s) {
         // The hairpin lay in bars 0 and 1 of one system and now reaches from bar 1 to bar 4, over
         // three systems, so the number of its pieces changes too.
         EXPECT_EQ(Ends(s.hairpins[1]), "1@0.500/5.000 4@1.500/5.000");
         // This vibrato is on the same stave and overlaps the moved hairpin. Marks of different
         // kinds do not cut each other.
         EXPECT_EQ(Ends(s.vibratos[1]), "0@0.500/-0.600 2@1.000/-0.600") << "another kind";
     }},
    {"MovePedalOverAnotherRemovesIt", true,
     [](MVScore& s) { return ToolMoves(s, s.pedalLines[0], {4, 0.5f, 5.0f}, {7, 0.5f, 5.0f}); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.pedalLines[1]), "-"); }},
    {"MoveGuitarLineOntoANote", true,
     [](MVScore& s) {
         // The end's x is left at 0 because the note of bar 4 fixes its place. Undo has to bring
         // back the old end, which had no note.
         return ToolMoves(s, s.guitarLines[0], {2, 0.5f, -0.5f}, {4, 0, -0.5f}, NoteAt(s, 4, kGuitar));
     },
     [](MVScore& s) { EXPECT_EQ(s.guitarLines[0]->GetEnd()->binding.note, NoteAt(s, 4, kGuitar)); }},
    {"MoveVibratoOnDrums", true,
     [](MVScore& s) { return ToolMoves(s, s.vibratos[1], {3, 0.5f, -0.4f}, {5, 1.0f, -0.4f}); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.vibratos[1]), "3@0.500/-0.400 5@1.000/-0.400"); }},
    {"DeleteHairpinOnNumbered", false, [](MVScore& s) { return Delete(s, s.hairpins[2]); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.hairpins[2]), "-"); }},
    {"DeleteOctaveBoundToANote", false, [](MVScore& s) { return Delete(s, s.octaveMarks[0]); },
     [](MVScore& s) { EXPECT_EQ(s.GetTransposingOctaves(s.GetCell(2, kTreble), 1.0f), 0); }},
    {"DeleteOctaveOnTablature", false, [](MVScore& s) { return Delete(s, s.octaveMarks[2]); },
     [](MVScore& s) { EXPECT_EQ(s.GetTransposingOctaves(s.GetCell(0, kTab), 1.0f), 0); }},
    {"DeletePedal", false, [](MVScore& s) { return Delete(s, s.pedalLines[0]); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.pedalLines[0]), "-"); }},
    {"DeleteGuitarLineOnTablature", false, [](MVScore& s) { return Delete(s, s.guitarLines[1]); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.guitarLines[1]), "-"); }},
    {"DeleteVibratoOnDrums", false, [](MVScore& s) { return Delete(s, s.vibratos[1]); },
     [](MVScore& s) { EXPECT_EQ(Ends(s.vibratos[1]), "-"); }},
};

class RangeMarkCommands : public ::testing::TestWithParam<Case> {};

// Done, undone, redone and, with endUndone, undone again; the driver then
// deletes the command in that state.
TEST_P(RangeMarkCommands, DoneUndoneRedone)
{
    const Case& c = GetParam();
    // Each ending gets its own score and driver, because the command is deleted in another state
    // each time and then owns different marks.
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        MVScore& s = *score;
        // Declared after the score and therefore destroyed before it, so the commands it holds are
        // deleted while their marks and cells still exist.
        mvtest::CommandDriver driver(s);
        mvtest::ObjectIds ids;
        const std::string before = State(s, driver.root, ids);
        MVCommand* command = c.make(s);
        ASSERT_NE(command, nullptr);
        // A recorded change is already in the score, so it is committed and shown here and the
        // command only added. Do is for a command that has not been executed.
        if (c.recorded) {
            s.CommitChange();
            s.UpdateScene(&driver.root);
            ASSERT_TRUE(driver.stack.Add(command));
        } else {
            ASSERT_TRUE(driver.Do(command));
        }
        c.check(s);
        const std::string done = State(s, driver.root, ids);
        // Guards against a case that changes nothing, for which all the comparisons below would
        // pass.
        EXPECT_NE(before, done);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, State(s, driver.root, ids)) << ids.Map();
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(done, State(s, driver.root, ids)) << ids.Map();
        // Run again after the redo, so the expected ends are tested on the redone score directly
        // and not only through the dump.
        c.check(s);
        if (endUndone) {
            ASSERT_TRUE(driver.Undo());
            EXPECT_EQ(before, State(s, driver.root, ids)) << ids.Map();
        }
    }
}

// The prefix makes these the suite All/RangeMarkCommands, which keeps them apart from the plain
// tests below that use the name without it.
INSTANTIATE_TEST_SUITE_P(All, RangeMarkCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Looks for the address only, so it may be asked about a mark that has been deleted.
template <class T>
bool Holds(const LVector<T*>& marks, const T* m)
{
    for (const T* n : marks)
        if (n == m)
            return true;
    return false;
}

// The history cleared with the creation done deletes the pedal line the
// new one took out; dropped from the redo end it deletes only the new one.
TEST(RangeMarkCommands, CoveredPedalLineGoesWithTheDoneCommand)
{
    for (bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "dropped undone" : "cleared done");
        auto score = MakeScore();
        MVScore& s = *score;
        mvtest::CommandDriver driver(s);
        // Fetched before the new line is made, since afterwards only the pointer tells whether
        // this same object came back.
        MVPedalLine* covered = s.pedalLines[0];
        MVCommand* command =
            ToolCreates<MVPedalLine>(s, MVPedalLineNoLine, kBass, {0, 0.5f, 5.0f}, {4, 0.5f, 5.0f});
        // Number 2 because MakeScore leaves two pedal lines, and a line that covers another cuts
        // off no new part.
        MVPedalLine* fresh = s.pedalLines[2];
        ASSERT_TRUE(driver.stack.Add(command));
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(Ends(covered), "1@1.000/5.000 3@1.000/5.500");
        EXPECT_EQ(Ends(fresh), "-");
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(Ends(covered), "-") << "removed again";
        if (undone) {
            ASSERT_TRUE(driver.Undo());
        }
        // Deletes the command in the state it was left in. Done, it owns the covered line; undone,
        // it owns the new one. Three lines less one gives 2 either way, so the two Holds checks
        // below tell which one went.
        driver.stack.Reset();
        ASSERT_EQ(s.pedalLines.GetCount(), 2u);
        EXPECT_EQ(Holds(s.pedalLines, covered), undone);
        EXPECT_EQ(Holds(s.pedalLines, fresh), !undone);
        ExpectRegistrations(s);
    }
}

// The second part of a cut octave mark is a new object: undo detaches it,
// and it goes with the command dropped undone; cleared done, it stays.
TEST(RangeMarkCommands, CutOffOctavePartBelongsToTheUndoneCommand)
{
    for (bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "dropped undone" : "cleared done");
        auto score = MakeScore();
        MVScore& s = *score;
        mvtest::CommandDriver driver(s);
        MVOctaveMark* old = s.octaveMarks[0];
        ASSERT_TRUE(driver.stack.Add(
            ToolCreates<MVOctaveMark>(s, MVOctaveMark15ma, kTreble, {2, 0.5f, -2.0f}, {3, 0.5f, -2.0f})));
        ASSERT_EQ(s.octaveMarks.GetCount(), 5u);
        // The new mark was created first and is number 3; the part cut off by applying the records
        // follows as number 4.
        MVOctaveMark* part = s.octaveMarks[4];
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(Ends(part), "-");
        EXPECT_EQ(Ends(old), "1@1.000/-1.000 5@1.000/-1.200");
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(Ends(part), "3@0.500/-1.000 5@1.000/-1.200") << "the same part again";
        EXPECT_EQ(s.octaveMarks[4], part);
        if (undone) {
            ASSERT_TRUE(driver.Undo());
        }
        driver.stack.Reset();
        // Undone, the new mark and the part both go, 5 - 2 = 3. Done, nothing goes: the old mark
        // was only shortened and stays attached, so the command owns no mark.
        EXPECT_EQ(s.octaveMarks.GetCount(), undone ? 3u : 5u);
        EXPECT_EQ(Holds(s.octaveMarks, part), !undone);
        ExpectRegistrations(s);
    }
}

// Every line kind on its stave: the split records of a new mark applied
// once cut the others, applied again give back the very score of before
// (a cut-off part detached again), and cleared delete only what they own.
TEST(RangeMarkSplit, AppliedTwiceRestores)
{
    // Within this test the name hides the Split helpers above; the runs call MVSplitRangeMark
    // directly.
    struct Split {
        const char* name;
        // Takes the dump made before the new mark was added, because that is the state the second
        // application must lead back to.
        std::function<void(MVScore&, mvtest::ObjectIds&, const std::string&)> run;
    };
    // Returns the function that does the work, with the mark's data captured by copy: it runs
    // later, when the arguments of this call are gone. The null pointer serves only to deduce the
    // kind.
    auto run = [](auto* kind, auto type, unsigned stave, Place a, Place b, size_t records) {
        return [=](MVScore& s, mvtest::ObjectIds& ids, const std::string& before) {
            using T = std::remove_pointer_t<decltype(kind)>;
            T* m = AddMark<T>(s, type, stave, a, b);
            // Counted after the new mark is added but before the records are applied, so it
            // includes that mark and not a part that the cut may create.
            const uint64_t count = Marks(s, kind).GetCount();
            LVector<MVRangeMarkSplitData<T>> split;
            MVSplitRangeMark(s, Marks(s, kind), m, split);
            ASSERT_EQ(split.GetCount(), records);
            MVApplySplitRangeMark(s, split);
            s.CommitChange();
            ExpectRegistrations(s);
            // Applying exchanges the ends in the records with those on the marks, so the second
            // call reverses the first. The new mark must be detached as well before the
            // comparison. It and any cut-off part are still in the score's list, but detached
            // marks do not show in the dump.
            MVApplySplitRangeMark(s, split);
            s.DetachRangeMark(m);
            s.CommitChange();
            EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
            ExpectRegistrations(s);
            // After the second application the records own a cut-off part at most, as the marks
            // that were cut or covered are back in their cells.
            MVClearSplitRangeMark(s, split);
            EXPECT_TRUE(split.IsEmpty());
            EXPECT_EQ(Marks(s, kind).GetCount(), count) << "only a cut-off part goes";
            // No command or record owns the new mark here, so the test destroys it itself.
            s.DestroyRangeMark(m);
        };
    };
    const Split cases[] = {
        {"octave cut in two", run(static_cast<MVOctaveMark*>(nullptr), MVOctaveMark15ma, kTreble,
                                  Place{2, 0.5f, -2.0f}, Place{3, 0.5f, -2.0f}, 2)},
        {"octave over two", run(static_cast<MVOctaveMark*>(nullptr), MVOctaveMark8vb, kTreble,
                                Place{3, 0.5f, -2.0f}, Place{6, 1.25f, -2.0f}, 2)},
        {"pedal covering one", run(static_cast<MVPedalLine*>(nullptr), MVPedalLineNoLine, kBass,
                                   Place{0, 0.5f, 5.0f}, Place{4, 0.5f, 5.0f}, 1)},
        {"guitar over an end", run(static_cast<MVGuitarLine*>(nullptr), MVGuitarLineLetRing, kGuitar,
                                   Place{3, 0.5f, -1.0f}, Place{4, 1.0f, -1.0f}, 1)},
        {"vibrato over a start", run(static_cast<MVVibrato*>(nullptr), MVVibratoWave, kTab,
                                     Place{0, 0.5f, -0.5f}, Place{1, 1.5f, -0.5f}, 1)},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeScore();
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(*score, ids);
        c.run(*score, ids, before);
    }
}

// Two steps of one edit (a paste) that both shorten the same pedal line:
// the merged records keep the end it had before the first step, so that
// applying them once gives the line back. The new lines are taken off
// first, as the paste's undo does.
TEST(RangeMarkSplit, MergeKeepsTheOldestBinding)
{
    struct Step {
        Place a;
        Place b;
    };
    struct MergeCase {
        const char* name;
        Step first;
        Step second;
    };
    const MergeCase cases[] = {
        {"the end twice", {{3, 0.5f, 5.0f}, {4, 0.5f, 5.0f}}, {{2, 0.5f, 5.0f}, {3, 0.5f, 5.0f}}},
        // Both ends end up in one record: the line, still attached, is put
        // back in its own cells only.
        {"the end, then the start", {{2, 0.5f, 5.0f}, {4, 0.5f, 5.0f}}, {{0, 0.5f, 5.0f}, {1, 1.5f, 5.0f}}},
        {"shortened, then covered", {{3, 0.5f, 5.0f}, {4, 0.5f, 5.0f}}, {{0, 0.5f, 5.0f}, {3, 0.5f, 5.0f}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeScore();
        MVScore& s = *score;
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(s, ids);
        MVPedalLine* old = s.pedalLines[0];
        LVector<MVRangeMarkSplitData<MVPedalLine>> merged;
        MVPedalLine* added[2] = {};
        int i = 0;
        for (const Step& step : {c.first, c.second}) {
            MVPedalLine* m = AddMark<MVPedalLine>(s, MVPedalLineWithLine, kBass, step.a, step.b);
            added[i++] = m;
            LVector<MVRangeMarkSplitData<MVPedalLine>> split;
            MVSplitRangeMark(s, s.pedalLines, m, split);
            MVApplySplitRangeMark(s, split);
            // Taken by reference, because merging changes the record: its ownership passes to the
            // merged list before split goes out of scope.
            for (MVRangeMarkSplitData<MVPedalLine>& r : split) {
                MVMergeUndoSplitRangeMark(merged, r);
                EXPECT_FALSE(r.bOwned) << "the merged records own the mark now";
            }
        }
        // Shows that the steps did change the line, so that finding the old ends below means
        // something.
        EXPECT_NE(Ends(old), "1@1.000/5.000 3@1.000/5.500");
        // Both steps concern the same line, and a second record for it would put it back to the
        // state between the steps.
        ASSERT_EQ(merged.GetCount(), 1u);
        for (MVPedalLine* m : added)
            s.DetachRangeMark(m);
        MVApplySplitRangeMark(s, merged);
        s.CommitChange();
        EXPECT_EQ(Ends(old), "1@1.000/5.000 3@1.000/5.500");
        EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
        ExpectRegistrations(s);
        // The old line is attached again and must survive this. Two old lines and two added ones,
        // less the two destroyed by hand, leave the 2 expected below.
        MVClearSplitRangeMark(s, merged);
        for (MVPedalLine* m : added)
            s.DestroyRangeMark(m);
        EXPECT_EQ(s.pedalLines.GetCount(), 2u);
        EXPECT_TRUE(Holds(s.pedalLines, old));
    }
}

// A record of a mark not yet merged is appended with what it has and
// hands its ownership over: the mark has one owner.
TEST(RangeMarkSplit, MergeHandsOwnershipOver)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVPedalLine* mark = s.pedalLines[1];
    LVector<MVRangeMarkSplitData<MVPedalLine>> merged;
    // With only the mark set, the record has no cells to put it in, so applying it takes the line
    // out. The exchange leaves the line's former cells in the record, bars 5 and 6, as checked
    // below.
    MVRangeMarkSplitData<MVPedalLine> removal;
    removal.mark = mark;
    LVector<MVRangeMarkSplitData<MVPedalLine>> step;
    ASSERT_TRUE(step.Add(removal));
    MVApplySplitRangeMark(s, step);
    // A removed mark belongs to the record that removed it, and it is deleted when that record is
    // cleared.
    ASSERT_TRUE(step[0].bOwned);
    MVMergeUndoSplitRangeMark(merged, step[0]);
    ASSERT_EQ(merged.GetCount(), 1u);
    EXPECT_TRUE(merged[0].bOwned);
    EXPECT_FALSE(step[0].bOwned);
    EXPECT_EQ(merged[0].start.cell, s.GetCell(5, kBass));
    EXPECT_EQ(merged[0].end.cell, s.GetCell(6, kBass));
    // Clearing both deletes the removed line once.
    MVClearSplitRangeMark(s, step);
    MVClearSplitRangeMark(s, merged);
    // The first clear finds its record no longer the owner and deletes nothing, the second deletes
    // the line: 2 - 1 = 1. From here on mark must not be used.
    EXPECT_EQ(s.pedalLines.GetCount(), 1u);
}

} // namespace

namespace {

TEST(RangeMarkCommands, Names)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // Builds the three commands for one mark as locals and only asks for their names; none of them
    // is executed. The mark must be attached, as its present cells are passed to the move.
    auto names = [&s](auto* mark) {
        using T = std::remove_pointer_t<decltype(mark)>;
        const MVCellBinding a = mark->GetStart()->binding;
        const MVCellBinding b = mark->GetEnd()->binding;
        MVCreateRangeMarkCommand<T> create(&s, mark, nullptr);
        MVMoveRangeMarkCommand<T> move(&s, mark, a, b, mark->GetStart()->cell, mark->GetEnd()->cell, nullptr);
        MVDeleteRangeMarkCommand<T> remove(&s, mark);
        return std::string(create.GetName()) + "|" + move.GetName() + "|" + remove.GetName();
    };
    EXPECT_EQ(names(s.hairpins[0]), "Create Hairpin|Move Hairpin|Delete Hairpin");
    for (const std::string& line : {names(s.octaveMarks[0]), names(s.pedalLines[0]), names(s.guitarLines[0]),
                                    names(s.vibratos[0])})
        EXPECT_EQ(line, "Create Range Mark|Move Range Mark|Delete Range Mark");
}

// Marks that are not attached in the command's score, types outside their
// table, cells of another score and notes outside their cell make no
// command, or a command that changes nothing, done or undone.
TEST(RangeMarkCommands, RefusesWhatIsNotTheScores)
{
    auto score = MakeScore();
    auto other = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    mvtest::ObjectIds ids;
    // Taken before the loose line is made. The later comparisons still hold with it in the score,
    // since a detached mark does not show in the state.
    const std::string before = State(s, driver.root, ids);

    MVPedalLine* loose = s.CreateRangeMark(MVPedalLineWithLine);
    ASSERT_NE(loose, nullptr);
    // Not applied anywhere in this test: it is there to show that a refused creation does not take
    // the records.
    LVector<MVRangeMarkSplitData<MVPedalLine>> records;
    MVRangeMarkSplitData<MVPedalLine> record;
    record.mark = s.pedalLines[1];
    ASSERT_TRUE(records.Add(record));
    EXPECT_EQ(MVCreateRangeMarkUndo<MVPedalLine>(nullptr, s.pedalLines[0], &records), nullptr);
    EXPECT_EQ(MVCreateRangeMarkUndo<MVPedalLine>(&s, nullptr, &records), nullptr);
    EXPECT_EQ(MVCreateRangeMarkUndo(&s, loose, &records), nullptr) << "detached";
    EXPECT_EQ(MVCreateRangeMarkUndo(&s, other->pedalLines[0], &records), nullptr) << "another score's";
    EXPECT_EQ(records.GetCount(), 1u) << "a refused creation leaves the records to the caller";
    // The setter takes an integer so that values outside the enum's names can be put into the type
    // field.
    struct Type {
        const char* name;
        std::function<void(int32_t)> set;
        int32_t bad;
        std::function<MVCommand*()> make;
    };
    MVOctaveMark* octave = s.octaveMarks[1];
    MVHairpin* hairpin = s.hairpins[1];
    MVPedalLine* pedal = s.pedalLines[1];
    const Type types[] = {
        {"octave", [octave](int32_t t) { octave->type = static_cast<MVOctaveMarkType>(t); }, 4,
         [&s, octave] { return MVCreateRangeMarkUndo<MVOctaveMark>(&s, octave, nullptr); }},
        {"octave", [octave](int32_t t) { octave->type = static_cast<MVOctaveMarkType>(t); }, -1,
         [&s, octave] { return MVCreateRangeMarkUndo<MVOctaveMark>(&s, octave, nullptr); }},
        {"hairpin", [hairpin](int32_t t) { hairpin->type = static_cast<MVHairpinType>(t); }, 2,
         [&s, hairpin] { return MVCreateRangeMarkUndo<MVHairpin>(&s, hairpin, nullptr); }},
        {"pedal", [pedal](int32_t t) { pedal->type = static_cast<MVPedalLineType>(t); }, 5,
         [&s, pedal] { return MVCreateRangeMarkUndo<MVPedalLine>(&s, pedal, nullptr); }},
    };
    for (const Type& t : types) {
        SCOPED_TRACE(t.name + std::to_string(t.bad));
        t.set(t.bad);
        EXPECT_EQ(t.make(), nullptr);
        // The same mark with type 0 must be accepted, which shows that the refusal came from the
        // type and not from something else about the mark.
        t.set(0);
        // The command is not added to a history, so it is deleted here.
        std::unique_ptr<MVCommand> made(t.make());
        EXPECT_NE(made, nullptr) << "a type in its table";
    }
    // Back to the types MakeScore gave these marks; otherwise the comparisons with the first state
    // below would fail.
    octave->type = MVOctaveMark8va;
    hairpin->type = MVHairpinClosing;
    pedal->type = MVPedalLineLift;

    MVPedalLine* mark = s.pedalLines[0];
    const MVCellBinding a = mark->GetStart()->binding;
    MVCellBinding b = mark->GetEnd()->binding;
    MVCell* cellA = mark->GetStart()->cell;
    MVCell* cellB = mark->GetEnd()->cell;
    MVCellBinding foreignNote = b;
    // The end's cell is in bar 3 and this note is in bar 6 of the same stave, so the note does not
    // belong to the cell.
    foreignNote.note = NoteAt(s, 6, kBass);
    // Each command is built only when its turn comes in the loop. The bad arguments are a mark of
    // the other score or a detached one, no score, a start cell of the other score, an end cell on
    // another stave than the start, and a note outside its cell.
    const std::function<MVCommand*()> nothing[] = {
        [&] { return new MVDeleteRangeMarkCommand<MVPedalLine>(&s, other->pedalLines[0]); },
        [&] { return new MVDeleteRangeMarkCommand<MVPedalLine>(&s, loose); },
        [&] { return new MVDeleteRangeMarkCommand<MVPedalLine>(nullptr, mark); },
        [&] { return new MVMoveRangeMarkCommand<MVPedalLine>(&s, mark, a, b, other->GetCell(1, kBass), cellB, nullptr); },
        [&] { return new MVMoveRangeMarkCommand<MVPedalLine>(&s, mark, a, b, cellA, s.GetCell(3, kTreble), nullptr); },
        [&] { return new MVMoveRangeMarkCommand<MVPedalLine>(&s, mark, a, foreignNote, cellA, cellB, nullptr); },
        [&] { return new MVMoveRangeMarkCommand<MVPedalLine>(&s, other->pedalLines[0], a, b, cellA, cellB, nullptr); },
        [&] { return new MVMoveRangeMarkCommand<MVPedalLine>(nullptr, mark, a, b, cellA, cellB, nullptr); },
        [&] { return new MVCreateRangeMarkCommand<MVPedalLine>(&s, loose, nullptr); },
        [&] { return new MVCreateRangeMarkCommand<MVPedalLine>(nullptr, mark, nullptr); },
    };
    const std::string otherBefore = mvtest::DumpScore(*other);
    int i = 0;
    for (const auto& make : nothing) {
        SCOPED_TRACE(i++);
        // Here the constructors are called directly, without the null result of
        // MVCreateRangeMarkUndo. The command must be accepted, undone and redone like any other
        // and leave the score alone each time.
        ASSERT_TRUE(driver.Do(make()));
        EXPECT_EQ(before, State(s, driver.root, ids)) << ids.Map();
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, State(s, driver.root, ids)) << ids.Map();
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(before, State(s, driver.root, ids)) << ids.Map();
    }
    // The commands were last redone, so they are deleted as done. A delete command that refused
    // its mark must not take that mark with it.
    driver.stack.Reset();
    EXPECT_EQ(otherBefore, mvtest::DumpScore(*other));
    EXPECT_TRUE(Holds(s.pedalLines, loose)) << "the loose line stays the score's";
    EXPECT_TRUE(Holds(other->pedalLines, other->pedalLines[0]));
}

// A command given its state twice over (executed while done, undone while
// undone) changes nothing more.
TEST(RangeMarkCommands, RepeatedCallsKeepTheirState)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    mvtest::ObjectIds ids;
    const std::string before = State(s, driver.root, ids);
    MVCommand* create = ToolCreates<MVPedalLine>(s, MVPedalLineNoLine, kBass, {0, 0.5f, 5.0f}, {4, 0.5f, 5.0f});
    ASSERT_TRUE(driver.stack.Add(create));
    // Called past the history, so the commit and the scene update that the driver would do are
    // made by hand. Applying split records twice reverses them, so a command that did not keep
    // track of its state would bring the covered line back here.
    create->Execute();
    s.CommitChange();
    s.UpdateScene(&driver.root);
    // Taken after the extra call, then compared with an ordinary redo below, which shows that the
    // extra call changed nothing.
    const std::string done = State(s, driver.root, ids);
    ASSERT_TRUE(driver.Undo());
    create->Undo();
    s.CommitChange();
    s.UpdateScene(&driver.root);
    EXPECT_EQ(before, State(s, driver.root, ids)) << ids.Map();
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(done, State(s, driver.root, ids)) << ids.Map();

    MVVibrato* vibrato = s.vibratos[0];
    // The stack owns the command once it is done, but the pointer stays usable as long as the
    // command is in the history.
    auto* remove = new MVDeleteRangeMarkCommand<MVVibrato>(&s, vibrato);
    ASSERT_TRUE(driver.Do(remove));
    remove->Execute();
    // Done, the command holds the removed vibrato, also after a second Execute. Undone, it holds
    // none, because the mark belongs to the score again.
    EXPECT_EQ(remove->GetHeldMark(), vibrato);
    ASSERT_TRUE(driver.Undo());
    remove->Undo();
    EXPECT_EQ(remove->GetHeldMark(), nullptr);
    EXPECT_EQ(Ends(vibrato), "1@0.500/-0.600 2@1.000/-0.700");
    ExpectRegistrations(s);
}

} // namespace
