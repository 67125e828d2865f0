// New... on the real main window, driven with xdotool: the wizard's pages
// clicked and typed through, the score saved with Ctrl+S through the save
// dialog, read back and drawn by render-score. Screenshots of every page
// go to score-wizard-shots/<test>/.

#include "app/dialogs/MVScoreWizard.h"

#include <filesystem>
#include <regex>

#include "app/files/MVScoreFile.h"
#include "library/core/LFile.h"
#include "mac/controls/LImageSelectionList.h"
#include "platform/core/PBundle.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/ToolPath.h"

namespace {

class ScoreWizardGui : public mvtest::MainWindowGui {
public:
    ScoreWizardGui() : MainWindowGui("score-wizard-shots") {}
    void SetUp() override
    {
        MainWindowGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The pictures of the time and key signatures.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.wizard");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    void TearDown() override
    {
        MVSetScoreWizardHook(nullptr);
        MainWindowGui::TearDown();
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
    }
    // The middle of a control on the screen.
    void ClickControl(LMacWindow& window, PView* view)
    {
        ASSERT_TRUE(view);
        int x = 0, y = 0;
        window._GetControlAbsoluteScreenPositionPixels(view, x, y);
        const double s = window.GetBackingScaleFactor();
        Click(x + int(view->GetFrame().size.width * s / 2), y + int(view->GetFrame().size.height * s / 2));
    }
    void Type(const std::string& text)
    {
        ASSERT_EQ(Xdotool("key ctrl+a"), 0);
        ASSERT_EQ(Xdotool("type '" + text + "'"), 0);
        Settle();
    }
    // Blank Treble, 3/4, G major, title "T", 16 measures, Finish.
    void Drive(LWizard& w)
    {
        ASSERT_TRUE(Until([&] { return Mapped(w.GetCocoaWindow()); }));
        ASSERT_TRUE(GiveFocus(w.GetCocoaWindow()));
        Settle();
        Shot("1-template");
        auto* templates = dynamic_cast<MVTemplateDialog*>(w.GetCurrentPage());
        ASSERT_TRUE(templates);
        EXPECT_EQ(templates->GetEmbedded().ISLGetCurSel(kMVTemplatePictureListId), 0) << "Blank Treble comes first, selected";
        ClickControl(w, w.GetControlHandle(kCmWizardNext));

        auto* sig = dynamic_cast<MVSignaturePage*>(w.GetCurrentPage());
        ASSERT_TRUE(sig) << "Next did not lead to the signature page";
        Shot("2-signature");
        ClickControl(*sig, sig->GetControlHandle(kMVSigFirstRadioId + 1));
        EXPECT_TRUE(sig->GetRadioCheck(kMVSigFirstRadioId + 1));
        // G major is the second picture of the key list.
        LImageSelectionList* keys = LImageSelectionList::Find(*sig, kMVSigKeyListId);
        ASSERT_TRUE(keys);
        // The middle of the points that hit the second item.
        long sx = 0, sy = 0, hits = 0;
        for (int y = 0; y < keys->GetHeight(); y += 2)
            for (int x = 0; x < keys->GetWidth(); x += 2)
                if (keys->GetItemAtPoint(x, y) == 1)
                    sx += x, sy += y, ++hits;
        ASSERT_GT(hits, 0);
        int lx = 0, ly = 0;
        sig->_GetControlAbsoluteScreenPositionPixels(sig->GetControlHandle(kMVSigKeyListId), lx, ly);
        Click(lx + int(sx / hits), ly + int(sy / hits));
        EXPECT_EQ(sig->ISLGetCurSel(kMVSigKeyListId), 1);
        Shot("3-signature-chosen");
        ClickControl(w, w.GetControlHandle(kCmWizardNext));

        auto* info = dynamic_cast<MVScoreInfoPage*>(w.GetCurrentPage());
        ASSERT_TRUE(info) << "Next did not lead to the information page";
        ClickControl(*info, info->GetControlHandle(kMVInfoTitleId));
        Type("T");
        ClickControl(*info, info->GetControlHandle(kMVInfoCountCheckId));
        EXPECT_TRUE(info->GetCheck(kMVInfoCountCheckId));
        ClickControl(*info, info->GetControlHandle(kMVInfoCountId + 1));
        Type("16");
        Shot("4-information");
        ClickControl(w, w.GetControlHandle(kCmWizardFinish));
    }
};

ScoreWizardGui* gDriver = nullptr;

TEST_F(ScoreWizardGui, NewScoreThroughTheWizardSavedAndReadBack)
{
    gDriver = this;
    bool driven = false;
    static bool* drivenFlag;
    drivenFlag = &driven;
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) {
        *drivenFlag = true;
        gDriver->Drive(w);
        // A failed step must not leave the wizard running.
        if (w.IsWindowValid() && !w.IsClosing())
            w.Close(kCmCancel);
    });
    const int before = int(main->scoreWindowPanel.GetCount());
    ASSERT_EQ(Xdotool("key ctrl+n"), 0);
    ASSERT_TRUE(Until([&] { return driven && int(main->scoreWindowPanel.GetCount()) == before + 1; }))
        << "no new score tab";
    Settle();
    Shot("5-new-score");
    MVScoreWindow* w = main->GetFocusedScoreWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->GetScore()->barCount, 16u);

    // Ctrl+S on a score without a file asks for one. Only a name is typed:
    // a typed path races the chooser's folder completion, which can land
    // after the next keys on a loaded machine. The chooser opens in a folder
    // of the scratch home, where the file is looked for.
    WhenReady save([] { return std::system("xdotool search --name '^Save As$' >/dev/null 2>&1") == 0; },
                   [&] {
                       std::system("xdotool search --name '^Save As$' windowfocus --sync >/dev/null 2>&1");
                       Settle();
                       Shot("6-save-dialog");
                       Xdotool("key ctrl+a");
                       Xdotool("type wizard.mvd");
                       Xdotool("key Return");
                   });
    ASSERT_EQ(Xdotool("key ctrl+s"), 0);
    std::string path;
    ASSERT_TRUE(Until([&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_scratch.Home(), error))
            if (entry.path().filename() == "wizard.mvd" && entry.file_size(error) > 0) {
                path = entry.path().string();
                return true;
            }
        return false;
    })) << "nothing saved";
    Settle();

    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    const std::string dump = mvtest::DumpScore(loaded);
    const std::regex bar("\nbar [^\n]* time=2:3/4 ");
    EXPECT_EQ(std::distance(std::sregex_iterator(dump.begin(), dump.end(), bar), std::sregex_iterator()), 16)
        << dump;
    const std::regex g(" key=1 voices");
    EXPECT_EQ(std::distance(std::sregex_iterator(dump.begin(), dump.end(), g), std::sregex_iterator()), 16);
    EXPECT_NE(dump.find(" type=0 \"T\""), std::string::npos) << dump.substr(0, 2000);

    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    const std::string pages = m_shots + "/render-score";
    std::system(("mkdir -p '" + pages + "'").c_str());
    const testsupport::ProgramRun run =
        testsupport::RunProgram({tool, path, "--png", pages, "--paths", mvtest::SourceGlyphFolder()});
    EXPECT_EQ(run.status, 0) << run.output;
    const testsupport::ProgramRun listed = testsupport::RunProgram({"sh", "-c", "ls '" + pages + "'/*.png"});
    EXPECT_EQ(listed.status, 0) << "render-score drew no page: " << run.output;
}

} // namespace
