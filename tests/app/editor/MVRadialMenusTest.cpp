// The pitch, cell and bar-line radial menus: their item trees, the
// commands of their leaves, clicks that keep a preview (through the
// editor's own rest and linked actions), keys, and the start-bar-line case.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/MVPreviewsOut.h"
#include "app/editor/MVRadialMenus.h"
#include "app/editor/MVUsageStats.h"
#include "app/model/MVDrumKitMap.h"
#include "library/core/LSettings.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

// The tree as text: leaves by id, submenus in braces.
std::string Tree(const MVRadialItem* item)
{
    // The casts tell the kinds of item apart: a submenu recurses, a leaf gives its command id,
    // with "o" after it when it is omissible. Anything else, a null item included, comes out as
    // "?", so an odd tree fails the comparison instead of crashing the walk.
    const auto* menu = dynamic_cast<const MVRadialMenu*>(item);
    if (!menu) {
        const auto* leaf = dynamic_cast<const MVRadialLeaf*>(item);
        return leaf ? std::to_string(leaf->commandId) + (leaf->omissible ? "o" : "") : "?";
    }
    std::string out = "{";
    // Every item but the first gets a space before it: out is just "{" until something is written.
    // A menu without items reads "{}".
    for (const MVRadialItem* i = menu->items.GetHead(); i; i = i->next)
        out += (out.size() > 1 ? " " : "") + Tree(i);
    return out + "}";
}

const std::string kDurations = "{1 2 3 4 5 6 7}";
const std::string kDots = "{10 11 12 13}";
const std::string kAccidentals = "{54 51 52 53 55 56}";
// Three sibling submenus, deliberately without braces around them all. Pasted into a root's text
// they count as three of its items, so a note's root holds durations, dots, accidentals, these
// three and then the tie or rest entry.
const std::string kNoteMarks = "{15 16 17 {18 19 20} 21 25 {22 23 24} 26 27} {37 38 39 40 41 42} "
                               "{{60 61 62} {80 81 82o 83} {90 91 92 93o 94o 95o} {90 96 97 98o 99o}}";

// Drives the menus through the view's own mouse and key handlers, without a window. A test sets
// its score with Use, opens a menu, and then points with Hover or chooses with Key. Both count
// items from 0 in the ring shown at that moment, so a submenu has to be opened before its leaves
// can be reached.
class MVRadialMenus : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVRadialMenus() : EditorFixture("MVRadialMenusTest.") {}
    void Use(std::unique_ptr<MVScore> score)
    {
        // The menu closes while the old score is still there, because it points at one of its
        // pitches and closing takes a preview back out of that score. The history is emptied as
        // well, so a test that calls Use in a loop counts its undo steps from 0 each time.
        view->CloseRadialMenu();
        view->commandStack.Reset();
        UseScore(std::move(score));
    }
    MVNote* At(unsigned bar, unsigned stave, unsigned index = 0, unsigned voice = 0)
    {
        // Walks the voice's list from its head. The result is null for an empty voice or an index
        // past the end, which some tests use to ask whether a preview note is there. Bar and stave
        // are not checked here.
        MVNote* n = view->pScore->GetCell(bar, stave)->voices[voice].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    MVRadialMenuPitch* OpenPitch(MVPitch* pitch)
    {
        view->OpenRadialMenu(pitch);
        // Null when the view opened no menu or one of another kind, hence the assertions after
        // most calls. The pointer is the view's current menu and is not to be used once that menu
        // is closed or replaced.
        return dynamic_cast<MVRadialMenuPitch*>(view->pRadialMenu);
    }
    // The device centre of item k of the ring shown now.
    LPointTemplate<float> Item(MVRadialMenuView& menu, int k)
    {
        const LPointTemplate<float> scene = menu.GetCenterSceneSpace();
        const LPointTemplate<float> c = view->mTransform.TransformPoint(scene.x, scene.y);
        // The layout depends on how many items are visible in the expanded ring, not in the root.
        // The same k therefore lands on a different point once a submenu is open.
        const MVRadialMenu* shown = menu.GetExpandedMenu();
        const MVRadialLayout layout = MVRadialComputeLayout(menu.radius, menu.sweepAngle, shown->GetVisibleItemCount());
        return MVRadialItemCenter(c, menu.radius, layout, menu.startAngle, k);
    }
    // Without a window the view measures no character units: the ring
    // gets the radius of a window at scale 1.
    void Hover(MVRadialMenuView& menu, int k)
    {
        // The radius has to be set before Item is called, since Item places the point with it and
        // the menu's hit test must see the same ring.
        menu.radius = 90;
        menu.EvMouseMove(Item(menu, k), view->mTransform);
    }
    // kOption1 + n stands for Option with digit n + 1 and picks item n of the shown ring: at a
    // pitch menu's root kOption1 + 1 is Option+2 and opens the dots. The result tells whether the
    // menu took the key.
    bool Key(unsigned value) { return view->RadialMenuKeyDown(LKey(value)); }
    static constexpr unsigned kOption1 = 0x80031;
    static constexpr unsigned kEscape = 0x35000000;
    const char* Top() const
    {
        // An empty history gives "" rather than null, so a failed name comparison prints something
        // readable.
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
};

TEST_F(MVRadialMenus, PitchMenuTrees)
{
    // The steps decide the tie cases: the first two notes share step 35, so the first has a
    // neighbour to tie to, while the third, at 37, is followed only by a rest. Staves count
    // through the parts, which makes the numbered stave number 2.
    Use(mvtest::ScoreBuilder()
            .Part("Guitar", {mvtest::Standard(), mvtest::Tablature(6)})
            .Part("Melody", {mvtest::Numbered()})
            .Bars(2)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {35})
            .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {37})
            .Rest(1, 0, 0, 0.5f, MVNoteTypeHalf)
            .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Rest(0, 1, 0, 1.5f, MVNoteTypeQuarter)
            .Rest(0, 2, 0, 0.5f, MVNoteTypeQuarter)
            .Build());
    struct Case {
        const char* what;
        MVPitch* pitch;
        std::string tree;
    };
    // What the rows pin down: a tie target turns the plain 33 into the submenu {33 34}; tablature
    // notes have no accidentals; rests keep only 15 and 21 of the note marks; and 32 is offered to
    // rests except on tablature.
    const Case cases[] = {
        {"note with a tie target", At(0, 0, 0)->pitches[0],
         "{" + kDurations + " " + kDots + " " + kAccidentals + " " + kNoteMarks + " {33 34}}"},
        {"note without one", At(0, 0, 2)->pitches[0],
         "{" + kDurations + " " + kDots + " " + kAccidentals + " " + kNoteMarks + " 33}"},
        {"rest", At(1, 0)->pitches[0], "{" + kDurations + " " + kDots + " {15 21} 32}"},
        {"tablature note", At(0, 1)->pitches[0], "{" + kDurations + " " + kDots + " " + kNoteMarks + " 33}"},
        {"tablature rest", At(0, 1, 1)->pitches[0], "{" + kDurations + " " + kDots + " {15 21}}"},
        {"numbered rest", At(0, 2)->pitches[0], "{" + kDurations + " " + kDots + " {15 21} 32}"},
    };
    for (const Case& c : cases) {
        MVRadialMenuPitch* menu = OpenPitch(c.pitch);
        ASSERT_NE(menu, nullptr) << c.what;
        EXPECT_EQ(Tree(menu->rootMenu), c.tree) << c.what;
    }
    // A tied note offers the untie leaf.
    view->ToggleTieMultiple(*At(0, 0, 0));
    // The menu is opened again because its tree is built for the pitch's state at opening. With
    // the tie in place, 35 stands where 34 was.
    EXPECT_EQ(Tree(OpenPitch(At(0, 0, 0)->pitches[0])->rootMenu),
              "{" + kDurations + " " + kDots + " " + kAccidentals + " " + kNoteMarks + " {33 35}}");
    // The ids are sorted into kinds of change by value. 36 lies in the gap between the tie entries
    // and the group starting at 37, and 0 lies before the first leaf, so both give none; 99 is the
    // last id of the last group.
    EXPECT_EQ(MVRadialMenuPitch::GetChangeType(34), kMVRadialChangeTie);
    EXPECT_EQ(MVRadialMenuPitch::GetChangeType(36), kMVRadialChangeNone);
    EXPECT_EQ(MVRadialMenuPitch::GetChangeType(99), kMVRadialChangeTremolo);
    EXPECT_EQ(MVRadialMenuPitch::GetChangeType(0), kMVRadialChangeNone);
}

// On a percussion stave the instruments drawn at the note's position take the place of the
// accidentals, with ids counted from 70.
TEST_F(MVRadialMenus, PercussionMenuListsTheInstrumentsSharingThePosition)
{
    Use(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    int position = 0;
    // Takes the lowest position with at least two instruments. Two are needed because the test
    // later asks for id 71, the second entry of the list.
    for (int p = MVDrumKitMap::kLowestSharedPosition; p <= MVDrumKitMap::kHighestSharedPosition; ++p)
        if (mapDefaultDrumKit.GetSharedInstruments(p).GetCount() >= 2) {
            position = p;
            break;
        }
    const LVector<signed char>& shared = mapDefaultDrumKit.GetSharedInstruments(position);
    ASSERT_GE(shared.GetCount(), 2u);
    MVNote* note = mvtest::AddNote(*view->pScore, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    view->pScore->CommitChange();
    view->UpdateScene();
    // Written straight into the pitch after the commit and the scene update, just before the menu
    // opens, so that the menu finds the shared position whatever place step 35 would give the
    // note.
    note->pitches[0]->staffPosition = position;
    MVRadialMenuPitch* menu = OpenPitch(note->pitches[0]);
    ASSERT_NE(menu, nullptr);
    std::string instruments = "{";
    // At most nine instruments are listed, ids 70 to 78. A position shared by three gives "{70 71
    // 72}".
    for (uint64_t i = 0; i < shared.GetCount() && i < 9; ++i)
        instruments += (i ? " " : "") + std::to_string(70 + i);
    instruments += "}";
    EXPECT_EQ(Tree(menu->rootMenu), "{" + kDurations + " " + kDots + " " + instruments + " " + kNoteMarks + " 33}");
    // An index past the list makes no command.
    EXPECT_EQ(menu->NewCommandFromId(70 + int(shared.GetCount())), nullptr);
    // A command made this way is neither run nor put on the history, so the test owns it and
    // deletes it.
    MVCommand* pick = menu->NewCommandFromId(71);
    ASSERT_NE(pick, nullptr);
    delete pick;
}

TEST_F(MVRadialMenus, CellAndBarLineMenuTrees)
{
    Use(mvtest::MakeEveryStaffTypeScore(2, 1));
    const std::string times = "4082 4083 4084 4085 4086 4087 4088 4089";
    view->OpenRadialMenu(view->pScore->GetCell(0, 0), true);
    ASSERT_NE(view->pRadialMenu, nullptr);
    // The cell's full menu: one leaf, then the time signatures as a submenu, then three more
    // submenus. The order matters to the keys, as Option+3 opens the third item, the clefs.
    EXPECT_EQ(Tree(view->pRadialMenu->rootMenu), "{4066 {" + times +
                                                     "} {4058 4059 4060 4061 4062 4063 4064} "
                                                     "{4067 4068 4069 4070 4071 4072 4073} "
                                                     "{4074 4075 4076 4077 4078 4079 4080}}");
    // These staves, opened with false, offer nothing but time signatures, which then are the
    // root's own leaves and not a submenu with a single way in.
    for (unsigned s : {3u, 4u, 5u}) {
        view->OpenRadialMenu(view->pScore->GetCell(0, s), false);
        EXPECT_EQ(Tree(view->pRadialMenu->rootMenu), "{" + times + "}") << "stave " << s;
    }
    view->OpenRadialMenu(view->pScore->GetBar(0));
    EXPECT_EQ(Tree(view->pRadialMenu->rootMenu), "{10000 10001 10002 10003 10004 10005}");
    // Option+7 is not the bar-line menu's.
    EXPECT_FALSE(Key(kOption1 + 6));
    // The root has six leaves, so Option+2 reaches 10001 at once and applies it without any hover.
    // The menu is still open afterwards, and Escape is what closes it.
    EXPECT_TRUE(Key(kOption1 + 1));
    EXPECT_EQ(view->pScore->GetBar(0)->endBarLine, MVBarLineDouble);
    EXPECT_STREQ(Top(), "Set Bar Line Type");
    EXPECT_TRUE(Key(kEscape));
    EXPECT_EQ(view->pRadialMenu, nullptr);
}

// Resting on a dot leaf shows the dot; a click keeps it as one step, the
// menu stays open rebuilt, and the use is counted.
TEST_F(MVRadialMenus, HoverPreviewsAndAClickKeeps)
{
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(1)
            .Systems(1)
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
            .Build());
    MVNote* note = At(0, 0);
    MVRadialMenuPitch* menu = OpenPitch(note->pitches[0]);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Key(kOption1 + 1)); // the dots submenu
    // In the dots ring the item's index equals the number of dots, 10 to 13 standing for none to
    // three. The preview changes the note itself, yet the history stays empty until the click.
    Hover(*menu, 1);
    EXPECT_EQ(note->dots, 1u) << "the preview is in the score";
    EXPECT_EQ(view->commandStack.count, 0u);
    // Moving to another leaf first takes the previous preview back. Here the new choice is what
    // the note already has, so it ends with no dots at all.
    Hover(*menu, 0);
    EXPECT_EQ(note->dots, 0u) << "no dots: nothing to preview";
    Hover(*menu, 2);
    EXPECT_EQ(note->dots, 2u);
    // Read just before the click and compared as a difference, so uses counted earlier do not
    // disturb the check.
    const int dots = LAppUsageStatsCount("Dots");
    menu->EvLButtonDown();
    EXPECT_EQ(note->dots, 2u);
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Set Dots");
    EXPECT_EQ(LAppUsageStatsCount("Dots"), dots + 1);
    // The same menu object must survive the click, since the test goes on using its pointer. Its
    // tree is new, though, so items taken from the old tree must not be kept across a click.
    ASSERT_EQ(view->pRadialMenu, menu) << "the menu stays open";
    EXPECT_TRUE(menu->expandedPath.IsEmpty()) << "rebuilt at its root";
    view->CloseRadialMenu();
    EXPECT_EQ(note->dots, 2u) << "closing keeps a kept change";
}

// The leaf sits in the root ring, so it can be hovered without opening a submenu. Preview, click
// and undo are each checked on the score.
TEST_F(MVRadialMenus, ConvertToRestGoesThroughTheEditorsRestAction)
{
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Systems(1).Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37}).Build());
    MVPitch* pitch = At(0, 0)->pitches[0];
    MVRadialMenuPitch* menu = OpenPitch(pitch);
    // The convert-to-rest leaf is the root's last item.
    Hover(*menu, menu->rootMenu->GetVisibleItemCount() - 1);
    // The note is looked up anew after each step instead of being kept in a variable, so the
    // checks hold whether the action alters the note or puts another in its place.
    ASSERT_TRUE(At(0, 0)->IsRest());
    menu->EvLButtonDown();
    EXPECT_TRUE(At(0, 0)->IsRest());
    EXPECT_EQ(view->commandStack.count, 1u);
    view->Undo();
    EXPECT_FALSE(At(0, 0)->IsRest());
    EXPECT_EQ(At(0, 0)->pitches[0]->step, 37u);
}

// The two staves are linked and hold the same note. The menu is opened on the first stave only,
// and the dot has to reach the second.
TEST_F(MVRadialMenus, ALinkedPitchTakesTheLinkedEdit)
{
    Use(mvtest::ScoreBuilder()
            .Part("Guitar", {mvtest::Standard(), mvtest::Tablature(6)})
            .Link(0, 1)
            .Bars(1)
            .Systems(1)
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
            .Note(0, 1, 0, 1.5f, MVNoteTypeQuarter, {37})
            .Build());
    MVRadialMenuPitch* menu = OpenPitch(At(0, 0)->pitches[0]);
    ASSERT_TRUE(Key(kOption1 + 1));
    Hover(*menu, 1);
    menu->EvLButtonDown();
    // Both notes change in one history entry; two entries would leave the staves different after a
    // single undo.
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_EQ(At(0, 0)->dots, 1u);
    EXPECT_EQ(At(0, 1)->dots, 1u);
    view->Undo();
    EXPECT_EQ(At(0, 0)->dots, 0u);
    EXPECT_EQ(At(0, 1)->dots, 0u);
}

// Option+digit while another leaf is previewed, then Escape: only the
// choice is in the score, and it is on the history.
TEST_F(MVRadialMenus, AKeyChoiceReplacesThePreviewAndEscapeKeepsIt)
{
    for (bool linked : {false, true}) {
        // The builder is kept as a copy of its own, because Link is called only on the second pass
        // and the temporary it starts from ends with this statement.
        auto builder = mvtest::ScoreBuilder().Part("Guitar", {mvtest::Standard(), mvtest::Standard()});
        if (linked)
            builder.Link(0, 1);
        Use(builder.Bars(1)
                .Systems(1)
                .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                .Note(0, 1, 0, 1.5f, MVNoteTypeQuarter, {37})
                .Build());
        MVRadialMenuPitch* menu = OpenPitch(At(0, 0)->pitches[0]);
        ASSERT_TRUE(Key(kOption1)); // durations
        Hover(*menu, 3);            // eighth, previewed
        ASSERT_EQ(At(0, 0)->noteType, MVNoteTypeEighth);
        // The eighth has to be taken back before the sixteenth is applied. If the choice were
        // built on top of the preview, the undo below would lead to the eighth and not to the
        // quarter.
        EXPECT_TRUE(Key(kOption1 + 4)); // sixteenth, chosen
        EXPECT_TRUE(Key(kEscape));
        EXPECT_EQ(view->pRadialMenu, nullptr);
        EXPECT_EQ(At(0, 0)->noteType, MVNoteTypeSixteenth) << "linked " << linked;
        EXPECT_EQ(At(0, 1)->noteType, linked ? MVNoteTypeSixteenth : MVNoteTypeQuarter);
        EXPECT_EQ(view->commandStack.count, 1u);
        // No command group may stay open after the key and Escape, or later edits would join this
        // undo step.
        EXPECT_EQ(view->commandStack.groupDepth, 0u);
        view->Undo();
        EXPECT_EQ(At(0, 0)->noteType, MVNoteTypeQuarter) << "linked " << linked;
        EXPECT_EQ(At(0, 1)->noteType, MVNoteTypeQuarter);
    }
}

// Covers ids that make no command, then a clef that is previewed, clicked and kept when the menu
// closes.
TEST_F(MVRadialMenus, CellMenuPreviewAndCommands)
{
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Systems(2).Build());
    view->OpenRadialMenu(view->pScore->GetCell(0, 0), true);
    auto* menu = dynamic_cast<MVRadialMenuCell*>(view->pRadialMenu);
    ASSERT_NE(menu, nullptr);
    // 4065 and 4081 fall in the gaps between the menu's id ranges: 4064 ends one list and 4080
    // another, while 4066 and 4082 begin the next ones.
    EXPECT_EQ(menu->NewCommandFromId(4065), nullptr);
    EXPECT_EQ(menu->NewCommandFromId(4081), nullptr);
    // A choice equal to what the cell already has gives no command, so picking it cannot leave an
    // undo step that changes nothing.
    EXPECT_EQ(menu->NewCommandFromId(4066), nullptr) << "already C";
    EXPECT_EQ(menu->NewCommandFromId(4082), nullptr) << "already 4/4";
    ASSERT_TRUE(Key(kOption1 + 2)); // clefs
    Hover(*menu, 1);
    EXPECT_EQ(view->pScore->GetCell(0, 0)->clef, MVClefBass);
    menu->EvLButtonDown();
    EXPECT_EQ(view->commandStack.count, 1u);
    view->CloseRadialMenu();
    EXPECT_EQ(view->pScore->GetCell(0, 0)->clef, MVClefBass);
}

// A bar line inserted at the very start of a system and set to a begin
// repeat: the new empty bar goes and the repeat begins on the line before,
// one step "Set barline", and the menu closes.
TEST_F(MVRadialMenus, StartBarLineIsOneSetBarlineStep)
{
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(4)
            .Systems(2)
            .Note(0, 0, 0, 0.5f, MVNoteTypeWhole, {35})
            .Note(3, 0, 0, 0.5f, MVNoteTypeWhole, {36})
            .Build());
    MVScore& score = *view->pScore;
    // Four bars over two systems put bar 2 first in the second system. It holds no notes, which
    // lets it be removed without losing music.
    MVBar* bar = score.GetBar(2);
    ASSERT_EQ(bar->system->firstBar, 2u);
    // The widths and the tool id set up the start-of-system case directly; no bar line is inserted
    // with the mouse here.
    bar->bodyWidth = 1.5f;
    bar->extraWidth = 0;
    view->nToolID = MVToolID(4);
    view->OpenRadialMenu(bar);
    auto* menu = dynamic_cast<MVRadialMenuBarLine*>(view->pRadialMenu);
    ASSERT_NE(menu, nullptr);
    Hover(*menu, 3);
    ASSERT_EQ(menu->nCommandId, 10003);
    const std::string mark = mvtest::DumpScore(score);
    menu->EvLButtonDown();
    EXPECT_EQ(view->pRadialMenu, nullptr);
    // Four bars become three, so the bar the menu was opened on is gone and its pointer must not
    // be used from here on. The begin repeat is now on bar 1, the last bar of the first system.
    EXPECT_EQ(score.barCount, 3u);
    EXPECT_EQ(score.GetBar(1)->endBarLine, MVBarLineBeginRepeat);
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Set barline");
    // One undo brings back both the removed bar and the plain line before it.
    view->Undo();
    EXPECT_EQ(score.barCount, 4u);
    EXPECT_EQ(score.GetBar(1)->endBarLine, MVBarLineStandard);
    view->nToolID = kMVToolSelection;
}

// A road that reads the whole score sees it without the previews, which
// come back afterwards.
TEST_F(MVRadialMenus, PreviewsAreOutWhileTheScoreIsRead)
{
    m_main.bPlayNoteAtPlacement = false;
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Systems(1).Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37}).Build());
    const std::string plain = mvtest::DumpScore(*view->pScore);
    MVRadialMenuPitch* menu = OpenPitch(At(0, 0)->pitches[0]);
    ASSERT_TRUE(Key(kOption1 + 1));
    Hover(*menu, 2);
    ASSERT_EQ(At(0, 0)->dots, 2u);
    {
        // The previews are out for as long as this object lives: the constructor removes them and
        // the end of the block puts them back. Code that reads the score has to stay inside that
        // scope.
        MVPreviewsOut out(view.get());
        EXPECT_EQ(mvtest::DumpScore(*view->pScore), plain);
    }
    EXPECT_EQ(At(0, 0)->dots, 2u);
    view->CloseRadialMenu();
    EXPECT_EQ(mvtest::DumpScore(*view->pScore), plain);

    // Note input's hover preview.
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    MVCell& cell = *view->pScore->GetCell(1, 0);
    const MVBar& b = *cell.bar;
    const float h = view->pScore->staveHeight;
    // The bar's widths are in stave heights, so they are multiplied by h to get page units. The
    // point lies one stave height past clef, key, time signature and repeat margin, and one below
    // the top line, on the bottom line.
    const LPointTemplate<float> p = view->mTransform.TransformPoint(
        cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 1.0f) * h, cell.pageY + h);
    view->EvMouseMove(int(p.x), int(p.y));
    // Bar 1 was empty, so the single note in it is the tool's preview, put into the score itself.
    ASSERT_EQ(view->pScore->GetCell(1, 0)->voices[0].notes.GetCount(), 1u);
    {
        MVPreviewsOut out(view.get());
        EXPECT_EQ(mvtest::DumpScore(*view->pScore), plain);
    }
    EXPECT_EQ(view->pScore->GetCell(1, 0)->voices[0].notes.GetCount(), 1u);
    EXPECT_EQ(view->commandStack.count, 0u);
}

TEST_F(MVRadialMenus, NoteInputOpensThePitchMenu)
{
    m_main.bPlayNoteAtPlacement = false;
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Systems(1).Build());
    // Note tools are numbered from 10 in steps of two by note value, which gives 14 for a quarter.
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    MVCell& cell = *view->pScore->GetCell(0, 0);
    const MVBar& b = *cell.bar;
    const float h = view->pScore->staveHeight;
    const LPointTemplate<float> p = view->mTransform.TransformPoint(
        cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 1.0f) * h, cell.pageY + h);
    // The move puts the preview under the pointer before the press, and all three events share one
    // point so that the gesture is a click and not a drag.
    view->EvMouseMove(int(p.x), int(p.y));
    view->EvLButtonDown(int(p.x), int(p.y));
    view->EvLButtonUp(int(p.x), int(p.y));
    auto* menu = dynamic_cast<MVRadialMenuPitch*>(view->pRadialMenu);
    ASSERT_NE(menu, nullptr);
    // The menu must belong to the pitch now in the score, not to the preview that stood there
    // before the click.
    EXPECT_EQ(menu->pPitch, At(0, 0)->pitches[0]);
}

// Every opened menu tells how to reach the other rings by number, until
// the user turns the hint off.
TEST_F(MVRadialMenus, OpeningShowsTheNumbersHintUntilTurnedOff)
{
    const std::string hint = "The small numbers above the circles correspond to the symbols' shortcut keys. Press "
                             "Alt + (symbol number) to switch to other circles.";
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(1)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Build());
    MVPitch* pitch = At(0, 0)->pitches[0];
    // Text and flag are cleared before each opening, so a hint left by the previous menu cannot
    // pass for a new one. The text is returned as a copy because the next call clears the buffer.
    auto opened = [&](const char* menu) {
        m_main.szInfoBarText[0] = 0;
        m_main.bInfoBarRadialMenu = false;
        if (std::string(menu) == "pitch")
            view->OpenRadialMenu(pitch);
        else if (std::string(menu) == "cell")
            view->OpenRadialMenu(view->pScore->GetCell(0, 0), false);
        else
            view->OpenRadialMenu(view->pScore->GetBar(0));
        // The lambda returns a value, so only an EXPECT can stand here; the ASSERT forms return
        // nothing.
        EXPECT_NE(view->pRadialMenu, nullptr) << menu;
        return std::string(m_main.szInfoBarText);
    };
    for (const char* menu : {"pitch", "cell", "bar"}) {
        EXPECT_EQ(opened(menu), hint) << menu;
        EXPECT_TRUE(m_main.bInfoBarRadialMenu) << menu;
    }
    // The setting takes effect at the next opening, without a new view. The text then stays as the
    // lambda cleared it.
    LUserSettingSetString("Settings", "ShowRadialInfobar", "0");
    for (const char* menu : {"pitch", "cell", "bar"})
        EXPECT_EQ(opened(menu), "") << menu;
}

} // namespace

// The note preview taken out for an auto-save comes back only under the
// pointer: a pointer that left the view leaves no note behind it.
TEST_F(MVRadialMenus, AnAutoSaveShowsTheNotePreviewOnlyUnderThePointer)
{
    m_main.bPlayNoteAtPlacement = false;
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Systems(1).Build());
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    MVCell& cell = *view->pScore->GetCell(0, 0);
    const MVBar& b = *cell.bar;
    const float h = view->pScore->staveHeight;
    const LPointTemplate<float> p = view->mTransform.TransformPoint(
        cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 1.0f) * h, cell.pageY + h);
    const std::string path = m_scratch.Root() + "/auto.mvd";
    view->EvMouseMove(int(p.x), int(p.y));
    ASSERT_NE(At(0, 0), nullptr) << "no preview under the pointer";
    // The pointer is still over the bar, so the preview has to be in the score again when Save
    // returns.
    ASSERT_TRUE(view->Save(path.c_str(), false, true));
    EXPECT_NE(At(0, 0), nullptr) << "the preview did not come back";
    // Leaving the view is what makes the difference: the second save is the same call, but now
    // nothing may come back.
    view->EvMouseOut();
    ASSERT_TRUE(view->Save(path.c_str(), false, true));
    EXPECT_EQ(At(0, 0), nullptr) << "the preview came back where the pointer is not";
    {
        // The same rule holds for the scope object alone, without a save.
        MVPreviewsOut out(view.get());
    }
    EXPECT_EQ(At(0, 0), nullptr);
    // The note tool is still active after all this, and moving back over the bar shows the preview
    // again. Neither the saves nor the previews have added to the history.
    view->EvMouseMove(int(p.x), int(p.y));
    EXPECT_NE(At(0, 0), nullptr);
    EXPECT_EQ(view->commandStack.count, 0u);
}
