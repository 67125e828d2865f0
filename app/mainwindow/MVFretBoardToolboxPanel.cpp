/*
 * Shows a panel of chord diagrams to pick from, add to, edit and remove, for one string count at a
 * time. The panel owns the chord records, the nodes under its root point at them, and the view
 * draws those nodes and turns mouse input into messages that come back through EvInterWinMessage.
 * Built-in chords are loaded and sorted first, then InitPanel lays the stored edits over them and
 * appends the user's own. A change to the chords rebuilds or adjusts the nodes, runs the layout
 * again and rewrites one of the two preset files. The view caches pointers to nodes, so these must
 * be cleared before a node is deleted, and nodes must go before their chords.
 */
#include "app/mainwindow/MVFretBoardToolboxPanel.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/dialogs/MVChordEditor.h"
#include "app/model/MVPredefinedChords.h"
#include "app/scene/MVPainter.h"
#include "library/core/LSettings.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"
#include "platform/windows/PView.h"

namespace {

// The room a diagram keeps at its left for a fret number.
constexpr float kMVChordFretNumberRoom = 0.319f;

// Blocks in Open until the editor closes. With a start chord the editor takes its string count
// from there and strings goes unused; out is written only when Open returns true.
bool MVRunChordEditorDialog(PView* parent, const MVChordInfo* start, int strings, MVChordInfo& out)
{
    MVChordEditor* editor = start ? new (std::nothrow) MVChordEditor(start)
                                  : new (std::nothrow) MVChordEditor(static_cast<uint8_t>(strings));
    if (!editor)
        return false;
    const bool ok = editor->Open(parent);
    if (ok)
        editor->GetChordInfo(out);
    delete editor;
    return ok;
}

// One runner for all panels, so a replacement through SetChordEditorRunner affects each of them.
MVFretBoardToolboxPanel::ChordEditorRunner gChordEditorRunner = MVRunChordEditorDialog;

// The chart and the flags as the user sees them; the identifier is not
// the user's.
bool MVSameChordLook(const MVChordInfo& a, const MVChordInfo& b)
{
    return a == b;
}

} // namespace

// The cast folds two tests into one: a negative id such as -1 becomes 4294967295 and fails the
// upper limit, and 0 fails the lower. The answer decides which preset file a chord is saved in and
// whether it may be removed.
bool MVIsBuiltInChordId(int32_t id)
{
    const uint32_t u = static_cast<uint32_t>(id);
    return u >= 1 && u <= 65535;
}

// ---- MVChordPanelView

MVChordPanelView::~MVChordPanelView()
{
    DestroyPaintControl();
}

// Goes by the placeholder bit in the chord's display flags, so the view needs no access to the
// panel's pAddNode.
bool MVChordPanelView::IsAddTile(const MVChordNode* node) const
{
    return node && node->GetChord() && (node->GetChord()->chordInfo.display & MVChordNode::kDisplayPlaceholder);
}

// A direct call, so the panel has finished its work when this returns. What data points at depends
// on the message: hover carries an MVChord, chosen an MVChordInfo, and edit, remove and add-edited
// an MVChordNode. Sender and receiver must agree, since the cast hides a mismatch.
void MVChordPanelView::Send(int msg, long data)
{
    rPanel.EvInterWinMessage(msg, data, 0);
}

void MVChordPanelView::Prepaint(LPaintContext& context)
{
    // Filled before the root is looked up, so that a view without a scene still gets its
    // background.
    FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xF000, 0xF000, 0xF000, 255}), 0, 0, float(GetWidth()),
             float(GetHeight()));
    auto* root = dynamic_cast<MVSceneNode*>(GetRootSceneNode());
    if (!root)
        return;
    // Half a pixel over, so that the diagrams' one-pixel lines fall on
    // whole pixels.
    LMatrix<float> m = GetTransform();
    m.m[12] += 0.5f;
    m.m[13] += 0.5f;
    MVSurfacePainter painter(&context);
    root->Draw(painter, m, LBoundingBox2T<float>{-1e9f, -1e9f, 1e9f, 1e9f});
}

// Undoes the view's transform to get from pixels to scene units: with a scale of 50 and m_ty at
// -2, y = 100 gives 100 / 50 + 2 = 4. The test for a positive scale keeps the division from
// running before a layout has set one. The first node that reports itself as hit wins.
MVChordNode* MVChordPanelView::NodeAt(int x, int y)
{
    if (!GetRootSceneNode() || !(m_scale > 0))
        return nullptr;
    const float sx = float(x) / m_scale - m_tx, sy = float(y) / m_scale - m_ty;
    const uint64_t count = rPanel.GetNodeCount();
    for (uint64_t i = 0; i < count; ++i) {
        MVChordNode* node = rPanel.GetNode(i);
        LMatrix<float> at;
        at.Translate(node->GetPositionX(), node->GetPositionY());
        if (node->IntersectPoint(sx, sy, at) == node)
            return node;
    }
    return nullptr;
}

// Drops the cached pointers without touching the node's state or repainting. Call it before a node
// is deleted, or a later click or menu command would reach freed memory.
void MVChordPanelView::ForgetNode(const MVChordNode* node)
{
    if (!node)
        return;
    if (pSelected == node)
        pSelected = nullptr;
    if (pHovered == node)
        pHovered = nullptr;
    if (pMenuNode == node)
        pMenuNode = nullptr;
}

void MVChordPanelView::EvMouseHover(int x, int y)
{
    pHovered = NodeAt(x, y);
    Send(kMVChordMsgHover, reinterpret_cast<long>(pHovered ? pHovered->GetChord() : nullptr));
}

void MVChordPanelView::EvMouseMove(int x, int y)
{
    // The platform reports no resting pointer: a move onto another
    // diagram counts as hovering it.
    MVChordNode* under = NodeAt(x, y);
    // Moving within one diagram, or across empty ground, sends nothing, so the tooltip is not set
    // again at each move.
    if (under == pHovered)
        return;
    // Leaving a diagram clears the tooltip first, which also covers a move onto empty ground,
    // where no new hover follows.
    if (pHovered) {
        pHovered = nullptr;
        Send(kMVChordMsgHover, 0);
    }
    if (under)
        EvMouseHover(x, y);
}

// The Add tile works as a button and never becomes the selection. For other diagrams, state 0 goes
// to the old selection and 2 to the new one, and each is repainted on its own.
void MVChordPanelView::EvLButtonDown(int x, int y)
{
    MVChordNode* node = NodeAt(x, y);
    if (!node)
        return;
    if (IsAddTile(node)) {
        Send(kMVChordMsgAdd, 0);
        return;
    }
    // A click on the diagram already selected does not announce it again.
    if (node == pSelected)
        return;
    if (pSelected) {
        pSelected->SetState(MVPickableState(0));
        UpdateNode(*pSelected);
    }
    node->SetState(MVPickableState(2));
    UpdateNode(*node);
    pSelected = node;
    Send(kMVChordMsgChosen, reinterpret_cast<long>(&node->GetChord()->chordInfo));
}

// Selects the diagram first when it is not the selection yet, then asks for the edit. The chord is
// announced once more after the editor closes, even if it was cancelled, because Send gives no
// answer back.
void MVChordPanelView::EvDoubleClick(int x, int y)
{
    MVChordNode* node = NodeAt(x, y);
    if (!node || IsAddTile(node))
        return;
    if (node != pSelected)
        EvLButtonDown(x, y);
    Send(kMVChordMsgEdit, reinterpret_cast<long>(node));
    // The chord tool takes the edited chord.
    if (pSelected == node)
        Send(kMVChordMsgChosen, reinterpret_cast<long>(&node->GetChord()->chordInfo));
}

// Remembers the node in pMenuNode, because the chosen command arrives later in PaintControlCommand
// with just an id. Returning false means there is no menu to show, as on empty ground or the Add
// tile.
bool MVChordPanelView::MakeContextMenu(MVChordNode* node, PMenu& menu)
{
    if (!node || IsAddTile(node) || !node->GetChord())
        return false;
    pMenuNode = node;
    menu.AddItem("Append New Chord", kMVChordMenuAppend);
    menu.AddItem("Edit and Append New Chord", kMVChordMenuEditAppend);
    menu.AddItem("Edit", kMVChordMenuEdit);
    // Built-in chords get no Remove item; RemoveChord refuses them as well.
    if (!MVIsBuiltInChordId(node->GetChord()->chordInfo.id))
        menu.AddItem("Remove", kMVChordMenuRemove);
    return true;
}

void MVChordPanelView::EvRButtonDown(int x, int y)
{
    LPopupMenu popup;
    if (!popup.GetMenu() || !MakeContextMenu(NodeAt(x, y), *popup.GetMenu()))
        return;
    DisplayPopupMenu(popup);
}

void MVChordPanelView::PaintControlCommand(int id, int)
{
    switch (id) {
    case kMVChordMenuAppend:
        Send(kMVChordMsgAdd, 0);
        break;
    case kMVChordMenuEditAppend:
        if (pMenuNode)
            Send(kMVChordMsgAddEdited, reinterpret_cast<long>(pMenuNode));
        break;
    case kMVChordMenuEdit:
        if (pMenuNode)
            Send(kMVChordMsgEdit, reinterpret_cast<long>(pMenuNode));
        break;
    case kMVChordMenuRemove: {
        MVChordNode* node = pMenuNode;
        if (!node)
            break;
        // The selection is reset while the node still exists, since ResetSelection changes its
        // state and repaints it. Chosen with 0 then makes the target give up the chord before its
        // record is deleted.
        if (node == pSelected) {
            ResetSelection();
            Send(kMVChordMsgChosen, 0);
        }
        if (pHovered == node)
            pHovered = nullptr;
        // Cleared before the message, because the panel deletes the node while handling it; the
        // local copy carries the address.
        pMenuNode = nullptr;
        Send(kMVChordMsgRemove, reinterpret_cast<long>(node));
        break;
    }
    default:
        break;
    }
}

void MVChordPanelView::EvMouseWheel(int, int, int delta)
{
    // A row a notch.
    ScrollRows(delta / LMouseHandler::kWheelNotchDelta);
}

// The lowest offset that still fills the view, in scene units. A view of 400 pixels at scale 50
// shows 8 units, so content 20 units high gives -12. Content that fits gives a positive result,
// which is why callers cap it at 0.
float MVChordPanelView::MinimumOffset() const
{
    const auto* root = dynamic_cast<MVRootSceneNode*>(GetRootSceneNode());
    if (!root || !(m_scale > 0))
        return 0;
    const LBoundingBox2T<float> r = const_cast<MVRootSceneNode*>(root)->GetBoundingRect();
    return float(GetHeight()) / m_scale - (r.bottom - r.top);
}

// Content that fits has a minimum above 0 while the offset is 0, so the answer is then false.
// Without a root it is true.
bool MVChordPanelView::CanScrollDown() const
{
    return !GetRootSceneNode() || fOffset > MinimumOffset();
}

// Keeps the offset between the minimum and 0. When the content fits, both limits are 0 and the
// view stays at the top.
void MVChordPanelView::SetOffset(float offset)
{
    const float low = std::fmin(MinimumOffset(), 0.0f);
    fOffset = offset < low ? low : offset > 0 ? 0 : offset;
    Scrolled();
}

// The common end of each scroll: the new offset goes into the view's translation, and the page
// buttons follow it.
void MVChordPanelView::Scrolled()
{
    SetTranslation(0, fOffset);
    Update();
    rPanel.EnableControls();
}

// Copies the table, so the caller's may go away afterwards. A null table leaves the list empty,
// and ScrollRows then does nothing.
void MVChordPanelView::SetRows(const float* table, uint64_t count)
{
    rows.SetCount(0);
    for (uint64_t i = 0; table && i < count; ++i)
        if (!rows.Add(table[i]))
            break;
}

// Moves by whole rows, up for a positive n and down for a negative one. The entries of rows are
// where each row begins, followed by the end of the content. With rows 0, 2, 4, 6, 8 and an offset
// of -3, e is 2, the first boundary at or below the view's top edge; n = -1 then aims at -6 and n
// = 1 at -2.
void MVChordPanelView::ScrollRows(int n)
{
    const uint64_t count = rows.GetCount();
    if (n == 0 || count <= 1)
        return;
    uint64_t e = 0;
    for (uint64_t i = 0; i + 1 < count; ++i)
        if (-fOffset <= rows[i]) {
            e = i;
            break;
        }
    const float minimum = MinimumOffset();
    float target = 0;
    if (n < 0) {
        if (fOffset <= minimum)
            return;
        // Widened before the sign changes, as the smallest int has no positive counterpart.
        uint64_t i = e + uint64_t(-(long long)n);
        // The last entry is the end of the content, not a row, so the last row's start at count -
        // 2 is the furthest target.
        if (i > count - 2)
            i = count - 2;
        target = -rows[i];
    } else {
        if (fOffset >= 0)
            return;
        const long long i = (long long)e - n;
        target = -rows[uint64_t(i < 0 ? 0 : i)];
    }
    // Near the end the target may lie past the minimum, and the view then stops at the end of the
    // content rather than on a row. The test below handles content that fits, where the minimum is
    // positive.
    float offset = std::fmax(target, minimum);
    if (offset > 0)
        offset = 0;
    fOffset = offset;
    Scrolled();
}

void MVChordPanelView::ScrollBottom()
{
    fOffset = std::fmin(MinimumOffset(), 0.0f);
    Scrolled();
}

void MVChordPanelView::ScrollTop()
{
    fOffset = 0;
    Scrolled();
}

// Needs the node to be alive, and tells neither the panel nor the target; a caller that drops the
// tool's chord as well has to send that itself.
void MVChordPanelView::ResetSelection()
{
    if (!pSelected)
        return;
    pSelected->SetState(MVPickableState(0));
    UpdateNode(*pSelected);
    pSelected = nullptr;
}

// ---- MVFretBoardToolboxPanel

MVFretBoardToolboxPanel::ChordEditorRunner MVFretBoardToolboxPanel::SetChordEditorRunner(ChordEditorRunner runner)
{
    // Null brings back the standard dialog. The runner returned lets the caller restore what was
    // there before.
    ChordEditorRunner before = gChordEditorRunner;
    gChordEditorRunner = runner ? runner : MVRunChordEditorDialog;
    return before;
}

MVFretBoardToolboxPanel::MVFretBoardToolboxPanel(LMacWindow* target)
    : MVToolboxPanelBase(kMVFretBoardPanelId, "Fretboard", target, "FretBoardCollapsed"), view(*this)
{
    // Running out of memory ends the list early but leaves a usable panel. A chord belongs to the
    // list once Add succeeds, so a failed Add deletes it here.
    for (MVPredefinedChordIterator it; it.IsValid(); it.Next()) {
        auto* chord = new (std::nothrow) MVChord;
        if (!chord)
            break;
        it.Get(chord->chordInfo);
        if (!chords.Add(chord)) {
            delete chord;
            break;
        }
    }
    // By name, C major's letters first; equal names keep their table order.
    for (uint64_t i = 1; i < chords.GetCount(); ++i) {
        // An insertion sort: c moves forward only past neighbours it must precede, which is what
        // keeps equal names in order. User chords come in later through InitPanel and stay behind
        // the sorted ones.
        MVChord* c = chords[i];
        uint64_t j = i;
        while (j > 0 && MVChordInfo::CompareCMajor(c->chordInfo, chords[j - 1]->chordInfo)) {
            chords[j] = chords[j - 1];
            --j;
        }
        chords[j] = c;
    }
    MVChordInfo& add = addChord.chordInfo;
    // The Add tile's record is a member outside the chords list, so it is never saved, removed or
    // compared in the name check.
    add = MVChordPresetBlank();
    std::snprintf(add.name, sizeof add.name, "%s", "Add");
    add.display = 131;
}

MVFretBoardToolboxPanel::~MVFretBoardToolboxPanel()
{
    // The nodes look at the chords: they go first.
    view.SetRootSceneNode(nullptr);
    while (LSceneNode* child = root.GetFirstChild())
        root.DeleteNode(child);
    pAddNode = nullptr;
    for (MVChord* chord : chords)
        delete chord;
    chords.SetCount(0);
}

// The root owns the node, while the node only refers to the chord, which must outlive it. Bounds
// are computed here because the layout reads them. The node goes to the end of the child order,
// which is also the order of the diagrams.
MVChordNode* MVFretBoardToolboxPanel::NewNode(MVChord* chord)
{
    auto* node = new (std::nothrow) MVChordNode(chord);
    if (!node)
        return nullptr;
    node->UpdateBounds();
    node->SetView(&view);
    root.AddNodeTop(node);
    return node;
}

// Includes the Add tile, as do the indexes GetNode takes.
uint64_t MVFretBoardToolboxPanel::GetNodeCount() const
{
    uint64_t n = 0;
    for (LSceneNode* c = root.GetFirstChild(); c; c = c->GetNextSibling())
        ++n;
    return n;
}

// Walks the child list, so the cost grows with the index; an index past the end gives null.
MVChordNode* MVFretBoardToolboxPanel::GetNode(uint64_t index) const
{
    LSceneNode* c = root.GetFirstChild();
    for (uint64_t i = 0; c && i < index; ++i)
        c = c->GetNextSibling();
    return static_cast<MVChordNode*>(c);
}

// Compares addresses without reading through node, so a pointer to a node already deleted can be
// tested. Null gives false.
bool MVFretBoardToolboxPanel::OwnsNode(const MVChordNode* node) const
{
    for (LSceneNode* c = root.GetFirstChild(); node && c; c = c->GetNextSibling())
        if (c == node)
            return true;
    return false;
}

// Rebuilds the diagrams for the current string count; chords with other counts stay in the list
// without a node. The view's pointers are cleared first, since all the nodes they may refer to are
// deleted next.
void MVFretBoardToolboxPanel::AddNodesToPanel()
{
    view.ForgetNode(view.GetSelected());
    view.ForgetNode(view.GetHovered());
    view.ForgetNode(view.GetMenuNode());
    while (LSceneNode* child = root.GetFirstChild())
        root.DeleteNode(child);
    pAddNode = nullptr;
    for (MVChord* chord : chords)
        if (chord->chordInfo.stringCount == nStrings)
            NewNode(chord);
    // The Add tile is drawn with at least 5 strings: a count of 3 gives 5, while 6 and 12 are
    // kept.
    addChord.chordInfo.stringCount = static_cast<uint8_t>(nStrings >= 6 ? nStrings : 5);
    pAddNode = NewNode(&addChord);
}

void MVFretBoardToolboxPanel::InitPanel()
{
    MVToolboxPanelBase::InitPanel();
    MakeBitmapButton(kMVChordPageUpId, "Page up", 643, true);
    MakeBitmapButton(kMVChordAddId, "Add Chord", 645, true);
    MakeBitmapButton(kMVChordPageDownId, "Page down", 644, true);
    AddCoolButtonTextOnly(kMVChordStringsMenuId, "\xE2\x89\xA1");
    CoolButtonInit(kMVChordStringsMenuId, true, false);
    if (PView* button = GetControlHandle(kMVChordStringsMenuId))
        button->SetToolTip("Select number of strings for chords");
    // A stored value outside 3 to 12 is ignored and leaves nStrings as it was.
    const int strings = LUserSettingGet<int>("Settings", "FretboardPanelString", 6);
    if (strings >= 3 && strings <= 12)
        nStrings = strings;
    // Both loads come before the nodes are made, so that the nodes take their bounds from the
    // edited charts and the user's chords get diagrams too.
    LoadCustomizedChord(kMVChordPresetsEdited);
    LoadCustomizedChord(kMVChordPresetsUser);
    AddNodesToPanel();
    AddViewSurface(kMVChordPanelViewId, LPaintControlFlags{});
    view.Init(*this, kMVChordPanelViewId);
    view.SetRootSceneNode(&root);
    // Until the first layout: the buttons and about seven rows.
    const int B = int(std::floor(4.25f * UnitU() + 0.5f));
    nPreferredHeight = B + 7 * int(std::floor(5 * UnitV() + 0.5f));
    SetContentHeight(nPreferredHeight);
}

void MVFretBoardToolboxPanel::DestroyPanel()
{
    view.DestroyPaintControl();
    MVToolboxPanelBase::DestroyPanel();
}

// Keeps the body rectangle for Relayout, places the buttons, flows the diagrams into rows and
// derives the scroll table and the preferred height from them. It runs again whenever the diagrams
// change, not just on a resize.
void MVFretBoardToolboxPanel::LayoutPanelControls(int x, int y, int w, int h)
{
    if (w <= 0)
        return;
    nBodyX = x;
    nBodyY = y;
    nBodyW = w;
    nBodyH = h;
    bLaidOut = true;
    const float u = UnitU(), v = UnitV();
    // 1. The button row.
    const int B = int(std::floor(4.25f * u + 0.5f));
    // Five equal gaps around four buttons: a width of 200 with 34-pixel buttons gives (200 - 136)
    // / 5 = 12, so they start at 12, 58, 104 and 150.
    const int gap = (w - 4 * B) / 5;
    nButtonSide = B;
    MoveControlPixels(kMVChordPageUpId, x + gap, y, B, B);
    MoveControlPixels(kMVChordAddId, x + 2 * gap + B, y, B, B);
    MoveControlPixels(kMVChordPageDownId, x + 3 * gap + 2 * B, y, B, B);
    MoveControlPixels(kMVChordStringsMenuId, x + 4 * gap + 3 * B, y, B, B);
    // 2. Scene units.
    const float s = (std::floor(5 * v + 0.5f) / 1.3f) * 0.6f;
    // s is pixels per scene unit. The gap g and margin m are rounded to whole pixels before the
    // division, so they come out even on the screen.
    const float W = float(w) / s, g = std::floor(0.5f * u + 0.5f) / s, m = std::floor(u + 0.5f) / s;
    // 3. The diagrams flow like words.
    LVector<float> table;
    // tops holds where each row's diagrams begin, for the preferred height; table holds the row
    // boundaries for ScrollRows, which lie one gap higher.
    LVector<float> tops;
    table.Add(0.0f);
    float px = m, top = g, rowHeight = 0;
    int rows = 1;
    tops.Add(top);
    for (LSceneNode* c = root.GetFirstChild(); c; c = c->GetNextSibling()) {
        auto* node = static_cast<MVChordNode*>(c);
        const LBoundingBox2T<float> b = node->GetBoundingRect();
        // The width always includes the room for a fret number, unless the diagram itself reaches
        // further left: bounds from 0 to 1 give 1.319, bounds from -0.5 to 1 give 1.5.
        const float nw = b.right - std::fmin(b.left, -kMVChordFretNumberRoom);
        // The first diagram of a row never wraps, so one wider than the panel takes a row of its
        // own instead of leaving an empty one.
        if (std::fabs(px - m) >= FLT_EPSILON && px + nw + g > W) {
            table.Add(top + rowHeight);
            top = top + rowHeight + g;
            rowHeight = 0;
            px = m;
            ++rows;
            tops.Add(top);
        }
        // Subtracting b.top lines up the upper edges of a row's diagrams, whatever height their
        // own bounds start at.
        root.SetChildLocalPosition(node, px + kMVChordFretNumberRoom, top - b.top);
        rowHeight = std::fmax(rowHeight, b.bottom - b.top);
        px += nw + g;
    }
    // 4.
    const float total = top + rowHeight + g;
    // Closes the table with the end of the content, the extra entry that ScrollRows leaves out as
    // a target.
    table.Add(total);
    nRows = rows;
    // 5.
    if (view.GetScale() != s) {
        view.SetScale(s);
        view.Update();
    }
    view.SetRows(table.GetItems(), table.GetCount());
    // MinimumOffset reads this rectangle, so it has to be set before the offset check and
    // EnableControls below.
    root.SetBoundingRect(LBoundingBox2T<float>{0, 0, W, total});
    root.UpdateHierarchyBounds();
    // 6.
    MoveControlPixels(kMVChordPanelViewId, x, y + B, w, h - B > 0 ? h - B : 0);
    view.UpdateSize();
    // 7. About seven rows when there are fewer, up to eight when more.
    const float T = rows == 1 ? 0.0f : tops[uint64_t((rows < 8 ? rows : 8) - 1)];
    // T is the top of the last row counted. With 12 rows that is the eighth, and the rest is
    // reached by scrolling. With 3 rows it is the third, and four more of the same height are
    // added below to make seven.
    float U = T + rowHeight + 2 * g;
    if (rows < 7)
        U += float(7 - rows) * (rowHeight + 2 * g);
    nPreferredHeight = B + int(std::floor(U * s + 0.5f));
    SetContentHeight(nPreferredHeight);
    // A shorter content must not leave the view past its end.
    if (view.GetOffset() < std::fmin(view.MinimumOffset(), 0.0f))
        view.SetOffset(view.GetOffset());
    // Comes last, as the page buttons depend on the final offset, scale and content height.
    EnableControls();
}

// Before the first layout there is no rectangle to reuse, and that layout will pick up the nodes
// anyway.
void MVFretBoardToolboxPanel::Relayout()
{
    if (bLaidOut)
        LayoutPanelControls(nBodyX, nBodyY, nBodyW, nBodyH);
}

void MVFretBoardToolboxPanel::EnableControls()
{
    EnableControl(kMVChordPageUpId, view.GetOffset() < 0);
    EnableControl(kMVChordPageDownId, view.CanScrollDown());
}

void MVFretBoardToolboxPanel::Command(int id, int extra)
{
    // The strings menu numbers its items from kMVChordStringsFirstCommand for 3 strings, so ten
    // ids cover 3 to 12. Taking off 1097 gives the count only while that constant is 1100; the two
    // must change together.
    if (id >= kMVChordStringsFirstCommand && id <= kMVChordStringsFirstCommand + 9) {
        const int strings = id - 1097;
        if (strings != nStrings) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", strings);
            LUserSettingSetString("Settings", "FretboardPanelString", text);
            ShowFretBoardString(strings);
        }
        return;
    }
    // Positive row counts move towards the top. The page buttons step eight rows, the unnamed ids
    // one row or all the way.
    switch (id) {
    case 8000:
        view.ScrollRows(1);
        return;
    case kMVChordPageUpId:
        view.ScrollRows(8);
        return;
    case 8002:
        view.ScrollTop();
        return;
    case 8003:
        view.ScrollRows(-1);
        return;
    case kMVChordPageDownId:
        view.ScrollRows(-8);
        return;
    case 8005:
        view.ScrollBottom();
        return;
    case kMVChordAddId:
        // No name check from the button, unlike the Add tile and the context menu, which go
        // through EvInterWinMessage.
        AddNewChord(false, nullptr, "Append New Chord");
        return;
    case kMVChordStringsMenuId: {
        LPopupMenu popup;
        PMenu* menu = popup.GetMenu();
        if (!menu)
            return;
        for (int n = 3; n <= 12; ++n) {
            char item[32];
            std::snprintf(item, sizeof item, "%d string", n);
            menu->AddItem(item, kMVChordStringsFirstCommand + n - 3);
            if (n == nStrings)
                menu->SetItemState(menu->GetItemCount() - 1, 1);
        }
        DisplayPopupMenu(popup, kMVChordStringsMenuId);
        return;
    }
    default:
        break;
    }
    MVToolboxPanelBase::Command(id, extra);
}

// True means the panel deals with the tool itself. 114 is what the panel sends to the target along
// with a chosen chord, so the selection has to survive it. 116 takes the string count from the
// setting again, and any other tool clears the selection.
bool MVFretBoardToolboxPanel::SetTool(MVToolID tool)
{
    switch (unsigned(tool)) {
    case 114:
        return true;
    case 115:
        AddNewChord(false, nullptr, "Append New Chord");
        return true;
    case 116: {
        const int strings = LUserSettingGet<int>("Settings", "FretboardPanelString", 6);
        if (strings >= 3 && strings <= 12)
            ShowFretBoardString(strings);
        return true;
    }
    default:
        view.ResetSelection();
        return false;
    }
}

void MVFretBoardToolboxPanel::EvInterWinMessage(int msg, long a, long b)
{
    LEmbeddedWindowTitled::EvInterWinMessage(msg, a, b);
    switch (msg) {
    case kMVChordMsgChosen:
        // The value passed on is the address of a record inside a chord the panel owns. Without a
        // chord the target is switched to tool 3.
        if (a)
            SendToTarget(1, 114, a);
        else
            SendToTarget(1, 3, 0);
        break;
    case kMVChordMsgHover: {
        PView* control = GetControlHandle(kMVChordPanelViewId);
        const auto* chord = reinterpret_cast<const MVChord*>(a);
        if (control)
            control->SetToolTip(chord ? chord->chordInfo.name : "");
        break;
    }
    case kMVChordMsgAdd:
        AddNewChord(true, nullptr, "Append New Chord");
        break;
    case kMVChordMsgAddEdited: {
        auto* node = reinterpret_cast<MVChordNode*>(a);
        // The ownership test comes before the node is used. The Add tile is excluded because its
        // chord is not in the list.
        if (OwnsNode(node) && node != pAddNode)
            AddNewChord(true, node->GetChord(), "Edit and Append New Chord");
        break;
    }
    case kMVChordMsgEdit: {
        auto* node = reinterpret_cast<MVChordNode*>(a);
        if (OwnsNode(node) && node != pAddNode)
            EditChord(node);
        break;
    }
    case kMVChordMsgRemove: {
        auto* node = reinterpret_cast<MVChordNode*>(a);
        if (OwnsNode(node) && node != pAddNode)
            RemoveChord(node);
        break;
    }
    default:
        break;
    }
}

void MVFretBoardToolboxPanel::ShowFretBoardString(int strings)
{
    if (strings == nStrings)
        return;
    nStrings = strings;
    // The target is told and the selection reset while the old node exists; AddNodesToPanel
    // deletes it.
    if (view.GetSelected()) {
        SendToTarget(1, 3, 0);
        // The nodes are rebuilt: no answer may find the old one.
        view.ResetSelection();
    }
    AddNodesToPanel();
    Relayout();
    if (view.GetOffset() < 0)
        view.ScrollTop();
    view.Update();
}

// Looks at chords of every string count, not just those on show. The comparison stops at the size
// of the name field.
bool MVFretBoardToolboxPanel::IsChordNameUnique(const char* name) const
{
    for (const MVChord* chord : chords)
        if (std::strncmp(chord->chordInfo.name, name, sizeof chord->chordInfo.name) == 0)
            return false;
    return true;
}

// Without a chord to start from, the editor opens empty with the panel's string count. Nothing is
// added if the user cancels the editor or the question about a name already in use.
void MVFretBoardToolboxPanel::AddNewChord(bool nameCheck, const MVChord* from, const char* heading)
{
    PView* parent = pTarget ? pTarget->GetRootView() : GetRootView();
    MVChordInfo info = from ? from->chordInfo : MVChordPresetBlank();
    if (!gChordEditorRunner(parent, from ? &from->chordInfo : nullptr, nStrings, info))
        return;
    // The name is used as a C string from here on, so its end is made certain whatever the editor
    // filled in.
    info.name[sizeof info.name - 1] = 0;
    // A copy of a built-in chord must not keep its id, or it would be saved as an edit of the
    // original and could not be removed.
    if (from)
        info.id = -1;
    if (nameCheck && !IsChordNameUnique(info.name)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Fretboard name %s already exists. Do you want to continue adding fretboard?", info.name);
        if (!LAlertWithButtonText::DisplayYesNo(parent, text, heading, "Yes", "Cancel"))
            return;
        // Having agreed to go on, the user gets a suffixed name that passes the uniqueness test.
        MVAddChordNameSuffix(info.name, [this](const char* name) { return IsChordNameUnique(name); });
    }
    AppendChord(info);
}

MVChord* MVFretBoardToolboxPanel::AddChordRecord(const MVChordInfo& info)
{
    auto* chord = new (std::nothrow) MVChord;
    if (!chord)
        return nullptr;
    chord->chordInfo = info;
    if (!chords.Add(chord)) {
        delete chord;
        return nullptr;
    }
    return chord;
}

// A chord whose string count differs from the one shown is recorded and saved but gets no diagram
// until that count is chosen.
void MVFretBoardToolboxPanel::AppendChord(const MVChordInfo& info)
{
    MVChord* chord = AddChordRecord(info);
    if (!chord)
        return;
    // The Add tile stays last.
    if (pAddNode)
        root.DetachNode(pAddNode);
    if (info.stringCount == nStrings)
        NewNode(chord);
    if (pAddNode)
        root.AddNodeTop(pAddNode);
    SaveCustomizedChord(kMVChordPresetsUser);
    Relayout();
    if (pAddNode)
        view.UpdateNode(*pAddNode);
    view.ScrollBottom();
}

// The record is overwritten in place, so the node and other pointers to it stay valid. An edit
// that changes nothing visible ends early and writes no file.
void MVFretBoardToolboxPanel::EditChord(MVChordNode* node)
{
    MVChord* chord = node ? node->GetChord() : nullptr;
    if (!chord)
        return;
    PView* parent = pTarget ? pTarget->GetRootView() : GetRootView();
    MVChordInfo info = chord->chordInfo;
    if (!gChordEditorRunner(parent, &chord->chordInfo, nStrings, info))
        return;
    info.name[sizeof info.name - 1] = 0;
    if (MVSameChordLook(info, chord->chordInfo))
        return;
    // The editor's id is discarded: the original id keeps a built-in chord built-in and lets
    // LoadCustomizedChord match the edit next time.
    info.id = chord->chordInfo.id;
    chord->chordInfo = info;
    const LBoundingBox2T<float> before = node->GetBounds();
    node->UpdateBounds();
    view.UpdateNode(*node);
    const LBoundingBox2T<float> after = node->GetBounds();
    // A new size can shift the diagrams after it, so the flow is redone; otherwise repainting this
    // one is enough. The second UpdateNode below covers the place it may have moved to.
    if (before.left != after.left || before.top != after.top || before.right != after.right ||
        before.bottom != after.bottom)
        Relayout();
    view.UpdateNode(*node);
    SaveCustomizedChord(MVIsBuiltInChordId(info.id) ? kMVChordPresetsEdited : kMVChordPresetsUser);
}

// The view forgets the node, the node is deleted, and only then is its chord taken from the list
// and freed, so nothing is left pointing at a freed record.
void MVFretBoardToolboxPanel::RemoveChord(MVChordNode* node)
{
    MVChord* chord = node ? node->GetChord() : nullptr;
    if (!chord || MVIsBuiltInChordId(chord->chordInfo.id))
        return;
    const LBoundingBox2T<float> before = root.GetBoundingRect();
    view.ForgetNode(node);
    root.DeleteNode(node);
    const uint64_t count = chords.GetCount();
    for (uint64_t i = 0; i < count; ++i)
        if (chords[i] == chord) {
            // Closes the hole by shifting, which keeps the order of the diagrams and of the saved
            // file.
            for (uint64_t j = i + 1; j < count; ++j)
                chords[j - 1] = chords[j];
            chords.SetCount(count - 1);
            break;
        }
    delete chord;
    Relayout();
    const LBoundingBox2T<float> after = root.GetBoundingRect();
    if (after.bottom - after.top < before.bottom - before.top && view.GetOffset() <= view.MinimumOffset())
        view.ScrollBottom();
    view.Update();
    SaveCustomizedChord(kMVChordPresetsUser);
}

// Rewrites the whole file from the list. Each chord belongs to one file at most: built-in ones
// that differ from their predefinition go to the edited file, all others to the user file. A
// built-in chord edited back to its original therefore drops out.
void MVFretBoardToolboxPanel::SaveCustomizedChord(MVChordPresetFile which) const
{
    LVector<MVChordInfo> records;
    for (const MVChord* chord : chords) {
        const MVChordInfo& info = chord->chordInfo;
        const bool builtIn = MVIsBuiltInChordId(info.id);
        const bool wanted = which == kMVChordPresetsEdited ? builtIn && !MVIsSamePredefinition(info) : !builtIn;
        // Gives up before anything is written when memory runs out, rather than replace the file
        // with a partial list.
        if (wanted && !records.Add(info))
            return;
    }
    MVSaveChordPresets(which, records.GetItems(), records.GetCount());
}

// User records are appended as new chords. Edited ones replace the built-in chord with the same id
// and keep its place in the sorted list, even if the name has changed; records with other ids are
// skipped.
void MVFretBoardToolboxPanel::LoadCustomizedChord(MVChordPresetFile which)
{
    LVector<MVChordInfo> records;
    if (!MVLoadChordPresets(which, records))
        return;
    for (const MVChordInfo& info : records) {
        if (which == kMVChordPresetsUser) {
            if (!AddChordRecord(info))
                return;
            continue;
        }
        if (!MVIsBuiltInChordId(info.id))
            continue;
        for (MVChord* chord : chords)
            if (chord->chordInfo.id == info.id && MVIsBuiltInChordId(chord->chordInfo.id)) {
                chord->chordInfo = info;
                break;
            }
    }
}
