/*
 * Exercises the tree view in one process, with mouse and key events built by hand and sent
 * straight to the window, so results can be checked at once without waiting. Every test calls Open
 * first, which creates the window and tree and fills the fixture's view and manager pointers, and
 * calls DestroyCommon last. Changes go in through the window's TV functions or the manager, and
 * are read back from the nodes, the row models, the recorded commands or drawn pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"
#include "mac/controls/LTreeView.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kTree = 60;
constexpr int kOther = 61;
constexpr int kSelChange = 601;
constexpr int kCheckChange = 602;
constexpr int kRightClick = 603;
constexpr unsigned kReturn = 36;
constexpr unsigned kEscape = 53;

// Records finished label edits; can rename the item as the parts dialog does.
class EditRecorder : public LTreeViewLabelEditHandler {
public:
    // Copies the text into a string, so the record outlives the pointer. Renaming happens only
    // with both rename and window set; by default the item keeps its old text, which lets a test
    // tell reporting from renaming.
    void EvTVLabelEditFinish(int id, PTreeNode* item, const char* text) override
    {
        ids.push_back(id);
        items.push_back(item);
        texts.push_back(text);
        if (rename && window)
            window->TVSetText(id, item, text);
    }
    std::vector<int> ids;
    std::vector<PTreeNode*> items;
    std::vector<std::string> texts;
    bool rename = false;
    LMacWindow* window = nullptr;
};

class LTreeViewTest : public LMacWindowFixture {
protected:
    // Called once at the start of a test. The tree must be added and given its manager by TVInit
    // before the manager can be fetched. The ASSERTs leave only this function when they fail, not
    // the calling test.
    void Open(LRecordingWindow& window, uint32_t flags = 0)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        Drain();
        LTreeFlags f;
        f.nFlags = flags;
        window.AddTreeView(kTree, f);
        window.TVInit(kTree);
        window.MoveControlPixels(kTree, 10, 10, 300, 200);
        // The selection command is set up for all tests, so those that compare the whole command
        // list also notice a selection change they did not expect.
        window.HandleTVSelChange(kTree, kSelChange);
        view = window.ScrollableControlGetImplById<LCocoaTreeViewImpl>(kTree);
        ASSERT_NE(view, nullptr);
        manager = view->GetManager();
        ASSERT_NE(manager, nullptr);
        // Commands sent during set-up are dropped, so a test starts from an empty list.
        window.commands.clear();
    }
    std::string Text(LMacWindow& window, PTreeNode* item, int id = kTree)
    {
        // 260 bytes hold the longest text an item keeps, 259 bytes, and the closing null.
        char buffer[260];
        return window.TVGetText(id, item, buffer);
    }
    std::vector<std::string> Children(LMacWindow& window, PTreeNode* parent)
    {
        std::vector<std::string> texts;
        // Walks the siblings as the public functions answer them, so a broken order or a lost link
        // shows up as a different list.
        for (PTreeNode* c = window.TVGetFirstChild(kTree, parent); c; c = window.TVGetNextChild(kTree, c))
            texts.push_back(Text(window, c));
        return texts;
    }
    void Mouse(LMacWindow& window, PView* target, PPoint local, PEventType type, int clicks = 1)
    {
        // The point is given in the target's own coordinates and converted to the window's. The
        // event goes to the window and not to the target, so the window must find the right view
        // itself.
        PWindow* w = window.GetCocoaWindow();
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(
            new PMouseEvent(type, w, target->ConvertPointToView(local, nullptr), 0, clicks));
        w->SendMouseEvent(event.Get());
    }
    void Click(LMacWindow& window, PView* target, PPoint local)
    {
        Mouse(window, target, local, PEventType::LeftMouseDown);
        Mouse(window, target, local, PEventType::LeftMouseUp);
    }
    // A press on the row's label.
    void ClickRow(LMacWindow& window, long row)
    {
        // Takes the height from the row's present rectangle, so it follows rows that moved. The
        // row must be visible; 150 points across lies right of the check box and the start of the
        // label.
        const PRect r = view->RectOfRow(row);
        Click(window, view, PPointMake(150, r.origin.y + 5));
    }
    bool Key(LMacWindow& window, unsigned code, const char* chars)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, code, 0, chars, chars, false));
        // Offers the key as a shortcut first and as an ordinary key press only if nobody took it.
        // The answer is true when either of the two used it.
        return w->PerformKeyEquivalent(event.Get()) || w->KeyDown(event.Get());
    }
    void Type(LMacWindow& window, const char* text)
    {
        for (const char* p = text; *p; ++p) {
            // Sends one key press per byte with key code 0, so only the characters count. That is
            // enough for plain ASCII; a longer UTF-8 character would be torn into several presses.
            const char one[2] = {*p, 0};
            Key(window, 0, one);
        }
    }
    size_t Count(const std::vector<int>& commands, int command)
    {
        size_t n = 0;
        for (int c : commands)
            n += c == command;
        return n;
    }

    LCocoaTreeViewImpl* view = nullptr;
    LCocoaTreeViewManager* manager = nullptr;
};

// A solid 16 x 16 image of one premultiplied colour.
PImage* SolidImage(uint32_t argb)
{
    std::vector<uint32_t> pixels(16 * 16, argb);
    // The last argument is the length of a row in bytes, 16 pixels of 4 bytes. The caller owns the
    // image and must give it back with PImageRelease.
    return PImageCreateWithPixels(16, 16, pixels.data(), 16 * 4);
}

} // namespace

TEST_F(LTreeViewTest, ItemsKeepTheirInsertionOrderAndTheTreeAnswersItsShape)
{
    LRecordingWindow window;
    Open(window);
    // An empty tree answers null for its root, which is the same answer as for an id without a
    // tree.
    EXPECT_EQ(window.TVGetRoot(kTree), nullptr);
    PTreeNode* strings = window.TVAddItemLast(kTree, "Strings", -1, 1, nullptr);
    PTreeNode* b = window.TVAddItemLast(kTree, "B", -1, 0, strings);
    PTreeNode* a = window.TVAddItemLast(kTree, "A", -1, 0, strings);
    PTreeNode* c = window.TVAddItemFirst(kTree, "C", -1, 0, strings);
    // Never sorted by text, and the sorted form leaves the item last too.
    EXPECT_EQ(Children(window, strings), (std::vector<std::string>{"C", "B", "A"}));
    window.TVAddItemSorted(kTree, "0 first by text", -1, 0, strings);
    EXPECT_EQ(Children(window, strings), (std::vector<std::string>{"C", "B", "A", "0 first by text"}));

    // After a middle sibling: right after it; after the last child, or a
    // node of another parent: appended.
    PTreeNode* winds = window.TVAddItemLast(kTree, "Winds", -1, 0, nullptr);
    PTreeNode* flute = window.TVAddItemLast(kTree, "Flute", -1, 0, winds);
    manager->AddItem("after C", strings, c, -1, 0);
    // The last child at this moment is "0 first by text", so the new item lands behind it.
    manager->AddItem("after last", strings, strings->GetChildAt(strings->GetChildCount() - 1), -1, 0);
    manager->AddItem("after a stranger", strings, flute, -1, 0);
    EXPECT_EQ(Children(window, strings), (std::vector<std::string>{"C", "after C", "B", "A", "0 first by text",
                                                                   "after last", "after a stranger"}));

    EXPECT_EQ(window.TVGetRoot(kTree), strings);
    EXPECT_EQ(window.TVGetFirstChild(kTree, nullptr), strings);
    EXPECT_EQ(window.TVGetChild(kTree, nullptr), strings);
    EXPECT_EQ(window.TVGetNextChild(kTree, strings), winds);
    EXPECT_EQ(window.TVGetNextChild(kTree, winds), nullptr);
    EXPECT_EQ(window.TVGetParent(kTree, strings), nullptr);
    EXPECT_EQ(window.TVGetParent(kTree, a), strings);
    EXPECT_TRUE(window.TVHasChildren(kTree, strings));
    EXPECT_FALSE(window.TVHasChildren(kTree, a));
    EXPECT_EQ(manager->PreviousSiblingOfItem(c), nullptr);
    EXPECT_EQ(manager->PreviousSiblingOfItem(a), b);
    EXPECT_EQ(manager->NextSiblingOfItem(nullptr), nullptr);
    EXPECT_EQ(window.TVGetUserData(kTree, strings), 1u);

    // Adding opened the parents; collapsed, the descendants still count.
    EXPECT_TRUE(LCocoaOutlineViewManager::RowModelOf(strings)->IsExpanded());
    // Strings has seven children by now and Winds has one, so the count is 1 + 7 + 1 + 1 = 10
    // while only the two top rows can be seen.
    manager->CollapseItem(strings);
    manager->CollapseItem(winds);
    EXPECT_EQ(view->GetNumberOfRows(), 2);
    EXPECT_EQ(window.TVGetCount(kTree), 10);
    window.TVExpand(kTree, winds);
    // Opening Winds alone gives the rows Strings 0, Winds 1 and Flute 2, which is where the index
    // 2 below comes from.
    EXPECT_EQ(view->GetNumberOfRows(), 3);
    EXPECT_EQ(manager->GetItemIndex(flute), 2);
    EXPECT_EQ(manager->GetItem(2), flute);
    EXPECT_EQ(manager->GetItem(-1), nullptr);

    // Deleting: null answers false; the item and its children go.
    EXPECT_FALSE(window.TVDeleteItem(kTree, nullptr));
    EXPECT_TRUE(window.TVDeleteItem(kTree, winds));
    // Winds and Flute are gone, so 10 becomes 8, and Strings has no next sibling left.
    EXPECT_EQ(window.TVGetCount(kTree), 8);
    EXPECT_EQ(window.TVGetNextChild(kTree, strings), nullptr);
    // The first top-level item was opened by the deletion.
    EXPECT_TRUE(LCocoaOutlineViewManager::RowModelOf(strings)->IsExpanded());
    window.TVClear(kTree);
    EXPECT_EQ(window.TVGetCount(kTree), 0);
    EXPECT_EQ(window.TVGetRoot(kTree), nullptr);
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, TheColumnWidensForDeepItemsAddedLast)
{
    LRecordingWindow window;
    Open(window);
    PTableColumn* column = view->GetColumnAt(0);
    ASSERT_NE(column, nullptr);
    EXPECT_STREQ(column->GetIdentifier(), "TVCOLUMN");
    EXPECT_EQ(view->GetColumnCount(), 1);
    EXPECT_EQ(view->GetHeaderView(), nullptr);
    EXPECT_EQ(column->GetMinWidth(), 200);
    PTreeNode* top = window.TVAddItemLast(kTree, "Top", -1, 0, nullptr);
    // Items added first leave the minimum width at 200 even on the third level. The same depth
    // added last raises it to 232, so the two ways of adding must not be taken as equal here.
    PTreeNode* second = window.TVAddItemFirst(kTree, "Second", -1, 0, top);
    window.TVAddItemFirst(kTree, "Third first", -1, 0, second);
    EXPECT_EQ(column->GetMinWidth(), 200);
    window.TVAddItemLast(kTree, "Third last", -1, 0, second);
    EXPECT_EQ(column->GetMinWidth(), 232);
    // The column fills the visible width and never falls below its minimum.
    EXPECT_GE(column->GetWidth(), 232);
    // The tree grows from 300 to 380 wide, and the column has to follow past its old width.
    window.MoveControlPixels(kTree, 10, 10, 380, 200);
    EXPECT_GT(column->GetWidth(), 300);
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, TextsAndDataRefuseWhatIsNoItemOfTheTree)
{
    LRecordingWindow window;
    Open(window);
    LTreeFlags flags;
    // The second tree gets a view but no TVInit yet, so for now its id has no manager and adding
    // to it answers null.
    window.AddTreeView(kOther, flags);
    PTreeNode* item = window.TVAddItemLast(kTree, "Violin", -1, 7, nullptr);

    const std::string longText(300, 'x');
    window.TVSetText(kTree, item, longText.c_str());
    // An item keeps at most 259 bytes, so 300 are cut to 259.
    EXPECT_EQ(Text(window, item), std::string(259, 'x'));
    // A cut never splits a character: 258 bytes and a two-byte one.
    const std::string accented = std::string(258, 'y') + "\xC3\xA9" + "z";
    window.TVSetText(kTree, item, accented.c_str());
    // The accented character would need bytes 259 and 260. It does not fit whole, so it goes
    // altogether and 258 bytes remain; the "z" behind it must not slip into the free place.
    EXPECT_EQ(Text(window, item), std::string(258, 'y'));
    window.TVSetText(kTree, item, "Viola");
    EXPECT_EQ(Text(window, item), "Viola");
    window.TVSetUserData(kTree, item, 42);
    EXPECT_EQ(window.TVGetUserData(kTree, item), 42u);

    // Null handles, an id without a manager, a handle of another tree.
    EXPECT_EQ(Text(window, nullptr), "");
    EXPECT_EQ(window.TVGetUserData(kTree, nullptr), 0u);
    window.TVSetUserData(kTree, nullptr, 5);
    EXPECT_EQ(window.TVAddItemLast(kOther, "nowhere", -1, 0, nullptr), nullptr);
    EXPECT_EQ(window.TVGetCount(kOther), 0);
    EXPECT_EQ(Text(window, item, kOther), "");
    EXPECT_EQ(window.TVGetRoot(999), nullptr);
    window.TVInit(kOther);
    // From here the other tree is a working one, so foreign is a live node with the value 3. The
    // first tree must still refuse it as a parent, answer 0 for its data and not delete it.
    PTreeNode* foreign = window.TVAddItemLast(kOther, "Foreign", -1, 3, nullptr);
    EXPECT_EQ(window.TVAddItemLast(kTree, "under a stranger", -1, 0, foreign), nullptr);
    EXPECT_EQ(window.TVGetUserData(kTree, foreign), 0u);
    EXPECT_FALSE(window.TVDeleteItem(kTree, foreign));
    EXPECT_EQ(window.TVGetCount(kOther), 1);
    EXPECT_EQ(window.TVGetCount(kTree), 1);

    // After TVDestroy the view asks for no rows and the operations rest.
    window.TVDestroy(kTree);
    // The view outlives its manager, so it is asked again here. The fixture's own manager pointer
    // is not updated by TVDestroy and must not be used after it.
    EXPECT_EQ(view->GetManager(), nullptr);
    EXPECT_EQ(view->GetDataSource(), nullptr);
    EXPECT_EQ(view->GetNumberOfRows(), 0);
    EXPECT_EQ(window.TVGetRoot(kTree), nullptr);
    EXPECT_EQ(window.TVGetCount(kTree), 0);
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, ImagesFollowTheListAndTheSelectedState)
{
    LRecordingWindow window;
    Open(window);
    PImage* red = SolidImage(0xFFFF0000);
    PImage* blue = SolidImage(0xFF0000FF);
    PImage* list[] = {red, blue};
    manager->SetImageList(list, 2);
    PTreeNode* first = window.TVAddItemLast(kTree, "First", 0, 0, nullptr);
    // Index 5 lies beyond the list of two. The item then has no image, yet ImageForItem answers 0
    // just as for a real index 0, so the null image is what tells the two cases apart.
    PTreeNode* second = window.TVAddItemLast(kTree, "Second", 5, 0, nullptr);
    EXPECT_EQ(manager->ImageForItem(first), 0);
    EXPECT_EQ(manager->ImageForItem(second), 0);
    EXPECT_EQ(LCocoaTreeViewManager::TreeRowOf(second)->GetItem()->GetImage(), nullptr);
    manager->SetSelectedImage(1, first);
    manager->SetImage(1, second);
    // An index outside the list changes nothing: the image set just before, 1, stays.
    manager->SetImage(9, second);
    EXPECT_EQ(manager->ImageForItem(second), 1);

    // The image of row 0 sits 10 points into its cell.
    auto imageColour = [&](long row) {
        const PRect cell = view->FrameOfCellAtColumn(0, row);
        // 18 is the 10 points before the image plus half of its 16, so the sample falls in the
        // middle of the image, away from its edges.
        const PPoint p =
            view->ConvertPointToView(PPointMake(cell.origin.x + 18, cell.origin.y + 8), window.GetRootView());
        // The content is drawn afresh on each call, so the colour shows the present selection. The
        // mask drops the alpha byte, leaving 0xFF0000 for red.
        PGC* gc = DrawContent(window);
        const uint32_t pixel = PGCBitmapContextGetPixel(gc, int(p.x), int(p.y));
        PGCRelease(gc);
        return pixel & 0xFFFFFF;
    };
    EXPECT_EQ(imageColour(0), 0xFF0000u);
    window.TVSelectItem(kTree, first);
    EXPECT_EQ(imageColour(0), 0x0000FFu);
    EXPECT_EQ(manager->GetSelectedIndexes().GetCount(), 1u);
    // Selecting another item shows the first one's normal image again.
    window.TVSelectItem(kTree, second);
    EXPECT_EQ(imageColour(0), 0xFF0000u);
    EXPECT_EQ(manager->GetSelectedIndexes()[0], 1);
    window.DestroyCommon();
    // The list was handed to the manager as bare pointers, so the images are given back only after
    // the window with its tree is torn down.
    PImageRelease(red);
    PImageRelease(blue);
}

TEST_F(LTreeViewTest, SelectingOpensTheAncestorsAndReportsOnce)
{
    LRecordingWindow window;
    Open(window);
    PTreeNode* score = window.TVAddItemLast(kTree, "Score", -1, 0, nullptr);
    PTreeNode* piano = window.TVAddItemLast(kTree, "Piano", -1, 0, score);
    PTreeNode* left = window.TVAddItemLast(kTree, "Left hand", -1, 0, piano);
    // Both levels are closed, so the item to be selected has no row at first. Selecting it must
    // open Score and Piano, which puts it in row 2 behind them.
    manager->CollapseItem(piano);
    manager->CollapseItem(score);
    window.commands.clear();

    window.TVSelectItem(kTree, left);
    EXPECT_EQ(window.TVGetSel(kTree), left);
    EXPECT_EQ(view->FirstSelectedRow(), 2);
    EXPECT_TRUE(LCocoaOutlineViewManager::RowModelOf(score)->IsExpanded());
    EXPECT_TRUE(LCocoaOutlineViewManager::RowModelOf(piano)->IsExpanded());
    // Opening two ancestors moves the rows about, but the window hears of one selection change,
    // not one for every step.
    EXPECT_EQ(Count(window.commands, kSelChange), 1u);
    window.TVSelectItem(kTree, score);
    EXPECT_EQ(Count(window.commands, kSelChange), 2u);
    EXPECT_EQ(window.TVGetSel(kTree), score);

    // Adding keeps the selection and sends nothing for it.
    window.TVAddItemFirst(kTree, "Right hand", -1, 0, piano);
    EXPECT_EQ(window.TVGetSel(kTree), score);
    EXPECT_EQ(Count(window.commands, kSelChange), 2u);

    // The item rectangle in backing pixels, turned upside down.
    const PRect r = manager->GetItemRect(piano);
    // The origin is the negated lower edge of the row: one that starts at 20 and is 20 high would
    // answer -40. The height stays positive.
    EXPECT_EQ(r.origin.y, -(view->RectOfRow(1).origin.y + view->RectOfRow(1).size.height));
    EXPECT_EQ(r.size.height, view->RectOfRow(1).size.height);
    EXPECT_EQ(manager->GetItemRect(nullptr).size.width, 0);

    // Null clears the selection, and that is reported as a change like any other.
    window.TVSelectItem(kTree, nullptr);
    EXPECT_EQ(window.TVGetSel(kTree), nullptr);
    EXPECT_EQ(Count(window.commands, kSelChange), 3u);
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, CheckBoxesStandBeforeTheItemsAndReportClicks)
{
    LRecordingWindow window;
    Open(window, kLTreeFlagCheckBoxes);
    manager->SetCheckStateChangeCommand(kCheckChange);
    PTreeNode* flute = window.TVAddItemLast(kTree, "Flute", -1, 0, nullptr);
    PTreeNode* oboe = window.TVAddItemLast(kTree, "Oboe", -1, 0, nullptr);
    LCocoaTreeViewRowModel* oboeRow = LCocoaTreeViewManager::TreeRowOf(oboe);
    ASSERT_NE(manager->CheckButtonOfRow(0, false), nullptr);
    LCocoaTreeViewCheckButton* box = manager->CheckButtonOfRow(1, false);
    ASSERT_NE(box, nullptr);
    // The button points to the row model and not to a row number, which would go stale when rows
    // are added or removed.
    EXPECT_EQ(box->GetRow(), oboeRow);
    EXPECT_EQ(box->GetFrame().origin.x, view->FrameOfCellAtColumn(0, 1).origin.x);
    EXPECT_EQ(box->GetFrame().size.width, 14);

    // A click on the box: the model follows and the command goes once.
    window.commands.clear();
    // The point is in the box's own coordinates. The window has to find the box in front of the
    // tree; if the tree took the press, the row would be selected and the check for no selection
    // below would fail.
    Click(window, box, PPointMake(7, 8));
    EXPECT_TRUE(oboeRow->GetCheckboxState());
    EXPECT_TRUE(manager->IsRowChecked(1));
    EXPECT_EQ(window.commands, (std::vector<int>{kCheckChange}));
    EXPECT_EQ(window.TVGetSel(kTree), nullptr);

    // From the program: the box changes, the model does not.
    manager->ChangeCheckState(0, true);
    EXPECT_TRUE(manager->IsRowChecked(0));
    // Code that reads GetCheckboxState after ChangeCheckState still sees the old value.
    // IsRowChecked tells the state of the box, and answers false for rows that do not exist, such
    // as -1 and 7.
    EXPECT_FALSE(LCocoaTreeViewManager::TreeRowOf(flute)->GetCheckboxState());
    EXPECT_FALSE(manager->IsRowChecked(-1));
    EXPECT_FALSE(manager->IsRowChecked(7));

    // The box is drawn at the cell's left and the text moved 20 points.
    PGC* gc = DrawContent(window);
    const PRect cell = view->FrameOfCellAtColumn(0, 0);
    int boxInk = 0, textBefore = 0;
    for (int y = int(cell.origin.y); y < int(cell.origin.y + cell.size.height); ++y)
        for (int x = 0; x < 22; ++x) {
            const PPoint p = view->ConvertPointToView(PPointMake(cell.origin.x + x, y), window.GetRootView());
            const uint32_t pixel = PGCBitmapContextGetPixel(gc, int(p.x), int(p.y));
            // Only the green byte is looked at; below 0xC0 counts as ink. Columns 0 to 13 belong
            // to the box and 15 to 20 to the gap before the text, while 14 and 21 lie on the
            // borders and are left out.
            const bool dark = ((pixel >> 8) & 0xFF) < 0xC0;
            if (x < 14)
                boxInk += dark;
            else if (x >= 15 && x < 21)
                textBefore += dark;
        }
    PGCRelease(gc);
    EXPECT_GT(boxInk, 10);
    EXPECT_EQ(textBefore, 0);

    // A hidden box; a deleted item takes its box away.
    oboeRow->SetShowCheckBox(false);
    // The flag is set on the model alone, and reloading brings the button in line with it.
    view->ReloadData();
    EXPECT_TRUE(box->IsHidden());
    PRef<PView> hold;
    // Deleting the item lets go of its box. This reference keeps the box alive, so that it can
    // still be asked for its superview.
    hold.Set(box);
    EXPECT_TRUE(window.TVDeleteItem(kTree, oboe));
    EXPECT_EQ(box->GetSuperview(), nullptr);
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, WithoutTheFlagNoBoxIsShown)
{
    LRecordingWindow window;
    Open(window);
    window.TVAddItemLast(kTree, "Flute", -1, 0, nullptr);
    EXPECT_EQ(manager->CheckButtonOfRow(0, true), nullptr);
    // Without boxes the call has nothing to change, and the row goes on answering unchecked.
    manager->ChangeCheckState(0, true);
    EXPECT_FALSE(manager->IsRowChecked(0));
    for (PView* sub : view->GetSubviews())
        EXPECT_EQ(dynamic_cast<LCocoaTreeViewCheckButton*>(sub), nullptr);
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, LabelEditsReachTheHandlerWhichDecidesTheText)
{
    LRecordingWindow window;
    Open(window, kLTreeFlagEditLabels);
    EditRecorder handler;
    handler.TVLabelEditInit(window, kTree);
    // The manager keeps the handler's address, so the handler must live as long as the tree can
    // report an edit. DestroyCommon runs before it goes out of scope.
    EXPECT_EQ(manager->GetEditHandler(), &handler);
    PTreeNode* violin = window.TVAddItemLast(kTree, "Violin", -1, 0, nullptr);
    PTreeNode* viola = window.TVAddItemLast(kTree, "Viola", -1, 0, nullptr);

    // The first click selects; a click on the selected label edits it.
    ClickRow(window, 0);
    EXPECT_EQ(window.TVGetSel(kTree), violin);
    EXPECT_EQ(manager->GetLabelField(), nullptr);
    ClickRow(window, 0);
    LCocoaTreeViewLabelField* field = manager->GetLabelField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsBeingEdited());
    EXPECT_EQ(field->GetNode(), violin);
    EXPECT_STREQ(field->GetText(), "Violin");
    // The typed text replaces the old label, giving "Cello" and not "ViolinCello".
    Type(window, "Cello");
    Key(window, kReturn, "\r");
    EXPECT_FALSE(field->IsBeingEdited());
    EXPECT_TRUE(field->IsHidden());
    ASSERT_EQ(handler.texts, (std::vector<std::string>{"Cello"}));
    EXPECT_EQ(handler.ids, (std::vector<int>{kTree}));
    EXPECT_EQ(handler.items, (std::vector<PTreeNode*>{violin}));
    // The item keeps its text until the handler sets it.
    EXPECT_EQ(Text(window, violin), "Violin");

    handler.rename = true;
    handler.window = &window;
    // The row is still selected after the finished edit, so a single click opens the next one.
    ClickRow(window, 0);
    Type(window, "Cello");
    // A click on another row ends the edit first.
    ClickRow(window, 1);
    // The press on row 1 must finish the edit while it still belongs to violin. The handler then
    // renames the right item, and viola is selected afterwards.
    EXPECT_EQ(handler.texts.size(), 2u);
    EXPECT_EQ(Text(window, violin), "Cello");
    EXPECT_EQ(window.TVGetSel(kTree), viola);

    // An edit of an item deleted meanwhile reaches no one.
    ClickRow(window, 1);
    ASSERT_TRUE(field->IsBeingEdited());
    // Deleting the item closes its edit without a report. The count stays at two, since a report
    // would hand the handler a node that no longer exists.
    EXPECT_TRUE(window.TVDeleteItem(kTree, viola));
    EXPECT_FALSE(field->IsBeingEdited());
    EXPECT_EQ(handler.texts.size(), 2u);
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, EscapeLeavesALabelEditUnreported)
{
    LRecordingWindow window;
    Open(window, kLTreeFlagEditLabels);
    EditRecorder handler;
    handler.TVLabelEditInit(window, kTree);
    PTreeNode* violin = window.TVAddItemLast(kTree, "Violin", -1, 0, nullptr);
    ClickRow(window, 0);
    ClickRow(window, 0);
    LCocoaTreeViewLabelField* field = manager->GetLabelField();
    ASSERT_NE(field, nullptr);
    Type(window, "Cello");
    // True means the key was used up by the edit and goes no further.
    EXPECT_TRUE(Key(window, kEscape, "\x1b"));
    EXPECT_FALSE(field->IsBeingEdited());
    EXPECT_TRUE(field->IsHidden());
    EXPECT_TRUE(handler.texts.empty());
    EXPECT_EQ(Text(window, violin), "Violin");

    // The next edit starts from the label again and reports as usual.
    ClickRow(window, 0);
    // Escape leaves the row selected, so one click is enough here, and the field is filled from
    // the item again, not from the dropped "Cello".
    ASSERT_TRUE(field->IsBeingEdited());
    EXPECT_STREQ(field->GetText(), "Violin");
    Key(window, kReturn, "\r");
    // An edit ended by Return is reported even when the text did not change.
    EXPECT_EQ(handler.texts, (std::vector<std::string>{"Violin"}));
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, LabelsStayFixedWithoutTheFlag)
{
    LRecordingWindow window;
    Open(window);
    EditRecorder handler;
    handler.TVLabelEditInit(window, kTree);
    window.TVAddItemLast(kTree, "Violin", -1, 0, nullptr);
    ClickRow(window, 0);
    ClickRow(window, 0);
    // A handler alone does not make labels editable. Without the flag neither a click on the
    // selected row nor a direct call of BeginLabelEdit opens a field.
    EXPECT_EQ(manager->GetLabelField(), nullptr);
    EXPECT_FALSE(manager->BeginLabelEdit(0));
    window.DestroyCommon();
}

TEST_F(LTreeViewTest, RightClicksAndDragsGoWhereTheyAreSetUp)
{
    LRecordingWindow window;
    Open(window);
    PTreeNode* item = window.TVAddItemLast(kTree, "Harp", -1, 0, nullptr);
    const PPoint p = PPointMake(100, view->RectOfRow(0).origin.y + 5);
    // The same press is sent twice. Before a command is set for the right click nothing is sent,
    // so it is the key set on the view that makes the difference.
    Mouse(window, view, p, PEventType::RightMouseDown);
    EXPECT_TRUE(window.commands.empty());
    LViewSetCommandIdForKey(view, kRightClick, keyCmdCtrlRightClick);
    Mouse(window, view, p, PEventType::RightMouseDown);
    EXPECT_EQ(window.commands, (std::vector<int>{kRightClick}));

    // Without a drag handler no row writes itself for a drag.
    EXPECT_EQ(manager->PasteboardWriterForItem(item), nullptr);
    LTreeViewDragHandler drags;
    manager->SetTvDragHandler(&drags);
    // The row model itself is the pasteboard writer, not a copy, so the pointers are equal.
    EXPECT_EQ(manager->PasteboardWriterForItem(item), LCocoaTreeViewManager::TreeRowOf(item));
    unsigned long count = 0;
    const char* const* types = LCocoaTreeViewRowModel::WritableTypesForPasteboard(count);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(types[0], "reriru.duveziz.LCocoaTreeViewRowModel");
    // The data written for the type is the type's own name; it carries nothing about the item that
    // is dragged.
    EXPECT_STREQ(LCocoaTreeViewRowModel::PasteboardPropertyListForType(types[0]), types[0]);
    // The sort key of the column reads the item's text.
    EXPECT_EQ(LCocoaTreeViewManager::TreeRowOf(item)->ValueForKey("TVCOLUMN"),
              LCocoaTreeViewManager::TreeRowOf(item)->GetItem());
    window.DestroyCommon();
}
