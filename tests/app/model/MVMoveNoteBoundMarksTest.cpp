// A note moved into another bar takes the marks bound to it; a bar's
// properties copied into a new bar carry the clefs that stand for a stave
// kind.

#include <gtest/gtest.h>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

TEST(MVMoveNoteBoundMarks, MarksBoundToTheNoteFollowIt)
{
    auto score = mvtest::MakeEveryStaffTypeScore(3);
    MVScore& s = *score;
    MVNote* note = mvtest::AddNote(s, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {{37}});
    MVNote* other = mvtest::AddNote(s, 0, 0, 0, 2.0f, MVNoteTypeQuarter, {{38}});
    MVCell* from = s.GetCell(0, 0);
    MVCell* to = s.GetCell(1, 0);
    // The binding's note is what ties a mark to a note. It is set before the mark is put into the
    // cell, so that MoveNote can tell which marks go along.
    MVDynamics* dynamics = MVScore::CreateDynamics(MVDynamicsMF);
    dynamics->binding.note = note;
    s.MoveDynamics(dynamics, from, 0);
    MVDynamics* stays = MVScore::CreateDynamics(MVDynamicsP);
    stays->binding.note = other;
    s.MoveDynamics(stays, from, 0);
    MVCellText* text = MVScore::CreateCellText();
    text->binding.note = note;
    s.AttachCellText(text, from);
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    tempo->binding.note = note;
    s.AttachDynamicTempo(tempo, from);

    s.MoveNote(note, &to->voices[0], -0.5f);
    EXPECT_EQ(dynamics->cell, to);
    EXPECT_EQ(text->cell, to);
    EXPECT_EQ(tempo->cell, to);
    EXPECT_EQ(tempo->bar, s.bars[1]);
    // This mark sits in the same cell but is bound to the other note, so sharing a cell is not
    // enough to be moved.
    EXPECT_EQ(stays->cell, from);
    // A tempo is listed in its bar as well as its cell, and both have to change, or bar 0 would
    // keep a tempo whose note has left.
    EXPECT_TRUE(s.bars[0]->dynamicTempos.IsEmpty());

    // Within one cell nothing changes lists.
    s.MoveNote(note, &to->voices[1], 0);
    // The note changed voice, not cell, and marks record their cell.
    EXPECT_EQ(dynamics->cell, to);
}

TEST(MVMoveNoteBoundMarks, CopiedPropertiesCarryStaveKindClefs)
{
    auto score = mvtest::MakeEveryStaffTypeScore(2);
    MVScore& s = *score;
    MVBar* bar = s.CreateBar(2.0f);
    // The new bar is not attached to the score, so its cells are read through bar->cells and the
    // test destroys it.
    s.CopyBarProperties(bar, s.bars[1]);
    for (unsigned stave = 0; stave < s.staveCount; ++stave) {
        EXPECT_EQ(bar->cells[stave]->clef, s.GetCell(1, stave)->clef) << stave;
        EXPECT_EQ(bar->cells[stave]->key, s.GetCell(1, stave)->key) << stave;
    }
    EXPECT_TRUE(s.DestroyBar(bar));
}

} // namespace
