// The preset store: the built-in list in its order, user presets sorted
// by name, names unique across both, built-in presets never changed; the
// tuning record's string operations, matching and default tunings.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/model/MVStringTuning.h"
#include "library/core/LString.h"

namespace {

// Starts from an empty text, so the result is exactly what GetNoteSequenceInSPN appends. It puts a
// space before each note, which is why the expected strings here begin with one: {62} would give "
// D4".
std::string Spn(const MVStringTuningProps& t, bool sharp = true)
{
    LStringShortTemplate<char> text;
    t.GetNoteSequenceInSPN(text, sharp);
    return text.GetString();
}

// Setting and lowest fret are fixed at 0, so two tunings made here differ only by notes, program
// and highest fret. The count is narrowed to uint8_t, so the list must stay below 256 notes.
MVStringTuningProps Tuning(std::vector<uint8_t> notes, uint8_t program = 24, uint8_t frets = 21)
{
    return MVStringTuningProps(program, 0, uint8_t(notes.size()), frets, 0, notes.data());
}

// Follows the next links from the head, so a comparison with the result checks the order of the
// list as well as its members.
std::vector<std::string> UserNames(const MVStringTuningPresets& presets)
{
    std::vector<std::string> names;
    for (const MVStringTuningPreset* p = presets.GetUserPresets(); p; p = p->next)
        names.push_back(p->name);
    return names;
}

TEST(MVStringTuningPresets, BuiltInListInItsOrder)
{
    const MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    std::vector<const MVStringTuningPreset*> all;
    for (const MVStringTuningPreset* p = presets.GetBuiltInPresets(); p; p = p->next)
        all.push_back(p);
    // An ASSERT, because the indexes below reach 32 and would read past the end of a shorter
    // vector.
    ASSERT_EQ(all.size(), 33u);
    EXPECT_STREQ(all[0]->name, "Dulcimer - DAA");
    EXPECT_STREQ(all[32]->name, "Gamba");
    const MVStringTuningPreset* standard = all[2];
    EXPECT_STREQ(standard->name, "Guitar - Standard");
    EXPECT_TRUE(standard->tuning == MVStringTuningPresets::GetInitialTuning(24, 6));
    const MVStringTuningPreset* steel = all[15];
    EXPECT_EQ(steel->tuning.stringCount, 10u);
    // GetStringPitch counts from the lowest slot shown, so 9 is the last of the ten strings.
    EXPECT_EQ(steel->tuning.GetStringPitch(9), 56u);
    EXPECT_EQ(all[30]->tuning.setting, 255u);
    EXPECT_EQ(all[30]->tuning.highestFret, 12u);
}

TEST(MVStringTuningPresets, UserPresetsAddRenameDelete)
{
    // A store of its own, so the user presets added here do not show up in the one GetInstance
    // returns.
    MVStringTuningPresets presets;
    const MVStringTuningProps four = MVStringTuningPresets::GetInitialTuning(33, 4);
    // Set to the opposite of what is expected, so the check after the call proves that AddPreset
    // writes the flag on success too.
    bool exists = true;
    EXPECT_TRUE(presets.AddPreset("b", four, exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(presets.AddPreset("B", four, exists));
    EXPECT_TRUE(presets.AddPreset("a", four, exists));
    // Upper case sorts first by byte value: 'B' is 0x42, 'a' 0x61 and 'b' 0x62. "b" and "B" also
    // count as two different names.
    EXPECT_EQ(UserNames(presets), (std::vector<std::string>{"B", "a", "b"})) << "by bytes";

    // Refusals: a name in use (built-in or user), no name, no strings.
    EXPECT_FALSE(presets.AddPreset("Mandolin", four, exists));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(presets.AddPreset("a", four, exists));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(presets.AddPreset("", four, exists));
    // The flag was left true by the refusal before, so it must be cleared here: it tells a name in
    // use from the other reasons for returning false.
    EXPECT_FALSE(exists);
    EXPECT_FALSE(presets.AddPreset(nullptr, four, exists));
    MVStringTuningProps none;
    EXPECT_FALSE(presets.AddPreset("c", none, exists));
    // A long name is cut to 259 bytes.
    const std::string longName(400, 'z');
    EXPECT_TRUE(presets.AddPreset(longName.c_str(), four, exists));
    bool builtIn = true;
    // The lookup uses the 259 bytes that were kept, since the stored name is no longer equal to
    // the 400 given.
    const MVStringTuningPreset* cut = presets.FindPreset(longName.substr(0, 259).c_str(), builtIn);
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(builtIn);
    EXPECT_EQ(std::strlen(cut->name), 259u);

    const MVStringTuningPreset* b = presets.FindPreset("b", builtIn);
    ASSERT_NE(b, nullptr);
    // Renaming moves the preset to its new place in the order: "0" is byte 0x30 and goes before
    // "B". The pointer b still refers to the same preset afterwards and is used for the next
    // renames.
    EXPECT_TRUE(presets.RenamePreset(b, "0"));
    EXPECT_EQ(UserNames(presets).front(), "0");
    EXPECT_FALSE(presets.RenamePreset(b, ""));
    // A name in use would hide one of the two from the file's reader.
    EXPECT_FALSE(presets.RenamePreset(b, "a"));
    EXPECT_FALSE(presets.RenamePreset(b, "Gamba"));
    EXPECT_TRUE(presets.RenamePreset(b, "0")) << "its own name";
    const MVStringTuningPreset* lute = presets.FindPreset("Lute", builtIn);
    ASSERT_NE(lute, nullptr);
    EXPECT_TRUE(builtIn);
    EXPECT_FALSE(presets.RenamePreset(lute, "Theorbo"));
    EXPECT_FALSE(presets.DeletePreset("Lute"));
    EXPECT_STREQ(lute->name, "Lute");

    // The preset b points to leaves the list here, so b is not read below. The second call finds
    // nothing under the name and returns false.
    EXPECT_TRUE(presets.DeletePreset("0"));
    EXPECT_FALSE(presets.DeletePreset("0"));
    EXPECT_FALSE(presets.DeletePreset(nullptr));
    EXPECT_EQ(presets.FindPreset("0", builtIn), nullptr);
    EXPECT_EQ(presets.FindPreset("", builtIn), nullptr);
}

// Thirteen notes are offered and the last, 99, is dropped, so string 11 is 94. Without a note
// array the requested count of 6 becomes 0 and the pitches are all zero, so nothing is left
// uninitialised.
TEST(MVStringTuningProps, ConstructorTakesAtMostTwelveStringsAndNoNotesAsNone)
{
    const uint8_t notes[13] = {40, 45, 50, 55, 59, 64, 69, 74, 79, 84, 89, 94, 99};
    const MVStringTuningProps twelve(24, 3, 13, 19, 7, notes);
    EXPECT_EQ(twelve.stringCount, 12u);
    EXPECT_EQ(twelve.GetStringPitch(11), 94u);
    EXPECT_EQ(twelve.firstString, 0u);
    EXPECT_TRUE(twelve.bRising);
    EXPECT_EQ(twelve.setting, 3u);
    EXPECT_EQ(twelve.highestFret, 19u);
    EXPECT_EQ(twelve.lowestFret, 7u);
    const MVStringTuningProps none(24, 0, 6, 21, 0, nullptr);
    EXPECT_EQ(none.stringCount, 0u);
    for (uint8_t p : none.pitches)
        EXPECT_EQ(p, 0u);
    // bRising follows the notes: from 62 down to 50 it is false, while the climbing list above
    // gives true.
    EXPECT_FALSE(Tuning({62, 57, 50}).bRising);
    // The constructor lowers a note past 127 to 127, whereas SetStringTuning ignores such a note.
    const uint8_t high[2] = {200, 60};
    EXPECT_EQ(MVStringTuningProps(24, 0, 2, 21, 0, high).GetStringPitch(0), 127u) << "MIDI notes stop at 127";
}

// The strings shown are a window, firstString and stringCount, over twelve pitch slots. Fewer
// strings move the window's start up and leave the notes below it stored; more strings first take
// those back and only then add new ones.
TEST(MVStringTuningProps, SetStringsHidesAndRestoresThroughTheWindow)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> notes;
        std::vector<uint8_t> counts; // applied in turn
        const char* expected;
    };
    // Added strings lie 5 semitones below the lowest one: under 28 come 23 (B0) and 18 (F#0). In
    // the 5, 8 case the hidden 40 returns first, then 35 and 30 are added. Under 3 the result
    // stops at 0, which prints as C-1.
    const Case cases[] = {
        {"fewer hide the lowest", {40, 45, 50, 55, 59, 64}, {4}, " D3 G3 B3 E4"},
        {"hidden strings come back", {40, 45, 50, 55, 59, 64}, {4, 6}, " E2 A2 D3 G3 B3 E4"},
        {"one step at a time", {40, 45, 50, 55, 59, 64}, {3, 5, 6}, " E2 A2 D3 G3 B3 E4"},
        {"added below, fourths down", {28, 33, 38, 43}, {6}, " F#0 B0 E1 A1 D2 G2"},
        {"hidden first, then added", {40, 45, 50, 55, 59, 64}, {5, 8}, " F#1 B1 E2 A2 D3 G3 B3 E4"},
        {"never below note 0", {3, 20}, {5}, " C-1 C-1 C-1 D#-1 G#0"},
        {"0 and 13 ignored", {40, 45}, {0, 13}, " E2 A2"},
        {"down to one string", {40, 45, 50}, {1, 3}, " E2 A2 D3"},
    };
    for (const Case& c : cases) {
        MVStringTuningProps t = Tuning(c.notes);
        // The counts act on one tuning in turn, so a later call has to cope with what an earlier
        // one hid.
        for (uint8_t n : c.counts)
            t.SetStrings(n);
        EXPECT_EQ(Spn(t), c.expected) << c.what;
        EXPECT_LE(t.firstString + t.stringCount, 12) << c.what;
    }
    MVStringTuningProps t = Tuning({40, 45, 50, 55, 59, 64});
    t.SetStrings(4);
    EXPECT_EQ(t.firstString, 2u);
    // The window of t starts at slot 2 and still has 40 and 45 stored before it, while the fresh
    // tuning starts at slot 0. Equality must look at neither difference.
    EXPECT_TRUE(t == Tuning({50, 55, 59, 64})) << "only the window counts";
    // Twelve strings grown from a full window that sits at the top.
    MVStringTuningProps full = Tuning({40, 45, 50, 55, 59, 64, 69, 74, 79, 84, 89, 94});
    // Two strings leave the window on the last two slots. Growing to twelve has to bring its start
    // back to 0 without adding a note, so both ends keep 40 and 94.
    full.SetStrings(2);
    full.SetStrings(12);
    EXPECT_EQ(full.GetStringPitch(0), 40u);
    EXPECT_EQ(full.GetStringPitch(11), 94u);
}

// String 0 is the highest here, the reverse of GetStringPitch. With firstString 2 and four
// strings, string 0 is slot 5 (64 becomes 62) and string 3 is slot 2 (50 becomes 48).
TEST(MVStringTuningProps, SetStringTuningCountsFromTheTopString)
{
    MVStringTuningProps t = Tuning({40, 45, 50, 55, 59, 64});
    t.SetStrings(4); // D3 G3 B3 E4, two strings hidden
    t.SetStringTuning(0, 62);
    t.SetStringTuning(3, 48);
    EXPECT_EQ(Spn(t), " C3 G3 B3 D4");
    EXPECT_TRUE(t.bRising);
    t.SetStringTuning(1, 30);
    EXPECT_FALSE(t.bRising) << "recomputed";
    // Counted on from the top, string 4 would fall on hidden slot 1. The A2 that comes back with
    // six strings shows that it was not written.
    t.SetStringTuning(4, 20);
    t.SetStringTuning(0, 128);
    EXPECT_EQ(Spn(t), " C3 G3 F#1 D4") << "a string past the count and a note above 127 change nothing";
    t.SetStrings(6);
    EXPECT_EQ(Spn(t), " E2 A2 C3 G3 F#1 D4") << "the hidden strings kept their notes";
}

TEST(MVStringTuningProps, NoteSequenceAppendsWithSharpsOrFlats)
{
    const MVStringTuningProps d = Tuning({38, 45, 50, 54, 57, 62});
    LStringShortTemplate<char> text("D tuning:");
    d.GetNoteSequenceInSPN(text, true);
    EXPECT_STREQ(text.GetString(), "D tuning: D2 A2 D3 F#3 A3 D4");
    EXPECT_EQ(Spn(d, false), " D2 A2 D3 Gb3 A3 D4");
    EXPECT_EQ(Spn(MVStringTuningProps()), "");
}

// GetDefaultTuning looks for a preset by program and string count, built-in ones before user ones,
// and returns null when none fits. MakeDefaultTuning always fills the pointer, with the count held
// between 1 and 12.
TEST(MVStringTuningPresets, DefaultTuningsByProgramAndStrings)
{
    MVStringTuningPresets presets;
    const MVStringTuningPreset* bass = presets.GetDefaultTuning(33, 4);
    ASSERT_NE(bass, nullptr);
    EXPECT_STREQ(bass->name, "Bass - 4 String");
    ASSERT_NE(presets.GetDefaultTuning(24, 6), nullptr);
    EXPECT_STREQ(presets.GetDefaultTuning(24, 6)->name, "Guitar - Standard") << "the first of the list";
    EXPECT_EQ(presets.GetDefaultTuning(24, 5), nullptr);
    bool exists = false;
    ASSERT_TRUE(presets.AddPreset("Five", Tuning({45, 50, 55, 59, 64}, 26), exists));
    ASSERT_NE(presets.GetDefaultTuning(26, 5), nullptr);
    EXPECT_STREQ(presets.GetDefaultTuning(26, 5)->name, "Five") << "a user preset when no built-in fits";

    // The process store: no 5-string guitar preset, so the initial tuning.
    LPtr<MVStringTuningProps> made;
    MVStringTuningPresets::MakeDefaultTuning(24, 5, made);
    ASSERT_TRUE(made);
    // Five strings are the lowest five of the standard six and lack the top E4, unlike
    // SetStrings(5), which would hide the low E2.
    EXPECT_EQ(Spn(*made), " E2 A2 D3 G3 B3");
    EXPECT_EQ(made->highestFret, 21u);
    MVStringTuningPresets::MakeDefaultTuning(33, 5, made);
    EXPECT_EQ(Spn(*made), " B0 E1 A1 D2 G2");
    EXPECT_EQ(made->highestFret, 19u);
    MVStringTuningPresets::MakeDefaultTuning(33, 0, made);
    EXPECT_EQ(made->stringCount, 1u) << "0 strings are one";
    MVStringTuningPresets::MakeDefaultTuning(24, 40, made);
    EXPECT_EQ(made->stringCount, 12u);
}

TEST(MVStringTuningPresets, MatchTuningPrefersTheGivenName)
{
    MVStringTuningPresets presets;
    const MVStringTuningProps standard = Tuning({40, 45, 50, 55, 59, 64});
    bool exists = false;
    ASSERT_TRUE(presets.AddPreset("My Standard", standard, exists));
    ASSERT_TRUE(presets.AddPreset("Only Mine", Tuning({41, 46, 51}), exists));
    struct Case {
        const char* name;
        MVStringTuningProps tuning;
        const char* expected; // null: no match
        bool builtIn;
    };
    // A name wins only if its own tuning equals the given one. "Gamba" exists but has other notes,
    // so the search goes on to "Only Mine". The last case has the standard notes but 20 frets
    // instead of 21, which is enough for no match.
    const Case cases[] = {
        {"My Standard", standard, "My Standard", false},
        {nullptr, standard, "Guitar - Standard", true},
        {"", standard, "Guitar - Standard", true},
        {"Someone else's", standard, "Guitar - Standard", true},
        {"Guitar - 12 String", standard, "Guitar - 12 String", true},
        {"Banjo - Plectrum", Tuning({50, 55, 59, 62}, 105, 19), "Banjo - Plectrum", true},
        {nullptr, Tuning({50, 55, 59, 62}, 105, 19), "Banjo - 4 String", true},
        {"Gamba", Tuning({41, 46, 51}), "Only Mine", false},
        {nullptr, Tuning({40, 45, 50, 55, 59, 64}, 24, 20), nullptr, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a flag that MatchTuning leaves
        // unwritten fails the case, also when there is no match.
        bool builtIn = !c.builtIn;
        const MVStringTuningPreset* p = presets.MatchTuning(c.name, c.tuning, builtIn);
        if (!c.expected) {
            EXPECT_EQ(p, nullptr);
            EXPECT_FALSE(builtIn);
            continue;
        }
        ASSERT_NE(p, nullptr) << c.expected;
        EXPECT_STREQ(p->name, c.expected);
        EXPECT_EQ(builtIn, c.builtIn) << c.expected;
    }
}

// The preset is recognised by its address in the user list, and true means that something changed,
// so an equal tuning gives false.
TEST(MVStringTuningPresets, UpdatePresetOnlyChangesAUserPreset)
{
    MVStringTuningPresets presets;
    bool exists = false;
    ASSERT_TRUE(presets.AddPreset("Mine", Tuning({40, 45, 50, 55, 59, 64}), exists));
    bool builtIn = false;
    const MVStringTuningPreset* mine = presets.FindPreset("Mine", builtIn);
    const MVStringTuningPreset* lute = presets.FindPreset("Lute", builtIn);
    ASSERT_TRUE(mine && lute);
    MVStringTuningProps four = mine->tuning;
    four.SetStrings(4);
    EXPECT_FALSE(presets.UpdatePreset(lute, four)) << "built-in";
    EXPECT_FALSE(presets.UpdatePreset(mine, mine->tuning)) << "equal";
    EXPECT_FALSE(presets.UpdatePreset(mine, MVStringTuningProps())) << "no strings";
    EXPECT_FALSE(presets.UpdatePreset(nullptr, four));
    MVStringTuningPreset stranger("Mine", four);
    EXPECT_FALSE(presets.UpdatePreset(&stranger, four)) << "not in the list, whatever its name";
    EXPECT_TRUE(presets.UpdatePreset(mine, four));
    // Read directly because equality sees only the strings shown; the two hidden notes must be
    // stored with the preset as well.
    EXPECT_EQ(mine->tuning.firstString, 2u) << "the whole tuning, window included";
    EXPECT_EQ(Spn(mine->tuning), " D3 G3 B3 E4");
}

} // namespace
