// The main window's document commands: blank new scores, the open panel,
// saving and Save As (never native data under a foreign name), the
// overwrite question, and closing or quitting with the save question.

#include <gtest/gtest.h>
#include <signal.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreWizard.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "app/mainwindow/MVMainDialogMembers.h"
#include "library/core/LStringList.h"
#include "library/midi/LMidiFile.h"
#include "mac/dialogs/LFileLowDiskSpaceDialog.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/menus/LMainMenu.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

using mvtest::FileBytes;

// The question names the score by its tab.
const char* const kQuestion = "Save score \"a\" before closing?";

std::string Setting(const char* name)
{
    char value[260];
    LUserSettingGetString("Settings", name, "", value);
    return value;
}

// The volume's free bytes as the test sets them, and the low-disk
// dialog's answers: each shown dialog takes the next id, and may free
// room on the way.
struct DiskStandIn {
    uint64_t free = ~uint64_t(0);
    std::deque<int> answers;
    std::vector<std::string> folders;
    int shown = 0;
    uint64_t freedByTryAgain = 0;
};
DiskStandIn& Disk()
{
    static DiskStandIn disk;
    return disk;
}
uint64_t FreeBytes(const char* folder)
{
    Disk().folders.push_back(folder);
    return Disk().free;
}
int AnswerLowDisk(const LDialogMenuItem*, void*)
{
    ++Disk().shown;
    if (Disk().answers.empty())
        return -1;
    const int id = Disk().answers.front();
    Disk().answers.pop_front();
    if (id == LFileLowDiskSpaceDialog::kTryAgain && Disk().freedByTryAgain)
        Disk().free = Disk().freedByTryAgain;
    return id;
}

class MVMainDialogFiles : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        mvtest::MVMainDialogFixture::SetUp();
        Disk() = DiskStandIn();
        main->pDriveFreeSpaceBytes = FreeBytes;
        LFileLowDiskSpaceDialog::SetChooser(AnswerLowDisk, nullptr);
        MVCallLog::pLog = &log;
    }
    void TearDown() override
    {
        MVCallLog::pLog = nullptr;
        LFileLowDiskSpaceDialog::SetChooser(nullptr, nullptr);
        mvtest::MVMainDialogFixture::TearDown();
    }
    // Counts the session's writes.
    class CountingMain : public MainDialog {
    public:
        using MainDialog::SaveSession;
        bool SaveSession() override
        {
            ++saves;
            return MainDialog::SaveSession();
        }
        int saves = 0;
    };
    std::unique_ptr<MainDialog> MakeMain() override { return std::make_unique<CountingMain>(); }
    int SessionSaves() const { return static_cast<const CountingMain&>(*main).saves; }
    // The type groups of the last panel, each "name:ext,ext".
    static std::vector<std::string> Groups(const PFilePanel& panel)
    {
        std::vector<std::string> out;
        for (size_t g = 0; g < panel.GetTypeGroupCount(); ++g) {
            std::string group = panel.GetTypeGroupName(g);
            group += ":";
            for (size_t t = 0; t < panel.GetTypeGroupTypeCount(g); ++t)
                group += std::string(t ? "," : "") + panel.GetTypeGroupType(g, t);
            out.push_back(group);
        }
        return out;
    }
    LStringListTemplate<char> log;
    // a.mvd open, with a note added so that it differs from its file.
    MVScore& OpenChanged(const char* name = "a.mvd")
    {
        EXPECT_TRUE(mvtest::WriteScoreFile(Doc(name)));
        main->Load(Doc(name).c_str());
        MVScore& score = *Focused();
        mvtest::AddNote(score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        score.CommitChange();
        return score;
    }
    // Whether the file holds a note in bar 0.
    static bool FileHasNote(const std::string& path)
    {
        MVScore score;
        if (!MVLoadScore(&score, path.c_str()))
            return false;
        const MVCell* cell = score.GetCell(0, 0);
        return cell && cell->voices[0].notes.GetHead();
    }
    std::string AutoSavePath() const { return main->GetFocusedScoreWindow()->view.szAutoSavePath; }
};

TEST_F(MVMainDialogFiles, TheSaveQuestionAtClosing)
{
    struct Case {
        int answer;
        bool closed, written;
    };
    // Save, Cancel, Don't Save.
    for (const Case c : {Case{2, false, false}, Case{3, true, false}, Case{1, true, true}}) {
        SCOPED_TRACE(c.answer);
        OpenChanged();
        const FileBytes before = mvtest::ReadBytes(Doc("a.mvd"));
        const std::string autoSave = AutoSavePath();
        ASSERT_TRUE(mvtest::WriteText(autoSave, "auto-saved"));
        Shown().clear();
        Answer({c.answer});
        main->CmClose();
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].caption, "Duveziz Music Notation Editor");
        EXPECT_EQ(Shown()[0].text, kQuestion);
        EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
        EXPECT_EQ(Tabs().empty(), c.closed);
        EXPECT_EQ(mvtest::ReadBytes(Doc("a.mvd")) != before, c.written);
        EXPECT_EQ(FileHasNote(Doc("a.mvd")), c.written);
        // Cancel keeps the auto-save file; both other answers remove it.
        EXPECT_EQ(std::filesystem::exists(autoSave), !c.closed);
        if (!c.closed) {
            EXPECT_FALSE(Focused()->bUnmodified);
            Focused()->bUnmodified = true;
            main->CmClose();
        }
        EXPECT_TRUE(Tabs().empty());
    }
}

// A save that fails keeps the score, modified, in its window.
TEST_F(MVMainDialogFiles, AFailedSaveKeepsTheWindow)
{
    MVScore& score = OpenChanged();
    std::snprintf(score.szFilePath, sizeof score.szFilePath, "%s", Doc("gone/a.mvd").c_str());
    Answer({1});
    main->CmClose();
    EXPECT_EQ(Tabs(), std::vector<std::string>{"a"});
    EXPECT_FALSE(Focused()->bUnmodified);
    EXPECT_FALSE(std::filesystem::exists(Doc("gone")));
}

TEST_F(MVMainDialogFiles, QuittingAsksForEveryChangedScore)
{
    OpenChanged("a.mvd");
    OpenChanged("b.mvd");
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("c.mvd")));
    main->Load(Doc("c.mvd").c_str());
    // c is unchanged: no question; b: Don't Save; a: Cancel ends the quit.
    Answer({3, 2});
    EXPECT_FALSE(main->CmCancel());
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"a"});
    Answer({3});
    EXPECT_TRUE(main->CmCancel());
    EXPECT_TRUE(Tabs().empty());
    EXPECT_FALSE(FileHasNote(Doc("a.mvd")));
    EXPECT_FALSE(FileHasNote(Doc("b.mvd")));
}

// Save As writes native data only under a native name: a name without an
// extension gets the panel's ".mvd"; one that no exporter writes is refused.
TEST_F(MVMainDialogFiles, SaveAsNeverWritesNativeDataUnderAForeignName)
{
    struct Case {
        const char* chosen;
        const char* written; // null: refused
        const char* tab;
        const char* question; // the panel's extension question, if any
    };
    const Case cases[] = {
        {"name", "name", "name", "Selection Has No File Extension"},
        {"x.txt", nullptr, "name", nullptr},
        {"Other.MVD", "Other.MVD", "Other", nullptr},
    };
    OpenChanged();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Focused()->bUnmodified = false;
        Shown().clear();
        ChoosePaths({Doc(c.chosen)});
        if (c.question) {
            Answer({3}); // go on without an extension
            EXPECT_EQ(main->CmSaveAs(false), true);
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_EQ(Shown()[0].caption, c.question);
            Shown().clear();
        } else {
            EXPECT_EQ(main->CmSaveAs(false), c.written != nullptr);
        }
        if (c.written) {
            EXPECT_TRUE(FileHasNote(Doc(c.written)));
            EXPECT_EQ(std::string(Focused()->szFilePath), Doc(c.written));
            EXPECT_TRUE(Focused()->bUnmodified);
            EXPECT_TRUE(Shown().empty());
        } else {
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_EQ(Shown()[0].caption, "Error in exporting file");
            EXPECT_EQ(Shown()[0].text, "The specified file format is not recognized.");
            EXPECT_EQ(Shown()[0].kind, kLAlertError);
            EXPECT_FALSE(std::filesystem::exists(Doc(c.chosen)));
            EXPECT_FALSE(std::filesystem::exists(Doc(c.chosen) + ".mvd"));
            EXPECT_FALSE(Focused()->bUnmodified);
        }
        if (c.written && std::string(c.written) == "name") {
            EXPECT_FALSE(std::filesystem::exists(Doc("name.mvd")));
        }
        EXPECT_EQ(Tabs(), std::vector<std::string>{c.tab});
        EXPECT_EQ(Setting("DefaultFolder"), m_docs);
    }
    EXPECT_EQ(panels, (std::vector<std::string>{"Save As", "Save As", "Save As"}));

    // Proceeding without an extension never touches the file of the name
    // with ".mvd" added.
    Shown().clear();
    Focused()->bUnmodified = false;
    ASSERT_TRUE(mvtest::WriteText(Doc("taken.mvd"), "mine"));
    Answer({3});
    ChoosePaths({Doc("taken")});
    EXPECT_TRUE(main->CmSaveAs(false));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(FileHasNote(Doc("taken")));
    EXPECT_EQ(mvtest::ReadBytes(Doc("taken.mvd")), FileBytes({'m', 'i', 'n', 'e'}));

    // Native only: the panel asks about the other extension, and kept,
    // the format is refused.
    Shown().clear();
    Answer({3});
    ChoosePaths({Doc("x.pdf")});
    EXPECT_FALSE(main->CmSaveAs(true));
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].caption, "Selection Has Different File Extension");
    EXPECT_EQ(Shown()[0].text,
              "You provided a file with \".pdf\" extension while the default is \"mvd\". Would you like to repeat "
              "the selection?");
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Repeat Selection", "Cancel", "Use .pdf"}));
    EXPECT_EQ(Shown()[1].caption, "Error in exporting file");
    EXPECT_EQ(Shown()[1].text, "The specified file format is not recognized.");
    EXPECT_FALSE(std::filesystem::exists(Doc("x.pdf")));
}

// The save panel asks about a name without an extension: the question
// can take the user back to the panel, go on, or cancel the save.
TEST_F(MVMainDialogFiles, SaveAsAsksAboutANameWithoutAnExtension)
{
    OpenChanged();
    std::deque<std::string> names = {"first", "second"};
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        PFilePanelChoosePaths(panel, {Doc(names.front().c_str())});
        if (names.size() > 1)
            names.pop_front();
        return PFilePanelOK;
    });
    Answer({1, 3}); // repeat the selection, then go on
    EXPECT_TRUE(main->CmSaveAs(false));
    EXPECT_EQ(panels, (std::vector<std::string>{"Save As", "Save As"}));
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].caption, "Selection Has No File Extension");
    EXPECT_EQ(Shown()[0].text, "You provided a file without an extension. Would you like to repeat the selection so "
                               "you could add one?");
    EXPECT_EQ(Shown()[0].buttons,
              (std::vector<std::string>{"Repeat Selection", "Cancel", "Proceed Without An Extension"}));
    EXPECT_FALSE(std::filesystem::exists(Doc("first")));
    EXPECT_FALSE(std::filesystem::exists(Doc("first.mvd")));
    // "Proceed Without An Extension" writes the name as typed.
    EXPECT_TRUE(FileHasNote(Doc("second")));
    EXPECT_FALSE(std::filesystem::exists(Doc("second.mvd")));

    Shown().clear();
    Focused()->bUnmodified = false;
    Answer({2}); // cancel
    EXPECT_FALSE(main->CmSaveAs(false));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_FALSE(Focused()->bUnmodified);
    EXPECT_EQ(std::string(Focused()->szFilePath), Doc("second"));
}

// "Save" at closing a score that has no native file offers the native
// format only: an export chosen there would close the window and lose the
// edits.
TEST_F(MVMainDialogFiles, SaveAtClosingOffersOnlyTheNativeFormat)
{
    main->CmNew(false, MVStaffTypeStandard, nullptr);
    mvtest::AddNote(*Focused(), 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    Focused()->CommitChange();
    ASSERT_FALSE(Focused()->bUnmodified);
    std::vector<std::vector<std::string>> groups;
    std::string choice = Doc("lost.pdf");
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        groups.push_back(Groups(panel));
        PFilePanelChoosePaths(panel, {choice});
        return PFilePanelOK;
    });
    Answer({1, 3, 1}); // save, keep the other extension, OK
    main->CmClose();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], std::vector<std::string>{"Duveziz score files:mvd"});
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Shown()[1].caption, "Selection Has Different File Extension");
    EXPECT_EQ(Shown()[2].text, "The specified file format is not recognized.");
    EXPECT_FALSE(std::filesystem::exists(Doc("lost.pdf")));
    EXPECT_EQ(Tabs().size(), 1u);
    EXPECT_FALSE(Focused()->bUnmodified);

    choice = Doc("kept.mvd");
    Answer({1});
    main->CmClose();
    EXPECT_TRUE(Tabs().empty());
    EXPECT_TRUE(FileHasNote(Doc("kept.mvd")));
}

TEST_F(MVMainDialogFiles, SaveWritesOnlyAChangedScoreAndAsksANameForAForeignOne)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    main->Load(Doc("a.mvd").c_str());
    const FileBytes before = mvtest::ReadBytes(Doc("a.mvd"));
    const auto stamp = std::filesystem::last_write_time(Doc("a.mvd"));
    EXPECT_TRUE(main->CmSave());
    EXPECT_EQ(mvtest::ReadBytes(Doc("a.mvd")), before);
    EXPECT_EQ(std::filesystem::last_write_time(Doc("a.mvd")), stamp);
    EXPECT_TRUE(panels.empty());

    // An imported MIDI file goes through the Save As panel, proposed under
    // the score's title in the default folder.
    LMidiFile file;
    LMidiSong song(1);
    song.timeDivision = 480;
    song.GetTrack(0)->AppendEvent(LMidiEvent(0, 0x90, 60, 100));
    song.GetTrack(0)->AppendEvent(LMidiEvent(470, 0x80, 60, 0));
    file.SetMidiSong(song);
    ASSERT_TRUE(file.Save(Doc("tune.mid").c_str()));
    const FileBytes midi = mvtest::ReadBytes(Doc("tune.mid"));
    // Unchanged, it is still a score without a native file: Save is
    // offered and asks where to keep it.
    main->Load(Doc("tune.mid").c_str());
    ASSERT_TRUE(Focused()->bUnmodified);
    main->EnableControls();
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(LMainMenu::GetMenuBar(), 1004));
    std::string proposed;
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        proposed = std::string(panel.GetDirectory()) + "/" + panel.GetNameFieldValue();
        PFilePanelChoosePaths(panel, {Doc("tune.mvd")});
        return PFilePanelOK;
    });
    LUserSettingSetString("Settings", "DefaultFolder", m_docs.c_str());
    EXPECT_TRUE(main->CmSave());
    EXPECT_EQ(panels, std::vector<std::string>{"Save As"});
    EXPECT_EQ(proposed, Doc("tune.mvd"));
    EXPECT_TRUE(std::filesystem::exists(Doc("tune.mvd")));
    EXPECT_EQ(mvtest::ReadBytes(Doc("tune.mid")), midi);
    EXPECT_EQ(std::string(Focused()->szFilePath), Doc("tune.mvd"));
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "tune"}));
}

TEST_F(MVMainDialogFiles, TheOverwriteQuestion)
{
    EXPECT_TRUE(main->TestFileOverwritable(main->pView, Doc("free.mvd").c_str()));
    EXPECT_TRUE(Shown().empty());
    ASSERT_TRUE(mvtest::WriteText(Doc("there.mvd"), "x"));
    Answer({2, 1});
    EXPECT_FALSE(main->TestFileOverwritable(main->pView, Doc("there.mvd").c_str()));
    EXPECT_TRUE(main->TestFileOverwritable(main->pView, Doc("there.mvd").c_str()));
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].caption, "File Already Exists");
    EXPECT_EQ(Shown()[0].text, "File \"" + Doc("there.mvd") + "\" already exists. Do you want to overwrite it?");
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Overwrite", "Cancel"}));
    EXPECT_EQ(Shown()[0].kind, int(kLAlertStyleWarning));
}

TEST_F(MVMainDialogFiles, NewScoresOfEachKind)
{
    LSizedArray<MVClefType> grand;
    ASSERT_TRUE(grand.SetArrayCapacity(2));
    grand.SetSize(2);
    grand[0] = MVClefTreble;
    grand[1] = MVClefBass;
    main->CmNew(false, MVStaffTypeStandard, &grand);
    MVScore* score = Focused();
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(score->staveCount, 2u);
    EXPECT_EQ(score->parts.GetCount(), 1u);
    EXPECT_EQ(score->GetCell(0, 0)->clef, MVClefTreble);
    EXPECT_EQ(score->GetCell(0, 1)->clef, MVClefBass);
    EXPECT_TRUE(score->bUnmodified);
    EXPECT_GT(score->pageCount, 0u);
    EXPECT_EQ(Setting("StandardScoreOpen"), "1");

    // Each blank kind counts on from the counter the window started with.
    main->nDrumScoreOpen = 6;
    const struct {
        MVStaffType type;
        const char* key;
        const char* count;
    } kinds[] = {
        {MVStaffTypeTablature, "TablatureScoreOpen", "1"},
        {MVStaffTypePercussion, "DrumScoreOpen", "7"},
        {MVStaffTypeNumbered, "NumberedScoreOpen", "1"},
        {MVStaffTypeStandard, "StandardScoreOpen", "2"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.key);
        const int saves = SessionSaves();
        main->CmNew(false, k.type, nullptr);
        ASSERT_EQ(Focused()->staveCount, 1u);
        EXPECT_EQ(Focused()->GetStave(0)->staffType, k.type);
        EXPECT_EQ(Setting(k.key), k.count);
        EXPECT_TRUE(Focused()->bUnmodified);
        EXPECT_EQ(SessionSaves(), saves + 1);
    }
    main->CmNew(false, MVStaffTypeTablature, nullptr);
    EXPECT_EQ(Focused()->GetStave(0)->instrument, 24);
    EXPECT_EQ(Setting("TablatureScoreOpen"), "2");

    // The wizard, finished at once, gives a blank treble score; the type
    // passed is not used.
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) { w.Command(kCmWizardFinish, 0); });
    main->CmNew(true, MVStaffTypePercussion, nullptr);
    MVSetScoreWizardHook(nullptr);
    EXPECT_EQ(Focused()->GetStave(0)->staffType, MVStaffTypeStandard);
    EXPECT_EQ(Setting("StandardScoreOpen"), "3");
    EXPECT_EQ(Setting("DrumScoreOpen"), "7");
    // Its tab goes by the wizard's title.
    std::vector<std::string> tabs(6, "Unsaved Score");
    tabs.push_back("Untitled Score");
    EXPECT_EQ(Tabs(), tabs);
    // A title given in the wizard names the tab, and the window title.
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData& data) {
        data.SetTitle("Nocturne Op. 9");
        w.Command(kCmWizardFinish, 0);
    });
    main->CmNew(true, MVStaffTypeStandard, nullptr);
    MVSetScoreWizardHook(nullptr);
    ASSERT_EQ(Tabs().size(), 8u);
    EXPECT_EQ(Tabs().back(), "Nocturne Op. 9");
    const std::string caption = main->GetCocoaWindow()->GetTitle();
    EXPECT_EQ(caption.substr(caption.size() - std::string(" - *Nocturne Op. 9").size()), " - *Nocturne Op. 9")
        << caption;
    Answer({3});
    main->CmClose();
    Shown().clear();
    // The wizard's score holds what was chosen in it: closing it asks.
    Answer({3});
    main->CmClose();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "Save score \"Untitled Score\" before closing?");
    Shown().clear();
    // Untouched blank scores close and quit without a question.
    EXPECT_TRUE(main->CmCancel());
    EXPECT_TRUE(Tabs().empty());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MVMainDialogFiles, OpenLoadsEveryChosenFileAndReportsTheMissing)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("b.mvd")));
    ChoosePaths({Doc("a.mvd"), Doc("missing.mvd"), Doc("b.mvd")});
    EXPECT_TRUE(main->CmOpen());
    EXPECT_EQ(panels, std::vector<std::string>{"Open Files"});
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "File does not exist");
    EXPECT_EQ(Shown()[0].text, "The File " + Doc("missing.mvd") + " is not valid. Please choose another file.");
    EXPECT_EQ(Setting("DefaultFolder"), m_docs);

    // Each opened file saves the session (a new tab's focus saves it too).
    EXPECT_GE(SessionSaves(), 2);

    // "DefaultFolder" follows the last file loaded.
    std::filesystem::create_directories(Doc("other"));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("other/c.mvd")));
    ChoosePaths({Doc("other/c.mvd")});
    EXPECT_TRUE(main->CmOpen());
    EXPECT_EQ(Setting("DefaultFolder"), Doc("other"));

    // Cancelled: nothing.
    PFilePanelSetNullResponder({});
    EXPECT_FALSE(main->CmOpen());
    EXPECT_EQ(Tabs().size(), 3u);
}

TEST_F(MVMainDialogFiles, TheDiskSpaceRule)
{
    const std::string target = Doc("song.mid");
    char other[260];
    struct Case {
        const char* name;
        uint64_t free, freed;
        std::vector<int> answers;
        int result;
        int dialogs;
    };
    using D = LFileLowDiskSpaceDialog;
    const Case cases[] = {
        {"room from the start", 1000, 0, {}, 1, 0},
        {"freed, then tried again", 10, 1000, {D::kTryAgain}, 1, 1},
        {"still too little, then cancelled", 10, 0, {D::kTryAgain, -1}, 0, 2},
        {"cancelled", 10, 0, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk().free = c.free;
        Disk().freedByTryAgain = c.freed;
        Disk().answers.assign(c.answers.begin(), c.answers.end());
        Disk().shown = 0;
        Disk().folders.clear();
        other[0] = 0;
        EXPECT_EQ(main->CheckDiskSpaceEnough(main->pView, target.c_str(), 500, other), c.result);
        EXPECT_EQ(Disk().shown, c.dialogs);
        EXPECT_EQ(other[0], 0);
        ASSERT_FALSE(Disk().folders.empty());
        EXPECT_EQ(Disk().folders[0], m_docs);
    }
    EXPECT_TRUE(panels.empty());

    // Another place: a plain panel with the one pair of the extension,
    // and 3 with the new path once its volume has room.
    std::filesystem::create_directories(Doc("big"));
    std::vector<std::string> groups;
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        groups = Groups(panel);
        Disk().free = 1000;
        PFilePanelChoosePaths(panel, {Doc("big/song.mid")});
        return PFilePanelOK;
    });
    Disk() = DiskStandIn{10, {D::kChooseLocation}, {}, 0, 0};
    EXPECT_EQ(main->CheckDiskSpaceEnough(main->pView, target.c_str(), 500, other), 3);
    EXPECT_EQ(std::string(other), Doc("big/song.mid"));
    EXPECT_EQ(panels, std::vector<std::string>{"Choose another target file"});
    EXPECT_EQ(groups, std::vector<std::string>{"Midi files:mid"});
    EXPECT_EQ(Disk().folders.back(), Doc("big"));

    // The new place was too small as well and room was made there: the
    // caller still writes to the new path, the only one measured.
    Disk() = DiskStandIn{10, {D::kChooseLocation, D::kTryAgain}, {}, 0, 1000};
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        PFilePanelChoosePaths(panel, {Doc("big/song.mid")});
        return PFilePanelOK;
    });
    other[0] = 0;
    EXPECT_EQ(main->CheckDiskSpaceEnough(main->pView, target.c_str(), 500, other), 3);
    EXPECT_EQ(std::string(other), Doc("big/song.mid"));

    // The panel cancelled: 0. An extension of no pair: " " and "*.xyz".
    Disk() = DiskStandIn{10, {D::kChooseLocation}, {}, 0, 0};
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        groups = Groups(panel);
        return PFilePanelCancel;
    });
    EXPECT_EQ(main->CheckDiskSpaceEnough(main->pView, Doc("a.xyz").c_str(), 500, other), 0);
    EXPECT_EQ(groups, std::vector<std::string>{" :xyz"});
}

TEST_F(MVMainDialogFiles, ExtractSingleFilter)
{
    LStringLongTemplate<char> all;
    main->GetAllOutputFilter(all);
    const size_t length = all.GetLength() + 1;
    char out[260];
    ASSERT_TRUE(MainDialog::ExtractSingleFilter(out, all.GetString(), length, ".mp3"));
    EXPECT_EQ(std::string(out), "MPEG Layer-3 File (.mp3)");
    EXPECT_EQ(std::string(out + std::strlen(out) + 1), "*.mp3");
    ASSERT_TRUE(MainDialog::ExtractSingleFilter(out, all.GetString(), length, ".MVD"));
    EXPECT_EQ(std::string(out), "Duveziz score files");
    EXPECT_FALSE(MainDialog::ExtractSingleFilter(out, all.GetString(), length, ".xyz"));
    EXPECT_EQ(out[0], 0);
    // Only the first length bytes count: a pair cut off is not found.
    EXPECT_FALSE(MainDialog::ExtractSingleFilter(out, all.GetString(), 25, ".mid"));
    // A description longer than the buffer is cut, the pattern kept whole.
    const std::string longList = std::string(400, 'd') + '\0' + "*.abc" + '\0' + '\0';
    ASSERT_TRUE(MainDialog::ExtractSingleFilter(out, longList.data(), longList.size(), ".abc"));
    EXPECT_EQ(std::strlen(out) + 1 + std::strlen(out + std::strlen(out) + 1) + 2, 260u);
}

// The editor's save goes through the rule: a declined question writes
// nothing and keeps the score open and modified.
TEST_F(MVMainDialogFiles, ADeclinedDiskQuestionKeepsTheScore)
{
    OpenChanged();
    const FileBytes before = mvtest::ReadBytes(Doc("a.mvd"));
    Disk().free = 10;
    Answer({1});
    main->CmClose();
    EXPECT_EQ(Disk().shown, 1);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"a"});
    EXPECT_FALSE(Focused()->bUnmodified);
    EXPECT_EQ(mvtest::ReadBytes(Doc("a.mvd")), before);

    // Room made: the save goes through and the window closes.
    Disk().freedByTryAgain = ~uint64_t(0);
    Disk().answers = {LFileLowDiskSpaceDialog::kTryAgain};
    Answer({1});
    main->CmClose();
    EXPECT_TRUE(Tabs().empty());
    EXPECT_TRUE(FileHasNote(Doc("a.mvd")));
}

// A write that runs out of room part-way (the file-size limit stands in
// for a full disk) leaves the previous file whole and the score modified.
TEST_F(MVMainDialogFiles, ASaveThatFailsPartWayKeepsThePreviousFile)
{
    OpenChanged();
    const FileBytes before = mvtest::ReadBytes(Doc("a.mvd"));
    ASSERT_FALSE(before.empty());
    ASSERT_GT(before.size(), 64u);
    bool saved = true;
    ASSERT_TRUE(mvtest::WithFileSizeLimit(64, [&] { saved = main->CmSave(); }));
    EXPECT_FALSE(saved);
    EXPECT_EQ(mvtest::ReadBytes(Doc("a.mvd")), before);
    EXPECT_FALSE(Focused()->bUnmodified);
    // Nothing of the failed write is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_docs))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(MVMainDialogFiles, ImportMusicXMLAndImage)
{
    const std::string xml = Doc("tune.musicxml");
    ASSERT_TRUE(mvtest::WriteTextFile(
        xml, mvtest::MusicXMLDocument(mvtest::MusicXMLPart(
                 {"<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                  "<clef><sign>G</sign><line>2</line></clef></attributes>" +
                  mvtest::MusicXMLNote("C", 5, "whole", 4)}))));
    std::vector<std::string> groups;
    std::string chosen = xml;
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        groups = Groups(panel);
        if (chosen.empty())
            return PFilePanelCancel;
        PFilePanelChoosePaths(panel, {chosen});
        return PFilePanelOK;
    });
    LUserSettingSetString("Settings", "DefaultFolder", "");
    main->CmImportMusicXML();
    EXPECT_EQ(panels, std::vector<std::string>{"Import MusicXML"});
    EXPECT_EQ(groups, std::vector<std::string>{"MusicXML files (.mxl;.musicxml):mxl,musicxml"});
    ASSERT_EQ(Tabs().size(), 1u);
    EXPECT_EQ(Setting("DefaultFolder"), m_docs);
    const int imported = SessionSaves();
    EXPECT_GE(imported, 1);
    EXPECT_TRUE(Shown().empty());

    // A vanished file: the alert, and no session save.
    chosen = Doc("gone.png");
    main->CmImportImage();
    EXPECT_EQ(panels.back(), "Import from image");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "File does not exist");
    EXPECT_EQ(SessionSaves(), imported);
    // Cancelled: the session is saved all the same.
    chosen.clear();
    main->CmImportImage();
    main->CmImportMusicXML();
    EXPECT_EQ(SessionSaves(), imported + 2);
    EXPECT_EQ(Tabs().size(), 1u);
}

TEST_F(MVMainDialogFiles, AddImageIsOnlyAnExperiment)
{
    main->CmNew(false, MVStaffTypeStandard, nullptr);
    log.Clear();
    main->CmAddImage();
    ASSERT_EQ(log.GetCount(), 1u);
    EXPECT_EQ(std::string(log[0]), "LUnderConstructionFeatureAttempted addimage");
}

// The tab's close button asks the same question as Close.
TEST_F(MVMainDialogFiles, TheTabCloseButtonAsksAboutChanges)
{
    OpenChanged("a.mvd");
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("b.mvd")));
    main->Load(Doc("b.mvd").c_str());
    LTab* first = main->tabBar.GetTabs().GetHead();
    main->tabBar.closeRequestTab = first;
    Answer({2});
    main->Command(1044, 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, kQuestion);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "b"}));
    main->tabBar.closeRequestTab = main->tabBar.GetTabs().GetHead();
    Answer({3});
    main->Command(1044, 0);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"b"});
    EXPECT_FALSE(FileHasNote(Doc("a.mvd")));
}

} // namespace
