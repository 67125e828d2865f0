// Directions and harmony of an imported document: dynamics, wedges, octave
// shifts, pedals, metronome marks, words and chord symbols, each bound to
// the note that follows it and placed by the passes.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/model/MVRangeMark.h"
#include "app/model/MVTextMeasure.h"
#include "tests/support/MVMusicXMLFixtures.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// Builds small MusicXML documents out of string pieces, imports them and checks what they leave in
// the score model. The string helpers make notes and directions, Import wraps one-part measures
// with the shared attributes, and tests with several parts or staves put their document together
// themselves. The lookup helpers then walk the linked lists of a cell, the crossing of a bar and a
// stave, and give pointers to compare with the bindings. Bound positions are in stave heights: y
// is 0 at the top line, 1 at the bottom line and grows downwards. Tables of cases import a fresh
// document for each row, so no state passes from one row to the next.
const char kAttributes[] =
    "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
    "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";

// The duration of 1 makes a quarter only because the attributes set divisions to 1; a test that
// brings its own attributes has to keep that value. What is passed as extra must be a valid child
// of a note, such as notations, a lyric or a staff.
std::string Quarter(const char* step, int octave = 5, const std::string& extra = "")
{
    return MusicXMLNote(step, octave, "quarter", 1, extra);
}

// A null placement leaves the attribute out altogether, which is how the tests reach the default
// side of a mark. The extra text goes after the direction-type, where MusicXML expects the staff
// and sound elements.
std::string Direction(const std::string& type, const char* placement = nullptr, const std::string& extra = "")
{
    return std::string("<direction") + (placement ? std::string(" placement=\"") + placement + "\"" : "") +
           "><direction-type>" + type + "</direction-type>" + extra + "</direction>";
}

// Only the first measure gets the attributes; key, time, clef and divisions hold for the later
// ones until they change. The result is a single part on a single stave.
mvtest::MusicXMLImport Import(const std::vector<std::string>& measures)
{
    std::vector<std::string> withAttributes = measures;
    // Indexes the first measure without a check, so the list must not be empty. The work is done
    // on a copy because the caller's list is const.
    withAttributes[0] = kAttributes + withAttributes[0];
    return mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart(withAttributes)));
}

// Bar and stave both count from 0, and staves count through the whole score, not within a part:
// with a flute before a piano, the flute is 0 and the piano 1 and 2. Nothing is checked here, so
// callers assert the import result first.
const MVCell& Cell(const MVScore& s, uint32_t bar, uint32_t stave = 0)
{
    return *s.bars[bar]->GetCell(stave);
}

// Counts entries of the first voice only. A rest takes an index like a note, and a chord takes one
// index for all its pitches, so in a bar of C+E, D, E, F the D is at index 1. Notes of further
// voices have to be looked up another way.
const MVNote* NoteAt(const MVScore& s, uint32_t bar, int index, uint32_t stave = 0)
{
    const MVNote* n = Cell(s, bar, stave).voices[0].notes.GetHead();
    // Stops at the end of the list, so an index past the last note gives null instead of running
    // on.
    for (int i = 0; n && i < index; ++i)
        n = static_cast<const MVNote*>(n->next);
    return n;
}

// Gathers the list into a vector so that a test can assert the number of marks before it looks at
// one. Letters that came in as text are not among them; Texts finds those.
std::vector<const MVDynamics*> Dynamics(const MVCell& cell)
{
    std::vector<const MVDynamics*> out;
    for (const MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next))
        out.push_back(d);
    return out;
}

// GoogleTest makes a new fixture object for each test, so each one runs with its own scratch home
// and leaves no settings to the next.
class MVMusicXMLDirectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder. The check has to come before the XDG folders are pointed there.
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    testsupport::ScratchHome home{"mvxmldir-"};
};

// The first bar holds mf before D, p and f before E, and other letters before F. Three marks are
// expected, not four, because the last one becomes a text. The notes are at index 1 for D and 2
// for E, since C takes index 0.
TEST_F(MVMusicXMLDirectionsTest, DynamicsBindToTheNextNote)
{
    const mvtest::MusicXMLImport imported =
        Import({Quarter("C") + Direction("<dynamics><mf/></dynamics>", "below") + Quarter("D") +
                    Direction("<dynamics><p/></dynamics>") + Direction("<dynamics><f/></dynamics>") + Quarter("E") +
                    Direction("<dynamics><other-dynamics>sfzp</other-dynamics></dynamics>") + Quarter("F"),
                Direction("<dynamics><pp/></dynamics>") + Quarter("C") +
                    "<note><chord/><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration>"
                    "<type>quarter</type></note>" +
                    Quarter("D") + Quarter("E") + Quarter("F")});
    // The assertion is fatal because the next line dereferences the score.
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    const std::vector<const MVDynamics*> first = Dynamics(Cell(s, 0));
    ASSERT_EQ(first.size(), 3u) << "mf, p and f; the other dynamics comes as its letters";
    int seen = 0;
    // The marks are picked by kind, so the test doesn't depend on the order in which the cell's
    // list holds them. The counter makes sure that the mf was met once and that its checks ran at
    // all.
    for (const MVDynamics* d : first) {
        if (d->type == MVDynamicsMF) {
            ++seen;
            EXPECT_EQ(d->binding.note, NoteAt(s, 0, 1));
            // Below: under the bottom line, clear of the note.
            EXPECT_GT(d->binding.y, 1.0f);
            // Offsets are measured from the bound note and are negative to its left. The same
            // 0.325 comes back below for the f, for letters set as a dynamic and for the ends of a
            // wedge.
            EXPECT_FLOAT_EQ(d->binding.xOffset, -0.325f);
        }
    }
    EXPECT_EQ(seen, 1);
    // Two marks before one note sit side by side to its left, in reading
    // order from left to right: the later one nearest the note.
    const MVDynamics* p = nullptr;
    const MVDynamics* f = nullptr;
    // Both marks bind to the E, so only their offsets tell them apart: the f keeps the place a
    // lone mark would have, and the p is pushed further left.
    for (const MVDynamics* d : first) {
        if (d->type == MVDynamicsP)
            p = d;
        if (d->type == MVDynamicsF)
            f = d;
    }
    ASSERT_TRUE(p && f);
    EXPECT_EQ(p->binding.note, NoteAt(s, 0, 2));
    EXPECT_EQ(f->binding.note, NoteAt(s, 0, 2));
    EXPECT_FLOAT_EQ(f->binding.xOffset, -0.325f);
    EXPECT_LT(p->binding.xOffset, f->binding.xOffset);
    // Above: over the top line.
    EXPECT_LT(p->binding.y, 0.0f);
    // A direction before a chord binds to the chord's first note.
    const std::vector<const MVDynamics*> second = Dynamics(Cell(s, 1));
    // The E with the chord element joins the C before it, so the mark belongs to the entry at
    // index 0 and must not be repeated for the second pitch.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->type, MVDynamicsPP);
    EXPECT_EQ(second[0]->binding.note, NoteAt(s, 1, 0));
}

std::vector<const MVCellText*> Texts(const MVCell& cell)
{
    std::vector<const MVCellText*> out;
    for (const MVCellText* t = cell.cellTexts.GetHead(); t; t = static_cast<const MVCellText*>(t->next))
        out.push_back(t);
    return out;
}

// Compares whole strings byte for byte and gives the first match, or null if the cell has none.
// Tests use the null as well, to show that a text did not end up on a stave.
const MVCellText* TextOf(const MVCell& cell, const char* text)
{
    for (const MVCellText* t : Texts(cell))
        if (!std::strcmp(t->text.GetString(), text))
            return t;
    return nullptr;
}

// Dynamics the marks have no glyph for are kept as their letters, set like
// a dynamic; the ones they have keep their kind.
TEST_F(MVMusicXMLDirectionsTest, EveryDynamicIsKept)
{
    // The type column also chooses the checks: -1 expects one text and no mark, anything else one
    // mark and no text. The element names don't map one to one to the kinds; rfz, for example, is
    // expected as MVDynamicsRF.
    const struct {
        const char* element;
        int type;          // the mark's kind, or -1 for letters
        const char* text;  // the letters
    } cases[] = {
        {"<sfp/>", -1, "sfp"},
        {"<sfpp/>", -1, "sfpp"},
        {"<pf/>", -1, "pf"},
        {"<sffz/>", -1, "sffz"},
        {"<other-dynamics>sfzp</other-dynamics>", -1, "sfzp"},
        // The music font's letters f, m, f.
        {"<other-dynamics>\xee\x94\xa2\xee\x94\xa1\xee\x94\xa2</other-dynamics>", -1, "fmf"},
        {"<sfz/>", MVDynamicsSFZ, nullptr},
        {"<fp/>", MVDynamicsFP, nullptr},
        {"<rfz/>", MVDynamicsRF, nullptr},
        {"<fz/>", MVDynamicsFZ, nullptr},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported =
            Import({Quarter("C") + Direction(std::string("<dynamics>") + c.element + "</dynamics>", "below") +
                    Quarter("D") + Quarter("E") + Quarter("F")});
        ASSERT_EQ(imported.result, LProcessResultDone) << c.element;
        const MVScore& s = *imported.score;
        const std::vector<const MVDynamics*> marks = Dynamics(Cell(s, 0));
        const std::vector<const MVCellText*> texts = Texts(Cell(s, 0));
        // Relies on the mark kinds being non-negative numbers. Such a row has no letters and must
        // leave the loop body here, because the checks that follow expect exactly one text.
        if (c.type >= 0) {
            ASSERT_EQ(marks.size(), 1u) << c.element;
            EXPECT_EQ(marks[0]->type, c.type) << c.element;
            EXPECT_TRUE(texts.empty()) << c.element;
            continue;
        }
        EXPECT_TRUE(marks.empty()) << c.element;
        ASSERT_EQ(texts.size(), 1u) << c.element << " is lost";
        EXPECT_STREQ(texts[0]->text.GetString(), c.text);
        // The style is compared as a whole, so a further style bit would fail as much as a missing
        // one.
        EXPECT_EQ(texts[0]->font.style, LFontAttributes::kBold | LFontAttributes::kItalic) << c.element;
        EXPECT_EQ(texts[0]->binding.note, NoteAt(s, 0, 1)) << c.element;
        EXPECT_FLOAT_EQ(texts[0]->binding.xOffset, -0.325f) << c.element << ": before its note, as a dynamic";
        EXPECT_GT(texts[0]->binding.y, 1.0f) << c.element << ": below, as the file places it";
    }
}

// The rest carries a fermata and a staccato in the same notations element, so keeping one and
// dropping the other shows that the kinds are judged singly. The F at index 3 has a fermata
// without a type attribute, and the C at index 0 has none and serves as the counter-check.
TEST_F(MVMusicXMLDirectionsTest, RestsKeepTheirFermatas)
{
    const mvtest::MusicXMLImport imported =
        Import({Quarter("C") + "<note><rest/><duration>1</duration><type>quarter</type><notations>"
                "<fermata type=\"upright\"/><articulations><staccato/></articulations></notations></note>" +
                Quarter("E") + Quarter("F", 5, "<notations><fermata/></notations>")});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    const MVNote* rest = NoteAt(s, 0, 1);
    // Makes sure index 1 really is the rest before its marks are read; a rest left out by the
    // import would move the E to this place.
    ASSERT_TRUE(rest && rest->IsRest());
    EXPECT_NE(rest->GetArticulationMark(MVAccentFermata), nullptr);
    EXPECT_EQ(rest->GetArticulationMark(MVAccentStaccato), nullptr) << "a staccato belongs to a note";
    EXPECT_NE(NoteAt(s, 0, 3)->GetArticulationMark(MVAccentFermata), nullptr);
    EXPECT_EQ(NoteAt(s, 0, 0)->GetArticulationMark(MVAccentFermata), nullptr);
}

// A dynamic or a text belongs to the stave the file gives it, also where no
// note of that stave follows it in the part.
TEST_F(MVMusicXMLDirectionsTest, DirectionsStayOnTheirStave)
{
    const std::string piano =
        "<attributes><divisions>1</divisions><staves>2</staves><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>"
        "</attributes>";
    // The backup of 4 that follows the first of the piano's whole notes takes the time back to the
    // start of the bar, so both hands begin together although the file writes them one after the
    // other.
    const std::string whole = "<duration>4</duration><type>whole</type>";
    const std::string document = MusicXMLDocument(
        MusicXMLPart({kAttributes + MusicXMLNote("C", 5, "whole", 4) +
                      Direction("<dynamics><f/></dynamics>", "below") +
                      Direction("<words>tutti</words>", "below")}) +
            MusicXMLPart({piano + Direction("<dynamics><p/></dynamics>", "below", "<staff>2</staff>") +
                              "<note><pitch><step>E</step><octave>4</octave></pitch>" + whole +
                              "<staff>1</staff></note><backup><duration>4</duration></backup>"
                              "<note><pitch><step>C</step><octave>3</octave></pitch>" +
                              whole + "<staff>2</staff></note>"},
                         "P2"),
        "<score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>Piano</part-name></score-part>");
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(document);
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    // One stave for the flute and two for the piano. The indices used below depend on this count:
    // 0 is the flute, 1 the piano's upper stave and 2 its lower one.
    ASSERT_EQ(s.staveCount, 3u);
    const std::vector<const MVDynamics*> flute = Dynamics(Cell(s, 0, 0));
    ASSERT_EQ(flute.size(), 1u) << "the f after the flute's last note stays on the flute";
    EXPECT_EQ(flute[0]->type, MVDynamicsF);
    // The f comes after the only note of its part, so there is no later note to bind to. It falls
    // back to the whole note before it instead of waiting for the first note of the next part.
    EXPECT_EQ(flute[0]->binding.note, NoteAt(s, 0, 0, 0));
    EXPECT_NE(TextOf(Cell(s, 0, 0), "tutti"), nullptr);
    EXPECT_TRUE(Dynamics(Cell(s, 0, 1)).empty()) << "nothing of the flute reaches the piano";
    EXPECT_EQ(TextOf(Cell(s, 0, 1), "tutti"), nullptr);
    // The p is written first, then the E of stave 1, then the C of stave 2. Binding to the next
    // note in file order would put it on the E; its staff element has to hold it back until the C.
    const std::vector<const MVDynamics*> left = Dynamics(Cell(s, 0, 2));
    ASSERT_EQ(left.size(), 1u) << "the p of the second stave waits for its note";
    EXPECT_EQ(left[0]->type, MVDynamicsP);
    EXPECT_EQ(left[0]->binding.note, NoteAt(s, 0, 0, 2));
}

// Tempo words (words with a tempo beside them) and rehearsal marks stand
// over the system's top stave, once, whichever part the file writes them in.
TEST_F(MVMusicXMLDirectionsTest, TempoWordsAndRehearsalMarksHeadTheSystem)
{
    // The sound element beside the words is what makes them tempo words. The dolce in the same
    // part has none and is expected to stay on the piano's stave.
    const std::string tempo = Direction("<words>Langsam</words>", "above", "<sound tempo=\"60\"/>");
    const std::string metronome = "<direction placement=\"above\"><direction-type><words>Presto</words>"
                                  "</direction-type><direction-type><metronome><beat-unit>quarter</beat-unit>"
                                  "<per-minute>160</per-minute></metronome></direction-type></direction>";
    const std::string document = MusicXMLDocument(
        MusicXMLPart({kAttributes + Direction("<rehearsal>A</rehearsal>") + Quarter("C") + Quarter("D") +
                          Quarter("E") + Quarter("F"),
                      Quarter("C") + Quarter("D") + Quarter("E") + Quarter("F")}) +
            MusicXMLPart({kAttributes + Direction("<rehearsal>A</rehearsal>") + tempo +
                              Direction("<words>dolce</words>") + Quarter("C", 4) + Quarter("D", 4) +
                              Quarter("E", 4) + Quarter("F", 4),
                          Quarter("C", 4) + Quarter("D", 4) + metronome + Quarter("E", 4) + Quarter("F", 4)},
                         "P2"),
        "<score-part id=\"P1\"><part-name>Voice</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>Piano</part-name></score-part>");
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(document);
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_EQ(s.staveCount, 2u);
    // The words are written in the second part but looked for in cell 0, the top stave. They also
    // have to be bound to the voice's own first note, not to the piano's note they stood before.
    const MVCellText* langsam = TextOf(Cell(s, 0, 0), "Langsam");
    ASSERT_NE(langsam, nullptr) << "over the top stave";
    EXPECT_EQ(langsam->binding.note, NoteAt(s, 0, 0, 0));
    EXPECT_LT(langsam->binding.y, 0.0f);
    EXPECT_EQ(TextOf(Cell(s, 0, 1), "Langsam"), nullptr);
    const MVCellText* presto = TextOf(Cell(s, 1, 0), "Presto");
    ASSERT_NE(presto, nullptr);
    // The direction follows two quarters in the piano's second bar, so its time is the third beat.
    // The voice's note at that time has index 2.
    EXPECT_EQ(presto->binding.note, NoteAt(s, 1, 2, 0)) << "on the top stave's note of its time";
    int rehearsals = 0;
    // Each match adds 1, as strcmp gives 0 for equal strings. Both parts write an A before their
    // first note, so a mark taken over from each would give 2.
    for (const MVCellText* t : Texts(Cell(s, 0, 0)))
        rehearsals += !std::strcmp(t->text.GetString(), "A");
    EXPECT_EQ(rehearsals, 1) << "a rehearsal mark both parts write is set once";
    EXPECT_EQ(TextOf(Cell(s, 0, 1), "A"), nullptr);
    EXPECT_NE(TextOf(Cell(s, 0, 1), "dolce"), nullptr) << "other words stay on their stave";
}

// "cresc. - - -": the dashes run on from the end of their words to the note
// before their stop, over the bar line.
TEST_F(MVMusicXMLDirectionsTest, DashesRunFromTheirWordsToTheirStop)
{
    // Written out in full because Direction makes a single direction-type, while the words and the
    // dashes here need one each within the same direction.
    const std::string start = "<direction placement=\"below\"><direction-type><words>cresc.</words></direction-type>"
                              "<direction-type><dashes type=\"start\" number=\"1\"/></direction-type></direction>";
    const std::string stop = Direction("<dashes type=\"stop\" number=\"1\"/>", "below");
    // The first dashes start before the D of bar 1 and stop before the E of bar 2. Those of bar 3
    // have neither words nor a stop and must still end with the part, which makes the second line.
    const mvtest::MusicXMLImport imported =
        Import({Quarter("C") + start + Quarter("D") + Quarter("E") + Quarter("F"),
                Quarter("C") + Quarter("D") + stop + Quarter("E") + Quarter("F"),
                Direction("<dashes type=\"start\"/>") + Quarter("C") + Quarter("D") + Quarter("E") + Quarter("F")});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_EQ(s.guitarLines.GetCount(), 2u) << "one stopped, one ended with its part";
    const MVGuitarLine* line = nullptr;
    // Finds the line by the cell it starts in, so the order of the score's list doesn't matter.
    // The other line starts in the third bar and can't be taken for it.
    for (const MVGuitarLine* l : s.guitarLines)
        if (l->GetStart()->cell == &Cell(s, 0))
            line = l;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->type, MVGuitarLineDashes);
    EXPECT_EQ(line->GetEnd()->cell, &Cell(s, 1));
    const MVCellText* cresc = TextOf(Cell(s, 0), "cresc.");
    ASSERT_NE(cresc, nullptr);
    EXPECT_EQ(cresc->binding.note, NoteAt(s, 0, 1));
    // The measured width is in millimetres and the bar position in stave heights, so the width is
    // divided by the stave height before the two are added. The line may start at most half a
    // stave height after this point.
    const float wordEnd = cresc->GetBarPosition() +
                          MVMeasureStringFloat(cresc->text, cresc->font, false, false).width / s.staveHeight;
    EXPECT_GT(line->GetStart()->binding.x, wordEnd) << "after the word, not through it";
    EXPECT_LT(line->GetStart()->binding.x, wordEnd + 0.5f);
    EXPECT_GT(line->GetStart()->binding.y, cresc->binding.y) << "at the word's height";
    // Together with the check above it, this keeps the line between the y of the text and one font
    // size plus a quarter of a stave height further down.
    EXPECT_LT(line->GetStart()->binding.y, cresc->binding.y + cresc->font.size / s.staveHeight + 0.25f);
    // The stop stands between the D at index 1 and the E at index 2 of the second bar, so the end
    // has to lie between the positions of these two notes.
    EXPECT_GT(line->GetEnd()->binding.x, NoteAt(s, 1, 1)->GetBarPosition()) << "past the last note before the stop";
    EXPECT_LT(line->GetEnd()->binding.x, NoteAt(s, 1, 2)->GetBarPosition()) << "short of the note after it";
}

// The stop is written after the C and before the D, so the wedge reaches to just before the D at
// index 3. The table after it covers the starts and stops that don't pair up.
TEST_F(MVMusicXMLDirectionsTest, WedgeRunsFromItsStartToItsStop)
{
    const std::string start = Direction("<wedge type=\"crescendo\"/>", "below");
    const std::string stop = Direction("<wedge type=\"stop\"/>");
    const mvtest::MusicXMLImport imported =
        Import({start + Quarter("A", 4) + Quarter("B", 4) + Quarter("C") + stop + Quarter("D")});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_EQ(s.hairpins.GetCount(), 1u);
    const MVHairpin& hairpin = *s.hairpins[0];
    EXPECT_EQ(hairpin.type, MVHairpinOpening);
    const MVHairpinPoint* a = hairpin.points[0];
    // A hairpin keeps its points in a list, with the end as the last of them. Going by the count
    // instead of index 1 stays right if a hairpin has points in between.
    const MVHairpinPoint* b = hairpin.points[hairpin.points.GetCount() - 1];
    EXPECT_EQ(a->cell, &Cell(s, 0));
    EXPECT_EQ(b->cell, &Cell(s, 0));
    // From just before A to just before D, the note after C.
    EXPECT_NEAR(a->binding.x, NoteAt(s, 0, 0)->position - 0.325f, 1e-4);
    EXPECT_NEAR(b->binding.x, NoteAt(s, 0, 3)->position - 0.325f, 1e-4);
    // A crescendo starts closed and opens to its full 0.175 at the end.
    EXPECT_FLOAT_EQ(a->opening, 0.0f);
    EXPECT_FLOAT_EQ(b->opening, 0.175f);
    EXPECT_GT(a->binding.y, 1.0f);

    // A row gives the hairpins that remain. A start with number 0 is refused, so nothing is left.
    // A stop with number 2 doesn't close the wedge that has no number, but the wedge itself is
    // kept, so the count is still 1.
    const struct {
        const char* what;
        std::string measure;
        size_t hairpins;
    } cases[] = {
        {"number 0", Direction("<wedge type=\"crescendo\" number=\"0\"/>") + Quarter("C") +
                         Direction("<wedge type=\"stop\" number=\"0\"/>") + Quarter("D"),
         0},
        {"stop of another number", start + Quarter("C") + Direction("<wedge type=\"stop\" number=\"2\"/>") + Quarter("D"),
         1},
        {"stop without start", Quarter("C") + stop + Quarter("D"), 0},
        {"diminuendo", Direction("<wedge type=\"diminuendo\"/>") + Quarter("C") + stop + Quarter("D"), 1},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport other = Import({c.measure});
        ASSERT_EQ(other.result, LProcessResultDone) << c.what;
        EXPECT_EQ(other.score->hairpins.GetCount(), c.hairpins) << c.what;
    }
}

// The second part has a stop for each mark the first part leaves open. If open marks were carried
// over from part to part, these stops would close them in the first bar of the second part instead
// of in bar 2 of the first.
TEST_F(MVMusicXMLDirectionsTest, UnstoppedMarksEndWithTheirPart)
{
    // A wedge, an octave shift and a pedal left open in the first part end
    // in its last bar; the stops in the second part find nothing to close.
    const std::string part1 = MusicXMLPart(
        {kAttributes + Direction("<wedge type=\"crescendo\"/>") + Direction("<octave-shift type=\"down\" size=\"8\"/>") +
             Direction("<pedal type=\"start\" line=\"yes\"/>", "below") + Quarter("C") + Quarter("D") + Quarter("E") +
             Quarter("F"),
         Quarter("G") + Quarter("A") + Quarter("B") + Quarter("C")},
        "P1");
    const std::string part2 =
        MusicXMLPart({kAttributes + Quarter("C", 4) + Direction("<wedge type=\"stop\"/>") +
                          Direction("<octave-shift type=\"stop\" size=\"8\"/>") +
                          Direction("<pedal type=\"stop\" line=\"yes\"/>") + Quarter("D", 4) + Quarter("E", 4) +
                          Quarter("F", 4),
                      Quarter("C", 4) + Quarter("D", 4) + Quarter("E", 4) + Quarter("F", 4)},
                     "P2");
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
        MusicXMLDocument(part1 + part2, "<score-part id=\"P1\"/><score-part id=\"P2\"/>"));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    // One mark of each kind shows both things at once: the open marks are not thrown away, and the
    // stray stops of the second part add none.
    ASSERT_EQ(s.hairpins.GetCount(), 1u);
    ASSERT_EQ(s.octaveMarks.GetCount(), 1u);
    ASSERT_EQ(s.pedalLines.GetCount(), 1u);
    EXPECT_EQ(s.hairpins[0]->GetStart()->cell, &Cell(s, 0, 0));
    EXPECT_EQ(s.hairpins[0]->GetEnd()->cell, &Cell(s, 1, 0));
    EXPECT_EQ(s.octaveMarks[0]->GetEnd()->cell, &Cell(s, 1, 0));
    EXPECT_EQ(s.pedalLines[0]->GetEnd()->cell, &Cell(s, 1, 0));
    // The shift reaches no note of the second part: C4 stays C4.
    EXPECT_EQ(NoteAt(s, 0, 0, 1)->pitches[0]->step, NoteAt(s, 1, 0, 1)->pitches[0]->step);
    // MIDI numbering: a C is 12 times its octave plus 12, so C4 gives 60. The 0 says that no
    // octave transposition is added to the written pitch.
    EXPECT_EQ(MVComputePitchSemitone(NoteAt(s, 0, 0, 1)->pitches[0], 0), 60u);
}

// Each row has two shifted notes, a stop and two plain notes in octave 5. Three things are checked
// together: where the notes are drawn, which mark is set and on which side, and that drawn pitch
// and mark together give back the file's sound.
TEST_F(MVMusicXMLDirectionsTest, OctaveShiftsKeepTheDrawnPitchUnderTheRightMark)
{
    // The file gives sounding pitches: an 8va passage is a shift "down"
    // (drawn an octave below what sounds).
    const struct {
        const char* what;
        const char* shift;
        int octave;
        int drawnOctave;
        int marks;
        MVOctaveMarkType type;
        // 33a-Spanners: without a placement, 8vb and 15mb go below.
        const char* placement;
        bool below;
    } cases[] = {
        {"8va", "type=\"down\" size=\"8\"", 6, 5, 1, MVOctaveMark8va, nullptr, false},
        {"8vb", "type=\"up\" size=\"8\"", 5, 6, 1, MVOctaveMark8vb, nullptr, true},
        {"15ma", "type=\"down\" size=\"15\"", 7, 5, 1, MVOctaveMark15ma, nullptr, false},
        {"15mb", "type=\"up\" size=\"15\"", 3, 5, 1, MVOctaveMark15mb, nullptr, true},
        {"15mb placed above", "type=\"up\" size=\"15\"", 3, 5, 1, MVOctaveMark15mb, "above", false},
        {"8va placed below", "type=\"down\" size=\"8\"", 6, 5, 1, MVOctaveMark8va, "below", true},
        // Without a size the shift is an octave.
        {"8va without a size", "type=\"down\"", 6, 5, 1, MVOctaveMark8va, nullptr, false},
        {"size 16", "type=\"up\" size=\"16\"", 5, 5, 0, MVOctaveMark8va, nullptr, false},
        {"number 0", "type=\"up\" size=\"8\" number=\"0\"", 5, 5, 0, MVOctaveMark8va, nullptr, false},
    };
    // The stop has size 8 in the 15ma and 15mb rows too, so an open shift has to end at it
    // whatever size the stop names.
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported =
            Import({Direction(std::string("<octave-shift ") + c.shift + "/>", c.placement) + Quarter("C", c.octave) +
                    Quarter("D", c.octave) + Direction("<octave-shift type=\"stop\" size=\"8\"/>") +
                    Quarter("C", 5) + Quarter("D", 5)});
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVScore& s = *imported.score;
        const MVPitch* shifted = NoteAt(s, 0, 0)->pitches[0];
        const MVPitch* after = NoteAt(s, 0, 2)->pitches[0];
        // Steps count seven to the octave, with C at 7 times the octave plus 7. In the 8va row the
        // file's C6 would be step 49; drawn an octave lower as C5 it is 42.
        EXPECT_EQ(static_cast<int>(shifted->step), 7 * c.drawnOctave + 7) << c.what;
        EXPECT_EQ(after->step, 7u * 5 + 7) << c.what << ": the stop ends the shift";
        ASSERT_EQ(static_cast<int>(s.octaveMarks.GetCount()), c.marks) << c.what;
        // The refused shifts, size 16 and number 0, leave their notes where they are and set no
        // mark. The type and side in these rows are only fillers and are not read.
        if (!c.marks)
            continue;
        EXPECT_EQ(s.octaveMarks[0]->type, c.type) << c.what;
        // Half a stave height is the middle of the stave, so anything further down counts as
        // below.
        EXPECT_EQ(s.octaveMarks[0]->GetStart()->binding.y > 0.5f, c.below) << c.what;
        // What sounds is the file's pitch.
        EXPECT_EQ(MVComputePitchSemitone(shifted, s.GetTransposingOctaves(&Cell(s, 0), NoteAt(s, 0, 0)->position)),
                  static_cast<uint32_t>(12 * c.octave + 12))
            << c.what;
        // The note at index 3 comes after the stop, so the mark must not reach as far as its
        // position.
        EXPECT_EQ(s.GetTransposingOctaves(&Cell(s, 0), NoteAt(s, 0, 3)->position), 0) << c.what;
    }
}

// Both staves get the same C6 on the first beat, and only the second stave has the shift. The
// shifted note is also written first, so the shift is still open when the note of the upper stave
// is read.
TEST_F(MVMusicXMLDirectionsTest, OctaveShiftStaysOnItsStave)
{
    const std::string attributes =
        "<attributes><divisions>1</divisions><staves>2</staves><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>G</sign><line>2</line></clef>"
        "</attributes>";
    const std::string staff2 = "<staff>2</staff>";
    const std::string measure = attributes + Direction("<octave-shift type=\"down\" size=\"8\"/>", nullptr, staff2) +
                                Quarter("C", 6, staff2) + "<backup><duration>1</duration></backup>" +
                                Quarter("C", 6, "<staff>1</staff>");
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    ASSERT_EQ(s.staveCount, 2u);
    // The upper C6 keeps step 49, while the lower one is drawn as C5, step 42.
    EXPECT_EQ(NoteAt(s, 0, 0, 0)->pitches[0]->step, 7u * 6 + 7);
    EXPECT_EQ(NoteAt(s, 0, 0, 1)->pitches[0]->step, 7u * 5 + 7);
    ASSERT_EQ(s.octaveMarks.GetCount(), 1u);
    EXPECT_EQ(s.octaveMarks[0]->GetStart()->cell, &Cell(s, 0, 1));
}

// An octave shift the file gives the lower stave, over a voice of that
// stave that crosses to the stave above (a run of the left hand taken up):
// its notes are drawn an octave down under a line over the upper stave.
// A voice of the upper stave next to the shift leaves it on its own stave.
TEST_F(MVMusicXMLDirectionsTest, OctaveShiftFollowsItsVoiceAcrossStaves)
{
    const std::string attributes =
        "<attributes><divisions>1</divisions><staves>2</staves><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line>"
        "</clef></attributes>";
    // Gives the voice before the staff, the order MusicXML asks for within a note. Voice and staff
    // are set apart here because the test needs a voice that leaves its usual stave.
    auto on = [](int voice, int staff) {
        return "<voice>" + std::to_string(voice) + "</voice><staff>" + std::to_string(staff) + "</staff>";
    };
    const std::string staff2 = "<staff>2</staff>";
    // The two runs differ only in the voice of the C7 and D7, which stand on the upper stave both
    // times. Voice 5 began on the lower stave, where the shift is, so the shift goes with it;
    // voice 1 belongs to the upper stave and is left alone.
    for (const int crossing : {5, 1}) {
        SCOPED_TRACE(crossing == 5 ? "the lower stave's voice" : "the upper stave's voice");
        const std::string measure =
            attributes + Quarter("C", 6, on(1, 1)) + "<backup><duration>1</duration></backup>" +
            Quarter("C", 3, on(5, 2)) + Direction("<octave-shift type=\"down\" size=\"8\"/>", "above", staff2) +
            Quarter("C", 7, on(crossing, 1)) + Quarter("D", 7, on(crossing, 1)) +
            Direction("<octave-shift type=\"stop\" size=\"8\"/>", nullptr, staff2) +
            Quarter("E", 3, on(5, 2));
        const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({measure})));
        ASSERT_EQ(imported.result, LProcessResultDone);
        const MVScore& s = *imported.score;
        ASSERT_EQ(s.staveCount, 2u);
        // The steps drawn on the upper stave, in every voice.
        std::multiset<uint32_t> steps;
        // Goes through all voices of the cell because the crossing notes need not be in the first
        // one, which is the only one NoteAt looks at.
        for (const MVVoice& voice : Cell(s, 0, 0).voices)
            for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                if (!n->IsRest() && !n->pitches.IsEmpty())
                    steps.insert(n->pitches[0]->step);
        ASSERT_EQ(s.octaveMarks.GetCount(), 1u);
        if (crossing == 5) {
            // C7 and D7 drawn as C6 and D6 under a line over the upper stave.
            EXPECT_EQ(steps, (std::multiset<uint32_t>{7 * 6 + 7, 7 * 6 + 7, 7 * 6 + 8}));
            EXPECT_EQ(s.octaveMarks[0]->GetStart()->cell, &Cell(s, 0, 0));
            EXPECT_EQ(s.octaveMarks[0]->GetEnd()->cell, &Cell(s, 0, 0));
            EXPECT_LT(s.octaveMarks[0]->GetStart()->binding.y, 0.0f) << "over the upper stave";
        } else {
            // Nothing is lowered here: C6 is 49, C7 is 56 and D7 is 57. The mark stays in the
            // lower stave's cell, where the file put it.
            EXPECT_EQ(steps, (std::multiset<uint32_t>{7 * 6 + 7, 7 * 7 + 7, 7 * 7 + 8}));
            EXPECT_EQ(s.octaveMarks[0]->GetStart()->cell, &Cell(s, 0, 1));
        }
    }
}

// A direction's words that begin with a combining mark (an arc set over
// nothing) keep the mark on a no-break space: no dotted circle is drawn.
TEST_F(MVMusicXMLDirectionsTest, CombiningMarkAloneSitsOnASpace)
{
    const mvtest::MusicXMLImport imported =
        Import({Direction("<words>\xcd\xa1</words>", "above") + Quarter("C") + Quarter("D") + Quarter("E") +
                Quarter("F")});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const std::vector<const MVCellText*> texts = Texts(Cell(*imported.score, 0));
    ASSERT_EQ(texts.size(), 1u);
    // The no-break space is the two bytes C2 A0 in UTF-8. They come first and the mark's own two
    // bytes follow unchanged, because a combining mark belongs to the character before it.
    EXPECT_STREQ(texts[0]->text.GetString(), "\xc2\xa0\xcd\xa1");
}

// 31a-Directions: pedal marks without a line attribute show their signs.
TEST_F(MVMusicXMLDirectionsTest, PedalsWithOrWithoutTheirLine)
{
    // The line attribute chooses the kind: yes draws the line, no or a missing attribute shows the
    // signs. An unknown value gives no pedal at all, and the type in that row is not compared.
    const struct {
        const char* what;
        const char* line;
        size_t pedals;
        MVPedalLineType type;
    } cases[] = {
        {"line", " line=\"yes\"", 1, MVPedalLineWithLine},
        {"sign only", " line=\"no\"", 1, MVPedalLineNoLine},
        {"no line attribute", "", 1, MVPedalLineNoLine},
        {"unknown line value", " line=\"maybe\"", 0, MVPedalLineWithLine},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported =
            Import({Direction(std::string("<pedal type=\"start\"") + c.line + "/>", "below") + Quarter("C") +
                    Quarter("D") + Direction(std::string("<pedal type=\"stop\"") + c.line + "/>", "below") +
                    Quarter("E") + Quarter("F")});
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVScore& s = *imported.score;
        ASSERT_EQ(s.pedalLines.GetCount(), c.pedals) << c.what;
        if (c.pedals) {
            EXPECT_EQ(s.pedalLines[0]->type, c.type) << c.what;
        }
    }
    // A change ends one pedal and starts the next at the same note.
    const mvtest::MusicXMLImport changed =
        Import({Direction("<pedal type=\"start\"/>", "below") + Quarter("C") + Quarter("D") +
                Direction("<pedal type=\"change\"/>", "below") + Quarter("E") + Quarter("F") +
                Direction("<pedal type=\"stop\"/>", "below")});
    ASSERT_EQ(changed.result, LProcessResultDone);
    // The first pedal runs from the start to the change, the second from the change to the stop.
    // The stop comes after the last note of the bar and still has to close the second one.
    ASSERT_EQ(changed.score->pedalLines.GetCount(), 2u);
    // Without a placement the pedal goes under the stave.
    const mvtest::MusicXMLImport unplaced =
        Import({Direction("<pedal type=\"start\"/>") + Quarter("C") + Quarter("D") +
                Direction("<pedal type=\"stop\"/>") + Quarter("E") + Quarter("F")});
    ASSERT_EQ(unplaced.score->pedalLines.GetCount(), 1u);
    EXPECT_GE(unplaced.score->pedalLines[0]->GetStart()->binding.y, 1.0f);
}

// 31c-MetronomeMarks: metronome marks are shown, with their dots; an
// equation of two beat units or a unit the mark cannot draw sets nothing.
TEST_F(MVMusicXMLDirectionsTest, MetronomeSetsTheBarTempo)
{
    // The beat is counted with a quarter as 64, and each dot adds half of what was added before
    // it. A dotted quarter is 64 + 32 = 96, a double-dotted half 128 + 64 + 32 = 224. Rows that
    // set nothing expect the bar's defaults, 120 and 64, and no visible mark.
    const struct {
        const char* what;
        const char* metronome;
        uint32_t tempo, beat;
        bool shown;
    } cases[] = {
        {"half = 60", "<beat-unit>half</beat-unit><per-minute>60</per-minute>", 60, 128, true},
        {"per-minute 0", "<beat-unit>half</beat-unit><per-minute>0</per-minute>", 120, 64, false},
        {"per-minute too high", "<beat-unit>quarter</beat-unit><per-minute>281</per-minute>", 120, 64, false},
        {"default beat", "<per-minute>90</per-minute>", 90, 64, true},
        {"dotted quarter", "<beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>100</per-minute>", 100, 96,
         true},
        {"double-dotted half", "<beat-unit>half</beat-unit><beat-unit-dot/><beat-unit-dot/><per-minute>40</per-minute>",
         40, 224, true},
        {"equation", "<beat-unit>quarter</beat-unit><beat-unit-dot/><beat-unit>half</beat-unit><beat-unit-dot/>", 120,
         64, false},
        {"long", "<beat-unit>long</beat-unit><per-minute>100</per-minute>", 120, 64, false},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported =
            Import({Direction(std::string("<metronome>") + c.metronome + "</metronome>") + Quarter("C") +
                    Quarter("D") + Quarter("E") + Quarter("F")});
        // A metronome mark that can't be used must not fail the import; it is left out and the
        // rest of the bar is read.
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        EXPECT_EQ(imported.score->bars[0]->tempo, c.tempo) << c.what;
        EXPECT_EQ(imported.score->bars[0]->tempoBeatUnit, c.beat) << c.what;
        EXPECT_EQ(imported.score->bars[0]->bShowTempoMark, c.shown) << c.what;
    }
    // Words and a metronome mark in one direction, each in its own
    // direction-type: both are read.
    const mvtest::MusicXMLImport both =
        Import({"<direction><direction-type><words>Adagio</words></direction-type><direction-type><metronome>"
                "<beat-unit>quarter</beat-unit><per-minute>66</per-minute></metronome></direction-type></direction>" +
                Quarter("C") + Quarter("D") + Quarter("E") + Quarter("F")});
    ASSERT_EQ(both.result, LProcessResultDone);
    EXPECT_EQ(both.score->bars[0]->tempo, 66u);
    EXPECT_NE(Cell(*both.score, 0).cellTexts.GetHead(), nullptr);
}

// 31a-Directions: a segno and a coda in one bar; the bar shows one sign,
// the segno. A coda that starts a bar marks the end of the bar before it,
// where the walk goes on to the coda; a segno stands at its bar's start.
TEST_F(MVMusicXMLDirectionsTest, CodaAndSegnoMarkTheBar)
{
    // The coda opens the third bar, so its sign is expected at the end of the second and the third
    // has none. The last bar has a segno at its start and a coda after the first quarter, and
    // there the segno wins.
    const mvtest::MusicXMLImport imported =
        Import({Direction("<segno/>") + MusicXMLNote("C", 5, "whole", 4), MusicXMLNote("C", 5, "whole", 4),
                Direction("<coda/>") + MusicXMLNote("C", 5, "whole", 4),
                Direction("<segno/>") + Quarter("C") + Direction("<coda/>") + Quarter("D") + Quarter("E") +
                    Quarter("F")});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    EXPECT_EQ(s.bars[0]->repeatMark, MVBarRepeatSegno);
    EXPECT_EQ(s.bars[0]->repeatMarkX, 0.0f);
    EXPECT_EQ(s.bars[1]->repeatMark, MVBarRepeatCoda);
    const MVBar& b = *s.bars[1];
    // The widths of everything in the bar add up to its right end, and the sign is set 0.4 before
    // it. The segno of the first bar has x 0 instead, as it belongs to the start.
    EXPECT_FLOAT_EQ(b.repeatMarkX,
                    b.clefWidth + b.keyWidth + b.timeWidth + b.bodyWidth + b.extraWidth + b.repeatMargin - 0.4f);
    EXPECT_EQ(s.bars[2]->repeatMark, MVBarRepeatNone);
    EXPECT_EQ(s.bars[3]->repeatMark, MVBarRepeatSegno);
}

// Jumps as "sound" elements, words or both become the bars' marks: D.S.
// and D.C. from the words' "al Fine" / "al Coda", else from the score's
// Fine or To Coda; a coda that starts a bar marks the bar before it (the
// walk goes on after the Coda bar); a bar keeps one mark, the jump first.
// Words that became the mark are not drawn again as text.
TEST_F(MVMusicXMLDirectionsTest, JumpSoundsAndWordsBecomeBarMarks)
{
    const std::string whole = MusicXMLNote("C", 5, "whole", 4);
    // A direction of words, or of a sign given as an element, and a sound.
    auto jump = [](const char* words, const char* sound, const char* sign = nullptr) {
        // With no words the sign has to be given, since a std::string can't be made from a null
        // pointer. A null sound leaves the sound element out, which gives the cases where words or
        // signs stand alone.
        const std::string type = words ? std::string("<words>") + words + "</words>" : std::string(sign);
        return "<direction><direction-type>" + type + "</direction-type>" +
               (sound ? std::string("<sound ") + sound + "/>" : "") + "</direction>";
    };
    // The three lists run side by side with one entry per bar, so a new case needs the same length
    // in all of them.
    struct Case {
        const char* name;
        std::vector<std::string> measures;
        std::vector<MVBarLineRepeat> marks;
        std::vector<bool> texts;  // a text shown in the bar
    };
    const MVBarLineRepeat n = MVBarRepeatNone;
    // Where a coda opens a bar, look at the bar before it. With signs, the coda of bar 6 marks bar
    // 5. In "words alone" the coda of bar 4 would mark bar 3, but the D.S. already holds that bar,
    // so the word stays as a text, hence the one true entry. The D.S. there becomes al Coda
    // because the score has a To Coda.
    const std::vector<Case> cases = {
        {"D.C. al Fine, words and sounds",
         {whole, whole + jump("Fine", "fine=\"yes\""), whole + jump("D.C. al Fine", "dacapo=\"yes\"")},
         {n, MVBarRepeatFine, MVBarRepeatDaCapoAlFine},
         {false, false, false}},
        {"sounds alone: the Fine makes the return al Fine",
         {whole, whole + "<sound fine=\"yes\"/>", whole + "<sound dacapo=\"yes\"/>"},
         {n, MVBarRepeatFine, MVBarRepeatDaCapoAlFine},
         {false, false, false}},
        {"D.S. al Coda with signs",
         {whole, jump(nullptr, "segno=\"s\"", "<segno/>") + whole,
          whole + jump("To Coda", "tocoda=\"c\""), whole + jump("D.S. al Coda", "dalsegno=\"s\""),
          whole, jump(nullptr, "coda=\"c\"", "<coda/>") + whole},
         {n, MVBarRepeatSegno, MVBarRepeatToCoda, MVBarRepeatDalSegnoAlCoda, MVBarRepeatCoda, n},
         {false, false, false, false, false, false}},
        {"words alone",
         {jump("Segno", nullptr) + whole, whole + jump("To Coda", nullptr), whole + jump("D.S.", nullptr),
          jump("Coda", nullptr) + whole},
         {MVBarRepeatSegno, MVBarRepeatToCoda, MVBarRepeatDalSegnoAlCoda, n},
         {false, false, false, true}},
        {"a plain D.C. with neither Fine nor coda; a measure's own sound",
         {whole, whole + "<sound dacapo=\"yes\"/>", whole + jump("Da Capo", nullptr)},
         {n, MVBarRepeatDaCapo, MVBarRepeatDaCapo},
         {false, false, false}},
        {"not jumps", {jump("Dance", nullptr) + whole, whole + "<sound dacapo=\"no\"/>", jump("D.C. ad lib.", nullptr) + whole},
         {n, n, n},
         {true, false, true}},
        {"a coda sign later in the bar marks its own bar",
         {whole, MusicXMLNote("C", 5, "half", 2) + jump(nullptr, "coda=\"c\"", "<coda/>") + MusicXMLNote("C", 5, "half", 2)},
         {n, MVBarRepeatCoda},
         {false, false}},
        {"one mark a bar: the D.S. keeps its bar, the coda after it is lost",
         {jump(nullptr, "segno=\"s\"", "<segno/>") + whole, whole + jump("D.S. al Coda", "dalsegno=\"s\""),
          jump(nullptr, "coda=\"c\"", "<coda/>") + whole},
         {MVBarRepeatSegno, MVBarRepeatDalSegnoAlCoda, n},
         {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mvtest::MusicXMLImport imported = Import(c.measures);
        ASSERT_EQ(imported.result, LProcessResultDone) << imported.errorText;
        // Has to be fatal: the loop indexes the bars and the texts by the number of marks.
        ASSERT_EQ(imported.score->barCount, c.marks.size());
        for (uint32_t b = 0; b < c.marks.size(); ++b) {
            EXPECT_EQ(imported.score->bars[b]->repeatMark, c.marks[b]) << "bar " << b + 1;
            // Tells only whether the bar has a text at all, which is enough because the notes here
            // bring none of their own.
            EXPECT_EQ(Cell(*imported.score, b).cellTexts.GetHead() != nullptr, c.texts[b]) << "bar " << b + 1;
        }
    }
}

// 31a-Directions: rehearsal marks come in as bold texts over their note.
TEST_F(MVMusicXMLDirectionsTest, RehearsalMarksBecomeBoldTexts)
{
    // The A is placed below, the B has no placement and is expected above, and the third mark is
    // empty and must leave nothing behind.
    const mvtest::MusicXMLImport imported =
        Import({Direction("<rehearsal>A</rehearsal>", "below") + Quarter("C") +
                Direction("<rehearsal enclosure=\"square\">B</rehearsal>") + Quarter("D") +
                Direction("<rehearsal></rehearsal>") + Quarter("E") + Quarter("F")});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    std::vector<const MVCellText*> texts;
    for (const MVCellText* t = Cell(s, 0).cellTexts.GetHead(); t; t = static_cast<const MVCellText*>(t->next))
        texts.push_back(t);
    ASSERT_EQ(texts.size(), 2u) << "an empty rehearsal mark is none";
    // The order of the two texts isn't taken for granted. If the first is not the A, the second is
    // taken as A, and the string checks below fail if neither fits.
    const MVCellText* a = std::strcmp(texts[0]->text.GetString(), "A") == 0 ? texts[0] : texts[1];
    const MVCellText* b = a == texts[0] ? texts[1] : texts[0];
    EXPECT_STREQ(a->text.GetString(), "A");
    EXPECT_STREQ(b->text.GetString(), "B");
    EXPECT_NE(a->font.style & LFontAttributes::kBold, 0);
    EXPECT_GT(a->binding.y, 1.0f) << "A below the stave";
    EXPECT_LT(b->binding.y, 0.0f) << "B above it";
}

// Two texts share the first note and must not cover each other. The direction before the D has a
// dynamic and words in one direction-type, and only the dynamic is read, so the bar ends up with
// two texts.
TEST_F(MVMusicXMLDirectionsTest, WordsStackOverTheirNote)
{
    const mvtest::MusicXMLImport imported =
        Import({Direction("<words font-style=\"italic\">dolce</words>") +
                Direction("<words font-weight=\"bold\" font-size=\"12\">rit.</words>") + Quarter("C") +
                Direction("<dynamics><mf/></dynamics><words>both</words>") + Quarter("D") +
                Direction("<words></words>") + Quarter("E") + Quarter("F")});
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& s = *imported.score;
    std::vector<const MVCellText*> texts;
    for (const MVCellText* t = Cell(s, 0).cellTexts.GetHead(); t; t = static_cast<const MVCellText*>(t->next))
        texts.push_back(t);
    ASSERT_EQ(texts.size(), 2u) << "a direction with dynamics and words reads as dynamics; empty words are none";
    const MVCellText* dolce = nullptr;
    const MVCellText* rit = nullptr;
    for (const MVCellText* t : texts) {
        if (!std::strcmp(t->text.GetString(), "dolce"))
            dolce = t;
        if (!std::strcmp(t->text.GetString(), "rit."))
            rit = t;
    }
    ASSERT_TRUE(dolce && rit);
    EXPECT_EQ(dolce->binding.note, NoteAt(s, 0, 0));
    EXPECT_EQ(rit->binding.note, NoteAt(s, 0, 0));
    EXPECT_EQ(dolce->font.style, LFontAttributes::kItalic);
    EXPECT_EQ(rit->font.style, LFontAttributes::kBold);
    // Font sizes are kept in millimetres: 12 points are 12 / 72 of an inch, times 25.4 gives
    // 4.233. The dolce has no size in the file and gets 3.528, which is 10 points.
    EXPECT_NEAR(rit->font.size, 12.0f / 72.0f * 25.4f, 1e-4);
    EXPECT_NEAR(dolce->font.size, 3.528f, 1e-4);
    // The first read sits lowest; the second one line of its font above, or
    // further up where its larger letters would still touch what is below.
    EXPECT_LE(rit->binding.y, dolce->binding.y - (dolce->font.size / s.staveHeight + 0.125f) + 1e-4);
    // Even the lowest text stands at least one and a half stave heights above the top line.
    EXPECT_LE(dolce->binding.y, -1.5f);
}

TEST_F(MVMusicXMLDirectionsTest, HarmonyGivesAChordSymbolWithItsChart)
{
    // A barre chord on fret 3 from string 5 to string 1. String 6 has no frame-note, which is how
    // a string that isn't played is written.
    const std::string frame =
        "<frame><frame-strings>6</frame-strings><frame-frets>4</frame-frets>"
        "<frame-note><string>5</string><fret>3</fret><barre type=\"start\"/></frame-note>"
        "<frame-note><string>4</string><fret>5</fret></frame-note>"
        "<frame-note><string>3</string><fret>5</fret></frame-note>"
        "<frame-note><string>2</string><fret>4</fret></frame-note>"
        "<frame-note><string>1</string><fret>3</fret><barre type=\"stop\"/></frame-note></frame>";
    // The name is the root, the kind and, after a slash, the bass. A kind text is used as it
    // stands, so "m7" gives Cm7; without one the name comes from the kind, so a B altered by -1
    // with minor gives Bbm. A null name means that no symbol is expected.
    const struct {
        const char* what;
        std::string harmony;
        const char* name;
        uint8_t display;
    } cases[] = {
        {"Cm7 with its frame",
         "<root><root-step>C</root-step></root><kind text=\"m7\">minor-seventh</kind>" + frame, "Cm7", 3},
        {"B flat minor, no text", "<root><root-step>B</root-step><root-alter>-1</root-alter></root><kind>minor</kind>",
         "Bbm", 1},
        {"F sharp major, empty text",
         "<root><root-step>F</root-step><root-alter>1</root-alter></root><kind text=\"\">major</kind>", "F#", 1},
        {"with bass", "<root><root-step>D</root-step></root><kind>major</kind><bass><bass-step>F</bass-step>"
                      "<bass-alter>1</bass-alter></bass>",
         "D/F#", 1},
        {"without root", "<kind>major</kind>", nullptr, 0},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported =
            Import({"<harmony>" + c.harmony + "</harmony>" + Quarter("C") + Quarter("D") + Quarter("E") + Quarter("F")});
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVCell& cell = Cell(*imported.score, 0);
        const MVChord* chord = cell.chords.GetHead();
        // Without a root there is nothing to name, so the harmony is dropped and the checks that
        // read the chord are skipped.
        if (!c.name) {
            EXPECT_EQ(chord, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(chord, nullptr) << c.what;
        EXPECT_EQ(chord->next, nullptr) << c.what;
        EXPECT_STREQ(chord->chordInfo.name, c.name) << c.what;
        EXPECT_EQ(chord->chordInfo.display, c.display) << c.what;
        // A chord symbol is placed by its position in the bar and holds no note, unlike dynamics
        // and texts. It gets the position of the note it was written before.
        EXPECT_FLOAT_EQ(chord->binding.x, NoteAt(*imported.score, 0, 0)->position) << c.what;
        EXPECT_EQ(chord->binding.note, nullptr) << c.what;
        EXPECT_LE(chord->binding.y, -0.25f) << c.what;
    }
    // Takes the first row of the table again, so the row with the frame has to stay first.
    const mvtest::MusicXMLImport cm7 = Import({"<harmony>" + cases[0].harmony + "</harmony>" + Quarter("C")});
    ASSERT_EQ(cm7.result, LProcessResultDone);
    const MVChordInfo& info = Cell(*cm7.score, 0).chords.GetHead()->chordInfo;
    // MusicXML numbers strings from the highest, the chart from the lowest, so string n is at
    // index 6 - n. String 5 on fret 3 goes to index 1, string 1 on fret 3 to index 5, and the
    // missing string 6 is muted at index 0.
    const uint8_t frets[6] = {MVChordInfo::kFretMuted, 3, 5, 5, 4, 3};
    EXPECT_EQ(info.stringCount, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(info.frets[i], frets[i]) << "string index " << i;
    EXPECT_EQ(info.baseFret, 1);
    // Barres are bits, one for each row of the chart, counted from the base fret. With base fret
    // 1, fret 3 is row 3 and therefore bit 2, the value 4.
    EXPECT_EQ(info.barres, 1u << 2) << "the barre on fret 3 is the chart's third row";
}

// Each row puts one element with an impossible or missing value before three ordinary quarters.
// The import has to succeed, the quarters have to arrive, and nothing out of range may be left in
// the score.
TEST_F(MVMusicXMLDirectionsTest, HostileValuesAreRefusedAndTheRestImports)
{
    const struct {
        const char* what;
        std::string element;
    } cases[] = {
        {"staff far past the part", Direction("<dynamics><f/></dynamics>", nullptr, "<staff>2147483647</staff>")},
        {"staff 0", Direction("<dynamics><f/></dynamics>", nullptr, "<staff>0</staff>")},
        {"negative staff", Direction("<wedge type=\"crescendo\"/>", nullptr, "<staff>-3</staff>")},
        {"huge wedge number", Direction("<wedge type=\"crescendo\" number=\"99999999999999\"/>")},
        {"octave shift of size -8", Direction("<octave-shift type=\"up\" size=\"-8\"/>")},
        {"octave shift without type", Direction("<octave-shift size=\"8\"/>")},
        {"metronome beyond any tempo", Direction("<metronome><beat-unit>quarter</beat-unit>"
                                                 "<per-minute>99999999999</per-minute></metronome>")},
        {"empty direction", "<direction/>"},
        {"frame of 1000 strings",
         "<harmony><root><root-step>C</root-step></root><kind text=\"\">major</kind><frame>"
         "<frame-strings>1000</frame-strings><frame-note><string>900</string><fret>3</fret></frame-note>"
         "</frame></harmony>"},
        {"frame note past its strings",
         "<harmony><root><root-step>C</root-step></root><kind text=\"\">major</kind><frame>"
         "<frame-strings>4</frame-strings><frame-note><string>11</string><fret>19</fret></frame-note>"
         "<frame-note><string>2</string><fret>-4</fret></frame-note></frame></harmony>"},
        {"long chord name", "<harmony><root><root-step>C</root-step></root><kind text=\"" + std::string(500, 'x') +
                                "\">major</kind></harmony>"},
        {"lyric verse 2147483647", Quarter("C", 5, "<lyric number=\"2147483647\"><text>x</text></lyric>")},
        {"lyric verse -1", Quarter("C", 5, "<lyric number=\"-1\"><text>x</text></lyric>")},
    };
    for (const auto& c : cases) {
        const mvtest::MusicXMLImport imported = Import({c.element + Quarter("C") + Quarter("D") + Quarter("E")});
        ASSERT_EQ(imported.result, LProcessResultDone) << c.what;
        const MVScore& s = *imported.score;
        // The lyric rows are notes themselves, so they add a fourth note to the three quarters.
        // The rfind from position 0 tests whether the element begins with a note.
        EXPECT_EQ(Cell(s, 0).voices[0].notes.GetCount(), c.element.rfind("<note>", 0) == 0 ? 4u : 3u) << c.what;
        // Adds up the three kinds of line, since no row should leave one. The exception is the
        // wedge with the huge number, which is still expected as one hairpin.
        EXPECT_EQ(s.hairpins.GetCount() + s.octaveMarks.GetCount() + s.pedalLines.GetCount(),
                  c.element.find("number=\"99999999999999\"") != std::string::npos ? 1u : 0u)
            << c.what;
        // No row may change the default tempo, and that includes the one whose per-minute is far
        // beyond what a bar takes.
        EXPECT_EQ(s.bars[0]->tempo, 120u) << c.what;
        // Rows without a harmony have no chord and pass through here without a check. For the
        // others it isn't laid down whether a chord remains, only that one that does is valid.
        for (const MVChord* chord = Cell(s, 0).chords.GetHead(); chord; chord = static_cast<const MVChord*>(chord->next)) {
            EXPECT_TRUE(MVIsValidChordInfo(chord->chordInfo)) << c.what;
            // The name is a fixed array, and its length must leave room for the closing zero. The
            // row with 500 letters as kind text is the one that tests this.
            EXPECT_LT(std::strlen(chord->chordInfo.name), sizeof(chord->chordInfo.name)) << c.what;
            for (int i = 0; i < 6; ++i)
                EXPECT_TRUE(chord->chordInfo.frets[i] == MVChordInfo::kFretMuted || chord->chordInfo.frets[i] < 20)
                    << c.what;
        }
    }
}

} // namespace
