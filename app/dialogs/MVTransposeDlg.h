#pragma once

// The transpose and key change windows: each edits the record its caller
// presets and writes the answer back on OK.

#include "app/editor/MVTransposeDialog.h"
#include "library/widgets/LEditSlider.h"
#include "mac/dialogs/LDialog.h"

struct MVTransposeKeyDialog;

void DlgGendlgTRANSPOSE(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgKEYCHANGETRANSPOSE(LDialog& dialog, int x, int y, bool isDialog);

// By key (target key and direction) or by an interval on the slider.
class MVTransposeDlg : public LDialog {
public:
    static constexpr int kByKeyId = 102, kKeyId = 103, kKeyLabelId = 104;
    static constexpr int kDirectionId = 105, kDirectionLabelId = 106, kChangeKeyId = 107;
    static constexpr int kByIntervalId = 108, kSliderId = 109, kSliderLabelId = 110;

    explicit MVTransposeDlg(MVTransposeDialog& record);
    ~MVTransposeDlg() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    bool CmOk() override;
    void CmHelp() override;

    LEditSlider& GetSlider() { return m_slider; }

private:
    MVTransposeDialog& m_record;
    LEditSlider m_slider;
};

// How the notes of a passage follow a changed key. The four answers are
// buttons that close it as OK.
class MVTransposeKeyDlg : public LDialog {
public:
    static constexpr int kQuestionId = 101, kKeepNotationId = 102, kKeepPitchesId = 103;
    static constexpr int kUpId = 104, kDownId = 105, kSingleStaffId = 106;

    explicit MVTransposeKeyDlg(MVTransposeKeyDialog& record);

    void InitDialog() override;
    void Command(int id, int extra) override;
    void Close(int code) override;
    bool CmOk() override;
    void CmHelp() override;

    int GetUpShift() const { return m_up; }
    int GetDownShift() const { return m_down; }
    int GetChosenShift() const { return m_chosen; }
    bool GetChangeNotation() const { return m_changeNotation; }

private:
    // Whether the old key is one key shared by the bar's staves.
    bool OldKeyShared() const;

    MVTransposeKeyDialog& m_record;
    int m_up = 0;
    int m_down = 0;
    int m_chosen = 0;
    bool m_changeNotation = true;
    bool m_singleStaff = false;
};

// The transpose record's window; true on OK with the record filled.
bool MVPresentTranspose(MVTransposeDialog& record);
