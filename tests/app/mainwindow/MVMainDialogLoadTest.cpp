// Documents reaching the main window: the loader chosen by extension, the
// native loader's refusals (unreadable, corrupted, no regular file), the
// older layout's backup, a file that is open already however its path is
// spelt, and the info-bar lines after a load.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LRecentFileList.h"
#include "library/midi/LMidiFile.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LAppDelegate.h"
#include "tests/support/MVLegacyScoreWriter.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/NonRegularFiles.h"

namespace {

using mvtest::FileBytes;

// A song of the tracks, each with a few quarter notes.
bool WriteMidiFile(const std::string& path, unsigned tracks)
{
    // Track t plays on channel t: the OR puts t into the low four bits of the status byte, so t =
    // 10 gives 0x9A for note on and 0x8A for note off. This holds only while tracks is at most 16,
    // as a larger t would run into the bits that tell the kind of event.
    LMidiFile file;
    LMidiSong song(tracks);
    song.timeDivision = 480;
    for (unsigned t = 0; t < tracks; ++t) {
        LMidiTrack* track = song.GetTrack(int(t));
        for (int n = 0; n < 4; ++n) {
            // With 480 ticks to the quarter, note n = 2 starts at 960 and its release below falls
            // at 1430, ten ticks before the next start at 1440, so the notes of a track do not
            // overlap.
            track->AppendEvent(LMidiEvent(n * 480, uint8_t(0x90 | t), uint8_t(60 + n), 100));
            track->AppendEvent(LMidiEvent(n * 480 + 470, uint8_t(0x80 | t), uint8_t(60 + n), 0));
        }
        track->Sort();
    }
    file.SetMidiSong(song);
    // The result goes back to the caller, which asserts it, so a file that could not be written
    // stops the test before any load is judged.
    return file.Save(path.c_str());
}

std::string MusicXMLText()
{
    // One division to the quarter makes a duration of 4 a whole note, so the part has a single bar
    // with one note in it.
    return mvtest::MusicXMLDocument(mvtest::MusicXMLPart(
        {"<attributes><divisions>1</divisions></attributes>" + mvtest::MusicXMLNote("C", 4, "whole", 4)}));
}

// Adds a reset between loads, for the tests that run a table of files through one and the same
// window. Shown() is the list of alerts raised so far, and Answer() sets beforehand which buttons
// they get, counted from 1 in the order of the button list.
class MVMainDialogLoad : public mvtest::MVMainDialogFixture {
protected:
    void CloseAll()
    {
        // Asks for the first window anew in each round, because closing takes it out of the panel.
        // The loop ends only when the panel is empty.
        while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
            main->CloseScoreWindow(w);
        // Without this the text left by one load could be taken for the result of the next.
        main->bInfoBarShown = false;
        // Comes after the closing, so an alert raised by that is dropped as well and the next load
        // starts with an empty list.
        Shown().clear();
    }
};

// Each row is either a file that opens, checked by its tab, path and recent entry, or one that is
// refused, checked by the info bar. Three files share the stem x and so the tab title "x"; the
// path check is what tells them apart.
TEST_F(MVMainDialogLoad, TheExtensionChoosesTheLoaderWhateverItsCase)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("Song.MVD")));
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("x.musicxml"), MusicXMLText()));
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("y.XML"), MusicXMLText()));
    // An .mxl file is a zip whose META-INF/container.xml names the score inside. The tab still has
    // to be "x", after the archive, and not "s" after the entry.
    ASSERT_TRUE(mvtest::MakeZip(Doc("x.mxl"), {{"META-INF/container.xml", mvtest::MusicXMLContainer("s.musicxml")},
                                                {"s.musicxml", MusicXMLText()}}));
    ASSERT_TRUE(WriteMidiFile(Doc("x.mid"), 1));
    // The bytes are a proper MIDI file like x.mid, so the refusal expected for it below comes from
    // the extension alone.
    ASSERT_TRUE(WriteMidiFile(Doc("track.midi"), 1));
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("notes.txt"), "notes"));

    const char* const audio = "Unable to load the audio file.";
    const char* const other = "Unable to load the given file(s)";
    struct Case {
        const char* name;
        const char* tab; // null: nothing opens
        // This and the command are compared only in rows without a tab; the values in the other
        // rows are fillers.
        const char* info;
        int command;
    };
    const Case cases[] = {
        {"Song.MVD", "Song", "", 0},     {"x.musicxml", "x", "", 0},   {"y.XML", "y", "", 0},
        {"x.mxl", "x", "", 0},           {"x.mid", "x", "", 0},        {"track.midi", nullptr, audio, 1068},
        {"notes.txt", nullptr, other, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAll();
        main->Load(Doc(c.name).c_str());
        // The streamed part is evaluated only when the check fails, that is when the list has an
        // entry, so index 0 is in range there.
        EXPECT_TRUE(Shown().empty()) << Shown()[0].text;
        if (c.tab) {
            EXPECT_EQ(Tabs(), std::vector<std::string>{c.tab});
            // Has to stop the test on null, since the lines below go through the pointer.
            ASSERT_NE(Focused(), nullptr);
            EXPECT_EQ(std::string(Focused()->szFilePath), Doc(c.name));
            EXPECT_TRUE(Focused()->bUnmodified);
            EXPECT_GT(Focused()->barCount, 0u);
            char recent[260];
            // Entry 0 is the newest. The rows before have put their own files on the list, so this
            // shows that each load moves its file to the top.
            ASSERT_TRUE(LRecentFileList::RecentFileListGetEntry(0, recent));
            EXPECT_EQ(std::string(recent), Doc(c.name));
        } else {
            EXPECT_TRUE(Tabs().empty());
            EXPECT_EQ(InfoBar(), c.info);
            EXPECT_EQ(main->nInfoBarCommand, c.command);
        }
    }
    // A MIDI file loaded while no info bar shows becomes the file that
    // command 2012 reveals.
    CloseAll();
    // The last row of the table was refused and left an info bar up, which is why everything is
    // closed once more before this load.
    main->Load(Doc("x.mid").c_str());
    EXPECT_EQ(std::string(main->szLastExportedFile), Doc("x.mid"));
}

// The page fills the view's width after a load.
TEST_F(MVMainDialogLoad, ALoadedScoreIsZoomedToItsPageWidth)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    main->Load(Doc("a.mvd").c_str());
    MVScoreWindow* w = main->GetFocusedScoreWindow();
    ASSERT_NE(w, nullptr);
    // A view of width 0 would let a scale of 0 pass the comparison below.
    ASSERT_GT(w->view.GetWidth(), 0);
    // Scale times page width is the page's width on screen. A page 600 wide in a view of 900 needs
    // a scale of 1.5; up to one unit of difference is allowed.
    EXPECT_NEAR(w->view.GetScale() * w->GetScore()->pageWidth, float(w->view.GetWidth()), 1.0f);
}

// Two refusals are told apart: a file that is recognised as a score but does not hold a usable one
// is called corrupted, while junk and a missing file "can not be opened". In both cases one alert
// is shown, no window stays behind and the file keeps its bytes.
TEST_F(MVMainDialogLoad, AnUnreadableOrCorruptedNativeFileLeavesNoTab)
{
    // No bar, no stave, a file cut short, and bytes that are no score file.
    auto noBars = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(0).Build();
    // Saving a score without bars succeeds, so the refusal has to come from the loader.
    ASSERT_TRUE(MVSaveScoreFile(noBars.get(), Doc("nobars.mvd").c_str()));
    MVScore noStaves;
    // The score gets a bar but no part, which leaves it without a stave.
    MVBar* bar = noStaves.CreateBar(5.2f);
    noStaves.AttachBars(&bar, 1, kMVIndexNone);
    ASSERT_TRUE(MVSaveScoreFile(&noStaves, Doc("nostaves.mvd").c_str()));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("whole.mvd"), 3));
    FileBytes bytes = mvtest::ReadBytes(Doc("whole.mvd"));
    // Only the end is lost. The beginning still marks the file as a score, hence the "corrupted"
    // text for it and not the one for junk.
    bytes.resize(bytes.size() - 20);
    ASSERT_TRUE(mvtest::WriteBytes(Doc("cut.mvd"), bytes));
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("junk.mvd"), "this is not a score file at all"));

    struct Case {
        const char* name;
        // A printf pattern with one %s, filled with the full path of the file.
        const char* format;
    };
    const Case cases[] = {
        {"nobars.mvd", "The score '%s' is corrupted and cannot be opened."},
        {"nostaves.mvd", "The score '%s' is corrupted and cannot be opened."},
        {"cut.mvd", "The score '%s' is corrupted and cannot be opened."},
        {"junk.mvd", "File %s can not be opened."},
        {"missing.mvd", "File %s can not be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAll();
        // Read before the load, so that the last check of the loop can show that a refused file
        // was not written to.
        const FileBytes before = mvtest::ReadBytes(Doc(c.name));
        main->Load(Doc(c.name).c_str());
        char text[600];
        // A path too long for the buffer would be cut by snprintf, and the comparison of the text
        // would then fail instead of the buffer overflowing.
        std::snprintf(text, sizeof text, c.format, Doc(c.name).c_str());
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].caption, "Error");
        EXPECT_EQ(Shown()[0].text, text);
        EXPECT_EQ(Shown()[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(Tabs().empty());
        // The tab bar, the panel's window list and the focus are looked at one by one, since a
        // window given up halfway could linger in one of them.
        EXPECT_EQ(main->scoreWindowPanel.GetFirst(), nullptr);
        EXPECT_EQ(main->GetFocusedScoreWindow(), nullptr);
        EXPECT_EQ(mvtest::ReadBytes(Doc(c.name)), before);
    }
}

// A folder or a FIFO under a score's name is refused at once; the load
// runs in a child that an alarm ends, so a reader that blocks shows.
TEST_F(MVMainDialogLoad, APathThatIsNoRegularFileFailsAtOnce)
{
    const std::string fifo = Doc("pipe.mvd");
    // Opening a FIFO for reading blocks until somebody opens it for writing. Nobody does here, so
    // a loader that simply opened the path would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Doc("pipe.mid").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Doc("pipe.musicxml").c_str(), 0600), 0);
    std::filesystem::create_directories(Doc("folder.mvd"));
    std::filesystem::create_directories(Doc("folder.mid"));
    for (const char* name : {"pipe.mvd", "pipe.mid", "pipe.musicxml", "folder.mvd", "folder.mid"}) {
        SCOPED_TRACE(name);
        // Runs in the child process, so its verdict comes back only through the returned bool, and
        // what the load does to the window there does not reach the parent or the next name.
        const auto refused = [this](const char* path) {
            Shown().clear();
            main->Load(path);
            return Shown().size() == 1 && Shown()[0].text == "File " + std::string(path) + " can not be opened." &&
                Tabs().empty();
        };
        // A load that blocks or ends with another alert gives an outcome other than Refused, so
        // both show up here under the traced name.
        EXPECT_EQ(testsupport::RunReaderInChild(refused, Doc(name), 10), testsupport::ReaderOutcome::Refused);
    }
}

TEST_F(MVMainDialogLoad, FilesOpenInOrderAsTabs)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("b.mvd")));
    // Needs a file system that tells case apart. Otherwise this would write over a.mvd, and the
    // third load would find its file open already.
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("A.mvd")));
    main->Load(Doc("a.mvd").c_str());
    main->Load(Doc("b.mvd").c_str());
    // Another file whose name differs only in case is another score.
    main->Load(Doc("A.mvd").c_str());
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "b", "A"}));
    // Titles alone do not prove which file is behind a tab, so the full paths are compared in the
    // same order.
    EXPECT_EQ(Files(), (std::vector<std::string>{Doc("a.mvd"), Doc("b.mvd"), Doc("A.mvd")}));
    EXPECT_EQ(std::string(Focused()->szFilePath), Doc("A.mvd"));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MVMainDialogLoad, AnOpenFileIsFocusedHoweverItsPathIsSpelt)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("b.mvd")));
    // The spelling "sub/../a.mvd" resolves only if sub exists.
    std::filesystem::create_directories(Doc("sub"));
    ASSERT_EQ(symlink(Doc("a.mvd").c_str(), Doc("link.mvd").c_str()), 0);
    main->Load(Doc("a.mvd").c_str());
    main->Load(Doc("b.mvd").c_str());
    for (const std::string& spelling : {Doc("a.mvd"), Doc("link.mvd"), Doc("sub/../a.mvd"), m_docs + "/./a.mvd"}) {
        SCOPED_TRACE(spelling);
        // Moves the focus off the first window before each load, so that finding a.mvd focused
        // afterwards is the work of the load.
        main->SetFocusedScore(main->scoreWindowPanel.GetFirst()->pNext);
        main->Load(spelling.c_str());
        // The list still has two entries: a spelling taken for a new file would have added a third
        // tab.
        EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(std::string(Focused()->szFilePath), Doc("a.mvd"));
        EXPECT_EQ(InfoBar(), "The file is already opened");
        EXPECT_TRUE(Shown().empty());
    }

    // Changed: the question; Cancel keeps the changed copy, Reload reads
    // the file anew.
    const char* const question =
        "The file is already opened and changed. If you reload it, the change will be lost. Do you want to reload it?";
    // The last round of the loop left a.mvd focused, and the flag alone makes it count as changed;
    // no edit is needed to bring up the question.
    Focused()->bUnmodified = false;
    // Button 2 is Cancel here and button 1 is Reload.
    Answer({2});
    main->Load(Doc("link.mvd").c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Warning");
    EXPECT_EQ(Shown()[0].text, question);
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Reload", "Cancel"}));
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "b"}));
    // Still marked as changed, so the score in memory was not replaced by the one on disk.
    EXPECT_FALSE(Focused()->bUnmodified);

    Answer({1});
    main->Load(Doc("a.mvd").c_str());
    // Reloading does not keep the place of the tab: the score read anew comes in at the end, which
    // turns a, b into b, a.
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(Focused()->bUnmodified);
    EXPECT_EQ(std::string(Focused()->szFilePath), Doc("a.mvd"));
}

// Goes through three loads of the same file: the backup is declined, then agreed to but not
// allowed to replace an existing one, then made. Only the third may open the score.
TEST_F(MVMainDialogLoad, AFileOfTheOlderLayoutIsBackedUpOnlyWhenTheUserAgrees)
{
    using namespace mvtest::legacy;
    const FileBytes bytes = Write(OneVoice({Note{}, Note{}}));
    ASSERT_TRUE(mvtest::WriteBytes(Doc("Song.mvd"), bytes));
    // The backup's name takes ".old" between stem and extension, so Song.mvd becomes Song.old.mvd
    // beside it.
    const std::string backup = Doc("Song.old.mvd");
    char question[700];
    std::snprintf(question, sizeof question,
                  "File %s is saved by a previous version of Duveziz. \nDo you want to make a backup and continue?",
                  Doc("Song.mvd").c_str());

    Answer({2});
    main->Load(Doc("Song.mvd").c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Backup");
    EXPECT_EQ(Shown()[0].text, question);
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Yes", "Cancel"}));
    EXPECT_TRUE(Tabs().empty());
    EXPECT_FALSE(std::filesystem::exists(backup));

    // A backup already there is replaced only when the user lets it be.
    ASSERT_TRUE(mvtest::WriteTextFile(backup, "older backup"));
    Shown().clear();
    // Two alerts come up and take the answers in turn: 1 is Yes to the backup, 2 declines to
    // replace the file that is there. Declining ends the load too, as no tab appears.
    Answer({1, 2});
    main->Load(Doc("Song.mvd").c_str());
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].caption, "File Already Exists");
    EXPECT_TRUE(Tabs().empty());
    EXPECT_EQ(mvtest::ReadBytes(backup), FileBytes({'o', 'l', 'd', 'e', 'r', ' ', 'b', 'a', 'c', 'k', 'u', 'p'}));

    // With the old backup out of the way the second question does not arise, so one answer and one
    // alert are enough.
    std::filesystem::remove(backup);
    Shown().clear();
    Answer({1});
    main->Load(Doc("Song.mvd").c_str());
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"Song"});
    EXPECT_EQ(mvtest::ReadBytes(backup), bytes);
    // Opening alone does not rewrite the file in the newer layout: both it and the backup hold the
    // original bytes.
    EXPECT_EQ(mvtest::ReadBytes(Doc("Song.mvd")), bytes);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->barCount, 1u);
}

TEST_F(MVMainDialogLoad, TheInfoBarTellsOfAMissingWatermarkImageOrFont)
{
    const char* const font =
        "The project has a font that is not on this computer, a substitute font has been used.";
    struct Case {
        const char* name;
        bool watermark, missingFont;
        std::string info;
        // Defaults to false, so only the last row has to name it.
        bool cellTextFont = false;
    };
    // When both the image and a font are missing, the bar has room for one line and the font's is
    // the one shown, as the row for both.mvd expects.
    const Case cases[] = {
        {"plain.mvd", false, false, ""},
        {"mark.mvd", true, false, "Cannot find watermark image file '/nonexistent/mark.png'."},
        {"font.mvd", false, true, font},
        {"both.mvd", true, true, font},
        {"celltext.mvd", false, false, font, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Build();
        if (c.watermark) {
            score->watermark.bShowImage = true;
            score->watermark.SetWatermarkImagePath("/nonexistent/mark.png");
        }
        if (c.missingFont)
            score->composerText.font.SetFamily("No Such Family On Any Machine");
        if (c.cellTextFont) {
            // Here the missing font hangs on a text of a cell and not on one of the score's own
            // texts, so the search for missing fonts has to go through the cells too. The
            // composer's font stays untouched in this row.
            MVCellText* text = MVScore::CreateCellText();
            text->text = "dolce";
            text->font.SetFamily("No Such Family On Any Machine");
            score->AttachCellText(text, score->GetCell(0, 0));
        }
        ASSERT_TRUE(MVSaveScoreFile(score.get(), Doc(c.name).c_str()));
        CloseAll();
        main->Load(Doc(c.name).c_str());
        EXPECT_EQ(InfoBar(), c.info);
        // The plain score raises no bar, so there is no button or command to compare.
        if (!c.info.empty()) {
            EXPECT_EQ(std::string(main->szInfoBarButton), "Close");
            EXPECT_EQ(main->nInfoBarCommand, 1068);
        }
        // A missing image or font is only reported; the score opens in every row.
        EXPECT_EQ(Tabs().size(), 1u);
    }
}

TEST_F(MVMainDialogLoad, ImportsThatFailCloseTheirWindow)
{
    // In a standard MIDI file the tag MThd is followed by four bytes with the header's length, 6.
    // Here these bytes are " but", so the tag alone must not be enough to accept the file.
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("bad.mid"), "MThd but nothing more"));
    ASSERT_TRUE(mvtest::WriteTextFile(Doc("bad.musicxml"), "<score-partwise><part-list>"));
    main->Load(Doc("bad.mid").c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Import Failed");
    EXPECT_EQ(Shown()[0].text,
              "Duveziz could not open '" + Doc("bad.mid") + "': the file does not start with a standard MIDI file header.");
    EXPECT_TRUE(Tabs().empty());

    Shown().clear();
    main->Load(Doc("bad.musicxml").c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "MusicXML Import Failed");
    // rfind with position 0 can match only at the start, so this tests a prefix. The column and
    // the parser's own words after it are left open.
    EXPECT_EQ(Shown()[0].text.rfind("Duveziz could not open '" + Doc("bad.musicxml") + "'. Failed to load file: line 1, column ", 0), 0u)
        << Shown()[0].text;
    EXPECT_TRUE(Tabs().empty());
    EXPECT_EQ(main->scoreWindowPanel.GetFirst(), nullptr);
}

TEST_F(MVMainDialogLoad, AMusicXMLFileWithNotesLeftOutSaysSo)
{
    // The C fills the bar, the backup of 4 goes back to its start, and the E is then put on staff
    // 2. The attributes have no staves element, which in MusicXML means one staff, so the E has
    // nowhere to go.
    ASSERT_TRUE(mvtest::WriteTextFile(
        Doc("stray.musicxml"),
        mvtest::MusicXMLDocument(mvtest::MusicXMLPart(
            {"<attributes><divisions>1</divisions></attributes>" + mvtest::MusicXMLNote("C", 4, "whole", 4) +
             "<backup><duration>4</duration></backup>" +
             mvtest::MusicXMLNote("E", 4, "whole", 4, "<staff>2</staff>")}))));
    main->Load(Doc("stray.musicxml").c_str());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "MusicXML Import");
    EXPECT_EQ(Shown()[0].text, "Some notes were left out: 1 note stands on a staff that the part does not declare. "
                               "The first is in bar 1 of part \"P1\": a note on staff 2, which the part does not "
                               "declare.");
    EXPECT_EQ(Tabs(), std::vector<std::string>{"stray"}) << "the score opens all the same";
}

TEST_F(MVMainDialogLoad, AMidiFileOfManyInstrumentsSuggestsThePartsDialog)
{
    const char* const warning = "The imported MIDI file contains a large number of instruments. Please use the "
                                "parts dialog to remove some parts.";
    // The two counts lie on either side of the limit: ten tracks import quietly, eleven bring up
    // the warning. Each track becomes a stave.
    for (unsigned tracks : {10u, 11u}) {
        SCOPED_TRACE(tracks);
        const std::string path = Doc(("t" + std::to_string(tracks) + ".mid").c_str());
        ASSERT_TRUE(WriteMidiFile(path, tracks));
        CloseAll();
        // Called directly and not through Load(), because the second argument, which decides about
        // the recent list, is under test as well.
        EXPECT_TRUE(main->LoadMidi(path.c_str(), false));
        ASSERT_NE(Focused(), nullptr);
        EXPECT_EQ(Focused()->staveCount, tracks);
        if (tracks > 10) {
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_EQ(Shown()[0].caption, "MIDI Import");
            EXPECT_EQ(Shown()[0].text, warning);
            EXPECT_EQ(Shown()[0].kind, int(kLAlertStyleWarning));
            // The parts dialog follows, on the imported score.
            EXPECT_FALSE(main->bPartsDialogClosed);
            ASSERT_NE(main->pPartsDialog, nullptr);
            main->CmParts();
        } else {
            EXPECT_TRUE(Shown().empty());
            EXPECT_TRUE(main->bPartsDialogClosed);
        }
        // Without the recent flag the list is left alone.
        char recent[260];
        EXPECT_FALSE(LRecentFileList::RecentFileListGetEntry(0, recent));
    }
}

// A file opened while the application is hidden (dropped on it, or
// handed over by the desktop) shows the application again.
TEST_F(MVMainDialogLoad, OpeningAFileShowsAHiddenApplication)
{
    const std::string path = Doc("shown.mid");
    ASSERT_TRUE(WriteMidiFile(path, 1));
    LApplication::Hide();
    // Makes sure that hiding worked; if it had not, the last check would pass without the load
    // having done anything.
    ASSERT_TRUE(LApplication::IsHidden());
    EXPECT_TRUE(main->LoadMidi(path.c_str(), false));
    EXPECT_FALSE(LApplication::IsHidden());
}

} // namespace

// Another program holds a writer's lock on the file for 4 s: the load
// gives up while the lock is still held, with the file reported, instead
// of waiting for it.
TEST_F(MVMainDialogLoad, AFileLockedLongerThanTheLimitCannotBeOpened)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("locked.mvd")));
    // Through this pipe the child tells when it has tried for the lock. The parent waits for that
    // byte, so the load cannot begin before the lock is held.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened after the fork, so the flock belongs to the child alone, and any descriptor the
        // parent opens later competes with it.
        const int fd = open(Doc("locked.mvd").c_str(), O_RDWR | O_CLOEXEC);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
        // A failure is reported as 0 instead of staying silent, so the parent stops at its
        // assertion and does not go on without a lock.
        const char state = locked ? 1 : 0;
        (void)!write(ready[1], &state, 1);
        sleep(4);
        // _exit ends the child without returning into the test runner it was copied from. The end
        // of the process closes the descriptor and so frees the lock.
        _exit(0);
    }
    // With its own copy of the write end closed, the parent's read returns 0 if the child dies
    // early; with it open the read would wait forever.
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 1);

    main->Load(Doc("locked.mvd").c_str());
    // Still held: the load did not wait for the other program.
    const int probe = open(Doc("locked.mvd").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // A shared lock cannot be had beside an exclusive one, and LOCK_NB makes the call fail at
    // once, so a nonzero result means the child still holds the file.
    EXPECT_NE(flock(probe, LOCK_SH | LOCK_NB), 0);
    close(probe);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "File " + Doc("locked.mvd") + " can not be opened.");
    EXPECT_TRUE(Tabs().empty());
    int status = 0;
    // Once the child has been waited for its descriptor is closed and the lock is gone, which the
    // second load depends on.
    ASSERT_EQ(waitpid(child, &status, 0), child);

    // Once the lock is gone the file opens.
    Shown().clear();
    main->Load(Doc("locked.mvd").c_str());
    EXPECT_EQ(Tabs(), std::vector<std::string>{"locked"});
}
