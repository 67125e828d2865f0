/*
 * Runs the printer with a scripted panel, so that no dialog opens, and checks what comes back in
 * the settings and in the PDF. A test fills a PPrintPanelScript with the user's choices and passes
 * it to Run. On acceptance the choices go into the settings first, then PagesFunction is asked in
 * CanPrint, where it notes the page range, and then draws that range in Print; on cancelling
 * neither is called. The script is state shared by the process, so the fixture clears it before
 * and after a test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>

#include "mac/drawing/LPrintSurface.h"
#include "platform/windows/PApplication.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPrintPanel.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

// The print run with the scripted print panel of the null backend.

namespace {

// Prints the pages the settings ask for, one filled box each.
class PagesFunction : public LPrintFunction {
public:
    bool CanPrint(PView*, LPrintSettings& settings) override
    {
        ++asked;
        // The range is taken here, after the panel's choice has been clamped into the settings,
        // and not from the caller's request; Print depends on this call having come first.
        first = settings.firstPage;
        last = settings.lastPage;
        return true;
    }
    bool Print(LPrintSurface& surface) override
    {
        ++printed;
        for (int page = first; page <= last; ++page) {
            if (surface.StartPage() != 0)
                return false;
            PGC* gc = surface.GetPaintContext().graphicsContext;
            PGCSetFillColor(gc, 0, 0, 0, 1);
            PGCFillRect(gc, PRectMake(10, 10, 50, 50));
            if (surface.EndPage() != 0)
                return false;
        }
        return true;
    }
    int asked = 0;
    int printed = 0;
    int first = 0;
    int last = 0;
};

class LPrintPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PPrintPanelSetScript(nullptr);
        ASSERT_FALSE(folder.Path().empty());
    }
    void TearDown() override { PPrintPanelSetScript(nullptr); }

    bool Run(const PPrintPanelScript& script, LPrintSettings& settings, const std::string& path,
             PagesFunction& function, PView* view = nullptr)
    {
        // Handed over by address, and it stays set after Run returns, until the next Run or
        // TearDown replaces it; a script has to live through its own run.
        PPrintPanelSetScript(&script);
        // The session ends with this function, so the tests look at the PDF after that.
        LPrintSession session(path.c_str());
        return LPrinter::PrintToPrinterWithSettingsV(view, session, settings, function);
    }

    testsupport::ScratchFolder folder{"print-panel-"};
};

LPrintSettings A4Pages(int first, int last)
{
    LPrintSettings settings;
    settings.paperSize = 5;
    settings.firstPage = first;
    settings.lastPage = last;
    return settings;
}

} // namespace

TEST_F(LPrintPanelTest, CancellingThePanelPrintsNothingAndLeavesTheSettings)
{
    const std::string pdf = folder / "cancel.pdf";
    PPrintPanelScript script;
    script.result = PPrintPanelCancel;
    // These differ from the settings on purpose, so that a choice copied despite the cancelling
    // would show.
    script.orientation = 1;
    script.copies = 4;
    LPrintSettings settings = A4Pages(2, 3);
    settings.copies = 2;
    PagesFunction function;
    // The count runs on through the process, so the difference is what is checked.
    const int runs = PPrintPanelGetScriptedRuns();
    EXPECT_FALSE(Run(script, settings, pdf, function));
    EXPECT_EQ(PPrintPanelGetScriptedRuns(), runs + 1);
    EXPECT_EQ(PPrintPanelGetLastOptions(), 0x2002Fu);
    EXPECT_EQ(function.asked, 0);
    EXPECT_EQ(function.printed, 0);
    EXPECT_FALSE(testsupport::PathExists(pdf));

    const LPrintSettings untouched = A4Pages(2, 3);
    EXPECT_EQ(settings.paperSize, untouched.paperSize);
    EXPECT_EQ(settings.orientation, untouched.orientation);
    EXPECT_EQ(settings.copies, 2);
    EXPECT_EQ(settings.firstPage, 2);
    EXPECT_EQ(settings.lastPage, 3);
    EXPECT_FALSE(settings.bPaperSizeKnown);
    EXPECT_FALSE(settings.bPrintableAreaKnown);
    EXPECT_EQ(settings.paperWidth, 0);
    EXPECT_EQ(settings.printableWidth, 0);
}

TEST_F(LPrintPanelTest, TheUsersChoicesGoBackToTheSettingsWithinTheRequestedPages)
{
    const std::string pdf = folder / "choices.pdf";
    PPrintPanelScript script;
    script.orientation = 1;
    script.copies = 3;
    script.firstPage = 2;
    // Page 9 lies past the request and is cut to 5: the job prints 2 to 5, which is 5 - 2 + 1 = 4
    // pages. The three copies do not multiply the pages of the file.
    script.lastPage = 9;
    LPrintSettings settings = A4Pages(1, 5);
    PagesFunction function;
    ASSERT_TRUE(Run(script, settings, pdf, function));
    EXPECT_EQ(settings.orientation, 1);
    EXPECT_EQ(settings.copies, 3);
    EXPECT_EQ(settings.firstPage, 2);
    EXPECT_EQ(settings.lastPage, 5);
    EXPECT_EQ(settings.paperSize, 5);
    EXPECT_TRUE(settings.bPaperSizeKnown);
    EXPECT_TRUE(settings.bPrintableAreaKnown);
    // A4 turned: 842 x 595 points.
    EXPECT_NEAR(settings.paperWidth, 842 / 72.0 * 25.4, 0.01);
    // 842 / 72 * 25.4 is about 297.04 mm and 595 / 72 * 25.4 about 209.90 mm. paperSize stays 5,
    // as turning the paper does not change its id.
    EXPECT_NEAR(settings.paperHeight, 595 / 72.0 * 25.4, 0.01);
    EXPECT_NEAR(settings.printableWidth, settings.paperWidth, 0.01);

    EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), "4");
    EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Page size"), "842 x 595 pts (A4)");

    // The next run starts from what the user chose: pressing Print at once
    // prints the same again, turned as before.
    PPrintPanelScript print;
    const std::string again = folder / "again.pdf";
    // The run before narrowed the range to 2 to 5, so it is set again; orientation and copies are
    // left as they came back.
    settings.firstPage = 1;
    settings.lastPage = 5;
    PagesFunction second;
    ASSERT_TRUE(Run(print, settings, again, second));
    EXPECT_EQ(settings.orientation, 1);
    EXPECT_EQ(settings.copies, 3);
    EXPECT_EQ(settings.firstPage, 1);
    EXPECT_EQ(settings.lastPage, 5);
    EXPECT_EQ(testsupport::PdfInfoOfFile(again, "Page size"), "842 x 595 pts (A4)");
}

TEST_F(LPrintPanelTest, PageRangesAreClampedIntoTheRequestedOnes)
{
    const struct {
        // Both ends are clamped on their own: 7 to 9 against 2 to 5 gives 5 and 5, one page and
        // not an empty job, and 1 to 1 against 3 to 8 gives 3 and 3.
        int requestedFirst, requestedLast, panelFirst, panelLast, first, last;
    } cases[] = {
        {2, 5, 1, 9, 2, 5}, {2, 5, 3, 4, 3, 4}, {2, 5, 7, 9, 5, 5}, {3, 8, 1, 1, 3, 3},
    };
    for (const auto& c : cases) {
        PPrintPanelScript script;
        script.firstPage = c.panelFirst;
        script.lastPage = c.panelLast;
        LPrintSettings settings = A4Pages(c.requestedFirst, c.requestedLast);
        PagesFunction function;
        const std::string pdf = folder / "range.pdf";
        EXPECT_TRUE(Run(script, settings, pdf, function)) << c.panelFirst << "-" << c.panelLast;
        EXPECT_EQ(settings.firstPage, c.first) << c.panelFirst << "-" << c.panelLast;
        EXPECT_EQ(settings.lastPage, c.last) << c.panelFirst << "-" << c.panelLast;
        EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Pages"), std::to_string(c.last - c.first + 1));
    }
}

TEST_F(LPrintPanelTest, ThePapersNameGivesItsId)
{
    const struct {
        // The id follows from the name, not the measurements: 420 x 595 is 6 as A5 but 28 as a5,
        // since case counts, and 28 is also what Custom gets. The paper keeps the script's size in
        // either case.
        double width, height;
        const char* name;
        int id;
        const char* size;
    } cases[] = {
        {612, 792, "US Letter", 18, "612 x 792 pts (letter)"},
        {612, 792, "Letter", 18, "612 x 792 pts (letter)"},
        {612, 1008, "US Legal", 19, "612 x 1008 pts"},
        {792, 1224, "US Ledger", 20, "792 x 1224 pts"},
        {420, 595, "A5", 6, "420 x 595 pts (A5)"},
        {500, 500, "Custom", 28, "500 x 500 pts"},
        {420, 595, "a5", 28, "420 x 595 pts (A5)"},
    };
    for (const auto& c : cases) {
        PPrintPanelScript script;
        script.paperSize = PSize{c.width, c.height};
        script.paperName = c.name;
        LPrintSettings settings = A4Pages(1, 1);
        PagesFunction function;
        const std::string pdf = folder / "paper.pdf";
        ASSERT_TRUE(Run(script, settings, pdf, function)) << c.name;
        EXPECT_EQ(settings.paperSize, c.id) << c.name;
        EXPECT_EQ(settings.orientation, 0) << c.name;
        EXPECT_NEAR(settings.paperWidth, c.width / 72 * 25.4, 0.01) << c.name;
        EXPECT_NEAR(settings.paperHeight, c.height / 72 * 25.4, 0.01) << c.name;
        // Asks whether the text starts with the expected size, so a paper name that follows it,
        // say after 612 x 1008 pts, does no harm.
        EXPECT_EQ(testsupport::PdfInfoOfFile(pdf, "Page size").rfind(c.size, 0), 0u) << c.name << ": " << testsupport::PdfInfoOfFile(pdf, "Page size");
    }
}

TEST_F(LPrintPanelTest, AFileJobIsWrittenWhereTheUserChoseOverTheViewsWindow)
{
    PApplication::Get().Reset();
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 400, 300), PWindowStyleTitled));
    PRef<PView> content = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 400, 300)));
    window->SetContentView(content.Get());
    const std::string sessionPath = folder / "session.pdf";
    const std::string chosen = folder / "chosen.pdf";
    PPrintPanelScript script;
    // The script holds a bare pointer into chosen, so the string has to outlive the run.
    script.outputPath = chosen.c_str();
    LPrintSettings settings = A4Pages(1, 2);
    PagesFunction function;
    ASSERT_TRUE(Run(script, settings, sessionPath, function, window->GetContentView()));
    // The parent comes from the view's window; the other tests pass no view.
    EXPECT_EQ(PPrintPanelGetLastParent(), window.Get());
    EXPECT_FALSE(testsupport::PathExists(sessionPath));
    EXPECT_EQ(testsupport::PdfInfoOfFile(chosen, "Pages"), "2");
    EXPECT_EQ(testsupport::PdfInfoOfFile(chosen, "Page size"), "595 x 842 pts (A4)");
    window->Close();
    PApplication::Get().Reset();
}
