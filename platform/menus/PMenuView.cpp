/*
 * Measures, draws and highlights the rows of an open menu. LayoutMenu does the measuring, both for
 * a bare size and for the view, which keeps the resulting rows and columns. Drawing, hit testing
 * and highlighting read those kept values, so the view's Layout has to run again after the items
 * change. Each item has a row, even a hidden one, which makes a row's index the item's index
 * throughout. The key equivalent text is built by one function for measuring and drawing, so the
 * space reserved fits what is shown.
 */
#include "platform/menus/PMenuView.h"
#include "platform/menus/PMenuViewPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/controls/PButton.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "platform/controls/PPopUpButton.h"
#include "platform/drawing/PTextLayout.h"

namespace {

PRect Inset(PRect r, double dx, double dy)
{
    return PRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}

// Key equivalents use this font even when the item's title has one of its own.
PFont* MenuFont()
{
    static PFont* font = PFontCreateSystemFont(PFontGetSystemFontSize());
    return font;
}

// Rows span the full menu width. Titles start at titleLeft and key equivalents end at keyRight, so
// both line up across the items.
struct MenuLayout {
    std::vector<PRect> rows;
    PSize size{};
    double keyRight = 0;
    double titleLeft = PMenuViewMarkColumn;
};

// An item image's size in its row: its own, made smaller to leave 2 points
// above and below.
PSize ImageSize(const PImage* image, double rowHeight)
{
    const double w = PImageGetWidth(image), h = PImageGetHeight(image);
    // An image without a width or height gets an empty size, which also keeps the division below
    // away from zero.
    if (!(w > 0) || !(h > 0))
        return PSize{};
    const double room = std::max(1.0, rowHeight - 4);
    // Images are shrunk but never enlarged. A 36 by 36 image in a row 22 high has 18 points of
    // room, so it is scaled by 0.5 to 18 by 18.
    const double scale = h > room ? room / h : 1;
    return PSizeMake(std::round(w * scale), std::round(h * scale));
}

// Goes through the items once to find the row heights and the widest title, key and image, then
// derives the width from these. A null menu gives no rows, just the padding and the minimum width.
MenuLayout LayoutMenu(const PMenu* menu, double minimumWidth)
{
    MenuLayout out;
    double y = PMenuViewPadding, titles = 0, keys = 0, images = 0;
    bool submenus = false;
    const unsigned long count = menu ? menu->GetItemCount() : 0;
    for (unsigned long i = 0; i < count; ++i) {
        // A hidden item keeps a row of height 0, so the indices stay in step and the rows below
        // move up.
        double height = menu->IsItemHidden(i) ? 0 : PMenuViewSeparatorHeight;
        if (!menu->IsSeparatorItem(i) && !menu->IsItemHidden(i)) {
            PFont* font = menu->GetItemFont(i) ? menu->GetItemFont(i) : MenuFont();
            const char* title = menu->GetItemTitle(i);
            titles = std::max(titles, PTextMeasureLine(font, title, strlen(title)).width);
            const std::string key =
                PMenuCopyKeyEquivalentText(menu->GetItemKeyEquivalent(i), menu->GetItemKeyEquivalentModifierMask(i));
            if (!key.empty())
                keys = std::max(keys, PTextMeasureLine(MenuFont(), key.c_str(), key.size()).width);
            submenus = submenus || menu->GetItemSubmenu(i);
            // A tall font raises its own row: a line height of 19.3 asks for 20 + 6 = 26 points.
            // An image does not, since it is fitted to the height found here.
            height = std::max(PMenuViewItemHeight, std::ceil(PFontGetLineHeight(font)) + 6);
            if (const PImage* image = menu->GetItemImage(i))
                images = std::max(images, ImageSize(image, height).width);
        }
        // The width is not known until all items have been measured, so it is left at 0 and filled
        // in after the loop.
        out.rows.push_back(PRectMake(0, y, 0, height));
        y += height;
    }
    // One visible item with a submenu is enough to give the whole menu the arrow column in place
    // of the plain right padding.
    const double right = submenus ? PMenuViewArrowColumn : PMenuViewRightPadding;
    // A single image moves all titles to the right, so they stay aligned with each other.
    out.titleLeft = PMenuViewMarkColumn + (images > 0 ? images + PMenuViewImageGap : 0);
    double width = std::ceil(out.titleLeft + titles + (keys > 0 ? PMenuViewKeyGap + keys : 0) + right);
    // The largest of three widths wins: what the items need, what the caller asks for and what was
    // set on the menu.
    width = std::max({width, minimumWidth, menu ? menu->GetMinimumWidth() : 0.0});
    for (PRect& row : out.rows)
        row.size.width = width;
    out.size = PSizeMake(width, y + PMenuViewPadding);
    // Taken from the final width, so in a widened menu the keys stay at the right edge instead of
    // following the titles.
    out.keyRight = width - right;
    return out;
}

void DrawText(PGC* gc, const char* text, PFont* font, PColor colour, PPoint origin)
{
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text, strlen(text));
    PTextLayoutSetFont(layout, font);
    PTextLayoutSetForegroundColor(layout, colour);
    PTextLayoutDraw(layout, gc, origin);
    PTextLayoutRelease(layout);
}

// Names of the keys that show no character of their own.
const char* KeyName(const std::string& key)
{
    static const struct {
        const char* key;
        const char* name;
    } names[] = {{"\r", "Return"}, {"\x03", "Enter"}, {"\t", "Tab"},        {" ", "Space"},
                 {"\x08", "Backspace"}, {"\x7f", "Delete"}, {"\x1b", "Esc"}};
    for (const auto& n : names)
        if (key == n.key)
            return n.name;
    // The function keys' private-use characters (U+F700 on), which no font
    // draws.
    const auto byte = [&key](size_t i) { return static_cast<unsigned char>(key[i]); };
    // Accepts only a three-byte UTF-8 sequence with lead byte EF. The unsigned cast above matters
    // because a plain char may be negative and would then never equal 0xEF.
    if (key.size() != 3 || byte(0) != 0xEF || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80)
        return nullptr;
    // Joins the payload bits of the sequence. For EF 9C 84 the middle byte gives 0x1C << 6 = 0x700
    // and the last one 0x04, which makes 0xF704, the first entry of the function key names, "F1".
    const unsigned full = 0xF000 | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    static const char* const functionKeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",
                                               "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18",
                                               "F19", "F20", "F21", "F22", "F23", "F24", "F25", "F26", "F27",
                                               "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35"};
    static const struct {
        unsigned code;
        const char* name;
    } special[] = {{0xF700, "Up"},     {0xF701, "Down"},    {0xF702, "Left"},      {0xF703, "Right"},
                   {0xF727, "Insert"}, {0xF728, "Delete"},  {0xF729, "Home"},      {0xF72B, "End"},
                   {0xF72C, "Page Up"}, {0xF72D, "Page Down"}, {0xF735, "Menu"},   {0xF746, "Insert"}};
    // The upper bound comes from the table's length: 35 names cover 0xF704 to 0xF726, so 0xF727
    // falls through to the list of special keys.
    if (full >= 0xF704 && full < 0xF704 + sizeof functionKeys / sizeof functionKeys[0])
        return functionKeys[full - 0xF704];
    for (const auto& n : special)
        if (full == n.code)
            return n.name;
    // Null means the key has no name and the caller shows its own text.
    return nullptr;
}

} // namespace

PSize PMenuMeasureSize(const PMenu* menu)
{
    return LayoutMenu(menu, 0).size;
}

// Builds the text in a fixed order of modifiers, so the same shortcut reads the same everywhere.
// Key "s" with Command and Shift becomes "Ctrl+Shift+S".
std::string PMenuCopyKeyEquivalentText(const char* key, uint64_t modifierMask)
{
    // Without a key the modifiers are ignored, and the empty result tells layout and drawing that
    // there is nothing to show.
    if (!key || !*key)
        return "";
    std::string out;
    // The words shown differ from the flag names: the Command flag reads as Ctrl, and the Control
    // flag below as Super.
    if (modifierMask & PEventModifierFlagCommand)
        out += "Ctrl+";
    if (modifierMask & PEventModifierFlagControl)
        out += "Super+";
    if (modifierMask & PEventModifierFlagOption)
        out += "Alt+";
    if (modifierMask & PEventModifierFlagShift)
        out += "Shift+";
    const std::string k = key;
    if (const char* name = KeyName(k))
        out += name;
    else if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z')
        out += char(k[0] - 'a' + 'A');
    else
        out += k;
    return out;
}

// Returns the full length in bytes even when the text was cut, so a result of at least the
// capacity means it did not fit. A null buffer or a capacity of 0 just asks for the length.
size_t PMenuKeyEquivalentText(const char* key, uint64_t modifierMask, char* buffer, size_t capacity)
{
    const std::string text = PMenuCopyKeyEquivalentText(key, modifierMask);
    if (buffer && capacity > 0) {
        // One byte is kept for the terminator. "Alt+é" takes 6 bytes; with a capacity of 6 the cut
        // falls at 5, inside the two-byte é, so it moves back to 4 and "Alt+" is written.
        size_t n = std::min(text.size(), capacity - 1);
        // Back off to the start of a UTF-8 sequence so no half character is left.
        if (n < text.size())
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
                --n;
        memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return text.size();
}

PMenuView::PMenuView(PMenu* menu, double minimumWidth) : m_menu(menu), m_minimumWidth(minimumWidth)
{
    if (m_menu)
        m_menu->Retain();
    // Runs last because it measures the retained menu; the view has its rows and frame size from
    // the start.
    Layout();
}

PMenuView::~PMenuView()
{
    if (m_menu)
        m_menu->Release();
}

void PMenuView::Layout()
{
    MenuLayout layout = LayoutMenu(m_menu, m_minimumWidth);
    m_rows = std::move(layout.rows);
    m_keyColumn = layout.keyRight;
    m_titleLeft = layout.titleLeft;
    // A highlight beyond the new last row is dropped; otherwise it stays at the same index,
    // whatever item is there now.
    if (m_highlighted >= (long)m_rows.size())
        m_highlighted = -1;
    SetFrameSize(layout.size);
    SetNeedsDisplay(true);
}

PRect PMenuView::GetItemRect(long index) const
{
    return index >= 0 && index < (long)m_rows.size() ? m_rows[(size_t)index] : PRect{};
}

// Tells which row is hit, not whether it can be chosen: separators and disabled items are returned
// too. Hidden rows have no height and never match, and the padding above and below gives -1.
long PMenuView::ItemAtPoint(PPoint point) const
{
    const PRect b = GetBounds();
    if (!(point.x >= b.origin.x && point.x < b.origin.x + b.size.width))
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PRect& r = m_rows[i];
        if (point.y >= r.origin.y && point.y < r.origin.y + r.size.height)
            return (long)i;
    }
    return -1;
}

bool PMenuView::IsItemSelectable(long index) const
{
    // The rows may be older than the menu. If items were removed since the last layout,
    // IsItemEnabled answers false past the end and the row is not selectable.
    return m_menu && index >= 0 && index < (long)m_rows.size() && !m_menu->IsSeparatorItem((unsigned long)index) &&
           !m_menu->IsItemHidden((unsigned long)index) && m_menu->IsItemEnabled((unsigned long)index);
}

void PMenuView::SetHighlightedItem(long index)
{
    // An index that cannot be chosen clears the highlight, so moving onto a separator or a
    // disabled item leaves nothing lit.
    if (!IsItemSelectable(index))
        index = -1;
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    SetNeedsDisplay(true);
}

// Only the sign of the step counts, and the search does not wrap. With row 0 lit and a separator
// at row 1, a step of 1 lights row 2. If no selectable row lies ahead, the highlight stays and the
// result is false.
bool PMenuView::MoveHighlight(int step)
{
    const long count = (long)m_rows.size();
    if (step == 0 || count == 0)
        return false;
    const int dir = step > 0 ? 1 : -1;
    // With nothing highlighted, moving down begins at the first row and moving up at the last.
    long i = m_highlighted < 0 ? (dir > 0 ? 0 : count - 1) : m_highlighted + dir;
    for (; i >= 0 && i < count; i += dir)
        if (IsItemSelectable(i)) {
            SetHighlightedItem(i);
            return true;
        }
    return false;
}

void PMenuView::DrawRect(PGC* gc, PRect)
{
    const PRect b = GetBounds();
    if (!(b.size.width > 0) || !(b.size.height > 0))
        return;
    PGCSetFillColor(gc, 0.98, 0.98, 0.98, 1);
    PGCFillRect(gc, b);
    PGCSetStrokeColor(gc, 0.7, 0.7, 0.7, 1);
    PGCSetLineWidth(gc, 1);
    // A stroke is centred on its path, so the half-point inset keeps the one-point border inside
    // the bounds.
    PGCStrokeRect(gc, Inset(b, 0.5, 0.5));
    if (!m_menu)
        return;
    const PColor blue = PColorSystemBlue();
    // Limited by both counts, because the menu may have gained or lost items since the rows were
    // laid out.
    for (size_t i = 0; i < m_rows.size() && i < m_menu->GetItemCount(); ++i) {
        PRect row = m_rows[i];
        row.origin.x += b.origin.x;
        const double mid = row.origin.y + row.size.height / 2;
        if (m_menu->IsItemHidden(i))
            continue;
        if (m_menu->IsSeparatorItem(i)) {
            PGCSetFillColor(gc, 0.82, 0.82, 0.82, 1);
            PGCFillRect(gc, PRectMake(row.origin.x + 1, std::floor(mid), row.size.width - 2, 1));
            continue;
        }
        const bool lit = (long)i == m_highlighted;
        if (lit) {
            PGCSetFillColor(gc, blue.red, blue.green, blue.blue, 1);
            PGCFillRect(gc, Inset(row, 1, 0));
        }
        PColor colour = m_menu->IsItemEnabled(i) ? PColorControlText() : PColorDisabledControlText();
        if (lit)
            colour = PColor{1, 1, 1, 1};
        // Fill and stroke both take the text colour, so the tick, the dash and the submenu arrow
        // follow the enabled and highlighted look of the title.
        PGCSetFillColor(gc, colour.red, colour.green, colour.blue, colour.alpha);
        PGCSetStrokeColor(gc, colour.red, colour.green, colour.blue, colour.alpha);
        PFont* font = m_menu->GetItemFont(i) ? m_menu->GetItemFont(i) : MenuFont();
        const double line = PFontGetLineHeight(font);
        if (PImage* image = m_menu->GetItemImage(i)) {
            const PSize size = ImageSize(image, row.size.height);
            PGCDrawImageFlipped(gc,
                                PRectMake(row.origin.x + PMenuViewMarkColumn,
                                          row.origin.y + std::round((row.size.height - size.height) / 2), size.width,
                                          size.height),
                                image, m_menu->IsItemEnabled(i) ? 1 : 0.5);
        }
        // Each title is centred by the line height of its own font, since the items may use
        // different ones.
        DrawText(gc, m_menu->GetItemTitle(i), font, colour,
                 PPointMake(row.origin.x + m_titleLeft, row.origin.y + (row.size.height - line) / 2));
        const int state = m_menu->GetItemState(i);
        if (state == PButtonStateOn) {
            // The wider line is safe for the border, which was stroked before the loop.
            PGCSetLineWidth(gc, 2);
            PGCBeginPath(gc);
            PGCMoveToPoint(gc, row.origin.x + 6, mid);
            PGCAddLineToPoint(gc, row.origin.x + 9.5, mid + 3.5);
            PGCAddLineToPoint(gc, row.origin.x + 16, mid - 4);
            PGCStrokePath(gc);
        } else if (state == PButtonStateMixed) {
            PGCFillRect(gc, PRectMake(row.origin.x + 6, mid - 1, 9, 2));
        }
        const std::string key =
            PMenuCopyKeyEquivalentText(m_menu->GetItemKeyEquivalent(i), m_menu->GetItemKeyEquivalentModifierMask(i));
        if (!key.empty()) {
            // Measured again so the text can be placed to end at the key column: a text 40 points
            // wide starts 40 points to its left.
            const double width = PTextMeasureLine(MenuFont(), key.c_str(), key.size()).width;
            const double keyLine = PFontGetLineHeight(MenuFont());
            DrawText(gc, key.c_str(), MenuFont(), colour,
                     PPointMake(row.origin.x + m_keyColumn - width, row.origin.y + (row.size.height - keyLine) / 2));
        }
        if (m_menu->GetItemSubmenu(i)) {
            // The arrow is 5 points wide and starts 14 from the right edge, so its tip stays 9
            // points inside the row.
            const double x = row.origin.x + row.size.width - 14;
            PGCBeginPath(gc);
            PGCMoveToPoint(gc, x, mid - 4);
            PGCAddLineToPoint(gc, x + 5, mid);
            PGCAddLineToPoint(gc, x, mid + 4);
            PGCClosePath(gc);
            PGCFillPath(gc);
        }
    }
}
