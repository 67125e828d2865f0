// The general opener with its own job context on the null backend: the raw
// settings dialog and the error boxes, each shown at most once for a shared
// interactive flag, and the decoding jobs in a progress window.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/sound/LGenSourceOpen.h"
#include "library/sound/LRawSettingsDialog.h"
#include "mac/dialogs/LAlertPanel.h"
#include "platform/controls/PButton.h"
#include "platform/controls/PTextField.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/library/sound/DecoderStandIns.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// Shared by the tests like a global switch. TearDown clears act, so no lambda is left over for the
// next test.
mvtest::NextModal<LDialog> gModal;

// Answers every alert that opens with its first button and keeps its
// message; the texts outlive the test, as the task may.
class AlertAnswerer : public PRunLoopTask {
public:
    // The shared pointer keeps the list alive for a task still waiting in the run loop after the
    // test has returned. The number of turns bounds how long the polling goes on.
    explicit AlertAnswerer(std::shared_ptr<std::vector<std::string>> seen, int turns) : m_seen(seen), m_turns(turns) {}
    void Run() override
    {
        if (PWindow* window = PApplication::Get().GetModalWindow()) {
            PView* root = window->GetContentView();
            auto* message = root ? dynamic_cast<PTextField*>(root->FindViewWithTag(kLAlertMessageId)) : nullptr;
            auto* button = root ? dynamic_cast<PButton*>(root->FindViewWithTag(kLAlertFirstButtonId)) : nullptr;
            // Other modal windows, such as a progress window, lack the two alert controls and are
            // left alone.
            if (message && button) {
                // The text is read before the click, since the click may close the window that
                // owns the field.
                m_seen->push_back(message->GetStringValue());
                button->PerformClick();
            }
        }
        // Each turn posts a new task with one turn less, so later alerts are answered too. With
        // 10000 turns, the last task runs with m_turns at 1 and posts no other.
        if (--m_turns > 0) {
            PRef<PRunLoopTask> again = PRef<PRunLoopTask>::Adopt(new AlertAnswerer(m_seen, m_turns));
            PRunLoopGetMain().Post(again.Get(), PRunLoopPostDelayed);
        }
    }

private:
    std::shared_ptr<std::vector<std::string>> m_seen;
    int m_turns;
};

class LGenSourceOpenDialogs : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        if (std::system("command -v sox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed (tools/install-deps.sh test)";
        std::string pattern = "/tmp/openerdialogsXXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of the
        // string.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        gModal.act = nullptr;
        // The name is empty when SetUp skipped the test or failed before making the folder, and
        // then there is nothing to remove.
        if (!m_dir.empty())
            std::system(("/bin/rm -rf " + m_dir).c_str());
        LMacWindowFixture::TearDown();
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // Has to be called before the open it serves, which doesn't return while an alert waits. The
    // list it returns grows as alerts are answered.
    std::shared_ptr<std::vector<std::string>> AnswerAlerts()
    {
        auto seen = std::make_shared<std::vector<std::string>>();
        PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new AlertAnswerer(seen, 10000));
        PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
        return seen;
    }

    std::string m_dir;
};

TEST_F(LGenSourceOpenDialogs, OnlyTheFirstTextOfAFailedOpenIsShown)
{
    const std::string path = Path("junk.xyz");
    std::ofstream(path) << "nothing a decoder could read";
    // The opener gets the address of this flag and clears it after its first text, which is how
    // several opens share one permission to ask.
    bool interactive = true;
    auto seen = AnswerAlerts();
    LGenSourceOpenInterfaceGUI process(&interactive, nullptr);
    LSoundSource source;
    EXPECT_EQ(ProcessGenSourceOpenSource(source, path.c_str(), process, false, ""), LProcessResultFailed);
    ASSERT_EQ(seen->size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(seen->front().rfind("Error ", 0), 0u) << seen->front();
    EXPECT_NE(seen->front().find(path), std::string::npos);
    EXPECT_FALSE(interactive);

    // The flag stays spent for the caller's next open.
    LGenSourceOpenInterfaceGUI again(&interactive, nullptr);
    EXPECT_EQ(ProcessGenSourceOpenSource(source, path.c_str(), again, false, ""), LProcessResultFailed);
    EXPECT_EQ(seen->size(), 1u);
}

TEST_F(LGenSourceOpenDialogs, TheRawSettingsDialogAsksOnceAndItsCancelEndsTheOpen)
{
    const std::string path = Path("in.raw");
    // Half a second at 8000 samples a second gives 4000 mono samples, the end sample expected
    // below. A raw file carries no header, so the rate has to come from the dialog.
    ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -e signed-integer -b 16 " + path + " synth 0.5 sine 440").c_str()), 0);

    bool interactive = true;
    // A source that is already open, used to show that a cancelled open leaves the caller's source
    // in place. The bare pointer is kept for that comparison.
    LSoundSource kept(new LSilenceSourceBase(44100, 2, 10));
    LSoundSourceBase* const before = kept.Get();
    gModal.act = nullptr; // closed with Cancel
    gModal.Post();
    LGenSourceOpenInterfaceGUI cancelled(&interactive, nullptr);
    EXPECT_EQ(ProcessGenSourceOpenSource(kept, path.c_str(), cancelled, false, ""), LProcessResultStopped);
    EXPECT_TRUE(gModal.acted);
    EXPECT_EQ(kept.Get(), before);

    // Set again so that the dialog may come up once more.
    interactive = true;
    gModal.act = [](LDialog& d) {
        // Only the rate is typed in; the other fields stay as the dialog offers them.
        d.CBSetText(LRawSettingsDialog::kRateId, "8000");
        EXPECT_TRUE(mvtest::PressOk(d));
    };
    gModal.Post();
    LGenSourceOpenInterfaceGUI first(&interactive, nullptr);
    LSoundSource source;
    ASSERT_EQ(ProcessGenSourceOpenSource(source, path.c_str(), first, false, ""), LProcessResultDone);
    EXPECT_TRUE(gModal.acted);
    EXPECT_EQ(source->GetSampleRate(), 8000);
    EXPECT_EQ(source->GetEndSample(), 4000);

    // The same flag: no dialog, the stored settings.
    gModal.act = [](LDialog&) { ADD_FAILURE() << "a second dialog"; };
    // The script is posted although no dialog is expected, so that one which did open would be
    // caught and fail the test.
    gModal.Post();
    LGenSourceOpenInterfaceGUI second(&interactive, nullptr);
    LSoundSource reopened;
    ASSERT_EQ(ProcessGenSourceOpenSource(reopened, path.c_str(), second, false, ""), LProcessResultDone);
    EXPECT_EQ(reopened->GetSampleRate(), 8000);
    gModal.act = nullptr;
}

TEST_F(LGenSourceOpenDialogs, ComponentsRunInAProgressWindow)
{
    const std::string tone = Path("tone.wav"), source = Path("in.mpc");
    ASSERT_EQ(std::system(("sox -n -r 16000 -c 1 -b 16 " + tone + " synth 0.5 sine 440").c_str()), 0);
    std::ofstream(source) << "musepack";
    // The folder starts without a decoder, so the first open has to fail for want of one.
    soundtest::StandInPath bin(Path("bin"));
    {
        bool interactive = true;
        auto seen = AnswerAlerts();
        LGenSourceOpenInterfaceGUI process(&interactive, nullptr);
        LSoundSource opened;
        EXPECT_EQ(ProcessGenSourceOpenSource(opened, source.c_str(), process, false, ""), LProcessResultFailed);
        // The window's own alert for the missing component, then the
        // opener's one text.
        ASSERT_EQ(seen->size(), 2u);
        EXPECT_EQ(seen->at(0).rfind("Duveziz could not locate a plug-in for files with the extension \".mpc\".", 0),
                  0u);
        EXPECT_EQ(seen->at(1).rfind("The decoder process failed when decompressing the file", 0), 0u);
    }
    bin.Add("mpcdec", "/bin/cp " + soundtest::Quoted(tone) + " \"$2\"");
    bool interactive = true;
    LGenSourceOpenInterfaceGUI process(&interactive, nullptr);
    LSoundSource opened;
    ASSERT_EQ(ProcessGenSourceOpenSource(opened, source.c_str(), process, false, ""), LProcessResultDone);
    // Half a second at 16000 samples a second, so the audio is that of the tone.
    EXPECT_EQ(opened->GetEndSample(), 8000);
    // An open that had nothing to ask or report leaves the flag unspent.
    EXPECT_TRUE(interactive);
}

} // namespace
