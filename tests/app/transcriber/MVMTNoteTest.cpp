// Key numbers of the transcriber's layout to note names.

#include <gtest/gtest.h>

#include <cstring>

#include "app/transcriber/MVMTNote.h"

namespace {

TEST(MVMTNote, KeysOfTheLayoutNameTheirNotes)
{
    const struct {
        int semitone;
        MusicTranscriberNote note;
        const char* name;
    } cases[] = {
        {0, MusicTranscriberNoteC, "C"},           {1, MusicTranscriberNoteCSharp, "C#"},
        {8, MusicTranscriberNoteGSharp, "G#"},     {9, MusicTranscriberNoteA, "A"},
        {10, MusicTranscriberNoteASharp, "A#"},    {11, MusicTranscriberNoteB, "B"},
        {12, MusicTranscriberNoteC, "C"},          {59, MusicTranscriberNoteB, "B"},
        {-1, MusicTranscriberNoteNone, ""},        {-11, MusicTranscriberNoteNone, ""},
        {-12, MusicTranscriberNoteC, "C"},         {-24, MusicTranscriberNoteC, "C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetNoteFromSemitone(c.semitone), c.note) << c.semitone;
        EXPECT_STREQ(GetNoteNameFromEnum(GetNoteFromSemitone(c.semitone)), c.name) << c.semitone;
    }
}

TEST(MVMTNote, NamesOutOfRangeAreEmpty)
{
    EXPECT_STREQ(GetNoteNameFromEnum(MusicTranscriberNoteNone), "");
    EXPECT_STREQ(GetNoteNameFromEnum(static_cast<MusicTranscriberNote>(13)), "");
    EXPECT_STREQ(GetNoteNameFromEnum(static_cast<MusicTranscriberNote>(-1)), "");
}

} // namespace
