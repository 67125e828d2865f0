#pragma once

// The parts and staves dialog in the real main window on GTK at a GDK
// scale, driven with xdotool: Alt+P opens it beside the window; a new
// tablature part, a rename typed into the name field, a move down and an
// instrument chosen from the popup with the pointer each change the page;
// Ctrl+Z in the main window takes the last back and the tree follows;
// another tab re-points the dialog. A tablature stave takes "Bass - 5
// String" from the tuning combo and a drum kit map is duplicated by a name
// typed into the name request. Screenshots go to
// MVPartsDialogGui/scale<N>/<test>/ in the build tree.
//
// Popups and name requests run modal loops on the test's own thread: a
// click that opens one returns only once it closed. So the steps that
// work inside such a loop run from timers of the loop and return at once.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVMidiImportDialog.h"
#include "app/dialogs/MVNameDialog.h"
#include "app/dialogs/MVPartsDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "mac/controls/LComboBox.h"
#include "mac/controls/LComboBoxList.h"
#include "platform/windows/PApplication.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuView.h"
#include "platform/windows/PView.h"
#include "tests/support/MVFloatingPlace.h"
#include "tests/support/MVMainWindowGui.h"

namespace partsgui {

// Steps run in order, each once its condition holds and the steps before
// it ran.
class StepList {
public:
    void Add(std::function<bool()> when, std::function<void()> act)
    {
        const size_t index = m_ready.size();
        m_ready.push_back(std::make_unique<WhenReady>([this, index, when] { return m_next == index && when(); },
                                                      [this, act] {
                                                          act();
                                                          ++m_next;
                                                      }));
    }
    bool Finished() const { return m_next == m_ready.size(); }
    size_t Reached() const { return m_next; }

private:
    std::vector<std::unique_ptr<WhenReady>> m_ready;
    size_t m_next = 0;
};

template <int Scale>
class PartsGui : public mvtest::ScaledMainWindowGui<Scale> {
protected:
    using Base = mvtest::ScaledMainWindowGui<Scale>;
    using Base::main;
    using Base::Settle;
    using Base::Shot;
    using Base::Until;
    using Base::Xdotool;

    PartsGui() : Base("MVPartsDialogGui") {}

    // The window whole on the 1440 x 900 screen at either scale, with room
    // for the dialog beside it.
    void PlaceOnScreen() { Base::Place(Scale == 1 ? 900 : 700, Scale == 1 ? 760 : 440); }

    MVPartsDialog& OpenDialog()
    {
        Xdotool("key --clearmodifiers alt+p");
        EXPECT_TRUE(Until([&] { return main->pPartsDialog && main->pPartsDialog->IsWindowVisible(); }));
        Settle();
        return *main->pPartsDialog;
    }
    std::string MoveToControl(LMacWindow& window, int id)
    {
        int x = 0, y = 0;
        Base::ControlCentre(window, window.GetControlHandle(id), x, y);
        return "mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
    }
    void ClickControl(LMacWindow& window, int id) { Xdotool(MoveToControl(window, id) + " click 1"); }
    // The drop-down arrow at the right end of a flat button.
    void ClickArrow(LMacWindow& window, int id)
    {
        PView* view = window.GetControlHandle(id);
        int x = 0, y = 0;
        window._GetControlAbsoluteScreenPositionPixels(view, x, y);
        const double s = window.GetBackingScaleFactor();
        x += int(view->GetFrame().size.width * s) - int(4 * s);
        y += int(view->GetFrame().size.height * s / 2);
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    static std::string Name(LMacWindow& window, int id)
    {
        char text[260] = {};
        window.GetText(id, text, sizeof text);
        return text;
    }
    // The drawn menu window holding an item of the title; its index.
    static PWindow* MenuWith(const std::string& title, long& index)
    {
        for (PWindow* w : PApplication::Get().GetWindows()) {
            auto* view = w->IsVisible() ? dynamic_cast<PMenuView*>(w->GetContentView()) : nullptr;
            if (!view || PGtkTestGetDrawCount(w) == 0)
                continue;
            PMenu* menu = view->GetMenu();
            for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
                if (menu->GetItemTitle(i) && title == menu->GetItemTitle(i)) {
                    index = long(i);
                    return w;
                }
        }
        return nullptr;
    }
    static std::string MoveTo(PView* view, PPoint p)
    {
        PWindow* window = view->GetWindow();
        int x = 0, y = 0;
        if (!window || !PGtkTestGetContentOrigin(window, &x, &y))
            return "";
        const PPoint w = view->ConvertPointToView(p, nullptr);
        const double height = window->GetContentRect().size.height;
        return "mousemove --sync " + std::to_string(int((x + w.x) * Scale)) + " " +
               std::to_string(int((y + height - w.y) * Scale));
    }
    // A step that clicks the menu item once its menu is drawn.
    void ClickMenuItem(StepList& steps, const std::string& item)
    {
        steps.Add(
            [item] {
                long index = -1;
                return MenuWith(item, index) != nullptr;
            },
            [this, item] {
                long index = -1;
                auto* view = static_cast<PMenuView*>(MenuWith(item, index)->GetContentView());
                const PRect row = view->GetItemRect(index);
                Xdotool(MoveTo(view, PPointMake(row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2)));
                Settle();
                Shot("menu-" + item);
                Xdotool("click 1");
            });
    }
    template <typename T>
    static T* Modal()
    {
        PWindow* modal = PApplication::Get().GetModalWindow();
        if (!modal || !Base::Mapped(modal) || PGtkTestGetDrawCount(modal) == 0)
            return nullptr;
        return dynamic_cast<T*>(LMacWindow::GetThisProperty(modal->GetContentView()));
    }
    // A modal run the steps did not end is cancelled after a while, so
    // that the test fails instead of hanging.
    std::unique_ptr<WhenReady> Watchdog(int seconds)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        return std::make_unique<WhenReady>([limit] { return std::chrono::steady_clock::now() > limit; }, [] {
            PApplication::Get().StopModalWithCode(kCmCancel);
            // A popup's tracking ends with Escape.
            Xdotool("key Escape");
        });
    }
    // The page as the view paints it, headless: the dialog may cover the
    // window at scale 2.
    std::string Page(MVEditorView& view)
    {
        LImagePainterImageTarget target;
        {
            LImagePainter image(&target);
            image.CreateContext(view.GetWidth(), view.GetHeight());
            LPaintContext& context = image.GetPaintContext();
            context.paintX = 0;
            context.paintY = 0;
            context.paintWidth = view.GetWidth();
            context.paintHeight = view.GetHeight();
            view.Prepaint(context);
        }
        if (!target.image)
            return "";
        const std::string path = this->m_shots + "/page.png";
        PImageWritePNGFile(target.image, path.c_str());
        target.image->Release();
        target.image = nullptr;
        return mvtest::ReadAll(path);
    }
    // At scale 2 the view is a strip of the window on this screen, where a
    // change further down does not show: the page is compared at scale 1.
    void ExpectPageChanged(MVEditorView& view, std::string& page, const char* what)
    {
        Settle();
        if (Scale != 1)
            return;
        const std::string next = Page(view);
        EXPECT_FALSE(next.empty());
        EXPECT_TRUE(next != page) << what;
        page = next;
    }
    // The staves in the view: at scale 2 the view is a strip of the
    // window.
    void ShowFirstBar(MVEditorView& view)
    {
        if (Scale == 1)
            return;
        main->Zoom(150);
        view.ScrollShowBar(*view.pScore->GetBar(0));
        Settle();
    }
    // At scale 2 the dialog is wider than the screen: its right column is
    // brought into view for the pointer.
    void ShowRightColumn(MVPartsDialog& d)
    {
        if (Scale == 1)
            return;
        int w = 0, h = 0, x = 0, y = 0;
        d.GetWindowSize(w, h);
        d.GetWindowPosition(x, y);
        d.MoveWindowPixels(1440 - w, y);
        Settle();
    }

    void EditsReachThePageAndTheUndo()
    {
        MVInstallScoreDialogs();
        PlaceOnScreen();
        MVScoreWindow* w = Base::Open(mvtest::ScoreBuilder()
                                          .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                                          .Part("Violin", {mvtest::Standard(40)})
                                          .Bars(4));
        MVEditorView& view = w->view;
        ShowFirstBar(view);
        std::string page = Page(view);

        MVPartsDialog& d = OpenDialog();
        ASSERT_TRUE(main->pPartsDialog);
        {
            // Beside the main window, where the floating windows go.
            const auto [x, y] = mvtest::FloatingPlace(*main, d, kMainDialogPartsDialogOffset);
            int ax = 0, ay = 0;
            d.GetWindowPosition(ax, ay);
            EXPECT_NEAR(ax, x, 2 * Scale);
            EXPECT_NEAR(ay, y, 40 * Scale);
        }
        EXPECT_EQ(d.GetRowCount(), 5u);
        Shot("1-open");

        // The dialog opened as the key window while the window system's
        // focus stayed on the main window (no window manager moves it): a
        // click into a stave's name field and the typing reach the field.
        ASSERT_TRUE(d.GetCocoaWindow()->IsKeyWindow());
        d.SelectRow(1);
        Settle();
        ClickControl(d, MVPartsDialog::kNameId);
        ASSERT_TRUE(Until([&] { return d.IsNameFocused(); }));
        Xdotool("key --clearmodifiers ctrl+a BackSpace");
        Xdotool("type --delay 30 'RH'");
        ASSERT_TRUE(Until([&] { return std::string(view.pScore->GetStave(0)->name.GetString()) == "RH"; }))
            << view.pScore->GetStave(0)->name.GetString();
        d.SetFocus(MVPartsDialog::kTreeId);
        Settle();
        EXPECT_FALSE(main->bKeyHandlingSuspended);

        // A new tablature part.
        ClickControl(d, MVPartsDialog::kNewPartTablatureId);
        ASSERT_TRUE(Until([&] { return view.pScore->GetPartCount() == 3; }));
        EXPECT_EQ(view.pScore->GetStave(3)->staffType, MVStaffTypeTablature);
        EXPECT_EQ(d.GetRowCount(), 7u);
        ExpectPageChanged(view, page, "new tablature part");
        Shot("2-tablature");

        // F2 on the new part's row takes the keyboard to the name field,
        // and what is typed there is the part's name.
        d.SelectRow(5);
        ASSERT_TRUE(Base::GiveFocus(d.GetCocoaWindow()));
        d.SetFocus(MVPartsDialog::kTreeId);
        Settle();
        ASSERT_EQ(Xdotool("key F2"), 0);
        ASSERT_TRUE(Until([&] { return d.IsNameFocused(); }));
        Xdotool("key --clearmodifiers ctrl+a BackSpace");
        Xdotool("type --delay 30 'Lute\\Lt.'");
        ASSERT_TRUE(Until([&] { return Name(d, MVPartsDialog::kNameId) == "Lute\\Lt."; })) << Name(d, MVPartsDialog::kNameId);
        EXPECT_STREQ(view.pScore->GetPart(2)->name.GetString(), "Lute");
        EXPECT_STREQ(view.pScore->GetPart(2)->shortName.GetString(), "Lt.");
        EXPECT_EQ(Name(d, MVPartsDialog::kNameId), "Lute\\Lt.");
        EXPECT_TRUE(main->bKeyHandlingSuspended);
        Shot("3-typed");
        // Leaving the field ends the typing as one step and gives the main
        // window its keys back.
        ClickControl(d, MVPartsDialog::kTreeId);
        ASSERT_TRUE(Until([&] { return !d.IsNameFocused(); }));
        EXPECT_FALSE(main->bKeyHandlingSuspended);
        EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Change part/stave name");
        ExpectPageChanged(view, page, "renamed");
        Shot("4-renamed");

        // The piano goes down below the violin.
        d.SelectRow(0);
        ClickControl(d, MVPartsDialog::kMoveDownId);
        ASSERT_TRUE(Until([&] { return std::string(view.pScore->GetPart(0)->name.GetString()) == "Violin"; }));
        ExpectPageChanged(view, page, "moved down");
        Shot("5-moved");

        // The violin's stave (now row 1) gets an instrument from the popup:
        // the button's click opens it, the pointer picks the family and the
        // program.
        d.SelectRow(1);
        Settle();
        StepList steps;
        ClickMenuItem(steps, "Guitar");
        ClickMenuItem(steps, arMidiInstrumentNames[25]);
        const auto watchdog = Watchdog(30);
        ClickControl(d, MVPartsDialog::kInstrumentButtonId);
        ASSERT_TRUE(Until([&] { return steps.Finished() && view.pScore->GetStave(0)->instrument != 40; }))
            << "stopped before step " << steps.Reached();
        EXPECT_FALSE(watchdog->Done()) << "the popup was cancelled: step " << steps.Reached();
        EXPECT_EQ(view.pScore->GetStave(0)->instrument, 25) << int(view.pScore->GetStave(0)->instrument);
        EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Set Instrument");
        Settle();
        Shot("6-instrument");

        // Ctrl+Z in the main window takes the instrument back; the dialog
        // shows it.
        ASSERT_TRUE(Base::GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        ASSERT_TRUE(Until([&] { return view.pScore->GetStave(0)->instrument == 40; }));
        Settle();
        EXPECT_EQ(d.GetCurrentProgram(), 40);
        EXPECT_EQ(d.GetSelectedRow(), 1);
        Shot("7-undone");

        // Another tab: the dialog shows that score.
        MVScoreWindow* other = Base::Open(mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(2));
        ASSERT_TRUE(Until([&] { return d.GetEditor() == &other->view; }));
        EXPECT_EQ(d.GetRowCount(), 2u);
        Shot("8-other-tab");
    }

    void ATuningPresetAndADrumKitMapFromTheDialog()
    {
        MVInstallScoreDialogs();
        PlaceOnScreen();
        MVScoreWindow* w = Base::Open(mvtest::ScoreBuilder()
                                          .Part("Guitar", {mvtest::Tablature(6, 24)})
                                          .Part("Drums", {mvtest::Percussion()})
                                          .Bars(2));
        MVEditorView& view = w->view;
        MVScore& score = *view.pScore;
        ShowFirstBar(view);
        std::string page = Page(view);
        MVPartsDialog& d = OpenDialog();
        d.SelectRow(1);
        Settle();
        EXPECT_TRUE(d._IsControlVisible(d.GetControlHandle(MVPartsDialog::kTuningId)));
        Shot("1-tablature");

        ShowRightColumn(d);
        // "Bass - 5 String" from the combo's list: the click opens it, the
        // arrow keys walk to the preset and Return takes it; the stave draws
        // five lines.
        ClickArrow(d, MVPartsDialog::kTuningId);
        LCocoaComboBoxListWindow* list = nullptr;
        ASSERT_TRUE(Until([&] {
            for (PWindow* window : PApplication::Get().GetWindows())
                if (auto* open = dynamic_cast<LCocoaComboBoxListWindow*>(window); open && open->IsVisible())
                    list = open;
            return list != nullptr;
        }));
        Settle();
        Shot("2-tuning-list");
        const int target = d.CBFindString(MVPartsDialog::kTuningId, "Bass - 5 String");
        ASSERT_GE(target, 0);
        const int from = list->GetListView()->GetHighlightedRow();
        std::string keys;
        for (int row = from; row != target; row += row < target ? 1 : -1)
            keys += row < target ? " Down" : " Up";
        if (from < 0) {
            keys.clear();
            for (int row = -1; row < target; ++row)
                keys += " Down";
        }
        Xdotool("key --delay 20" + keys + " Return");
        ASSERT_TRUE(Until([&] { return score.GetStave(0)->tuning->stringCount == 5; }))
            << int(score.GetStave(0)->tuning->stringCount);
        EXPECT_STREQ(score.GetStave(0)->tuningName, "Bass - 5 String");
        EXPECT_EQ(score.GetStave(0)->lineCount, 5u);
        ExpectPageChanged(view, page, "five strings");
        Shot("3-bass-5");

        // The drum stave's map duplicated under a typed name.
        d.SelectRow(3);
        ShowRightColumn(d);
        EXPECT_TRUE(d._IsControlVisible(d.GetControlHandle(MVPartsDialog::kDrumKitId)));
        StepList naming;
        ClickMenuItem(naming, "Duplicate...");
        naming.Add([] { return Modal<MVNameDialog>() != nullptr; },
                   [&] {
                       MVNameDialog* dialog = Modal<MVNameDialog>();
                       Xdotool("windowfocus " + Base::XId(dialog->GetCocoaWindow()));
                       Xdotool(MoveToControl(*dialog, MVNameDialog::kNameId) + " click 1");
                       Xdotool("type --delay 30 'Brushes'");
                   });
        naming.Add([&] { return Modal<MVNameDialog>() && Name(*Modal<MVNameDialog>(), MVNameDialog::kNameId) == "Brushes"; },
                   [&] {
                       Shot("4-name");
                       ClickControl(*Modal<MVNameDialog>(), kCmOk);
                   });
        {
            const auto watchdog = Watchdog(40);
            ClickArrow(d, MVPartsDialog::kDrumKitButtonId);
            ASSERT_TRUE(Until([&] { return naming.Finished() && score.drumKitMaps.GetCount() == 1; }))
                << "stopped before step " << naming.Reached();
            EXPECT_FALSE(watchdog->Done());
        }
        EXPECT_STREQ(score.drumKitMaps[0]->name, "Brushes");
        EXPECT_EQ(score.GetStave(1)->drumKitMapId, uint32_t(score.drumKitMaps[0]->id));
        EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Duplicate and apply drum kit map");
        Settle();
        char text[260] = {};
        d.PDLGetText(MVPartsDialog::kDrumKitId, d.PDLGetCurSel(MVPartsDialog::kDrumKitId), text);
        EXPECT_STREQ(text, "Brushes");
        Shot("5-drum-map");
    }
};

} // namespace partsgui
