/*
 * Edits a tempo record through a dialog: InitDialog copies the record into the controls and CmOk
 * copies them back. The record is written only after the tempo has passed its check, so a refused
 * OK changes nothing. The pull-down rows, the note names and the beat units share one index, which
 * ties the saved unit to the row chosen.
 */
#include "app/dialogs/MVMetronomeMarkDlg.h"

#include <cstdio>

#include "app/dialogs/MVChordEditor.h"
#include "library/core/LCharsets.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

// Plain notes come first, then the dotted ones in the same order, each one and a half times its
// plain note: a quarter is 64, a dotted quarter 64 + 32 = 96. Any change of order must be made in
// kBeatNames too.
const unsigned MVMetronomeMarkDlg::kBeatUnits[kBeatCount] = {256, 128, 64, 32, 16, 8, 4,
                                                             384, 192, 96, 48, 24, 12, 6};

const char* const MVMetronomeMarkDlg::kBeatNames[kBeatCount] = {
    "Whole Note",        "Half Note",          "Quarter Note",        "Eighth Note",        "16th Note",
    "32nd Note",         "64th Note",          "Dotted Whole Note",   "Dotted Half Note",   "Dotted Quarter Note",
    "Dotted Eighth Note", "Dotted 16th Note",  "Dotted 32nd Note",    "Dotted 64th Note"};

const char* const MVMetronomeMarkDlg::kPresets[kPresetCount] = {
    "Larghissimo", "Adagissimo",       "Grave",            "Largo",    "Lento",    "Larghetto",  "Adagio",
    "Adagietto",   "Andante",          "Andantino",        "Marcia moderato",      "Andante moderato",
    "Moderato",    "Allegretto",       "Allegro moderato", "Allegro",  "Vivace",   "Vivacissimo",
    "Allegrissimo", "Presto",          "Prestissimo"};

void DlgGendlgMETRONOMEMARKEDIT(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVMetronomeMarkDlg::kTempoLabelId, "Tempo:", left, x + 18, y + 16, 214, 21);
    dialog.AddInputUpDown(MVMetronomeMarkDlg::kTempoId, LInputFlags{}, x + 240, y + 14, 222);
    dialog.AddPullDownList(MVMetronomeMarkDlg::kBeatId, x + 240, y + 46, 222, 21);
    dialog.AddStatic(MVMetronomeMarkDlg::kBeatLabelId, "Note Length:", left, x + 18, y + 48, 221, 21);
    dialog.AddCheckBox(MVMetronomeMarkDlg::kDescriptionId, "Display description", x + 18, y + 76, 219, 25);
    dialog.AddComboBox(MVMetronomeMarkDlg::kDescriptionTextId, x + 243, y + 76, 219);
    dialog.AddCheckBox(MVMetronomeMarkDlg::kShowMarkId, "Show tempo mark", x + 18, y + 110, 444, 21);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 136, 444);
    // Without isDialog only the fields and the separator are added, and the Help, Cancel and OK
    // buttons are left out.
    if (!isDialog)
        return;
    dialog.AddHelp(x + 18, y + 152);
    dialog.AddCancel(x + 248, y + 152, 100);
    dialog.AddOk(x + 362, y + 152, 100, "OK");
}

void MVMetronomeMarkDlg::InitDialog()
{
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    SetCaption(MVMetronomeMarkDialog::kCaption);
    UDInit(kTempoId, kMinBpm, kMaxBpm, 1);
    UDSetInt(kTempoId, static_cast<int>(m_record.bpm));
    SetCheck(kShowMarkId, m_record.visible);
    for (int i = 0; i < kBeatCount; ++i)
        PDLAddString(kBeatId, kBeatNames[i], kBeatUnits[i]);
    // The row is looked up by the unit stored with it as item data, not by the note's name.
    PDLSetCurSel(kBeatId, PDLFindItemData(kBeatId, m_record.beatUnit));
    for (int i = 0; i < kPresetCount; ++i)
        CBAddString(kDescriptionTextId, kPresets[i]);
    CBSetText(kDescriptionTextId, m_record.text);
    SetCheck(kDescriptionId, m_record.second);
    // Must follow the SetCheck above, since it reads the check box to decide whether the
    // description can be edited.
    EnableControls();
    CenterToParent();
}

void MVMetronomeMarkDlg::EnableControls()
{
    EnableControl(kDescriptionTextId, GetCheck(kDescriptionId));
}

void MVMetronomeMarkDlg::Command(int id, int extra)
{
    if (id == kDescriptionId)
        EnableControls();
    LDialog::Command(id, extra);
}

bool MVMetronomeMarkDlg::CmOk()
{
    // The whole text is read: signs, extra characters and digits past the
    // range are refused rather than brought into it.
    char text[260];
    GetText(kTempoId + 1, text, sizeof text);
    long bpm = 0;
    // The minimum needs its own test because the parser is given only the upper limit: "4" is a
    // whole number but is refused here, while "5" and "280" pass.
    if (!MVParseWholeNumber(text, kMaxBpm, bpm) || bpm < kMinBpm) {
        BubbleTipShow(GetBubbleTip(), kTempoId, "Please enter a valid BPM between 5 and 280", 0, nullptr);
        return false;
    }
    m_record.bpm = static_cast<unsigned>(bpm);
    m_record.visible = GetCheck(kShowMarkId);
    const int row = PDLGetCurSel(kBeatId);
    // If no valid row is selected, the record keeps the beat unit it had.
    if (row >= 0 && row < kBeatCount)
        m_record.beatUnit = kBeatUnits[row];
    // The check state and the text are saved separately, so a description that is switched off
    // still keeps its words.
    m_record.second = GetCheck(kDescriptionId);
    char description[1024] = {};
    CBGetText(kDescriptionTextId, description);
    // The copy is limited to the size of the record's field, which may be smaller than the local
    // buffer.
    utf8strlcpy(m_record.text, description, sizeof m_record.text);
    return true;
}

void MVMetronomeMarkDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, "metronomemarkeditdlg");
}
