/*
 * Exercises a multi-line edit through its events and messages: typing and undo, deletion, caret
 * movement, clipboard, mouse, scrolling and focus, and at the end the undo stack by itself.
 * Positions are byte offsets into UTF-8 text, so a caret step may cover several bytes. Undo steps
 * merge according to the wall clock, which the fixture sets by hand; tests advance it whenever two
 * edits must stay separate. The root gathers commands and invalidated areas, as the parent of the
 * edits.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/views/LUndoRedo.h"
#include "library/views/LViewEditMultiline.h"
#include "mac/windows/LClipboard.h"
#include "mac/windows/LKey.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;
using Edit = LViewEditMultiline;

unsigned Code(unsigned code, unsigned modifiers = 0)
{
    return LKeyValueOfCode(code) | modifiers;
}

// The fraction is cut off, so the tests aim a pixel or two inside a line or block instead of at
// its very edge.
LViewEvent Point(uint32_t id, float x, float y)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

// The clipboard needs the platform backend of the window fixture; the
// wall clock is set by hand for the merging of undo steps.
class LViewEditMultilineInputTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // The clock gets its time before it is installed, so nothing sees it unset.
        clock.SetWallTime(1000, 0);
        clockInstall = new PClockInstallation(clock);
        root = new LTestViewRoot();
        root->box = LTestBox(0, 0, 600, 400);
    }
    void TearDown() override
    {
        root->ViewDestroy();
        delete root;
        // The installation refers to the clock member, so it is ended here while the clock still
        // exists, after the views are gone.
        delete clockInstall;
        LMacWindowFixture::TearDown();
    }
    // Sets the text by message, just as Text reads it back, so both directions are covered by
    // every test. The edits have id 7, which Notifications counts.
    Edit& Make(const char* text = "", float width = 300, float height = 200)
    {
        Edit& edit = root->AddNewChildView<Edit>(7, LTestBox(10, 10, 10 + width, 10 + height));
        LStringLongTemplate<char> incoming(text);
        edit.Message(0x26000401, uint64_t(incoming.GetString()), 0);
        return edit;
    }
    static int Key(Edit& edit, unsigned key) { return edit.EventHandler(LViewEvent(kLViewEventKeyDown, key, 0)); }
    // Each character after the pause, in milliseconds, since the one before.
    void Type(Edit& edit, const char* text, int pauseMs = 0)
    {
        for (const char* c = text; *c; ++c) {
            clock.Advance(int64_t(pauseMs) * 1000);
            edit.EventHandler(LViewEvent(kLViewEventChar, uint64_t(uint8_t(*c)), 0));
        }
    }
    static std::string Text(Edit& edit)
    {
        LStringLongTemplate<char> out;
        // The address of the receiving string travels in the message, and 1 is the answer for a
        // text that was delivered.
        EXPECT_EQ(edit.Message(0x24000401, uint64_t(&out), 0), 1);
        return out.GetString();
    }
    size_t Notifications() const
    {
        size_t n = 0;
        for (const auto& command : root->commands)
            n += command.first == 7;
        return n;
    }

    PManualClock clock;
    PClockInstallation* clockInstall = nullptr;
    LTestViewRoot* root = nullptr;
};

TEST_F(LViewEditMultilineInputTest, QuickTypingUndoesAsOneStepAndSlowTypingLetterByLetter)
{
    Edit& edit = Make();
    // With 100 ms between them the three letters merge into one undo step, but each still sends
    // its own command.
    Type(edit, "abc", 100);
    EXPECT_EQ(Text(edit), "abc");
    EXPECT_EQ(edit.caretIndex, 3u);
    EXPECT_EQ(Notifications(), 3u);
    Key(edit, kLKeyCommand | 'Z');
    EXPECT_EQ(Text(edit), "");
    EXPECT_EQ(edit.caretIndex, 0u);
    Key(edit, kLKeyCommand | kLKeyShift | 'Z');
    EXPECT_EQ(Text(edit), "abc");
    EXPECT_EQ(edit.caretIndex, 3u);

    // A second's pause keeps the "d" out of the step that holds "abc".
    clock.Advance(1000000);
    Type(edit, "def", 1000);
    // With a second between the letters each is its own step, so only the "f" goes.
    Key(edit, kLKeyCommand | 'Z');
    EXPECT_EQ(Text(edit), "abcde");
    // Option+Delete undoes too.
    Key(edit, Code(kLKeyCodeDelete, kLKeyOption));
    EXPECT_EQ(Text(edit), "abcd");

    // A new edit after an undo drops what could have been redone.
    clock.Advance(1000000);
    Type(edit, "x");
    EXPECT_EQ(Text(edit), "abcdx");
    // Two steps had been undone, "f" and "e", but typing the "x" has dropped them, so this redo
    // finds nothing.
    Key(edit, kLKeyCommand | kLKeyShift | 'Z');
    EXPECT_EQ(Text(edit), "abcdx");
    EXPECT_EQ(edit.undoStack.undoneCount, 0u);
}

TEST_F(LViewEditMultilineInputTest, TypingOverASelectionIsOneStep)
{
    Edit& edit = Make("hello world");
    // The first call sets the caret and the second extends from it, which selects "world".
    edit.MoveCaret(6, false);
    edit.MoveCaret(11, true);
    clock.Advance(5000000);
    Type(edit, "W");
    EXPECT_EQ(Text(edit), "hello W");
    EXPECT_FALSE(edit.HasSelection());
    clock.Advance(5000000);
    // Typing the W removed "world" and inserted a letter, yet a single undo brings everything
    // back.
    Key(edit, kLKeyCommand | 'Z');
    EXPECT_EQ(Text(edit), "hello world");

    // Command+A selects everything; Delete takes it out.
    Key(edit, kLKeyCommand | 'A');
    EXPECT_EQ(edit.SelectionLower(), 0u);
    EXPECT_EQ(edit.SelectionUpper(), 11u);
    // Selecting everything leaves the caret at the end, not where it was.
    EXPECT_EQ(edit.caretIndex, 11u);
    Key(edit, Code(kLKeyCodeDelete));
    EXPECT_EQ(Text(edit), "");
}

// Command with a delete key removes one run of spaces or of letters, not a word with its gap: from
// 6 in "one   two" only the three spaces go, and from 6 in "one two" only "tw". The accented
// letter takes bytes 1 and 2, so deleting it from either side removes both. Delete between "\r\n"
// and "cd" takes just the line feed.
TEST_F(LViewEditMultilineInputTest, DeletingCharactersAndRuns)
{
    struct Case {
        const char* text;
        uint64_t caret;
        unsigned key;
        const char* after;
        uint64_t caretAfter;
    };
    const unsigned backspace = Code(kLKeyCodeDelete), forward = Code(kLKeyCodeForwardDelete);
    const Case cases[] = {
        {"one   two", 6, Code(kLKeyCodeDelete, kLKeyCommand), "onetwo", 3},
        {"one two", 6, Code(kLKeyCodeDelete, kLKeyCommand), "one o", 4},
        {"one two", 4, Code(kLKeyCodeForwardDelete, kLKeyCommand), "one ", 4},
        {"one two", 2, Code(kLKeyCodeForwardDelete, kLKeyCommand), "on two", 2},
        {"a\xc3\xa9z", 3, backspace, "az", 1},
        {"a\xc3\xa9z", 1, forward, "az", 1},
        {"ab", 0, backspace, "ab", 0},
        {"ab", 2, forward, "ab", 2},
        {"ab\r\ncd", 4, backspace, "ab\rcd", 3},
    };
    for (const Case& c : cases) {
        Edit& edit = Make(c.text);
        edit.MoveCaret(c.caret, false);
        clock.Advance(1000000);
        // Also 1 at the ends of the text, where nothing is removed.
        EXPECT_EQ(Key(edit, c.key), 1);
        EXPECT_EQ(Text(edit), c.after) << c.text << " at " << c.caret;
        EXPECT_EQ(edit.caretIndex, c.caretAfter) << c.text << " at " << c.caret;
        // Clears the root for the next case; edit must not be used after this.
        root->ViewDestroy();
    }
}

TEST_F(LViewEditMultilineInputTest, CaretMovesByCharacterWordLineAndPage)
{
    Edit& edit = Make("first line\nsecond line\nthird");
    // The lines start at 0, 11 and 23, and the text is 28 bytes long. The numbers below follow
    // from this.
    EXPECT_EQ(edit.lines.GetCount(), 3u);
    edit.MoveCaret(3, false);
    // There is no line above, so Up goes to the start of the text.
    Key(edit, Code(kLKeyCodeUp));
    EXPECT_EQ(edit.caretIndex, 0u);
    edit.MoveCaret(3, false);
    const float column = edit.caretRect.left;
    Key(edit, Code(kLKeyCodeDown));
    EXPECT_EQ(edit.caretIndex, edit.GetIndexAtPosition(edit.lines[1], column));
    // Column 3 of the second line is 11 + 3 = 14; letters differ in width, so one either way is
    // allowed.
    EXPECT_NEAR(edit.caretIndex, 14u, 1);
    // Uses the x position from before the first Down, not the one the caret reached in between.
    Key(edit, Code(kLKeyCodeDown));
    EXPECT_EQ(edit.caretIndex, edit.GetIndexAtPosition(edit.lines[2], column));
    // The column holds through a shorter line and back.
    edit.MoveCaret(20, false);
    // Offset 20 is column 9, but "third" has only five letters, so the caret stops at the end. Up
    // still returns to 20 because the wanted column is remembered.
    Key(edit, Code(kLKeyCodeDown));
    EXPECT_EQ(edit.caretIndex, edit.GetLength());
    Key(edit, Code(kLKeyCodeUp));
    EXPECT_EQ(edit.caretIndex, 20u);
    Key(edit, Code(kLKeyCodeDown));
    // On the last line another Down stays at the end of the text.
    Key(edit, Code(kLKeyCodeDown));
    EXPECT_EQ(edit.caretIndex, edit.GetLength());

    edit.MoveCaret(14, false);
    Key(edit, Code(kLKeyCodeHome));
    EXPECT_EQ(edit.caretIndex, 11u);
    // The line's break is at 22, and End stops in front of it.
    Key(edit, Code(kLKeyCodeEnd, kLKeyShift));
    EXPECT_EQ(edit.caretIndex, 22u);
    EXPECT_EQ(edit.SelectionLower(), 11u);
    // Left moves one back from the caret and drops the selection; it does not jump to the lower
    // end at 11.
    Key(edit, Code(kLKeyCodeLeft));
    EXPECT_EQ(edit.caretIndex, 21u);
    EXPECT_FALSE(edit.HasSelection());
    // Stops at the start of each run: from 21 to 18, where "line" begins, then to 17, the space
    // before it.
    Key(edit, Code(kLKeyCodeLeft, kLKeyCommand));
    EXPECT_EQ(edit.caretIndex, 18u);
    Key(edit, Code(kLKeyCodeLeft, kLKeyCommand));
    EXPECT_EQ(edit.caretIndex, 17u);
    Key(edit, Code(kLKeyCodeRight, kLKeyCommand | kLKeyShift));
    EXPECT_EQ(edit.caretIndex, 18u);
    EXPECT_EQ(edit.SelectionLower(), 17u);

    // A page step of two lines.
    const int step = int(edit.lines[1].box.top - edit.lines[0].box.top) * 2;
    edit.Message(0x0e000a47, uint64_t(step));
    edit.MoveCaret(2, false);
    const float x = edit.preferredX;
    Key(edit, Code(kLKeyCodePageDown));
    EXPECT_EQ(edit.caretIndex, edit.GetIndexAtPosition(edit.lines[2], x));
    Key(edit, Code(kLKeyCodePageUp));
    // Measured with the caret's own position after the move, as "third" may have shifted it
    // slightly.
    EXPECT_EQ(edit.caretIndex, edit.GetIndexAtPosition(edit.lines[0], edit.caretRect.left));
    EXPECT_LE(edit.caretIndex, 3u);

    // End stops before a carriage return and line feed pair.
    Edit& crlf = Make("ab\r\ncd");
    crlf.MoveCaret(0, false);
    Key(crlf, Code(kLKeyCodeEnd));
    EXPECT_EQ(crlf.caretIndex, 2u);
}

TEST_F(LViewEditMultilineInputTest, ReturnTabAndNonAsciiGoInAsUtf8)
{
    Edit& edit = Make();
    Type(edit, "a");
    Key(edit, Code(kLKeyCodeReturn));
    Key(edit, Code(kLKeyCodeTab));
    edit.EventHandler(LViewEvent(kLViewEventChar, 0xe9, 0));
    // The text is now 1 + 1 + 1 + 2 + 4 = 9 bytes. The first Left goes back over four bytes to 5,
    // the next over two to 3.
    edit.EventHandler(LViewEvent(kLViewEventChar, 0x1f600, 0));
    EXPECT_EQ(Text(edit), "a\n\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(edit.caretIndex, edit.GetLength());
    EXPECT_EQ(edit.lines.GetCount(), 2u);
    Key(edit, Code(kLKeyCodeLeft));
    EXPECT_EQ(edit.caretIndex, 5u);
    Key(edit, Code(kLKeyCodeLeft));
    EXPECT_EQ(edit.caretIndex, 3u);
    // Control characters, Delete's 0x7F and special keys are no text.
    const size_t before = Notifications();
    for (uint64_t c : {uint64_t(0x08), uint64_t(0x7f), uint64_t(0x7b000000)})
        edit.EventHandler(LViewEvent(kLViewEventChar, c, 0));
    EXPECT_EQ(Text(edit), "a\n\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(Notifications(), before);
}

TEST_F(LViewEditMultilineInputTest, ClipboardCutCopyAndPaste)
{
    Edit& edit = Make("copy this text");
    edit.MoveCaret(5, false);
    edit.MoveCaret(9, true);
    Key(edit, kLKeyCommand | 'C');
    LStringLongTemplate<char> copied;
    ASSERT_TRUE(LClipboardPasteText(copied));
    EXPECT_STREQ(copied.GetString(), "this");
    clock.Advance(1000000);
    // Both spaces around "this" remain, so the text is 10 bytes long and the next MoveCaret goes
    // to its end.
    Key(edit, kLKeyCommand | 'X');
    EXPECT_EQ(Text(edit), "copy  text");
    EXPECT_EQ(edit.caretIndex, 5u);
    edit.MoveCaret(10, false);
    clock.Advance(1000000);
    Key(edit, kLKeyCommand | 'V');
    EXPECT_EQ(Text(edit), "copy  textthis");
    EXPECT_EQ(edit.caretIndex, 14u);
    // Without a selection Copy and Cut leave the clipboard alone.
    LClipboardCopyText("kept");
    edit.Message(0x06000a42, 0, 0);
    edit.Message(0x06000a41, 0, 0);
    ASSERT_TRUE(LClipboardPasteText(copied));
    EXPECT_STREQ(copied.GetString(), "kept");
    EXPECT_EQ(Text(edit), "copy  textthis");
    clock.Advance(1000000);
    // Takes back the paste, so the Cut without a selection recorded no step of its own. The next
    // message redoes the paste.
    edit.Message(0x06000a44, 0, 0);
    EXPECT_EQ(Text(edit), "copy  text");
    edit.Message(0x06000a45, 0, 0);
    EXPECT_EQ(Text(edit), "copy  textthis");
}

TEST_F(LViewEditMultilineInputTest, MouseSetsExtendsAndSelectsWords)
{
    Edit& edit = Make("alpha beta\ngamma");
    const auto& first = edit.lines[0];
    const float y = first.box.top + 2;
    // Right of a line ending in a break: before the break.
    edit.EventHandler(Point(kLViewEventLButtonDown, 280, y));
    EXPECT_EQ(edit.caretIndex, 10u);
    EXPECT_TRUE(root->captureFlag);
    // One pixel inside the right edge of "gamma", so the caret lands at 15 or 16.
    const float x2 = edit.lines[1].blocks[0].box.right - 1;
    edit.EventHandler(Point(kLViewEventMouseMove, x2, edit.lines[1].box.top + 2));
    EXPECT_EQ(edit.SelectionLower(), 10u);
    EXPECT_GE(edit.caretIndex, 15u);
    edit.EventHandler(Point(kLViewEventLButtonUp, x2, edit.lines[1].box.top + 2));
    EXPECT_FALSE(root->captureFlag);
    // Not pressed: a move does nothing.
    const uint64_t caret = edit.caretIndex;
    edit.EventHandler(Point(kLViewEventMouseMove, 20, y));
    EXPECT_EQ(edit.caretIndex, caret);

    // The blocks of the first line are "alpha", the space and "beta", so block 2 is the word from
    // 6 to 10.
    edit.EventHandler(Point(kLViewEventDoubleClick, first.blocks[2].box.left + 2, y));
    EXPECT_EQ(edit.SelectionLower(), 6u);
    EXPECT_EQ(edit.SelectionUpper(), 10u);
}

TEST_F(LViewEditMultilineInputTest, MessagesAnswerAndTextReplacementKeepsTheHistory)
{
    Edit& edit = Make("one");
    Box content{};
    EXPECT_EQ(edit.Message(0x10000a46, uint64_t(&content), sizeof content), 1);
    EXPECT_EQ(content, edit.contentBox);
    // A size that does not match a Box, or a null address, is answered with 6 instead of 1.
    EXPECT_EQ(edit.Message(0x10000a46, uint64_t(&content), 8), 6);
    EXPECT_EQ(edit.Message(0x10000a46, 0, sizeof content), 6);
    for (uint32_t id : {0x18000105u, 0x18000106u, 0x18000107u}) {
        bool wants = false;
        EXPECT_EQ(edit.Message(id, uint64_t(&wants), sizeof wants), 1);
        EXPECT_TRUE(wants) << std::hex << id;
    }
    edit.MoveCaret(3, false);
    clock.Advance(1000000);
    // Records a step at offset 3, which no longer exists once the text has been replaced by "x".
    Type(edit, "!");
    LStringLongTemplate<char> replacement("x");
    edit.Message(0x26000401, uint64_t(replacement.GetString()), 0);
    EXPECT_EQ(Text(edit), "x");
    EXPECT_EQ(edit.caretIndex, 1u);
    // Setting the text by message neither adds a step nor clears the old one.
    EXPECT_EQ(edit.undoStack.GetCount(), 1u);
    // The old step still undoes at its own index: nothing of the new text
    // is lost beyond the byte it recorded.
    clock.Advance(1000000);
    Key(edit, kLKeyCommand | 'Z');
    EXPECT_EQ(Text(edit), "x");
    // A key handler given no key leaves the text alone.
    EXPECT_EQ(edit.EventHandleKeyboard(LViewEvent(kLViewEventMouseMove, 'A' | kLKeyCommand, 0)), 0);
    EXPECT_EQ(edit.EventHandleKeyChar(LViewEvent(kLViewEventMouseMove, 'q', 0)), 0);
    EXPECT_EQ(Text(edit), "x");
}

TEST_F(LViewEditMultilineInputTest, ClicksLandOnTheScrolledContentAndFocusChangesTheLook)
{
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "row\n";
    Edit& edit = Make(many.c_str(), 200, 100);
    ASSERT_TRUE(edit.verticalBarShown);
    // Going to the end scrolls the content up, which makes offsetY negative.
    edit.MoveCaret(edit.GetLength(), false);
    ASSERT_LT(edit.offsetY, 0);
    // The click's point is in the frame; the line under it is further down.
    const float lineHeight = edit.lines[1].box.top - edit.lines[0].box.top;
    // Adding the negative offset turns a position in the content into one in the frame.
    const float frameY = edit.lines[38].box.top + 2 + float(edit.offsetY);
    ASSERT_GT(frameY, 0);
    edit.EventHandler(Point(kLViewEventLButtonDown, 17, frameY));
    EXPECT_EQ(edit.caretIndex, 152u);
    edit.EventHandler(Point(kLViewEventLButtonUp, 20, frameY));
    EXPECT_GT(lineHeight, 0);

    edit.MoveCaret(0, false);
    edit.MoveCaret(3, true);
    edit.Message(kLViewMsgFocusLost, 0, 0);
    EXPECT_FALSE(edit.caretShown);
    // Colour channels hold the 8-bit value in their upper byte: 143 becomes 36608.
    EXPECT_EQ(edit.selectionColour.red, 143 << 8);
    // Losing the focus hides the caret and recolours the selection but does not drop it.
    EXPECT_EQ(edit.SelectionUpper(), 3u);
    edit.Message(kLViewMsgFocusGained, 0, 0);
    EXPECT_TRUE(edit.caretShown);
    EXPECT_EQ(edit.selectionColour.blue, 255 << 8);

    // The default text only repaints while there is no text.
    Edit& empty = Make("");
    // Drops the areas from creating the edit, so what follows comes from the hint alone.
    root->invalidated.clear();
    const char hint[] = "Type here";
    empty.Message(0x0a000404, uint64_t(hint), sizeof hint);
    EXPECT_STREQ(empty.defaultText.GetString(), "Type here");
    EXPECT_FALSE(root->invalidated.empty());
}

TEST(LUndoRedoStackTest, GroupsUndoNewestFirstAndRedoOldestFirst)
{
    std::string log;
    // Writes u or r and its own name into the shared log, so the string shows the order of the
    // calls. It keeps a reference, so log is declared before the stack and outlives it.
    struct Item : LUndoRedoItem {
        Item(std::string& log, char name) : log(log), name(name) {}
        void Undo() override { log += std::string("u") + name; }
        void Redo() override { log += std::string("r") + name; }
        void GetName(char* buffer) const override { buffer[0] = name, buffer[1] = 0; }
        std::string& log;
        char name;
    };
    LUndoRedoStack stack;
    auto* g1 = new LUndoRedoGroup();
    g1->AddItem(new Item(log, 'a'));
    g1->AddItem(new Item(log, 'b'));
    stack.AddItem(g1);
    auto* g2 = new LUndoRedoGroup();
    g2->AddItem(new Item(log, 'c'));
    stack.AddItem(g2);
    stack.Undo();
    stack.Undo();
    // Only two groups exist, so the third call does nothing and undoneCount stays at 2.
    stack.Undo();
    EXPECT_EQ(log, "ucubua");
    EXPECT_EQ(stack.undoneCount, 2u);
    log.clear();
    // Redoes the group undone last, g1, with its items in the order they were added.
    stack.Redo();
    EXPECT_EQ(log, "rarb");
    // Drops the group that is still undone, g2, so only g1 is left and g2 must not be used any
    // more.
    stack._AddItem();
    EXPECT_EQ(stack.GetCount(), 1u);
    EXPECT_EQ(stack.undoneCount, 0u);
    stack.Redo();
    EXPECT_EQ(log, "rarb");
    char name[LUndoRedoGroup::kNameBytes];
    // g1 was given no name, so the buffer comes back as an empty string.
    g1->GetName(name);
    EXPECT_STREQ(name, "");
}

} // namespace
