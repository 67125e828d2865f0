/*
 * Shows the waveform while it holds a usable source and fills its area with one flat colour
 * otherwise. Start stops the view, checks the new source and only then hands it over and launches
 * the worker. Paint asks HasUsableSource each time which of the two to draw.
 */
#include "app/transcriber/MVMTWaveControl.h"

#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"

MVMTWaveControl::MVMTWaveControl() = default;

// The worker is stopped while this class's part still stands: it calls
// virtual functions of the control.
MVMTWaveControl::~MVMTWaveControl()
{
    StopThreadAndWait();
}

void MVMTWaveControl::Init(LWindow& parent, int id)
{
    LWaveControl::Init(parent, id);
    SetDimWhenDisabled(false);
}

int MVMTWaveControl::Start(LSoundSource& source)
{
    Stop();
    if (!source.Get())
        return 0;
    // The null test has to come first, since this line calls through the source.
    if (source.IsErrorSource() || !source->IsOK())
        return 0;
    SetSource(source);
    ResetOverviewPosition();
    return LThread::Start(4) ? 1 : 0;
}

bool MVMTWaveControl::HasUsableSource() const
{
    const LSoundSource& source = GetSource();
    // Evaluated left to right: IsOK is reached only for a source that is present and is not an
    // error source.
    return source.Get() && !source.IsErrorSource() && source->IsOK();
}

void MVMTWaveControl::EvRButtonDown(int, int)
{
    LPopupMenu popup;
    if (!popup.GetMenu())
        return;
    popup.GetMenu()->AddItem("Hide Wave Window", kCommandHide);
    DisplayPopupMenuLeft(popup);
}

void MVMTWaveControl::PaintControlCommand(int id, int)
{
    if (id == kCommandHide)
        PostParentInterWinMessage(kMessageHide, 0, 0);
}

void MVMTWaveControl::Paint(LPaintContext& context)
{
    if (HasUsableSource()) {
        LWaveControl::Paint(context);
        return;
    }
    LPaintSurface::FillRect(context, LGuiSolidBrush(emptyAreaColour), float(context.paintX),
                            float(context.paintY), float(context.paintWidth), float(context.paintHeight));
}
