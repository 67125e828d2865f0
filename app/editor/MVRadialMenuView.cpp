/*
 * Places a radial menu on the screen, follows the pointer and the keys over it, and tries out the
 * highlighted leaf's command on the score. Two paths carry the state: expandedPath leads from the
 * root to the submenu shown as the ring, and highlightPath starts from that submenu, so it has to
 * be reset whenever the ring changes. Pointer positions become a highlightPath by hit testing, and
 * UpdatePreview turns that path into an executed command. One preview is held at a time and is
 * undone before the next one runs. The editor view owns the open menu through pRadialMenu and
 * deletes it on closing, so after a call that can close the menu its members must not be touched.
 */
#include "app/editor/MVRadialMenuView.h"

#include <algorithm>
#include <cmath>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditorView.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/windows/LKeyHandler.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

float Distance(const LPointTemplate<float>& a, const LPointTemplate<float>& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// --- Control ----------------------------------------------------------------

MVRadialMenuControl::MVRadialMenuControl(float r, float a0, float sweep)
    : radius(r), startAngle(a0), sweepAngle(sweep)
{
}

// The control owns the whole menu tree through its root.
MVRadialMenuControl::~MVRadialMenuControl() { delete rootMenu; }

// Takes the menu over and deletes the tree it replaces.
void MVRadialMenuControl::SetRootMenu(MVRadialMenu* menu)
{
    // Without this test, setting the same menu again would delete it and keep a dangling pointer.
    if (menu == rootMenu)
        return;
    delete rootMenu;
    rootMenu = menu;
}

LPointTemplate<float> MVRadialMenuControl::MappedCenter(const LMatrix<float>& transform)
{
    return transform.TransformPoint(GetCenterSceneSpace());
}

// Null when expandedPath leads to a leaf or to nothing, as the cast then fails.
MVRadialMenu* MVRadialMenuControl::GetMenuAtExpandedPath()
{
    if (!rootMenu)
        return nullptr;
    return dynamic_cast<MVRadialMenu*>(rootMenu->GetItemAtPath(expandedPath));
}

// Unlike GetMenuAtExpandedPath, falls back to the root when the path reaches no menu, and gives
// null for a menu without items.
MVRadialMenu* MVRadialMenuControl::GetExpandedMenu()
{
    if (!rootMenu)
        return nullptr;
    MVRadialMenu* menu = GetMenuAtExpandedPath();
    if (!menu)
        menu = rootMenu;
    return menu->GetItemCount() > 0 ? menu : nullptr;
}

MVRadialItem* MVRadialMenuControl::GetTopBranchMenu(const MVRadialMenuPath& path)
{
    MVRadialMenu* menu = GetExpandedMenu();
    if (!menu)
        return nullptr;
    // GetItem answers null for -1, so an invalid path, an empty one and a centre all end as no
    // item.
    const int k = path.valid && !path.IsEmpty() ? path.GetFirst() : -1;
    return menu->GetItem(k);
}

// Finds the unenlarged circle of visible item k in the ring. On false the two outputs are left as
// they were. k is not compared with the item count, so the caller has to pass the index of a
// visible item.
bool MVRadialMenuControl::ExpandedItemGeometry(const LPointTemplate<float>& centre, int k,
                                               LPointTemplate<float>& itemCentre, float& itemRadius)
{
    MVRadialMenu* menu = GetExpandedMenu();
    if (!menu || k < 0)
        return false;
    const MVRadialLayout layout = MVRadialComputeLayout(radius, sweepAngle, menu->GetVisibleItemCount());
    itemCentre = MVRadialItemCenter(centre, radius, layout, startAngle, k);
    itemRadius = layout.itemRadius;
    return true;
}

// The path returned is relative to the expanded submenu, not to the root. There is no fallback to
// the root here: if expandedPath reaches no menu, the result is invalid.
MVRadialMenuPath MVRadialMenuControl::GetPathAtPoint(const LPointTemplate<float>& point,
                                                     const LMatrix<float>& transform)
{
    MVRadialMenu* menu = GetMenuAtExpandedPath();
    if (!menu)
        return MVRadialMenuPath::Invalid();
    return menu->GetPathAtPoint(point, MappedCenter(transform), radius, startAngle, sweepAngle);
}

void MVRadialMenuControl::Draw(LPaintContext& context, const LMatrix<float>& transform)
{
    if (!rootMenu)
        return;
    MVRadialMenu* menu = GetMenuAtExpandedPath();
    if (!menu)
        menu = rootMenu;
    menu->Draw(context, LMatrix<float>(), 0, radius / 1.8f, MappedCenter(transform), radius, startAngle, sweepAngle,
               highlightPath, 0);
}

bool MVRadialMenuControl::IsInEnlargedMenu(const LPointTemplate<float>& point, const LPointTemplate<float>& centre,
                                           float margin)
{
    if (!highlightPath.enlarged)
        return false;
    const int k = highlightPath.valid && !highlightPath.IsEmpty() ? highlightPath.GetFirst() : -1;
    LPointTemplate<float> itemCentre;
    float r = 0;
    if (!ExpandedItemGeometry(centre, k, itemCentre, r))
        return false;
    // The enlarged circle has 1.5 times the ring item's radius, the same factor as in
    // GetHighlightPathOnCurrentTopMenu. An item radius of 40 with a margin of 45 accepts points
    // less than 105 from the item's centre.
    return Distance(point, itemCentre) < 1.5f * r + margin;
}

bool MVRadialMenuControl::IsOverMenu(const LPointTemplate<float>& point, const LMatrix<float>& transform)
{
    if (!rootMenu)
        return false;
    const LPointTemplate<float> c = MappedCenter(transform);
    // The margin serves both as the size of the hole and as the reach beyond the ring: with radius
    // 180 it is 45, so points closer than 45 count as over the menu and points farther than 225 do
    // not.
    const float m = 0.25f * radius;
    if (IsInEnlargedMenu(point, c, m))
        return true;
    const float d = Distance(point, c);
    // Returning here for small distances also keeps a point exactly on the centre from reaching
    // the division by d below.
    if (d < m)
        return true;
    if (d > radius + m)
        return false;
    // A full anticlockwise sweep is minus two pi, so the sum is near 0 and no angle needs testing.
    // The tolerance absorbs float rounding.
    if (std::fabs(sweepAngle + kTwoPi) < 1e-4f)
        return true;
    // atan2 gives angles from minus pi to pi. They are shifted to run from 0 up to two pi, because
    // the comparison below does not wrap around.
    float a = std::atan2((point.y - c.y) / d, (point.x - c.x) / d);
    if (a < 0)
        a += kTwoPi;
    if (a > kTwoPi)
        a -= kTwoPi;
    const float half = MVRadialComputeLayout(radius, sweepAngle, rootMenu->GetVisibleItemCount()).step / 2;
    return startAngle + sweepAngle + half <= a && a <= startAngle - half;
}

bool MVRadialMenuControl::IsOverMenuContent(const LPointTemplate<float>& point, const LMatrix<float>& transform)
{
    if (!IsOverMenu(point, transform))
        return false;
    const LPointTemplate<float> c = MappedCenter(transform);
    if (IsInEnlargedMenu(point, c, 0))
        return true;
    // rootMenu is not null here, since IsOverMenu returns false without one.
    const float r = MVRadialComputeLayout(radius, sweepAngle, rootMenu->GetVisibleItemCount()).itemRadius;
    return Distance(point, c) > radius - 2 * r;
}

// Only ever grows the box, and leaves it alone for a negative index, so callers can pass the -1 or
// -2 of a path without an item.
void MVRadialMenuControl::ExpandMenuAreaFromEnlargedTopMenu(LBoundingBox2T<float>& box,
                                                            const LPointTemplate<float>& centre, int index)
{
    LPointTemplate<float> ic;
    float r = 0;
    if (index < 0 || !ExpandedItemGeometry(centre, index, ic, r))
        return;
    // The enlarged item's leaves reach past its circle (a note leaf's stem
    // by up to an item radius): the square takes them in, so that shrinking
    // it back leaves nothing of them on the screen.
    const float h = 2.5f * r + 0.25f * radius;
    box.left = std::min(box.left, ic.x - h);
    box.top = std::min(box.top, ic.y - h);
    box.right = std::max(box.right, ic.x + h);
    box.bottom = std::max(box.bottom, ic.y + h);
}

// --- View -------------------------------------------------------------------

MVRadialMenuView::MVRadialMenuView(MVEditorView& view, float r, float a0, float sweep)
    : MVRadialMenuControl(r, a0, sweep), editorView(view), initialSweep(sweep)
{
}

// A suspended preview has already been undone, so only its command is deleted. Otherwise the
// change is taken back and the score refreshed, which needs the editor view to be still alive.
MVRadialMenuView::~MVRadialMenuView()
{
    if (pPreviewCommand) {
        if (!bSuspended) {
            pPreviewCommand->Undo();
            Refresh();
        }
        delete pPreviewCommand;
        pPreviewCommand = nullptr;
    }
}

namespace {

LBoundingBox2T<int> MVIntegerBox(const LBoundingBox2T<float>& b)
{
    // Right and bottom round up so that a partly covered pixel is still repainted: 10.2 becomes
    // 11.
    return {static_cast<int>(b.left), static_cast<int>(b.top), static_cast<int>(std::ceil(b.right)),
            static_cast<int>(std::ceil(b.bottom))};
}

} // namespace

// Requests a repaint of the ring, and of the enlarged item while highlightPath.enlarged is set.
// Code that shrinks the item therefore calls this before clearing the flag.
void MVRadialMenuView::Update()
{
    const LPointTemplate<float> c = MappedCenter(editorView.mTransform);
    // Room for the item numbers outside the ring.
    const float h = radius + 2.0f * static_cast<float>(editorView.MapCharacterUnitsToPixelsX(1.67f));
    LBoundingBox2T<float> box{c.x - h, c.y - h, c.x + h, c.y + h};
    if (highlightPath.enlarged)
        ExpandMenuAreaFromEnlargedTopMenu(box, c, highlightPath.valid ? highlightPath.GetFirst() : -1);
    editorView.Update(MVIntegerBox(box));
}

// Takes the index as an argument and does not look at the enlarged flag, so that the area of the
// old enlarged item can be repainted while highlightPath is about to be replaced.
void MVRadialMenuView::UpdatePreviousLargeHighlightTopMenu(int index)
{
    const LPointTemplate<float> c = MappedCenter(editorView.mTransform);
    const float h = radius + 2.0f * static_cast<float>(editorView.MapCharacterUnitsToPixelsX(1.67f));
    LBoundingBox2T<float> box{c.x - h, c.y - h, c.x + h, c.y + h};
    ExpandMenuAreaFromEnlargedTopMenu(box, c, index);
    editorView.Update(MVIntegerBox(box));
}

// Hit tests only the enlarged submenu, with its larger circle and the angles every item uses for
// its own items. Invalid means that nothing is enlarged or that the point has left it.
MVRadialMenuPath MVRadialMenuView::GetHighlightPathOnCurrentTopMenu(const LPointTemplate<float>& point,
                                                                    const LMatrix<float>& transform)
{
    if (!highlightPath.valid || !highlightPath.enlarged || highlightPath.IsEmpty())
        return MVRadialMenuPath::Invalid();
    const int k = highlightPath.GetFirst();
    MVRadialMenu* menu = GetExpandedMenu();
    MVRadialItem* item = menu ? menu->GetItem(k) : nullptr;
    if (!item || item->GetItemCount() == 0)
        return MVRadialMenuPath::Invalid();
    LPointTemplate<float> ic;
    float r = 0;
    if (!ExpandedItemGeometry(MappedCenter(transform), k, ic, r))
        return MVRadialMenuPath::Invalid();
    MVRadialMenuPath path = item->GetPathAtPoint(point, ic, 1.5f * r, kMVRadialItemStartAngle, -kTwoPi);
    if (!path.valid)
        return MVRadialMenuPath::Invalid();
    // The submenu's answer is relative to itself, so its own index goes in front: [2] inside item
    // 4 becomes [4, 2], and its centre [-1] becomes [4, -1], which ExpandHighlight can open.
    path.AddHead(k);
    path.enlarged = true;
    return path;
}

void MVRadialMenuView::EvMouseHover(const LPointTemplate<float>& point, const LMatrix<float>& transform)
{
    if (!rootMenu)
        return;
    const int oldFirst = highlightPath.valid && !highlightPath.IsEmpty() ? highlightPath.GetFirst() : -1;
    const bool wasEnlarged = highlightPath.enlarged;
    // The enlarged submenu is asked before the ring, because it reaches beyond its ring circle and
    // a plain ring test would lose the pointer there.
    MVRadialMenuPath inside = GetHighlightPathOnCurrentTopMenu(point, transform);
    if (inside.valid && inside.GetFirst() == oldFirst) {
        highlightPath = inside;
        return;
    }
    // Has to come before highlightPath is replaced, while the old index is still at hand.
    if (wasEnlarged)
        UpdatePreviousLargeHighlightTopMenu(oldFirst);
    highlightPath = GetPathAtPoint(point, transform);
    MVRadialItem* item = highlightPath.valid && !highlightPath.IsEmpty() && highlightPath.GetFirst() >= 0
                             ? GetTopBranchMenu(highlightPath)
                             : nullptr;
    if (item && item->GetItemCount() > 0) {
        highlightPath.enlarged = true;
        Update();
    } else if (highlightPath.enlarged) {
        Update();
        highlightPath.enlarged = false;
    }
}

// With keepEnlarged the pointer may stay inside the enlarged submenu, otherwise the ring is tested
// at once. Either way the preview then follows the new highlight.
void MVRadialMenuView::TrackPointer(const LPointTemplate<float>& point, const LMatrix<float>& transform,
                                    bool keepEnlarged)
{
    const int oldFirst = highlightPath.valid && !highlightPath.IsEmpty() ? highlightPath.GetFirst() : -1;
    const bool wasEnlarged = highlightPath.enlarged;
    bool stay = false;
    if (keepEnlarged) {
        MVRadialMenuPath inside = GetHighlightPathOnCurrentTopMenu(point, transform);
        if (inside.valid && inside.GetFirst() == oldFirst) {
            highlightPath = inside;
            stay = true;
        } else if (wasEnlarged) {
            UpdatePreviousLargeHighlightTopMenu(oldFirst);
        }
    }
    if (!stay)
        highlightPath = GetPathAtPoint(point, transform);
    UpdatePreview();
}

void MVRadialMenuView::UpdatePreview()
{
    Update();
    // The old preview is undone before the new command is made and executed, so previews do not
    // pile up on the score.
    bool changed = DiscardPreview();
    MVRadialMenu* menu = GetExpandedMenu();
    // A path such as [3, -1] is on a centre and previews nothing, while [3, 1] is looked up and
    // previewed if it is a leaf with a positive id.
    if (menu && highlightPath.valid && !highlightPath.IsExpansion()) {
        MVRadialItem* item = menu->GetItemAtPath(highlightPath);
        auto* leaf = dynamic_cast<MVRadialLeaf*>(item);
        if (leaf && leaf->GetItemCount() == 0 && leaf->commandId > 0) {
            if (MVCommand* command = NewCommandFromId(leaf->commandId)) {
                pPreviewCommand = command;
                command->Execute();
                changed = true;
            }
        }
    }
    // One refresh covers both the undo and the new change, and is skipped when neither happened.
    if (changed)
        Refresh();
}

void MVRadialMenuView::ExpandItem(int index)
{
    if (highlightPath.enlarged) {
        Update();
        highlightPath.enlarged = false;
    }
    if (expandedPath.valid)
        expandedPath.AddTail(index);
    // The old indices counted the items of the menu just left and would point at unrelated items
    // in the new one.
    highlightPath = MVRadialMenuPath::Invalid();
    // An opened submenu is laid out on a full circle even if the root is drawn on an arc. GoBack
    // restores initialSweep on reaching the root.
    sweepAngle = -kTwoPi;
    Update();
}

void MVRadialMenuView::ExpandHighlight()
{
    if (highlightPath.IsExpansion() && !highlightPath.IsEmpty())
        ExpandItem(highlightPath.GetFirst());
}

void MVRadialMenuView::ExecuteCommandFromId(int commandId)
{
    // Made first, so that an id without a command returns with the current preview still in place.
    MVCommand* command = NewCommandFromId(commandId);
    if (!command)
        return;
    // The hover preview is settled first, so that taking it back later
    // never takes the chosen change with it.
    DiscardPreview();
    editorView.DoCommand(command);
}

// n counts from 1, as the digit keys do, so 3 chooses visible item 2. A submenu is opened, and a
// leaf with a positive id is executed and the menu returns to its root.
void MVRadialMenuView::ChooseMenuOption(int n)
{
    MVRadialMenu* menu = GetMenuAtExpandedPath();
    if (!menu || menu->GetItemCount() < n)
        return;
    MVRadialItem* item = menu->GetItem(n - 1);
    if (!item)
        return;
    if (item->GetItemCount() > 0) {
        ExpandItem(n - 1);
        return;
    }
    if (auto* leaf = dynamic_cast<MVRadialLeaf*>(item); leaf && leaf->commandId > 0) {
        // Copied because executing the command may delete the menu and this leaf with it.
        const int id = leaf->commandId;
        ExecuteCommandFromId(id);
        // The command's own notification may have closed the menu.
        if (editorView.pRadialMenu != this)
            return;
        Init();
        sweepAngle = initialSweep;
        expandedPath = MVRadialMenuPath::Empty();
        highlightPath = MVRadialMenuPath::Invalid();
    }
    Update();
}

bool MVRadialMenuView::GoBack()
{
    if (highlightPath.enlarged) {
        Update();
        highlightPath.enlarged = false;
    }
    // Exit turns [2, 5] into [2] and [2] into a valid empty path, which is the root. Leaving the
    // root itself gives an invalid path, and that is what closes the menu below.
    expandedPath = expandedPath.Exit();
    highlightPath = MVRadialMenuPath::Invalid();
    if (expandedPath.IsEmpty())
        sweepAngle = initialSweep;
    if (expandedPath.valid) {
        Update();
        return true;
    }
    // Escape at the root closes the menu; this object is gone afterwards.
    editorView.CloseRadialMenu();
    return false;
}

// Returns true for the keys it uses up, even when the chosen number has no item.
bool MVRadialMenuView::HandleNavigationKey(LKey key)
{
    const unsigned value = key.GetValue();
    if (value >= 0x80031 && value <= 0x80039) {
        // Maps the range to 1 through 9: 0x80033 gives 3.
        ChooseMenuOption(static_cast<int>(value - 0x80030));
        return true;
    }
    if (value == 0x35000000) {
        // The call may have deleted this object, so nothing but a constant is returned after it.
        GoBack();
        return true;
    }
    return false;
}

void MVRadialMenuView::Refresh()
{
    if (editorView.pScore)
        editorView.pScore->CommitChange();
    editorView.UpdateScene();
}

// Tells whether a preview was held, suspended or not. It does not refresh, which is left to the
// caller.
bool MVRadialMenuView::DiscardPreview()
{
    if (!pPreviewCommand)
        return false;
    // A suspended command is already undone, and a second Undo would be one too many.
    if (!bSuspended)
        pPreviewCommand->Undo();
    delete pPreviewCommand;
    pPreviewCommand = nullptr;
    bSuspended = false;
    return true;
}

// Takes the command over and executes it, so it must arrive unexecuted. Null just removes the
// current preview.
void MVRadialMenuView::SetPreviewCommand(MVCommand* command)
{
    DiscardPreview();
    bSuspended = false;
    pPreviewCommand = command;
    if (pPreviewCommand)
        pPreviewCommand->Execute();
    Refresh();
}

// Hands the command to the caller without undoing it. The destructor then finds nothing to take
// back.
MVCommand* MVRadialMenuView::TakePreviewCommand()
{
    MVCommand* command = pPreviewCommand;
    pPreviewCommand = nullptr;
    bSuspended = false;
    return command;
}

// Undoes the preview for a while but keeps its command for ResumeChanges. bSuspended makes Undo
// and Execute alternate, and a call that changes nothing returns false.
bool MVRadialMenuView::SuspendChanges()
{
    if (!pPreviewCommand || bSuspended)
        return false;
    pPreviewCommand->Undo();
    bSuspended = true;
    Refresh();
    return true;
}

bool MVRadialMenuView::ResumeChanges()
{
    if (!pPreviewCommand || !bSuspended)
        return false;
    pPreviewCommand->Execute();
    bSuspended = false;
    Refresh();
    return true;
}

// --- The editor view's side -------------------------------------------------

bool MVEditorView::CanOpenRadialMenu() const
{
    char value[260] = {};
    LUserSettingGetString("Settings", "ShowRadialMenu", "", value);
    // Only a value starting with 0 switches the menu off. Holding Option or Control also keeps it
    // from opening.
    if (value[0] == '0')
        return false;
    return !LKeyHandler::IsKeyPressed(LKey(kLKeyOption)) && !LKeyHandler::IsKeyPressed(LKey(kLKeyControl));
}

float MVEditorView::GetRadialMenuRadius() const
{
    // If one character unit maps to 8 pixels, the radius is 180.
    return 22.5f * static_cast<float>(MapCharacterUnitsToPixelsX(1.0f));
}

void MVEditorView::ShowRadialMenu(MVRadialMenuView* menu)
{
    // Deletes the menu shown so far, so the argument must not be that same menu. Null simply
    // closes it.
    CloseRadialMenu();
    pRadialMenu = menu;
    bMouseOverRadialMenu = false;
    if (menu)
        menu->Update();
}

void MVEditorView::CloseRadialMenu()
{
    if (!pRadialMenu)
        return;
    MVRadialMenuView* menu = pRadialMenu;
    // Cleared before the deletion, because the destructor can undo a preview and refresh the
    // score. Code reached from there finds no open menu, and a nested call returns at once.
    pRadialMenu = nullptr;
    // The area is computed from the menu's own members, so the repaint has to be requested before
    // the delete.
    menu->Update();
    delete menu;
}

bool MVEditorView::RadialMenuKeyDown(LKey key)
{
    if (!pRadialMenu)
        return false;
    const unsigned value = key.GetValue();
    // These two modifier combinations close the menu, yet false is returned, so the key counts as
    // unhandled.
    if (value == (kLKeyCommand | kLKeyControl) || value == (kLKeyShift | kLKeyOption)) {
        CloseRadialMenu();
        return false;
    }
    return pRadialMenu->EvKeyDown(key);
}
