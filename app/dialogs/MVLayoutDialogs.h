#pragma once

// The layout dialogs: measures per line for automatic layout, the spacing
// of a staff and of the systems, and the pitch at which a staff splits.
// Lengths are kept in millimetres and shown in the locale's unit.

#include "mac/dialogs/LDialog.h"
#include "mac/controls/LInputUpDown.h"

struct MVAutoLayoutOptionDialog;
struct MVStaveSpaceDialog;
struct MVSystemSpaceDialog;
struct MVSplitStaffDlg;

void DlgGendlgAUTO_LAYOUT_OPTION(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgSTAVESPACING(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgSYSTEMSPACING(LDialog& dialog, int x, int y, bool isDialog);

// The most and the proposed measures per line for a page width and stave
// height in millimetres; both at least 1.
void MVAutoLayoutMeasureLimits(float pageWidth, float staveHeight, int& maximum, int& proposed);

class MVAutoLayoutOptionDlg : public LDialog {
public:
    static constexpr int kCountId = 101, kLabelId = 103;

    // Reads the stored measures per line, held within what the page allows.
    explicit MVAutoLayoutOptionDlg(MVAutoLayoutOptionDialog& record);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

    int GetMaximum() const { return m_maximum; }
    int GetMeasures() const { return m_measures; }

private:
    MVAutoLayoutOptionDialog& m_record;
    int m_maximum = 1;
    int m_measures = 1;
};

class MVStaveSpaceDlg : public LDialog {
public:
    static constexpr int kValueId = 101, kLabelId = 103, kAllId = 104;

    explicit MVStaveSpaceDlg(MVStaveSpaceDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

    const char* GetTipTitle() const { return m_tipTitle; }

private:
    MVStaveSpaceDialog& m_record;
    LDecimalInputControl m_value;
    char m_tipTitle[64] = {};
};

class MVSystemSpaceDlg : public LDialog {
public:
    static constexpr int kValueId = 101, kLabelId = 103;

    explicit MVSystemSpaceDlg(MVSystemSpaceDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

private:
    MVSystemSpaceDialog& m_record;
    LDecimalInputControl m_value;
};

class MVSplitStaffWindow : public LDialog {
public:
    static constexpr int kLabelId = 102, kNoteId = 103, kOctaveId = 104;

    explicit MVSplitStaffWindow(MVSplitStaffDlg& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;

private:
    MVSplitStaffDlg& m_record;
};
