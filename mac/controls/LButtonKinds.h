#pragma once

// Included by mac/controls/LControlKinds.h after LEnabledView.
#include "library/core/LVector.h"
#include "mac/controls/LControlKinds.h"
#include "platform/controls/PButton.h"

class LMacWindow;
class LCoolButtonContainer;
class PTrackingArea;

// Bezel styles of a button that matter here.
constexpr int kLButtonBezelRounded = PBezelStyleRounded;
constexpr int kLButtonBezelSmallSquare = PBezelStyleSmallSquare;

// The standard ids of the buttons of every dialog.
constexpr int kLButtonIdOk = 0x6F6B2020;     // 'ok  ', also Close
constexpr int kLButtonIdCancel = 0x6E6F7421; // 'not!'
constexpr int kLButtonIdHelp = 0x61686C70;   // 'ahlp'

// The keys of a button's up and down commands (LViewSetCommandIdForKey).
extern const char kCmdCoolButtonCommandUpKey[];
extern const char kCmdCoolButtonCommandDownKey[];

// The bytes of a title that buttons keep and hand out.
constexpr unsigned long kLButtonTextBytes = 260;

// How AddButton sets up a button.
struct LButtonFlags {
    int32_t imageMode = 0; // 1 and 2 show an image
    uint8_t unused1[3] = {};
    uint8_t flags = 0; // bit 0: a toggle (check) button
    uint8_t unused2[4] = {};
    int32_t textPlacement = 1; // 0 left, 1 default, 2 below the image
};
struct LGroupBoxFlags {
    uint8_t flags = 0;
};

class LCocoaRadioButtonGroupImpl;

// Push buttons, tool buttons, check boxes and radio buttons. The kind is
// the platform button type and bezel style; the button carries its up
// and down commands as associated data, and reports clicks to its window.
class LCocoaButtonImpl : public PButton, public LFontBearingView {
public:
    // Kinds for a window-less button made directly.
    enum Type : int {
        kTypePushButton = 0,
        kTypeCheckBox = 1,
        kTypeCheckButton = 2,
        kTypeRadioButton = 3,
        kTypeCoolButton = 4,
    };
    explicit LCocoaButtonImpl(PRect frame = PRect{}, int kind = kTypePushButton);
    LCocoaButtonImpl(PRect frame, LMacWindow* window);

    // Off-screen buttons of the cool or check kind, with the id.
    static LCocoaButtonImpl* CoolButtonWithID(int id, LMacWindow* window);
    static LCocoaButtonImpl* CheckButtonWithID(int id, LMacWindow* window);
    // A radio button in the group view (added to it), remembering it.
    static LCocoaButtonImpl* RadioButtonWithID(int id, PRect rect, LMacWindow* window, const char* text,
                                               LCocoaRadioButtonGroupImpl* group);

    LMacWindow* GetLlibWindow() const { return m_window; }
    // Tag and up command become the id.
    void SetID(int id);
    // -1 is ignored unless a down command is set.
    void SetCommandUp(int command);
    virtual void SetCommandDown(int command);
    int GetCommandUp();
    int GetCommandDown();

    void SetText(const char* text);
    // The title into a buffer of kLButtonTextBytes.
    void GetText(char* buffer);
    void SetTextAlignmentLeft();
    void SetTextBelowImage();
    void SetTextLeftOfImage();
    void SetImageWithResourceID(int number);
    void SetImageWithResourceName(const char* name);
    void SetButtonTypeInt(int type);
    int GetButtonType() const { return m_buttonTypeSet; }
    void SetTextColor(PColor colour);
    void UpdateCheckTypeTextColor();
    void HandleCustomDrawWith(LCoolButtonContainer* container);
    LCoolButtonContainer* GetCoolButtonContainer() const { return m_container; }

    void SetTypePushButton();
    void SetTypeCheckBox();
    void SetTypeCheckButton();
    void SetTypeCoolButton();
    void SetTypeRadioButton();
    void SetTypeHelpButton();
    void SetTypeDisclosureTriangle();
    bool IsTypePushButton() const;
    bool IsTypeCheckBox() const;
    bool IsTypeCheckButton() const;
    bool IsTypeCoolButton() const;
    bool IsTypeRadioButton() const;
    bool IsTypeHelpButton() const;
    bool IsTypeDisclosureTriangle() const;

    // The latched state of a tool button: down and a check button.
    bool IsDown() const { return m_down && IsTypeCheckButton(); }
    void SetDown(bool down) { m_down = down; }
    bool IsCustomDraw() const { return m_customDraw; }
    void SetCustomDraw(bool customDraw) { m_customDraw = customDraw; }
    bool GetClickHandled() const { return m_clickHandled; }
    // The group a radio button belongs to (not retained).
    PView* GetRadioButtonGroup() const { return m_radioGroup; }
    void SetRadioButtonGroup(PView* group) { m_radioGroup = group; }

    // Commands, only while enabled; -1 is never delivered.
    void SendCommandDown();
    void SendCommandUp();
    // The click's action.
    void HandleClick();

    const char* GetButtonTitle() const override { return GetTitle(); }
    PFont* GetButtonFont() const override { return GetControlFont(); }
    bool AcceptsFirstResponder() const override { return true; }
    void Action() override { HandleClick(); }
    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    void MouseMoved(PEvent* event) override;
    void MouseEntered(PEvent* event) override;
    void MouseExited(PEvent* event) override;
    void UpdateTrackingAreas() override;
    void FrameDidChange() override;

protected:
    ~LCocoaButtonImpl() override;
    // False once the window the button reported to went away.
    bool IsWindowAlive(PView* root) const;
    void RedrawIfCustom();

private:
    void Setup();

    LMacWindow* m_window = nullptr; // not owned
    LCoolButtonContainer* m_container = nullptr; // not owned
    bool m_customDraw = false;
    PTrackingArea* m_trackingArea = nullptr; // owned
    bool m_clickHandled = false;
    bool m_down = false;
    PView* m_radioGroup = nullptr; // not retained
    int m_buttonTypeSet = PButtonTypeMomentaryPushIn;
    // The press being tracked: whether it began inside the bounds.
    bool m_pressTracked = false;
    bool m_pressInside = false;
};

// A tool button with a separate arrow part, the rightmost 20 points, that
// sends a command of its own at once when pressed.
class LCocoaButtonDropDownImpl : public LCocoaButtonImpl {
public:
    LCocoaButtonDropDownImpl(PRect frame, LMacWindow* window) : LCocoaButtonImpl(frame, window) {}
    static LCocoaButtonDropDownImpl* CoolButtonDropDownWithID(int id, LMacWindow* window);
    // Clears the down command: the arrow takes its place.
    void SetDropDownCommand(int command);
    int GetDropDownCommand() const { return m_dropDownCommand; }
    void SetCommandDown(int command) override { SetDropDownCommand(command); }
    bool IsArrowClicked() const { return m_arrowClicked; }
    void MouseDown(PEvent* event) override;
    void DrawRect(PGC* gc, PRect dirty) override;

private:
    int32_t m_dropDownCommand = -1;
    bool m_arrowClicked = false;
};

// An invisible view over the root view that holds radio buttons which
// exclude each other. Presses where it has no button go to the views
// below it.
class LCocoaRadioButtonGroupImpl : public LEnabledView {
public:
    explicit LCocoaRadioButtonGroupImpl(PRect frame = PRect{}) : LEnabledView(frame) {}
    bool IsEnabled() const override { return m_enabled; }
    // Children disabled before the group was stay disabled after it is
    // enabled again.
    void SetEnabled(bool enabled) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;

protected:
    ~LCocoaRadioButtonGroupImpl() override;

private:
    LVector<PView*> m_disabledChildren; // not retained: they are subviews
    bool m_enabled = true;
    PView* m_passedTo = nullptr; // retained while a press passes through
};

// An image without a frame, centred and scaled proportionally.
class LCocoaImageControlImpl : public PImageView {
public:
    explicit LCocoaImageControlImpl(PRect frame = PRect{});
    void SetImageWithResourceID(int number);
    void SetImageWithResourceName(const char* name);
    void SetImageWithResourceImage(PImage* image);
    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
};

// A titled group box with a line border.
class LCocoaGroupImpl : public PBox {
public:
    explicit LCocoaGroupImpl(PRect frame = PRect{}) : LCocoaGroupImpl(frame, "") {}
    LCocoaGroupImpl(PRect frame, const char* title);
    void SetTitle(const char* title);
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;
    void DrawRect(PGC* gc, PRect dirty) override;

private:
    bool m_enabled = true;
};

// A horizontal or vertical line.
class LCocoaSeparatorImpl : public PBox {
public:
    explicit LCocoaSeparatorImpl(PRect frame = PRect{});
};
