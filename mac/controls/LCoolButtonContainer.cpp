/*
 * Each call looks its button up again by id through the bound window, so no button pointer is held
 * between calls. The container methods set borders, commands and the latched state, and turn a
 * draw request into a prepared paint context for the virtual CoolButtonCustomDraw. The window
 * operations further down create the buttons and add them to the root view, which has to happen
 * before the container can find them.
 */
#include "mac/controls/LCoolButtonContainer.h"

#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"

void LCoolButtonContainer::CoolButtonCustomDraw(LPaintContext&, int) {}

LCocoaButtonImpl* LCoolButtonContainer::GetCoolButton(int id) const
{
    return m_window ? m_window->GetButton(id) : nullptr;
}

void LCoolButtonContainer::CoolButtonInit(int id, bool borderOnlyInside, bool)
{
    LCocoaButtonImpl* button = GetCoolButton(id);
    // The flag only switches the effect on; passing false leaves the button's present border
    // setting as it is.
    if (button && borderOnlyInside)
        button->SetShowsBorderOnlyWhileMouseInside(true);
}

void LCoolButtonContainer::CoolButtonInitUpDown(int id, int commandUp, int commandDown, bool borderOnlyInside,
                                                bool)
{
    LCocoaButtonImpl* button = GetCoolButton(id);
    if (!button)
        return;
    if (borderOnlyInside)
        button->SetShowsBorderOnlyWhileMouseInside(true);
    // The down command first: an up command of -1 is kept only beside one.
    button->SetCommandDown(commandDown);
    button->SetCommandUp(commandUp);
}

void LCoolButtonContainer::CoolButtonInitDropDown(int id, int command, bool borderOnlyInside)
{
    // An id that names a button without an arrow part fails the cast, and the call then does
    // nothing.
    auto* button = dynamic_cast<LCocoaButtonDropDownImpl*>(GetCoolButton(id));
    if (!button)
        return;
    if (borderOnlyInside)
        button->SetShowsBorderOnlyWhileMouseInside(true);
    button->SetDropDownCommand(command);
}

void LCoolButtonContainer::SetCoolButtonDown(int id, bool down)
{
    LCocoaButtonImpl* button = GetCoolButton(id);
    if (!button)
        return;
    // A check button draws the pressed look while its state is on.
    if (!button->IsTypeCheckButton())
        button->SetTypeCheckButton();
    // The two settings are kept in step: IsCoolButtonDown answers from the down flag, while the
    // state gives the pressed look. An up call converts a plain button to a check button too.
    button->SetDown(down);
    button->SetState(down ? PButtonStateOn : PButtonStateOff);
    button->SetNeedsDisplay(true);
}

bool LCoolButtonContainer::IsCoolButtonDown(int id) const
{
    LCocoaButtonImpl* button = GetCoolButton(id);
    return button && button->IsDown();
}

bool LCoolButtonContainer::EvCoolButtonCustomDraw(int id, PGC* gc, PRect rect)
{
    LCocoaButtonImpl* button = GetCoolButton(id);
    if (!button || !gc)
        return false;
    // A button was found, so m_window cannot be null here.
    const double s = m_window->GetBackingScaleFactor();
    const double scale = s > 0 ? s : 1;
    const PRect pixels = PRectMake(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                                   rect.size.height * scale);
    // The painter draws in pixels.
    const bool scaled = s > 1;
    if (scaled) {
        // With a scale of 2, a rectangle at x 10 and 40 wide becomes pixels 20 and 80; halving the
        // transform puts them back on the same points.
        PGCSaveGState(gc);
        PGCScaleCTM(gc, 1 / s, 1 / s);
    }
    {
        LPaintContext context;
        context.graphicsContext = gc;
        context.view = button;
        context.paintX = pixels.origin.x;
        // A flipped button gets its bottom edge negated: pixel y 10 with height 40 gives -50.
        context.paintY = button->IsFlipped() ? -(pixels.origin.y + pixels.size.height) : pixels.origin.y;
        context.paintWidth = pixels.size.width;
        context.paintHeight = pixels.size.height;
        context.baseTransform = PGCGetCTM(gc);
        // The inner block ends this scope before the graphics state is restored below, so the font
        // is put back while the context is still valid.
        LFontRestoreScope restore(context);
        context.font.CreateFromControl(button, 1.0f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                       kFontStyleFromSource, kFontStyleFromSource);
        CoolButtonCustomDraw(context, id);
    }
    if (scaled)
        PGCRestoreGState(gc);
    return true;
}

// --- Window operations ---

namespace {

// Uses up the caller's reference: the root view holds the button afterwards, so callers must
// finish their own settings before handing it over. Null text leaves the title untouched.
void AddCool(PView* root, LCocoaButtonImpl* button, const char* text, int imagePosition)
{
    if (text)
        button->SetText(text);
    button->SetImagePosition(imagePosition);
    if (root)
        root->AddSubview(button);
    button->Release();
}

} // namespace

void LMacWindow::AddCoolButtonTextOnly(int id, const char* text)
{
    AddCool(m_rootView, LCocoaButtonImpl::CoolButtonWithID(id, this), text, PImagePositionNone);
}

void LMacWindow::AddCoolButtonBitmapOnly(int id)
{
    AddCool(m_rootView, LCocoaButtonImpl::CoolButtonWithID(id, this), nullptr, PImagePositionOnly);
}

void LMacWindow::AddCoolButtonIconText(int id, const char* text)
{
    LCocoaButtonImpl* button = LCocoaButtonImpl::CoolButtonWithID(id, this);
    button->SetTextAlignmentLeft();
    // Black in every appearance, beside its image.
    button->SetTextColor(PColor{0, 0, 0, 1});
    AddCool(m_rootView, button, text, PImagePositionLeft);
}

void LMacWindow::AddCoolButtonBitmapText(int id, const char* text)
{
    AddCoolButtonIconText(id, text);
}

void LMacWindow::AddCoolButtonTextOnlyDropDown(int id, const char* text)
{
    AddCool(m_rootView, LCocoaButtonDropDownImpl::CoolButtonDropDownWithID(id, this), text, PImagePositionNone);
}

void LMacWindow::AddCoolButtonBitmapOnlyDropDown(int id)
{
    AddCool(m_rootView, LCocoaButtonDropDownImpl::CoolButtonDropDownWithID(id, this), nullptr,
            PImagePositionOnly);
}

void LMacWindow::AddCoolButtonIconTextDropDown(int id, const char* text)
{
    // Unlike the plain icon button, this one keeps its default text colour and alignment.
    AddCool(m_rootView, LCocoaButtonDropDownImpl::CoolButtonDropDownWithID(id, this), text, PImagePositionLeft);
}

void LMacWindow::AddCoolButton(int id, const char* text, const LButtonFlags& flags, int x, int y, int w, int h)
{
    AddButton(id, text, flags, x, y, w, h, false);
}
