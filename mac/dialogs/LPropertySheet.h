#pragma once

#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/controls/LTabView.h"

class LPropertySheet;

// A page of a property sheet: an embedded window made from generated
// dialog data inside the sheet, shown as one of its tabs.
class LPropertyPage : public LEmbeddedWindow {
public:
    LPropertyPage() : LEmbeddedWindow(false, false, false) {}
    ~LPropertyPage() override;

    void InitDialog() override {}
    // Both close the sheet; a page outside a sheet closes as a panel.
    void Close(int code) override;
    void Close() override;
    void EnableWindow(bool enable) override { LEmbeddedWindow::EnableWindow(enable); }
    virtual void Activate() {}
    virtual void Deactivate() {}

    // Makes the page's window inside the sheet and records its size in
    // points (the description's, or what its layout needs when larger).
    void CreatePage(const LDialogGenData& gen, LPropertySheet* sheet);

    LPropertySheet* GetSheet() const { return m_sheet; }
    int GetPageWidth() const { return m_width; }
    int GetPageHeight() const { return m_height; }
    bool IsVisited() const { return m_visited; }
    void SetVisited(bool visited) { m_visited = visited; }

protected:
    LPropertySheet* m_sheet = nullptr; // not owned
    int m_width = 0;
    int m_height = 0;
    bool m_visited = false;
};

// The sheet's tab view: it asks the sheet before a switch and tells the
// pages when they come and go.
class LPropertyTabViewImpl : public LCocoaTabViewImpl {
public:
    explicit LPropertyTabViewImpl(LPropertySheet* sheet);

    LPropertySheet* GetSheet() const { return m_sheet; }
    // The page's root view of the current tab, or of a tab; null without.
    PView* GetWindowHandleForCurrentPage() const;
    PView* GetWindowHandleForPageAtIndex(int index) const;
    // The page shown by a tab, or null.
    LPropertyPage* GetPageAtIndex(int index) const;
    LPropertyPage* GetCurrentPage() const { return GetPageAtIndex(GetCurrentTab()); }

private:
    ~LPropertyTabViewImpl() override = default;
    bool TabViewShouldSelectItem(PTabView* tabView, PTabViewItem* item) override;
    void TabViewWillSelectItem(PTabView* tabView, PTabViewItem* item) override;
    void TabViewDidSelectItem(PTabView* tabView, PTabViewItem* item) override;

    LPropertySheet* m_sheet; // not owned
};

// A modal dialog of pages shown as tabs, with OK, Cancel and Help below;
// it takes the size of the current page. OK asks every page that was shown.
class LPropertySheet : public LDialog {
public:
    LPropertySheet();
    ~LPropertySheet() override;

    // The tab is labelled with the title, or the description's caption
    // when the title is null.
    void AddPage(LPropertyPage& page, const LDialogGenData& gen, const char* title);
    // Shows the page at firstPage first; true for a close with OK. The
    // last argument is not used.
    bool Open(PView* parentView, const char* caption, unsigned long firstPage, int unused);

    void InitDialog() override;
    void EvWindowReady() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void EnableControls() override;
    void CmHelp() override;

    // Places the tab view, the buttons and the window for the page.
    void ResizeAndRelayout(LPropertyPage* page);
    // The page came to the front: activated, marked visited, sized for.
    void PageShown(LPropertyPage* page);

    LPropertyTabViewImpl* GetTabView() const { return m_tabView; }
    LPropertyPage* GetCurrentPage() const { return m_tabView ? m_tabView->GetCurrentPage() : nullptr; }
    const char* GetSheetCaption() const { return m_caption; }

private:
    LPropertyTabViewImpl* m_tabView; // owned
    char m_caption[260];
};
