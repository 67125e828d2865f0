// Printing from the real main window on an X server: Ctrl+P opens the GTK
// print dialog, whose print-to-file printer writes a PDF that draws as the
// print-settings PDF export of the same score; Cancel prints nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class MVMainDialogPrintGui : public mvtest::MainWindowGui {
protected:
    MVMainDialogPrintGui() : MainWindowGui("MVMainDialogPrintGui") {}
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::MakeNamedFixture("small").release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w;
    }
    testsupport::ScratchFolder m_out{"print-gui-"};
};

TEST_F(MVMainDialogPrintGui, CtrlPPrintsToFileAsThePrintSettingsExportDraws)
{
    MVScoreWindow* w = Open();
    MVScore& score = *w->view.pScore;
    score.bUnmodified = true;
    const std::string printed = m_out / "printed.pdf";
    PGtkTestAnswerNextPrintDialog(printed.c_str());
    main->bInfoBarShown = false;
    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+p"), 0);
    ASSERT_TRUE(Until([&] { return main->bInfoBarShown; })) << "answer " << PGtkTestPrintDialogAnswer();
    EXPECT_EQ(PGtkTestPrintDialogAnswer(), 1);
    EXPECT_STREQ(main->szInfoBarText, "Print successful");
    EXPECT_TRUE(score.bUnmodified);
    ASSERT_TRUE(Exists(printed));
    EXPECT_EQ(testsupport::PdfInfoOfFile(printed, "Pages"), std::to_string(score.pageCount));

    // The same score through the export's print-settings mode, which the
    // print command set up: scale 1 on the score's own paper.
    const std::string exported = m_out / "exported.pdf";
    ASSERT_EQ(main->ExportPDF(main->pView, exported.c_str(), w->view, false), 0);
    for (uint32_t page = 1; page <= score.pageCount; ++page) {
        SCOPED_TRACE(page);
        PImage* a = testsupport::RasterPdfPage(printed, static_cast<int>(page), 72, 595, 841);
        PImage* b = testsupport::RasterPdfPage(exported, static_cast<int>(page), 72, 595, 841);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Grey levels within 48 of a pixel at most one away, for all but
        // 0.2 % of the page: the print surface draws half a point off the
        // export, so that edges of lines and glyphs fall on other pixels.
        EXPECT_LE(testsupport::DifferingPixels(a, b, 48, 1), 1000);
        PImageRelease(a);
        PImageRelease(b);
    }

    // Cancel in the dialog prints nothing and shows nothing.
    const std::string never = m_out / "never.pdf";
    PGtkTestAnswerNextPrintDialog(nullptr);
    main->bInfoBarShown = false;
    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+p"), 0);
    ASSERT_TRUE(Until([&] { return PGtkTestPrintDialogAnswer() == 2; }));
    Settle();
    EXPECT_FALSE(main->bInfoBarShown);
    EXPECT_FALSE(Exists(never));
}

} // namespace
