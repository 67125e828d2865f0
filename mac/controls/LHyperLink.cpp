/*
 * Draws a text label that acts as a link: a click hands its address to the desktop's opener or,
 * when it has none, sends the control's id to the window. The wanted colour and underline are
 * stored in the object and reach the drawn text only through UpdateText, so a setter either calls
 * it or leaves that to its caller. DrawRect places the text itself, using the title rectangle,
 * font and alignment of the base classes. The window operations at the end make links and later
 * find them by id to change their address.
 */
#include "mac/controls/LHyperLink.h"

#include <cmath>
#include <cstring>

#include "library/core/LProgram.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LMacWindow.h"
#include "platform/files/PDesktop.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"

bool LHyperLinkIsOpenable(const PWebURL* url)
{
    // OpenURL relies on this check: it passes a possibly null address and uses the pointer only
    // after a true result.
    if (!url)
        return false;
    const char* scheme = url->GetScheme();
    if (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0)
        return *url->GetHost() != 0;
    // "mailto:" is seven characters long, so index 7 is the first character of the recipient, or
    // the terminator when nobody is named.
    if (std::strcmp(scheme, "mailto") == 0)
        return url->GetString()[7] != 0; // "mailto:" and someone
    return false;
}

LCocoaHyperLinkImpl::LCocoaHyperLinkImpl(PRect frame, LMacWindow* window) : LCocoaTextStaticImpl(frame, window)
{
    InitControlAttributes();
    SetStatic();
}

LCocoaHyperLinkImpl::~LCocoaHyperLinkImpl()
{
    if (m_trackingArea)
        m_trackingArea->Release();
}

// The caller owns one reference to the result; the window operations release it once the link has
// been added as a subview.
LCocoaHyperLinkImpl* LCocoaHyperLinkImpl::HyperLinkWithStringAndRect(const char* text, PRect rect,
                                                                    LMacWindow* window)
{
    auto* link = new LCocoaHyperLinkImpl(rect, window);
    link->SetLabelFontAndParagraph();
    // The qualified call skips this class's own SetText, so the text goes straight to the text
    // field; UpdateText follows as a separate step.
    link->LCocoaTextField::SetText(text);
    link->UpdateText();
    return link;
}

// Colour and underline are only stored here; they show after the next UpdateText. Running it again
// is possible, since UpdateTrackingAreas replaces the earlier area.
void LCocoaHyperLinkImpl::InitControlAttributes()
{
    m_urlColor = kLHyperLinkColor;
    PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize());
    SetControlFont(font);
    PFontRelease(font);
    m_acceptsFirstResponder = true;
    m_underline = true;
    m_linkEnabled = true;
    UpdateTrackingAreas();
}

// Dropping the address also changes what a click does: MouseDown then sends the id to the window.
void LCocoaHyperLinkImpl::SetURL(const char* text)
{
    if (!text || !*text)
        m_url.Reset();
    else
        m_url = LCreateNSURL(text);
}

void LCocoaHyperLinkImpl::SetText(const char* text)
{
    SetStaticText(text);
    UpdateText();
}

void LCocoaHyperLinkImpl::SetColor(PColor colour)
{
    m_urlColor = colour;
    UpdateText();
}

void LCocoaHyperLinkImpl::UpdateText()
{
    SetTextColor(m_urlColor);
    m_textUnderlined = m_underline;
    SetNeedsDisplay();
}

void LCocoaHyperLinkImpl::SetEnabled(bool enabled)
{
    // Returning early leaves a colour given to SetColor in place. A real change of state replaces
    // it with one of the two standard colours.
    if (enabled == m_linkEnabled)
        return;
    m_linkEnabled = enabled;
    // The base keeps the platform's state; the colour is the link's own.
    LCocoaTextField::SetEnabled(enabled);
    SetColor(enabled ? kLHyperLinkColor : kLDisabledTextColor);
    // MouseExited does nothing on a disabled link, so a pointing hand set before would otherwise
    // stay.
    if (!enabled)
        LGuiCursor::SetCursorTypeArrow();
}

bool LCocoaHyperLinkImpl::OpenURL() const
{
    if (!LHyperLinkIsOpenable(m_url.Get()))
        return false;
    return PDesktopOpen(m_url->GetString());
}

void LCocoaHyperLinkImpl::MouseDown(PEvent*)
{
    // Edit focus is given up even when the link is disabled. An address that OpenURL refuses makes
    // the click do nothing; the command is sent only when there is no address.
    LViewLoseEditControlFocus(this);
    if (!m_linkEnabled)
        return;
    if (m_url)
        OpenURL();
    else
        LViewSendCommandToWindow(this, GetTag(), m_window);
}

void LCocoaHyperLinkImpl::MouseEntered(PEvent*)
{
    if (m_linkEnabled)
        LGuiCursor::SetCursorTypePointingHand();
}

void LCocoaHyperLinkImpl::MouseExited(PEvent*)
{
    if (m_linkEnabled)
        LGuiCursor::SetCursorTypeArrow();
}

// The area is made from the bounds of the moment and has to be replaced when they change. The
// reference from new is kept in m_trackingArea and given up here or in the destructor.
void LCocoaHyperLinkImpl::UpdateTrackingAreas()
{
    if (m_trackingArea) {
        RemoveTrackingArea(m_trackingArea);
        m_trackingArea->Release();
    }
    m_trackingArea = new PTrackingArea(
        GetBounds(), PTrackingMouseEnteredAndExited | PTrackingCursorUpdate | PTrackingActiveAlways, this);
    AddTrackingArea(m_trackingArea);
}

void LCocoaHyperLinkImpl::FrameDidChange()
{
    LCocoaTextStaticImpl::FrameDidChange();
    UpdateTrackingAreas();
}

void LCocoaHyperLinkImpl::DrawRect(PGC* gc, PRect)
{
    const PRect visible = GetVisibleRect();
    if (!(visible.size.width > 0) || !(visible.size.height > 0))
        return;
    const PColor background = GetBackgroundColor();
    // Painted before the text is looked at, so that an empty link still shows its background.
    if (GetDrawsBackground() && background.alpha > 0) {
        PGCSetFillColor(gc, background.red, background.green, background.blue, background.alpha);
        PGCFillRect(gc, GetBounds());
    }
    const PRect title = GetTitleRect();
    const char* text = GetText();
    const uint64_t length = std::strlen(text);
    if (length == 0)
        return;
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text, length);
    PFont* font = GetDrawingFont();
    // Both branches yield a reference of our own, so the single release after measuring fits
    // either case.
    PFont* used = font ? PFontRetain(font) : PFontCreateLabelFont(PFontGetSystemFontSize());
    PTextLayoutSetFont(layout, used);
    PTextLayoutSetForegroundColor(layout, GetTextColor());
    PTextLayoutSetUnderline(layout, m_textUnderlined);
    const PSize size = PTextMeasureLine(used, text, length);
    PFontRelease(used);
    // Text that fits is placed by hand. With a title at x 10, 100 wide, and text 40 wide, centred
    // text starts at 10 + 30 = 40 and right-aligned text at 10 + 100 - 40 = 70.
    if (size.width > title.size.width) {
        // Too wide: wrapped inside the title rectangle.
        PTextLayoutSetAlignment(layout, GetAlignment());
        PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::WordWrapping);
        PTextLayoutSetContainerSize(layout, title.size);
        PTextLayoutDraw(layout, gc, title.origin);
    } else {
        double x = title.origin.x;
        if (GetAlignment() == PTextAlignment::Center)
            x = title.origin.x + (title.size.width - size.width) * 0.5;
        else if (GetAlignment() == PTextAlignment::Right)
            x = title.origin.x + title.size.width - size.width;
        PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
        PTextLayoutDraw(layout, gc, PPointMake(x, title.origin.y));
    }
    PTextLayoutRelease(layout);
}

// ---- Window operations

namespace {

LCocoaHyperLinkImpl* LHyperLinkFind(const LMacWindow& window, int id)
{
    // The cast gives null for an unknown id and for a control of another type, so HLInit leaves
    // both alone.
    return dynamic_cast<LCocoaHyperLinkImpl*>(window.GetControlHandle(id));
}

} // namespace

void LMacWindow::AddHyperLink(int id, const char* text, const LHyperLinkFlags& flags)
{
    if (!m_rootView)
        return;
    // As high as 1.23 character cells, taken as points.
    const double height = static_cast<int>(GetCharHeightPixels() * 1.23 + 0.5);
    LCocoaHyperLinkImpl* link =
        LCocoaHyperLinkImpl::HyperLinkWithStringAndRect(text, PRectMake(0, -300, 8, height), this);
    // SetUnderLine only stores the flag; without the UpdateText after it the link would keep the
    // look it was made with.
    link->SetUnderLine(flags.bUnderLine != 0);
    link->UpdateText();
    link->SetID(id);
    m_rootView->AddSubview(link);
    link->Release();
}

void LMacWindow::AddHyperLink(int id, const char* text, const char* url, int x, int y, int width, int height)
{
    if (!m_rootView)
        return;
    const double s = GetBackingScaleFactor();
    // The position and size come in pixels and are divided into points: at a scale of 2, a width
    // of 200 becomes 100.
    LCocoaHyperLinkImpl* link =
        LCocoaHyperLinkImpl::HyperLinkWithStringAndRect(text, PRectMake(x / s, y / s, width / s, height / s), this);
    link->SetID(id);
    link->SetURL(url);
    m_rootView->AddSubview(link);
    link->Release();
}

void LMacWindow::HLInit(int id, const char* url)
{
    if (LCocoaHyperLinkImpl* link = LHyperLinkFind(*this, id))
        link->SetURL(url);
}

void LMacWindow::HLInit(int id)
{
    if (LCocoaHyperLinkImpl* link = LHyperLinkFind(*this, id))
        link->SetURL("");
}
