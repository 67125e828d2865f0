// The examples the build writes, opened as unsaved copies and never
// written; the samples of the first runs; the start-up arguments, dropped
// files and open-documents files; the recovery of an auto-save file; and
// score images, which need the recognition service.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreTemplates.h"
#include "app/dialogs/MVScoreWizard.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogLoad.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/midi/LMidiFile.h"
#include "library/widgets/LDialogMenu.h"
#include "mac/windows/LDragDrop.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/windows/PDragging.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/PrivateTempFiles.h"

namespace fs = std::filesystem;

namespace {

// Drives a real main window through its file-opening paths and reads the outcome from what the
// fixture records: the open tabs, the alerts shown, the info bar and the focused score.
// MVMainDialogExamples puts fresh read-only examples in the shared data folder, and the auto-save
// and image fixtures build on it. Where a test has to choose the answer of a dialog or of the
// service, it replaces the fixture's window with a subclass that overrides that call and logs what
// it was asked. Tabs stay open from one case to the next unless a loop closes them, so many
// expected lists and counts depend on the order of the cases.
const char* const kExamples[] = {
    "Dance of the Sugar Plum Fairy.mvd",
    "Greensleeves (What Child is This).mvd",
    "Grooving.mvd",
    "Working on the Railroad.mvd",
};

// One track of a few quarter notes.
bool WriteMidiFile(const std::string& path)
{
    // With 480 ticks to a quarter, the notes start at 0, 480, 960 and 1440 and end 470 ticks
    // later. The 10 free ticks put each note's end before the next one's start: the first ends at
    // 470, the second starts at 480.
    LMidiFile file;
    LMidiSong song(1);
    song.timeDivision = 480;
    LMidiTrack* track = song.GetTrack(0);
    for (int n = 0; n < 4; ++n) {
        track->AppendEvent(LMidiEvent(n * 480, 0x90, uint8_t(60 + n), 100));
        track->AppendEvent(LMidiEvent(n * 480 + 470, 0x80, uint8_t(60 + n), 0));
    }
    track->Sort();
    file.SetMidiSong(song);
    return file.Save(path.c_str());
}

// Drops the folder and the last extension only, so "Grooving.mvd" gives "Grooving", the form in
// which the tabs name a score.
std::string Stem(const std::string& name) { return fs::path(name).stem().string(); }

// Every file of a folder with its bytes and modification time.
std::map<std::string, std::pair<mvtest::FileBytes, fs::file_time_type>> Snapshot(const std::string& folder)
{
    // Keyed by path, so comparing two snapshots with == shows an added or removed file as well as
    // a changed one. The modification time also catches a file that was written again with the
    // same bytes.
    std::map<std::string, std::pair<mvtest::FileBytes, fs::file_time_type>> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out[entry.path().string()] = {mvtest::ReadBytes(entry.path().string()), fs::last_write_time(entry.path())};
    return out;
}

class MVMainDialogExamples : public mvtest::MVMainDialogFixture {
protected:
    // The base fixture has to come first, since the folder lookup, main and Shown() are used on
    // top of it. ASSERT in SetUp keeps the test body from running when an example is missing from
    // the build.
    void SetUp() override
    {
        mvtest::MVMainDialogFixture::SetUp();
        char shared[260];
        ASSERT_TRUE(LFile::GetSharedDataFolderApp(shared));
        m_examples = std::string(shared) + "/examples";
        fs::create_directories(m_examples);
        // As the installer leaves them: read only.
        for (const char* name : kExamples) {
            const fs::path from = fs::path(DUVEZIZ_BUNDLE_DATA_DIR) / "examples" / name;
            ASSERT_TRUE(fs::exists(from)) << from;
            fs::copy_file(from, m_examples + "/" + name, fs::copy_options::overwrite_existing);
            fs::permissions(m_examples + "/" + name, fs::perms::owner_read | fs::perms::group_read |
                                                         fs::perms::others_read);
        }
        // Whatever was recorded up to here is dropped, so that a check of Shown() in a test counts
        // only the alerts of that test.
        Shown().clear();
    }
    std::string Example(const char* name) const { return m_examples + "/" + name; }
    // The count is stored as text and has to be set before Run() and EvWindowReady(), as the tests
    // do. With 0 the samples open, with 3 they no longer do.
    void SetRuns(int runs) { LUserSettingSetString("Settings", "Runs", std::to_string(runs).c_str()); }
    // As at the start of a run: the window's first argument list.
    void Run(std::vector<const char*> argv, bool first = true)
    {
        // The flag goes in before the arguments, because it tells the first list of a run from
        // later ones. The argument list only borrows its character pointers, so the strings behind
        // c_str() must live through the call. The first entry stands for the program itself and
        // opens nothing.
        main->bFirstStart = first;
        main->EvRunArguments(argv.data(), int(argv.size()));
    }

    std::string m_examples;
};

// Each example the build wrote reads with the program's own renderer, has
// notes, and opens as a copy without a file: twice gives two tabs, and
// neither loading nor editing and auto-saving writes into the folder.
TEST_F(MVMainDialogExamples, EachExampleOpensAsAnUnsavedCopyAndIsOnlyRead)
{
    // Taken before anything reads the examples, so the comparison at the end covers the renderer,
    // the loads and the auto-save together.
    const auto before = Snapshot(m_examples);
    for (const char* name : kExamples) {
        SCOPED_TRACE(name);
        const std::string out = m_docs + "/" + Stem(name) + ".notes";
        // The paths stand in single quotes because the example names hold spaces and parentheses,
        // which the shell would otherwise interpret. A name with an apostrophe would end the
        // quoting early. Leak detection is off for the child, since a leak report would change its
        // exit status, which is taken below as a failure to read the score.
        const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + DUVEZIZ_RENDER_SCORE + "' '" +
                                    Example(name) + "' --note-list > '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_GT(mvtest::ReadBytes(out).size(), 20u);

        main->LoadExample(Example(name).c_str(), true);
        main->LoadExample(Example(name).c_str(), false);
        EXPECT_TRUE(Shown().empty());
        // Guards the two indices below, which would wrap around on a list shorter than 2. Nothing
        // is closed between rounds, so the last two tabs are the ones this round opened, and equal
        // captions show that the second load made its own tab.
        ASSERT_GE(Tabs().size(), 2u);
        EXPECT_EQ(Tabs()[Tabs().size() - 1], Tabs()[Tabs().size() - 2]);
        MVScore* score = Focused();
        ASSERT_NE(score, nullptr);
        // The empty path is what makes the copy unsaved: there is no file that a plain save could
        // go back to. It still counts as unmodified, since nothing was edited yet.
        EXPECT_STREQ(score->szFilePath, "");
        EXPECT_TRUE(score->bUnmodified);
        EXPECT_GT(score->barCount, 0u);
        EXPECT_GT(score->staveCount, 0u);
        // Empty credits show a blank, so that they can be clicked.
        EXPECT_STRNE(score->lyricistText.text.GetString(), "");
    }
    // Captions: the file name, each pair with its superscripts.
    const std::vector<std::string> tabs = Tabs();
    // Four examples opened twice give 8 tabs, with pair i starting at 2 * i: for i = 2, tabs[4]
    // has to begin with "Grooving". A result of 0 from rfind(text, 0) means "starts with", which
    // leaves room for the superscript after the name.
    ASSERT_EQ(tabs.size(), 8u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(tabs[2 * i].rfind(Stem(kExamples[i]), 0), 0u) << tabs[2 * i];

    // An edit and its auto-save go to the session folder, never the example.
    MVScoreWindow* window = main->GetFocusedScoreWindow();
    // Clearing the flag stands in for an edit, so that the save below works on a score that counts
    // as changed.
    window->GetScore()->bUnmodified = false;
    ASSERT_TRUE(window->view.Save(window->view.szAutoSavePath, false, true));
    // Searching from position 0 looks only at the start of the path, so npos says that the
    // auto-save file does not lie below the examples folder.
    EXPECT_EQ(std::string(window->view.szAutoSavePath).rfind(m_examples, 0), std::string::npos);
    EXPECT_EQ(Snapshot(m_examples), before);
}

TEST_F(MVMainDialogExamples, TheSampleFileCommandOpensTheExampleOfTheStaffType)
{
    struct Case {
        MVStaffType type;
        const char* tab; // null: nothing opens
    };
    const Case cases[] = {
        {MVStaffTypeStandard, "Dance of the Sugar Plum Fairy"},
        {MVStaffTypeTablature, "Greensleeves (What Child is This)"},
        {MVStaffTypePercussion, "Grooving"},
        {MVStaffTypeNumbered, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Starts each case without tabs, so that the list below holds only what the command
        // opened. The loop ends when GetFirst() answers null, so closing a window has to take it
        // off the panel.
        while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
            main->CloseScoreWindow(w);
        main->CmSampleFileLoad(c.type);
        EXPECT_EQ(Tabs(), c.tab ? std::vector<std::string>{c.tab} : std::vector<std::string>{});
    }
    // A missing example is no error: nothing opens.
    fs::remove(Example("Grooving.mvd"));
    while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
        main->CloseScoreWindow(w);
    main->CmSampleFileLoad(MVStaffTypePercussion);
    EXPECT_TRUE(Tabs().empty());
    EXPECT_TRUE(Shown().empty());
}

// The first runs without a file show the samples once; later runs the
// start background.
TEST_F(MVMainDialogExamples, TheSamplesOpenOnlyDuringTheFirstRunsWithoutAScore)
{
    // Three of the four examples, in the order their tabs must have, as the vectors are compared
    // element by element.
    const std::vector<std::string> samples = {"Dance of the Sugar Plum Fairy", "Greensleeves (What Child is This)",
                                              "Grooving"};
    SetRuns(0);
    Run({"prog"});
    // The arguments come before the ready event, as the samples may open only once it is known
    // that no file was asked for. The first-start flag is spent afterwards.
    main->EvWindowReady();
    EXPECT_EQ(Tabs(), samples);
    EXPECT_FALSE(main->bFirstStart);
    // Later argument lists only open files.
    Run({"prog"}, false);
    EXPECT_EQ(Tabs(), samples);
}

TEST_F(MVMainDialogExamples, AfterTheThirdRunTheStartBackgroundShows)
{
    SetRuns(3);
    Run({"prog"});
    main->EvWindowReady();
    EXPECT_TRUE(Tabs().empty());
    EXPECT_EQ(main->GetFocusedScoreWindow(), nullptr);
    EXPECT_TRUE(main->_IsControlVisible(main->GetControlHandle(kMainDialogBackgroundId)));
}

// The run count is 0, at which the samples would open. Finding only "a" and "b" therefore shows
// that the file arguments suppressed them.
TEST_F(MVMainDialogExamples, AFileArgumentTakesThePlaceOfTheSamples)
{
    SetRuns(0);
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("b.mvd")));
    const std::string a = Doc("a.mvd"), b = Doc("b.mvd");
    Run({"prog", a.c_str(), b.c_str()});
    main->EvWindowReady();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(MVMainDialogExamples, TheMpopenFormOpensItsFileAsMidiOnly)
{
    SetRuns(3);
    const std::string midi = Doc("a.mid");
    ASSERT_TRUE(WriteMidiFile(midi));
    // The ready event is not sent here, so the tab has to be there as soon as the arguments are
    // handled.
    Run({"prog", midi.c_str(), "-MPOPEN"});
    EXPECT_EQ(Tabs(), std::vector<std::string>{"a"});
    EXPECT_EQ(InfoBar(), "");
    // The text after << is evaluated only when the check fails, and then the list has an entry, so
    // index 0 is valid.
    EXPECT_TRUE(Shown().empty()) << Shown()[0].text;
}

TEST_F(MVMainDialogExamples, OpenDocumentsAndDroppedFilesOpenEachAsATab)
{
    SetRuns(3);
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("one.mvd")));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("two.mvd")));
    // A file that is not there is ignored.
    main->EvLoadFile(Doc("missing.mvd").c_str());
    EXPECT_TRUE(Tabs().empty());
    EXPECT_TRUE(Shown().empty());
    main->EvLoadFile(Doc("one.mvd").c_str());
    EXPECT_EQ(Tabs(), std::vector<std::string>{"one"});
    // Closed again so that the drop below starts without tabs and has to open "one" itself.
    main->CloseScoreWindow(main->scoreWindowPanel.GetFirst());

    auto* root = dynamic_cast<LCocoaViewBase*>(main->GetRootView());
    ASSERT_NE(root, nullptr);
    // Adopt takes over the reference that comes with new, so the pointer releases the board at the
    // end of the test without a further count.
    PRef<PPasteboard> board = PRef<PPasteboard>::Adopt(new PPasteboard("drag"));
    const std::string urls[] = {"file://" + Doc("two.mvd"), "file://" + Doc("one.mvd")};
    // Items on the board are numbered from 1, hence i + 1. "two" goes in first, so the expected
    // tabs show that files open in the order of the board, not of their names.
    for (size_t i = 0; i < 2; ++i)
        board->PutItemFlavor(i + 1, kPPasteboardTypeFileURL, urls[i].data(), urls[i].size());
    PRef<PDraggingInfo> info =
        PRef<PDraggingInfo>::Adopt(new PDraggingInfo(board.Get(), main->GetCocoaWindow(), PPointMake(40, 40), false));
    // The calls follow a real drag: entering has to answer copy before the drop is performed.
    EXPECT_EQ(root->DraggingEntered(info.Get()), PDragOperationCopy);
    EXPECT_TRUE(root->PerformDragOperation(info.Get()));
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"two", "one"}));
}

class MVMainDialogAutoSave : public MVMainDialogExamples {
protected:
    std::string SessionFile(const char* name) const
    {
        char folder[260];
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(LFile::GetUserDataFolderAppSubFolder("Session", folder));
        return std::string(folder) + "/" + name;
    }
};

TEST_F(MVMainDialogAutoSave, ARecoveredScoreIsChangedAndTiedToItsOwnFile)
{
    const std::string autoSave = SessionFile("Unsaved Score 7.mvd");
    // The bar counts tell the files apart: 5 in the auto-save file, 2 in the song. A score with 5
    // bars and the song's path was read from the one and tied to the other.
    ASSERT_TRUE(mvtest::WriteScoreFile(autoSave, 5));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("Song.mvd"), 2));
    const auto songBefore = mvtest::ReadBytes(Doc("Song.mvd"));

    main->LoadAutoSave(autoSave.c_str(), Doc("Song.mvd").c_str());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Tabs(), std::vector<std::string>{"Song"});
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(std::string(Focused()->szFilePath), Doc("Song.mvd"));
    EXPECT_FALSE(Focused()->bUnmodified);
    EXPECT_EQ(Focused()->barCount, 5u);
    // The recovered score goes on using the same auto-save file, while the song's bytes stay as
    // they were until the user saves.
    EXPECT_EQ(std::string(main->GetFocusedScoreWindow()->view.szAutoSavePath), autoSave);
    EXPECT_EQ(mvtest::ReadBytes(Doc("Song.mvd")), songBefore);

    // Without a score path: named after the auto-save file, no file path.
    main->LoadAutoSave(autoSave.c_str(), "");
    // The first recovered score is still open, so the new tab is the last one.
    EXPECT_EQ(Tabs().back(), "Unsaved Score 7");
    EXPECT_STREQ(Focused()->szFilePath, "");
    EXPECT_FALSE(Focused()->bUnmodified);
}

TEST_F(MVMainDialogAutoSave, AnUnreadableAutoSaveFallsBackToTheScoreFile)
{
    const std::string autoSave = SessionFile("Unsaved Score 8.mvd");
    ASSERT_TRUE(mvtest::WriteTextFile(autoSave, "damaged"));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("Song.mvd"), 2));
    struct Case {
        std::string score;
        std::string text;
        std::vector<std::string> tabs;
    };
    // The second sentence of the alert appears only if the score file exists. A path to a missing
    // file and an empty path both give the short text and no tab, and neither adds a second alert.
    const Case cases[] = {
        {Doc("Song.mvd"),
         "The auto-saved file '" + autoSave + "' cannot be opened. We'll try to open the original file '" +
             Doc("Song.mvd") + "' instead.",
         {"Song"}},
        {Doc("gone.mvd"), "The auto-saved file '" + autoSave + "' cannot be opened.", {}},
        {"", "The auto-saved file '" + autoSave + "' cannot be opened.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
            main->CloseScoreWindow(w);
        Shown().clear();
        main->LoadAutoSave(autoSave.c_str(), c.score.c_str());
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].caption, "Error Loading Auto-Save File");
        EXPECT_EQ(Shown()[0].text, c.text);
        EXPECT_EQ(Tabs(), c.tabs);
    }
}

// The 0.00005 case pins a tolerance: a comparison with exactly 0 would leave that bar where it is.
// The expected heights 2, 0 and -3 are exact as floats, so they can be compared with EXPECT_EQ.
TEST(MVResetMetronomePositionY, OnlyBarsWithoutTheirOwnMarkAtHeightZeroMove)
{
    MVScore score;
    MVBar* bars[4];
    for (MVBar*& bar : bars)
        bar = score.CreateBar(4.0f);
    score.AttachBars(bars, 4, 0);
    bars[0]->tempoMarkY = 0;        // moves
    bars[1]->tempoMarkY = 0.00005f; // as good as 0: moves
    bars[2]->tempoMarkY = 0;
    bars[2]->bTempoMark = true; // a mark of its own stays
    bars[3]->tempoMarkY = -3.0f; // placed by the user: stays
    MVResetMetronomePositionY(score);
    EXPECT_EQ(bars[0]->tempoMarkY, 2.0f);
    EXPECT_EQ(bars[1]->tempoMarkY, 2.0f);
    EXPECT_EQ(bars[2]->tempoMarkY, 0.0f);
    EXPECT_EQ(bars[3]->tempoMarkY, -3.0f);
}

// A main window that reaches the recognition service, which answers with
// the bytes given.
class MVConnectedMainDialog : public MainDialog {
public:
    bool IsInternetConnected() override { return online; }
    // The path is logged whatever the result, so a test can see that the service was asked even
    // when it fails or is stopped. Bytes are added only for a finished job; an empty answer with
    // that result leaves the job's answer without data.
    LProcessResult RecognizeImage(MVLoadImageFileData& job) override
    {
        recognized.push_back(job.path);
        if (result == LProcessResultDone)
            for (char c : answer)
                job.answer->Add(uint8_t(c));
        return result;
    }
    std::vector<std::string> recognized;
    std::string answer;
    LProcessResult result = LProcessResultDone;
    bool online = true;
};

class MVMainDialogImages : public MVMainDialogExamples {
protected:
    // The old window is closed and destroyed before the new one is made, so the two never exist
    // side by side. main owns the new window; the reference returned gives access to the added
    // fields and is valid only until main is reset.
    MVConnectedMainDialog& Connect()
    {
        main->Close();
        Drain();
        main.reset();
        auto* connected = new MVConnectedMainDialog;
        main.reset(connected);
        EXPECT_TRUE(main->MainWindowInit());
        Drain();
        return *connected;
    }
};

TEST_F(MVMainDialogImages, WithoutAConnectionAnImageIsRefused)
{
    MVConnectedMainDialog& offline = Connect();
    offline.online = false;
    while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
        main->CloseScoreWindow(w);
    // The extension is in capitals, so the image has to be recognised whatever its case.
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("scan.PNG"), "png"));
    main->Load(Doc("scan.PNG").c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Internet Connection Required");
    EXPECT_EQ(Shown()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(Tabs().empty());
}

TEST_F(MVMainDialogImages, TheAnswerIsReadFromAPrivateFileThatIsRemovedOnEveryPath)
{
    MVConnectedMainDialog& connected = Connect();
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("scan.jpg"), "jpeg"));
    // With one division to the quarter, the whole note has a duration of 4.
    const std::string musicxml = mvtest::MusicXMLDocument(mvtest::MusicXMLPart(
        {"<attributes><divisions>1</divisions></attributes>" + mvtest::MusicXMLNote("C", 4, "whole", 4)}));
    struct Case {
        const char* what;
        std::string answer;
        LProcessResult result;
        const char* caption; // of the one alert; null: none
        bool tab;
    };
    // Text that is not MusicXML passes the service but fails in the import, hence its different
    // caption. An empty answer counts as a failed image import although the service reported
    // success, and a stop by the user is silent.
    const Case cases[] = {
        {"a score", musicxml, LProcessResultDone, nullptr, true},
        {"no MusicXML", "not xml at all", LProcessResultDone, "MusicXML Import Failed", false},
        {"empty answer", "", LProcessResultDone, "Image Import Failed", false},
        {"service failed", "", LProcessResultFailed, "Image Import Failed", false},
        {"stopped", "", LProcessResultStopped, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
            main->CloseScoreWindow(w);
        Shown().clear();
        connected.answer = c.answer;
        connected.result = c.result;
        main->Load(Doc("scan.jpg").c_str());
        EXPECT_EQ(connected.recognized.back(), Doc("scan.jpg"));
        if (c.caption) {
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_EQ(Shown()[0].caption, c.caption);
        } else {
            EXPECT_TRUE(Shown().empty()) << Shown()[0].text;
        }
        // The tab is named after the image, not after the temporary file the answer was read from.
        EXPECT_EQ(Tabs(), c.tab ? std::vector<std::string>{"scan"} : std::vector<std::string>{});
        EXPECT_TRUE(mvtest::PrivateImageTempFiles().empty());
    }
}

TEST(MVWritePrivateTempFile, TheFileIsTheUsersOnlyWhateverTheUmask)
{
    testsupport::ScratchHome scratch{"privatetemp"};
    ASSERT_TRUE(scratch.Made());
    scratch.UseOwnXdgFolders();
    // A mask of 0 takes no permission bits away, so the 0600 checked below can come only from the
    // function itself. Under a mask of 077 even a file created with 0666 would end up as 0600.
    const mode_t old = umask(0);
    const uint8_t bytes[] = {'<', 'x', '/', '>'};
    char path[260];
    const bool written = MVWritePrivateTempFile(bytes, sizeof bytes, path);
    // Put back before the first ASSERT, which may leave the test: the mask belongs to the whole
    // process and would stay at 0 for later tests.
    umask(old);
    ASSERT_TRUE(written);
    char folder[260];
    ASSERT_TRUE(LFile::GetTempFolder(folder));
    EXPECT_EQ(fs::path(path).parent_path().string(), folder);
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    // Masking with 0777 removes the file type bits that stat also reports. For the folder, 0077
    // looks only at group and others, who must have no rights at all.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder, &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(mvtest::ReadBytes(path), mvtest::FileBytes(std::begin(bytes), std::end(bytes)));
    // The function leaves the file to its caller, so the test removes it.
    unlink(path);
    scratch.Restore();
}

} // namespace

namespace {

// A main window whose choice dialogs answer with the id given.
class MVChoosingMainDialog : public MainDialog {
public:
    // Nothing is shown on screen. What the dialog would have said is logged in three lists that
    // grow together, so back() on each refers to the same call.
    int RunDialogMenu(LDialogMenu& menu) override
    {
        counts.push_back(menu.GetItemCount());
        titles.push_back(menu.GetTitle());
        messages.push_back(menu.GetMessage());
        return answer;
    }
    std::vector<int> counts;
    std::vector<std::string> titles, messages;
    int answer = -1;
};

class MVMainDialogHints : public mvtest::MVMainDialogFixture {
protected:
    // Swaps the window in the same order as Connect(): the old one is gone before the new one is
    // created, and main owns the result.
    MVChoosingMainDialog& Choosing()
    {
        main->Close();
        Drain();
        main.reset();
        auto* choosing = new MVChoosingMainDialog;
        main.reset(choosing);
        EXPECT_TRUE(main->MainWindowInit());
        Drain();
        return *choosing;
    }
};

// Without a score the dialog offers a new score or the open panel.
TEST_F(MVMainDialogHints, TheOpenScoreDialogLeadsToANewScoreOrTheOpenPanel)
{
    MVChoosingMainDialog& choosing = Choosing();
    struct Case {
        int answer;
        size_t tabs;
        size_t panels;
    };
    // Both counts are running totals, as nothing is reset between cases. After -1 there is
    // nothing; 6001 brings the one panel, which is cancelled and so adds no tab; 6000 adds the tab
    // while the panel count stays at 1. Changing the order changes the expected numbers.
    const Case cases[] = {{-1, 0, 0}, {6001, 0, 1}, {6000, 1, 1}};
    PFilePanelSetNullResponder([this](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        return PFilePanelCancel;
    });
    // A new score comes from the wizard, finished at once.
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) { w.Command(kCmWizardFinish, 0); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        choosing.answer = c.answer;
        main->ShowDialogOpenScore("Paste");
        EXPECT_EQ(choosing.counts.back(), 2);
        EXPECT_EQ(Tabs().size(), c.tabs);
        EXPECT_EQ(panels.size(), c.panels);
    }
    // The hook is set through a free function and not through the window, so it is cleared here,
    // or later tests would find their wizard finished at once.
    MVSetScoreWizardHook(nullptr);
    EXPECT_EQ(panels, std::vector<std::string>{"Open Files"});
    EXPECT_EQ(choosing.titles.back(), "Paste Disabled");
    EXPECT_EQ(choosing.messages.back(), "Open an existing project or add a new score to start using the Paste tool.");
}

TEST_F(MVMainDialogHints, TheTipNamesTheToolAtTheItemOfItsKind)
{
    main->ShowTipOpenScore("Export", 1);
    EXPECT_STREQ(main->szRibbonTip, "Add a new score to start using the Export tool.");
    // Emptied by hand so that the next check sees whether the call wrote anything; otherwise the
    // tip of the first call would still be there. With 2 the text has to stay empty.
    main->szRibbonTip[0] = 0;
    main->ShowTipOpenScore("Export", 2);
    EXPECT_STREQ(main->szRibbonTip, "");
}

} // namespace
