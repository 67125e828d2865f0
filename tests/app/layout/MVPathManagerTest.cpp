/*
 * Checks how path text becomes outlines and how a store of glyph outlines loads, scales, measures
 * and identifies them. The parser tests feed a table of short texts, a foreign number locale and
 * unreadable files, and compare return value, outline dump and error message. The store tests load
 * the project's own glyph files or small ones written to a temporary folder, which removes itself
 * at the end of the test. Stored outlines are then compared through their bounds, their dumps or
 * their addresses, since identity matters to the store. The last test pins the row numbers that
 * the index functions return, so reordering the glyph table shows up there.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/layout/MVPathManager.h"
#include "tests/support/PathDump.h"

namespace {

using Seg = LGraphicsPathSegment;
using Box = LBoundingBox2T<float>;

std::string Dump(const LGraphicsPath& path)
{
    return testsupport::DumpPath(path);
}

// Finds the glyph files from the location of this source, so the tests don't depend on the working
// directory. Four cuts turn "/src/tests/app/layout/MVPathManagerTest.cpp" into "/src". The path
// given to the compiler must have a directory in front of "tests": once no slash is left, rfind
// returns npos and the string stays as it is.
std::string DataPathsFolder()
{
    std::string here(__FILE__);
    for (int i = 0; i < 4; ++i)
        here = here.substr(0, here.rfind('/')); // scene, app, tests, the tree
    return here + "/data/paths";
}

// Owns one fresh directory for the length of a test. The path stays empty if the directory could
// not be made.
class MVPathManagerTempFolder {
public:
    MVPathManagerTempFolder()
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/mvpaths-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~MVPathManagerTempFolder()
    {
        // An empty path means no directory was created and there is nothing to remove.
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string Write(const std::string& file, const std::string& text) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is therefore complete before its path goes back to the caller. Binary mode keeps
        // tabs and line ends exactly as given.
        std::ofstream(path + "/" + file, std::ios::binary) << text;
        return path + "/" + file;
    }
    std::string path;
};

// --- The grammar and its quirks ---

struct ParseCase {
    const char* name;
    const char* text;
    // The expected return value. A true here can go with lost input, as in the rows where a last
    // number without a separator is dropped.
    bool ok;
    const char* dump;  // the outline as built, also after a failure
    const char* error; // a part of the message; "" for none
};

// In the dumps P and L precede line points, C a single curve, B a run of several and Z a close. "M
// 10-5 20" gives 10,20 because "10-5" is taken as one number, 10. A quadratic is raised to a cubic
// with controls two thirds of the way to its own: from 0,0 over 3,3 to 6,0 that is 2,2 and 4,2. In
// the row that adds up beyond range, twelve steps of 900000 are each accepted but their sum of
// 10800000 is refused.
const ParseCase kParseCases[] = {
    {"move and line", "M 10 10 L 20 20\n", true, "M10,10 P20,20", ""},
    {"relative move of three points, relative close", "m 10 10 20 0 0 20 z\n", true, "M10,10 P30,10 30,30 Z", ""},
    {"commas and no spaces", "M10,10L20,20\n", true, "M10,10 P20,20", ""},
    {"no split at a minus sign", "M 10-5 20 L 1 1\n", true, "M10,20 P1,1", ""},
    {"the last number needs a separator", "M 0 0 L 5 5 7 7", true, "M0,0 P5,5", ""},
    {"a number cut by the end is lost", "M 0 0 L 5 5 7", true, "M0,0 P5,5", ""},
    {"a final one-point move draws nothing", "M 0 0 L 1 1 M 5 5\n", true, "M0,0 P1,1", ""},
    {"two one-point moves make a line", "M 0 0 M 5 5 Z\n", true, "M0,0 P5,5 Z", ""},
    {"a tab between commands", "M 0 0\tL 1 1\n", false, "", "unknown/unsupported character: '0x09'"},
    {"a tab inside a number", "M 0\t0 L 1 1\n", false, "", "No points parsed."},
    {"a tab after a command", "M 0 0 L\t1 1\n", false, "", "No points parsed."},
    {"S is not supported", "M 0 0 S 1 1 2 2\n", false, "", "unknown/unsupported character: 'S'"},
    {"A is not supported", "M 0 0 A 1 1 0 0 1 2 2\n", false, "", "unknown/unsupported character: 'A'"},
    {"a number after a close", "M 0 0 L 1 1 Z 5\n", false, "M0,0 P1,1 Z", "unknown/unsupported character: '5'"},
    {"a comma after numbers is a separator", "M 0 0 L 1 1 ,Z\n", true, "M0,0 P1,1 Z", ""},
    {"a comma between commands", "M 0 0 L 1 1 Z,M 2 2\n", false, "M0,0 P1,1 Z", "unknown/unsupported character: ','"},
    {"a command without numbers", "M 0 0 L\n", false, "", "No points parsed."},
    {"letters read as zero", "M x 5 L 1 1\n", true, "M0,5 P1,1", ""},
    {"horizontal and vertical lines", "M 10 10 H 20 V 30 h 5 v -5\n", true, "M10,10 P20,10 L20,30 L25,30 L25,25", ""},
    {"a curve from a move", "M 0 0 C 1 1 2 2 3 3\n", true, "M0,0 C1,1 2,2 3,3", ""},
    {"a curve after a line", "M 0 0 L 1 0 C 1 1 2 2 3 3\n", true, "M0,0 P1,0 C1,1 2,2 3,3", ""},
    {"relative curves each from the last end", "M 10 10 c 1 0 2 0 3 0 1 0 2 0 3 0\n", true,
     "M10,10 B11,10 12,10 13,10 14,10 15,10 16,10", ""},
    {"curves without a move join the last point", "M 0 0 L 1 0 C 1 1 2 2 3 3 4 4 5 5 6 6\n", true,
     "M0,0 P1,0 L1,0 B1,1 2,2 3,3 4,4 5,5 6,6", ""},
    {"a curve one point short", "M 0 0 C 1 1 2 2\n", false, "", "Incomplete curve data."},
    {"a quadratic curve", "M 0 0 Q 3 3 6 0\n", true, "M0,0 C2,2 4,2 6,0", ""},
    {"a quadratic control without its end", "M 0 0 Q 3 3 6 0 9 9\n", false, "M0,0 C2,2 4,2 6,0", ""},
    {"a quadratic one point short after a move", "M 0 0 Q 3 3\n", false, "", ""},
    {"a number too large", "M 1e300 0 L 1 1\n", false, "", "out of range: '1e300'"},
    {"infinity", "M inf 0 L 1 1\n", false, "", "out of range: 'inf'"},
    {"relative points adding up beyond range", "M 900000 0 l 900000 0 900000 0 900000 0 900000 0 900000 0 "
                                               "900000 0 900000 0 900000 0 900000 0 900000 0 900000 0\n",
     false, "", "A point lies out of range."},
    {"an empty file", "", true, "", ""},
};

TEST(MVSvgPathDataParser, AcceptsTheDialectWithItsQuirks)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        LGraphicsPath path;
        // Starts with old text so that a parse which leaves the buffer untouched is noticed: on
        // success the message has to be emptied.
        char error[260] = "stale";
        EXPECT_EQ(MVSvgPathDataParser::ParseData(c.text, std::strlen(c.text), path, error), c.ok);
        // Compared after failures as well, because the caller's outline keeps the pieces finished
        // before the fault. A move with no segment after it leaves no trace, hence the empty dumps
        // for texts such as "M 0 0 L".
        EXPECT_EQ(Dump(path), c.dump);
        // An empty expectation demands an empty message, not just any message. Two quadratic rows
        // fail in this way, so a caller has to go by the return value and not by the text.
        if (c.error[0])
            EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
        else
            EXPECT_STREQ(error, "");
    }
}

// A line leaves the figure open, while a close or a trailing move leaves it not open. The trailing
// move adds no point to the dump, so the flag is what tells the first two texts apart.
TEST(MVSvgPathDataParser, LeavesTheFigureFlagAsTheDataLeftIt)
{
    const char* texts[3] = {"M 0 0 L 1 1\n", "M 0 0 L 1 1 M 5 5\n", "M 0 0 L 1 1 Z\n"};
    const bool open[3] = {true, false, false};
    for (int i = 0; i < 3; ++i) {
        LGraphicsPath path;
        char error[260];
        ASSERT_TRUE(MVSvgPathDataParser::ParseData(texts[i], std::strlen(texts[i]), path, error));
        EXPECT_EQ(path.IsFigureOpen(), open[i]) << texts[i];
        // Nine characters cover "M0,0 P1,1" and cut off the " Z" of the closed text, so one
        // expectation serves the three texts.
        EXPECT_EQ(Dump(path).substr(0, 9), "M0,0 P1,1");
    }
}

// In a German locale the decimal sign is a comma, and a reader that follows the locale would stop
// at the point and take "1.5" as 1.
TEST(MVSvgPathDataParser, ReadsNumbersTheSameInEveryLocale)
{
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string restore = saved ? saved : "C";
    // A failed setlocale changes nothing, so the skip can leave without restoring.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    LGraphicsPath path;
    char error[260];
    const char text[] = "M 1.5 2.25 L 3 4\n";
    // EXPECT and not ASSERT: a failure must not return here, or the German locale would stay set
    // for the tests that follow.
    EXPECT_TRUE(MVSvgPathDataParser::ParseData(text, sizeof text - 1, path, error));
    std::setlocale(LC_NUMERIC, restore.c_str());
    EXPECT_EQ(Dump(path), "M1.5,2.25 P3,4");
}

// Goes through the ways a file is refused before its text is parsed. The exact messages are part
// of the expectation.
TEST(MVSvgPathDataParser, FailsClearlyOnFilesItCannotRead)
{
    MVPathManagerTempFolder folder;
    LGraphicsPath path;
    char error[260];

    const std::string missing = folder.path + "/none.txt";
    EXPECT_FALSE(MVSvgPathDataParser::Parse(missing.c_str(), path, error));
    EXPECT_EQ(std::string(error), "The file does not exist: " + missing);

    // A folder, and a pipe that would block a reader for ever.
    EXPECT_FALSE(MVSvgPathDataParser::Parse(folder.path.c_str(), path, error));
    EXPECT_STREQ(error, "Could not open the file: not a regular file.");
    const std::string fifo = folder.path + "/pipe.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and none exists here. Without a
    // check of the file type first, this call would hang instead of failing.
    EXPECT_FALSE(MVSvgPathDataParser::Parse(fifo.c_str(), path, error));
    EXPECT_STREQ(error, "Could not open the file: not a regular file.");

    // A huge file is refused before it is read.
    const std::string huge = folder.Write("huge.txt", "M 0 0 L 1 1\n");
    // Extends the file to 64 MiB without writing the data. The text at its start is valid, so the
    // refusal can come from the size alone.
    ASSERT_EQ(truncate(huge.c_str(), 64 * 1024 * 1024), 0);
    EXPECT_FALSE(MVSvgPathDataParser::Parse(huge.c_str(), path, error));
    EXPECT_STREQ(error, "The file is too large.");

    // A long path is cut at a character boundary.
    std::string longName = folder.path + "/";
    // Each round adds one character of two bytes, 400 bytes in all, which is more than the
    // 260-byte buffer can hold.
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9";
    EXPECT_FALSE(MVSvgPathDataParser::Parse(longName.c_str(), path, error));
    EXPECT_LE(std::strlen(error), 259u);
    // The fixed part of the message is plain ASCII and the rest comes in pairs of bytes. With a
    // fixed part of 45 bytes, a message cut between characters has an odd length, and an even one
    // would end in half a character.
    EXPECT_EQ(std::strlen(error) % 2, std::string("The file does not exist: " + folder.path + "/").size() % 2);
}

// --- The store ---

TEST(MVPathManager, ConvertsUnitsBySpaceType)
{
    const char text[] = "M 10 10 L 20 20\n";
    // Type 0 divides by 100, type 1 also moves y up by one, and type 2 leaves the numbers alone.
    // So y = 10 becomes 0.1, then 0.1 - 1 = -0.9, and stays 10.
    const char* expected[3] = {"M0.1,0.1 P0.2,0.2", "M0.1,-0.9 P0.2,-0.8", "M10,10 P20,20"};
    for (int32_t type = 0; type < 3; ++type) {
        LGraphicsPath path;
        char error[260];
        ASSERT_TRUE(MVSvgPathDataParser::ParseData(text, sizeof text - 1, path, error));
        MVPathManager::ConvertPathUnits(type, path);
        EXPECT_EQ(Dump(path), expected[type]) << type;
    }
}

// Runs on the real data files, so it also guards their content: a new glyph file has to parse,
// have an extent, end in a line break and contain no tab.
TEST(MVPathManager, LoadsEveryShippedGlyph)
{
    MVPathManager store;
    LStringLongTemplate<char> report;
    ASSERT_TRUE(store.LoadFromFolder(DataPathsFolder().c_str(), report)) << report.GetString();
    EXPECT_TRUE(report.IsEmpty());

    for (uint32_t row = 0; row < MVPathManager::kGlyphCount; ++row) {
        const MVGlyphTableRow& glyph = MVPathManager::GetGlyphRow(row);
        SCOPED_TRACE(glyph.fileName);
        EXPECT_FALSE(store.GetPath(row).bounds.IsEmpty());
        // Written so that the reader never loses a last number.
        std::ifstream in(DataPathsFolder() + "/" + glyph.fileName, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The parser drops a last number that has no separator after it, and does so without an
        // error. The line break is that separator.
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\t'), std::string::npos);
    }
    // Both the reserved empty slot and an index far beyond the table give an empty outline, so
    // lookups with such an index need no check first.
    EXPECT_TRUE(store.GetPath(MVPathManager::kEmptyPath).IsEmpty());
    EXPECT_TRUE(store.GetPath(500).IsEmpty());

    // The layout's notehead: 0.325 wide, a space high, centred on the note;
    // the stems at +-0.1525 meet its sides.
    const Box head = store.GetPath(MVNoteHeadPath(0, 2)).bounds;
    EXPECT_NEAR(head.GetWidth(), 0.325f, 0.01f);
    EXPECT_NEAR(head.GetHeight(), 0.25f, 0.03f);
    // Left and right cancel out when the head is centred. The tolerance on the sum allows the
    // centre to be off by 0.0025.
    EXPECT_NEAR(head.left + head.right, 0.0f, 0.005f);
    EXPECT_NEAR(head.top + head.bottom, 0.0f, 0.005f);
    EXPECT_NEAR(head.right, 0.1525f + 0.01f, 0.01f);

    // Space type 1 puts the reference line at y = 0: the G clef's curl sits
    // on its line, and the same file read as space type 0 lies a stave
    // height lower.
    const Box clef = store.GetPath(0).bounds;
    // y grows downwards, so the clef reaches more than one stave height above its line and more
    // than half of one below it.
    EXPECT_LT(clef.top, -1.0f);
    EXPECT_GT(clef.bottom, 0.5f);
    MVPathManager other;
    char error[260];
    // Slot and space type are passed in here and not taken from the glyph table, which lets slot 5
    // hold a notehead read as type 0.
    ASSERT_TRUE(other.LoadPath(DataPathsFolder().c_str(), "note-head-quarter-and-shorter.txt", 5, 0, error));
    EXPECT_NEAR(other.GetPath(5).bounds.top - head.top, 1.0f, 1e-4f);
    EXPECT_NEAR(other.GetPath(5).bounds.bottom - head.bottom, 1.0f, 1e-4f);

    // Space type 0 glyphs draw in the stave's frame: digits fill the upper
    // half from their left edge, rests sit on the stave.
    const Box three = store.GetPath(10).bounds;
    // Slot 10 is the digit three: the digits start at slot 7 with zero, so a digit's slot is 7
    // plus its value.
    EXPECT_NEAR(three.left, 0.0f, 1e-3f);
    EXPECT_NEAR(three.top, 0.0f, 5e-3f);
    EXPECT_NEAR(three.bottom, 0.5f, 5e-3f);
    const Box rest = store.GetPath(MVRestPath(2, 4)).bounds;
    EXPECT_GT(rest.top, 0.0f);
    EXPECT_LT(rest.bottom, 1.0f);
}

// A folder that can't be found ends the load with a single message. Faults in single files are
// collected, and the remaining glyphs still load.
TEST(MVPathManager, ReportsWhatFailedAndGoesOn)
{
    MVPathManager store;
    LStringLongTemplate<char> report;
    EXPECT_FALSE(store.LoadFromFolder("/nonexistent/paths", report));
    EXPECT_STREQ(report.GetString(), "The specified folder does not exist: /nonexistent/paths");
    EXPECT_TRUE(store.GetPath(0).IsEmpty());

    MVPathManagerTempFolder folder;
    folder.Write("clef-g.txt", "M 0 0 L 10 0 L 10 10 Z\n");
    folder.Write("clef-f.txt", "M 0 0\tL 1 1\n");
    // Emptied so that the message from the first load can't take part in the comparison below.
    report = "";
    EXPECT_FALSE(store.LoadFromFolder(folder.path.c_str(), report));
    const std::string text = report.GetString();
    // rfind with start position 0 can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("Error(s) occurred while loading paths from \"" + folder.path + "\":\n\n", 0), 0u);
    // The clef that loaded must not be listed, although the load as a whole returns false.
    EXPECT_EQ(text.find("G Clef ("), std::string::npos);
    EXPECT_NE(text.find("F Clef (clef-f.txt): Encountered an unknown/unsupported character: '0x09'\n"),
              std::string::npos);
    EXPECT_NE(text.find("C Clef (clef-c.txt): File not found.\n"), std::string::npos);
    EXPECT_NE(text.find("Tremolo buzz roll (tremolo_z.txt): File not found.\n\nCertain graphics may not display correctly."),
              std::string::npos);
    // Slot 0 has space type 1: the points 0 and 10 become 0 and 0.1 across, and -1 and -0.9 down.
    const Box box = store.GetPath(0).bounds;
    EXPECT_NEAR(box.left, 0.0f, 1e-6f);
    EXPECT_NEAR(box.top, -1.0f, 1e-6f);
    EXPECT_NEAR(box.right, 0.1f, 1e-6f);
    EXPECT_NEAR(box.bottom, -0.9f, 1e-6f);
}

// Loads the same slot three times, so each step depends on what the one before left there. A parse
// fault and a missing file have different effects on the old content.
TEST(MVPathManager, KeepsBoundsOfAFailedParseAndEmptiesAMissingGlyph)
{
    MVPathManagerTempFolder folder;
    folder.Write("good.txt", "M 0 0 L 10 0 L 10 10 Z\n");
    folder.Write("bad.txt", "M 0 0 L 50 50 S\n");
    MVPathManager store;
    char error[260];
    ASSERT_TRUE(store.LoadPath(folder.path.c_str(), "good.txt", 40, 0, error));
    // Taken by value, because the slot itself is loaded again below.
    const Box loaded = store.GetPath(40).bounds;

    // The outline keeps what was read before the fault, unconverted; the
    // bounds stay those of the last good load.
    EXPECT_FALSE(store.LoadPath(folder.path.c_str(), "bad.txt", 40, 0, error));
    // A converted outline would show 0.5,0.5 here. After a failed load the outline and the bounds
    // therefore don't describe the same shape.
    EXPECT_EQ(Dump(store.GetPath(40)), "M0,0 P50,50");
    EXPECT_EQ(store.GetPath(40).bounds, loaded);

    EXPECT_FALSE(store.LoadPath(folder.path.c_str(), "gone.txt", 40, 0, error));
    EXPECT_STREQ(error, "File not found.");
    // A missing file clears both outline and bounds, so the glyph loaded earlier is not left
    // showing.
    EXPECT_TRUE(store.GetPath(40).IsEmpty());
    EXPECT_TRUE(store.GetPath(40).bounds.IsEmpty());

    // The empty slot stays empty.
    EXPECT_FALSE(store.LoadPath(folder.path.c_str(), "good.txt", MVPathManager::kEmptyPath, 0, error));
    EXPECT_TRUE(store.GetPath(MVPathManager::kEmptyPath).IsEmpty());
}

// Number outlines are put together from the digit slots at the first request and kept. The digits
// must be loaded before a number is asked for.
TEST(MVPathManager, ComposesNumbersFromTheDigits)
{
    MVPathManager store;
    LStringLongTemplate<char> report;
    ASSERT_TRUE(store.LoadFromFolder(DataPathsFolder().c_str(), report));
    // Numbers are measured by the fast bounds of their digits.
    const Box one = store.GetPath(8).GetBoundsFast(), two = store.GetPath(9).GetBoundsFast();
    const Box seven = store.GetPath(14).GetBoundsFast(), zero = store.GetPath(7).GetBoundsFast();

    const MVPathManager::Path& n7 = store.CheckNumberPath(7);
    // A single digit is shifted right by 0.02, the same gap that separates two digits.
    EXPECT_NEAR(n7.bounds.left, seven.left + 0.02f, 1e-5f);
    EXPECT_NEAR(n7.bounds.right, seven.right + 0.02f, 1e-5f);
    // Compares addresses: 107 is reduced to 7 and gives the very same object, not an equal copy.
    EXPECT_EQ(&store.CheckNumberPath(107), &n7);

    // "1" then "2", 0.02 apart.
    const MVPathManager::Path& n12 = store.CheckNumberPath(12);
    EXPECT_NEAR(n12.bounds.left, one.left + 0.02f, 1e-5f);
    // The leading gap belongs to the position and not to the width, so 0.02 counts once for two
    // digits.
    EXPECT_NEAR(n12.bounds.GetWidth(), one.GetWidth() + 0.02f + two.GetWidth(), 1e-4f);
    EXPECT_NEAR(n12.bounds.top, std::fmin(one.top, two.top), 1e-5f);
    // The first call built it; the second returns it as it is.
    const std::string built = Dump(n12);
    EXPECT_EQ(Dump(store.CheckNumberPath(12)), built);

    // Only the two lowest digits count; nothing for 00.
    EXPECT_EQ(Dump(store.CheckNumberPath(312)), built);
    EXPECT_TRUE(store.CheckNumberPath(0).IsEmpty());
    EXPECT_TRUE(store.CheckNumberPath(100).IsEmpty());
    EXPECT_TRUE(store.CheckNumberPath(100).bounds.IsEmpty());
    // 20 and 2 share the digit two, whose width cancels out. What is left is the gap and the zero.
    EXPECT_NEAR(store.CheckNumberPath(20).bounds.GetWidth() - store.CheckNumberPath(2).bounds.GetWidth(),
                0.02f + zero.GetWidth(), 1e-4f);
}

// A path is a stored one by identity: slots and number outlines tell their
// index, a copy of either does not, however alike.
TEST(MVPathManager, TellsWhichStoredOutlineAPathIs)
{
    MVPathManager store;
    LStringLongTemplate<char> report;
    ASSERT_TRUE(store.LoadFromFolder(DataPathsFolder().c_str(), report));
    // Takes the first slot, one from the middle, the last glyph and the empty slot, to catch an
    // error at either end of the range.
    for (uint32_t slot : {0u, 23u, MVPathManager::kGlyphCount - 1, MVPathManager::kEmptyPath})
        EXPECT_EQ(store.GetStoredIndex(store.GetPath(slot)), slot);
    // Number outlines are indexed after the slots, at kPathCount plus the number. 199 is first
    // reduced to 99, the highest number outline.
    EXPECT_EQ(store.GetStoredIndex(store.CheckNumberPath(12)), MVPathManager::kPathCount + 12);
    EXPECT_EQ(store.GetStoredIndex(store.CheckNumberPath(199)), MVPathManager::kPathCount + 99);
    EXPECT_LT(MVPathManager::kPathCount + 99, MVPathManager::kStoredPathCount);

    const LGraphicsPath copy(store.GetPath(23));
    EXPECT_EQ(store.GetStoredIndex(copy), MVPathManager::kNotStored);
    // Another store's outline is not this store's.
    MVPathManager other;
    // The other store has loaded nothing, but what decides is that its slot lies at a different
    // address.
    EXPECT_EQ(store.GetStoredIndex(other.GetPath(23)), MVPathManager::kNotStored);
    // Nor is an address inside an outline that is not its start.
    const char* inside = reinterpret_cast<const char*>(&store.GetPath(3)) + sizeof(void*);
    // A plain range check would accept this address and round it down to slot 3. The reference
    // serves for its address here.
    EXPECT_EQ(store.GetStoredIndex(*reinterpret_cast<const LGraphicsPath*>(inside)), MVPathManager::kNotStored);
}

TEST(MVPathManager, IndexFunctionsPickTheRows)
{
    struct Rest {
        int32_t type, position;
        uint32_t row;
    };
    // The position matters for types 0 and 1: type 0 uses row 24 from -2 to 7 and row 25 beyond,
    // type 1 uses row 26 from -1 to 8 and row 27 beyond. In the other valid cases the row is 26
    // plus the type, so type 6 gives 32. Types outside the range give 136.
    const Rest rests[] = {{0, 7, 24}, {0, -2, 24}, {0, 8, 25}, {0, -3, 25}, {1, 8, 26}, {1, -1, 26},
                          {1, 9, 27}, {1, -2, 27}, {2, 40, 28}, {4, 0, 30}, {6, 4, 32}, {7, 4, 136},
                          {-1, 4, 136}};
    for (const Rest& r : rests)
        EXPECT_EQ(MVRestPath(r.type, r.position), r.row) << r.type << " at " << r.position;

    // One line for each group, with columns for type 0, type 1 and types 2 to 6. Some groups
    // repeat a row for the first two types, and the last three count downwards.
    const uint32_t heads[9][3] = {{21, 22, 23},    {96, 96, 97},    {98, 98, 99},
                                  {100, 100, 101}, {102, 102, 103}, {106, 105, 104},
                                  {109, 108, 107}, {112, 111, 110}, {115, 114, 113}};
    for (int32_t group = 0; group < 9; ++group)
        for (int32_t type = 0; type <= 6; ++type)
            EXPECT_EQ(MVNoteHeadPath(group, type), heads[group][type < 2 ? type : 2]) << group << "/" << type;
    EXPECT_EQ(MVNoteHeadPath(0, 7), 136u);
    EXPECT_EQ(MVNoteHeadPath(9, 2), 136u);
    EXPECT_EQ(MVNoteHeadPath(-1, 2), 136u);

    EXPECT_EQ(MVGetHandbellMarkPath(0), 117u);
    // The marks lie in consecutive rows, so mark 14 is 117 + 14 = 131, and 15 is the first index
    // refused.
    EXPECT_EQ(MVGetHandbellMarkPath(14), 131u);
    EXPECT_EQ(MVGetHandbellMarkPath(15), 136u);
    EXPECT_EQ(MVGetHandbellMarkPath(-1), 136u);

    EXPECT_EQ(MVPathManager::FindGlyph("hb_damp.txt"), 117u);
    EXPECT_EQ(MVPathManager::FindGlyph("nothing.txt"), 136u);
    // Rows 20 and 21 lie on either side of a change of space type. A row inserted above them would
    // shift this border.
    EXPECT_EQ(MVPathManager::GetGlyphRow(20).spaceType, 0);
    EXPECT_EQ(MVPathManager::GetGlyphRow(21).spaceType, 1);
    EXPECT_EQ(MVPathManager::GetGlyphRow(116).spaceType, 0);
    EXPECT_EQ(MVPathManager::GetGlyphRow(135).spaceType, 1);
}

} // namespace
