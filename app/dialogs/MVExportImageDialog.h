#pragma once

// The options of an image export: the resolution, and a transparent
// background where the image format keeps one.

#include <cstdint>

#include "library/widgets/LEditSlider.h"
#include "mac/dialogs/LDialog.h"

class PView;

void DlgGendlgEXPORTIMAGE(LDialog& dialog, int x, int y, bool isDialog);

class MVExportImageDialog : public LDialog {
public:
    static constexpr int kResolutionId = 101, kResolutionLabelId = 102, kTransparentId = 103;
    static constexpr int kWidth = 480, kHeight = 125;
    static constexpr int kMinimumDpi = 10, kMaximumDpi = 400;

    MVExportImageDialog();
    ~MVExportImageDialog() override;

    // Modal over the parent, titled "Export Image"; false when cancelled.
    bool Open(PView* parent);

    void InitDialog() override;
    void EnableControls() override;
    bool CmOk() override;
    void CmHelp() override;
    void DestroyDialog() override;

    LEditSlider slider;
    uint32_t dpi = 72;
    bool bTransparencyAllowed = false;
    bool bTransparent = false;
};
