// The main window's key chain: the key map's first matching row, what
// takes a key before the view and the key map, key-up and repeat, the
// user's macros and their file "keys.dat".

#include <gtest/gtest.h>
#include "platform/menus/PMenu.h"
#include "mac/menus/LMainMenu.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/dialogs/MVScoreDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVMacroKeys.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/tools/MVOperation.h"
#include "library/core/LFile.h"
#include "library/core/LString.h"
#include "mac/windows/LKey.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PWindow.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

constexpr unsigned C = kLKeyCommand;
constexpr unsigned S = kLKeyShift;

// Records every command; swallows them while asked to, so that a key's
// command is seen without running it.
class KeysMainDialog : public MainDialog {
public:
    void Command(int id, int extra) override
    {
        sent.push_back(id);
        if (id == kDestroyCommand) {
            MainWindowDestroy();
            return;
        }
        if (id == kExchangeCommand) {
            MVMacroKeys* list = nullptr;
            macroKeys.Exchange(list);
            while (list) {
                MVMacroKeys* next = list->pNext;
                delete list;
                list = next;
            }
            return;
        }
        if (!swallow)
            MainDialog::Command(id, extra);
    }
    bool IsPartsDialogKeyWindow() const override { return partsKey; }
    bool IsScoreDialogKeyWindow() const override { return scoreKey; }

    static constexpr int kDestroyCommand = 99001;
    static constexpr int kExchangeCommand = 99002;
    std::vector<int> sent;
    bool swallow = true;
    bool partsKey = false;
    bool scoreKey = false;
};

// A transcriber or on-screen keyboard that is the key window and keeps
// what it was given.
class KeyWindow : public MVOwnedWindow {
public:
    bool IsKeyWindow() const override { return true; }
    bool EvKeyDown(LKey key) override { return Got("down", key); }
    bool EvKeyUp(LKey key) override { return Got("up", key); }
    bool EvKeyRepeat(LKey key) override { return Got("repeat", key); }
    bool Got(const char* what, LKey key)
    {
        got.push_back(std::string(what) + ":" + std::to_string(key.GetValue()));
        return answer;
    }
    std::vector<std::string> got;
    bool answer = true;
};

// Owns the keyboard, as text being typed into the score does.
class CapturingOperation : public MVOperation {
public:
    explicit CapturingOperation(int* seen) : pSeen(seen) {}
    int GetOperationType() override { return kMVOperationInsertPitch; }
    bool IsCapturingKeys() override { return true; }
    MVOperationState EvKeyDown(LKey key, bool& handled) override
    {
        (void)key;
        ++*pSeen;
        handled = false;
        return MVOperationContinue;
    }
    int* pSeen;
};

using Bytes = std::vector<unsigned char>;

void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A record: key, caps-lock and shifted flags, two reserved bytes, the
// count and the commands.
Bytes Record(uint32_t key, std::vector<int> commands, bool caps = false)
{
    Bytes b;
    PutU32(b, key);
    b.push_back(caps ? 1 : 0);
    b.push_back(0);
    b.push_back(0xAB);
    b.push_back(0xCD);
    b.push_back(static_cast<unsigned char>(commands.size()));
    for (int c : commands)
        PutU32(b, static_cast<uint32_t>(c));
    return b;
}

Bytes KeysFile(std::vector<Bytes> records)
{
    Bytes b{0};
    for (const Bytes& r : records)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

std::vector<std::pair<uint32_t, std::vector<int>>> Macros(const MVMacroKeysManager& m)
{
    std::vector<std::pair<uint32_t, std::vector<int>>> out;
    for (const MVMacroKeys* k = m.pHead; k; k = k->pNext)
        out.push_back({k->key.GetValue(), std::vector<int>(k->commands, k->commands + k->nCommands)});
    return out;
}

class MVMainDialogKeysTest : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        MVMainDialogFixture::SetUp();
        main->Close();
        Drain();
        main = std::make_unique<KeysMainDialog>();
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
        keys = static_cast<KeysMainDialog*>(main.get());
    }
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "A");
        main->SetFocusedScore(w);
        return w;
    }
    std::vector<int> Press(unsigned key, bool* handled = nullptr)
    {
        keys->sent.clear();
        const bool h = main->EvKeyDown(LKey(key));
        if (handled)
            *handled = h;
        return keys->sent;
    }
    std::string KeysPath()
    {
        char folder[260];
        EXPECT_TRUE(LFile::GetUserDataFolderApp(folder));
        return std::string(folder) + "/keys.dat";
    }
    // keys.dat read again into an empty list; the alerts it showed.
    std::vector<std::string> Reload()
    {
        main->macroKeys.Clear();
        Shown().clear();
        main->LoadMacroKeysList();
        std::vector<std::string> out;
        for (const mvtest::ShownAlert& a : Shown())
            out.push_back(a.caption + "|" + a.text);
        return out;
    }

    KeysMainDialog* keys = nullptr;
};

TEST_F(MVMainDialogKeysTest, TheFirstMatchingRowOfTheKeyMapSendsItsCommand)
{
    const struct {
        unsigned key;
        int command;
    } cases[] = {
        {'W' | C, 1003}, {'O' | C, 1002}, {'S' | C, 1004}, {'M' | C, 2171}, {',' | C, 1125},
        {'B' | C, 1016}, {'A' | C, 2042}, {LKeyValueOfCode(kLKeyCodeEscape), 4003},
        {LKeyValueOfCode(kLKeyCodeDelete, C), 1017}, {LKeyValueOfCode(kLKeyCodeDelete), 1017}, {'1' | S, 4011}, {'2' | S, 4013}, {'3' | S, 4015},
        {'4' | S, 4017}, {'5' | S, 4019}, {'6' | S, 4021}, {'7' | S, 4023},
    };
    for (const auto& c : cases) {
        bool handled = false;
        EXPECT_EQ(Press(c.key, &handled), std::vector<int>{c.command}) << std::hex << c.key;
        EXPECT_TRUE(handled);
    }
    // The later rows exist for the shortcut texts: the first row of 1119
    // shows the key that sends 1003.
    for (const LKeyToCommandMap& row : keyMap)
        if (row.command == 1119) {
            LStringLongTemplate<char> text;
            row.key.GetDescription(text);
            EXPECT_STREQ(text.GetString(), "Ctrl+W");
            break;
        }
}

TEST_F(MVMainDialogKeysTest, CtrlMAndCtrlCommaReachTheKeyMapBeforeTheMenus)
{
    // Ctrl+M shows at its own item, the File menu's new numbered score, and
    // at no Minimize.
    auto keyOf = [](const char* menu, int tag) -> std::string {
        PMenu* m = LMainMenu::GetMenuByCaption(menu);
        for (unsigned long i = 0; m && i < m->GetItemCount(); ++i)
            if (m->GetItemTag(i) == tag)
                return m->GetItemKeyEquivalent(i);
        return "(none)";
    };
    EXPECT_EQ(keyOf("File", 2171), "m");
    EXPECT_EQ(keyOf("Window", LFourCharCode('m', 'i', 'n', 'i')), "");
    // Through the funnel the toolkit's events take, key equivalents first:
    // the application menu's "Settings..." shows its key but sends nothing.
    const struct {
        unsigned code;
        const char* characters;
        int command;
    } cases[] = {{46, "m", 2171}, {43, ",", 1125}, {13, "w", 1003}};
    for (const auto& c : cases) {
        keys->sent.clear();
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(new PKeyEvent(
            PEventType::KeyDown, main->GetCocoaWindow(), c.code, PEventModifierFlagCommand, c.characters,
            c.characters, false));
        PApplicationEventTarget()->DispatchEvent(event.Get());
        Drain();
        EXPECT_EQ(keys->sent, std::vector<int>{c.command}) << c.characters;
    }
    EXPECT_FALSE(main->GetCocoaWindow()->IsMiniaturized());
}

TEST_F(MVMainDialogKeysTest, EscapeAndShiftDigitsReachTheToolsWithAScoreOpen)
{
    Open();
    keys->swallow = false;
    Press('3' | S);
    EXPECT_EQ(main->nToolID, static_cast<MVToolID>(15));
    Press(LKeyValueOfCode(kLKeyCodeEscape));
    EXPECT_EQ(main->nToolID, kMVToolSelection);
}

TEST_F(MVMainDialogKeysTest, SuspensionDialogsAndTheTranscriberTakeKeysBeforeEverythingElse)
{
    Open();
    bool handled = true;
    main->bKeyHandlingSuspended = true;
    EXPECT_TRUE(Press('W' | C, &handled).empty());
    EXPECT_FALSE(handled);
    main->bKeyHandlingSuspended = false;

    // The parts tree keeps Forward Delete and F2 while it is the key
    // window; Escape closes the settings dialog first, then the parts.
    main->pPartsDialog = new MVPartsDialog(nullptr);
    main->pScoreDialog = new MVScoreDialog(nullptr);
    main->bPartsDialogClosed = main->bScoreDialogClosed = false;
    keys->partsKey = keys->scoreKey = true;
    EXPECT_TRUE(Press(LKeyValueOfCode(kLKeyCodeForwardDelete), &handled).empty());
    EXPECT_FALSE(handled);
    EXPECT_TRUE(Press(LKeyValueOfCode(120), &handled).empty());
    EXPECT_FALSE(handled);
    EXPECT_TRUE(Press(LKeyValueOfCode(kLKeyCodeEscape), &handled).empty());
    EXPECT_TRUE(handled);
    EXPECT_TRUE(main->bScoreDialogClosed);
    EXPECT_FALSE(main->bPartsDialogClosed);
    EXPECT_TRUE(Press(LKeyValueOfCode(kLKeyCodeEscape), &handled).empty());
    EXPECT_TRUE(main->bPartsDialogClosed);
    // Both closed: Escape is the cursor tool again.
    EXPECT_EQ(Press(LKeyValueOfCode(kLKeyCodeEscape)), std::vector<int>{4003});

    // The transcriber as key window decides alone, also when it declines.
    auto* transcriber = new KeyWindow;
    main->pTranscriberWindow = transcriber;
    transcriber->answer = false;
    EXPECT_TRUE(Press('W' | C, &handled).empty());
    EXPECT_FALSE(handled);
    EXPECT_EQ(transcriber->got.size(), 1u);
}

TEST_F(MVMainDialogKeysTest, KeyUpAndRepeatNeverReachTheViewOrTheKeyMap)
{
    MVScoreWindow* w = Open();
    int seen = 0;
    w->view.StartOperation(new CapturingOperation(&seen));
    keys->sent.clear();
    for (unsigned key : {unsigned('W' | C), LKeyValueOfCode(kLKeyCodeEscape), unsigned('3')}) {
        EXPECT_FALSE(main->EvKeyUp(LKey(key)));
        EXPECT_FALSE(main->EvKeyRepeat(LKey(key)));
    }
    EXPECT_TRUE(keys->sent.empty());
    EXPECT_EQ(seen, 0);

    // The on-screen keyboard hears key-up, never repeat; the transcriber
    // hears both and hides the keyboard.
    auto* keyboard = new KeyWindow;
    main->pKeyboardWindow = keyboard;
    EXPECT_TRUE(main->EvKeyUp(LKey('A')));
    EXPECT_FALSE(main->EvKeyRepeat(LKey('A')));
    EXPECT_EQ(keyboard->got, std::vector<std::string>{"up:65"});
    auto* transcriber = new KeyWindow;
    main->pTranscriberWindow = transcriber;
    EXPECT_TRUE(main->EvKeyUp(LKey('A')));
    EXPECT_TRUE(main->EvKeyRepeat(LKey('A')));
    EXPECT_EQ(transcriber->got, (std::vector<std::string>{"up:65", "repeat:65"}));
    EXPECT_EQ(keyboard->got.size(), 1u);
}

TEST_F(MVMainDialogKeysTest, ACapturingOperationOwnsTheKeyboard)
{
    MVScoreWindow* w = Open();
    auto* macro = new MVMacroKeys;
    macro->key = LKey('B' | C);
    macro->commands[macro->nCommands++] = 1016;
    main->macroKeys.Append(macro);
    int seen = 0;
    w->view.StartOperation(new CapturingOperation(&seen));
    bool handled = true;
    for (unsigned key : {unsigned('B' | C), unsigned('W' | C), LKeyValueOfCode(kLKeyCodeEscape)})
        EXPECT_TRUE(Press(key, &handled).empty()) << key;
    EXPECT_FALSE(handled);
    EXPECT_EQ(seen, 3);
    // The docked keyboard does not play it either.
    main->bKeyboardDocked = true;
    EXPECT_TRUE(Press('A', &handled).empty());
    EXPECT_EQ(seen, 4);
}

TEST_F(MVMainDialogKeysTest, TheDockedKeyboardPlaysWithAScoreAndTheFloatingOneOnlyWithoutIt)
{
    auto* floating = new KeyWindow;
    main->pKeyboardWindow = floating;
    main->bKeyboardDocked = true;
    ASSERT_NE(main->pDockedKeyboardWindow, nullptr);
    // No score: the docked keyboard is not asked, nor the floating one
    // while docked; T is the text tool.
    EXPECT_EQ(Press('T'), std::vector<int>{4034});
    // Key-up reaches the docked keyboard with or without a score.
    EXPECT_TRUE(main->EvKeyUp(LKey('T')));
    Open();
    bool handled = false;
    EXPECT_TRUE(Press('T', &handled).empty());
    EXPECT_TRUE(handled);
    // A key the keyboard does not play goes on down the chain.
    EXPECT_EQ(Press('B' | C), std::vector<int>{1016});
    EXPECT_TRUE(floating->got.empty());

    main->bKeyboardDocked = false;
    EXPECT_TRUE(Press('T', &handled).empty());
    EXPECT_TRUE(handled);
    EXPECT_EQ(floating->got, std::vector<std::string>{"down:84"});
    floating->answer = false;
    EXPECT_EQ(Press('T'), std::vector<int>{4034});
}

TEST_F(MVMainDialogKeysTest, AMacroFromKeysDatBeatsTheKeyMapAndSendsItsCommandsInOrder)
{
    ASSERT_TRUE(mvtest::WriteBytes(KeysPath(), KeysFile({Record('B' | C, {1016, 1016}), Record('W' | C, {})})));
    EXPECT_TRUE(Reload().empty());
    ASSERT_EQ(main->macroKeys.GetCount(), 2);
    MVScoreWindow* w = Open();
    const uint32_t bars = w->GetScore()->barCount;
    keys->swallow = false;
    EXPECT_EQ(Press('B' | C), (std::vector<int>{1016, 1016}));
    EXPECT_EQ(w->GetScore()->barCount, bars + 2);
    // An empty macro still takes its key: Close is not sent.
    bool handled = false;
    EXPECT_TRUE(Press('W' | C, &handled).empty());
    EXPECT_TRUE(handled);
    EXPECT_EQ(main->macroKeys.nState, 0);
    // Reading appends to the list.
    main->LoadMacroKeysList();
    EXPECT_EQ(main->macroKeys.GetCount(), 4);
}

TEST_F(MVMainDialogKeysTest, AMacroStopsWhenItsScoreOrTheWindowGoesOrTheListIsReplaced)
{
    // Close, then append: the append was meant for the closed score and
    // must not reach the one that took the focus.
    MVScoreWindow* second = Open();
    const uint32_t bars = second->GetScore()->barCount;
    Open();
    auto add = [&](unsigned key, std::vector<int> commands) {
        auto* m = new MVMacroKeys;
        m->key = LKey(key);
        for (int c : commands)
            m->commands[m->nCommands++] = c;
        main->macroKeys.Append(m);
    };
    add('1' | C, {1003, 1016});
    add('2' | C, {KeysMainDialog::kExchangeCommand, 1016});
    add('3' | C, {KeysMainDialog::kDestroyCommand, 1016});
    keys->swallow = false;
    EXPECT_EQ(Press('1' | C), std::vector<int>{1003});
    EXPECT_EQ(main->GetFocusedScoreWindow(), second);
    EXPECT_EQ(second->GetScore()->barCount, bars);
    // The options page replaced (and here freed) the list mid-macro.
    EXPECT_EQ(Press('2' | C), std::vector<int>{KeysMainDialog::kExchangeCommand});
    EXPECT_EQ(main->macroKeys.pHead, nullptr);
    EXPECT_EQ(main->macroKeys.nState, 0);
    add('3' | C, {KeysMainDialog::kDestroyCommand, 1016});
    EXPECT_EQ(Press('3' | C), std::vector<int>{KeysMainDialog::kDestroyCommand});
    EXPECT_TRUE(main->IsMainWindowDestroyed());
}

TEST(MVMacroKeysReaderTest, CountsAreBoundedByTheBytesThere)
{
    using M = std::vector<std::pair<uint32_t, std::vector<int>>>;
    Bytes two = KeysFile({Record('B' | C, {1016, -5}, true), Record(LKeyValueOfCode(53), {4003})});
    Bytes cutInCommands = KeysFile({Record('A', {1, 2, 3})});
    cutInCommands.resize(cutInCommands.size() - 5); // the third id and one byte of the second
    Bytes noCount = KeysFile({Record('A', {})});
    noCount.pop_back();
    Bytes bigCount = KeysFile({Record('A', {7})});
    bigCount[9] = 255;
    Bytes cutKey = KeysFile({Record('A', {1}), Record('B', {2})});
    cutKey.resize(cutKey.size() - 10);
    const struct {
        const char* name;
        Bytes bytes;
        MVMacroKeysReadResult result;
        M macros;
    } cases[] = {
        {"empty", {}, kMVMacroKeysBadVersion, {}},
        {"version 1", {1, 'A', 0, 0, 0, 0, 0, 0, 0, 0}, kMVMacroKeysBadVersion, {}},
        {"version byte only", {0}, kMVMacroKeysRead, {}},
        {"two records", two, kMVMacroKeysRead, {{'B' | C, {1016, -5}}, {LKeyValueOfCode(53), {4003}}}},
        {"commands cut short", cutInCommands, kMVMacroKeysRead, {{'A', {1}}}},
        {"count missing", noCount, kMVMacroKeysRead, {{'A', {}}}},
        {"count beyond the bytes", bigCount, kMVMacroKeysRead, {{'A', {7}}}},
        {"key cut short", cutKey, kMVMacroKeysRead, {{'A', {1}}}},
    };
    for (const auto& c : cases) {
        MVMacroKeysManager m;
        EXPECT_EQ(MVReadMacroKeys(c.bytes.data(), c.bytes.size(), m), c.result) << c.name;
        EXPECT_EQ(Macros(m), c.macros) << c.name;
    }
    MVMacroKeysManager m;
    ASSERT_EQ(MVReadMacroKeys(two.data(), two.size(), m), kMVMacroKeysRead);
    EXPECT_TRUE(m.pHead->key.IsCapsLock());
    EXPECT_EQ(m.Find(LKey(LKeyValueOfCode(53))), m.pHead->pNext);
    EXPECT_EQ(m.Find(LKey('B')), nullptr);
}

TEST_F(MVMainDialogKeysTest, KeysDatIsReadOnlyAsARegularFileAndABadVersionIsTold)
{
    const std::string alert =
        "File Error|This file does not have the same version as this version of Duveziz or it is corrupted.";
    const std::string path = KeysPath();
    unlink(path.c_str());
    EXPECT_TRUE(Reload().empty());
    EXPECT_EQ(main->macroKeys.GetCount(), 0);
    for (const Bytes& bytes : {Bytes{}, Bytes{1}, KeysFile({Record('A', {1}), {}})}) {
        ASSERT_TRUE(mvtest::WriteBytes(path, bytes));
        const bool bad = bytes.empty() || bytes[0] != 0;
        EXPECT_EQ(Reload(), bad ? std::vector<std::string>{alert} : std::vector<std::string>{});
        EXPECT_EQ(main->macroKeys.GetCount(), bad ? 0 : 1);
    }
    // Locked by a writer: not waited for, left alone silently.
    {
        const int writer = open(path.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(flock(writer, LOCK_EX), 0);
        EXPECT_TRUE(Reload().empty());
        EXPECT_EQ(main->macroKeys.GetCount(), 0);
        close(writer);
    }
    // A pipe would block a plain open, a folder is no file: both are left
    // alone silently.
    unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(Reload().empty());
    unlink(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_TRUE(Reload().empty());
    rmdir(path.c_str());
}

} // namespace
