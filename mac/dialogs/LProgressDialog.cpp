/*
 * Runs long work behind a progress window while a modal session on the main run loop keeps that
 * window responsive. Opening creates the window, attaches it to its owner, begins or joins the
 * session and disables the menus. The work then has to call IsToStop or one of the waits often,
 * because these turn the session and so let Cancel be handled. They share m_stop, which stays set
 * until the next begin. Closing detaches the window, leaves the session, enables the menus and
 * destroys the window.
 */
#include "mac/dialogs/LProgressDialog.h"

#include <cmath>
#include <cstring>

#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LAlertPanel.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/menus/LMainMenu.h"
#include "mac/controls/LTextControls.h"
#include "mac/controls/LValueControls.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PRunLoop.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Sessions registered on a content view, so that a second interface opened
// on the same window joins the running session instead of nesting another.
struct LModalSessionEntry {
    // Key of the entry: the content view of the session's window.
    PView* view;
    PModalSession* session;
    // Interfaces that joined; the session ends when this falls to 0.
    unsigned users;
};
constexpr unsigned kLModalSessionEntries = 32;
// Entries 0 to gModalSessionCount - 1 are in use, without gaps. With all 32 taken, a further
// window gets no session and its work is told to stop.
LModalSessionEntry gModalSessions[kLModalSessionEntries];
unsigned gModalSessionCount = 0;

LModalSessionEntry* LModalSessionFind(PView* view)
{
    for (unsigned i = 0; i < gModalSessionCount; ++i)
        if (gModalSessions[i].view == view)
            return &gModalSessions[i];
    return nullptr;
}

// Closes the gap by moving later entries down: removing entry 1 of 4 moves entries 2 and 3 to 1
// and 2. Entry pointers found earlier must not be used afterwards.
void LModalSessionRemove(LModalSessionEntry* entry)
{
    const unsigned index = unsigned(entry - gModalSessions);
    for (unsigned i = index + 1; i < gModalSessionCount; ++i)
        gModalSessions[i - 1] = gModalSessions[i];
    --gModalSessionCount;
}

int64_t LModalNow()
{
    return PRunLoopGetMain().GetMonotonicMicroseconds();
}

// Milliseconds since start on the loop's clock, saturated to 32 bits.
unsigned LModalElapsed(int64_t start)
{
    // Whole milliseconds, the rest cut off: 1999 microseconds give 1.
    const int64_t elapsed = (LModalNow() - start) / 1000;
    if (elapsed < 0)
        return 0;
    // Capped instead of wrapping, so that a very long wait does not look short again.
    return elapsed > int64_t(0xFFFFFFFEu) ? 0xFFFFFFFEu : unsigned(elapsed);
}

// The source only has to wake the loop; the wait looks at the signal.
void LModalWake(PDescriptorSource*, int, void*) {}

// Rounds halves up for the non-negative sizes used here: 127.5 becomes 128, 10.03 becomes 10.
int LProgressRound(double x)
{
    return int(x + 0.5);
}

// The progress window's mark: a sheet with two staves of lines and a note.
class LProgressIconView : public PView {
public:
    explicit LProgressIconView(PRect frame) : PView(frame) {}
    void DrawRect(PGC* gc, PRect) override
    {
        const PRect b = GetBounds();
        const double w = b.size.width, h = b.size.height;
        PGCSaveGState(gc);
        PGCSetFillColor(gc, 0.98, 0.98, 0.96, 1);
        PGCFillRect(gc, PRectMake(b.origin.x + w * 0.14, b.origin.y + h * 0.06, w * 0.72, h * 0.88));
        PGCSetStrokeColor(gc, 0.35, 0.35, 0.4, 1);
        PGCSetLineWidth(gc, std::fmax(1, w / 64));
        PGCStrokeRect(gc, PRectMake(b.origin.x + w * 0.14, b.origin.y + h * 0.06, w * 0.72, h * 0.88));
        for (int staff = 0; staff < 2; ++staff)
            for (int line = 0; line < 5; ++line) {
                // Lines lie 0.05 of the height apart: the first staff covers 0.20 to 0.40, the
                // second 0.56 to 0.76.
                const double y = b.origin.y + h * (0.2 + staff * 0.36 + line * 0.05);
                PGCBeginPath(gc);
                PGCMoveToPoint(gc, b.origin.x + w * 0.22, y);
                PGCAddLineToPoint(gc, b.origin.x + w * 0.78, y);
                PGCStrokePath(gc);
            }
        PGCSetFillColor(gc, 0.1, 0.1, 0.15, 1);
        PGCFillEllipseInRect(gc, PRectMake(b.origin.x + w * 0.42, b.origin.y + h * 0.62, w * 0.12, h * 0.08));
        PGCRestoreGState(gc);
    }
};

} // namespace

// ---- LMacProcessInterfaceModal

LMacProcessInterfaceModal::~LMacProcessInterfaceModal()
{
    ModalSessionStop();
}

void LMacProcessInterfaceModal::ModalSessionBegin()
{
    // Clears an earlier stop request. Each failure below sets it again and returns before the
    // menus are touched, so the caller's next check ends the work.
    m_stop = false;
    if (!m_sessionWindow || !m_sessionWindow->IsWindowValid()) {
        m_stop = true;
        return;
    }
    if (!m_session) {
        PWindow* window = m_sessionWindow->GetRootView()->GetWindow();
        PView* content = window ? window->GetContentView() : nullptr;
        if (!window || !content) {
            m_stop = true;
            return;
        }
        // A joined session is shared by pointer: two interfaces on one window make users 2, and
        // the first to stop only brings it to 1.
        if (LModalSessionEntry* entry = LModalSessionFind(content)) {
            ++entry->users;
            m_session = entry->session;
        } else {
            if (gModalSessionCount == kLModalSessionEntries)
                m_session = nullptr;
            else
                m_session = PApplication::Get().BeginModalSession(window);
            if (!m_session) {
                m_stop = true;
                return;
            }
            gModalSessions[gModalSessionCount++] = LModalSessionEntry{content, m_session, 1};
        }
        m_sessionView = content;
    }
    // m_menuLevel keeps the disable and enable calls paired, also when begin is called twice.
    if (!m_menuLevel) {
        LMainMenu::DisableMenus();
        m_menuLevel = true;
    }
    RunSessionOnce();
}

void LMacProcessInterfaceModal::ModalSessionStop()
{
    m_stop = true;
    if (m_session) {
        // Looked up afresh, as removals shift the table. A session without an entry is ended
        // directly.
        LModalSessionEntry* entry = LModalSessionFind(m_sessionView);
        // The last interface on the window ends the session.
        if (entry && entry->session == m_session && --entry->users == 0) {
            LModalSessionRemove(entry);
            PApplication::Get().EndModalSession(m_session);
        } else if (!entry) {
            PApplication::Get().EndModalSession(m_session);
        }
        m_session = nullptr;
        m_sessionView = nullptr;
    }
    // Whatever way the run ends, its level goes back exactly once.
    if (m_menuLevel) {
        m_menuLevel = false;
        LMainMenu::EnableMenus();
    }
}

void LMacProcessInterfaceModal::RunSessionOnce()
{
    if (!m_session)
        return;
    if (!m_sessionWindow || !m_sessionWindow->IsWindowValid()) {
        // The window went away under the operation.
        m_stop = true;
        return;
    }
    if (PRunLoopGetMain().RunModalSession(m_session) != PModalResponseContinue)
        m_stop = true;
    // Events handled in that turn may have closed the window, so it is looked at again.
    if (m_sessionWindow && !m_sessionWindow->IsWindowValid())
        m_stop = true;
}

bool LMacProcessInterfaceModal::IsToStop()
{
    // A stop is not taken back here, and the session is no longer turned once it is set.
    if (m_stop)
        return true;
    if (!m_session) {
        // No session to turn: only a window that is gone stops the work.
        if (m_sessionWindow && !m_sessionWindow->IsWindowValid())
            m_stop = true;
        return m_stop;
    }
    RunSessionOnce();
    return m_stop;
}

int LMacProcessInterfaceModal::ProcessWait(unsigned ms)
{
    const int64_t start = LModalNow();
    PRunLoop& loop = PRunLoopGetMain();
    while (!m_stop) {
        RunSessionOnce();
        if (m_stop)
            break;
        const unsigned elapsed = LModalElapsed(start);
        // A wait that runs its full time answers Signaled, not TimedOut: nothing but the time was
        // waited for.
        if (ms != kLProcessWaitForever && elapsed >= ms)
            return LProcessWaitSignaled;
        // The loop takes microseconds, with -1 for no limit: 50 ms with 20 gone leaves 30000.
        const int64_t remaining = ms == kLProcessWaitForever ? -1 : int64_t(ms - elapsed) * 1000;
        // One source handled, or nothing before the limit.
        if (loop.RunOnce(remaining) == 0 && ms != kLProcessWaitForever)
            return LProcessWaitSignaled;
    }
    return LProcessWaitStopRequested;
}

// Each valid descriptor gets a source whose only job is to wake RunOnce; whether the wait is over
// is read from the signal or group itself. Stop is checked before the signal, and the signal
// before the limit, so a wait of 0 ms still turns the session and tests once.
int LMacProcessInterfaceModal::WaitOnDescriptors(const int* descriptors, unsigned count,
                                                 const LSignalObjectGroup* group, LSignalObjectRef single,
                                                 unsigned ms)
{
    PRunLoop& loop = PRunLoopGetMain();
    PDescriptorSource* sources[LSignalObjectGroup::kCapacity] = {};
    for (unsigned i = 0; i < count && i < LSignalObjectGroup::kCapacity; ++i)
        if (descriptors[i] >= 0)
            sources[i] = loop.AddDescriptorSource(descriptors[i], &LModalWake, nullptr);
    auto isSet = [&] { return group ? group->IsSignaled() : single.IsSignaled(); };

    const int64_t start = LModalNow();
    int result = LProcessWaitTimedOut;
    for (;;) {
        if (m_stop) {
            result = LProcessWaitStopRequested;
            break;
        }
        RunSessionOnce();
        if (isSet()) {
            result = LProcessWaitSignaled;
            break;
        }
        const unsigned elapsed = LModalElapsed(start);
        if (ms != kLProcessWaitForever && elapsed >= ms)
            break;
        const int64_t remaining = ms == kLProcessWaitForever ? -1 : int64_t(ms - elapsed) * 1000;
        const uint64_t handled = loop.RunOnce(remaining);
        if (isSet()) {
            result = LProcessWaitSignaled;
            break;
        }
        if (handled == 0 && ms != kLProcessWaitForever)
            break;
    }
    // Each way out of the loop comes through here, so no source outlives the wait.
    for (unsigned i = 0; i < count && i < LSignalObjectGroup::kCapacity; ++i)
        if (sources[i]) {
            sources[i]->Invalidate();
            sources[i]->Release();
        }
    return result;
}

int LMacProcessInterfaceModal::ProcessWaitSignal(LSignalObjectRef signal, unsigned ms)
{
    const int descriptor = signal.GetDescriptor();
    return WaitOnDescriptors(&descriptor, 1, nullptr, signal, ms);
}

int LMacProcessInterfaceModal::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    int descriptors[LSignalObjectGroup::kCapacity];
    const unsigned count = group.GetCount();
    for (unsigned i = 0; i < count; ++i)
        descriptors[i] = group.Get(i).GetDescriptor();
    // An empty group is never set: the wait runs to its limit.
    return WaitOnDescriptors(descriptors, count, &group, LSignalObjectRef(), ms);
}

// ---- LProgressDialog

LProgressDialog::LProgressDialog(const char* title) : m_title(title ? title : "")
{
    // The dialog is its own session window: once this window is no longer valid, the work is told
    // to stop.
    SetSessionWindow(this);
}

LProgressDialog::~LProgressDialog()
{
    // The dialog part goes first; the session and the menu level with the
    // interface part.
    if (m_owner && m_platformWindow)
        if (PWindow* ownerWindow = m_owner->GetCocoaWindow())
            if (m_platformWindow->GetParentWindow() == ownerWindow)
                ownerWindow->RemoveChildWindow(m_platformWindow);
    // The base destructor calls this again; by then there is no session or menu level left to give
    // back.
    ModalSessionStop();
    if (m_rootView)
        DestroyCommon();
}

// Works in cells of 8 x 17 pixels times the scale. At scale 1 the window is 440 x 128; the text
// starts at 10 + 64 + 16 = 90 and is 334 wide, so it ends 16 short of the right edge, and the bar
// starts at 16 + 42 + 10 = 68. A third line adds a gap and a line, 10 + 21, for a height of 159.
LProgressDialog::Geometry LProgressDialog::ComputeGeometry(double scale, bool thirdLine)
{
    // Written as a negation so that NaN, like 0, falls back to 1.
    if (!(scale > 0))
        scale = 1;
    const double cw = 8 * scale, ch = 17 * scale;
    Geometry g;
    g.width = LProgressRound(55 * cw);
    g.height = LProgressRound(7.5 * ch) + (thirdLine ? LProgressRound(0.59 * ch) + LProgressRound(1.23 * ch) : 0);
    g.margin = LProgressRound(2 * cw);
    g.icon = int(64 * scale);
    g.lineHeight = LProgressRound(1.23 * ch);
    g.top = LProgressRound(0.94 * ch);
    g.gap = LProgressRound(0.59 * ch);
    g.textX = LProgressRound(1.25 * cw) + g.icon + g.margin;
    g.textWidth = g.width - LProgressRound(1.25 * cw) - g.icon - 2 * g.margin;
    g.barY = g.top + 2 * g.lineHeight + g.gap;
    g.barHeight = LProgressRound(0.35 * ch);
    return g;
}

bool LProgressDialog::_Open(PView* parent, bool thirdLine)
{
    m_thirdLine = thirdLine;
    m_parentView = parent;
    m_owner = nullptr;
    // Without a parent, the content view of the window that is modal now stands in for it.
    if (!m_parentView)
        if (PWindow* modal = PApplication::Get().GetModalWindow())
            m_parentView = modal->GetContentView();
    if (m_parentView) {
        m_owner = LAlertParentWindow(m_parentView);
        // An owner in the middle of laying out its controls gets nothing.
        if (m_owner && !m_owner->GetRelayoutFlag()) {
            m_owner = nullptr;
            return false;
        }
    }
    return CreateProgressDialog();
}

bool LProgressDialog::CreateProgressDialog()
{
    double scale = 0;
    if (m_owner)
        scale = m_owner->GetBackingScaleFactor();
    if (!(scale > 0))
        scale = PBackendGetMainScreenScale(PBackendGetCurrent());
    const Geometry g = ComputeGeometry(scale, m_thirdLine);

    CreateCocoaWindow(g.width, g.height, PWindowStyleTitled, false, m_owner ? m_owner->GetRootView() : nullptr);
    if (!m_rootView)
        return false;
    m_rootView->SetOpaque(true);
    SetCaption(m_title);

    auto* icon = new LProgressIconView(PRect{});
    icon->SetTag(kLProgressIconId);
    m_rootView->AddSubview(icon);
    // Gives up the reference from new; from here on the icon is reached through its id.
    icon->Release();
    MoveControlPixels(kLProgressIconId, g.margin, g.top, g.icon, g.icon);

    LStaticFlags flags;
    flags.nTruncation = 2;
    AddStatic(kLProgressStatusLine0Id, "", flags);
    MoveControlPixels(kLProgressStatusLine0Id, g.textX, g.top, g.textWidth, g.lineHeight);
    AddStatic(kLProgressStatusLine1Id, "", flags);
    MoveControlPixels(kLProgressStatusLine1Id, g.textX, g.top + g.lineHeight, g.textWidth, g.lineHeight);
    AddProgressBar(kLProgressBarId);
    MoveControlPixels(kLProgressBarId, g.textX, g.barY, g.textWidth, g.barHeight);
    if (m_thirdLine) {
        AddStatic(kLProgressThirdLineId, "", flags);
        MoveControlPixels(kLProgressThirdLineId, g.textX, g.barY + g.barHeight + g.gap, g.textWidth, g.lineHeight);
    }

    AddButton(kLProgressCancelId, "Cancel");
    _SetButtonStyleCancel(kLProgressCancelId);
    // The button row keeps a button's own width: give it its title's.
    if (auto* cancel = dynamic_cast<LCocoaButtonImpl*>(GetControlHandle(kLProgressCancelId)))
        MoveControlPixels(kLProgressCancelId, 0, 0, int(std::ceil(cancel->GetIntrinsicContentSize().width * scale)),
                          g.lineHeight);
    LayoutOkCancelHelp(0, 0, g.width, g.height);

    // Short enough to stay clear of Cancel on the same row.
    static const char kAttribution[] = "Duveziz Ostrel";
    AddStatic(kLProgressAttributionId, kAttribution);
    PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize());
    // Measured in points, then turned into pixels with 4 points to spare: 80 points at scale 2
    // give 168.
    const double measured = PTextMeasureLine(font, kAttribution, sizeof kAttribution - 1).width;
    PFontRelease(font);
    MoveControlPixels(kLProgressAttributionId, g.textX, g.height - g.top - g.lineHeight,
                      int(std::ceil((measured + 4) * scale)), g.lineHeight);

    if (m_platformWindow)
        m_platformWindow->SetLevel(PWindowLevelModalPanel);
    SetParent(m_owner);
    if (m_manager)
        m_manager->SetCloseWindowByEsc(true);
    InitCommon(m_owner ? kLCocoaDialogCenterParent : kLCocoaDialogCenterScreen, true);
    return m_rootView != nullptr;
}

void LProgressDialog::OpenModalWindow()
{
    // Without a ready owner the window stands alone; the session begins either way.
    if (m_owner && m_owner->IsReadyToCallLayoutControls() && m_platformWindow) {
        if (!m_owner->IsWindowEnabled() || !m_owner->IsWindowVisible())
            m_owner->ShowWindow(true);
        if (PWindow* ownerWindow = m_owner->GetCocoaWindow())
            if (ownerWindow != m_platformWindow)
                ownerWindow->AddChildWindow(m_platformWindow);
    }
    ModalSessionBegin();
}

void LProgressDialog::CloseModalWindow()
{
    if (m_owner && m_platformWindow)
        if (PWindow* ownerWindow = m_owner->GetCocoaWindow())
            if (m_platformWindow->GetParentWindow() == ownerWindow)
                ownerWindow->RemoveChildWindow(m_platformWindow);
    // Also when the window is gone already: the session and the menu level
    // must not outlive the run.
    ModalSessionStop();
    if (m_rootView)
        DestroyCommon();
    m_stop = true;
}

bool LProgressDialog::Open(PView* parent)
{
    if (!_Open(parent, false))
        return false;
    OpenModalWindow();
    // The answer is MainFunction's own: Cancel only sets the stop flag, which the work has to look
    // at.
    const bool answer = MainFunction();
    CloseModalWindow();
    return answer;
}

// For work driven by the caller: window and session stay until DirectClose or the destructor.
bool LProgressDialog::DirectOpen(PView* parent)
{
    if (!_Open(parent, false))
        return false;
    OpenModalWindow();
    return true;
}

void LProgressDialog::DirectClose(PView*)
{
    CloseModalWindow();
    m_owner = nullptr;
}

// Only asks the work to stop: the window stays, with Cancel disabled, until CloseModalWindow runs.
void LProgressDialog::Close()
{
    if (PView* cancel = GetControlHandle(kLProgressCancelId)) {
        EnableControl(cancel, false);
        cancel->SetNeedsDisplay(true);
    }
    m_stop = true;
}

void LProgressDialog::Close(int)
{
    Close();
}

void LProgressDialog::SetStatus(const char* text, int line)
{
    if (line < 0 || line > 1)
        return;
    // Relies on the two line ids being consecutive; the third line has an id of its own and is not
    // reached from here.
    const int id = kLProgressStatusLine0Id + line;
    SetText(id, text ? text : "");
    EnableControl(id, true);
}

void LProgressDialog::SetProgress(double fraction)
{
    // NaN fails the comparison and becomes 0, like a negative value; 1.2 becomes 1 below.
    if (!(fraction >= 0))
        fraction = 0;
    if (fraction > 1)
        fraction = 1;
    PBSetProgress(kLProgressBarId, fraction);
}

void LProgressDialog::SetProgressIndeterminateOn()
{
    PBSetProgressIndeterminateOn(kLProgressBarId);
}

void LProgressDialog::SetProgressIndeterminateOff()
{
    PBSetProgressIndeterminateOff(kLProgressBarId);
}

void LProgressDialog::SetError(const char* text)
{
    LAlert alert(m_rootView, text, m_title);
    alert.SetButtonText(0, "Continue");
    alert.SetStyle(kLAlertStyleCritical);
    // The alert's answer is dropped, so reporting an error does not stop the work by itself.
    alert._Run();
}

// ---- LProcessDialogRunInterface

LProcessDialogRunInterface::LProcessDialogRunInterface(const char* title, PView* parent)
    : LProgressDialog(title), m_view(parent)
{
    // A window that was refused or could not be made shows only as m_open being false.
    m_open = DirectOpen(parent);
}

LProcessDialogRunInterface::~LProcessDialogRunInterface()
{
    // After an earlier Close the owner is null and the session already given back, so neither is
    // released twice.
    DirectClose(m_view);
}

void LProcessDialogRunInterface::Close()
{
    // Unlike the base's Close, which leaves the window up until the work returns, this takes the
    // window and the session down at once.
    CloseModalWindow();
    m_owner = nullptr;
}
