#pragma once

// The voice colours and the note colour: swatches that pick a colour, and
// for the voices a reset to no colour of their own (0, 0, 0). Neither
// touches the score; the caller applies what comes back.

#include "library/graphics/LGuiBrush.h"
#include "library/widgets/LColorSwatch.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/dialogs/LDialog.h"

// "Voice Note Color": voices 1 to 4.
struct MVVoiceColorDialog {
    static constexpr const char* kCaption = "Voice Note Color";
    static constexpr int kWidth = 480, kHeight = 255;
    static constexpr int kVoices = 4;
    LGuiColor colors[kVoices];
};

// "Note Color": one colour for the selected notes.
struct MVPitchColorDialog {
    static constexpr const char* kCaption = "Note Color";
    static constexpr int kWidth = 480, kHeight = 113;
    LGuiColor color;
};

void DlgGendlgVOICE_COLOR(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgPITCH_COLOR(LDialog& dialog, int x, int y, bool isDialog);

class MVVoiceColorDlg : public LDialog {
public:
    // Label, swatch and reset button of voice v are these ids plus 4 v.
    static constexpr int kLabelId = 102, kSwatchId = 103, kResetId = 104;
    static constexpr int kResetImage = 793;

    explicit MVVoiceColorDlg(MVVoiceColorDialog& record);
    ~MVVoiceColorDlg() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int extra) override;
    bool CmOk() override;

    LColorPickerControl& GetSwatch(int voice) { return m_swatches[voice]; }

private:
    MVVoiceColorDialog& m_record;
    LColorPickerControl m_swatches[MVVoiceColorDialog::kVoices];
    LCoolButtonContainer m_coolButtons;
};

class MVPitchColorDlg : public LDialog {
public:
    static constexpr int kLabelId = 102, kSwatchId = 103;

    explicit MVPitchColorDlg(MVPitchColorDialog& record);
    ~MVPitchColorDlg() override;

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;

    LColorPickerControl& GetSwatch() { return m_swatch; }

private:
    MVPitchColorDialog& m_record;
    LColorPickerControl m_swatch;
};
