/*
 * Checks how a cell binding, a point tied to a note or to a free place in a bar, is created,
 * moved, turned into score positions and painted. A test puts the cursor at a bar position, calls
 * one of the binding functions and compares the result with positions worked out from the page,
 * cell and bar header widths. Bar positions and heights are in stave heights and are scaled by
 * staveHeight to reach score points. The score, the view and the keyboard modifier state are
 * shared through the fixture, which clears the modifiers before and after each test. The last test
 * covers the stored text font instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVCellBindings.h"
#include "library/core/LSettings.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"

namespace {

class RecordingView : public MVEditorView {
public:
    using MVEditorView::MVEditorView;
    // The box is noted first and then handed on, so the view still repaints as usual while a test
    // can compare the boxes by order and count.
    void Update(const LBoundingBox2T<int>& box) override
    {
        repaints.push_back(box);
        MVEditorView::Update(box);
    }
    std::vector<LBoundingBox2T<int>> repaints;
};

class MVCellBindings : public mvtest::EditorFixture<RecordingView> {
protected:
    MVCellBindings() : EditorFixture("MVCellBindingsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // score would be given to a view that may not exist.
        if (HasFatalFailure())
            return;
        // Bar 0: voice 0 at 1.0 and 2.0, voice 1 at 3.0; forty bars one to
        // a system run over several pages.
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard()})
                     .Bars(40)
                     .Systems(1)
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {35, 39})
                     .Note(0, 0, 0, 2.0f, MVNoteTypeQuarter, {37})
                     .Note(0, 0, 1, 3.0f, MVNoteTypeQuarter, {40})
                     .Build(), 400, 300, false);
        // The modifier state lives outside the fixture, and a Shift left over from another test
        // would switch off the height snapping checked here.
        PKeyboardSetCurrentModifierFlags(0);
    }
    void TearDown() override
    {
        PKeyboardSetCurrentModifierFlags(0);
        EditorFixture::TearDown();
    }
    MVScore& Score() { return *view->pScore; }
    MVCell* Cell(unsigned bar) { return Score().GetCell(bar, 0); }
    // Walks the voice's linked list from its head; an index past the end gives nullptr.
    MVNote* Note(unsigned voice, unsigned index)
    {
        MVNote* n = Cell(0)->voices[voice].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    // Worked out here from the layout: the page offset, the cell and the
    // header of its bar.
    LPointTemplate<float> Origin(const MVCell& cell)
    {
        // The result is where the bar's body starts. The four header widths are in stave heights,
        // so their sum is scaled before it is added to the cell's page position, which is already
        // in score units.
        const MVBar& bar = *cell.bar;
        const LPointTemplate<float> page = Score().ComputePagePosition(bar.system->page->index);
        const float header = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
        return {page.x + cell.pageX + header * Score().staveHeight, page.y + cell.pageY};
    }
    // The mouse at bar position x, height y (stave units) of the cell.
    void Mouse(const MVCell& cell, float x, float y)
    {
        // Sets the cursor in score coordinates directly: no mouse event is sent and the view's
        // transform plays no part.
        view->ptCursor = Origin(cell) + LPointTemplate<float>{x, y} * Score().staveHeight;
    }

};

TEST_F(MVCellBindings, NotesAreFoundByDistanceVoiceAndMode)
{
    MVCell* cell = Cell(0);
    // At height 0.325 the note at 1.0 is found from 0.2 away but not from 0.4. At height 1.0,
    // further down, notes 0.5 away are still found, so the reach depends on the height as well.
    EXPECT_EQ(_FindClosestNote(view.get(), cell, 1.2f, 0.325f), Note(0, 0));
    EXPECT_EQ(_FindClosestNote(view.get(), cell, 1.4f, 0.325f), nullptr);
    // 2.5 lies halfway between voice 0's 2.0 and voice 1's 3.0.
    EXPECT_EQ(_FindClosestNote(view.get(), cell, 2.5f, 1.0f), Note(0, 1));
    // The note at 3.0 is 0.4 away and the one at 2.0 is 0.6 away, so the nearer one wins although
    // it is in the other voice.
    EXPECT_EQ(_FindClosestNote(view.get(), cell, 2.6f, 1.0f), Note(1, 0));
    EXPECT_EQ(_FindNoteAfter(view.get(), cell, 1.0f), Note(0, 1));
    // The search is strict and crosses voices: from 2.0 it skips the note at 2.0 itself and gives
    // voice 1's note at 3.0.
    EXPECT_EQ(_FindNoteAfter(view.get(), cell, 2.0f), Note(1, 0));
    EXPECT_EQ(_FindNoteAfter(view.get(), cell, 3.0f), nullptr);

    // Notes of a hidden voice do not count: the tie at 2.5 now goes to voice 1, and the first note
    // after 0.0 is the one at 3.0, not the one at 1.0.
    view->bVoiceShown[0] = false;
    EXPECT_EQ(_FindClosestNote(view.get(), cell, 2.5f, 1.0f), Note(1, 0));
    EXPECT_EQ(_FindNoteAfter(view.get(), cell, 0.0f), Note(1, 0));
    view->bVoiceShown[0] = true;

    // In this mode no note is offered, even with the cursor exactly on one, so a new binding
    // becomes a free point at the cursor's own x.
    view->bChordLyricMode = true;
    EXPECT_EQ(_FindClosestNote(view.get(), cell, 1.0f, 0.325f), nullptr);
    EXPECT_EQ(_FindNoteAfter(view.get(), cell, 0.0f), nullptr);
    MVCellBinding b;
    Mouse(*cell, 1.1f, 0.5f);
    _CreateBindingFromCursor(b, view.get(), cell, false, 0);
    EXPECT_EQ(b.note, nullptr);
    EXPECT_NEAR(b.x, 1.1f, 1e-4f);
}

TEST_F(MVCellBindings, CreatedBindingsAnchorAndSnap)
{
    MVCell* cell = Cell(0);
    MVCellBinding b;
    // The binding splits the cursor's 1.2 into the note's position 1.0 and an offset of 0.2. For
    // the height, 0.53 plus the reference 0.1 is 0.63, which snaps to 0.625; taking the reference
    // off again leaves 0.525.
    Mouse(*cell, 1.2f, 0.53f);
    _CreateBindingFromCursor(b, view.get(), cell, false, 0.1f);
    EXPECT_EQ(b.note, Note(0, 0));
    EXPECT_NEAR(b.x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.xOffset, 0.2f, 1e-4f);
    // The baseline (height + reference) lands on an eighth: 0.63 -> 0.625.
    EXPECT_NEAR(b.y, 0.525f, 1e-4f);

    // The note after, and nothing near: a free point.
    _CreateBindingFromCursor(b, view.get(), cell, true, 0);
    EXPECT_EQ(b.note, Note(0, 1));
    // The cursor is still at 1.2, so an anchor at 2.0 needs the offset 1.2 - 2.0 = -0.8.
    EXPECT_NEAR(b.xOffset, -0.8f, 1e-4f);
    Mouse(*cell, 1.5f, 0.53f);
    _CreateBindingFromCursor(b, view.get(), cell, false, 0);
    EXPECT_EQ(b.note, nullptr);
    // The same binding object is reused, so this also shows that the earlier anchor and offset are
    // cleared. A free point carries its whole position in x. With no reference, 0.53 snaps to 0.5.
    EXPECT_EQ(b.xOffset, 0);
    EXPECT_NEAR(b.x, 1.5f, 1e-4f);
    EXPECT_NEAR(b.y, 0.5f, 1e-4f);

    // Shift turns the snapping off and the height stays at 0.53.
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagShift);
    _CreateBindingFromCursor(b, view.get(), cell, false, 0);
    EXPECT_NEAR(b.y, 0.53f, 1e-4f);
}

TEST_F(MVCellBindings, MovingOneEndKeepsTheOther)
{
    MVCell* cell = Cell(0);
    MVCellBinding b;
    Mouse(*cell, 1.5f, 0.5f);
    _CreateBindingFromCursor(b, view.get(), cell, false, 0);
    const LPointTemplate<float> before = _ComputeAbsolutionPositionFromCellBinding(b, Score(), cell);
    EXPECT_NEAR(before.x, Origin(*cell).x + 1.5f * Score().staveHeight, 1e-3f);

    // Re-anchored to the note at 2.0; the bound point stays.
    Mouse(*cell, 2.1f, 2.0f);
    // Only the anchor changes: the bound point at 1.5 is now written as 2.0 - 0.5. The cursor's
    // height of 2.0 has no effect on it.
    ASSERT_TRUE(_MoveBindingStartByCursor(b, view.get(), cell));
    EXPECT_EQ(b.note, Note(0, 1));
    EXPECT_NEAR(b.x, 2.0f, 1e-4f);
    EXPECT_NEAR(b.xOffset, -0.5f, 1e-4f);
    const LPointTemplate<float> after = _ComputeAbsolutionPositionFromCellBinding(b, Score(), cell);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);

    // Outside the body nothing changes.
    Mouse(*cell, -0.2f, 0.5f);
    EXPECT_FALSE(_MoveBindingStartByCursor(b, view.get(), cell));
    // The body ends at bodyWidth plus extraWidth. A cursor beyond either end makes the call return
    // false and leave the binding as it was.
    Mouse(*cell, cell->bar->bodyWidth + cell->bar->extraWidth + 0.1f, 0.5f);
    EXPECT_FALSE(_MoveBindingStartByCursor(b, view.get(), cell));
    EXPECT_EQ(b.note, Note(0, 1));

    // The end follows the mouse plus the grab; the anchor stays.
    Mouse(*cell, 2.9f, 1.0f);
    // The grab is added to the cursor before anything else: 2.9 + 0.1 = 3.0, which is 1.0 past the
    // anchor at 2.0, and 1.0 + 0.26 = 1.26, which snaps to 1.25.
    _MoveBindingEndByCursor(b, view.get(), cell, MVVector2T<float>{0.1f, 0.26f}, 0);
    EXPECT_EQ(b.note, Note(0, 1));
    EXPECT_NEAR(b.x, 2.0f, 1e-4f);
    EXPECT_NEAR(b.xOffset, 1.0f, 1e-4f);
    EXPECT_NEAR(b.y, 1.25f, 1e-4f);

    // The anchor note moves: the bound point goes with it.
    Note(0, 1)->position += 0.25f;
    const LPointTemplate<float> moved = _ComputeAbsolutionPositionFromCellBinding(b, Score(), cell);
    EXPECT_NEAR(moved.x, Origin(*cell).x + (Note(0, 1)->GetBarPosition() + 1.0f) * Score().staveHeight, 1e-3f);

    // A null view or a null cell leaves the binding alone, and a position asked for without a cell
    // is the origin.
    _MoveBindingEndByCursor(b, nullptr, cell, MVVector2T<float>{}, 0);
    _MoveBindingEndByCursor(b, view.get(), nullptr, MVVector2T<float>{}, 0);
    EXPECT_NEAR(b.xOffset, 1.0f, 1e-4f);
    EXPECT_EQ(_ComputeAbsolutionPositionFromCellBinding(b, Score(), nullptr), (LPointTemplate<float>{0, 0}));
}

TEST_F(MVCellBindings, PositionsOnLaterPagesIncludeThePageOffset)
{
    MVCell* later = nullptr;
    // Picks the first bar that was laid out on a page after the first one. Bars without a system
    // are passed over, since their page can't be read.
    for (unsigned b = 0; b < Score().barCount && !later; ++b)
        if (Cell(b)->bar->system && Cell(b)->bar->system->page->index > 0)
            later = Cell(b);
    ASSERT_NE(later, nullptr);
    const uint32_t page = later->bar->system->page->index;
    MVCellBinding b;
    b.x = 1.0f;
    b.y = 0.5f;
    const float u = Score().staveHeight;
    const float header = later->bar->clefWidth + later->bar->keyWidth + later->bar->timeWidth + later->bar->repeatMargin;
    const LPointTemplate<float> p = _ComputeAbsolutionPositionFromCellBinding(b, Score(), later);
    EXPECT_NEAR(p.x, later->pageX + (header + 1.0f) * u, 1e-3f);
    // Pages are stacked downwards with a gap of one hundredth of a page height, so page 2 begins
    // at 2.02 page heights and x needs no offset. The factor is written out here, so a wrong page
    // offset in the score would show up.
    EXPECT_NEAR(p.y, page * Score().pageHeight * 1.01f + later->pageY + 0.5f * u, 1e-2f);
}

TEST_F(MVCellBindings, LineRunsFromTheBoundPointToTheLowestHeadOrTheStaveMiddle)
{
    MVCell* cell = Cell(0);
    const float u = Score().staveHeight;
    const LPointTemplate<float> o = Origin(*cell);
    MVCellBinding b;
    b.note = Note(0, 0);
    b.x = 1.0f;
    b.xOffset = 0.5f;
    b.y = -1.0f;
    LPointTemplate<float> line[2];
    // The first point is the bound point, offset included: 1.0 + 0.5 across and one stave height
    // above the stave. The second lies at the anchor's own x, without the offset.
    _ComputeLineFromCellBinding(line, b, view.get(), cell);
    EXPECT_NEAR(line[0].x, o.x + 1.5f * u, 1e-3f);
    EXPECT_NEAR(line[0].y, o.y - u, 1e-3f);
    // Scans the whole chord, so the order of its pitches does not matter. A staff position is an
    // eighth of a stave height counted up from the bottom: position 2 lies at 1 - 0.25 = 0.75
    // below the top.
    int32_t lowest = Note(0, 0)->pitches[0]->staffPosition;
    for (uint64_t i = 0; i < Note(0, 0)->pitches.GetCount(); ++i)
        lowest = std::min(lowest, Note(0, 0)->pitches[i]->staffPosition);
    EXPECT_NEAR(line[1].x, o.x + 1.0f * u, 1e-3f);
    EXPECT_NEAR(line[1].y, o.y + (1 - lowest * 0.125f) * u, 1e-3f);

    b.note = nullptr;
    // Without a note the line still ends at x without the offset, at half the stave's height; on a
    // collapsed stave that end moves up to 0.05.
    _ComputeLineFromCellBinding(line, b, view.get(), cell);
    EXPECT_NEAR(line[1].x, o.x + 1.0f * u, 1e-3f);
    EXPECT_NEAR(line[1].y, o.y + 0.5f * u, 1e-3f);
    cell->stave->bCollapsed = true;
    _ComputeLineFromCellBinding(line, b, view.get(), cell);
    EXPECT_NEAR(line[1].y, o.y + 0.05f * u, 1e-3f);
    cell->stave->bCollapsed = false;

    // The sevens mark the array, so a write made despite the null view or null cell would be seen.
    LPointTemplate<float> untouched[2] = {{7, 7}, {7, 7}};
    _ComputeLineFromCellBinding(untouched, b, nullptr, cell);
    _ComputeLineFromCellBinding(untouched, b, view.get(), nullptr);
    EXPECT_EQ(untouched[0], (LPointTemplate<float>{7, 7}));
}

TEST_F(MVCellBindings, FeedbackIsDrawnWhereItIsInvalidated)
{
    // Score points chosen so that the device points fall on pixel centres.
    const LMatrix<float>& t = view->mTransform;
    const LPointTemplate<float> d0{100.5f, 80.5f}, d1{160.5f, 140.5f};
    // Inverts the view's transform from the images of (0,0) and (1,1), which is enough while it
    // only scales and shifts each axis. With scale 2 and shift 10, device 100.5 comes back as
    // 45.25.
    auto back = [&](LPointTemplate<float> d) {
        const LPointTemplate<float> zero = t.TransformPoint(0, 0), one = t.TransformPoint(1, 1);
        return LPointTemplate<float>{(d.x - zero.x) / (one.x - zero.x), (d.y - zero.y) / (one.y - zero.y)};
    };
    const float lift = 2.0f;
    LPointTemplate<float> line[2] = {back(d0), back(d1)};
    // The start is raised by the same lift that is passed to the calls below, so it should land on
    // device row 80 again; the end point takes no lift.
    line[0].y -= lift;

    view->repaints.clear();
    _UpdateBinding(line, view.get(), true, lift);
    ASSERT_EQ(view->repaints.size(), 3u);
    // The handle reaches 4 pixels each way from the end point: 156.5 to 164.5 rounds outwards to
    // 156 and 165. The second box spans the connector, and the third is the guide line, one pixel
    // row across the full width of 400.
    EXPECT_EQ(view->repaints[0], (LBoundingBox2T<int>{156, 136, 165, 145}));
    EXPECT_EQ(view->repaints[1], (LBoundingBox2T<int>{100, 80, 161, 141}));
    EXPECT_EQ(view->repaints[2], (LBoundingBox2T<int>{0, 80, 400, 81}));
    view->repaints.clear();
    _UpdateBinding(line, view.get(), false, lift);
    EXPECT_EQ(view->repaints.size(), 2u);

    for (MVHandleState state : {MVHandleNone, MVHandleShown, MVHandleHighlighted}) {
        // The inner scope ends the painter before the image is read. The pointer is then taken out
        // of the target, and the release at the end of the loop body is its counterpart.
        LImagePainterImageTarget target;
        {
            LImagePainter image(&target);
            image.CreateContext(view->GetWidth(), view->GetHeight());
            _DrawBinding(image.GetPaintContext(), t, line, view.get(), state, lift);
        }
        PImage* picture = target.image;
        target.image = nullptr;
        ASSERT_NE(picture, nullptr);
        // Grey somewhere along the guide line and the connector.
        bool guide = false, connector = false;
        for (int x = 0; x < 400; ++x)
            guide |= testsupport::PixelIs(PImageGetPixel(picture, x, 80), 0xFF7F7F7F);
        // The two device points lie on a 45 degree line, so the connector runs through (100 + k,
        // 80 + k).
        for (int k = 0; k < 60; ++k)
            connector |= testsupport::PixelIs(PImageGetPixel(picture, 100 + k, 80 + k), 0xFF7F7F7F);
        EXPECT_TRUE(guide);
        EXPECT_TRUE(connector);
        // This pixel is inside the handle's left edge on its middle row. The connector crosses
        // that row at x 160, so the colour found here comes from the handle alone.
        const uint32_t edge = PImageGetPixel(picture, 157, 140);
        if (state == MVHandleNone)
            EXPECT_FALSE(testsupport::PixelIs(edge, 0xFFFF0000) || testsupport::PixelIs(edge, 0xFFFFC800));
        else
            EXPECT_TRUE(testsupport::PixelIs(edge, state == MVHandleShown ? 0xFFFF0000 : 0xFFFFC800));
        PImageRelease(picture);
    }
}

TEST_F(MVCellBindings, LastTextFontRoundTripsThroughTheSettings)
{
    const LFontAttributes fresh = MVGetLastTextFont();
    EXPECT_STREQ(fresh.GetFamily(), MVGetDefaultFontName());
    // With nothing saved yet the size is 11 points, held in millimetres: 11 / 72 * 25.4 is about
    // 3.88.
    EXPECT_NEAR(fresh.size, 11 / 72.0f * 25.4f, 1e-4f);
    EXPECT_EQ(fresh.sizeUnit, 4);
    EXPECT_EQ(fresh.style, 0);

    // The size is stored in whole points. The extra 0.01 mm makes it about 14.03 points, which is
    // saved as "14" and read back as exactly 14 points.
    MVSaveLastTextFont(LFontAttributes("Serif", 14 / 72.0f * 25.4f + 0.01f, 4, 3, 1.0f));
    LStringLongTemplate<char> text;
    LUserSettingGetString("Settings", "LastStaveBarTextFontSizePoints", "", text);
    EXPECT_STREQ(text.GetString(), "14");
    const LFontAttributes saved = MVGetLastTextFont();
    EXPECT_STREQ(saved.GetFamily(), "Serif");
    EXPECT_EQ(saved.style, 3);
    EXPECT_NEAR(saved.size, 14 / 72.0f * 25.4f, 1e-4f);

    // A stored size of 0 is not used; reading falls back to 11 points. Saving a size that is not a
    // number ends in the same fallback.
    LSettingSetInt("Settings", "LastStaveBarTextFontSizePoints", 0);
    EXPECT_NEAR(MVGetLastTextFont().size, 11 / 72.0f * 25.4f, 1e-4f);
    MVSaveLastTextFont(LFontAttributes("Serif", NAN, 4, 0, 1.0f));
    EXPECT_NEAR(MVGetLastTextFont().size, 11 / 72.0f * 25.4f, 1e-4f);
}

} // namespace
