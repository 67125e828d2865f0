#pragma once

#include "mac/dialogs/LProgressDialog.h"
#include "mac/dialogs/LPropertySheet.h"

class LWizard;
class LWizardPage;
class LCocoaTextStaticImpl;

// The wizard's command ids: "Next" is OK and "Cancel" the window's cancel.
constexpr int kCmWizardBack = LFourCharCode('B', 'a', 'c', 'k');
constexpr int kCmWizardFinish = LFourCharCode('f', 'i', 'n', '!');
constexpr int kCmWizardNext = kCmOk;
constexpr int kLWizardSeparatorTopId = 76;
constexpr int kLWizardSeparatorBottomId = 77;

// The content of one wizard tab: the page's title and subtitle above the
// page's own view.
class LWizardPageViewItemImpl : public PView {
public:
    explicit LWizardPageViewItemImpl(LWizardPage* page);

    // Makes the page's window and the header the first time the page is
    // about to be shown; nothing afterwards.
    void InitWizardPage();
    void SetTitle(const char* text);
    void SetSubtitle(const char* text);
    LWizardPage* GetWizardPage() const { return m_page; }
    void ForgetWizardPage() { m_page = nullptr; }
    LCocoaTabViewImpl* GetTabView() const { return m_tabView; }
    void SetTabView(LCocoaTabViewImpl* tabView) { m_tabView = tabView; }
    const char* GetTitle() const { return m_title; }
    const char* GetSubtitle() const { return m_subtitle; }

private:
    ~LWizardPageViewItemImpl() override = default;

    LWizardPage* m_page;                   // not owned
    LCocoaTabViewImpl* m_tabView = nullptr; // not retained
    LCocoaTextStaticImpl* m_titleView = nullptr;
    LCocoaTextStaticImpl* m_subtitleView = nullptr;
    char m_title[260] = {};
    char m_subtitle[260] = {};
};

// The wizard's tab view: no tabs, no border; the wizard changes pages.
class LWizardTabViewImpl : public LCocoaTabViewImpl {
public:
    LWizardTabViewImpl();

    LWizard* GetWizardDialog() const { return m_wizardDialog; }
    void SetWizardDialog(LWizard* wizard) { m_wizardDialog = wizard; }
    LWizardPage* GetCurrentWizardPage() const;
    LWizardPage* GetPageOfIndex(int index) const;
    bool IsLastItemSelected() const;
    bool IsFirstItemSelected() const;
    void SelectNextTab();
    void SelectPreviousTab();
    // The sequence of a switch, for a page the tab view selected by itself.
    void ShowItem(PTabViewItem* item);

private:
    ~LWizardTabViewImpl() override = default;
    bool TabViewShouldSelectItem(PTabView* tabView, PTabViewItem* item) override;
    void TabViewWillSelectItem(PTabView* tabView, PTabViewItem* item) override;
    void TabViewDidSelectItem(PTabView* tabView, PTabViewItem* item) override;

    LWizard* m_wizardDialog = nullptr; // not owned
};

// A page of a wizard: it can refuse to be left (CmOk, CmCancel), be
// skipped (IsPageValid) and says which buttons it shows.
class LWizardPage : public LPropertyPage {
public:
    LWizardPage();
    ~LWizardPage() override;

    void Close() override;
    void CmHelp() override;
    virtual bool IsPageValid() const { return true; }
    // Left 0, top 0 and the client size.
    virtual void GetClientRect(LRectangle& rect) const;
    // A process page does its work through its process interface while it
    // is shown: the wizard runs the interface's modal session from the
    // page's showing until the page is left or the wizard is cancelled.
    virtual bool IsProcessPage() { return false; }
    LMacProcessInterfaceModal& GetProcessInterface() { return m_process; }

    void CreateCocoaWizardPage(const LDialogGenData& gen, bool help);
    void InitCocoaWizardPage();
    void EnableChangePage(bool enable);
    void CallNextIfPending();

    LWizard* GetWizard() const { return m_wizard; }
    void SetWizard(LWizard* wizard) { m_wizard = wizard; }
    LWizardPageViewItemImpl* GetPageItemView() const { return m_itemView; }
    bool IsNextPending() const { return m_nextPending; }
    void SetNextPending(bool pending) { m_nextPending = pending; }

    bool bShowBack = false;
    bool bShowNext = true;
    bool bShowFinish = false;
    bool bShowHelp = false;

protected:
    LWizard* m_wizard = nullptr; // not owned
    bool m_nextPending = false;
    LWizardPageViewItemImpl* m_itemView = nullptr; // owned (one reference)
    unsigned m_pageWidth = 0;
    unsigned m_pageHeight = 0;
    LDialogGenData* m_description = nullptr; // owned
    LMacProcessInterfaceModal m_process{this};
};

// A modal dialog that shows its pages one at a time with Back, Next,
// Finish, Cancel and Help; true from Open only for a close with OK.
class LWizard : public LDialog {
public:
    LWizard();
    ~LWizard() override;

    // Pages are shown in the order they are added.
    void AddPage(LWizardPage& page, const LDialogGenData& gen, const char* title, const char* subtitle, bool help);
    bool Open(PView* parentView, const char* caption);

    void Next();
    void Back();
    void Finish();

    void InitDialog() override;
    void EvWindowReady() override;
    void DestroyDialog() override;
    bool CmCancel() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void CmHelp() override;

    // The button row over a rectangle in pixels.
    void LayoutButtons(int x, int y, int w, int h);
    // The size Open gives the window, in pixels.
    void GetWizardSizePixels(int& w, int& h) const;

    LWizardTabViewImpl* GetTabView() const { return m_tabView; }
    LWizardPage* GetCurrentPage() const { return m_tabView ? m_tabView->GetCurrentWizardPage() : nullptr; }
    const char* GetWizardCaption() const { return m_caption; }
    int GetLargestPageWidth() const { return m_largestPageWidth; }
    int GetLargestPageHeight() const { return m_largestPageHeight; }

private:
    // The page leaves the front: its own hook, then a process page's
    // session ends.
    void LeavePage(LWizardPage* page);
    static void StopProcessSession(LWizardPage* page);

    LWizardTabViewImpl* m_tabView; // owned
    char m_caption[260];
    int m_dialogWidth = 0;
    int m_dialogHeight = 0;
    int m_largestPageWidth = 0;
    int m_largestPageHeight = 0;
};
