// The layout audit over every file of the public MusicXML test suite: no
// bar wider than twice what its contents need, no one-bar system on a page
// with room, no marks, slurs, rests, hairpins, tuplets or lines drawn over
// notes or each other and nothing past the page's margins, but for the
// cases the table below knows, each with its reason. A new case fails; a
// case the table knows that is gone is told, so that the table shrinks.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

enum KnownReason {
    // The layout fills the score's last system to the right margin, as it
    // does every system: a short last system of long notes leaves them far
    // apart.
    kLastSystem,
    // The file's own break ends the system, and the bars fit it: kept as
    // the file has it, and filled to the margin.
    kFileBreak,
    // Marks on notes or on each other: their placement, not their widths.
    kCollision,
    // One bar holds more notes than a system has room for: a bar is never
    // split, so it runs past the right margin.
    kOverfullBar,
    // The last bar spilled into a system of its own: where systems break
    // is the system fit's, not the marks'.
    kLoneLastBar,
    kOther,
};

struct KnownCase {
    const char* file;
    const char* key;
    KnownReason reason;
};

const KnownCase kKnownCases[] = {
    {"00a-Basics-Pitches", "page 1 bar 26: wide bar", kLastSystem},
    {"00f-Basics-Clefs", "page 1 bar 18: wide bar", kLastSystem},
    {"00f-Basics-Clefs", "page 1 bar 19: wide bar", kLastSystem},
    {"00h-Basics-TimeSignatures", "page 1 bar 10: wide bar", kLastSystem},
    {"00h-Basics-TimeSignatures", "page 1 bar 11: wide bar", kLastSystem},
    {"00i-Basics-NoKeyOrClef", "page 1 bar 1: wide bar", kLastSystem},
    {"00i-Basics-NoKeyOrClef", "page 1 bar 2: wide bar", kLastSystem},
    {"00j-Basics-NoTime-PJB", "page 1 bar 1: wide bar", kLastSystem},
    {"00m-Basics-Tie-PJB", "page 1 bar 1: wide bar", kLastSystem},
    {"00m-Basics-Tie-PJB", "page 1 bar 2: wide bar", kLastSystem},
    {"01b-Pitches-Intervals", "page 2 bar 41: wide bar", kLastSystem},
    {"01c-Pitches-NoVoiceElement", "page 1 bar 1: wide bar", kLastSystem},
    {"01e-Chords-PickupMeasures", "page 1 bar 1: wide bar", kLastSystem},
    {"01e-Chords-PickupMeasures", "page 1 bar 2: wide bar", kLastSystem},
    {"02e-Rests-NoType", "page 1 bar 1: wide bar", kLastSystem},
    {"02e-Rests-NoType", "page 1 bar 2: wide bar", kLastSystem},
    {"08c-More-than-10-parts-Rosegarden", "page 1 bar 1: wide bar", kLastSystem},
    {"08f-PianoStaff-PJB", "page 1 bar 1: wide bar", kLastSystem},
    {"09l-PickupMeasure-SecondVoiceMessup", "page 1 bar 1: wide bar", kLastSystem},
    {"11b-TimeSignatures-NoTime", "page 1 bar 1: wide bar", kLastSystem},
    {"11f-TimeSignatures-SymbolMeaning", "page 1 bar 1: wide bar", kLastSystem},
    {"11h-TimeSignatures-SenzaMisura", "page 1 bar 1: wide bar", kLastSystem},
    {"12b-Clefs-NoKeyOrClef", "page 1 bar 1: wide bar", kLastSystem},
    {"12b-Clefs-NoKeyOrClef", "page 1 bar 2: wide bar", kLastSystem},
    {"13c-KeySignatures-NonTraditional", "page 1 bar 1: wide bar", kLastSystem},
    {"13c-KeySignatures-NonTraditional", "page 1 bar 2: wide bar", kLastSystem},
    {"13d-KeySignatures-Microtones", "page 1 bar 1: wide bar", kLastSystem},
    {"14b-DifferentKeys-PJB", "page 1 bar 1: wide bar", kLastSystem},
    {"14b-DifferentKeysAfterBackup-PJB", "page 1 bar 1: wide bar", kLastSystem},
    {"21a-Chord-Basic", "page 1 bar 1: wide bar", kLastSystem},
    {"21e-Chords-PickupMeasures", "page 1 bar 1: wide bar", kLastSystem},
    {"21e-Chords-PickupMeasures", "page 1 bar 2: wide bar", kLastSystem},
    {"33b-Spanners-Tie", "page 1 bar 1: wide bar", kLastSystem},
    {"33b-Spanners-Tie", "page 1 bar 2: wide bar", kLastSystem},
    {"41b-MultiParts-MoreThan10", "page 1 bar 1: wide bar", kLastSystem},
    {"41c-StaffGroups", "page 1 bar 1: wide bar", kLastSystem},
    {"41i-PartNameDisplay-Override", "page 1 bar 1: wide bar", kFileBreak},
    {"41i-PartNameDisplay-Override", "page 1 bar 2: wide bar", kLastSystem},
    {"43a-PianoStaff", "page 1 bar 1: wide bar", kLastSystem},
    {"43b-MultiStaff-DifferentKeys", "page 1 bar 1: wide bar", kLastSystem},
    {"43c-MultiStaff-DifferentKeysAfterBackup", "page 1 bar 1: wide bar", kLastSystem},
    {"45a-SimpleRepeat", "page 1 bar 1: wide bar", kLastSystem},
    {"45a-SimpleRepeat", "page 1 bar 2: wide bar", kLastSystem},
    {"45b-SimpleRepeatWithStart", "page 1 bar 1: wide bar", kLastSystem},
    {"45b-SimpleRepeatWithStart", "page 1 bar 2: wide bar", kLastSystem},
    {"45j-SimpleRepeatWithAnacrusis", "page 1 bar 1: wide bar", kLastSystem},
    {"45j-SimpleRepeatWithAnacrusis", "page 1 bar 3: wide bar", kLastSystem},
    {"45k-SimpleRepeatWithAnacrusisAndStart", "page 1 bar 1: wide bar", kLastSystem},
    {"45k-SimpleRepeatWithAnacrusisAndStart", "page 1 bar 3: wide bar", kLastSystem},
    {"45z-Repeats-NotEnded", "page 1 bar 1: wide bar", kLastSystem},
    {"45z-Repeats-NotEnded", "page 1 bar 2: wide bar", kLastSystem},
    {"46e-PickupMeasure-SecondVoiceStartsLater", "page 1 bar 1: wide bar", kLastSystem},
    {"46g-PickupMeasure-Chordnames-FiguredBass", "page 1 bar 1: wide bar", kLastSystem},
    {"52b-Breaks", "page 1 bar 1: wide bar", kFileBreak},
    {"52b-Breaks", "page 1 bar 2: wide bar", kFileBreak},
    {"52b-Breaks", "page 2 bar 3: wide bar", kLastSystem},
    {"61i-Lyrics-Chords", "page 1 bar 1: wide bar", kLastSystem},
    {"72b-TransposingInstruments-Full", "page 1 bar 1: wide bar", kLastSystem},
    {"72c-TransposingInstruments-Change", "page 1 bar 1: wide bar", kFileBreak},
    {"72c-TransposingInstruments-Change", "page 1 bar 2: wide bar", kFileBreak},
    {"72c-TransposingInstruments-Change", "page 1 bar 3: wide bar", kLastSystem},
    {"00b-Basics-Intervals", "page 1 bar 1 stave 1: notes past the margin", kOverfullBar},
    {"01b-Pitches-Intervals", "page 2 bar 41: one-bar system", kLoneLastBar},
};

// The suite beside the source tree, or beside the folder of worktrees it
// is in; "" when it is not there.
std::string SuiteFolder()
{
    std::string tree = mvtest::SourceGlyphFolder();
    tree = tree.substr(0, tree.rfind('/'));
    tree = tree.substr(0, tree.rfind('/'));
    char* real = realpath(tree.c_str(), nullptr);
    if (real) {
        tree = real;
        std::free(real);
    }
    for (const char* up : {"/..", "/../..", "/../../.."}) {
        const std::string folder = tree + up + "/shared/testdata/musicxml-suite";
        if (DIR* d = opendir(folder.c_str())) {
            closedir(d);
            return folder;
        }
    }
    return "";
}

std::vector<std::string> SuiteFiles()
{
    std::vector<std::string> names;
    const std::string folder = SuiteFolder();
    if (DIR* d = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            for (const char* ext : {".xml", ".mxl"})
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ext) == 0)
                    names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Stem(const std::string& name) { return name.substr(0, name.size() - 4); }

class MVLayoutAuditSuite : public testing::TestWithParam<std::string> {};

TEST_P(MVLayoutAuditSuite, NoNewFindings)
{
    const std::string folder = SuiteFolder();
    const std::string stem = Stem(GetParam());
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLFile(folder + "/" + GetParam());
    if (imported.result != LProcessResultDone)
        GTEST_SKIP() << "the import refuses the file: " << imported.errorText;
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*imported.score);
    std::multiset<std::string> known;
    for (const KnownCase& c : kKnownCases)
        if (stem == c.file)
            known.insert(c.key);
    std::string unknown;
    for (const mvtest::MVLayoutAuditFinding& f : report.findings) {
        const auto it = known.find(f.Key());
        if (it != known.end())
            known.erase(it);
        else
            unknown += f.Line() + "\n";
    }
    EXPECT_TRUE(unknown.empty()) << "new findings:\n" << unknown << "\nthe whole audit:\n" << report.Text();
    for (const std::string& gone : known)
        std::printf("%s: the known case \"%s\" is gone: take it out of the table\n", stem.c_str(), gone.c_str());
}

std::string ParamName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = Stem(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Suite, MVLayoutAuditSuite, testing::ValuesIn(SuiteFiles()), ParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MVLayoutAuditSuite);

// Every case the table knows names a file of the suite.
TEST(MVLayoutAuditSuiteTable, NamesFilesOfTheSuite)
{
    const std::vector<std::string> files = SuiteFiles();
    if (files.empty())
        GTEST_SKIP() << "the public MusicXML test suite is not beside the source tree";
    for (const KnownCase& c : kKnownCases) {
        const bool found = std::any_of(files.begin(), files.end(),
                                       [&](const std::string& f) { return Stem(f) == c.file; });
        EXPECT_TRUE(found) << c.file;
    }
}

} // namespace
