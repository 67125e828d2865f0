#include "mac/controls/LEditView.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"
#include "mac/controls/LTextControls.h"

// The window's operation that makes edit views; the text operations find
// them through ScrollableControlGetImplById (LTextControlsWindow.cpp).

PView* LMacWindow::AddEdit(int id, const LEditFlags& flags)
{
    return AddEdit(id, flags, 0, -300, 500, 30);
}

PView* LMacWindow::AddEdit(int id, const LEditFlags& flags, int x, int y, int width, int height)
{
    if (!m_rootView)
        return nullptr;
    const PRect rect =
        LAlignRectToPixels(PRectMake(x, y, width, height), GetBackingScaleFactor());
    auto* scroll = new LCustomCocoaScrollView(rect, id);
    const bool single = flags.bSingleLine & 1;
    scroll->SetHasHorizontalScroller(!single && (flags.bHScroll & 1));
    scroll->SetHasVerticalScroller(!single && (flags.bVScroll & 1));
    const PSize content = scroll->GetContentSize();
    auto* edit = new LCocoaEditViewImpl(PRectMake(0, 0, content.width, content.height), this, flags);
    scroll->SetSubView(edit);
    // Fitted before it had a clip view to fill, the view took the height
    // of one empty line: it is as large as what shows of it.
    edit->SetFrameSize(content);
    edit->SizeToFit();
    edit->FollowScrollView();
    edit->Release();
    m_rootView->AddSubview(scroll);
    scroll->Release();
    return scroll;
}
