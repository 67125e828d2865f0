/*
 * Shows eleven tempo-change marks in two columns, drawn by scene nodes, and turns a click on one
 * into a tool choice. The panel owns a prototype for each mark, and each node draws one prototype;
 * the same index names a mark in the table, the prototypes and the nodes. The view finds the node
 * under the pointer, keeps the hovered and the selected one, and reports both to the panel as
 * messages. The panel then sets the tooltip, or sends the tool and the mark's properties to the
 * target window.
 */
#include "app/mainwindow/MVTempoToolboxPanel.h"

#include <cmath>

#include "app/editor/MVTempoToolTip.h"
#include "app/model/MVScoreElements.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVTempoNodes.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/windows/PView.h"

namespace {

struct MVTempoMarkRow {
    MVDynamicTempoType type;
    unsigned tool;
};

// Display order, with the tool each mark chooses.
const MVTempoMarkRow kMVTempoMarks[MVTempoToolboxPanel::kMarks] = {
    {MVDynamicTempoType(3), 134},  {MVDynamicTempoType(4), 135},  {MVDynamicTempoType(5), 136},
    {MVDynamicTempoType(6), 139},  {MVDynamicTempoType(7), 140},  {MVDynamicTempoType(8), 141},
    {MVDynamicTempoType(9), 142},  {MVDynamicTempoType(10), 143}, {MVDynamicTempoType(11), 144},
    {MVDynamicTempoType(1), 137},  {MVDynamicTempoType(2), 138},
};

constexpr float kMVTempoMaxScale = 4.0f;

} // namespace

// ---- MVTempoPanelView

MVTempoPanelView::~MVTempoPanelView()
{
    DestroyPaintControl();
}

void MVTempoPanelView::Prepaint(LPaintContext& context)
{
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xF000, 0xF000, 0xF000, 255}), 0, 0, float(GetWidth()),
             float(GetHeight()));
    // The cast gives null when no root is set, and then only the background is painted.
    if (auto* root = dynamic_cast<MVSceneNode*>(GetRootSceneNode())) {
        MVSurfacePainter painter(&context);
        root->Draw(painter, GetTransform(), LBoundingBox2T<float>{-1e9f, -1e9f, 1e9f, 1e9f});
    }
}

// Turns the pixel back into scene coordinates by undoing the scale first and the shift second:
// with scale 2 and m_tx 10, x = 100 becomes 100 / 2 - 10 = 40. The marks are tried in table order
// and the first hit wins.
MVDynamicTempoToolNode* MVTempoPanelView::NodeAt(int x, int y)
{
    auto* root = dynamic_cast<MVSceneNode*>(GetRootSceneNode());
    // Written as a negated comparison so that zero, negative and NaN scales are all refused before
    // the division.
    if (!root || !(m_scale > 0))
        return nullptr;
    const float sx = float(x) / m_scale - m_tx, sy = float(y) / m_scale - m_ty;
    for (int i = 0; i < MVTempoToolboxPanel::kMarks; ++i) {
        MVDynamicTempoToolNode* node = rPanel.GetNode(i);
        if (!node)
            continue;
        LMatrix<float> at;
        // The hit test takes the node's place as a matrix, so each mark is tested where the layout
        // put it.
        at.Translate(node->GetPositionX(), node->GetPositionY());
        if (node->IntersectPoint(sx, sy, at) == node)
            return node;
    }
    return nullptr;
}

void MVTempoPanelView::EvMouseHover(int x, int y)
{
    pHovered = NodeAt(x, y);
    rPanel.EvInterWinMessage(kMVTempoPanelMsgHover, reinterpret_cast<long>(pHovered), 0);
}

// Going from one mark straight to another sends two messages, a hover with 0 and then one with the
// new node; moving about inside one mark sends none.
void MVTempoPanelView::EvMouseMove(int x, int y)
{
    // The platform reports no resting pointer: a move onto another mark
    // counts as hovering it.
    MVDynamicTempoToolNode* under = NodeAt(x, y);
    if (under == pHovered)
        return;
    if (pHovered) {
        pHovered = nullptr;
        rPanel.EvInterWinMessage(kMVTempoPanelMsgHover, 0, 0);
    }
    if (under)
        EvMouseHover(x, y);
}

// A click beside the marks or on the mark already selected changes nothing. Otherwise the old mark
// is put back to normal before the new one is highlighted, so at most one is shown as selected.
void MVTempoPanelView::EvLButtonDown(int x, int y)
{
    MVDynamicTempoToolNode* node = NodeAt(x, y);
    if (!node || node == pSelected)
        return;
    if (pSelected) {
        pSelected->SetState(MVPickableState(0));
        UpdateNode(*pSelected);
    }
    node->SetState(MVPickableState(2));
    UpdateNode(*node);
    pSelected = node;
    // Sent last: if handling it leads back to SetTool, pSelected already names the new node.
    rPanel.EvInterWinMessage(1, reinterpret_cast<long>(node), 0);
}

void MVTempoPanelView::ResetSelection()
{
    if (!pSelected)
        return;
    pSelected->SetState(MVPickableState(0));
    UpdateNode(*pSelected);
    pSelected = nullptr;
}

// ---- MVTempoToolboxPanel

MVTempoToolboxPanel::MVTempoToolboxPanel(LMacWindow* target)
    : MVToolboxPanelBase(4132, "Rit. and Accel.", target, "TempoToolCollapsed"), view(*this)
{
    // The prototypes are made here, but the nodes that show them only in InitPanel.
    for (int i = 0; i < kMarks; ++i)
        prototypes[i] = new MVDynamicTempo(kMVTempoMarks[i].type);
}

MVTempoToolboxPanel::~MVTempoToolboxPanel()
{
    // The nodes look at the prototypes: they go first.
    view.SetRootSceneNode(nullptr);
    // Nodes that InitPanel added are deleted through the root; if it never ran, the entries are
    // null and are passed over.
    for (MVDynamicTempoToolNode*& node : nodes)
        if (node) {
            root.DeleteNode(node);
            node = nullptr;
        }
    for (MVDynamicTempo*& prototype : prototypes) {
        delete prototype;
        prototype = nullptr;
    }
}

// Makes a node for each prototype, then the surface, and only then ties the view to it, since the
// view is attached by the surface's id.
void MVTempoToolboxPanel::InitPanel()
{
    MVToolboxPanelBase::InitPanel();
    for (int i = 0; i < kMarks; ++i) {
        nodes[i] = new MVDynamicTempoToolNode(prototypes[i], true);
        nodes[i]->UpdateData();
        nodes[i]->SetView(&view);
        root.AddNodeTop(nodes[i]);
    }
    AddViewSurface(kMVTempoPanelViewId, LPaintControlFlags{});
    view.Init(*this, kMVTempoPanelViewId);
    view.SetRootSceneNode(&root);
    // Eleven marks give (11 + 1) / 2 = 6 rows. This height is a first value; LayoutPanelControls
    // works it out again.
    const int rows = (kMarks + 1) / 2;
    nPreferredHeight = rows * ButtonHeight();
    SetContentHeight(nPreferredHeight);
}

void MVTempoToolboxPanel::DestroyPanel()
{
    view.DestroyPaintControl();
    MVToolboxPanelBase::DestroyPanel();
}

MVDynamicTempoToolNode* MVTempoToolboxPanel::GetNode(int index) const
{
    return index >= 0 && index < kMarks ? nodes[index] : nullptr;
}

// Testing node in the loop condition keeps a null from matching entries that InitPanel has not
// filled yet.
int MVTempoToolboxPanel::IndexOfNode(const MVDynamicTempoToolNode* node) const
{
    for (int i = 0; node && i < kMarks; ++i)
        if (nodes[i] == node)
            return i;
    return -1;
}

MVToolID MVTempoToolboxPanel::ToolOfNode(const MVDynamicTempoToolNode* node) const
{
    const int index = IndexOfNode(node);
    return MVToolID(index < 0 ? 3 : kMVTempoMarks[index].tool);
}

// Places the marks from left to right, two to a row, and derives the height from the row of the
// last mark. With H = 48 the eleventh mark starts at 240, which gives 240 / 48 + 1 = 6 rows and a
// height of 288.
void MVTempoToolboxPanel::LayoutPanelControls(int x, int y, int w, int h)
{
    if (w < 1)
        return;
    const int H = int(std::floor(2.8f * UnitV() + 0.5f));
    const int half = w / 2;
    int left = 0, top = 0, lastTop = 0;
    for (int i = 0; i < kMarks; ++i) {
        if (!nodes[i])
            continue;
        nodes[i]->SetToolBoundingBox(
            LBoundingBox2T<float>{float(left), float(top), float(left + half), float(top + H)}, kMVTempoMaxScale);
        lastTop = top;
        // True only while a second column still fits. For w = 201, half is 100: from left 0, 200
        // fits and the second column follows; from left 100, 300 does not and a new row begins.
        if (left + 2 * half <= w) {
            left += half;
        } else {
            left = 0;
            top += H;
        }
    }
    // A partly filled last row counts.
    const int rows = H > 0 ? lastTop / H + 1 : 1;
    nRows = rows;
    nPreferredHeight = rows * H;
    SetContentHeight(nPreferredHeight);
    root.SetBoundingRect(LBoundingBox2T<float>{0, 0, float(w), float(nPreferredHeight)});
    root.UpdateHierarchyBounds();
    MoveControlPixels(kMVTempoPanelViewId, x, y, w, h);
    view.Update();
}

// The range 134 to 144 covers the tools in the table. For those the selection made by the click
// stays; any other tool clears it. The result tells the toolbox group whether to bring this panel
// into view.
bool MVTempoToolboxPanel::SetTool(MVToolID tool)
{
    const unsigned t = tool;
    if (t >= 134 && t <= 144)
        return true;
    view.ResetSelection();
    return false;
}

void MVTempoToolboxPanel::EvInterWinMessage(int msg, long a, long b)
{
    LEmbeddedWindowTitled::EvInterWinMessage(msg, a, b);
    auto* node = reinterpret_cast<MVDynamicTempoToolNode*>(a);
    // The number received is only compared with the known nodes before it is used as a pointer, so
    // a value that is no node of this panel ends as null.
    if (IndexOfNode(node) < 0)
        node = nullptr;
    if (msg == kMVTempoPanelMsgHover) {
        PView* control = GetControlHandle(kMVTempoPanelViewId);
        if (!control)
            return;
        const char* tip = node ? MVGetTempoToolTip(*prototypes[IndexOfNode(node)]) : nullptr;
        // An empty text takes away the tip of the mark the pointer has left.
        control->SetToolTip(tip ? tip : "");
    } else if (msg == 1) {
        // The properties sent are those of the panel's own prototype, which the panel keeps.
        // Without a node the selection tool, 3, is chosen.
        if (node)
            SendToTarget(1, long(ToolOfNode(node)),
                         reinterpret_cast<long>(&prototypes[IndexOfNode(node)]->properties));
        else
            SendToTarget(1, 3, 0);
    }
}
