#pragma once

// The "Watermark" tab of the score settings window: the text and the image
// watermark of the score and whether the editor shows them. Every change is
// one undoable command carrying the whole text or image group.

#include "library/core/LString.h"
#include "library/widgets/LColorSwatch.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LTimerHandler.h"

class MVDialogHost;
class MVEditorView;
class MVScore;
class LFontAttributes;
struct LGuiColor;

class MVScoreWatermarkPanel : public LEmbeddedWindow,
                              public LCoolButtonContainer,
                              public LTimerHandler,
                              public LColorPickerChangeListener {
public:
    enum : int {
        kTextGroupId = 11054,
        kTextEnableId = 11055,
        kTextId = 11056,
        kFontLabelId = 11057,
        kFontListId = 11058,
        kCmFontChosen = 11059,
        kBoldId = 11060,
        kItalicId = 11061,
        kUnderlineId = 11062,
        kSizeLabelId = 11063,
        kSizeId = 11064,
        kColourLabelId = 11066,
        kColourId = 11067,
        kTextOpacityLabelId = 11068,
        kTextOpacityId = 11069,
        kTextAlignLabelId = 11071,
        kTextLeftId = 11072,   // to 11074
        kTextTopId = 11075,    // to 11077
        kImageGroupId = 11078,
        kImageEnableId = 11079,
        kImagePathId = 11080,
        kBrowseId = 11081,
        kResizeLabelId = 11082,
        kResizeId = 11083,
        kImageOpacityLabelId = 11085,
        kImageOpacityId = 11086,
        kImageAlignLabelId = 11089,
        kImageLeftId = 11090,  // to 11092
        kImageTopId = 11093,   // to 11095
        kDisplayId = 11099,
        kLayoutLabelId = 11100,
        kHorizontalId = 11101,
        kDiagonalId = 11102,
        kCmSizeChanged = 13006,
        kCmSizeFocusSet = 13007,
        kCmSizeFocusLost = 13008,
        kCmTextChanged = 13009,
        kCmTextFocusSet = 13010,
        kCmTextFocusLost = 13011,
        kCmTextOpacityMoving = 13012,
        kCmTextOpacityReleased = 13013,
        kCmResizeMoving = 13014,
        kCmResizeReleased = 13015,
        kCmImageOpacityMoving = 13016,
        kCmImageOpacityReleased = 13017,
        kTimerSize = 13006,
    };

    MVScoreWatermarkPanel(MVDialogHost* main, MVEditorView* view);
    ~MVScoreWatermarkPanel() override;

    void SetEditor(MVEditorView* view) { m_view = view; }
    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void LayoutControls(int x, int y, int w, int h) override;
    void EvTimer(int id) override;
    void EvColorPickerChanged(PView* view) override;
    void UpdateFromScore();
    // The OK check; with show the reason goes into the tip.
    bool IsValidSettings(bool show);
    // The open panel's filter for Browse: every format the image reader
    // takes, all of them first.
    static void ImageFilter(LStringLongTemplate<char>& out);

    // Shortens the path to the path field's width, when the field has one
    // and the path is wider; the score keeps the whole path.
    void TrimWatermarkImagePath(char* path) const;

    const char* GetTipText() const { return m_tipText; }
    void HideTip();
    LColorPickerControl& GetColourControl() { return m_colour; }

private:
    MVScore* Score() const;
    void ShowImagePath(const char* path);
    LGuiFont m_styleFonts[3]; // bold, italic, underline
    void TextCommand(const char* text, const LGuiColor& colour, const LFontAttributes& font, int h, int v,
                     int opacity, bool diagonal, bool enabled);
    void TextCommandWith(int what, int value);
    void ImageCommand(bool enabled, const char* path, int h, int v, int opacity, int resize);
    void SizeChanged();
    void TextFocusLost();
    void TrackReleased(int id);
    void LatchTriple(int first, int code);
    void SetOpacityLabel(int id, const char* format, int value);
    void Browse();
    int SizeInPoints() const;
    void ShowTip(int id, const char* text);

    MVDialogHost* m_main;
    MVEditorView* m_view;
    LColorPickerControl m_colour;
    char m_tipText[80] = {};
};
