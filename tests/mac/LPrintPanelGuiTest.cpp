/*
 * Prints through the GTK dialog and checks the page count and page size of the resulting PDF. A
 * test first leaves an answer for the next dialog, a path to print to or null to cancel, then
 * calls the printer, which runs the dialog, fills in the settings and has ThreePages draw. The
 * answer has to be in place before that call, as the dialog opens inside it. The fixture supplies
 * a window on the GTK backend and a scratch folder for the files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <sstream>
#include <string>

#include "mac/drawing/LPrintSurface.h"
#include "platform/windows/PApplication.h"
#include "platform/drawing/PGC.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

// The print run through GTK's print dialog, driven to print to a file,
// under Xvfb.

namespace {

// Three pages, a box on each.
class ThreePages : public LPrintFunction {
public:
    bool Print(LPrintSurface& surface) override
    {
        // Counts calls, not pages, and counts a call that fails as well.
        ++printed;
        for (int page = 0; page < 3; ++page) {
            if (surface.StartPage() != 0)
                return false;
            PGC* gc = surface.GetPaintContext().graphicsContext;
            PGCSetFillColor(gc, 0, 0, 0, 1);
            PGCFillRect(gc, PRectMake(20, 20, 100, 60));
            if (surface.EndPage() != 0)
                return false;
        }
        return true;
    }
    int printed = 0;
};

class LPrintPanelGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PApplication::Get().Reset();
        backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
        ASSERT_TRUE(backend);
        // The backend goes in before the window is created, and TearDown takes it out after the
        // window and view are released.
        installation = new PBackendInstallation(backend.Get());
        ASSERT_FALSE(folder.Path().empty());
        window = PRef<PWindow>::Adopt(
            new PWindow(PRectMake(100, 200, 400, 300), PWindowStyleTitled | PWindowStyleClosable));
        content = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 400, 300)));
        window->SetContentView(content.Get());
        window->SetTitle("Score");
        window->MakeKeyAndOrderFront();
    }
    void TearDown() override
    {
        // TearDown also runs after an ASSERT in SetUp has failed, so the window may be null here;
        // deleting a null installation does nothing.
        if (window)
            window->Close();
        window = PRef<PWindow>();
        content = PRef<PView>();
        delete installation;
        PApplication::Get().Reset();
    }

    testsupport::ScratchFolder folder{"print-gui-"};
    PRef<PGtkBackend> backend;
    PBackendInstallation* installation = nullptr;
    PRef<PWindow> window;
    PRef<PView> content;
};

} // namespace

TEST_F(LPrintPanelGuiTest, TheDialogDrivenToPrintToAFileWritesTheDrawnPages)
{
    const std::string sessionPath = folder / "session.pdf";
    const std::string chosen = folder / "chosen.pdf";
    PGtkTestAnswerNextPrintDialog(chosen.c_str());
    LPrintSession session(sessionPath.c_str());
    LPrintSettings settings;
    settings.paperSize = 5;
    settings.firstPage = 1;
    settings.lastPage = 3;
    ThreePages function;
    const bool printed = LPrinter::PrintToPrinterWithSettingsV(window->GetContentView(), session, settings, function);
    // 1 stands for a dialog that printed; the cancelled one below gives 2.
    ASSERT_EQ(PGtkTestPrintDialogAnswer(), 1);
    ASSERT_TRUE(printed);
    EXPECT_EQ(function.printed, 1);
    // The file went to the path chosen in the dialog, so nothing is left at the session's own.
    EXPECT_FALSE(testsupport::PathExists(sessionPath));
    EXPECT_EQ(testsupport::PdfInfoOfFile(chosen, "Pages"), "3");
    // GTK's A4, to the hundredth of a point.
    EXPECT_EQ(testsupport::PdfInfoOfFile(chosen, "Page size"), "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(settings.paperSize, 5);
    EXPECT_EQ(settings.orientation, 0);
    EXPECT_EQ(settings.copies, 1);
    EXPECT_EQ(settings.firstPage, 1);
    EXPECT_EQ(settings.lastPage, 3);
}

TEST_F(LPrintPanelGuiTest, TheDialogStartsFromTheSettingsPaperOrientationAndCopies)
{
    const std::string chosen = folder / "landscape.pdf";
    PGtkTestAnswerNextPrintDialog(chosen.c_str());
    LPrintSession session((folder / "session.pdf").c_str());
    LPrintSettings settings;
    settings.paperSize = 6;
    settings.orientation = 1;
    settings.copies = 2;
    settings.firstPage = 1;
    settings.lastPage = 3;
    ThreePages function;
    ASSERT_TRUE(LPrinter::PrintToPrinterWithSettingsV(window->GetContentView(), session, settings, function));
    ASSERT_EQ(PGtkTestPrintDialogAnswer(), 1);
    // Two copies do not double the pages in the file.
    EXPECT_EQ(testsupport::PdfInfoOfFile(chosen, "Pages"), "3");
    // A5 is 148 x 210 mm. Turned, it is 210 / 25.4 * 72 = 595.276 points wide and 148 / 25.4 * 72
    // = 419.528 high, and the settings get the same sizes back in millimetres.
    EXPECT_EQ(testsupport::PdfInfoOfFile(chosen, "Page size"), "595.276 x 419.528 pts");
    EXPECT_EQ(settings.paperSize, 6);
    EXPECT_EQ(settings.orientation, 1);
    EXPECT_EQ(settings.copies, 2);
    EXPECT_NEAR(settings.paperWidth, 210, 0.01);
    EXPECT_NEAR(settings.paperHeight, 148, 0.01);
}

TEST_F(LPrintPanelGuiTest, CancellingTheDialogPrintsNothing)
{
    const std::string sessionPath = folder / "session.pdf";
    PGtkTestAnswerNextPrintDialog(nullptr);
    LPrintSession session(sessionPath.c_str());
    LPrintSettings settings;
    settings.paperSize = 5;
    settings.firstPage = 1;
    settings.lastPage = 3;
    ThreePages function;
    EXPECT_FALSE(LPrinter::PrintToPrinterWithSettingsV(window->GetContentView(), session, settings, function));
    EXPECT_EQ(PGtkTestPrintDialogAnswer(), 2);
    EXPECT_EQ(function.printed, 0);
    EXPECT_FALSE(settings.bPaperSizeKnown);
    EXPECT_FALSE(testsupport::PathExists(sessionPath));
    // Looks at the whole folder, so that a leftover under some other name would be noticed too.
    const std::vector<std::string> entries = folder.Entries();
    EXPECT_TRUE(entries.empty());
}
