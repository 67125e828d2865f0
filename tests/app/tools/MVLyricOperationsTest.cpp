// The lyrics tool types a verse syllable by syllable and walks the notes
// by key; the move operation drags and nudges a lyric, one undo step a
// nudge.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/model/MVTextMeasure.h"
#include "app/commands/MVCommand.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVNote.h"
#include "app/tools/MVLyricOperations.h"
#include "mac/windows/LKeyHandler.h"
#include "tests/support/MVEditorFixture.h"

namespace {

using mvtest::ScoreBuilder;
using mvtest::Standard;

// Runs the lyric text and move operations inside a test view and reads the result back from the
// score and the undo history. A score is built, an operation is started on a note or an existing
// lyric, and synthetic keys, text or mouse events are sent to the view or the main window. The
// tests then look lyrics up by note and verse, and ask the current operation whether its box is
// open and where. Derived fixtures reuse the same helpers for dragging lyrics and for a two-stave
// score. An operation is bound to a note of the score, so the running one is cancelled before the
// score is replaced.
constexpr unsigned kTab = LKeyValueOfCode(kLKeyCodeTab);
constexpr unsigned kReturn = LKeyValueOfCode(kLKeyCodeReturn);
constexpr unsigned kEscape = LKeyValueOfCode(kLKeyCodeEscape);
constexpr unsigned kBackspace = LKeyValueOfCode(kLKeyCodeDelete);
constexpr unsigned kLeft = LKeyValueOfCode(kLKeyCodeLeft);
constexpr unsigned kRight = LKeyValueOfCode(kLKeyCodeRight);
constexpr unsigned kDown = LKeyValueOfCode(kLKeyCodeDown);

// The recording view collects its repaint requests in repaints, which the box message test empties
// and then reads.
class MVLyricOperations : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVLyricOperations() : EditorFixture("lyric-ops") {}

    // Bar 0: note, rest, note; bar 1: two notes; bar 2: one note; two
    // bars a system, so bar 2 starts the second.
    void SetUp() override
    {
        EditorFixture::SetUp();
        Fresh();
    }
    // A new copy of the fixture score with an empty history.
    void Fresh()
    {
        // The order matters: the operation holds a binding to a note of the current score, so it
        // ends before that score goes. Emptying the history keeps steps of one table case from
        // being read as steps of the next.
        view->CancelOperation();
        view->commandStack.Reset();
        // Note takes the bar, the stave, a third index that is 0 throughout, the position in the
        // bar, the note type and the pitch steps. Positions are counted in stave heights, not in
        // beats.
        UseScore(ScoreBuilder()
                     .Part("Voice", {Standard()})
                     .Bars(3)
                     .Systems(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Rest(0, 0, 0, 1.5f, MVNoteTypeQuarter)
                     .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {37})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {36})
                     .Note(1, 0, 0, 1.5f, MVNoteTypeQuarter, {38})
                     .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {39})
                     .Build());
    }

    MVScore& Score() { return *view->pScore; }
    // Takes a raw pointer and hands it to the view; the tests do not delete an operation started
    // this way. Whatever ran before is cancelled first, so two operations do not overlap.
    void Begin(MVOperation* op)
    {
        view->CancelOperation();
        view->StartOperation(op);
    }
    // The notes in score order: 0 first note, 1 the rest, 2..5 the others.
    MVNote* N(unsigned i)
    {
        // The two tables are read in parallel: N(3) is bars[3] = 1 and index[3] = 0, the first
        // note of bar 1. The index must stay below 6, as nothing checks it. They mirror the score
        // built in Fresh, so a change there needs the same change here.
        static const unsigned bars[] = {0, 0, 0, 1, 1, 2};
        static const unsigned index[] = {0, 1, 2, 0, 1, 0};
        return NoteAt(bars[i], index[i]);
    }
    // Null both when the view has no operation and when it has one of another type, so a test that
    // may have lost the lyric operation has to check before using the result.
    MVLyricTextOperation* Op() { return dynamic_cast<MVLyricTextOperation*>(view->pOperation); }

    // Gives the place a lyric of this verse takes by default under the note. Just the note and y
    // are set; the other fields of the binding keep their initial values.
    MVCellBinding Below(MVNote* note, unsigned char verse)
    {
        MVCellBinding b;
        b.note = note;
        b.y = Score().GetDefaultLyricYPos(*note, verse);
        return b;
    }
    // A failed ASSERT in here returns from this helper alone, and the calling test carries on with
    // its next line.
    void StartAt(MVNote* note, unsigned char verse)
    {
        Begin(MVCreateLyricTextOperation(verse, note->GetCell(), Below(note, verse)));
        ASSERT_NE(Op(), nullptr);
        ASSERT_TRUE(Op()->IsEditing());
    }
    // Puts a finished lyric into the score without going through the text box. The text and the
    // binding are set before the lyric is attached, and the scene is updated last so that the
    // lyric has a node to click. Tests that count undo steps read the count after this call.
    MVLyric* AddLyric(MVNote* note, unsigned char verse, const char* text)
    {
        MVLyric* lyric = Score().CreateLyric(verse);
        Score().SetLyricString(*lyric, text);
        Score().SetLyricBinding(*lyric, Below(note, verse));
        Score().AttachLyric(lyric, nullptr);
        Score().CommitChange();
        view->UpdateScene();
        return lyric;
    }

    // A script: "<word>" types the text; single tokens are keys:
    // "-" hyphen, "_" underscore, " " space, "^ " Super+Space, "^-"
    // Super+hyphen, "S " Shift+Space, "O-" Alt+hyphen, "TAB", "RET", "ESC",
    // "C<" Ctrl+Left, "BS" Backspace.
    // A key the view leaves alone is typed as the platform would.
    void Run(const std::vector<std::string>& script)
    {
        for (const std::string& s : script) {
            // Stays 0 for a string that is not one of the tokens, and that string then goes to
            // EvChar as a whole. A syllable spelled exactly like a token can therefore not be
            // typed through a script.
            unsigned key = 0;
            const char* typed = nullptr;
            if (s == "-")
                key = '-';
            else if (s == "_")
                key = '-' | kLKeyShift;
            else if (s == " ")
                key = ' ';
            else if (s == "^ ")
                key = ' ' | kLKeyControl, typed = " ";
            else if (s == "^-")
                key = '-' | kLKeyControl, typed = "-";
            else if (s == "S ")
                key = ' ' | kLKeyShift, typed = " ";
            else if (s == "O-")
                key = '-' | kLKeyOption, typed = "\xE2\x80\x93";
            else if (s == "TAB")
                key = kTab;
            else if (s == "RET")
                key = kReturn;
            else if (s == "ESC")
                key = kEscape;
            else if (s == "C<")
                key = kLeft | kLKeyCommand;
            else if (s == "BS")
                key = kBackspace;
            if (!key) {
                view->EvChar(s.c_str());
                continue;
            }
            // The key goes first and its text follows when the view refuses the key. After "a",
            // the token "^ " is refused as a key, so a blank is typed and the box holds "a ".
            // Tokens without a typed text, such as the plain hyphen, do nothing further if
            // refused.
            if (!view->EvKeyDown(LKey(key)) && typed)
                view->EvChar(typed);
        }
    }
    static std::string Text(const MVLyric* l) { return l && l->text.GetString() ? l->text.GetString() : "<none>"; }
    // Name of the step that would be undone next, or an empty string while the history is empty.
    std::string Undo() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
};

TEST_F(MVLyricOperations, KeysTypeAVerseAlongTheNotes)
{
    struct Case {
        const char* name;
        unsigned startNote;
        unsigned char verse;
        std::vector<std::string> script;
        // Expected: per note index 0..5 the verse's text ("" for none),
        // with "-" appended for a hyphen and "_" for an extender.
        std::vector<std::string> lyrics;
        // False means that the box is closed while the lyric operation is still the view's current
        // one. Scripts ending in ESC are checked separately, because after them no lyric operation
        // is left.
        bool editing;
        int editingNote; // -1: not editing
        unsigned char editingVerse;
    };
    // In the first case the hyphen stores "la" on note 0 and passes over the rest at index 1, so
    // the second "la" lands on index 2 and Space opens index 3. The cases where Return does
    // nothing expect no lyric at all, because the "x" is still in the open box and is not counted.
    const std::vector<Case> cases = {
        {"hyphen then space skip the rest",
         0, 1, {"la", "-", "la", " "}, {"la-", "", "la", "", "", ""}, true, 3, 1},
        {"underscore gives an extender", 0, 1, {"la", "_"}, {"la_", "", "", "", "", ""}, true, 2, 1},
        {"underscore on an empty syllable", 0, 1, {"_"}, {"_", "", "", "", "", ""}, true, 2, 1},
        {"space crosses the bar line", 2, 1, {"a", " ", "b", " "}, {"", "", "a", "b", "", ""}, true, 4, 1},
        {"return on verse 2 opens verse 3", 0, 2, {"x", "RET"}, {"x", "", "", "", "", ""}, true, 0, 3},
        {"return on verse 5 does nothing", 0, 5, {"x", "RET"}, {"", "", "", "", "", ""}, true, 0, 5},
        {"return on the chorus does nothing", 0, 0, {"x", "RET"}, {"", "", "", "", "", ""}, true, 0, 0},
        {"ctrl+left on the first note closes", 0, 1, {"a", "C<"}, {"a", "", "", "", "", ""}, false, -1, 0},
        {"ctrl+left goes back over the rest and the bar line", 3, 1, {"b", "C<"},
         {"", "", "", "b", "", ""}, true, 2, 1},
        {"tab on the last note closes", 5, 1, {"z", "TAB"}, {"", "", "", "", "", "z"}, false, -1, 0},
        {"super+space and super+hyphen type", 0, 1, {"a", "^ ", "b", "^-", "c", " "},
         {"a b-c", "", "", "", "", ""}, true, 2, 1},
        {"escape keeps the text", 0, 1, {"ok", "ESC"}, {"ok", "", "", "", "", ""}, false, -1, 0},
        {"shift+space and alt+hyphen move on", 0, 1, {"A", "S ", "B", "O-", "c", " "},
         {"A", "", "B-", "c", "", ""}, true, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The score is new for each case, so notes are looked up with N after this call and no
        // pointer is carried over from the case before.
        Fresh();
        StartAt(N(c.startNote), c.verse);
        Run(c.script);
        const unsigned char verse = c.verse;
        for (unsigned i = 0; i < 6; ++i) {
            const MVLyric* l = N(i)->SearchLyricVerse(verse);
            // A lyric still being typed is not in the score yet.
            if (l && l->bEditing)
                l = nullptr;
            std::string got = l ? Text(l) : "";
            if (l && l->bHyphen)
                got += "-";
            if (l && l->bExtender)
                got += "_";
            EXPECT_EQ(got, c.lyrics[i]) << "note " << i;
        }
        MVLyricTextOperation* op = Op();
        if (c.script.back() == "ESC") {
            EXPECT_EQ(op, nullptr);
        } else {
            // A fatal failure here ends the whole test, so the cases after it do not run.
            ASSERT_NE(op, nullptr);
            EXPECT_EQ(op->IsEditing(), c.editing);
            // The guard also keeps an editingNote of -1 from being turned into a huge unsigned
            // index for N.
            if (c.editing) {
                EXPECT_EQ(static_cast<MVBaseNote*>(op->binding.note), N(unsigned(c.editingNote)));
                EXPECT_EQ(op->nCurrentVerse, c.editingVerse);
            }
        }
    }
}

TEST_F(MVLyricOperations, ReturnKeepsTheSyllableOfVerseTwoAndEscapeUndoesAsSteps)
{
    // Return stores "x" in verse 2 and opens verse 3 on the same note, and Escape stores "y"
    // there. Each syllable is a step of its own, so one undo removes "y" and leaves "x".
    StartAt(N(0), 2);
    Run({"x", "RET", "y", "ESC"});
    EXPECT_EQ(Text(N(0)->SearchLyricVerse(2)), "x");
    EXPECT_EQ(Text(N(0)->SearchLyricVerse(3)), "y");
    EXPECT_EQ(Undo(), "Attach lyric text");
    view->Undo();
    EXPECT_EQ(N(0)->SearchLyricVerse(3), nullptr);
    EXPECT_EQ(Text(N(0)->SearchLyricVerse(2)), "x");
}

TEST_F(MVLyricOperations, EmptyingASyllableDeletesTheLyric)
{
    MVLyric* old = AddLyric(N(0), 1, "old");
    Begin(MVCreateLyricTextOperation(old));
    ASSERT_NE(Op(), nullptr);
    ASSERT_TRUE(Op()->IsEditing());
    EXPECT_STREQ(Op()->GetText(), "old");
    // Three Backspaces empty the three letters of "old", and Space then leaves the syllable.
    // Leaving an emptied box that edits an existing lyric is recorded as a deletion, and undoing
    // it brings the lyric back with its text.
    Run({"BS", "BS", "BS", " "});
    EXPECT_EQ(N(0)->SearchLyricVerse(1), nullptr);
    EXPECT_EQ(Undo(), "Delete lyric");
    view->Undo();
    EXPECT_EQ(Text(N(0)->SearchLyricVerse(1)), "old");
}

TEST_F(MVLyricOperations, EditingAnExistingSyllableIsOneSetStep)
{
    MVLyric* old = AddLyric(N(0), 1, "lo");
    Begin(MVCreateLyricTextOperation(old));
    // The new letters follow the old ones, so "lo" and "ve" make "love" without moving the caret
    // first. The same lyric object is changed, which is why old can still be read afterwards.
    Run({"ve", "-"});
    EXPECT_EQ(Text(old), "love");
    EXPECT_TRUE(old->bHyphen);
    EXPECT_EQ(Undo(), "Set lyric");
    // Leaving a syllable untouched records nothing.
    const uint32_t count = view->commandStack.count;
    Begin(MVCreateLyricTextOperation(old));
    Run({"ESC"});
    EXPECT_EQ(view->commandStack.count, count);
}

TEST_F(MVLyricOperations, AClickBesideAVerseTwoLyricStartsVerseTwo)
{
    MVLyric* second = AddLyric(N(2), 2, "two");
    // Choosing this tool starts a lyric text operation with no box open yet; the click below opens
    // it.
    view->SetTool(static_cast<MVToolID>(35), 0);
    ASSERT_NE(Op(), nullptr);
    const LPointTemplate<float> at =
        _ComputeAbsolutionPositionFromCellBinding(second->binding, Score(), second->GetCell());
    MVCellBinding first;
    first.note = N(0);
    const LPointTemplate<float> noteAt = _ComputeAbsolutionPositionFromCellBinding(first, Score(), N(0)->GetCell());
    // The click combines the x of the first note with the y of the verse 2 lyric under another
    // note. The first note has no lyric, so verse 2 can only come from the height of the click.
    // The point is converted from page to device coordinates, and the mouse calls take whole
    // numbers.
    const LPointTemplate<float> device = view->mTransform.TransformPoint(noteAt.x, at.y);
    view->EvMouseMove(int(device.x), int(device.y));
    view->EvLButtonDown(int(device.x), int(device.y));
    view->EvLButtonUp(int(device.x), int(device.y));
    ASSERT_NE(Op(), nullptr);
    ASSERT_TRUE(Op()->IsEditing());
    EXPECT_EQ(Op()->nCurrentVerse, 2);
    EXPECT_EQ(static_cast<MVBaseNote*>(Op()->binding.note), N(0));
}

TEST_F(MVLyricOperations, ABoxMessageRepaintsTheBox)
{
    StartAt(N(0), 1);
    // Emptied once the box is open, so the repaints caused by opening it do not count.
    view->repaints.clear();
    view->EvChar("wide syllable");
    // The change message is sent by hand after the text; the repaint and the width of the box are
    // checked once it has been handled.
    EXPECT_EQ(Op()->HandleCommand(kMVTextEditChangedMessage, 0, 0), MVOperationContinue);
    EXPECT_FALSE(view->repaints.empty());
    // The box grew with the text.
    EXPECT_GT(Op()->rcEditBox.GetWidth(), 2.0f);
}

// A short syllable typed letter by letter stays on one line: the box is
// the text's width and room beside it.
TEST_F(MVLyricOperations, TheBoxIsAsWideAsItsTextAndRoom)
{
    StartAt(N(0), 1);
    for (const char* letter : {"a", "r", "e"}) {
        // The message follows each letter, so the line count is checked for "a", "ar" and "are" in
        // turn. A box that grew too late would wrap at one of these stages even if the final width
        // were right.
        view->EvChar(letter);
        EXPECT_EQ(Op()->HandleCommand(kMVTextEditChangedMessage, 0, 0), MVOperationContinue);
        EXPECT_EQ(Op()->area.GetLineCount(), 1u) << Op()->GetText();
    }
    EXPECT_STREQ(Op()->GetText(), "are");
    const LFontAttributes& font = Op()->font;
    const float text = MVMeasureStringFloat("are", font, false, false).width;
    // The room beside the text equals the width of two blanks in the same font, so it scales with
    // the font size.
    const float room = MVMeasureStringFloat("  ", font, false, false).width;
    EXPECT_NEAR(Op()->rcEditBox.GetWidth(), text + room, 1e-3f);
}

// Adds nothing to the fixture; it puts the move tests in a suite of their own with the same score
// and helpers.
class MVMoveLyric : public MVLyricOperations {};

TEST_F(MVMoveLyric, AReleaseWhereItBeganAddsNothing)
{
    MVLyric* lyric = AddLyric(N(0), 1, "la");
    const uint32_t count = view->commandStack.count;
    Begin(MVCreateMoveLyricOperation(lyric));
    ASSERT_NE(view->pOperation, nullptr);
    // Releases at the view's own pointer position, so the drag has no distance. No step is
    // recorded, and the operation stays current and resumable, ready for the arrow keys.
    view->EvLButtonUp(int(view->ptCursorDevice.x), int(view->ptCursorDevice.y));
    EXPECT_EQ(view->commandStack.count, count);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_TRUE(view->pOperation->IsResumable());
}

TEST_F(MVMoveLyric, EachNudgeIsOneStepBackToTheBindingBeforeIt)
{
    MVLyric* lyric = AddLyric(N(0), 1, "la");
    MVCellBinding b = lyric->binding;
    // Neither value lies on an eighth, which shows how the two directions differ. Vertically a
    // nudge goes to the next multiple of 0.125, so 2.05 becomes 2.125 and then 2.25. Sideways it
    // adds 0.125 to what is there, so 0.03 becomes 0.155.
    b.y = 2.05f;
    b.xOffset = 0.03f;
    Score().SetLyricBinding(*lyric, b);
    Score().CommitChange();
    view->UpdateScene();
    Begin(MVCreateMoveLyricOperation(lyric));
    // Ends the drag that starting the operation began. No mouse move came before it, and the count
    // is read afterwards, so the three steps counted below are the nudges alone.
    view->EvLButtonUp(0, 0);
    const uint32_t count = view->commandStack.count;

    view->EvKeyDown(LKey(kDown));
    EXPECT_FLOAT_EQ(lyric->binding.y, 2.125f);
    view->EvKeyDown(LKey(kDown));
    EXPECT_FLOAT_EQ(lyric->binding.y, 2.25f);
    view->EvKeyDown(LKey(kRight));
    EXPECT_NEAR(lyric->binding.xOffset, 0.155f, 1e-6f);
    EXPECT_EQ(view->commandStack.count, count + 3);
    EXPECT_EQ(Undo(), "Move lyric");
    // A modified arrow is not a nudge.
    EXPECT_FALSE(view->EvKeyDown(LKey(kLeft | kLKeyShift)) && lyric->binding.xOffset != 0.155f);

    // Each undo restores the binding held before that nudge, not a value worked out by
    // subtracting. The last one therefore returns to 2.05, which is off the grid.
    view->Undo();
    EXPECT_NEAR(lyric->binding.xOffset, 0.03f, 1e-6f);
    EXPECT_FLOAT_EQ(lyric->binding.y, 2.25f);
    view->Undo();
    EXPECT_FLOAT_EQ(lyric->binding.y, 2.125f);
    view->Undo();
    EXPECT_FLOAT_EQ(lyric->binding.y, 2.05f);
}

TEST_F(MVMoveLyric, TheLyricNodeClickMovesAndItsDoubleClickEdits)
{
    MVLyric* lyric = AddLyric(N(0), 1, "la");
    // The node exists because AddLyric updated the scene after attaching the lyric.
    MVPickable* node = Node(&lyric->link);
    ASSERT_NE(node, nullptr);
    MVOperation* move = MVNodeClickOperation(*node);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetOperationType(), kMVOperationMoveLyric);
    // This operation was not started in a view, so the test still owns it and has to delete it.
    delete move;
    MVOperation* edit = MVNodeDoubleClickOperation(*node);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetOperationType(), kMVOperationEditLyricText);
    delete edit;
}

} // namespace

namespace {

// Under an input method a plain Space or hyphen reaches the box as text
// only; the key that made it still moves on, and what it cannot mean is
// typed.
TEST_F(MVLyricOperations, KeysTheInputMethodTurnsIntoTextStillMoveOn)
{
    StartAt(N(0), 1);
    // Text goes through the main window in this test, and the window passes it on to its focused
    // view.
    m_main.pFocusedView = view.get();
    // The text alone does not tell which key made it, so the last key pressed is set by hand
    // before each EvChar. A "-" that comes with the hyphen key moves on.
    LKeyHandler::KeyDown = LKey('L');
    EXPECT_TRUE(m_main.IMEControlHasFocus());
    EXPECT_TRUE(m_main.EvChar("la"));
    LKeyHandler::KeyDown = LKey('-');
    m_main.EvChar("-");
    LKeyHandler::KeyDown = LKey('L');
    m_main.EvChar("lu");
    // With Control held the blank is typed into the syllable, giving "lu "; the plain Space after
    // it stores that text and moves on to the first note of bar 1.
    LKeyHandler::KeyDown = LKey(' ' | kLKeyControl);
    m_main.EvChar(" ");
    LKeyHandler::KeyDown = LKey(' ');
    m_main.EvChar(" ");
    // Shift held on Space still moves on.
    LKeyHandler::KeyDown = LKey('L' | kLKeyShift);
    m_main.EvChar("Lo");
    LKeyHandler::KeyDown = LKey(' ' | kLKeyShift);
    m_main.EvChar(" ");
    // KeyDown is static and outlives the test, so it is cleared before the checks.
    LKeyHandler::KeyDown = LKey();
    EXPECT_EQ(Text(N(0)->SearchLyricVerse(1)), "la");
    EXPECT_TRUE(N(0)->SearchLyricVerse(1)->bHyphen);
    EXPECT_EQ(Text(N(2)->SearchLyricVerse(1)), "lu ");
    EXPECT_EQ(Text(N(3)->SearchLyricVerse(1)), "Lo");
    // A composition goes to the box's editor.
    LKeyIMEEventData start(LKeyIMEEventData::kCompositionStart);
    m_main.EvIMEChanged(start);
    ASSERT_NE(Op(), nullptr);
    EXPECT_TRUE(Op()->IsEditing());
}

} // namespace

namespace {

// A Flute above a Piano, one note at the start of each stave's first bar,
// as close as a piano staff's staves: which stave a lyrics-tool click
// below the Flute types under.
class MVLyricStaveChoice : public MVLyricOperations {
protected:
    void SetUp() override
    {
        // The inherited setup prepares the view and builds the usual lyric score, which is then
        // replaced by the two-stave one.
        MVLyricOperations::SetUp();
        UseScore(ScoreBuilder()
                     .Part("Flute", {Standard()})
                     .Part("Piano", {Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {30})
                     .Build());
    }
    MVNote* First(unsigned stave) { return Score().GetCell(0, stave)->voices[0].notes.GetHead(); }
    // The lyrics tool, the pointer at page height y a little right of the
    // notes (clear of their stems), a click; the stave of the box that
    // opened, -1 for none.
    int ClickAt(float y)
    {
        view->CancelOperation();
        view->SetTool(static_cast<MVToolID>(35), 0);
        if (!Op())
            return -2;
        MVCellBinding at;
        at.note = First(0);
        const LPointTemplate<float> note = _ComputeAbsolutionPositionFromCellBinding(at, Score(), First(0)->GetCell());
        // Only x is taken from the note, shifted by a fifth of a stave height; y is the page
        // height under test.
        const LPointTemplate<float> device = view->mTransform.TransformPoint(note.x + 0.2f * Score().staveHeight, y);
        view->EvMouseMove(int(device.x), int(device.y));
        view->EvLButtonDown(int(device.x), int(device.y));
        view->EvLButtonUp(int(device.x), int(device.y));
        MVLyricTextOperation* op = Op();
        if (!op || !op->IsEditing() || !op->pCell || !op->pCell->stave)
            return -1;
        return int(op->pCell->stave->index);
    }
};

TEST_F(MVLyricStaveChoice, AClickTypesUnderTheStaveItIsBelow)
{
    const float h = Score().staveHeight;
    const float upperTop = First(0)->GetCell()->pageY;
    const float upperBottom = upperTop + h;
    const float lowerTop = First(1)->GetCell()->pageY;
    const float gap = lowerTop - upperBottom;
    // With the gap above half a stave height, the case at 0.2 lies above mid-gap, which is then
    // beyond 0.25, and the cases keep their order down the page.
    ASSERT_GT(gap, 0.5f * h);
    // Offsets in stave heights below the Flute's bottom line.
    struct Case {
        const char* name;
        float below;
        int stave;
    };
    // Default lyric heights count in stave heights from the top of the stave, so they are scaled
    // and added to the page position. The table takes the bottom line off again: a default of 1.5
    // would become 0.5.
    const float verse1 = upperTop + Score().GetDefaultLyricYPos(*First(0), 1) * h;
    const float verse2 = upperTop + Score().GetDefaultLyricYPos(*First(0), 2) * h;
    const float verse3 = upperTop + Score().GetDefaultLyricYPos(*First(0), 3) * h;
    // The choice changes at the Piano's top line: 0.05 above it still belongs to the Flute, 0.1
    // below it to the Piano. The last case lies 0.3 stave heights above the Flute's top line,
    // since the stave itself is 1 high, and opens no box.
    const std::vector<Case> cases = {
        {"just under the Flute", 0.2f, 0},
        {"the Flute's first verse", (verse1 - upperBottom) / h, 0},
        {"the Flute's second verse", (verse2 - upperBottom) / h, 0},
        {"the Flute's third verse", (verse3 - upperBottom) / h, 0},
        {"mid-gap", gap / h / 2, 0},
        {"a hair above the Piano", gap / h - 0.05f, 0},
        {"the Piano's top space", gap / h + 0.1f, 1},
        {"the Piano's first verse", (lowerTop + Score().GetDefaultLyricYPos(*First(1), 1) * h - upperBottom) / h, 1},
        {"above the Flute", -1.3f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClickAt(upperBottom + c.below * h), c.stave)
            << c.name << ": " << c.below << " stave heights below the Flute, the gap " << gap / h;
}

// At the last note of the voice Space, the hyphen and Tab close the box
// and keep the syllable; the keys typed on are the window's again (the key
// map's tools and playback), none is swallowed by the closed box.
TEST_F(MVLyricOperations, KeysTypedPastTheLastNoteGoToTheWindow)
{
    struct Case {
        const char* name;
        std::vector<std::string> script;
        const char* lyric; // on the last note; "-" appended for a hyphen
    };
    const std::vector<Case> cases = {
        {"space", {"end", " "}, "end"},
        {"hyphen", {"end", "-"}, "end-"},
        {"tab", {"end", "TAB"}, "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        StartAt(N(5), 1);
        Run(c.script);
        const MVLyric* l = N(5)->SearchLyricVerse(1);
        EXPECT_EQ(Text(l) + (l && l->bHyphen ? "-" : ""), c.lyric);
        ASSERT_NE(Op(), nullptr);
        EXPECT_FALSE(Op()->IsEditing());
        EXPECT_FALSE(m_main.IMEControlHasFocus());
        // A false result means that the view did not use the key. Space is among them because it
        // was a lyric key until the box closed.
        for (unsigned key : {unsigned('3'), unsigned('S'), unsigned(' ')})
            EXPECT_FALSE(view->EvKeyDown(LKey(key))) << "key " << std::hex << key;
        // Read again after those keys, to show that none of them changed the stored syllable.
        EXPECT_EQ(Text(N(5)->SearchLyricVerse(1)) + (N(5)->SearchLyricVerse(1)->bHyphen ? "-" : ""), c.lyric);
    }
    // Back before the first note: the same.
    Fresh();
    // Closing the box at the other end, by going back from the first note, must free the keys in
    // the same way.
    StartAt(N(0), 1);
    Run({"a", "C<"});
    EXPECT_FALSE(view->EvKeyDown(LKey('3')));
}

} // namespace
