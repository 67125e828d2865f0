#pragma once

// The dialog in which the user says what a headerless file holds: format,
// sample rate and channels, stored per user on OK.

#include "library/sound/LSoundPlugin.h"
#include "library/sound/LSoundRawFile.h"

class PView;

// The controls at fixed places in points, moved by (x, y); the button row
// only for a dialog.
template <class D>
void DlgGendlgRAWENCODE(D& dialog, int x, int y, bool isDialog);

class LRawSettingsDialog : public LSoundEffectsDialogBase {
public:
    static constexpr int kFormatId = 101, kFormatLabelId = 102, kRateId = 103, kRateLabelId = 104;
    static constexpr int kChannelsId = 105, kChannelsLabelId = 106, kRestoreDefaultsId = 107;
    static constexpr int kMinRate = 6000, kMaxRate = 196000;
    static constexpr int kHelpTopic = 10259;
    static constexpr const char* kRateTip = "Please select a sample rate between 6000 and 196000.";

    // The record is edited in place on OK and written to the section.
    LRawSettingsDialog(LRawSettings& record, const char* section);

    void InitDialog() override;
    bool CmOk() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    virtual void CmRestoreDefaults();

    // Runs the dialog; true when the user confirmed.
    bool Open(PView* parent);
    void SetupResponsiveLayout();

protected:
    LRawSettings* m_record;
    char m_section[260];
};

class LVoxSettingsDialog : public LRawSettingsDialog {
public:
    LVoxSettingsDialog(LRawSettings& record, const char* section) : LRawSettingsDialog(record, section) {}

    void InitDialog() override;
    void CmRestoreDefaults() override;
};
