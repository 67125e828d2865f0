// Lyrics inside the note records and the connection chunks of the score
// file (slurs, glissandi, shift slides, string articulations): a rich
// round trip by canonical dump and by the bytes of two saves, the fields
// of the records, connections from and to grace notes, and crafted records
// that are dropped without a crash or a leak (the ASan build runs
// LeakSanitizer).

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "app/files/MVScoreConnections.h"
#include "app/files/MVScoreFile.h"
#include "app/files/MVScoreLyrics.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;

// Staves are numbered across parts: 0 and 1 are the piano's, 2 is the guitar's tablature. The
// notes added below use these numbers.
mvtest::ScoreBuilder Builder()
{
    return mvtest::ScoreBuilder()
        .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
        .Part("Guitar", {mvtest::Tablature(6)})
        .Bars(3)
        .Systems(2)
        .Clef(0, 1, MVClefBass);
}

// The lyric is bound to the note before it is attached, and it lands after those the note already
// has, whatever its verse. RichRoundTrip relies on this when it finds the empty verse 2 of n4
// behind its verse 5. The pointer comes back so that callers can still set the hyphen, the
// extender, the offset or the style.
MVLyric* AddLyric(MVScore& s, MVNote* note, unsigned char verse, const char* text, float y)
{
    MVLyric* lyric = s.CreateLyric(verse);
    s.SetLyricString(*lyric, text);
    MVCellBinding binding;
    binding.y = y;
    binding.note = note;
    s.SetLyricBinding(*lyric, binding);
    s.AttachLyric(lyric, nullptr);
    return lyric;
}

// The attach call is chosen at compile time, so the branches for the other kinds are discarded and
// need not compile for C. A type that is neither a glissando nor a shift slide is taken as a
// string articulation.
template <class C>
C* Join(MVScore& s, C* c, MVPitch* from, MVPitch* to)
{
    if constexpr (std::is_same_v<C, MVGlissando>)
        s.AttachGlissando(c, from, to);
    else if constexpr (std::is_same_v<C, MVShiftSlide>)
        s.AttachShiftSlide(c, from, to);
    else
        s.AttachStringArticulation(c, from, to);
    return c;
}

// The named elements of the rich score, for the tests that look inside.
struct Rich {
    // Owns everything the raw pointers below point to, so they hold only while this score lives.
    // Moving a Rich moves the pointer and not the score, so they stay good after MakeRich returns.
    std::unique_ptr<MVScore> score;
    MVNote* chord1 = nullptr;
    MVNote* chord2 = nullptr;
    MVNote* n3 = nullptr;
    MVNote* n4 = nullptr;
    MVNote* n5 = nullptr;
    MVGraceNote* nearGrace = nullptr;
    MVGraceNote* farGrace = nullptr;
    MVNote* bass = nullptr;
    MVNote* tab1 = nullptr;
    MVNote* tab2 = nullptr;
};

// Places notes first, then lyrics, slurs and pitch connections that refer to them. The tests
// depend on the details: the order of lyrics on a note, which pitch of a chord a connection uses,
// and the counts of 7 lyrics, 5 slurs and 2 of each pitch connection.
Rich MakeRich()
{
    Rich r;
    r.score = Builder().Build();
    MVScore& s = *r.score;
    r.chord1 = mvtest::AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, 39});
    r.chord2 = mvtest::AddNote(s, 0, 0, 0, 1.5f, MVNoteTypeQuarter, {37, 40});
    r.n3 = mvtest::AddNote(s, 0, 0, 0, 2.5f, MVNoteTypeHalf, {38});
    r.n4 = mvtest::AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeHalf, {36});
    r.n5 = mvtest::AddNote(s, 1, 0, 0, 2.0f, MVNoteTypeHalf, {34});
    r.nearGrace = mvtest::AddGraceNote(s, r.n5, {33});
    r.farGrace = mvtest::AddGraceNote(s, r.n5, {31});
    r.bass = mvtest::AddNote(s, 2, 1, 1, 0.5f, MVNoteTypeWhole, {20});
    r.tab1 = mvtest::AddNote(s, 0, 2, 0, 0.5f, MVNoteTypeHalf, {30});
    r.tab2 = mvtest::AddNote(s, 0, 2, 0, 2.0f, MVNoteTypeHalf, {32});
    s.CommitChange();

    // Two verses with every kind of syllable and the lyric's own style.
    AddLyric(s, r.chord1, 0, "Hal", 3.0f)->bHyphen = true;
    MVLyric* second = AddLyric(s, r.chord1, 1, "Ev", 3.6f);
    // Only the size is the lyric's own here: a null family and a style of -1 leave those two
    // alone. RecordFields therefore expects a font record holding nothing but 0x1342.
    s.SetLyricFont(*second, nullptr, 0.45f, -1);
    MVLyric* lu = AddLyric(s, r.chord2, 0, "le", 3.0f);
    lu->bExtender = true;
    lu->binding.xOffset = -0.25f;
    MVLyric* styled = AddLyric(s, r.chord2, 1, "\xC3\xA9ry", 3.6f);
    // The opposite mix: family and style are set, and a size of 0 leaves the size alone, so the
    // font record holds 0x1341 and 0x1343.
    s.SetLyricFont(*styled, "DejaVu Serif", 0.0f, LFontAttributes::kItalic);
    // The colour is assigned directly, so its override flag has to be raised by hand on the next
    // line. The low byte of each component is zero because a colour byte read from a file becomes
    // the high byte, as 0xFF becomes 0xFF00 in CraftedLyrics; other low bytes would not come back.
    styled->color = LGuiColor{0x1200, 0x3400, 0xAB00};
    styled->overrides |= MVLyric::kOverrideColor;
    AddLyric(s, r.n3, 0, "lu", 3.125f);
    AddLyric(s, r.n4, 5, "jah", 4.5f)->binding.xOffset = 0.5f;
    // No text: never written.
    AddLyric(s, r.n4, 2, "", 3.0f);

    // Slurs within a bar, across a bar and a system, across staves, from
    // and to grace notes.
    mvtest::AttachTestSlur(s, r.chord1, r.n3);
    MVSlur* fixed = mvtest::AttachTestSlur(s, r.n3, r.n4);
    // The placement counts as the user's only together with bPlacementSet; without the flag the
    // 0x2704 field is not written.
    fixed->placement = MVOrientationDown;
    fixed->bPlacementSet = true;
    fixed->bPhraseMark = true;
    mvtest::AttachTestSlur(s, r.chord2, r.bass);
    mvtest::AttachTestSlur(s, r.farGrace, r.n5);
    mvtest::AttachTestSlur(s, r.n4, r.nearGrace);

    // Pitch connections, one of each kind starting on a grace note.
    Join(s, s.CreateGlissando(MVGlissandoStraight), r.chord1->pitches[0], r.chord2->pitches[1]);
    Join(s, s.CreateGlissando(MVPortamento), r.nearGrace->pitches[0], r.n5->pitches[0]);
    // The pitch indices differ at the two ends, 1 at the start and 0 at the end, so that swapped
    // start and end fields would show in the record.
    Join(s, s.CreateShiftSlide(true), r.chord1->pitches[1], r.chord2->pitches[0]);
    Join(s, s.CreateShiftSlide(false), r.farGrace->pitches[0], r.nearGrace->pitches[0]);
    MVStringArticulation* hammer =
        Join(s, s.CreateStringArticulation(MVStringArticulationHammerOn, true), r.tab1->pitches[0],
             r.tab2->pitches[0]);
    hammer->placement = MVOrientationDown;
    hammer->bPlacementSet = true;
    Join(s, s.CreateStringArticulation(MVStringArticulationPullOff, false), r.farGrace->pitches[0],
         r.n5->pitches[0]);
    // Attaching connections comes after the first commit, so the layout is marked dirty again for
    // the second one to take them in.
    s.bLayoutDirty = true;
    s.CommitChange();
    return r;
}

// The file with each of the top-level chunks (whole, header included) in
// place of its namesake.
Bytes Replace(Bytes file, const std::vector<std::pair<uint16_t, Bytes>>& chunks)
{
    // The file is a copy and each replacement feeds the next, so the caller's bytes stay intact
    // and can serve as the frame for further cases.
    for (const auto& [id, bytes] : chunks)
        file = ReplaceTopChunk(file, bytes);
    return file;
}

// A field of the right id and type whose payload is too short.
Chunk Short(uint16_t id, uint16_t type) { return {id, type, type == 1 ? Bytes{} : Bytes{1, 2}}; }

} // namespace

// Compares in two ways: the dumps show that the loaded score has the same content, and the bytes
// of a second save show that nothing was reordered or added on the way. The dumps can only match
// once the empty lyric is taken out of the source score too.
TEST(MVScoreConnections, RichRoundTrip)
{
    Rich rich = MakeRich();
    MVScore& score = *rich.score;
    EXPECT_EQ(score.lyricCount, 7u);
    const std::string dump = Dump(score);
    // Saved while the empty lyric is still in the score, so the later byte comparison also shows
    // that skipping it leaves no trace in the file.
    const Bytes bytes = Save(score);

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, bytes, loaded), 1);
    loaded.CommitChange();
    // The empty lyric is not written; everything else comes back where it
    // was, lists in the order written.
    EXPECT_EQ(loaded.lyricCount, 6u);
    // n4 has "jah" in verse 5 first and the empty verse 2 second, so the empty one is the head's
    // next.
    MVLyric* empty = rich.n4->lyrics.GetHead()->next;
    // Detaching takes the lyric out of the note's list and leaves it to the caller, who deletes
    // it.
    rich.score->DetachLyric(empty);
    delete empty;
    const std::string before = Dump(score);
    // Guards the comparison below: if the dump did not show lyrics, equal dumps would say nothing
    // about them.
    EXPECT_NE(before, dump);
    // Where the file was loaded from is not part of what is compared, so the path is cleared
    // first.
    loaded.szFilePath[0] = 0;
    EXPECT_EQ(Dump(loaded), before);
    const Bytes again = Save(loaded);
    EXPECT_TRUE(again == bytes) << FirstDifference(again, bytes);
    EXPECT_EQ(loaded.slurs.GetCount(), 5u);
    EXPECT_EQ(loaded.glissandi.GetCount(), 2u);
    EXPECT_EQ(loaded.shiftSlides.GetCount(), 2u);
    EXPECT_EQ(loaded.stringArticulations.GetCount(), 2u);

    // The lyric's own style, the parts that were not overridden left alone.
    const MVNote* chord2 = loaded.GetCell(0, 0)->voices[0].notes.GetHead()->next
                               ? static_cast<const MVNote*>(loaded.GetCell(0, 0)->voices[0].notes.GetHead()->next)
                               : nullptr;
    // The second note of bar 0, stave 0, voice 0 is chord2, whose second lyric is the styled one.
    ASSERT_NE(chord2, nullptr);
    const MVLyric* styled = chord2->lyrics.GetHead()->next;
    ASSERT_NE(styled, nullptr);
    // The size flag must stay clear: MakeRich passed 0 for the size, and loading must not turn a
    // size that was not written into an override.
    EXPECT_EQ(styled->overrides, MVLyric::kOverrideFamily | MVLyric::kOverrideStyle | MVLyric::kOverrideColor);
    EXPECT_STREQ(styled->font.szFamily, "DejaVu Serif");
    EXPECT_EQ(styled->font.style, LFontAttributes::kItalic);
}

// Reads the saved bytes chunk by chunk instead of loading them, so that field ids, their order and
// the omission of unset fields are pinned down, which a round trip alone would not show.
TEST(MVScoreConnections, RecordFields)
{
    Rich rich = MakeRich();
    // The save has to come before the fileIndex of a note is used below: that number must match
    // the position of the note's record in the 0x2400 chunk of these very bytes.
    const Bytes bytes = Save(*rich.score);
    std::vector<Walked> top;
    // The walk leaves out the first 24 bytes and the last 4 and covers the top-level chunks in
    // between.
    ASSERT_TRUE(Walk(bytes, 24, bytes.size() - 4, top, 0));
    for (uint16_t id : {0x2700, 0x3100, 0x3500, 0x3507}) {
        ASSERT_NE(Top(top, id), nullptr) << id;
        for (const Walked& record : Top(top, id)->children)
            ExpectFieldLengths(bytes, record);
    }

    // Slurs from their start notes in note-index order: the chord, the
    // second chord, the half note, then the next bar's note and the far
    // grace note.
    const Walked& slurs = *Top(top, 0x2700);
    ASSERT_EQ(slurs.children.size(), 5u);
    // The expected start and end of each slur. The order differs from that of attaching: MakeRich
    // attached n3 to n4 second, but it is written third, because chord2 comes before n3 in the
    // notes.
    const int32_t ends[][2] = {{rich.chord1->fileIndex, rich.n3->fileIndex},
                               {rich.chord2->fileIndex, rich.bass->fileIndex},
                               {rich.n3->fileIndex, rich.n4->fileIndex},
                               {rich.n4->fileIndex, rich.nearGrace->fileIndex},
                               {rich.farGrace->fileIndex, rich.n5->fileIndex}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slurs.children[i].id, 0x2701);
        EXPECT_EQ(IntField(bytes, slurs.children[i], 0x2702), ends[i][0]);
        EXPECT_EQ(IntField(bytes, slurs.children[i], 0x2703), ends[i][1]);
    }
    // The side only where the user set it.
    EXPECT_EQ(Ids(slurs.children[0]), (std::vector<uint16_t>{0x2702, 0x2703, 0x2705}));
    // Record 2 is the slur from n3 to n4, the one with a side set. The side is written last, after
    // 0x2705, although its id is lower.
    EXPECT_EQ(Ids(slurs.children[2]), (std::vector<uint16_t>{0x2702, 0x2703, 0x2705, 0x2704}));
    EXPECT_EQ(IntField(bytes, slurs.children[2], 0x2704), MVOrientationDown);
    EXPECT_EQ(IntField(bytes, slurs.children[2], 0x2705), 1);
    EXPECT_EQ(IntField(bytes, slurs.children[0], 0x2705), 0);

    // The shift slide from the second pitch of one chord to the first of
    // the next; the one from a grace note is written too.
    const Walked& slides = *Top(top, 0x3500);
    ASSERT_EQ(slides.children.size(), 2u);
    EXPECT_EQ(Ids(slides.children[0]), (std::vector<uint16_t>{0x3502, 0x3503, 0x3504, 0x3505, 0x3506}));
    // 0x3503 and 0x3504 hold the start and end notes, 0x3505 and 0x3506 the pitches within them.
    // This slide runs from chord1's pitch 1 to chord2's pitch 0.
    EXPECT_EQ(IntField(bytes, slides.children[0], 0x3505), 1);
    EXPECT_EQ(IntField(bytes, slides.children[0], 0x3506), 0);
    EXPECT_EQ(IntField(bytes, slides.children[1], 0x3503), rich.farGrace->fileIndex);
    EXPECT_EQ(IntField(bytes, slides.children[1], 0x3504), rich.nearGrace->fileIndex);
    const Walked& glissandi = *Top(top, 0x3100);
    ASSERT_EQ(glissandi.children.size(), 2u);
    EXPECT_EQ(Ids(glissandi.children[0]), (std::vector<uint16_t>{0x3102, 0x3103, 0x3104, 0x3105, 0x3106}));
    EXPECT_EQ(IntField(bytes, glissandi.children[0], 0x3102), MVGlissandoStraight);
    // The glissando ends on chord2->pitches[1], so the end pitch index is 1.
    EXPECT_EQ(IntField(bytes, glissandi.children[0], 0x3106), 1);
    EXPECT_EQ(IntField(bytes, glissandi.children[1], 0x3103), rich.nearGrace->fileIndex);
    const Walked& articulations = *Top(top, 0x3507);
    ASSERT_EQ(articulations.children.size(), 2u);
    // Bar 0's tablature stave before the grace note of bar 1.
    EXPECT_EQ(Ids(articulations.children[0]),
              (std::vector<uint16_t>{0x3509, 0x350A, 0x350B, 0x350C, 0x350D, 0x350E, 0x350F}));
    EXPECT_EQ(IntField(bytes, articulations.children[0], 0x3509), MVStringArticulationHammerOn);
    EXPECT_EQ(IntField(bytes, articulations.children[0], 0x350F), MVOrientationDown);
    // The pull-off has no side set, so its list of fields below stops at 0x350E, while the
    // hammer-on's goes on to 0x350F.
    EXPECT_EQ(IntField(bytes, articulations.children[1], 0x350B), rich.farGrace->fileIndex);
    EXPECT_EQ(Ids(articulations.children[1]),
              (std::vector<uint16_t>{0x3509, 0x350A, 0x350B, 0x350C, 0x350D, 0x350E}));

    // The lyrics: in the note record's last container, in list order; the
    // own size alone in the font record, the empty syllable left out.
    const Walked& notes = *Top(top, 0x2400);
    // A note's fileIndex is used directly as the index of its record among the children of 0x2400.
    const Walked& first = notes.children[static_cast<size_t>(rich.chord1->fileIndex)];
    const Walked& lyrics = first.children.back();
    ASSERT_EQ(lyrics.id, 0x1370);
    ASSERT_EQ(lyrics.children.size(), 2u);
    // "Hal" carries a hyphen, written as 0x1372; a lyric without one has no such field, as the
    // next record shows.
    EXPECT_EQ(Ids(lyrics.children[0]), (std::vector<uint16_t>{0x1363, 0x1353, 0x1372, 0x1601}));
    EXPECT_EQ(Ids(lyrics.children[1]), (std::vector<uint16_t>{0x1363, 0x1353, 0x1601, 0x1340}));
    EXPECT_EQ(Ids(lyrics.children[1].children[3]), (std::vector<uint16_t>{0x1342}));
    EXPECT_EQ(IntField(bytes, lyrics.children[1].children[2], 0x1605), rich.chord1->fileIndex);
    const Walked& styled = notes.children[static_cast<size_t>(rich.chord2->fileIndex)].children.back().children[1];
    EXPECT_EQ(Ids(styled), (std::vector<uint16_t>{0x1363, 0x1353, 0x1601, 0x1340, 0x1354}));
    EXPECT_EQ(Ids(styled.children[3]), (std::vector<uint16_t>{0x1341, 0x1343}));
    // n4 has two lyrics in the score, but only "jah" has a record.
    EXPECT_EQ(notes.children[static_cast<size_t>(rich.n4->fileIndex)].children.back().children.size(), 1u);
}

TEST(MVScoreConnections, EndsThatLeftTheScoreAreNotWritten)
{
    // A glissando whose end note went and a slur to a note held outside
    // the score (as a command holds what it took out) are left out.
    Rich rich = MakeRich();
    MVScore& s = *rich.score;
    MVGlissando* g = s.glissandi[0];
    // The glissando is taken off its pitches before it is attached again to a new end.
    s.DetachGlissando(g);
    MVNote* outside = MVScore::CreateNote();
    s.AttachPitch(MVScore::CreatePitch(35, MVAccidentalNone, kMVDefaultVelocity), outside);
    // A stale index within the range of the score's ten notes. The writer therefore cannot tell
    // from the number that the note is outside, and writing it would tie the connection to an
    // unrelated note.
    outside->fileIndex = 3;
    s.AttachGlissando(g, rich.chord1->pitches[0], outside->pitches[0]);
    MVSlur* slur = mvtest::AttachTestSlur(s, rich.tab1, outside);
    const Bytes bytes = Save(s);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(bytes, 24, bytes.size() - 4, top, 0));
    EXPECT_EQ(Top(top, 0x3100)->children.size(), 1u);
    // Six slurs are attached at this point; the one to the outside note is left out and the five
    // of MakeRich remain.
    EXPECT_EQ(Top(top, 0x2700)->children.size(), 5u);
    // The slur and the glissando both end at the outside note, so they let go of it before it is
    // destroyed.
    s.DetachSlur(slur);
    s.DestroySlur(slur);
    s.DetachGlissando(g);
    s.DestroyNote(outside);
}

TEST(MVScoreConnections, CraftedConnections)
{
    // Notes 0 and 1 are chords of two in bar 0; note 2 is placed nowhere
    // (bar 9); note 3 is a grace note of note 1.
    auto base = Builder().Build();
    // Saved from a score without notes: it supplies the parts, bars and systems, while each case
    // below puts in its own notes and connections.
    const Bytes frame = Save(*base);
    auto pitches = [](std::vector<int> steps) {
        std::vector<Chunk> list;
        for (int step : steps)
            list.push_back(Record(0x2501, {Int(0x2503, step)}));
        return Record(0x2500, list);
    };
    // The bar is the only part of the position that varies; stave and voice are 0. The bar need
    // not exist, which is how note 2 comes to be placed nowhere.
    auto note = [&](int32_t bar, float x, std::vector<int> steps) {
        return Record(0x2401, {Int(0x2402, 0), Int(0x2403, bar), Int(0x2404, 0), Float(0x2405, x), pitches(steps)});
    };
    const Bytes notes = Container(0x2400, {note(0, 0.5f, {35, 38}), note(0, 1.5f, {36, 39}), note(9, 0.5f, {40}),
                                           Record(0x24A0, {pitches({33}), Int(0x24A1, 1)})});
    auto slur = [](std::vector<Chunk> f) { return Record(0x2701, f); };
    auto pc = [](uint16_t id, int32_t type, int32_t sn, int32_t en, int32_t sp, int32_t ep, std::vector<Chunk> more) {
        // The id of the start note field; the end note, start pitch and end pitch follow it in
        // sequence. The type sits one id before it for a glissando and two before for a string
        // articulation, and a shift slide has none, so its type argument is ignored. For 0x3508
        // the base is 0x350B, giving the type at 0x3509 and the indices at 0x350B to 0x350E.
        const uint16_t base = id == 0x3101 ? 0x3103 : id == 0x3501 ? 0x3503 : 0x350B;
        std::vector<Chunk> f;
        if (id != 0x3501)
            f.push_back(Int(static_cast<uint16_t>(base - (id == 0x3101 ? 1 : 2)), type));
        const int32_t values[] = {sn, en, sp, ep};
        for (uint16_t k = 0; k < 4; ++k)
            f.push_back(Int(static_cast<uint16_t>(base + k), values[k]));
        // Extra fields go after the regular ones, so a case can add a side, a flag or an unknown
        // field without disturbing the indices.
        f.insert(f.end(), more.begin(), more.end());
        return Record(id, f);
    };

    // The id in top chooses both the chunk to replace and the list expected to hold the kept
    // connections. The check may be null where the count says enough.
    struct Case {
        const char* name;
        uint16_t top;
        std::vector<Chunk> records;
        // What stays bound, counted in the score.
        uint64_t kept;
        std::function<void(MVScore&)> check;
    };
    // Each group ends in a few kept records or none. The first one fails by note 99, note -1, a
    // slur from note 1 to itself, the unplaced note 2, no end at all, and an integer under the id
    // of a record. The second shows that a slur from note 1 back to note 0 is accepted.
    const std::vector<Case> cases = {
        {"slurs: missing notes, itself, unplaced, half", 0x2700,
         {slur({Int(0x2702, 0), Int(0x2703, 99)}), slur({Int(0x2702, -1), Int(0x2703, 1)}),
          slur({Int(0x2702, 1), Int(0x2703, 1)}), slur({Int(0x2702, 0), Int(0x2703, 2)}),
          slur({Int(0x2702, 0)}), Int(0x2701, 5)},
         0, nullptr},
        {"slur running backwards, across the notes' order", 0x2700,
         {slur({Int(0x2702, 1), Int(0x2703, 0), Int(0x2704, 1)})}, 1, nullptr},
        {"slur with unknown, short and mistyped fields", 0x2700,
         {slur({Int(0x7777, 1), Short(0x2702, 2), Int(0x2702, 0), Float(0x2703, 1.0f), Int(0x2703, 3),
                Int(0x2704, 7), Short(0x2705, 2), Record(0x2706, {Int(0x2702, 1)})})},
         1,
         [](MVScore& s) {
             const MVSlur* slur = s.slurs[0];
             // The end is note 3, the grace note: the 0x2703 field of the wrong type was passed
             // over and the integer after it was taken.
             EXPECT_EQ(slur->end->GetNoteClassType(), MVNoteClassGraceNote);
             // An orientation outside the table leaves the layout's own.
             EXPECT_FALSE(slur->bPlacementSet);
             EXPECT_FALSE(slur->bPhraseMark);
         }},
        {"glissandi: type out of range, pitch past the chord, same pitch, second on one pitch", 0x3100,
         {pc(0x3101, 3, 0, 1, 0, 0, {}), pc(0x3101, -1, 0, 1, 0, 0, {}), pc(0x3101, 0, 0, 1, 2, 0, {}),
          pc(0x3101, 0, 0, 1, -1, 0, {}), pc(0x3101, 0, 0, 0, 1, 1, {}), pc(0x3101, 1, 0, 1, 1, 0, {}),
          pc(0x3101, 2, 0, 1, 1, 1, {}), pc(0x3101, 0, 0, 2, 0, 0, {}), Int(0x3101, 1)},
         1,
         [](MVScore& s) {
             // Of nine records only the sixth survives, from pitch 1 of note 0 to pitch 0 of note
             // 1. The one after it is well formed but starts on the same pitch, which is already
             // taken by a glissando.
             const MVGlissando* g = s.glissandi[0];
             EXPECT_EQ(g->type, MVGlissandoStraight);
             EXPECT_EQ(g->end, g->end->note->pitches[0]);
         }},
        {"shift slides: unplaced end, grace start, short and unknown fields", 0x3500,
         {pc(0x3501, 0, 0, 2, 0, 0, {}), pc(0x3501, 0, 3, 1, 0, 1, {Short(0x3502, 1), Int(0x1111, 4)}),
          pc(0x3501, 0, 5, 1, 0, 0, {})},
         1,
         [](MVScore& s) {
             // The kept record starts at note 3. Its 0x3502 field has no payload, so the symbol
             // stays off, and the unknown field does not cost the connection.
             EXPECT_EQ(s.shiftSlides[0]->start->note->GetNoteClassType(), MVNoteClassGraceNote);
             EXPECT_FALSE(s.shiftSlides[0]->bShowSymbol);
         }},
        {"string articulations: types 0 and 3, side out of range", 0x3507,
         {pc(0x3508, 0, 0, 1, 0, 0, {}), pc(0x3508, 3, 0, 1, 0, 0, {}),
          pc(0x3508, 2, 0, 1, 1, 0, {Int(0x350F, 9), Bool(0x350A, true)}), pc(0x3508, 1, 1, 0, 0, 0, {Int(0x350F, 1)})},
         2,
         [](MVScore& s) {
             // Types 0 and 3 are refused, so the records of type 2 and 1 become elements 0 and 1.
             // Side 9 is dropped without dropping its articulation; side 1 is taken as down. Pitch
             // 0 of note 1 ends the first and starts the second, which is allowed.
             EXPECT_EQ(s.stringArticulations[0]->type, MVStringArticulationPullOff);
             EXPECT_TRUE(s.stringArticulations[0]->bShowSymbol);
             EXPECT_FALSE(s.stringArticulations[0]->bPlacementSet);
             EXPECT_TRUE(s.stringArticulations[1]->bPlacementSet);
             EXPECT_EQ(s.stringArticulations[1]->placement, MVOrientationDown);
         }},
    };
    Folder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVScore loaded;
        const Bytes crafted = Replace(frame, {{0x2400, notes}, {c.top, Container(c.top, c.records)}});
        // Bad records must not fail the load as a whole; they are dropped while the score still
        // opens.
        ASSERT_EQ(LoadBytes(folder, crafted, loaded), 1);
        const uint64_t counts[] = {loaded.slurs.GetCount(), loaded.glissandi.GetCount(), loaded.shiftSlides.GetCount(),
                                   loaded.stringArticulations.GetCount()};
        const uint16_t tops[] = {0x2700, 0x3100, 0x3500, 0x3507};
        // The three lists that the case does not concern must stay empty.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(counts[k], tops[k] == c.top ? c.kept : 0u) << tops[k];
        // The check indexes into the lists, so it runs only when the total is as expected; a wrong
        // count then fails above without reading past an end.
        if (c.check && (counts[0] + counts[1] + counts[2] + counts[3]) == c.kept)
            c.check(loaded);
        // The layout and a second save take what was kept.
        loaded.bLayoutDirty = true;
        loaded.CommitChange();
        loaded.szFilePath[0] = 0;
        const Bytes saved = Save(loaded);
        MVScore again;
        ASSERT_EQ(LoadBytes(folder, saved, again), 1);
        again.szFilePath[0] = 0;
        again.CommitChange();
        EXPECT_EQ(Dump(again), Dump(loaded));
    }
}

TEST(MVScoreConnections, ManyBrokenRecordsAreAllDropped)
{
    // Each kind's chunk full of records that name nothing, among a few
    // good ones: every broken one leaves the score, in one pass.
    Rich rich = MakeRich();
    const Bytes frame = Save(*rich.score);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(frame, 24, frame.size() - 4, top, 0));
    const uint16_t ids[] = {0x2700, 0x3100, 0x3500, 0x3507};
    const uint16_t records[] = {0x2701, 0x3101, 0x3501, 0x3508};
    const uint16_t fields[] = {0x2702, 0x3103, 0x3503, 0x350B};
    const uint16_t types[] = {0x2705, 0x3102, 0x3502, 0x3509};
    std::vector<std::pair<uint16_t, Bytes>> chunks;
    for (int k = 0; k < 4; ++k) {
        const Walked* kept = Top(top, ids[k]);
        ASSERT_NE(kept, nullptr);
        // Only the payload is copied, with the good records first. The header is built anew below
        // because the length changes.
        Bytes payload(frame.begin() + static_cast<long>(kept->start),
                      frame.begin() + static_cast<long>(kept->start + kept->length));
        // The type is one that the loader accepts, so the record falls by its note index,
        // 1073741824, which still fits a 32-bit integer but is far beyond the notes.
        const Bytes broken = Container(records[k], {Int(types[k], 1), Int(fields[k], 1 << 30)});
        for (int i = 0; i < 20000; ++i)
            payload.insert(payload.end(), broken.begin(), broken.end());
        Bytes chunk;
        // The chunk header is 12 bytes: a two-byte id, two zero bytes and an eight-byte payload
        // length.
        PutLE(chunk, ids[k], 2);
        PutLE(chunk, 0, 2);
        PutLE(chunk, payload.size(), 8);
        chunk.insert(chunk.end(), payload.begin(), payload.end());
        chunks.emplace_back(ids[k], chunk);
    }
    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, Replace(frame, chunks), loaded), 1);
    // 80000 broken records are gone and the 11 good ones are left, as many of each kind as in
    // MakeRich.
    EXPECT_EQ(loaded.slurs.GetCount(), 5u);
    EXPECT_EQ(loaded.glissandi.GetCount(), 2u);
    EXPECT_EQ(loaded.shiftSlides.GetCount(), 2u);
    EXPECT_EQ(loaded.stringArticulations.GetCount(), 2u);
    loaded.CommitChange();
    loaded.szFilePath[0] = 0;
    // Byte equality shows that the dropped records changed neither the order nor the fields of the
    // kept ones.
    EXPECT_TRUE(Save(loaded) == frame);
}

TEST(MVScoreConnections, CraftedLyrics)
{
    auto base = Builder().Build();
    const Bytes frame = Save(*base);
    auto binding = [](int32_t noteIndex) {
        std::vector<Chunk> f = {Float(0x1602, 0), Float(0x1603, 3.5f)};
        // -2 is this helper's own sign for a binding without a note field; it is never written to
        // the file.
        if (noteIndex != -2)
            f.push_back(Int(0x1605, noteIndex));
        return Record(0x1601, f);
    };
    auto lyric = [&](std::vector<Chunk> f) { return Record(0x1371, f); };
    // These sit in the record of note 0, and each names its note again in its binding, so a lyric
    // is kept only if the binding names a note that can hold it. Verses run from 0 to 5, hence the
    // drop of 6 and -1.
    const std::vector<Chunk> lyrics = {
        // Kept: plain; an extender without text; the older face and size
        // fields; a colour; unknown and short fields passed over.
        lyric({Int(0x1363, 0), Text(0x1353, "one"), binding(0)}),
        lyric({Int(0x1363, 1), Bool(0x1373, true), binding(0)}),
        lyric({Int(0x1363, 2), Text(0x1353, "old"), Text(0x2805, "DejaVu Sans"), Float(0x2806, 0.5f),
               Int(0x1343, 1), binding(0)}),
        lyric({Int(0x7000, 3), Short(0x1372, 1), Int(0x1363, 3), Text(0x1353, "red"),
               {0x1354, 11, Bytes{0xFF, 0x10, 0x00, 0x80}}, Short(0x1373, 1), binding(0)}),
        // Dropped: verse 6, -1, short; no text and no extender; a grace
        // note, no note, an unplaced note, a note past the end.
        lyric({Int(0x1363, 6), Text(0x1353, "six"), binding(0)}),
        lyric({Int(0x1363, -1), Text(0x1353, "neg"), binding(0)}),
        lyric({Short(0x1363, 2), Text(0x1353, "short"), binding(0)}),
        lyric({Int(0x1363, 0), Text(0x1353, ""), binding(0)}),
        lyric({Int(0x1363, 0), Text(0x1353, "grace"), binding(2)}),
        lyric({Int(0x1363, 0), Text(0x1353, "none"), binding(-2)}),
        lyric({Int(0x1363, 0), Text(0x1353, "away"), binding(1)}),
        lyric({Int(0x1363, 0), Text(0x1353, "past"), binding(7)}),
        Int(0x1371, 4),
        Record(0x1380, {Int(0x2404, 0), lyric({Int(0x1363, 0), Text(0x1353, "free"), binding(0)})}),
    };
    auto pitches = Record(0x2500, {Record(0x2501, {Int(0x2503, 36)})});
    // Note 0 is in bar 0, note 1 in bar 9, which does not exist, and note 2 is a grace note of
    // note 0. These are the indices the bindings above refer to. Note 0 gives no voice and is
    // expected in voice 0.
    const Bytes notes =
        Container(0x2400, {Record(0x2401, {Int(0x2402, 0), Int(0x2403, 0), Float(0x2405, 0.5f), pitches,
                                           Record(0x1370, lyrics)}),
                           Record(0x2401, {Int(0x2402, 0), Int(0x2403, 9), pitches,
                                           Record(0x1370, {lyric({Int(0x1363, 0), Text(0x1353, "lost"),
                                                                  binding(1)})})}),
                           Record(0x24A0, {pitches, Int(0x24A1, 0)})});
    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, Replace(frame, {{0x2400, notes}}), loaded), 1);
    const MVNote* n = loaded.GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(n, nullptr);
    std::vector<std::string> texts;
    for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
        texts.push_back(std::to_string(l->verse) + ":" + l->text.GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"0:one", "1:", "2:old", "3:red"}));
    EXPECT_EQ(loaded.lyricCount, 4u);
    const MVLyric* extender = n->lyrics.GetHead()->next;
    EXPECT_TRUE(extender->bExtender);
    const MVLyric* old = extender->next;
    // Family, size and style stood directly in the lyric record instead of in a 0x1340 font
    // record, and each still raises its override flag.
    EXPECT_EQ(old->overrides, MVLyric::kOverrideFamily | MVLyric::kOverrideSize | MVLyric::kOverrideStyle);
    EXPECT_STREQ(old->font.szFamily, "DejaVu Sans");
    EXPECT_FLOAT_EQ(old->font.size, 0.5f);
    EXPECT_EQ(old->font.style, 1);
    const MVLyric* red = old->next;
    EXPECT_EQ(red->overrides, MVLyric::kOverrideColor);
    // Each byte of the colour field becomes the high byte of a 16-bit component: 0xFF gives 0xFF00
    // and 0x10 gives 0x1000.
    EXPECT_EQ(red->color.red, 0xFF00);
    EXPECT_EQ(red->color.green, 0x1000);
    // The hyphen field of this lyric had an empty payload, so the flag keeps its default.
    EXPECT_FALSE(red->bHyphen);
    EXPECT_FLOAT_EQ(red->binding.y, 3.5f);
    EXPECT_EQ(red->binding.note, n);
    loaded.CommitChange();
}

TEST(MVScoreConnections, MemoryReadersAndFreeLyrics)
{
    // The clipboard's side: the records read from memory as from a file,
    // and free lyrics with the voice of their note.
    Rich rich = MakeRich();
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    ASSERT_TRUE(writer.Open(stream, 6, 3));
    // The whole score is written before the loose lyrics, because their bindings store the
    // fileIndex of notes and must agree with the indices in this stream.
    MVSaveScore(rich.score.get(), writer);
    // Here the lyric container stands at the top level, not inside a note record, so each lyric
    // has to carry its voice, the second argument of MVWriteLyric.
    writer.StartContainer(0x1370);
    const MVLyric* hal = rich.chord1->lyrics.GetHead();
    MVWriteLyric(hal, 2, writer);
    MVWriteLyric(hal, 4, writer);
    MVWriteLyric(rich.chord2->lyrics.GetHead()->next, 0, writer);
    writer.EndContainer(0x1370);
    ASSERT_TRUE(writer.Close());
    stream.Close();

    // The reader works on the array's own memory, so the array has to stay alive and unchanged
    // while it reads.
    LInputStreamBuffer in(array.Get(), array.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(in, 6));
    MVScore target;
    LVector<MVLoadedSlur> slurs;
    LVector<MVLoadedGlissando> glissandi;
    LVector<MVLoadedShiftSlide> slides;
    LVector<MVLoadedStringArticulation> articulations;
    LVector<MVLoadedFreeLyric> free;
    // Only top-level chunks are visited, and the notes are skipped with the rest. The target
    // therefore has no notes, and what is read can keep just note and pitch indices.
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case 0x2700: MVReadSlurs(target, reader, it.GetChunk(), slurs); break;
        case 0x3100: MVReadGlissandos(target, reader, it.GetChunk(), glissandi); break;
        case 0x3500: MVReadShiftSlides(target, reader, it.GetChunk(), slides); break;
        case 0x3507: MVReadStringArticulations(target, reader, it.GetChunk(), articulations); break;
        case 0x1370: MVReadLyrics(target, reader, it.GetChunk(), free); break;
        default: it->Skip();
        }
    }
    ASSERT_EQ(slurs.GetCount(), 5u);
    // The records come in the order of the file, so the last slur is the one that starts at the
    // far grace note.
    EXPECT_EQ(slurs[4].startNoteIndex, rich.farGrace->fileIndex);
    EXPECT_EQ(slurs[4].endNoteIndex, rich.n5->fileIndex);
    ASSERT_EQ(slides.GetCount(), 2u);
    EXPECT_EQ(slides[0].startPitchIndex, 1);
    EXPECT_EQ(slides[0].endPitchIndex, 0);
    EXPECT_TRUE(slides[0].connection->bShowSymbol);
    ASSERT_EQ(glissandi.GetCount(), 2u);
    EXPECT_EQ(glissandi[1].connection->type, MVPortamento);
    ASSERT_EQ(articulations.GetCount(), 2u);
    EXPECT_TRUE(articulations[0].connection->bPlacementSet);
    EXPECT_FALSE(articulations[1].connection->bPlacementSet);
    // Read, not bound: they wait in the score's lists for a paste.
    EXPECT_EQ(target.slurs.GetCount(), 5u);
    // A slur is already in the target's list although it has no start: its ends are known only as
    // the indices beside it.
    EXPECT_EQ(slurs[0].slur->start, nullptr);

    // Voice 4 is not written.
    ASSERT_EQ(free.GetCount(), 2u);
    EXPECT_EQ(free[0].voice, 2);
    EXPECT_STREQ(free[0].loaded.lyric->text.GetString(), "Hal");
    EXPECT_TRUE(free[0].loaded.lyric->bHyphen);
    EXPECT_EQ(free[0].loaded.binding.noteIndex, rich.chord1->fileIndex);
    EXPECT_EQ(free[1].voice, 0);
    // The lyric's own colour travels with a free lyric just as it does inside a note record.
    EXPECT_EQ(free[1].loaded.lyric->color.blue, 0xAB00);
    // The free lyrics have no note to hold them, so they are released through this call, which
    // also empties the vector.
    MVDestroyLoadedLyrics(free);
    EXPECT_EQ(free.GetCount(), 0u);
    // Unbound pitch connections are the score's to free; the slurs too.
}
