// The session file and the recent files of the main window on the null
// backend: the bytes written (read back by a reader of the test's own, in
// Python), the recovery and unclosed-file questions at reading, the
// clean-up at quitting, damaged and hostile files, and the carry-over of
// the older recent-file list into the settings.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogSession.h"
#include "app/mainwindow/MVRecentFiles.h"
#include "library/core/LFile.h"
#include "library/core/LRecentFileList.h"
#include "mac/menus/LMainMenu.h"
#include "platform/menus/PMenu.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Reads the chunk container from its description alone: header, root
// container, chunks of id/type/length, trailer.
const char* kPythonReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
magic, version, ftype, fversion = struct.unpack_from('<IHIH', data, 0)
assert magic == 0x6664736c and version == 1, 'header'
print('type', ftype, 'version', fversion)
rid, rtype, rlen = struct.unpack_from('<HHQ', data, 12)
assert rid == 0 and rtype == 0, 'root'
assert data[24 + rlen:] == b'lsdf', 'trailer'
def walk(start, end, depth):
    pos = start
    while pos < end:
        cid, ctype, clen = struct.unpack_from('<HHQ', data, pos)
        body = data[pos + 12:pos + 12 + clen]
        pad = '  ' * depth
        if ctype == 0:
            print(pad + str(cid))
            walk(pos + 12, pos + 12 + clen, depth + 1)
        elif ctype == 6:
            assert body.endswith(b'\0'), 'terminator'
            print(pad + str(cid), body[:-1].decode('utf-8'))
        elif ctype == 2:
            print(pad + str(cid), struct.unpack('<i', body)[0])
        else:
            print(pad + str(cid), 'type', ctype)
        pos += 12 + clen
    assert pos == end, 'overrun'
walk(24, 24 + rlen, 0)
)PY";

// The check box of the unclosed-file question is ticked by the user.
bool gTickCheckBox = false;
// Serves as the alert presenter, so the tests drive check box and button together. The box is
// ticked before the scripted answer is returned, so the code that asked finds both set when it
// goes on. An alert without a check box is only answered, even while gTickCheckBox is true.
int TickAndAnswer(const LAlert& alert)
{
    if (alert.IsCheckBoxShown() && gTickCheckBox)
        alert.SetCheckBoxChecked(true);
    return mvtest::AnswerScriptedAlert(alert);
}

// Each test writes or damages the session file under m_session, lets main read or save it, and
// compares the tabs, the alerts shown and the bytes on disk. The alerts pile up in one list until
// Shown().clear(), so a test with several rounds clears it between them.
class MVMainDialogSessionTest : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        MVMainDialogFixture::SetUp();
        // The flag is global and outlives a test: one that stopped early at a failed ASSERT would
        // otherwise go on ticking boxes in the next.
        gTickCheckBox = false;
        // Set after the base set-up, so that this presenter is the one in force during the test.
        LAlert::SetPresenter(TickAndAnswer);
        char folder[260];
        ASSERT_TRUE(LFile::GetUserDataFolderAppSubFolder("Session", folder));
        m_session = folder;
        // What start-up opened or asked is not this test's.
        CloseAll();
        // Cleared last, so that an alert raised by closing the windows is dropped too.
        Shown().clear();
    }

    void CloseAll()
    {
        // The first window is fetched anew on each pass, because the one just closed must not be
        // used to reach the next. The loop ends only because closing takes the window out of the
        // panel.
        while (MVScoreWindow* w = main->scoreWindowPanel.GetFirst())
            main->CloseScoreWindow(w);
    }
    std::string SessionFile() const { return m_session + "/session"; }
    std::string Score(const char* name)
    {
        const std::string path = Doc(name);
        // EXPECT and not ASSERT: the ASSERT macros return without a value and so compile only in
        // void functions. The same holds for PythonDump.
        EXPECT_TRUE(mvtest::WriteScoreFile(path));
        return path;
    }
    // The Python reader's lines after the header line.
    Strings PythonDump(const std::string& path)
    {
        const std::string script = m_scratch.Root() + "/reader.py";
        EXPECT_TRUE(mvtest::WriteText(script, kPythonReader));
        // Neither path is quoted, so both must be free of blanks and shell characters. Joining
        // stderr to stdout brings a Python traceback into text, where the check of the exit status
        // prints it.
        const std::string command = "python3 " + script + " " + path + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string text;
        char buffer[512];
        // A line longer than 511 characters arrives in pieces, which the appending joins again.
        // Without a pipe nothing is read, and the check below fails with -1.
        while (pipe && fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        // pclose waits for the reader and returns its status. A failed assert in the script ends
        // it with a status other than 0, so this line is what checks header, root, terminators and
        // trailer.
        EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << text;
        Strings lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_FALSE(lines.empty());
        // front() on an empty vector is undefined, and the EXPECT above does not stop the
        // function.
        if (!lines.empty()) {
            header = lines.front();
            lines.erase(lines.begin());
        }
        return lines;
    }
    // A session file made by the writer of the product.
    void WriteSession(const std::vector<std::pair<std::string, std::string>>& entries, int selected)
    {
        // The entries go in first and Finish last, as the selected tab follows them in the file.
        // An empty string stands for a path the entry lacks, and -1 for no selected tab. A failed
        // ASSERT leaves only this helper, not the test that called it.
        LSizedArray<unsigned char> bytes;
        MVSessionWriter writer(bytes);
        for (const auto& e : entries)
            ASSERT_TRUE(writer.AddEntry(e.first.c_str(), e.second.c_str()));
        ASSERT_TRUE(writer.Finish(selected));
        ASSERT_TRUE(mvtest::WriteBytes(SessionFile(), mvtest::FileBytes(bytes.Get(), bytes.Get() + bytes.GetSize())));
    }
    int SelectedTab() const { return main->tabBar.GetSelectedTabIndex(); }
    Strings Headings() const
    {
        // Captions in the order the alerts came, counted from the last Shown().clear().
        Strings out;
        for (const auto& a : mvtest::Alerts().shown)
            out.push_back(a.caption);
        return out;
    }

    std::string m_session;
    // Set by PythonDump from the first line it reads, such as "type 22 version 1", so it tells of
    // the file dumped last.
    std::string header;
};

TEST_F(MVMainDialogSessionTest, TheFileListsEachScoreWindowThenTheSelectedTab)
{
    const std::string a = Score("A.mvd");
    main->Load(a.c_str());
    main->CmNew(false, MVStaffTypeStandard, nullptr);
    ASSERT_EQ(Tabs().size(), 2u);
    ASSERT_EQ(SelectedTab(), 1);
    const std::string autoA = main->scoreWindowPanel.GetFirst()->view.szAutoSavePath;
    const std::string autoB = main->scoreWindowPanel.GetFirst()->pNext->view.szAutoSavePath;
    ASSERT_FALSE(autoA.empty());
    ASSERT_FALSE(autoB.empty());

    // In the dump, 4096 is one window's entry, holding 4097 for the score's path and 4098 for the
    // auto-save path. 4099 is the selected tab counted from 0, here 1 for the new score.
    ASSERT_TRUE(main->SaveSession());
    // The new, unedited score has no file: its entry holds only the
    // auto-save path, of a file that does not exist yet.
    EXPECT_EQ(PythonDump(SessionFile()),
              (Strings{"4096", "  4097 " + a, "  4098 " + autoA, "4096", "  4098 " + autoB, "4099 1"}));
    EXPECT_EQ(header, "type 22 version 1");
    EXPECT_FALSE(std::filesystem::exists(autoB));
    struct stat st;
    ASSERT_EQ(stat(SessionFile().c_str(), &st), 0);
    // st_mode also carries the file type, so the mask leaves just the permission bits: the owner
    // alone may read and write the file, and alone may enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(m_session.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without windows the file is still written, as a whole container with no entry and -1 for the
    // tab.
    CloseAll();
    ASSERT_TRUE(main->SaveSession());
    EXPECT_EQ(PythonDump(SessionFile()), (Strings{"4099 -1"}));
}

TEST_F(MVMainDialogSessionTest, AFailedWriteKeepsTheLastSession)
{
    // A new score is written into the session as it opens: the last
    // session is put back after it, so that the window's next save differs.
    main->CmNew(false, MVStaffTypeStandard, nullptr);
    WriteSession({{Doc("Old.mvd"), ""}}, 0);
    const mvtest::FileBytes before = mvtest::ReadBytes(SessionFile());
    // The limit below must be smaller than the file, or the write would not fail. Even a session
    // without entries passes it: 12 bytes of header, 12 of root chunk and 4 of trailer make 28.
    ASSERT_GT(before.size(), 8u);
    // Starts as true, so that the false expected below can only come from a SaveSession that ran
    // and reported its failure.
    bool written = true;
    ASSERT_TRUE(mvtest::WithFileSizeLimit(8, [&] { written = main->SaveSession(); }));
    EXPECT_FALSE(written);
    // Comparing all the bytes also catches an old file that was cut short or partly overwritten
    // before the write failed.
    EXPECT_EQ(mvtest::ReadBytes(SessionFile()), before);
    EXPECT_FALSE(main->SaveSession(""));
}

TEST_F(MVMainDialogSessionTest, ReadingReopensTheScoresAndSelectsTheTabItNames)
{
    const std::string a = Score("A.mvd"), b = Score("B.mvd"), c = Score("C.mvd");
    WriteSession({{a, ""}, {b, ""}}, 1);
    // Answers are button numbers counted from 1, one for each alert in turn: here 1 is Open and 2
    // is No.
    Answer({1, 1});
    EXPECT_TRUE(main->LoadLastSession());
    EXPECT_EQ(Headings(), (Strings{"Unclosed File", "Unclosed File"}));
    EXPECT_EQ(Shown()[0].text, "The score file '" + a + "' was not closed last time. Would you like to open it?");
    EXPECT_EQ(Shown()[0].buttons, (Strings{"Open", "No"}));
    EXPECT_EQ(Files(), (Strings{a, b}));
    EXPECT_EQ(SelectedTab(), 1);
    // The selected tab and the focused window must agree: tab 1 is the second window of the panel.
    EXPECT_EQ(main->GetFocusedScoreWindow(), main->scoreWindowPanel.GetFirst()->pNext);

    // A file open already is only focused; an index past the tabs is
    // ignored.
    Shown().clear();
    WriteSession({{a, ""}, {b, ""}, {c, ""}}, 5);
    EXPECT_TRUE(main->LoadLastSession());
    EXPECT_EQ(Headings(), (Strings{"Unclosed File"}));
    EXPECT_EQ(Files(), (Strings{a, b, c}));
    // Three tabs have the indexes 0 to 2, so 5 names none and the selection stays on C, opened
    // last.
    EXPECT_EQ(SelectedTab(), 2);
}

TEST_F(MVMainDialogSessionTest, TheSameActionCheckBoxAnswersForTheRestOfTheSession)
{
    const std::string a = Score("A.mvd"), b = Score("B.mvd"), c = Score("C.mvd");
    // One answer has to settle all three files: 1 opens every one of them, 2 none.
    const struct {
        int answer;
        Strings opened;
    } cases[] = {{1, {a, b, c}}, {2, {}}};
    for (const auto& k : cases) {
        CloseAll();
        Shown().clear();
        WriteSession({{a, ""}, {b, ""}, {c, ""}}, -1);
        gTickCheckBox = true;
        Answer({k.answer});
        EXPECT_TRUE(main->LoadLastSession());
        // One alert for three files shows that the ticked box carried the answer on. Three would
        // mean that it was ignored.
        ASSERT_EQ(Shown().size(), 1u) << k.answer;
        EXPECT_EQ(Files(), k.opened) << k.answer;
    }
    // Unticked, each file is asked about on its own.
    CloseAll();
    // The session file is not written again here. The last case opened nothing, so there was no
    // window to close, and the file still names all three scores.
    Shown().clear();
    gTickCheckBox = false;
    // With No, Open, No in the order of the entries, only the middle file B may open; an answer
    // given to the wrong file would show in Files().
    Answer({2, 1, 2});
    EXPECT_TRUE(main->LoadLastSession());
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Files(), (Strings{b}));
}

TEST_F(MVMainDialogSessionTest, TheFirstArgumentsOpenBeforeTheLastSessionAndTheSessionIsSaved)
{
    const std::string a = Score("A.mvd"), b = Score("B.mvd"), c = Score("C.mvd");
    WriteSession({{b, ""}}, 0);
    main->bFirstStart = true;
    // The list is laid out as for main(): the program's name comes first and is not opened, and
    // the count of 2 includes it.
    const char* first[] = {"prog", a.c_str()};
    Answer({1});
    main->EvRunArguments(first, 2);
    EXPECT_EQ(Headings(), (Strings{"Unclosed File"}));
    // A stands before B, so the argument was opened first and the session's file after it.
    EXPECT_EQ(Files(), (Strings{a, b}));
    EXPECT_FALSE(main->bFirstStart);
    Strings paths;
    // Keeps only the score paths. The prefix is two blanks, four digits and one blank, 7
    // characters in all, which substr(7) cuts off.
    for (const std::string& line : PythonDump(SessionFile()))
        if (line.rfind("  4097 ", 0) == 0)
            paths.push_back(line.substr(7));
    EXPECT_EQ(paths, (Strings{a, b}));

    // Later argument lists only open their files and save the session.
    Shown().clear();
    // Names a file that is not open, so the dump at the end shows whether EvLoadFile replaced this
    // session with the windows' own.
    WriteSession({{Doc("Other.mvd"), ""}}, 0);
    main->EvLoadFile(c.c_str());
    main->EvLoadFile(Doc("Missing.mvd").c_str());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Files(), (Strings{a, b, c}));
    // Three windows of three lines each, 4096, 4097 and 4098, and the line of the selected tab
    // make 10. The missing file adds no entry.
    EXPECT_EQ(PythonDump(SessionFile()).size(), 3u * 3u + 1u);
}

TEST_F(MVMainDialogSessionTest, VanishedFoldersAndDevicesAreNeverOpened)
{
    const std::string folder = Doc("Folder.mvd");
    std::filesystem::create_directories(folder);
    // Opening a FIFO for reading blocks until somebody writes to it, so code that opened this one
    // without looking at its type would hang the test.
    const std::string fifo = m_session + "/Unsaved Score 7.mvd";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Three ways to have nothing to open: a score that is gone, a folder with a score's name, and
    // a missing score whose auto-save is the FIFO.
    WriteSession({{Doc("Gone.mvd"), ""}, {folder, ""}, {Doc("Gone2.mvd"), fifo}}, 0);
    // True means here that the session was read, not that a score was opened.
    EXPECT_TRUE(main->LoadLastSession());
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(Tabs().empty());
}

TEST_F(MVMainDialogSessionTest, RecoverOpensTheAutoSaveTiedToItsScore)
{
    const std::string a = Score("Song.mvd");
    const std::string autoA = m_session + "/Unsaved Score 1.mvd";
    // The bar counts tell the files apart: 5 and 3 in the auto-saves, 2 in a score written by
    // Score(). The checks below see from them which file a window was filled from.
    ASSERT_TRUE(mvtest::WriteScoreFile(autoA, 5));
    const std::string autoNew = m_session + "/Unsaved Score 2.mvd";
    ASSERT_TRUE(mvtest::WriteScoreFile(autoNew, 3));
    // The second entry has no score path, as for a score that was never saved. Its question is
    // therefore worded with the name of the auto-save.
    WriteSession({{a, autoA}, {"", autoNew}}, 0);
    Answer({1, 1});
    EXPECT_TRUE(main->LoadLastSession());
    ASSERT_EQ(Headings(), (Strings{"Auto-Save File Found", "Auto-Save File Found"}));
    EXPECT_EQ(Shown()[0].text, "An auto-save file for 'Song' was found. Would you like to recover it?");
    EXPECT_EQ(Shown()[1].text, "An auto-save file for 'Unsaved Score 2' was found. Would you like to recover it?");
    EXPECT_EQ(Shown()[0].buttons, (Strings{"Recover", "Discard"}));
    // The first is its score's, changed; the second comes back unsaved.
    ASSERT_EQ(Files(), (Strings{a, ""}));
    MVScoreWindow* first = main->scoreWindowPanel.GetFirst();
    // Five bars under the path of Song.mvd: the content comes from the auto-save, the name from
    // the score. It must count as changed, since the file on disk still has the old content.
    EXPECT_EQ(first->GetScore()->barCount, 5u);
    EXPECT_FALSE(first->GetScore()->bUnmodified);
    EXPECT_EQ(std::string(first->view.szAutoSavePath), autoA);
    EXPECT_EQ(first->pNext->GetScore()->barCount, 3u);
    EXPECT_EQ(SelectedTab(), 0);
}

// A score saved under a new name, by Save As or by the Save of a score that
// has no native file yet, is named by the session at once: a crash after
// more edits offers its auto-save tied to the new file, and a crash with
// nothing new to recover reopens the new file.
TEST_F(MVMainDialogSessionTest, SavingUnderANewNameIsWrittenIntoTheSession)
{
    // A one-bar score in a format that is not the native one: it has a file to load from, yet Save
    // must ask for a new path.
    const std::string xml = Doc("Imported.musicxml");
    ASSERT_TRUE(mvtest::WriteText(
        xml, "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list><score-part id=\"P1\">"
             "<part-name>Voice</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\">"
             "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
             "</attributes><note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration>"
             "<type>whole</type></note></measure></part></score-partwise>"));
    // The lambdas capture by reference and run only inside the loop, after CloseAll. So each case
    // makes its score afresh, and Old.mvd is not written before its turn.
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<bool()> save;
    } cases[] = {
        {"Save of a new score", [&] { main->CmNew(false, MVStaffTypeStandard, nullptr); },
         [&] { return main->CmSave(); }},
        {"Save of an imported score", [&] { main->Load(xml.c_str()); }, [&] { return main->CmSave(); }},
        {"Save As of a saved score", [&] { main->Load(Score("Old.mvd").c_str()); },
         [&] { return main->CmSaveAs(false); }},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CloseAll();
        Shown().clear();
        // The number goes up with each case, Named1.mvd to Named3.mvd, so that no case saves over
        // the file of the one before.
        const std::string named = Doc(("Named" + std::to_string(++n) + ".mvd").c_str());
        k.open();
        MVScoreWindow* w = main->GetFocusedScoreWindow();
        ASSERT_NE(w, nullptr);
        w->GetScore()->bUnmodified = false;
        // The path for the file dialog must be scripted before the save that opens it.
        ChoosePaths({named});
        ASSERT_TRUE(k.save());
        ASSERT_EQ(Files(), (Strings{named}));
        const std::string autoSave = w->view.szAutoSavePath;
        // The test has not called SaveSession itself, so the new name can only have got there
        // through the save command.
        EXPECT_EQ(PythonDump(SessionFile()), (Strings{"4096", "  4097 " + named, "  4098 " + autoSave, "4099 0"}));

        // An edit that only the auto-save holds, then a crash: the session
        // stays as it was written.
        w->GetScore()->bUnmodified = false;
        // The auto-save is scheduled and its timer handler called by hand, so that the test need
        // not wait for the timer.
        w->view.ScheduleAutoSave();
        w->view.tmntfTimer();
        ASSERT_TRUE(std::filesystem::exists(autoSave));
        // Taken while the window is still open and put back after CloseAll, so that whatever
        // closing does to the session, the next start reads what a crash would have left.
        const mvtest::FileBytes crashed = mvtest::ReadBytes(SessionFile());
        CloseAll();
        ASSERT_TRUE(mvtest::WriteBytes(SessionFile(), crashed));
        Answer({1});
        EXPECT_TRUE(main->LoadLastSession());
        // The alerts were last cleared at the start of the case, so this also shows that neither
        // saving nor closing asked anything.
        EXPECT_EQ(Headings(), (Strings{"Auto-Save File Found"}));
        ASSERT_EQ(Files(), (Strings{named}));
        EXPECT_FALSE(Focused()->bUnmodified);
        EXPECT_EQ(std::string(main->GetFocusedScoreWindow()->view.szAutoSavePath), autoSave);

        // With nothing to recover, the new file is what reopens.
        CloseAll();
        // The entry still names the auto-save, but without that file the question falls back to
        // the score itself. The windows are closed first, as a score already open would only be
        // focused.
        std::filesystem::remove(autoSave);
        ASSERT_TRUE(mvtest::WriteBytes(SessionFile(), crashed));
        Shown().clear();
        Answer({1});
        EXPECT_TRUE(main->LoadLastSession());
        EXPECT_EQ(Headings(), (Strings{"Unclosed File"}));
        EXPECT_EQ(Files(), (Strings{named}));
    }
}

TEST_F(MVMainDialogSessionTest, DiscardMovesTheAutoSaveToTheTrashAndAsksAboutTheScore)
{
    const std::string a = Score("Song.mvd");
    const std::string autoA = m_session + "/Unsaved Score 1.mvd";
    ASSERT_TRUE(mvtest::WriteScoreFile(autoA, 5));
    WriteSession({{a, autoA}}, 0);
    // 2 discards the auto-save, and 1 then opens the score. Discarding must not end the entry, as
    // the score's own file is still there.
    Answer({2, 1});
    EXPECT_TRUE(main->LoadLastSession());
    EXPECT_EQ(Headings(), (Strings{"Auto-Save File Found", "Unclosed File"}));
    EXPECT_FALSE(std::filesystem::exists(autoA));
    // The trash of the freedesktop layout, under the data folder of the scratch home: the file
    // itself goes to files, and a note of where it came from to info under the same name with
    // .trashinfo added.
    const std::string trash = m_scratch.Root() + "/data/Trash";
    EXPECT_TRUE(std::filesystem::is_regular_file(trash + "/files/Unsaved Score 1.mvd"));
    std::ifstream info(trash + "/info/Unsaved Score 1.mvd.trashinfo");
    std::string line;
    std::getline(info, line);
    EXPECT_EQ(line, "[Trash Info]");
    std::getline(info, line);
    // The path is percent-encoded, with a blank as %20 and the slashes left as they are.
    EXPECT_EQ(line, "Path=" + m_session + "/Unsaved%20Score%201.mvd");
    // The score itself opened from its own file.
    ASSERT_EQ(Files(), (Strings{a}));
    // Two bars are those of the file on disk; five would mean that the discarded auto-save was
    // loaded after all.
    EXPECT_EQ(main->scoreWindowPanel.GetFirst()->GetScore()->barCount, 2u);
}

TEST_F(MVMainDialogSessionTest, QuittingLeavesAnEmptySessionAndNoAutoSaveFile)
{
    main->Load(Score("A.mvd").c_str());
    main->CmNew(false, MVStaffTypeStandard, nullptr);
    // This auto-save belongs to no open window, so clean-up has to find it in the folder. The text
    // file beside it must survive, so clean-up may not simply empty the folder.
    ASSERT_TRUE(mvtest::WriteScoreFile(m_session + "/Unsaved Score 9.mvd"));
    ASSERT_TRUE(mvtest::WriteText(m_session + "/notes.txt", "kept"));
    EXPECT_TRUE(main->CmCancel());
    EXPECT_EQ(PythonDump(SessionFile()), (Strings{"4099 -1"}));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(m_session))
        left.push_back(e.path().filename().string());
    // directory_iterator gives the entries in no fixed order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (Strings{"notes.txt", "session"}));
}

// Hand-made chunks for damaged files.
struct Bytes {
    mvtest::FileBytes b;
    Bytes& U16(unsigned v) { return Put(v, 2); }
    Bytes& U32(uint64_t v) { return Put(v, 4); }
    Bytes& U64(uint64_t v) { return Put(v, 8); }
    // Writes the lowest n bytes of v, lowest first, as the container stores its numbers: U16(4096)
    // gives 00 10. Returning the object lets the calls be chained in file order.
    Bytes& Put(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back((unsigned char)(v >> (8 * i)));
        return *this;
    }
    Bytes& Text(const std::string& t)
    {
        b.insert(b.end(), t.begin(), t.end());
        // The terminator counts in the chunk's length, so callers pass size() + 1.
        b.push_back(0);
        return *this;
    }
    // Writes only the 12 bytes before a body: 2 of id, 2 of type and 8 of length. The caller works
    // out the length, including the 12 bytes of each chunk nested inside. Nothing checks it here,
    // which is what lets a test claim a false one.
    Bytes& Chunk(unsigned id, unsigned type, uint64_t length) { return U16(id).U16(type).U64(length); }
    // 24 bytes in all: 12 of file header, then the root chunk with id and type 0. The trailer is
    // left to the caller.
    Bytes& Header(uint32_t type, uint64_t rootLength) { return U32(0x6664736C).U16(1).U32(type).U16(1).Chunk(0, 0, rootLength); }
};

TEST_F(MVMainDialogSessionTest, DamagedFilesAreReadOnlyAsFarAsTheyGo)
{
    const std::string a = Score("A.mvd");
    const std::string tooLong(300, 'x');
    // A whole entry, an entry with a path too long for its buffer, then a
    // chunk that claims more than the file holds.
    Bytes good;
    // The entry's length covers the inner chunk's 12 bytes, the path and its terminator. For a
    // path of 20 characters that is 33, and 21 for the inner chunk.
    good.Chunk(4096, 0, 12 + a.size() + 1).Chunk(4097, 6, a.size() + 1).Text(a);
    Bytes file;
    file.Header(22, 1000);
    file.b.insert(file.b.end(), good.b.begin(), good.b.end());
    // A slash and 299 letters are again 300 characters, so the lengths given are true and only the
    // size of the path is at fault.
    file.Chunk(4096, 0, 12 + tooLong.size() + 1).Chunk(4097, 6, tooLong.size() + 1).Text("/" + tooLong.substr(1));
    file.Chunk(4096, 0, 1u << 30);
    MVSessionContents contents;
    // Damage further on does not fail the parse: the whole entry before it is kept, the path that
    // is too long gives none, and nSelected stays -1 because no 4099 chunk is reached.
    ASSERT_TRUE(MVParseSession(file.b.data(), file.b.size(), contents));
    ASSERT_EQ(contents.entries.GetCount(), 1u);
    EXPECT_EQ(std::string(contents.entries.GetHead()->szScorePath), a);
    EXPECT_EQ(contents.nSelected, -1);

    ASSERT_TRUE(mvtest::WriteBytes(SessionFile(), file.b));
    Answer({1});
    EXPECT_TRUE(main->LoadLastSession());
    EXPECT_EQ(Files(), (Strings{a}));

    // Not a session at all, or nothing there.
    for (const mvtest::FileBytes& bad : {mvtest::FileBytes{}, Bytes().Header(23, 0).b, mvtest::FileBytes(40, 0xFF)}) {
        // An empty file, a well-formed header with type 23 where a session has 22, and 40 bytes
        // without the container's mark are each refused.
        ASSERT_TRUE(mvtest::WriteBytes(SessionFile(), bad));
        EXPECT_FALSE(main->LoadLastSession());
    }
    std::filesystem::remove(SessionFile());
    EXPECT_FALSE(main->LoadLastSession());
    // The name was freed just above, so that a folder can take it: something exists there, but it
    // cannot be read as a file.
    std::filesystem::create_directories(SessionFile());
    EXPECT_FALSE(main->LoadLastSession());
}

// --- Recent files ---

std::string Entry(int i)
{
    // An index past the last entry reads as an empty string, which the tests use to see where the
    // list ends.
    char path[260];
    LRecentFileList::RecentFileListGetEntry(i, path);
    return path;
}

std::string LegacyFile()
{
    char folder[260];
    LFile::GetUserDataFolderApp(folder);
    return std::string(folder) + "/recentfiles";
}

mvtest::FileBytes LegacyBytes(const std::vector<std::pair<long long, std::string>>& records)
{
    // The body is built first, because the header needs its length. A record holds the value
    // chunk, 12 + 8 bytes, and the path chunk, 12 + size + 1, so a path of 10 characters makes a
    // record length of 43.
    Bytes body;
    for (const auto& r : records)
        body.Chunk(1, 0, 12 + 8 + 12 + r.second.size() + 1).Chunk(2, 3, 8).U64(uint64_t(r.first)).Chunk(3, 6, r.second.size() + 1).Text(r.second);
    Bytes file;
    file.Header(0xFFFFFFFF, body.b.size());
    file.b.insert(file.b.end(), body.b.begin(), body.b.end());
    // The trailer makes the container whole, so that the result can be compared byte for byte with
    // a file written by the program. Without records it is 28 bytes long.
    file.U32(0x6664736C);
    return file.b;
}

TEST_F(MVMainDialogSessionTest, OpenedFilesGoToTheTopOfTheRecentList)
{
    const std::string a = Score("A.mvd"), b = Score("B.mvd"), c = Score("C.mvd");
    for (const std::string& p : {a, b, c})
        main->Load(p.c_str());
    EXPECT_EQ((Strings{Entry(0), Entry(1), Entry(2), Entry(3)}), (Strings{c, b, a, ""}));
    // Loading C again, while it is open and on top, must not list it twice.
    main->Load(c.c_str());
    EXPECT_EQ((Strings{Entry(0), Entry(1), Entry(2)}), (Strings{c, b, a}));
    std::string settings;
    {
        char path[260];
        ASSERT_TRUE(LFile::GetUserConfigFolderApp(path));
        // Every file below the settings folder is read into one string, so the test does not
        // depend on which of them holds the list.
        for (const auto& e : std::filesystem::recursive_directory_iterator(path))
            if (e.is_regular_file()) {
                std::ifstream in(e.path());
                settings += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
    }
    EXPECT_NE(settings.find("RecentFileList/File0"), std::string::npos);
    EXPECT_NE(settings.find(c), std::string::npos);

    // Eleven files: the oldest drops out.
    std::vector<std::string> more;
    // Seven more fill the list to ten: M6 down to M0 take places 0 to 6, and C, B and A move to 7,
    // 8 and 9. The next file pushes out A and leaves B last.
    for (int i = 0; i < 7; ++i)
        more.push_back(Score(("M" + std::to_string(i) + ".mvd").c_str()));
    for (const std::string& p : more)
        main->RecentFileListAdd(p.c_str());
    EXPECT_EQ(Entry(0), more.back());
    EXPECT_EQ(Entry(7), c);
    EXPECT_EQ(Entry(8), b);
    EXPECT_EQ(Entry(9), a);
    main->RecentFileListAdd(Score("Eleventh.mvd").c_str());
    EXPECT_EQ(Entry(9), b);

    // The File menu lists them by name after "Recent Files", which is on;
    // the newest first.
    PMenu* file = LMainMenu::GetMenuByCaption("File");
    ASSERT_NE(file, nullptr);
    Strings after;
    bool enabled = false;
    for (unsigned long i = 0; i < file->GetItemCount(); ++i) {
        if (file->GetItemTag(i) == int(kLRecentFileListMenuId))
            enabled = file->IsItemEnabled(i);
        // Tags 9050 to 9059 are the ten places of the list, so 9059 is place 9, which is B by now.
        if (file->GetItemTag(i) >= 9050 && file->GetItemTag(i) <= 9059)
            after.push_back(std::to_string(file->GetItemTag(i)) + " " + file->GetItemTitle(i));
    }
    EXPECT_TRUE(enabled);
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after.front(), "9050 Eleventh.mvd");
    EXPECT_EQ(after.back(), "9059 B.mvd");

    // Its command opens the file and saves the session.
    CloseAll();
    main->Command(9059, 0);
    EXPECT_EQ(Files(), (Strings{b}));
    EXPECT_EQ(Entry(0), b);
    // A session without windows would begin with 4099; 4096 first shows that the command saved it
    // with B open.
    EXPECT_EQ(PythonDump(SessionFile()).front(), "4096");
}

TEST_F(MVMainDialogSessionTest, TheLegacyListIsCarriedOverOnceAndEmptied)
{
    const std::string a = Score("A.mvd"), b = Score("B.mvd");
    // Needed for the carry-over to happen at all: while the first entry names an existing file,
    // MigrateRecentFiles leaves the legacy file unread.
    main->RecentFileListClear();
    // B ends above A, being later in the file and having the larger value. Zero.mvd has the value
    // 0 and was never written, and it is not carried over.
    ASSERT_TRUE(mvtest::WriteBytes(LegacyFile(), LegacyBytes({{5, a}, {0, Doc("Zero.mvd")}, {7, b}})));
    main->MigrateRecentFiles();
    EXPECT_EQ((Strings{Entry(0), Entry(1), Entry(2)}), (Strings{b, a, ""}));
    EXPECT_TRUE(main->recentFiles.IsEmpty());
    // Emptied means a whole container without records, not a missing or zero-length file.
    EXPECT_EQ(mvtest::ReadBytes(LegacyFile()), LegacyBytes({}));
    // Made anew, the file is the user's alone.
    std::filesystem::remove(LegacyFile());
    MVSaveRecentFiles(main->recentFiles);
    struct stat st;
    ASSERT_EQ(stat(LegacyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // With "File0" naming a file that exists the legacy file is not read.
    const mvtest::FileBytes again = LegacyBytes({{9, Doc("Other.mvd")}});
    // The same bytes afterwards show that this file was neither carried over nor emptied.
    ASSERT_TRUE(mvtest::WriteBytes(LegacyFile(), again));
    main->MigrateRecentFiles();
    EXPECT_EQ(Entry(0), b);
    EXPECT_EQ(mvtest::ReadBytes(LegacyFile()), again);
}

TEST_F(MVMainDialogSessionTest, TheLegacyReaderKeepsOnlyWholeRecordsThatFit)
{
    // Value after path, an unknown chunk, a path too long, no terminator.
    Bytes body;
    // The length is 56: the path chunk with 12 + 4, an unknown chunk 9 with 12 + 8 and the value
    // chunk with 12 + 8. The record must be kept, so neither the order of the chunks nor an
    // unknown one between them may matter.
    body.Chunk(1, 0, 12 + 4 + 12 + 8 + 12 + 8).Chunk(3, 6, 4).Text("/ab").Chunk(9, 2, 8).U64(1).Chunk(2, 3, 8).U64(3);
    const std::string tooLong = "/" + std::string(260, 'y');
    body.Chunk(1, 0, 12 + 8 + 12 + tooLong.size() + 1).Chunk(2, 3, 8).U64(4).Chunk(3, 6, tooLong.size() + 1).Text(tooLong);
    // The path is put in byte by byte, because Text would add the terminator that this record has
    // to lack. Its length of 3 is therefore the bare "/cd".
    body.Chunk(1, 0, 12 + 8 + 12 + 3).Chunk(2, 3, 8).U64(4).Chunk(3, 6, 3).Put('/', 1).Put('c', 1).Put('d', 1);
    Bytes file;
    // No trailer is appended, and the parse must succeed all the same.
    file.Header(0xFFFFFFFF, body.b.size());
    file.b.insert(file.b.end(), body.b.begin(), body.b.end());
    LList<MVRecentFile> list;
    ASSERT_TRUE(MVParseRecentFiles(file.b.data(), file.b.size(), list));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(std::string(list.GetHead()->szPath), "/ab");
    EXPECT_EQ(list.GetHead()->nValue, 3);

    // The commands of the legacy list open its records by position.
    main->recentFiles.Clear();
    const std::string a = Score("A.mvd"), b = Score("B.mvd");
    for (const std::string& p : {a, b}) {
        auto* r = new MVRecentFile;
        r->nValue = 1;
        // snprintf cuts a path that is too long to the buffer and still terminates it.
        std::snprintf(r->szPath, sizeof r->szPath, "%s", p.c_str());
        main->recentFiles.AddTail(r);
    }
    // Between them the two commands open B alone; A, at the head of the list, is reached by
    // neither.
    main->Command(1055, 0);
    main->Command(1063, 0);
    EXPECT_EQ(Files(), (Strings{b}));
    main->recentFiles.Clear();
}

} // namespace
