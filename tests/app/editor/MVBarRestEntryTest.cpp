// A bar whose voice holds a whole-bar rest, as every imported empty bar
// does, is an empty bar to every way a note gets there: the rest gives way
// and the bar keeps its time, so that the bars after it keep their onsets.
// And a note entered beside rests takes their time instead of making the
// bar longer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/commands/MVDurationCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenus.h"
#include "app/editor/MVToolID.h"
#include "app/files/MVClipboardCopy.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "mac/devices/LMidiRecorder.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/MVScreenEditorFixture.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// With a pasteboard: the objects paste reads it.
class MVBarRestEntry : public mvtest::ScreenEditorFixture<MVEditorView> {
protected:
    MVBarRestEntry() : ScreenEditorFixture("MVBarRestEntryTest.") {}
    void SetUp() override
    {
        ScreenEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_main.bPlayNoteAtPlacement = false;
        m_main.bMidiInputMetronome = false;
        m_main.bMidiTempoMode = false;
    }
public:
    // The table's cases drive the fixture from outside.
    using EditorFixture::m_main;
    using EditorFixture::view;
    using EditorFixture::Centre;
    using EditorFixture::Head;
    using EditorFixture::NoteAt;

    // 2/4: two empty bars (their whole-bar rests), then two bars of notes.
    void UseImportedLike()
    {
        view->Deselect(false);
        // Nothing of the last score stays behind.
        m_main.SetTool(kMVToolSelection, 0);
        view->commandStack.Reset();
        UseScore(mvtest::ScoreBuilder()
                     .Part("Voice", {mvtest::Standard()})
                     .Bars(4)
                     .Systems(4)
                     .Time(0, MVTimeNumbers, 2, 4)
                     .Rest(0, 0, 0, 2.0f, MVNoteTypeWhole)
                     .Rest(1, 0, 0, 2.0f, MVNoteTypeWhole)
                     .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {37})
                     .Note(2, 0, 0, 2.0f, MVNoteTypeQuarter, {38})
                     .Note(3, 0, 0, 0.5f, MVNoteTypeHalf, {39})
                     .Build());
    }
    MVScore& Score() { return *view->pScore; }
    MVCell& Cell(unsigned bar) { return *Score().GetBar(bar)->GetCell(0); }
    MVVoice& Voice(unsigned bar) { return Cell(bar).voices[0]; }
    LPointTemplate<float> Over(unsigned bar, float x, float v)
    {
        MVCell& cell = Cell(bar);
        const MVBar& b = *cell.bar;
        const float h = Score().staveHeight;
        return view->mTransform.TransformPoint(
            cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + x) * h, cell.pageY + v * h);
    }
    void Click(LPointTemplate<float> p)
    {
        view->EvMouseMove(static_cast<int>(p.x), static_cast<int>(p.y));
        view->EvLButtonDown(static_cast<int>(p.x), static_cast<int>(p.y));
        view->EvLButtonUp(static_cast<int>(p.x), static_cast<int>(p.y));
        view->CloseRadialMenu();
    }
    // The bar's voice as "n" (note) and "r" (rest) with their times, "W"
    // for a whole-bar rest.
    std::string Content(unsigned bar)
    {
        std::string s;
        for (const MVNote* n = Voice(bar).notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
            if (!s.empty())
                s += " ";
            if (MVIsWholeBarRest(*n))
                s += "W";
            else
                s += (n->IsRest() ? "r" : "n") + std::to_string(static_cast<int>(Score().ComputeNoteDuration(n)));
        }
        return s;
    }
    // The note list from an onset on (in quarters): what must not move.
    std::string Later(double from = 2.0)
    {
        std::string later;
        for (const mvtest::NoteListEntry& e : mvtest::MakeNoteList(Score()))
            if (e.onset >= from)
                later += std::to_string(e.onset) + " " + std::to_string(e.midi) + "\n";
        return later;
    }
    // The note on the pasteboard as Copy puts a selected note there.
    void CopyNote(MVNote& note)
    {
        LList<MVListableNodeLink> list;
        list.AddHead(new MVListableNodeLink(Head(&note), view->pRootNode));
        LSizedArray<unsigned char> bytes;
        bool copied = false;
        ASSERT_TRUE(MVWriteSelectionClipboard(Score(), LListIterator<MVListableNodeLink>(list.GetHead()), bytes, copied));
        ASSERT_TRUE(copied);
        ASSERT_TRUE(m_backend->GetGeneralPasteboard()->PutItemFlavor(1, kMVClipboardSelectionType, bytes.Get(),
                                                                      bytes.GetSize()));
    }
    void Midi(int tick, int status, int key) { m_main.AddMidiInputEvent(LMidiEvent(tick, status, key, status == 0x90 ? 100 : 0)); }
};

TEST_F(MVBarRestEntry, EveryWayIntoAnEmptyBarReplacesItsWholeBarRest)
{
    struct Case {
        const char* way;
        std::function<void(MVBarRestEntry&)> enter;
        // The bar's voice afterwards.
        const char* content;
        // The bar entered.
        unsigned bar = 0;
        // Whether the bars after it keep their onsets (a drag takes a note
        // from one of them).
        bool keepsLater = true;
    };
    const std::vector<Case> cases = {
        {"note tool click",
         [](MVBarRestEntry& t) {
             t.m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
             t.Click(t.Over(0, 1.0f, 0.5f));
         },
         "n64 r64"},
        {"note tool click on the rest itself",
         [](MVBarRestEntry& t) {
             t.m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
             t.Click(t.Over(0, t.Voice(0).notes.GetHead()->GetBarPosition(), 0.5f));
         },
         "n64 r64"},
        {"two note tool clicks",
         [](MVBarRestEntry& t) {
             t.m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
             t.Click(t.Over(0, 0.8f, 0.5f));
             t.Click(t.Over(0, 1.4f, 1.0f));
         },
         "n64 n64"},
        {"rest tool click",
         [](MVBarRestEntry& t) {
             t.m_main.SetTool(11 + 2 * MVNoteTypeEighth, 0);
             t.Click(t.Over(0, 1.0f, 0.5f));
         },
         "r32 r32 r64"},
        {"whole rest tool click",
         [](MVBarRestEntry& t) {
             t.m_main.SetTool(11 + 2 * MVNoteTypeWhole, 0);
             t.Click(t.Over(0, 1.0f, 0.5f));
         },
         "W"},
        {"radial menu: the rest made a quarter",
         [](MVBarRestEntry& t) {
             t.view->OpenRadialMenu(t.Voice(0).notes.GetHead()->pitches[0]);
             auto* menu = dynamic_cast<MVRadialMenuPitch*>(t.view->pRadialMenu);
             ASSERT_NE(menu, nullptr);
             t.view->DoCommand(menu->NewCommandFromId(1 + MVNoteTypeQuarter));
             t.view->CloseRadialMenu();
         },
         "r64 r64"},
        {"objects paste of a copied quarter onto the bar",
         [](MVBarRestEntry& t) {
             t.CopyNote(*t.NoteAt(2, 0));
             t.view->nBarSelectionStave = 0;
             t.view->nBarSelectionStart = 0;
             t.view->nBarSelectionCount = 1;
             t.m_main.CmPaste();
         },
         "n64 r64"},
        {"a note dragged back out of the next bar",
         [](MVBarRestEntry& t) {
             t.m_main.SetTool(kMVToolSelection, 0);
             const LPointTemplate<float> from = t.Centre(Head(t.NoteAt(2, 0)));
             t.view->EvMouseMove(static_cast<int>(from.x), static_cast<int>(from.y));
             t.view->EvLButtonDown(static_cast<int>(from.x), static_cast<int>(from.y));
             const float to = t.Over(2, -2.0f, 0).x;
             for (int i = 1; i <= 4; ++i)
                 t.view->EvMouseMove(static_cast<int>(from.x + (to - from.x) * i / 4), static_cast<int>(from.y));
             t.view->EvLButtonUp(static_cast<int>(to), static_cast<int>(from.y));
         },
         "n64 r64", 1, false},
        {"MIDI step input of a half note",
         [](MVBarRestEntry& t) {
             t.Midi(0, 0x90, 60);
             t.Midi(1920, 0x80, 60);
         },
         "n128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        UseImportedLike();
        const std::string later = Later();
        ASSERT_EQ(Content(c.bar), "W");
        c.enter(*this);
        // The pitch menu an entered note opens.
        view->CloseRadialMenu();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Content(c.bar), c.content);
        EXPECT_FALSE(MVCellHasBarRestBesideNotes(Cell(c.bar)));
        if (c.keepsLater) {
            EXPECT_EQ(Later(), later) << "the bars after it moved";
        }
        // Undo brings the empty bar back.
        while (view->commandStack.CanUndo() && Content(c.bar) != "W")
            view->Undo();
        EXPECT_EQ(Content(c.bar), "W");
        EXPECT_EQ(Later(), later);
    }
}

// Beside rests a note takes their time; the bar never holds more than its
// time signature while rests can make the room.
TEST_F(MVBarRestEntry, ANoteEnteredBesideRestsTakesTheirTime)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Voice", {mvtest::Standard()})
                 .Bars(2)
                 .Systems(1)
                 .Time(0, MVTimeNumbers, 4, 4)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {37})
                 .Rest(0, 0, 0, 1.5f, MVNoteTypeQuarter)
                 .Rest(0, 0, 0, 2.2f, MVNoteTypeHalf)
                 .Note(1, 0, 0, 0.5f, MVNoteTypeWhole, {39})
                 .Build());
    const std::string later = Later(4.0);
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    // Between the note and the first rest, then after every rest.
    ASSERT_GT(Score().GetBar(0)->bodyWidth, 3.5f);
    Click(Over(0, 1.0f, 0.5f));
    EXPECT_EQ(Content(0), "n64 n64 r128");
    Click(Over(0, 3.2f, 0.5f));
    EXPECT_EQ(Content(0), "n64 n64 r64 n64");
    EXPECT_EQ(Later(4.0), later) << "the bar grew past its time signature";
    view->Undo();
    view->Undo();
    EXPECT_EQ(Content(0), "n64 r64 r128");
}

} // namespace
