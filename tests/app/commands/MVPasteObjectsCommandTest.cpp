// The paste of selected objects: a selection copied from a shown source
// score with the clipboard's selection writer, read into selection data and
// pasted into one cell of the every-kind staves (linked tablature, drums).
// The planned gap and positions, the rules of what goes where, done, undone
// and redone with the very same objects, deleted in every state, and
// payloads whose indices name nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/MVPasteObjectsCommand.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVLoadedData.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// One stave, two bars, shown: a, b and the chord c in bar 0, a lyric on a, a
// Segno in bar 0, a tempo change before a, a cell text and a hairpin after
// c.
struct Source {
    std::unique_ptr<MVScore> score;
    MVRootSceneNode root;
    LList<MVListableNodeLink> selection;
    MVNote* a = nullptr;
    MVNote* b = nullptr;
    MVNote* c = nullptr;
    MVLyric* lyricOfA = nullptr;
    MVDynamicTempo* tempo = nullptr;
    MVCellText* text = nullptr;
    MVHairpin* hairpin = nullptr;

    Source()
    {
        score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).Systems(1).Build();
        MVScore& s = *score;
        a = AddNote(s, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {35});
        b = AddNote(s, 0, 0, 0, 2.0f, MVNoteTypeQuarter, {37});
        c = AddNote(s, 0, 0, 0, 3.0f, MVNoteTypeQuarter, {39, 42});
        lyricOfA = s.CreateLyric(0);
        s.SetLyricString(*lyricOfA, "la");
        MVCellBinding at;
        at.y = 3.0f;
        at.note = a;
        s.SetLyricBinding(*lyricOfA, at);
        s.AttachLyric(lyricOfA, nullptr);
        tempo = MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr);
        tempo->binding.x = 0.5f;
        s.AttachDynamicTempo(tempo, s.GetCell(0, 0));
        text = MVScore::CreateCellText();
        text->text = "dolce";
        text->binding.x = 3.5f;
        s.AttachCellText(text, s.GetCell(0, 0));
        hairpin = s.CreateRangeMark(MVHairpinOpening);
        hairpin->GetStart()->binding = {3.4f, 4.0f, 0, nullptr};
        hairpin->GetEnd()->binding = {3.8f, 4.0f, 0, nullptr};
        s.AttachRangeMark(hairpin, s.GetCell(0, 0), s.GetCell(0, 0));
        s.bars[0]->repeatMark = MVBarRepeatSegno;
        s.bars[0]->repeatMarkX = 0.5f;
        s.bars[0]->MarkChanged();
        s.CommitChange();
        EXPECT_TRUE(mvtest::LoadGlyphs());
        s.UpdateScene(&root);
    }
    void Select(MVNodeLink& link)
    {
        EXPECT_NE(link.Find(&root), nullptr);
        selection.AddTail(new MVListableNodeLink(&link, &root));
    }
    void SelectHead(MVNote* note) { Select(note->pitches[0]->links[MVPitch::kNoteHeadLink]); }
    // The selection's bytes read into data for target.
    void CopyInto(MVScore& target, MVLoadedSelectionData& data)
    {
        // The editor's copy sorts the list into score order.
        selection.Sort(MVListableNodeLinkLessThan);
        LSizedArray<unsigned char> bytes;
        bool copied = false;
        ASSERT_TRUE(MVWriteSelectionClipboard(*score, LListIterator<MVListableNodeLink>(selection.GetHead()), bytes,
                                              copied));
        ASSERT_TRUE(copied);
        ReadInto(target, bytes.Get(), bytes.GetSize(), data);
    }
    static void ReadInto(MVScore& target, const unsigned char* bytes, size_t size, MVLoadedSelectionData& data)
    {
        LInputStreamBuffer stream(bytes, size);
        LSDFReader<LInputStreamBuffer> reader;
        ASSERT_TRUE(reader.Open(stream, kMVClipboardFileType));
        data.Load(target, reader);
        reader.Close();
    }
};

constexpr unsigned kBars = 4;

// Four bars of the every-kind staves, two to a system; notes at 1 and 4 in
// bar 1 of every stave, bar 2 empty, a Coda on bar 2.
std::unique_ptr<MVScore> MakeTarget()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(kBars, 2);
    MVScore& s = *score;
    for (unsigned stave = 0; stave < s.staveCount; ++stave) {
        AddNote(s, 1, stave, 0, 1, MVNoteTypeQuarter, {{33}});
        AddNote(s, 1, stave, 0, 4, MVNoteTypeQuarter, {{36}});
    }
    s.bars[2]->repeatMark = MVBarRepeatCoda;
    s.bars[2]->repeatMarkX = 0.25f;
    s.CommitChange();
    return score;
}

MVPasteObjectsTarget BarTarget(MVScore& s, unsigned bar, unsigned stave)
{
    LList<MVListableNodeLink> none;
    return MVGetPasteObjectsTarget(s, none, {static_cast<int32_t>(stave), static_cast<int32_t>(bar), 1});
}

unsigned NoteCount(const MVCell& cell)
{
    unsigned n = 0;
    for (const MVVoice& voice : cell.voices)
        n += static_cast<unsigned>(voice.notes.GetCount());
    return n;
}

TEST(MVPasteObjectsCommand, ThreeNotesSpreadOverAnEmptyBar)
{
    auto target = MakeTarget();
    MVScore& t = *target;
    Source src;
    for (MVNote* n : {src.a, src.b, src.c})
        src.SelectHead(n);
    MVLoadedSelectionData data;
    src.CopyInto(t, data);
    ASSERT_EQ(data.notes.GetCount(), 3u);
    const MVPasteObjectsTarget at = BarTarget(t, 2, 0);
    ASSERT_EQ(at.cell, t.GetCell(2, 0));
    EXPECT_FALSE(at.atSelectedItem);
    MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, at, data);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(data.IsEmpty());
    const MVBar& bar = *t.bars[2];
    const float room = bar.bodyWidth + bar.extraWidth - 0.4f;
    EXPECT_FLOAT_EQ(command->GetFreeRoom(), room);
    ASSERT_EQ(command->GetNoteSlots().GetCount(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(command->GetNoteSlots()[i], room * static_cast<float>(i + 1) / 4) << i;
    mvtest::CommandDriver driver(t);
    ASSERT_TRUE(driver.Do(command));
    const MVNote* note = t.GetCell(2, 0)->voices[0].notes.GetHead();
    for (unsigned i = 0; i < 3; ++i, note = static_cast<const MVNote*>(note->next)) {
        ASSERT_NE(note, nullptr);
        EXPECT_FLOAT_EQ(note->position, room * static_cast<float>(i + 1) / 4);
    }
}

// Pasting at a selected note at 10 with the next note of any voice at 16.
TEST(MVPasteObjectsCommand, RoomAfterASelectedNoteAndTheViabilityLimit)
{
    const struct {
        const char* name;
        float next;  // the next note of voice 1
        unsigned copied;
        bool viable;
        std::vector<float> slots;
    } rows[] = {
        {"room 6, two notes", 16.0f, 2, true, {12.0f, 14.0f}},
        {"room 0.8, one note: gap 0.4", 10.8f, 1, false, {}},
        {"room 0.85, one note: gap 0.425 passes", 10.85f, 1, true, {10.425f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto target = mvtest::MakeEveryStaffTypeScore(2, 1);
        MVScore& t = *target;
        t.SetBarBodyWidth(t.bars[0], 30.0f);
        MVNote* selected = AddNote(t, 0, 0, 0, 10.0f, MVNoteTypeQuarter, {{33}});
        AddNote(t, 0, 0, 0, 20.0f, MVNoteTypeQuarter, {{33}});
        AddNote(t, 0, 0, 1, row.next, MVNoteTypeQuarter, {{30}});
        t.CommitChange();
        // The selected head gives the cell and the paste start; the bar
        // selection is not asked.
        MVRootSceneNode root;
        t.UpdateScene(&root);
        LList<MVListableNodeLink> selection;
        selection.AddTail(new MVListableNodeLink(&selected->pitches[0]->links[MVPitch::kNoteHeadLink], &root));
        const MVPasteObjectsTarget at = MVGetPasteObjectsTarget(t, selection, {-1, 1, 1});
        EXPECT_EQ(at.cell, t.GetCell(0, 0));
        EXPECT_EQ(at.pasteStart, 10.0f);
        EXPECT_TRUE(at.atSelectedItem);
        Source src;
        const MVNote* picked[] = {src.a, src.b};
        for (unsigned i = 0; i < row.copied; ++i)
            src.SelectHead(const_cast<MVNote*>(picked[i]));
        MVLoadedSelectionData data;
        src.CopyInto(t, data);
        std::unique_ptr<MVPasteObjectsCommand> command(MVPasteObjectsCheckViableExecution(&t, at, data));
        EXPECT_EQ(command != nullptr, row.viable);
        EXPECT_TRUE(data.IsEmpty());
        if (!command)
            continue;
        EXPECT_NEAR(command->GetFreeRoom(), row.next - 10.0f, 1e-4);
        ASSERT_EQ(command->GetNoteSlots().GetCount(), row.slots.size());
        for (size_t i = 0; i < row.slots.size(); ++i)
            EXPECT_NEAR(command->GetNoteSlots()[i], row.slots[i], 1e-4);
    }
}

TEST(MVPasteObjectsCommand, TempoChangesOnlyOnTheFirstStaveAndTheBarMarkerFlips)
{
    for (unsigned stave : {0u, 2u}) {
        SCOPED_TRACE(stave);
        auto target = MakeTarget();
        MVScore& t = *target;
        Source src;
        src.SelectHead(src.b);
        src.Select(src.tempo->link);
        src.Select(src.text->link);
        src.Select(src.score->bars[0]->links[MVBar::kLinkRepeatMark]);
        MVLoadedSelectionData data;
        src.CopyInto(t, data);
        ASSERT_EQ(data.dynamicTempos.GetCount(), 1u);
        EXPECT_EQ(data.markerKind, MVBarRepeatSegno);
        MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, BarTarget(t, 2, stave), data);
        ASSERT_NE(command, nullptr);
        const float end = command->GetPasteStart() + command->GetFreeRoom();
        const float slot = command->GetNoteSlots()[0];
        mvtest::ExpectCommandRoundTrip(
            t, command,
            [&](MVScore& d) {
                EXPECT_EQ(d.bars[2]->dynamicTempos.GetCount(), stave == 0 ? 1u : 0u);
                EXPECT_EQ(d.bars[2]->repeatMark, MVBarRepeatSegno);
                EXPECT_EQ(d.bars[2]->repeatMarkX, 0.5f);
                // The text copied after the last note: halfway to the end.
                const MVCellText* text = d.GetCell(2, stave)->cellTexts.GetHead();
                ASSERT_NE(text, nullptr);
                EXPECT_FLOAT_EQ(text->binding.x, (slot + end) / 2);
            },
            stave == 2, [](MVScore& d, bool) {
                EXPECT_EQ(d.bars[2]->repeatMark, MVBarRepeatCoda);
                EXPECT_EQ(d.bars[2]->repeatMarkX, 0.25f);
            });
    }
}

// A hairpin starting after the last copied note: a third of the way from
// the last pasted note to the end, ending halfway.
TEST(MVPasteObjectsCommand, HairpinAfterTheLastNote)
{
    auto target = MakeTarget();
    MVScore& t = *target;
    Source src;
    src.SelectHead(src.a);
    src.Select(*src.hairpin->links[0]);
    MVLoadedSelectionData data;
    src.CopyInto(t, data);
    ASSERT_EQ(data.hairpins.GetCount(), 1u);
    MVHairpin* hairpin = data.hairpins[0].mark;
    MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, BarTarget(t, 2, 3), data);
    ASSERT_NE(command, nullptr);
    const float end = command->GetPasteStart() + command->GetFreeRoom();
    const float slot = command->GetNoteSlots()[0];
    mvtest::ExpectCommandRoundTrip(
        t, command,
        [&](MVScore& d) {
            ASSERT_EQ(hairpin->GetStart()->cell, d.GetCell(2, 3));
            EXPECT_FLOAT_EQ(hairpin->GetStart()->binding.x, (2 * slot + end) / 3);
            EXPECT_FLOAT_EQ(hairpin->GetEnd()->binding.x, (slot + end) / 2);
        },
        true);
}

// A pasted octave mark cuts the one it lands in; undo joins it again.
TEST(MVPasteObjectsCommand, OctaveMarkCutsTheOneItOverlaps)
{
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone);
        auto target = MakeTarget();
        MVScore& t = *target;
        t.SetBarBodyWidth(t.bars[2], 20.0f);
        MVOctaveMark* existing = t.CreateRangeMark(MVOctaveMark8vb);
        existing->GetStart()->binding = {0.1f, 9.0f, 0, nullptr};
        existing->GetEnd()->binding = {19.0f, 9.0f, 0, nullptr};
        t.AttachRangeMark(existing, t.GetCell(2, 0), t.GetCell(2, 0));
        t.CommitChange();
        Source src;
        MVOctaveMark* copied = src.score->CreateRangeMark(MVOctaveMark8va);
        copied->GetStart()->binding = {1.5f, 9.0f, 0, nullptr};
        copied->GetEnd()->binding = {2.5f, 9.0f, 0, nullptr};
        src.score->AttachRangeMark(copied, src.score->GetCell(0, 0), src.score->GetCell(0, 0));
        src.score->CommitChange();
        src.score->UpdateScene(&src.root);
        for (MVNote* n : {src.a, src.b, src.c})
            src.SelectHead(n);
        src.Select(*copied->links[0]);
        MVLoadedSelectionData data;
        src.CopyInto(t, data);
        ASSERT_EQ(data.octaveMarks.GetCount(), 1u);
        MVOctaveMark* pasted = data.octaveMarks[0].mark;
        MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, BarTarget(t, 2, 0), data);
        ASSERT_NE(command, nullptr);
        mvtest::ExpectCommandRoundTrip(
            t, command,
            [&](MVScore& d) {
                ASSERT_EQ(pasted->GetStart()->cell, d.GetCell(2, 0));
                // Trimmed to end where the pasted one starts.
                EXPECT_EQ(existing->GetEnd()->cell, d.GetCell(2, 0));
                EXPECT_LT(existing->GetEnd()->binding.x, 19.0f);
                // The rest after it is a mark of its own.
                unsigned rests = 0;
                for (const MVOctaveMark* m : d.octaveMarks)
                    if (m != existing && m != pasted && m->GetStart()->cell && m->GetEnd()->binding.x == 19.0f)
                        ++rests;
                EXPECT_EQ(rests, 1u);
            },
            endUndone, [&](MVScore& d, bool) {
                EXPECT_EQ(existing->GetEnd()->binding.x, 19.0f);
                EXPECT_EQ(pasted->GetStart()->cell, nullptr);
            });
    }
}

// A free lyric onto a note that has one of its verse takes its place; undo
// brings the old one back.
TEST(MVPasteObjectsCommand, FreeLyricDisplacesTheOneOfItsVerse)
{
    auto target = MakeTarget();
    MVScore& t = *target;
    MVNote* last = static_cast<MVNote*>(t.GetCell(1, 0)->voices[0].notes.GetHead()->next);
    MVLyric* old = t.CreateLyric(0);
    t.SetLyricString(*old, "old");
    MVCellBinding at;
    at.y = 3.0f;
    at.note = last;
    t.SetLyricBinding(*old, at);
    t.AttachLyric(old, nullptr);
    t.CommitChange();
    Source src;
    src.Select(src.lyricOfA->link);
    src.SelectHead(src.b);
    MVLoadedSelectionData data;
    src.CopyInto(t, data);
    ASSERT_EQ(data.freeLyrics.GetCount(), 1u);
    MVLyric* pasted = data.freeLyrics[0].loaded.lyric;
    MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, BarTarget(t, 2, 0), data);
    mvtest::ExpectCommandRoundTrip(
        t, command,
        [&](MVScore&) {
            ASSERT_EQ(last->lyrics.GetCount(), 1u);
            EXPECT_EQ(last->lyrics.GetHead(), pasted);
        },
        false, [&](MVScore&, bool) {
            ASSERT_EQ(last->lyrics.GetCount(), 1u);
            EXPECT_EQ(last->lyrics.GetHead(), old);
        });
}

// Round trips over the standard, tablature and drum staves; redo attaches
// nothing twice (the dumps of done and redone agree, notes counted once).
TEST(MVPasteObjectsCommand, DoneUndoneRedoneOnEveryKindOfStave)
{
    for (unsigned stave : {0u, 1u, 3u, 4u}) {
        for (bool endUndone : {false, true}) {
            SCOPED_TRACE(std::to_string(stave) + (endUndone ? " left undone" : " left done"));
            auto target = MakeTarget();
            MVScore& t = *target;
            Source src;
            for (MVNote* n : {src.a, src.b, src.c})
                src.SelectHead(n);
            src.Select(src.text->link);
            src.Select(*src.hairpin->links[0]);
            MVLoadedSelectionData data;
            src.CopyInto(t, data);
            MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, BarTarget(t, 2, stave), data);
            mvtest::ExpectCommandRoundTrip(
                t, command, [&](MVScore& d) { EXPECT_EQ(NoteCount(*d.GetCell(2, stave)), 3u); }, endUndone,
                [&](MVScore& d, bool) { EXPECT_EQ(NoteCount(*d.GetCell(2, stave)), 0u); });
        }
    }
}

// Never executed, the command frees all it took over; the score's lists
// keep no entry of it.
TEST(MVPasteObjectsCommand, DeletedWhilePlanned)
{
    auto target = MakeTarget();
    MVScore& t = *target;
    const uint64_t hairpins = t.hairpins.GetCount();
    const uint64_t slurs = t.slurs.GetCount();
    Source src;
    for (MVNote* n : {src.a, src.b, src.c})
        src.SelectHead(n);
    src.Select(src.lyricOfA->link);
    src.Select(*src.hairpin->links[0]);
    src.Select(src.tempo->link);
    MVLoadedSelectionData data;
    src.CopyInto(t, data);
    EXPECT_EQ(t.hairpins.GetCount(), hairpins + 1);
    delete new MVPasteObjectsCommand(&t, BarTarget(t, 2, 0), data);
    EXPECT_EQ(t.hairpins.GetCount(), hairpins);
    EXPECT_EQ(t.slurs.GetCount(), slurs);
}

// A free lyric copied before the copied notes goes backwards from the paste:
// from the first bar there is nothing before, and the voice's lyrics go.
TEST(MVPasteObjectsCommand, FreeLyricsLinkedBackwardsOnTheFirstBarAreDropped)
{
    for (unsigned bar : {0u, 2u}) {
        SCOPED_TRACE(bar);
        auto target = MakeTarget();
        MVScore& t = *target;
        Source src;
        src.Select(src.lyricOfA->link);
        src.SelectHead(src.b);
        MVLoadedSelectionData data;
        src.CopyInto(t, data);
        ASSERT_EQ(data.freeLyrics.GetCount(), 1u);
        MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, BarTarget(t, bar, 0), data);
        ASSERT_NE(command, nullptr);
        mvtest::CommandDriver driver(t);
        ASSERT_TRUE(driver.Do(command));
        // From bar 2 the last note of bar 1 takes it.
        const MVNote* last = t.GetCell(1, 0)->voices[0].notes.GetHead();
        last = static_cast<const MVNote*>(last->next);
        EXPECT_EQ(last->lyrics.GetCount(), bar == 2 ? 1u : 0u);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(last->lyrics.GetCount(), 0u);
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(last->lyrics.GetCount(), bar == 2 ? 1u : 0u);
    }
}

namespace {

using mvtest::sdf::Chunk;
using mvtest::sdf::Float;
using mvtest::sdf::Int;
using mvtest::sdf::Record;
using mvtest::sdf::Text;

Chunk Pitches() { return Record(0x2500, {Record(0x2501, {Int(0x2503, 35)})}); }

Chunk Note(int32_t voice)
{
    return Record(0x2401, {Int(0x2402, 0), Int(0x2403, 0), Int(0x2404, voice), Float(0x2405, 1.0f), Int(0x2406, 4),
                           Pitches()});
}

Chunk Grace(int32_t owner) { return Record(0x24A0, {Int(0x24A1, owner), Int(0x24A2, 0), Pitches()}); }

Chunk Slur(int32_t from, int32_t to) { return Record(0x2701, {Int(0x2702, from), Int(0x2703, to)}); }

} // namespace

// Grace notes naming themselves, a later entry, nothing or an owner another
// grace note took; slurs, lyrics and marks naming notes past the loaded
// ones: all refused, only the sound note and its one grace note pasted.
TEST(MVPasteObjectsCommand, IndicesNamingNothingAreRefused)
{
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        auto target = MakeTarget();
        MVScore& t = *target;
        // Room for eight loaded notes.
        t.SetBarBodyWidth(t.bars[2], 20.0f);
        t.CommitChange();
        const uint64_t slurs = t.slurs.GetCount();
        const mvtest::sdf::Bytes bytes = mvtest::sdf::File(
            {
                Record(0x2400, {Note(0), Grace(0), Grace(0), Grace(2), Grace(7), Grace(-5), Note(9), Grace(6)}),
                Record(0x2700, {Slur(0, 100000), Slur(-7, 0), Slur(0, 0), Slur(0, 6)}),
                Record(0x1370, {Record(0x1380, {Int(0x2404, 2), Record(0x1371, {Text(0x1353, "x")})}),
                                Record(0x1380, {Int(0x2404, 1), Record(0x1371, {Text(0x1353, "y"),
                                                                                Record(0x1601, {Int(0x1605, 5)})})})}),
                Record(0x2800, {Record(0x2801, {Int(0x2802, 0), Int(0x2803, 0), Text(0x2804, "t"),
                                                Int(0x280B, 77)})}),
                Record(0x2CF1, {Int(0x2CF2, 99), Float(0x2CF3, 1.0f)}),
            },
            kMVClipboardFileType);
        MVLoadedSelectionData data;
        Source::ReadInto(t, bytes.data(), bytes.size(), data);
        ASSERT_EQ(data.notes.GetCount(), 8u);
        MVBaseNote* sound = data.notes[0].note;
        MVBaseNote* grace = data.notes[1].note;
        MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(&t, BarTarget(t, 2, 0), data);
        ASSERT_NE(command, nullptr);
        if (state == 0) {
            delete command;
            continue;
        }
        mvtest::CommandDriver driver(t);
        ASSERT_TRUE(driver.Do(command));
        const MVCell& cell = *t.GetCell(2, 0);
        EXPECT_EQ(NoteCount(cell), 1u);
        EXPECT_EQ(cell.voices[0].notes.GetHead(), sound);
        EXPECT_EQ(sound->graceNotes, grace);
        EXPECT_EQ(grace->graceNotes, nullptr);
        EXPECT_EQ(t.slurs.GetCount(), slurs);
        EXPECT_EQ(t.bars[2]->repeatMark, MVBarRepeatCoda);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(NoteCount(cell), 0u);
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(NoteCount(cell), 1u);
        EXPECT_EQ(sound->graceNotes, grace);
        if (state == 2) {
            ASSERT_TRUE(driver.Undo());
        }
    }
}

} // namespace
