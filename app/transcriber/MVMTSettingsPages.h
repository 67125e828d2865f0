#pragma once

// The transcriber's settings sheet "Duveziz Settings": a "General" page
// (output device, seek speeds, CD lookup, format warning) and a "Display"
// page (orientation, views, note names and lines, highlight, colours).
// The pages read the settings when they open and write them all when the
// sheet closes with OK; a cancelled sheet writes nothing.

#include "library/graphics/LGuiBrush.h"
#include "mac/dialogs/LPropertySheet.h"

class PView;

void DlgGendlgGENERAL(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgDISPLAY(LDialog& dialog, int x, int y, bool withButtons);

class MVMTSettingsGeneralPage : public LPropertyPage {
public:
    static constexpr int kDeviceListId = 32601;
    static constexpr int kDeviceLabelId = 32602;
    static constexpr int kSeekGroupId = 32603;
    static constexpr int kFastForwardId = 32604;
    static constexpr int kFastForwardLabelId = 32605;
    static constexpr int kRewindId = 32606;
    static constexpr int kRewindLabelId = 32607;
    static constexpr int kUseCDDBId = 32608;
    static constexpr int kFormatWarningId = 32609;

    MVMTSettingsGeneralPage(int x, int y);
    ~MVMTSettingsGeneralPage() override;

    void InitDialog() override;
    void DestroyDialog() override {}
    bool CmOk() override;
    void CmHelp() override;

    LToolTip tooltip;
    int x;
    int y;
};

class MVMTSettingsDisplayPage : public LPropertyPage {
public:
    static constexpr int kOrientationGroupId = 33600;
    static constexpr int kHorizontalId = 33601;
    static constexpr int kVerticalId = 33602;
    static constexpr int kShowNotesId = 33603;
    static constexpr int kShowWaveId = 33604;
    static constexpr int kShowTimeAxisId = 33605;
    static constexpr int kShowNoteLinesId = 33606;
    static constexpr int kHighlightId = 33607;
    static constexpr int kBackgroundColourId = 33608;
    static constexpr int kForegroundColourId = 33609;

    MVMTSettingsDisplayPage(int x, int y);
    ~MVMTSettingsDisplayPage() override;

    void InitDialog() override;
    void DestroyDialog() override {}
    bool CmOk() override;
    void CmHelp() override;
    void EnableControls() override {}
    void Command(int id, int extra) override;

    // Asks the user for a colour starting from black; false when cancelled.
    // A test replaces it.
    virtual bool PickColour(LGuiColorRef& colour);

    int x;
    int y;
    LGuiColorRef backgroundColour = LGuiColor8(0, 0, 0);
    LGuiColorRef foregroundColour = LGuiColor8(255, 255, 255);
};

// Runs the sheet modally over the parent with both pages placed at (x, y);
// true when it was closed with OK.
bool OpenMTSettingsDialog(PView* parent, int x, int y);
