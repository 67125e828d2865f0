#pragma once

// The tempo dialog, the voice-and-guitar score and the drum kit's name
// request in the real main window on GTK at a GDK scale, driven with
// xdotool: "Add/Edit Tempo..." chosen from the Score menu, 96 typed into
// its field and the mark drawn on the page; Ctrl+Shift+T makes the
// two-part score; a name that a map of the score already has is answered
// "Try Another Name" and a second name typed. Screenshots go to
// tempo/scale<N>/<test>/ in the build tree.
//
// The dialogs run modal loops on the test's own thread: a wait in the test
// body turns the loop, the menu's click opens the dialog inside that turn,
// and the body's next line (the typing) would only run once the dialog
// closed, which it never does. So every step here runs from a timer of
// the loop and returns at once: what xdotool typed reaches the field once
// the step has given the loop back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVMetronomeMarkDlg.h"
#include "app/dialogs/MVNameDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlertPanel.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/menus/LMainMenu.h"
#include "platform/windows/PApplication.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/menus/PMenuView.h"
#include "tests/support/MVMainWindowGui.h"

namespace tempogui {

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
class TempoGui : public mvtest::ScaledMainWindowGui<Scale> {
protected:
    using Base = mvtest::ScaledMainWindowGui<Scale>;
    using Base::main;
    using Base::Settle;
    using Base::Shot;
    using Base::Until;
    using Base::Xdotool;

    TempoGui() : Base("tempo") {}

    // The drawn modal window of ours, as a dialog of type T; null while
    // none shows (a menu's session is modal too).
    template <typename T>
    static T* Modal()
    {
        PWindow* modal = PApplication::Get().GetModalWindow();
        if (!modal || !Base::Mapped(modal) || PGtkTestGetDrawCount(modal) == 0)
            return nullptr;
        return dynamic_cast<T*>(LMacWindow::GetThisProperty(modal->GetContentView()));
    }
    static std::string Text(LMacWindow* window, int id)
    {
        char text[260] = {};
        if (window)
            window->GetText(id, text, sizeof text);
        return text;
    }
    // Gives the dialog the keyboard, clicks into the field, and types over
    // its text. Returns at once: the keys wait in the server's queue for
    // the loop.
    void TypeInto(LMacWindow& dialog, int field, const std::string& text)
    {
        Xdotool("windowfocus " + Base::XId(dialog.GetCocoaWindow()));
        int x = 0, y = 0;
        Base::ControlCentre(dialog, dialog.GetControlHandle(field), x, y);
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        Xdotool("key --clearmodifiers ctrl+a BackSpace");
        Xdotool("type --delay 30 '" + text + "'");
    }
    void ClickButton(LMacWindow& dialog, int id)
    {
        int x = 0, y = 0;
        Base::ControlCentre(dialog, dialog.GetControlHandle(id), x, y);
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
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
        // The origin is in points too.
        return "mousemove --sync " + std::to_string(int((x + w.x) * Scale)) + " " +
               std::to_string(int((y + height - w.y) * Scale));
    }
    // Clicks the menu bar's title; the steps click the item once its menu
    // is drawn.
    void OpenMenu(StepList& steps, const std::string& title, const std::string& item)
    {
        PMenuBar* bar = LMainMenu::GetMenuBarView();
        PMenu* model = LMainMenu::GetMenuBar();
        ASSERT_TRUE(bar && model);
        long top = -1;
        for (unsigned long i = 0; i < model->GetItemCount(); ++i)
            if (model->GetItemTitle(i) && title == model->GetItemTitle(i))
                top = long(i);
        ASSERT_GE(top, 0) << title;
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
                Shot("menu");
                Xdotool("click 1");
            });
        const PRect rect = bar->GetTitleRect(top);
        ASSERT_EQ(Xdotool(MoveTo(bar, PPointMake(rect.origin.x + rect.size.width / 2,
                                                 rect.origin.y + rect.size.height / 2)) +
                          " click 1"),
                  0);
    }
    // Pixels that differ inside the score view only: the ribbon's undo
    // button changes with the history.
    long DifferentPixels(const PImage* a, const PImage* b)
    {
        MVEditorView& view = *main->pFocusedView;
        int vx = 0, vy = 0, wx = 0, wy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        PGtkTestGetContentOrigin(main->GetCocoaWindow(), &wx, &wy);
        // The view's position in pixels, the window's origin in points.
        const int left = std::max(0, vx - wx * Scale), top = std::max(0, vy - wy * Scale);
        const int right = std::min({PImageGetWidth(a), PImageGetWidth(b), left + view.GetWidth()});
        const int bottom = std::min({PImageGetHeight(a), PImageGetHeight(b), top + view.GetHeight()});
        long count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += PImageGetPixel(a, x, y) != PImageGetPixel(b, x, y);
        return count;
    }
    PImage* Capture()
    {
        Settle();
        return PGtkTestCaptureWindow(main->GetCocoaWindow());
    }
    // The window whole on the 1440 x 900 screen at either scale.
    void PlaceOnScreen() { Base::Place(Scale == 1 ? 1280 : 700, Scale == 1 ? 800 : 440); }
    // A modal run the steps did not end is cancelled after a while, so
    // that the test fails instead of hanging.
    std::unique_ptr<WhenReady> Watchdog(int seconds)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        return std::make_unique<WhenReady>([limit] { return std::chrono::steady_clock::now() > limit; },
                                           [] { PApplication::Get().StopModalWithCode(kCmCancel); });
    }

    void TempoIsTypedAndDrawn()
    {
        MVInstallScoreDialogs();
        PlaceOnScreen();
        MVScoreWindow* w =
            Base::Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(4).Tempo(0, 120, 64));
        MVEditorView& view = w->view;
        main->Zoom(Scale == 1 ? 200 : 150);
        view.ScrollShowBar(*view.pScore->GetBar(0));
        Settle();
        // The window's presenter shows the dialogs on screen.
        ASSERT_NE(view.pPresenter, nullptr);
        view.Deselect(false);
        PImage* before = Capture();
        ASSERT_NE(before, nullptr);
        constexpr int kField = MVMetronomeMarkDlg::kTempoId + 1;
        std::string caption;
        StepList steps;
        OpenMenu(steps, "Score", "Add/Edit Tempo...");
        steps.Add([] { return Modal<MVMetronomeMarkDlg>() != nullptr; },
                  [&] {
                      MVMetronomeMarkDlg* dialog = Modal<MVMetronomeMarkDlg>();
                      caption = dialog->GetStoredCaption();
                      TypeInto(*dialog, kField, "96");
                  });
        steps.Add([&] { return Text(Modal<MVMetronomeMarkDlg>(), kField) == "96"; },
                  [&] {
                      MVMetronomeMarkDlg* dialog = Modal<MVMetronomeMarkDlg>();
                      dialog->SetCheck(MVMetronomeMarkDlg::kShowMarkId, true);
                      Shot("dialog-96");
                      ClickButton(*dialog, kCmOk);
                  });
        const auto watchdog = Watchdog(30);
        ASSERT_TRUE(Until([&] { return steps.Finished() && !PApplication::Get().GetModalWindow(); }))
            << "stopped before step " << steps.Reached();
        EXPECT_FALSE(watchdog->Done()) << "the dialog was cancelled: step " << steps.Reached();
        EXPECT_EQ(caption, "Tempo Mark Edit");
        MVBar& bar = *view.pScore->GetBar(0);
        EXPECT_EQ(bar.tempo, 96u);
        EXPECT_TRUE(bar.bShowTempoMark);
        Settle();
        Shot("tempo-96");
        PImage* after = Capture();
        ASSERT_NE(after, nullptr);
        EXPECT_GT(DifferentPixels(before, after), 8 * Scale * Scale) << "the mark was not drawn";
        PImageRelease(before);
        PImageRelease(after);
    }

    void CtrlShiftTMakesTheVoiceAndGuitarScore()
    {
        PlaceOnScreen();
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+shift+t"), 0);
        ASSERT_TRUE(Until([&] { return main->pFocusedView && main->pFocusedView->pScore; }));
        MVScore& score = *main->pFocusedView->pScore;
        std::vector<std::string> names;
        for (MVPart* part = score.parts.GetHead(); part; part = part->next)
            names.push_back(part->name.GetString());
        EXPECT_EQ(names, (std::vector<std::string>{"Voice", "Guitar"}));
        Settle();
        Shot("voice-and-guitar");
    }

    // Apply-to-all on the built-in kit asks for a name for the new map:
    // "Kit", which a map of the score has, brings the duplicate question;
    // "Try Another Name" asks again with the rejected name, and "Kit 2"
    // becomes the stave's new map.
    void ADuplicateNameIsAskedAgain()
    {
        MVInstallScoreDialogs();
        PlaceOnScreen();
        mvtest::ScoreBuilder builder;
        builder.Part("Drums", {mvtest::Percussion()}).Bars(1);
        MVEditorView& view = Base::Open(builder)->view;
        MVScore& score = *view.pScore;
        const MVDrumKitMap& kit = score.GetStave(0)->GetDrumKitMap(score);
        int line = MVDrumKitMap::kHighestSharedPosition + 1;
        for (int p = MVDrumKitMap::kLowestSharedPosition; p <= MVDrumKitMap::kHighestSharedPosition; ++p)
            if (kit.GetSharedInstruments(p).GetCount() >= 2) {
                line = p;
                break;
            }
        ASSERT_LE(line, MVDrumKitMap::kHighestSharedPosition) << "no line with two instruments";
        MVPitch* pitch = nullptr;
        for (int i = 0; i < 2; ++i) {
            MVNote* note = mvtest::AddNote(score, 0, 0, 0, 0.65f + 1.3f * float(i), MVNoteTypeQuarter, {60});
            MVAccidentalType accidental = MVAccidentalNone;
            note->pitches[0]->step =
                MVComputePitchNoteValue(note->pitches[0], unsigned(kit.GetSharedInstruments(line)[0]), accidental);
            note->pitches[0]->accidental = accidental;
            if (!pitch)
                pitch = note->pitches[0];
        }
        // A map of the score named "Kit" that the stave does not use.
        auto* named = new MVDrumKitMap(kit);
        std::snprintf(named->name, sizeof named->name, "%s", "Kit");
        named->id = -1;
        ASSERT_TRUE(score.AttachCustomizedDrumKitMap(named, false));
        score.CommitChange();
        view.UpdateScene();
        main->Zoom(Scale == 1 ? 200 : 150);
        view.ScrollShowBar(*score.GetBar(0));
        Settle();
        ASSERT_EQ(score.GetStave(0)->GetDrumKitMap(score).id, 0);
        view.pFocusLink = &pitch->links[MVPitch::kNoteHeadLink];
        main->bDrumInstrumentApplyAll = true;

        constexpr int kField = MVNameDialog::kNameId;
        std::string heading, again;
        StepList steps;
        steps.Add([] { return Modal<MVNameDialog>() != nullptr; },
                  [&] {
                      Shot("1-name");
                      TypeInto(*Modal<MVNameDialog>(), kField, "Kit");
                  });
        steps.Add([&] { return Text(Modal<MVNameDialog>(), kField) == "Kit"; },
                  [&] { ClickButton(*Modal<MVNameDialog>(), kCmOk); });
        steps.Add([] { return Modal<LAlertPanel>() != nullptr; },
                  [&] {
                      LAlertPanel* alert = Modal<LAlertPanel>();
                      heading = Text(alert, kLAlertHeadingId);
                      Shot("2-duplicate");
                      ClickButton(*alert, kLAlertFirstButtonId);
                  });
        steps.Add([] { return Modal<MVNameDialog>() != nullptr; },
                  [&] {
                      again = Text(Modal<MVNameDialog>(), kField);
                      Shot("3-name-again");
                      TypeInto(*Modal<MVNameDialog>(), kField, "Kit 2");
                  });
        steps.Add([&] { return Text(Modal<MVNameDialog>(), kField) == "Kit 2"; },
                  [&] {
                      Shot("4-second-name");
                      ClickButton(*Modal<MVNameDialog>(), kCmOk);
                  });
        const auto watchdog = Watchdog(40);
        EXPECT_TRUE(main->DrumNoteInstrumentCommand(2031));
        EXPECT_TRUE(steps.Finished()) << "stopped before step " << steps.Reached();
        EXPECT_FALSE(watchdog->Done()) << "a dialog was cancelled: step " << steps.Reached();
        EXPECT_EQ(heading, "Duplicate Drum Kit Name");
        EXPECT_EQ(again, "Kit") << "the second request starts from the rejected name";
        ASSERT_EQ(score.drumKitMaps.GetCount(), 2u);
        const MVDrumKitMap& used = score.GetStave(0)->GetDrumKitMap(score);
        EXPECT_STREQ(used.name, "Kit 2");
        EXPECT_GE(used.id, 256);
        Settle();
        Shot("5-done");
    }
};

} // namespace tempogui
