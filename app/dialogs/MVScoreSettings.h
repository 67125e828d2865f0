#pragma once

// The "Layout" tab of the score settings window: paper, orientation and
// page arrangement, stave height and the two spacings, the repetitions
// and the measure numbers of the score of its editor view.

#include "app/dialogs/MVScoreWizard.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/windows/LTimerHandler.h"

class MVDialogHost;
class MVEditorView;
class MVScore;

class MVScoreLayoutPanel : public LEmbeddedWindow, public LCoolButtonContainer, public LTimerHandler {
public:
    enum : int {
        kPageGroupId = 11000,
        kPagePictureId = 11001,
        kStaffHeightPictureId = 11011,
        kSystemSpacingPictureId = 11017,
        kStaffSpacingPictureId = 11037,
        kPaperListId = 11002,
        kPortraitId = 11003,
        kLandscapeId = 11004,
        kVerticalId = 11005,
        kHorizontalId = 11006,
        kStaffGroupId = 11010,
        kStaffHeightLabelId = 11096,
        kStaffHeightId = 11012,
        kSystemSpacingLabelId = 11097,
        kSystemSpacingId = 11015,
        kStaffSpacingLabelId = 11098,
        kStaffSpacingId = 11035,
        kCustomSpacingId = 11103,
        kRepetitionGroupId = 11040,
        kClefListId = 11042,
        kKeyListId = 11044,
        kTimeListId = 11046,
        kPartLabelListId = 11048,
        kFullLabelListId = 11050,
        kMeasureGroupId = 11051,
        kMeasureListId = 11053,
        kCmStaffHeightChanged = 12001,
        kCmStaffHeightFocusSet = 12002,
        kCmStaffHeightFocusLost = 12003,
        kCmSystemSpacingChanged = 12014,
        kCmSystemSpacingFocusSet = 12015,
        kCmSystemSpacingFocusLost = 12016,
        kCmStaffSpacingChanged = 12017,
        kCmStaffSpacingFocusSet = 12018,
        kCmStaffSpacingFocusLost = 12019,
        kTimerStaffHeight = 13001,
        kTimerSystemSpacing = 13002,
        kTimerStaffSpacing = 13005,
    };

    MVScoreLayoutPanel(MVDialogHost* main, MVEditorView* view);
    ~MVScoreLayoutPanel() override;

    void SetEditor(MVEditorView* view) { m_view = view; }
    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void LayoutControls(int x, int y, int w, int h) override;
    void EvTimer(int id) override;
    void UpdateFromScore();

    // Millimetres of a length field, and a length shown in its unit.
    float GetUpDownEditValue(int id) const;
    void SetUpDownEditValue(int id, float mm);
    bool IsDecimalInputInRange(int id, const LDecimalInputControl& control) const;
    void SetLabelUnit(int id);
    bool IsPortrait() const { return m_portrait; }
    // The experimental "Custom System Spacing" button is shown.
    bool HasCustomSpacing() const { return m_customSpacing; }
    bool IsVertical() const { return m_vertical; }
    // The shown tip's text; empty while none is shown.
    const char* GetTipText() const { return m_tipText; }
    void HideTip();

private:
    MVScore* Score() const;
    LDecimalInputControl* Input(int id);
    void StaffHeightChanged();
    void SystemSpacingChanged();
    void StaffSpacingChanged();
    void FocusSet(int field);
    void FocusLost(int field);
    void UpdatePageSize();
    void ListChanged(int id);
    void ShowTip(int id, const char* text);
    void SelectSelectionTool();
    void CommitLive();
    float StaffHeightMaximum(float pageWidth) const;
    const char* UnitText() const;

    MVDialogHost* m_main;
    MVEditorView* m_view;
    LDecimalInputControl m_staffHeight;
    LDecimalInputControl m_systemSpacing;
    LDecimalInputControl m_staffSpacing;
    // Page, stave height, system spacing, stave spacing.
    MVStaticImageControl m_pictures[4] = {MVStaticImageControl(564), MVStaticImageControl(565),
                                          MVStaticImageControl(566), MVStaticImageControl(567)};
    bool m_updating = false;
    float m_capturedHeight = 0;
    float m_capturedSystem = 0;
    float m_capturedStaff = 0;
    // The focused field changed the score since it gained the focus (or
    // since the panel last read the score): only then is there an entry to
    // leave, and only with the values captured for it.
    bool m_liveChanged = false;
    // The experimental "Custom System Spacing" button is offered.
    bool m_customSpacing = false;
    bool m_portrait = true;
    bool m_vertical = true;
    bool m_pageWarningShown = false;
    bool m_staffSpacingTipSuppressed = false;
    bool m_staffHeightTipSuppressed = false;
    char m_tipText[128] = {};
};
