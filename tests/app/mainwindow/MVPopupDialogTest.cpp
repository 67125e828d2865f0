// The pop-up panel: placed at its rectangle, the caller kept waiting until
// it closes, its byte returned; it never outwaits its parent.

#include <gtest/gtest.h>

#include "app/mainwindow/MVPopupDialog.h"
#include "platform/PWindow.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// Closes with its answer once the loop delivers the posted command, or
// closes its parent instead.
class AnsweringPopup : public MVPopupDialog {
public:
    void InitDialog() override
    {
        MVPopupDialog::InitDialog();
        GetWindowPosition(x, y);
        GetWindowSize(w, h);
        seenData = pData;
        PostCommand(kCmOk);
    }
    void Command(int id, int extra) override
    {
        if (id != kCmOk) {
            MVPopupDialog::Command(id, extra);
            return;
        }
        if (closeParent) {
            parent->DestroyCommon();
            return;
        }
        nResult = 7;
        Close(kCmOk);
    }
    LMacWindow* parent = nullptr;
    bool closeParent = false;
    const char* seenData = nullptr;
    int x = -1, y = -1, w = -1, h = -1;
};

class MVPopupDialogTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        owner.CreateCocoaWindow(600, 400, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        owner.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
    }
    void TearDown() override
    {
        if (owner.IsWindowValid())
            owner.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    LRecordingWindow owner;
};

TEST_F(MVPopupDialogTest, OpensAtItsRectangleAndAnswersOnceClosed)
{
    AnsweringPopup popup;
    const char data[] = "volume";
    EXPECT_EQ(popup.Open(owner, 120, 90, 64, 180, data), 7);
    EXPECT_FALSE(popup.IsWindowValid());
    EXPECT_EQ(popup.seenData, data);
    EXPECT_EQ(popup.x, 120);
    EXPECT_EQ(popup.y, 90);
    EXPECT_EQ(popup.w, 64);
    EXPECT_EQ(popup.h, 180);
    // Again: a fresh answer.
    EXPECT_EQ(popup.Open(owner, 10, 10, 0, -5, nullptr), 7);
    EXPECT_EQ(popup.w, 1);
    EXPECT_EQ(popup.h, 1);
}

TEST_F(MVPopupDialogTest, ItsParentClosingEndsTheWait)
{
    AnsweringPopup popup;
    popup.parent = &owner;
    popup.closeParent = true;
    EXPECT_EQ(popup.Open(owner, 50, 50, 100, 100, nullptr), 0);
    EXPECT_FALSE(popup.IsWindowValid());
}

} // namespace
