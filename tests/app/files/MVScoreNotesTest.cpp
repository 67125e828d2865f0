// The notes chunk of the score file: the note-index walk, the field order
// of the records, a rich round trip compared field by field, and crafted
// records that must be refused without a crash or a leak (the ASan build
// runs LeakSanitizer).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/files/MVScoreNotes.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using namespace mvtest::sdf;

// A file whose root holds the notes chunk alone, as MVSaveScore writes it.
Bytes NotesFile(MVScore& score)
{
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(array);
    LSDFWriter<LOutputStreamByteArray> writer;
    EXPECT_TRUE(writer.Open(stream, 5, 3));
    MVWriteNotes(score, writer);
    EXPECT_TRUE(writer.Close());
    stream.Close();
    return Bytes(array.Get(), array.Get() + array.GetSize());
}

// The notes chunks of a file loaded into a score that already has its
// bars and staves, the way the score loader does it; the entries stay for
// the caller, who ends the load with MVDestroyUnplacedNotes.
void LoadNotes(const Folder& folder, const Bytes& bytes, MVScore& score, LVector<MVLoadedNote>& loaded)
{
    const std::string path = folder.Path("notes.mvd");
    WriteBytes(path, bytes);
    LInputStreamFile stream;
    ASSERT_TRUE(stream.Open(path.c_str(), 0));
    LSDFReader<LInputStreamFile> reader;
    ASSERT_TRUE(reader.Open(stream, 5));
    for (LSDFReaderChunkIterator<LInputStreamFile> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == 0x2400)
            MVLoadNotes(score, reader, it.GetChunk(), loaded);
        else
            it->Skip();
    }
}

// The same chunks read from memory, nothing attached.
void ReadNotesFromMemory(const Bytes& bytes, MVScore& score, LVector<MVLoadedNote>& loaded)
{
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(stream, 5));
    LVector<MVLoadedLyric> lyrics;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == 0x2400)
            MVReadNotes(score, reader, it.GetChunk(), loaded, lyrics);
        else
            it->Skip();
    }
    MVDestroyLoadedLyrics(lyrics);
}

template <class T>
std::string DumpMark(const MVNoteMark<T>* mark)
{
    if (!mark)
        return "-";
    return std::to_string(mark->type) + "@" + mvtest::DumpFloat(mark->xOffset) + "," + mvtest::DumpFloat(mark->yOffset);
}

// Every field the notes chunk carries, for one element and its grace
// chain.
std::string DumpElement(const MVBaseNote& n)
{
    std::ostringstream o;
    o << "type=" << n.noteType << " dots=" << n.dots << " orn=" << n.ornament << "@"
      << mvtest::DumpFloat(n.ornamentOffset)
      << " arts=";
    std::vector<std::string> arts;
    for (const MVArticulationMark* m = n.articulations.GetHead(); m; m = m->next)
        arts.push_back(DumpMark(m));
    for (const std::string& a : arts)
        o << a << ";";
    if (n.GetNoteClassType() == MVNoteClassNote) {
        const MVNote& note = static_cast<const MVNote&>(n);
        const MVNoteMarks& marks = n.Marks();
        o << " pos=" << mvtest::DumpFloat(note.position) << " pause=" << DumpMark(marks.pauseMark)
          << " arp=" << DumpMark(marks.arpeggio) << " in=" << DumpMark(marks.slideIn)
          << (marks.slideIn ? "/" + std::to_string(marks.slideIn->lineType) : "") << " out=" << DumpMark(marks.slideOut)
          << (marks.slideOut ? "/" + std::to_string(marks.slideOut->lineType) : "") << " trem="
          << (marks.tremolo && marks.tremolo->note == &n ? std::to_string(marks.tremolo->type) : "-")
          << " stem=" << (n.bStemFixed ? std::to_string(n.fixedStemOrientation) : "auto")
          << " beam=" << note.GetBeamOrientation() << " break=" << n.beamBreak
          << (note.bInvisible ? " invisible" : "");
    } else {
        o << " grace=" << static_cast<const MVGraceNote&>(n).graceType;
    }
    o << "\n";
    for (const MVPitch* p : n.pitches) {
        const MVPitchMarks& marks = p->Marks();
        o << "    pitch " << p->step << " acc=" << p->accidental << "@"
          << mvtest::DumpFloat(p->accidentalOffset) << " vel=" << p->velocity << " pos=" << p->staffPosition
          << " tab=" << p->tabPosition << " finger=" << p->fingering << " head=" << p->noteHead
          << " paren=" << p->bParenthesized << " ghost=" << p->bGhostNote << " name=" << p->bShowName
          << " colour=" << mvtest::DumpColor(p->color) << " tie=";
        if (marks.tie)
            o << (marks.tie->bOrientationSet ? std::to_string(marks.tie->orientation) : "auto");
        else
            o << "-";
        // A curve without a point is not written: it reads as no bend.
        o << " bend=";
        if (marks.bend && std::any_of(std::begin(marks.bend->info.values), std::end(marks.bend->info.values),
                                      [](int8_t v) { return v >= 1 && v <= 12; }))
            for (int8_t v : marks.bend->info.values)
                o << int(v) << ",";
        o << "\n";
    }
    if (n.graceNotes)
        o << "   grace of " << (n.graceNotes->host == &n ? "this" : "!host") << ": "
          << DumpElement(*n.graceNotes);
    return o.str();
}

std::string DumpNotes(const MVScore& score)
{
    std::ostringstream o;
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
                for (const MVNote* n = score.GetCell(b, s)->voices[v].notes.GetHead(); n;
                     n = static_cast<const MVNote*>(n->next))
                    o << "bar " << b << " stave " << s << " voice " << v << ": " << DumpElement(*n);
    return o.str();
}

bool BoolField(const Bytes& b, const Walked& record, uint16_t id)
{
    for (const Walked& c : record.children)
        if (c.id == id)
            return b.at(c.start) != 0;
    ADD_FAILURE() << "no field 0x" << std::hex << id;
    return false;
}

bool HasField(const Walked& record, uint16_t id)
{
    for (const Walked& c : record.children)
        if (c.id == id)
            return true;
    return false;
}

// The children of the notes chunk of a file that holds only that chunk.
std::vector<Walked> NoteRecords(const Bytes& b)
{
    std::vector<Walked> top;
    EXPECT_TRUE(Walk(b, 24, b.size() - 4, top, 0));
    EXPECT_EQ(top.size(), 1u);
    if (top.size() != 1 || top[0].id != 0x2400)
        return {};
    return top[0].children;
}

mvtest::ScoreBuilder TwoPartBuilder()
{
    return mvtest::ScoreBuilder()
        .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
        .Part("Guitar", {mvtest::Tablature(6)})
        .Bars(2)
        .Clef(0, 1, MVClefBass);
}

MVBend* MakeBend(std::vector<int> values)
{
    MVBendInfo info;
    for (unsigned k = 0; k < MVBendInfo::kPointCount; ++k)
        info.values[k] = static_cast<int8_t>(k < values.size() ? values[k] : -1);
    return MVScore::CreateBend(info);
}

// A score with a bit of everything the notes chunk carries.
std::unique_ptr<MVScore> MakeRichScore()
{
    auto score = TwoPartBuilder().Build();
    MVScore& s = *score;
    MVNote* chord = mvtest::AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter,
                                    {35, {37, MVAccidentalSharp}, {39, MVAccidentalDoubleFlat}}, 1);
    s.SetNoteAccent(chord, MVAccentStaccato);
    s.SetNoteAccent(chord, MVAccentAccent);
    chord->articulations.GetHead()->xOffset = 0.25f;
    chord->articulations.GetHead()->yOffset = -0.5f;
    chord->ornament = MVOrnamentTrill;
    chord->ornamentOffset = 0.125f;
    s.SetNoteMark(chord, MVPauseMarkBreath);
    s.SetNoteMark(chord, MVArpeggioUp);
    chord->Marks().arpeggio->xOffset = -0.375f;
    s.SetSlideMark(chord, MVSlideInBelow, MVLineCurved);
    s.SetSlideMark(chord, MVSlideOutDown, MVLineWavy);
    chord->Marks().slideOut->yOffset = 0.75f;
    chord->bStemFixed = true;
    chord->fixedStemOrientation = MVOrientationDown;
    chord->stemOrientation = MVOrientationDown;
    chord->beamBreak = 1;
    MVPitch* sharp = chord->pitches[1];
    sharp->accidentalOffset = 0.2f;
    sharp->bShowName = true;
    sharp->noteHead = static_cast<MVNoteHeadGroup>(2);
    sharp->bParenthesized = true;
    sharp->fingering = static_cast<MVFingerPickingType>(3);
    sharp->color = LGuiColor{0xFF00, 0x1200, 0};
    chord->pitches[2]->bGhostNote = true;
    s.SetPitchBend(chord->pitches[0], MakeBend({0, 2, 4, 4, -1, 0}));

    // Two eighths joined by a two-note tremolo, the second tied onward.
    MVNote* first = mvtest::AddNote(s, 0, 0, 0, 1.5f, MVNoteTypeEighth, {40});
    MVNote* second = mvtest::AddNote(s, 0, 0, 0, 2.0f, MVNoteTypeEighth, {40});
    s.SetTremolo(first, MVTremoloTwoNote16th);
    first->beamOrientation = MVOrientationUp;
    MVTie* down = s.CreateTie();
    down->orientation = MVOrientationDown;
    down->bOrientationSet = true;
    s.SetPitchTie(second->pitches[0], down);
    MVNote* third = mvtest::AddNote(s, 0, 0, 0, 2.5f, MVNoteTypeHalf, {40, 44});
    s.SetPitchTie(third->pitches[1], s.CreateTie());
    s.SetTremolo(third, MVTremoloBuzzRoll);
    // A bend with no point at all is not written.
    s.SetPitchBend(third->pitches[0], MakeBend({}));

    // A rest of voice 1 moved off the middle line.
    MVNote* rest = mvtest::AddRest(s, 0, 0, 1, 0.5f, MVNoteTypeHalf);
    rest->pitches[0]->staffPosition = 2;

    // A grace chain of two before a note of the bass stave.
    MVNote* bass = mvtest::AddNote(s, 1, 1, 0, 0.5f, MVNoteTypeWhole, {{24, MVAccidentalFlat}});
    MVGraceNote* near = mvtest::AddGraceNote(s, bass, {26}, MVNoteTypeEighth, MVGraceAppoggiatura);
    MVGraceNote* far = mvtest::AddGraceNote(s, bass, {27, 29}, MVNoteTypeSixteenth);
    s.SetNoteAccent(near, MVAccentTenuto);
    far->ornament = MVOrnamentUpperMordent;
    far->dots = 1;

    // A chord on the tablature stave, strings given.
    MVNote* tab = mvtest::AddNote(s, 0, 2, 0, 0.5f, MVNoteTypeQuarter, {28, 37});
    tab->pitches[0]->tabPosition = 8;
    tab->pitches[1]->tabPosition = 2;
    s.bLayoutDirty = true;
    s.CommitChange();
    return score;
}

} // namespace

TEST(MVScoreNotes, NoteIndexWalk)
{
    // Voice 0 with two grace notes, then voice 1 of the same cell, then a
    // note of the next stave and one of the next bar.
    auto score = TwoPartBuilder().Build();
    MVNote* a = mvtest::AddNote(*score, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {35});
    MVGraceNote* g1 = mvtest::AddGraceNote(*score, a, {36});
    MVGraceNote* g2 = mvtest::AddGraceNote(*score, a, {37});
    MVNote* b = mvtest::AddNote(*score, 0, 0, 1, 0.5f, MVNoteTypeQuarter, {30});
    MVNote* c = mvtest::AddNote(*score, 1, 0, 0, 0.5f, MVNoteTypeQuarter, {31});
    MVNote* d = mvtest::AddNote(*score, 0, 1, 3, 0.5f, MVNoteTypeQuarter, {20});
    score->CommitChange();

    const Bytes bytes = NotesFile(*score);
    EXPECT_EQ(a->fileIndex, 0);
    EXPECT_EQ(g1->fileIndex, 1);
    EXPECT_EQ(g2->fileIndex, 2);
    EXPECT_EQ(b->fileIndex, 3);
    EXPECT_EQ(d->fileIndex, 4);
    EXPECT_EQ(c->fileIndex, 5);

    const std::vector<Walked> records = NoteRecords(bytes);
    ASSERT_EQ(records.size(), 6u);
    const uint16_t kinds[] = {0x2401, 0x24A0, 0x24A0, 0x2401, 0x2401, 0x2401};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].id, kinds[i]) << i;
    EXPECT_EQ(IntField(bytes, records[1], 0x24A1), 0);
    EXPECT_EQ(IntField(bytes, records[2], 0x24A1), 1);
    const int32_t places[][3] = {{0, 0, 0}, {}, {}, {0, 0, 1}, {1, 0, 3}, {0, 1, 0}};
    for (size_t i : {0u, 3u, 4u, 5u}) {
        EXPECT_EQ(IntField(bytes, records[i], 0x2402), places[i][0]) << i;
        EXPECT_EQ(IntField(bytes, records[i], 0x2403), places[i][1]) << i;
        EXPECT_EQ(IntField(bytes, records[i], 0x2404), places[i][2]) << i;
    }

    // Read back, entry by entry in the same numbering.
    Folder folder;
    auto loaded = TwoPartBuilder().Build();
    LVector<MVLoadedNote> entries;
    LoadNotes(folder, bytes, *loaded, entries);
    ASSERT_EQ(entries.GetCount(), 6u);
    MVBaseNote* note = MVResolveLoadedNote(entries, 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note, loaded->GetCell(0, 0)->voices[0].notes.GetHead());
    EXPECT_EQ(note->graceNotes, MVResolveLoadedNote(entries, 1));
    ASSERT_NE(note->graceNotes, nullptr);
    EXPECT_EQ(note->graceNotes->graceNotes, MVResolveLoadedNote(entries, 2));
    EXPECT_EQ(MVResolveLoadedNote(entries, 3), loaded->GetCell(0, 0)->voices[1].notes.GetHead());
    EXPECT_EQ(MVResolveLoadedNote(entries, 4), loaded->GetCell(0, 1)->voices[3].notes.GetHead());
    EXPECT_EQ(MVResolveLoadedNote(entries, 5), loaded->GetCell(1, 0)->voices[0].notes.GetHead());
    EXPECT_EQ(MVResolveLoadedNote(entries, 6), nullptr);
    EXPECT_EQ(MVResolveLoadedNote(entries, static_cast<uint32_t>(-1)), nullptr);
    EXPECT_EQ(entries[1].staveIndex, UINT32_MAX);
    EXPECT_EQ(entries[1].barIndex, UINT32_MAX);
    EXPECT_EQ(entries[1].voice, 0u);
    MVDestroyUnplacedNotes(*loaded, entries);
    EXPECT_EQ(entries.GetCount(), 0u);
    loaded->CommitChange();
    EXPECT_EQ(DumpNotes(*loaded), DumpNotes(*score));
}

TEST(MVScoreNotes, RecordFieldOrder)
{
    auto score = MakeRichScore();
    const Bytes bytes = NotesFile(*score);
    const std::vector<Walked> records = NoteRecords(bytes);
    ASSERT_EQ(records.size(), 9u);
    for (const Walked& r : records)
        ExpectFieldLengths(bytes, r);

    // The chord: every optional field present, the lyrics container last
    // and empty.
    EXPECT_EQ(Ids(records[0]), (std::vector<uint16_t>{0x2402, 0x2403, 0x2404, 0x2405, 0x2406, 0x2407, 0x3483, 0x3483,
                                                      0x2409, 0x2410, 0x24B0, 0x24B1, 0x3300, 0x3300, 0x2411,
                                                      0x2413, 0x2500, 0x1370}));
    EXPECT_EQ(records[0].children.back().length, 0u);
    // The slide in before the slide out; the mark offsets only when set.
    const Walked& in = records[0].children[12];
    ASSERT_EQ(Ids(in), (std::vector<uint16_t>{0x3301, 0x3302}));
    EXPECT_EQ(Ids(in.children[0]), (std::vector<uint16_t>{0x0A00}));
    EXPECT_EQ(IntField(bytes, in.children[0], 0x0A00), MVSlideInBelow);
    EXPECT_EQ(IntField(bytes, in, 0x3302), MVLineCurved);
    EXPECT_EQ(Ids(records[0].children[13].children[0]), (std::vector<uint16_t>{0x0A00, 0x0A02}));
    EXPECT_EQ(Ids(records[0].children[6]), (std::vector<uint16_t>{0x0A00, 0x0A01, 0x0A02}));

    // The pitches lowest first; the full field order on the sharp one.
    const Walked& pitches = records[0].children[16];
    ASSERT_EQ(pitches.children.size(), 3u);
    EXPECT_EQ(IntField(bytes, pitches.children[0], 0x2503), 35);
    EXPECT_EQ(IntField(bytes, pitches.children[2], 0x2503), 39);
    EXPECT_EQ(Ids(pitches.children[1]), (std::vector<uint16_t>{0x2502, 0x2503, 0x2504, 0x2509, 0x2506, 0x2507, 0x2508,
                                                               0x2519, 0x251A, 0x251B, 0x251C, 0x2510, 0x2521}));
    // The bend of the lowest: thirteen bytes.
    const std::vector<uint16_t> bent = Ids(pitches.children[0]);
    EXPECT_EQ(bent[bent.size() - 2], 0x2520);
    EXPECT_EQ(pitches.children[0].children[bent.size() - 2].length, 13u);

    // The two-note tremolo on the first of the pair only, with its beam
    // setting; the tie direction only where the user set it.
    EXPECT_EQ(IntField(bytes, records[1], 0x2414), MVTremoloTwoNote16th);
    EXPECT_EQ(IntField(bytes, records[1], 0x2412), MVOrientationUp);
    EXPECT_FALSE(HasField(records[2], 0x2414));
    const Walked& tied = records[2].children[records[2].children.size() - 2].children[0];
    EXPECT_TRUE(BoolField(bytes, tied, 0x2510));
    EXPECT_EQ(IntField(bytes, tied, 0x2511), MVOrientationDown);
    const Walked& third = records[3];
    EXPECT_EQ(IntField(bytes, third, 0x2414), MVTremoloBuzzRoll);
    const Walked& thirdPitches = third.children[third.children.size() - 2];
    EXPECT_FALSE(HasField(thirdPitches.children[0], 0x2520));
    EXPECT_TRUE(BoolField(bytes, thirdPitches.children[1], 0x2510));
    EXPECT_FALSE(BoolField(bytes, thirdPitches.children[0], 0x2510));
    EXPECT_FALSE(HasField(thirdPitches.children[1], 0x2511));

    // Bar 0's tablature stave comes before bar 1's bass note.
    EXPECT_EQ(IntField(bytes, records[5], 0x2402), 2);
    EXPECT_EQ(IntField(bytes, records[6], 0x2403), 1);
    // Grace notes: their own fields, the chain index and kind last.
    ASSERT_EQ(records[7].id, 0x24A0);
    EXPECT_EQ(Ids(records[7]), (std::vector<uint16_t>{0x2406, 0x3483, 0x2500, 0x24A1, 0x24A2}));
    EXPECT_EQ(IntField(bytes, records[7], 0x24A1), 6);
    EXPECT_EQ(IntField(bytes, records[7], 0x24A2), MVGraceAppoggiatura);
    EXPECT_EQ(Ids(records[8]), (std::vector<uint16_t>{0x2406, 0x2407, 0x2409, 0x2410, 0x2500, 0x24A1, 0x24A2}));
    EXPECT_EQ(IntField(bytes, records[8], 0x24A1), 7);
}

TEST(MVScoreNotes, RichRoundTrip)
{
    auto score = MakeRichScore();
    const Bytes bytes = NotesFile(*score);
    Folder folder;
    auto loaded = TwoPartBuilder().Build();
    LVector<MVLoadedNote> entries;
    LoadNotes(folder, bytes, *loaded, entries);
    EXPECT_EQ(entries.GetCount(), 9u);
    MVDestroyUnplacedNotes(*loaded, entries);

    loaded->CommitChange();
    // The articulations come back in the order they were written.
    EXPECT_EQ(DumpNotes(*loaded), DumpNotes(*score));
    EXPECT_EQ(Dump(*loaded), Dump(*score));
    const MVNote* chord = loaded->GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->articulations.GetHead()->type, score->GetCell(0, 0)->voices[0].notes.GetHead()->articulations.GetHead()->type);
    // Both accidental fields take the written one.
    EXPECT_EQ(chord->pitches[1]->preferredAccidental, MVAccidentalSharp);
    // The curve without a point did not come back.
    const MVNote* third = static_cast<const MVNote*>(chord->next->next->next);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->pitches[0]->Marks().bend, nullptr);
    // Written again, the file is the same.
    EXPECT_EQ(NotesFile(*loaded), bytes);
}

// A rest kept only for its time carries a field of its own, written only
// for it: files without the field (older ones) load their rests shown, and
// the field on a note or of another type changes nothing.
TEST(MVScoreNotes, InvisibleRestsRoundTrip)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Rest(0, 0, 0, 1.5f, MVNoteTypeQuarter)
                     .Rest(0, 0, 0, 2.5f, MVNoteTypeQuarter)
                     .Note(0, 0, 0, 3.5f, MVNoteTypeQuarter, {37})
                     .Build();
    std::vector<MVNote*> notes;
    for (MVNote* n = score->GetCell(0, 0)->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        notes.push_back(n);
    ASSERT_EQ(notes.size(), 4u);
    notes[1]->bInvisible = true;
    notes[3]->bInvisible = true;

    const Bytes bytes = NotesFile(*score);
    const std::vector<Walked> records = NoteRecords(bytes);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Ids(records[1]), (std::vector<uint16_t>{0x2402, 0x2403, 0x2404, 0x2405, 0x2406, 0x2415, 0x2500, 0x1370}));
    EXPECT_TRUE(BoolField(bytes, records[1], 0x2415));
    for (size_t i : {0, 2, 3})
        EXPECT_FALSE(HasField(records[i], 0x2415)) << "record " << i;

    // The whole file there and back, and written again the same.
    const Bytes file = Save(*score);
    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, file, loaded), 1);
    loaded.CommitChange();
    const MVNote* rest = static_cast<const MVNote*>(loaded.GetCell(0, 0)->voices[0].notes.GetHead()->next);
    ASSERT_TRUE(rest && rest->IsRest());
    EXPECT_TRUE(rest->IsInvisibleRest());
    EXPECT_FALSE(static_cast<const MVNote*>(rest->next)->bInvisible);
    EXPECT_FALSE(static_cast<const MVNote*>(rest->next->next)->bInvisible);
    loaded.szFilePath[0] = 0;
    const Bytes again = Save(loaded);
    EXPECT_TRUE(again == file) << FirstDifference(again, file);

    // Crafted: the field on a pitched note, and an int in its place.
    auto record = [](float x, uint32_t velocity, Chunk flag) {
        return Record(0x2401, {Int(0x2402, 0), Int(0x2403, 0), Int(0x2404, 1), Float(0x2405, x), flag,
                               Record(0x2500, {Record(0x2501, {Int(0x2503, 36), Int(0x2506, int32_t(velocity))})})});
    };
    const Bytes crafted = File({Record(0x2400, {record(0.5f, 78, Bool(0x2415, true)),
                                                record(1.5f, 0, Int(0x2415, 1))})});
    auto target = TwoPartBuilder().Build();
    LVector<MVLoadedNote> entries;
    LoadNotes(folder, crafted, *target, entries);
    MVDestroyUnplacedNotes(*target, entries);
    const MVNote* note = target->GetCell(0, 0)->voices[1].notes.GetHead();
    ASSERT_TRUE(note && note->next);
    EXPECT_FALSE(note->IsInvisibleRest()) << "a note is never hidden";
    EXPECT_FALSE(static_cast<const MVNote*>(note->next)->bInvisible) << "only a bool sets it";
}

TEST(MVScoreNotes, TablatureChordFollowsItsStrings)
{
    // The same chord, low step on a high string, on a standard and on the
    // tablature stave: only the tablature orders it by string.
    auto score = TwoPartBuilder().Build();
    MVNote* standard = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {28, 37});
    MVNote* tab = mvtest::AddNote(*score, 0, 2, 0, 0.5f, MVNoteTypeQuarter, {28, 37});
    score->CommitChange();
    for (MVNote* n : {standard, tab}) {
        n->pitches[0]->tabPosition = 8;
        n->pitches[1]->tabPosition = 2;
    }
    const Bytes bytes = NotesFile(*score);
    Folder folder;
    auto loaded = TwoPartBuilder().Build();
    LVector<MVLoadedNote> entries;
    LoadNotes(folder, bytes, *loaded, entries);
    MVDestroyUnplacedNotes(*loaded, entries);
    const MVNote* s = loaded->GetCell(0, 0)->voices[0].notes.GetHead();
    const MVNote* t = loaded->GetCell(0, 2)->voices[0].notes.GetHead();
    ASSERT_TRUE(s && t);
    ASSERT_EQ(s->pitches.GetCount(), 2u);
    ASSERT_EQ(t->pitches.GetCount(), 2u);
    EXPECT_EQ(s->pitches[0]->step, 28u);
    EXPECT_EQ(t->pitches[0]->step, 37u);
    EXPECT_EQ(t->pitches[0]->tabPosition, 2);
    EXPECT_EQ(t->pitches[1]->tabPosition, 8);
}

TEST(MVScoreNotes, BothStreamsReadAlike)
{
    auto score = MakeRichScore();
    const Bytes bytes = NotesFile(*score);
    Folder folder;
    auto fromFile = TwoPartBuilder().Build();
    auto fromMemory = TwoPartBuilder().Build();
    LVector<MVLoadedNote> fileEntries;
    LVector<MVLoadedNote> memoryEntries;
    // Read only, as the clipboard does: nothing is attached.
    {
        const std::string path = folder.Path("notes.mvd");
        WriteBytes(path, bytes);
        LInputStreamFile stream;
        ASSERT_TRUE(stream.Open(path.c_str(), 0));
        LSDFReader<LInputStreamFile> reader;
        ASSERT_TRUE(reader.Open(stream, 5));
        LVector<MVLoadedLyric> lyrics;
        for (LSDFReaderChunkIterator<LInputStreamFile> it(reader); it.IsValid(); it.StartNextChunk())
            MVReadNotes(*fromFile, reader, it.GetChunk(), fileEntries, lyrics);
        MVDestroyLoadedLyrics(lyrics);
    }
    ReadNotesFromMemory(bytes, *fromMemory, memoryEntries);
    ASSERT_EQ(fileEntries.GetCount(), 9u);
    ASSERT_EQ(memoryEntries.GetCount(), 9u);
    for (uint64_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fileEntries[i].staveIndex, memoryEntries[i].staveIndex);
        EXPECT_EQ(fileEntries[i].barIndex, memoryEntries[i].barIndex);
        EXPECT_EQ(fileEntries[i].voice, memoryEntries[i].voice);
        ASSERT_NE(fileEntries[i].note, nullptr);
        ASSERT_NE(memoryEntries[i].note, nullptr);
        EXPECT_EQ(fileEntries[i].note->graceNotes, nullptr);
        EXPECT_EQ(DumpElement(*fileEntries[i].note), DumpElement(*memoryEntries[i].note));
    }
    EXPECT_EQ(memoryEntries[8].note->fileIndex, 7);
    // Nothing was placed: every note goes.
    MVDestroyUnplacedNotes(*fromFile, fileEntries);
    MVDestroyUnplacedNotes(*fromMemory, memoryEntries);
    EXPECT_EQ(fromMemory->tieCount, 0u);
}

TEST(MVScoreNotes, CraftedRecords)
{
    auto pitch = [](std::vector<Chunk> fields) { return Record(0x2501, fields); };
    auto pitches = [](std::vector<Chunk> list) { return Record(0x2500, list); };
    auto note = [&](int32_t stave, int32_t bar, int32_t voice, float x, std::vector<Chunk> more = {}) {
        std::vector<Chunk> fields = {Int(0x2402, stave), Int(0x2403, bar), Int(0x2404, voice), Float(0x2405, x)};
        fields.insert(fields.end(), more.begin(), more.end());
        if (more.empty())
            fields.push_back(pitches({pitch({Int(0x2503, 36)})}));
        return Record(0x2401, fields);
    };
    auto grace = [&](int32_t parent, std::vector<Chunk> more = {}) {
        std::vector<Chunk> fields = {Int(0x2406, 3), pitches({pitch({Int(0x2503, 37)})})};
        fields.insert(fields.end(), more.begin(), more.end());
        fields.push_back(Int(0x24A1, parent));
        return Record(0x24A0, fields);
    };
    auto mark = [](uint16_t id, std::vector<Chunk> fields) { return Record(id, fields); };
    const Chunk tied = Bool(0x2510, true);
    const Chunk shortInt{0x2406, 2, Bytes{1, 0}};
    const Chunk shortFloat{0x2405, 4, Bytes{0, 0, 0x80}};
    const Chunk badBend{0x2520, 7, Bytes(12, 3)};
    const Chunk goodBend{0x2520, 7, Bytes{0, 3, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    const Chunk colour{0x2521, 11, Bytes{0x40, 0x80, 0xC0, 0xFF}};

    const Bytes bytes = File({Record(
        0x2400,
        {
            // 0: out-of-range values keep their defaults.
            note(0, 0, 0, 0.5f,
                 {Int(0x2406, 9), Int(0x2407, 7), Int(0x2409, 40), Int(0x2411, 5), Int(0x2412, -1),
                  mark(0x3483, {Int(0x0A00, 13)}), mark(0x3483, {Float(0x0A01, 0.5f)}),
                  mark(0x3483, {Int(0x0A00, 2), Float(0x0A01, 0.5f)}), mark(0x24B0, {Int(0x0A00, 9)}),
                  mark(0x24B1, {Int(0x0A00, 2)}), mark(0x3300, {mark(0x3301, {Int(0x0A00, 2)}), Int(0x3302, 3)}),
                  mark(0x3300, {mark(0x3301, {Int(0x0A00, 7)}), Int(0x3302, 1)}),
                  mark(0x3300, {mark(0x3301, {Int(0x0A00, 0)}), Int(0x3302, 2)}), Int(0x2414, 7),
                  Int(0x2408, 5), Int(0x2408, 40),
                  pitches({pitch({Int(0x2503, 200), Int(0x2504, 9), Int(0x251A, 12), Int(0x2519, 99),
                                  Int(0x2506, -4), Int(0x2511, 0), badBend, Float(0x2505, 0.5f), colour}),
                           pitch({Int(0x2503, -3), Int(0x2504, 4), tied, Int(0x2511, 1), goodBend}),
                           Int(0x2503, 30)})}),
            // 1-3: placed nowhere.
            note(0, 99, 0, 0.5f),
            note(0, 0, 4, 0.5f),
            note(-1, 0, 0, 0.5f, {pitches({pitch({Int(0x2503, 40), tied})})}),
            // 4: names itself; 5: names a later entry.
            grace(4),
            grace(7),
            // 6: no note record; its index still counts.
            Record(0x2499, {Int(0x2406, 1)}),
            // 7: onto note 0; 8: note 0 already has one.
            grace(0, {mark(0x3483, {Int(0x0A00, 5)})}),
            grace(0),
            // 9, 10: a chain on the unplaced note 1; 11 on the parentless 4.
            grace(1),
            grace(9),
            grace(4, {pitches({pitch({tied})})}),
            // 12: short fields leave the defaults; a two-note tremolo.
            note(1, 1, 2, 1.0f, {shortInt, shortFloat, Int(0x2414, 10), pitches({pitch({Int(0x2503, 41)})})}),
            // 13: a record that is no container.
            Int(0x2401, 5),
            // 14: a parent index past every entry.
            grace(400),
            // 15: a note without a pitch is no note; 16 a grace note
            // without one.
            note(0, 1, 0, 0.5f, {Int(0x2406, 1)}),
            Record(0x24A0, {Int(0x24A1, 12)}),
        })});

    Folder folder;
    auto score = TwoPartBuilder().Build();
    LVector<MVLoadedNote> entries;
    LoadNotes(folder, bytes, *score, entries);
    ASSERT_EQ(entries.GetCount(), 17u);
    EXPECT_EQ(entries[6].note, nullptr);
    EXPECT_EQ(entries[13].note, nullptr);
    EXPECT_EQ(entries[2].voice, 4u);
    EXPECT_EQ(entries[3].staveIndex, UINT32_MAX);

    const MVNote* n = score->GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n, entries[0].note);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(n->noteType, MVNoteTypeQuarter);
    EXPECT_EQ(n->dots, 0u);
    EXPECT_EQ(n->ornament, MVOrnamentNone);
    EXPECT_FALSE(n->bStemFixed);
    EXPECT_EQ(n->beamOrientation, MVOrientationAuto);
    // Articulations: type 13 and the one without type are dropped; the
    // older field adds a tenuto, its out-of-range value nothing.
    std::vector<int> arts;
    for (const MVArticulationMark* m = n->articulations.GetHead(); m; m = m->next)
        arts.push_back(m->type);
    EXPECT_EQ(arts, (std::vector<int>{MVAccentTenuto, MVAccentStaccatissimo}));
    EXPECT_FLOAT_EQ(n->articulations.GetHead()->next->xOffset, 0.5f);
    EXPECT_EQ(n->Marks().pauseMark, nullptr);
    ASSERT_NE(n->Marks().arpeggio, nullptr);
    EXPECT_EQ(n->Marks().arpeggio->type, MVArpeggioUp);
    // Only the slide with a known type and line type.
    EXPECT_EQ(n->Marks().slideOut, nullptr);
    ASSERT_NE(n->Marks().slideIn, nullptr);
    EXPECT_EQ(n->Marks().slideIn->type, MVSlideInAbove);
    EXPECT_EQ(n->Marks().slideIn->lineType, MVLineWavy);
    EXPECT_EQ(n->Marks().tremolo, nullptr);
    // Pitches: the steps past the staff limited to its top, unknown
    // accidentals and noteheads left at their defaults.
    ASSERT_EQ(n->pitches.GetCount(), 2u);
    for (const MVPitch* p : n->pitches)
        EXPECT_EQ(p->step, kMVHighestPitchStep);
    const MVPitch* p0 = n->pitches[0]->accidental == MVAccidentalNone ? n->pitches[0] : n->pitches[1];
    const MVPitch* p1 = p0 == n->pitches[0] ? n->pitches[1] : n->pitches[0];
    EXPECT_EQ(p0->noteHead, MVNoteHeadNormal);
    EXPECT_EQ(p0->fingering, MVFingerPickingNone);
    EXPECT_EQ(p0->velocity, kMVDefaultVelocity);
    EXPECT_EQ(p0->Marks().tie, nullptr);
    EXPECT_EQ(p0->Marks().bend, nullptr);
    EXPECT_NEAR(p0->accidentalOffset, 0.045f, 1e-6f);
    EXPECT_EQ(p0->color.red, 0x4000);
    EXPECT_EQ(p0->color.blue, 0xC000);
    EXPECT_EQ(p1->accidental, MVAccidentalDoubleSharp);
    EXPECT_EQ(p1->preferredAccidental, MVAccidentalDoubleSharp);
    ASSERT_NE(p1->Marks().tie, nullptr);
    EXPECT_TRUE(p1->Marks().tie->bOrientationSet);
    EXPECT_EQ(p1->Marks().tie->orientation, MVOrientationDown);
    ASSERT_NE(p1->Marks().bend, nullptr);
    EXPECT_EQ(p1->Marks().bend->info.values[1], 3);
    EXPECT_EQ(p1->Marks().bend->info.values[3], -1);

    // Grace notes: only 7 found its place.
    ASSERT_NE(n->graceNotes, nullptr);
    EXPECT_EQ(n->graceNotes, entries[7].note);
    EXPECT_EQ(n->graceNotes->graceNotes, nullptr);
    EXPECT_EQ(n->graceNotes->articulations.GetCount(), 1u);
    const MVGraceNote* self = static_cast<const MVGraceNote*>(entries[4].note);
    EXPECT_EQ(self->host, nullptr);
    EXPECT_EQ(static_cast<const MVGraceNote*>(entries[5].note)->host, nullptr);
    EXPECT_EQ(static_cast<const MVGraceNote*>(entries[8].note)->host, nullptr);
    EXPECT_EQ(static_cast<const MVGraceNote*>(entries[14].note)->host, nullptr);
    EXPECT_EQ(entries[1].note->graceNotes, entries[9].note);
    EXPECT_EQ(entries[9].note->graceNotes, entries[10].note);
    EXPECT_EQ(self->graceNotes, entries[11].note);

    // 12: the defaults of the short fields, and its two-note tremolo.
    const MVNote* last = score->GetCell(1, 1)->voices[2].notes.GetHead();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->noteType, MVNoteTypeQuarter);
    EXPECT_FLOAT_EQ(last->position, 1.0f);
    ASSERT_NE(last->Marks().tremolo, nullptr);
    EXPECT_EQ(last->Marks().tremolo->type, MVTremoloTwoNoteEighth);
    EXPECT_EQ(last->graceNotes, nullptr);
    EXPECT_EQ(score->GetCell(1, 0)->voices[0].notes.GetHead(), nullptr);

    // The end of the load takes away the rest, what hangs on it included.
    MVDestroyUnplacedNotes(*score, entries);
    EXPECT_EQ(entries.GetCount(), 0u);
    EXPECT_EQ(score->tieCount, 1u);
    score->CommitChange();
    EXPECT_EQ(score->CountNotes(100), 2u);
}

TEST(MVScoreNotes, ScoreFileCarriesTheNotes)
{
    // The whole file: the notes chunk in its place, and a load that leaves
    // nothing behind whether the bars are there to take the notes or not.
    auto score = MakeRichScore();
    const Bytes bytes = Save(*score);
    std::vector<Walked> top;
    ASSERT_TRUE(Walk(bytes, 24, bytes.size() - 4, top, 0));
    ASSERT_GE(top.size(), 7u);
    EXPECT_EQ(top[6].id, 0x2400);
    EXPECT_EQ(top[6].children.size(), 9u);

    Folder folder;
    MVScore loaded;
    ASSERT_EQ(LoadBytes(folder, bytes, loaded), 1);
    ASSERT_EQ(loaded.barCount, score->barCount);
    loaded.CommitChange();
    EXPECT_EQ(DumpNotes(loaded), DumpNotes(*score));
    // The same bytes again, but for the path the score was loaded from.
    loaded.szFilePath[0] = 0;
    const Bytes again = Save(loaded);
    EXPECT_TRUE(again == bytes) << FirstDifference(again, bytes);

    // Notes with nowhere to go, in a file of no bars.
    const Bytes crafted = File({Record(0x1000, {}), Record(0x2000, {Record(0x2001, {Text(0x2002, "P")})}),
                                Record(0x2100, {Record(0x2101, {Int(0x2103, 0)})}),
                                Record(0x2400, {Record(0x2401, {Int(0x2402, 0), Int(0x2403, 0)}),
                                                Record(0x24A0, {Int(0x24A1, 0)})})});
    MVScore empty;
    EXPECT_EQ(LoadBytes(folder, crafted, empty), 1);
    EXPECT_EQ(empty.CountNotes(10), 0u);
}
