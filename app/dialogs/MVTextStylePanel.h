#pragma once

// The text style panel: one font request (family, bold, italic, underline,
// size in points) and one colour, embedded in an owner's window. Edits
// reach the owner through MVTextStylePanelNotify; an owner without a
// notify target reads the values itself when it needs them.
//
// Use:
//   MVTextStylePanel panel(false);            // a member of the owner
//   panel.Embed(ownerWindow);                 // in the owner's InitDialog
//   panel.SetNotify(this);                    // optional
//   panel.UpdateFontControls(font); panel.SetColor(colour);
//   panel.MovePixels(x, y, w, h);             // place it (pixels)
//   ... panel.CheckFontSize(); panel.UpdateFont(font); panel.GetColor();
//   panel.Destroy();                          // in the owner's DestroyDialog
//
// Sizes are millimetres with size unit 4 in the request and whole points on
// screen.

#include "library/core/LFontAttributes.h"
#include "library/graphics/LGuiBrush.h"
#include "library/widgets/LColorSwatch.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LTimerHandler.h"

class LDialog;
class LMacWindow;

class MVTextStylePanelNotify {
public:
    virtual ~MVTextStylePanelNotify() = default;
    // Family, style bits or size changed.
    virtual void EvFontChanged() = 0;
    // The swatch's colour changed.
    virtual void EvColorChanged() = 0;
};

// Millimetres of a size in points, and the whole points shown for a size
// in millimetres (half away from zero).
float MVTextPointsToMillimetres(double points);
int MVTextMillimetresToPoints(float millimetres);
// The millimetres of the points shown for a size that was given in the
// request: a size still showing its own whole points stays exact, since
// 3.528 mm shows as 10 and 10 read back would be a change nobody made.
float MVTextSizeFromPoints(double points, const LFontAttributes& given);
// Style bits 1, 2 and 4 from the bold, italic and underline toggles.
int MVReadFontStyle(const LMacWindow& window, int boldId, int italicId, int underlineId);

// The generated layout of the panel (480 x 154 points).
void DlgGendlgTEXT_STYLE_EMBED(LDialog& dialog, int x, int y, bool isDialog);

class MVTextStylePanel : public LEmbeddedWindow, public LTimerHandler, public LColorPickerChangeListener {
public:
    static constexpr int kWidth = 480, kHeight = 154;
    static constexpr int kFontLabelId = 10002, kFontId = 10003, kStyleLabelId = 10005;
    static constexpr int kBoldId = 10006, kItalicId = 10007, kUnderlineId = 10008;
    static constexpr int kSizeLabelId = 10010, kSizeId = 10011, kColorLabelId = 10014, kColorId = 10015;
    static constexpr int kCmFont = 20001, kCmSize = 20002, kCmSizeDone = 20003;
    static constexpr int kSizeTimer = 100, kSizeDelay = 300;
    static constexpr int kMinSize = 2, kMaxSize = 200;

    // With clamp set, a failed size check also writes the clamped value
    // back into the field.
    explicit MVTextStylePanel(bool clamp);
    ~MVTextStylePanel() override;

    // Builds the panel inside the owner with the generated layout.
    void Embed(LWindow& owner);
    void SetNotify(MVTextStylePanelNotify* notify) { m_notify = notify; }
    MVTextStylePanelNotify* GetNotify() const { return m_notify; }

    // The family (only when one is selected), style bits, size and size
    // unit 4 into the request; its second factor is left alone.
    void UpdateFont(LFontAttributes& font) const;
    // The same, but a size whose whole points were not edited stays the
    // request's own.
    void UpdateFontKeepingSize(LFontAttributes& font) const;
    // Shows the request; tells the owner nothing and drops a pending size
    // report.
    void UpdateFontControls(const LFontAttributes& font);
    // Shows the colour and takes it as the reference colour; no report.
    void SetColor(const LGuiColor& colour);
    const LGuiColor& GetColor() const { return m_swatch.GetColor(); }
    // The size typed lies in 2 to 200; otherwise a bubble tip says so.
    bool CheckFontSize();
    // The second column's x and the font list's width, in pixels of the
    // panel; owners align their own controls with them.
    int GetSecondColumnX() const;
    int GetSecondColumnWidth() const;
    // The swatch's colour as if the user had picked it.
    void PickColor(const LGuiColor& colour);
    // The last bubble tip shown; empty before any.
    const char* GetLastTip() const { return m_lastTip; }

    void InitDialog() override;
    void Command(int id, int extra) override;
    void EvTimer(int id) override;
    void DestroyDialog() override;
    void EvColorPickerChanged(PView* view) override;

private:
    MVTextStylePanelNotify* m_notify = nullptr; // not owned
    bool m_clamp;
    LGuiColor m_reference;
    LColorPickerControl m_swatch;
    LGuiFont m_styleFonts[3]; // bold, italic, underline
    bool m_updating = false;
    bool m_ready = false;
    char m_lastTip[128] = {};
};
