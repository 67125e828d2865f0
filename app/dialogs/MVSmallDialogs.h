#pragma once

// The small modal dialogs of the score editor on screen: each window edits
// one of the editor's dialog records and writes it back on OK. The records
// stay what the editor and the tests see; these windows are their
// presenters in the program.

#include "app/editor/MVEditorPresenter.h"
#include "mac/dialogs/LDialog.h"
#include "mac/controls/LInputUpDown.h"

class MVStaffPasteDialog;
struct MVVoiceColorDialog;
struct MVPitchColorDialog;
class PView;

// The generators: controls at fixed places in points, moved by (x, y);
// the button row only for a dialog.
void DlgGendlgPASTESTAFFOPTIONS(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgCELLSPACING(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgMULTIMEASURERESTEDIT(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgVOLTABRACKETEDIT(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgSPLIT_STAFF(LDialog& dialog, int x, int y, bool isDialog);

// The staff paste question: the three answers are buttons that close it.
class MVStaffPasteOptionsDlg : public LDialog {
public:
    static constexpr int kTextId = 101, kQuestionId = 102;
    static constexpr int kSelectedOnlyId = 103, kOverwriteId = 104, kInsertAllId = 105;
    static constexpr int kCancelId = 106, kHelpId = 107;

    explicit MVStaffPasteOptionsDlg(const MVStaffPasteDialog& record) : m_record(record) {}

    void InitDialog() override;
    void Command(int id, int extra) override;
    void CmHelp() override;

    // 1 to 3 after one of the answers, else 0.
    int GetChoice() const { return m_choice; }

private:
    const MVStaffPasteDialog& m_record;
    int m_choice = 0;
};

// The left and right system margins, in the locale's unit.
class MVCellSpacingDlg : public LDialog {
public:
    static constexpr int kLeftId = 101, kLeftLabelId = 103, kRightId = 104, kRightLabelId = 106;

    explicit MVCellSpacingDlg(MVCellSpacingDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

private:
    // The field's text in millimetres; false after telling the user why not.
    bool ReadMargin(int id, float& millimetres);

    MVCellSpacingDialog& m_record;
    LDecimalInputControl m_left;
    LDecimalInputControl m_right;
};

// The number of bars a multi-measure rest stands for.
class MVMultiMeasureRestDlg : public LDialog {
public:
    static constexpr int kCountId = 101, kLabelId = 103;
    static constexpr unsigned kMin = 1, kMax = 999;

    explicit MVMultiMeasureRestDlg(MVMultiMeasureRestDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;

private:
    MVMultiMeasureRestDialog& m_record;
};

// The passes of a volta bracket as eight boxes and as text, and its end.
// The passes are a single pass number or a set (bit 31) with bit n - 1 for
// pass n; 0 stands for none.
class MVVoltaBracketDlg : public LDialog {
public:
    static constexpr int kGroupId = 101, kFirstPassId = 103, kPassCount = 8, kTextId = 111;
    static constexpr int kTextLabelId = 112, kOpenId = 114, kClosedId = 115;
    static constexpr int kCmTextChanged = 1000;
    static constexpr int kMaxPass = 31;

    explicit MVVoltaBracketDlg(MVVoltaBracketDialog& record);

    void InitDialog() override;
    bool CmOk() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    // The boxes from the passes.
    void UpdateVoltaPassControls();
    uint32_t GetPasses() const { return m_passes; }

private:
    // The passes from the text; false for a text that names none, after
    // the alert when asked for.
    bool UpdatePassesFromText(bool alert);
    void UpdateTextFromPasses();

    MVVoltaBracketDialog& m_record;
    uint32_t m_passes;
    bool m_updating = false;
};

// The editor's presenter in the program: the dialogs above and the fretboard
// editor. Requests it has no window for stay cancelled, as without one.
class MVScoreDialogsPresenter : public MVEditorPresenter {
public:
    explicit MVScoreDialogsPresenter(PView* parent = nullptr) : m_parent(parent) {}
    void SetParent(PView* parent) { m_parent = parent; }

    bool RequestName(MVRequestName& request) override;
    int Alert(const MVEditorAlert& alert) override;
    bool EditBend(MVBendInfo& curve) override;
    bool Present(MVChordEditorDialog& dialog) override;
    bool Present(MVCellSpacingDialog& dialog) override;
    bool Present(MVMultiMeasureRestDialog& dialog) override;
    bool Present(MVVoltaBracketDialog& dialog) override;
    bool Present(MVMetronomeMarkDialog& dialog) override;
    bool Present(MVDrumKitDlg& dialog) override;
    bool Present(MVTransposeKeyDialog& dialog) override;
    bool Present(MVTimeSignatureDialog& dialog) override;
    bool Present(MVTupletDialog& dialog) override;
    bool Present(MVInsertMeasureDialog& dialog) override;
    bool Present(MVTuningDlg& dialog) override;
    bool Present(MVAutoLayoutOptionDialog& dialog) override;
    bool Present(MVStaveSpaceDialog& dialog) override;
    bool Present(MVSystemSpaceDialog& dialog) override;
    bool Present(MVSplitStaffDlg& dialog) override;
    bool Present(MVCellTextDialog& dialog) override;
    bool Present(MVTitleTextDialog& dialog) override;
    bool Present(MVLongTextEditDlg& dialog) override;
    bool Present(MVLyricTextDialog& dialog) override;
    bool Present(MVLyricStyleDialog& dialog) override;
    bool Present(MVChordFontDialog& dialog) override;
    // No caller asks for these through the editor's presenter yet.
    bool Present(MVVoiceColorDialog& dialog);
    bool Present(MVPitchColorDialog& dialog);

private:
    PView* m_parent;
};

// The separator under a generated dialog's fields at separatorY and, when
// it is a dialog rather than an embedded page, the Help, Cancel and OK row
// below it.
void MVDialogButtonRow(LDialog& dialog, int x, int y, int separatorY, bool isDialog, bool help = true);

// Runs the window of a generated layout on its record; the caption and the
// size come from the record's type.
template <class Window, class Record>
bool MVOpenGenerated(Record& record, PView* parent, LDialogGenData::Creator creator)
{
    Window window(record);
    return window.Open(parent, LDialogGenData(Record::kCaption, Record::kWidth, Record::kHeight, creator, false));
}

// For a dialog laid out in code: the separator at top (pixels), the OK,
// Cancel and Help row under it, and the dialog sized to width.
void MVLayoutLineAndButtons(LDialog& dialog, int lineId, int lineX, int lineWidth, int top, int width);

// A row of a generated layout (points): a left-aligned label of the width
// and the up-down number field after it.
void MVAddNumberRow(LDialog& dialog, int labelId, const char* label, int id, int x, int y, int labelWidth,
                    int fieldWidth);

// An opaque root view: GTK shows a dialog without one black.
void MVDialogOpaque(LDialog& dialog);

// A decimal number as typed: digits with at most one point, blanks around
// it; no sign, no exponent, no other character and no more digits than a
// float keeps.
bool MVParseDecimal(const char* text, double& value);

// Shows the staff paste question on screen; the choice, 0 for Cancel.
int MVPresentStaffPaste(const MVStaffPasteDialog& record);

// Puts the windows above behind the records for the program; tests that
// script the records leave this alone.
void MVInstallScoreDialogs();
bool MVScoreDialogsInstalled();
