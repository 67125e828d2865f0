/*
 * Lets the user bind keys to macros, each a sequence of command ids, through an options page and
 * two nested dialogs. The page edits its own copy of the manager's linked list; CmOk writes that
 * copy to disk and only then exchanges it with the manager's list. Adding or editing a key opens
 * the second dialog on one macro, which in turn opens the third to append commands from the fixed
 * table. Rows on the page are tied to list nodes by a position kept in a hidden column, so the
 * list is refilled after each change to it. Key clashes are checked against both the macros and a
 * table of built-in keys.
 */
#include "app/dialogs/MVKeyPage.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/dialogs/MVSmallDialogs.h"
#include "library/core/LFile.h"
#include "library/core/LString.h"
#include "library/widgets/LDialogPrompts.h"
#include "mac/dialogs/LAlert.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LListView.h"
#include "platform/windows/PView.h"

// Tool commands are 4000 + the tool's id.
const MVKeyCommandRow KeyCommandList[kMVKeyCommandCount] = {
    {1000, "Open new score wizard"},
    {1156, "Open blank grand staff score"},
    {1151, "Open blank tablature score"},
    {1155, "Open blank drumkit score"},
    {2171, "Open blank simplified notation score"},
    {1007, "Export score to MIDI"},
    {1105, "Export score to audio format"},
    {1006, "Export score as image"},
    {1102, "Export score as PDF"},
    {1357, "Send score via Email"},
    {1353, "Save score to Dropbox"},
    {1354, "Download score from Dropbox"},
    {1355, "Save score to Googledrive"},
    {1356, "Download score from Googledrive"},
    {1019, "Score settings"},
    {1021, "Parts and staves"},
    {1008, "Print score"},
    {1330, "Print preview"},
    {2044, "MIDI input options"},
    {2048, "Metronome options"},
    {2049, "Adjust Metronome Volume"},
    {2045, "Enable Metronome"},
    {2054, "Show/Hide onscreen keyboard for MIDI recording"},
    {5001, "Music Transcriber"},
    {1051, "Transpose score"},
    {1125, "Audio options"},
    {1014, "Automatically re-layout all measures"},
    {1016, "Append a new bar"},
    {4093, "Barline begin repeat insert tool"},
    {4094, "Barline end repeat insert tool"},
    {4095, "Barline double repeat insert tool"},
    {4097, "Insert Coda tool"},
    {4098, "Insert Segno tool"},
    {4103, "Insert Fine tool"},
    {4106, "Insert To Coda tool"},
    {4100, "Insert Da Capo tool"},
    {4102, "Insert Da Capo Al Coda tool"},
    {4105, "Insert Da Capo Al Fine tool"},
    {4099, "Insert Dal Segno tool"},
    {4101, "Insert Dal Segno Al Coda tool"},
    {4104, "Insert Da Segno Al Fine tool"},
    {4029, "Input voice 1"},
    {4030, "Input voice 2"},
    {4031, "Input voice 3"},
    {4032, "Input voice 4"},
    {1115, "Hide/Show Voice 1"},
    {1116, "Hide/Show Voice 2"},
    {1117, "Hide/Show Voice 3"},
    {1118, "Hide/Show Voice 4"},
    {4010, "Insert Whole Note tool"},
    {4012, "Insert Half Note tool"},
    {4014, "Insert Quarter Note tool"},
    {4016, "Insert 8th Note tool"},
    {4018, "Insert 16th Note tool"},
    {4020, "Insert 32nd Note tool"},
    {4022, "Insert 64th Note tool"},
    {4052, "Insert Volta tool"},
    {4053, "Insert Prima volta tool"},
    {4054, "Insert Open seconda volta tool"},
    {4055, "Insert Closed seconda volta tool"},
    {4056, "Insert Terza volta tool"},
    {2023, "Create a new guitar chord"},
    {2024, "Show fretboard panel toolbox"},
    {4004, "Insert standard barline tool"},
    {4007, "Insert double barline tool"},
    {4008, "Insert end barline tool"},
    {4011, "Insert Whole Rest tool"},
    {4013, "Insert Half Rest tool"},
    {4015, "Insert Quarter Rest tool"},
    {4017, "Insert 8th Rest tool"},
    {4019, "Insert 16th Rest tool"},
    {4021, "Insert 32nd Rest tool"},
    {4023, "Insert 64th Rest tool"},
    {4000, "Insert Multimeasure Rest tool"},
    {4044, "Insert Pianississimo tool"},
    {4042, "Insert Pianissimo tool"},
    {4040, "Insert Piano tool"},
    {4038, "Insert Mezzo-piano tool"},
    {4037, "Insert Mezzo-forte tool"},
    {4039, "Insert Forte tool"},
    {4041, "Insert Fortissimo tool"},
    {4043, "Insert Fortississimo tool"},
    {4050, "Insert Crescendo tool"},
    {4051, "Insert Decrescendo tool"},
    {4045, "Insert Sforzato tool"},
    {4046, "Insert Sforzando tool"},
    {4047, "Insert Forzando tool"},
    {4048, "Insert Forte piano tool"},
    {4049, "Insert Rinforzando tool"},
    {4118, "Insert 8va(One octave higher) tool"},
    {4119, "Insert 8vb(One octave lower) tool"},
    {4120, "Insert 15ma(Two octaves higher) tool"},
    {4121, "Insert 15mb(Two octaves lower) tool"},
    {4123, "Insert Pedal tool"},
    {4124, "Insert Pedal (No line) tool"},
    {4125, "Insert Pedal lift tool"},
    {4126, "Insert Pedal lift again tool"},
    {4127, "Insert Pedal lift finally tool"},
    {4034, "Insert text tool"},
    {1382, "Lyrics style"},
    {4025, "Insert Tuplet tool"},
    {4024, "Insert Slur tool"},
    {4001, "Insert Phrasemark tool"},
};

namespace {

constexpr const char* kMVDuplicatedText = "This key has already been used, please select another one.";
constexpr const char* kMVDuplicatedCaption = "Duplicated key";

void MVKeyAlert(PView* view, const char* text, const char* caption)
{
    LAlert alert(view, text, caption);
    alert.SetButtonText(0, "OK");
    alert.Run();
}

// A row with a null title ends each column table. The untitled third column here is the one
// kMVKeyIndexColumn names, so the order of the entries matters.
const LVColDynamicGlobal kMVKeyPageColumns[] = {
    {"Keys", 20, 0, 0}, {"Macros", 50, 0, 1}, {"", 4, 0, 0}, {nullptr, 0, 0, 0}};
const LVColDynamicGlobal kMVMacroCommandColumns[] = {{"Command", 40, 0, 1}, {nullptr, 0, 0, 0}};
const LVColDynamicGlobal kMVAddCommandColumns[] = {{"", 40, 0, 1}, {nullptr, 0, 0, 0}};

constexpr int kMVKeyIndexColumn = 2;

} // namespace

// The ids offered by the Add Commands dialog, in display order. Each one also needs a row in
// KeyCommandList, because an id without a description is left out of that dialog.
const int pKeysMacroCommandArray[kMVKeyCommandCount] = {
    1000, 1156, 1151, 1155, 2171, 1007, 1105, 1006, 1102, 1357, 1353, 1354, 1355, 1356, 1019, 1021, 1008,
    1330, 2044, 2048, 2049, 2045, 2054, 5001, 1051, 1125, 1014, 1016, 4093, 4094, 4095, 4097, 4098, 4103,
    4106, 4100, 4102, 4105, 4099, 4101, 4104, 4029, 4030, 4031, 4032, 1115, 1116, 1117, 1118, 4010, 4012,
    4014, 4016, 4018, 4020, 4022, 4052, 4053, 4054, 4055, 4056, 2023, 2024, 4004, 4007, 4008, 4011, 4013,
    4015, 4017, 4019, 4021, 4023, 4000, 4044, 4042, 4040, 4038, 4037, 4039, 4041, 4043, 4050, 4051, 4045,
    4046, 4047, 4048, 4049, 4118, 4119, 4120, 4121, 4123, 4124, 4125, 4126, 4127, 4034, 1382, 4025, 4024,
    4001,
};

// Looks the id up by a linear search and writes its description. The buffer must hold at least 260
// bytes; an unknown id leaves an empty string, which callers use as the sign that there is nothing
// to show.
void GetCommandDecriptionFromId(int id, char* text)
{
    if (!text)
        return;
    text[0] = 0;
    for (const MVKeyCommandRow& row : KeyCommandList)
        if (row.id == id) {
            snprintf(text, 260, "%s", row.description);
            return;
        }
}

// Compares the key with the macros first and then with the command table. The except node is
// skipped by address, so a macro being edited does not clash with itself, but its key is still
// checked against the table. A null list or table counts as empty.
bool MVIsKeyUsed(LKey key, const MVMacroKeys* list, const MVMacroKeys* except, const LKeyToCommandMap* table,
                 int count)
{
    for (const MVMacroKeys* m = list; m; m = m->pNext)
        if (m != except && m->key.GetValue() == key.GetValue())
            return true;
    for (int i = 0; table && i < count; ++i)
        if (table[i].key.GetValue() == key.GetValue())
            return true;
    return false;
}

// Asks again after each clash until the user picks a free key or cancels. The key argument is
// written only on success, so a cancel leaves the caller's key as it was.
bool MVAskFreeKey(PView* view, LKey& key, const MVMacroKeys* list, const MVMacroKeys* except,
                  const LKeyToCommandMap* table, int count)
{
    for (;;) {
        LKey asked;
        if (!LKeyChangeDialog(view, asked))
            return false;
        if (!MVIsKeyUsed(asked, list, except, table, count)) {
            key = asked;
            return true;
        }
        MVKeyAlert(view, kMVDuplicatedText, kMVDuplicatedCaption);
    }
}

// ---- Builders

void DlgGendlgKEYPAGE(LDialog& d, int x, int y, bool)
{
    // The page has no button row of its own, so the last parameter is ignored. The three buttons
    // are 120 wide with gaps of 8, which gives the offsets 18, 146 and 274.
    LStaticFlags left;
    left.nAlign = 0;
    d.AddStatic(MVKeyPage::kLabelId, "User Assigned Keys / Macros", left, x + 18, y + 12, 592, 21);
    d.AddList(MVKeyPage::kListId, LListFlags{}, x + 18, y + 38, 592, 236);
    d.AddButton(MVKeyPage::kAddId, "Add...", LButtonFlags{}, x + 18, y + 284, 120, 26, false);
    d.AddButton(MVKeyPage::kEditId, "Edit...", LButtonFlags{}, x + 146, y + 284, 120, 26, false);
    d.AddButton(MVKeyPage::kDeleteId, "Delete...", LButtonFlags{}, x + 274, y + 284, 120, 26, false);
}

void DlgGendlgSELECTKEYSMACRO(LDialog& d, int x, int y, bool withButtons)
{
    d.AddGroup(MVSelectKeysMacroDlg::kKeyGroupId, "Key Combination", x + 14, y + 10, 452, 62);
    d.AddInput(MVSelectKeysMacroDlg::kKeyTextId, LInputFlags{}, x + 26, y + 36, 300);
    d.AddButton(MVSelectKeysMacroDlg::kChangeId, "Change...", LButtonFlags{}, x + 336, y + 34, 118, 26, false);
    d.AddGroup(MVSelectKeysMacroDlg::kMacrosGroupId, "Macros", x + 14, y + 80, 452, 176);
    LListFlags flags;
    flags.bNoHorizontalScroller = 1;
    d.AddList(MVSelectKeysMacroDlg::kListId, flags, x + 26, y + 104, 300, 140);
    d.AddButton(MVSelectKeysMacroDlg::kAddId, "Add...", LButtonFlags{}, x + 336, y + 104, 118, 26, false);
    d.AddButton(MVSelectKeysMacroDlg::kRemoveId, "Remove", LButtonFlags{}, x + 336, y + 136, 118, 26, false);
    // The same builder serves with or without the closing buttons; withButtons is handed on to the
    // shared row helper.
    MVDialogButtonRow(d, x, y, 262, withButtons, false);
}

void DlgGendlgADDMACROKEYS(LDialog& d, int x, int y, bool withButtons)
{
    LStaticFlags left;
    left.nAlign = 0;
    d.AddStatic(MVAddMacroKeysDlg::kLabelId, "Select one or more commands to add:", left, x + 14, y + 10, 452, 21);
    LListFlags flags;
    flags.bNoHorizontalScroller = 1;
    d.AddList(MVAddMacroKeysDlg::kListId, flags, x + 14, y + 36, 452, 220);
    MVDialogButtonRow(d, x, y, 260, withButtons, false);
}

// ---- Keys page

MVKeyPage::MVKeyPage(MVMacroKeysManager& manager, const LKeyToCommandMap* table, int count)
    : m_manager(manager), m_table(table), m_count(count < 0 ? 0 : count)
{
    // All edits work on this copy, so leaving the page without OK does not touch the manager's
    // macros. The command table is kept as a pointer and has to outlive the page.
    m_list = MVCopyMacroKeysList(manager.pHead);
}

MVKeyPage::~MVKeyPage()
{
    MVDeleteMacroKeysList(m_list);
}

void MVKeyPage::SetFilePath(const char* path)
{
    snprintf(m_path, sizeof m_path, "%s", path ? path : "");
}

// A path set through SetFilePath wins; otherwise the file is placed in the user data folder. The
// caller's buffer must hold 260 bytes.
bool MVKeyPage::GetFilePath(char* path) const
{
    if (m_path[0]) {
        snprintf(path, 260, "%s", m_path);
        return true;
    }
    char folder[260];
    if (!LFile::GetUserDataFolderApp(folder))
        return false;
    // snprintf returns the length the full path needs, so a cut path is reported as failure: a
    // folder of 250 characters plus the 9 of "/keys.dat" makes 259 and fits, while 251 makes 260
    // and does not.
    return snprintf(path, 260, "%s/keys.dat", folder) < 260;
}

void MVKeyPage::InitDialog()
{
    LVInit(kListId, kMVKeyPageColumns);
    // The column stays filled although it is hidden, since the selection is mapped back to a macro
    // through it.
    LVShowColumn(kListId, kMVKeyIndexColumn, false);
    HandleLVSelChange(kListId, kListId);
    // A double click on a row takes the same path as the Edit button.
    HandleLVDoubleClick(kListId, kEditId);
    InitCustomList();
}

// Walks the list to the given position. A negative index or one past the end gives null, so the -1
// for "no selection" can be passed straight in.
MVMacroKeys* MVKeyPage::MacroAt(int index) const
{
    if (index < 0)
        return nullptr;
    MVMacroKeys* m = m_list;
    for (int i = 0; m && i < index; ++i)
        m = m->pNext;
    return m;
}

// Rebuilds the rows from m_list and must run after each change to that list, because the stored
// positions go stale when nodes are added or removed.
void MVKeyPage::InitCustomList()
{
    LVClear(kListId);
    int position = 0;
    // The position counts nodes, not rows: it advances for skipped macros too. If the second of
    // three macros is skipped, the two rows carry 0 and 2.
    for (const MVMacroKeys* m = m_list; m; m = m->pNext, ++position) {
        LStringLongTemplate<char> joined;
        for (int i = 0; i < m->nCommands; ++i) {
            char text[260];
            GetCommandDecriptionFromId(m->commands[i], text);
            // The arrow goes between commands, so the ids 1000 and 1008 show as "Open new score
            // wizard->Print score".
            if (i > 0)
                joined.Append("->");
            joined.Append(text);
        }
        // A macro with no commands, or with a single unknown one, has no text to show. It gets no
        // row but stays in the list and is still written by CmOk.
        if (!joined.GetString()[0])
            continue;
        char key[260];
        m->key.GetDescription(key);
        char index[32];
        snprintf(index, sizeof index, "%d", position);
        LVAddRow(kListId, key, joined.GetString(), index, nullptr);
    }
    EnableControls();
}

// Turns the current row into a position in m_list by reading the hidden column. The row number
// itself would be wrong as soon as a macro before it was skipped.
int MVKeyPage::LVCurSelToMacroKeyIndex() const
{
    const int row = LVGetCurSel(kListId);
    if (row < 0)
        return -1;
    char text[260];
    LVGetColumnString(kListId, row, kMVKeyIndexColumn, text);
    if (!text[0])
        return -1;
    return atoi(text);
}

// No node is excepted here, so the key of a macro already in the list counts as a duplicate too.
bool MVKeyPage::IsKeyDuplicated(LKey key) const
{
    return MVIsKeyUsed(key, m_list, nullptr, m_table, m_count);
}

void MVKeyPage::EnableControls()
{
    // Without a current row the count is taken as 0 and both buttons go off. Edit needs exactly
    // one selected row, Delete takes one or more.
    const int selected = LVCurSelToMacroKeyIndex() < 0 ? 0 : LVGetSelCount(kListId);
    EnableControl(kEditId, selected == 1);
    EnableControl(kDeleteId, selected > 0);
}

void MVKeyPage::Command(int id, int extra)
{
    switch (id) {
    case kAddId:
        CmAdd();
        return;
    case kEditId:
        CmEdit();
        return;
    case kDeleteId:
        CmDelete();
        return;
    case kListId:
        EnableControls();
        return;
    default:
        MVOptionsPage::Command(id, extra);
    }
}

// Asks for the key first and for the commands second. The new macro belongs to this method until
// it is linked into m_list, so each early return deletes it.
void MVKeyPage::CmAdd()
{
    auto* macro = new MVMacroKeys;
    if (!MVAskFreeKey(m_rootView, macro->key, m_list, nullptr, m_table, m_count)) {
        delete macro;
        return;
    }
    // The macro is not in the list yet, so there is no node to except from the key check.
    MVSelectKeysMacroDlg dialog(*macro, m_list, nullptr, m_table, m_count);
    if (!dialog.Open(m_rootView, LDialogGenData("Select Keys/Macros", 480, 309, &DlgGendlgSELECTKEYSMACRO, true))) {
        delete macro;
        return;
    }
    if (macro->nCommands == 0) {
        delete macro;
        MVKeyAlert(m_rootView, "No command is linked to this key.", "Command is empty");
        return;
    }
    // Walking the address of the link handles an empty list and a filled one alike. Appending at
    // the end leaves the positions of the other macros unchanged.
    MVMacroKeys** end = &m_list;
    while (*end)
        end = &(*end)->pNext;
    *end = macro;
    InitCustomList();
}

void MVKeyPage::CmEdit()
{
    if (LVGetSelCount(kListId) != 1)
        return;
    MVMacroKeys* macro = MacroAt(LVCurSelToMacroKeyIndex());
    if (!macro)
        return;
    // The dialog changes the macro it is given as the user works, even if it is cancelled later,
    // so it gets a copy. The original node goes along as the exception, which lets the user choose
    // its present key again.
    MVMacroKeys copy(*macro);
    MVSelectKeysMacroDlg dialog(copy, m_list, macro, m_table, m_count);
    if (!dialog.Open(m_rootView, LDialogGenData("Select Keys/Macros", 480, 309, &DlgGendlgSELECTKEYSMACRO, true)))
        return;
    // The key is compared once more with the other macros before the copy is taken over; on a
    // clash the edit is dropped and the original stays as it was.
    for (const MVMacroKeys* m = m_list; m; m = m->pNext)
        if (m != macro && m->key.GetValue() == copy.key.GetValue()) {
            MVKeyAlert(m_rootView, kMVDuplicatedText, kMVDuplicatedCaption);
            return;
        }
    // The link is saved across the assignment and put back, so the macro keeps its place in the
    // list whatever pNext the copy carries.
    MVMacroKeys* next = macro->pNext;
    *macro = copy;
    macro->pNext = next;
    InitCustomList();
}

// Works in two passes: it collects the positions of the selected rows, then unlinks those nodes in
// one walk. Only the page's copy changes; the manager and the file follow on OK.
void MVKeyPage::CmDelete()
{
    if (LVGetSelCount(kListId) <= 0)
        return;
    if (!LAlertWithButtonText::DisplayOkCancel(m_rootView, "Remove selected key(s)?", "Confirm Remove", "Remove",
                                               "Cancel"))
        return;
    // Marked first: the positions of the rows stay valid while removing.
    const int macros = [this] {
        int n = 0;
        for (const MVMacroKeys* m = m_list; m; m = m->pNext)
            ++n;
        return n;
    }();
    LVector<int> doomed;
    for (LVSelectedIterator it(*this, kListId); it.IsValid(); it.Next()) {
        char text[260];
        LVGetColumnString(kListId, it.GetListViewID(), kMVKeyIndexColumn, text);
        if (text[0]) {
            const int index = atoi(text);
            // Positions outside the list are dropped here, so the second pass only meets ones that
            // exist.
            if (index >= 0 && index < macros)
                doomed.Add(index);
        }
    }
    MVMacroKeys** link = &m_list;
    // The position advances for removed nodes as well and so keeps the numbering from before the
    // deletion. With positions 0 and 2 marked in a list of four, the nodes first numbered 1 and 3
    // remain.
    for (int position = 0; *link; ++position) {
        bool remove = false;
        for (uint64_t i = 0; i < doomed.GetCount(); ++i)
            if (doomed[i] == position)
                remove = true;
        if (remove) {
            // After an unlink the link already points at the following node, so it must not move
            // on; it advances only past a node that is kept.
            MVMacroKeys* gone = *link;
            *link = gone->pNext;
            delete gone;
        } else {
            link = &(*link)->pNext;
        }
    }
    InitCustomList();
}

// The file is written before the exchange, so when the path or the write fails the manager still
// holds its old macros and the page keeps the edits.
bool MVKeyPage::CmOk()
{
    char path[260];
    if (!GetFilePath(path) || !MVWriteMacroKeysFile(path, m_list)) {
        LAlert::DisplayOkInfo(m_rootView,
                              "Duveziz Music Notation Editor cannot open this file. The file does not exist or may "
                              "be corrupted.",
                              "File Error");
        return false;
    }
    // Exchange stops a running macro after its current command.
    m_manager.Exchange(m_list);
    // After the exchange m_list holds the macros the manager used before, and those are what is
    // freed here.
    MVDeleteMacroKeysList(m_list);
    return true;
}

void MVKeyPage::CmHelp()
{
    LOpenHelpPage(m_rootView, "keys");
}

// ---- Select Keys/Macros

void MVSelectKeysMacroDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption("Select Keys/Macros");
    char key[260];
    m_macro.key.GetDescription(key);
    SetText(kKeyTextId, key);
    LVInit(kListId, kMVMacroCommandColumns);
    HandleLVSelChange(kListId, kListId);
    FillCommands();
    SetFocus(kChangeId);
    CenterToParent();
}

// Shows the commands in the order they are stored in the macro. Each row carries its command id as
// item data, which CmRemove reads back. Refilling also updates the Remove button.
void MVSelectKeysMacroDlg::FillCommands()
{
    LVClear(kListId);
    for (int i = 0; i < m_macro.nCommands; ++i) {
        char text[260];
        GetCommandDecriptionFromId(m_macro.commands[i], text);
        LVAddString(kListId, text, -1, (unsigned long)(long)m_macro.commands[i], 0);
    }
    EnableControls();
}

void MVSelectKeysMacroDlg::EnableControls()
{
    EnableControl(kRemoveId, LVGetSelCount(kListId) > 0);
}

void MVSelectKeysMacroDlg::Command(int id, int extra)
{
    switch (id) {
    case kChangeId:
        CmChange();
        return;
    case kAddId:
        CmAddCommands();
        return;
    case kRemoveId:
        CmRemove();
        return;
    case kListId:
        EnableControls();
        return;
    default:
        LDialog::Command(id, extra);
    }
}

// Excepts m_self, the node under edit, so its own key may be picked again. The new key goes
// straight into m_macro, and a cancel in the prompt changes neither the macro nor the text.
void MVSelectKeysMacroDlg::CmChange()
{
    LKey key;
    if (!MVAskFreeKey(m_rootView, key, m_list, m_self, m_table, m_count))
        return;
    m_macro.key = key;
    char text[260];
    key.GetDescription(text);
    SetText(kKeyTextId, text);
}

void MVSelectKeysMacroDlg::CmAddCommands()
{
    // The nested dialog appends to the same m_macro, so after an OK refilling the list is enough
    // to show the result.
    MVAddMacroKeysDlg dialog(m_macro, pKeysMacroCommandArray, kMVKeyCommandCount);
    if (dialog.Open(m_rootView, LDialogGenData("Add Commands", 480, 307, &DlgGendlgADDMACROKEYS, true)))
        FillCommands();
}

void MVSelectKeysMacroDlg::CmRemove()
{
    // Deleting a row moves the iterator on to the next selected one.
    for (LVSelectedIterator it(*this, kListId); it.IsValid();) {
        // The id has to be read before DeleteRow, because the item data belongs to the row that is
        // about to go.
        m_macro.RemoveCmdFromList(int(long(LVGetItemData(kListId, it.GetListViewID()))));
        it.DeleteRow();
    }
    // The selected rows are gone by now, so the Remove button has to be brought up to date.
    EnableControls();
}

// Refuses a macro without commands, so an accepted dialog hands back at least one.
bool MVSelectKeysMacroDlg::CmOk()
{
    if (m_macro.nCommands == 0) {
        MVKeyAlert(m_rootView, "Please add at least one macro command to this key.", "Command is empty");
        return false;
    }
    return true;
}

// ---- Add Commands

void MVAddMacroKeysDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption("Add Commands");
    LVInit(kListId, kMVAddCommandColumns);
    // Ids without a description are left out, since CmOk finds the command again by the row's
    // text. A null id array gives an empty list.
    for (int i = 0; m_ids && i < m_count; ++i) {
        char text[260];
        GetCommandDecriptionFromId(m_ids[i], text);
        if (text[0])
            LVAddString(kListId, text, -1, (unsigned long)(long)m_ids[i], 0);
    }
    // A double click acts as OK and so adds the selected commands at once.
    HandleLVDoubleClick(kListId, kCmOk);
    CenterToParent();
}

void MVAddMacroKeysDlg::Command(int id, int extra)
{
    LDialog::Command(id, extra);
}

// Checks the whole selection before adding any of it, so a refused OK leaves the macro unchanged.
// An empty selection is refused without a message.
bool MVAddMacroKeysDlg::CmOk()
{
    const int selected = LVGetSelCount(kListId);
    if (selected <= 0)
        return false;
    // The count is one byte in "keys.dat": a macro takes no more.
    if (m_macro.nCommands + selected > kMVMacroKeysMaxCommands) {
        char message[160];
        snprintf(message, sizeof message, "A macro can hold at most %d commands.", kMVMacroKeysMaxCommands);
        MVKeyAlert(m_rootView, message, "Too many commands");
        return false;
    }
    for (LVSelectedIterator it(*this, kListId); it.IsValid(); it.Next()) {
        char text[260];
        LVGetString(kListId, it.GetListViewID(), text);
        int id = 0;
        // The row text is turned back into an id by the first description that matches, ignoring
        // case. Descriptions in KeyCommandList therefore have to stay distinct even without regard
        // to case, or the later command could not be added.
        for (const MVKeyCommandRow& row : KeyCommandList)
            if (strcasecmp(row.description, text) == 0) {
                id = row.id;
                break;
            }
        // Commands are appended in the order the iterator visits the selected rows, behind those
        // the macro already has.
        m_macro.AddCommand(id);
    }
    return true;
}
