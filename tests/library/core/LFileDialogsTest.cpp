/*
 * Tests how a file type filter becomes dialog groups, how the file dialogs treat the user's
 * choice, and how the trash is emptied. Filters are parsed into flat lists that the file type
 * control uses to set a panel's allowed types. For the dialogs, the fixture replaces the user:
 * Script queues one answer per panel, Alert records each question and returns a queued reply, and
 * both must be set before the Browse call. Tests then compare the caller's path, folder and group
 * buffers, which serve as input and output. Group numbers are 1-based in those buffers but 0-based
 * in the panel.
 */
#include "tests/library/core/LStartupTestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/core/LFileDialogs.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LStringList.h"
#include "platform/files/PFilePanelPrivate.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

// Joins texts in the form the dialogs expect: each ends with a zero and one more zero ends the
// list. {"A", "*.a"} becomes A, zero, *.a, zero, zero. The result must travel as std::string or
// through c_str(), since measuring it as a C string would stop after the first text.
std::string Filter(std::initializer_list<const char*> texts)
{
    std::string out;
    for (const char* t : texts) {
        out += t;
        out += '\0';
    }
    out += '\0';
    return out;
}

// Copies into standard containers so that EXPECT_EQ can compare whole lists and print both sides
// on failure.
std::vector<std::string> Strings(const LFileTypeTexts& texts)
{
    std::vector<std::string> out;
    for (uint64_t i = 0; i < texts.GetCount(); ++i)
        out.emplace_back(texts[i].GetString());
    return out;
}

std::vector<int64_t> Numbers(const LVector<int64_t>& v)
{
    std::vector<int64_t> out;
    for (uint64_t i = 0; i < v.GetCount(); ++i)
        out.push_back(v[i]);
    return out;
}

// Extensions of the groups go into one flat list, and each group's index says where its own start
// there. In the second case the list is mvd, xml, musicxml, MXL with indices 0, 2 and -1, where -1
// marks a group for all files. The default group is the 1-based number of the group holding the
// default extension, compared without regard to case or a leading dot, so "mxl" gives 2.
TEST(LParseFileTypes, BuildsGroupsExtensionsFirstIndicesAndTheDefaultGroup)
{
    struct Case {
        std::string filter;
        const char* defaultExtension;
        // 0 and -1 both mean that no group has been picked yet, so one is looked up. A positive
        // number is kept even if the default extension belongs elsewhere.
        int64_t groupIn;
        std::vector<std::string> names, extensions;
        std::vector<int64_t> indices;
        int64_t groupOut;
    } cases[] = {
        {Filter({"Scores", "*.mvd", "All Files", "*.*"}), ".mvd", 0, {"Scores", "All Files"}, {"mvd"}, {0, -1}, 1},
        {Filter({"Scores", "*.mvd;*.xml", "MusicXML", "*.musicxml; *.MXL", "All Files", "*.*"}),
         "mxl", 0, {"Scores", "MusicXML", "All Files"}, {"mvd", "xml", "musicxml", "MXL"}, {0, 2, -1}, 2},
        // A group handed in is kept; an unknown default extension leaves 0.
        {Filter({"Scores", "*.mvd", "Text", "*.txt"}), ".txt", 1, {"Scores", "Text"}, {"mvd", "txt"}, {0, 1}, 1},
        {Filter({"Scores", "*.mvd"}), ".pdf", 0, {"Scores"}, {"mvd"}, {0}, 0},
        // "*.*" first gives -1 even with extensions after it.
        {Filter({"Any", "*.*;*.mid", "Scores", "*.mvd"}), "mvd", -1, {"Any", "Scores"}, {"mid", "mvd"}, {-1, 1}, 2},
        // The list ends at a group without patterns.
        {std::string("A\0*.a\0B\0\0C\0*.c\0\0", 17), "c", 0, {"A"}, {"a"}, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0] + " / " + c.defaultExtension);
        LFileTypeTexts extensions, names;
        LVector<int64_t> indices;
        int64_t group = c.groupIn;
        // Starts below zero so that the final check proves a width was really measured.
        double widest = -1;
        LParseFileTypes(extensions, indices, names, c.defaultExtension, &group, &widest, c.filter.c_str());
        EXPECT_EQ(Strings(names), c.names);
        EXPECT_EQ(Strings(extensions), c.extensions);
        EXPECT_EQ(Numbers(indices), c.indices);
        EXPECT_EQ(group, c.groupOut);
        EXPECT_GT(widest, 0);
    }
}

TEST(LParseFileTypes, AnEmptyFilterChangesNothingAndTheWidestNameIsMeasured)
{
    LFileTypeTexts extensions, names;
    LVector<int64_t> indices;
    // A list with content shows that an empty filter leaves the outputs alone, rather than
    // clearing them.
    extensions.Add(LStringLongTemplate<char>("keep"));
    int64_t group = 0;
    double widest = 7;
    LParseFileTypes(extensions, indices, names, ".mvd", &group, &widest, "\0");
    LParseFileTypes(extensions, indices, names, ".mvd", &group, &widest, nullptr);
    EXPECT_EQ(Strings(extensions), std::vector<std::string>{"keep"});
    EXPECT_EQ(widest, 7);

    double shortWidth = 0, longWidth = 0;
    // A caller not interested in a default group may pass null for both the extension and the
    // group.
    LParseFileTypes(extensions, indices, names, nullptr, nullptr, &shortWidth, Filter({"A", "*.a"}).c_str());
    LParseFileTypes(extensions, indices, names, nullptr, nullptr, &longWidth,
                    Filter({"A", "*.a", "A much longer group name", "*.b"}).c_str());
    // The 24-character name must set the width although it comes second; a width taken from the
    // first group would equal the short one.
    EXPECT_GT(longWidth, 3 * shortWidth);
}

TEST(LSavePanelFileTypesControl, TheChosenGroupSetsThePanelsAllowedTypes)
{
    // Flat extensions are mvd, xml, mxl with indices 0, 1 and -1. Group 2 therefore owns entries 1
    // and 2, and group 3 allows everything.
    const std::string filter = Filter({"Scores", "*.mvd", "Exchange", "*.xml;*.mxl", "All Files", "*.*"});
    LFileTypeTexts extensions, names;
    LVector<int64_t> indices;
    int64_t group = 0;
    double widest = 0;
    LParseFileTypes(extensions, indices, names, "mvd", &group, &widest, filter.c_str());

    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelSave));
    // Without an extension list, whether null or empty, no control is created and the caller gets
    // null.
    EXPECT_EQ(LSavePanelFileTypesControl::InitWithSavePanel(panel.Get(), &names, nullptr, &indices, 1, widest, true),
              nullptr);
    LFileTypeTexts none;
    EXPECT_EQ(LSavePanelFileTypesControl::InitWithSavePanel(panel.Get(), &names, &none, &indices, 1, widest, true),
              nullptr);
    {
        LSavePanelFileTypesControl* control =
            LSavePanelFileTypesControl::InitWithSavePanel(panel.Get(), &names, &extensions, &indices, group, 100, true);
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->GetLabel(), "Format:");
        // The width handed in is that of the widest name: 100 gives a pop-up of 160, and the
        // accessory around it adds another 76 to reach 236.
        EXPECT_EQ(control->GetPopUpFrame().size.width, 160);
        EXPECT_EQ(control->GetAccessoryFrame().size.width, 236);
        EXPECT_EQ(PFilePanelCopyTypeGroupNames(*panel.Get()), (std::vector<std::string>{"Scores", "Exchange", "All Files"}));
        EXPECT_EQ(PFilePanelCopyTypeGroupTypes(*panel.Get(), 1), (std::vector<std::string>{"xml", "mxl"}));
        EXPECT_EQ(control->GetSelectedGroup(), 1);
        // Set during creation already, before the user touches the pop-up, so the panel starts
        // with the types of the default group.
        EXPECT_EQ(PFilePanelCopyAllowedFileTypes(*panel.Get()), std::vector<std::string>{"mvd"});
        EXPECT_FALSE(panel->IsNameAllowed("a.txt"));
        EXPECT_TRUE(panel->IsNameAllowed("a.MVD"));

        // The panel counts groups from 0 and the control from 1, so choosing 2 here selects group
        // 3.
        panel->UserChoseTypeGroup(2);
        EXPECT_EQ(control->GetSelectedGroup(), 3);
        // An empty list of allowed types means no restriction, which is how "*.*" reaches the
        // panel.
        EXPECT_TRUE(PFilePanelCopyAllowedFileTypes(*panel.Get()).empty());
        EXPECT_TRUE(panel->IsNameAllowed("a.txt"));
        panel->UserChoseTypeGroup(1);
        EXPECT_EQ(PFilePanelCopyAllowedFileTypes(*panel.Get()), (std::vector<std::string>{"xml", "mxl"}));
        panel->UserChoseTypeGroup(7); // out of range: ignored
        EXPECT_EQ(control->GetSelectedGroup(), 2);
        // The caller owns the control. Deleting it also takes its groups off the panel, which
        // lives on and is used again below.
        delete control;
    }
    EXPECT_TRUE(PFilePanelCopyTypeGroupNames(*panel.Get()).empty());

    // Default groups out of range are clamped; open panels say "Enable:".
    for (int64_t in : {int64_t(-4), int64_t(0), int64_t(99)}) {
        LSavePanelFileTypesControl* control =
            LSavePanelFileTypesControl::InitWithSavePanel(panel.Get(), &names, &extensions, &indices, in, 0, false);
        ASSERT_NE(control, nullptr);
        // With three groups, 99 becomes 3, while -4 and 0 become 1.
        EXPECT_EQ(control->GetSelectedGroup(), in > 3 ? 3 : 1);
        EXPECT_STREQ(control->GetLabel(), "Enable:");
        delete control;
    }
}

// The dialogs on the null backend: a scripted user answers each panel.
class LFileDialogsFixture : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs. The alert lists are
    // static and outlive each fixture object, so they have to be emptied before the next test uses
    // them.
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        // Outside the home folder, so chosen files need registering.
        m_files = m_scratch.Root() + "/files/Mein Ordner ü";
        fs::create_directories(m_files);
        LFileSetDialogAlertFunction(&LFileDialogsFixture::Alert);
        s_alerts.clear();
        s_answers.clear();
    }
    // The responder captures this fixture and must be gone before the object is destroyed. The
    // bookmark manager is a shared instance; destroying it keeps files registered by one test from
    // satisfying Registered in the next.
    void TearDown() override
    {
        PFilePanelSetNullResponder(nullptr);
        LFileSetDialogAlertFunction(nullptr);
        LSandboxBookmarkManager::Destroy();
        m_scratch.Restore();
    }
    // The stream is a temporary, closed at the end of its statement, so the file is complete on
    // disk when the path is returned. The name is UTF-8 and may contain spaces, as the tests want
    // such paths back byte for byte.
    std::string MakeFile(const std::string& name)
    {
        const std::string path = m_files + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    // Reachable through a registered item; a save name that names no file
    // yet is found as a registered path.
    static bool Registered(const std::string& path)
    {
        LSandboxBookmarkManager* manager = LSandboxBookmarkManager::pInstance;
        if (!manager)
            return false;
        // Looks for an item with exactly this path first. The fallback below also answers for a
        // file inside a registered folder, which the folder test relies on.
        for (const LSandboxBookmarkItem* item = manager->GetFiles().GetHead(); item; item = item->next)
            if (path == item->path)
                return true;
        return LSandboxBookmarkManager::IsAccessStarted(path.c_str());
    }
    // Each run answers with the next script entry: paths to choose (an
    // empty list cancels), after checking the panel with a callback.
    struct Step {
        // The defaults let a script entry give just its paths. A group of -1 leaves the pop-up as
        // the dialog set it; other values are 0-based panel groups.
        Step(std::vector<std::string> p = {}, int g = -1, std::function<void(PFilePanel&)> c = {})
            : paths(std::move(p)), group(g), check(std::move(c))
        {
        }
        std::vector<std::string> paths;
        int group;
        std::function<void(PFilePanel&)> check;
    };
    // Replaces the earlier script and restarts the run count, so m_runs afterwards tells how many
    // panels this script has answered.
    void Script(std::vector<Step> steps)
    {
        m_steps = std::move(steps);
        m_runs = 0;
        PFilePanelSetNullResponder([this](PFilePanel& panel) {
            // A panel beyond the script is cancelled, so an unexpected extra run ends the dialog
            // with a failed result instead of repeating it.
            if (m_runs >= m_steps.size())
                return PFilePanelCancel;
            const Step& step = m_steps[m_runs++];
            // Runs before the group and paths are applied, so the callback sees the panel exactly
            // as the dialog prepared it.
            if (step.check)
                step.check(panel);
            if (step.group >= 0)
                panel.UserChoseTypeGroup(step.group);
            // The choice has to be stored in the panel before OK is returned, because the dialog
            // reads it from there afterwards.
            PFilePanelChoosePaths(panel, step.paths);
            return step.paths.empty() ? PFilePanelCancel : PFilePanelOK;
        });
    }
    // Static because it is installed as a plain function. Title, message and both button texts are
    // joined with '|' so that one string comparison covers the whole question. With no reply
    // queued it answers Cancel, which makes an unforeseen question fail the save.
    static LFileDialogAlertAnswer Alert(PView*, const char* title, const char* message, const char* first,
                                        const char* second)
    {
        s_alerts.push_back(std::string(title) + "|" + message + "|" + first + "|" + second);
        if (s_answers.empty())
            return kLFileDialogAlertCancel;
        // Copied before the erase, which would leave a reference to the front element invalid.
        const LFileDialogAlertAnswer answer = s_answers.front();
        s_answers.erase(s_answers.begin());
        return answer;
    }

    testsupport::ScratchHome m_scratch{"LFileDialogs"};
    std::string m_files;
    std::vector<Step> m_steps;
    size_t m_runs = 0;
    static inline std::vector<std::string> s_alerts;
    static inline std::vector<LFileDialogAlertAnswer> s_answers;
};

// Group 1 restricts to mvd and group 2 allows everything, so panel index 1 comes back as group 2
// in the tests below.
const std::string kScores = Filter({"Scores", "*.mvd", "All Files", "*.*"});

TEST_F(LFileDialogsFixture, OpeningOneFileHandsBackTheChosenPathExactly)
{
    const std::string chosen = MakeFile("Sonate für Flöte – 2.mvd");
    char path[260] = "";
    char folder[260];
    // The folder buffer is input and output: the panel opens there, and a successful choice writes
    // the chosen file's folder back.
    std::strcpy(folder, m_files.c_str());
    int64_t group = 0;
    Script({{{chosen}, 1, [&](PFilePanel& panel) {
                 EXPECT_EQ(panel.GetKind(), PFilePanelOpen);
                 EXPECT_EQ(std::string(panel.GetTitle()), "Open Score");
                 EXPECT_EQ(std::string(panel.GetPrompt()), "Import");
                 EXPECT_EQ(std::string(panel.GetDirectory()), m_files);
                 EXPECT_FALSE(panel.GetAllowsMultipleSelection());
                 EXPECT_EQ(std::string(panel.GetTypeGroupLabel()), "Enable:");
                 EXPECT_EQ(panel.GetSelectedTypeGroup(), 0); // from the default extension
                 EXPECT_EQ(PFilePanelCopyAllowedFileTypes(panel), std::vector<std::string>{"mvd"});
             }}});
    ASSERT_TRUE(LFile::BrowseReadFilePath(nullptr, path, "Open Score", folder, kScores.c_str(), ".mvd", "Import",
                                          &group));
    // Compared byte for byte: the umlauts and the dash in the name must come back without being
    // re-encoded or normalised.
    EXPECT_EQ(std::string(path), chosen);
    EXPECT_EQ(std::string(folder), m_files);
    EXPECT_EQ(group, 2);
    EXPECT_TRUE(Registered(chosen));

    // A group handed in is preselected; no filter, no pop-up, every file.
    group = 2;
    Script({{{chosen}, -1, [](PFilePanel& panel) { EXPECT_EQ(panel.GetSelectedTypeGroup(), 1); }},
            {{chosen}, -1, [](PFilePanel& panel) {
                 EXPECT_TRUE(PFilePanelCopyTypeGroupNames(panel).empty());
                 EXPECT_TRUE(PFilePanelCopyAllowedFileTypes(panel).empty());
             }}});
    EXPECT_TRUE(LFile::BrowseReadFilePath(nullptr, path, "", folder, kScores.c_str(), ".mvd", nullptr, &group));
    // An empty filter and null for extension, prompt and group are accepted together.
    EXPECT_TRUE(LFile::BrowseReadFilePath(nullptr, path, "", folder, "", nullptr, nullptr, nullptr));
}

TEST_F(LFileDialogsFixture, CancelOrAPathTooLongForTheBufferChangesNoneOfTheCallersBuffers)
{
    char path[260] = "/before/a.mvd";
    char folder[260] = "/before";
    int64_t group = 2;
    LStringListTemplate<char> paths;
    paths.Add("kept");
    // The name has 254 characters, and "/files/Mein Ordner ü/" adds 22 bytes, so even without the
    // scratch root the path needs 276 bytes where the buffer has 260.
    const std::string tooLong = m_files + "/" + std::string(250, 'x') + ".mvd";
    // The first answer is an empty choice, which cancels; the second is accepted by the user but
    // cannot be delivered. Callers must see the same result for both.
    for (const std::vector<std::string>& answer : {std::vector<std::string>{}, std::vector<std::string>{tooLong}}) {
        // One step for each of the four dialog calls that follow.
        Script({{answer}, {answer}, {answer}, {answer}});
        EXPECT_FALSE(LFile::BrowseReadFilePath(nullptr, path, "", folder, kScores.c_str(), ".mvd", nullptr, &group));
        EXPECT_FALSE(LFile::BrowseMultipleReadFiles(nullptr, paths, "", folder, kScores.c_str(), ".mvd", nullptr,
                                                    &group));
        EXPECT_FALSE(LFile::BrowseFolder(nullptr, path, "", nullptr, nullptr, nullptr));
        EXPECT_FALSE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "", folder, kScores.c_str(), ".mvd", &group));
        EXPECT_STREQ(path, "/before/a.mvd");
        EXPECT_STREQ(folder, "/before");
        EXPECT_EQ(group, 2);
        // The list form must hold to the same rule: it may drop its old entries only once the new
        // choice is accepted.
        ASSERT_EQ(paths.GetCount(), 1u);
        EXPECT_STREQ(paths[0], "kept");
    }
    EXPECT_TRUE(s_alerts.empty());
}

TEST_F(LFileDialogsFixture, SeveralFilesComeBackInOrderWithTheFirstOnesFolder)
{
    const std::string a = MakeFile("b zweite.mvd");
    fs::create_directories(m_files + "/sub");
    const std::string b = m_files + "/sub";
    LStringListTemplate<char> paths;
    // An accepted choice replaces the list, so this entry must be gone afterwards and the count is
    // 2, not 3.
    paths.Add("old");
    char folder[260] = "";
    int64_t group = 0;
    Script({{{a, b}, -1, [](PFilePanel& panel) {
                 EXPECT_TRUE(panel.GetAllowsMultipleSelection());
                 EXPECT_TRUE(panel.GetCanChooseDirectories());
                 EXPECT_GT(panel.GetMaxWidth(), 0);
             }}});
    // The last argument lets folders be chosen along with files, which is why the second path can
    // be a folder. The group comes back as 1, found through the default extension.
    ASSERT_TRUE(LFile::BrowseMultipleRead(nullptr, paths, "", folder, kScores.c_str(), ".mvd", nullptr, &group, true));
    ASSERT_EQ(paths.GetCount(), 2u);
    EXPECT_EQ(std::string(paths[0]), a);
    EXPECT_EQ(std::string(paths[1]), b);
    EXPECT_EQ(std::string(folder), m_files);
    EXPECT_EQ(group, 1);
    EXPECT_TRUE(Registered(a));
    EXPECT_TRUE(Registered(b));
}

TEST_F(LFileDialogsFixture, AFolderPanelStartsInTheStartFolderThenThePathThenDocuments)
{
    char documents[260];
    ASSERT_TRUE(LFile::GetUserDocumentsFolder(documents));
    const std::string other = m_scratch.Root() + "/other";
    fs::create_directories(other);
    char path[260] = "";
    LBrowseFolderFlags flags;
    flags.newFolder = false;
    Script({{{m_files}, -1, [&](PFilePanel& panel) {
                 // Path and start folder are both empty in this first run, so the documents folder
                 // is the last resort.
                 EXPECT_EQ(std::string(panel.GetDirectory()), std::string(documents));
                 EXPECT_EQ(std::string(panel.GetPrompt()), "Choose");
                 EXPECT_FALSE(panel.GetCanChooseFiles());
                 EXPECT_TRUE(panel.GetCanChooseDirectories());
                 EXPECT_FALSE(panel.GetCanCreateDirectories());
             }},
            {{m_files}, -1, [&](PFilePanel& panel) { EXPECT_EQ(std::string(panel.GetDirectory()), m_files); }},
            {{m_files}, -1, [&](PFilePanel& panel) { EXPECT_EQ(std::string(panel.GetDirectory()), other); }}});
    ASSERT_TRUE(LFile::BrowseFolder(nullptr, path, "Folder", &flags, nullptr, nullptr));
    EXPECT_EQ(std::string(path), m_files);
    // This file does not exist; access follows from the registered folder above it.
    EXPECT_TRUE(Registered(m_files + "/inside.mvd"));
    // The start folder does not exist and is passed over, so the panel opens in the path left by
    // the first run. In the next call the start folder exists and wins over that path.
    EXPECT_TRUE(LFile::BrowseFolder(nullptr, path, "Folder", &flags, "", "/no/such/folder"));
    EXPECT_TRUE(LFile::BrowseFolder(nullptr, path, "Folder", &flags, "", other.c_str()));
}

TEST_F(LFileDialogsFixture, SavingProposesTheNameAndQuestionsAMissingOrDifferentExtension)
{
    const std::string base = m_files + "/Stück ä";
    char path[260] = "";
    char folder[260];
    std::strcpy(folder, m_files.c_str());
    int64_t group = -1;
    const std::string noExtension =
        "Selection Has No File Extension|You provided a file without an extension. Would you like to repeat the "
        "selection so you could add one?|Repeat Selection|Proceed Without An Extension";

    // No extension: Repeat Selection opens the panel again.
    s_answers = {kLFileDialogAlertFirst};
    Script({{{base}, -1, [&](PFilePanel& panel) {
                 EXPECT_EQ(panel.GetKind(), PFilePanelSave);
                 // With an empty path the proposal is "Untitled" plus the default extension.
                 EXPECT_EQ(std::string(panel.GetNameFieldValue()), "Untitled.mvd");
                 EXPECT_EQ(std::string(panel.GetDirectory()), m_files);
                 EXPECT_EQ(std::string(panel.GetTypeGroupLabel()), "Format:");
             }},
            {{base + ".mvd"}, 1}});
    ASSERT_TRUE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save", folder, kScores.c_str(), ".mvd", &group));
    // Two panels, one question: Repeat Selection reopened the panel within the same call.
    EXPECT_EQ(m_runs, 2u);
    EXPECT_EQ(s_alerts, std::vector<std::string>{noExtension});
    EXPECT_EQ(std::string(path), base + ".mvd");
    EXPECT_EQ(std::string(folder), m_files);
    EXPECT_EQ(group, 2);
    EXPECT_TRUE(Registered(base + ".mvd"));

    // The name of the current path is proposed; Proceed keeps the bare
    // name; Cancel keeps the buffers.
    s_alerts.clear();
    // Used by the two calls below in this order: the first keeps the name without an extension,
    // the second gives up and returns false.
    s_answers = {kLFileDialogAlertSecond, kLFileDialogAlertCancel};
    Script({{{base}, -1, [&](PFilePanel& panel) { EXPECT_EQ(std::string(panel.GetNameFieldValue()), "Stück ä.mvd"); }},
            {{m_files + "/other"}}});
    ASSERT_TRUE(LFile::BrowseSaveFilePath(nullptr, path, "Save", folder, kScores.c_str(), "mvd"));
    EXPECT_EQ(std::string(path), base);
    EXPECT_FALSE(LFile::BrowseSaveFilePath(nullptr, path, "Save", folder, kScores.c_str(), "mvd"));
    EXPECT_EQ(std::string(path), base);
    EXPECT_EQ(s_alerts.size(), 2u);

    // A different extension is questioned only when the filter has one.
    s_alerts.clear();
    s_answers = {kLFileDialogAlertSecond};
    // One step per call. ".TXT" differs from the default and is questioned, ".mvd" matches ".MVD"
    // because case is ignored, and ".xml" passes because that call's filter lists it next to mvd.
    Script({{{base + ".TXT"}}, {{base + ".mvd"}}, {{base + ".xml"}}});
    ASSERT_TRUE(LFile::BrowseSaveFilePath(nullptr, path, "", folder, kScores.c_str(), ".mvd"));
    EXPECT_EQ(s_alerts, std::vector<std::string>{
                            "Selection Has Different File Extension|You provided a file with \".TXT\" extension "
                            "while the default is \".mvd\". Would you like to repeat the selection?|Repeat "
                            "Selection|Use .TXT"});
    EXPECT_EQ(std::string(path), base + ".TXT");
    s_alerts.clear();
    ASSERT_TRUE(LFile::BrowseSaveFilePath(nullptr, path, "", folder, kScores.c_str(), ".MVD"));
    const std::string two = Filter({"Scores", "*.mvd;*.xml"});
    ASSERT_TRUE(LFile::BrowseSaveFilePath(nullptr, path, "", folder, two.c_str(), ".mvd"));
    EXPECT_EQ(std::string(path), base + ".xml");
    EXPECT_TRUE(s_alerts.empty());
}

TEST_F(LFileDialogsFixture, SavingIntoAFolderThatIsGoneIsNotAccepted)
{
    char path[260] = "";
    char folder[260] = "";
    // A number that no group has, so the 0 expected at the end must have been written by the
    // dialog.
    int64_t group = 5;
    // The "gone" folder is never created, while the second path lies in the folder made by SetUp.
    // The two calls thus differ just in whether the target folder exists.
    Script({{{m_files + "/gone/a.mvd"}}, {{m_files + "/a.mvd"}}});
    EXPECT_FALSE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "", folder, "", ".mvd", &group));
    EXPECT_FALSE(Registered(m_files + "/gone/a.mvd"));
    // Without a type list there is no pop-up: the group is 0.
    EXPECT_TRUE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "", folder, "", ".mvd", &group));
    EXPECT_EQ(group, 0);
}

} // namespace

namespace {

// Uses a scratch home without the dialog fixture, since no panel or alert is involved. The XDG
// folders must be redirected before the first call, because emptying deletes files for good and
// would otherwise work on the trash of whoever runs the test.
TEST(LFileRecycleBinEmpty, EmptiesTheUsersTrashFolderAndLeavesWhatALinkInItPointsTo)
{
    testsupport::ScratchHome scratch("LFileTrash");
    ASSERT_TRUE(scratch.Made());
    scratch.UseOwnXdgFolders();
    EXPECT_TRUE(LFile::RecycleBinEmpty(nullptr)); // no trash yet: nothing to do
    const std::string trash = scratch.Root() + "/data/Trash";
    const std::string keep = scratch.Root() + "/keep.txt";
    std::ofstream(keep) << "x";
    // Trashed content lies in "files" and its records in "info". The nested folder makes sure that
    // removal goes down through subfolders.
    fs::create_directories(trash + "/files/folder/inner");
    fs::create_directories(trash + "/info");
    std::ofstream(trash + "/files/a.mvd") << "x";
    std::ofstream(trash + "/info/a.mvd.trashinfo") << "[Trash Info]";
    // Emptying must delete the link itself and not follow it; the target outside the trash is
    // checked at the end.
    fs::create_symlink(keep, trash + "/files/link");
    ASSERT_TRUE(LFile::RecycleBinEmpty(nullptr));
    // Just the content goes; the "files" folder itself stays for later use.
    EXPECT_TRUE(fs::is_directory(trash + "/files"));
    EXPECT_TRUE(fs::is_empty(trash + "/files"));
    EXPECT_TRUE(fs::is_empty(trash + "/info"));
    EXPECT_TRUE(fs::exists(keep));
}

} // namespace
