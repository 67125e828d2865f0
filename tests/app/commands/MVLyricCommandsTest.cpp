// Lyric style, syllable, verse and paste commands over every kind of
// stave: done (or recorded), undone and redone with the very same objects,
// deleted done or undone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVLyricCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVRecordedRoundTrip.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

MVLyric* AddLyric(MVScore& s, MVNote* note, unsigned char verse, const char* text, float y)
{
    MVLyric* lyric = s.CreateLyric(verse);
    s.SetLyricString(*lyric, text);
    s.SetLyricBinding(*lyric, MVCellBinding{0, y, 0, note});
    s.AttachLyric(lyric, nullptr);
    return lyric;
}

MVNote* NoteAt(MVScore& s, unsigned bar, unsigned stave, unsigned index, unsigned voice = 0)
{
    MVNote* n = s.GetCell(bar, stave)->voices[voice].notes.GetHead();
    while (n && index--)
        n = static_cast<MVNote*>(n->next);
    return n;
}

MVLyric* LyricAt(MVScore& s, unsigned bar, unsigned stave, unsigned index, unsigned char verse, unsigned voice = 0)
{
    return NoteAt(s, bar, stave, index, voice)->SearchLyricVerse(verse);
}

// The note's lyrics as "verse:text" in list order.
std::string Lyrics(MVNote* note)
{
    std::string out;
    for (const MVLyric* l = note->lyrics.GetHead(); l; l = l->next)
        out += (out.empty() ? "" : ",") + std::to_string(l->verse) + ":" + l->text.GetString();
    return out;
}

// The every-kind fixture (the guitar's standard stave 2 linked with the
// tablature 3, drums on 4) over four bars, two to a system. The piano's
// voice 0 has two notes in each of bars 0-2, a rest first in bar 3 and a
// note after it, verse 0 on every note at varying heights and verse 1 on
// the first note of each bar; voice 1 has a note in bar 1. The tablature
// and the drums carry verse 0 in bars 0 and 1. Verse line 3 has its own
// font and colour.
std::unique_ptr<MVScore> MakeScore()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *score;
    const char* syllables[] = {"la", "le", "li", "lo", "lu", "ly"};
    unsigned k = 0;
    for (unsigned bar : {0u, 1u, 2u}) {
        for (float at : {0.5f, 1.5f}) {
            MVNote* n = AddNote(s, bar, 0, 0, at, MVNoteTypeQuarter, {{40}});
            AddLyric(s, n, 0, syllables[k % 6], 5.0f + 0.25f * static_cast<float>(k % 3));
            ++k;
        }
        AddLyric(s, NoteAt(s, bar, 0, 0), 1, "do", 6.5f);
    }
    mvtest::AddRest(s, 3, 0, 0, 0.5f, MVNoteTypeQuarter);
    AddNote(s, 3, 0, 0, 1.5f, MVNoteTypeQuarter, {{42}});
    AddNote(s, 1, 0, 1, 1.0f, MVNoteTypeQuarter, {{30}});
    for (unsigned bar : {0u, 1u}) {
        for (unsigned stave : {3u, 4u}) {
            MVNote* n = AddNote(s, bar, stave, 0, 0.5f, MVNoteTypeQuarter, {{37}});
            AddLyric(s, n, 0, stave == 3 ? "tab" : "drum", 5.0f);
        }
    }
    s.SetLyricFont(3, LFontAttributes("DejaVu Serif", 2.5f, LFontAttributes::kUnitContext, 1, 1.0f));
    s.SetLyricColor(3, LGuiColor{0x8000, 0, 0x100});
    s.CommitChange();
    return score;
}

const LFontAttributes kMono("DejaVu Sans Mono", 3.0f, LFontAttributes::kUnitContext, 2, 1.0f);
const LGuiColor kBlue{0, 0, 0xFF00};

// A free lyric as the clipboard reader gives it.
MVLoadedFreeLyric Free(MVScore& s, int32_t index, int32_t voice, unsigned char verse, const char* text)
{
    MVLoadedFreeLyric record;
    record.loaded.lyric = s.CreateLyric(verse);
    s.SetLyricString(*record.loaded.lyric, text);
    record.loaded.binding.y = 7.0f;
    record.loaded.binding.noteIndex = index;
    record.voice = voice;
    return record;
}

MVCommand* Paste(MVScore& s, MVNote* anchor, std::vector<MVLoadedFreeLyric> records)
{
    LVector<MVLoadedFreeLyric> lyrics;
    for (const MVLoadedFreeLyric& r : records)
        EXPECT_TRUE(lyrics.Add(r));
    MVCommand* command = MVPasteLyricsExecution(s, *anchor, lyrics);
    EXPECT_TRUE(lyrics.IsEmpty());
    return command;
}

bool LineHasOwnFont(MVScore& s, unsigned char line)
{
    return std::string(s.GetLyricFont(line).szFamily) != s.defaultLyricFont.szFamily;
}

const mvtest::CommandCase kCases[] = {
    {"DefaultStyle", "Set default lyric style",
     [](MVScore& s) { return new MVSetScoreLyricDefaultPropCommand(s, kMono, kBlue); }, false,
     [](MVScore& s) {
         EXPECT_EQ(s.GetLyricFont(0), kMono);
         EXPECT_EQ(s.GetLyricColor(1).blue, 0xFF00);
         EXPECT_EQ(s.GetLyricColor(3).red, 0x8000);
     }},
    {"LineFontAndColour", "Set score lyric properties",
     [](MVScore& s) { return new MVSetScoreLyricPropCommand(s, 2, &kMono, &kBlue); }, false,
     [](MVScore& s) {
         EXPECT_EQ(s.GetLyricFont(2), kMono);
         EXPECT_EQ(s.GetLyricColor(2).blue, 0xFF00);
     }},
    // Only the colour of a line without a font of its own: it keeps none.
    {"LineColourOnly", "Set score lyric properties",
     [](MVScore& s) { return new MVSetScoreLyricPropCommand(s, 1, nullptr, &kBlue); }, false,
     [](MVScore& s) {
         EXPECT_FALSE(LineHasOwnFont(s, 1));
         EXPECT_EQ(s.GetLyricColor(1).blue, 0xFF00);
     },
     [](MVScore& s) { EXPECT_FALSE(LineHasOwnFont(s, 1)); }},
    // The first line's colour, undone, follows the default again.
    {"FirstLineColour", "Set score lyric properties",
     [](MVScore& s) { return new MVSetScoreLyricPropCommand(s, 0, nullptr, &kBlue); }, false,
     [](MVScore& s) { EXPECT_EQ(s.GetLyricColor(0).blue, 0xFF00); },
     [](MVScore& s) { EXPECT_FALSE(s.bVerse0ColorSet); }},
    {"LineBackToTheDefaults", "Set score lyric properties",
     [](MVScore& s) { return new MVSetScoreLyricPropCommand(s, 3, nullptr, nullptr); }, false,
     [](MVScore& s) {
         EXPECT_FALSE(LineHasOwnFont(s, 3));
         EXPECT_EQ(s.GetLyricColor(3).red, s.defaultLyricColor.red);
     },
     [](MVScore& s) { EXPECT_TRUE(LineHasOwnFont(s, 3)); }},
    {"AttachOnTablature", "Attach lyric text",
     [](MVScore& s) {
         MVNote* note = NoteAt(s, 1, 3, 0);
         MVLyric* lyric = s.CreateLyric(2);
         s.SetLyricString(*lyric, "ring");
         return new MVAttachLyricTextCommand(s, note, lyric, MVCellBinding{0, 8.0f, 0, note});
     },
     false, [](MVScore& s) { EXPECT_EQ(Lyrics(NoteAt(s, 1, 3, 0)), "0:tab,2:ring"); }},
    {"EditWithHyphen", "Set lyric",
     [](MVScore& s) { return MVSetLyricTextExecution(s, LyricAt(s, 1, 0, 1, 0), "lullaby", true, false); }, false,
     [](MVScore& s) {
         EXPECT_STREQ(LyricAt(s, 1, 0, 1, 0)->text.GetString(), "lullaby");
         EXPECT_TRUE(LyricAt(s, 1, 0, 1, 0)->bHyphen);
     }},
    {"DeleteOnDrums", "Delete lyric", [](MVScore& s) { return MVDeleteLyricExecution(s, LyricAt(s, 0, 4, 0, 0)); },
     false, [](MVScore& s) { EXPECT_EQ(Lyrics(NoteAt(s, 0, 4, 0)), ""); }},
    {"DeleteLastOfTwo", "Delete lyric", [](MVScore& s) { return MVDeleteLyricExecution(s, LyricAt(s, 2, 0, 0, 1)); },
     false, [](MVScore& s) { EXPECT_EQ(Lyrics(NoteAt(s, 2, 0, 0)), "0:lu"); }},
    // The move tool dragged the second piano syllable onto a note of the
    // next bar: the lyric sits in exactly one note's list.
    {"MoveToAnotherNote", "Move lyric",
     [](MVScore& s) {
         MVNote* from = NoteAt(s, 0, 0, 1);
         MVLyric* lyric = from->SearchLyricVerse(0);
         const MVCellBinding former = lyric->binding;
         s.SetLyricBinding(*lyric, MVCellBinding{0, 4.0f, 0.2f, NoteAt(s, 1, 0, 1)});
         return new MVMoveLyricCommand(s, from, lyric, former);
     },
     true,
     [](MVScore& s) {
         EXPECT_EQ(Lyrics(NoteAt(s, 0, 0, 1)), "");
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 1)), "0:lo,0:le");
     },
     [](MVScore& s) {
         EXPECT_EQ(Lyrics(NoteAt(s, 0, 0, 1)), "0:le");
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 1)), "0:lo");
     }},
    {"MoveOnItsNote", "Move lyric",
     [](MVScore& s) {
         MVLyric* lyric = LyricAt(s, 1, 3, 0, 0);
         const MVCellBinding former = lyric->binding;
         s.SetLyricBinding(*lyric, MVCellBinding{0, 3.0f, 0.5f, former.note});
         return new MVMoveLyricCommand(s, NoteAt(s, 1, 3, 0), lyric, former);
     },
     true, [](MVScore& s) { EXPECT_FLOAT_EQ(LyricAt(s, 1, 3, 0, 0)->binding.y, 3.0f); }},
    // Clicked in bar 2, the verse goes from the first note of the stave.
    {"DeleteVerse", "Delete Lyric Verse",
     [](MVScore& s) { return new MVDeleteLyricVerseCommand(s, LyricAt(s, 2, 0, 0, 1), true); }, false,
     [](MVScore& s) {
         for (unsigned bar : {0u, 1u, 2u})
             EXPECT_EQ(LyricAt(s, bar, 0, 0, 1), nullptr) << bar;
         EXPECT_NE(LyricAt(s, 0, 0, 0, 0), nullptr);
     }},
    {"AlignVerse", "Algin Lyric Verse Vertically",
     [](MVScore& s) { return new MVAlginLyricVerseVerticallyCommand(s, LyricAt(s, 1, 0, 0, 0), true); }, false,
     [](MVScore& s) {
         const float y = LyricAt(s, 1, 0, 0, 0)->binding.y;
         for (unsigned bar : {0u, 1u, 2u})
             for (unsigned i : {0u, 1u})
                 EXPECT_FLOAT_EQ(LyricAt(s, bar, 0, i, 0)->binding.y, y);
         EXPECT_FLOAT_EQ(LyricAt(s, 0, 0, 0, 1)->binding.y, 6.5f);
     }},
    // Two notes forward from the anchor (the second replacing its verse
    // 0), one backward from the first note of the cell, and one on the
    // second voice, which has its own first note after the anchor.
    {"PasteAroundTheAnchor", "Paste lyrics",
     [](MVScore& s) {
         return Paste(s, NoteAt(s, 1, 0, 0),
                      {Free(s, 0, 0, 2, "A"), Free(s, 0, 0, 4, "A2"), Free(s, 1, 0, 0, "B"), Free(s, -2, 0, 3, "Z"),
                       Free(s, 0, 1, 0, "V")});
     },
     false,
     [](MVScore& s) {
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 0)), "0:li,1:do,2:A,4:A2,3:Z");
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 1)), "0:B");
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 0, 1)), "0:V");
     },
     [](MVScore& s) {
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 0)), "0:li,1:do");
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 1)), "0:lo");
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 0, 0, 1)), "");
     }},
    // Across the bar line on the drums.
    {"PasteOnDrums", "Paste lyrics",
     [](MVScore& s) { return Paste(s, NoteAt(s, 0, 4, 0), {Free(s, 0, 0, 1, "bum"), Free(s, 1, 0, 1, "tss")}); },
     false,
     [](MVScore& s) {
         EXPECT_EQ(Lyrics(NoteAt(s, 0, 4, 0)), "0:drum,1:bum");
         EXPECT_EQ(Lyrics(NoteAt(s, 1, 4, 0)), "0:drum,1:tss");
     }},
};

class LyricCommands : public ::testing::TestWithParam<mvtest::CommandCase> {};

TEST_P(LyricCommands, UndoAndRedoGiveBackTheSameObjects)
{
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "left undone" : "left done");
        auto score = MakeScore();
        mvtest::RunCommandCase(*score, GetParam(), endUndone);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LyricCommands, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LyricCommandEdges, UndoneDeletionOfTheFirstLyricGoesToTheEnd)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVNote* note = NoteAt(s, 0, 0, 0);
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(MVDeleteLyricExecution(s, note->SearchLyricVerse(0))));
    EXPECT_EQ(Lyrics(note), "1:do");
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(Lyrics(note), "1:do,0:la");
}

TEST(LyricCommandEdges, AligningAnAlignedVerseChangesNothing)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    const std::string before = mvtest::DumpScore(s);
    // Verse 1 stands at one height throughout.
    ASSERT_TRUE(driver.Do(new MVAlginLyricVerseVerticallyCommand(s, LyricAt(s, 1, 0, 0, 1), true)));
    EXPECT_EQ(mvtest::DumpScore(s), before);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(mvtest::DumpScore(s), before);
}

// A lyric that comes back from outside with a voice, an index or a verse
// that it cannot have is dropped while the paste is planned, and so are
// the lyrics that run past the stave's last note or name a voice without
// notes; of two lyrics for one verse of one note the later one stays.
TEST(LyricCommandEdges, PastePlanningDropsWhatFindsNoPlace)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // The last note of the stave's voice 0, after a rest.
    MVNote* anchor = NoteAt(s, 3, 0, 1);
    ASSERT_FALSE(anchor->IsRest());
    std::unique_ptr<MVCommand> command(Paste(s, anchor,
                                             {Free(s, 0, 0, 0, "kept"), Free(s, 0, 0, 0, "later"),
                                              Free(s, 1, 0, 0, "past the end"), Free(s, 0, 7, 0, "voice"),
                                              Free(s, 0, -1, 0, "no voice"), Free(s, -1, 0, 0, "index"),
                                              Free(s, 0, 0, 9, "verse"), Free(s, 0, 2, 0, "empty voice")}));
    ASSERT_NE(command, nullptr);
    auto* paste = static_cast<MVPasteLyricsCommand*>(command.get());
    EXPECT_EQ(paste->GetPastedCount(), 1u);
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(command.release()));
    EXPECT_EQ(Lyrics(anchor), "0:later");
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(Lyrics(anchor), "");
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(Lyrics(anchor), "0:later");
}

// Backward lyrics skip rests and go note by note to the stave's start;
// what runs past it is dropped.
TEST(LyricCommandEdges, PasteBackwardsSkipsRests)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // Bar 3's voice begins with a rest: the backward walk starts on the
    // last note of bar 2.
    MVNote* anchor = NoteAt(s, 3, 0, 1);
    std::unique_ptr<MVCommand> command(
        Paste(s, anchor, {Free(s, -3, 0, 3, "c"), Free(s, -2, 0, 3, "b"), Free(s, -2, 0, 4, "b2")}));
    ASSERT_NE(command, nullptr);
    command->Execute();
    EXPECT_EQ(Lyrics(NoteAt(s, 2, 0, 1)), "0:ly,3:b,4:b2");
    EXPECT_EQ(Lyrics(NoteAt(s, 2, 0, 0)), "0:lu,1:do,3:c");
    command->Undo();
    EXPECT_EQ(Lyrics(NoteAt(s, 2, 0, 1)), "0:ly");

    // From the first note of the stave only the nearest lyric finds one.
    std::vector<MVLoadedFreeLyric> many;
    for (int32_t i = -9; i <= -2; ++i)
        many.push_back(Free(s, i, 0, 5, "x"));
    std::unique_ptr<MVCommand> beyond(Paste(s, NoteAt(s, 0, 0, 1), many));
    EXPECT_EQ(static_cast<MVPasteLyricsCommand*>(beyond.get())->GetPastedCount(), 1u);
}

// A move whose bindings name a grace note could leave the lyric in no
// list: it changes nothing. An attach of a verse outside 0-5 or onto a
// grace note keeps the lyric, and deleting the command frees it.
TEST(LyricCommandEdges, UnplaceableLyricsAreRefused)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVNote* note = NoteAt(s, 0, 0, 1);
    MVGraceNote* grace = mvtest::AddGraceNote(s, note, {{41}});
    s.CommitChange();
    const std::string before = mvtest::DumpScore(s);

    MVLyric* lyric = note->SearchLyricVerse(0);
    MVCellBinding onGrace{0, 5.0f, 0, grace};
    MVMoveLyricCommand move(s, note, lyric, onGrace);
    move.Undo();
    move.Execute();

    MVLyric* verse6 = s.CreateLyric(6);
    MVAttachLyricTextCommand outside(s, note, verse6, MVCellBinding{0, 5.0f, 0, note});
    outside.Execute();
    MVAttachLyricTextCommand toGrace(s, note, s.CreateLyric(2), onGrace);
    toGrace.Execute();
    s.CommitChange();
    EXPECT_EQ(mvtest::DumpScore(s), before);

    MVSetScoreLyricPropCommand line6(s, 6, &kMono, &kBlue);
    line6.Execute();
    line6.Undo();
    EXPECT_EQ(mvtest::DumpScore(s), before);
    EXPECT_EQ(MVDeleteLyricExecution(s, nullptr), nullptr);
    EXPECT_EQ(MVSetLyricTextExecution(s, nullptr, "x", false, false), nullptr);
}

// A verse deleted from a later note keeps what came before.
TEST(LyricCommandEdges, VerseDeletedFromTheClickedNoteOn)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(new MVDeleteLyricVerseCommand(s, LyricAt(s, 1, 0, 0, 1), false)));
    EXPECT_NE(LyricAt(s, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(LyricAt(s, 1, 0, 0, 1), nullptr);
    EXPECT_EQ(LyricAt(s, 2, 0, 0, 1), nullptr);
    ASSERT_TRUE(driver.Undo());
    EXPECT_NE(LyricAt(s, 2, 0, 0, 1), nullptr);
}

} // namespace
