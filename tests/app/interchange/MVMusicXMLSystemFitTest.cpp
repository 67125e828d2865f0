// Imported bars take the width their notes and marks need, and the file's
// own system breaks stay where its systems fit: a syllable or a dynamic
// widens its bar by the room it asks for and no more, a melisma's extender
// or hyphens never widen it, and a system of the file that no longer fits
// flows on into the next one instead of leaving a short system behind.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/MVSystem.h"
#include "app/model/MVTextMeasure.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/ToolPath.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

const char kThreeFour[] = "<attributes><divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type></time>"
                          "<clef><sign>G</sign><line>2</line></clef></attributes>";

std::string Lyric(const char* syllabic, const char* text, bool extend = false)
{
    std::string out = "<lyric number=\"1\">";
    if (syllabic)
        out += std::string("<syllabic>") + syllabic + "</syllabic>";
    if (text)
        out += std::string("<text>") + text + "</text>";
    if (extend)
        out += "<extend/>";
    return out + "</lyric>";
}

std::string Quarter(const std::string& extra = "") { return MusicXMLNote("G", 4, "quarter", 1, extra); }

std::vector<float> Positions(const MVBar& bar)
{
    std::vector<float> out;
    for (const MVNote* n = bar.GetCell(0)->voices[0].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        out.push_back(n->position);
    return out;
}

std::string Report(MVScore& s) { return mvtest::MVLayoutAuditScore(s).Text(); }

// Two file systems, each opened by a bar of plain quarters, the bars
// after it carrying what may ask for room: a melisma, a run of hyphens, a
// long last syllable and a wide last dynamic.
TEST(MVMusicXMLSystemFit, MarksWidenTheirBarOnlyByWhatTheyNeed)
{
    const std::string plain = Quarter() + Quarter() + Quarter();
    const std::string melisma = Quarter(Lyric("single", "Lie", true)) + Quarter(Lyric(nullptr, nullptr, true)) +
                                Quarter(Lyric(nullptr, nullptr, true));
    const std::string hyphens =
        Quarter(Lyric("begin", "Lie")) + Quarter(Lyric("middle", "-")) + Quarter(Lyric("end", "be!"));
    const char word[] = "Unbelievably";
    const std::string longLast = Quarter(Lyric("single", "a")) + Quarter(Lyric("single", "b")) +
                                 Quarter(Lyric("single", word));
    const std::string loudLast = Quarter() + Quarter() +
                                 "<direction placement=\"below\"><direction-type><dynamics><ffffff/></dynamics>"
                                 "</direction-type></direction>" + Quarter();
    const std::string newSystem = "<print new-system=\"yes\"/>";
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(
        MusicXMLPart({kThreeFour + plain, melisma, hyphens, newSystem + plain, longLast, loudLast})));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    MVScore& s = *imported.score;
    ASSERT_EQ(s.barCount, 6u);
    ASSERT_EQ(s.systemCount, 2u) << Report(s);
    for (uint32_t b = 0; b < 6; ++b)
        ASSERT_EQ(s.bars[b]->system, s.systems[b / 3]) << "bar " << b + 1 << " in the file's system";

    // A system's bars share its room alike: what differs is what the bar
    // itself asked for.
    for (uint32_t b : {1u, 2u}) {
        EXPECT_NEAR(s.bars[b]->bodyWidth, s.bars[0]->bodyWidth, 0.02f) << "bar " << b + 1 << " is not widened";
        const std::vector<float> at = Positions(*s.bars[b]), plainAt = Positions(*s.bars[0]);
        ASSERT_EQ(at.size(), 3u);
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_NEAR(at[i], plainAt[i], 0.02f) << "bar " << b + 1 << " note " << i + 1;
    }
    // The long syllable and the wide dynamic ask for room around the last
    // note: the notes before keep the plain bar's spacing (but for the
    // system's room, which every bar shares in proportion to its width),
    // and the bar grows by about what the mark needs.
    const MVNote* last = s.bars[4]->GetCell(0)->voices[0].notes.GetHead();
    while (last && last->next)
        last = static_cast<const MVNote*>(last->next);
    ASSERT_TRUE(last && last->lyrics.GetHead());
    const MVLyric& syllable = *last->lyrics.GetHead();
    ASSERT_STREQ(syllable.text.GetString(), word);
    const float wordWidth = MVMeasureStringFloat(word, syllable.font, false, false).width / s.staveHeight;
    for (uint32_t b : {4u, 5u}) {
        const std::vector<float> at = Positions(*s.bars[b]), plainAt = Positions(*s.bars[3]);
        ASSERT_EQ(at.size(), 3u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(at[i], plainAt[i], 0.1f) << "bar " << b + 1 << " note " << i + 1 << " keeps its place";
        EXPECT_GT(at[2], plainAt[2] - 0.1f) << "bar " << b + 1;
        EXPECT_GT(s.bars[b]->bodyWidth, s.bars[3]->bodyWidth + 0.2f) << "bar " << b + 1 << " makes room";
    }
    EXPECT_LT(s.bars[4]->bodyWidth - last->position, 0.5f * wordWidth + 1.0f)
        << "the room after the last note is what half the word needs";
    EXPECT_EQ(mvtest::MVLayoutAuditScore(s).Count(mvtest::MVLayoutAuditFinding::kWideBar), 0u) << Report(s);
}

// Eighteen busy bars of the file in systems of two, four or nine. Our
// spacing fits three to a system: systems of two keep their breaks as
// they are, systems of four are pressed together towards the least
// spacing (every note keeps its accidental and the note gap clear), and
// so are pages of four. Nine do not fit even then: the bars that spill over
// flow on with the next system instead of standing alone.
TEST(MVMusicXMLSystemFit, FileBreaksStayWhereTheFileSystemsFit)
{
    std::string busy;
    for (int i = 0; i < 6; ++i)
        busy += MusicXMLNote(i % 2 ? "C" : "E", 5, "eighth", 1, "", i % 3 == 0 ? 1 : 0);
    const char attributes[] = "<attributes><divisions>2</divisions><time><beats>3</beats><beat-type>4</beat-type>"
                              "</time><clef><sign>G</sign><line>2</line></clef></attributes>";
    const struct {
        const char* name;
        int every;
        const char* print;
        bool kept;
    } cases[] = {{"systems of two", 2, "<print new-system=\"yes\"/>", true},
                 {"systems of four", 4, "<print new-system=\"yes\"/>", true},
                 {"pages of four", 4, "<print new-page=\"yes\"/>", true},
                 {"systems of nine", 9, "<print new-system=\"yes\"/>", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> bars;
        for (int b = 0; b < 18; ++b)
            bars.push_back((b == 0 ? std::string(attributes) : std::string()) +
                           (b > 0 && b % c.every == 0 ? c.print : "") + busy);
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(bars)));
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        MVScore& s = *imported.score;
        ASSERT_GT(s.systemCount, 2u);
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(s);
        EXPECT_EQ(report.Count(mvtest::MVLayoutAuditFinding::kOneBarSystem), 0u) << report.Text();
        EXPECT_EQ(report.Count(mvtest::MVLayoutAuditFinding::kWideBar), 0u) << report.Text();
        const uint32_t fileSystems = (s.barCount + static_cast<uint32_t>(c.every) - 1) / static_cast<uint32_t>(c.every);
        if (c.kept) {
            EXPECT_EQ(s.systemCount, fileSystems) << report.Text();
            for (uint32_t b = 0; b < s.barCount; ++b) {
                EXPECT_EQ(s.bars[b]->system->firstBar, b - b % static_cast<uint32_t>(c.every)) << "bar " << b + 1;
                // Pressed or not, a note stands clear of the one before.
                const MVNote* n = s.bars[b]->GetCell(0)->voices[0].notes.GetHead();
                for (; n && n->next; n = static_cast<const MVNote*>(n->next)) {
                    const MVNote* m = static_cast<const MVNote*>(n->next);
                    EXPECT_GE(m->position - n->position, 0.425f + MVMusicXMLLeftRoom(*m) - 1e-3f)
                        << "bar " << b + 1;
                }
            }
        } else {
            EXPECT_GT(s.systemCount, fileSystems) << report.Text();
            for (uint32_t j = 0; j + 1 < s.systemCount; ++j)
                EXPECT_GE(s.systems[j]->barCount, 3u) << "system " << j + 1 << "\n" << report.Text();
        }
    }
}

// The public suite beside the source tree, or "".
std::string SuiteFolder()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string here(self);
    for (int i = 0; i < 4; ++i)
        here = here.substr(0, here.rfind('/')); // the program, tests, the build tree, build
    for (const char* up : {"/..", "/../.."}) {
        const std::string folder = here + up + "/shared/testdata/musicxml-suite";
        if (testsupport::PathExists(folder + "/43a-PianoStaff.xml"))
            return folder;
    }
    return "";
}

// The systems the file lays out: one, and one more for every measure of
// its first part after the first that starts a system or a page.
int FileSystems(const std::string& text)
{
    const size_t end = text.find("</part>");
    const std::string first = text.substr(0, end);
    static const std::regex measure("<measure[\\s>]");
    static const std::regex print("<print[^>]*new-(system|page)=\"yes\"");
    int systems = 1;
    std::vector<size_t> starts;
    for (auto it = std::sregex_iterator(first.begin(), first.end(), measure); it != std::sregex_iterator(); ++it)
        starts.push_back(static_cast<size_t>(it->position()));
    for (size_t m = 1; m < starts.size(); ++m) {
        const size_t to = m + 1 < starts.size() ? starts[m + 1] : first.size();
        const std::string body = first.substr(starts[m], to - starts[m]);
        if (std::regex_search(body, print))
            ++systems;
    }
    return systems;
}

// Every file of the suite that gives system or page breaks is laid out in
// the file's systems: its bars fit into each at the least widths their
// notes, accidentals and syllables allow. The files listed give a break
// that their bars cannot meet, with the reason.
TEST(MVMusicXMLSystemFit, SuiteFilesKeepTheirSystems)
{
    // MV_SYSTEMS_FOLDER names another folder of MusicXML files to look at
    // (their table is printed; no exceptions are known for them).
    const char* other = std::getenv("MV_SYSTEMS_FOLDER");
    const std::string folder = other ? other : SuiteFolder();
    if (folder.empty())
        GTEST_SKIP() << "the MusicXML test suite (shared/testdata/musicxml-suite) is not there";
    const std::map<std::string, std::string> exceptions = {};
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && (name.substr(name.size() - 4) == ".xml" || (other && name.size() > 9 && name.substr(name.size() - 9) == ".musicxml")))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    int checked = 0;
    std::ostringstream table;
    for (const std::string& name : names) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string xml = text.str();
        if (xml.find("new-system=\"yes\"") == std::string::npos && xml.find("new-page=\"yes\"") == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLFile(folder + "/" + name);
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        const MVScore& s = *imported.score;
        const int want = FileSystems(xml);
        table << name << ": file " << want << ", ours " << s.systemCount << ", pages " << s.pageCount << "\n";
        ++checked;
        if (exceptions.count(name))
            continue;
        EXPECT_EQ(static_cast<int>(s.systemCount), want) << Report(*imported.score);
    }
    std::printf("%s", table.str().c_str());
    EXPECT_GT(checked, 3);
}

} // namespace
