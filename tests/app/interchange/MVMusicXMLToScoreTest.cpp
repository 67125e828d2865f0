// The import driver: error codes, the ".mxl" archive with its checked
// extraction, the reading of parts into bars, and documents that name a
// DTD or entities.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/MVScoreDump.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;
using mvtest::ZipEntry;

// With one division to the quarter, a note's duration counts quarters directly, so a whole note of
// duration 4 fills the 4/4 bar. The documents below put this text in a part's first measure; later
// measures without attributes go on under the same time and clef.
const char kAttributes[] =
    "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
    "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";

// Two full bars: the first adds up to 1 + 1 + 2 = 4 quarters, the second is one whole note. Tests
// that need some valid score take this one, so that a failure there comes from how the text is
// packed or how the import is run, and not from the music.
std::string SmallDocument()
{
    return MusicXMLDocument(MusicXMLPart({std::string(kAttributes) + MusicXMLNote("C", 4, "quarter", 1) +
                                              MusicXMLNote("E", 4, "quarter", 1) + MusicXMLNote("G", 4, "half", 2),
                                          MusicXMLNote("C", 5, "whole", 4)}));
}

// The temporary folder and the user folders in a scratch home, so that
// what the import leaves behind can be seen.
class MVMusicXMLToScoreTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // scratch home and works in the real user folders.
    void SetUp() override
    {
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    // The entries of the import's temporary folder.
    std::vector<std::string> TempEntries() const
    {
        // The names are returned rather than a count, so a test can ask for emptiness after
        // success, failure and stop alike.
        std::vector<std::string> names;
        // With the error code passed in, a folder that does not exist gives an empty iteration
        // instead of an exception. An import that never made the temporary folder therefore counts
        // as having left nothing behind.
        std::error_code ignored;
        for (const auto& e : std::filesystem::directory_iterator(home.Root() + "/cache/Duveziz", ignored))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::string Path(const char* name) const { return home.Root() + "/" + name; }

    // A member of the fixture, and the fixture is built anew for every test, so files and
    // temporary folders of one test are not seen by the next.
    testsupport::ScratchHome home{"mvxmlhome-"};
};

TEST(MVMusicXMLErrorText, EveryCodeHasItsText)
{
    // Codes 1 to 3 have texts of their own. Zero, which stands for no error, and numbers past the
    // known ones share the fallback text.
    EXPECT_STREQ(MVMusicXMLErrorText(1), "No valid bars found");
    EXPECT_STREQ(MVMusicXMLErrorText(2), "Invalid file");
    EXPECT_STREQ(MVMusicXMLErrorText(3), "Failed to load file");
    EXPECT_STREQ(MVMusicXMLErrorText(0), "Unknown error occurred");
    EXPECT_STREQ(MVMusicXMLErrorText(17), "Unknown error occurred");
}

TEST_F(MVMusicXMLToScoreTest, FailuresGiveTheirErrorCodes)
{
    // The code's text, then why.
    const struct {
        const char* what;
        std::string text;
        // The extension matters as well as the text: the case named c.mxl is opened as an archive,
        // so its plain words fail as one and not as malformed XML.
        const char* name;
        int error;
        // Only the beginning of the reason. Where it ends in "column " or ": ", the rest of the
        // message is left open.
        const char* why;
    } cases[] = {
        {"time-wise", "<?xml version=\"1.0\"?><score-timewise><part-list/><measure number=\"1\"/></score-timewise>",
         "t.musicxml", 2, ": the root element is <score-timewise>, not <score-partwise>"},
        {"no measures", MusicXMLDocument("<part id=\"P1\"></part>"), "n.xml", 1, ": no <part> holds a <measure>"},
        {"no parts", MusicXMLDocument(""), "np.xml", 1, ": no <part> holds a <measure>"},
        {"broken XML", "<score-partwise><part id=\"P1\"><measure>", "b.musicxml", 3, ": line 1, column "},
        {"archive without container", "not a zip archive at all", "c.mxl", 3, ": "},
    };
    for (const auto& c : cases) {
        mvtest::WriteTextFile(Path(c.name), c.text);
        const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLFile(Path(c.name));
        EXPECT_EQ(imported.result, LProcessResultFailed) << c.what;
        EXPECT_EQ(imported.error, c.error) << c.what;
        // Searching backwards from position 0 can match only at position 0, so this asks whether
        // the message starts with the text. For the time-wise case that is "Invalid file" followed
        // by ": the root element is <score-timewise>, not <score-partwise>".
        EXPECT_EQ(imported.errorText.rfind(std::string(MVMusicXMLErrorText(c.error)) + c.why, 0), 0u)
            << c.what << ": " << imported.errorText;
    }
    const mvtest::MusicXMLImport missing = mvtest::ImportMusicXMLFile(Path("missing.musicxml"));
    EXPECT_EQ(missing.result, LProcessResultFailed);
    EXPECT_EQ(missing.errorText, "Failed to load file: the file does not exist");

    // Without a score to fill, the run fails before any of the three known codes is set. The file
    // is missing too, yet the text is the fallback one, so the missing file is not what gets
    // reported.
    MVMusicXMLToScore nothing(Path("missing.musicxml").c_str(), static_cast<MVScore*>(nullptr));
    EXPECT_EQ(nothing.ProcessScore(nullptr), LProcessResultFailed);
    EXPECT_STREQ(nothing.GetErrorText(), "Unknown error occurred");
    // Covers all the runs above, the one that tried to open an archive among them.
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(MVMusicXMLToScoreTest, ArchiveImportsLikeThePlainFile)
{
    const std::string text = SmallDocument();
    mvtest::WriteTextFile(Path("plain.musicxml"), text);
    const mvtest::MusicXMLImport plain = mvtest::ImportMusicXMLFile(Path("plain.musicxml"));
    ASSERT_EQ(plain.result, LProcessResultDone);
    // Taken from the plain import before the archive is made, and used as the measure for it:
    // packing the same text must not change anything the dump shows.
    const std::string expected = mvtest::DumpScore(*plain.score);

    // The first container names no root file; the second one does. The
    // extension is matched in any case.
    const std::string container = "<?xml version=\"1.0\"?><container><rootfiles/></container><container><rootfiles>"
                                  "<rootfile full-path=\"Score.MusicXML\"/></rootfiles></container>";
    ASSERT_TRUE(mvtest::MakeZip(
        Path("packed.MXL"),
        {{"META-INF/", "", false, true}, {"META-INF/container.xml", container}, {"Score.MusicXML", text}}));
    // The packed file is the only source of the score here: its root file sits inside the archive
    // and is found through the second container element.
    const mvtest::MusicXMLImport packed = mvtest::ImportMusicXMLFile(Path("packed.MXL"));
    ASSERT_EQ(packed.result, LProcessResultDone) << packed.errorText;
    EXPECT_EQ(mvtest::DumpScore(*packed.score), expected);
    EXPECT_EQ(mvtest::NoteListText(*packed.score), mvtest::NoteListText(*plain.score));
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(MVMusicXMLToScoreTest, ArchiveRootFileInASubfolderOpens)
{
    const std::string text = SmallDocument();
    mvtest::WriteTextFile(Path("plain.musicxml"), text);
    const mvtest::MusicXMLImport plain = mvtest::ImportMusicXMLFile(Path("plain.musicxml"));
    ASSERT_EQ(plain.result, LProcessResultDone);
    // A decoy of the same name at the top; folder names match in any case.
    ASSERT_TRUE(mvtest::MakeZip(Path("deep.mxl"), {{"META-INF/container.xml",
                                                    mvtest::MusicXMLContainer("Music/Parts/score.xml")},
                                                   {"score.xml", "<not-music/>"},
                                                   {"music/parts/score.xml", text}}));
    // Had the reader gone by the file name alone, it would have met the decoy's <not-music/> root
    // and failed, so success shows that the whole path was followed.
    const mvtest::MusicXMLImport deep = mvtest::ImportMusicXMLFile(Path("deep.mxl"));
    ASSERT_EQ(deep.result, LProcessResultDone) << deep.errorText;
    EXPECT_EQ(mvtest::DumpScore(*deep.score), mvtest::DumpScore(*plain.score));
    EXPECT_TRUE(TempEntries().empty());

    // The file the archive's score fails in is named, at its line.
    ASSERT_TRUE(mvtest::MakeZip(Path("broken.mxl"), {{"META-INF/container.xml",
                                                      mvtest::MusicXMLContainer("music/score.xml")},
                                                     {"music/score.xml", "<?xml version=\"1.0\"?>\n<score-partwise>\n"
                                                                         "<part-list></part-lizt>"}}));
    const mvtest::MusicXMLImport broken = mvtest::ImportMusicXMLFile(Path("broken.mxl"));
    EXPECT_EQ(broken.errorText.rfind("Failed to load file: music/score.xml, line 3, column ", 0), 0u)
        << broken.errorText;
}

// Where malformed text lies is reported in the document's own lines and
// columns, also when the parts are read one at a time; a structural
// refusal names the element.
TEST_F(MVMusicXMLToScoreTest, RefusalsSayWhereAndWhy)
{
    const std::string head = "<?xml version=\"1.0\"?>\n<score-partwise>\n<part-list><score-part id=\"P1\"/>"
                             "<score-part id=\"P2\"/></part-list>\n";
    const std::string part1 = "<part id=\"P1\">\n<measure><note><rest/><duration>4</duration></note></measure>\n"
                              "</part>\n";
    const struct {
        const char* what;
        std::string text;
        const char* why;
    } cases[] = {
        {"in the second part", head + part1 + "<part id=\"P2\">\n<measure><note><rest/></nots></measure>\n</part>\n" +
                                   "</score-partwise>\n",
         "line 8, column "},
        // Past a part cut out of the text that is read first.
        {"after the parts", head + part1 + "<credit>\n<credit-words>&bogus;</credit-words></credit></score-partwise>\n",
         "line 8, column 22: "},
        {"unterminated", head + part1, "line 7, column "},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(c.text);
        EXPECT_EQ(imported.error, MVMusicXMLErrorLoadFailed) << c.what;
        EXPECT_EQ(imported.errorText.rfind(std::string("Failed to load file: ") + c.why, 0), 0u)
            << c.what << ": " << imported.errorText;
    }
}

// A long part gives its text back once its tree is read: an error in the
// part after it (one the cutting into parts does not see) is still told at
// its own line and column.
TEST_F(MVMusicXMLToScoreTest, ErrorsAfterALongPartKeepTheirPlace)
{
    const std::string head = "<?xml version=\"1.0\"?>\n<score-partwise>\n<part-list><score-part id=\"P1\"/>"
                             "<score-part id=\"P2\"/></part-list>\n";
    // Exactly one line of text, so adding measures moves what follows down by the same number of
    // lines and leaves its columns alone.
    const std::string measure = "<measure><note><rest/><duration>4</duration></note></measure>\n";
    const std::string broken = "<part id=\"P2\">\n<measure><note><rest/><duration>&bogus;</duration></note></measure>\n"
                               "</part>\n</score-partwise>\n";
    // At 62 characters to a measure this makes about 2.48 million characters, enough to pass the
    // size check below.
    constexpr int kMeasures = 40000;
    std::string measures;
    for (int i = 0; i < kMeasures; ++i)
        measures += measure;
    // The test means something only while the part is well over the size at which text is given
    // back. If that constant grows, this stops the test instead of letting it pass on a part that
    // is too short.
    ASSERT_GT(measures.size(), 2 * kMVMusicXMLDiscardedPartBytes);
    // The short document is the reference: it holds the same broken part behind a part too small
    // to matter, and its message supplies the column and the reason for both long ones.
    const mvtest::MusicXMLImport shortPart =
        mvtest::ImportMusicXMLText(head + "<part id=\"P1\">\n" + measure + "</part>\n" + broken);
    const mvtest::MusicXMLImport longPart =
        mvtest::ImportMusicXMLText(head + "<part id=\"P1\">\n" + measures + "</part>\n" + broken);
    const std::string shortPlace = "Failed to load file: line 8, column ";
    ASSERT_EQ(shortPart.errorText.rfind(shortPlace, 0), 0u) << shortPart.errorText;
    // The long part has 40000 measures in place of one, so the error moves down by 39999 lines,
    // from 8 to 40007.
    const std::string longPlace = "Failed to load file: line " + std::to_string(8 + kMeasures - 1) + ", column ";
    // Everything after "column " is taken over from the short document, so the column and the
    // reason have to agree to the letter, not just the line.
    EXPECT_EQ(longPart.errorText, longPlace + shortPart.errorText.substr(shortPlace.size()));
    // The same measure at the end of the long part itself: the part's
    // measures are read and given back one at a time.
    const std::string brokenMeasure = broken.substr(broken.find('\n') + 1, broken.find("</part>") - broken.find('\n') - 1);
    // The broken measure is cut out of the broken part, from after its first line break up to the
    // end tag, so it keeps its own line break and the same columns.
    const mvtest::MusicXMLImport withinPart = mvtest::ImportMusicXMLText(
        head + "<part id=\"P1\">\n" + measures + brokenMeasure + "</part>\n</score-partwise>\n");
    const std::string withinPlace = "Failed to load file: line " + std::to_string(5 + kMeasures) + ", column ";
    EXPECT_EQ(withinPart.errorText, withinPlace + shortPart.errorText.substr(shortPlace.size()));
}

TEST_F(MVMusicXMLToScoreTest, ArchiveWithoutUsableRootFileFails)
{
    const std::string text = SmallDocument();
    const struct {
        const char* what;
        // Every archive here does hold a valid score. What fails is the way to it: the container
        // is absent, cannot be read, or names a path or type that is not accepted.
        std::vector<ZipEntry> entries;
    } cases[] = {
        {"root file outside the archive",
         {{"META-INF/container.xml", mvtest::MusicXMLContainer("../score.xml")}, {"score.xml", text}}},
        {"root file by absolute path",
         {{"META-INF/container.xml", mvtest::MusicXMLContainer("/score.xml")}, {"score.xml", text}}},
        {"root file through a dot folder",
         {{"META-INF/container.xml", mvtest::MusicXMLContainer("music/./score.xml")}, {"music/score.xml", text}}},
        {"root file named as a folder",
         {{"META-INF/container.xml", mvtest::MusicXMLContainer("music")}, {"music/score.xml", text}}},
        {"no container", {{"score.xml", text}}},
        {"empty full-path", {{"META-INF/container.xml", mvtest::MusicXMLContainer("")}, {"score.xml", text}}},
        {"root file of another type",
         {{"META-INF/container.xml", mvtest::MusicXMLContainer("score.txt")}, {"score.txt", text}}},
        {"broken container", {{"META-INF/container.xml", "<container><rootfiles>"}, {"score.xml", text}}},
    };
    for (const auto& c : cases) {
        // The same file name is written for each case, so the check on the temporary folder has to
        // come inside the loop to tell which case left something.
        ASSERT_TRUE(mvtest::MakeZip(Path("case.mxl"), c.entries)) << c.what;
        const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLFile(Path("case.mxl"));
        EXPECT_EQ(imported.result, LProcessResultFailed) << c.what;
        // Only the common beginning is checked, as the reason after it differs from case to case.
        EXPECT_EQ(imported.errorText.rfind("Failed to load file: ", 0), 0u) << c.what << ": " << imported.errorText;
        EXPECT_TRUE(TempEntries().empty()) << c.what;
    }
}

TEST_F(MVMusicXMLToScoreTest, UnsafeArchivesAreRefusedAndLeaveNothing)
{
    const std::string text = SmallDocument();
    // The part of each archive that would import without trouble. The last import of the test
    // proves that, so the refusals above it can only be due to the extra entry and the limits.
    const std::vector<ZipEntry> good = {{"META-INF/container.xml", mvtest::MusicXMLContainer("score.xml")},
                                        {"score.xml", text}};
    const struct {
        const char* what;
        // With the third field set, the entry is a link and its text is the link's target;
        // otherwise the text is the entry's content.
        ZipEntry extra;
        // The first number bounds the entries, the second the bytes. The padding of 300000 bytes
        // exceeds 100000 while its three entries stay far below 4096; in the last case three
        // entries exceed 2 while the bytes stay far below the bound. So each case breaks one limit
        // only.
        PZipLimits limits;
    } cases[] = {
        {"climbs out", {"../escaped.xml", "x"}, {}},
        {"climbs out deeper", {"META-INF/../../escaped.xml", "x"}, {}},
        {"absolute", {"/tmp/escaped-absolute.xml", "x"}, {}},
        {"backslash absolute", {"\\escaped.xml", "x"}, {}},
        {"link", {"linked.xml", "/etc/passwd", true}, {}},
        {"too many bytes", {"padding.bin", std::string(300000, 'a')}, {4096, 100000}},
        {"too many entries", {"one.txt", "1"}, {2, 1u << 30}},
    };
    for (const auto& c : cases) {
        std::vector<ZipEntry> entries = good;
        // Put in front of the good entries, so the container and the score that follow it do not
        // get the archive accepted.
        entries.insert(entries.begin(), c.extra);
        ASSERT_TRUE(mvtest::MakeZip(Path("unsafe.mxl"), entries)) << c.what;
        const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLFile(Path("unsafe.mxl"), &c.limits);
        EXPECT_EQ(imported.result, LProcessResultFailed) << c.what;
        EXPECT_EQ(imported.error, MVMusicXMLErrorLoadFailed) << c.what;
        EXPECT_TRUE(TempEntries().empty()) << c.what;
    }
    // TempEntries looks only inside the import's own temporary folder. A file written one level
    // above that, or by its absolute path, would escape it, so these two places are asked about
    // directly.
    EXPECT_FALSE(std::filesystem::exists(home.Root() + "/cache/escaped.xml"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped-absolute.xml"));
    // The same archive without the extra entries imports.
    ASSERT_TRUE(mvtest::MakeZip(Path("safe.mxl"), good));
    const mvtest::MusicXMLImport safe = mvtest::ImportMusicXMLFile(Path("safe.mxl"));
    EXPECT_EQ(safe.result, LProcessResultDone) << safe.errorText;
}

TEST_F(MVMusicXMLToScoreTest, PathsThatAreNoRegularFileAreRefusedWithoutBlocking)
{
    // Both ways into the import are tried, as the archive and the plain file are opened
    // differently.
    for (const char* name : {"pipe.mxl", "pipe.musicxml"}) {
        const std::string fifo = Path(name);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opening a named pipe for reading waits until someone opens it for writing, and here
        // nobody does. The reader runs in a child process, so an import that blocks is reported as
        // an outcome instead of hanging the whole test run.
        const testsupport::ReaderOutcome outcome = testsupport::RunReaderInChild(
            [](const char* path) {
                const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLFile(path);
                return imported.result == LProcessResultFailed && imported.error == MVMusicXMLErrorLoadFailed;
            },
            fifo);
        EXPECT_EQ(outcome, testsupport::ReaderOutcome::Refused)
            << name << ": " << testsupport::ReaderOutcomeText(outcome);
    }
    // A folder can be opened on Linux without waiting, so this case needs no child process. Its
    // name ends like an archive's, and it still has to fail as a load error.
    std::filesystem::create_directory(Path("folder.mxl"));
    EXPECT_EQ(mvtest::ImportMusicXMLFile(Path("folder.mxl")).error, MVMusicXMLErrorLoadFailed);
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(MVMusicXMLToScoreTest, ExtractionFolderIsPrivateAndFresh)
{
    char temp[260];
    ASSERT_TRUE(LFile::GetTempFolder(temp));
    char a[260], b[260];
    // The same parent and the same prefix are given twice in a row, so the names can differ only
    // by what the function adds itself.
    ASSERT_TRUE(PMakePrivateFolder(temp, "mxl-", a));
    ASSERT_TRUE(PMakePrivateFolder(temp, "mxl-", b));
    EXPECT_STRNE(a, b);
    struct stat info;
    ASSERT_EQ(stat(a, &info), 0);
    // The mask drops the file type bits, which stat returns together with the permissions. What is
    // left must be 0700: the owner may do everything, group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(PRemoveFolderTree(a));
    EXPECT_TRUE(PRemoveFolderTree(b));
}

// A run killed while an archive is unpacked leaves its folder; the next
// start removes it, never the folder of a run still going.
TEST_F(MVMusicXMLToScoreTest, ExtractionFoldersOfKilledRunsGoAtStartUp)
{
    char temp[260];
    ASSERT_TRUE(LFile::GetTempFolder(temp));
    // Each child makes its run's folder, says so through the pipe, and
    // waits to be killed.
    auto startRun = [&](pid_t& pid) {
        // The pipe makes the order certain: the parent goes on only after the child has tried to
        // make its folder, so the kill below cannot come too early.
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid = fork();
        if (pid == 0) {
            char folder[260];
            // The result is sent to the parent rather than asserted here, because a test failure
            // recorded in the child would be lost with the child.
            const char made = PMakeRunFolder(temp, kMVMusicXMLExtractionPrefix, folder) ? 1 : 0;
            if (write(ready[1], &made, 1) != 1)
                _exit(1);
            // The child must stay alive with its folder in place, since a live process is what
            // sets the second run apart from the killed one.
            pause();
            // Leaves without the exit handlers and buffered output that the child inherited from
            // the test program.
            _exit(0);
        }
        // Once the parent's writing end is closed, a child that dies before it writes gives end of
        // file, and the read below returns 0 instead of waiting forever.
        close(ready[1]);
        char made = 0;
        EXPECT_EQ(read(ready[0], &made, 1), 1);
        close(ready[0]);
        EXPECT_EQ(made, 1);
    };
    pid_t killed = 0, running = 0;
    startRun(killed);
    startRun(running);
    kill(killed, SIGKILL);
    // A killed child keeps its process number until it is waited for, and a check by that number
    // would still find it. The wait has to come before the clean-up is asked to run.
    waitpid(killed, nullptr, 0);
    // Has the prefix but no process number after it, so it belongs to no run and must still be
    // there after the clean-up.
    const std::string other = std::string(temp) + "/mxl-notarun";
    std::filesystem::create_directory(other);
    // A run's folder is known by the prefix, the process number and a hyphen. The closing hyphen
    // matters: without it, process 12 would also match a folder of process 123.
    auto folderOf = [&](pid_t pid) {
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            if (entry.path().filename().string().rfind("mxl-" + std::to_string(pid) + "-", 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(folderOf(killed));
    // One folder out of three with the prefix: the running child's and the one without a number
    // are not counted.
    EXPECT_EQ(MVMusicXMLRemoveLeftExtractionFolders(), 1);
    EXPECT_FALSE(folderOf(killed));
    EXPECT_TRUE(folderOf(running));
    EXPECT_TRUE(std::filesystem::is_directory(other));
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    // The same folder that was left alone before goes now, and only its process has changed in
    // between.
    EXPECT_EQ(MVMusicXMLRemoveLeftExtractionFolders(), 1);
    EXPECT_FALSE(folderOf(running));
    std::filesystem::remove(other);
}

TEST_F(MVMusicXMLToScoreTest, DocumentTypeAndEntitiesAreNeverExpanded)
{
    // An external entity would read a file, nested ones would multiply
    // the text: neither is defined for the reader, which refuses the
    // document rather than save its text back changed.
    std::string laughs = "<!ENTITY l0 \"lol\">";
    // Each entity names the one before it three times, so l9 would come to 3 to the power of 9,
    // that is 19683 copies of "lol", or 59049 characters from a few hundred.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) +
            ";&l" + std::to_string(i - 1) + ";\">";
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise SYSTEM \"http://127.0.0.1:9/partwise.dtd\" [" + laughs +
        "<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
        "<score-partwise><movement-title>A&secret;B&l9;C</movement-title><part-list/>" +
        MusicXMLPart({std::string(kAttributes) + MusicXMLNote("C", 4, "whole", 4)}) + "</score-partwise>";
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(text);
    EXPECT_EQ(imported.result, LProcessResultFailed);
    EXPECT_EQ(imported.errorText.rfind("Failed to load file: line 3, column ", 0), 0u) << imported.errorText;
    // The external entity comes first in the title, so it is the one the message names. It appears
    // as it is written in the document, not as the content of a file.
    EXPECT_NE(imported.errorText.find("&secret;"), std::string::npos) << imported.errorText;
}

// From the second part on, the bar that was last gets a final bar line;
// a repeat the file ends on stays, as playback repeats it.
TEST_F(MVMusicXMLToScoreTest, ThePiecesLastBarEndsFinalUnlessItRepeats)
{
    // Both parts write the same bar line, so in the second case the bar ends final although each
    // part asks for a double line. Only the backward repeat outlasts the change.
    const struct {
        const char* barline;
        MVBarLineType expected;
    } cases[] = {
        {"", MVBarLineEnd},
        {"<barline location=\"right\"><bar-style>light-light</bar-style></barline>", MVBarLineEnd},
        {"<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\"/></barline>",
         MVBarLineEndRepeat},
    };
    const std::string list = "<score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
                             "<score-part id=\"P2\"><part-name>Cello</part-name></score-part>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barline);
        const std::string part1 =
            MusicXMLPart({std::string(kAttributes) + MusicXMLNote("C", 5, "whole", 4) + c.barline}, "P1");
        const std::string part2 =
            MusicXMLPart({std::string(kAttributes) + MusicXMLNote("C", 3, "whole", 4) + c.barline}, "P2");
        const mvtest::MusicXMLImport two = mvtest::ImportMusicXMLText(MusicXMLDocument(part1 + part2, list));
        ASSERT_EQ(two.result, LProcessResultDone);
        ASSERT_EQ(two.score->barCount, 1u);
        EXPECT_EQ(two.score->bars[0]->endBarLine, c.expected);
    }
}

TEST_F(MVMusicXMLToScoreTest, LaterPartsReadIntoTheSameBars)
{
    // The double bar line on the second bar is the mark to watch: the two imports below differ in
    // what becomes of it.
    const std::string part1 =
        MusicXMLPart({std::string(kAttributes) + MusicXMLNote("C", 5, "whole", 4),
                      MusicXMLNote("D", 5, "whole", 4) + "<barline><bar-style>light-light</bar-style></barline>"},
                     "P1");
    // The second part is longer and changes its key in its second bar.
    const std::string part2 =
        MusicXMLPart({std::string(kAttributes) + MusicXMLNote("C", 3, "whole", 4),
                      "<attributes><key><fifths>2</fifths></key></attributes>" + MusicXMLNote("D", 3, "whole", 4),
                      MusicXMLNote("E", 3, "whole", 4)},
                     "P2");
    const std::string list = "<score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
                             "<score-part id=\"P2\"><part-name>Cello</part-name></score-part>";
    const mvtest::MusicXMLImport two = mvtest::ImportMusicXMLText(MusicXMLDocument(part1 + part2, list));
    ASSERT_EQ(two.result, LProcessResultDone);
    const MVScore& s = *two.score;
    ASSERT_EQ(s.barCount, 3u);
    ASSERT_EQ(s.staveCount, 2u);
    EXPECT_EQ(s.bars[1]->endBarLine, MVBarLineEnd) << "forced on the bar that was last when part 2 began";
    EXPECT_EQ(s.bars[1]->GetCell(1)->key, 2);
    // The key change of the second part reaches its own stave only; the first part's cell in the
    // same bar keeps its key.
    EXPECT_EQ(s.bars[1]->GetCell(0)->key, 0);
    // The bar the second part added copies nothing from the bar before,
    // but the key written to every bar that existed reaches only those.
    EXPECT_EQ(s.bars[2]->GetCell(1)->key, 0);
    // Read by stave, then time in quarters, pitch and length: C5 is 72 and E3 is 52. The last line
    // starts at 8, two bars of four quarters in, and the first stave has no line there, as its
    // part ends a bar earlier.
    EXPECT_EQ(mvtest::NoteListText(s),
              "0 0 0.0000 72 4.0000\n"
              "0 0 4.0000 74 4.0000\n"
              "1 0 0.0000 48 4.0000\n"
              "1 0 4.0000 50 4.0000\n"
              "1 0 8.0000 52 4.0000\n");

    // The first part on its own keeps the double line, which shows that the final line above came
    // from reading a second part.
    const mvtest::MusicXMLImport one = mvtest::ImportMusicXMLText(MusicXMLDocument(part1));
    ASSERT_EQ(one.result, LProcessResultDone);
    EXPECT_EQ(one.score->bars[1]->endBarLine, MVBarLineDouble);
}

TEST_F(MVMusicXMLToScoreTest, PartsReadOneAtATimeImportAsTheWholeDocument)
{
    // Markup that looks like a part's end inside comments, character data
    // and instructions; and the words stay as written.
    const std::string part1 = MusicXMLPart(
        {std::string(kAttributes) + MusicXMLNote("C", 5, "half", 2) + "<!-- </part> <part> -->" +
             MusicXMLNote("D", 5, "half", 2),
         "<direction placement=\"above\"><direction-type><words> a <![CDATA[</part>]]> b </words></direction-type>"
         "</direction>" +
             MusicXMLNote("E", 5, "whole", 4)},
        "P1");
    const std::string part2 =
        MusicXMLPart({std::string(kAttributes) + "<?marker </part>?>" + MusicXMLNote("C", 3, "whole", 4),
                      MusicXMLNote("E", 3, "whole", 4, "<notations><fermata type='upright'/></notations>")},
                     "P2");
    const std::string list = "<score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
                             "<score-part id=\"P2\"><part-name>Cello</part-name></score-part>";
    // A bracket in a quoted value is beyond the splitting: that document
    // is read whole.
    const std::string whole = "<work><work-title lang=\"a>b\">Title</work-title></work>";
    // Differs from the other title in one character and has the same length. Error texts are
    // compared below with their columns, so a longer or shorter value would make them differ for
    // no good reason.
    const std::string apart = "<work><work-title lang=\"a-b\">Title</work-title></work>";
    // Between a part's measures: comments, words and an instruction, and a
    // measure that closes itself.
    const std::string between = std::string("<part id=\"P1\">\n<!-- <measure> -->\n<measure number=\"1\">") +
                                kAttributes + MusicXMLNote("G", 4, "whole", 4) +
                                "</measure> loose words <?marker x?>\n<measure number=\"2\"/>\n"
                                "<measure number=\"3\">" +
                                MusicXMLNote("A", 4, "whole", 4) + "</measure>\n</part>\n";
    struct Case {
        const char* what;
        std::string parts;
        // Whether both ways of reading have to succeed. A case that must fail still has to fail
        // with the same code and the same text in both.
        bool done;
    } cases[] = {
        {"two parts", part1 + part2, true},
        {"markup between measures", between + part2, true},
        {"a bad entity after the last measure", part1 + MusicXMLPart({MusicXMLNote("C", 3, "whole", 4)}, "P2") +
                                              "<part id=\"P3\"><measure/><measure/> &bogus; </part>\n",
         false},
        {"a repeated attribute in the part's tag", part1 + "<part id=\"P2\" id=\"P3\"><measure/></part>\n", false},
        {"an empty part between", part1 + "<part id=\"P3\"/>" + part2, true},
        {"unterminated note in the last part", part1 + MusicXMLPart({"<note><rest/>"}, "P2"), false},
        {"mismatched end in the last part", part1 + MusicXMLPart({"<note><rest/></measure></note>"}, "P2"), false},
    };
    for (const Case& c : cases) {
        const mvtest::MusicXMLImport read = mvtest::ImportMusicXMLText(MusicXMLDocument(c.parts, list, whole));
        // The same parts and list as the line before; only the title decides whether the document
        // is read whole or one part at a time.
        const mvtest::MusicXMLImport split = mvtest::ImportMusicXMLText(MusicXMLDocument(c.parts, list, apart));
        EXPECT_EQ(read.result, c.done ? LProcessResultDone : LProcessResultFailed) << c.what;
        EXPECT_EQ(split.result, read.result) << c.what;
        EXPECT_EQ(split.error, read.error) << c.what;
        EXPECT_EQ(split.errorText, read.errorText) << c.what;
        EXPECT_EQ(split.warningText, read.warningText) << c.what;
        // Scores are compared only when both imports finished. A failed one is covered by the
        // comparisons above, and its score is not looked at.
        if (c.done && read.result == LProcessResultDone && split.result == LProcessResultDone) {
            EXPECT_EQ(mvtest::DumpScore(*split.score), mvtest::DumpScore(*read.score)) << c.what;
        }
    }
}

TEST_F(MVMusicXMLToScoreTest, RepeatedAttributesKeepEveryBarRight)
{
    // Attributes in every measure of a second part: each bar keeps its own
    // key, the last one reaching the end.
    std::vector<std::string> first, second;
    // Only the first part's first measure has attributes, so the keys and clefs checked below can
    // come from the second part alone.
    for (int i = 0; i < 40; ++i) {
        first.push_back((i == 0 ? std::string(kAttributes) : std::string()) + MusicXMLNote("C", 5, "whole", 4));
        // Runs through 0, 1 and 2 while the clef alternates, so neighbouring bars always differ in
        // both, and a value carried one bar too far is noticed.
        const int fifths = i % 3;
        second.push_back("<attributes><divisions>1</divisions><key><fifths>" + std::to_string(fifths) +
                         "</fifths></key><clef><sign>" + (i % 2 ? "F" : "G") + "</sign></clef></attributes>" +
                         MusicXMLNote("F", 3, "whole", 4));
    }
    const std::string list = "<score-part id=\"P1\"/><score-part id=\"P2\"/>";
    const mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(first, "P1") + MusicXMLPart(second, "P2"), list));
    ASSERT_EQ(imported.result, LProcessResultDone);
    for (uint32_t b = 0; b < 40; ++b) {
        const MVCell* cell = imported.score->bars[b]->GetCell(1);
        EXPECT_EQ(cell->key, static_cast<int>(b % 3)) << b;
        // The clefs give a sign and no line, so treble and bass are taken from the sign alone.
        EXPECT_EQ(cell->clef, b % 2 ? MVClefBass : MVClefTreble) << b;
        // F sounds F whatever key the bar has: the accidental follows.
        EXPECT_EQ(MVComputePitchSemitone(cell->voices[0].notes.GetHead()->pitches[0], 0), 53u) << b;
    }
}

TEST_F(MVMusicXMLToScoreTest, DocumentsAskingForTooManyCellsAreRefused)
{
    // Ten bars to a part, so against the limit of 100 set below, ten parts come to exactly 100
    // cells and are allowed, while eleven come to 110.
    std::vector<std::string> measures(10, std::string(kAttributes) + MusicXMLNote("C", 4, "whole", 4));
    const struct {
        const char* what;
        std::string parts;
        bool refused;
    } cases[] = {
        {"ten bars of ten parts",
         [&] {
             std::string parts;
             for (int i = 0; i < 10; ++i)
                 parts += MusicXMLPart(measures, ("P" + std::to_string(i)).c_str());
             return parts;
         }(),
         false},
        {"one part more",
         [&] {
             std::string parts;
             for (int i = 0; i < 11; ++i)
                 parts += MusicXMLPart(measures, ("P" + std::to_string(i)).c_str());
             return parts;
         }(),
         true},
        {"staves and bars past the cells",
         MusicXMLPart({"<attributes><staves>11</staves></attributes>"}) + MusicXMLPart(measures, "P2"), true},
        {"bars past the cells", MusicXMLPart(std::vector<std::string>(101, "")), true},
    };
    for (const auto& c : cases) {
        mvtest::WriteTextFile(Path("cells.musicxml"), MusicXMLDocument(c.parts));
        MVScore score;
        MVMusicXMLToScore importer(Path("cells.musicxml").c_str(), score);
        // Set between construction and the run, which is why the importer is used directly here.
        // The lowered limit lets small documents reach it.
        importer.maxCells = 100;
        LProcessInterfaceVoid job;
        const LProcessResult result = importer.ProcessScore(&job);
        EXPECT_EQ(result, c.refused ? LProcessResultFailed : LProcessResultDone) << c.what;
        EXPECT_EQ(importer.errorCode, c.refused ? MVMusicXMLErrorInvalidFile : 0) << c.what;
        // Holds for refused documents too: the score must not have grown past the limit by the
        // time the import gives up. The product is formed in 64 bits so that it cannot wrap round
        // and look small.
        EXPECT_LE(static_cast<uint64_t>(score.barCount) * score.staveCount, 100u) << c.what;
    }
}

// Answers no to the first n questions and yes to every one after. With n = 2 the comparison sees
// 2, then 1, then 0, and the third question stops the run; with n = 0 the first one does.
class MVMusicXMLStopAfter : public LProcessInterfaceVoid {
public:
    explicit MVMusicXMLStopAfter(int n) : m_left(n) {}
    // Counts down on each call, so the answer depends on how often the import asks and not on
    // time, and each run stops at the same point when repeated.
    bool IsToStop() override { return m_left-- <= 0; }

private:
    int m_left;
};

TEST_F(MVMusicXMLToScoreTest, StopRequestEndsTheImportAsStopped)
{
    mvtest::WriteTextFile(Path("stop.musicxml"), SmallDocument());
    ASSERT_TRUE(mvtest::MakeZip(
        Path("stop.mxl"),
        {{"META-INF/container.xml", mvtest::MusicXMLContainer("score.xml")}, {"score.xml", SmallDocument()}}));
    // Every question asked up to the last one, through the unpacking, the
    // loading and the measures, stops the import.
    for (const char* name : {"stop.musicxml", "stop.mxl"}) {
        bool finished = false;
        // Each round lets the import get one question further, until n covers all the questions it
        // asks and it finishes. The bound of 40 ends the loop if it never does, and the check
        // after the loop then fails.
        for (int n = 0; n < 40 && !finished; ++n) {
            // A new score and importer for each round, so nothing half read by a stopped run is
            // carried into the next.
            MVScore score;
            MVMusicXMLToScore importer(Path(name).c_str(), score);
            MVMusicXMLStopAfter job(n);
            const LProcessResult result = importer.ProcessScore(&job);
            finished = result == LProcessResultDone;
            if (!finished) {
                EXPECT_EQ(result, LProcessResultStopped) << name << " " << n;
                // A stop is not an error: the result tells it apart, and no code is set.
                EXPECT_EQ(importer.errorCode, 0) << name << " " << n;
            }
            // Checked after every round, as a stop may come while the archive is being unpacked,
            // when its folder already exists.
            EXPECT_TRUE(TempEntries().empty()) << name << " " << n;
        }
        EXPECT_TRUE(finished) << name;
    }
}

} // namespace
