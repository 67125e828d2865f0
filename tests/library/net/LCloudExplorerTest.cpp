// The cloud browsers on the null backend over an in-memory service: the
// listings the start path asks for, the folder tree kept in step with
// them, failed listings, the chosen files of the download form, and the
// remote path, name cleaning and type of the upload form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/net/LCloudExplorer.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/windows/LKey.h"
#include "platform/controls/PButton.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/library/net/CloudExplorerScript.h"
#include "tests/library/net/MemoryCloud.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

using Explorer = LCloudExplorer;

// One script serves all tests: Run gives it the actions for the dialog about to open, and TearDown
// takes them away again.
mvtest::ExplorerScript gModal;
std::vector<std::string> gAlerts;

// Stands in for the alert window, so no test waits for a click. Each alert becomes
// "heading|message|button", with up to three buttons and a stop at the first empty text.
int RecordAlert(const LAlert& alert)
{
    std::string text = std::string(alert.GetHeading()) + "|" + alert.GetMessage();
    for (int i = 0; i < 3 && alert.GetButtonText(i)[0]; ++i)
        text += std::string("|") + alert.GetButtonText(i);
    gAlerts.push_back(text);
    return 1;
}

// Joins the name and size columns of each row, in the order shown, as in "a.mvd 1 kB".
std::vector<std::string> Rows(Explorer& d)
{
    std::vector<std::string> rows;
    char name[260], size[260];
    for (int r = 0; r < d.LVGetCount(Explorer::kFileListId); ++r) {
        d.LVGetColumnString(Explorer::kFileListId, r, 0, name);
        d.LVGetColumnString(Explorer::kFileListId, r, 1, size);
        rows.push_back(std::string(name) + " " + size);
    }
    return rows;
}

// Lists the direct children only, in tree order, so that comparisons check the order as well as
// the names.
std::vector<std::string> Children(Explorer& d, PTreeNode* item)
{
    std::vector<std::string> names;
    char text[260];
    for (PTreeNode* c = d.TVGetFirstChild(Explorer::kFolderTreeId, item); c;
         c = d.TVGetNextChild(Explorer::kFolderTreeId, c))
        names.push_back(d.TVGetText(Explorer::kFolderTreeId, c, text));
    return names;
}

// Compares the exact text among the direct children and gives null when none matches, so callers
// assert the result before they use it.
PTreeNode* Child(Explorer& d, PTreeNode* item, const std::string& name)
{
    char text[260];
    for (PTreeNode* c = d.TVGetFirstChild(Explorer::kFolderTreeId, item); c;
         c = d.TVGetNextChild(Explorer::kFolderTreeId, c))
        if (name == d.TVGetText(Explorer::kFolderTreeId, c, text))
            return c;
    return nullptr;
}

std::string Selected(Explorer& d)
{
    char text[260];
    return d.TVGetText(Explorer::kFolderTreeId, d.TVGetSel(Explorer::kFolderTreeId), text);
}

// Finds a row by name, so a test does not depend on where sorting puts a file; -1 when it is not
// listed.
int RowOf(Explorer& d, const std::string& name)
{
    char text[260];
    for (int r = 0; r < d.LVGetCount(Explorer::kFileListId); ++r)
        if (name == d.LVGetColumnString(Explorer::kFileListId, r, 0, text))
            return r;
    return -1;
}

// The input itself or the field editor that edits it.
bool NameHasFocus(Explorer& d)
{
    PView* input = d.GetControlHandle(LCloudExplorerUpload::kFileNameId);
    return d.GetCocoaWindow()->GetFirstResponder() == input || d.IsControlFocus(LCloudExplorerUpload::kFileNameId);
}

class LCloudExplorerTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        Loop()->SetEventTarget(PApplicationEventTarget());
        LAlert::SetPresenter(&RecordAlert);
        gAlerts.clear();
        // Sizes are picked around multiples of 1024: 1500 shows as 1 kB, 1000 as 0 kB, 4096 as 4
        // kB and 2048 as 2 kB. Scores is added before Archive, so a tree that shows Archive first
        // proves that the listing was sorted.
        cloud.AddFile("/a.mvd", 1500);
        cloud.AddFile("/b.mvd", 1000);
        cloud.AddFolder("/Scores");
        cloud.AddFolder("/Archive");
        cloud.AddFile("/Scores/s.mvd", 4096);
        cloud.AddFolder("/Scores/Old");
        cloud.AddFile("/Scores/Old/old.mvd", 2048);
        cloud.AddFile("/Scores/Old/notes.pdf", 10);
    }
    void TearDown() override
    {
        // The script is global and outlives the test, while its actions hold references to the
        // test's locals, so they are dropped here.
        gModal.act = nullptr;
        LAlert::SetPresenter(nullptr);
        Loop()->SetEventTarget(nullptr);
        LMacWindowFixture::TearDown();
    }
    bool Run(Explorer& dialog, std::function<void(Explorer&)> act)
    {
        gModal.act = std::move(act);
        // Posted before Open, because Open does not return until the dialog has closed; the
        // actions run inside that call.
        gModal.Post();
        const bool result = dialog.Open(nullptr, "CloudExplorerTest");
        gModal.posted = false;
        Drain();
        // Without this check, a dialog that closed before the script acted would pass, as none of
        // the expectations in the actions would have run.
        EXPECT_TRUE(gModal.acted);
        return result;
    }

    // GoogleTest builds a new fixture for each test, so what one test removes or makes fail does
    // not reach the next.
    mvtest::MemoryCloud cloud;
};

TEST_F(LCloudExplorerTest, TheRootStartListsTheRootOnceAndShowsItsFoldersAndFiles)
{
    LCloudExplorerDownload d(cloud, nullptr, "/");
    // The actions end without pressing OK, so Open reports false.
    EXPECT_FALSE(Run(d, [&](Explorer& e) {
        EXPECT_STREQ(e.GetStoredCaption(), "Download File");
        EXPECT_EQ(mvtest::Button(e, kCmOk), "Load File");
        EXPECT_EQ(Selected(e), "/");
        EXPECT_EQ(Children(e, e.TVGetRoot(Explorer::kFolderTreeId)), (std::vector<std::string>{"Archive", "Scores"}));
        // 1,500 bytes are 1 kB, 1,000 bytes 0 kB: the size is rounded down.
        EXPECT_EQ(Rows(e), (std::vector<std::string>{"a.mvd 1 kB", "b.mvd 0 kB"}));
        EXPECT_STREQ(e.szFolderPath, "/");
        // OK waits for a file.
        e.EnableControls();
        EXPECT_FALSE(e.IsControlEnabled(kCmOk));
        e.LVSetCurSel(Explorer::kFileListId, RowOf(e, "a.mvd"));
        e.EnableControls();
        EXPECT_TRUE(e.IsControlEnabled(kCmOk));
        LCloudFile* chosen = e.SelectedFileGet();
        // A failed ASSERT leaves only this lambda, not the test; the checks after Run still take
        // place.
        ASSERT_NE(chosen, nullptr);
        EXPECT_STREQ(chosen->szPath, "/a.mvd");
    }));
    // A single entry shows that the start did not ask for the root a second time.
    EXPECT_EQ(cloud.listed, std::vector<std::string>{"/"});
    // A file was selected when the dialog closed, yet without OK nothing counts as chosen.
    EXPECT_EQ(d.nSelectedCount, 0u);
}

TEST_F(LCloudExplorerTest, AStartPathIsWalkedShowingFilesOnlyForItsLastFolder)
{
    // A caption that is given replaces the "Download File" that null produces in the test above.
    LCloudExplorerDownload d(cloud, "Pick", "/Scores/Old");
    Run(d, [&](Explorer& e) {
        EXPECT_STREQ(e.GetStoredCaption(), "Pick");
        EXPECT_EQ(Selected(e), "Old");
        EXPECT_STREQ(e.szFolderPath, "/Scores/Old");
        // old.mvd was added first but notes.pdf is shown first, so the rows are in name order; its
        // 10 bytes round down to 0 kB.
        EXPECT_EQ(Rows(e), (std::vector<std::string>{"notes.pdf 0 kB", "old.mvd 2 kB"}));
        PTreeNode* scores = Child(e, e.TVGetRoot(Explorer::kFolderTreeId), "Scores");
        ASSERT_NE(scores, nullptr);
        EXPECT_EQ(Children(e, scores), std::vector<std::string>{"Old"});
    });
    // Each folder on the path is asked for once, from the root down. The files of the root and of
    // Scores do not show up in the rows above.
    EXPECT_EQ(cloud.listed, (std::vector<std::string>{"/", "/Scores", "/Scores/Old"}));
}

TEST_F(LCloudExplorerTest, AStartPathThatIsNotThereOpensTheDeepestFolderFound)
{
    // The folder and its two files are removed each by its own path, so nothing below /Scores/Old
    // is left in the service.
    cloud.Remove("/Scores/Old");
    cloud.Remove("/Scores/Old/old.mvd");
    cloud.Remove("/Scores/Old/notes.pdf");
    LCloudExplorerDownload d(cloud, nullptr, "/Scores/Old");
    Run(d, [&](Explorer& e) {
        // The walk gets as far as Scores, finds no Old in it and settles there, and the folder
        // path follows the selection.
        EXPECT_EQ(Selected(e), "Scores");
        EXPECT_STREQ(e.szFolderPath, "/Scores");
        EXPECT_EQ(Rows(e), std::vector<std::string>{"s.mvd 4 kB"});
    });
    // Scores is listed again, this time with its files.
    EXPECT_EQ(cloud.listed, (std::vector<std::string>{"/", "/Scores", "/Scores"}));
}

TEST_F(LCloudExplorerTest, TheTreeFollowsWhatTheServiceListsAndAFailedListingShowsNothing)
{
    LCloudExplorerDownload d(cloud, nullptr, "/Scores");
    Run(d, [&](Explorer& e) {
        PTreeNode* root = e.TVGetRoot(Explorer::kFolderTreeId);
        EXPECT_EQ(Selected(e), "Scores");
        // The folder goes on the service: selecting its parent drops it.
        cloud.Remove("/Archive");
        cloud.AddFolder("/New");
        // Selecting the node is enough to list the folder: the path and the children are checked
        // right after it, with no command delivered in between.
        e.TVSelectItem(Explorer::kFolderTreeId, root);
        EXPECT_STREQ(e.szFolderPath, "/");
        // New folders join at the end: the tree has no sortable header.
        EXPECT_EQ(Children(e, root), (std::vector<std::string>{"Scores", "New"}));
        // A tree item carries the running number of its folder entry.
        PTreeNode* scores = Child(e, root, "Scores");
        // The number is resolved through FindEntry, which shows that the entry for Scores is still
        // found after the root was listed again.
        LCloudFile* entry = e.FindEntry(e.TVGetUserData(Explorer::kFolderTreeId, scores));
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->szPath, "/Scores");

        // The service fails after one entry: nothing of it is shown and no
        // message comes.
        cloud.failing["/"] = true;
        // The root is already selected, so the selection moves away and comes back to have it
        // listed again, this time with the failure switched on.
        e.TVSelectItem(Explorer::kFolderTreeId, scores);
        e.TVSelectItem(Explorer::kFolderTreeId, root);
        // The entries, the tree and the rows are checked apart, since a failed listing has to
        // empty all three.
        EXPECT_EQ(e.fileList.GetCount(), 0u);
        EXPECT_TRUE(Children(e, root).empty());
        EXPECT_TRUE(Rows(e).empty());
    });
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(LCloudExplorerTest, SeveralFilesAreChosenWithSelectAllAndWalkedInRowOrder)
{
    LCloudExplorerDownload d(cloud, nullptr, "/");
    // Set before the dialog opens, as it also changes the button text to "Load File(s)".
    d.bMultiSelect = true;
    std::vector<std::string> rows;
    EXPECT_TRUE(Run(d, [&](Explorer& e) {
        EXPECT_EQ(mvtest::Button(e, kCmOk), "Load File(s)");
        EXPECT_TRUE(static_cast<LCloudExplorerDownload&>(e).EvKeyDown(LKey(unsigned('A') | kLKeyCommand)));
        // Two is the number of files in the root; the folders Archive and Scores appear in the
        // tree and not among the rows.
        EXPECT_EQ(e.LVGetSelCount(Explorer::kFileListId), 2);
        rows = Rows(e);
        EXPECT_TRUE(mvtest::PressOk(e));
    }));
    ASSERT_EQ(d.nSelectedCount, 2u);
    std::vector<std::string> walked;
    // The dialog has closed by now, so this also shows that the chosen files stay readable through
    // the dialog object.
    LCloudExplorerDownloadFileIterator it(d);
    // The index counts chosen files from 0: 0 leads to a.mvd and 1 to b.mvd, and the loop ends at
    // nSelectedCount, which is 2. IterateToSelected has to run after each step, as it is what sets
    // pCurrent.
    for (; uint64_t(it.nIndex) < d.nSelectedCount; ++it.nIndex) {
        it.IterateToSelected();
        ASSERT_NE(it.pCurrent, nullptr);
        walked.push_back(it.pCurrent->szName);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"a.mvd", "b.mvd"}));

    // With a single choice Command+A selects nothing more; a double click
    // on a file is OK.
    LCloudExplorerDownload single(cloud, nullptr, "/");
    EXPECT_TRUE(Run(single, [&](Explorer& e) {
        // b.mvd is the second row, so a Command+A or a double click that fell back to the first
        // row would show up in the path checked at the end.
        e.LVSetCurSel(Explorer::kFileListId, RowOf(e, "b.mvd"));
        static_cast<LCloudExplorerDownload&>(e).EvKeyDown(LKey(unsigned('A') | kLKeyCommand));
        EXPECT_EQ(e.LVGetSelCount(Explorer::kFileListId), 1);
        e.CmFileListDoubleClick();
        Drain();
    }));
    ASSERT_EQ(single.nSelectedCount, 1u);
    LCloudExplorerDownloadFileIterator one(single);
    one.IterateToSelected();
    ASSERT_NE(one.pCurrent, nullptr);
    EXPECT_STREQ(one.pCurrent->szPath, "/b.mvd");
}

// The list ends with null. Its order gives the type indexes used below: 0 is .mvd and 1 is .xml.
const char* const kTypes[] = {".mvd", ".xml", nullptr};

TEST_F(LCloudExplorerTest, TheUploadPathIsTheFolderAndTheNameWithTheChosenType)
{
    struct Case {
        const char* start;
        const char* typed;
        int type;
        const char* path;
    };
    // "Song.MVD" keeps its ending because types match without regard to case. ".txt" is not one of
    // the types, so it stays and .mvd is added after it. "a:b" loses its colon and gets type 1,
    // giving "ab.xml". In the root the path has one slash, not two.
    const Case cases[] = {
        {"/Scores", "Song", 0, "/Scores/Song.mvd"},
        {"/Scores", "Song.MVD", 0, "/Scores/Song.MVD"},
        {"/Scores", "Song.txt", 0, "/Scores/Song.txt.mvd"},
        {"/Scores", "a:b", 1, "/Scores/ab.xml"},
        {"/", "Song", 0, "/Song.mvd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A value that no case expects, so a result that was never written cannot pass.
        char result[260] = "untouched";
        LCloudExplorerUpload d(cloud, nullptr, c.start);
        d.ppszFileTypes = kTypes;
        d.pszResultPath = result;
        d.pszFileName = "proposed";
        EXPECT_TRUE(Run(d, [&](Explorer& e) {
            EXPECT_STREQ(e.GetStoredCaption(), "Upload File");
            EXPECT_EQ(mvtest::Button(e, kCmOk), "Upload");
            char text[260];
            EXPECT_STREQ(e.GetText(LCloudExplorerUpload::kFileNameId, text, sizeof text), "proposed");
            e.SetText(LCloudExplorerUpload::kFileNameId, c.typed);
            // Chosen explicitly each time, because the type stored by the previous case would
            // otherwise be the one preselected: the fourth case leaves .xml, while the fifth needs
            // .mvd.
            e.PDLSetCurSel(LCloudExplorerUpload::kFileTypeId, c.type);
            e.EnableControls();
            EXPECT_TRUE(mvtest::PressOk(e));
        }));
        EXPECT_STREQ(result, c.path);
        char stored[260];
        // OK also stores the chosen type, which later uploads start with.
        LUserSettingGetString("Cloud", "FileFormat", "", stored);
        EXPECT_STREQ(stored, kTypes[c.type]);
    }
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(LCloudExplorerTest, ANameThatCleansToNothingIsRefusedAndAnEmptyNameDisablesUpload)
{
    char result[260] = "untouched";
    LCloudExplorerUpload d(cloud, nullptr, "/");
    d.ppszFileTypes = kTypes;
    d.pszResultPath = result;
    EXPECT_FALSE(Run(d, [&](Explorer& e) {
        // No name was proposed, so the input starts empty and has the focus.
        EXPECT_TRUE(NameHasFocus(e));
        e.EnableControls();
        EXPECT_FALSE(e.IsControlEnabled(kCmOk));
        e.SetText(LCloudExplorerUpload::kFileNameId, "...");
        e.EnableControls();
        // The button depends only on there being some text; whether a usable name is left is
        // decided when OK is pressed.
        EXPECT_TRUE(e.IsControlEnabled(kCmOk));
        // The refusal keeps the dialog open, empties the input and puts the focus back in it,
        // ready for another name.
        EXPECT_FALSE(mvtest::PressOk(e));
        EXPECT_TRUE(NameHasFocus(e));
        char text[260];
        EXPECT_STREQ(e.GetText(LCloudExplorerUpload::kFileNameId, text, sizeof text), "");
    }));
    EXPECT_EQ(gAlerts, std::vector<std::string>{
                           "No valid file name provided.|Please enter a valid name for the file you are saving.|OK"});
    // The caller's buffer is not written by a refused name, nor by closing without OK.
    EXPECT_STREQ(result, "untouched");
}

TEST_F(LCloudExplorerTest, TheTypeAndAClickedFileRewriteTheName)
{
    // Stored as the second type, since .mvd would be first in the list anyway and would prove
    // nothing.
    LUserSettingSetString("Cloud", "FileFormat", ".xml");
    LCloudExplorerUpload d(cloud, nullptr, "/");
    d.ppszFileTypes = kTypes;
    d.pszFileName = "Song.mvd";
    Run(d, [&](Explorer& e) {
        char text[260];
        // The type of the last upload comes first.
        e.PDLGetText(LCloudExplorerUpload::kFileTypeId, text);
        EXPECT_STREQ(text, ".xml");
        // The change command is delivered by hand: .mvd is a known type, so it is replaced and
        // "Song.mvd" becomes "Song.xml".
        LMacWindow::DeliverCommand(&e, Explorer::kCmFileTypeChange, 0);
        EXPECT_STREQ(e.GetText(LCloudExplorerUpload::kFileNameId, text, sizeof text), "Song.xml");
        // A name without a known type keeps it and gets the new one.
        e.SetText(LCloudExplorerUpload::kFileNameId, "Song.txt");
        e.PDLSetCurSel(LCloudExplorerUpload::kFileTypeId, 0);
        LMacWindow::DeliverCommand(&e, Explorer::kCmFileTypeChange, 0);
        EXPECT_STREQ(e.GetText(LCloudExplorerUpload::kFileNameId, text, sizeof text), "Song.txt.mvd");
        // Clicking a file takes its name without the extension.
        e.LVSetCurSel(Explorer::kFileListId, RowOf(e, "b.mvd"));
        // As with the type, the row is set first and the command follows; the handler reads the
        // selected row and turns "b.mvd" into "b".
        LMacWindow::DeliverCommand(&e, Explorer::kCmFileListSelChange, 0);
        EXPECT_STREQ(e.GetText(LCloudExplorerUpload::kFileNameId, text, sizeof text), "b");
    });
}

} // namespace
