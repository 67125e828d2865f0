/*
 * Tests the key prompt and the text prompt, together with the help each of them opens. The dialogs
 * run modally from generated layout data, so a test puts its actions in gOnReady, which the hooked
 * subclasses call once the window is ready, and checks the result after the prompt returns.
 * Program launches and help pages go to recorders that fill global lists instead of opening
 * anything; the fixture installs these for each test and takes them out afterwards.
 */
#include "library/widgets/LDialogPrompts.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PApplication.h"
#include "platform/files/PDesktop.h"
#include "platform/windows/PKeyboard.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// The modifier keys' own codes.
constexpr unsigned kCommandKey = 55, kShiftKey = 56, kOptionKey = 58;

std::vector<std::string> gOpened;

// Stands in for the desktop launcher and answers true, as if the program had started.
bool RecordLaunch(const char* const* argv, void*)
{
    // Entry 0 is the program itself, so recording starts at 1 and stops at the null pointer that
    // ends the list.
    for (int i = 1; argv[i]; ++i)
        gOpened.push_back(argv[i]);
    return true;
}

std::vector<std::string> gHelpPages;

void RecordHelp(PView*, const char* page, void*)
{
    gHelpPages.push_back(page);
}

// The ready command of the window being run does what the test asks; the
// dialogs are made by the openers, so the hook sits on the window's
// commands.
std::function<void(LDialog&)> gOnReady;

// Holds the process-wide hooks for the length of one test. Whatever SetUp installs, TearDown
// undoes before the base fixture goes down, and the global lists are emptied at the start so that
// one test does not see another's entries.
class LDialogPromptsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // Points the desktop folders into the scratch home.
        home.UseOwnXdgFolders();
        PDesktopSetLauncher(&RecordLaunch, nullptr);
        // The call returns the opener that was in place, which TearDown puts back.
        m_previousHelp = LSetHelpPageOpener(&RecordHelp, nullptr);
        PRunLoopGetMain().SetEventTarget(PApplicationEventTarget());
        gOpened.clear();
        gHelpPages.clear();
    }
    void TearDown() override
    {
        PRunLoopGetMain().SetEventTarget(nullptr);
        LSetHelpPageOpener(m_previousHelp, nullptr);
        PDesktopSetLauncher(nullptr, nullptr);
        // The hooks capture test locals by reference, so none may stay behind once the test body
        // has ended.
        gOnReady = nullptr;
        LMacWindowFixture::TearDown();
    }
    // A key typed into the window, delivered as the event loop does.
    static void Type(LDialog& d, unsigned code, uint64_t flags, const char* text)
    {
        PRef<PKeyEvent> key =
            PRef<PKeyEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, d.GetCocoaWindow(), code, flags, text, text, false));
        // The key is queued and dispatched at once, so its effect can be checked as soon as Type
        // returns.
        PRunLoopGetMain().QueueEvent(key.Get());
        PRunLoopGetMain().DispatchPendingEvents();
    }
    testsupport::ScratchHome home{"dialogprompts"};
    LHelpPageOpener m_previousHelp = nullptr;
};

// The prompts under test, with the ready hook.
class HookedKeyDlg : public LKeyChangeDlg {
public:
    using LKeyChangeDlg::LKeyChangeDlg;
    void EvWindowReady() override
    {
        if (gOnReady)
            gOnReady(*this);
    }
};

class HookedTextDlg : public LTextEditDlg {
public:
    using LTextEditDlg::LTextEditDlg;
    void EvWindowReady() override
    {
        if (gOnReady)
            gOnReady(*this);
    }
};

// Answers whether a key was stored. The dialog writes through the key it was given, so the result
// is read from there and not from Open.
bool RunKeyPrompt(LKey& key)
{
    // Clearing the key first makes zero mean "nothing chosen": a caller's old value such as
    // 0x12345 does not survive a cancelled prompt.
    key = LKey(0);
    HookedKeyDlg dialog(key);
    dialog.Open(nullptr, LDialogGenData("Press Key", 480, 93, &DlgGendlgLKEYCHANGE, false));
    return key.GetValue() != 0;
}

// Returns what Open reports, true for OK. The buffer holds the starting text and receives the new
// one.
bool RunTextPrompt(char* buffer, const char* caption, const char* label, const char* help, const char* prompt,
                   const char* okText)
{
    HookedTextDlg dialog(buffer, caption, label, help, prompt, okText);
    return dialog.Open(nullptr, LDialogGenData("Enter your text", 480, 125, &DlgGendlgTEXTEDIT, false));
}

TEST_F(LDialogPromptsTest, TheKeyPromptStoresAKeyWithItsModifiersAndIgnoresModifiersAndReturn)
{
    struct Case {
        const char* name;
        std::function<void(LDialog&)> act;
        bool stored;
        unsigned value;
    } cases[] = {
        {"shift command k",
         [](LDialog& d) {
             // A modifier pressed alone, or Return, must leave the prompt waiting. The K that
             // follows ends it, and the stored value is the letter combined with the shift and
             // command bits.
             Type(d, kShiftKey, PEventModifierFlagShift, "");
             Type(d, kCommandKey, PEventModifierFlagShift | PEventModifierFlagCommand, "");
             Type(d, kLKeyCodeReturn, 0, "\r");
             EXPECT_TRUE(d.IsWindowValid());
             Type(d, 40, PEventModifierFlagShift | PEventModifierFlagCommand, "K");
         },
         true, 'K' | kLKeyShift | kLKeyCommand},
        {"escape",
         [](LDialog& d) {
             // Option alone does not end the prompt, but Escape does, and the key stays zero.
             Type(d, kOptionKey, PEventModifierFlagOption, "");
             EXPECT_TRUE(d.IsWindowValid());
             Type(d, kLKeyCodeEscape, 0, "\x1b");
         },
         false, 0},
        // The only button reads Cancel and stores nothing.
        {"button", [](LDialog& d) { d.GetButton(kCmOk)->PerformClick(); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        gOnReady = [&](LDialog& d) {
            ran = true;
            char text[260];
            EXPECT_STREQ(d.GetStoredCaption(), "Press Key");
            EXPECT_STREQ(d.GetButtonText(kCmOk, text), "Cancel");
            // The window has no close box, so the user leaves it by a key or by its one button.
            EXPECT_EQ(d.GetCocoaWindow()->GetStyleMask() & PWindowStyleClosable, 0u);
            c.act(d);
            // Whatever happened, the run must end.
            if (d.IsWindowValid() && !d.IsClosing())
                d.Close(kCmCancel);
        };
        LKey key(0x12345);
        EXPECT_EQ(RunKeyPrompt(key), c.stored);
        EXPECT_TRUE(ran);
        EXPECT_EQ(key.GetValue(), c.value);
    }
}

TEST_F(LDialogPromptsTest, KeyPromptHelpOpensTheKnowledgeBaseTopic)
{
    LKey key;
    HookedKeyDlg dialog(key);
    // The help command works without the dialog having been opened, since it needs no window.
    dialog.CmHelp();
    EXPECT_EQ(gOpened, std::vector<std::string>{"https://reriru.example/kb/10224"});
    // The stored setting replaces the built-in base address, and the topic number is appended to
    // it. The list is cleared between calls because the recorder only adds to it.
    LUserSettingSetString("WebSites", "KnowledgeBase", "https://help.test/topics/");
    gOpened.clear();
    dialog.CmHelp();
    EXPECT_EQ(gOpened, std::vector<std::string>{"https://help.test/topics/10224"});
    // A setting that names no web address opens nothing.
    LUserSettingSetString("WebSites", "KnowledgeBase", "file:///etc/passwd");
    gOpened.clear();
    dialog.CmHelp();
    EXPECT_TRUE(gOpened.empty());
}

TEST_F(LDialogPromptsTest, TheTextPromptShowsItsTextsAndGivesTheTextOnlyOnOk)
{
    struct Case {
        const char* name;
        const char* label;
        const char* help;
        const char* prompt;
        const char* okText;
        bool confirm;
    } cases[] = {
        {"defaults, ok", nullptr, nullptr, nullptr, nullptr, true},
        {"all given, cancel", "Preset name:", "presets", "Name", "Save", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[260] = "Strings 1";
        bool ran = false;
        gOnReady = [&](LDialog& d) {
            ran = true;
            char text[260];
            EXPECT_STREQ(d.GetStoredCaption(), "Preset");
            d.GetStaticText(LTextEditDlg::kLabelId, text);
            // Null arguments take defaults: the label becomes the caption with a colon, "Preset:",
            // the prompt is empty and the button reads "OK".
            EXPECT_STREQ(text, c.label ? c.label : "Preset:");
            EXPECT_STREQ(d.GetText(LTextEditDlg::kInputId, text, sizeof text), "Strings 1");
            auto* input = dynamic_cast<LCocoaTextInputImpl*>(d.GetControlHandle(LTextEditDlg::kInputId));
            ASSERT_NE(input, nullptr);
            EXPECT_STREQ(input->GetPrompt(), c.prompt ? c.prompt : "");
            EXPECT_STREQ(d.GetButtonText(kCmOk, text), c.okText ? c.okText : "OK");
            // The help button is there in both cases, but it is visible only when a help page was
            // named.
            EXPECT_EQ(d._IsControlVisible(d.GetControlHandle(kCmHelp)), c.help != nullptr);
            // The controls stand in the character grid, inside the client.
            int w = 0, h = 0, x = 0, y = 0, iw = 0, ih = 0, bx = 0, by = 0, bw = 0, bh = 0;
            d.GetClientSize(w, h);
            d.GetControlPixels(LTextEditDlg::kInputId, x, y, iw, ih);
            d.GetControlPixels(kCmOk, bx, by, bw, bh);
            // Two character widths rounded to nearest; a width of 7 gives int(14.5) = 14.
            const int margin = int(2 * d.GetCharWidthPixels() + 0.5f);
            EXPECT_EQ(x, margin);
            EXPECT_EQ(iw, w - 2 * margin);
            EXPECT_GT(by, y + ih);
            EXPECT_LE(by + bh, h);
            // The text is changed in the cancel case too, which is what shows that cancelling
            // leaves the caller's buffer alone.
            d.SetText(LTextEditDlg::kInputId, "Drop D");
            if (c.help) {
                // Help does not end the prompt, as the next command still has to close it. One
                // case names a page, so the list holds exactly that one.
                d.SendCommand(kCmHelp);
                EXPECT_EQ(gHelpPages, std::vector<std::string>{c.help});
            }
            d.SendCommand(c.confirm ? kCmOk : kCmCancel);
        };
        EXPECT_EQ(RunTextPrompt(buffer, "Preset", c.label, c.help, c.prompt, c.okText), c.confirm);
        EXPECT_TRUE(ran);
        EXPECT_STREQ(buffer, c.confirm ? "Drop D" : "Strings 1");
    }
}

} // namespace
