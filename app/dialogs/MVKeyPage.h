#pragma once

// The key macro editor: the options page "Keys" and its two dialogs. The
// page edits a copy of the main window's macros and hands the copy over,
// written to "keys.dat", when the sheet closes with OK.

#include "app/dialogs/MVOptionsPages.h"
#include "app/dialogs/MVMacroKeys.h"
#include "mac/dialogs/LDialog.h"

// The commands a macro can send, with what the lists show for them.
struct MVKeyCommandRow {
    int id;
    const char* description;
};
constexpr int kMVKeyCommandCount = 103;
extern const MVKeyCommandRow KeyCommandList[kMVKeyCommandCount];
extern const int pKeysMacroCommandArray[kMVKeyCommandCount];
// The description of the first row with the id; empty when none. 260 bytes.
void GetCommandDecriptionFromId(int id, char* text);

void DlgGendlgKEYPAGE(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgSELECTKEYSMACRO(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgADDMACROKEYS(LDialog& dialog, int x, int y, bool withButtons);

// True when a macro of the list or a row of the table uses the key's value.
bool MVIsKeyUsed(LKey key, const MVMacroKeys* list, const MVMacroKeys* except, const LKeyToCommandMap* table,
                 int count);

class MVKeyPage : public MVOptionsPage {
public:
    static constexpr int kLabelId = 29600;
    static constexpr int kListId = 29601;
    static constexpr int kAddId = 29603;
    static constexpr int kEditId = 29604;
    static constexpr int kDeleteId = 29605;

    MVKeyPage(MVMacroKeysManager& manager, const LKeyToCommandMap* table, int count);
    ~MVKeyPage() override;

    void InitDialog() override;
    void Command(int id, int extra) override;
    void EnableControls() override;
    bool CmOk() override;
    void CmHelp() override;

    void InitCustomList();
    // The working-list position of the selected row; -1 without.
    int LVCurSelToMacroKeyIndex() const;
    bool IsKeyDuplicated(LKey key) const;
    MVMacroKeys* GetWorkingList() const { return m_list; }
    // Where OK writes; the user data folder's "keys.dat" unless set.
    void SetFilePath(const char* path);

    void CmAdd();
    void CmEdit();
    void CmDelete();

protected:
    void LoadSettings() override {}

private:
    MVMacroKeys* MacroAt(int index) const;
    bool GetFilePath(char* path) const;

    MVMacroKeysManager& m_manager;
    const LKeyToCommandMap* m_table;
    int m_count;
    MVMacroKeys* m_list = nullptr; // owned: the working copy
    char m_path[260] = {};
};

class MVSelectKeysMacroDlg : public LDialog {
public:
    static constexpr int kKeyGroupId = 101;
    static constexpr int kKeyTextId = 102;
    static constexpr int kChangeId = 103;
    static constexpr int kMacrosGroupId = 104;
    static constexpr int kListId = 107;
    static constexpr int kAddId = 109;
    static constexpr int kRemoveId = 110;

    // The macro may be one of the list (the one being edited is never a
    // duplicate of itself).
    MVSelectKeysMacroDlg(MVMacroKeys& macro, const MVMacroKeys* list, const MVMacroKeys* self,
                         const LKeyToCommandMap* table, int count)
        : m_macro(macro), m_list(list), m_self(self), m_table(table), m_count(count)
    {
    }

    void InitDialog() override;
    void Command(int id, int extra) override;
    void EnableControls() override;
    bool CmOk() override;

    void FillCommands();
    void CmChange();
    void CmAddCommands();
    void CmRemove();

private:
    MVMacroKeys& m_macro;
    const MVMacroKeys* m_list;
    const MVMacroKeys* m_self;
    const LKeyToCommandMap* m_table;
    int m_count;
};

class MVAddMacroKeysDlg : public LDialog {
public:
    static constexpr int kLabelId = 101;
    static constexpr int kListId = 102;

    MVAddMacroKeysDlg(MVMacroKeys& macro, const int* ids, int count) : m_macro(macro), m_ids(ids), m_count(count) {}

    void InitDialog() override;
    void Command(int id, int extra) override;
    bool CmOk() override;

private:
    MVMacroKeys& m_macro;
    const int* m_ids;
    int m_count;
};

// Asks for a key until it is free or the user cancels; true with the key.
bool MVAskFreeKey(PView* view, LKey& key, const MVMacroKeys* list, const MVMacroKeys* except,
                  const LKeyToCommandMap* table, int count);
