// Reading a note element: lengths into note values, pitch with its
// alteration, voices, and the notations kept on the record.

#include <gtest/gtest.h>

#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"

namespace {

using mvtest::MusicXMLDocument;
using mvtest::MusicXMLNote;
using mvtest::MusicXMLPart;

// Parses one note element and keeps what the importer made of it, so that a test can state its
// input and its expectation on one line. The constructor does all the work: text into document,
// first child of document into note, LoadNote's return value into valid. The parsed tree is a
// member, so it lives as long as the note read from it.
struct Read {
    // With the default of one division a duration counts quarters: 3 is a dotted half.
    explicit Read(const std::string& text, int divisions = 1)
    {
        char error[260] = {};
        LXMLLoaderTemplate<char> loader(text.c_str(), error, nullptr);
        document.LoadData(loader);
        // LoadNote runs here without a score to write to. No attributes element has been read
        // either, so the divisions are set by hand before the call.
        MVMusicXMLToScore importer("", static_cast<MVScore*>(nullptr));
        importer.divisions = divisions;
        // The list's head is dereferenced at once, so text must hold at least one top-level
        // element.
        valid = importer.LoadNote(*document.children.GetHead(), note);
    }
    LXMLDocument document;
    MVMusicXMLNote note;
    bool valid = false;
};

TEST(MVMusicXMLNoteReader, LengthsGiveTypesAndDots)
{
    // A plain type t lasts 256 >> t units, so 64 is type 2, and each dot adds half of what was
    // added last: 224 = 128 + 64 + 32 is type 1 with two dots. 40 has no exact value. It lies
    // midway between 32 and the dotted 48, and the dotted one is expected. Lengths past the
    // longest value stop at type 0 with three dots; 3, shorter than type 6 with its 4 units, is
    // refused.
    const struct {
        int units;
        bool valid;
        int type;
        int dots;
    } table[] = {
        {256, true, 0, 0}, {192, true, 1, 1}, {224, true, 1, 2},  {512, true, 0, 3},
        {40, true, 3, 1},  {96, true, 2, 1},  {64, true, 2, 0},   {4, true, 6, 0},
        {3, false, 0, 0},  {0, false, 0, 0},  {-64, false, 0, 0}, {1000000, true, 0, 3},
    };
    for (const auto& row : table) {
        // For a refused length only the return value is checked; what becomes of type and dots is
        // left open.
        int type = -1, dots = -1;
        EXPECT_EQ(MVMusicXMLNoteTypeFromUnits(row.units, type, dots), row.valid) << row.units;
        if (row.valid) {
            EXPECT_EQ(type, row.type) << row.units;
            EXPECT_EQ(dots, row.dots) << row.units;
        }
    }
    // Each row is duration, divisions and the expected units, 64 to a quarter: 3 / 1 gives 192 and
    // 1 / 32 gives 2. Half a unit (1 / 128) comes out as 0, as do divisions of zero or below and a
    // product too large for an int.
    const int durations[][3] = {{3, 1, 192}, {1, 128, 0}, {1, 32, 2}, {5, 0, 0}, {5, -2, 0}, {2147483647, 1, 0}};
    for (const auto& row : durations)
        EXPECT_EQ(MVMusicXMLDurationUnits(row[0], row[1]), row[2]) << row[0] << "/" << row[1];
}

TEST(MVMusicXMLNoteReader, NotesWithoutTypeTakeTheirDuration)
{
    // 3 quarters are 192 units, which the length table turns into type 1 with one dot.
    EXPECT_EQ(Read("<note><pitch><step>C</step><octave>4</octave></pitch><duration>3</duration></note>").note.noteType,
              1);
    // Shorter than the model's shortest value: kept as a 64th, which the
    // placing puts in a tuplet that gives it its time.
    const Read short128("<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><type>128th</type>"
                        "</note>",
                        32);
    EXPECT_TRUE(short128.valid);
    EXPECT_EQ(short128.note.noteType, MVNoteTypeSixtyFourth);
    // 64 / 32 is 2 units, half of what a 64th lasts. The true length stays on the record beside
    // the longer type.
    EXPECT_DOUBLE_EQ(short128.note.units, 2.0);
    EXPECT_FALSE(Read("<note><pitch><step>C</step><octave>4</octave></pitch><duration>0</duration></note>").valid)
        << "no duration, no type: no note";
    // 8 quarters are 512 units, which by length alone would be type 0 with three dots. The written
    // type has to win.
    EXPECT_EQ(Read("<note><pitch><step>C</step><octave>4</octave></pitch><duration>8</duration><type>breve</type>"
                   "</note>")
                  .note.noteType,
              MVNoteTypeDoubleWhole);
    // The duration of 64 units would give no dots by itself, so the count comes from the dot
    // elements, four of them cut to three.
    const Read dotted("<note><rest/><duration>1</duration><type>eighth</type><dot/><dot/><dot/><dot/></note>");
    EXPECT_EQ(dotted.note.kind, MVMusicXMLKindRest);
    EXPECT_EQ(dotted.note.dots, 3) << "at most three";
}

TEST(MVMusicXMLNoteReader, VoicesFoldOntoFour)
{
    // Voices count from 1 in the file and from 0 here, and wrap after four: 6 gives (6 - 1) % 4 =
    // 1, and 2147483647 gives 2. Zero and negative numbers go to the first voice.
    const int table[][2] = {{1, 0}, {4, 3}, {5, 0}, {6, 1}, {8, 3}, {0, 0}, {-3, 0}, {2147483647, 2}};
    for (const auto& row : table)
        EXPECT_EQ(MVMusicXMLFoldVoice(row[0]), row[1]) << row[0];
}

TEST(MVMusicXMLNoteReader, PitchStepOctaveAndAlter)
{
    const Read sharp("<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>1</duration>"
                     "<type>quarter</type><accidental>sharp</accidental><voice>6</voice><staff>2</staff>"
                     "<stem>down</stem></note>");
    ASSERT_TRUE(sharp.valid);
    // Step F is 3, octave 4 adds 4 * 7, and a further 7 is the fixed offset of the scale.
    EXPECT_EQ(sharp.note.pitchValue, 3 + 28 + 7);
    // 65 is F natural: the key leaves the alteration out, which stands in alter alone. Code that
    // wants the sounding pitch has to add the two, 65 + 1 = 66.
    EXPECT_EQ(sharp.note.midiKey, 65);
    EXPECT_EQ(sharp.note.alter, 1);
    EXPECT_EQ(sharp.note.accidental, MVAccidentalSharp);
    // Voice 6 folds to index 1, and staff 2 becomes index 1 as well, since staves count from 0 on
    // the record.
    EXPECT_EQ(sharp.note.voice, 1);
    EXPECT_EQ(sharp.note.staff, 1);
    EXPECT_EQ(sharp.note.stem, MVOrientationDown);
    const Read odd("<note><pitch><step>H</step><alter>0.5</alter><octave>12</octave></pitch><duration>1</duration>"
                   "<type>quarter</type></note>");
    // A step that is no note name, with an octave out of range, leaves -1 in both pitch fields.
    EXPECT_EQ(odd.note.pitchValue, -1);
    EXPECT_EQ(odd.note.midiKey, -1);
    // Half a semitone is rounded up to a whole one.
    EXPECT_EQ(odd.note.alter, 1);
}

TEST(MVMusicXMLNoteReader, Notations)
{
    const Read note("<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type>"
                    "<notations><tied type=\"start\"/><articulations><detached-legato/><accent/><breath-mark/>"
                    "</articulations><technical><up-bow/><string>2</string><fret>3</fret></technical><fermata/>"
                    "<ornaments><turn slash=\"yes\"/><tremolo type=\"start\">3</tremolo></ornaments>"
                    "<arpeggiate direction=\"down\"/><dynamics><sfp/></dynamics></notations>"
                    "<lyric number=\"1\"><syllabic>begin</syllabic><text>la</text></lyric>"
                    "<lyric number=\"2\"><text>lo</text><extend type=\"start\"/></lyric>"
                    "<lyric number=\"3\"><text>lu</text><extend/></lyric>"
                    "<notehead>diamond</notehead><instrument id=\"I1\"/></note>");
    ASSERT_TRUE(note.valid);
    EXPECT_TRUE(note.note.tieStart);
    // The count must hold before the loop below reads five entries by index.
    ASSERT_EQ(note.note.accents.GetCount(), 5u);
    const int accents[] = {3, 5, 1, 11, 6};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(note.note.accents[i], accents[i]) << i;
    EXPECT_EQ(note.note.pauseMark, 1);
    EXPECT_EQ(note.note.string, 2);
    EXPECT_EQ(note.note.fret, 3);
    EXPECT_EQ(note.note.ornament, MVOrnamentInvertedTurn);
    // Three strokes are kept as 12; compare the tremolo that stops, further down, which leaves 0.
    EXPECT_EQ(note.note.tremolo, 12);
    EXPECT_EQ(note.note.arpeggio, 3);
    EXPECT_EQ(note.note.dynamics, 19) << "sfp is not read";
    EXPECT_EQ(note.note.notehead, 2);
    EXPECT_STREQ(note.note.instrumentId, "I1");
    ASSERT_EQ(note.note.lyrics.GetCount(), 3u);
    // An extend without a type, as older files write it, starts the line too.
    EXPECT_EQ(note.note.lyrics.GetHead()->verse, 3);
    EXPECT_EQ(note.note.lyrics.GetHead()->extend, MVMusicXMLAttributeStart);
    // The list runs backwards: the lyric read last is its head, so verse 1 is reached after 3 and
    // 2. Verses still carry the file's numbers here, counted from 1.
    const MVMusicXMLLyric* second = note.note.lyrics.GetHead()->next;
    EXPECT_EQ(second->verse, 2);
    EXPECT_EQ(second->extend, MVMusicXMLAttributeStart);
    EXPECT_STREQ(second->next->text.GetString(), "la");
    EXPECT_EQ(second->next->syllabic, MVMusicXMLSyllabicBegin);
    EXPECT_NE(second->next->extend, MVMusicXMLAttributeStart) << "no extend, no line";

    const Read stop("<note><grace slash=\"no\"/><pitch><step>C</step><octave>5</octave></pitch><type>eighth</type>"
                    "<notations><tied type=\"stop\"/><tied type=\"start\"/><ornaments><tremolo type=\"stop\">3"
                    "</tremolo></ornaments><dynamics><mf/></dynamics></notations></note>");
    // A grace note has no duration element, so its value comes from the written type.
    EXPECT_EQ(stop.note.kind, MVMusicXMLKindGrace);
    EXPECT_FALSE(stop.note.graceSlash);
    EXPECT_TRUE(stop.note.tieStart) << "a note inside a tie chain starts the next tie";
    // The 3 inside a tremolo that ends here adds no strokes to this note.
    EXPECT_EQ(stop.note.tremolo, 0);
    EXPECT_EQ(stop.note.dynamics, 4);
}

// What sounds is step, alter and octave; the accidental only shows.
TEST(MVMusicXMLNoteReader, AlterDecidesThePitchThatSounds)
{
    // One sharp in the key, so an F without an accidental is written as F sharp. The last argument
    // of MusicXMLNote below is the alteration.
    const std::string key1 = "<attributes><divisions>1</divisions><key><fifths>1</fifths></key></attributes>";
    const std::string notes =
        // F sharp from the key, none written.
        MusicXMLNote("F", 4, "quarter", 1, "", 1) +
        // F natural written.
        MusicXMLNote("F", 4, "quarter", 1, "<accidental>natural</accidental>") +
        // F sharp again with nothing written (a careless file): still F sharp.
        MusicXMLNote("F", 4, "quarter", 1, "", 1) +
        // B flat tied over the bar line.
        MusicXMLNote("B", 4, "quarter", 1, "<accidental>flat</accidental><notations><tied type=\"start\"/></notations>",
                     -1);
    const std::string next = MusicXMLNote("B", 4, "half", 2, "<notations><tied type=\"stop\"/></notations>", -1) +
        // A written sharp that the alteration contradicts gives way.
        MusicXMLNote("C", 5, "half", 2, "<accidental>sharp</accidental>");
    const mvtest::MusicXMLImport imported =
        mvtest::ImportMusicXMLText(MusicXMLDocument(MusicXMLPart({key1 + notes, next})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    // The last three columns are onset in quarters, MIDI key and length. The tied B flat makes one
    // row of 1 + 2 = 3 quarters across the bar line, and the C with the contradicted sharp sounds
    // as 72, not 73.
    EXPECT_EQ(mvtest::NoteListText(*imported.score),
              "0 0 0.0000 66 1.0000\n"
              "0 0 1.0000 65 1.0000\n"
              "0 0 2.0000 66 1.0000\n"
              "0 0 3.0000 70 3.0000\n"
              "0 0 6.0000 72 2.0000\n");
    const MVNote* first = imported.score->bars[0]->GetCell(0)->voices[0].notes.GetHead();
    EXPECT_EQ(first->pitches[0]->accidental, MVAccidentalNone) << "the key gives the sharp";
}

TEST(MVMusicXMLNoteReader, DivisionsOfZeroOrBelowAreIgnored)
{
    const std::string note = "<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration></note>";
    const mvtest::MusicXMLImport imported = mvtest::ImportMusicXMLText(
        MusicXMLDocument(MusicXMLPart({"<attributes><divisions>0</divisions></attributes>" + note +
                                       "<attributes><divisions>-5</divisions>"
                                       "</attributes>" +
                                       note})));
    ASSERT_EQ(imported.result, LProcessResultDone);
    // A duration of 2 lasts 2 quarters both times, so one division per quarter stays in force
    // through the 0 and the -5.
    EXPECT_EQ(mvtest::NoteListText(*imported.score), "0 0 0.0000 60 2.0000\n0 0 2.0000 60 2.0000\n");
}

} // namespace
