/*
 * Feeds key, character, mouse and composition events to a single-line edit and checks its text,
 * caret, selection, scrolling and the commands its parent receives. Most tests put the edit in a
 * bare test root and call its event handler directly; the last one sends events through a real
 * window and paint control. The root collects commands and invalidated areas for a whole test, so
 * the tests clear these lists before the step they measure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LCharsets.h"
#include "library/views/LViewEdit.h"
#include "library/views/LViewSurface.h"
#include "mac/controls/LCocoaPaintControlImpl.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "mac/windows/LClipboard.h"
#include "mac/windows/LKey.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;

// Returns a std::string because the converted characters belong to out, which is gone when the
// function returns.
std::string Utf8(const LStringLongTemplate<char16_t>& text)
{
    LStringLongTemplate<char> out;
    LCopyFromUnicode(out, text.GetString());
    return out.GetString();
}

// The coordinates are widened with their sign before the cast, so a negative one survives: -1
// becomes all ones and reads back as -1.
LViewEvent Point(uint32_t id, int x, int y)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

// Builds the value of a key that has no character: the code goes in the top byte and the modifiers
// are added below. Letter keys are written with their character instead, as in kLKeyCommand | 'V'.
unsigned Code(unsigned code, unsigned modifiers = 0)
{
    return LKeyValueOfCode(code) | modifiers;
}

// The clipboard needs the platform backend of the window fixture.
class LViewEditInputTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        // The window fixture comes up before the views and, in TearDown, goes down after them.
        LMacWindowFixture::SetUp();
        root = new LTestViewRoot();
        root->box = LTestBox(0, 0, 400, 100);
    }
    void TearDown() override
    {
        // The views are destroyed before the root object that holds them is deleted.
        root->ViewDestroy();
        delete root;
        LMacWindowFixture::TearDown();
    }
    // 200 x 24 at (10, 10).
    LViewEdit& Edit(const char* text = "", float width = 200)
    {
        // Id 7 is the one Notifications counts. A test that calls this repeatedly gets several
        // edits with the same id under one root, so it must clear the commands between them.
        LViewEdit& edit = root->AddNewChildView<LViewEdit>(7, LTestBox(10, 10, 10 + width, 34));
        edit.SetText(text);
        return edit;
    }
    // The answer is 1 when the edit took the key and 0 when it leaves it to the container.
    static int Key(LViewEdit& edit, unsigned key)
    {
        return edit.EventHandler(LViewEvent(kLViewEventKeyDown, key, 0));
    }
    // Sends one character event per byte, so the text must be ASCII. Only the last answer is
    // returned, and an empty text gives 0. The cast to uint8_t keeps a byte above 0x7f from being
    // sign-extended.
    static int Type(LViewEdit& edit, const char* text)
    {
        int answer = 0;
        for (const char* c = text; *c; ++c)
            answer = edit.EventHandler(LViewEvent(kLViewEventChar, uint64_t(uint8_t(*c)), 0));
        return answer;
    }
    size_t Notifications() const
    {
        size_t n = 0;
        // The comparison counts as 1 or 0, so n is the number of commands from edits with id 7.
        for (const auto& command : root->commands)
            n += command.first == 7;
        return n;
    }

    LTestViewRoot* root = nullptr;
};

TEST_F(LViewEditInputTest, TypedCharactersGoInAtTheCaretAndTellTheParent)
{
    LViewEdit& edit = Edit();
    edit.Message(0x0a000404, uint64_t("Name"), 0);
    // Taken while the edit is still empty and shows its default text.
    const Box placeholder = edit.GetInvalidationRectForDefaultText();
    root->invalidated.clear();
    EXPECT_EQ(Type(edit, "x"), 1);
    // The new character's area joined with the default text's.
    ASSERT_FALSE(root->invalidated.empty());
    // Both areas are needed: "Name" is longer than "x", and its tail would stay on the screen if
    // only the new character were repainted.
    EXPECT_EQ(root->invalidated[0], LViewEdit::JoinAreas(placeholder, edit.GetInvalidationRectFromIndexToEnd(0)));
    Type(edit, "yz");
    EXPECT_EQ(Utf8(edit.editText), "xyz");
    EXPECT_EQ(edit.caretIndex, 3u);
    EXPECT_EQ(Notifications(), 3u);
    // A selection is replaced.
    Key(edit, Code(kLKeyCodeLeft, kLKeyShift));
    Key(edit, Code(kLKeyCodeLeft, kLKeyShift));
    Type(edit, "Q");
    EXPECT_EQ(Utf8(edit.editText), "xQ");

    // Return and Tab are left to the container; control characters are
    // swallowed.
    root->commands.clear();
    // The answer 0 lets a dialog around the edit use Return and Tab itself.
    EXPECT_EQ(edit.EventHandler(LViewEvent(kLViewEventChar, 13, 0)), 0);
    EXPECT_EQ(edit.EventHandler(LViewEvent(kLViewEventChar, 9, 0)), 0);
    EXPECT_EQ(edit.EventHandler(LViewEvent(kLViewEventChar, 0x1b, 0)), 1);
    // A special key's value arriving as a character must not become text.
    EXPECT_EQ(edit.EventHandler(LViewEvent(kLViewEventChar, Code(kLKeyCodeLeft), 0)), 1);
    EXPECT_EQ(Utf8(edit.editText), "xQ");
    EXPECT_TRUE(root->commands.empty());
    // Delete as a character erases backwards.
    EXPECT_EQ(edit.EventHandler(LViewEvent(kLViewEventChar, 8, 0)), 1);
    EXPECT_EQ(Utf8(edit.editText), "x");
}

TEST_F(LViewEditInputTest, DigitsOnlyRefusesTypedLettersButNotPastedOnesAndReadOnlyRefusesEverything)
{
    LViewEdit& edit = Edit();
    edit.Message(0x1a000bd4, 1);
    // The refused "a" changes nothing and sends no command, so three characters give two
    // notifications.
    Type(edit, "4a2");
    EXPECT_EQ(Utf8(edit.editText), "42");
    EXPECT_EQ(Notifications(), 2u);
    LClipboardCopyText(u"b7");
    // Pasting is not filtered: "b7" goes in at caret 2 and moves it to 4.
    EXPECT_EQ(Key(edit, kLKeyCommand | 'V'), 1);
    EXPECT_EQ(Utf8(edit.editText), "42b7");
    EXPECT_EQ(edit.caretIndex, 4u);

    edit.Message(0x1a000bd3, 1);
    root->commands.clear();
    EXPECT_EQ(Type(edit, "9"), 1);
    // The refused keys are still answered with 1, so they do not travel on to the container.
    for (unsigned key : {kLKeyCommand | 'V', Code(kLKeyCodeDelete), Code(kLKeyCodeDelete, kLKeyCommand),
                         Code(kLKeyCodeForwardDelete), Code(kLKeyCodeForwardDelete, kLKeyCommand)})
        EXPECT_EQ(Key(edit, key), 1) << std::hex << key;
    EXPECT_EQ(edit.EventHandler(LViewEvent(kLViewEventChar, 8, 0)), 1);
    EXPECT_EQ(Utf8(edit.editText), "42b7");
    EXPECT_TRUE(root->commands.empty());
    // Moving and copying still work.
    Key(edit, kLKeyCommand | 'A');
    // The clipboard held "b7" until now, so finding "42b7" afterwards shows that copying really
    // ran.
    Key(edit, kLKeyCommand | 'C');
    LStringLongTemplate<char16_t> copied;
    EXPECT_TRUE(LClipboardPasteText(copied));
    EXPECT_EQ(Utf8(copied), "42b7");
}

TEST_F(LViewEditInputTest, ArrowsHomeAndEndMoveAndExtendTheCaret)
{
    LViewEdit& edit = Edit("abcdef");
    // Places the caret without selecting anything.
    edit.CursorMove(2, false, false);
    Key(edit, Code(kLKeyCodeRight, kLKeyShift));
    Key(edit, Code(kLKeyCodeRight, kLKeyShift));
    EXPECT_EQ(edit.selectionAnchor, 2u);
    EXPECT_EQ(edit.selectionEnd, 4u);
    EXPECT_TRUE(edit.caretShown);
    // Left collapses to the lower end.
    Key(edit, Code(kLKeyCodeLeft));
    EXPECT_EQ(edit.caretIndex, 2u);
    EXPECT_FALSE(edit.HasSelection());
    // Right moves on from the caret and drops the selection.
    Key(edit, Code(kLKeyCodeRight, kLKeyShift));
    Key(edit, Code(kLKeyCodeRight, kLKeyShift));
    Key(edit, Code(kLKeyCodeRight));
    EXPECT_EQ(edit.caretIndex, 5u);
    EXPECT_FALSE(edit.HasSelection());
    // The pair keeps its direction: the anchor stays at 5 and the end becomes 0, so the end may be
    // the smaller one.
    Key(edit, Code(kLKeyCodeHome, kLKeyShift));
    EXPECT_EQ(edit.selectionAnchor, 5u);
    EXPECT_EQ(edit.selectionEnd, 0u);
    Key(edit, Code(kLKeyCodeEnd));
    EXPECT_EQ(edit.caretIndex, 6u);
    EXPECT_FALSE(edit.HasSelection());
    Key(edit, Code(kLKeyCodeRight));
    EXPECT_EQ(edit.caretIndex, 6u);
    // At the end of the text the key is taken, but no empty selection appears.
    EXPECT_EQ(Key(edit, Code(kLKeyCodeRight, kLKeyShift)), 1);
    EXPECT_FALSE(edit.HasSelection());
    Key(edit, Code(kLKeyCodeHome));
    EXPECT_EQ(Key(edit, Code(kLKeyCodeLeft)), 1);
    EXPECT_EQ(edit.caretIndex, 0u);
    Key(edit, kLKeyCommand | 'A');
    EXPECT_EQ(edit.selectionAnchor, 0u);
    EXPECT_EQ(edit.selectionEnd, 6u);
    // Keys it does not know go to the control.
    EXPECT_EQ(Key(edit, Code(kLKeyCodeUp)), 0);
}

// A word deletion here also takes the gap beside the word: backwards from 7 in "abc def" leaves
// "abc", and forwards from 4 in "foo bar baz" takes "bar ". Skipping forward from 2 passes the
// space and stops at 4, while from 3, on the space itself, it goes on to the next space at 7. Tabs
// count as gaps like spaces.
TEST_F(LViewEditInputTest, WordsAreSkippedAndDeletedAtSpaces)
{
    struct Case {
        const char* text;
        uint32_t caret;
        unsigned key;
        const char* after;
        uint32_t caretAfter;
    };
    const unsigned wordBack = Code(kLKeyCodeDelete, kLKeyCommand);
    const unsigned wordDelete = Code(kLKeyCodeForwardDelete, kLKeyCommand);
    const unsigned skipForward = Code(kLKeyCodeRight, kLKeyCommand);
    const unsigned skipBack = Code(kLKeyCodeLeft, kLKeyCommand);
    const Case cases[] = {
        {"abc def", 7, wordBack, "abc", 3},
        {" def", 4, wordBack, "", 0},
        {"def", 3, wordBack, "", 0},
        {"abc def", 0, wordBack, "abc def", 0},
        {"foo bar baz", 2, skipForward, "foo bar baz", 4},
        {"foo bar baz", 3, skipForward, "foo bar baz", 7},
        {"foo bar baz", 9, skipForward, "foo bar baz", 11},
        {"foo bar baz", 11, skipBack, "foo bar baz", 8},
        {"foo bar baz", 8, skipBack, "foo bar baz", 4},
        {"foo bar baz", 2, skipBack, "foo bar baz", 0},
        {"foo bar baz", 4, wordDelete, "foo baz", 4},
        {"foo\t\tbar", 0, wordDelete, "bar", 0},
        {"abc", 1, Code(kLKeyCodeForwardDelete), "ac", 1},
        {"abc", 3, Code(kLKeyCodeForwardDelete), "abc", 3},
        {"abc", 0, Code(kLKeyCodeDelete), "abc", 0},
    };
    for (const Case& c : cases) {
        LViewEdit& edit = Edit(c.text);
        edit.CursorMove(c.caret, false, false);
        // Leaves only the commands of the key under test, as the root is shared by all cases.
        root->commands.clear();
        EXPECT_EQ(Key(edit, c.key), 1);
        EXPECT_EQ(Utf8(edit.editText), c.after) << c.text << " " << c.caret;
        EXPECT_EQ(edit.caretIndex, c.caretAfter) << c.text << " " << c.caret;
        // A deletion sends its command even when it finds nothing to remove, as with "abc" at
        // caret 0. Moving the caret sends none.
        const bool edits = c.key == wordBack || c.key == wordDelete || (c.key >> 24) == kLKeyCodeForwardDelete ||
                           (c.key >> 24) == kLKeyCodeDelete;
        EXPECT_EQ(Notifications(), edits ? 1u : 0u) << c.text << " " << c.caret;
    }
    // Skipping with Shift extends.
    LViewEdit& edit = Edit("foo bar");
    Key(edit, Code(kLKeyCodeRight, kLKeyCommand | kLKeyShift));
    EXPECT_EQ(edit.selectionAnchor, 0u);
    EXPECT_EQ(edit.selectionEnd, 4u);
    // A selection is what a word deletion removes.
    root->commands.clear();
    // The selection "foo " is removed and nothing beyond it, with one command for the whole.
    Key(edit, wordBack);
    EXPECT_EQ(Utf8(edit.editText), "bar");
    EXPECT_EQ(Notifications(), 1u);
}

TEST_F(LViewEditInputTest, TheMouseSelectsByDraggingAndWordsByDoubleClicking)
{
    LViewEdit& edit = Edit("one two three");
    // Events carry whole pixels, so the character's position is rounded to the nearest one.
    auto xOf = [&](uint32_t i) { return int(edit.MapCharacterIndexToViewPosX(i) + 0.5f); };
    EXPECT_EQ(edit.EventHandler(Point(kLViewEventLButtonDown, xOf(2), 5)), 1);
    EXPECT_TRUE(edit.pressed);
    EXPECT_EQ(edit.caretIndex, 2u);
    EXPECT_EQ(root->capturedChild, edit.handle);
    // The press fixed the anchor at 2; dragging moves only the other end.
    edit.EventHandler(Point(kLViewEventMouseMove, xOf(6), 5));
    EXPECT_EQ(root->keyboardFocus, edit.handle);
    EXPECT_EQ(edit.selectionAnchor, 2u);
    EXPECT_EQ(edit.selectionEnd, 6u);
    edit.EventHandler(Point(kLViewEventLButtonUp, xOf(6), 5));
    EXPECT_FALSE(edit.pressed);
    EXPECT_FALSE(root->captureFlag);
    // Moving without the button changes nothing.
    edit.EventHandler(Point(kLViewEventMouseMove, xOf(9), 5));
    EXPECT_EQ(edit.selectionEnd, 6u);

    // The double click is sent alone, without the press that normally precedes it, so the caret is
    // put inside the word first. Index 5 lies in "two", which covers 4 to 7.
    edit.CursorMove(5, false, false);
    edit.EventHandler(Point(kLViewEventDoubleClick, xOf(5), 5));
    EXPECT_EQ(edit.selectionAnchor, 4u);
    EXPECT_EQ(edit.selectionEnd, 7u);
    edit.CursorMove(10, false, false);
    edit.EventHandler(Point(kLViewEventDoubleClick, xOf(10), 5));
    EXPECT_EQ(edit.selectionAnchor, 8u);
    EXPECT_EQ(edit.selectionEnd, 13u);

    // Disabled: no caret from a press, but the release is told.
    bool enabled = false;
    edit.Message(kLViewMsgSetEnabled, uint64_t(enabled), sizeof(enabled));
    root->commands.clear();
    edit.EventHandler(Point(kLViewEventLButtonDown, xOf(1), 5));
    EXPECT_FALSE(edit.pressed);
    edit.EventHandler(Point(kLViewEventLButtonUp, xOf(1), 5));
    // The press was ignored, yet the release still sends its one command.
    EXPECT_EQ(Notifications(), 1u);
}

TEST_F(LViewEditInputTest, TypingPastTheRightEdgeScrollsTheCaretIntoView)
{
    LViewEdit& edit = Edit("", 100);
    Type(edit, "a rather long line of typed text");
    // Thirty-two characters do not fit in a width of 100, so the first ones move out of view on
    // the left.
    EXPECT_GT(edit.firstVisibleIndex, 0u);
    EXPECT_LE(edit.caretX, edit.box.right - edit.basePadding);
    EXPECT_EQ(edit.caretIndex, edit.GetLength());
    // Backing up to the start scrolls back.
    Key(edit, Code(kLKeyCodeHome));
    EXPECT_EQ(edit.firstVisibleIndex, 0u);
}

TEST_F(LViewEditInputTest, ACompositionIsShownAfterTheCaretAndDiscarded)
{
    LViewEdit& edit = Edit("ab");
    edit.CursorMove(2, false, false);
    root->invalidated.clear();
    // Each of these events appends one character to the composition, which is kept apart from
    // editText, so the text and the caret index stay as they were.
    EXPECT_EQ(edit.EventHandler(LViewEvent(0x981a, 'k', 0)), 1);
    EXPECT_EQ(edit.EventHandler(LViewEvent(0x981a, 'a', 0)), 1);
    EXPECT_EQ(Utf8(edit.compositionText), "ka");
    EXPECT_GT(edit.compositionEndX, edit.caretX);
    EXPECT_TRUE(edit.caretShown);
    ASSERT_FALSE(root->invalidated.empty());
    // The repainted area runs from the caret to one pixel past the composition's end.
    EXPECT_FLOAT_EQ(root->invalidated.back().left, edit.caretX);
    EXPECT_FLOAT_EQ(root->invalidated.back().right, edit.compositionEndX + 1);
    // The caret column follows the composition's end.
    EXPECT_EQ(edit.EventHandler(LViewEvent(0x9419, 0, 0)), 1);
    EXPECT_TRUE(edit.compositionText.IsEmpty());
    EXPECT_EQ(Utf8(edit.editText), "ab");
    edit.EventHandler(LViewEvent(0x981a, 'x', 0));
    // Losing the focus discards an unfinished composition as well.
    edit.Message(kLViewMsgFocusLost);
    EXPECT_TRUE(edit.compositionText.IsEmpty());
}

TEST_F(LViewEditInputTest, InAWindowAClickFocusesTheEditAndTypedKeysAndPastesReachIt)
{
    LRecordingWindow window;
    LViewSurface surface;
    window.CreateCocoaWindow(400, 300, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    PView* view = window.AddViewSurface(1, LPaintControlFlags{});
    // The host window and the control id are set before ViewInit, and the id must match the
    // control added above.
    surface.hostWindow = &window;
    surface.controlId = 1;
    surface.GetPaintAdapter().Init(window, 1);
    surface.ViewInit();
    // Makes the control 300 by 100, large enough to contain the edit's box.
    window.MoveControlPixels(1, 0, 0, 300, 100);
    LViewEdit& edit = surface.AddNewChildView<LViewEdit>(42, LTestBox(20, 20, 220, 44));
    auto mouse = [&](PEventType type, double x, double y) {
        // A mouse event carries window coordinates, so the point in the view is converted first.
        // Sending it through the window lets the window find the control by itself.
        const PPoint p = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(event.Get());
    };
    // Virtual key codes: H is 4, I is 34.
    auto key = [&](unsigned code, const char* text) {
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyDown, window.GetCocoaWindow(), code, 0, text, text, false));
        static_cast<LCocoaPaintControlImpl*>(view)->HandleKeyDown(event.Get());
    };
    // The point (40, 30) lies within the edit's box. The release follows so that no mouse capture
    // is left over for the typing.
    mouse(PEventType::LeftMouseDown, 40, 30);
    mouse(PEventType::LeftMouseUp, 40, 30);
    EXPECT_EQ(surface.keyboardFocus, edit.handle);
    EXPECT_TRUE(edit.caretShown);
    window.commands.clear();
    key(4, "h");
    key(34, "i");
    EXPECT_EQ(Utf8(edit.editText), "hi");
    // One command per typed character, under the edit's id 42.
    EXPECT_EQ(window.commands, (std::vector<int>{42, 42}));
    LClipboardCopyText(u" there");
    surface.GetPaintAdapter().EvKeyDown(LKey(kLKeyCommand | 'V'));
    EXPECT_EQ(Utf8(edit.editText), "hi there");
    // The surface goes first because it still points to the window.
    surface.ViewDestroy();
    window.DestroyCommon();
}

} // namespace
