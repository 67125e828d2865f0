/*
 * Runs the frame of a floating tool window: it answers the shared help and web commands, turns
 * sizes in character cells into pixels, lays out the bars and keeps the placement between
 * sessions. OpenModeless creates the window first, then takes the name, installs the key handler
 * and size limits, restores the placement and runs the window last. The two-argument
 * LayoutControls gets the rectangle the bars leave from _LayoutBase and passes it to the
 * four-argument overload. The name links opening and closing, since FrameWindowDestroySteps stores
 * the placement under the name it was restored from.
 */
#include "library/widgets/LFrameWindow.h"

#include <cstdio>

#include "library/core/LBugReport.h"
#include "library/core/LEncoders.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAboutBox.h"
#include "mac/windows/LMonitorInfo.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/services/LProblemReport.h"
#include "mac/services/LWebSites.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr unsigned long kLFrameAddressBytes = 8194;
const char kLFrameProductName[] = "Duveziz";

int LFrameAtMost(int value, int limit)
{
    return value < limit ? value : limit;
}

// Encodes the text for use inside a web address. The encoder writes through an appender into out,
// and Finish ends the writing before the caller reads out.
void LFrameEncode(LStringLongTemplate<char>& out, const char* text)
{
    LStringLongTemplateAppender<char> writer(out);
    LURIEncodeToWriterDirect(writer, text);
    writer.Finish();
}

// A page of the maker's site by path.
void LFrameOpenMakerPath(const char* path)
{
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    char address[260];
    const char* const parts[] = {site, path};
    LWebSiteJoin(address, parts, 2);
    LWebSiteOpen(address);
}

} // namespace

LFrameWindow::LFrameWindow() = default;

// A window that went through FrameWindowDestroySteps has already had its key handler destroyed, so
// DestroyKeyHandler must tolerate a second call.
LFrameWindow::~LFrameWindow()
{
    m_infoBar.DestroyPaintControl();
    StatusBarDestroy();
    DestroyKeyHandler();
}

void LFrameWindow::Close(int result)
{
    LDialog::Close(result);
}

void LFrameWindow::Command(int id, int data)
{
    switch (id) {
    case kLFrameCmClose:
        // Closing takes the route of the dialog's cancel command, posted instead of handled inside
        // this call.
        PostCommand(kCmCancel);
        return;
    case kLFrameCmHomePage:
        LFrameOpenMakerPath("/notation/index.html");
        return;
    case kLFrameCmSupportPage:
        LFrameOpenMakerPath("/notation/support.html");
        return;
    case kLFrameCmSuggestions: {
        char site[260];
        LWebSiteGetAddress(kLWebSiteMaker, site);
        LStringLongTemplate<char> version;
        // The version is encoded because its text may hold characters that would break the query.
        // MAC follows it directly, so 1.2 is sent as version=1.2MAC.
        LFrameEncode(version, LProgramGetVersionText());
        char address[kLFrameAddressBytes];
        std::snprintf(address, sizeof address, "%s/suggestions/index.html?software=%s&version=%sMAC", site,
                      kLFrameProductName, version.GetString());
        LWebSiteOpen(address);
        return;
    }
    case kLFrameCmBugReport: {
        // The page is told the program and its version only: the
        // installation id and the machine's data stay here unless the user
        // copies them into the report.
        char address[260];
        LBugReportPageAddress(address);
        if (address[0])
            LWebSiteOpen(address);
        return;
    }
    case kLFrameCmMakerPage:
        LOpenReriruWebPage("index");
        return;
    case kLFrameCmUserForum: {
        char forum[260];
        LWebSiteGetAddress(kLWebSiteUserForum, forum);
        LWebSiteOpen(forum);
        return;
    }
    case kLFrameCmAbout:
        CmHelpAbout();
        return;
    default:
        LDialog::Command(id, data);
        return;
    }
}

void LFrameWindow::CmHelpAbout()
{
    LAboutBox box;
    box.Open(m_rootView);
}

void LFrameWindow::WindowSizeSettingsStore(const char* name)
{
    if (!m_rootView || !name)
        return;
    // A window without the resizable style is stored as not maximized, whatever IsZoomed reports.
    const bool maximized = m_platformWindow && (m_platformWindow->GetStyleMask() & PWindowStyleResizable) &&
                           m_platformWindow->IsZoomed();
    LUserSettingSetString(name, "Maximized", maximized ? "1" : "0");
    int x = 0, y = 0, w = 0, h = 0;
    GetWindowPosition(x, y);
    GetWindowSize(w, h);
    // The longest 32-bit value, -2147483648, needs 11 characters and the ending zero, so 16 bytes
    // hold any of the four numbers.
    char text[16];
    std::snprintf(text, sizeof text, "%d", x);
    LUserSettingSetString(name, "X", text);
    std::snprintf(text, sizeof text, "%d", y);
    LUserSettingSetString(name, "Y", text);
    std::snprintf(text, sizeof text, "%d", w);
    LUserSettingSetString(name, "Width", text);
    std::snprintf(text, sizeof text, "%d", h);
    LUserSettingSetString(name, "Height", text);
}

void LFrameWindow::SetToolBar(LWindow& window, const LToolBar::ToolBarItem* items, int count,
                              const LKeyToCommandMap* keys, int keyCount)
{
    PWindow* platform = window.GetCocoaWindow();
    const PRect frame = platform ? platform->GetFrame() : PRect{};
    SetToolBarWithHelp(window, items, count, keys, keyCount);
    // The band must not change the window's size.
    if (platform)
        platform->SetFrame(frame, false);
}

void LFrameWindow::_LayoutBase(int& x, int& y, int& width, int& height)
{
    x = 0;
    y = LToolBar::GetToolBarHeight(m_rootView);
    StatusBarLayout(m_rootView, width, height);
    // The info bar takes its strip from the bottom of the height left by the status bar. With a
    // cell height of 16 it is 38 pixels tall, so a height of 400 puts it at 362 and 362 is handed
    // on.
    if (m_infoBar.IsShown()) {
        const int bar = LPaintRoundSize(2.375f * m_charHeightPixels);
        MoveControlPixels(kLInfoBarId, x, height - bar, width, bar);
        height -= bar;
    }
}

bool LFrameWindow::LayoutControls(int width, int height)
{
    int x = 0, y = 0;
    _LayoutBase(x, y, width, height);
    LayoutControls(x, y, width, height);
    return true;
}

void LFrameWindow::LayoutControls(int x, int y, int width, int height)
{
    if (m_rootTable.HasRows())
        m_rootTable.Layout(*this, x, y, width, height);
}

void LFrameWindow::OpenModeless(PView* parentView, const char* name, int width, int height, int minWidth,
                                int minHeight)
{
    // A call for an open window ignores the name and sizes passed with it.
    if (IsWindowValid()) {
        ShowWindow(true);
        return;
    }
    LRectangle monitor;
    LMonitorInfo::GetMonitorRect(parentView, monitor);
    const int mw = monitor.right - monitor.left, mh = monitor.bottom - monitor.top;
    const float cx = m_charWidthPixels, cy = m_charHeightPixels;
    // Cells become pixels, cut to the monitor: 80 cells of 7 pixels give 560, or 500 on a monitor
    // 500 wide.
    const int w = LFrameAtMost(LPaintRoundSize(float(width) * cx), mw);
    const int h = LFrameAtMost(LPaintRoundSize(float(height + 10) * cy), mh);
    if (!CreateResizableModelessWindow(w, h, parentView) || !m_rootView)
        return;
    // Only the pointer is kept, and it is read again when the window is destroyed, so the caller's
    // string must live at least that long.
    m_name = name ? name : "";
    SetToolBarName(m_name);
    InitKeyHandler(*this);
    const int minW = LFrameAtMost(LPaintRoundSize(float(minWidth) * cx), mw);
    const int minH = LFrameAtMost(LPaintRoundSize(float(minHeight + 10) * cy), mh);
    m_owner = GetThisProperty(m_rootView);
    if (m_owner) {
        ResizableHandlerSet(this);
        m_minWidth = minW;
        m_minHeight = minH;
        MinimumSizeSet(minW, minH);
    }
    WindowSizeSettingsRestore(m_name, w, h, minW, minH, false);
    RunFloating(LDialogParentOfView(parentView), kLCocoaDialogCenterNone, true);
}

void LFrameWindow::FrameWindowDestroySteps()
{
    // The resize handler goes first, so tearing down the rest cannot call back into this window.
    // The placement must be stored while m_rootView still exists, because WindowSizeSettingsStore
    // does nothing without it.
    ResizableHandlerSet(nullptr);
    m_owner = nullptr;
    WindowSizeSettingsStore(m_name);
    m_infoBar.DestroyToolTip();
    DestroyKeyHandler();
}
