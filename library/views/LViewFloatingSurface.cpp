/*
 * Gives a drawn surface a host window of its own, either a modal dialog or a borderless child
 * window such as a drop-down list. Opening creates the host, whose InitDialog ties the surface to
 * a paint control and whose DestroyDialog unties it again. The modeless surface holds the mouse
 * while it is open, so that a click outside reaches it and closes it. Its host pointer is also its
 * open state, and it is cleared before the window closes so that a nested close does nothing.
 */
#include "library/views/LViewFloatingSurface.h"

#include "library/views/LViewControl.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr LGuiColor kLViewFloatingBackground = LViewColour8(255, 255, 255);

// Attaches the surface to the window's paint control and starts its tree.
template <class S>
void LViewFloatingAttach(LMacWindow& window, S& surface, int id)
{
    window.AddViewSurface(id, LPaintControlFlags{});
    // A surface reopened after its slot was freed gets a live handle again.
    if (surface.handleTable->Lookup(surface.handle) != &surface)
        surface.handleTable->Register(surface);
    // The window, the control id and the paint adapter are set before ViewInit, so views created
    // there can already reach them.
    surface.hostWindow = &window;
    surface.controlId = id;
    surface.GetPaintAdapter().Init(window, id);
    surface.ViewInit();
    // The message needs an address, hence the local copy. Sent after ViewInit, the white replaces
    // a background chosen there.
    LGuiColor white = kLViewFloatingBackground;
    surface.Message(kLViewMsgSetBackgroundColour, uint64_t(&white), sizeof white);
}

template <class S>
void LViewFloatingDetach(S& surface)
{
    surface.ViewDestroy();
    // The slot is freed only while the handle still leads to this surface; otherwise it could free
    // the entry of another view that has taken the slot since.
    if (!surface.handle.IsNull() && surface.handleTable->Lookup(surface.handle) == &surface)
        surface.handleTable->Unregister(surface.handle);
    surface.hostWindow = nullptr;
}

} // namespace

// --- Modal ---

template <class T>
LViewFloatingSurfaceTemplate<T>::~LViewFloatingSurfaceTemplate()
{
    delete host;
    host = nullptr;
}

template <class T>
void LViewFloatingSurfaceTemplate<T>::ViewFloatingOpen(PView* parentView, float width, float height)
{
    // The host of an earlier run stays allocated after its dialog has closed and goes only here or
    // in the destructor. A non-null host therefore does not mean that the dialog is open.
    delete host;
    host = new LViewFloatingAdapterTemplate<T>(*this);
    host->OpenBlankNonResizable(parentView, width, height);
}

template <class T>
void LViewFloatingAdapterTemplate<T>::InitDialog()
{
    CenterToParent();
    LViewFloatingAttach(*this, m_surface, kControlId);
    LayoutControls(0, 0);
}

template <class T>
void LViewFloatingAdapterTemplate<T>::DestroyDialog()
{
    LViewFloatingDetach(m_surface);
}

template <class T>
bool LViewFloatingAdapterTemplate<T>::EvChar(const char* text)
{
    // One call can bring several characters, and each becomes an event of its own. A zero
    // character ends the loop.
    while (const char32_t c = LViewTakeTypedChar(text))
        m_surface.EventHandler(LViewEvent(kLViewEventChar, LKey(unsigned(c), false).GetValue(), 0));
    return true;
}

// Ignores its arguments and asks for the client size, which is why InitDialog can pass zeros.
template <class T>
void LViewFloatingAdapterTemplate<T>::LayoutControls(int, int)
{
    int w = 0, h = 0;
    GetClientSize(w, h);
    MoveControlPixels(kControlId, 0, 0, w, h);
}

// --- Modeless ---

template <class T>
LViewFloatingSurfaceModelessTemplate<T>::~LViewFloatingSurfaceModelessTemplate()
{
    ViewFloatingDestroy();
}

template <class T>
void LViewFloatingSurfaceModelessTemplate<T>::ViewFloatingInitNoCapture(Handle ownerHandle, Box area)
{
    // The old window is closed before owner changes, because closing looks up the previous owner
    // to delete it.
    if (host)
        ViewFloatingDestroy();
    owner = ownerHandle;
    View* ownerView = this->handleTable->Lookup(owner);
    // A missing window, or one of another class, gives null. The method then leaves host null, so
    // IsOpen answers false.
    this->hostWindow = dynamic_cast<LMacWindow*>(ownerView->GetWindowPtr());
    if (!this->hostWindow)
        return;
    const Box screen = ownerView->ScreenRectGet();
    // Moves the area from the owner's corner to the screen. An owner at 200, 100 and an area at 0,
    // 20 of size 150 x 80 give the box 200, 120, 350, 200.
    const Box at{screen.left + area.left, screen.top + area.top, screen.left + area.left + area.GetWidth(),
                 screen.top + area.top + area.GetHeight()};
    PView* view = this->hostWindow->GetRootView();
    // Stored before Open, since a close request during opening would do nothing while host is
    // null.
    host = new LViewFloatingAdapterModelessTemplate<T>(*this);
    host->Open(view, owner, at);
}

// The capture comes after opening, because it goes through the paint adapter that is set up when
// the host attaches the surface.
template <class T>
void LViewFloatingSurfaceModelessTemplate<T>::ViewFloatingInit(Handle ownerHandle, Box area)
{
    ViewFloatingInitNoCapture(ownerHandle, area);
    // A list that did not open takes no capture it could never give back.
    if (host)
        MouseCapture(this->handle);
}

// Really lets the mouse go, unlike MouseRelease, which takes it straight back for the surface.
template <class T>
void LViewFloatingSurfaceModelessTemplate<T>::ReleaseCaptureNow()
{
    this->capturedChild = Handle();
    this->captureFlag = false;
    LPaintControl::ReleaseCapture();
}

template <class T>
bool LViewFloatingSurfaceModelessTemplate<T>::MouseCapture(Handle h)
{
    // An earlier capture is ended first, so there is one holder at a time.
    if (this->captureFlag)
        ReleaseCaptureNow();
    this->capturedChild = h;
    this->captureFlag = true;
    this->paintAdapter.SetCapture();
    return true;
}

// A child that lets go does not free the mouse: the capture returns to the surface, which has to
// keep seeing clicks outside its box.
template <class T>
bool LViewFloatingSurfaceModelessTemplate<T>::MouseRelease()
{
    if (this->captureFlag)
        ReleaseCaptureNow();
    return MouseCapture(this->handle);
}

template <class T>
int LViewFloatingSurfaceModelessTemplate<T>::EventHandler(LViewEvent event)
{
    switch (event.id) {
    case kLViewEventFocusLeft: {
        // The focused view hears of the loss before the window goes, while it can still react.
        View* focus = this->handleTable->Lookup(this->keyboardFocus);
        if (!LViewErrorTemplate<T>::IsViewError(focus))
            focus->Message(kLViewMsgFocusLost);
        ViewFloatingDestroy();
        return 1;
    }
    case kLViewEventLButtonDown: {
        // The coordinates are read as signed numbers, so a click to the left of the window or
        // above it is negative and not huge.
        const float x = float(int(int64_t(event.data))), y = float(int(int64_t(event.size)));
        const Box& b = this->box;
        if (b.left <= x && x <= b.right && b.top <= y && y <= b.bottom)
            LViewSurfaceTemplate<T>::EventHandler(event);
        else
            ViewFloatingDestroy();
        return 1;
    }
    default:
        return LViewSurfaceTemplate<T>::EventHandler(event);
    }
}

// The command id is not passed on: the owner gets an event with zeros for data. Extra values 1 and
// 2 do not reach the owner.
template <class T>
void LViewFloatingSurfaceModelessTemplate<T>::Command(int, long extra)
{
    if (extra == 1 || extra == 2)
        return;
    View* ownerView = this->handleTable->Lookup(owner);
    ownerView->EventHandler(LViewEvent(kLViewEventFloatingCommand, 0, 0));
}

template <class T>
void LViewFloatingSurfaceModelessTemplate<T>::ViewFloatingDestroy()
{
    LViewFloatingAdapterModelessTemplate<T>* closing = host;
    if (!closing)
        return;
    // Cleared first, because closing can make the focus leave and so call this method again; the
    // second call then returns at once.
    host = nullptr;
    // Closed, the list holds no capture at all: not even its own.
    if (this->captureFlag) {
        // The first call hands a child's capture back to the surface, the second ends that one
        // too.
        MouseRelease();
        ReleaseCaptureNow();
    }
    closing->Close();
    View* ownerView = this->handleTable->Lookup(owner);
    // Exactly one branch disposes of the host: the owner's window if there is one, a plain delete
    // if not.
    if (LCocoaWindow* window = ownerView->GetWindowPtr())
        window->DeleteChildWindowSafe(closing);
    else
        delete closing;
}

template <class T>
void LViewFloatingAdapterModelessTemplate<T>::Open(PView* view, Handle ownerHandle, Box screen)
{
    // Owner and box are stored before the window opens, since InitDialog reads the box.
    m_owner = ownerHandle;
    m_screenBox = screen;
    OpenBlankBorderless(view);
    if (view && GetCocoaWindow()) {
        PWindow* parent = view->GetWindow();
        // The window is linked only to a different window that is not its parent already, so it is
        // not added twice.
        if (parent && parent != GetCocoaWindow() && GetCocoaWindow()->GetParentWindow() != parent)
            parent->AddChildWindow(GetCocoaWindow());
    }
    ShowWindow(true);
}

template <class T>
void LViewFloatingAdapterModelessTemplate<T>::InitDialog()
{
    // Attaching creates the paint control, so it must come before the control is sized below.
    LViewFloatingAttach(*this, m_surface, kControlId);
    MoveWindowPixelsDontRestrictToMainMonitor(int(m_screenBox.left), int(m_screenBox.top),
                                              int(m_screenBox.GetWidth()), int(m_screenBox.GetHeight()));
    MoveControlPixels(kControlId, 0, 0, int(m_screenBox.GetWidth()), int(m_screenBox.GetHeight()));
}

template <class T>
void LViewFloatingAdapterModelessTemplate<T>::DestroyDialog()
{
    LViewFloatingDetach(m_surface);
}

template <class T>
void LViewFloatingAdapterModelessTemplate<T>::LayoutControls(int width, int height)
{
    MoveControlPixels(kControlId, 0, 0, width, height);
}

// The method bodies are in this source file only, so a further paint type needs its own four lines
// here or its users will not link.
template class LViewFloatingSurfaceTemplate<LPaintControlPrePaint>;
template class LViewFloatingAdapterTemplate<LPaintControlPrePaint>;
template class LViewFloatingSurfaceModelessTemplate<LPaintControlPrePaint>;
template class LViewFloatingAdapterModelessTemplate<LPaintControlPrePaint>;
