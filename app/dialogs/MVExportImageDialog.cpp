/*
 * Builds and runs the form that asks for an export resolution and, where allowed, a transparent
 * background. The constructor loads the last resolution from the user settings, InitDialog copies
 * the public fields into the controls, and CmOk reads them back and stores the resolution again. A
 * caller sets bTransparencyAllowed and bTransparent before Open and reads dpi and bTransparent
 * once it has returned true.
 */
#include "app/dialogs/MVExportImageDialog.h"

#include <cstdio>
#include <cstdlib>

#include "app/dialogs/MVSettings.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LDialogGenData.h"
#include "mac/controls/LTextControls.h"
#include "mac/services/LHelpPage.h"
#include "platform/windows/PView.h"

void DlgGendlgEXPORTIMAGE(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVExportImageDialog::kResolutionLabelId, "Resolution (DPI):", left, x + 18, y + 16, 221, 21);
    dialog.AddEditSlider(MVExportImageDialog::kResolutionId, x + 240, y + 14, 222);
    dialog.AddCheckBox(MVExportImageDialog::kTransparentId, "Transparent Background", x + 18, y + 46, 444, 21);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 72, 444);
    if (!isDialog)
        return;
    dialog.AddHelp(x + 18, y + 88);
    dialog.AddCancel(x + 248, y + 88, 100);
    dialog.AddOk(x + 362, y + 88, 100, "OK");
}

MVExportImageDialog::MVExportImageDialog() : slider(kMinimumDpi, kMaximumDpi)
{
    char text[32];
    LUserSettingGetString("Settings", "ImageExportDPI", "72", text);
    // Text that does not start with a number gives 0 and so 72, as does a negative value; 5
    // becomes 10 and 600 becomes 400.
    const long value = std::strtol(text, nullptr, 10);
    // A stored value the slider cannot show is brought into its range.
    dpi = static_cast<uint32_t>(value < kMinimumDpi ? (value <= 0 ? 72 : kMinimumDpi)
                                                    : (value > kMaximumDpi ? kMaximumDpi : value));
}

MVExportImageDialog::~MVExportImageDialog()
{
    if (slider.GetRootView())
        slider.Destroy();
}

bool MVExportImageDialog::Open(PView* parent)
{
    return LDialog::Open(parent, LDialogGenData("Export Image", kWidth, kHeight, &DlgGendlgEXPORTIMAGE, false));
}

void MVExportImageDialog::InitDialog()
{
    // Without it the window shows through where no control lies.
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    slider.Init(*this, kResolutionId);
    slider.SetValueNoNotify(static_cast<int>(dpi));
    ShowControl(kTransparentId, MVSettings::IsSVarTransparentBgOn());
    SetCheck(kTransparentId, bTransparent);
    EnableControls();
    CenterToParent();
}

void MVExportImageDialog::EnableControls()
{
    // InitDialog calls this, so bTransparencyAllowed has to be set before Open for the box to
    // start in the right state.
    EnableControl(kTransparentId, bTransparencyAllowed);
}

bool MVExportImageDialog::CmOk()
{
    // On a refused value dpi and the stored setting both keep what they had.
    if (!slider.IsValueValid())
        return false;
    dpi = static_cast<uint32_t>(slider.GetValue());
    char text[32];
    std::snprintf(text, sizeof text, "%u", dpi);
    LUserSettingSetString("Settings", "ImageExportDPI", text);
    // With the box disabled, bTransparent keeps the value the caller gave it.
    if (bTransparencyAllowed)
        bTransparent = GetCheck(kTransparentId);
    return true;
}

void MVExportImageDialog::CmHelp()
{
    LOpenHelpPage(m_rootView, "exportimagedlg");
}

void MVExportImageDialog::DestroyDialog()
{
    if (slider.GetRootView())
        slider.Destroy();
}
