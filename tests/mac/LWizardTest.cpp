/*
 * Tests the wizard and the property sheet through complete runs of Open. A test adds counting
 * pages, stores a script in gOnWizardReady or gOnSheetReady and calls Open; the hooked subclass
 * runs the script from EvWindowReady, where it sends commands and checks pages, buttons and sizes
 * while the dialog is up. If the script leaves the dialog open, the hook cancels it, so that Open
 * returns and its result can be checked. The hooks are globals: set them before Open and clear
 * them after it, since the scripts capture locals of the test by reference.
 */
#include "mac/dialogs/LWizard.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mac/controls/LButtonKinds.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// A page whose answers the test sets and whose calls it counts.
class TestWizardPage : public LWizardPage {
public:
    // By default a page is valid and agrees to everything, so a test changes only the answer it is
    // about. The wizard passes over pages that are not valid.
    bool valid = true, accept = true, cancel = true;
    // Counts calls to CmOk only; CmCancel is not counted. A page that was never shown must still
    // have activated at 0.
    int asked = 0, activated = 0;
    bool IsPageValid() const override { return valid; }
    bool CmOk() override
    {
        ++asked;
        return accept;
    }
    bool CmCancel() override { return cancel; }
    void Activate() override { ++activated; }
};

// Answers like a plain page, but the wizard runs a modal session for as long as this one is shown.
class TestProcessPage : public TestWizardPage {
public:
    bool IsProcessPage() override { return true; }
};

// The counterpart for property sheets, which counts how often OK asks it and can refuse.
class TestSheetPage : public LPropertyPage {
public:
    bool accept = true;
    int asked = 0;
    bool CmOk() override
    {
        ++asked;
        return accept;
    }
};

// An empty function means no script; the hooked classes test for that before calling.
std::function<void(LWizard&)> gOnWizardReady;
std::function<void(LPropertySheet&)> gOnSheetReady;

class HookedWizard : public LWizard {
public:
    void EvWindowReady() override
    {
        // The base class goes first, so the script finds the first page already shown.
        LWizard::EvWindowReady();
        if (gOnWizardReady)
            gOnWizardReady(*this);
        // A window gone ends the run by itself.
        if (GetCocoaWindow() && GetCocoaWindow()->IsClosed())
            return;
        // Whatever happened, the run must end. A page's session left
        // running takes the close meant for the wizard: end it and pass
        // the close on.
        if (LWizardPage* page = GetCurrentPage())
            if (page->GetProcessInterface().HasSession()) {
                page->GetProcessInterface().ModalSessionStop();
                if (IsClosing())
                    PApplication::Get().StopModalWithCode(kCmCancel);
            }
        // A script that closed the wizard itself keeps its own result, because IsClosing is then
        // true. Otherwise the cancel makes Open return false, which is why scripts that leave the
        // wizard open expect false.
        if (IsWindowValid() && !IsClosing())
            Close(kCmCancel);
    }
};

// Works like HookedWizard without the session clean-up: run the script, then cancel the sheet if
// it is still open.
class HookedSheet : public LPropertySheet {
public:
    void EvWindowReady() override
    {
        LPropertySheet::EvWindowReady();
        if (gOnSheetReady)
            gOnSheetReady(*this);
        if (IsWindowValid() && !IsClosing())
            Close(kCmCancel);
    }
};

// Return pressed in the wizard's window: true when a button took it.
bool PressReturn(LWizard& w)
{
    PWindow* window = w.GetCocoaWindow();
    if (!window)
        return false;
    // Adopt takes over the reference from new, so the event is released when this function
    // returns.
    PRef<PEvent> key = PRef<PEvent>::Adopt(new PEvent(PEventType::KeyDown, window));
    key->SetKeyInfo("\r", 0, 36);
    // The key goes through the window's key equivalents instead of straight to a button, so the
    // result also shows which button currently answers to Return.
    return window->PerformKeyEquivalent(key.Get());
}

// A missing control counts as hidden. Expecting false is therefore the stricter check: the control
// must exist and be visible.
bool Hidden(LWizard& w, int id)
{
    PView* v = w.GetControlHandle(id);
    return !v || v->IsHidden();
}

// Runs a wizard of pages with the given validity; the script runs once
// the first page shows.
bool RunWizard(std::vector<std::unique_ptr<TestWizardPage>>& pages, const std::vector<bool>& valid,
               std::function<void(LWizard&)> script, int width = 400, int height = 200)
{
    HookedWizard wizard;
    const LDialogGenData gen("Page", width, height, nullptr, false);
    // Drops the pages of an earlier run. The vector belongs to the caller, so the new pages
    // outlive the local wizard and can be inspected after the run.
    pages.clear();
    for (size_t i = 0; i < valid.size(); ++i) {
        pages.push_back(std::make_unique<TestWizardPage>());
        // Validity is set before the page is added, so the wizard never sees the default answer of
        // a page meant to be invalid.
        pages.back()->valid = valid[i];
        wizard.AddPage(*pages.back(), gen, "Title", "Subtitle", true);
    }
    gOnWizardReady = std::move(script);
    const bool result = wizard.Open(nullptr, "Wizard");
    // The script refers to the caller's locals; left in place, it would run again in the next
    // wizard opened, with those references dangling.
    gOnWizardReady = nullptr;
    return result;
}

class LWizardTest : public LMacWindowFixture {};

TEST_F(LWizardTest, ButtonsAndPageChanges)
{
    std::vector<std::unique_ptr<TestWizardPage>> pages;
    // Each row runs one wizard: the validity of its pages, the script to play, and what Open must
    // return afterwards.
    struct Case {
        const char* name;
        std::vector<bool> valid;
        std::function<void(LWizard&, std::vector<std::unique_ptr<TestWizardPage>>&)> script;
        bool result;
    } cases[] = {
        {"one page shows Finish alone",
         {true},
         [](LWizard& w, auto& p) {
             EXPECT_FALSE(Hidden(w, kCmWizardFinish));
             EXPECT_TRUE(Hidden(w, kCmWizardBack));
             EXPECT_TRUE(Hidden(w, kCmWizardNext));
             EXPECT_FALSE(Hidden(w, kCmHelp));
             // A real click, not a command, so the button's own wiring is covered as well. The
             // page is asked exactly once.
             w.GetButton(kCmWizardFinish)->PerformClick();
             EXPECT_EQ(p[0]->asked, 1);
         },
         true},
        {"next on the last valid page closes with OK",
         {true, false, false},
         [](LWizard& w, auto& p) {
             // Next is offered although no valid page follows. Using it then closes the wizard
             // with OK instead of moving on.
             EXPECT_FALSE(Hidden(w, kCmWizardNext));
             EXPECT_TRUE(Hidden(w, kCmWizardFinish));
             w.Command(kCmWizardNext, 0);
             EXPECT_TRUE(w.IsClosing());
             // The counters only ever go up, so a sum of 0 proves that neither invalid page was
             // activated.
             EXPECT_EQ(p[1]->activated + p[2]->activated, 0);
         },
         true},
        {"next skips an invalid page, back stays on the first valid page",
         {true, false, true},
         [](LWizard& w, auto& p) {
             w.Command(kCmWizardNext, 0);
             // Tab 1 is invalid, so one Next goes from tab 0 to tab 2, and Finish replaces Next
             // there.
             EXPECT_EQ(w.GetTabView()->GetCurrentTab(), 2);
             EXPECT_FALSE(Hidden(w, kCmWizardFinish));
             EXPECT_FALSE(Hidden(w, kCmWizardBack));
             EXPECT_TRUE(Hidden(w, kCmWizardNext));
             w.Command(kCmWizardBack, 0);
             EXPECT_EQ(w.GetTabView()->GetCurrentTab(), 0);
             // There is no valid page before tab 0, so a second Back changes nothing and does not
             // close the wizard.
             w.Command(kCmWizardBack, 0);
             EXPECT_EQ(w.GetTabView()->GetCurrentTab(), 0);
             EXPECT_FALSE(w.IsClosing());
             // Back asks nothing of the page it leaves.
             EXPECT_EQ(p[2]->asked, 0);
         },
         false},
        {"a refusing page is kept",
         {true, true},
         [](LWizard& w, auto& p) {
             p[0]->accept = false;
             w.Command(kCmWizardNext, 0);
             EXPECT_EQ(w.GetTabView()->GetCurrentTab(), 0);
             EXPECT_FALSE(w.IsClosing());
             p[0]->accept = true;
             w.Command(kCmWizardNext, 0);
             // The second page is in front by now, so this refusal is met by Finish, where the
             // first one was met by Next.
             p[1]->accept = false;
             w.Command(kCmWizardFinish, 0);
             EXPECT_FALSE(w.IsClosing());
         },
         false},
        {"return goes to next, and to finish on the last page",
         {true, true},
         [](LWizard& w, auto& p) {
             EXPECT_TRUE(PressReturn(w));
             EXPECT_EQ(w.GetTabView()->GetCurrentTab(), 1);
             EXPECT_FALSE(w.IsClosing());
             // The same key now reaches Finish, because the last page is shown.
             EXPECT_TRUE(PressReturn(w));
             EXPECT_EQ(p[1]->asked, 1);
             EXPECT_TRUE(w.IsClosing());
         },
         true},
        {"a refused cancel keeps the wizard open",
         {true},
         [](LWizard& w, auto& p) {
             // The refusal must leave the window valid as well as open; the accepted cancel below
             // then makes Open return false.
             p[0]->cancel = false;
             w.Command(kCmCancel, 0);
             EXPECT_FALSE(w.IsClosing());
             EXPECT_TRUE(w.IsWindowValid());
             p[0]->cancel = true;
             w.Command(kCmCancel, 0);
             EXPECT_TRUE(w.IsClosing());
         },
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks live inside the script, so a run that never reached EvWindowReady would pass
        // silently. This flag catches that.
        bool ran = false;
        const bool result = RunWizard(pages, c.valid, [&](LWizard& w) {
            ran = true;
            c.script(w, pages);
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(LWizardTest, PageHeaderAndPlaceBelowIt)
{
    std::vector<std::unique_ptr<TestWizardPage>> pages;
    RunWizard(pages, {true, true}, [&](LWizard& w) {
        LWizardPageViewItemImpl* item = pages[0]->GetPageItemView();
        // A failed ASSERT leaves only this lambda. The hook still goes on to cancel the wizard, so
        // Open returns even then.
        ASSERT_TRUE(item);
        EXPECT_STREQ(item->GetTitle(), "Title");
        EXPECT_STREQ(item->GetSubtitle(), "Subtitle");
        // The page's own view sits below the header: round(3.13 cy) + 16.
        ASSERT_TRUE(pages[0]->GetRootView());
        EXPECT_EQ(pages[0]->GetRootView()->GetSuperview(), item);
        // With a character height of 16, for example, 3.13 x 16 = 50.08 rounds to 50 and the view
        // starts at 66.
        EXPECT_DOUBLE_EQ(pages[0]->GetRootView()->GetFrame().origin.y,
                         int(3.13 * w.GetCharHeightPixels() + 0.5) + 16);
        // The second page has no window until it is shown.
        EXPECT_FALSE(pages[1]->IsWindowValid());
        w.Command(kCmWizardNext, 0);
        EXPECT_TRUE(pages[1]->IsWindowValid());
        // Activated once by being shown; creating the page's window must not add a second call.
        EXPECT_EQ(pages[1]->activated, 1);
    });
}

TEST_F(LWizardTest, ProcessPageRunsInASessionWhileShown)
{
    // Three pages, one of them a process page. Besides the commands, the
    // page is left by the close box and by its window going without asking.
    constexpr int kCloseBox = -1, kWindowGone = -2;
    struct Case {
        const char* name;
        int processIndex;
        int way;         // what leaves the process page
        bool refusable;  // tried refused first: the session stays
        int landsOn;     // the page shown after it, -1 when the wizard closes
        bool result;
    } cases[] = {
        {"next", 0, kCmWizardNext, true, 1, false},
        {"back", 1, kCmWizardBack, false, 0, false},
        {"finish", 2, kCmWizardFinish, true, -1, true},
        {"cancel", 1, kCmCancel, true, -1, false},
        {"close box", 1, kCloseBox, true, -1, false},
        {"window gone", 1, kWindowGone, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookedWizard wizard;
        TestWizardPage plain[2];
        TestProcessPage process;
        TestWizardPage* pages[3];
        // p advances only for plain pages, so they fill the slots around the process page. With
        // processIndex 1 the order is plain[0], process, plain[1].
        for (int i = 0, p = 0; i < 3; ++i)
            pages[i] = i == c.processIndex ? &process : &plain[p++];
        const LDialogGenData gen("Page", 300, 200, nullptr, false);
        for (TestWizardPage* page : pages)
            wizard.AddPage(*page, gen, "Title", "Subtitle", false);
        // A reference into the process page, so the same object can be checked before, during and
        // after each session.
        LMacProcessInterfaceModal& session = process.GetProcessInterface();
        auto leave = [](LWizard& w, int way) {
            if (way == kCloseBox)
                w.GetCocoaWindow()->UserClickedCloseBox();
            else if (way == kWindowGone)
                w.GetCocoaWindow()->Close();
            else
                w.Command(way, 0);
        };
        bool ran = false;
        gOnWizardReady = [&](LWizard& w) {
            ran = true;
            // Walks to the process page with Next, twice for processIndex 2. No session may exist
            // while a plain page is in front.
            for (int i = 0; i < c.processIndex; ++i) {
                EXPECT_FALSE(session.HasSession());
                w.Command(kCmWizardNext, 0);
            }
            ASSERT_EQ(w.GetCurrentPage(), &process);
            EXPECT_TRUE(session.HasSession());
            EXPECT_FALSE(session.IsToStop());
            EXPECT_TRUE(session.HoldsMenuLevel());
            // Both answers are set to refuse, so one block serves Next, Finish, Cancel and the
            // close box. A refused attempt must leave the page, its session and the stop flag
            // untouched.
            if (c.refusable) {
                process.accept = false;
                process.cancel = false;
                leave(w, c.way);
                EXPECT_EQ(w.GetCurrentPage(), &process);
                EXPECT_TRUE(session.HasSession());
                EXPECT_FALSE(session.IsToStop());
                process.accept = true;
                process.cancel = true;
            }
            leave(w, c.way);
            // A window gone ends the run; the wizard ends the session as
            // it destroys its pages.
            if (c.way == kWindowGone)
                return;
            EXPECT_FALSE(session.HasSession());
            EXPECT_FALSE(session.HoldsMenuLevel());
            // The stop flag stays set after the session has ended and is cleared only when the
            // page is shown again, as checked below.
            EXPECT_TRUE(session.IsToStop());
            if (c.landsOn < 0) {
                EXPECT_TRUE(w.IsClosing());
                return;
            }
            EXPECT_EQ(w.GetCurrentPage(), pages[c.landsOn]);
            // Shown again, the page runs a new session.
            w.Command(c.landsOn > c.processIndex ? kCmWizardBack : kCmWizardNext, 0);
            ASSERT_EQ(w.GetCurrentPage(), &process);
            EXPECT_TRUE(session.HasSession());
            EXPECT_FALSE(session.IsToStop());
            // Cancelling here ends the second session too, and is why the next and back rows
            // expect false from Open.
            w.Command(kCmCancel, 0);
            EXPECT_FALSE(session.HasSession());
        };
        EXPECT_EQ(wizard.Open(nullptr, "Wizard"), c.result);
        gOnWizardReady = nullptr;
        EXPECT_TRUE(ran);
        // For the window gone row this is the first check that the session ended, since its script
        // returns early.
        EXPECT_FALSE(session.HasSession());
        // No modal session may be left on the application, or the next row would start inside it.
        EXPECT_EQ(PApplication::Get().GetInnermostModalSession(), nullptr);
    }
}

// round(v x unit) in pixels, as the sizes are made.
int R(double v, float unit)
{
    // Adding a half before the cast truncates rounds values that are not negative: R(1.23, 16) is
    // int(20.18) = 20, and R(0.94, 16) is int(15.54) = 15.
    return int(v * unit + 0.5);
}

TEST_F(LWizardTest, SizesFollowTheCharacterUnitAtScaleOneAndTwo)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The scale belongs to the installation, so it is replaced before any window of this pass
        // is created.
        Uninstall();
        Install(scale);
        std::vector<std::unique_ptr<TestWizardPage>> pages;
        int w = 0, h = 0;
        float cx = 0, cy = 0;
        RunWizard(
            pages, {true, true},
            [&](LWizard& wizard) {
                // Sizes are copied out while the window is up and compared after Open has
                // returned.
                wizard.GetClientSize(w, h);
                cx = wizard.GetCharWidthPixels();
                cy = wizard.GetCharHeightPixels();
            },
            984, 451);
        // The character unit grows with the scale.
        EXPECT_FLOAT_EQ(cx, float(8 * scale));
        // At scale 1 the unit is 8, which gives 2 x 16 + 984 = 1016; at scale 2 it is 16, which
        // gives 2 x 32 + 1968 = 2032.
        EXPECT_EQ(w, 2 * R(2, cx) + int(984 * scale));
        // Each term is rounded on its own before adding, so rounding the sum once could differ by
        // some pixels. With cy = 16 at scale 1 this is 20 + 451 + 50 + 6 x 15 = 611.
        EXPECT_EQ(h, R(1.23, cy) + int(451 * scale) + R(3.13, cy) + 6 * R(0.94, cy));

        HookedSheet sheet;
        TestSheetPage a, b;
        sheet.AddPage(a, LDialogGenData("A", 300, 200, nullptr, false), "A");
        sheet.AddPage(b, LDialogGenData("B", 500, 100, nullptr, false), "B");
        int first = 0, firstH = 0, second = 0, secondH = 0;
        gOnSheetReady = [&](LPropertySheet& s) {
            s.GetClientSize(first, firstH);
            // Page B is wider and lower than page A, so selecting it must change both dimensions.
            s.GetTabView()->SelectTab(1);
            s.GetClientSize(second, secondH);
            // Read again from the sheet, so its expected sizes rest on its own character unit and
            // not on the wizard's.
            cx = s.GetCharWidthPixels();
            cy = s.GetCharHeightPixels();
        };
        sheet.Open(nullptr, "Sheet", 0, 0);
        gOnSheetReady = nullptr;
        const int g = R(0.94, cy);
        // With a unit of 8 at scale 1 this is 300 + 2 x 16 = 332 for page A, and 532 for page B
        // below.
        EXPECT_EQ(first, int(300 * scale) + 2 * R(2, cx));
        EXPECT_EQ(firstH, int(200 * scale) + 4 * g + R(1.23, cy) + 2 * g);
        // Switching to the wider, lower page resizes the sheet.
        EXPECT_EQ(second, int(500 * scale) + 2 * R(2, cx));
        EXPECT_EQ(secondH, int(100 * scale) + 4 * g + R(1.23, cy) + 2 * g);
    }
}

TEST_F(LWizardTest, SheetOkAsksOnlyThePagesShown)
{
    struct Case {
        const char* name;
        bool showRefusing;
        bool result;
    } cases[] = {
        {"the refusing page never shown", false, true},
        {"the refusing page shown", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookedSheet sheet;
        TestSheetPage a, b;
        // Page B would refuse in both rows; whether it has been shown decides if that matters.
        b.accept = false;
        sheet.AddPage(a, LDialogGenData("A", 300, 200, nullptr, false), nullptr);
        sheet.AddPage(b, LDialogGenData("B", 300, 200, nullptr, false), "Second");
        // Without a label of its own, the tab takes the caption from the page's dialog data.
        EXPECT_STREQ(sheet.GetTabView()->GetTabLabel(0), "A");
        gOnSheetReady = [&](LPropertySheet& s) {
            EXPECT_TRUE(a.IsVisited());
            if (c.showRefusing) {
                // Showing B marks it as visited; going back to A means OK is pressed with the
                // refusing page behind, so the sheet has to bring it forward itself.
                s.GetTabView()->SelectTab(1);
                s.GetTabView()->SelectTab(0);
            }
            s.Command(kCmOk, 0);
            if (c.showRefusing) {
                // The refusing page comes to the front and the sheet stays.
                EXPECT_FALSE(s.IsClosing());
                EXPECT_EQ(s.GetTabView()->GetCurrentTab(), 1);
            }
        };
        // In the refusing row the sheet is still open when the script ends, so the false comes
        // from the hook's cancel.
        EXPECT_EQ(sheet.Open(nullptr, "Sheet", 0, 0), c.result);
        gOnSheetReady = nullptr;
        EXPECT_EQ(a.asked, 1);
        // A page never shown is not asked at all, so its refusal cannot hold up OK.
        EXPECT_EQ(b.asked, c.showRefusing ? 1 : 0);
    }
}

TEST_F(LWizardTest, WideTabLabelsWidenTheSheet)
{
    HookedSheet sheet;
    TestSheetPage pages[4];
    const char* labels[4] = {"A rather long first tab label", "Another long tab label here",
                             "And a third tab label", "The fourth and last tab label"};
    for (int i = 0; i < 4; ++i)
        sheet.AddPage(pages[i], LDialogGenData("P", 200, 100, nullptr, false), labels[i]);
    int w = 0, h = 0;
    gOnSheetReady = [&](LPropertySheet& s) { s.GetClientSize(w, h); };
    sheet.Open(nullptr, "Sheet", 0, 0);
    gOnSheetReady = nullptr;
    // The page needs only 200 plus two margins of 16, that is 232. Demanding more than 432 shows
    // that the four labels, not the page, set the width.
    EXPECT_GT(w, 200 + 2 * 16 + 200);
}

TEST_F(LWizardTest, LongCaptionsAreCutAtACharacterBoundary)
{
    // 258 bytes, then a two-byte character that would end at byte 260.
    const std::string caption = std::string(258, 'a') + "\xC3\xA9" + "tail";
    std::string wizardCaption, sheetCaption;
    {
        HookedWizard wizard;
        TestWizardPage page;
        wizard.AddPage(page, LDialogGenData("P", 100, 100, nullptr, false), "T", "S", false);
        // Copied into a string of the test, because the wizard is destroyed at the end of this
        // block, before the comparison.
        gOnWizardReady = [&](LWizard& w) { wizardCaption = w.GetStoredCaption(); };
        wizard.Open(nullptr, caption.c_str());
        gOnWizardReady = nullptr;
    }
    {
        // The same caption goes through the sheet, which must cut it at the same place as the
        // wizard.
        HookedSheet sheet;
        TestSheetPage page;
        sheet.AddPage(page, LDialogGenData("P", 100, 100, nullptr, false), "T");
        gOnSheetReady = [&](LPropertySheet& s) { sheetCaption = s.GetStoredCaption(); };
        sheet.Open(nullptr, caption.c_str(), 0, 0);
        gOnSheetReady = nullptr;
    }
    EXPECT_EQ(wizardCaption, std::string(258, 'a'));
    EXPECT_EQ(sheetCaption, std::string(258, 'a'));
}

} // namespace
