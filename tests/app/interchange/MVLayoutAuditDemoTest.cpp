// The layout audit over the demo scores of MuseScore 3, exported as
// MusicXML by mscore3 itself: real pieces for several instruments, with
// slurs, hairpins, dynamics, tuplets and pedal lines. A finding the table
// below does not know fails; a known one that is gone is told, so that the
// table shrinks.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

// A finding the engraving keeps on purpose, with the reason why. None is
// left: each demo is drawn without overlaps or marks past a margin.
struct KnownCase {
    const char* demo;
    const char* key;
    const char* reason;
};

const std::vector<KnownCase> kKnownCases = {};

std::string DemoFolder()
{
    for (const char* folder : {"/usr/share/mscore3-3.2/demos", "/usr/share/mscore3/demos"})
        if (DIR* d = opendir(folder)) {
            closedir(d);
            return folder;
        }
    return "";
}

std::vector<std::string> Demos()
{
    std::vector<std::string> names;
    const std::string folder = DemoFolder();
    if (DIR* d = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (const dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            for (const char* ext : {".mscx", ".mscz"})
                if (name.size() > 5 && name.compare(name.size() - 5, 5, ext) == 0)
                    names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Stem(const std::string& name) { return name.substr(0, name.size() - 5); }

class MVLayoutAuditDemo : public testing::TestWithParam<std::string> {};

TEST_P(MVLayoutAuditDemo, NoNewFindings)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    testsupport::ScratchHome home{"mvauditdemo-"};
    ASSERT_TRUE(home.Made());
    home.UseOwnXdgFolders();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string stem = Stem(GetParam());
    testsupport::ScratchFolder folder("mvauditdemo-out-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string out = folder.Path() + "/" + stem + ".musicxml";
    const testsupport::ProgramRun run = testsupport::RunProgram({"mscore3", "-o", out, DemoFolder() + "/" + GetParam()});
    if (run.status != 0)
        GTEST_SKIP() << "mscore3 did not export the demo: " << run.output;
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLFile(out);
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*imported.score);
    std::multiset<std::string> known;
    for (const KnownCase& c : kKnownCases)
        if (stem == c.demo)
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

INSTANTIATE_TEST_SUITE_P(Demos, MVLayoutAuditDemo, testing::ValuesIn(Demos()), ParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MVLayoutAuditDemo);

} // namespace
