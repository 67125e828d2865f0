#pragma once

// The modal browsers of a cloud service: a folder tree beside a file list,
// filled through LCloud::GetFileList alone. The download form picks files,
// the upload form a folder, a name and a type; the transfer itself is the
// caller's.

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/net/LCloud.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/controls/LListView.h"
#include "mac/dialogs/LResizableDialog.h"

class LKey;
class PTreeNode;
class PView;
struct LListFlags;

class LCloudExplorer : public LResizableDialog, public LCoolButtonContainer, public LListViewSorter {
public:
    static constexpr int kFileListId = 101, kFolderTreeId = 102, kRuleId = 2000;
    static constexpr int kCmFileListDoubleClick = 1001, kCmFileListSelChange = 1002, kCmFileTypeChange = 1003;
    static constexpr int kCmFolderListSelChange = 1004, kCmStartPathApply = 1005;
    static constexpr unsigned kTreeImages = 365, kListImages = 364;

    // caption: null for the form's own title; not copied.
    LCloudExplorer(LCloud& cloud, const char* caption, const char* startPath);
    ~LCloudExplorer() override;

    void InitDialog() override;
    void EvWindowReady() override;
    void DestroyDialog() override;
    void Command(int id, int extra) override;
    using LResizableDialog::LayoutControls;
    bool LayoutControls(int w, int h) override;

    // Modal over the parent's window, its size kept under the settings
    // name; true when closed with OK.
    virtual bool Open(PView* parent, const char* settingsName);
    virtual void CmFileListDoubleClick();
    virtual void CmFolderListSelChange();
    virtual void FileListFlagsSet(LListFlags& flags);
    virtual void SetupResponsiveLayout();

    // The entry of the list's first selected row; null without one.
    LCloudFile* SelectedFileGet();
    void UpdateList(const char* folder);
    void FillListView();
    void FillListViewItem(char* name, LCloudFile& entry);
    void CmStartPathApply();

    LCloudFile* FindEntry(uint64_t id) const;

    LCloud* pCloud;                     // not owned
    LList<LCloudFile> fileList;         // the folder last listed
    char szFolderPath[kLCloudPathSize]; // "/" or "/a/b"
    const char* pszCaption;             // not owned
    char szStartPath[kLCloudPathSize];
    bool bHideFiles;                    // while the start path is walked
    LProcessInterface* pWalkProgress;   // the walk's progress window
    double dWalkSteps;
    double dWalkDone;

protected:
    // Lists the item's folder: selecting it again lists nothing by itself.
    void SelectFolderItem(PTreeNode* item);
    // The base rows of the layout, into the cleared root table.
    void SetupBrowserLayout();
    // The buttons row, the end of the root table and, once the window can
    // take it, the layout at its present size.
    void FinishResponsiveLayout();
    // The controls every form has.
    void InitBrowser();
};

class LCloudExplorerDownload : public LCloudExplorer {
public:
    LCloudExplorerDownload(LCloud& cloud, const char* caption, const char* startPath)
        : LCloudExplorer(cloud, caption, startPath)
    {
    }
    ~LCloudExplorerDownload() override;

    void InitDialog() override;
    bool CmOk() override;
    void EnableControls() override;
    using LCloudExplorer::EvKeyDown;
    bool EvKeyDown(LKey key) override;
    void FileListFlagsSet(LListFlags& flags) override;

    int* pSelectedIDs = nullptr; // new[], owned
    uint64_t nSelectedCount = 0;
    bool bMultiSelect = false;
};

// Walks the entries chosen in a closed download dialog: IterateToSelected
// finds the entry of the id at the index; the caller advances the index
// and stops at the count or at a null entry.
class LCloudExplorerDownloadFileIterator {
public:
    explicit LCloudExplorerDownloadFileIterator(LCloudExplorerDownload& dialog)
        : pDialog(&dialog), pCurrent(dialog.fileList.GetHead()), nIndex(0)
    {
    }
    void IterateToSelected();

    LCloudExplorerDownload* pDialog;
    LCloudFile* pCurrent;
    int nIndex;
};

class LCloudExplorerUpload : public LCloudExplorer {
public:
    static constexpr int kFileTypeId = 201, kFileNameId = 202, kFileNameLabelId = 203, kFileTypeLabelId = 204;

    LCloudExplorerUpload(LCloud& cloud, const char* caption, const char* startPath)
        : LCloudExplorer(cloud, caption, startPath)
    {
    }

    void InitDialog() override;
    bool CmOk() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    using LCloudExplorer::LayoutControls;
    bool LayoutControls(int w, int h) override;
    void CmFileListDoubleClick() override;
    void SetupResponsiveLayout() override;

    // The typed name made fit for a file into out (kLCloudPathSize bytes);
    // the input then shows it. False when nothing is left.
    bool ParseFileName(char* out);
    bool FormatIsValid(const char* extension) const;
    void CmFileListClick();
    void CmFileTypeChange();

    const char* const* ppszFileTypes = nullptr; // ".mvd" ..., null-ended
    char* pszResultPath = nullptr;              // kLCloudPathSize bytes of the caller
    const char* pszFileName = nullptr;          // proposed name, may be null
};
