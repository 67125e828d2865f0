#pragma once

#include "mac/dialogs/LDialog.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"

// A dialog whose controls live in a view inside another window (its
// host), optionally wrapped in a scroll view. The host's platform window
// and delegate serve it too. Subclasses create their controls in
// InitDialog.
class LEmbeddedWindow : public LDialog {
public:
    // Horizontal scrolling, vertical scrolling, and a flag kept for the
    // subclasses.
    LEmbeddedWindow(bool scrollX, bool scrollY, bool flag);
    ~LEmbeddedWindow() override;

    void InitDialog() override = 0;
    void CmHelp() override;
    void EvScrollX(int position) override {}
    void EvScrollY(int position) override {}
    void LayoutControls(int x, int y, int w, int h) override;
    virtual void EnableWindow(bool enable);

    void EmbeddedWindowInitCommon(LWindow& host);
    void Init(LWindow& host, int w, int h);
    void Init(LWindow& host, const LDialogGenData& gen);
    // Places the panel in the host's root view (pixels) and lays it out.
    void MovePixels(int x, int y, int w, int h);
    void SetContentSize(int w, int h);
    void GetContentSize(int& w, int& h) const;
    int GetClientAreaWidth() const;
    int GetClientAreaHeight() const;
    void RelayoutWindow();
    void SetScrollPositionY(int y);
    void Destroy();

    LWindow* GetHost() const { return m_host; }
    bool IsOpaque() const { return m_opaque; }
    bool GetFlag() const { return m_flag; }
    LEmbeddedWindowScrollPart& GetScrollPart() { return m_scrollPart; }
    bool Scrolls() const { return m_scrollX || m_scrollY; }

protected:
    LWindow* m_host = nullptr;
    LEmbeddedWindowScrollPart m_scrollPart;
    bool m_scrollX;
    bool m_scrollY;
    bool m_flag;
    bool m_opaque = true;

private:
    int ScrollerWidthPixels() const;
};
