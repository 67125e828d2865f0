#pragma once

#include "mac/controls/LCocoaPaintControlImpl.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/controls/LPaintControl.h"

class LMacWindow;
using LWindow = LMacWindow;

// A large painted button offering one choice of a dialog: a bullet and a
// title line, an explaining note below, in a rounded frame that lights up
// under the mouse. Releasing a press on it posts its id to the window.
class LCommandLinkButton : public LPaintControl {
public:
    LCommandLinkButton() = default;
    ~LCommandLinkButton() override;

    // Makes the view (owning the new button) in the window's root view,
    // off-screen until the dialog places it.
    static void AddCommandLink(LWindow& window, int id, const char* title, const char* note);
    // Copies the texts without their mnemonic marks and binds to the view
    // of the id; nothing when the id names no control.
    void Init(LWindow& window, int id, const char* title, const char* note);

    // The size the texts need, in pixels; 0 x 0 when not bound.
    void MeasureCommandLinkButtonSizePixels(int& width, int& height) const;
    static void MeasureCommandLinkButtonSizePixels(const LWindow& window, int id, int& width, int& height);

    void EvMouseIn() override;
    void EvMouseOut() override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void Paint(LPaintContext& context) override;

    bool IsHover() const { return m_hover; }
    bool IsPressed() const { return m_pressed; }
    const char* GetTitle() const { return m_title; }
    const char* GetNote() const { return m_note; }

private:
    using LPaintControl::Init;

    // The text extents: tw, th of the title and W, nh of the note.
    struct Metrics {
        float titleWidth = 0;
        float titleHeight = 0;
        int noteWrapWidth = 0;
        float noteHeight = 0;
    };
    void MeasureTitle(LPaintContext& context, Metrics& metrics) const;
    void MeasureNote(LPaintContext& context, Metrics& metrics) const;
    // Character-cell quantities in pixels: r(factor x cw) or r(factor x ch).
    int CellX(float factor) const;
    int CellY(float factor) const;
    void Redisplay();

    bool m_hover = false;
    bool m_pressed = false;
    char m_title[260] = {};
    char m_note[260] = {};
    LGuiIcon m_icon; // kept empty; not drawn
};

// The platform view of a command link; it owns its button.
class LCocoaCommandLinkButton : public LCocoaPaintControlImpl {
public:
    LCocoaCommandLinkButton(PRect rect, int cid, LMacWindow* window);

    LCommandLinkButton* GetCmdLinkBtn() const { return m_cmdLinkBtn; }
    // Takes ownership; a former button is deleted.
    void SetCmdLinkBtn(LCommandLinkButton* button);
    // The default choice of its dialog: Return without Command, Option or
    // Control posts its id as a click would.
    void SetDefault(bool on) { m_default = on; }
    bool IsDefault() const { return m_default; }
    bool PerformKeyEquivalent(PEvent* event) override;

protected:
    ~LCocoaCommandLinkButton() override;

private:
    LCommandLinkButton* m_cmdLinkBtn = nullptr; // owned
    bool m_default = false;
};
