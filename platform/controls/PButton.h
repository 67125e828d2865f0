#pragma once

#include <string>

#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"

class PFont;
class PImage;

// Button types: how a click changes the state and how it shows.
enum PButtonType : int {
    PButtonTypeMomentaryLight = 0,
    PButtonTypePushOnPushOff = 1,
    PButtonTypeToggle = 2,
    PButtonTypeSwitch = 3, // a check box
    PButtonTypeRadio = 4,
    PButtonTypeMomentaryChange = 5,
    PButtonTypeOnOff = 6,
    PButtonTypeMomentaryPushIn = 7,
};

// Bezel styles.
enum PBezelStyle : int {
    PBezelStyleNone = 0,
    PBezelStyleRounded = 1,
    PBezelStyleRegularSquare = 2,
    PBezelStyleDisclosure = 5,
    PBezelStyleSmallSquare = 6,
    PBezelStyleHelpButton = 9,
};

// Where the image stands beside the title.
enum PImagePosition : int {
    PImagePositionNone = 0,   // the title alone
    PImagePositionOnly = 1,   // the image alone
    PImagePositionLeft = 2,   // image left of the title
    PImagePositionRight = 3,  // image right of the title
    PImagePositionBelow = 4,  // image below the title
    PImagePositionAbove = 5,  // image above, title below
    PImagePositionOverlaps = 6,
};

// How an image is fitted into the room it has.
enum PImageScaling : int {
    PImageScaleProportionallyDown = 0,
    PImageScaleAxesIndependently = 1,
    PImageScaleNone = 2,
    PImageScaleProportionallyUpOrDown = 3,
};

enum PButtonState : int {
    PButtonStateMixed = -1,
    PButtonStateOff = 0,
    PButtonStateOn = 1,
};

// Fits an image of the size into the rectangle (centred) by the scaling.
PRect PImageFitRect(PSize image, PRect into, int scaling);
// Draws the image into the rectangle of a flipped view (top-left origin).
void PGCDrawImageFlipped(PGC* gc, PRect rect, PImage* image, double alpha);

// A button drawn by itself: a title and an image on a bezel of its style,
// with a state that a click changes by its type. The mouse is tracked from
// the press to the release: the button shows itself pressed while the
// pointer is over it, and a release over it is a click (PerformClick).
class PButton : public PView {
public:
    explicit PButton(PRect frame = PRect{});

    int GetPlatformButtonType() const { return m_buttonType; }
    void SetPlatformButtonType(int type);
    int GetBezelStyle() const { return m_bezelStyle; }
    void SetBezelStyle(int style);
    int GetState() const { return m_state; }
    void SetState(int state);
    int GetImagePosition() const { return m_imagePosition; }
    void SetImagePosition(int position);
    int GetImageScaling() const { return m_imageScaling; }
    void SetImageScaling(int scaling) { m_imageScaling = scaling; }
    // Left, centre or right (PTextAlignment values).
    int GetAlignment() const { return m_alignment; }
    void SetAlignment(int alignment);
    // Retained; null removes it.
    PImage* GetImage() const { return m_image; }
    void SetImage(PImage* image);
    // Null gives the control text colour.
    void SetTitleColor(const PColor* colour);
    bool HasTitleColor() const { return m_hasTitleColor; }
    PColor GetTitleColor() const { return m_titleColor; }
    // The key (UTF-8) that presses the button while its window is key.
    const char* GetKeyEquivalent() const { return m_keyEquivalent.c_str(); }
    void SetKeyEquivalent(const char* key);
    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted(bool highlighted);
    // The title and font drawn; a subclass that keeps them elsewhere
    // answers with its own. The default font is the system font.
    virtual const char* GetButtonTitle() const { return m_title.c_str(); }
    void SetButtonTitle(const char* title);
    virtual PFont* GetButtonFont() const { return nullptr; }

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // The size the title, image and bezel need.
    PSize GetIntrinsicContentSize() const;
    // Where the cell puts the image and the title inside the rectangle.
    PRect GetImageRectForBounds(PRect rect) const;
    PRect GetTitleRectForBounds(PRect rect) const;

    // What a click does: the state moves on by the type, then the action.
    void PerformClick();
    // The key equivalent typed without Command, Option or Control clicks
    // an enabled, shown button.
    bool PerformKeyEquivalent(PEvent* event) override;
    virtual void Action() {}

    void DrawRect(PGC* gc, PRect dirty) override;
    // The bezel alone, over the rectangle.
    void DrawBezel(PGC* gc, PRect rect);
    void DrawImage(PGC* gc, PRect rect);
    void DrawTitle(PGC* gc, PRect rect);
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    // True while a press is tracked.
    bool IsTracking() const { return m_tracking; }
    // A flat tool button: the square bezel shows only while the pointer is
    // over it (or while it looks pressed). The entered and exited events
    // come from a tracking area its owner keeps.
    bool GetShowsBorderOnlyWhileMouseInside() const { return m_borderOnlyInside; }
    void SetShowsBorderOnlyWhileMouseInside(bool only);
    bool IsMouseInside() const { return m_mouseInside; }
    void MouseEntered(PEvent* event) override;
    void MouseExited(PEvent* event) override;

protected:
    ~PButton() override;
    bool IsPointInside(PEvent* event) const;
    // Radio buttons and check boxes draw their mark left of the title.
    bool HasMark() const { return m_buttonType == PButtonTypeSwitch || m_buttonType == PButtonTypeRadio; }

private:
    PSize GetTitleSize() const;
    PSize GetImageSize() const;

    int m_buttonType = PButtonTypeMomentaryPushIn;
    int m_bezelStyle = PBezelStyleRounded;
    int m_state = PButtonStateOff;
    int m_imagePosition = PImagePositionNone;
    int m_imageScaling = PImageScaleProportionallyDown;
    int m_alignment = 1; // centred
    PImage* m_image = nullptr;
    bool m_hasTitleColor = false;
    PColor m_titleColor{};
    std::string m_keyEquivalent;
    std::string m_title;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_borderOnlyInside = false;
    bool m_mouseInside = false;
};

// Box types.
enum PBoxType : int {
    PBoxPrimary = 0,
    PBoxSeparator = 2,
    PBoxCustom = 4,
};
// Title positions.
enum PBoxTitlePosition : int {
    PBoxNoTitle = 0,
    PBoxAtTop = 2,
};

// A box: a line border with a title at the top, or a separator line
// (horizontal when wider than high).
class PBox : public PView {
public:
    explicit PBox(PRect frame = PRect{}) : PView(frame) {}
    int GetBoxType() const { return m_boxType; }
    void SetBoxType(int type);
    int GetTitlePosition() const { return m_titlePosition; }
    void SetTitlePosition(int position);
    const char* GetBoxTitle() const { return m_title.c_str(); }
    void SetBoxTitle(const char* title);
    PColor GetBorderColor() const { return m_borderColor; }
    void SetBorderColor(PColor colour) { m_borderColor = colour; }
    // The border (and the separator line) over the bounds.
    void DrawBox(PGC* gc);
    void DrawRect(PGC* gc, PRect dirty) override { DrawBox(gc); }

private:
    int m_boxType = PBoxPrimary;
    int m_titlePosition = PBoxAtTop;
    std::string m_title;
    PColor m_borderColor{0.6, 0.6, 0.6, 1};
};

// A view showing one image, centred and fitted by its scaling.
class PImageView : public PView {
public:
    explicit PImageView(PRect frame = PRect{}) : PView(frame) {}
    // Dimmed while disabled.
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;
    // Retained; null clears it.
    PImage* GetImage() const { return m_image; }
    void SetImage(PImage* image);
    int GetImageScaling() const { return m_imageScaling; }
    void SetImageScaling(int scaling) { m_imageScaling = scaling; }
    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~PImageView() override;

private:
    PImage* m_image = nullptr;
    int m_imageScaling = PImageScaleProportionallyDown;
    bool m_enabled = true;
};

// The platform's control colours.
PColor PColorControlShadow();
PColor PColorControlDarkShadow();
PColor PColorControlText();
PColor PColorDisabledControlText();
PColor PColorSystemBlue();
// The background of lists and painted control areas, and the ring of the
// keyboard focus.
PColor PColorControlBackground();
PColor PColorKeyboardFocusIndicator();
PColor PColorWindowFrame();
PColor PColorWindowFrameText();
PColor PColorLightGray();
