#pragma once

// The string tuning window over the tuning record: the strings, their
// pitches by name or semitone, the frets, and saving the tuning as a
// preset.

#include <cstdint>

#include "app/model/MVStringTuning.h"
#include "mac/dialogs/LDialog.h"
#include "mac/controls/LListViewCells.h"
#include "mac/windows/LTimerHandler.h"

struct MVTuningDlg;
class MVEditorPresenter;

class MVTuningWindow : public LDialog, public LListViewExtColumnHandler, public LTimerHandler {
public:
    static constexpr int kListId = 10000;
    static constexpr int kStringsLabelId = 10003, kStringsId = 10004, kStringsFieldId = 10005;
    static constexpr int kFretsLabelId = 10006, kFretsId = 10007, kFretsFieldId = 10008;
    static constexpr int kAlterationId = 10009, kSharpsId = 10010, kFlatsId = 10011;
    static constexpr int kApplyId = 10013, kSaveAsId = 10015;
    static constexpr int kCmStringsTyped = 20004, kStringsTimer = 20005;
    static constexpr int kCmFretsTyped = 20006, kFretsTimer = 20007;
    static constexpr unsigned kCheckDelay = 550;
    static constexpr int kMinStrings = 3, kMaxStrings = 12, kMaxFrets = 99;
    static constexpr int kColumnString = 0, kColumnName = 1, kColumnSemitone = 2;
    // The pitch-name list stops below the top semitone, which is typed.
    static constexpr int kNamedPitches = 127;

    // Names are asked for and alerts shown through the presenter.
    MVTuningWindow(MVTuningDlg& record, MVEditorPresenter* presenter);
    ~MVTuningWindow() override;

    bool Open(PView* parent);

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    bool CmOk() override;
    void CmHelp() override;
    void EvTimer(int id) override;

    void EvLVDropDownInitData(int list, int column, int row) override;
    void EvLVDropDownSelectionChanged(int list, int row, int column, int item, const char* title) override;
    bool EvLVEditLostFocus(int list, int row, int column, const char* text, PView* root) override;
    // A step of the semitone cell's arrows.
    bool EvLVEditTextChanged(int list, int row, int column, const char* text) override;

    const MVStringTuningProps& GetTuning() const { return m_work; }
    // The last bubble tip's title, empty when it had none.
    const char* GetTipTitle() const { return m_tipTitle; }

private:
    using LDialog::LayoutControls;
    void LayoutControls();
    void FillList();
    void ShowRow(int row);
    // The pitch of a row, first string first.
    uint8_t RowPitch(int row) const;
    void SetRowPitch(int row, unsigned pitch);
    // Grows the tuning by strings below the lowest, bringing back any
    // removed before; shrinking drops the lowest.
    void SetStrings(int count);
    void StoreRows();
    // A typed or stepped semitone: the cell's own text or 0 to 127 in digits.
    bool TakeSemitoneText(int list, int row, int column, const char* text);
    // The count typed, when it is one in the range.
    bool ReadCount(int field, int min, int max, int& value) const;
    bool CheckStrings(bool tip);
    bool CheckFrets(bool tip);
    void ShowTip(int id, const char* text, const char* title);
    // A preset name from the user: not the matched one, not a built-in one.
    bool RequestTuningPresetName(char* name, unsigned size, const char* prompt);

    MVTuningDlg& m_record;
    MVEditorPresenter* m_presenter;
    MVStringTuningProps m_entry;
    MVStringTuningProps m_work;
    // First string first; rows past the count keep what they held.
    uint8_t m_rows[MVStringTuningProps::kMaxStrings] = {};
    int m_known = 0;
    int m_count = 0;
    bool m_sharps = true;
    char m_tipTitle[64] = {};
};
