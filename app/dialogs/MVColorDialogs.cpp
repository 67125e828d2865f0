/*
 * Builds and runs two colour dialogs, one with a swatch and reset button for each voice and one
 * with a single swatch. A generated layout function creates the controls, and InitDialog then
 * binds the swatches to them by id, so the controls must exist by that time. Picked colours stay
 * in the swatches until CmOk copies them into the caller's record. Present hands the dialog class,
 * the record and the layout function to MVOpenGenerated.
 */
#include "app/dialogs/MVColorDialogs.h"

#include <cstdio>

#include "app/dialogs/MVDialogImages.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LPaintControl.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

void DlgGendlgVOICE_COLOR(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    for (int v = 0; v < MVVoiceColorDialog::kVoices; ++v) {
        char label[16];
        std::snprintf(label, sizeof label, "Voice %d:", v + 1);
        // Rows are 44 apart and a swatch is 34 high, which leaves a gap of 10. The last row (v =
        // 3) starts at y + 146 and ends at y + 180, above the button row at y + 196.
        const int top = y + 14 + 44 * v;
        // Ids step by 4 per voice, so v = 1 has label 106, swatch 107 and reset 108. Command
        // relies on the same step.
        dialog.AddStatic(MVVoiceColorDlg::kLabelId + 4 * v, label, left, x + 18, top + 7, 120, 21);
        dialog.AddPaintControl(MVVoiceColorDlg::kSwatchId + 4 * v, x + 146, top, 112, 34, LPaintControlFlags{});
        dialog.AddCoolButtonBitmapOnly(MVVoiceColorDlg::kResetId + 4 * v);
        if (PView* reset = dialog.GetControlHandle(MVVoiceColorDlg::kResetId + 4 * v))
            reset->SetFrame(PRectMake(x + 266, top + 1, 32, 32));
    }
    MVDialogButtonRow(dialog, x, y, 196, isDialog, false);
}

void DlgGendlgPITCH_COLOR(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVPitchColorDlg::kLabelId, "Color:", left, x + 18, y + 21, 120, 21);
    dialog.AddPaintControl(MVPitchColorDlg::kSwatchId, x + 146, y + 14, 112, 34, LPaintControlFlags{});
    MVDialogButtonRow(dialog, x, y, 62, isDialog, false);
}

// ---- Voices

MVVoiceColorDlg::MVVoiceColorDlg(MVVoiceColorDialog& record)
    : m_record(record),
      m_swatches{LColorPickerControl(record.colors[0]), LColorPickerControl(record.colors[1]),
                 LColorPickerControl(record.colors[2]), LColorPickerControl(record.colors[3])}
{
}

MVVoiceColorDlg::~MVVoiceColorDlg()
{
    // DestroyDialog makes the same call, so a swatch can be destroyed twice and
    // DestroyPaintControl has to allow that.
    for (LColorPickerControl& swatch : m_swatches)
        swatch.DestroyPaintControl();
}

void MVVoiceColorDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVVoiceColorDialog::kCaption);
    m_coolButtons.CoolButtonContainerInit(*this);
    for (int v = 0; v < MVVoiceColorDialog::kVoices; ++v) {
        m_swatches[v].Init(*this, kSwatchId + 4 * v);
        m_swatches[v].SetColor(m_record.colors[v]);
        const int reset = kResetId + 4 * v;
        m_coolButtons.CoolButtonInit(reset, true, false);
        MVSetButtonResourceImage(*this, reset, kResetImage, "Reset");
        if (PView* button = GetControlHandle(reset))
            button->SetToolTip("Reset color to default");
    }
    CenterToParent();
}

void MVVoiceColorDlg::DestroyDialog()
{
    m_coolButtons.CoolButtonContainerDestroy(*this);
    for (LColorPickerControl& swatch : m_swatches)
        swatch.DestroyPaintControl();
}

void MVVoiceColorDlg::Command(int id, int extra)
{
    for (int v = 0; v < MVVoiceColorDialog::kVoices; ++v)
        if (id == kResetId + 4 * v) {
            // The reset changes the swatch alone; the record sees it in CmOk with the other
            // colours. Returning here keeps the id from the base class.
            m_swatches[v].SetColor(LGuiColor{});
            m_swatches[v].Update();
            return;
        }
    LDialog::Command(id, extra);
}

bool MVVoiceColorDlg::CmOk()
{
    for (int v = 0; v < MVVoiceColorDialog::kVoices; ++v)
        m_record.colors[v] = m_swatches[v].GetColor();
    return true;
}

bool MVScoreDialogsPresenter::Present(MVVoiceColorDialog& dialog)
{
    return MVOpenGenerated<MVVoiceColorDlg>(dialog, m_parent, &DlgGendlgVOICE_COLOR);
}

// ---- One note

MVPitchColorDlg::MVPitchColorDlg(MVPitchColorDialog& record) : m_record(record), m_swatch(record.color) {}

MVPitchColorDlg::~MVPitchColorDlg()
{
    m_swatch.DestroyPaintControl();
}

void MVPitchColorDlg::InitDialog()
{
    MVDialogOpaque(*this);
    SetCaption(MVPitchColorDialog::kCaption);
    m_swatch.Init(*this, kSwatchId);
    m_swatch.SetColor(m_record.color);
    CenterToParent();
}

void MVPitchColorDlg::DestroyDialog()
{
    m_swatch.DestroyPaintControl();
}

bool MVPitchColorDlg::CmOk()
{
    m_record.color = m_swatch.GetColor();
    return true;
}

bool MVScoreDialogsPresenter::Present(MVPitchColorDialog& dialog)
{
    return MVOpenGenerated<MVPitchColorDlg>(dialog, m_parent, &DlgGendlgPITCH_COLOR);
}
