#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "mac/controls/LTextControls.h"
#include "platform/core/PObject.h"

class LMacWindow;
class PWebURL;
class PTrackingArea;

// What callers fill to make a hyperlink; only the underline flag is read.
struct LHyperLinkFlags {
    uint8_t bUnderLine = 1;
    uint8_t bReserved = 0;
};

// Link blue: 238/255 of blue.
constexpr PColor kLHyperLinkColor{0, 0, 238 / 255.0, 1};

// A label drawn in the link colour, underlined, that opens its address in
// the browser when clicked or, without one, sends its id to the window.
// Only http, https (with a host) and mailto addresses are opened.
class LCocoaHyperLinkImpl : public LCocoaTextStaticImpl {
public:
    // The way the window makes links: the label font at the system size,
    // the link look.
    static LCocoaHyperLinkImpl* HyperLinkWithStringAndRect(const char* text, PRect rect, LMacWindow* window);
    LCocoaHyperLinkImpl(PRect frame, LMacWindow* window);

    // The link look: link colour, label font, underline, enabled, a fresh
    // tracking area.
    void InitControlAttributes();
    // Null or empty: no address.
    void SetURL(const char* text);
    // Null without one.
    PWebURL* GetURL() const { return m_url.Get(); }
    void SetText(const char* text) override;
    void SetColor(PColor colour);
    PColor GetColor() const { return m_urlColor; }
    // Takes effect at the next UpdateText.
    void SetUnderLine(bool underline) { m_underline = underline; }
    bool GetUnderLine() const { return m_underline; }
    // The whole text in the link colour, underlined when asked; redraws.
    void UpdateText();
    // Whether the text is drawn underlined now.
    bool IsTextUnderlined() const { return m_textUnderlined; }

    bool IsEnabled() const override { return m_linkEnabled; }
    void SetEnabled(bool enabled) override;
    bool AcceptsFirstResponder() const override { return m_acceptsFirstResponder; }

    void MouseDown(PEvent* event) override;
    void MouseEntered(PEvent* event) override;
    void MouseExited(PEvent* event) override;
    void UpdateTrackingAreas() override;
    // The tracking area follows the bounds.
    void FrameDidChange() override;
    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~LCocoaHyperLinkImpl() override;

private:
    // Hands the address to the desktop's opener; false for a scheme that is
    // not opened.
    bool OpenURL() const;

    PRef<PWebURL> m_url;
    PColor m_urlColor = kLHyperLinkColor;
    bool m_underline = true;
    bool m_textUnderlined = false;
    bool m_linkEnabled = true;
    bool m_acceptsFirstResponder = true;
    PTrackingArea* m_trackingArea = nullptr; // retained
};

// Whether the link opens the address: http or https with a host, or
// mailto with a recipient.
bool LHyperLinkIsOpenable(const PWebURL* url);
