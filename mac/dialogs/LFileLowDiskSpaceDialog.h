#pragma once

class PView;
struct LDialogMenuItem;

// The choice offered when a file could not be written for lack of room:
// empty the recycle bin, delete the program's old temporary files, choose
// another place, look through the disk in the file manager, or try again.
class LFileLowDiskSpaceDialog {
public:
    // Choices of the menu.
    static constexpr int kEmptyRecycleBin = 300;
    static constexpr int kChooseLocation = 301;
    static constexpr int kExplore = 302;
    static constexpr int kTryAgain = 303;
    static constexpr int kDeleteTemporaryFiles = 304;

    // A stand-in for the user (tests): it sees the rows and answers with
    // an id; an id that is not among the rows counts as cancelled.
    using Chooser = int (*)(const LDialogMenuItem* rows, void* context);

    // Null heading and text take the standard ones; the path is copied.
    LFileLowDiskSpaceDialog(PView* parent, const char* path, const char* heading, const char* text);
    virtual ~LFileLowDiskSpaceDialog() = default;

    // 0 give up, 1 try again, 2 temporary files deleted (try again), 3
    // choose another location.
    int Open();
    // The chosen id, or -1 when the dialog was cancelled or closed.
    virtual int ShowDialogMenu();

    const char* GetPath() const { return m_path; }
    const char* GetHeading() const { return m_heading; }
    const char* GetText() const { return m_text; }

    static void SetChooser(Chooser chooser, void* context);

protected:
    int ShowTable(const LDialogMenuItem* rows);

    PView* m_parent;
    char m_path[260];
    const char* m_heading;
    const char* m_text;
};

// The same without the choice of another location, for writers that cannot
// move their file.
class LFileLowDiskSpaceNoRelocateDialog : public LFileLowDiskSpaceDialog {
public:
    using LFileLowDiskSpaceDialog::LFileLowDiskSpaceDialog;
    int ShowDialogMenu() override;
};

int LFileLowDiskSpaceDialogOpen(PView* parent, const char* path, const char* heading, const char* text);
int LFileLowDiskSpaceNoRelocateDialogOpen(PView* parent, const char* path, const char* heading, const char* text);

// The files older than this in the program's temporary folder go when the
// user asks to delete temporary files.
constexpr unsigned long long kLFileTemporaryFilesAge = 2592000;
