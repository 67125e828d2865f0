// What the view asks to have repainted after a bar edit, painted over the
// picture it showed before, gives the picture a whole repaint gives: on a
// score whose later systems all move, nothing that changed on screen is
// left out of what the view asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/drawing/PGC.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

// Paints the box of the view into the picture, clipped to it as a window's
// paint is.
void MVEditorRepaintPaint(MVEditorView& view, std::vector<uint32_t>& picture, LBoundingBox2T<int> box)
{
    const int width = view.GetWidth(), height = view.GetHeight();
    picture.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    box = {std::max(0, box.left), std::max(0, box.top), std::min(width, box.right), std::min(height, box.bottom)};
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    PGC* gc = PGCCreateBitmapContext(picture.data(), width, height, static_cast<uint64_t>(width) * 4);
    ASSERT_NE(gc, nullptr);
    PGCSetShouldAntialias(gc, false);
    PGCTranslateCTM(gc, 0, height);
    PGCScaleCTM(gc, 1, -1);
    LPaintContext context;
    context.antiAliasing = false;
    context.baseTransform = PGCGetCTM(gc);
    context.graphicsContext = gc;
    context.paintX = box.left;
    context.paintY = box.top;
    context.paintWidth = box.right - box.left;
    context.paintHeight = box.bottom - box.top;
    PGCClipToRect(gc, PRectMake(box.left, box.top, box.right - box.left, box.bottom - box.top));
    view.Prepaint(context);
    PGCFlush(gc);
    PGCRelease(gc);
}

class MVEditorRepaint : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVEditorRepaint() : EditorFixture("MVEditorRepaintTest.") {}

    // The pixels that differ between the picture repainted where the view
    // asked and a whole repaint of the view.
    size_t Stale()
    {
        for (const LBoundingBox2T<int>& box : view->repaints)
            MVEditorRepaintPaint(*view, shown, box);
        view->repaints.clear();
        std::vector<uint32_t> whole;
        MVEditorRepaintPaint(*view, whole, {0, 0, view->GetWidth(), view->GetHeight()});
        size_t differ = 0;
        changed = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            differ += whole[i] != shown[i];
            changed += whole[i] != before[i];
        }
        before = whole;
        return differ;
    }
    std::vector<uint32_t> shown, before;
    // The pixels the edit changed on screen.
    size_t changed = 0;
};

TEST_F(MVEditorRepaint, BarsInsertedAndDeletedRepaintAllThatChangedOnScreen)
{
    // Ten staves: about a system a page, so every later system moves. A bar
    // goes in before the one shown, so that the screen changes too.
    UseScore(mvtest::MakeGeneratedScore(80, 10, 11), 900, 700);
    view->SetScale(1.5f);
    for (const uint32_t bar : {2u, 40u})
        for (const int id : {108, 111}) {
            view->ScrollShowBar(*view->pScore->GetBar(bar));
            view->UpdateScene();
            view->repaints.clear();
            MVEditorRepaintPaint(*view, shown, {0, 0, view->GetWidth(), view->GetHeight()});
            before = shown;
            view->pContextItem = view->pScore->GetCell(bar, 0);
            view->nContextItemKind = 2;
            view->PaintControlCommand(id, 0);
            EXPECT_FALSE(view->repaints.empty());
            EXPECT_EQ(Stale(), 0u) << "command " << id << " at bar " << bar;
            EXPECT_GT(changed, 0u) << "command " << id << " at bar " << bar;
            view->Undo();
            EXPECT_EQ(Stale(), 0u) << "its undo";
            EXPECT_GT(changed, 0u) << "command " << id << " at bar " << bar;
        }
}

} // namespace
