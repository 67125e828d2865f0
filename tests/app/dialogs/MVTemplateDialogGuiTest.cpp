// The template page on the real main window: Ctrl+N, the "Choral" row
// clicked, its placeholders replaced by thumbnails while the page runs, a
// double click on "SATB" going on, Finish making the score in a new tab.
// Screenshots go to template-page-shots/<test>/.

#include <filesystem>

#include "app/dialogs/MVScoreWizard.h"
#include "app/dialogs/MVTemplateDialog.h"
#include "library/core/LFile.h"
#include "mac/LEventQueue.h"
#include "mac/LImageSelectionList.h"
#include "platform/PBundle.h"
#include "platform/POutlineView.h"
#include "tests/support/MVMainWindowGui.h"

namespace fs = std::filesystem;

namespace {

POutlineView* FindOutline(PView* view)
{
    if (!view)
        return nullptr;
    if (auto* outline = dynamic_cast<POutlineView*>(view))
        return outline;
    for (PView* child : view->GetSubviews())
        if (POutlineView* found = FindOutline(child))
            return found;
    return nullptr;
}

class TemplatePageGui : public mvtest::MainWindowGui {
public:
    TemplatePageGui() : MainWindowGui("template-page-shots") {}
    void SetUp() override
    {
        MainWindowGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.templategui");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        char folder[260];
        ASSERT_TRUE(LFile::GetSharedDataFolderAppSubFolder("templates", folder));
        fs::copy(fs::path(DUVEZIZ_BUNDLE_DATA_DIR) / "templates", folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        MVSetScoreWizardHook(nullptr);
        MainWindowGui::TearDown();
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
    }
    void DoubleClick(int x, int y)
    {
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 80 1");
        Settle();
    }
    void ClickControl(LMacWindow& window, PView* view)
    {
        ASSERT_TRUE(view);
        int x = 0, y = 0;
        window._GetControlAbsoluteScreenPositionPixels(view, x, y);
        const double s = window.GetBackingScaleFactor();
        Click(x + int(view->GetFrame().size.width * s / 2), y + int(view->GetFrame().size.height * s / 2));
    }
    void Drive(LWizard& w)
    {
        ASSERT_TRUE(Until([&] { return Mapped(w.GetCocoaWindow()); }));
        ASSERT_TRUE(GiveFocus(w.GetCocoaWindow()));
        Settle();
        auto* page = dynamic_cast<MVTemplateDialog*>(w.GetCurrentPage());
        ASSERT_TRUE(page);
        const double s = page->GetBackingScaleFactor();
        POutlineView* rows = FindOutline(page->GetControlHandle(kMVTemplateCategoryListId));
        ASSERT_TRUE(rows);
        const PRect choral = rows->RectOfRow(2);
        int lx = 0, ly = 0;
        page->_GetControlAbsoluteScreenPositionPixels(rows, lx, ly);
        Click(lx + int((choral.origin.x + choral.size.width / 2) * s), ly + int((choral.origin.y + choral.size.height / 2) * s));
        ASSERT_TRUE(Until([&] { return page->GetCategoryRow() == 2; })) << "the Choral row was not chosen";
        MVTemplateEmbeddedDlg& embedded = page->GetEmbedded();
        Shot("1-choral-placeholders");
        const unsigned count = unsigned(embedded.GetPictureCount());
        ASSERT_GE(count, 2u);
        // The hook holds the wizard's loop: its posts are delivered here.
        EXPECT_TRUE(Until([&] {
            LMacDispatchEvents();
            return embedded.GetReplacedCount() >= count;
        })) << "thumbnails missing";
        Settle();
        Shot("2-choral-thumbnails");
        // "SATB" is the third picture of the shipped choral catalogue.
        int satb = -1, i = 0;
        for (const MVTemplateInfo* info = embedded.GetTemplates().GetHead(); info; info = info->next, ++i)
            if (fs::path(info->path).stem() == "satb")
                satb = i;
        ASSERT_GE(satb, 0);
        LImageSelectionList* pictures = LImageSelectionList::Find(embedded, kMVTemplatePictureListId);
        ASSERT_TRUE(pictures);
        long sx = 0, sy = 0, hits = 0;
        for (int y = 0; y < pictures->GetHeight(); y += 3)
            for (int x = 0; x < pictures->GetWidth(); x += 3)
                if (pictures->GetItemAtPoint(x, y) == satb)
                    sx += x, sy += y, ++hits;
        ASSERT_GT(hits, 0);
        int px = 0, py = 0;
        embedded._GetControlAbsoluteScreenPositionPixels(embedded.GetControlHandle(kMVTemplatePictureListId), px, py);
        DoubleClick(px + int(sx / hits), py + int(sy / hits));
        ASSERT_TRUE(Until([&] { return dynamic_cast<MVSignaturePage*>(w.GetCurrentPage()) != nullptr; }))
            << "the double click did not go on";
        Shot("3-signature");
        ClickControl(w, w.GetControlHandle(kCmWizardNext));
        ASSERT_TRUE(Until([&] { return dynamic_cast<MVScoreInfoPage*>(w.GetCurrentPage()) != nullptr; }));
        ClickControl(w, w.GetControlHandle(kCmWizardFinish));
    }
};

TemplatePageGui* gDriver = nullptr;

TEST_F(TemplatePageGui, ChoralThumbnailsAndSatbScore)
{
    gDriver = this;
    static bool driven;
    driven = false;
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) {
        driven = true;
        gDriver->Drive(w);
        if (w.IsWindowValid() && !w.IsClosing())
            w.Close(kCmCancel);
    });
    const int before = int(main->scoreWindowPanel.GetCount());
    ASSERT_EQ(Xdotool("key ctrl+n"), 0);
    ASSERT_TRUE(Until([&] { return driven && int(main->scoreWindowPanel.GetCount()) == before + 1; }))
        << "no new score tab";
    Settle();
    Shot("4-new-score");
    MVScoreWindow* w = main->GetFocusedScoreWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->GetScore()->staveCount, 4u) << "SATB";
}

} // namespace
