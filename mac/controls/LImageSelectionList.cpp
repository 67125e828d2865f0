/*
 * Shows captioned images in a grid and lets the user select them by mouse, rubber band, arrow keys
 * or typed text, telling the window through a command. Items live in groups but are addressed by
 * one index that runs on through the groups in order. Layout stores the rectangles of the items in
 * content coordinates, while measuring as well as while painting; hit tests, scrolling and the
 * band read them, so they are only as fresh as the last layout. A selection change marks the
 * items, repaints and delivers the command, whose handler may end the list. The list also deletes
 * itself when its window is destroyed.
 */
#include "mac/controls/LImageSelectionList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "library/core/LFile.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/windows/LMouse.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/windows/PApplication.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/core/PNotificationCenter.h"

// The control's view carries a pointer to its list under this key; registering, finding and
// destroying must use the same one.
const char kAssociatedLImageSelectionListKey[] = "kAssociatedLImageSelectionListKey";

namespace {

// Captions keep at most 259 bytes, cut before a character that would not
// fit whole.
void LImageSelectionListCopyCaption(char* out, const char* text)
{
    LMacCopyLimited(out, 260, text);
}

// Bytes outside A to Z pass unchanged, so the bytes of multi-byte characters are compared as they
// are.
char LImageSelectionListLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the caption begins with the text (or equals it), ignoring the
// case of ASCII letters.
bool LImageSelectionListMatches(const char* caption, const char* text, bool exact)
{
    // A caption shorter than the text ends the loop at its terminator, which differs from the
    // text's next character, so nothing is read beyond it. For the caption "Redwood", the text
    // "red" matches as a beginning but not exactly.
    uint64_t i = 0;
    for (; text[i]; ++i)
        if (LImageSelectionListLower(caption[i]) != LImageSelectionListLower(text[i]))
            return false;
    return !exact || caption[i] == 0;
}

// Rectangles that merely share an edge do not overlap. A band that has no width yet still hits a
// cell when it lies strictly inside it.
bool LImageSelectionListOverlaps(const LRectangle& a, const LRectangle& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool LImageSelectionListShiftOrCommand()
{
    return (PKeyboardGetCurrentModifierFlags() & (PEventModifierFlagShift | PEventModifierFlagCommand)) != 0;
}

LGuiColorRef LImageSelectionListRGB(int r, int g, int b)
{
    // Each 8-bit part moves to the high byte of a 16-bit one: 255 becomes 65280.
    return LGuiColorRef(uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8));
}

} // namespace

// A negative command means that a double click sends nothing.
void LImageSelectionListClickHandler::DoubleClicked()
{
    if (m_window && m_doubleClickCommand >= 0 && m_window->IsWindowValid())
        m_window->PostCommand(m_doubleClickCommand);
}

// Making, finding and ending.

LImageSelectionList::LImageSelectionList(LWindow& window, LImageSelectionListFlags flags)
    : m_owner(&window), m_flags(flags)
{
    // The group -1 exists from the start and comes first, so its items have the lowest indices.
    AddGroup(-1, "");
    // Watched from the start, so that a list the dialog never initialises
    // still goes with its window.
    ObserveDestroy();
}

// Destroy goes first, so that the observer, timers and handlers that point to this list are gone
// before its items and images are.
LImageSelectionList::~LImageSelectionList()
{
    Destroy();
    for (LImageSelectionListGroup* group : m_groups) {
        for (LImageSelectionListItem* item : group->items)
            delete item;
        delete group;
    }
    ClearImages();
}

LImageSelectionList* LImageSelectionList::Find(const LWindow& window, int id)
{
    PView* view = window.GetControlHandle(id);
    return view ? reinterpret_cast<LImageSelectionList*>(
                      LAssociatedData::GetDataForObjectWithKey(view, kAssociatedLImageSelectionListKey))
                : nullptr;
}

// The list learns its id even if the control does not exist yet. Registering null stores zero,
// after which Find returns null for that control.
void LImageSelectionList::RegisterImageSelectionList(const LWindow& window, int id, LImageSelectionList* list)
{
    if (list)
        list->m_id = id;
    if (PView* view = window.GetControlHandle(id))
        LAssociatedData::SetDataForObjectWithKey(reinterpret_cast<intptr_t>(list), view,
                                                 kAssociatedLImageSelectionListKey);
}

void LImageSelectionList::ObserveDestroy()
{
    PView* root = m_owner ? m_owner->GetRootView() : nullptr;
    // Both the constructor and Init come here. A second call changes nothing, and a window that
    // had no root view at construction is picked up by Init.
    if (m_destroyObserver || !root)
        return;
    m_observedRoot = root;
    m_destroyObserver = PNotificationCenter::GetDefault().AddObserver(kLMacWindowDestroyNotification, root,
                                                                      &LImageSelectionList::WindowDestroyed, this);
}

void LImageSelectionList::StopObservingDestroy()
{
    if (m_destroyObserver)
        PNotificationCenter::GetDefault().RemoveObserver(m_destroyObserver);
    m_destroyObserver = 0;
    m_observedRoot = nullptr;
}

// The list is deleted here, so it must have been made with new. An owner that deletes it earlier
// is no problem: the destructor ends the observation first.
void LImageSelectionList::WindowDestroyed(void* context, const char*, PObject* object)
{
    auto* list = static_cast<LImageSelectionList*>(context);
    if (object != list->m_observedRoot)
        return;
    list->Destroy();
    delete list;
}

void LImageSelectionList::Init(LWindow& window, int id)
{
    m_owner = &window;
    m_id = id;
    // The base must come first: the document view that takes the key handler and the paint view
    // that InitSizes measures with are asked for only after it.
    LPaintControlScrollableTemplate<LPaintControl>::Init(window, id);
    if (auto* view = GetDocumentView())
        view->SetKeyHandler(this);
    InitSizes();
    ObserveDestroy();
}

// Runs from the destructor and also right before it in WindowDestroyed, so what is taken down here
// is cleared as well.
void LImageSelectionList::Destroy()
{
    StopObservingDestroy();
    TimerDestroy();
    // The key handler, and below it the associated value, are removed only while they still belong
    // to this list. Another list that has since taken over the control keeps its own.
    if (LCocoaViewBase* view = GetDocumentView())
        if (view->GetKeyHandler() == this)
            view->SetKeyHandler(nullptr);
    if (m_owner)
        if (PView* control = m_owner->GetControlHandle(m_id))
            if (LAssociatedData::GetDataForObjectWithKey(control, kAssociatedLImageSelectionListKey) ==
                reinterpret_cast<intptr_t>(this))
                control->RemoveAssociatedValue(kAssociatedLImageSelectionListKey);
    if (m_clickHandler) {
        m_clickHandler->Invalidate();
        delete m_clickHandler;
        m_clickHandler = nullptr;
    }
}

// Sizes.

double LImageSelectionList::Scale() const
{
    return LPaintControlSaneScale(m_owner ? m_owner->GetBackingScaleFactor() : 1.0);
}

int LImageSelectionList::ScaledInt(double points) const
{
    // The fraction is dropped: 5 points at a scale of 1.25 are 6.25 and give 6 pixels.
    return int(points * Scale());
}

void LImageSelectionList::InitSizes()
{
    PView* view = GetPaintView();
    m_captionFont.CreateFromDialog(view, 0.9f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                   kFontStyleFromSource, kFontStyleFromSource);
    m_headerFont.CreateFromDialog(view, 1.1f, nullptr, kFontStyleOn, kFontStyleFromSource, kFontStyleFromSource,
                                  kFontStyleFromSource);
    LPaintContext context;
    context.view = view;
    context.font.SetFont(m_captionFont);
    float width = 0, height = 0;
    const float box = float(MapCharacterUnitsToPixelsX(1000));
    // The sample holds a line break, so the result is the height of two caption lines. Layout cuts
    // taller captions down to it.
    LPaintSurface::MeasureText(context, width, height, "Y\ny", LBoundingBox2T<float>{0, 0, box, FLT_MAX},
                               LDrawTextFormat(kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap,
                                               kTextTrimmingNone, false));
    m_captionHeight = int(std::ceil(height));
    if (m_captionHeight == 0 && m_owner)
        m_captionHeight = int(m_owner->GetCharHeightPixels() * 1.5f + 0.5f);
}

int LImageSelectionList::SaneSize(int pixels)
{
    // Sizes from callers stay where their sums cannot overflow.
    return std::clamp(pixels, 0, kLargestSize);
}

void LImageSelectionList::SetImageHeight(int height)
{
    height = SaneSize(height);
    m_imageHeight = height;
    // The cell only grows: a smaller image later leaves it as it is. At a scale of 2, an image of
    // 100 and captions of 30 need 100 + 30 + 32 = 162 pixels. The caption height comes from
    // InitSizes, so it counts only once that has run.
    m_cellHeight = std::max(m_cellHeight, int(height + m_captionHeight + 16 * Scale()));
}

void LImageSelectionList::SetIconWidth(int width)
{
    width = SaneSize(width);
    m_iconWidth = width;
    // Like the height, the cell width only grows: 96 pixels at a scale of 2 need 96 + 20 = 116.
    m_cellWidth = std::max(m_cellWidth, int(width + 10 * Scale()));
}

void LImageSelectionList::EvDisplayScaleFactorChanged(double scale)
{
    if (!GetView())
        return;
    InitSizes();
    // These four sizes are kept in pixels and follow the scale by ratio, rounded to the nearest:
    // with 1.5, a width of 33 becomes 49.5 and then 50. The caption height is not multiplied,
    // since InitSizes has just measured it again.
    const double ratio = scale / GetBackingScaleFactor();
    auto rescale = [ratio](int& value) { value = int(std::lround(value * ratio)); };
    rescale(m_iconWidth);
    rescale(m_imageHeight);
    rescale(m_cellWidth);
    rescale(m_cellHeight);
}

// Groups, images and items.

void LImageSelectionList::AddGroup(int id, const char* caption)
{
    // Ids should be unique, and -1 is already taken: AddItem uses the first group with an id,
    // while GetNumberOfColumnsAndRows counts the last one.
    auto* group = new LImageSelectionListGroup;
    group->id = id;
    LImageSelectionListCopyCaption(group->caption, caption);
    group->items.SetArrayCapacity(16);
    if (!m_groups.Add(group))
        delete group;
}

void LImageSelectionList::SetImageAt(int index, PImage* image)
{
    // The new image is retained before the old one is released, so putting the same image in again
    // cannot free it in between. The index must be in range; ReplaceImage checks it.
    PImage* kept = image ? PImageRetain(image) : nullptr;
    if (m_images[index].image)
        PImageRelease(m_images[index].image);
    m_images[index].image = kept;
}

void LImageSelectionList::ClearImages()
{
    for (LImageSelectionListImage& entry : m_images)
        if (entry.image)
            PImageRelease(entry.image);
    m_images.SetCount(0);
}

void LImageSelectionList::SetImages(const unsigned int* numbers, unsigned long count)
{
    ClearImages();
    for (unsigned long i = 0; numbers && i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%u", numbers[i]);
        char path[260];
        PImage* image = nullptr;
        LGuiIcon icon;
        LGuiJPG jpg;
        // An icon file decides the kind: when it exists but does not load, no JPG is tried in its
        // place.
        if (LGuiMakeResourcePath(path, "icns", name) && LFile::TestFileExists(path)) {
            if (icon.LoadFromResource(int(numbers[i])))
                image = icon.GetImage();
        } else if (jpg.LoadFromResource(name)) {
            image = jpg.GetImage();
        }
        // What does not load is skipped: later images move up.
        if (!image)
            continue;
        LImageSelectionListImage entry;
        // The icon and the JPG end with this turn of the loop, so the list takes a reference of
        // its own.
        entry.image = PImageRetain(image);
        if (!m_images.Add(entry))
            PImageRelease(entry.image);
    }
    // The items stay and keep their image indices, which now refer to the new images.
    SetCurrentSelectionNone();
}

// An empty image still takes a place, unlike in SetImages, so the index returned stays usable with
// ReplaceImage. The result is -1 when the entry could not be added.
int LImageSelectionList::AddImage(const LGuiJPG& image)
{
    LImageSelectionListImage entry;
    entry.image = image.GetImage() ? PImageRetain(image.GetImage()) : nullptr;
    if (!m_images.Add(entry)) {
        if (entry.image)
            PImageRelease(entry.image);
        return -1;
    }
    return int(m_images.GetCount() - 1);
}

// The argument is an item, not an image index. Items that share the image entry change along with
// it.
void LImageSelectionList::ReplaceImage(int item, const LGuiJPG& image)
{
    const int index = GetImageIndex(item);
    if (index < 0 || uint64_t(index) >= m_images.GetCount())
        return;
    SetImageAt(index, image.GetImage());
    if (IsItemVisible(item))
        Update();
}

PImage* LImageSelectionList::GetImage(int index) const
{
    return index >= 0 && uint64_t(index) < m_images.GetCount() ? m_images[index].image : nullptr;
}

LImageSelectionListItem* LImageSelectionList::ItemAt(int item) const
{
    if (item < 0)
        return nullptr;
    // Walks the groups, counting the items passed. With groups of 3 and 4 items, item 5 is entry 5
    // - 3 = 2 of the second group.
    int first = 0;
    for (LImageSelectionListGroup* group : m_groups) {
        const int n = int(group->items.GetCount());
        if (item < first + n)
            return group->items[item - first];
        first += n;
    }
    return nullptr;
}

const LImageSelectionListItem* LImageSelectionList::GetItem(int item) const
{
    return ItemAt(item);
}

int LImageSelectionList::GetImageIndex(int item) const
{
    const LImageSelectionListItem* entry = ItemAt(item);
    return entry ? entry->imageIndex : -1;
}

// Returns the running index of the new item, or -1 for an unknown group or a failed addition.
// After a group of 2 items, the fourth item of the next group gets 2 + 4 - 1 = 5. Adding to an
// earlier group moves the indices of the later groups up by one, so a caller should not hold on to
// them.
int LImageSelectionList::AddItem(int imageIndex, const char* caption, unsigned long data, int group)
{
    int first = 0;
    for (LImageSelectionListGroup* g : m_groups) {
        if (g->id != group) {
            first += int(g->items.GetCount());
            continue;
        }
        auto* item = new LImageSelectionListItem;
        item->imageIndex = imageIndex;
        LImageSelectionListCopyCaption(item->caption, caption);
        item->data = data;
        if (!g->items.Add(item)) {
            delete item;
            return -1;
        }
        ++m_itemCount;
        return first + int(g->items.GetCount()) - 1;
    }
    return -1;
}

// Groups and images stay. The selection ends without a selection-change command; the window is
// only asked to enable its controls again.
void LImageSelectionList::RemoveAllItems()
{
    for (LImageSelectionListGroup* group : m_groups) {
        for (LImageSelectionListItem* item : group->items)
            delete item;
        group->items.SetCount(0);
    }
    m_itemCount = 0;
    m_currentSelection = -1;
    m_pressedItem = -1;
    Update();
    if (m_owner)
        m_owner->EnableControls();
}

unsigned long LImageSelectionList::GetItemData(int item) const
{
    const LImageSelectionListItem* entry = ItemAt(item);
    return entry ? static_cast<unsigned long>(entry->data) : 0;
}

int LImageSelectionList::GetSelectionCount() const
{
    int count = 0;
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* item : group->items)
            count += item->selected ? 1 : 0;
    return count;
}

bool LImageSelectionList::IsItemSelected(int item) const
{
    const LImageSelectionListItem* entry = ItemAt(item);
    return entry && entry->selected;
}

// Selection.

void LImageSelectionList::SendSelectionChange()
{
    // The handler may take the list down: only the window is used after.
    LWindow* owner = m_owner;
    if (!owner)
        return;
    // A command of -1 means none is sent.
    if (m_selectionChangeCommand != -1)
        LMacWindow::DeliverCommand(owner, m_selectionChangeCommand, 0);
    // The command may have closed the window as well, hence the check before it is used again.
    if (owner->IsWindowValid())
        owner->EnableControls();
}

void LImageSelectionList::SetCurrentSelection(int item)
{
    if (m_itemCount == 0)
        return;
    if (item == -1) {
        SetCurrentSelectionNone();
        return;
    }
    // Choosing the current item again does nothing at all: other selected items stay selected and
    // no command is sent.
    if (item < 0 || item >= m_itemCount || item == m_currentSelection)
        return;
    m_currentSelection = item;
    int index = 0;
    // One pass selects the item and clears the rest, so a multiple selection shrinks to one.
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* entry : group->items)
            entry->selected = index++ == item;
    Update();
    // Sending comes last because the handler may delete the list.
    SendSelectionChange();
}

void LImageSelectionList::SetCurrentSelectionNone()
{
    // Leaving early on -1 sends no command for a selection that was empty already.
    if (m_itemCount == 0 || m_currentSelection == -1)
        return;
    m_currentSelection = -1;
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* entry : group->items)
            entry->selected = false;
    Update();
    SendSelectionChange();
}

// The first match in running order wins, and its index is returned even if it was current before.
// Without a match the result is -1 and the selection stays.
int LImageSelectionList::SetCurrentSelection(const char* text, bool exact)
{
    if (!text)
        return -1;
    int index = 0;
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* entry : group->items) {
            if (LImageSelectionListMatches(entry->caption, text, exact)) {
                SetCurrentSelection(index);
                return index;
            }
            ++index;
        }
    return -1;
}

void LImageSelectionList::SetItemSelection(int item, bool toggle, bool select)
{
    LImageSelectionListItem* entry = ItemAt(item);
    if (!entry)
        return;
    // When toggling, the select argument is ignored.
    const bool selected = toggle ? !entry->selected : select;
    if (selected == entry->selected)
        return;
    entry->selected = selected;
    if (selected) {
        // With several items selected, the current one is the lowest index among them.
        if (m_currentSelection == -1 || item < m_currentSelection)
            m_currentSelection = item;
        EnsureVisible(item);
    } else if (item == m_currentSelection) {
        m_currentSelection = -1;
        // Only later items need a look, since the current one was the lowest. With 2, 5 and 7
        // selected, deselecting 2 makes 5 current.
        for (int next = item + 1; next < m_itemCount; ++next)
            if (IsItemSelected(next)) {
                m_currentSelection = next;
                break;
            }
    }
    if (m_owner && m_selectionChangeCommand != -1)
        LMacWindow::DeliverCommand(m_owner, m_selectionChangeCommand, 0);
    Update();
    if (m_owner && m_owner->IsWindowValid())
        m_owner->EnableControls();
}

// The grid.

int LImageSelectionList::GridWidth() const
{
    // The width left for cells; a vertical scroller counts only while it shows.
    return GetWidth() - (IsVScrollVisible() ? LScrollerThicknessPixels(LScrollView::GetScale()) : 0);
}

// At least one column, even when a cell is wider than the grid. A width of 500 with cells of 120
// gives 4.
int LImageSelectionList::ColumnsFor(int width) const
{
    if (m_cellWidth <= 0 || m_cellWidth > width)
        return 1;
    return std::max(1, width / m_cellWidth);
}

void LImageSelectionList::GetNumberOfColumnsAndRows(int& columns, int& rows, int group) const
{
    columns = 1;
    rows = 0;
    int n = 0;
    for (LImageSelectionListGroup* g : m_groups)
        if (g->id == group)
            n = int(g->items.GetCount());
    const int width = GridWidth();
    if (m_cellWidth <= 0 || m_cellWidth > width) {
        rows = n;
        return;
    }
    columns = width / m_cellWidth;
    // A group that does not fill one row has as many columns as items, and an empty one has 1
    // column and 0 rows, so that callers can divide by the columns.
    if (n < columns) {
        columns = std::max(n, 1);
        rows = n > 0 ? 1 : 0;
        return;
    }
    // Rounds up: 10 items in 4 columns need (10 + 3) / 4 = 3 rows.
    rows = (n + columns - 1) / columns;
    // The arrow keys move on at most 124 rows.
    if (rows > 124) {
        rows = 124;
        // The columns are widened to fit the limit: 500 items in 2 columns would be 250 rows, so
        // they become (500 + 123) / 124 = 5 columns.
        columns = (n + 123) / 124;
    }
}

// Both are -1 without a current selection. Rows count on from group to group; in a first group of
// 4 columns, item 6 is at column 2, row 1. The overload of SetCurrentSelection that takes a column
// and row goes the other way.
void LImageSelectionList::GetCurrentSelectionCoordinates(int& column, int& row) const
{
    column = row = -1;
    if (m_currentSelection < 0)
        return;
    int first = 0, rowBase = 0;
    for (LImageSelectionListGroup* group : m_groups) {
        const int n = int(group->items.GetCount());
        int columns = 1, rows = 0;
        GetNumberOfColumnsAndRows(columns, rows, group->id);
        if (m_currentSelection < first + n) {
            const int index = m_currentSelection - first;
            column = index % columns;
            row = index / columns + rowBase;
            return;
        }
        first += n;
        rowBase += rows;
    }
}

int LImageSelectionList::SetCurrentSelection(int column, int row)
{
    if (row < 0)
        row = 0;
    int first = 0, rowBase = 0;
    for (LImageSelectionListGroup* group : m_groups) {
        const int n = int(group->items.GetCount());
        int columns = 1, rows = 0;
        GetNumberOfColumnsAndRows(columns, rows, group->id);
        if (n > 0 && row < rowBase + rows) {
            // A column outside the row stops at its edge, and a place beyond a short last row
            // means the last item. With 10 items in 4 columns, row 2 and column 3 give 11, which
            // becomes 9.
            const int col = std::clamp(column, 0, columns - 1);
            const int index = std::min(first + (row - rowBase) * columns + col, first + n - 1);
            if (index != m_currentSelection)
                SetCurrentSelection(index);
            return index;
        }
        first += n;
        rowBase += rows;
    }
    // A row below the last group leaves the selection alone.
    return -1;
}

// The point is in content coordinates, so callers add the scroll offset to y. Right and bottom
// edges are excluded, which keeps a point on a shared edge from belonging to two cells.
int LImageSelectionList::GetItemAtPoint(int x, int y) const
{
    int index = 0;
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* entry : group->items) {
            const LRectangle& r = entry->cellRect;
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return index;
            ++index;
        }
    return -1;
}

bool LImageSelectionList::IsItemVisible(int item) const
{
    const LImageSelectionListItem* entry = ItemAt(item);
    if (!entry)
        return false;
    const LRectangle& r = entry->cellRect;
    const int top = GetScrollOffsetY();
    // An item counts as visible as soon as some part of its cell shows.
    return r.right > 0 && r.left < GridWidth() && r.bottom > top && r.top < top + GetPageHeightPixels();
}

int LImageSelectionList::MaxScroll() const
{
    // Content shorter than the page gives 0, not a negative offset that would upset the clamp in
    // ScrollTo.
    return std::max(GetContentHeight() - GetPageHeightPixels(), 0);
}

void LImageSelectionList::ScrollTo(int offset)
{
    // Callers may pass offsets beyond either end, as the page keys do; the clamp here settles
    // them.
    ScrollVerticallyToPixels(std::clamp(offset, 0, MaxScroll()));
}

void LImageSelectionList::EnsureVisible(int item)
{
    // An index of -1 finds no item, so the result of a failed search can be passed straight in.
    const LImageSelectionListItem* entry = ItemAt(item);
    if (!entry || !IsVScrollVisible())
        return;
    const int top = GetScrollOffsetY(), page = GetPageHeightPixels();
    // Scrolls just far enough. At offset 100 with a page of 300, a cell whose bottom is at 460
    // moves the offset to 160.
    if (entry->cellRect.bottom > top + page)
        ScrollTo(entry->cellRect.bottom - page);
    else if (entry->cellRect.top < top)
        ScrollTo(entry->cellRect.top);
}

void LImageSelectionList::Update()
{
    // The scroll view is first put back on the rectangle the window holds for the control, so that
    // the base updates it at its current place and size.
    if (m_owner && GetView()) {
        int x = 0, y = 0, w = 0, h = 0;
        m_owner->GetControlPixels(m_id, x, y, w, h);
        MoveScrollViewPixels(x, y, w, h);
    }
    LPaintControlScrollableTemplate<LPaintControl>::Update();
}

void LImageSelectionList::CreateClickEventMonitor()
{
    // Made at most once. Until then EvDoubleClick has no handler and does nothing.
    if (!m_clickHandler && m_owner)
        m_clickHandler = new LImageSelectionListClickHandler(*m_owner);
}

// Layout and painting.

int LImageSelectionList::Layout(LPaintContext& context, int columns, bool draw)
{
    // Goes through the items in index order, stores their rectangles and returns the height of the
    // content. Items flow on across groups: a new group does not start a new row. With draw set,
    // the visible items are painted on the way.
    const double s = Scale();
    const int i2 = int(2 * s), i4 = int(4 * s);
    // What a cell has left over goes above the image. A cell of 162 with an image of 100, a gap of
    // 12 and captions of 30 leaves 20.
    const int slack = int(m_cellHeight - (m_imageHeight + 6 * s + m_captionHeight));
    // At a scale of 2 the margins are 4 and 8 pixels, so a cell of 116 leaves 116 - 24 = 92 for
    // the caption.
    const int captionBoxWidth = m_cellWidth - 2 * (i2 + i4);
    const LDrawTextFormat wrapping(kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, false);
    const int scrollX = GetScrollOffsetX(), scrollY = GetScrollOffsetY();
    const int pageWidth = GetPageWidthPixels(), pageHeight = GetPageHeightPixels();

    LFontRestoreScope restore(context);
    context.font.SetFont(m_captionFont);
    int rowTop = 0, rowHeight = 0, column = 0;
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* item : group->items) {
            if (column == 0)
                rowHeight = m_cellHeight;
            const int x = column * m_cellWidth;
            const int y = rowTop + slack;
            float measuredWidth = 0, measuredHeight = 0;
            LPaintSurface::MeasureText(context, measuredWidth, measuredHeight, item->caption,
                                       LBoundingBox2T<float>{0, 0, float(captionBoxWidth), FLT_MAX}, wrapping);
            const int w = int(std::ceil(measuredWidth));
            const int fullHeight = int(std::ceil(measuredHeight));
            const int h = std::min(fullHeight, m_captionHeight);
            // Only the height is compared, so a caption that exactly fills the permitted lines
            // counts as possibly cut too.
            item->captionMayBeCut = m_captionHeight > 0 && fullHeight >= m_captionHeight;
            item->blockHeight = int(m_imageHeight + h + 6 * s);
            // A row is at least one cell high and grows with its tallest item.
            rowHeight = std::max(rowHeight, item->blockHeight);
            // The cell begins a little above the image, so that the highlight frame around the
            // image can be clicked as well.
            item->cellRect = LRectangle{x, y - i4, x + m_cellWidth, y + item->blockHeight};
            const int imageLeft = x + (m_cellWidth - m_iconWidth) / 2;
            item->imageRect = LRectangle{imageLeft, y, imageLeft + m_iconWidth, y + m_imageHeight};
            const int captionTop = int(y + m_imageHeight + 6 * s);
            item->captionRect = LRectangle{x, captionTop, x + w, captionTop + h};
            const bool visible = x < scrollX + pageWidth && x + m_cellWidth > scrollX && y < scrollY + pageHeight &&
                                 y + m_cellHeight > scrollY;
            if (draw && visible)
                DrawItem(context, *item, captionBoxWidth, w, h);
            if (++column >= columns) {
                column = 0;
                rowTop += rowHeight;
            }
        }
    // A full row was added when it wrapped; this adds the last one when it is only partly filled.
    if (column != 0)
        rowTop += rowHeight;
    return rowTop;
}

void LImageSelectionList::DrawItem(LPaintContext& context, const LImageSelectionListItem& item, int captionBoxWidth,
                                   int captionWidth, int captionHeight)
{
    const double s = Scale();
    const int i2 = int(2 * s), i4 = int(4 * s);
    const int scrollY = GetScrollOffsetY();
    // An unselected item lights up while the band touches it, although its selection changes only
    // in FinishBand.
    const bool highlighted = item.selected || (m_bandActive && item.selected != item.inBand);
    const LGuiColorRef highlight =
        IsEnabled() ? LImageSelectionListRGB(56, 117, 215) : LImageSelectionListRGB(200, 200, 200);
    // The stored rectangles do not know about scrolling; the offset is taken off only for drawing.
    const int imageTop = item.imageRect.top - scrollY;
    if (highlighted)
        LPaintSurface::FillRoundedBox(context, highlight, float(item.imageRect.left - i4), float(imageTop - i4),
                                      float(m_iconWidth + 2 * i4), float(m_imageHeight + 2 * i4), float(i4), true,
                                      true, true, true);
    // An index without an image leaves the place blank, and the caption is still drawn.
    if (PImage* image = GetImage(item.imageIndex))
        LPaintSurface::DrawImage(context, image, float(item.imageRect.left), float(imageTop), float(m_iconWidth),
                                 float(m_imageHeight), 1.0f);
    // Centres the caption together with its highlight. In a cell of 116 with margins of 8 and 4, a
    // caption of 40 starts its highlight at 8 + 26 = 34; that is 48 wide and so has its middle at
    // 58.
    const int left = item.cellRect.left + i4 + (captionBoxWidth - captionWidth) / 2;
    const int top = item.captionRect.top - scrollY;
    if (highlighted)
        LPaintSurface::FillRoundedBox(context, highlight, float(left), float(top), float(captionWidth + 2 * i2),
                                      float(captionHeight), float(i2), true, true, true, true);
    const LGuiColorRef colour = highlighted ? LImageSelectionListRGB(255, 255, 255) : m_captionColour;
    context.textColour = LGuiColorAlpha{colour.red, colour.green, colour.blue, 255};
    LPaintSurface::_DrawText(context, item.caption, float(left + i2), float(top), float(captionWidth),
                             float(captionHeight), kAlignmentXCenter, kAlignmentYTop, kTextWrappingWrap,
                             kTextTrimmingEllipsis, true);
}

void LImageSelectionList::DrawBand(LPaintContext& context)
{
    PGC* gc = context.graphicsContext;
    const int scrollY = GetScrollOffsetY();
    const int pageHeight = GetPageHeightPixels();
    const int left = std::min(m_band.left, m_band.right), right = std::max(m_band.left, m_band.right);
    // The band may be many pages tall, so it is cut to one pixel beyond the page. An edge that
    // lies outside the page thus stays out of sight.
    const int top = std::max(std::min(m_band.top, m_band.bottom) - scrollY, -1);
    const int bottom = std::min(std::max(m_band.top, m_band.bottom) - scrollY, pageHeight + 1);
    if (right <= left || bottom <= top)
        return;
    PGCSaveGState(gc);
    PGCSetFillColor(gc, 128 / 255.0, 128 / 255.0, 128 / 255.0, 80 / 255.0);
    // The filling keeps one pixel inside the outline, so the two translucent colours do not add up
    // at the border. The half-pixel shift below puts the outline on whole pixels.
    if (right - left > 2 && bottom - top > 2)
        PGCFillRect(gc, PRectMake(left + 1, top + 1, right - left - 2, bottom - top - 2));
    PGCSetStrokeColor(gc, 128 / 255.0, 128 / 255.0, 128 / 255.0, 120 / 255.0);
    PGCSetLineWidth(gc, 1);
    PGCStrokeRect(gc, PRectMake(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    PGCRestoreGState(gc);
}

void LImageSelectionList::PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly)
{
    if (measureOnly) {
        const int full = GetWidth();
        const int beside = full - LScrollerThicknessPixels(LScrollView::GetScale());
        const int fullColumns = ColumnsFor(full), besideColumns = ColumnsFor(beside);
        const int page = GetPageHeightPixels();
        int besideHeight = Layout(context, besideColumns, false);
        int fullHeight = besideHeight;
        bool useBeside = false;
        // When the scroller costs no column, both widths give the same layout and one pass is
        // enough.
        if (fullColumns != besideColumns) {
            fullHeight = Layout(context, fullColumns, false);
            // A list taller than the page either way gets the scroller:
            // its content is laid out beside it.
            useBeside = fullColumns > besideColumns && fullHeight > page && besideHeight > page;
            // Laid out again because the pass at full width has overwritten the rectangles that
            // hit tests read.
            if (useBeside)
                besideHeight = Layout(context, besideColumns, false);
        }
        width = full;
        // An empty list still measures, so that it repaints as empty.
        height = std::max(useBeside ? besideHeight : fullHeight, 1);
        return;
    }
    if (!context.graphicsContext)
        return;
    LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColor(m_backgroundColour)), float(context.paintX),
                            float(context.paintY), float(context.paintWidth), float(context.paintHeight));
    // Painting lays out afresh for the present grid width, so the stored rectangles match what is
    // drawn.
    Layout(context, ColumnsFor(GridWidth()), true);
    if (m_bandActive)
        DrawBand(context);
}

// Mouse.

void LImageSelectionList::EvLButtonDown(int x, int y)
{
    // Remembers the item that this press selects, so that releasing the button with Shift or
    // Command held does not deselect it at once.
    m_pressedItem = -1;
    SetFocus();
    if (m_owner)
        m_owner->BubbleTipHide();
    const int contentY = y + GetScrollOffsetY();
    const int item = GetItemAtPoint(x, contentY);
    const bool selected = IsItemSelected(item);
    // With Shift or Command, a selected item is left for EvLButtonUp to deselect, and a press on
    // empty space keeps the selection for a band to work on.
    if (IsMultiple() && LImageSelectionListShiftOrCommand()) {
        if (item >= 0 && !selected) {
            m_pressedItem = item;
            SetItemSelection(item, true, true);
        }
    } else if (item >= 0) {
        // A plain press on a selected item changes nothing, so the other selected items stay
        // selected.
        if (!selected) {
            m_pressedItem = item;
            SetCurrentSelection(item);
        }
    } else {
        SetCurrentSelectionNone();
    }
    // Only a press beside the items can start a band. The anchor is kept in content coordinates,
    // so it stays at the same items while the list scrolls.
    if (IsMultiple() && item < 0) {
        m_bandAnchorX = x;
        m_bandAnchorY = contentY;
        // Moves beyond the control reach it only through the capture; the
        // band scrolls while the pointer is above or below the page.
        SetCapture();
    }
}

void LImageSelectionList::UpdateBand(int x, int contentY)
{
    m_bandActive = true;
    // The corners are put in order, so dragging up or to the left works like dragging down or to
    // the right.
    m_band = LRectangle{std::min(m_bandAnchorX, x), std::min(m_bandAnchorY, contentY), std::max(m_bandAnchorX, x),
                        std::max(m_bandAnchorY, contentY)};
    // Worked out anew for each move, so items the band has left are dropped again.
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* item : group->items)
            item->inBand = LImageSelectionListOverlaps(item->cellRect, m_band);
    UpdateNow();
}

void LImageSelectionList::EvMouseMove(int x, int y)
{
    // A negative anchor means that no band was begun.
    if (!IsMouseButtonPressed(1) || m_bandAnchorX < 0) {
        // The band ends without being applied.
        m_bandAnchorX = m_bandAnchorY = -1;
        if (IsCaptured())
            ReleaseCapture();
        if (m_bandActive) {
            m_bandActive = false;
            for (LImageSelectionListGroup* group : m_groups)
                for (LImageSelectionListItem* item : group->items)
                    item->inBand = false;
            Update();
        }
        return;
    }
    UpdateBand(x, y + GetScrollOffsetY());
    // Outside the page, the timer goes on scrolling even when no further moves arrive.
    if (y < 0 || y >= GetPageHeightPixels())
        TimerSet(kTimerAutoScroll, 40);
}

void LImageSelectionList::FinishBand()
{
    TimerReset(kTimerAutoScroll);
    m_bandAnchorX = m_bandAnchorY = -1;
    if (IsCaptured())
        ReleaseCapture();
    if (!m_bandActive)
        return;
    m_bandActive = false;
    bool changed = false;
    int firstSelected = -1, index = 0;
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* item : group->items) {
            // The band flips what it touches: with 1 and 2 selected, a band over 2 and 3 leaves 1
            // and 3.
            if (item->inBand) {
                item->inBand = false;
                item->selected = !item->selected;
                changed = true;
                if (item->selected && firstSelected < 0)
                    firstSelected = index;
            }
            ++index;
        }
    if (firstSelected >= 0 && (m_currentSelection == -1 || firstSelected < m_currentSelection))
        m_currentSelection = firstSelected;
    // The current selection is always a selected item.
    if (m_currentSelection >= 0 && !IsItemSelected(m_currentSelection)) {
        // The search goes on after the old current item first and turns to the earlier ones only
        // if nothing is found there.
        const int from = m_currentSelection;
        m_currentSelection = -1;
        for (int next = from + 1; next < m_itemCount; ++next)
            if (IsItemSelected(next)) {
                m_currentSelection = next;
                break;
            }
        if (m_currentSelection == -1)
            for (int next = 0; next < from; ++next)
                if (IsItemSelected(next)) {
                    m_currentSelection = next;
                    break;
                }
    }
    if (changed && m_owner && m_selectionChangeCommand != -1)
        m_owner->Command(m_selectionChangeCommand, 0);
    Update();
}

void LImageSelectionList::EvTimer(int id)
{
    if (id == kTimerTypeAhead) {
        // The typing paused, so the next character starts a new search text.
        m_typeAhead.Empty();
        return;
    }
    if (id != kTimerAutoScroll)
        return;
    // The button was let go while the pointer was outside, so the band is finished here without
    // waiting for a button event.
    if (!IsMouseButtonPressed(1)) {
        if (m_mouseOutside) {
            FinishBand();
            if (m_owner)
                m_owner->EnableControls();
        }
        return;
    }
    if (!m_owner || !GetView())
        return;
    LPoint pointer;
    // The timer brings no pointer position, so it is read from the screen and turned into content
    // coordinates.
    LMouseGetPosition(pointer);
    int controlX = 0, controlY = 0;
    m_owner->_GetControlAbsoluteScreenPositionPixels(GetView(), controlX, controlY);
    const int x = pointer.x - controlX;
    const int offset = GetScrollOffsetY();
    const int contentY = pointer.y - controlY + offset;
    const int page = GetPageHeightPixels();
    // The further the pointer is from the page, the larger the step. At offset 200, a pointer 30
    // pixels above gives 170 and scrolls to 171; with a page of 300, one at 540 scrolls to 240.
    if (contentY < offset - 1)
        ScrollTo(contentY + 1);
    else if (contentY > offset + page)
        ScrollTo(contentY - page);
    else {
        TimerSet(kTimerAutoScroll, 40);
        return;
    }
    // After scrolling, the band is stretched to the pointer so that newly shown items join it.
    if (m_bandAnchorX >= 0)
        UpdateBand(x, contentY);
    TimerSet(kTimerAutoScroll, 40);
}

void LImageSelectionList::EvLButtonUp(int x, int y)
{
    const int item = GetItemAtPoint(x, y + GetScrollOffsetY());
    // Deselecting waits for the release and skips the item this same press has selected.
    if (!m_bandActive && LImageSelectionListShiftOrCommand() && IsItemSelected(item) && item != m_pressedItem)
        SetItemSelection(item, true, false);
    if (m_bandActive)
        FinishBand();
    m_bandAnchorX = m_bandAnchorY = -1;
    if (IsCaptured())
        ReleaseCapture();
    if (m_owner)
        m_owner->EnableControls();
}

void LImageSelectionList::EvRButtonDown(int x, int y)
{
    // A right click on a selected item keeps the whole selection; elsewhere it selects the item
    // hit or clears the selection.
    const int item = GetItemAtPoint(x, y + GetScrollOffsetY());
    if (item < 0)
        SetCurrentSelection(-1);
    else if (!IsItemSelected(item))
        SetCurrentSelection(item);
}

void LImageSelectionList::EvMouseHover(int x, int y)
{
    if (m_bandActive || !m_owner)
        return;
    const int contentY = y + GetScrollOffsetY();
    for (LImageSelectionListGroup* group : m_groups)
        for (LImageSelectionListItem* item : group->items) {
            const LRectangle& r = item->captionRect;
            if (!(x >= r.left && x < r.right && contentY >= r.top && contentY < r.bottom))
                continue;
            if (m_hoverTips && item->captionMayBeCut && GetView()) {
                int controlX = 0, controlY = 0;
                m_owner->_GetControlAbsoluteScreenPositionPixels(GetView(), controlX, controlY);
                // The caption's rectangle is in content coordinates, so the control's screen
                // position is added and the scroll offset taken off. The tip points at the middle
                // of the caption's lower edge.
                m_owner->BubbleTipShowAbsolute(item->caption, controlX + (r.left + r.right) / 2,
                                               controlY + r.bottom - GetScrollOffsetY(), 0, nullptr, false);
            }
            return;
        }
    m_owner->BubbleTipHide();
}

void LImageSelectionList::EvMouseIn()
{
    m_mouseOutside = false;
}

void LImageSelectionList::EvMouseOut()
{
    // EvTimer reads this flag to decide whether a released button still has to end a band.
    m_mouseOutside = true;
    // Leaving the control applies the band just as a release does.
    if (m_bandActive)
        FinishBand();
    if (m_owner)
        m_owner->BubbleTipHide();
}

void LImageSelectionList::EvMouseWheel(int x, int y, int delta)
{
    // Only over the visible page (the pointer's y within it).
    if (!(x > 0 && x < GetPageWidthPixels() && y > 0 && y < GetPageHeightPixels()))
        return;
    // A notch (kWheelNotchDelta) moves by pow(page, 2/3) points, as the
    // desktop's scrolled views do.
    const double scale = m_owner ? std::max(1.0, m_owner->GetBackingScaleFactor()) : 1.0;
    const double page = GetPageHeightPixels() / scale;
    // A page of 600 pixels at a scale of 2 is 300 points; 300 to the power 2/3 is about 44.8, so
    // one notch moves about 90 pixels.
    const double step = std::pow(std::max(page, 1.0), 2.0 / 3.0) * scale;
    long pixels = std::lround(step * delta / LMouseHandler::kWheelNotchDelta);
    // Small movements that round to nothing still scroll by one pixel.
    if (pixels == 0)
        pixels = delta > 0 ? 1 : -1;
    ScrollTo(GetScrollOffsetY() - int(pixels));
}

void LImageSelectionList::EvDoubleClick(int, int)
{
    if (m_clickHandler)
        m_clickHandler->DoubleClicked();
}

// Keys.

bool LImageSelectionList::EvKeyDown(LKey key)
{
    PView* view = GetView();
    if (!view || view->IsHiddenOrHasHiddenAncestor())
        return false;
    // The top eight bits hold the code of a special key and the low sixteen a character. The
    // result tells the caller whether the key was used; with a modifier it is not.
    const unsigned value = key.GetValue();
    if (value & kLKeyModifierMask)
        return false;
    const unsigned code = value >> 24;
    const bool scrolls = IsVScrollVisible();
    const int page = GetPageHeightPixels(), offset = GetScrollOffsetY();
    switch (code) {
    case kLKeyCodeHome:
        // Home, End and the page keys scroll without touching the selection. They count as used
        // even when there is nothing to scroll.
        if (scrolls)
            ScrollTo(0);
        return true;
    case kLKeyCodeEnd:
        if (scrolls)
            ScrollTo(GetContentHeight() - page);
        return true;
    case kLKeyCodePageUp:
        if (scrolls)
            ScrollTo(offset - page);
        return true;
    case kLKeyCodePageDown:
        if (scrolls)
            ScrollTo(offset + page);
        return true;
    case kLKeyCodeLeft:
    case kLKeyCodeRight:
    case kLKeyCodeUp:
    case kLKeyCodeDown: {
        // Without a selection, each of the arrow keys selects the first item. In an empty list
        // both calls do nothing.
        if (m_currentSelection < 0) {
            SetCurrentSelection(0);
            EnsureVisible(0);
            return true;
        }
        int column = 0, row = 0;
        GetCurrentSelectionCoordinates(column, row);
        // A step beyond the left or right edge does not wrap to another row: the column is clamped
        // when selecting.
        column += code == kLKeyCodeLeft ? -1 : code == kLKeyCodeRight ? 1 : 0;
        row += code == kLKeyCodeUp ? -1 : code == kLKeyCodeDown ? 1 : 0;
        const int item = SetCurrentSelection(column, row);
        EnsureVisible(item);
        return true;
    }
    default:
        break;
    }
    if (code != 0)
        return false;
    const unsigned character = value & 0xFFFF;
    // Control characters and delete are not search text and stay unused.
    if (character < 0x20 || character == 0x7F)
        return false;
    char text[8] = {};
    key.GetCharUTF8(text);
    if (!text[0])
        return false;
    TimerReset(kTimerTypeAhead);
    // A runaway text would only ever match nothing.
    if (m_typeAhead.GetLength() < 259)
        m_typeAhead.Append(text);
    // The collected text is matched against the beginning of the captions, so "b" and then "l"
    // look for "bl". A miss keeps the selection, and the text goes on growing until the timer
    // clears it.
    const int found = SetCurrentSelection(m_typeAhead.GetString(), false);
    EnsureVisible(found);
    // Started again with each character, so the text lasts as long as the typing does not pause.
    TimerSet(kTimerTypeAhead, 1000);
    return true;
}
