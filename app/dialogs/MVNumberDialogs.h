#pragma once

// The small dialogs that ask for whole numbers: a time signature, the
// values of a tuplet and a count of bars to insert. Each edits the record
// its caller presets and writes it back on OK.

#include "mac/dialogs/LDialog.h"

struct MVTimeSignatureDialog;
struct MVTupletDialog;
struct MVInsertMeasureDialog;

void DlgGendlgTIMESIG(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgTUPLET(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgMULTIPLE_MEASURE_INSERT(LDialog& dialog, int x, int y, bool isDialog);

class MVTimeSignatureDlg : public LDialog {
public:
    static constexpr int kUpperId = 101, kUpperLabelId = 103, kLowerId = 104, kLowerLabelId = 106;
    static constexpr int kMin = 1, kMax = 99;

    explicit MVTimeSignatureDlg(MVTimeSignatureDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

private:
    MVTimeSignatureDialog& m_record;
};

class MVTupletDlg : public LDialog {
public:
    static constexpr int kDivisionId = 101, kDivisionLabelId = 102;
    static constexpr int kCountId = 103, kCountLabelId = 105, kSpaceId = 106, kSpaceLabelId = 108;
    static constexpr int kMin = 1, kMax = 99;
    static constexpr int kDivisionCount = 14;

    explicit MVTupletDlg(MVTupletDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

    // The note values of the list, in score time units, in list order.
    static unsigned DivisionValue(int item);

private:
    MVTupletDialog& m_record;
};

class MVInsertMeasureDlg : public LDialog {
public:
    static constexpr int kCountId = 101, kLabelId = 103;
    static constexpr int kMin = 1, kMax = 100, kInitial = 4;

    explicit MVInsertMeasureDlg(MVInsertMeasureDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;

private:
    MVInsertMeasureDialog& m_record;
};
