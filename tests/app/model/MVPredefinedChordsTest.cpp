/*
 * Checks the predefined chord table against itself and against music theory. Charts are looked up
 * by id and walked with the iterator, and both routes must give equal records. Spell turns a
 * chart's name into pitch classes, which are compared with the notes its frets sound on a guitar
 * or ukulele. AllCharts feeds the tests that need the whole table, and Frets makes a chart
 * readable for comparisons and failure traces. The tests rely on one layout: 197 guitar charts at
 * positions 0 to 196, then 35 ukulele charts up to position 231.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/model/MVPredefinedChords.h"

namespace {

// Pitch classes, C = 0.
int NoteClass(const std::string& text, size_t& used)
{
    static const std::map<char, int> letters = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                {'G', 7}, {'A', 9}, {'B', 11}};
    // Zeroed first, so a text without a leading letter A to G returns -1 with nothing consumed.
    // Spell uses this to tell a note from digits.
    used = 0;
    if (text.empty() || !letters.count(text[0]))
        return -1;
    int pc = letters.at(text[0]);
    used = 1;
    if (text.size() > 1 && text[1] == '#') {
        pc += 1;
        used = 2;
    } else if (text.size() > 1 && text[1] == 'b') {
        // A flat adds 11 instead of subtracting 1, which keeps the sum non-negative for the
        // modulo: "Cb" gives 0 + 11 = 11. "B#" wraps the other way, 12 % 12 = 0.
        pc += 11;
        used = 2;
    }
    return pc % 12;
}

// Tones are pitch classes 0 to 11, already moved to the root and without octaves. The bass stays
// -1 unless the name ends in a slash and a note.
struct Spelling {
    std::set<int> tones;
    int bass = -1;
};

// The tones a chord name spells, as a guitarist reads it. Eleventh chords
// leave out the third, thirteenth and sharp-ninth chords the fifth, as they
// are voiced on six strings; "m7sus4" and "m11" are minor sevenths with the
// fourth added; "sus9" is the ninth chord with the fourth for the third.
Spelling Spell(const std::string& name)
{
    // Semitones above the root, keyed by what is left of the name after the root and a slash bass.
    // The lookup is an exact match, so each way of writing a quality needs its own row.
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},
        {"maj", {0, 4, 7}},
        {"m", {0, 3, 7}},
        {"+", {0, 4, 8}},
        {"dim", {0, 3, 6}},
        {"4", {0, 5, 7}},
        {"sus", {0, 5, 7}},
        {"sus4", {0, 5, 7}},
        {"m(sus4)", {0, 5, 7}},
        {"sus2", {0, 2, 7}},
        {"5", {0, 7}},
        {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},
        {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},
        {"m(7#)", {0, 3, 7, 11}},
        {"m(maj7)", {0, 3, 7, 11}},
        {"m#7", {0, 3, 7, 11}},
        {"mmaj7", {0, 3, 7, 11}},
        {"7+", {0, 4, 8, 10}},
        {"7(9+)", {0, 3, 4, 10}},
        {"7#9", {0, 3, 4, 10}},
        {"7(5b)", {0, 4, 6, 10}},
        {"7(b9)", {0, 1, 4, 7, 10}},
        {"7sus4", {0, 5, 7, 10}},
        {"7(sus4)", {0, 5, 7, 10}},
        {"7sus2", {0, 2, 7, 10}},
        {"m7sus4", {0, 3, 5, 7, 10}},
        {"m7b5", {0, 3, 6, 10}},
        {"m7-5", {0, 3, 6, 10}},
        {"9", {0, 2, 4, 7, 10}},
        {"m9", {0, 2, 3, 7, 10}},
        {"maj9", {0, 2, 4, 7, 11}},
        {"11", {0, 2, 5, 7, 10}},
        {"m11", {0, 3, 5, 7, 10}},
        {"13", {0, 4, 9, 10}},
        {"9(11)", {0, 2, 4, 5, 10}},
        {"11/13", {0, 5, 9, 10}},
        {"6(sus4)", {0, 5, 7, 9}},
        {"maj7sus4", {0, 5, 7, 11}},
        {"maj7(+5)", {0, 4, 8, 11}},
        {"(add9)", {0, 2, 4, 7}},
        {"m(add9)", {0, 2, 3, 7}},
        {"add2", {0, 2, 4, 7}},
        {"9add6", {0, 2, 4, 9, 10}},
        {"sus9", {0, 2, 5, 7, 10}},
        {"msus9", {0, 2, 3, 7}},
    };
    Spelling s;
    size_t used = 0;
    const int root = NoteClass(name, used);
    EXPECT_GE(root, 0) << name;
    std::string rest = name.substr(used);
    const size_t slash = rest.rfind('/');
    if (slash != std::string::npos) {
        size_t bassUsed = 0;
        const int bass = NoteClass(rest.substr(slash + 1), bassUsed);
        // The slash names a bass only when a note fills the whole text after it. In "C11/13" that
        // text is "13", so "11/13" stays in one piece for the table; an ending such as "/F#" is
        // consumed completely and cut off.
        if (bass >= 0 && bassUsed == rest.size() - slash - 1) {
            s.bass = bass;
            rest = rest.substr(0, slash);
        }
    }
    std::vector<int> intervals;
    // An added note named by its letter.
    const size_t add = rest.find("add");
    size_t addedUsed = 0;
    // "(add9)" contains "add" too, but "9)" has no note letter, so NoteClass returns -1 and the
    // name goes to the table.
    const int added = add == std::string::npos ? -1 : NoteClass(rest.substr(add + 3), addedUsed);
    if (added >= 0 && addedUsed > 0) {
        // A major triad plus the named note. Adding 12 keeps the interval non-negative: D added to
        // A is (2 - 9 + 12) % 12 = 5.
        intervals = {0, 4, 7, (added - root + 12) % 12};
    } else {
        const auto it = qualities.find(rest);
        EXPECT_NE(it, qualities.end()) << "no spelling for " << name;
        if (it != qualities.end())
            intervals = it->second;
    }
    for (int i : intervals)
        s.tones.insert((root + i) % 12);
    // The bass sounds even when it is foreign to the chord, so it joins the set: C/B is {0, 4, 7,
    // 11}.
    if (s.bass >= 0)
        s.tones.insert(s.bass);
    return s;
}

std::vector<MVChordInfo> AllCharts()
{
    std::vector<MVChordInfo> charts;
    for (MVPredefinedChordIterator it; it.IsValid(); it.Next()) {
        MVChordInfo info;
        it.Get(info);
        charts.push_back(info);
    }
    return charts;
}

std::string Frets(const MVChordInfo& info)
{
    std::string s;
    for (uint32_t i = 0; i < info.stringCount; ++i) {
        if (i)
            s += ' ';
        s += info.frets[i] == MVChordInfo::kFretMuted ? std::string("x") : std::to_string(info.frets[i]);
    }
    return s;
}

} // namespace

TEST(MVPredefinedChords, LookupByIdentifier)
{
    struct Row {
        unsigned id;
        const char* name;
        const char* frets;
        unsigned strings;
        unsigned baseFret;
        // Bit r stands for a barre at fret baseFret + r. The ukulele B row has base fret 1 and the
        // value 2, which is a barre at fret 2.
        unsigned barres;
    };
    // The rows every chart book agrees on.
    const Row rows[] = {
        {1, "A", "x 0 2 2 2 0", 6, 1, 0},
        {22, "Ab", "4 6 6 5 4 4", 6, 4, 1},
        {80, "C9", "8 10 8 9 8 10", 6, 8, 1},
        {83, "Cm", "x 3 5 5 4 3", 6, 3, 1},
        {144, "F", "1 3 3 2 1 1", 6, 1, 1},
        {10001, "A", "2 1 0 0", 4, 1, 0},
        {10006, "B", "4 3 2 2", 4, 1, 2},
        {10016, "D", "x 2 2 0", 4, 1, 0},
        {10027, "F7", "10 9 8 6", 4, 6, 0},
        // E6 in ninth position and Gsus4 sound their names: frets 11 would
        // sound F#6, a fretted top string G7sus4.
        {127, "E6", "x x 9 9 9 9", 6, 9, 0},
        {198, "Gsus4", "x x 0 0 1 3", 6, 1, 0},
    };
    for (const Row& row : rows) {
        MVChordInfo info;
        info.value = 77;
        ASSERT_TRUE(MVFindPredefinedChordData(row.id, info)) << row.id;
        EXPECT_STREQ(info.name, row.name) << row.id;
        EXPECT_EQ(Frets(info), row.frets) << row.id;
        EXPECT_EQ(info.stringCount, row.strings) << row.id;
        EXPECT_EQ(info.baseFret, row.baseFret) << row.id;
        EXPECT_EQ(info.barres, row.barres) << row.id;
        EXPECT_EQ(info.display, 3) << row.id;
        EXPECT_EQ(info.id, static_cast<int32_t>(row.id));
        EXPECT_EQ(info.value, 77) << "the value is carried, not looked up";
    }

    // A ukulele chart leaves the last two fret bytes alone.
    MVChordInfo uke;
    uke.frets[4] = 9;
    uke.frets[5] = 255;
    ASSERT_TRUE(MVFindPredefinedChordData(10035, uke));
    EXPECT_STREQ(uke.name, "Gmaj7");
    EXPECT_EQ(uke.frets[4], 9);
    EXPECT_EQ(uke.frets[5], 255);

    // No chart: false and nothing written.
    for (unsigned id : {0u, 6u, 199u, 10000u, 10036u, 0xFFFFFFFFu}) {
        // The ids probe both ends of each table and the unused 6. A fresh description has id -1,
        // so finding -1 afterwards shows that the failed lookup did not write the id.
        MVChordInfo info;
        std::strcpy(info.name, "mine");
        EXPECT_FALSE(MVFindPredefinedChordData(id, info)) << id;
        EXPECT_STREQ(info.name, "mine");
        EXPECT_EQ(info.id, -1);
    }
}

TEST(MVPredefinedChords, IteratorWalksBothTablesInOrder)
{
    const std::vector<MVChordInfo> charts = AllCharts();
    ASSERT_EQ(charts.size(), 232u);
    std::set<int32_t> ids;
    for (size_t i = 0; i < charts.size(); ++i) {
        const MVChordInfo& info = charts[i];
        // Guitar ids 1-5 then 7-198, ukulele 10001-10035.
        const int32_t expected = i < 5 ? static_cast<int32_t>(i + 1)
                                 : i < 197 ? static_cast<int32_t>(i + 2)
                                           : static_cast<int32_t>(10001 + i - 197);
        EXPECT_EQ(info.id, expected) << i;
        EXPECT_EQ(info.stringCount, i < 197 ? 6 : 4) << i;
        ids.insert(info.id);
        // Each position gives what its id looks up.
        MVChordInfo looked = info;
        ASSERT_TRUE(MVFindPredefinedChordData(static_cast<unsigned>(info.id), looked));
        EXPECT_TRUE(looked == info) << info.name;
        EXPECT_TRUE(MVIsSamePredefinition(info)) << info.name;
    }
    EXPECT_EQ(ids.size(), 232u);
    EXPECT_EQ(ids.count(6), 0u);
    EXPECT_STREQ(charts[196].name, "Gsus4");
    EXPECT_STREQ(charts[197].name, "A");
    EXPECT_STREQ(charts[231].name, "Gmaj7");

    // Each table is alphabetical by name.
    auto byName = [](const MVChordInfo& a, const MVChordInfo& b) { return std::strcmp(a.name, b.name) < 0; };
    // The tables are checked apart because the names start again at "A" at position 197.
    // Neighbours with equal names pass, since the comparison is strict.
    EXPECT_TRUE(std::is_sorted(charts.begin(), charts.begin() + 197, byName));
    EXPECT_TRUE(std::is_sorted(charts.begin() + 197, charts.end(), byName));

    // Past the end the description is left as it is.
    MVChordInfo untouched;
    std::strcpy(untouched.name, "mine");
    MVPredefinedChordIterator(232).Get(untouched);
    MVPredefinedChordIterator(5000).Get(untouched);
    EXPECT_STREQ(untouched.name, "mine");
    EXPECT_EQ(untouched.id, -1);
}

TEST(MVPredefinedChords, EveryChartSoundsItsNameAndCanBePlayed)
{
    // Open strings in the order of the fret entries. guitarPitch holds MIDI note numbers, each
    // equal to the guitar entry modulo 12; they are needed to find the lowest note, as pitch
    // classes have no octave.
    const int guitar[6] = {4, 9, 2, 7, 11, 4};
    const int guitarPitch[6] = {40, 45, 50, 55, 59, 64};
    const int ukulele[4] = {7, 0, 4, 9};
    for (const MVChordInfo& info : AllCharts()) {
        SCOPED_TRACE(std::string(info.name) + " " + Frets(info) + " base " + std::to_string(info.baseFret));
        const bool uke = info.stringCount == 4;
        const int* tuning = uke ? ukulele : guitar;
        const Spelling spelling = Spell(info.name);
        std::set<int> sounded;
        int lowest = 1000;
        int lowestClass = -1;
        int fretted = 0;
        for (uint32_t i = 0; i < info.stringCount; ++i) {
            const uint8_t fret = info.frets[i];
            if (fret == MVChordInfo::kFretMuted)
                continue;
            // For the A chart "x 0 2 2 2 0" this gives 9, 4, 9, 1 and 4, so the set {1, 4, 9}.
            // Spell reaches the same set from 9 plus {0, 4, 7}.
            sounded.insert((tuning[i] + fret) % 12);
            // The lowest note is tracked for the guitar alone. A ukulele name with a slash bass
            // would meet lowestClass -1 below and fail.
            if (!uke && guitarPitch[i] + fret < lowest) {
                lowest = guitarPitch[i] + fret;
                lowestClass = (tuning[i] + fret) % 12;
            }
            if (fret == 0)
                continue;
            ++fretted;
            // Every dot falls on one of the chart's five rows.
            EXPECT_GE(fret, info.baseFret);
            EXPECT_LE(fret, info.baseFret + 4);
        }
        EXPECT_EQ(sounded, spelling.tones);
        if (spelling.bass >= 0) {
            EXPECT_EQ(lowestClass, spelling.bass) << "the named bass sounds lowest";
        }
        EXPECT_GE(info.baseFret, 1);
        if (info.baseFret > 1) {
            EXPECT_GT(fretted, 0);
        }

        // A barre holds its fret on two or more strings and crosses no
        // open, muted or lower string; with the barres, four fingers do.
        int fingers = fretted;
        for (unsigned row = 0; row < 5; ++row) {
            if (!(info.barres & (1u << row)))
                continue;
            EXPECT_TRUE(info.IsMultiplePlayString(row)) << "barre row " << row;
            const unsigned fret = info.baseFret + row;
            int first = -1;
            int last = -1;
            for (uint32_t i = 0; i < info.stringCount; ++i)
                if (info.frets[i] == fret) {
                    if (first < 0)
                        first = static_cast<int>(i);
                    last = static_cast<int>(i);
                }
            for (int i = first; i >= 0 && i <= last; ++i) {
                EXPECT_NE(info.frets[i], MVChordInfo::kFretMuted);
                EXPECT_GE(info.frets[i], fret);
                if (info.frets[i] == fret)
                    --fingers;
            }
            // The barred strings were taken off one by one, and the finger holding them is added
            // back once. For F, "1 3 3 2 1 1", six fretted strings less three at fret 1 plus one
            // finger makes four.
            ++fingers;
        }
        EXPECT_LE(fingers, 4);
        EXPECT_EQ(info.barres >> 5, 0);
    }
}

// Each copy departs from the looked-up F chart in one field, so a failure points to the field that
// was not compared.
TEST(MVPredefinedChords, SameAsPredefinitionComparesTheChart)
{
    MVChordInfo f;
    ASSERT_TRUE(MVFindPredefinedChordData(144, f));
    f.value = 12;
    EXPECT_TRUE(MVIsSamePredefinition(f)) << "value is not compared";
    MVChordInfo moved = f;
    moved.frets[0] = 3;
    EXPECT_FALSE(MVIsSamePredefinition(moved));
    MVChordInfo renamed = f;
    std::strcpy(renamed.name, "F major");
    EXPECT_FALSE(MVIsSamePredefinition(renamed));
    MVChordInfo hidden = f;
    hidden.display = 1;
    EXPECT_FALSE(MVIsSamePredefinition(hidden));
    MVChordInfo own = f;
    own.id = -1;
    EXPECT_FALSE(MVIsSamePredefinition(own));
    // Neither -1 nor 6 is the id of a chart, so there is nothing to match although the rest is
    // still F.
    own.id = 6;
    EXPECT_FALSE(MVIsSamePredefinition(own));

    // The ukulele chart ignores what lies past its fourth string.
    MVChordInfo uke;
    ASSERT_TRUE(MVFindPredefinedChordData(10011, uke));
    uke.frets[5] = 7;
    EXPECT_TRUE(MVIsSamePredefinition(uke));
}

TEST(MVPredefinedChords, CMajorOrderOfTheTable)
{
    std::vector<MVChordInfo> charts = AllCharts();
    charts.resize(197);
    // The ukulele charts were cut off above, so one table is sorted. Being stable, the sort keeps
    // charts that compare equal in table order.
    std::stable_sort(charts.begin(), charts.end(), MVChordInfo::CompareCMajor);
    // Roots in C major order; within a root the rest of the name by bytes.
    const std::string roots = "CDEFGAB";
    for (size_t i = 1; i < charts.size(); ++i) {
        // The index in "CDEFGAB" ranks the root letter alone. C# therefore belongs to the C group
        // and is placed by the text after the letter, where "" comes before "#".
        const size_t a = roots.find(charts[i - 1].name[0]);
        const size_t b = roots.find(charts[i].name[0]);
        ASSERT_LE(a, b) << charts[i - 1].name << " before " << charts[i].name;
        if (a == b) {
            EXPECT_LE(std::strcmp(charts[i - 1].name + 1, charts[i].name + 1), 0);
        }
    }
    EXPECT_STREQ(charts.front().name, "C");
    EXPECT_STREQ(charts[1].name, "C#");
    EXPECT_STREQ(charts.back().name, "Bmsus9");
}
