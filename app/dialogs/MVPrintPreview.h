#pragma once

// The print preview: the focused score one page at a time on a chosen
// paper at a chosen output scale. Changes made from it are ordinary
// undoable commands above a mark taken when it opened; Cancel undoes
// them, printing or a PDF asks whether to keep them.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/scene/MVPainter.h"
#include "library/core/LPaperSize.h"
#include "library/graphics/LGeometry.h"
#include "library/core/LVector.h"
#include "library/images/LImageBuffer.h"
#include "library/widgets/LEmbeddedWindowTitled.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/controls/LPaintControl.h"
#include "mac/dialogs/LResizableDialog.h"
#include "mac/windows/LTimerHandler.h"

class MVDialogHost;
class MVEditorView;
class MVScore;
class MVSceneNode;

class MVPrintPreviewView : public LPaintControlPrePaint {
public:
    MVPrintPreviewView(MVEditorView& editor, MVScore& score);
    ~MVPrintPreviewView() override;

    // An index at or past the page count is ignored.
    void GoToPage(unsigned index, bool repaint);
    // Millimetres; repaints when either differs by 0.0001 or more.
    void SetPaperDimension(float width, float height);
    // 1 is actual size; false when the scale did not change.
    bool SetOutputScale(float scale);
    float GetOutputScale() const { return m_scale; }
    float GetPaperWidth() const { return m_paperWidth; }
    float GetPaperHeight() const { return m_paperHeight; }
    MVSceneNode* GetPageNode() const { return m_pageNode; }

    void Draw(MVPainter& painter, const LMatrix<float>& matrix);
    void Prepaint(LPaintContext& context) override;
    // The painting for a control of that many pixels.
    void PaintInto(LPaintContext& context, int width, int height);
    // The paper rectangle in a control of that size (pixels).
    LBoundingBox2T<float> PaperRect(int width, int height) const;

private:
    MVEditorView& m_editor;
    MVScore& m_score;
    MVSceneNode* m_pageNode = nullptr; // not owned: the editor's scene
    float m_paperWidth;
    float m_paperHeight;
    float m_scale = 1.0f;
};

// The advanced print options under a title bar: lyrics only, some voices
// only, one part only. Every change sends message 81 to the preview.
class MVPreviewAdvPanel : public LEmbeddedWindowTitled {
public:
    enum : int {
        kLyricsId = 1000,
        kLyricsChordsId = 1001,
        kVoicesId = 1002,
        kVoice1Id = 1003,
        kPartsId = 1007,
        kPartListId = 1008,
        kCmPartSelected = 2000,
    };

    MVPreviewAdvPanel(int id, const char* title, MVEditorView& editor, MVDialogHost& host);
    ~MVPreviewAdvPanel() override;

    bool CmOk() override;
    bool CmCancel() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void InitPanel() override;
    void LayoutPanelControls(int x, int y, int w, int h) override;
    void DestroyPanel() override;

    bool CanUseLyricsMode() const;
    void FillPartsList();
    int GetPanelHeightPixels() const;
    void CmLyricsMode();
    void CmDisplayVoice(unsigned voice);
    void CmPartSelect();
    void ShowPartOnly(unsigned part);
    void ShowFullScore();
    void ExitLyricsMode();
    void RestoreVoiceDisplay();
    // The parts' visibility as it was when the panel was built.
    void RestorePartVisibility();
    // What leaving the preview puts back, on every way out.
    void RestoreAll();

    MVEditorView& editor;
    MVDialogHost& host;
    MVScore& score;
    uint8_t voiceShown[4] = {1, 1, 1, 1};
    LVector<uint8_t> partShown;
    bool bPartsTaken = false;
    bool bExperimental = false;
    LToolTip toolTips;

private:
    void Notify();
    // Collapses or expands the first stave, moving what hangs on it.
    void SetFirstStaveCollapsed(bool collapsed);
};

class MVPrintPreviewDialog : public LResizableDialog, public LTimerHandler, public LInterWinMessageHandler {
public:
    enum : int {
        kViewId = 1000,
        kFirstId = 1001,
        kPreviousId = 1002,
        kNextId = 1003,
        kLastId = 1004,
        kPageTextId = 1005,
        kVLineId = 1010,
        kPaperGroupId = 1011,
        kSizeLabelId = 1012,
        kSizeListId = 1013,
        kOrientationLabelId = 1014,
        kPortraitId = 1015,
        kLandscapeId = 1016,
        kApplyId = 1017,
        kMaxMeasuresId = 1018,
        kScaleGroupId = 1030,
        kActualSizeId = 1031,
        kFitId = 1032,
        kCustomId = 1033,
        kScaleComboId = 1034,
        kPercentLabelId = 1035,
        kPDFId = 1050,
        kScoreSettingsId = 1051,
        kMaxLinesLabelId = 1055,
        kMaxLinesId = 1056,
        kCmPaperSize = 2000,
        kCmScaleTyped = 2001,
        kCmScaleLeft = 2002,
        kCmScaleChosen = 2003,
        kCmMaxLines = 2005,
        kScaleTimer = 3000,
        kSettingsTimer = 3001,
        kLinesTimer = 3002,
        kMsgPrintedChanged = 81,
        kPanelId = 1054,
        kMinimumPercent = 10,
        kMaximumPercent = 600,
    };

    MVPrintPreviewDialog(MVDialogHost& owner, MVEditorView& editor);
    ~MVPrintPreviewDialog() override;

    // Modal and resizable over the parent; the answer is the run's.
    using LResizableDialog::Run;
    bool Run(PView* parent);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    bool CmCancel() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    using LResizableDialog::LayoutControls;
    bool LayoutControls(int w, int h) override;
    void EvInterWinMessage(int id, long data1, long data2) override;
    void EvTimer(int id) override;

    void FillPageSizeList();
    void InitPageControls();
    void LayoutPageControls(int x, int y, int w, int h);
    void UpdatePageNumberText();
    void UpdatePageCount();
    void UpdatePaperSize();
    void SetScorePageSize();
    void CmAutoLayout();
    void CmOutputScale(bool typing);
    // The combo's text as a whole percent; 0 for anything but digits.
    unsigned GetPageScalePercent() const;
    void CmPDFExport();
    void CmScoreSetting();
    void CmFitToPaper();
    void GoTo(int id);

    // The maximum measures per line chosen in the auto-layout options; 0
    // for Cancel, asked through the editor's presenter (none counts as
    // Cancel). A seam for tests.
    virtual unsigned AskMaxMeasuresPerLine();

    // The commands done on the editor's stack now.
    unsigned DoneCount() const;
    // Undoes what was done since the mark, repainting the page.
    void RollBack();
    // Undoes what was done since the mark and leaves the history as it was
    // then: the undone steps go and the redo entries held come back.
    void RollBackHistory();
    // The changes since the mark stay, and the redo entries held go as a
    // new step would have taken them.
    void KeepChanges();
    // The score settings window opened from here closed and marked closed.
    void CloseScoreSettings();

    MVDialogHost& owner;
    MVEditorView& editor;
    MVScore& score;
    MVPrintPreviewView view;
    LImageBuffer imageBuffer;
    LPaperSizeID paperSize;
    bool bLandscape;
    unsigned nLastMaxMeasures = 0;
    float fAutoLayoutPageWidth = 0;
    float fAutoLayoutPageHeight = 0;
    unsigned nCurrentPage = 0;
    unsigned nPageCount;
    unsigned nUndoMark = 0;
    // The redo entries of the stack when the preview opened, held out of
    // reach of the steps done here.
    MVCommandStack heldRedo;
    bool bSettingsOpened = false;
    BubbleTip tip;
    bool bSettingUp = false;
    LToolTip toolTips;
    MVPreviewAdvPanel panel;
    // Lays the right-hand column out again after the panel changed size.
    void Relayout();
};
