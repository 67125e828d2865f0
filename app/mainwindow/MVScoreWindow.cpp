/*
 * Shows each open score in an embedded window with an editor view and two scroll bars, and keeps
 * these windows in a singly linked list owned by the panel. A resize runs from the panel's layout,
 * which scales the score with the width, to each window's layout, which places the view, updates
 * its transform and derives the scroll ranges from the transformed scene bounds. Layout sets both
 * bars back to 0, so a bar's position is the distance to pan from the current view. Messages for
 * the running operation pass through the window to the view.
 */
#include "app/mainwindow/MVScoreWindow.h"

#include <cmath>
#include <cstring>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PView.h"

MVScoreWindow::MVScoreWindow(LWindow& panel, MainDialog& mainDialog, const char* autoSavePath)
    : LEmbeddedWindow(false, false, false), view(mainDialog, autoSavePath)
{
    // The size stays 0 by 0 until the panel's layout gives the window its area.
    Init(panel, 0, 0);
}

MVScoreWindow::~MVScoreWindow()
{
    // Undoes the registrations of InitDialog while the view, which the message handler uses, still
    // exists.
    InterWinMessageHandlerDestroy();
}

void MVScoreWindow::InitDialog()
{
    AddViewSurface(kMVScoreWindowViewId, LPaintControlFlags{});
    view.Init(*this, kMVScoreWindowViewId);
    // A presenter the view already has is kept. This window's own one takes the main window's host
    // view as parent, or the root view here when there is no main window.
    if (MVScoreDialogsInstalled() && !view.pPresenter) {
        presenter.SetParent(view.pMainDialog ? view.pMainDialog->GetHostView() : GetRootView());
        view.pPresenter = &presenter;
    }
    AddHScrollBar(kMVScoreWindowScrollXId);
    SBInit(kMVScoreWindowScrollXId, 0, 100);
    // The bars report under command ids of their own, which Command turns into pans.
    HandleHSBChange(kMVScoreWindowScrollXId, kMVScoreWindowCmScrollX);
    AddVScrollBar(kMVScoreWindowScrollYId);
    SBInit(kMVScoreWindowScrollYId, 0, 100);
    HandleVSBChange(kMVScoreWindowScrollYId, kMVScoreWindowCmScrollY);
    // The operations' messages and the step-input caret's blink.
    for (int id : {31, 32, 33, kMVMidiInputCaretMessage})
        HandleInterWinMessage(*this, id);
    // The corner between the two scroll bars, which no control covers.
    background.SetBackgroundParentWindowColour();
    background.PaintBackgroundInit(*this);
}

void MVScoreWindow::Command(int id, int extra)
{
    switch (id) {
    case kMVScoreWindowCmScrollX:
        // The position is an offset, not an absolute place: 0 is the current view and negative
        // values lie to its left.
        view.PanDevice(SBGetPosition(kMVScoreWindowScrollXId), 0);
        return;
    case kMVScoreWindowCmScrollY:
        view.PanDevice(0, SBGetPosition(kMVScoreWindowScrollYId));
        return;
    default:
        LEmbeddedWindow::Command(id, extra);
    }
}

void MVScoreWindow::EvInterWinMessage(int id, long data1, long data2)
{
    // The caret's blink needs no operation; the other messages are dropped while none is running.
    if (id == kMVMidiInputCaretMessage) {
        view.MidiInputRepaintCaret();
        return;
    }
    if (view.pOperation)
        view.CheckOperation(view.pOperation->HandleCommand(id, data1, data2));
}

// The control's top edge in pixels below the top of the window's content,
// which no bar shown or hidden in the window moves.
static int MVScoreWindowViewTop(const MVEditorView& view)
{
    const PView* control = view.GetView();
    if (!control)
        return 0;
    const PView* head = control;
    while (head->GetSuperview())
        head = head->GetSuperview();
    const PRect bounds = control->GetBounds();
    const PPoint p = control->ConvertPointToView(bounds.origin, head);
    // A view that is not flipped counts y from its bottom: in a height of 900, a point at 860 lies
    // 40 below the top, which is 80 pixels at scale 2.
    const double y = head->IsFlipped() ? p.y : head->GetBounds().size.height - p.y;
    const double scale = LMacWindow::GetBackingScaleFactor(const_cast<PView*>(control));
    return int(std::lround(y * (scale > 0 ? scale : 1)));
}

void MVScoreWindow::LayoutControls(int x, int y, int w, int h)
{
    const int sw = GetScrollBarWidthPixels();
    const int sh = GetScrollBarHeightPixels();
    // Both bars are shown at all times, so their room is taken off whether or not the score needs
    // scrolling.
    const int cw = w > sw ? w - sw : 0;
    const int ch = h > sh ? h - sh : 0;
    // The view's size first: the transform centres on it.
    MoveControlPixels(kMVScoreWindowViewId, x, y, cw, ch);
    view.ComputeTransformCentered();
    view.KeepPageOnFrameChange(MVScoreWindowViewTop(view));
    // Without a scene the extents stay 0 and the ranges below cover just the view.
    float xl = 0, xr = 0, yt = 0, yb = 0;
    if (view.pRootNode) {
        const LBoundingBox2T<float> r = view.pRootNode->GetHierarchyBounds();
        const LPointTemplate<float> a = view.mTransform.TransformPoint(r.left, r.top);
        const LPointTemplate<float> b = view.mTransform.TransformPoint(r.right, r.bottom);
        xl = a.x;
        yt = a.y;
        xr = b.x;
        yb = b.y;
    }
    // The range spans the content and the view together. Content from -200 to 1000 in a view of
    // 800 gives -200 to 1000 with a thumb of 800; content that lies inside the view gives 0 to 800
    // and nothing to scroll.
    const int hMin = int(std::floor(xl < 0 ? xl : 0));
    const int hMax = int(std::ceil(xr > cw ? xr : float(cw)));
    SBSetRange(kMVScoreWindowScrollXId, hMin, hMax);
    SBSetThumb(kMVScoreWindowScrollXId, hMax - hMin < cw ? hMax - hMin : cw);
    SBSetPosition(kMVScoreWindowScrollXId, 0);
    MoveControlPixels(kMVScoreWindowScrollXId, x, y + ch, cw, sh);
    ShowControl(kMVScoreWindowScrollXId, true);

    int vMin = 0, vMax = 0;
    // When the content ends above the view's bottom, the range ends at that bottom and is as long
    // as the content or the view, whichever is greater: with ch 600, yt -300 and yb 400 it runs
    // from -100 to 600.
    if (yb < ch) {
        const float m = ch - (yb - yt);
        vMin = int(std::floor(m < 0 ? m : 0));
        vMax = ch;
    } else {
        vMin = int(std::floor(yt < 0 ? yt : 0));
        vMax = int(std::ceil(yb));
    }
    SBSetRange(kMVScoreWindowScrollYId, vMin, vMax);
    SBSetThumb(kMVScoreWindowScrollYId, vMax - vMin < ch ? vMax - vMin : ch);
    SBSetPosition(kMVScoreWindowScrollYId, 0);
    MoveControlPixels(kMVScoreWindowScrollYId, cw, 0, sw, ch);
    ShowControl(kMVScoreWindowScrollYId, true);
}

MVScoreWindowPanel::MVScoreWindowPanel() : LEmbeddedWindow(false, false, false) {}

MVScoreWindowPanel::~MVScoreWindowPanel()
{
    while (pFirst) {
        // The link is read before the window that holds it is deleted.
        MVScoreWindow* next = pFirst->pNext;
        delete pFirst;
        pFirst = next;
    }
}

MVScoreWindow* MVScoreWindowPanel::AddNewScoreWindow(MainDialog& mainDialog, const char* autoSavePath)
{
    auto* window = new MVScoreWindow(*this, mainDialog, autoSavePath);
    // The new window starts hidden, and showing it is left to the caller. It goes to the end of
    // the list, which therefore keeps the order of opening.
    window->ShowWindow(false);
    MVScoreWindow** end = &pFirst;
    while (*end)
        end = &(*end)->pNext;
    *end = window;
    if (!IsWindowVisible())
        ShowWindow(true);
    RelayoutWindow();
    return window;
}

void MVScoreWindowPanel::CloseScoreWindow(MVScoreWindow* w)
{
    if (!w)
        return;
    for (MVScoreWindow** link = &pFirst; *link; link = &(*link)->pNext) {
        if (*link != w)
            continue;
        *link = w->pNext;
        // The window is out of the list before it is torn down, so searches and layouts no longer
        // reach it. With a host the deletion is handed over to that; a window that is not in this
        // list is left alone.
        w->pNext = nullptr;
        w->Destroy();
        if (LMacWindow* main = GetHost())
            main->DeleteChildWindowSafe(w);
        else
            delete w;
        break;
    }
    if (!pFirst)
        ShowWindow(false);
}

MVScoreWindow* MVScoreWindowPanel::FindNextScoreWindow(MVScoreWindow* w) const
{
    // Of A, B and C, B gives C, and C, being last, gives B; a lone or unlisted window gives null.
    // Ask before CloseScoreWindow, which takes the window out of the list.
    if (!w)
        return nullptr;
    MVScoreWindow* previous = nullptr;
    for (MVScoreWindow* it = pFirst; it; previous = it, it = it->pNext)
        if (it == w)
            return it->pNext ? it->pNext : previous;
    return nullptr;
}

MVScoreWindow* MVScoreWindowPanel::GetScoreWindowOfFile(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    // The paths are compared byte for byte, so another spelling of the same file does not match.
    // Windows without a score are passed over.
    for (MVScoreWindow* it = pFirst; it; it = it->pNext)
        if (it->view.pScore && std::strcmp(it->view.pScore->szFilePath, path) == 0)
            return it;
    return nullptr;
}

MVScoreWindow* MVScoreWindowPanel::GetScoreWindowWithAutoSaveFile(const char* path) const
{
    // An empty path is refused because it would match a window whose auto-save path is empty.
    if (!path || !*path)
        return nullptr;
    for (MVScoreWindow* it = pFirst; it; it = it->pNext)
        if (std::strcmp(it->view.szAutoSavePath, path) == 0)
            return it;
    return nullptr;
}

unsigned MVScoreWindowPanel::GetCount() const
{
    unsigned n = 0;
    for (MVScoreWindow* it = pFirst; it; it = it->pNext)
        ++n;
    return n;
}

void MVScoreWindowPanel::LayoutControls(int x, int y, int w, int h)
{
    LEmbeddedWindow::LayoutControls(x, y, w, h);
    for (MVScoreWindow* it = pFirst; it; it = it->pNext) {
        int ow = 0, oh = 0;
        // The old width has to be read before MovePixels replaces it, as the zoom below is the
        // ratio of the two.
        it->GetWindowSize(ow, oh);
        const int narrow = int(GetCharWidthPixels() * 126 + 0.5f) / 2;
        it->MovePixels(0, 0, w, h);
        // The score grows with the window: from 1000 to 1200 pixels it is scaled by 1.2. Old
        // widths up to 63 characters do not count, which also keeps the first layout, coming from
        // width 0, from scaling or dividing by zero.
        if (ow != w && ow > narrow && ow > 0 && it->view.pRootNode) {
            const LBoundingBox2T<float> r = it->view.pRootNode->GetHierarchyBounds();
            if (r.GetWidth() > 0 && r.GetHeight() > 0)
                it->view.Zoom(float(w) / float(ow), -it->view.GetTranslationX(), -it->view.GetTranslationY());
        }
        // Comes after the zoom, so that the scroll ranges are taken from the new scale.
        it->RelayoutWindow();
    }
}
