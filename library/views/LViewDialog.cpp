/*
 * Gives a dialog its opening, its keyboard and its closing. Return and Escape, like the OK and
 * Cancel commands, first ask CmOk or CmCancel and close only if the answer is true. Both ways end
 * in Close, which keeps the result for the caller.
 */
#include "library/views/LViewDialog.h"

template <class B>
int LViewDialogBaseTemplate<B>::EventHandleKeyboard(LViewEvent event)
{
    const bool hasKey = event.GetPayloadKind() == kLViewEventPayloadKey;
    const LKey key(hasKey ? unsigned(event.data) : 0u, hasKey && event.size != 0);
    auto* focus = this->handleTable->Lookup(this->keyboardFocus);
    const bool down = event.id == kLViewEventKeyDown;
    auto wants = [&](uint32_t messageId) { return LViewAskBool(*focus, messageId); };
    bool forward = true;
    switch (key.GetValue()) {
    case 0x24000000u: // Return
        if (wants(kLViewMsgWantsReturn))
            break;
        // Only the key going down acts, but its release is answered with 1 as well, so the base
        // class does not get half of a keystroke.
        if (down && this->CmOk())
            CloseDialog(kCmOk);
        return 1;
    case 0x35000000u: // Escape
        if (down && this->CmCancel())
            CloseDialog(kCmCancel);
        return 1;
    case 0x30020000u: // Shift+Tab
        forward = false;
        [[fallthrough]];
    case 0x30000000u: // Tab
        if (wants(kLViewMsgWantsTab))
            break;
        if (down)
            this->EvFocusMove(forward, false);
        return 1;
    case 0x7b000000u: // left
    case 0x7e000000u: // up
        forward = false;
        [[fallthrough]];
    case 0x7c000000u: // right
    case 0x7d000000u: // down
        if (wants(kLViewMsgWantsArrows))
            break;
        if (down)
            this->EvFocusMove(forward, true);
        return 1;
    default:
        break;
    }
    return B::EventHandleKeyboard(event);
}

template <class B>
void LViewDialogBaseTemplate<B>::CloseDialog(int result)
{
    // This template knows only its base B. When the object is no LViewDialog the cast gives null
    // and nothing is closed.
    if (auto* dialog = dynamic_cast<LViewDialog*>(this))
        dialog->Close(result);
}

void LViewDialog::ViewInit()
{
    // The views must exist before the loop can find the first one that takes the focus.
    InitDialog();
    for (LView* child = GetFirstChild(); child; child = child->next)
        if (LViewAskBool(*child, kLViewMsgCanTakeFocus)) {
            KeyboardFocusSet(child->handle, true);
            break;
        }
    LayoutControls();
}

void LViewDialog::Command(int commandId, long)
{
    if (commandId == kCmHelp) {
        CmHelp();
    } else if (commandId == kCmOk) {
        if (CmOk())
            Close(kCmOk);
    } else if (commandId == kCmCancel) {
        if (CmCancel())
            Close(kCmCancel);
    }
}

void LViewDialog::Close(int result)
{
    // Stored before the host is told, so the result is in place however the host closes.
    closeResult = result;
    if (host)
        host->Close(result);
}

template class LViewDialogBaseTemplate<LViewFloatingSurfaceTemplate<LPaintControlPrePaint>>;
