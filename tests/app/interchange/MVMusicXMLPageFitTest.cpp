// What an imported score puts on its pages fits them: texts wider than the
// page are set smaller, and a system taller than its page makes the staves
// smaller, so that nothing runs off an edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/model/MVSystem.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// parts one-stave parts of two bars each.
std::string Orchestra(int parts, const std::string& header)
{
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
    float worst = -1e9f;
    for (uint32_t j = 0; j < s.systemCount; ++j) {
        const float bottom = s.systems[j]->top + s.systems[j]->ComputeHeight(s);
        worst = std::max(worst, bottom - (s.pageHeight - s.bottomMargin));
    }
    return worst;
}

TEST(MVMusicXMLPageFit, TallSystemsShrinkTheStavesUntilTheyFit)
{
    const struct {
        int parts;
        bool shrinks;
    } cases[] = {{4, false}, {6, false}, {12, true}, {30, true}, {60, true}};
    for (const auto& c : cases) {
        mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
            Orchestra(c.parts, "<work><work-title>Symphony</work-title></work>"));
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        const MVScore& s = *imported.score;
        ASSERT_GT(s.systemCount, 0u);
        EXPECT_LE(WorstSystemOverrun(s), 0.01f) << c.parts << " parts";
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
    const std::string wide(120, 'W');
    const std::string header = "<work><work-title>" + wide + "</work-title></work><identification>"
                               "<creator type=\"composer\">" + wide + "</creator></identification>"
                               "<defaults><page-layout><page-height>1683</page-height><page-width>1190</page-width>"
                               "</page-layout></defaults>";
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(Orchestra(2, header));
    ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    const MVScore& s = *imported.score;
    const float usable = s.pageWidth - (s.systemLeftOffset + s.systemRightOffset);
    ASSERT_STREQ(s.title.text.GetString(), wide.c_str());
    EXPECT_GT(s.title.width, 0.5f * usable);
    EXPECT_LE(s.title.width, usable);
    EXPECT_LE(s.composerText.width, usable);
    EXPECT_LT(s.title.font.size, 10.0f);

    // A title that fits keeps its size.
    mvtest::MusicXMLImport plain = mvtest::ImportMusicXMLText(Orchestra(2, "<movement-title>Short</movement-title>"));
    ASSERT_EQ(plain.result, LProcessResultDone);
    EXPECT_FLOAT_EQ(plain.score->title.font.size, 10.0f);
}

} // namespace
