#pragma once

#include <cstdint>

#include "library/widgets/LEmbeddedWindowTitled.h"

// Titled panels stacked in one embedded window, each as high as its title
// bar plus, when expanded, its content. The title bars' messages go on to
// the list's parent, which decides; the list then lays itself out again.
// In single-open mode exactly one panel is expanded and marked active.
class LEmbeddedWindowList : public LEmbeddedWindow, public LInterWinMessageHandler {
public:
    LEmbeddedWindowList(bool scrollX, bool scrollY, bool flag, bool singleOpen);
    ~LEmbeddedWindowList() override;

    void EvInterWinMessage(int msg, long a, long b) override;
    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int w, int h) override;

    // Takes the panel over and embeds it; always true.
    bool AddPanel(LEmbeddedWindowTitled* panel, bool atEnd);
    LEmbeddedWindowTitled* GetPanelAtIndex(int index) const;
    int GetPanelIndexFromTitleBarId(int id) const;
    int GetPanelCount() const;
    void SetActivePanelByTitleBarId(int id, bool collapse);
    void ShowPanels(bool show);
    // Neither lays out: the owner does.
    void MovePanelUp(unsigned long index);
    void MovePanelDown(unsigned long index);
    bool SetPanelVisible(int index, bool visible);
    void ScrollToShowPanel(int index);
    void ResetContentSize();

    bool IsSingleOpen() const { return m_singleOpen != 0; }
    LEmbeddedWindowTitled* GetFirstPanel() const { return m_first; }

private:
    // The total height of the visible panels before the index (all of
    // them for -1).
    int VisibleHeightBefore(int index) const;
    void SwapWithNext(LEmbeddedWindowTitled* previous, LEmbeddedWindowTitled* panel);

    LEmbeddedWindowTitled* m_first = nullptr; // owned, with every panel after it
    uint8_t m_singleOpen;
};

// The caption strip over a titled container's list.
class LEmbeddedWindowTitledContainerTitleBar : public LPaintControl {
public:
    LEmbeddedWindowTitledContainerTitleBar(const char* caption, bool bold);
    ~LEmbeddedWindowTitledContainerTitleBar() override;

    void Init(LWindow& window, int id) override;
    void Paint(LPaintContext& context) override;

    const char* GetCaption() const { return m_caption; }

private:
    char m_caption[260];
    LGuiFont m_captionFont;
    bool m_bold;
};

// An embedded window holding a panel list under an optional caption bar.
class LEmbeddedWindowTitledContainer : public LEmbeddedWindow, public LInterWinMessageHandler {
public:
    enum : int { kCaptionBarId = 900 };

    // The title (none or empty: no caption bar), single-open, a bold
    // title, a vertically scrolling list and the embedded window's third
    // option.
    LEmbeddedWindowTitledContainer(const char* title, bool singleOpen, bool boldTitle, bool scrollY, bool flag);
    ~LEmbeddedWindowTitledContainer() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int w, int h) override;
    void EvInterWinMessage(int msg, long a, long b) override;

    LEmbeddedWindowList& GetList() { return m_list; }
    LEmbeddedWindowTitledContainerTitleBar& GetCaptionBar() { return m_captionBar; }
    int GetCaptionBarHeight() const { return m_captionBarHeight; }
    const char* GetTitle() const { return m_title; }

private:
    bool HasCaption() const { return m_title[0] != 0; }

    LEmbeddedWindowList m_list;
    LEmbeddedWindowTitledContainerTitleBar m_captionBar;
    int m_captionBarHeight = -1;
    char m_title[260];
};
