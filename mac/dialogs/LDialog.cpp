#include "mac/dialogs/LDialog.h"

#include <cmath>

#include "mac/dialogs/LAlert.h"
#include "mac/windows/LAssociatedKeys.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/menus/LMainMenu.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr unsigned long kLDialogStyleTitledClosable = PWindowStyleTitled | PWindowStyleClosable;

// The scale of the window's root view, of the main screen before it exists.
float LDialogScale(PView* root)
{
    return float(LMacWindow::GetBackingScaleFactor(root));
}

PView* LDialogControl(PView* root, int id)
{
    return root ? root->FindViewWithTag(id) : nullptr;
}

// Places a control of the root view in pixels.
void LDialogMoveControlPixels(PView* root, int id, int x, int y, int w, int h)
{
    PView* control = LDialogControl(root, id);
    if (!control || control == root)
        return;
    const double s = LMacWindow::GetBackingScaleFactor(root);
    control->SetFrame(PRectMake(x / s, y / s, w / s, h / s));
}

// A button's width in pixels as it stands; the controls fit themselves to
// their titles.
int LDialogControlWidthPixels(PView* root, int id)
{
    PView* control = LDialogControl(root, id);
    if (!control)
        return 0;
    return int(control->GetFrame().size.width * LMacWindow::GetBackingScaleFactor(root) + 0.5);
}

void LDialogLayoutButtonRow(LMacWindow& window, int specialId, bool special, int x, int y, int w, int h)
{
    PView* root = window.GetRootView();
    if (!root)
        return;
    const float cw = window.GetCharWidthPixels(), ch = window.GetCharHeightPixels();
    const float s = LDialogScale(root);
    const int buttonHeight = LPaintRoundSize(1.23f * ch);
    const int rowTop = y + h - LPaintRoundSize(0.94f * ch) - buttonHeight;
    const int m = LPaintRoundSize(2 * cw);
    const int gap = LPaintRoundSize(1.25f * cw);

    if (LDialogControl(root, kLDialogSeparatorId))
        LDialogMoveControlPixels(root, kLDialogSeparatorId, m, rowTop - LPaintRoundSize(ch), w - 2 * m,
                                 special ? LPaintRoundSize(ch) : LPaintRoundSize(2 * s));
    if (LDialogControl(root, kLDialogHelpId)) {
        const int hx = special ? x + m : (x + m > m ? x + m : m);
        LDialogMoveControlPixels(root, kLDialogHelpId, hx, rowTop, buttonHeight, buttonHeight);
    }
    int right = w - m;
    const int minimum = int(96 * s);
    if (LDialogControl(root, kLDialogOkId)) {
        int bw = LDialogControlWidthPixels(root, kLDialogOkId);
        bw = bw > minimum ? bw : minimum;
        right -= bw;
        LDialogMoveControlPixels(root, kLDialogOkId, right, rowTop, bw, buttonHeight);
        right -= gap;
    }
    if (LDialogControl(root, kLDialogCancelId)) {
        int bw = LDialogControlWidthPixels(root, kLDialogCancelId);
        bw = bw > minimum ? bw : minimum;
        right -= bw;
        LDialogMoveControlPixels(root, kLDialogCancelId, right, rowTop, bw, buttonHeight);
        if (special)
            right -= gap;
    }
    if (special && LDialogControl(root, specialId)) {
        const int bw = LDialogControlWidthPixels(root, specialId);
        right -= bw;
        LDialogMoveControlPixels(root, specialId, right, rowTop, bw, buttonHeight);
    }
}

} // namespace

LWindow* LDialogParentOfView(PView* view)
{
    return view ? LMacWindow::GetThisProperty(view) : nullptr;
}

// ---- LDialog

LDialog::LDialog() : m_rootTable(this, 1) {}

LDialog::~LDialog()
{
    if (m_modeless && IsWindowValid())
        DestroyCommon();
}

int LDialog::RoundCharHeight(float factor) const
{
    return LPaintRoundSize(factor * m_charHeightPixels);
}

int LDialog::RoundCharWidth(float factor) const
{
    return LPaintRoundSize(factor * m_charWidthPixels);
}

void LDialog::GrowToLayoutMinimum()
{
    m_rootTable.Measure();
    int w = 0, h = 0;
    GetClientSize(w, h);
    const int minWidth = m_rootTable.attributes.minWidth;
    m_rootTable.MeasureMinHeightForWidth(w > minWidth ? w : minWidth);
    const int minHeight = m_rootTable.attributes.minHeight;
    if (minWidth > w || minHeight > h)
        SizeDialogPixels(minWidth > w ? minWidth : w, minHeight > h ? minHeight : h);
}

bool LDialog::Run(LWindow* parent, LCocoaDialogCenterMode mode)
{
    const bool result = RunModal(parent, mode);
    DeleteLayoutRows();
    return result;
}

void LDialog::DeleteLayoutRows()
{
    m_rootTable.Clear();
}

void LDialog::LayoutControls(int x, int y, int w, int h)
{
    if (m_rootTable.HasRows())
        m_rootTable.Layout(*this, x, y, w, h);
}

int LDialog::GetBottomLayoutInset()
{
    return RoundCharHeight(0.94f) + RoundCharHeight(1.23f);
}

bool LDialog::Open(PView* parentView, const LDialogGenData& gen)
{
    CreateFromLXA(gen);
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

bool LDialog::OpenBlankNonResizable(PView* parentView, float width, float height)
{
    CreateCocoaWindow(int(width * m_charWidthPixels + 0.5f), int(height * m_charHeightPixels + 0.5f),
                      kLDialogStyleTitledClosable, m_modeless, nullptr);
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

bool LDialog::OpenBlankNonResizable(PView* parentView, int width, int height)
{
    const float s = LDialogScale(m_rootView);
    CreateCocoaWindow(int(s * 2 * width), int(s * 2 * height), kLDialogStyleTitledClosable, m_modeless, nullptr);
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

bool LDialog::OpenBlankBorderless(PView* parentView, int width, int height)
{
    const float s = LDialogScale(m_rootView);
    CreateCocoaWindow(int(s * 2 * width), int(s * 2 * height), PWindowStyleBorderless, m_modeless, parentView);
    return Run(LDialogParentOfView(parentView), kLCocoaDialogCenterScreen);
}

bool LDialog::CreateFromLXA(const LDialogGenData& gen)
{
    m_lxaGenerated = true;
    if (IsWindowValid()) {
        CenterToParent();
        ShowWindow(true);
        return true;
    }
    int mw = 0, mh = 0;
    if (m_rootTable.HasRows()) {
        // The widest form decides the window's size.
        m_rootTable.Measure();
        m_rootTable.MeasureMinHeightForWidth(m_rootTable.attributes.minWidth);
        mw = m_rootTable.attributes.minWidth;
        mh = m_rootTable.attributes.minHeight;
    }
    const float s = LDialogScale(m_rootView);
    const int gw = int(gen.GetWidth() * s), gh = int(gen.GetHeight() * s);
    const int width = mw > gw ? mw : gw;
    const int needed = mh + GetBottomLayoutInset();
    const int height = needed > gh ? needed : gh;
    CreateCocoaWindow(width, height, kLDialogStyleTitledClosable, m_modeless, nullptr);
    SetWindowCloseButton(gen.IsWindowCloseButton());
    gen.CreateControlsDialog(*this);
    SetCaption(gen.GetCaption());
    LayoutOkCancelHelp(0, 0, width, height);
    return true;
}

// ---- Runs

bool LMacWindow::RunModal(LWindow* parent, LCocoaDialogCenterMode mode)
{
    SetParent(parent);
    if (m_platformWindow)
        m_platformWindow->SetLevel(PWindowLevelModalPanel);
    InitCommon(mode, true);
    PWindow* parentWindow = parent ? parent->GetCocoaWindow() : nullptr;
    if (parent) {
        if (!parent->IsWindowEnabled() || !parent->IsWindowVisible())
            parent->ShowWindow(true);
        if (parentWindow && m_platformWindow && parentWindow != m_platformWindow)
            parentWindow->AddChildWindow(m_platformWindow);
    }
    if (m_manager)
        m_manager->SetCloseWindowByEsc(true);
    bool result = false;
    // A Close during the initialisation has already destroyed the window.
    if (!m_closing && m_rootView && m_platformWindow) {
        m_modal = true;
        LMainMenu::DisableMenus();
        PRef<PWindow> hold;
        hold.Set(m_platformWindow);
        const int code = PApplication::Get().RunModalForWindow(m_platformWindow);
        LMainMenu::EnableMenus();
        m_modal = false;
        result = code == kCmOk;
    }
    if (parentWindow && m_platformWindow && m_platformWindow->GetParentWindow() == parentWindow)
        parentWindow->RemoveChildWindow(m_platformWindow);
    DestroyCommon();
    return result;
}

bool LMacWindow::RunFloating(LWindow* parent, LCocoaDialogCenterMode mode, bool show)
{
    SetParent(parent);
    if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(m_platformWindow))
        panel->SetFloatingPanel(true);
    InitCommon(mode, show);
    if (parent && m_platformWindow)
        if (PWindow* parentWindow = parent->GetCocoaWindow())
            if (parentWindow != m_platformWindow)
                parentWindow->AddChildWindow(m_platformWindow);
    // The title bar's buttons go; the style keeps its bits, which say what
    // the window can do.
    if (m_platformWindow) {
        m_platformWindow->SetMiniaturizeButtonHidden(true);
        m_platformWindow->SetZoomButtonEnabled(false);
    }
    if (m_manager)
        m_manager->SetCloseWindowByEsc(true);
    return !m_closing && m_rootView;
}

// ---- The button row

void LMacWindow::LayoutOkCancelHelp(int x, int y, int w, int h)
{
    LDialogLayoutButtonRow(*this, 0, false, x, y, w, h);
}

void LMacWindow::LayoutOkCancelHelpSpecial(int specialId, int x, int y, int w, int h)
{
    LDialogLayoutButtonRow(*this, specialId, true, x, y, w, h);
}

// ---- Sizes

void LMacWindow::SizeDialogPixels(int w, int h)
{
    if (IsEmbedded()) {
        if (auto* embedded = dynamic_cast<LEmbeddedWindow*>(this)) {
            embedded->SetContentSize(w, h);
            return;
        }
    }
    SizeDialogPixelsMac(w, h, false);
}

void LMacWindow::SizeDialogPixelsMac(int w, int h, bool animate)
{
    PWindow* window = m_platformWindow;
    if (!window)
        return;
    if (m_manager && m_manager->IsWindowInFullScreen())
        window->ToggleFullScreen();
    const int t = GetTitleBarHeightPixels(m_rootView);
    const PRect pixels = ConvertScreenRectPointsToPixels(window->GetFrame(), GetScreen(window));
    const double ox = std::trunc(pixels.origin.x), oy = std::trunc(pixels.origin.y);
    const PRect wanted = PRectMake(ox, oy, w ? w : 1, (h ? h : 1) + t);
    const PRect frame = ConvertScreenRectPixelsToPoints(wanted, nullptr);
    if (m_manager && m_manager->IsWindowTogglingFullScreen()) {
        m_manager->SetWindowFrameOnExitingFullScreen(frame);
        return;
    }
    (void)animate; // the platform sets frames at once
    window->SetFrame(frame, true);
    window->SetFrameOrigin(frame.origin);
}

void LMacWindow::MinimumSizeSet(int w, int h)
{
    if (!m_platformWindow)
        return;
    const double s = GetBackingScaleFactor();
    m_platformWindow->SetMinSize(PSizeMake(w / s, h / s));
}

bool LMacWindow::CreateResizableModelessWindow(int w, int h, PView* parentView)
{
    CreateCocoaWindow(w, h, PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable, true, parentView);
    return true;
}

// ---- Message boxes

void LMacWindow::PopupBoxError(const char* text) const
{
    PopupBoxError(text, "Duveziz");
}

void LMacWindow::PopupBoxError(const char* text, const char* caption) const
{
    LAlert alert(m_rootView, text, caption);
    alert.SetKind(kLAlertError);
    alert.Run();
}

void LMacWindow::PopupBoxInfo(const char* text, const char* caption) const
{
    LAlert alert(m_rootView, text, caption);
    alert.SetKind(kLAlertInformation);
    alert.Run();
}
