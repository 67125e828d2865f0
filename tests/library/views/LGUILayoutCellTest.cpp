/*
 * Checks single layout cells without a table around them: their defaults, their ids, their copies,
 * and how they move and hide what they stand for. The same cell templates are tried on native
 * windows, where a cell acts on a control's handle, and on drawn view trees, where it acts on the
 * child view with its id. Cells for embedded windows point straight at the window. Visibility is
 * read back from the control, view or window, so a cell and its copy agree on it. Native tests
 * that touch controls need Open first, because the handles belong to a created window.
 */
#include <gtest/gtest.h>

#include "library/views/LGUILayoutCell.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/controls/LPaintControl.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using NativeCell = LGUILayoutCellTemplate<LWindow>;
using DrawnCell = LGUILayoutCellTemplate<LViewContainer>;

// A window whose character size the test chooses.
class CharWindow : public LRecordingWindow {
public:
    // Overwrites the stored character size directly. Fractions are allowed; the layout code does
    // the rounding.
    void SetCharSize(float w, float h)
    {
        m_charWidthPixels = w;
        m_charHeightPixels = h;
    }
};

class Panel : public LEmbeddedWindow {
public:
    Panel() : LEmbeddedWindow(false, false, false) {}
    void InitDialog() override {}
};

class LGUILayoutCellTest : public LMacWindowFixture {
protected:
    // Creates and initialises the window, then drains what is pending, so that controls can be
    // added and their frames read.
    void Open(CharWindow& window)
    {
        window.CreateCocoaWindow(800, 600, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
    }
    // The control must already exist, as its handle is used without a check.
    static PRect Frame(LWindow& window, int id) { return window.GetControlHandle(id)->GetFrame(); }
};

} // namespace

TEST_F(LGUILayoutCellTest, TheStartingScaleFollowsTheWidthInCharacterWidths)
{
    // The upper bounds are inclusive: 30 characters still start at 0.3 and 31 at 0.6, and likewise
    // at 60, 100 and 125. Anything wider than 125 starts at 1.5.
    const struct {
        int chars;
        double scale;
    } cases[] = {{0, 0.3}, {30, 0.3}, {31, 0.6}, {60, 0.6}, {61, 1.0}, {100, 1.0},
                 {101, 1.25}, {125, 1.25}, {126, 1.5}, {1000, 1.5}};
    LTestViewRoot root; // 8 pixels a character
    LGUILayoutSpacerTemplate<LViewContainer> drawn;
    CharWindow window;
    window.SetCharSize(7.5f, 17); // rounds half up to 8
    LGUILayoutSpacerTemplate<LWindow> native;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chars);
        // The extra 7 pixels do not make a full character, so they must not change the result: 30
        // x 8 + 7 = 247 still counts as 30.
        EXPECT_EQ(drawn.GetDefaultResponsiveWidthScale(root, c.chars * 8 + 7), c.scale);
        // This also proves the rounding of 7.5 to 8: 30 x 8 = 240 pixels are 30 characters of 8,
        // but would be 32 of 7.5 and start at 0.6.
        EXPECT_EQ(native.GetDefaultResponsiveWidthScale(window, c.chars * 8), c.scale);
    }
    // A character width that rounds to no pixel: the narrowest start.
    window.SetCharSize(0.4f, 17);
    EXPECT_EQ(native.GetDefaultResponsiveWidthScale(window, 100000), 0.3);
    // A character width of 0 must be caught before the division. The shared function does so
    // itself, without a window.
    EXPECT_EQ(LGUILayoutDefaultScale(0, 100000), 0.3);
}

TEST_F(LGUILayoutCellTest, NewCellsAndAttributesStartAtTheDefaults)
{
    LGUILayoutAttributes a;
    EXPECT_EQ(a.minWidth, 0);
    EXPECT_EQ(a.minHeight, 0);
    EXPECT_EQ(a.weightX, 100);
    EXPECT_EQ(a.weightY, 100);
    EXPECT_EQ(a.alignX, 1);
    EXPECT_EQ(a.alignY, 1);
    EXPECT_EQ(a.colSpan, 1);
    EXPECT_EQ(a.rowSpan, 1);
    EXPECT_EQ(a.maxWidth, kLGUILayoutUnlimited);
    EXPECT_EQ(a.maxHeight, kLGUILayoutUnlimited);
    // Clearing a maximum brings back the unlimited value, not the number set before.
    a.SetMaxWidth(40);
    a.SetMaxHeight(30);
    EXPECT_EQ(a.maxWidth, 40);
    EXPECT_EQ(a.maxHeight, 30);
    a.ClearMaxWidth();
    a.ClearMaxHeight();
    EXPECT_EQ(a.maxWidth, kLGUILayoutUnlimited);
    EXPECT_EQ(a.maxHeight, kLGUILayoutUnlimited);

    LGUILayoutControlTemplate<LWindow> control(12, a);
    // 2.0 lies above the largest starting scale of 1.5, so it stands for no further step down.
    EXPECT_EQ(control.nextScale, 2.0);
    EXPECT_TRUE(control.bTopLevel);
    EXPECT_TRUE(control.bVisible);
    EXPECT_EQ(control.next, nullptr);

    // The spacer standing in for a null cell has no size and no weight.
    LGUILayoutSpacerTemplate<LWindow>* none = LGUILayoutSpacerTemplate<LWindow>::NewDefault();
    // NewDefault hands over a heap cell that the caller must delete, as happens at the end.
    ASSERT_NE(none, nullptr);
    const LGUILayoutAttributes& n = none->attributes;
    EXPECT_EQ((std::vector<int>{n.minWidth, n.minHeight, n.weightX, n.weightY, n.alignX, n.alignY, n.colSpan,
                                n.rowSpan}),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(n.maxWidth, kLGUILayoutUnlimited);
    delete none;
}

TEST_F(LGUILayoutCellTest, ControlCellsAnswerTheirIdAndCopyThemselvesUnlinked)
{
    LGUILayoutAttributes a;
    a.minWidth = 30;
    a.colSpan = 2;
    LGUILayoutControlTemplate<LWindow> control(12, a);
    LGUILayoutSpacerTemplate<LWindow> spacer;
    // The link and the flags are moved off their defaults so that the copy below shows which of
    // them it takes over.
    control.next = &spacer;
    control.nextScale = 0.6;
    control.bTopLevel = false;
    control.bVisible = false;

    EXPECT_EQ(control.IdGet(), 12);
    EXPECT_EQ(spacer.IdGet(), -1);
    EXPECT_EQ(control.ChildCellGetById(12), &control);
    EXPECT_EQ(control.ChildCellGetById(13), nullptr);
    // -1 means no id, so a search for it does not find the spacer.
    EXPECT_EQ(spacer.ChildCellGetById(-1), nullptr);
    LVector<NativeCell*> found;
    // The searches add to the list they are given. The one for 13 and the one for -1 add nothing,
    // which leaves a single entry.
    control.ChildCellsGetById(13, found);
    control.ChildCellsGetById(12, found);
    spacer.ChildCellsGetById(-1, found);
    ASSERT_EQ(found.GetCount(), 1u);
    EXPECT_EQ(found[0], &control);
    LVector<int> ids;
    spacer.GetAllControlIDs(ids);
    control.GetAllControlIDs(ids);
    ASSERT_EQ(ids.GetCount(), 1u);
    EXPECT_EQ(ids[0], 12);

    // The copy takes over the id, attributes, scale and flags but not the link, so it can join
    // another row without dragging the old neighbours along. The caller owns it.
    NativeCell* copy = control.Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->IdGet(), 12);
    EXPECT_EQ(copy->attributes.minWidth, 30);
    EXPECT_EQ(copy->attributes.colSpan, 2);
    EXPECT_EQ(copy->nextScale, 0.6);
    EXPECT_FALSE(copy->bTopLevel);
    EXPECT_FALSE(copy->bVisible);
    EXPECT_EQ(copy->next, nullptr);
    delete copy;
    LGUILayoutControlPDL pdl(14, a);
    NativeCell* pdlCopy = pdl.Duplicate();
    // A copy must keep its derived type, or it would lose the list's special placement and be laid
    // out as a plain control.
    EXPECT_NE(dynamic_cast<LGUILayoutControlPDL*>(pdlCopy), nullptr);
    delete pdlCopy;
}

TEST_F(LGUILayoutCellTest, NativeCellsMoveShowAndHideTheirControls)
{
    CharWindow window;
    Open(window);
    window.AddViewSurface(20, LPaintControlFlags{});
    window.AddViewSurface(21, LPaintControlFlags{});
    LGUILayoutControlTemplate<LWindow> control(20, LGUILayoutAttributes{});
    control.Layout(window, 10, 12, 100, 30);
    const PRect f = Frame(window, 20);
    EXPECT_EQ((std::vector<double>{f.origin.x, f.origin.y, f.size.width, f.size.height}),
              (std::vector<double>{10, 12, 100, 30}));
    EXPECT_TRUE(control.IsVisible(window));
    // The change reaches the native control itself, which is why its handle reports hidden too.
    control.SetVisible(window, false);
    EXPECT_FALSE(control.IsVisible(window));
    EXPECT_TRUE(window.GetControlHandle(20)->IsHidden());
    control.SetVisible(window, true);
    EXPECT_TRUE(control.IsVisible(window));

    // No such control: nothing moves, and it is not visible.
    LGUILayoutControlTemplate<LWindow> missing(99, LGUILayoutAttributes{});
    missing.Layout(window, 1, 1, 1, 1);
    missing.SetVisible(window, true);
    EXPECT_FALSE(missing.IsVisible(window));

    // A pull-down list sits a pixel lower and is 1.23 character heights
    // high: 18.45 rounds to 18.
    window.SetCharSize(8, 15);
    LGUILayoutControlPDL pdl(21, LGUILayoutAttributes{});
    // The height of 40 passed in has no effect, and the top moves from 10 to 11.
    pdl.Layout(window, 5, 10, 90, 40);
    const PRect p = Frame(window, 21);
    EXPECT_EQ((std::vector<double>{p.origin.x, p.origin.y, p.size.width, p.size.height}),
              (std::vector<double>{5, 11, 90, 18}));
    window.DestroyCommon();
}

TEST_F(LGUILayoutCellTest, DrawnCellsTalkToTheChildViewWithTheId)
{
    LTestViewRoot root;
    LTestLeafView& leaf = root.AddNewChildView<LTestLeafView>(7, LTestBox(0, 0, 5, 5));
    LGUILayoutControlTemplate<LViewContainer> control(7, LGUILayoutAttributes{});
    control.Layout(root, 10, 20, 30, 40);
    // The box holds edges: 10 + 30 = 40 on the right and 20 + 40 = 60 at the bottom.
    EXPECT_EQ(leaf.box, LTestBox(10, 20, 40, 60));
    EXPECT_TRUE(control.IsVisible(root));
    control.SetVisible(root, false);
    EXPECT_FALSE(leaf.visible);
    EXPECT_FALSE(control.IsVisible(root));
    control.SetVisible(root, true);
    EXPECT_TRUE(leaf.visible);

    // No child with the id: nothing happens and it counts as visible.
    LGUILayoutControlTemplate<LViewContainer> missing(8, LGUILayoutAttributes{});
    missing.Layout(root, 0, 0, 1, 1);
    missing.SetVisible(root, false);
    // This differs from a native cell, which reports a missing control as not visible.
    EXPECT_TRUE(missing.IsVisible(root));
    EXPECT_TRUE(leaf.visible);
    root.ViewDestroy();
}

TEST_F(LGUILayoutCellTest, EmbeddedWindowCellsAndTheirCopiesMoveTheSameWindow)
{
    CharWindow host;
    Open(host);
    Panel panel;
    LGUILayoutEmbeddedWindowTemplate<LWindow, Panel> cell(&panel, LGUILayoutAttributes{});
    // Not embedded yet: neither shown nor hidden, never visible.
    cell.SetVisible(host, true);
    // The cell can be made before its panel is embedded, and asking it is allowed at that stage.
    EXPECT_FALSE(cell.IsVisible(host));
    panel.Init(host, 50, 50);
    EXPECT_TRUE(cell.IsVisible(host));

    NativeCell* copy = cell.Duplicate();
    ASSERT_NE(copy, nullptr);
    using EmbeddedCell = LGUILayoutEmbeddedWindowTemplate<LWindow, Panel>;
    // The copy shares the pointer and does not duplicate the window, so the panel has to outlive
    // both cells.
    EXPECT_EQ(static_cast<EmbeddedCell*>(copy)->window, &panel);
    copy->Layout(host, 30, 40, 200, 100);
    const PRect f = panel.GetRootView()->GetFrame();
    EXPECT_EQ((std::vector<double>{f.origin.x, f.origin.y, f.size.width, f.size.height}),
              (std::vector<double>{30, 40, 200, 100}));
    // Hiding through one cell shows in the other, because the state is kept by the window they
    // share.
    copy->SetVisible(host, false);
    EXPECT_FALSE(cell.IsVisible(host));
    cell.SetVisible(host, true);
    EXPECT_TRUE(copy->IsVisible(host));
    // Deleting a cell leaves the panel alone; it is still there to be destroyed in the next step.
    delete copy;
    panel.Destroy();
    // The cell still points at the panel, whose object lives on, and reports it as not visible
    // once destroyed.
    EXPECT_FALSE(cell.IsVisible(host));
    host.DestroyCommon();
}
