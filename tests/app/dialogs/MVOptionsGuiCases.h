/*
 * Steps holds a list of condition and action pairs, each polled by its own WhenReady, and lets
 * them through strictly in the order they were added. Modal is both the usual condition, being
 * null until the expected dialog is on screen, and the way an action reaches that dialog. A test
 * adds its steps first, opens the sheet with the key, and then calls Run, which waits for the last
 * step and for the modal windows to close. A watchdog in Run breaks a modal loop that hangs, so
 * that a missed step ends in a failure message.
 */
#pragma once

// The options sheet in the real main window on GTK at a GDK scale, driven
// with xdotool: Ctrl+, opens it, each of its five pages is shown and
// photographed; on "Keys" a macro is made (Add..., a key, "Append a new
// bar" picked in "Add Commands"), OK writes "keys.dat", and the key then
// appends a bar. Screenshots go to options/scale<N>/<test>/ in the build
// tree.
//
// The sheet and its dialogs run modal loops on the test's thread, so every
// step runs from a timer of the loop once its condition holds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVKeyPage.h"
#include "app/dialogs/MVOptionsDevices.h"
#include "app/dialogs/MVOptionsPages.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/widgets/LDialogPrompts.h"
#include "mac/controls/LListView.h"
#include "platform/windows/PApplication.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "tests/support/MVMainWindowGui.h"

namespace optionsgui {

// Gives the pages one device of each kind, so that what they list does not depend on the hardware
// of the machine. An index other than 0 returns false and leaves the buffers untouched.
class FixedDevices : public MVOptionsDevices {
public:
    int GetOutputCount() override { return 1; }
    bool GetOutput(int i, char* id, char* caption) override
    {
        if (i != 0)
            return false;
        // The size is fixed at 260, so the caller's buffers must hold at least that many
        // characters.
        snprintf(id, 260, "plughw:0,0");
        snprintf(caption, 260, "Test Card, Analog Output");
        return true;
    }
    int GetMidiDestinationCount() override { return 1; }
    bool GetMidiDestinationName(int i, char* name) override { return Name(i, "Test Port", name); }
    int GetMidiSourceCount() override { return 1; }
    bool GetMidiSourceName(int i, char* name) override { return Name(i, "Test Keyboard", name); }

private:
    static bool Name(int i, const char* text, char* name)
    {
        if (i != 0)
            return false;
        snprintf(name, 260, "%s", text);
        return true;
    }
};

// Steps in order, each once its condition holds, the one before it ran
// and 300 ms went by (so that what it changed is drawn).
class Steps {
public:
    void Add(std::function<bool()> when, std::function<void()> act)
    {
        const size_t index = m_ready.size();
        // The callbacks keep a pointer to this object, so a Steps must stay where it is once a
        // step has been added.
        m_ready.push_back(std::make_unique<WhenReady>(
            [this, index, when] {
                // The caller's condition comes last and is asked only when it is this step's turn
                // and the pause is over. It can therefore rely on what the earlier steps have
                // done.
                return m_next == index && std::chrono::steady_clock::now() - m_last > std::chrono::milliseconds(300) &&
                       when();
            },
            [this, act] {
                // The step counts as done only after its action returns, and the pause is measured
                // from that moment. An action that blocks holds back the steps after it.
                act();
                m_last = std::chrono::steady_clock::now();
                ++m_next;
            }));
    }
    bool Finished() const { return m_next == m_ready.size(); }
    // The index of the step that is due next; after a timeout this is the one whose condition did
    // not come true.
    size_t Reached() const { return m_next; }

private:
    std::vector<std::unique_ptr<WhenReady>> m_ready;
    size_t m_next = 0;
    // Starts at construction, so the first step waits out the 300 ms as well.
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// The base depends on the template parameter, so its members are not found by plain name. The
// using declarations bring in the ones used often; the others are written with Base::.
template <int Scale>
class OptionsGui : public mvtest::ScaledMainWindowGui<Scale> {
protected:
    using Base = mvtest::ScaledMainWindowGui<Scale>;
    using Base::main;
    using Base::Settle;
    using Base::Shot;
    using Base::Until;
    using Base::Xdotool;

    OptionsGui() : Base("options") {}
    void SetUp() override
    {
        Base::SetUp();
        MVSetOptionsDevices(&m_devices);
    }
    void TearDown() override
    {
        // Clears the pointer before the fixture, and m_devices with it, is destroyed.
        MVSetOptionsDevices(nullptr);
        Base::TearDown();
    }

    // Returns null until the modal window is mapped and has been drawn at least once, and also
    // when it is not a T. A step waiting for the sheet therefore does not go ahead while another
    // kind of dialog is on top. Call it again in each callback instead of keeping the pointer,
    // since dialogs close between steps.
    template <typename T>
    static T* Modal()
    {
        PWindow* modal = PApplication::Get().GetModalWindow();
        if (!modal || !Base::Mapped(modal) || PGtkTestGetDrawCount(modal) == 0)
            return nullptr;
        return dynamic_cast<T*>(LMacWindow::GetThisProperty(modal->GetContentView()));
    }
    // Moves the real pointer to the centre of the control. The id is looked up in the window
    // passed in, so a button on a page needs that page and not the sheet around it.
    void Click(LMacWindow& dialog, int id)
    {
        int x = 0, y = 0;
        Base::ControlCentre(dialog, dialog.GetControlHandle(id), x, y);
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    void Focus(LMacWindow& dialog) { Xdotool("windowfocus --sync " + Base::XId(dialog.GetCocoaWindow())); }
    // The test's thread may sit in a modal loop when a step gets stuck, and a failed assertion
    // cannot end that loop. Stopping it with Cancel after the limit lets the test return and
    // report.
    std::unique_ptr<WhenReady> Watchdog(int seconds)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        return std::make_unique<WhenReady>([limit] { return std::chrono::steady_clock::now() > limit; },
                                           [] { PApplication::Get().StopModalWithCode(kCmCancel); });
    }
    void PlaceOnScreen() { Base::Place(Scale == 1 ? 1280 : 700, Scale == 1 ? 800 : 440); }
    void OpenWithCtrlComma()
    {
        ASSERT_TRUE(Base::GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+comma"), 0);
    }
    void Run(Steps& steps, int seconds)
    {
        const auto watchdog = Watchdog(seconds);
        // Both parts are needed: the last step counts as finished once it has sent its click,
        // while the sheet closes only when that click has been handled.
        ASSERT_TRUE(Until([&] { return steps.Finished() && !PApplication::Get().GetModalWindow(); }))
            << "stopped before step " << steps.Reached();
        // A run that was ended by the watchdog fails here even if the steps were counted as
        // finished.
        EXPECT_FALSE(watchdog->Done()) << "a modal run was cancelled at step " << steps.Reached();
    }

    void EachPageShows()
    {
        PlaceOnScreen();
        Base::Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
        const char* const names[] = {"general", "audio", "midi-input", "metronome", "keys"};
        std::vector<std::string> labels;
        Steps steps;
        // Each step waits for its page to be current, takes the picture and then selects the page
        // that the next step waits for. The last one, page 4, clicks Cancel. The page number is
        // captured by value because it changes with the loop.
        for (int page = 0; page < 5; ++page)
            steps.Add(
                [page] {
                    LPropertySheet* s = Modal<LPropertySheet>();
                    return s && s->GetTabView()->GetCurrentTab() == page;
                },
                [this, page, &names, &labels] {
                    LPropertySheet* s = Modal<LPropertySheet>();
                    labels.push_back(s->GetTabView()->GetTabLabel(page));
                    Shot(std::string("page") + std::to_string(page) + "-" + names[page]);
                    if (page < 4)
                        s->GetTabView()->SelectTab(page + 1);
                    else
                        Click(*s, kCmCancel);
                });
        OpenWithCtrlComma();
        Run(steps, 40);
        EXPECT_EQ(labels, (std::vector<std::string>{"General", "Audio", "MIDI Input", "Metronome", "Keys"}));
    }

    void AMacroBoundToAKeyRuns()
    {
        PlaceOnScreen();
        MVScoreWindow* w = Base::Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
        // Taken before the sheet opens, so that the macro's effect can be checked as one bar more:
        // from 2 to 3 here.
        const uint32_t bars = w->GetScore()->barCount;
        Steps steps;
        steps.Add([] { return Modal<LPropertySheet>() != nullptr; },
                  [] { Modal<LPropertySheet>()->GetTabView()->SelectTab(kMVOptionsPageKeys); });
        steps.Add(
            [] {
                LPropertySheet* s = Modal<LPropertySheet>();
                return s && s->GetTabView()->GetCurrentTab() == kMVOptionsPageKeys;
            },
            [this] {
                auto* page = dynamic_cast<MVKeyPage*>(Modal<LPropertySheet>()->GetCurrentPage());
                Click(*page, MVKeyPage::kAddId);
            });
        steps.Add([] { return Modal<LKeyChangeDlg>() != nullptr; },
                  [this] {
                      Shot("press-key");
                      // xdotool sends the key to the window that has the X focus, so the dialog
                      // must be given it first. The same key is pressed again in the score window
                      // at the end.
                      Focus(*Modal<LKeyChangeDlg>());
                      Xdotool("key --clearmodifiers ctrl+j");
                  });
        steps.Add([] { return Modal<MVSelectKeysMacroDlg>() != nullptr; },
                  [this] { Click(*Modal<MVSelectKeysMacroDlg>(), MVSelectKeysMacroDlg::kAddId); });
        steps.Add([] { return Modal<MVAddMacroKeysDlg>() != nullptr; },
                  [this] {
                      MVAddMacroKeysDlg* d = Modal<MVAddMacroKeysDlg>();
                      char text[260] = {};
                      // The command is found by its text, so the test does not depend on its place
                      // in the list. The value stays -1 when the text is not there.
                      int row = -1;
                      for (int i = 0; i < d->LVGetCount(MVAddMacroKeysDlg::kListId); ++i)
                          if (std::string(d->LVGetString(MVAddMacroKeysDlg::kListId, i, text)) == "Append a new bar")
                              row = i;
                      d->LVSetCurSel(MVAddMacroKeysDlg::kListId, row);
                      Shot("add-commands");
                      Click(*d, kCmOk);
                  });
        // This kind of dialog was already waited for two steps ago, when Add was clicked. The
        // count of one row tells this second visit apart: the added command has arrived.
        steps.Add(
            [] {
                MVSelectKeysMacroDlg* d = Modal<MVSelectKeysMacroDlg>();
                return d && d->LVGetCount(MVSelectKeysMacroDlg::kListId) == 1;
            },
            [this] {
                Shot("select-keys-macro");
                Click(*Modal<MVSelectKeysMacroDlg>(), kCmOk);
            });
        // Back on the sheet; the one row shows that the key page has taken over the finished
        // macro.
        steps.Add(
            [] {
                LPropertySheet* s = Modal<LPropertySheet>();
                auto* page = s ? dynamic_cast<MVKeyPage*>(s->GetCurrentPage()) : nullptr;
                return page && page->LVGetCount(MVKeyPage::kListId) == 1;
            },
            [this] {
                Shot("keys-page");
                Click(*Modal<LPropertySheet>(), kCmOk);
            });
        OpenWithCtrlComma();
        Run(steps, 60);
        ASSERT_EQ(main->macroKeys.GetCount(), 1);
        // The key is stored as the upper-case letter with the command flag, although it was typed
        // as Ctrl and a small j.
        EXPECT_EQ(main->macroKeys.pHead->key.GetValue(), unsigned('J' | kLKeyCommand));
        char folder[260];
        ASSERT_TRUE(LFile::GetUserDataFolderApp(folder));
        // Checks only that the file exists, not what it holds.
        EXPECT_EQ(access((std::string(folder) + "/keys.dat").c_str(), F_OK), 0);
        // The key now appends a bar.
        ASSERT_TRUE(Base::GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+j"), 0);
        // Polled because xdotool returns before the program has necessarily handled the key.
        EXPECT_TRUE(Until([&] { return w->GetScore()->barCount == bars + 1; }));
        Settle();
        Shot("after-macro");
    }

    FixedDevices m_devices;
};

} // namespace optionsgui
