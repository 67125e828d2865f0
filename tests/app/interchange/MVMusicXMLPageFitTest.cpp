// What an imported score puts on its pages fits them: texts wider than the
// page are set smaller, and a system taller than its page makes the staves
// smaller, so that nothing runs off an edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/model/MVSystem.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVTextMeasure.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// The text goes into the element as it is, so it must not contain characters that XML reserves.
std::string Credit(const char* type, const std::string& text)
{
    return std::string("<credit page=\"1\"><credit-type>") + type + "</credit-type><credit-words>" + text +
        "</credit-words></credit>";
}

// parts one-stave parts of two bars each.
std::string Orchestra(int parts, const std::string& header)
{
    // The part list and the music grow side by side, and the id built in each round ties a
    // score-part to its part. With one division per quarter the bars are full: 2 + 2 and 4.
    std::string list, music;
    for (int p = 1; p <= parts; ++p) {
        const std::string id = "P" + std::to_string(p);
        list += "<score-part id=\"" + id + "\"><part-name>Player " + std::to_string(p) + "</part-name></score-part>";
        music += MusicXMLPart({"<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                               "</time><clef><sign>G</sign><line>2</line></clef></attributes>" +
                                   MusicXMLNote("C", 5, "half", 2) + MusicXMLNote("A", 3, "half", 2),
                               MusicXMLNote("E", 4, "whole", 4)},
                              id.c_str());
    }
    return MusicXMLDocument(music, list, header);
}

// The lowest point of any system on its page, less the page's foot.
float WorstSystemOverrun(const MVScore& s)
{
    // Starting far below zero lets any system replace it, but a score without systems returns this
    // value and would pass as fitting. Callers check systemCount first. A positive result is the
    // distance by which a system reaches into the bottom margin.
    float worst = -1e9f;
    for (uint32_t j = 0; j < s.systemCount; ++j) {
        const float bottom = s.systems[j]->top + s.systems[j]->ComputeHeight(s);
        worst = std::max(worst, bottom - (s.pageHeight - s.bottomMargin));
    }
    return worst;
}

TEST(MVMusicXMLPageFit, TallSystemsShrinkTheStavesUntilTheyFit)
{
    // The part counts lie on both sides of the limit: 6 staves still fit at full size, 12 do not.
    const struct {
        int parts;
        bool shrinks;
    } cases[] = {{4, false}, {6, false}, {12, true}, {30, true}, {60, true}};
    for (const auto& c : cases) {
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
            Orchestra(c.parts, "<work><work-title>Symphony</work-title></work>"));
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        const MVScore& s = *imported.score;
        // Without a system the overrun check below would hold for an empty page.
        ASSERT_GT(s.systemCount, 0u);
        EXPECT_LE(WorstSystemOverrun(s), 0.01f) << c.parts << " parts";
        // 8 is the stave height of a score that needed no shrinking. A smaller orchestra must keep
        // exactly that, so shrinking what already fits fails the test too.
        if (c.shrinks)
            EXPECT_LT(s.staveHeight, 8.0f) << c.parts << " parts";
        else
            EXPECT_FLOAT_EQ(s.staveHeight, 8.0f) << c.parts << " parts";
        // The first system starts below the title block.
        EXPECT_GE(s.systems[0]->top, s.GetTopPlaceholderTextAreaHeight() - 0.01f);
    }
}

TEST(MVMusicXMLPageFit, TextsWiderThanThePageAreSetSmaller)
{
    // 120 of a wide letter, far more than a line of the page holds at the usual size.
    const std::string wide(120, 'W');
    // Title and composer get the wide text and the lyricist a short one, since composer and
    // lyricist share a line and their widths count together.
    const std::string header = "<work><work-title>" + wide + "</work-title></work><identification>"
                               "<creator type=\"composer\">" + wide + "</creator></identification>" +
                               Credit("lyricist", "Words by a poet of some renown") +
                               "<defaults><page-layout><page-height>1683</page-height><page-width>1190</page-width>"
                               "</page-layout></defaults>";
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(Orchestra(2, header));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    const MVScore& s = *imported.score;
    // The width between the left and right system offsets, which the texts must keep to.
    const float usable = s.pageWidth - (s.systemLeftOffset + s.systemRightOffset);
    // The text has to survive whole: cutting it short would also make it fit.
    ASSERT_STREQ(s.title.text.GetString(), wide.c_str());
    // A lower bound, so that a title shrunk much further than the page asks for fails as well.
    EXPECT_GT(s.title.width, 0.5f * usable);
    EXPECT_LE(s.title.width, usable);
    ASSERT_STREQ(s.lyricistText.text.GetString(), "Words by a poet of some renown");
    EXPECT_LE(s.composerText.width + s.lyricistText.width, usable) << "side by side on one line";
    // 10 is the size that a fitting title keeps, as the last case of this test shows.
    EXPECT_LT(s.title.font.size, 10.0f);

    // A copyright in a large font keeps the last system above it.
    mvtest::MusicXMLImport tall = mvtest::ImportMusicXMLText(
        Orchestra(40, "<credit page=\"1\"><credit-type>rights</credit-type><credit-words font-size=\"40\">"
                      "(c) Publisher</credit-words></credit>"));
    ASSERT_EQ(tall.result, LProcessResultDone) << tall.errorText;
    const MVScore& t = *tall.score;
    ASSERT_GT(t.copyrightText.height, 12.0f);
    // The text's lower edge stands 12.7 above the foot of the page, so its top is its own height
    // further up.
    const float copyrightTop = t.pageHeight - (t.copyrightText.height + 12.7f);
    for (uint32_t j = 0; j < t.systemCount; ++j)
        EXPECT_LE(t.systems[j]->top + t.systems[j]->ComputeHeight(t), copyrightTop) << "system " << j;

    // A title that fits keeps its size.
    mvtest::MusicXMLImport plain = mvtest::ImportMusicXMLText(Orchestra(2, "<movement-title>Short</movement-title>"));
    ASSERT_EQ(plain.result, LProcessResultDone);
    EXPECT_FLOAT_EQ(plain.score->title.font.size, 10.0f);
}

// One sung note in octave 5 with a single syllable in verse 1. What is passed as extra goes
// between the voice and the lyric.
std::string Sung(const char* step, const char* type, int duration, const char* text, const std::string& extra = "",
                 int voice = 1)
{
    return MusicXMLNote(step, 5, type, duration,
                        "<voice>" + std::to_string(voice) + "</voice>" + extra +
                            "<lyric number=\"1\"><syllabic>single</syllabic><text>" + text + "</text></lyric>");
}

// The box of a syllable along its line, in stave heights: left and right count from the bar's
// start, y downwards from the stave's top.
struct PlacedLyric {
    float left, right, y;
    std::string text;
};

// Gathers the syllables of the first stave voice by voice, so the result is not sorted by position
// and callers have to compare each pair.
std::vector<PlacedLyric> Lyrics(const MVScore& s, uint32_t bar)
{
    std::vector<PlacedLyric> out;
    const MVCell* cell = s.bars[bar]->GetCell(0);
    for (const MVVoice& voice : cell->voices)
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
            for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next) {
                // Dividing by the stave height brings the measured width into the unit of the note
                // position and the offset it is added to.
                const float width = MVMeasureStringFloat(l->text.GetString(), l->font, false, false).width / s.staveHeight;
                const float left = n->position + l->binding.xOffset;
                out.push_back({left, left + width, l->binding.y, l->text.GetString()});
            }
    return out;
}

TEST(MVMusicXMLPageFit, SyllablesOfOneVerseNeverTouch)
{
    // Two divisions to a quarter: an eighth lasts 1, a half 4 and the bar 8.
    const char attributes[] = "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                              "</time><clef><sign>G</sign><line>2</line></clef></attributes>";
    // Eighths under long words; a second voice singing at the same times.
    std::string bar1 = attributes;
    for (const char* word : {"Wonderfully", "marvellous", "incredibly", "fantastical"})
        bar1 += Sung("C", "eighth", 1, word);
    // The four eighths fill 4 of the bar's 8 divisions; this skips the rest.
    bar1 += "<forward><duration>4</duration></forward>";
    // The backup of 8 returns to the bar's start, so both voices sing on beats one and three and
    // their syllables compete for the same places.
    std::string bar2 = Sung("E", "half", 4, "Voice", "", 1) + Sung("G", "half", 4, "one") + "<backup><duration>8"
                       "</duration></backup>" + Sung("C", "half", 4, "Second", "", 2) + Sung("D", "half", 4, "two", "", 2);
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({bar1, bar2})));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    const MVScore& s = *imported.score;
    for (uint32_t b = 0; b < 2; ++b) {
        const std::vector<PlacedLyric> lyrics = Lyrics(s, b);
        // Four words in the first bar, two from each of two voices in the second. A lost syllable
        // would otherwise make the pair check easier to pass.
        ASSERT_EQ(lyrics.size(), 4u) << b;
        for (size_t i = 0; i < lyrics.size(); ++i)
            for (size_t j = i + 1; j < lyrics.size(); ++j) {
                const PlacedLyric& a = lyrics[i];
                const PlacedLyric& c = lyrics[j];
                // Syllables on different lines may stand above one another; only those at one
                // height can collide.
                const bool sameLine = std::fabs(a.y - c.y) < 0.01f;
                // Two spans overlap when each starts before the other ends. Edges that just meet
                // are allowed.
                EXPECT_FALSE(sameLine && a.left < c.right && c.left < a.right)
                    << "bar " << b + 1 << ": \"" << a.text << "\" and \"" << c.text << "\"";
            }
    }
}

TEST(MVMusicXMLPageFit, DynamicsOfNeighbouringNotesNeverTouch)
{
    auto dynamic = [](const char* type, const char* placement) {
        return std::string("<direction placement=\"") + placement + "\"><direction-type><dynamics><" + type +
            "/></dynamics></direction-type></direction>";
    };
    std::string bar = "<attributes><divisions>2</divisions></attributes>";
    // Wide marks above and an mp below on four neighbouring eighths, so that the marks of each
    // side crowd one another.
    for (const char* type : {"ffffff", "pppppp", "sfz", "ffffff"})
        bar += dynamic(type, "above") + dynamic("mp", "below") + MusicXMLNote("C", 5, "eighth", 1);
    bar += "<forward><duration>4</duration></forward>";
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({bar, bar})));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    const MVScore& s = *imported.score;
    for (uint32_t b = 0; b < 2; ++b) {
        // Horizontal extent of a mark and its height, whose sign tells the side of the stave:
        // negative is above the top line.
        struct Span {
            float left, right, y;
        };
        std::vector<Span> spans;
        const MVCell* cell = s.bars[b]->GetCell(0);
        for (const MVDynamics* d = cell->dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next)) {
            // The glyph's bounds are added to bar positions without scaling, so both are in stave
            // heights.
            const float width = MVPathManager::GetInstance().GetPath(MVDynamicsGlyph(d->type)).bounds.GetWidth();
            const float left = d->GetBarPosition() + d->binding.xOffset;
            spans.push_back({left, left + width, d->binding.y});
            // Pushing marks apart must not drive the last one over the bar line.
            EXPECT_LE(left + width, s.bars[b]->bodyWidth + s.bars[b]->extraWidth) << "inside its bar";
        }
        // Four notes with one mark on each side.
        ASSERT_EQ(spans.size(), 8u);
        // Only marks on the same side are held against each other, told by whether y is negative.
        // The mp under a note may share its horizontal place with the mark above it.
        for (size_t i = 0; i < spans.size(); ++i)
            for (size_t j = i + 1; j < spans.size(); ++j)
                EXPECT_FALSE((spans[i].y < 0) == (spans[j].y < 0) && spans[i].left < spans[j].right &&
                             spans[j].left < spans[i].right)
                    << "bar " << b + 1 << ": marks " << i << " and " << j;
    }
}

// Five verses under low notes: the last system of a page keeps its
// lyrics above the bottom margin, going to the next page when they would
// reach into it.
TEST(MVMusicXMLPageFit, LyricsOfAPagesLastSystemStayOnThePage)
{
    // Numbers count from 1 in the file; the score's own verse index starts at 0, which is why the
    // failure message below adds 1.
    auto verse = [](int n, const char* text) {
        return "<lyric number=\"" + std::to_string(n) + "\"><syllabic>single</syllabic><text>" + text +
            "</text></lyric>";
    };
    std::vector<std::string> bars;
    // 60 bars in short systems, enough to fill more than one page. The low E with five verses
    // makes the lyrics hang far below each stave.
    for (int b = 0; b < 60; ++b) {
        std::string bar = b == 0 ? "<attributes><divisions>1</divisions></attributes>" : "";
        for (int q = 0; q < 4; ++q)
            bar += MusicXMLNote("E", 3, "quarter", 1,
                                verse(1, "la") + verse(2, "li") + verse(3, "lo") + verse(4, "lu") + verse(5, "le"));
        // The break stands after the notes of every fourth bar, beginning with the first.
        if (b % 4 == 0)
            bar += "<print new-system=\"yes\"/>";
        bars.push_back(bar);
    }
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(bars)));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    const MVScore& s = *imported.score;
    // On a single page no system would have had to move on to the next.
    ASSERT_GT(s.pageCount, 1u);
    for (uint32_t b = 0; b < s.barCount; ++b) {
        const MVCell* cell = s.bars[b]->GetCell(0);
        // Lyric heights count in stave heights from the stave's top, so they are scaled and added
        // to the cell's place on the page before the comparison with the margin. Each bar is
        // checked, not only those at a page's end.
        for (const MVNote* n = cell->voices[0].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
            for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                EXPECT_LE(cell->pageY + l->binding.y * s.staveHeight, s.pageHeight - s.bottomMargin)
                    << "bar " << b + 1 << " verse " << int(l->verse) + 1;
    }
}

TEST(MVMusicXMLPageFit, DynamicsUnderAStaveGoBelowItsLyrics)
{
    const std::string dynamics = "<direction placement=\"below\"><direction-type><dynamics><ff/></dynamics>"
                                 "</direction-type></direction>";
    // A mark comes before each of the two notes, so both stand at a note that carries a syllable
    // and want the same room under the stave.
    const std::string bar = "<attributes><divisions>1</divisions></attributes>" + dynamics +
                            Sung("C", "half", 2, "Loud") + dynamics + Sung("E", "half", 2, "song");
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({bar})));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    const MVScore& s = *imported.score;
    const MVCell* cell = s.bars[0]->GetCell(0);
    const std::vector<PlacedLyric> lyrics = Lyrics(s, 0);
    ASSERT_EQ(lyrics.size(), 2u);
    // Heights grow downwards, so the largest y is the lowest baseline.
    float lowest = 0;
    for (const PlacedLyric& l : lyrics)
        lowest = std::max(lowest, l.y);
    int count = 0;
    for (const MVDynamics* d = cell->dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next), ++count) {
        // A mark's y is its lower edge; taking the glyph's height away gives its top.
        const float height = MVPathManager::GetInstance().GetPath(MVDynamicsGlyph(d->type)).bounds.GetHeight();
        EXPECT_GT(d->binding.y - height, lowest) << "the mark's top lies below the lyrics' baseline";
    }
    // With no marks at all the loop would pass without checking anything.
    EXPECT_EQ(count, 2);
}

} // namespace
