#pragma once

#include <cstdint>

#include "library/core/LDebugObject.h"
#include "mac/controls/LControlKinds.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PGeometry.h"

class LMacWindow;
class LMacWindowManager;
class LPopupMenu;
class LGuiFont;
class LGuiJPG;
enum LFontStyleValue : int32_t;
class PFont;
class LKeyToCommandMap;
class LCocoaTooltipImpl;
class PObject;
struct LRectangle;
class PScreen;
class PView;
class PWindow;
template <class T>
class LStringListTemplate;
class LDeviceNotifyRegistration;
class PDeviceIterator;
class LEmbeddedWindowScrollPart;
class LResizable;
struct LTrackBarFlags;
struct LPaintControlFlags;
struct LEditFlags;
struct LImageSelectionListFlags;
struct LStaticFlags;
struct LInputFlags;
struct LGuiColor;
class LCocoaPullDownListImpl;
class LCocoaListViewImpl;
struct LListFlags;
struct LVColDynamicGlobal;
class LListViewExtColumnHandler;
struct LVExtCol;
class PTreeNode;
class LKey;
struct LSoundPlayDevice;
template <class T>
class LStringLongTemplate;
struct LHyperLinkFlags;
struct LTabControlFlags;
template <class T>
class LdB;
struct LTreeFlags;
class PTreeNode;

using LWindow = LMacWindow;

// The window system's own command ids: four characters, most significant
// byte first.
constexpr int LFourCharCode(char a, char b, char c, char d)
{
    return int((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
               uint32_t(uint8_t(d)));
}
constexpr int kCmWindowReady = LFourCharCode('w', 'r', 'd', 'y');
constexpr int kCmOk = LFourCharCode('o', 'k', ' ', ' ');
constexpr int kCmCancel = LFourCharCode('n', 'o', 't', '!');
constexpr int kCmHelp = LFourCharCode('a', 'h', 'l', 'p');
constexpr int kCmToggleToolbar = 9500;

enum LCocoaDialogCenterMode : int {
    kLCocoaDialogCenterNone = 0,
    kLCocoaDialogCenterParent = 1,
    kLCocoaDialogCenterScreen = 2,
};

// Placement of a window, deciding whether InitCommon centres it.
enum LWindowPlacement : int {
    kLWindowNotPlaced = 0,
    kLWindowCentredOnParent = 1,
    kLWindowCentredOnScreen = 2,
    kLWindowPlacedExplicitly = 3,
};

// A new[] copy of the text (empty for null); null when out of memory.
char* LMacCopyText(const char* text);
// At most size - 1 bytes of the text (empty for null) and the terminating
// zero, never ending inside a UTF-8 sequence.
void LMacCopyLimited(char* buffer, unsigned long size, const char* text);

// The name of the notification posted on the default centre when a window
// is destroyed; the object is its root view.
extern const char* const kLMacWindowDestroyNotification;

// A node of a window's safe-delete list: deleted with the window.
class LWindowDeleteChildSafeListItemBase : public LDebugObject {
public:
    virtual ~LWindowDeleteChildSafeListItemBase() = default;
    LWindowDeleteChildSafeListItemBase* next = nullptr;
};

template <class T>
class LWindowDeleteChildSafeListItem : public LWindowDeleteChildSafeListItemBase {
public:
    explicit LWindowDeleteChildSafeListItem(T* object) : m_object(object) {}
    ~LWindowDeleteChildSafeListItem() override { delete m_object; }

private:
    T* m_object;
};

// The base of window objects: the root view and the closing state.
class LCocoaWindow : public LInterWinMessageWindow {
public:
    LCocoaWindow() = default;
    LCocoaWindow(const LCocoaWindow&) = delete;
    LCocoaWindow& operator=(const LCocoaWindow&) = delete;
    ~LCocoaWindow() override;

    virtual void InitDialog() {}
    virtual void EvWindowReady() {}
    virtual void DestroyDialog() {}
    virtual bool CmOk() { return true; }
    virtual bool CmCancel() { return true; }
    virtual void EnableControls() {}
    virtual void Close(int code) {}
    virtual void Close() { Close(kCmCancel); }
    virtual void OnWindowHandleSet() {}

    // The root view exists, is in a view hierarchy and the window is not
    // closing.
    bool IsWindowValid() const;
    PView* GetRootView() const { return m_rootView; }
    bool IsClosing() const { return m_closing; }

    // Commands to this window or its parent, at once or through the loop.
    void SendCommand(int id);
    void SendParentCommand(int id);
    void PostCommand(int id);
    void PostParentCommand(int id);

    // A sender given: the message changes nothing should it arrive once
    // that window has gone.
    static bool SendInterWinMessage(PView* view, int id, long data1, long data2,
                                    const LInterWinMessageWindow* sender = nullptr);
    // The explicitly stored parent's root view, else the nearest ancestor
    // view bound to a window object or routing commands itself.
    static PView* GetParentHandle(PView* view);
    // The window object bound to a view; null for a null view.
    static LMacWindow* GetThisProperty(PView* view);

    // Turns the main loop until the window is no longer valid or the time
    // has passed; returns whether it is still valid.
    bool Wait(unsigned milliseconds);

    // Deletes the object with the window.
    template <class T>
    void DeleteChildWindowSafe(T* object)
    {
        auto* node = new LWindowDeleteChildSafeListItem<T>(object);
        node->next = m_deleteList;
        m_deleteList = node;
    }
    void DeleteSafeList();

    // Inter-window messages.
    bool CanReceiveInterWinMessages() const override { return IsWindowValid(); }
    bool SendInterWinCommand(long command, long detail) override;
    bool PostInterWinCommand(long command, long detail, bool delayed) override;

protected:
    PView* m_rootView = nullptr; // one reference
    bool m_closing = false;
    LDebugObject m_debug;
    LWindowDeleteChildSafeListItemBase* m_deleteList = nullptr;
};

// The window object of every native window: it owns its platform window,
// the window delegate and the root view, and addresses its controls by id.
class LMacWindow : public LCocoaWindow {
public:
    // A bubble tip: its panel (made on first use, one reference, let go
    // by Release) and the control it points at (not owned; null while
    // hidden).
    struct BubbleTip {
        LCocoaTooltipImpl* tip = nullptr;
        PView* control = nullptr;
        void Hide();
        void Release();
    };
    // A tip that follows the mouse: its panel only.
    struct TrackableTip {
        LCocoaTooltipImpl* tip = nullptr;
        void Release();
    };
    // Holds one native tooltip object; nothing stores one today.
    class LToolTip {
    public:
        LToolTip() = default;
        LToolTip(const LToolTip&) = delete;
        LToolTip& operator=(const LToolTip&) = delete;
        ~LToolTip();

    private:
        PObject* m_object = nullptr;
    };
    struct ToolListItem {
        int id;
        const char* text;
    };

    LMacWindow();
    ~LMacWindow() override;

    // Life cycle.
    // Width and height in pixels, the style mask, the panel flag and the
    // parent view.
    void CreateCocoaWindow(int width, int height, unsigned long styleMask, bool panel, PView* parent);
    void InitCommon(LCocoaDialogCenterMode mode, bool show);
    void Close(int code) override;
    void Close() override;
    void DestroyCommon();

    // Commands.
    virtual void Command(int id, int extra);
    // Runs Command for a command that a control or the loop delivers: the
    // deliverer brings the controls up to date once afterwards, so the
    // default handler leaves EnableControls out meanwhile. The window is
    // not touched after Command returns (it may be gone).
    static void DeliverCommand(LMacWindow* window, int id, int extraDetail);
    virtual void CmHelp();
    virtual void EvShow() {}
    virtual void EvHide() {}
    virtual void EvActivate() {}
    virtual void EvDeactivate() {}
    virtual void WindowSizeSettingsStore(const char* name);
    // Menu items: nothing here; the main window gives them effect.
    virtual void EnableMenuItem(int id, bool enable) {}
    virtual void EnableMenuItemList(const int* ids, bool enable) {}
    virtual void EnableMenuItemRange(int first, int last, bool enable) {}
    virtual void EnableMenuItems(const int* ids, bool enable) {}
    virtual void CheckMenuItem(int id, bool check) {}
    virtual void CheckMenuRadioItem(int first, int last, int checked) {}
    virtual void SetMenuItemText(int id, const char* text) {}
    virtual void SetMenuItemText(int id, const char* text, unsigned key) {}
    virtual void SetMenuItemText(int id, const char* text, const LKeyToCommandMap* keys, unsigned long count) {}
    virtual void RemoveMenuItem(int id) {}
    virtual void InsertMenuItem(int before, int id, const char* text, unsigned key) {}
    virtual void InsertMenuItemSeparator(int before) {}
    virtual void InsertMenuItemSeparator(int menu, int before) {}
    virtual void EvDevicesAdded(const LStringListTemplate<char>& names) {}
    virtual void EvDevicesRemoved(const LStringListTemplate<char>& names) {}
    virtual void EvScrollX(int position) {}
    virtual void EvScrollY(int position) {}

    // Delegate callbacks into the window object.
    void EvWindowDidBecomeKey();
    void EvWindowDidResignKey();

    // Visibility and state.
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    static bool IsWindowVisible(PView* view);
    static bool IsWindowReallyVisible(PView* view);
    bool IsWindowEnabled() const;
    bool IsRealWindow() const { return m_realWindow; }
    bool IsLxaGenerated() const { return m_lxaGenerated; }
    bool IsEmbedded() const { return !m_realWindow && m_embeddedScrollPart; }
    bool IsInitialised() const { return m_initialised; }
    bool IsModal() const { return m_modal; }
    void SetModal(bool modal) { m_modal = modal; }
    static PView* GetActiveWindow();
    void SetWindowCloseButton(bool enable);
    void SetWindowMinimizeButton(bool enable);
    void HideSystemButtons();
    static void SetWindowFocusNoTop(PView* view);

    // Caption.
    void SetCaption(const char* caption);
    static void GetCaption(PView* view, char* buffer, unsigned long size);
    const char* GetStoredCaption() const { return m_caption; }
    // The caption toolbar's view registered on the window; null without.
    PView* GetCaptionToolbarView() const;

    // Parents.
    void SetParent(LWindow* parent);
    LWindow* GetParent() const;
    LWindow* GetRealParent() const;
    PWindow* GetCocoaWindow() const { return m_platformWindow; }
    static PWindow* GetCocoaWindow(PView* view);
    static PScreen* GetScreen(PWindow* window);
    LMacWindowManager* GetWindowManager() const { return m_manager; }

    // Redraw.
    void RedrawWindow();
    void RedrawRegion(int x, int y, int width, int height);

    // Geometry (pixels = points x the backing scale factor).
    double GetBackingScaleFactor() const;
    static double GetBackingScaleFactor(PView* view);
    void GetClientSize(int& w, int& h) const;
    void GetClientSizeMinusToolbarMinusStatusBar(int& w, int& h) const;
    void GetWindowSize(int& w, int& h) const;
    static void GetWindowSize(PView* view, int& w, int& h);
    static int GetTitleBarHeightPixels(PView* view);
    static int GetToolbarHeightPixels(PView* view);
    int GetCommandButtonWidthPixels() const;
    void GetWindowPosition(int& x, int& y) const;
    void MoveWindowPixels(int x, int y);
    void MoveWindowPixels(int x, int y, int width, int height, bool keepOnScreen);
    void MoveWindowPixelsDontRestrictToMainMonitor(int x, int y, int width, int height);
    static PRect ConvertScreenRectPixelsToPoints(PRect rect, PScreen** screen);
    static PRect ConvertScreenRectPointsToPixels(PRect rect, PScreen* screen);
    void ConvertFromCocoaPoint(PView* view, PPoint point, int& x, int& y) const;
    PPoint ConvertToCocoaPointScreen(int x, int y) const;
    void ClientToScreen(PView* view, LPoint* point) const;
    void WindowSizeSettingsRestore(const char* name, int defaultWidth, int defaultHeight, int minWidth,
                                   int minHeight, bool maximisedByDefault);

    // Fonts of controls and text measured in the window, in pixels.
    static void GetControlFont(PView* control, LGuiFont& out);
    void SetControlFont(PView* control, LGuiFont& font);
    void FontCreateFromWindow(LGuiFont& out, float factor, const char* face, LFontStyleValue bold,
                              LFontStyleValue italic, LFontStyleValue underline, LFontStyleValue strikeOut);
    int MeasureTextWidth(int id, const char* text) const;
    int MeasureTextHeight(const char* text, int width) const;
    int MeasureTextHeight(int id, const char* text, int width) const;
    int MeasureTextHeight(PFont* font, const char* text, int width) const;
    static void TrimFilePathToWidth(char* path, PView* view, int width);
    void TrimFilePathToControlWidth(char* path, int id) const;

    // Popup menus.
    void DisplayPopupMenu(LPopupMenu& menu, bool rightAlign);
    void DisplayPopupMenu(LPopupMenu& menu, int controlId);
    void DisplayPopupMenuAtPointLeftAlign(LPopupMenu& menu, const LPoint& point);
    void DisplayPopupMenuAtPointRightAlign(LPopupMenu& menu, const LPoint& point);

    // Device change notifications.
    bool CreateDeviceChangedNotifyPort();
    void HandleDevicesAdded(int command);
    void HandleDevicesRemoved(int command);
    bool HandleDevicesAdded(const char* className);
    bool HandleDevicesRemoved(const char* className);
    void UninstallDeviceAddedAndRemoveEventHandler();
    void HandlersUninstallAll() { UninstallDeviceAddedAndRemoveEventHandler(); }
    // The notification callbacks: the window registered (null takes the
    // devices without reporting them) and the devices waiting in the
    // notification.
    static void EvDeviceAdded(void* window, PDeviceIterator* iterator);
    static void EvDeviceRemoved(void* window, PDeviceIterator* iterator);

    // The character cell: pixels and points.
    float GetCharWidthPixels() const { return m_charWidthPixels; }
    float GetCharHeightPixels() const { return m_charHeightPixels; }
    float GetCharWidthPoints() const { return m_charWidthPoints; }
    float GetCharHeightPoints() const { return m_charHeightPoints; }
    void SetCharacterCell(float widthPixels, float heightPixels, float widthPoints, float heightPoints);

    int GetPlacement() const { return m_placement; }
    void SetPlacement(int placement) { m_placement = placement; }

    // Centring: in the visible frame of the window's screen (placement 2),
    // or on the parent window kept inside that frame (placement 1).
    void CenterDialog();
    void CenterToParent();

    // Controls addressed by id (LControls.cpp): positions and sizes in
    // pixels from the top-left corner of the client area.
    static PView* GetControlHandle(PView* rootView, int id);
    PView* GetControlHandle(int id) const { return GetControlHandle(m_rootView, id); }
    PView* ControlGetRealControlHandle(int id) const;
    template <class T>
    T* ScrollableControlGetImplById(int id) const;
    void MoveControlPixels(int id, int x, int y, int w, int h);
    void MoveControlPixels(PView* view, int x, int y, int w, int h);
    void MoveControlPixels(int id, int x, int y);
    void GetControlPixels(int id, int& x, int& y, int& w, int& h) const;
    void _GetControlGeometryPixels(PView* view, int& x, int& y, int& w, int& h) const;
    void _GetControlAbsoluteScreenPositionPixels(PView* view, int& x, int& y) const;
    void ShowControl(int id, bool show) { _ShowControl(GetControlHandle(id), show); }
    void _ShowControl(PView* view, bool show);
    bool _IsControlVisible(PView* view) const;
    // Marks the view and every view below it for redisplay.
    static void LMacInvalidateHierarchy(PView* view);
    void EnableControl(int id, bool enable);
    void EnableControl(PView* view, bool enable);
    static bool IsControlEnabled(PView* view);
    bool IsControlEnabled(int id) const { return IsControlEnabled(GetControlHandle(id)); }
    void SetFocus(int id);
    static void SetFocus(PView* view);
    void _SetFocus(PView* view);
    static PView* GetFocus();
    bool _IsControlFocus(PView* view) const;
    bool IsControlFocus(int id) const;
    bool IsReadyToCallLayoutControls() const { return m_initialised; }
    // Cleared while the resize handler has the controls laid out.
    bool GetRelayoutFlag() const { return m_relayoutFlag; }
    void SetRelayoutFlag(bool on) { m_relayoutFlag = on; }
    // The panel's view whose enabled state its controls follow.
    PView* GetEmbeddedOuterView() const;
    // Mouse capture (LMouse.cpp): the root view's handler holds it.
    bool IsCaptured() const;
    // Dialog runs, the OK / Cancel / Help row, sizing in pixels and the
    // message boxes (LDialog.cpp).
    bool RunModal(LWindow* parent, LCocoaDialogCenterMode mode);
    bool RunFloating(LWindow* parent, LCocoaDialogCenterMode mode, bool show);
    void LayoutOkCancelHelp(int x, int y, int w, int h);
    void LayoutOkCancelHelpSpecial(int specialId, int x, int y, int w, int h);
    void SizeDialogPixels(int w, int h);
    void SizeDialogPixelsMac(int w, int h, bool animate);
    void MinimumSizeSet(int w, int h);
    bool CreateResizableModelessWindow(int w, int h, PView* parentView);
    void PopupBoxError(const char* text) const;
    void PopupBoxError(const char* text, const char* caption) const;
    void PopupBoxInfo(const char* text, const char* caption) const;
    // Embedded windows (LEmbeddedWindow.cpp) and the resize handler
    // (LResizable.cpp).
    bool IsEmbeddedWindow() const { return IsEmbedded(); }
    PView* CreateEmbeddedWindow(LWindow& host, bool scrollX, bool scrollY);
    void ResizableHandlerSet(LResizable* handler);

    // Paint controls: their views, made under an id in the root view, and
    // their teardown with the window.
    PView* AddPaintControl(int id);
    PView* AddPaintControl(int id, int x, int y, int width, int height, const LPaintControlFlags& flags);
    PView* AddPaintControl(int id, const LPaintControlFlags& flags);
    PView* AddViewSurface(int id, const LPaintControlFlags& flags);
    static void DestroyPaintControls(PView* view);
    // Buttons, check boxes, radio groups, image controls, group boxes and
    // separators (LButtons.cpp); rectangles are x, y, width, height.
    void AddButton(int id, const char* text, const LButtonFlags& flags);
    void AddButton(int id);
    void AddButton(int id, const char* text);
    void AddButton(int id, const LButtonFlags& flags);
    void AddButton(int id, const char* text, const LButtonFlags& flags, int x, int y, int w, int h, bool dropDown);
    // Flat tool buttons (LCoolButtonContainer.cpp), made off-screen for the
    // dialog to place; the image comes with SetButtonImage.
    void AddCoolButtonTextOnly(int id, const char* text);
    void AddCoolButtonBitmapOnly(int id);
    void AddCoolButtonIconText(int id, const char* text);
    void AddCoolButtonBitmapText(int id, const char* text);
    void AddCoolButtonTextOnlyDropDown(int id, const char* text);
    void AddCoolButtonBitmapOnlyDropDown(int id);
    void AddCoolButtonIconTextDropDown(int id, const char* text);
    void AddCoolButton(int id, const char* text, const LButtonFlags& flags, int x, int y, int w, int h);
    void AddPushButton(int id, const char* text, int x, int y, int w, int h);
    void AddOk(int x, int y, int w);
    void AddOk(int x, int y, int w, const char* text);
    void AddCancel(int x, int y, int w);
    void AddHelp(int x, int y);
    void AddOkCancel();
    void AddOkCancel(const char* okText);
    void AddClose();
    void AddOkCancelHelp();
    void AddOkCancelHelp(const char* okText);
    void AddSpecialButton(int id, const char* text);
    void AddCheckBox(int id, const char* text);
    void AddCheckBox(int id, const char* text, int x, int y, int w, int h);
    void AddRadioButton(int id, const char* text);
    void AddRadioButton(int id, const char* text, int x, int y, int w, int h);
    void AddRadioButtonGroup();
    void AddRadioButtonGroup(int id, const char* text);
    void AddGroup(int id, const char* title);
    void AddGroup(int id, const char* title, int x, int y, int w, int h);
    void AddGroup(int id, const char* title, const LGroupBoxFlags& flags, int x, int y, int w, int h);
    void AddHLine(int id);
    void AddHorizontalLine(int id) { AddHLine(id); }
    void AddHLine(int id, int x, int y, int w);
    void AddVLine(int id, int x, int y, int h);
    void AddIcon(int id, int resource, int x, int y, int w, int h);
    void ButtonInit(LCocoaButtonImpl* button, const LButtonFlags& flags);
    void SetButtonText(int id, const char* text);
    char* GetButtonText(int id, char* buffer) const;
    void SetButtonImage(int id, int resource);
    void SetButtonImageIcon(int id, int resource) { SetButtonImage(id, resource); }
    void SetButtonImage(int id, LGuiJPG& image);
    void _SetButtonStyleOk(int id);
    void _SetButtonStyleCancel(int id);
    void SetCheck(int id, bool check);
    void SetRadioCheck(int id, bool check);
    bool GetCheck(int id) const;
    bool GetRadioCheck(int id) const { return GetCheck(id); }
    void SetRadioItem(int first, int last, int selected);
    int MeasureButtonWidthPixels(int id) const;
    int MeasureButtonWidthPixels(const char* text) const;
    int MeasureCancelButtonWidthPixels() const;
    int MeasureCheckBoxWidthPixels(int id) const;
    // The button with the id, or null.
    LCocoaButtonImpl* GetButton(int id) const;
    // An embedded window's scroll view moved.
    void UpdateScrollEmbeddedWindow();
    void BubbleTipHide() { m_bubbleTip.Hide(); }
    // Tips (the window must be valid; bubbles and trackable tips show only
    // while the window is visible). Positions are screen pixels.
    void BubbleTipShow(BubbleTip& tip, int id, const char* text, int, const char*);
    void BubbleTipSetText(BubbleTip& tip, const char* text);
    void BubbleTipMove(BubbleTip& tip);
    void BubbleTipShowAbsolute(const char* text, int x, int y, int, const char*, bool);
    void BubbleTipMoveAbsolute(BubbleTip& tip, int x, int y);
    void BubbleTipHide(BubbleTip& tip);
    BubbleTip& GetBubbleTip() { return m_bubbleTip; }
    void TrackableTipShow(TrackableTip& tip, PView* view, const char* text, int x, int y, const char*);
    void TrackableTipSetText(TrackableTip& tip, const char* text);
    void TrackableTipMove(TrackableTip& tip, int x, int y);
    void TrackableTipHide(TrackableTip& tip);
    // The control's tooltip, followed by the key of its command in the
    // map when it has one: "text (key)".
    void UpdateTool(LToolTip& holder, int id, const char* text, const LRectangle* rect,
                    const LKeyToCommandMap* map, unsigned long count);
    void AddTools(LToolTip& holder, const ToolListItem* items, unsigned long count, const LKeyToCommandMap* map,
                  unsigned long mapCount);

    // Track bars, scroll bars, volume sliders and progress bars
    // (LValueControls.cpp). Made off-screen unless a rectangle is given;
    // an id that names no control of the kind does nothing (queries 0).
    void AddHTrackBar(int id);
    void AddHTrackBar(int id, const LTrackBarFlags& flags);
    void AddHTrackBar(int id, const LTrackBarFlags& flags, int x, int y, int width, int minimum, int maximum);
    void TBInit(int id, int minimum, int maximum) { TBSetRange(id, minimum, maximum); }
    void TBSetRange(int id, int minimum, int maximum);
    // A vertical track bar counts from its maximum.
    void TBSetPosition(int id, int position);
    int TBGetPosition(int id) const;
    void HandleHTBChange(int id, int command);
    void HandleHTBEnd(int id, int command);
    void AddHScrollBar(int id);
    void AddVScrollBar(int id);
    void SBInit(int id, int minimum, int maximum) { SBSetRange(id, minimum, maximum); }
    void SBSetRange(int id, int minimum, int maximum);
    void SBSetThumb(int id, int thumb);
    void SBSetPosition(int id, int position);
    int SBGetPosition(int id) const;
    void HandleHSBChange(int id, int command);
    void HandleVSBChange(int id, int command);
    int GetScrollBarWidthPixels() const;
    int GetScrollBarHeightPixels() const;
    void AddVolumeSlider(int id);
    void AddProgressBar(int id);
    void PBSetProgress(int id, double fraction);
    void PBSetProgressIndeterminateOn(int id);
    void PBSetProgressIndeterminateOff(int id);

    // Static texts and text inputs (LTextControlsWindow.cpp): made by id
    // in the root view, at y -300 until laid out when no rectangle is
    // given; rectangles in the content view's points.
    PView* AddStatic(int id);
    PView* AddStatic(int id, const char* text);
    PView* AddStatic(int id, const LStaticFlags& flags);
    PView* AddStatic(int id, const char* text, const LStaticFlags& flags);
    PView* AddStatic(int id, const char* text, const LStaticFlags& flags, int x, int y, int width, int height);
    PView* AddInput(int id, const LInputFlags& flags);
    PView* AddInput(int id, const LInputFlags& flags, int x, int y, int width);
    PView* AddEditSlider(int id, int x, int y, int width);
    // A scroll view with the id showing a rich edit view (LEditView.cpp).
    PView* AddEdit(int id, const LEditFlags& flags);
    PView* AddEdit(int id, const LEditFlags& flags, int x, int y, int width, int height);
    void SetText(int id, const char* text);
    void SetText(int id, const LStringLongTemplate<char>& text);
    void SetPasswordText(int id, const char* text) { SetText(id, text); }
    // Null when the id names no text field; the buffer is emptied first.
    const char* GetText(int id, char* buffer, unsigned long size) const;
    void GetText(int id, LStringLongTemplate<char>& text) const;
    void GetTextAndTrim(int id, char* buffer) const;
    void GetPasswordText(int id, char* buffer) const { GetText(id, buffer, 260); }
    void GetPasswordTextAndTrim(int id, char* buffer) const { GetTextAndTrim(id, buffer); }
    // UTF-8 bytes.
    unsigned long GetTextLength(int id) const;
    void GetEditText(int id, LStringLongTemplate<char>& text) const { GetText(id, text); }
    // UTF-16 code units.
    unsigned long GetEditTextLength(int id) const;
    void EditTextInsert(int id, const char* text);
    void SetTextLimit(int id, unsigned long limit);
    void TextPromptSet(int id, const char* prompt);
    void SetTextSelection(int id, int position);
    void SetTextSelectionAll(int id);
    // The field editor while the input with the id is edited, else null.
    PView* GetInputTextView(int id) const;
    bool IsControlEdit(int id) const;
    static bool IsEditControlFocus();
    void HandleEditTextFocusSet(int id, int command);
    void HandleCBTextChange(int id, int command);
    void HandleCBEditTextFocusLost(int id, int command);
    void SetStaticText(int id, const char* text);
    void GetStaticText(int id, char* buffer) const;
    void GetStaticText(int id, LStringLongTemplate<char>& text) const;
    void SetStaticTextColor(int id, LGuiColor color);
    unsigned MeasureStaticTextWidthPixels(const char* text) const;
    int MeasureStaticTextHeightPixels(const char* text, int width) const { return MeasureTextHeight(text, width); }
    unsigned MeasureStaticTextWidthPixels(int id) const;
    unsigned MeasureLongStaticTextWidthPixels(int id) const;
    int MeasureStaticTextHeightPixels(int id, int width) const;

    // Pull-down lists (LPullDownListWindow.cpp): entries by zero-based
    // index; an id that names no pull-down list does nothing, getters give
    // -1 (0 for data, "" for texts). Text buffers hold kLPullDownTextBytes.
    void AddPullDownList(int id);
    LCocoaPullDownListImpl* AddPullDownList(int id, int x, int y, int width, int height);
    LCocoaPullDownListImpl* GetPullDownListImpl(int id) const;
    int PDLAddString(int id, const char* text);
    int PDLAddString(int id, const char* text, unsigned long data);
    int PDLInsertString(int id, int index, const char* text);
    void PDLAddSeparator(int id);
    // The texts up to a null one.
    void PDLFill(int id, const char* const* texts);
    void PDLClear(int id);
    void PDLDeleteItem(int id, int index);
    int PDLGetCount(int id) const;
    int PDLGetCurSel(int id) const;
    // Sends no command; -1 chooses none.
    void PDLSetCurSel(int id, int index);
    // A title no entry has chooses entry 0.
    void PDLSetCurSel(int id, const char* text);
    int PDLFindString(int id, const char* text) const;
    int PDLFindItemData(int id, unsigned long data) const;
    void PDLGetText(int id, char* buffer) const;
    void PDLGetText(int id, int index, char* buffer) const;
    void PDLSetItemData(int id, int index, unsigned long data);
    unsigned long PDLGetItemData(int id, int index) const;
    void PDLSetItemKey(int id, int index, LKey key);
    // Commands of a pick (0 or less sends none) and of the menu opening.
    void HandlePDLSelChange(int id, int command);
    void HandlePDLDropDown(int id, int command);
    // "Default Playback Device" first, then the output devices.
    void PDLFillSoundPlayDevice(int id, bool, bool, bool);
    LSoundPlayDevice PDLGetSoundPlayDevice(int id, bool) const;
    void PDLSetSoundPlayDevice(int id, LSoundPlayDevice& device);

    // Hyperlinks (LHyperLink.cpp), tab views (LTabView.cpp) and decibel
    // edits (LDBEdit.cpp). Tab rectangles are points, link rectangles
    // pixels; an id of another kind does nothing (getters 0).
    void AddHyperLink(int id, const char* text, const LHyperLinkFlags& flags);
    void AddHyperLink(int id, const char* text, const char* url, int x, int y, int width, int height);
    void HLInit(int id, const char* url);
    void HLInit(int id);
    void AddTabControl(int id, int x, int y, int width, int height, const LTabControlFlags& flags);
    // The labels up to a null one.
    void TABInit(int id, const char** labels);
    int TABGetCount(int id) const;
    int TABGetCurSel(int id) const;
    void TABRemoveTab(int id, int index);
    void HandleTABSelChange(int id, int command);
    PView* AddDBDisplay(int id);
    void DBEditInit(int id);
    void SetDBEditRange(int id, LdB<signed char> min, LdB<signed char> max, LdB<signed char> warn);
    void SetDBEdit(int id, LdB<signed char> level);
    LdB<signed char> GetDBEdit(int id) const;
    // List views (LListViewWindow.cpp): rows and columns by 0-based
    // index, columns as in the column table. An id that names no list
    // does nothing (-1 for indexes, 0 for counts and data, emptied texts).
    class LVIterator {
    public:
        LVIterator(const LMacWindow& window, int id);
        bool IsValid() const;

    protected:
        LCocoaListViewImpl* m_list;
        int m_index = 0;
    };
    class LVSelectedIterator : public LVIterator {
    public:
        LVSelectedIterator(const LMacWindow& window, int id);
        ~LVSelectedIterator();
        LVSelectedIterator(const LVSelectedIterator&) = delete;
        LVSelectedIterator& operator=(const LVSelectedIterator&) = delete;
        bool IsValid() const;
        void Next();
        // The row where the current selected row now stands; -1 when invalid.
        int GetListViewID() const;
        void DeleteRow();

    private:
        LVector<PTreeNode*>* m_selected = nullptr; // owned, its nodes retained
    };
    void AddList(int id);
    void AddList(int id, const LListFlags& flags);
    void AddList(int id, const LListFlags& flags, int x, int y, int width, int height);
    void LVInit(int id, const LVColDynamicGlobal* columns, const char* section);
    void LVInit(int id, const LVColDynamicGlobal* columns) { LVInit(id, columns, nullptr); }
    // With cell controls (LListViewCells.cpp): the handler takes the
    // table's columns; the flag is not used.
    void LVInit(int id, const LVColDynamicGlobal* columns, const char* section, LListViewExtColumnHandler& handler,
                const LVExtCol* extColumns, bool flag);
    void LVInit(int id, const LVColDynamicGlobal* columns, LListViewExtColumnHandler& handler,
                const LVExtCol* extColumns, bool flag)
    {
        LVInit(id, columns, nullptr, handler, extColumns, flag);
    }
    void LVDestroy(int id);
    void LVAdjustColumns(int id, const LVColDynamicGlobal* columns);
    void LVSetImages(int id, const unsigned* resources);
    void LVClear(int id);
    // Texts up to a null one.
    int LVAddRow(int id, ...);
    int LVInsertRow(int id, int index, ...);
    int LVAddString(int id, const char* text, int image, unsigned long data, int);
    void LVSetColumnString(int id, int row, int column, const char* text);
    // Buffers of 260 bytes.
    char* LVGetString(int id, int row, char* buffer) const;
    char* LVGetColumnString(int id, int row, int column, char* buffer) const;
    void LVGetColumnString(int id, int row, int column, LStringLongTemplate<char>& text) const;
    unsigned long LVGetItemData(int id, int row) const;
    int LVFindItemData(int id, unsigned long data) const;
    int LVGetCount(int id) const;
    void LVDeleteItem(int id, int row);
    void LVDeleteItem(int id, LVSelectedIterator& iterator) { iterator.DeleteRow(); }
    int LVGetCurSel(int id) const { return LVGetFirstSel(id); }
    int LVGetFirstSel(int id) const;
    int LVGetSelCount(int id) const;
    void LVSetCurSel(int id, int row);
    void LVSelectAll(int id);
    void LVSelectNone(int id);
    void LVShowColumn(int id, int column, bool show);
    void LVSetColumnName(int id, unsigned long column, const char* title);
    void HandleLVSelChange(int id, int command);
    void HandleLVDoubleClick(int id, int command);
    // Tree views (LTreeViewWindow.cpp): items by handle, a null parent
    // is the top level. TVInit is needed before the other TV operations;
    // an id without a tree view or manager does nothing (null, 0, false).
    void AddTreeView(int id, const LTreeFlags& flags);
    void TVInit(int id);
    void TVDestroy(int id);
    void TVSetImages(int id, const unsigned* resources);
    void TVClear(int id);
    PTreeNode* TVAddItemFirst(int id, const char* text, int image, unsigned long data, PTreeNode* parent);
    PTreeNode* TVAddItemLast(int id, const char* text, int image, unsigned long data, PTreeNode* parent);
    PTreeNode* TVAddItemSorted(int id, const char* text, int image, unsigned long data, PTreeNode* parent);
    int TVGetCount(int id) const;
    unsigned long TVGetUserData(int id, PTreeNode* item) const;
    void TVSetUserData(int id, PTreeNode* item, unsigned long data);
    // A 260-byte buffer.
    char* TVGetText(int id, PTreeNode* item, char* buffer) const;
    void TVSetText(int id, PTreeNode* item, const char* text);
    PTreeNode* TVGetSel(int id) const;
    void TVSelectItem(int id, PTreeNode* item);
    bool TVDeleteItem(int id, PTreeNode* item);
    PTreeNode* TVGetRoot(int id) const;
    PTreeNode* TVGetParent(int id, PTreeNode* item) const;
    PTreeNode* TVGetFirstChild(int id, PTreeNode* item) const;
    PTreeNode* TVGetChild(int id, PTreeNode* item) const { return TVGetFirstChild(id, item); }
    PTreeNode* TVGetNextChild(int id, PTreeNode* item) const;
    bool TVHasChildren(int id, PTreeNode* item) const;
    void TVExpand(int id, PTreeNode* item);
    void HandleTVSelChange(int id, int command);
    // Command links (LCommandLinkButton.cpp): painted choice buttons that
    // post their id when clicked; the size their texts need in pixels.
    void AddCommandLink(int id, const char* title, const char* note);
    void MeasureCommandLinkButtonSizePixels(int id, int& width, int& height) const;
    // Image selection lists (LImageSelectionListWindow.cpp): painted grids
    // of thumbnails by control id; an id without a list does nothing
    // (-1 or 0 from the getters). Records end at one whose used is null.
    struct ISLImages {
        const void* used;
        int32_t resource;
    };
    void AddImageSelectionList(int id, const LImageSelectionListFlags& flags);
    void AddImageSelectionList(int id, int x, int y, int width, int height);
    void ISLInit(int id);
    void ISLSetImages(int id, const ISLImages* images, int iconWidth, int imageHeight);
    int ISLAdd(int id, const char* caption, int imageIndex, unsigned long data, int group);
    int ISLAddWithBitmap(int id, const char* caption, const LGuiJPG& image, unsigned long data, int iconWidth,
                         int imageHeight, int group);
    int ISLAddWithBitmapResize(int id, const char* caption, LGuiJPG& image, unsigned long data, int iconWidth,
                               int imageHeight, int group);
    void ISLSetIconSpacing(int id, int cellWidth, int minimumRowHeight);
    void ISLReplaceImage(int id, int item, const LGuiJPG& image);
    unsigned long ISLGetItemData(int id, int item) const;
    void ISLSetCurSel(int id, int item);
    int ISLGetCurSel(int id) const;
    int ISLGetFirstSel(int id) const;
    void ISLClear(int id);
    void ISLDestroy(int id);
    void HandleISLSelChange(int id, int command);
    void HandleISLDoubleClick(int id, int command);
    // Combo boxes (LComboBoxWindow.cpp): indexes count entries, separators
    // excluded, except the rows that additions answer. An id that names no
    // combo box does nothing; getters give -1, 0 or "". Buffers hold 260
    // bytes.
    void AddComboBox(int id);
    void AddComboBox(int id, int x, int y, int width);
    void AddComboBoxExtend(int id);
    LCocoaComboBoxImpl* GetComboBoxImpl(int id) const;
    void MoveComboBoxPixels(int id, int x, int y, int width, int height);
    void CBSetReadOnly(int id, bool readOnly);
    void CBPromptSet(int id, const char* text);
    int CBAddString(int id, const char* text);
    void CBAddSeparator(int id);
    // The texts up to a null one.
    void CBFill(int id, const char* const* texts);
    void CBClear(int id);
    int CBGetCount(int id) const;
    void CBGetItemText(int id, int index, char* buffer) const;
    void CBGetText(int id, char* buffer) const;
    void CBGetText(int id, int index, char* buffer) const;
    void CBGetTextAndTrim(int id, char* buffer) const;
    void CBSetText(int id, const char* text);
    int CBFindString(int id, const char* text) const;
    void CBSetCurSel(int id, int index);
    void CBSetCurSel(int id, const char* text);
    int CBGetCurSel(int id) const;
    void HandleCBSelChange(int id, int command);
    void HandleCBSelOK(int id, int command);

    // Up-down number fields (LInputUpDown.cpp): the field has the id, its
    // text field the id + 1. An id that names no up-down field does
    // nothing; getters give 0. Values read as whole numbers are truncated
    // toward zero.
    LCocoaInputUpDownImpl* AddInputUpDown(int id, const LInputFlags& flags);
    LCocoaInputUpDownImpl* AddInputUpDown(int id, const LInputFlags& flags, int x, int y, int width);
    LCocoaInputUpDownImpl* GetInputUpDownImpl(int id) const;
    void UDInit(int id, int min, int max, int step);
    // Not clamped.
    void UDSetInt(int id, int value);
    // Clamped into the range.
    int UDGetInt(int id) const;
    int UDGetIntUnclamped(int id) const;
    double UDGetDoubleUnclamped(int id) const;
    void UDGetRange(int id, int& min, int& max) const;
    void UDEnable(int id, bool enable);
    // Typing and stepping send the command instead of the id.
    void HandleUDChange(int id, int command);

protected:
    LCocoaInputUpDownImpl* AddInputUpDownInRect(int id, const LInputFlags& flags, PRect rect);
    // Makes the tip a child of this window that watches its key state.
    void AttachTip(LCocoaTooltipImpl* tip);
    // Attached, then placed at the pixel and shown while the window shows.
    void MoveTipToScreenPixel(LCocoaTooltipImpl* tip, int x, int y);
    BubbleTip m_bubbleTip;
    LDeviceNotifyRegistration* m_deviceNotify = nullptr; // the notification port
    unsigned m_deviceArrivalIterator = 0;
    unsigned m_deviceRemovalIterator = 0;
    PWindow* m_platformWindow = nullptr; // one reference for a top-level window
    LMacWindowManager* m_manager = nullptr;
    bool m_panel = false;
    bool m_realWindow = false;
    bool m_scrollHorizontal = false;
    bool m_scrollVertical = false;
    LEmbeddedWindowScrollPart* m_embeddedScrollPart = nullptr;
    bool m_initialised = false;
    bool m_relayoutFlag = true;
    float m_charWidthPixels = 8;
    float m_charHeightPixels = 17;
    float m_charWidthPoints = 8;
    float m_charHeightPoints = 17;
    int m_placement = kLWindowNotPlaced;
    char* m_caption = nullptr; // UTF-8, owned
    bool m_lxaGenerated = false;
    bool m_modal = false;
};

// The document view of the scroll view with the id when it is a T.
template <class T>
T* LMacWindow::ScrollableControlGetImplById(int id) const
{
    auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(GetControlHandle(id));
    return scroll ? dynamic_cast<T*>(scroll->GetDocumentView()) : nullptr;
}
