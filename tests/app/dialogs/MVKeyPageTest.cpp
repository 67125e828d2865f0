// Key macros: "keys.dat" as the main window reads it, as the Keys page
// writes it, and the page with its two dialogs.

#include "app/dialogs/MVKeyPage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/dialogs/MVOptionsDevices.h"
#include "app/dialogs/MVMacroKeys.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LFile.h"
#include "library/widgets/LDialogPrompts.h"
#include "mac/controls/LListView.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

// Checks key macros from the bytes on disk up to the dialogs that edit them. Expected files are
// spelled as hex text, and macro lists are flattened into plain vectors so that whole lists
// compare with one equality. Keys are pressed on a real main window whose commands are recorded
// instead of run. Dialog tests queue their action first, since opening a modal dialog blocks, and
// copy what they saw into locals that are checked after it closes. The fixture's log of shown
// alerts is shared by the helpers, so a test with several cases clears it before each one.
constexpr unsigned C = kLKeyCommand;
using Bytes = std::vector<unsigned char>;

// Turns hex text into bytes. Characters that are not hex digits are skipped, so the spaces only
// mark the fields for the reader. Digits pair up across such gaps, and a lone last digit is
// dropped.
Bytes Hex(const char* text)
{
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        int d = -1;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        if (d < 0)
            continue;
        // For "F8" the value goes 15, then 15 * 16 + 8 = 248, and the second digit pushes the
        // byte.
        value = value * 16 + unsigned(d);
        if (++digits == 2) {
            out.push_back(static_cast<unsigned char>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

using Macros = std::vector<std::pair<uint32_t, std::vector<int>>>;

// Flattens the linked list, keeping its order, into key values with their command ids. A null head
// gives an empty result, and two macros on one key stay two entries.
Macros Read(const MVMacroKeys* head)
{
    Macros out;
    for (const MVMacroKeys* m = head; m; m = m->pNext)
        out.push_back({m->key.GetValue(), std::vector<int>(m->commands, m->commands + m->nCommands)});
    return out;
}

// Builds one unlinked macro on the heap. The tests either link it into a list that they free with
// MVDeleteMacroKeysList or append it to a manager. A command that does not fit fails the test here
// rather than being lost silently.
MVMacroKeys* Macro(unsigned key, std::vector<int> commands)
{
    auto* m = new MVMacroKeys;
    m->key = LKey(key);
    for (int c : commands)
        EXPECT_TRUE(m->AddCommand(c));
    return m;
}

// Records the commands it is sent and runs none.
class RecordingMain : public MainDialog {
public:
    // Commands are held back only while recording is on; otherwise they go on to MainDialog, so
    // the window still works normally outside Press.
    void Command(int id, int extra) override
    {
        if (recording)
            sent.push_back(id);
        else
            MainDialog::Command(id, extra);
    }
    std::vector<int> sent;
    bool recording = false;
};

// No devices: the sheet then asks nothing of the machine.
class NoDevices : public MVOptionsDevices {
public:
    // With counts of zero there is no valid index to ask a name for, and the name calls return
    // false without touching their buffers.
    int GetOutputCount() override { return 0; }
    bool GetOutput(int, char*, char*) override { return false; }
    int GetMidiDestinationCount() override { return 0; }
    bool GetMidiDestinationName(int, char*) override { return false; }
    int GetMidiSourceCount() override { return 0; }
    bool GetMidiSourceName(int, char*) override { return false; }
};

class MVKeyPageTest : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        MVMainDialogFixture::SetUp();
        // Installed after the base has set up, and before a test can open the options sheet.
        MVSetOptionsDevices(&m_devices);
    }
    void TearDown() override
    {
        // The pointer is withdrawn while m_devices still exists, because the fixture object is
        // destroyed after TearDown.
        MVSetOptionsDevices(nullptr);
        MVMainDialogFixture::TearDown();
    }
    NoDevices m_devices;
    // Main() casts without a check and relies on this being the type that is made.
    std::unique_ptr<MainDialog> MakeMain() override { return std::make_unique<RecordingMain>(); }
    RecordingMain& Main() { return static_cast<RecordingMain&>(*main); }
    std::string KeysPath()
    {
        char folder[260];
        EXPECT_TRUE(LFile::GetUserDataFolderApp(folder));
        return std::string(folder) + "/keys.dat";
    }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        for (const auto& a : Shown())
            out.push_back(a.caption);
        return out;
    }
    // The commands a press of the key sends, and whether it was taken.
    std::vector<int> Press(unsigned key, bool* handled = nullptr)
    {
        // Commands left from an earlier press are dropped, and recording is on just for the key
        // event, so the result holds what this one press sent.
        Main().sent.clear();
        Main().recording = true;
        const bool h = main->EvKeyDown(LKey(key));
        Main().recording = false;
        if (handled)
            *handled = h;
        return Main().sent;
    }
    // Makes the first row current and then selects the whole set. The rows must not be empty,
    // since front() is read first.
    void Select(LMacWindow& w, int id, std::vector<long> rows)
    {
        w.LVSetCurSel(id, int(rows.front()));
        w.ScrollableControlGetImplById<LCocoaListViewImpl>(id)->SelectRowIndexes(rows, false);
    }
};

// Feeds hand-written files to the main window's loader and checks three things for each: the
// alert, the resulting list and what a key press sends. In these bytes a record is a four-byte
// key, low byte first, four more bytes, a one-byte count and four bytes per id. So 41000100 is
// Ctrl+A, and F8030000 is 0x3F8, or 1016. A file cut short after the version byte raises no alert:
// whole macros and whole ids before the cut are kept.
TEST_F(MVKeyPageTest, KeysDatFixturesAsTheMainWindowReadsThem)
{
    const char* const error = "File Error";
    const struct {
        const char* name;
        const char* hex;
        const char* alert;
        Macros macros;
        unsigned press;
        std::vector<int> sent;
    } cases[] = {
        // No macro: the key map has the key.
        {"the version byte alone", "00", nullptr, {}, 'A' | C, {2042}},
        {"an empty file", "", error, {}, 0, {}},
        {"version 1", "01 41000100 00 00 0000 01 F8030000", error, {}, 0, {}},
        {"count 0 takes its key and sends nothing", "00 41000100 00 00 0000 00", nullptr, {{'A' | C, {}}},
         'A' | C, {}},
        {"cut inside the second key", "00 41000100 00 00 0000 01 F8030000 42000100 00", nullptr,
         {{'A' | C, {1016}}}, 'A' | C, {1016}},
        {"cut inside the ids", "00 41000100 00 00 0000 03 F8030000 E8030000 F803", nullptr,
         {{'A' | C, {1016, 1000}}}, 'A' | C, {1016, 1000}},
        {"two macros on one key: the first runs",
         "00 41000100 00 00 0000 01 F8030000 41000100 00 00 0000 01 EB030000", nullptr,
         {{'A' | C, {1016}}, {'A' | C, {1003}}}, 'A' | C, {1016}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mvtest::WriteBytes(KeysPath(), Hex(c.hex)));
        // The list and the alert log both start empty, so nothing from the previous case can
        // satisfy this one.
        main->macroKeys.Clear();
        Shown().clear();
        main->LoadMacroKeysList();
        EXPECT_EQ(Captions(), c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
        EXPECT_EQ(Read(main->macroKeys.pHead), c.macros);
        // A press of 0 marks the rejected files, where there is no macro to try.
        if (c.press) {
            bool handled = false;
            EXPECT_EQ(Press(c.press, &handled), c.sent);
            // The key counts as taken even when nothing was sent, as with the macro of count 0.
            EXPECT_TRUE(handled);
        }
    }
}

// Sends three macros through the file and back: one with caps lock and a negative id, one with no
// commands, and one filled to the limit.
TEST_F(MVKeyPageTest, WrittenAndReadBackEqual)
{
    MVMacroKeys* list = Macro('A' | C, {1016, -5, 4003});
    list->key = LKey('B' | C | kLKeyShift, true);
    list->pNext = Macro(LKeyValueOfCode(kLKeyCodeEscape, kLKeyOption), {});
    std::vector<int> full;
    for (int i = 0; i < kMVMacroKeysMaxCommands; ++i)
        full.push_back(4000 + i);
    list->pNext->pNext = Macro('Z', full);
    const std::string path = KeysPath();
    ASSERT_TRUE(MVWriteMacroKeysFile(path.c_str(), list));
    const Bytes written = mvtest::ReadBytes(path);
    EXPECT_EQ(written.size(), MVMacroKeysFileSize(list));
    // The version byte, then 9 bytes per macro plus 4 per command: 3 commands add 12, none add
    // nothing, and the full macro adds 4 * 255. The limit of 255 is also the largest count its
    // single byte can hold.
    EXPECT_EQ(written.size(), 1u + 9 + 12 + 9 + 9 + 4 * 255);

    MVMacroKeysManager back;
    ASSERT_EQ(MVReadMacroKeysFile(path.c_str(), back), kMVMacroKeysRead);
    EXPECT_EQ(Read(back.pHead), Read(list));
    EXPECT_TRUE(back.pHead->key.IsCapsLock());
    // Byte 5: the key's own shifted-character flag ('Z' without caps lock
    // is one; Escape is not).
    const size_t third = 1 + 9 + 12 + 9;
    EXPECT_EQ(written[1 + 5], list->key.IsShiftedChar() ? 1 : 0);
    EXPECT_EQ(written[1 + 9 + 12 + 5], 0);
    EXPECT_EQ(written[third + 5], 1);
    // And the bytes again from what was read.
    Bytes again(MVMacroKeysFileSize(back.pHead));
    // The buffer is exactly the computed size, so this also shows that MVMacroKeysFileSize is
    // enough for the writer.
    ASSERT_TRUE(MVWriteMacroKeys(back.pHead, again.data(), again.size()));
    EXPECT_EQ(again, written);
    // A full macro takes no more.
    MVMacroKeys* last = list->pNext->pNext;
    EXPECT_FALSE(last->AddCommand(1));
    EXPECT_EQ(last->nCommands, kMVMacroKeysMaxCommands);
    EXPECT_TRUE(last->RemoveCmdFromList(4001));
    // The first call took out the one 4001 and closed the gap, which is why 4002 now stands at
    // index 1 and a second removal finds nothing.
    EXPECT_FALSE(last->RemoveCmdFromList(4001));
    EXPECT_EQ(last->commands[1], 4002);
    MVDeleteMacroKeysList(list);
    EXPECT_EQ(list, nullptr);
}

// The new list goes to a ".tmp" neighbour of the file first, so blocking that name makes the write
// fail while the old file stays whole.
TEST_F(MVKeyPageTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    const std::string path = KeysPath();
    const Bytes old = Hex("00 41000100 00 00 0000 01 F8030000");
    ASSERT_TRUE(mvtest::WriteBytes(path, old));
    // A folder where the temporary would go: the write cannot happen.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    MVMacroKeys* list = Macro('Q', {1000});
    EXPECT_FALSE(MVWriteMacroKeysFile(path.c_str(), list));
    EXPECT_EQ(mvtest::ReadBytes(path), old);
    // The folder has to go before a plain file can take the same name.
    rmdir((path + ".tmp").c_str());
    // A stale temporary file is simply replaced.
    ASSERT_TRUE(mvtest::WriteBytes(path + ".tmp", Hex("FF FF")));
    EXPECT_TRUE(MVWriteMacroKeysFile(path.c_str(), list));
    // 'Q' without caps lock: a shifted character (byte 5).
    EXPECT_EQ(mvtest::ReadBytes(path), Hex("00 51000000 00 01 0000 01 E8030000"));
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
    MVDeleteMacroKeysList(list);
}

TEST_F(MVKeyPageTest, CommandTableAndDescriptions)
{
    // The id array handed to the add dialog and the described list must stay in step, index by
    // index, or a chosen row would stand for another command.
    for (int i = 0; i < kMVKeyCommandCount; ++i)
        EXPECT_EQ(pKeysMacroCommandArray[i], KeyCommandList[i].id) << i;
    const struct {
        int id;
        const char* text;
    } rows[] = {{1000, "Open new score wizard"}, {1019, "Score settings"}, {1125, "Audio options"},
                {4010, "Insert Whole Note tool"}, {4023, "Insert 64th Rest tool"}, {4024, "Insert Slur tool"},
                {4034, "Insert text tool"}, {12345, ""}};
    for (const auto& r : rows) {
        char text[260];
        GetCommandDecriptionFromId(r.id, text);
        EXPECT_STREQ(text, r.text) << r.id;
    }
    EXPECT_STREQ(KeyCommandList[0].description, "Open new score wizard");
    EXPECT_STREQ(KeyCommandList[kMVKeyCommandCount - 1].description, "Insert Phrasemark tool");
}

TEST_F(MVKeyPageTest, AKeyOfTheKeyMapOrAnotherMacroIsRefused)
{
    // This page is built while the macro list is still empty, and the next one after Ctrl+J is
    // added. The first does not report Ctrl+J as used, so a page judges by the list as it was when
    // the page was made.
    MVKeyPage page(main->macroKeys, keyMap, 88);
    main->macroKeys.Append(Macro('J' | C, {1016}));
    MVKeyPage withMacro(main->macroKeys, keyMap, 88);
    EXPECT_TRUE(page.IsKeyDuplicated(LKey('N' | C)));  // the new-score wizard
    EXPECT_FALSE(page.IsKeyDuplicated(LKey('J' | C)));
    EXPECT_TRUE(withMacro.IsKeyDuplicated(LKey('J' | C)));
    // Modifiers are part of the key: adding Shift makes it a different, free one.
    EXPECT_FALSE(withMacro.IsKeyDuplicated(LKey('J' | C | kLKeyShift)));

    // Asked again after the alert until a free key comes.
    mvtest::ActOnNextModal<LKeyChangeDlg>([](LKeyChangeDlg& d) { d.EvKeyDown(LKey('N' | C)); });
    // The presenter lambda captures nothing, so the flag has static storage. It is reset on each
    // run because a static keeps its value if the test is repeated.
    static bool postedSecond;
    postedSecond = false;
    // The refusal of Ctrl+N shows an alert, and from inside that alert the press of Ctrl+K is
    // queued for the next key dialog. The flag keeps this to one further press.
    LAlert::SetPresenter([](const LAlert& alert) {
        mvtest::AnswerScriptedAlert(alert);
        if (!postedSecond) {
            postedSecond = true;
            mvtest::ActOnNextModal<LKeyChangeDlg>([](LKeyChangeDlg& d) { d.EvKeyDown(LKey('K' | C)); });
        }
        return 1;
    });
    LKey key;
    EXPECT_TRUE(MVAskFreeKey(nullptr, key, main->macroKeys.pHead, nullptr, keyMap, 88));
    // Puts the usual presenter back, so later alerts no longer queue a key press.
    LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
    EXPECT_EQ(key.GetValue(), 'K' | C);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Duplicated key");
    EXPECT_EQ(Shown()[0].text, "This key has already been used, please select another one.");
}

// Tries selections against the room left in the macro. At 254 commands one more row fits, giving
// 255, but two would make 256: then none is added, one alert is shown and the dialog stays open.
// An empty selection is refused without an alert.
TEST_F(MVKeyPageTest, AddCommandsAppendsTheSelectionInListOrderAndStopsAtTheCount)
{
    MVMacroKeys macro;
    macro.AddCommand(1016);
    const struct {
        std::vector<long> rows;
        int before;
        bool ok;
        std::vector<int> added;
    } cases[] = {
        {{0, 14, 25}, 1, true, {1000, 1019, 1125}},
        {{}, 1, false, {}},
        {{1, 2}, kMVMacroKeysMaxCommands - 1, false, {}},
        {{1}, kMVMacroKeysMaxCommands - 1, true, {1156}},
    };
    for (const auto& c : cases) {
        // Setting the count directly stands in for filling the macro. The comparison below starts
        // at this index, so the contents of the earlier slots do not matter.
        macro.nCommands = c.before;
        bool ok = false;
        Shown().clear();
        mvtest::ActOnNextModal<MVAddMacroKeysDlg>([&](MVAddMacroKeysDlg& d) {
            EXPECT_EQ(d.LVGetCount(MVAddMacroKeysDlg::kListId), kMVKeyCommandCount);
            if (!c.rows.empty())
                Select(d, MVAddMacroKeysDlg::kListId, c.rows);
            d.Command(kCmOk, 0);
            ok = d.IsClosing();
        });
        MVAddMacroKeysDlg dialog(macro, pKeysMacroCommandArray, kMVKeyCommandCount);
        dialog.Open(nullptr, LDialogGenData("Add Commands", 480, 307, &DlgGendlgADDMACROKEYS, true));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(std::vector<int>(macro.commands + c.before, macro.commands + macro.nCommands), c.added);
        EXPECT_EQ(Shown().size(), c.before + int(c.rows.size()) > kMVMacroKeysMaxCommands ? 1u : 0u);
    }
}

TEST_F(MVKeyPageTest, SelectKeysMacroRemovesTheSelectedAndRefusesAnEmptyMacro)
{
    MVMacroKeys macro;
    macro.key = LKey('K' | C);
    for (int id : {1000, 1016, 1019, 1016})
        macro.AddCommand(id);
    // Starts as true so that the check below fails if the queued action never runs.
    bool closed = true;
    mvtest::ActOnNextModal<MVSelectKeysMacroDlg>([&](MVSelectKeysMacroDlg& d) {
        char text[260];
        d.GetText(MVSelectKeysMacroDlg::kKeyTextId, text, sizeof text);
        EXPECT_STREQ(text, "Ctrl+K");
        EXPECT_EQ(d.LVGetCount(MVSelectKeysMacroDlg::kListId), 4);
        // Rows are renumbered after a removal: taking 1 and 2 out of four leaves two, which are
        // then rows 0 and 1.
        Select(d, MVSelectKeysMacroDlg::kListId, {1, 2});
        d.Command(MVSelectKeysMacroDlg::kRemoveId, 0);
        EXPECT_EQ(d.LVGetCount(MVSelectKeysMacroDlg::kListId), 2);
        Select(d, MVSelectKeysMacroDlg::kListId, {0, 1});
        d.Command(MVSelectKeysMacroDlg::kRemoveId, 0);
        d.Command(kCmOk, 0);
        closed = d.IsClosing();
    });
    MVSelectKeysMacroDlg dialog(macro, nullptr, nullptr, keyMap, 88);
    dialog.Open(nullptr, LDialogGenData("Select Keys/Macros", 480, 309, &DlgGendlgSELECTKEYSMACRO, true));
    EXPECT_FALSE(closed);
    // The dialog edits the caller's macro in place, so the removals stand although OK was refused.
    EXPECT_EQ(macro.nCommands, 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Command is empty");
}

// Follows an edit from the page's working list to the file and the main window. Deleting rows 0
// and 2 leaves Ctrl+B with 1019, which is FB030000 in the file.
TEST_F(MVKeyPageTest, OkWritesTheFileHandsTheListOverAndStopsARunningMacro)
{
    const std::string path = KeysPath();
    main->macroKeys.Append(Macro('A' | C, {1016}));
    main->macroKeys.Append(Macro('B' | C, {1019}));
    main->macroKeys.Append(Macro('D' | C | kLKeyShift, {1125, 1000}));
    main->macroKeys.nState = 1;
    bool ok = false;
    mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) {
        auto* page = dynamic_cast<MVKeyPage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageKeys));
        // A failed ASSERT leaves only this lambda; the test goes on, and the checks after the
        // sheet then fail because ok is still false.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(s.GetTabView()->GetCurrentTab(), kMVOptionsPageKeys);
        ASSERT_EQ(page->LVGetCount(MVKeyPage::kListId), 3);
        char text[260];
        page->LVGetColumnString(MVKeyPage::kListId, 2, 1, text);
        EXPECT_STREQ(text, "Audio options->Open new score wizard");
        page->LVGetColumnString(MVKeyPage::kListId, 2, 0, text);
        EXPECT_STREQ(text, "Shift+Ctrl+D");
        // Deleting two selected macros removes both.
        Select(*page, MVKeyPage::kListId, {0, 2});
        page->EnableControls();
        EXPECT_FALSE(page->GetControlHandle(MVKeyPage::kEditId)->IsEnabled());
        EXPECT_TRUE(page->GetControlHandle(MVKeyPage::kDeleteId)->IsEnabled());
        // The answer is queued before the command because the confirmation is asked inside it.
        // Answer 1 is the first button, "Remove".
        Answer({1});
        page->Command(MVKeyPage::kDeleteId, 0);
        EXPECT_EQ(Read(page->GetWorkingList()), (Macros{{'B' | C, {1019}}}));
        // The main window's list is untouched until OK.
        EXPECT_EQ(main->macroKeys.GetCount(), 3);
        s.Command(kCmOk, 0);
        ok = s.IsClosing();
    });
    EXPECT_TRUE(MVOpenAudioDialog(nullptr, main->macroKeys, keyMap, 88, kMVOptionsPageKeys));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read(main->macroKeys.pHead), (Macros{{'B' | C, {1019}}}));
    // A state of 1 before the sheet opened has become 2 once OK handed over the new list.
    EXPECT_EQ(main->macroKeys.nState, 2);
    EXPECT_EQ(mvtest::ReadBytes(path), Hex("00 42000100 00 00 0000 01 FB030000"));
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0].caption, "Confirm Remove");
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Remove", "Cancel"}));
}

// Blocks the temporary name as above, but goes through the sheet: OK must then keep it open on the
// Keys page, with the file and the main window's list as they were.
TEST_F(MVKeyPageTest, AFailedWriteKeepsTheSheetOpenAndTheOldList)
{
    const std::string path = KeysPath();
    const Bytes old = Hex("00 41000100 00 00 0000 01 F8030000");
    ASSERT_TRUE(mvtest::WriteBytes(path, old));
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    main->macroKeys.Append(Macro('A' | C, {1016}));
    bool stayed = false;
    mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) {
        auto* page = dynamic_cast<MVKeyPage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageKeys));
        ASSERT_NE(page, nullptr);
        Select(*page, MVKeyPage::kListId, {0});
        Answer({1});
        page->Command(MVKeyPage::kDeleteId, 0);
        s.Command(kCmOk, 0);
        stayed = !s.IsClosing() && s.GetTabView()->GetCurrentTab() == kMVOptionsPageKeys;
    });
    EXPECT_FALSE(MVOpenAudioDialog(nullptr, main->macroKeys, keyMap, 88, kMVOptionsPageKeys));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(mvtest::ReadBytes(path), old);
    EXPECT_EQ(main->macroKeys.GetCount(), 1);
    // The first alert is the confirmation of the removal, the second the failed write.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].caption, "File Error");
    EXPECT_EQ(Shown()[1].text,
              "Duveziz Music Notation Editor cannot open this file. The file does not exist or may be corrupted.");
    rmdir((path + ".tmp").c_str());
}

} // namespace
