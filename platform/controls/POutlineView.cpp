/*
 * Shows rows that can nest under one another in columns with a clickable header, and holds the
 * sort keys and tree nodes that go with such data. The data source is asked for children level by
 * level, and the open part of the tree is flattened into a list of retained items with their
 * depths; drawing, hit testing and selection work on indexes into that list. Presses and keys
 * change the selection, the expanded items or the sort order, and the data source is told
 * afterwards. Sorting is left to the data source, so it has to reorder its items and have the view
 * reload. Changes of column width, row height or clip view lead to one layout pass that ignores
 * calls made from inside itself.
 */
#include "platform/controls/POutlineView.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/controls/PButton.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/controls/PScrollView.h"
#include "platform/windows/PWindow.h"

namespace {

// Height of the header band in points. The first row starts below it, so the row geometry, hit
// testing and scrolling take it off or add it through GetHeaderHeight.
constexpr double kPOutlineHeaderHeight = 22;
// How near a column's right edge a press in the header resizes it.
constexpr double kPOutlineResizeGrip = 3;

PFont* POutlineDefaultFont()
{
    // Made on the first call and kept for the life of the process, so callers must not release it.
    static PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize() - 1);
    return font;
}

PColor POutlineColour(double r, double g, double b, double a = 1)
{
    PColor c;
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
    return c;
}

void POutlineFill(PGC* gc, PRect rect, PColor c)
{
    PGCSetFillColor(gc, c.red, c.green, c.blue, c.alpha);
    PGCFillRect(gc, rect);
}

// One line of text in the rectangle, cut in the middle when too long.
void POutlineDrawText(PGC* gc, const std::string& text, PRect rect, PFont* font, PColor colour,
                      PTextAlignment alignment, PLineBreakMode mode)
{
    // Written as a negated comparison so that a width that is not a number is turned away as well
    // as zero and negative ones.
    if (text.empty() || !(rect.size.width > 0))
        return;
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text.c_str(), text.size());
    PTextLayoutSetFont(layout, font ? font : POutlineDefaultFont());
    PTextLayoutSetForegroundColor(layout, colour);
    PTextLayoutSetAlignment(layout, alignment);
    // The caller's mode decides where a long line is cut: header titles pass tail truncation, row
    // cells pass middle truncation.
    PTextLayoutSetParagraphLineBreakMode(layout, mode);
    // The width is fixed but the height is left open, so the used rectangle gives the text's
    // natural height for the centring below.
    PTextLayoutSetContainerSize(layout, PSizeMake(rect.size.width, PTextLayoutUnbounded));
    const PRect used = PTextLayoutGetUsedRect(layout);
    // Centres the line vertically: text 14 high in a rectangle 22 high starts 4 below its top.
    // Text taller than the rectangle starts at the top and is clipped at the bottom.
    const double y = rect.origin.y + std::max(0.0, (rect.size.height - used.size.height) / 2);
    PGCSaveGState(gc);
    PGCClipToRect(gc, rect);
    PTextLayoutDraw(layout, gc, PPointMake(rect.origin.x, y));
    PGCRestoreGState(gc);
    PTextLayoutRelease(layout);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// the border of two neighbours is in just one of them.
bool POutlineContains(PRect r, PPoint p)
{
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

// Rectangles that merely touch do not intersect, so a row that ends exactly where the dirty area
// begins is not drawn.
bool POutlineIntersects(PRect a, PRect b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// Converts from window coordinates to the view's own. An event that is not a mouse event gives
// (-1, -1), which the row and header hit tests report as no row and no column.
PPoint POutlineLocalPoint(PView* view, PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    return mouse ? view->ConvertPointFromView(mouse->GetLocationInWindow(), nullptr) : PPointMake(-1, -1);
}

// Null and values that are not strings read as the empty string, so in the default comparison they
// are equal to each other and come before any text.
const char* POutlineStringOf(PObject* value)
{
    auto* text = dynamic_cast<PStringValue*>(value);
    return text ? text->GetStringValue() : "";
}

} // namespace

// Compares text without regard to case but takes runs of digits as numbers, so "file9" comes
// before "file10". Null counts as empty text. A result of 0 does not mean identical strings: "a07"
// and "A7" compare as equal.
int PStringCompareNumericCaseInsensitive(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    while (*a && *b) {
        // A digit run is compared as a number only when both strings have a digit here. A digit
        // against a letter falls through to the plain character comparison.
        if (std::isdigit(static_cast<unsigned char>(*a)) && std::isdigit(static_cast<unsigned char>(*b))) {
            // Numbers by value: leading zeros skipped, then the longer run
            // is the greater, then the digits.
            while (*a == '0' && std::isdigit(static_cast<unsigned char>(a[1])))
                ++a;
            while (*b == '0' && std::isdigit(static_cast<unsigned char>(b[1])))
                ++b;
            size_t la = 0, lb = 0;
            while (std::isdigit(static_cast<unsigned char>(a[la])))
                ++la;
            while (std::isdigit(static_cast<unsigned char>(b[lb])))
                ++lb;
            // With the leading zeros gone, more digits means a larger number. Comparing lengths
            // and then digits avoids converting the run, so numbers of any length work without
            // overflow.
            if (la != lb)
                return la < lb ? -1 : 1;
            const int c = std::strncmp(a, b, la);
            if (c != 0)
                return c < 0 ? -1 : 1;
            // Equal numbers: step over both runs and go on with the text behind them, as in "v2a"
            // against "v02b", which the letters decide.
            a += la;
            b += lb;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
    // One string has run out and is a prefix of the other by these rules; the one with text left
    // is the greater.
    if (*a)
        return 1;
    return *b ? -1 : 0;
}

// --- PSortDescriptor ---

PSortDescriptor::PSortDescriptor(const char* key, bool ascending, PSortComparator* comparator)
    : m_key(key ? key : ""), m_ascending(ascending), m_comparator(comparator)
{
    if (m_comparator)
        m_comparator->Retain();
}

// Gives back the reference taken in the constructor; a descriptor and its reversed copy each hold
// their own on the shared comparator.
PSortDescriptor::~PSortDescriptor()
{
    if (m_comparator)
        m_comparator->Release();
}

// Leaves this descriptor as it is. The caller owns the new one and must release it.
PSortDescriptor* PSortDescriptor::CreateReversed() const
{
    return new PSortDescriptor(m_key.c_str(), !m_ascending, m_comparator);
}

// Reads the key from both objects and compares the values. An object that is not a key value
// source yields a null value, so a custom comparator has to accept null for either side.
int PSortDescriptor::CompareObjects(PObject* a, PObject* b) const
{
    auto* sa = dynamic_cast<PKeyValueSource*>(a);
    auto* sb = dynamic_cast<PKeyValueSource*>(b);
    PObject* va = sa ? sa->ValueForKey(m_key.c_str()) : nullptr;
    PObject* vb = sb ? sb->ValueForKey(m_key.c_str()) : nullptr;
    int result = m_comparator ? m_comparator->CompareValues(va, vb)
                              : PStringCompareNumericCaseInsensitive(POutlineStringOf(va), POutlineStringOf(vb));
    // Brought to -1, 0 or 1 before the sign is turned, because negating the lowest int a
    // comparator could return would overflow.
    result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    return m_ascending ? result : -result;
}

// --- PTreeNode ---

PTreeNode::PTreeNode(PObject* representedObject) : m_object(representedObject)
{
    if (m_object)
        m_object->Retain();
}

// Children may be retained elsewhere and outlive this node, so they are detached, which clears
// their parent pointers, before the object is let go.
PTreeNode::~PTreeNode()
{
    RemoveAllChildren();
    if (m_object)
        m_object->Release();
}

// Moves the node here from any parent it had; the parent holds one reference to each child, while
// the child's pointer back is not retained. An index past the end appends.
void PTreeNode::InsertChild(PTreeNode* node, size_t index)
{
    if (!node || node == this)
        return;
    // Retained before it leaves the old parent, because RemoveChild releases it and that could be
    // the last reference. This reference then becomes the new parent's.
    node->Retain();
    if (node->m_parent)
        node->m_parent->RemoveChild(node);
    // Checked after the removal, so within one parent the index counts the list without the node:
    // moving A in A, B, C to index 2 gives B, C, A.
    if (index > m_children.size())
        index = m_children.size();
    m_children.insert(m_children.begin() + long(index), node);
    node->m_parent = this;
}

// A node that is not a child here is ignored. Otherwise the parent's reference is dropped, so the
// caller needs one of its own to go on using the node.
void PTreeNode::RemoveChild(PTreeNode* node)
{
    auto it = std::find(m_children.begin(), m_children.end(), node);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    // Cleared before the release, since the release may destroy the node.
    node->m_parent = nullptr;
    node->Release();
}

void PTreeNode::RemoveAllChildren()
{
    std::vector<PTreeNode*> children;
    // The list is emptied first, so code that runs while a child is released already sees this
    // node without children.
    children.swap(m_children);
    for (PTreeNode* child : children) {
        child->m_parent = nullptr;
        child->Release();
    }
}

// Writes the child index at each level from the top down, leaving out the root, which has no
// index. The second child of the root's first child gives 0, 1 and a depth of 2. The full depth is
// returned even when the capacity is smaller or path is null, so a caller can ask for the size
// first.
size_t PTreeNode::GetIndexPath(size_t* path, size_t capacity) const
{
    size_t depth = 0;
    for (const PTreeNode* node = this; node->m_parent; node = node->m_parent)
        ++depth;
    size_t at = depth;
    for (const PTreeNode* node = this; node->m_parent; node = node->m_parent) {
        const auto& siblings = node->m_parent->m_children;
        // The walk goes from the node up to the root, so the slots are filled from the last to the
        // first. Levels beyond the capacity are skipped, which leaves the outermost ones in the
        // buffer.
        --at;
        if (path && at < capacity)
            path[at] = size_t(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
    }
    return depth;
}

void PTreeNode::SortWithSortDescriptors(PItems<PSortDescriptor*> descriptors, bool recursively)
{
    // The first descriptor that tells two nodes apart decides, and null descriptors are passed
    // over. The sort is stable, so nodes equal under every key keep their present order.
    std::stable_sort(m_children.begin(), m_children.end(), [&](PTreeNode* a, PTreeNode* b) {
        for (PSortDescriptor* d : descriptors) {
            const int c = d ? d->CompareObjects(a->m_object, b->m_object) : 0;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    // Each level is sorted among its own siblings; nodes never change parent.
    if (recursively)
        for (PTreeNode* child : m_children)
            child->SortWithSortDescriptors(descriptors, true);
}

// --- PTableHeaderCell ---

PTableHeaderCell::PTableHeaderCell(const char* title) : m_title(title ? title : "") {}

PTableHeaderCell::~PTableHeaderCell()
{
    if (m_font)
        PFontRelease(m_font);
}

// The new font is retained before the old one is released, so setting the font already held cannot
// destroy it on the way. Null returns the title to the default font.
void PTableHeaderCell::SetFont(PFont* font)
{
    if (font)
        PFontRetain(font);
    if (m_font)
        PFontRelease(m_font);
    m_font = font;
}

// Leaves 4 points free at each side: a cell 100 wide has 92 for its title. Cells narrower than 8
// get an empty width, and no text is drawn.
PRect PTableHeaderCell::TitleRectForBounds(PRect bounds) const
{
    return PRectMake(bounds.origin.x + 4, bounds.origin.y, std::max(0.0, bounds.size.width - 8), bounds.size.height);
}

// A 9 by 5 box that ends 4 points before the right edge and is centred vertically. In a frame 100
// by 22 at the origin it starts at x 87, y 8.5.
PRect PTableHeaderCell::SortIndicatorRect(PRect frame)
{
    return PRectMake(frame.origin.x + frame.size.width - 13, frame.origin.y + (frame.size.height - 5) / 2, 9, 5);
}

void PTableHeaderCell::DrawTitle(PGC* gc, PRect rect) const
{
    POutlineDrawText(gc, m_title, rect, m_font, PColorControlText(), m_alignment, PLineBreakMode::TruncatingTail);
}

void PTableHeaderCell::DrawWithFrame(PGC* gc, PRect frame, POutlineView* table, PTableColumn* column)
{
    POutlineFill(gc, frame, POutlineColour(0.96, 0.96, 0.96));
    // The separator at the right end and the line under the band.
    POutlineFill(gc, PRectMake(frame.origin.x + frame.size.width - 1, frame.origin.y + 4, 1, frame.size.height - 8),
                 POutlineColour(0.8, 0.8, 0.8));
    POutlineFill(gc, PRectMake(frame.origin.x, frame.origin.y + frame.size.height - 1, frame.size.width, 1),
                 POutlineColour(0.75, 0.75, 0.75));
    DrawInterior(gc, frame, table, column);
}

void PTableHeaderCell::DrawInterior(PGC* gc, PRect frame, POutlineView* table, PTableColumn* column)
{
    DrawTitle(gc, TitleRectForBounds(frame));
    if (!table || !column || table->GetSortDescriptors().empty())
        return;
    // Only the leading sort key shows a triangle. The key is matched against the column's
    // identifier, so a column whose prototype uses another key sorts but shows no indicator.
    PSortDescriptor* first = table->GetSortDescriptors().front();
    if (first && std::strcmp(first->GetKey(), column->GetIdentifier()) == 0)
        DrawSortIndicator(gc, frame, table, first->IsAscending(), 0);
}

void PTableHeaderCell::DrawSortIndicator(PGC* gc, PRect frame, POutlineView*, bool ascending, int)
{
    const PRect r = SortIndicatorRect(frame);
    const PColor c = POutlineColour(0.35, 0.35, 0.35);
    PGCSetFillColor(gc, c.red, c.green, c.blue, c.alpha);
    PGCBeginPath(gc);
    // With y running downwards, ascending puts the base at the bottom and the tip at the top;
    // descending is the mirror image.
    if (ascending) {
        PGCMoveToPoint(gc, r.origin.x, r.origin.y + r.size.height);
        PGCAddLineToPoint(gc, r.origin.x + r.size.width, r.origin.y + r.size.height);
        PGCAddLineToPoint(gc, r.origin.x + r.size.width / 2, r.origin.y);
    } else {
        PGCMoveToPoint(gc, r.origin.x, r.origin.y);
        PGCAddLineToPoint(gc, r.origin.x + r.size.width, r.origin.y);
        PGCAddLineToPoint(gc, r.origin.x + r.size.width / 2, r.origin.y + r.size.height);
    }
    PGCClosePath(gc);
    PGCFillPath(gc);
}

// --- PTableColumn ---

PTableColumn::PTableColumn(const char* identifier)
    : m_identifier(identifier ? identifier : ""), m_headerCell(new PTableHeaderCell(""))
{
}

PTableColumn::~PTableColumn()
{
    if (m_headerCell)
        m_headerCell->Release();
    if (m_prototype)
        m_prototype->Release();
}

// Cuts the width to the limits, the minimum winning if the two conflict. The early return on an
// unchanged width saves a new layout, for instance while a drag goes on past a limit.
void PTableColumn::SetWidth(double width)
{
    width = std::max(m_minWidth, std::min(m_maxWidth, width));
    if (width == m_width)
        return;
    m_width = width;
    if (m_table) {
        m_table->Tile();
        m_table->SetNeedsDisplay(true);
    }
}

// Widens the column at once if it is now too narrow. The maximum is left alone, so a minimum above
// it takes precedence in SetWidth.
void PTableColumn::SetMinWidth(double width)
{
    m_minWidth = std::max(0.0, width);
    if (m_width < m_minWidth)
        SetWidth(m_minWidth);
}

void PTableColumn::SetMaxWidth(double width)
{
    // A maximum below the minimum is raised to it: with a minimum of 40, asking for 20 stores 40.
    m_maxWidth = std::max(m_minWidth, width);
    if (m_width > m_maxWidth)
        SetWidth(m_maxWidth);
}

void PTableColumn::SetHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    if (m_table) {
        m_table->Tile();
        m_table->SetNeedsDisplay(true);
    }
}

// Null is allowed and leaves the column without a header cell; the header view then draws only its
// plain band there.
void PTableColumn::SetHeaderCell(PTableHeaderCell* cell)
{
    if (cell)
        cell->Retain();
    if (m_headerCell)
        m_headerCell->Release();
    m_headerCell = cell;
}

void PTableColumn::SetSortDescriptorPrototype(PSortDescriptor* descriptor)
{
    if (descriptor)
        descriptor->Retain();
    if (m_prototype)
        m_prototype->Release();
    m_prototype = descriptor;
}

// --- PTableHeaderView ---

PTableHeaderView::PTableHeaderView(PRect frame) : PView(frame) {}

// Takes the horizontal extent from the table, so header and columns line up. For a hidden column
// or a bad index the width is 0.
PRect PTableHeaderView::HeaderRectOfColumn(long column) const
{
    if (!m_table)
        return PRect{};
    const PRect c = m_table->RectOfColumn(column);
    return PRectMake(c.origin.x, 0, c.size.width, GetFrame().size.height);
}

long PTableHeaderView::ColumnAtPoint(PPoint point) const
{
    if (!m_table || point.y < 0 || point.y >= GetFrame().size.height)
        return -1;
    // The table looks only at x here, which is why the header does its own check of y first.
    return m_table->ColumnAtPoint(PPointMake(point.x, m_table->GetHeaderHeight()));
}

void PTableHeaderView::DrawRect(PGC* gc, PRect)
{
    const PRect b = GetBounds();
    POutlineFill(gc, b, POutlineColour(0.96, 0.96, 0.96));
    POutlineFill(gc, PRectMake(0, b.size.height - 1, b.size.width, 1), POutlineColour(0.75, 0.75, 0.75));
    if (!m_table)
        return;
    for (long i = 0; i < m_table->GetColumnCount(); ++i) {
        PTableColumn* column = m_table->GetColumnAt(i);
        if (column->IsHidden() || !column->GetHeaderCell())
            continue;
        column->GetHeaderCell()->DrawWithFrame(gc, HeaderRectOfColumn(i), m_table, column);
    }
}

// Decides what the press will be: a resize if it lands near a column's right edge, otherwise a
// possible click that MouseUp confirms. At most one of the two column indexes is set afterwards.
void PTableHeaderView::MouseDown(PEvent* event)
{
    m_pressedColumn = m_resizingColumn = -1;
    if (!m_table)
        return;
    const PPoint p = POutlineLocalPoint(this, event);
    // The right edge of a column resizes it.
    for (long i = 0; i < m_table->GetColumnCount(); ++i) {
        PTableColumn* column = m_table->GetColumnAt(i);
        if (column->IsHidden())
            continue;
        const PRect r = HeaderRectOfColumn(i);
        const double edge = r.origin.x + r.size.width;
        // The grip reaches to both sides of the edge: for an edge at 100, presses from 97 to 103
        // resize. This is tested before the click, so those points do not sort.
        if (std::abs(p.x - edge) <= kPOutlineResizeGrip && m_table->GetAllowsColumnResizing() &&
            (column->GetResizingMask() & PTableColumnUserResizingMask)) {
            m_resizingColumn = i;
            m_resizeStartX = p.x;
            m_resizeStartWidth = column->GetWidth();
            return;
        }
    }
    m_pressedColumn = ColumnAtPoint(p);
}

void PTableHeaderView::MouseDragged(PEvent* event)
{
    if (!m_table || m_resizingColumn < 0)
        return;
    const PPoint p = POutlineLocalPoint(this, event);
    if (PTableColumn* column = m_table->GetColumnAt(m_resizingColumn)) {
        // Worked out from the width and position at the press, not from the last drag event. A
        // column 100 wide pressed at x 200 becomes 130 at x 230, and once the pointer returns from
        // beyond a limit the edge is under it again.
        column->SetWidth(m_resizeStartWidth + p.x - m_resizeStartX);
        SetNeedsDisplay(true);
    }
}

void PTableHeaderView::MouseUp(PEvent* event)
{
    const long pressed = m_pressedColumn;
    const bool resized = m_resizingColumn >= 0;
    // The state is cleared before HeaderClicked, which calls the data source, so nothing that runs
    // there finds a press still open.
    m_pressedColumn = m_resizingColumn = -1;
    if (!m_table || resized || pressed < 0)
        return;
    // Counts as a click only when the button comes up over the column where it went down; leaving
    // the column cancels it.
    if (ColumnAtPoint(POutlineLocalPoint(this, event)) == pressed)
        m_table->HeaderClicked(pressed);
}

// --- POutlineView ---

POutlineView::POutlineView(PRect frame) : PView(frame) {}

// The observers carry this view as a raw context pointer, so they go first. Columns and header may
// be retained elsewhere, so their pointers back to the table are cleared before they are released.
POutlineView::~POutlineView()
{
    PNotificationCenter::GetDefault().RemoveObserversWithContext(this);
    ReleaseRows();
    for (PObject* item : m_expanded)
        item->Release();
    for (PTableColumn* column : m_columns) {
        column->SetTableView(nullptr);
        column->Release();
    }
    for (PSortDescriptor* d : m_sortDescriptors)
        d->Release();
    if (m_header) {
        m_header->SetTableView(nullptr);
        m_header->Release();
    }
}

void POutlineView::AddTableColumn(PTableColumn* column)
{
    if (!column)
        return;
    column->Retain();
    column->SetTableView(this);
    m_columns.push_back(column);
    Tile();
    SetNeedsDisplay(true);
}

void POutlineView::RemoveTableColumn(PTableColumn* column)
{
    auto it = std::find(m_columns.begin(), m_columns.end(), column);
    if (it == m_columns.end())
        return;
    m_columns.erase(it);
    // The pointer back is cleared while the view's reference still keeps the column alive.
    column->SetTableView(nullptr);
    column->Release();
    Tile();
    SetNeedsDisplay(true);
}

// The target index counts the columns after the moved one was taken out: moving column 0 to 2 in
// A, B, C gives B, C, A. Invalid indexes are ignored.
void POutlineView::MoveColumn(long from, long to)
{
    const long n = GetColumnCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    PTableColumn* column = m_columns[size_t(from)];
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, column);
    SetNeedsDisplay(true);
    if (m_header)
        m_header->SetNeedsDisplay(true);
}

PTableColumn* POutlineView::GetColumnAt(long index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columns[size_t(index)] : nullptr;
}

long POutlineView::ColumnWithIdentifier(const char* identifier) const
{
    for (size_t i = 0; identifier && i < m_columns.size(); ++i)
        if (std::strcmp(m_columns[i]->GetIdentifier(), identifier) == 0)
            return long(i);
    return -1;
}

// The column's full strip including its spacing, from below the header to the bottom. Hidden
// columns take no room: with widths 100 and 50 and a spacing of 3, the second starts at 103 and is
// 53 wide. Hidden or invalid columns give an empty rectangle.
PRect POutlineView::RectOfColumn(long column) const
{
    if (column < 0 || column >= GetColumnCount() || m_columns[size_t(column)]->IsHidden())
        return PRect{};
    double x = 0;
    for (long i = 0; i < column; ++i)
        if (!m_columns[size_t(i)]->IsHidden())
            x += m_columns[size_t(i)]->GetWidth() + m_intercell.width;
    const double top = GetHeaderHeight();
    return PRectMake(x, top, m_columns[size_t(column)]->GetWidth() + m_intercell.width,
                     std::max(0.0, GetFrame().size.height - top));
}

// Tests x alone and uses the same widths and spacing as RectOfColumn, so the two must be changed
// together. Space to the right of the last column gives -1.
long POutlineView::ColumnAtPoint(PPoint point) const
{
    double x = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->IsHidden())
            continue;
        const double w = m_columns[i]->GetWidth() + m_intercell.width;
        if (point.x >= x && point.x < x + w)
            return long(i);
        x += w;
    }
    return -1;
}

PRect POutlineView::FrameOfCellAtColumn(long column, long row) const
{
    const PRect c = RectOfColumn(column);
    const PRect r = RectOfRow(row);
    if (c.size.width <= 0 || r.size.height <= 0)
        return PRect{};
    // The spacing is split evenly around the cell, half before and half after in each direction.
    PRect cell = PRectMake(c.origin.x + m_intercell.width / 2, r.origin.y + m_intercell.height / 2,
                           c.size.width - m_intercell.width, m_rowHeight);
    if (column == GetOutlineColumn() && m_indentation > 0 && m_isTree && row < GetNumberOfRows()) {
        // Room for the triangles of a tree: each level indents.
        const double indent = m_indentation * double(m_rows[size_t(row)].level + 1);
        // Level 0 is indented too, since its triangle needs a place: with an indentation of 16,
        // levels 0, 1 and 2 move in by 16, 32 and 48. The right edge stays put until the width
        // reaches 0.
        cell.origin.x += indent;
        cell.size.width = std::max(0.0, cell.size.width - indent);
    }
    return cell;
}

double POutlineView::ColumnsWidth() const
{
    double w = 0;
    for (PTableColumn* column : m_columns)
        if (!column->IsHidden())
            w += column->GetWidth() + m_intercell.width;
    return w;
}

// Takes a reference of its own on the header besides making it a subview, and cuts the old
// header's link to this table before letting it go. Null removes the band, and the rows move up.
void POutlineView::SetHeaderView(PTableHeaderView* header)
{
    if (header == m_header)
        return;
    if (m_header) {
        m_header->SetTableView(nullptr);
        m_header->RemoveFromSuperview();
        m_header->Release();
    }
    m_header = header;
    if (m_header) {
        m_header->Retain();
        m_header->SetTableView(this);
        AddSubview(m_header);
    }
    Tile();
    SetNeedsDisplay(true);
}

double POutlineView::GetHeaderHeight() const
{
    return m_header ? kPOutlineHeaderHeight : 0;
}

// With the order name, size, a click on a size column gives size, name; a second click reverses
// size and keeps name behind it. Earlier keys thus stay on as tie breakers. A column without a
// prototype does not sort.
void POutlineView::HeaderClicked(long column)
{
    PTableColumn* c = GetColumnAt(column);
    PSortDescriptor* prototype = c ? c->GetSortDescriptorPrototype() : nullptr;
    if (!prototype)
        return;
    // The column's key comes first; clicking it again turns the order.
    std::vector<PSortDescriptor*> next;
    PSortDescriptor* first = nullptr;
    if (!m_sortDescriptors.empty() && std::strcmp(m_sortDescriptors.front()->GetKey(), prototype->GetKey()) == 0)
        first = m_sortDescriptors.front()->CreateReversed();
    else {
        first = prototype;
        first->Retain();
    }
    next.push_back(first);
    // Any older entry with the same key is dropped, so a key clicked before is not listed twice.
    // These pointers are borrowed from the current list.
    for (PSortDescriptor* d : m_sortDescriptors)
        if (std::strcmp(d->GetKey(), prototype->GetKey()) != 0)
            next.push_back(d);
    SetSortDescriptors(next);
    // Drops the reference made above by either branch; SetSortDescriptors has taken its own by
    // now.
    first->Release();
}

void POutlineView::SetSortDescriptors(PItems<PSortDescriptor*> descriptors)
{
    // The new ones are retained before the old ones are released, since HeaderClicked passes
    // descriptors that only the old list may be holding. Null entries are left out.
    for (PSortDescriptor* d : descriptors)
        if (d)
            d->Retain();
    std::vector<PSortDescriptor*> old;
    old.swap(m_sortDescriptors);
    for (PSortDescriptor* d : descriptors)
        if (d)
            m_sortDescriptors.push_back(d);
    for (PSortDescriptor* d : old)
        d->Release();
    if (m_header)
        m_header->SetNeedsDisplay(true);
    // Sent on every call, even for an unchanged order. The rows stay as they are until they are
    // reloaded.
    if (m_dataSource)
        m_dataSource->OutlineSortDescriptorsDidChange(this);
}

// Appends the children of parent, null meaning the top level, each followed at once by its open
// descendants, which gives the order on screen. Every item added is retained, and ReleaseRows
// gives the references back.
void POutlineView::AddRows(PObject* parent, long level, std::vector<Row>& rows)
{
    // The limit on depth ends the recursion when the data source returns an expanded item as its
    // own descendant.
    if (!m_dataSource || level > 1000)
        return;
    const long n = m_dataSource->OutlineNumberOfChildren(this, parent);
    for (long i = 0; i < n; ++i) {
        PObject* item = m_dataSource->OutlineChild(this, i, parent);
        if (!item)
            continue;
        item->Retain();
        rows.push_back(Row{item, level});
        // Both must hold: an item that stays in the expanded list but is no longer expandable
        // shows no children.
        if (IsItemExpanded(item) && m_dataSource->OutlineIsItemExpandable(this, item))
            AddRows(item, level + 1, rows);
    }
}

// A flat list, with no nested row and nothing expandable, gets no indentation in the outline
// column. The answer is stored because it is needed for each cell frame.
void POutlineView::UpdateIsTree()
{
    m_isTree = false;
    for (const Row& row : m_rows)
        if (row.level > 0 || (m_dataSource && m_dataSource->OutlineIsItemExpandable(this, row.item))) {
            m_isTree = true;
            return;
        }
}

// The list is emptied before the items are released, so code run by a release does not find rows
// pointing at dead items.
void POutlineView::ReleaseRows()
{
    std::vector<Row> rows;
    rows.swap(m_rows);
    for (Row& row : rows)
        row.item->Release();
}

// Reads the whole open tree again and carries the selection over by item, not by index. If the
// item of selected row 3 is now in row 5, row 5 becomes selected; items no longer shown drop out.
void POutlineView::ReloadData()
{
    // The selection follows its items.
    std::vector<PObject*> selected;
    for (long row : m_selection)
        if (row >= 0 && row < GetNumberOfRows()) {
            selected.push_back(m_rows[size_t(row)].item);
            // Held through the rebuild, because the row list may own the last reference and
            // ReleaseRows would then leave a dangling pointer to look up.
            selected.back()->Retain();
        }
    std::vector<Row> rows;
    // The new rows are collected and retained before the old ones go, so items in both lists stay
    // alive throughout.
    AddRows(nullptr, 0, rows);
    ReleaseRows();
    m_rows.swap(rows);
    UpdateIsTree();
    std::vector<long> keep;
    for (PObject* item : selected) {
        const long row = RowForItem(item);
        if (row >= 0)
            keep.push_back(row);
        item->Release();
    }
    // Compares indexes, so the data source is also told when the same items are selected but have
    // moved to other rows.
    SetSelection(keep, true);
    Tile();
    SetNeedsDisplay(true);
}

PObject* POutlineView::ItemAtRowShown(long row) const
{
    return row >= 0 && row < GetNumberOfRows() ? m_rows[size_t(row)].item : nullptr;
}

// Compares pointers, so the data source has to return the same object for an item each time if
// selection and expansion are to survive a reload. An item shown twice gives its first row.
long POutlineView::RowForItem(PObject* item) const
{
    for (size_t i = 0; item && i < m_rows.size(); ++i)
        if (m_rows[i].item == item)
            return long(i);
    return -1;
}

long POutlineView::LevelForRow(long row) const
{
    return row >= 0 && row < GetNumberOfRows() ? m_rows[size_t(row)].level : -1;
}

PRect POutlineView::RectOfRow(long row) const
{
    if (row < 0 || row >= GetNumberOfRows())
        return PRect{};
    // The distance from one row to the next. With a header of 22, a row height of 17 and a spacing
    // of 2, row 3 starts at 22 + 3 * 19 = 79.
    const double stride = m_rowHeight + m_intercell.height;
    return PRectMake(0, GetHeaderHeight() + double(row) * stride, GetFrame().size.width, stride);
}

long POutlineView::RowAtPoint(PPoint point) const
{
    const double y = point.y - GetHeaderHeight();
    // Points in the header must be rejected before the division: the conversion to long cuts
    // towards zero, so -5 / 19 would otherwise count as row 0.
    if (y < 0 || point.x < 0 || point.x >= GetFrame().size.width)
        return -1;
    const long row = long(y / (m_rowHeight + m_intercell.height));
    return row < GetNumberOfRows() ? row : -1;
}

void POutlineView::SetRowHeight(double height)
{
    m_rowHeight = std::max(1.0, height);
    Tile();
    SetNeedsDisplay(true);
}

void POutlineView::SetIntercellSpacing(PSize spacing)
{
    m_intercell = spacing;
    Tile();
    SetNeedsDisplay(true);
}

// Takes rows out of the list without asking the data source for its children again. Only the rows
// named go; rows nested under them stay unless they are listed too.
void POutlineView::RemoveRows(PItems<long> rows)
{
    std::vector<long> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    // Duplicates have to go, or one row would be counted twice below and a second row erased in
    // its place.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<long> selection;
    for (long s : m_selection) {
        if (std::binary_search(sorted.begin(), sorted.end(), s))
            continue;
        long below = 0;
        for (long r : sorted)
            if (r < s)
                ++below;
        // A selected row moves up by the number of removed rows above it: removing rows 1 and 2
        // turns a selection of 4 into 2.
        selection.push_back(s - below);
    }
    // From the last to the first, so that erasing a row does not shift the indexes still to come.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it < 0 || *it >= GetNumberOfRows())
            continue;
        m_rows[size_t(*it)].item->Release();
        m_rows.erase(m_rows.begin() + *it);
    }
    UpdateIsTree();
    SetSelection(selection, true);
    Tile();
    SetNeedsDisplay(true);
}

bool POutlineView::IsItemExpanded(PObject* item) const
{
    return item && std::find(m_expanded.begin(), m_expanded.end(), item) != m_expanded.end();
}

// Changes nothing if the state is already right or the item cannot be expanded. Collapsing an item
// leaves open items inside it in the expanded list, so they are open again when it is next
// expanded.
void POutlineView::SetExpanded(PObject* item, bool expanded)
{
    if (!item || IsItemExpanded(item) == expanded)
        return;
    if (expanded) {
        if (!m_dataSource || !m_dataSource->OutlineIsItemExpandable(this, item))
            return;
        item->Retain();
        m_expanded.push_back(item);
    } else {
        // The list's reference is not released yet: the reload drops rows and the data source is
        // still handed the item, so it has to live until the end of the call.
        m_expanded.erase(std::find(m_expanded.begin(), m_expanded.end(), item));
    }
    ReloadData();
    if (m_dataSource) {
        if (expanded)
            m_dataSource->OutlineItemDidExpand(this, item);
        else
            m_dataSource->OutlineItemDidCollapse(this, item);
    }
    if (!expanded)
        item->Release();
}

void POutlineView::ExpandItem(PObject* item)
{
    SetExpanded(item, true);
}

void POutlineView::CollapseItem(PObject* item)
{
    SetExpanded(item, false);
}

// The binary search relies on the selection being sorted, which SetSelection ensures; other code
// should change the selection through it.
bool POutlineView::IsRowSelected(long row) const
{
    return std::binary_search(m_selection.begin(), m_selection.end(), row);
}

// Keeps the stored selection sorted, free of duplicates and within the rows. With 4 rows, a
// request for 5, 2, 2 and -1 stores just 2. The data source is told only when the result differs
// from what was stored.
void POutlineView::SetSelection(std::vector<long> rows, bool notify)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](long r) { return r < 0 || r >= GetNumberOfRows(); }),
               rows.end());
    if (rows == m_selection)
        return;
    m_selection.swap(rows);
    SetNeedsDisplay(true);
    if (notify && m_dataSource)
        m_dataSource->OutlineSelectionDidChange(this);
}

void POutlineView::SelectRowIndexes(PItems<long> rows, bool extend)
{
    // Without extend the old selection is dropped, so an empty request clears it.
    std::vector<long> next = extend ? m_selection : std::vector<long>{};
    for (long r : rows)
        if (r >= 0 && r < GetNumberOfRows())
            next.push_back(r);
    if (!m_allowsMultiple && next.size() > 1) {
        // One row: the last one asked for.
        long last = -1;
        for (long r : rows)
            if (r >= 0 && r < GetNumberOfRows())
                last = r;
        // If none of the rows asked for is valid, the last row already selected is kept.
        next.assign(1, last >= 0 ? last : next.back());
    }
    // A plain selection puts both ends of later Shift ranges on the last row given.
    if (!rows.empty())
        m_anchor = m_cursor = rows.back();
    SetSelection(next, true);
}

void POutlineView::DeselectRow(long row)
{
    std::vector<long> next;
    for (long r : m_selection)
        if (r != row)
            next.push_back(r);
    SetSelection(next, true);
}

void POutlineView::DeselectAll()
{
    if (!m_allowsEmpty)
        return;
    SetSelection({}, true);
}

void POutlineView::SelectAll()
{
    if (!m_allowsMultiple)
        return;
    std::vector<long> all;
    for (long r = 0; r < GetNumberOfRows(); ++r)
        all.push_back(r);
    SetSelection(all, true);
}

// Scrolls just far enough to show the row, and not at all if it is in view already. It has no
// effect outside a scroll view or for an invalid row.
void POutlineView::ScrollRowToVisible(long row)
{
    const PRect r = RectOfRow(row);
    if (r.size.height <= 0)
        return;
    PScrollView* scroll = PViewGetEnclosingScrollView(this);
    if (!scroll)
        return;
    const PRect visible = scroll->GetDocumentVisibleRect();
    // The header lies over the top of the visible area, so a row counts as visible only below it.
    // Scrolling up leaves the same room free.
    const double top = visible.origin.y + GetHeaderHeight();
    if (r.origin.y < top)
        PViewScrollPoint(this, PPointMake(visible.origin.x, r.origin.y - GetHeaderHeight()));
    else if (r.origin.y + r.size.height > visible.origin.y + visible.size.height)
        PViewScrollPoint(this, PPointMake(visible.origin.x, r.origin.y + r.size.height - visible.size.height));
}

// Follows the clip view the table currently sits in. It runs at each layout and returns at once
// while the superview is the same.
void POutlineView::ObserveClipView()
{
    auto* clip = dynamic_cast<PClipView*>(GetSuperview());
    if (clip == m_observedClip)
        return;
    auto& centre = PNotificationCenter::GetDefault();
    if (m_clipBoundsObserver)
        centre.RemoveObserver(m_clipBoundsObserver);
    if (m_clipFrameObserver)
        centre.RemoveObserver(m_clipFrameObserver);
    m_clipBoundsObserver = m_clipFrameObserver = 0;
    m_observedClip = clip;
    // Marks the width as unknown, so the first layout in a new clip view records it and does not
    // stretch the columns.
    m_lastClipWidth = -1;
    if (clip) {
        m_clipBoundsObserver = centre.AddObserver(PViewBoundsDidChangeNotification, clip, &ClipChanged, this);
        m_clipFrameObserver = centre.AddObserver(PViewFrameDidChangeNotification, clip, &ClipChanged, this);
    }
}

// Runs on scrolling as well as on resizing, since Tile also places the header at the top of the
// visible area.
void POutlineView::ClipChanged(void* context, const char*, PObject*)
{
    static_cast<POutlineView*>(context)->Tile();
}

// Shares a change of width equally among the visible autoresizing columns: 30 points over three
// give 10 each. What a column cannot take because of its limits is not passed on to the others.
void POutlineView::SpreadWidth(double delta)
{
    std::vector<PTableColumn*> sharing;
    for (PTableColumn* column : m_columns)
        if (!column->IsHidden() && (column->GetResizingMask() & PTableColumnAutoresizingMask))
            sharing.push_back(column);
    if (sharing.empty())
        return;
    const double each = delta / double(sharing.size());
    for (PTableColumn* column : sharing)
        column->SetWidth(column->GetWidth() + each);
}

void POutlineView::Tile()
{
    // Column widths and the frame change during the pass, and both SetWidth and FrameDidChange
    // call back here; the flag turns those calls away.
    if (m_tiling)
        return;
    m_tiling = true;
    ObserveClipView();
    PSize visibleSize = GetFrame().size;
    PPoint visibleOrigin{};
    if (m_observedClip) {
        visibleSize = m_observedClip->GetFrame().size;
        visibleOrigin = m_observedClip->GetBounds().origin;
        if (m_autoresizing == 1 && m_lastClipWidth >= 0 && visibleSize.width != m_lastClipWidth)
            SpreadWidth(visibleSize.width - m_lastClipWidth);
        m_lastClipWidth = visibleSize.width;
        const double stride = m_rowHeight + m_intercell.height;
        // Fills the clip view at least and grows with the content. In a clip of 300 by 200,
        // columns 340 wide and five rows of 19 under a header of 22 (117 in all) give 340 by 200.
        const PSize size = PSizeMake(std::max(visibleSize.width, ColumnsWidth()),
                                     std::max(visibleSize.height, GetHeaderHeight() + double(m_rows.size()) * stride));
        if (size.width != GetFrame().size.width || size.height != GetFrame().size.height)
            SetFrameSize(size);
    }
    // The header is a subview and would scroll away with the rows; placing it at the clip's
    // current offset keeps it at the top.
    if (m_header)
        m_header->SetFrame(PRectMake(0, m_observedClip ? visibleOrigin.y : 0, GetFrame().size.width,
                                     GetHeaderHeight()));
    m_tiling = false;
    // Comes last, when the column widths, the frame and the header are settled.
    LayoutCellViews();
}

void POutlineView::FrameDidChange()
{
    PView::FrameDidChange();
    Tile();
}

void POutlineView::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
    SetNeedsDisplay(true);
}

bool POutlineView::IsFirstResponder() const
{
    PWindow* window = GetWindow();
    return window && window->GetFirstResponder() == this;
}

// Redraws because selected rows are blue with white text while the view has the focus and grey
// without it.
bool POutlineView::BecomeFirstResponder()
{
    SetNeedsDisplay(true);
    return true;
}

bool POutlineView::ResignFirstResponder()
{
    SetNeedsDisplay(true);
    return true;
}

// The strip one indentation wide just left of the outline cell, used both for drawing and for hit
// testing. An empty rectangle means that the row has no triangle; callers check the width for
// that. Row -1 is accepted.
PRect POutlineView::DisclosureRectOfRow(long row) const
{
    PObject* item = ItemAtRowShown(row);
    if (!item || !m_dataSource || !m_dataSource->OutlineIsItemExpandable(const_cast<POutlineView*>(this), item))
        return PRect{};
    const PRect cell = FrameOfCellAtColumn(GetOutlineColumn(), row);
    if (cell.size.height <= 0)
        return PRect{};
    return PRectMake(cell.origin.x - m_indentation, cell.origin.y, m_indentation, m_rowHeight);
}

void POutlineView::DrawBackgroundInClipRect(PGC* gc, PRect clip)
{
    POutlineFill(gc, clip, POutlineColour(1, 1, 1));
}

// The row must be valid, as it is used as an index unchecked. A selection covers the background
// that the data source may supply.
void POutlineView::DrawRow(PGC* gc, long row)
{
    const PRect r = RectOfRow(row);
    PObject* item = m_rows[size_t(row)].item;
    PColor background;
    const bool selected = IsRowSelected(row);
    if (selected)
        POutlineFill(gc, r, IsFirstResponder() && m_enabled ? POutlineColour(0.2, 0.45, 0.85)
                                                            : POutlineColour(0.82, 0.82, 0.82));
    else if (m_dataSource && m_dataSource->OutlineRowBackground(this, item, background))
        POutlineFill(gc, r, background);
    // The same condition as for the blue fill above, so that white text and triangles appear only
    // on blue.
    const bool light = selected && IsFirstResponder() && m_enabled;
    const PRect triangle = DisclosureRectOfRow(row);
    if (triangle.size.width > 0) {
        const PColor c = light ? POutlineColour(1, 1, 1) : POutlineColour(0.45, 0.45, 0.45);
        const double cx = triangle.origin.x + triangle.size.width / 2, cy = triangle.origin.y + triangle.size.height / 2;
        PGCSetFillColor(gc, c.red, c.green, c.blue, c.alpha);
        PGCBeginPath(gc);
        // An open item's triangle points down, a closed one's points right.
        if (IsItemExpanded(item)) {
            PGCMoveToPoint(gc, cx - 4, cy - 2);
            PGCAddLineToPoint(gc, cx + 4, cy - 2);
            PGCAddLineToPoint(gc, cx, cy + 3);
        } else {
            PGCMoveToPoint(gc, cx - 2, cy - 4);
            PGCAddLineToPoint(gc, cx + 3, cy);
            PGCAddLineToPoint(gc, cx - 2, cy + 4);
        }
        PGCClosePath(gc);
        PGCFillPath(gc);
    }
    for (long c = 0; c < GetColumnCount(); ++c) {
        PTableColumn* column = m_columns[size_t(c)];
        if (column->IsHidden())
            continue;
        // A fresh cell for each column, so nothing set for one column carries over to the next.
        POutlineCell cell;
        if (m_dataSource)
            m_dataSource->OutlineCellForColumn(this, column, item, row, cell);
        PRect frame = FrameOfCellAtColumn(c, row);
        frame.origin.x += cell.leadingInset;
        frame.size.width = std::max(0.0, frame.size.width - cell.leadingInset);
        if (cell.image) {
            // The image 10 points in, the text after it.
            const PRect image = PRectMake(frame.origin.x + 10, frame.origin.y, 16, std::min(16.0, frame.size.height));
            PGCSaveGState(gc);
            PGCClipToRect(gc, frame);
            PGCDrawImageFlipped(gc, PImageFitRect(PSizeMake(PImageGetWidth(cell.image), PImageGetHeight(cell.image)),
                                                  image, 0),
                                cell.image, m_enabled ? 1 : 0.5);
            PGCRestoreGState(gc);
            // The 10 points before the image, its 16 and a gap of 5.
            frame.origin.x += 31;
            frame.size.width = std::max(0.0, frame.size.width - 31);
        } else {
            frame.origin.x += 2;
            frame.size.width = std::max(0.0, frame.size.width - 4);
        }
        // White on the focused selection comes first, then the disabled colour, then the cell's
        // own colour, then the standard one.
        PColor text = cell.hasTextColor ? cell.textColor : PColorControlText();
        if (light)
            text = POutlineColour(1, 1, 1);
        else if (!m_enabled)
            text = PColorDisabledControlText();
        POutlineDrawText(gc, cell.GetText(), frame, nullptr, text, cell.alignment, PLineBreakMode::TruncatingMiddle);
    }
}

void POutlineView::DrawRect(PGC* gc, PRect dirty)
{
    DrawBackgroundInClipRect(gc, dirty);
    // Only the rows the rectangle meets.
    const double stride = m_rowHeight + m_intercell.height;
    // Goes straight to the first row touched: for a dirty area starting at 98, with a header of 22
    // and a stride of 19, that is row 4. An area that starts inside the header is brought up to
    // row 0.
    const long first = std::max(0L, long((dirty.origin.y - GetHeaderHeight()) / stride));
    for (long row = first; row < GetNumberOfRows(); ++row) {
        const PRect r = RectOfRow(row);
        if (r.origin.y >= dirty.origin.y + dirty.size.height)
            break;
        if (POutlineIntersects(r, dirty))
            DrawRow(gc, row);
    }
}

// Turns a press into a selection: plain selects one row, Command toggles one, Shift selects from
// the anchor to the row. Where only one row may be selected, both modifiers are ignored and the
// press counts as plain.
void POutlineView::TrackPress(long row, uint64_t modifiers)
{
    const bool shift = (modifiers & PEventModifierFlagShift) && m_allowsMultiple;
    const bool command = (modifiers & PEventModifierFlagCommand) && m_allowsMultiple;
    if (row < 0) {
        // A press below the rows clears the selection, but not with a modifier held, so a missed
        // Shift or Command press does not lose it.
        if (m_allowsEmpty && !shift && !command)
            DeselectAll();
        return;
    }
    if (command) {
        if (IsRowSelected(row)) {
            // The last selected row stays selected when an empty selection is not allowed;
            // DeselectRow does not check this itself.
            if (m_allowsEmpty || m_selection.size() > 1)
                DeselectRow(row);
        } else
            SelectRowIndexes({row}, true);
        m_anchor = row;
        return;
    }
    if (shift && m_anchor >= 0 && m_anchor < GetNumberOfRows()) {
        std::vector<long> range;
        for (long r = std::min(m_anchor, row); r <= std::max(m_anchor, row); ++r)
            range.push_back(r);
        const long anchor = m_anchor;
        SetSelection(range, true);
        // The anchor stays fixed, so a further Shift press pivots on the same row: from anchor 2,
        // row 5 gives 2 to 5, then row 0 gives 0 to 2. It is written back because the data source
        // is called in between and may select rows itself.
        m_anchor = anchor;
        return;
    }
    SelectRowIndexes({row}, false);
}

void POutlineView::MouseDown(PEvent* event)
{
    m_pressRow = -1;
    if (!m_enabled || !event)
        return;
    if (PWindow* window = GetWindow())
        if (window->GetFirstResponder() != this)
            window->MakeFirstResponder(this);
    const PPoint p = POutlineLocalPoint(this, event);
    const long row = RowAtPoint(p);
    const PRect triangle = DisclosureRectOfRow(row);
    // Tested before the selection, so opening or closing an item does not select its row. The
    // press row stays -1, so a drag that starts on a triangle selects nothing either.
    if (triangle.size.width > 0 && POutlineContains(triangle, p)) {
        PObject* item = ItemAtRowShown(row);
        if (IsItemExpanded(item))
            CollapseItem(item);
        else
            ExpandItem(item);
        return;
    }
    m_pressRow = row;
    TrackPress(row, event->GetModifierFlags());
}

// Replaces the selection with the rows from the press to the pointer. While the pointer is off the
// rows, the last range stays.
void POutlineView::MouseDragged(PEvent* event)
{
    if (!m_enabled || m_pressRow < 0 || !m_allowsMultiple || !event)
        return;
    const long row = RowAtPoint(POutlineLocalPoint(this, event));
    if (row < 0)
        return;
    std::vector<long> range;
    for (long r = std::min(m_pressRow, row); r <= std::max(m_pressRow, row); ++r)
        range.push_back(r);
    SetSelection(range, true);
    m_anchor = m_pressRow;
}

void POutlineView::MouseUp(PEvent*)
{
    m_pressRow = -1;
}

// Selects the next row whose first visible column starts with the characters, ignoring case. Each
// key event is matched by itself; earlier keys are not gathered into a longer word.
bool POutlineView::TypeSelect(const char* characters)
{
    if (!characters || !*characters || static_cast<unsigned char>(*characters) < 0x20 || !m_dataSource)
        return false;
    PTableColumn* column = nullptr;
    for (PTableColumn* c : m_columns)
        if (!c->IsHidden()) {
            column = c;
            break;
        }
    if (!column)
        return false;
    const long n = GetNumberOfRows();
    const long start = GetSelectedRow();
    for (long i = 1; i <= n; ++i) {
        // Begins after the selected row, wraps round and tries that row last: with 5 rows and row
        // 3 selected the order is 4, 0, 1, 2, 3. A start of -1 begins at row 0. Pressing the same
        // letter again thus steps through the matches.
        const long row = (start + i + n) % n;
        POutlineCell cell;
        m_dataSource->OutlineCellForColumn(this, column, m_rows[size_t(row)].item, row, cell);
        const size_t len = std::strlen(characters);
        if (cell.GetTextLength() >= len && strncasecmp(cell.GetText(), characters, len) == 0) {
            SelectRowIndexes({row}, false);
            ScrollRowToVisible(row);
            return true;
        }
    }
    // The key counts as handled even when no row matches.
    return true;
}

// Returns whether the key was used, so the caller can pass on the rest. Moving keys only work out
// a target row; the selection, the cursor and the scrolling are dealt with together at the end.
bool POutlineView::HandleKeyDown(PEvent* event)
{
    if (!event || !m_enabled || event->GetType() != PEventType::KeyDown)
        return false;
    const uint64_t flags = event->GetModifierFlags();
    const bool shift = (flags & PEventModifierFlagShift) != 0;
    const bool command = (flags & PEventModifierFlagCommand) != 0;
    const long n = GetNumberOfRows();
    const uint16_t key = event->GetKeyCode();
    constexpr uint16_t kLeft = 123, kRight = 124, kDown = 125, kUp = 126, kHome = 115, kEnd = 119, kPageUp = 116,
                       kPageDown = 121, kA = 0;
    long target = -2;
    // The moving end of the selection.
    const long current = m_selection.empty() ? -1 : (IsRowSelected(m_cursor) ? m_cursor : m_selection.back());
    // One row less than fits, so that a row stays in view as a reference, and at least 1: a height
    // of 190 with a stride of 19 gives 9.
    const long page = std::max(1L, long(GetVisibleRect().size.height / (m_rowHeight + m_intercell.height)) - 1);
    switch (key) {
    case kUp:
        // With nothing selected, Up starts at the last row and Down at the first.
        target = current < 0 ? n - 1 : std::max(0L, current - 1);
        break;
    case kDown:
        target = current < 0 ? 0 : std::min(n - 1, current + 1);
        break;
    case kHome:
        target = 0;
        break;
    case kEnd:
        target = n - 1;
        break;
    case kPageUp:
        target = std::max(0L, current - page);
        break;
    case kPageDown:
        target = std::min(n - 1, current + page);
        break;
    case kLeft:
    case kRight: {
        PObject* item = ItemAtRowShown(current);
        // Without a current row the arrow is passed on. With one it counts as handled, even if the
        // item cannot open or is closed already.
        if (!item)
            return false;
        if (key == kRight)
            ExpandItem(item);
        else
            CollapseItem(item);
        return true;
    }
    default:
        if (command && key == kA && !shift) {
            SelectAll();
            return true;
        }
        // Shift is allowed here, as it belongs to typing capitals; the other three modifiers mark
        // shortcuts and leave the key to others.
        if (m_typeSelect && !(flags & (PEventModifierFlagCommand | PEventModifierFlagControl | PEventModifierFlagOption)))
            return TypeSelect(event->GetCharacters());
        return false;
    }
    // In an empty table the moving keys are still taken, but nothing is selected.
    if (n == 0 || target < 0)
        return true;
    if (shift && m_allowsMultiple) {
        // If the anchor no longer names a row, the range starts at the target and is that one row.
        const long anchor = m_anchor >= 0 && m_anchor < n ? m_anchor : target;
        std::vector<long> range;
        for (long r = std::min(anchor, target); r <= std::max(anchor, target); ++r)
            range.push_back(r);
        SetSelection(range, true);
        m_anchor = anchor;
    } else
        SelectRowIndexes({target}, false);
    // SetSelection does not move the cursor, so it is set here. From anchor 5, Shift and Up
    // selects 4 and 5; with the cursor on 4 the next Up reaches 3, whereas the last selected row
    // would still be 5.
    m_cursor = target;
    ScrollRowToVisible(target);
    return true;
}
