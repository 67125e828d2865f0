// The score header and the part list: credits and identification into the
// score texts, scaling, page size and margins, part names, programs and
// the drum kits of percussion parts.

#include <gtest/gtest.h>

#include "app/model/MVDrumKitMap.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// Body for tests that look only at the header: one measure whose whole note lasts 4 at one
// division per quarter, so four quarters. It names no part id, unlike the bodies of tests that
// pass a part list.
const std::string kOneBar =
    MusicXMLPart({"<attributes><divisions>1</divisions></attributes>" + MusicXMLNote("C", 4, "whole", 4)});

// Wraps header, part list and parts into one document and runs the whole import on it, so a test
// sees the finished score and not a parser's intermediate result. The caller owns the score.
std::unique_ptr<MVScore> ImportHeader(const std::string& header, const std::string& list = "",
                                      const std::string& parts = kOneBar)
{
    // MusicXMLDocument takes the parts first, then the list, then the header, the reverse of this
    // helper's own order. They are plain strings, so a swap would still compile.
    mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(parts, list, header));
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. After a
    // failed import the caller therefore goes on with whatever score the result holds.
    EXPECT_EQ(imported.result, LProcessResultDone) << imported.errorText;
    return std::move(imported.score);
}

// Text and attributes go into the XML as they are, without escaping, so an argument must already
// be well-formed: a bare ampersand or angle bracket in the text would break the document.
std::string Credit(const char* type, const char* text, const char* attributes = "")
{
    std::string out = "<credit page=\"1\">";
    // A null type leaves the element out altogether, which is not the same as an empty type: the
    // importer then has only the position and the text to go by.
    if (type)
        out += std::string("<credit-type>") + type + "</credit-type>";
    return out + "<credit-words " + attributes + ">" + text + "</credit-words></credit>";
}

// A page of 1190 by 1683 tenths, against which the positions of untyped credits are read: x 595 is
// its centre line. At 7.0556 mm for 40 tenths it would be about 209.9 by 296.9 mm.
const char kPage[] = "<defaults><page-layout><page-height>1683</page-height><page-width>1190</page-width>"
                     "</page-layout></defaults>";

TEST(MVMusicXMLHeader, TypedCreditsSetTheirTexts)
{
    // The subtitle, the page number and the movement title are there as rivals: none of them may
    // replace or extend the title that the typed credit gives. The three font attributes of the
    // title and the one of the composer are checked below as well.
    auto s = ImportHeader(Credit("title", "Sonata", "font-size=\"24\" font-weight=\"bold\" font-family=\"Serif\"") +
                          Credit("composer", "A. Composer", "font-style=\"italic\"") + Credit("lyricist", "B. Poet") +
                          Credit("rights", "(c) 2026") + Credit("subtitle", "No. 1") + Credit("page number", "3") +
                          "<movement-title>Ignored</movement-title>");
    EXPECT_STREQ(s->title.text.GetString(), "Sonata");
    EXPECT_STREQ(s->title.font.szFamily, "Serif");
    // The file gives points and the score keeps millimetres: 24 / 72 inch * 25.4 = 8.4667.
    EXPECT_NEAR(s->title.font.size, 24 / 72.0 * 25.4, 1e-4);
    EXPECT_EQ(s->title.font.sizeUnit, LFontAttributes::kUnitContext);
    // Compared for equality, so a stray italic flag beside the bold one fails too.
    EXPECT_EQ(s->title.font.style, LFontAttributes::kBold);
    EXPECT_STREQ(s->composerText.text.GetString(), "A. Composer");
    EXPECT_EQ(s->composerText.font.style, LFontAttributes::kItalic);
    EXPECT_STREQ(s->lyricistText.text.GetString(), "B. Poet");
    EXPECT_STREQ(s->copyrightText.text.GetString(), "(c) 2026");
}

TEST(MVMusicXMLHeader, UntypedCreditsGoByTheirPlaceOnThePage)
{
    // Builds an untyped credit at a place in tenths, with y counted from the bottom of the page.
    // The temporary attribute string lives until Credit returns, and Credit copies its characters.
    auto at = [](const char* text, int x, int y) {
        return Credit(nullptr, text,
                      ("default-x=\"" + std::to_string(x) + "\" default-y=\"" + std::to_string(y) + "\"").c_str());
    };
    auto s =
        ImportHeader(std::string(kPage) + at("Title", 595, 1600) + at("Subtitle", 595, 1550) +
                     at("Composer", 1100, 1500) + at("Poet", 100, 1450) + at("1", 595, 20) + at("Copyright", 595, 60) +
                     at("Footnote", 595, 150) + "<movement-title>Not used</movement-title>");
    // The title found by position also wins over the movement title, just as a typed one does.
    EXPECT_STREQ(s->title.text.GetString(), "Title");
    EXPECT_STREQ(s->composerText.text.GetString(), "Composer");
    EXPECT_STREQ(s->lyricistText.text.GetString(), "Poet");
    EXPECT_STREQ(s->copyrightText.text.GetString(), "Copyright");
}

TEST(MVMusicXMLHeader, MovementTitleAndIdentificationFillWhatIsMissing)
{
    // There are no credits here, so the texts can come only from the movement title and the
    // identification. The composer stands first among the creators, and that order decides which
    // of the two is read.
    auto s = ImportHeader("<movement-title>Etude</movement-title><identification>"
                          "<creator type=\"composer\">C. One</creator><creator type=\"lyricist\">L. Two</creator>"
                          "<rights>Public domain</rights></identification>");
    EXPECT_STREQ(s->title.text.GetString(), "Etude");
    EXPECT_STREQ(s->composerText.text.GetString(), "C. One");
    EXPECT_STREQ(s->lyricistText.text.GetString(), "") << "only the first usable creator is read";
    EXPECT_STREQ(s->copyrightText.text.GetString(), "Public domain");
}

TEST(MVMusicXMLHeader, WorkTitleOrMovementTitleGivesTheTitle)
{
    // The rows go down the order of choice: a movement title with text, then the work title, then
    // the title a new score starts with. An empty movement title counts as missing, so the third
    // row falls through to "Suite".
    const struct {
        const char* what;
        std::string header;
        const char* title;
    } cases[] = {
        {"work title alone", "<work><work-number>Op. 1</work-number><work-title>Suite</work-title></work>", "Suite"},
        {"movement title before the work's",
         "<work><work-title>Suite</work-title></work><movement-title>Prelude</movement-title>", "Prelude"},
        {"empty movement title", "<work><work-title>Suite</work-title></work><movement-title/>", "Suite"},
        // A new score's own title stays when the file names none.
        {"no title", "<identification><creator type=\"composer\">C.</creator></identification>", "Untitled Score"},
    };
    // The temporary score lives until the comparison is done, so the pointer from GetString is
    // still valid while it is read.
    for (const auto& c : cases)
        EXPECT_STREQ(ImportHeader(c.header)->title.text.GetString(), c.title) << c.what;
}

TEST(MVMusicXMLHeader, ScalingAndPageLayout)
{
    // Lengths in tenths become millimetres as value / tenths * millimetres. For Letter, 1224 / 40
    // * 7.0556 = 215.9 and 1584 gives 279.4. A width of 1230 gives 217.0, about a millimetre off,
    // and the paper stays the one a new score has. Tenths of 0 or -40 must give the same sizes as
    // 40, with no division by zero and no negative page.
    const struct {
        const char* what;
        const char* defaults;
        // Expected height in millimetres. The row with 50 mm is refused as out of range and ends
        // at 8.
        float staveHeight;
        LPaperSizeID paper;
        // The margin of 80 tenths becomes 80 / 40 * 7.0556 = 14.1112 mm, close to the 14 that
        // stands where the file gives no margin. A right margin of 0 also ends at 14.
        float left;
        float right;
    } cases[] = {
        {"A4 at 7.0556 mm",
         "<scaling><millimeters>7.0556</millimeters><tenths>40</tenths></scaling><page-layout><page-height>1683"
         "</page-height><page-width>1190</page-width><page-margins><left-margin>80</left-margin><right-margin>0"
         "</right-margin></page-margins></page-layout>",
         7.0556f, 5, 80 / 40.0f * 7.0556f, 14},
        {"Letter",
         "<scaling><millimeters>7.0556</millimeters><tenths>40</tenths></scaling><page-layout><page-height>1584"
         "</page-height><page-width>1224</page-width></page-layout>",
         7.0556f, 18, 14, 14},
        {"a millimetre too wide keeps the page",
         "<scaling><millimeters>7.0556</millimeters><tenths>40</tenths></scaling><page-layout><page-height>1584"
         "</page-height><page-width>1230</page-width></page-layout>",
         7.0556f, 5, 14, 14},
        {"stave height out of range", "<scaling><millimeters>50</millimeters><tenths>40</tenths></scaling>", 8, 5, 14,
         14},
        {"tenths of 0 fall back to 40",
         "<scaling><millimeters>7.0556</millimeters><tenths>0</tenths></scaling><page-layout><page-height>1683"
         "</page-height><page-width>1190</page-width></page-layout>",
         7.0556f, 5, 14, 14},
        {"negative tenths",
         "<scaling><millimeters>7.0556</millimeters><tenths>-40</tenths></scaling><page-layout><page-height>1584"
         "</page-height><page-width>1224</page-width></page-layout>",
         7.0556f, 18, 14, 14},
    };
    for (const auto& c : cases) {
        auto s = ImportHeader(std::string("<defaults>") + c.defaults + "</defaults>");
        EXPECT_NEAR(s->staveHeight, c.staveHeight, 1e-4) << c.what;
        EXPECT_EQ(s->paperSize, c.paper) << c.what;
        // The tolerance has to stay well below 0.11 mm: a looser one could not tell the converted
        // 14.1112 from the default 14.
        EXPECT_NEAR(s->systemLeftOffset, c.left, 1e-3) << c.what;
        EXPECT_NEAR(s->systemRightOffset, c.right, 1e-3) << c.what;
    }
}

TEST(MVMusicXMLHeader, PartNamesAndPrograms)
{
    // The file counts programs from 1 to 128 and the stave from 0 to 127. P1 and P4 are valid,
    // with P4 on the upper edge; P2 with 0 and P3 with 129 lie just outside the range on either
    // side.
    const std::string list =
        "<score-part id=\"P1\"><part-name>Violin</part-name><part-abbreviation>Vln.</part-abbreviation>"
        "<midi-instrument id=\"P1-I1\"><midi-program>41</midi-program></midi-instrument></score-part>"
        "<score-part id=\"P2\"><part-name>Odd</part-name><midi-instrument id=\"P2-I1\"><midi-program>0"
        "</midi-program></midi-instrument></score-part>"
        "<score-part id=\"P3\"><midi-instrument id=\"P3-I1\"><midi-program>129</midi-program></midi-instrument>"
        "</score-part><score-part id=\"P4\"><midi-instrument id=\"P4-I1\"><midi-program>128</midi-program>"
        "</midi-instrument></score-part>";
    // The same music as the default body, but kept as a bare measure because these parts need ids
    // that match the list.
    const std::string bar = "<attributes><divisions>1</divisions></attributes>" + MusicXMLNote("C", 4, "whole", 4);
    auto s = ImportHeader("", list,
                          MusicXMLPart({bar}, "P1") + MusicXMLPart({bar}, "P2") + MusicXMLPart({bar}, "P3") +
                              MusicXMLPart({bar}, "P4"));
    // Fatal, because the lines below index parts and staves up to 3.
    ASSERT_EQ(s->GetPartCount(), 4u);
    EXPECT_STREQ(s->GetPart(0)->name.GetString(), "Violin");
    EXPECT_STREQ(s->GetPart(0)->shortName.GetString(), "Vln.");
    // Program 41 in the file less one.
    EXPECT_EQ(s->staves[0]->instrument, 40);
    EXPECT_STREQ(s->GetPart(1)->name.GetString(), "Odd");
    // Program 0 must not become -1. It ends at 0, as 129 does for the next part, while 128 is
    // still valid and gives 127.
    EXPECT_EQ(s->staves[1]->instrument, 0);
    EXPECT_EQ(s->staves[2]->instrument, 0);
    EXPECT_EQ(s->staves[3]->instrument, 127);

    // Parts in another order than the list; of two entries with one id the
    // first counts; a part the list lacks keeps its defaults.
    const std::string shuffled = "<score-part id=\"Z\"><part-name>Zither</part-name></score-part>"
                                 "<score-part id=\"A\"><part-name>Alto</part-name></score-part>"
                                 "<score-part id=\"M\"><part-name>Mandolin</part-name></score-part>"
                                 "<score-part id=\"A\"><part-name>Second alto</part-name></score-part>";
    // The parts come as M, A, Q, Z against a list of Z, A, M, A. Matching by place in the list
    // would name the first part "Zither", so the names below show that the id decides.
    auto t = ImportHeader("", shuffled,
                          MusicXMLPart({bar}, "M") + MusicXMLPart({bar}, "A") + MusicXMLPart({bar}, "Q") +
                              MusicXMLPart({bar}, "Z"));
    ASSERT_EQ(t->GetPartCount(), 4u);
    EXPECT_STREQ(t->GetPart(0)->name.GetString(), "Mandolin");
    EXPECT_STREQ(t->GetPart(1)->name.GetString(), "Alto");
    EXPECT_STREQ(t->GetPart(3)->name.GetString(), "Zither");
    // The default name is taken from a new part instead of being written out, so the check holds
    // if that default changes. CreatePart hands over ownership, hence the unique_ptr.
    const std::unique_ptr<MVPart> fresh(MVScore::CreatePart());
    EXPECT_STREQ(t->GetPart(2)->name.GetString(), fresh->name.GetString());
}

// A name or abbreviation the file does not print (print-object="no") is no
// label: not on the first system, not on later ones.
TEST(MVMusicXMLHeader, HiddenPartNamesAreNotPrinted)
{
    // The last two rows differ in one attribute. With both abbreviations hidden, later systems
    // carry no label at all. With one still shown, the part whose abbreviation is hidden falls
    // back to its full name there, so "Violin" stands beside "Vc.".
    const struct {
        const char* name;
        const char* list;
        // The labels of parts 1 and 2 on the first and the second system.
        const char* first[2];
        // A null pointer means no label, which EXPECT_STREQ tells apart from an empty string.
        const char* later[2];
    } cases[] = {
        {"both shown",
         "<score-part id=\"P1\"><part-name>Violin</part-name><part-abbreviation>Vln.</part-abbreviation></score-part>"
         "<score-part id=\"P2\"><part-name>Cello</part-name><part-abbreviation>Vc.</part-abbreviation></score-part>",
         {"Violin", "Cello"},
         {"Vln.", "Vc."}},
        {"a placeholder name hidden",
         "<score-part id=\"P1\"><part-name print-object=\"no\">MusicXML Part</part-name></score-part>"
         "<score-part id=\"P2\"><part-name>Cello</part-name><part-abbreviation>Vc.</part-abbreviation></score-part>",
         {nullptr, "Cello"},
         {nullptr, "Vc."}},
        {"every abbreviation hidden",
         "<score-part id=\"P1\"><part-name>Violin</part-name><part-abbreviation print-object=\"no\">Vln."
         "</part-abbreviation></score-part><score-part id=\"P2\"><part-name>Cello</part-name>"
         "<part-abbreviation print-object=\"no\">Vc.</part-abbreviation></score-part>",
         {"Violin", "Cello"},
         {nullptr, nullptr}},
        {"one abbreviation hidden",
         "<score-part id=\"P1\"><part-name>Violin</part-name><part-abbreviation print-object=\"no\">Vln."
         "</part-abbreviation></score-part><score-part id=\"P2\"><part-name>Cello</part-name>"
         "<part-abbreviation>Vc.</part-abbreviation></score-part>",
         {"Violin", "Cello"},
         {"Violin", "Vc."}},
    };
    const std::string bar = "<attributes><divisions>1</divisions></attributes>" + MusicXMLNote("C", 4, "whole", 4);
    // The second measure asks for a new system, without which there might be no later system to
    // look at. It has no attributes, since the divisions of the first measure still hold.
    const std::string broken = "<print new-system=\"yes\"/>" + MusicXMLNote("C", 4, "whole", 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both parts ask for the break at the same bar, so the file does not contradict itself
        // about where the second system starts.
        auto s = ImportHeader("", c.list, MusicXMLPart({bar, broken}, "P1") + MusicXMLPart({bar, broken}, "P2"));
        // Fatal, because the loop indexes two systems.
        ASSERT_EQ(s->systemCount, 2u);
        for (uint32_t j = 0; j < 2; ++j)
            for (uint32_t p = 0; p < 2; ++p) {
                const char* want = j == 0 ? c.first[p] : c.later[p];
                const char* got = s->systems[j]->GetDisplayPartName(*s->GetPart(p));
                EXPECT_STREQ(got, want) << "system " << j + 1 << ", part " << p + 1;
            }
    }
}

TEST(MVMusicXMLHeader, PercussionPartsGetTheirOwnDrumKits)
{
    // Takes the part id seven times. The numbers in the instrument ids are mere names that link
    // notes to entries. The key comes from midi-unpitched, which counts from 1: 36, 43 and 47
    // become the keys 35, 42 and 46.
    const char* kit =
        "<score-part id=\"%s\"><part-name>Drums</part-name>"
        "<score-instrument id=\"%s-I36\"><instrument-name>Bass Drum</instrument-name></score-instrument>"
        "<score-instrument id=\"%s-I42\"><instrument-name>Closed Hi-Hat</instrument-name></score-instrument>"
        "<score-instrument id=\"%s-I46\"><instrument-name>Open Hi-Hat</instrument-name></score-instrument>"
        "<midi-instrument id=\"%s-I36\"><midi-unpitched>36</midi-unpitched></midi-instrument>"
        "<midi-instrument id=\"%s-I42\"><midi-unpitched>43</midi-unpitched></midi-instrument>"
        "<midi-instrument id=\"%s-I46\"><midi-unpitched>47</midi-unpitched></midi-instrument></score-part>";
    auto list = [&](const char* id) {
        char buffer[2048];
        // One argument for each of the seven placeholders in the template: an instrument added
        // there needs two more here. snprintf would cut a text that outgrows the buffer without an
        // error, leaving broken XML.
        std::snprintf(buffer, sizeof(buffer), kit, id, id, id, id, id, id, id);
        return std::string(buffer);
    };
    // The instrument id is put together as part id, hyphen and name, for example "P1-I42", and
    // must match a score-instrument of that part. The display step and octave give only the place
    // on the stave, not the sound.
    auto hit = [](const char* id, const char* instrument, const char* step, int octave, const char* head) {
        return std::string("<note><unpitched><display-step>") + step + "</display-step><display-octave>" +
            std::to_string(octave) + "</display-octave></unpitched><duration>1</duration><instrument id=\"" + id + "-" +
            instrument + "\"/><type>quarter</type><notehead>" + head + "</notehead></note>";
    };
    // Four quarter hits fill a bar of four beats. Closed and open hi-hat share a line position, so
    // the instrument id has to tell them apart.
    auto part = [&](const char* id) {
        // Both hi-hats sit on G5; the second closed hi-hat is known by then.
        return MusicXMLPart({std::string("<attributes><divisions>1</divisions><clef><sign>percussion</sign></clef>"
                                         "</attributes>") +
                             hit(id, "I36", "F", 4, "normal") + hit(id, "I42", "G", 5, "x") +
                             hit(id, "I46", "G", 5, "diamond") + hit(id, "I42", "G", 5, "x")},
                            id);
    };
    // Two parts with the same kit but different ids: the maps must still be separate, one for each
    // part.
    auto s = ImportHeader("", list("P1") + list("P2"), part("P1") + part("P2"));
    ASSERT_EQ(s->drumKitMaps.GetCount(), 2u);
    EXPECT_NE(s->staves[0]->drumKitMapId, s->staves[1]->drumKitMapId);
    EXPECT_EQ(s->staves[0]->staffType, MVStaffTypePercussion);
    const MVDrumKitMap* map = nullptr;
    // The map is looked up by the id the stave refers to, so the test does not depend on the order
    // of the maps in the score.
    for (const MVDrumKitMap* m : s->drumKitMaps)
        if (m->id == static_cast<int32_t>(s->staves[0]->drumKitMapId))
            map = m;
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->name, "P1");
    // The slot is the midi-unpitched value less one: 36 gives 35.
    EXPECT_STREQ(map->instruments[35].name, "Bass Drum");
    EXPECT_EQ(map->instruments[35].staffPosition, 1) << "F4 is one step above the bottom line";
    EXPECT_STREQ(map->instruments[42].name, "Closed Hi-Hat");
    EXPECT_EQ(map->instruments[42].staffPosition, 9) << "G5 is nine steps above E4";
    // The group follows the notehead written on the hits: 1 for the x of the closed hi-hat, 2 for
    // the diamond of the open one.
    EXPECT_EQ(map->instruments[42].noteheadGroup, 1);
    EXPECT_STREQ(map->instruments[46].name, "Open Hi-Hat");
    EXPECT_EQ(map->instruments[46].noteheadGroup, 2);
    int defined = 0;
    // Counts the slots in use. Three shows that the repeated closed hi-hat took no slot of its own
    // and that the rest of the map stays empty.
    for (const MVUnpitchedInstrument& i : map->instruments)
        defined += !i.IsEmpty();
    EXPECT_EQ(defined, 3);
    // The notes play their instruments' keys: 42 sits as F#3, step 24 with a sharp.
    const MVNote* second = static_cast<const MVNote*>(s->bars[0]->GetCell(0)->voices[0].notes.GetHead()->next);
    // Steps count seven to the octave and keys twelve: 42 = 3 * 12 + 6, and step 3 * 7 + 3 = 24 is
    // the F of key 41, which the sharp raises to 42.
    EXPECT_EQ(second->pitches[0]->step, 24u);
    EXPECT_EQ(second->pitches[0]->accidental, MVAccidentalSharp);
}

} // namespace
