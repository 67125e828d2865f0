/*
 * Pins down the rules for marks that hang on a cell: texts, chords, dynamics, handbell marks and
 * tempo changes. Marks come from the score's factories or are built directly, then pass through
 * its attach, move and detach calls, which keep three things in step: the list holding the mark,
 * the mark's back pointers and the width of the bar. Bad types, bad charts and null input must
 * leave that state as it was. The last two tests follow the link from a mark's binding to a note,
 * which has to be cut when the note is destroyed. Marks that no list holds are freed by the test
 * itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Uses EXPECT rather than ASSERT, so one run reports all the wrong font fields together. Only the
// size differs between kinds of mark, hence the parameter.
void ExpectPlainDefaultFont(const LFontAttributes& font, float size)
{
    EXPECT_STREQ(font.GetFamily(), MVGetDefaultFontName());
    EXPECT_FLOAT_EQ(font.size, size);
    EXPECT_EQ(font.sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_FLOAT_EQ(font.secondFactor, 1.0f);
    EXPECT_EQ(font.style, 0);
}

MVChordInfo MakeChord(const char* name)
{
    MVChordInfo info;
    // The copy stops one byte short of the array, so the terminator in the last byte is the one
    // the constructor left there. With 32 bytes, names of up to 31 characters fit.
    std::strncpy(info.name, name, sizeof info.name - 1);
    return info;
}

// Bars 0 and 1 form the first system, bars 2 and 3 the second, each with two staves. Tests lean on
// this split: bars 1 and 3 end a system and can widen, bar 0 cannot. GetCell takes the bar first
// and the staff second.
std::unique_ptr<MVScore> TwoSystemsOfTwoBars()
{
    return mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(4).Systems(2).Build();
}

} // namespace

TEST(MVCellMarks, NewMarksCarryTheirDefaults)
{
    MVScore score;
    // A new mark belongs to no cell yet, so the caller has to free it; the smart pointer does so
    // even when a check ends the test early.
    std::unique_ptr<MVCellText> text(MVScore::CreateCellText());
    ASSERT_TRUE(text);
    ExpectPlainDefaultFont(text->font, 3.528f);
    EXPECT_EQ(text->text.GetLength(), 0u);
    // The OR of the three channels is 0 only if each one is 0, so a single check covers black.
    EXPECT_EQ(text->colour.red | text->colour.green | text->colour.blue, 0);
    EXPECT_EQ(text->cell, nullptr);
    EXPECT_EQ(text->next, nullptr);

    ExpectPlainDefaultFont(MVChord().font, 0.3f);
    const MVChordInfo blank;
    EXPECT_STREQ(blank.name, "");
    // 255 stands for a muted string, so a blank chart has no fretted string at all.
    for (uint8_t fret : blank.frets)
        EXPECT_EQ(fret, 255);
    EXPECT_EQ(blank.value, -1);
    EXPECT_EQ(blank.stringCount, 6);
    EXPECT_EQ(blank.baseFret, 1);
    EXPECT_EQ(blank.barres, 0);
    EXPECT_EQ(blank.display, 0);
    EXPECT_EQ(blank.id, -1);

    // A new chord takes the info whole and the score's chord name style.
    score.chordNameFont = LFontAttributes("Serif", 0.7f, LFontAttributes::kUnitContext, LFontAttributes::kBold);
    score.chordNameColor = LGuiColor{1, 2, 3};
    MVChordInfo info = MakeChord("Am");
    info.value = 42;
    info.id = 31;
    std::unique_ptr<MVChord> chord(score.CreateChord(info));
    ASSERT_TRUE(chord);
    EXPECT_TRUE(chord->font == score.chordNameFont);
    EXPECT_EQ(chord->colour.blue, 3);
    EXPECT_STREQ(chord->chordInfo.name, "Am");
    EXPECT_EQ(chord->chordInfo.value, 42);
    EXPECT_EQ(chord->chordInfo.id, 31);

    std::unique_ptr<MVDynamics> dynamics(MVScore::CreateDynamics(MVDynamicsSFZ));
    EXPECT_EQ(dynamics->type, MVDynamicsSFZ);
    std::unique_ptr<MVHandbellMark> bell(MVScore::CreateHandbellMark(MVHandbellTowerSwing));
    EXPECT_EQ(bell->type, MVHandbellTowerSwing);

    // Without properties the mark takes the defaults of its type: for a ritardando the text "rit."
    // and 75 percent.
    std::unique_ptr<MVDynamicTempo> rit(MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr));
    EXPECT_STREQ(rit->properties.text, "rit.");
    EXPECT_TRUE(rit->properties.bPercent);
    EXPECT_EQ(rit->properties.value, 75);
    // Starts from the defaults of the type and changes two fields, so the checks below can tell
    // that the caller's properties were used and not the defaults.
    MVDynamicTempoProp own(MVDynamicTempoAccel);
    own.value = 140;
    // An unterminated text is cut, never read past its end.
    std::memset(own.text, 'x', sizeof own.text);
    std::unique_ptr<MVDynamicTempo> custom(MVScore::CreateDynamicTempo(MVDynamicTempoAccel, &own));
    EXPECT_EQ(custom->type, MVDynamicTempoAccel);
    EXPECT_EQ(custom->properties.value, 140);
    EXPECT_EQ(std::strlen(custom->properties.text), sizeof own.text - 1);
}

TEST(MVCellMarks, DynamicNamesAndVelocities)
{
    // The type is a plain integer so that rows can also hold values the enumeration does not name;
    // the loop casts it.
    struct Row {
        int32_t type;
        const char* name;
        uint32_t velocity;
    };
    const Row rows[] = {
        {0, "Pianississimo", 20},
        {1, "Pianissimo", 39},
        {2, "Piano", 61},
        {3, "Mezzo-piano", 71},
        {4, "Mezzo-forte", 84},
        {5, "Forte", 98},
        {6, "Fortissimo", 113},
        {7, "Fortississimo", 127},
        {8, "Forte piano", 78},
        {9, "Rinforzando", 78},
        {10, "Sforzando", 78},
        {11, "Sforzato", 78},
        {12, "Forzando", 78},
        {13, "Pianissississississimo", 20},
        {14, "Pianississississimo", 20},
        {15, "Pianissississimo", 20},
        {16, "Fortissississimo", 127},
        {17, "Fortississississimo", 127},
        {18, "Fortissississississimo", 127},
        // Outside the table.
        {19, "", 78},
        {200, "", 78},
        {-1, "", 78},
    };
    // Types 8 to 12 share velocity 78 with unknown types, so the velocity alone cannot tell them
    // apart and the name has to be checked too. An unknown type must give an empty string, not
    // null: EXPECT_STREQ treats the two as different. The streamed number shows which row failed.
    for (const Row& row : rows) {
        const MVDynamicsType type = static_cast<MVDynamicsType>(row.type);
        EXPECT_EQ(MVGetDynamicVelocity(type), row.velocity) << row.type;
        EXPECT_STREQ(MVGetDynamicName(type), row.name) << row.type;
    }
}

TEST(MVCellMarks, MovingAndDetachingKeepListsAndCells)
{
    MVScore score;
    // These cells stand alone, without a bar, so this test sees only the lists, the back pointers
    // and the positions, with no bar width involved.
    MVCell a;
    MVCell b;
    MVDynamics* first = MVScore::CreateDynamics(MVDynamicsP);
    MVDynamics* second = MVScore::CreateDynamics(MVDynamicsF);
    first->binding.x = 1.0f;
    score.MoveDynamics(first, &a, 0);
    score.MoveDynamics(second, &a, 0);
    EXPECT_EQ(a.dynamics.GetHead(), second) << "new marks go to the front";
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->cell, &a);

    // Moving again, even to the same cell, never links a mark twice.
    score.MoveDynamics(first, &a, 0.5f);
    EXPECT_EQ(a.dynamics.GetCount(), 2u);
    EXPECT_EQ(a.dynamics.GetHead(), first);
    score.MoveDynamics(first, &b, 0.25f);
    // Each move adds its shift to the position: 1.0 at the start, then 0, 0.5 and 0.25 give 1.75.
    EXPECT_FLOAT_EQ(first->binding.x, 1.75f);
    EXPECT_EQ(a.dynamics.GetHead(), second);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(b.dynamics.GetHead(), first);
    EXPECT_EQ(first->cell, &b);

    // Without target a move only detaches.
    score.MoveDynamics(second, nullptr, 1.0f);
    EXPECT_TRUE(a.dynamics.IsEmpty());
    EXPECT_EQ(second->cell, nullptr);
    EXPECT_FLOAT_EQ(second->binding.x, 1.0f);
    delete second;

    // A mark whose cell does not hold it is left as it is.
    MVChord* stray = new MVChord;
    // Sets only the back pointer; the chord is not in the list of that cell. Detaching must
    // therefore search the list and may not trust the pointer alone.
    stray->cell = &a;
    MVChord* chord = new MVChord;
    score.MoveChord(chord, &b, 2.0f);
    score.DetachChord(stray);
    EXPECT_EQ(stray->cell, &a);
    EXPECT_EQ(b.chords.GetHead(), chord);
    score.DetachChord(chord);
    EXPECT_TRUE(b.chords.IsEmpty());
    EXPECT_EQ(chord->cell, nullptr);
    // A second detach finds no cell and must do nothing, so callers need not check first.
    score.DetachChord(chord);
    delete chord;
    delete stray;

    // Texts and handbell marks attach only while detached.
    MVCellText* text = MVScore::CreateCellText();
    score.AttachCellText(text, &a);
    // Refused because the text still sits in the first cell. To change cells it has to be detached
    // first; otherwise two lists would share one next pointer.
    score.AttachCellText(text, &b);
    EXPECT_EQ(text->cell, &a);
    EXPECT_TRUE(b.cellTexts.IsEmpty());
    score.DetachCellText(text);
    EXPECT_TRUE(a.cellTexts.IsEmpty());
    delete text;

    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellRing);
    score.AttachHandbellMark(bell, &a);
    score.AttachHandbellMark(bell, &a);
    score.AttachHandbellMark(bell, &b);
    EXPECT_EQ(a.handbellMarks.GetCount(), 1u);
    EXPECT_TRUE(b.handbellMarks.IsEmpty());
    // Unlike dynamics, a handbell mark is not detached by a move to null, and the shift of 3.0 is
    // dropped as well. Only DetachHandbellMark takes it out.
    score.MoveHandbellMark(bell, nullptr, 3.0f);
    EXPECT_EQ(bell->cell, &a) << "a move without target does nothing";
    EXPECT_FLOAT_EQ(bell->binding.x, 0);
    score.MoveHandbellMark(bell, &b, 3.0f);
    EXPECT_TRUE(a.handbellMarks.IsEmpty());
    EXPECT_EQ(b.handbellMarks.GetHead(), bell);
    EXPECT_FLOAT_EQ(bell->binding.x, 3.0f);
    score.DetachHandbellMark(bell);
    EXPECT_EQ(bell->cell, nullptr);
    delete bell;
}

TEST(MVCellMarks, TempoChangesLiveInTheirBar)
{
    auto score = TwoSystemsOfTwoBars();
    MVCell* cell = score->GetCell(0, 1);
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoRall, nullptr);
    // Tempo changes are listed by the bar, not by the cell, so a cell that belongs to no bar
    // offers no list to put them in.
    MVCell loose;
    score->AttachDynamicTempo(tempo, &loose);
    EXPECT_EQ(tempo->bar, nullptr) << "a cell without bar takes no tempo change";
    score->AttachDynamicTempo(tempo, cell);
    EXPECT_EQ(score->bars[0]->dynamicTempos.GetHead(), tempo);
    EXPECT_EQ(tempo->bar, score->bars[0]);
    EXPECT_EQ(tempo->cell, cell);
    // An attached tempo change refuses a second attach, here to another bar; it stays listed once,
    // in the first.
    score->AttachDynamicTempo(tempo, score->GetCell(1, 0));
    EXPECT_EQ(score->bars[0]->dynamicTempos.GetCount(), 1u);
    EXPECT_TRUE(score->bars[1]->dynamicTempos.IsEmpty());
    // Both back pointers must be cleared: a bar left behind would make the mark look attached.
    score->DetachDynamicTempo(tempo);
    EXPECT_TRUE(score->bars[0]->dynamicTempos.IsEmpty());
    EXPECT_EQ(tempo->bar, nullptr);
    EXPECT_EQ(tempo->cell, nullptr);
    delete tempo;
}

TEST(MVCellMarks, AMarkPastTheLastBarOfASystemWidensIt)
{
    auto score = TwoSystemsOfTwoBars();
    MVBar* inside = score->bars[0];
    MVBar* last = score->bars[1];
    // The rest of the test rests on this layout: bar 1 must be the last of its system and bar 0
    // must not.
    ASSERT_EQ(inside->system, last->system);
    ASSERT_NE(last->system, score->bars[2]->system);
    const float insideWidth = inside->bodyWidth;
    const float body = last->bodyWidth;

    // Inside a system nothing widens.
    MVCellText* early = MVScore::CreateCellText();
    // This lies well past the end of the bar, so it would widen a bar that closes its system. Bar
    // 0 has a neighbour to its right and keeps its width.
    early->binding.x = insideWidth + 3.0f;
    score->AttachCellText(early, score->GetCell(0, 0));
    EXPECT_FLOAT_EQ(inside->bodyWidth, insideWidth);

    // The increase comes out of the extra width, which stops at 0.
    last->extraWidth = 0.5f;
    MVCellText* text = MVScore::CreateCellText();
    // A mark needs 0.4 of room to its right. At body + 0.1 the bar must reach body + 0.5, so it
    // grows by 0.5 and uses up the whole extra width set above.
    text->binding.x = body + 0.1f;
    score->AttachCellText(text, score->GetCell(1, 1));
    EXPECT_FLOAT_EQ(last->bodyWidth, body + 0.5f);
    EXPECT_FLOAT_EQ(last->extraWidth, 0.0f);
    EXPECT_FLOAT_EQ(score->IncreaseBarBodyWidthToFit(*text), 0) << "it fits now";

    // Every kind follows the same rule; within the tolerance nothing moves.
    last->extraWidth = 2.0f;
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsMF);
    // The move adds 0.4, so the mark lands 1.0 past the end. With the 0.4 of room the bar grows by
    // 1.4, and the extra width falls from 2.0 to 0.6. The result shows that the width is fitted to
    // the position after the shift, not before it.
    dynamics->binding.x = last->bodyWidth + 0.6f;
    const float before = last->bodyWidth;
    score->MoveDynamics(dynamics, score->GetCell(1, 0), 0.4f);
    EXPECT_FLOAT_EQ(last->bodyWidth, before + 1.4f);
    EXPECT_FLOAT_EQ(last->extraWidth, 0.6f);
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellShake);
    // With the 0.4 of room this overshoots the bar by only 0.00005, which is within the tolerance.
    // Without one, rounding could nudge the width on repeated calls.
    bell->binding.x = last->bodyWidth - 0.4f + 0.00005f;
    const float exact = last->bodyWidth;
    score->AttachHandbellMark(bell, score->GetCell(1, 0));
    EXPECT_FLOAT_EQ(last->bodyWidth, exact);
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    tempo->binding.x = exact + 1.0f;
    score->AttachDynamicTempo(tempo, score->GetCell(3, 1));
    // The new width follows from the mark alone, exact + 1.0 plus 0.4 of room, and not from what
    // the bar measured before.
    EXPECT_FLOAT_EQ(score->bars[3]->bodyWidth, exact + 1.4f) << "the score's last bar";

    // A position that is no number, or a bar not laid out, widens nothing.
    MVChord* chord = new MVChord;
    chord->binding.x = std::numeric_limits<float>::infinity();
    score->MoveChord(chord, score->GetCell(1, 0), 0);
    // Written straight into the binding and measured by a direct call, since the chord has already
    // been through its move. NaN fails every ordered comparison, so a plain test for "too wide" or
    // "fits" is not enough to sort it out.
    chord->binding.x = std::nanf("");
    EXPECT_FLOAT_EQ(score->IncreaseBarBodyWidthToFit(*chord), 0);
    EXPECT_TRUE(std::isfinite(last->bodyWidth));
    mvtest::ClearLayout(*score);
    // A distance this large would widen a bar that had a layout, so the 0 comes from the cleared
    // layout and not from a mark that fits.
    chord->binding.x = 50.0f;
    EXPECT_FLOAT_EQ(score->IncreaseBarBodyWidthToFit(*chord), 0);
}

TEST(MVCellMarks, RefontingAndNewChartsMarkTheNodesDirty)
{
    MVScore score;
    MVCellText text;
    const LFontAttributes font("Serif", 5.0f, LFontAttributes::kUnitPoints, LFontAttributes::kItalic, 2.0f);
    // The text is in no cell here: the setters work on detached marks too, and still flag the node
    // so that the scene redraws it.
    score.SetCellTextFont(&text, font);
    EXPECT_TRUE(text.font == font);
    EXPECT_TRUE(text.link.IsDirty());

    MVChord chord;
    MVChordInfo info = MakeChord("F");
    const uint8_t frets[6] = {1, 3, 3, 2, 1, 1};
    std::memcpy(info.frets, frets, 6);
    info.barres = 1;
    info.display = 3;
    info.value = 7;
    info.id = 144;
    score.SetChordInfo(&chord, info);
    EXPECT_STREQ(chord.chordInfo.name, "F");
    EXPECT_EQ(std::memcmp(chord.chordInfo.frets, frets, 6), 0);
    EXPECT_EQ(chord.chordInfo.barres, 1);
    EXPECT_EQ(chord.chordInfo.display, 3);
    EXPECT_EQ(chord.chordInfo.value, 7);
    EXPECT_EQ(chord.chordInfo.id, 144);
    EXPECT_TRUE(chord.link.IsDirty());

    // A name filling all 32 bytes is cut, never read past its end.
    std::memset(info.name, 'G', sizeof info.name);
    score.SetChordInfo(&chord, info);
    EXPECT_EQ(std::strlen(chord.chordInfo.name), 31u);

    // Null marks are simply ignored; reaching the end of the test without a crash is the check.
    score.SetCellTextFont(nullptr, font);
    score.SetChordInfo(nullptr, info);
}

TEST(MVCellMarks, ChordInfoComparesChartsAndSortsByCMajor)
{
    MVChordInfo a = MakeChord("C");
    MVChordInfo b = MakeChord("C");
    b.value = 5;
    b.id = 66;
    EXPECT_TRUE(a == b) << "value and id are not compared";
    // With four strings only frets 0 to 3 count. Index 5 may differ freely, while index 3 (0
    // against the muted 255) makes the charts unequal.
    a.stringCount = b.stringCount = 4;
    a.frets[5] = 3;
    EXPECT_TRUE(a == b) << "frets past the string count are not compared";
    a.frets[3] = 0;
    EXPECT_FALSE(a == b);
    // Each difference is undone before the next is made, so every failed comparison comes from one
    // field only: first a fret, then the barres, then the name.
    b.frets[3] = 0;
    b.barres = 2;
    EXPECT_FALSE(a == b);
    b.barres = 0;
    std::strcpy(b.name, "Cm");
    EXPECT_FALSE(a == b);

    const char* names[] = {"B", "A", "Cmaj", "H7", "D", "Cm", "", "E7", "C"};
    std::vector<MVChordInfo> infos;
    for (const char* name : names)
        infos.push_back(MakeChord(name));
    // Pointers are taken only once the vector is full, because a push_back may move its elements
    // and leave earlier pointers dangling.
    std::vector<const MVChordInfo*> sorted;
    for (const MVChordInfo& info : infos)
        sorted.push_back(&info);
    std::sort(sorted.begin(), sorted.end(), MVChordPointerLess());
    std::vector<std::string> order;
    for (const MVChordInfo* info : sorted)
        order.push_back(info->name);
    // Roots sort from C up to B, not from A, and equal roots by the rest of the name: C, Cm, Cmaj.
    // Names that start with no known root, the empty one and H7, come last.
    EXPECT_EQ(order, (std::vector<std::string>{"C", "Cm", "Cmaj", "D", "E7", "A", "B", "", "H7"}));

    MVChordInfo f = MakeChord("F");
    const uint8_t frets[6] = {1, 3, 3, 2, 1, 1};
    std::memcpy(f.frets, frets, 6);
    // The argument counts from the base fret, here 1. Offset 0 means fret 1, held on three
    // strings; offset 2 means fret 3, held on two; offset 1 means fret 2 with one string, and
    // offset 3 means fret 4 with none.
    EXPECT_TRUE(f.IsMultiplePlayString(0));
    EXPECT_TRUE(f.IsMultiplePlayString(2));
    EXPECT_FALSE(f.IsMultiplePlayString(1)) << "one string at fret 2";
    EXPECT_FALSE(f.IsMultiplePlayString(3));
    MVChordInfo muted;
    // 250 + 5 gives 255, the value of a muted string. A plain comparison would then count all six
    // muted strings as held at one fret.
    muted.baseFret = 250;
    EXPECT_FALSE(muted.IsMultiplePlayString(5)) << "muted strings are not a fret";
    // A string count far beyond the six strings a chart can have must not lead the loop, or the
    // comparison below, past the fret array.
    muted.stringCount = 200;
    muted.baseFret = 1;
    EXPECT_FALSE(muted.IsMultiplePlayString(0));
    EXPECT_TRUE(muted == muted);
}

TEST(MVCellMarks, NullInputChangesNothing)
{
    auto score = TwoSystemsOfTwoBars();
    // Bar 1 ends its system, so it is a bar whose width could change if a null mark were let
    // through.
    MVCell* cell = score->GetCell(1, 0);
    const float width = score->bars[1]->bodyWidth;
    score->AttachCellText(nullptr, cell);
    score->AttachDynamicTempo(nullptr, cell);
    score->AttachHandbellMark(nullptr, cell);
    score->MoveDynamics(nullptr, cell, 1.0f);
    score->MoveChord(nullptr, cell, 1.0f);
    score->MoveHandbellMark(nullptr, cell, 1.0f);
    score->DetachCellText(nullptr);
    score->DetachDynamics(nullptr);
    score->DetachChord(nullptr);
    score->DetachHandbellMark(nullptr);
    score->DetachDynamicTempo(nullptr);
    // These marks live on the stack, so no list may take them: a cell would be left with a pointer
    // to an object that is gone.
    MVCellText text;
    score->AttachCellText(&text, nullptr);
    MVDynamicTempo tempo;
    score->AttachDynamicTempo(&tempo, nullptr);
    MVHandbellMark bell;
    score->AttachHandbellMark(&bell, nullptr);
    EXPECT_EQ(text.cell, nullptr);
    EXPECT_EQ(tempo.bar, nullptr);
    EXPECT_EQ(bell.cell, nullptr);
    EXPECT_FALSE(cell->HasAttachment());
    EXPECT_FLOAT_EQ(score->bars[1]->bodyWidth, width);
}

TEST(MVCellMarks, TypesAndChordsOutsideTheirTablesNeverEnter)
{
    auto score = TwoSystemsOfTwoBars();
    MVCell* cell = score->GetCell(0, 0);
    // Valid dynamics run from 0 to 18, so 19 is the first value past the end. For handbell marks
    // the first refused value is 15.
    for (int32_t type : {-1, 19, 200, 0x7FFFFFFF})
        EXPECT_EQ(MVScore::CreateDynamics(static_cast<MVDynamicsType>(type)), nullptr) << type;
    for (int32_t type : {-1, 15, 1000})
        EXPECT_EQ(MVScore::CreateHandbellMark(static_cast<MVHandbellMarkType>(type)), nullptr) << type;
    std::unique_ptr<MVDynamics> ffffff(MVScore::CreateDynamics(MVDynamicsFFFFFF));
    EXPECT_TRUE(ffffff);

    // A mark whose type was spoilt after creation is not attached, and one
    // already attached stays where it is.
    MVDynamics* placed = MVScore::CreateDynamics(MVDynamicsMF);
    score->MoveDynamics(placed, cell, 0);
    placed->type = static_cast<MVDynamicsType>(99);
    // The refusal is complete: neither the cell nor the position changes, so the shift of 1.0 is
    // not applied either.
    score->MoveDynamics(placed, score->GetCell(1, 0), 1.0f);
    EXPECT_EQ(placed->cell, cell);
    EXPECT_FLOAT_EQ(placed->binding.x, 0);
    score->MoveDynamics(placed, nullptr, 0);
    EXPECT_EQ(placed->cell, nullptr) << "taking it out is always allowed";
    delete placed;

    // Built directly, since the factory refuses this type. Attach and move therefore need their
    // own check. The mark is destroyed before the score, so a list that took it would be left
    // dangling.
    MVHandbellMark bell(static_cast<MVHandbellMarkType>(15));
    score->AttachHandbellMark(&bell, cell);
    score->MoveHandbellMark(&bell, cell, 0);
    EXPECT_EQ(bell.cell, nullptr);
    EXPECT_TRUE(cell->handbellMarks.IsEmpty());

    struct Bad {
        int32_t id;
        uint8_t strings;
    };
    // The first five rows are refused for their id, the last three for a string count outside 1 to
    // 6. Row 10036 has four strings just like id 10027, which is accepted further down, so there
    // the id alone decides.
    const Bad bad[] = {{6, 6}, {199, 6}, {10036, 4}, {-2, 6}, {0, 6}, {1, 0}, {1, 7}, {1, 255}};
    MVChordInfo good = MakeChord("F");
    good.id = 144;
    MVChord* chord = score->CreateChord(good);
    ASSERT_TRUE(chord);
    score->MoveChord(chord, cell, 0);
    for (const Bad& b : bad) {
        MVChordInfo info = MakeChord("X");
        info.id = b.id;
        info.stringCount = b.strings;
        EXPECT_EQ(score->CreateChord(info), nullptr) << b.id << " " << int(b.strings);
        // A refused chart must be turned down before anything is copied; a half-written one would
        // show in the name or the id.
        EXPECT_FALSE(score->SetChordInfo(chord, info));
        EXPECT_STREQ(chord->chordInfo.name, "F") << "the chord keeps its chart";
        EXPECT_EQ(chord->chordInfo.id, 144);
    }
    // A chart spoilt in place is not moved on.
    chord->chordInfo.stringCount = 9;
    score->MoveChord(chord, score->GetCell(1, 0), 0);
    EXPECT_EQ(chord->cell, cell);
    chord->chordInfo.stringCount = 6;

    MVChordInfo own = MakeChord("Mine");
    own.stringCount = 4;
    EXPECT_TRUE(score->SetChordInfo(chord, own)) << "a chart of one's own has id -1";
    own.id = 10027;
    EXPECT_TRUE(score->SetChordInfo(chord, own));
}

// A destroyed note leaves no mark pointing at it: every kind bound to the
// note or to a grace note of its chain stays where it was drawn, now
// anchored to the cell, and a layout, a scene update and a save after it
// read no freed note (ASan).
TEST(MVCellMarks, DestroyingANoteUnbindsEveryMarkBoundToIt)
{
    auto score = TwoSystemsOfTwoBars();
    MVCell* cell = score->GetCell(0, 0);
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 2.0f, MVNoteTypeQuarter, {{30, MVAccidentalNone}});
    MVNote* kept = mvtest::AddNote(*score, 0, 0, 0, 4.0f, MVNoteTypeQuarter, {{32, MVAccidentalNone}});
    MVGraceNote* grace = mvtest::AddGraceNote(*score, note, {{31, MVAccidentalNone}});
    ASSERT_TRUE(note && kept && grace);
    // Read now, because the grace note goes away with its main note and could not be asked later.
    const float graceX = grace->GetBarPosition();

    MVCellText* text = MVScore::CreateCellText();
    for (char c : {'d', 'o', 'l', 'c', 'e'})
        text->text.Append(c);
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsMF);
    MVChord* chord = score->CreateChord(MakeChord("Am"));
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellRing);
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    MVDynamics* onGrace = MVScore::CreateDynamics(MVDynamicsP);
    MVDynamics* onKept = MVScore::CreateDynamics(MVDynamicsF);
    ASSERT_TRUE(text && dynamics && chord && bell && tempo && onGrace && onKept);
    // The shared base type lets one loop bind and check all five kinds. The marks on the grace
    // note and on the other note stay out, as they expect different results.
    std::vector<MVCellMark*> bound = {text, dynamics, chord, bell, tempo};
    for (MVCellMark* mark : bound)
        mark->binding.note = note;
    onGrace->binding.note = grace;
    onKept->binding.note = kept;
    score->AttachCellText(text, cell);
    score->MoveDynamics(dynamics, cell, 0);
    score->MoveChord(chord, cell, 0);
    score->AttachHandbellMark(bell, cell);
    score->AttachDynamicTempo(tempo, cell);
    score->MoveDynamics(onGrace, cell, 0);
    score->MoveDynamics(onKept, cell, 0);
    score->CommitChange();

    // Detaching comes first and on its own must not touch the bindings, since an undo may bring
    // the note back. Only the destruction cuts them.
    score->_DetachNote(note);
    EXPECT_EQ(dynamics->binding.note, note) << "a detached note keeps its marks for undo";
    score->DestroyNote(note);
    for (MVCellMark* mark : bound) {
        EXPECT_EQ(mark->binding.note, nullptr);
        // The position was never set while the mark was bound. It now holds 2.0, the place of the
        // note in the bar, so the mark does not jump to the start.
        EXPECT_FLOAT_EQ(mark->binding.x, 2.0f) << "the mark stays where its note was";
    }
    EXPECT_EQ(onGrace->binding.note, nullptr);
    EXPECT_FLOAT_EQ(onGrace->binding.x, graceX);
    EXPECT_EQ(onKept->binding.note, kept) << "marks of other notes stay bound";

    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const mvtest::sdf::Bytes saved = mvtest::sdf::Save(*score);
    EXPECT_FALSE(saved.empty());
}

// The note keeps the list of what is bound to it, so its destruction finds
// marks the score no longer holds (a mark taken out and kept for undo, a
// range-mark point kept apart) and leaves no copy of a binding pointing at
// the freed note.
TEST(MVCellMarks, ADestroyedNoteUnbindsMarksOutsideTheScoreAndCopies)
{
    auto score = TwoSystemsOfTwoBars();
    MVCell* cell = score->GetCell(0, 0);
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 2.0f, MVNoteTypeQuarter, {{30, MVAccidentalNone}});
    MVNote* kept = mvtest::AddNote(*score, 0, 0, 0, 4.0f, MVNoteTypeQuarter, {{32, MVAccidentalNone}});
    ASSERT_TRUE(note && kept);
    score->CommitChange();

    // Taken out of its cell, as a delete command keeps it for undo.
    MVDynamics* out = MVScore::CreateDynamics(MVDynamicsMF);
    ASSERT_TRUE(out);
    out->binding.note = note;
    score->MoveDynamics(out, cell, 0);
    score->DetachDynamics(out);
    ASSERT_EQ(out->cell, nullptr);
    // A range-mark point outside any mark, and copied.
    MVHairpinPoint point;
    point.binding.note = note;
    // The three copies are made by the copy constructor, and each has to enter itself in the
    // note's list; copying the pointer alone would leave them unknown to the note.
    std::vector<MVHairpinPoint> points(3, point);
    // Copies: by value, and a second mark bound alike.
    MVCellBinding copy = out->binding;
    MVDynamics* twin = MVScore::CreateDynamics(MVDynamicsP);
    ASSERT_TRUE(twin);
    // Assignment is a second way to copy a binding, next to the copy constructor used above, and
    // must register the new holder as well.
    twin->binding = out->binding;
    MVDynamics* other = MVScore::CreateDynamics(MVDynamicsF);
    ASSERT_TRUE(other);
    other->binding.note = kept;

    score->_DetachNote(note);
    score->DestroyNote(note);
    EXPECT_EQ(out->binding.note, nullptr);
    EXPECT_FLOAT_EQ(out->binding.x, 2.0f);
    EXPECT_EQ(twin->binding.note, nullptr);
    EXPECT_FLOAT_EQ(twin->binding.x, 2.0f);
    EXPECT_EQ(point.binding.note, nullptr);
    EXPECT_FLOAT_EQ(point.binding.x, 2.0f);
    for (const MVHairpinPoint& p : points)
        EXPECT_EQ(p.binding.note, nullptr);
    EXPECT_EQ(copy.note, nullptr) << "a copy is no mark: it only lets go of the freed note";
    EXPECT_EQ(other->binding.note, kept) << "marks of other notes stay bound";

    // A binding that goes first leaves the note's list.
    {
        MVCellBinding brief;
        brief.note = kept;
    }
    // Its note is already freed, so the destructor may not reach for the note's list; the binding
    // was cleared when the note went.
    delete twin;
    score->_DetachNote(kept);
    score->DestroyNote(kept);
    // This mark was never in a cell, so only the note's own list can have led to it.
    EXPECT_EQ(other->binding.note, nullptr);
    delete other;
    delete out;
}
