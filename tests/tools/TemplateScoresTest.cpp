// The template catalogue the build writes: every template holds the parts,
// staves, clefs, tunings and kit its name says, reads back and saves to the
// same bytes, draws in render-score, and the catalogue file lists each in
// its folder (read by Python's XML parser, not ours).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTemplates = fs::path(DUVEZIZ_BUNDLE_DATA_DIR) / "templates";

// Reads in binary so that no byte is translated. A file that can't be opened gives an empty
// string, not an error.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one stave must be. The strings stay empty for staves that aren't tablature and are compared
// only for those that are.
struct StaveCase {
    MVStaffType type;
    MVClefType clef;
    std::vector<int> strings; // tablature: open strings, bottom line first
};

// The staves run through the whole score, not part by part: "choral/voice+piano" has two parts but
// three staves, T for the voice, then T and B for the piano.
struct TemplateCase {
    const char* path; // folder/name
    std::vector<const char*> parts;
    std::vector<StaveCase> staves;
    bool pitchNames = false;
};

const StaveCase T{MVStaffTypeStandard, MVClefTreble, {}};
const StaveCase B{MVStaffTypeStandard, MVClefBass, {}};
const StaveCase T8{MVStaffTypeStandard, MVClefTreble8vb, {}};

// The strings go in the order of the stave's lines, which needn't rise in pitch: the banjo starts
// with 67 below 50, the ukulele with 67 below 60.
StaveCase Tab(std::vector<int> strings) { return {MVStaffTypeTablature, MVClefTablature, std::move(strings)}; }

// Both tests share this table. Its order matters as well as its content, because the catalogue
// test joins the paths in this order and compares the text with what index.xml lists. A new
// template needs a row here, at the place it has in the catalogue.
const std::vector<TemplateCase>& Cases()
{
    static const std::vector<TemplateCase> cases = {
        {"general/treble_staff", {"Treble"}, {T}},
        {"general/bass_staff", {"Bass"}, {B}},
        {"general/grand_staff", {"Piano"}, {T, B}},
        {"general/note_name", {"Treble"}, {T}, true},
        {"choral/voice+guitar", {"Voice", "Guitar"}, {T, T8}},
        {"choral/voice+piano", {"Voice", "Piano"}, {T, T, B}},
        {"choral/satb", {"Soprano", "Alto", "Tenor", "Bass"}, {T, T, T8, B}},
        {"choral/satb+piano", {"Soprano", "Alto", "Tenor", "Bass", "Piano"}, {T, T, T8, B, T, B}},
        {"choral/soprano+alto", {"Soprano", "Alto"}, {T, T}},
        {"choral/short_score", {"Choir"}, {T, B}},
        {"solo/drum_kits", {"Drum Kit"}, {{MVStaffTypePercussion, MVClefPercussion, {}}}},
        {"solo/guitar", {"Guitar"}, {T8}},
        {"solo/guitar_tab", {"Guitar"}, {T8, Tab({40, 45, 50, 55, 59, 64})}},
        {"solo/piano", {"Piano"}, {T, B}},
        {"tab/banjo_tab", {"Banjo"}, {T, Tab({67, 50, 55, 59, 62})}},
        {"tab/bass_guitar_tab", {"Bass Guitar"}, {B, Tab({28, 33, 38, 43})}},
        {"tab/ukulele_tab", {"Ukulele"}, {T, Tab({67, 60, 64, 69})}},
    };
    return cases;
}

TEST(TemplateScores, EachTemplateHoldsWhatItsNameSaysAndSavesToTheSameBytes)
{
    // The process id in the name keeps test runs at the same time out of each other's files.
    const fs::path scratch = fs::temp_directory_path() / ("template-scores-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    for (const TemplateCase& c : Cases()) {
        SCOPED_TRACE(c.path);
        const fs::path file = kTemplates / (std::string(c.path) + ".mvd");
        MVScore score;
        ASSERT_EQ(MVLoadScore(&score, file.c_str()), 1);
        // Asserted rather than expected, since the loop below indexes c.parts by the score's own
        // part count; the stave count is held to the same rule.
        ASSERT_EQ(score.GetPartCount(), c.parts.size());
        for (uint32_t p = 0; p < score.GetPartCount(); ++p)
            EXPECT_STREQ(score.GetPart(p)->name.GetString(), c.parts[p]);
        ASSERT_EQ(score.staveCount, c.staves.size());
        EXPECT_EQ(score.bShowPitchNames, c.pitchNames);
        // The count is unsigned, so barCount - 1 would wrap round for a score without bars.
        ASSERT_GT(score.barCount, 0u);
        EXPECT_EQ(score.bars[score.barCount - 1]->endBarLine, MVBarLineEnd);
        for (uint32_t s = 0; s < score.staveCount; ++s) {
            SCOPED_TRACE(s);
            const StaveCase& expected = c.staves[s];
            const MVStave* stave = score.GetStave(s);
            EXPECT_EQ(stave->staffType, expected.type);
            // Tablature and drum staves draw the clef of their kind.
            if (expected.type == MVStaffTypeStandard) {
                // The clef is kept in each cell, so every bar is checked and a change of clef in
                // the middle of the score fails too.
                for (uint32_t b = 0; b < score.barCount; ++b)
                    EXPECT_EQ(score.GetCell(b, s)->clef, expected.clef);
            }
            if (expected.type == MVStaffTypeTablature) {
                // The tuning is read through a pointer below, so a tablature stave without one
                // must stop here.
                ASSERT_TRUE(stave->tuning);
                std::vector<int> strings;
                for (unsigned i = 0; i < stave->tuning->stringCount; ++i)
                    strings.push_back(stave->tuning->GetStringPitch(i));
                // Compares number, order and pitch of the strings at once; the line count must
                // then agree, six lines for the guitar and four for the bass guitar.
                EXPECT_EQ(strings, expected.strings);
                EXPECT_EQ(stave->lineCount, expected.strings.size());
                // Linked with the standard stave above it.
                ASSERT_GT(s, 0u);
                // The count is asserted before entry 0 is read, and s > 0 before s - 1, which
                // would wrap for a tablature stave at the top.
                ASSERT_EQ(stave->linkedStaves.GetCount(), 1u);
                EXPECT_EQ(stave->linkedStaves[0], score.GetStave(s - 1));
            }
            if (expected.type == MVStaffTypePercussion) {
                EXPECT_EQ(stave->drumKitMapId, 0u);
            }
        }
        // A loaded score remembers where it came from and saves that path;
        // the shipped file has none.
        score.szFilePath[0] = 0;
        const fs::path again = scratch / "again.mvd";
        ASSERT_TRUE(MVSaveScoreFile(&score, again.c_str()));
        // The comparison is made inside EXPECT_TRUE so that a failure doesn't print two whole
        // binary files.
        EXPECT_TRUE(Bytes(again) == Bytes(file));

        // The variable set before the command holds for that command only and turns off the leak
        // check, whose report would otherwise change the exit status. The quotes keep paths with
        // spaces whole.
        const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + DUVEZIZ_RENDER_SCORE + "' '" +
                                    file.string() + "' --pages 1 --dpi 30 --png '" + scratch.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(fs::exists(scratch / "page-1.png"));
        // Each template draws to the same page-1.png, so a page left here would let the next
        // template pass without drawing one.
        fs::remove(scratch / "page-1.png");
    }
    fs::remove_all(scratch);
}

TEST(TemplateScores, TheCatalogueListsEveryTemplateInItsFolder)
{
    const fs::path out = fs::temp_directory_path() / ("template-index-" + std::to_string(getpid()) + ".txt");
    // The script sits in double quotes for the shell and so uses single quotes for its own
    // strings. findall looks at direct children only: catalogues under the root, templates under a
    // catalogue. Each gives a line such as "solo/piano".
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E\n"
        "for c in E.parse(sys.argv[1]).getroot().findall('catalogue'):\n"
        "  for t in c.findall('template'): print(c.get('foldername') + '/' + t.get('filename'))\" '" +
        (kTemplates / "index.xml").string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected;
    // The newline after each path matches the one print adds, the last line included.
    for (const TemplateCase& c : Cases())
        expected += std::string(c.path) + "\n";
    EXPECT_EQ(Bytes(out), expected);
    fs::remove(out);
    size_t files = 0;
    // Counts the files on disk, adding 0 or 1 for each entry, so a template that is in the folders
    // but not in the table fails as well.
    for (const auto& entry : fs::recursive_directory_iterator(kTemplates))
        files += entry.path().extension() == ".mvd";
    EXPECT_EQ(files, Cases().size());
}

} // namespace
