/*
 * Shows, selects and edits attributed text held in a PTextStorage. The text is laid out lazily:
 * setters and edits only flag the cached layout, and EnsureLayout rebuilds it when a size, caret,
 * hit test or drawing needs positions. Key, mouse and input method events become index ranges;
 * user edits pass through UserReplace, which asks the change hook, and ReplaceWithUndo, which
 * records the undo before touching the storage. Code that changes the storage must call
 * TextStorageDidChange afterwards, so that selection, marked range, cache and frame fit the new
 * text. Indexes are UTF-16 units while Pango counts UTF-8 bytes, and each paragraph keeps a table
 * to translate between them.
 */
#include "platform/controls/PTextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/drawing/PFont.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PScrollView.h"
#include "platform/drawing/PTextPrivate.h"
#include "platform/controls/PTextStoragePrivate.h"
#include "platform/windows/PWindow.h"

// Every paragraph is its own Pango layout, laid out at the font's real
// size. Lines are placed by hand: alignment is applied per line against
// the container's width, so that text that does not wrap aligns too.

namespace {

// Compared with the event's key code in HandleKeyDown, where Return and Enter share one branch and
// the rest choose a command or a caret move.
constexpr unsigned kKeyReturn = 36;
constexpr unsigned kKeyTab = 48;
constexpr unsigned kKeyBackspace = 51;
constexpr unsigned kKeyEnter = 76;
constexpr unsigned kKeyHome = 115;
constexpr unsigned kKeyPageUp = 116;
constexpr unsigned kKeyForwardDelete = 117;
constexpr unsigned kKeyEnd = 119;
constexpr unsigned kKeyPageDown = 121;
constexpr unsigned kKeyLeft = 123;
constexpr unsigned kKeyRight = 124;
constexpr unsigned kKeyDown = 125;
constexpr unsigned kKeyUp = 126;

// Container widths beyond this do not wrap (Pango's units are ints).
constexpr double kPTextViewWrapLimit = 1.0e6;

// One laid-out line, already placed in view coordinates, so hit testing and drawing need no
// further offsets. It takes no reference on the Pango line, so a record must not outlive the
// layout it came from.
struct PTextViewLine {
    PangoLayoutLine* line = nullptr; // owned by the paragraph's layout
    uint64_t start = 0;              // UTF-16, in the text
    uint64_t length = 0;
    double x = 0;        // the line's left end in the view
    double top = 0;      // in the view
    double height = 0;
    double baseline = 0; // in the view
    double width = 0;
};

// One paragraph and its layout. There is no destructor here: the layout's reference is handed on
// by plain pointer copy and given back in Layout::Clear, so exactly one record may end up holding
// it.
struct PTextViewParagraph {
    uint64_t start = 0;
    uint64_t length = 0; // without its break
    PangoLayout* layout = nullptr;
    // For an e with acute accent, an emoji and an "a" (four units) the entries are 0, 2, 6, 6, 7.
    // Values never fall, which the binary search in PTextViewUnitOfByte depends on.
    std::vector<uint32_t> byteOf; // UTF-16 offset -> byte offset, length + 1 entries
    std::vector<PTextViewLine> lines;
    double top = 0;
    double bottom = 0;
};

// Finds the last unit whose byte offset is not past the given byte. With offsets 0, 4, 4, 5 (an
// emoji, then "a"), byte 4 gives unit 2, the "a", and byte 2, inside the emoji, gives unit 0.
// Negative bytes count as 0.
uint64_t PTextViewUnitOfByte(const PTextViewParagraph& p, int byte)
{
    const auto it = std::upper_bound(p.byteOf.begin(), p.byteOf.end(), static_cast<uint32_t>(std::max(byte, 0)));
    const uint64_t unit = static_cast<uint64_t>(it - p.byteOf.begin());
    return unit > 0 ? unit - 1 : 0;
}

// The apostrophe keeps "don't" one word. Surrogates count as word characters one by one, so a
// word's edge never falls inside a pair.
bool PTextViewIsWordCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'_' || (c >= 0xD800 && c <= 0xDFFF) || PTextIsLetter(c) ||
           c == u'\'';
}

// Scales 0..1 to Pango's 16-bit range, so 0.5 becomes 32768. Values outside are cut first, because
// the cast would otherwise wrap them round; NaN comes out as 0.
guint16 PTextViewColorComponent(double v)
{
    return static_cast<guint16>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 65535));
}

} // namespace

// The cache behind EnsureLayout. It owns one reference to each paragraph's PangoLayout, and its
// paragraphs are in text order, which LineOf uses to stop early.
struct PTextView::Layout {
    std::vector<PTextViewParagraph> paragraphs;
    double usedWidth = 0;
    double usedHeight = 0;
    bool valid = false;
    // The container width the paragraphs were wrapped at; a different current width makes
    // EnsureLayout rebuild even while valid is set.
    double builtWidth = -1;

    ~Layout() { Clear(); }
    // Line pointers taken from the paragraphs are dead after this. The width is left alone, since
    // EnsureLayout sets it straight afterwards.
    void Clear()
    {
        for (PTextViewParagraph& p : paragraphs)
            if (p.layout)
                g_object_unref(p.layout);
        paragraphs.clear();
        valid = false;
    }
    // The line that holds the index (at a line's end, that line unless the
    // next starts there).
    const PTextViewLine* LineOf(uint64_t index, const PTextViewParagraph** para) const
    {
        const PTextViewLine* found = nullptr;
        for (const PTextViewParagraph& p : paragraphs) {
            // Later paragraphs start further on still, so none of them can hold the index.
            if (index < p.start)
                break;
            for (const PTextViewLine& line : p.lines) {
                // The last line starting at or before the index wins. In "ab\ncd" index 2, the
                // break, stays on the first line because the second starts at 3; where a wrapped
                // line ends at 6 and the next begins there, 6 belongs to the next.
                if (line.start <= index) {
                    found = &line;
                    if (para)
                        *para = &p;
                }
            }
        }
        return found;
    }
};

PTextView::PTextView(PRect frame) : PView(frame)
{
    m_layout = new Layout;
}

// Undo actions hold a bare pointer to the view, so they must be gone from the manager before the
// view is. This empties the manager's whole list, not just this view's entries.
PTextView::~PTextView()
{
    delete m_layout;
    if (m_font)
        PFontRelease(m_font);
    if (m_typingUndo)
        m_typingUndo->Release();
    if (m_undo) {
        m_undo->RemoveAllActions();
        m_undo->Release();
    }
    if (m_inputContext) {
        m_inputContext->Deactivate();
        // The client is a member of this view, while the context may live on through someone
        // else's reference, so the tie is cut before the release.
        m_inputContext->SetClient(nullptr);
        m_inputContext->Release();
    }
}

void PTextView::InvalidateLayout()
{
    // The old paragraphs stay allocated until EnsureLayout next runs, so several changes in a row
    // cost a single rebuild. The UTF-8 copy is dropped too, because edits reach it only through
    // this method.
    m_layout->valid = false;
    m_utf8Valid = false;
    SetNeedsDisplay();
}

// To be called after every direct change to m_storage. The ranges are mended first, then the cache
// is flagged, and only then is the frame fitted, because SizeToFit measures the fresh layout.
void PTextView::TextStorageDidChange()
{
    const uint64_t n = m_storage.GetLength();
    m_selection = m_storage.Clamp(m_selection);
    // A marked range reaching past the end is dropped whole rather than cut, as what remained
    // would no longer be the input method's composition.
    if (m_marked.End() > n)
        m_marked = PTextRange{};
    (void)n;
    InvalidateLayout();
    SizeToFit();
}

// Replaces everything with the typing attributes and puts the caret at the end. It registers no
// undo and does not ask the change hook; null counts as empty text.
void PTextView::SetString(const char* text)
{
    const std::u16string units = PTextUTF16FromUTF8(text ? text : "", text ? std::strlen(text) : 0);
    m_marked = PTextRange{};
    m_storage.Replace(PTextRange{0, m_storage.GetLength()}, units.data(), units.size(), m_typing);
    m_selection = PTextRange{m_storage.GetLength(), 0};
    TextStorageDidChange();
}

// Converts on the first call after a change and keeps the result. The pointer belongs to the view
// and holds until a later call has to convert again, so callers that keep the text must copy it.
const char* PTextView::GetString() const
{
    if (!m_utf8Valid) {
        m_utf8 = PTextStorageCopyUTF8(m_storage);
        m_utf8Valid = true;
    }
    return m_utf8.c_str();
}

void PTextView::SetDefaultFont(PFont* font)
{
    // Retaining the new font before releasing the old one lets the current font be set again
    // without its count reaching zero. Null is allowed: EnsureLayout then makes a label font in
    // the system size.
    if (font)
        PFontRetain(font);
    if (m_font)
        PFontRelease(m_font);
    m_font = font;
    InvalidateLayout();
    SizeToFit();
}

void PTextView::SetTextColor(PColor color)
{
    m_textColor = color;
    // The colour is written into the Pango attributes when the layout is built, so a redraw alone
    // would still show the old one.
    InvalidateLayout();
}

void PTextView::SetDefaultAlignment(PTextAlignment alignment)
{
    // Holds just for paragraphs without a paragraph style; EnsureLayout lets a style's own
    // alignment win.
    m_alignment = alignment;
    InvalidateLayout();
}

void PTextView::SetDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    SetNeedsDisplay();
}

void PTextView::SetBackgroundColor(PColor color)
{
    m_background = color;
    SetNeedsDisplay();
}

double PTextView::GetContainerWidth() const
{
    // A view 200 wide with an inset of 5 on each side and no adjustment gives 190. The result is
    // kept from going below zero when the insets exceed the view.
    if (m_widthTracksView)
        return std::max(0.0, GetBounds().size.width - 2 * m_inset.width + m_widthAdjustment);
    return m_containerWidth;
}

void PTextView::SetContainerWidthAdjustment(double adjustment)
{
    m_widthAdjustment = std::isfinite(adjustment) ? adjustment : 0;
    InvalidateLayout();
}

void PTextView::SetContainerWidth(double width)
{
    // Infinity and NaN both mean an unbounded container, and a negative width becomes 0.
    m_containerWidth = std::isfinite(width) ? std::max(0.0, width) : PTextLayoutUnbounded;
    InvalidateLayout();
}

void PTextView::SetWidthTracksView(bool tracks)
{
    m_widthTracksView = tracks;
    InvalidateLayout();
}

void PTextView::SetContainerInset(PSize inset)
{
    m_inset = inset;
    InvalidateLayout();
}

void PTextView::SetHorizontallyResizable(bool resizable)
{
    m_hResizable = resizable;
    SizeToFit();
}

void PTextView::SetVerticallyResizable(bool resizable)
{
    m_vResizable = resizable;
    SizeToFit();
}

void PTextView::SetUndoManager(PUndoManager* manager)
{
    // Retained before the old one is released, so setting the same manager again keeps it alive.
    if (manager)
        manager->Retain();
    if (m_undo)
        m_undo->Release();
    m_undo = manager;
}

PTextInputContext* PTextView::GetTextInputContext()
{
    // Made on first demand, which comes from BecomeFirstResponder for an editable view. Other
    // methods test the pointer instead of calling this, so that they do not create a context
    // needlessly.
    if (!m_inputContext)
        m_inputContext = new PTextInputContext(&m_client);
    return m_inputContext;
}

void PTextView::FrameDidChange()
{
    PView::FrameDidChange();
    // Text wraps by width alone, so a change of height keeps the layout. The small tolerance
    // ignores rounding noise in the frame's arithmetic.
    if (m_widthTracksView && std::fabs(m_layout->builtWidth - GetContainerWidth()) > 1e-9)
        InvalidateLayout();
}

// Layout.

void PTextView::EnsureLayout()
{
    // Rebuilds the whole text unless the cache is valid for the current width. The text is split
    // at paragraph breaks; each piece becomes UTF-8 with an offset table, gets attributes per run,
    // is broken into lines by Pango, and has its lines placed below the running y. Since this
    // clears the old paragraphs first, callers must not keep line or paragraph pointers across a
    // change and a second call.
    const double containerWidth = GetContainerWidth();
    if (m_layout->valid && m_layout->builtWidth == containerWidth)
        return;
    m_layout->Clear();
    m_layout->builtWidth = containerWidth;
    PTextThreadState& thread = PTextThread();
    // With no Pango context the cache counts as valid but holds no paragraphs.
    // CharacterIndexForPoint then answers 0 and GetCaretRect a fixed rectangle.
    if (!thread.context) {
        m_layout->valid = true;
        return;
    }
    PFont* baseFont = m_font;
    // Set only when the font is made here. The family name taken from it is used for every run, so
    // the font is released after the last paragraph and not before.
    PFont* ownFont = nullptr;
    if (!baseFont)
        baseFont = ownFont = PFontCreateLabelFont(PFontGetSystemFontSize());
    const char* baseFamily = PFontGetFamilyName(baseFont);
    const double baseSize = PFontGetPointSize(baseFont);
    const bool wraps = containerWidth < kPTextViewWrapLimit;
    const double lineWidth = std::max(0.0, containerWidth - 2 * m_padding);
    // The width lines align in: the container's, or the view's when the
    // container is unbounded.
    const double alignWidth =
        wraps ? lineWidth : std::max(0.0, GetBounds().size.width - 2 * m_inset.width - 2 * m_padding);
    // Builds the font for a set of attributes, with the base font filling in an empty family or a
    // size of 0. The caller must free the result. The size is absolute, so Pango applies no
    // resolution scaling: 12 becomes 12 * 1024 units. Limits of 0.5 and 1000 keep extreme sizes in
    // a range Pango can lay out.
    auto description = [&](const PTextAttributes& a) {
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, a.family[0] ? a.family : baseFamily);
        const double size = a.size > 0 ? a.size : baseSize;
        pango_font_description_set_absolute_size(d, std::fmax(std::fmin(size, 1000.0), 0.5) * PANGO_SCALE);
        pango_font_description_set_weight(d, a.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, a.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        return d;
    };

    const std::u16string_view text(m_storage.GetCharacters(), m_storage.GetLength());
    const uint64_t n = text.size();
    double y = m_inset.height;
    double usedWidth = 0;
    uint64_t start = 0;
    // Runs at least once, so an empty text still has one empty paragraph for the caret to stand
    // in. "a\n" gives a paragraph at 0 with length 1 and an empty one at 2.
    while (true) {
        uint64_t end = start;
        while (end < n && !PTextIsParagraphBreak(text[end]))
            ++end;
        PTextViewParagraph p;
        p.start = start;
        p.length = end - start;
        // The first character's look and paragraph style; an empty last
        // paragraph takes the one before, an empty text the typing ones.
        const PTextAttributes& look = (start < n) ? m_storage.GetAttributesAt(start)
                                                  : (n == 0 ? m_typing : m_storage.GetAttributesAt(n - 1));
        const PTextAttributes& para = look;
        std::string utf8;
        p.byteOf.reserve(p.length + 1);
        for (uint64_t i = start; i < end; ++i) {
            p.byteOf.push_back(static_cast<uint32_t>(utf8.size()));
            uint32_t c = text[i];
            // Both halves are converted together, as each alone would turn into U+FFFD. The test
            // against end keeps a pair from reaching past the paragraph, and a lone surrogate
            // falls through to the single conversion below.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < end && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                const std::string pair = PTextUTF8FromUTF16(&text[i], 2);
                utf8 += pair;
                ++i;
                p.byteOf.push_back(static_cast<uint32_t>(utf8.size())); // inside the pair: its end
                continue;
            }
            utf8 += PTextUTF8FromUTF16(&text[i], 1);
        }
        // The extra entry is the total byte count. It lets the end of a run, or a caret behind the
        // last character, be looked up like any other offset.
        p.byteOf.push_back(static_cast<uint32_t>(utf8.size()));
        p.layout = pango_layout_new(thread.context);
        PangoFontDescription* d = description(look);
        pango_layout_set_font_description(p.layout, d);
        pango_font_description_free(d);
        pango_layout_set_text(p.layout, utf8.data(), static_cast<int>(utf8.size()));
        PangoAttrList* attrs = pango_attr_list_new();
        uint64_t i = start;
        while (i < end) {
            // Limiting the run to this paragraph keeps both its ends inside byteOf. Paragraph
            // attributes are left out of the comparison, since a difference in them alone needs no
            // new character run.
            const PTextRange run = m_storage.GetRunAt(i, false, PTextRange{start, end - start});
            const PTextAttributes& a = m_storage.GetAttributesAt(i);
            const guint b0 = p.byteOf[run.location - start];
            const guint b1 = p.byteOf[run.End() - start];
            // Gives the attribute the run's byte span. The list takes ownership on insertion, so
            // it must not be freed here.
            auto add = [&](PangoAttribute* attr) {
                attr->start_index = b0;
                attr->end_index = b1;
                pango_attr_list_insert(attrs, attr);
            };
            PangoFontDescription* fd = description(a);
            // Pango copies the description into the attribute, so ours is freed right after.
            add(pango_attr_font_desc_new(fd));
            pango_font_description_free(fd);
            const PColor c = a.hasColor ? a.color : m_textColor;
            add(pango_attr_foreground_new(PTextViewColorComponent(c.red), PTextViewColorComponent(c.green),
                                          PTextViewColorComponent(c.blue)));
            if (a.underline)
                add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (a.strike)
                add(pango_attr_strikethrough_new(TRUE));
            if (a.hasBackColor)
                add(pango_attr_background_new(PTextViewColorComponent(a.backColor.red),
                                              PTextViewColorComponent(a.backColor.green),
                                              PTextViewColorComponent(a.backColor.blue)));
            i = run.End();
        }
        // Underlines the input method's composition while it is being typed. This applies when the
        // composition lies within one paragraph, since its ends are looked up in this paragraph's
        // table.
        if (m_marked.length && m_marked.location >= start && m_marked.End() <= end) {
            PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            u->start_index = p.byteOf[m_marked.location - start];
            u->end_index = p.byteOf[m_marked.End() - start];
            pango_attr_list_insert(attrs, u);
        }
        pango_layout_set_attributes(p.layout, attrs);
        // The layout has taken its own reference to the list, so this gives back the one from
        // creation.
        pango_attr_list_unref(attrs);
        const bool hasPara = para.hasParagraph;
        // Cut to 100000 either way, because the scaled value must fit an int: 100000 * 1024 is
        // about 102 million. In Pango a negative indent hangs, moving the lines after the first
        // instead.
        const double indent = hasPara ? std::fmin(std::fmax(para.firstLineHeadIndent, -1.0e5), 1.0e5) : 0;
        pango_layout_set_indent(p.layout, static_cast<int>(indent * PANGO_SCALE));
        if (wraps) {
            // At least 1, so that a container narrower than its padding still wraps at something
            // positive. The largest wrapping width, a million, scales to about 1024 million and
            // still fits an int. The other branch's -1 is Pango's value for no wrapping.
            pango_layout_set_width(p.layout, static_cast<int>(std::max(1.0, lineWidth) * PANGO_SCALE));
            // Lines break between words, and inside a word only when it is wider than the line.
            pango_layout_set_wrap(p.layout, PANGO_WRAP_WORD_CHAR);
        } else {
            pango_layout_set_width(p.layout, -1);
        }
        const PTextAlignment alignment = hasPara ? para.alignment : m_alignment;
        // The share of a line's free space that goes to its left: none for Natural and anything
        // else not tested here, half for Center, all for Right.
        double align = 0;
        if (alignment == PTextAlignment::Center)
            align = 0.5;
        else if (alignment == PTextAlignment::Right)
            align = 1;
        // Taken before spaceBefore is added, as bottom is taken after spaceAfter, so the two
        // enclose the spacing as well and paragraphs meet without gaps in the dirty test.
        p.top = y;
        y += hasPara ? std::fmin(std::fmax(para.spaceBefore, 0.0), 1.0e5) : 0;
        PangoLayoutIter* iter = pango_layout_get_iter(p.layout);
        // The iterator already stands on the first line, and even an empty paragraph has one, so
        // the body runs before the first advance.
        do {
            PTextViewLine line;
            line.line = pango_layout_iter_get_line_readonly(iter);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            int y0 = 0, y1 = 0;
            pango_layout_iter_get_line_yrange(iter, &y0, &y1);
            const int baseline = pango_layout_iter_get_baseline(iter);
            const int lineStart = line.line ? line.line->start_index : 0;
            const int lineEnd = line.line ? lineStart + line.line->length : 0;
            // Pango gives byte positions within the paragraph; adding the paragraph's start makes
            // them text positions. A wrapped line's length includes the space it broke at.
            line.start = start + PTextViewUnitOfByte(p, lineStart);
            line.length = start + PTextViewUnitOfByte(p, lineEnd) - line.start;
            if (static_cast<size_t>(lineEnd) >= utf8.size())
                line.length = end - line.start;
            line.width = logical.width / double(PANGO_SCALE);
            // What Pango itself shifts the line by, such as the first line's indent. The alignment
            // below works on the space that is left after it.
            const double lx = logical.x / double(PANGO_SCALE);
            line.x = m_inset.width + m_padding + lx + align * std::max(0.0, alignWidth - lx - line.width);
            // Pango's line ranges divide the layout's height among the lines, so neighbouring
            // lines touch and selection rectangles built from them show no stripes.
            line.top = y + y0 / double(PANGO_SCALE);
            line.height = (y1 - y0) / double(PANGO_SCALE);
            line.baseline = y + baseline / double(PANGO_SCALE);
            // Measured without the alignment shift, so that sizing the view to its text does not
            // depend on how the text is aligned.
            usedWidth = std::max(usedWidth, lx + line.width + 2 * m_padding);
            p.lines.push_back(line);
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        int height = 0;
        pango_layout_get_size(p.layout, nullptr, &height);
        y += height / double(PANGO_SCALE);
        y += hasPara ? std::fmin(std::fmax(para.spaceAfter, 0.0), 1.0e5) : 0;
        p.bottom = y;
        // The move copies the bare layout pointer, and p goes away without releasing it, so the
        // reference now belongs to the cache.
        m_layout->paragraphs.push_back(std::move(p));
        if (end >= n)
            break;
        // Steps over the one break unit. After a final break this equals n, and the next round
        // adds the empty last paragraph.
        start = end + 1;
    }
    m_layout->usedWidth = usedWidth;
    m_layout->usedHeight = y - m_inset.height;
    m_layout->valid = true;
    if (ownFont)
        PFontRelease(ownFont);
}

// An empty text counts 0 although its layout has one empty line. "a\n" counts 1, and so does "\n",
// because the paragraph behind the last break is taken off again.
uint64_t PTextView::GetLineFragmentCount()
{
    if (m_storage.GetLength() == 0)
        return 0;
    EnsureLayout();
    uint64_t count = 0;
    for (const PTextViewParagraph& p : m_layout->paragraphs)
        count += p.lines.size();
    // The empty paragraph after a final break is no line of its own.
    const PTextViewParagraph& last = m_layout->paragraphs.back();
    if (last.length == 0 && last.start > 0)
        --count;
    return count;
}

// Copies as many ranges as fit and returns the full number, so a caller can ask with null first
// and then come back with enough room.
size_t PTextView::GetLineFragmentRanges(PTextRange* ranges, size_t capacity)
{
    const std::vector<PTextRange> all = LineFragmentRanges();
    for (size_t i = 0; ranges && i < all.size() && i < capacity; ++i)
        ranges[i] = all[i];
    return all.size();
}

// Follows the same rules as GetLineFragmentCount, and the two must stay in step. Paragraph breaks
// belong to no range: "ab\ncd\n" gives {0, 2} and {3, 2}.
std::vector<PTextRange> PTextView::LineFragmentRanges()
{
    std::vector<PTextRange> out;
    if (m_storage.GetLength() == 0)
        return out;
    EnsureLayout();
    for (const PTextViewParagraph& p : m_layout->paragraphs)
        for (const PTextViewLine& line : p.lines)
            out.push_back(PTextRange{line.start, line.length});
    const PTextViewParagraph& last = m_layout->paragraphs.back();
    if (last.length == 0 && last.start > 0 && !out.empty())
        out.pop_back();
    return out;
}

PSize PTextView::GetUsedSize()
{
    EnsureLayout();
    return PSizeMake(m_layout->usedWidth, m_layout->usedHeight);
}

void PTextView::SizeToFit()
{
    // The flag stops a nested run, should setting the frame below lead back here. It is cleared at
    // the end, so any new early return after it is set must clear it too.
    if (m_inSizeToFit || (!m_hResizable && !m_vResizable))
        return;
    m_inSizeToFit = true;
    PSize size = GetFrame().size;
    PSize visible{0, 0};
    // Inside a clip view the text view is at least as large as the visible part, so clicks below a
    // short text still land in it.
    if (auto* clip = dynamic_cast<PClipView*>(GetSuperview()))
        visible = clip->GetBounds().size;
    const PSize used = GetUsedSize();
    // Rounded up so the last fraction of a line is not cut off: a used width of 180.3 with insets
    // of 5 gives 191, or 300 when the clip view shows 300.
    if (m_hResizable)
        size.width = std::max(std::ceil(used.width + 2 * m_inset.width), visible.width);
    if (m_vResizable)
        size.height = std::max(std::ceil(used.height + 2 * m_inset.height), visible.height);
    if (size.width != GetFrame().size.width || size.height != GetFrame().size.height)
        SetFrameSize(size);
    m_inSizeToFit = false;
}

// Takes the last line whose top is not below the point, then lets Pango find the character. Points
// above the text fall to the first line and points below to the last, so any point gives an index.
uint64_t PTextView::CharacterIndexForPoint(PPoint point)
{
    EnsureLayout();
    if (m_layout->paragraphs.empty())
        return 0;
    const PTextViewParagraph* para = &m_layout->paragraphs.front();
    const PTextViewLine* line = nullptr;
    for (const PTextViewParagraph& p : m_layout->paragraphs) {
        for (const PTextViewLine& l : p.lines) {
            // The first line is taken unconditionally, which covers points above it. Space between
            // paragraphs goes to the line above.
            if (!line || point.y >= l.top) {
                line = &l;
                para = &p;
            }
        }
    }
    if (!line || !line->line)
        return para->start;
    int index = 0, trailing = 0;
    const int x = static_cast<int>(std::lround((point.x - line->x) * PANGO_SCALE));
    pango_layout_line_x_to_index(line->line, x, &index, &trailing);
    // A click on the right half of "b" in "ab" gives index 1 with trailing 1, which the steps
    // below turn into 2. If "hello world" wraps after the space, a click beyond the first line's
    // end would give 6, the next line's start, and is moved back to 5.
    uint64_t unit = para->start + PTextViewUnitOfByte(*para, index);
    // Trailing counts characters (code points).
    while (trailing-- > 0 && unit < para->start + para->length)
        unit = NextIndex(unit);
    // A click past a wrapped line's end stays on that line.
    if (line->length && unit >= line->start + line->length && line->start + line->length < para->start + para->length)
        unit = PreviousIndex(line->start + line->length);
    return std::min(unit, m_storage.GetLength());
}

// Returns a rectangle one wide and as high as the index's line. Indexes past the end count as the
// end, and a layout without lines gets a stand-alone default at the text origin.
PRect PTextView::GetCaretRect(uint64_t index)
{
    EnsureLayout();
    index = std::min(index, m_storage.GetLength());
    const PTextViewParagraph* para = nullptr;
    const PTextViewLine* line = m_layout->LineOf(index, &para);
    if (!line || !para)
        return PRectMake(m_inset.width + m_padding, m_inset.height, 1, 14);
    double x = 0;
    if (line->line) {
        int xPos = 0;
        // Keeps the lookup within the offset table, whose last entry stands for the paragraph's
        // end.
        const uint64_t local = std::min(index - para->start, para->length);
        pango_layout_line_index_to_x(line->line, static_cast<int>(para->byteOf[local]), FALSE, &xPos);
        x = xPos / double(PANGO_SCALE);
    }
    return PRectMake(std::floor(line->x + x), line->top, 1, line->height);
}

size_t PTextView::GetRectsForRange(PTextRange range, PRect* rects, size_t capacity)
{
    const std::vector<PRect> all = RectsForRange(range);
    for (size_t i = 0; rects && i < all.size() && i < capacity; ++i)
        rects[i] = all[i];
    return all.size();
}

// Gives one rectangle for each line the range touches, found by cutting the range to the line and
// asking Pango for the x of both ends. An empty range gives none.
std::vector<PRect> PTextView::RectsForRange(PTextRange range)
{
    std::vector<PRect> out;
    range = m_storage.Clamp(range);
    if (!range.length)
        return out;
    EnsureLayout();
    for (const PTextViewParagraph& p : m_layout->paragraphs) {
        // The 1 counts the paragraph's break. A paragraph of length 3 at 0 covers units 0 to 3, so
        // a range starting at 4 skips it and one starting at 3 does not.
        if (p.start > range.End() || p.start + p.length + 1 <= range.location)
            continue;
        for (const PTextViewLine& line : p.lines) {
            const uint64_t a = std::max(range.location, line.start);
            // The break belongs to the paragraph's last line; the final paragraph has none.
            const bool holdsBreak = &line == &p.lines.back() && p.start + p.length < m_storage.GetLength();
            const uint64_t lineEnd = line.start + line.length + (holdsBreak ? 1 : 0);
            const uint64_t b = std::min(range.End(), lineEnd);
            if (a >= b || !line.line)
                continue;
            // Offsets are within the paragraph, and the unit behind its break is cut back to its
            // end. When the break alone is selected both ends coincide, and the rectangle is just
            // the 4 added below.
            const uint64_t la = std::min(a - p.start, p.length), lb = std::min(b - p.start, p.length);
            int x0 = 0, x1 = 0;
            pango_layout_line_index_to_x(line.line, static_cast<int>(p.byteOf[la]), FALSE, &x0);
            pango_layout_line_index_to_x(line.line, static_cast<int>(p.byteOf[lb]), FALSE, &x1);
            // In right-to-left text the range's start lies to the right of its end, hence the
            // smaller and the larger x.
            double left = line.x + std::min(x0, x1) / double(PANGO_SCALE);
            double right = line.x + std::max(x0, x1) / double(PANGO_SCALE);
            // A selected line break shows as a sliver of its own.
            if (b == lineEnd && holdsBreak)
                right += 4;
            out.push_back(PRectMake(left, line.top, right - left, line.height));
        }
    }
    return out;
}

// Selection.

void PTextView::SetSelectedRange(PTextRange range)
{
    // The direct way for code to set the selection: the WillChangeSelection hook is not asked and
    // nothing scrolls. ProposeSelectedRange is the one for user actions.
    range = m_storage.Clamp(range);
    if (range == m_selection)
        return;
    m_selection = range;
    SelectionChanged(false);
}

void PTextView::SelectAll()
{
    ProposeSelectedRange(PTextRange{0, m_storage.GetLength()});
}

void PTextView::ProposeSelectedRange(PTextRange range)
{
    range = m_storage.Clamp(range);
    // The hook may answer with a different range, so its result is cut to the text again before it
    // is stored.
    const PTextRange chosen = m_storage.Clamp(WillChangeSelection(m_selection, range));
    if (chosen == m_selection)
        return;
    m_selection = chosen;
    SelectionChanged(true);
}

void PTextView::SelectionChanged(bool scroll)
{
    // Shows the end of the selection, by scrolling to an empty range there.
    if (scroll)
        ScrollRangeToVisible(PTextRange{m_selection.End(), 0});
    SetNeedsDisplay();
    SelectionDidChange();
}

void PTextView::SetSelectionShown(bool shown)
{
    m_selectionShown = shown;
    SetNeedsDisplay();
}

void PTextView::SetSelectedTextBackground(PColor color)
{
    m_selectedBackground = color;
    SetNeedsDisplay();
}

void PTextView::SetSelectedTextColor(bool has, PColor color)
{
    m_hasSelectedTextColor = has;
    m_selectedTextColor = color;
    SetNeedsDisplay();
}

// Scrolls just far enough to show the caret at the range's end; the range's start may stay
// outside. With 100 visible from 0, a caret 14 high at 120 moves the origin to 34. Sideways, 20
// more are added so that some text around the caret shows as well. Without a clip view there is
// nothing to scroll.
void PTextView::ScrollRangeToVisible(PTextRange range)
{
    auto* clip = dynamic_cast<PClipView*>(GetSuperview());
    if (!clip)
        return;
    const PRect caret = GetCaretRect(range.End());
    PRect visible = clip->GetBounds();
    PPoint origin = visible.origin;
    if (caret.origin.y < origin.y)
        origin.y = caret.origin.y;
    else if (caret.origin.y + caret.size.height > origin.y + visible.size.height)
        origin.y = caret.origin.y + caret.size.height - visible.size.height;
    if (caret.origin.x < origin.x)
        origin.x = std::max(0.0, caret.origin.x - 20);
    else if (caret.origin.x + caret.size.width > origin.x + visible.size.width)
        origin.x = caret.origin.x + caret.size.width - visible.size.width + 20;
    if (origin.x != visible.origin.x || origin.y != visible.origin.y)
        clip->ScrollToPoint(origin);
}

// Steps back one character: two units over a surrogate pair, otherwise one. With "a" and an emoji,
// 3 leads to 1. At 0 it stays, and an index past the end counts as the end.
uint64_t PTextView::PreviousIndex(uint64_t index) const
{
    if (index == 0)
        return 0;
    const std::u16string_view t(m_storage.GetCharacters(), m_storage.GetLength());
    uint64_t i = std::min<uint64_t>(index, t.size()) - 1;
    if (i > 0 && t[i] >= 0xDC00 && t[i] <= 0xDFFF && t[i - 1] >= 0xD800 && t[i - 1] <= 0xDBFF)
        --i;
    return i;
}

// The counterpart of PreviousIndex. At the end it returns the length, which DeleteForward
// recognises as nothing to delete.
uint64_t PTextView::NextIndex(uint64_t index) const
{
    const std::u16string_view t(m_storage.GetCharacters(), m_storage.GetLength());
    if (index >= t.size())
        return t.size();
    uint64_t i = index + 1;
    if (i < t.size() && t[index] >= 0xD800 && t[index] <= 0xDBFF && t[i] >= 0xDC00 && t[i] <= 0xDFFF)
        ++i;
    return i;
}

// The range a double click selects: a run of word characters, a run of blanks, or any other
// character alone. In "don't stop" index 2 gives {0, 5} and index 5 gives {5, 1}.
PTextRange PTextView::WordAt(uint64_t index) const
{
    const std::u16string_view t(m_storage.GetCharacters(), m_storage.GetLength());
    const uint64_t n = t.size();
    if (n == 0)
        return PTextRange{};
    if (index >= n)
        index = n - 1;
    // A click past a line's end lands on the break; the word before it is meant, unless the line
    // is empty.
    if (PTextIsParagraphBreak(t[index]) && index > 0 && !PTextIsParagraphBreak(t[index - 1]))
        --index;
    auto kind = [](char16_t c) { return PTextViewIsWordCharacter(c) ? 1 : (c == u' ' || c == u'\t') ? 2 : 0; };
    const int k = kind(t[index]);
    if (k == 0)
        return PTextRange{index, NextIndex(index) - index};
    uint64_t start = index, end = index + 1;
    while (start > 0 && kind(t[start - 1]) == k)
        --start;
    while (end < n && kind(t[end]) == k)
        ++end;
    return PTextRange{start, end - start};
}

uint64_t PTextView::LineStart(uint64_t index)
{
    EnsureLayout();
    const PTextViewLine* line = m_layout->LineOf(index, nullptr);
    return line ? line->start : 0;
}

uint64_t PTextView::LineEnd(uint64_t index)
{
    EnsureLayout();
    const PTextViewParagraph* para = nullptr;
    const PTextViewLine* line = m_layout->LineOf(index, &para);
    if (!line)
        return m_storage.GetLength();
    // For "hello world" wrapped after the space this is 6, which is also where the next line
    // starts. Stepping back to 5 keeps the caret on the line it was asked about.
    uint64_t end = line->start + line->length;
    // A wrapped line ends before its trailing space.
    if (para && end < para->start + para->length && end > line->start)
        end = PreviousIndex(end);
    return end;
}

// Finds the index one line up or down by probing just outside the caret's rectangle. Above the
// first line it gives the text's start, below the last its end.
uint64_t PTextView::VerticalMove(uint64_t index, int direction)
{
    EnsureLayout();
    const PRect caret = GetCaretRect(index);
    // Remembers the column of the first vertical move, so passing through a short line does not
    // lose it. Other moves and edits reset it to -1, meaning not set.
    if (m_goalX < 0)
        m_goalX = caret.origin.x;
    const double y = direction < 0 ? caret.origin.y - 1 : caret.origin.y + caret.size.height + 1;
    if (y < m_inset.height)
        return 0;
    if (y >= m_inset.height + m_layout->usedHeight)
        return m_storage.GetLength();
    return CharacterIndexForPoint(PPointMake(m_goalX, y));
}

// Editing.

// What typed text undoes: the run typed so far goes, what it replaced
// comes back.
class PTextView::TypingUndo : public PUndoAction {
public:
    TypingUndo(PTextView* view, PTextStorage old, PTextRange typed, PTextRange selection)
        : view(view), old(std::move(old)), typed(typed), selection(selection)
    {
    }
    void Perform() override
    {
        // Going through ReplaceWithUndo registers the opposite change in turn. The selection is
        // restored afterwards, because that call leaves the caret behind the text it put in.
        view->ReplaceWithUndo(typed, old);
        view->SetSelectedRange(selection);
        view->TextDidChange();
    }

    PTextView* view; // the view removes its manager's actions when it goes
    PTextStorage old;
    // Grows while typing continues, which makes one undo take back a whole run.
    PTextRange typed;
    PTextRange selection;
};

// Every undoable edit ends here, by one of three ways: continue the current typing run, start a
// new one, or register a single change. It moves the caret behind the new text but does not call
// TextDidChange; callers do.
void PTextView::ReplaceWithUndo(PTextRange range, const PTextStorage& text)
{
    range = m_storage.Clamp(range);
    auto* typing = static_cast<TypingUndo*>(m_typingUndo);
    // Deletions have no text and so do not join a typing run, even when made while typing.
    const bool typed = m_inTyping && text.GetLength() > 0;
    if (typed && typing && !range.length && m_undo && m_undo->IsLastAction(typing) &&
        range.location == typing->typed.End()) {
        // Typing "a" at 4 records {4, 1}, and "b" at 5 then starts where that ends, giving {4, 2}.
        // Replaced text, a caret elsewhere or a newer undo action means a new run.
        typing->typed.length += text.GetLength();
    } else if (typed && m_undo && m_undo->IsUndoRegistrationEnabled()) {
        auto* action = new TypingUndo(this, m_storage.Substorage(range), PTextRange{range.location, text.GetLength()},
                                      m_selection);
        m_undo->RegisterUndo(action);
        if (m_typingUndo)
            m_typingUndo->Release();
        m_typingUndo = action; // the reference of new
    } else if (m_undo && m_undo->IsUndoRegistrationEnabled()) {
        // The old text must be copied before the storage changes below. Restored is the place the
        // new text will take: putting one unit over {2, 3} gives {2, 1}.
        PTextStorage old = m_storage.Substorage(range);
        const PTextRange restored{range.location, text.GetLength()};
        const PTextRange oldSelection = m_selection;
        // The view removes its manager's actions when it goes.
        PTextView* view = this;
        m_undo->RegisterUndoWith([view, old, restored, oldSelection]() {
            view->ReplaceWithUndo(restored, old);
            view->SetSelectedRange(oldSelection);
            view->TextDidChange();
        });
    }
    m_storage.Replace(range, text);
    m_selection = PTextRange{range.location + text.GetLength(), 0};
    m_goalX = -1;
    // The cache is flagged before scrolling, so the caret's position is measured in the new text.
    TextStorageDidChange();
    ScrollRangeToVisible(m_selection);
    SelectionDidChange();
}

// The gate for user edits: the view must be editable and the hook must agree before anything
// changes. The hook sees the range already cut to the text. Returns false when the edit was
// refused, and null text deletes the range.
bool PTextView::UserReplace(PTextRange range, const char* text)
{
    if (!m_editable)
        return false;
    range = m_storage.Clamp(range);
    if (!ShouldChangeTextInRange(range, text ? text : ""))
        return false;
    PTextStorage replacement;
    const std::u16string units = PTextUTF16FromUTF8(text ? text : "", text ? std::strlen(text) : 0);
    // Inserted characters take the typing attributes, whatever surrounds them.
    replacement.Replace(PTextRange{}, units.data(), units.size(), m_typing);
    ReplaceWithUndo(range, replacement);
    TextDidChange();
    return true;
}

void PTextView::DeleteBackward()
{
    if (m_selection.length) {
        UserReplace(m_selection, "");
        return;
    }
    if (m_selection.location == 0)
        return;
    // Removes a whole surrogate pair rather than leaving half of one.
    const uint64_t from = PreviousIndex(m_selection.location);
    UserReplace(PTextRange{from, m_selection.location - from}, "");
}

void PTextView::DeleteForward()
{
    if (m_selection.length) {
        UserReplace(m_selection, "");
        return;
    }
    const uint64_t to = NextIndex(m_selection.location);
    if (to > m_selection.location)
        UserReplace(PTextRange{m_selection.location, to - m_selection.location}, "");
}

void PTextView::RunCommand(PTextCommand command)
{
    // The hook goes first, and when it answers true the command counts as done and the default
    // below is skipped.
    if (DoCommand(command))
        return;
    switch (command) {
    case PTextCommand::InsertNewline:
    case PTextCommand::InsertLineBreak:
    case PTextCommand::InsertContainerBreak:
    case PTextCommand::InsertNewlineIgnoringFieldEditor:
        // This does not run as typing, so a line break gets an undo step of its own and the typing
        // before it is not continued after it.
        UserReplace(m_selection, "\n");
        break;
    case PTextCommand::InsertTab:
    case PTextCommand::InsertTabIgnoringFieldEditor:
        UserReplace(m_selection, "\t");
        break;
    case PTextCommand::InsertBacktab:
        break;
    case PTextCommand::DeleteBackward:
        DeleteBackward();
        break;
    case PTextCommand::DeleteForward:
        DeleteForward();
        break;
    }
}

// Offers the key to the input context, then tries caret and editing keys, then plain text. True
// means the key was used; a read-only view still uses up editing keys without acting on them.
bool PTextView::HandleKeyDown(PEvent* event)
{
    if (!event || event->GetType() != PEventType::KeyDown)
        return false;
    if (m_inputContext && m_inputContext->IsCurrent() && m_editable) {
        // Holds a reference of its own, so the context survives HandleEvent even if the view's is
        // released meanwhile.
        PRef<PTextInputContext> hold;
        hold.Set(m_inputContext);
        if (m_inputContext->HandleEvent(event))
            return true;
    }
    // Lock, keypad and function flags are removed, so they do not affect the tests below.
    const uint64_t flags = event->GetModifierFlags() & PEventModifierFlagsDeviceIndependent &
                           ~(PEventModifierFlagCapsLock | PEventModifierFlagNumericPad | PEventModifierFlagFunction);
    const bool shift = flags & PEventModifierFlagShift;
    if (flags & (PEventModifierFlagCommand | PEventModifierFlagControl))
        return false;
    const uint64_t n = m_storage.GetLength();
    // The end that moves, and the one that stays.
    const bool caretAtStart = m_anchor.location == m_selection.End() && m_selection.length;
    // If 3 to 7 is selected with the anchor at 7, the end at 3 moves and 7 stays, so Shift with
    // Left gives 2 to 7. With any other anchor the selection's end moves.
    const uint64_t moving = caretAtStart ? m_selection.location : m_selection.End();
    const uint64_t fixed = caretAtStart ? m_selection.End() : m_selection.location;
    auto moveTo = [&](uint64_t to, bool keepGoal) {
        if (!keepGoal)
            m_goalX = -1;
        // Shift stores the fixed end as the anchor, which tells the next key press which end to
        // move. Once the moving end crosses it, the range is simply turned round by min and max.
        if (shift) {
            m_anchor = PTextRange{fixed, 0};
            ProposeSelectedRange(PTextRange{std::min(fixed, to), (std::max(fixed, to) - std::min(fixed, to))});
        } else {
            m_anchor = PTextRange{to, 0};
            ProposeSelectedRange(PTextRange{to, 0});
        }
    };
    switch (event->GetKeyCode()) {
    case kKeyReturn:
    case kKeyEnter:
        if (m_editable)
            RunCommand((flags & PEventModifierFlagOption) ? PTextCommand::InsertNewlineIgnoringFieldEditor
                                                          : PTextCommand::InsertNewline);
        return true;
    case kKeyTab:
        if (m_editable)
            RunCommand(shift ? PTextCommand::InsertBacktab : PTextCommand::InsertTab);
        return true;
    case kKeyBackspace:
        if (m_editable)
            RunCommand(PTextCommand::DeleteBackward);
        return true;
    case kKeyForwardDelete:
        if (m_editable)
            RunCommand(PTextCommand::DeleteForward);
        return true;
    case kKeyLeft:
        // Without Shift, an arrow closes a selection at that side instead of stepping on from it.
        if (!shift && m_selection.length)
            moveTo(m_selection.location, false);
        else
            moveTo(PreviousIndex(moving), false);
        return true;
    case kKeyRight:
        if (!shift && m_selection.length)
            moveTo(m_selection.End(), false);
        else
            moveTo(NextIndex(moving), false);
        return true;
    case kKeyUp:
        // Keeps the remembered column, which the other moves discard.
        moveTo(VerticalMove(moving, -1), true);
        return true;
    case kKeyDown:
        moveTo(VerticalMove(moving, 1), true);
        return true;
    case kKeyHome:
        moveTo((flags & PEventModifierFlagOption) ? 0 : LineStart(moving), false);
        return true;
    case kKeyEnd:
        moveTo((flags & PEventModifierFlagOption) ? n : LineEnd(moving), false);
        return true;
    case kKeyPageUp:
    case kKeyPageDown: {
        auto* clip = dynamic_cast<PClipView*>(GetSuperview());
        // A page is the visible height less 10, so a little of the old page stays in view; it is
        // at least 10, or 100 outside a clip view.
        const double page = clip ? std::max(10.0, clip->GetBounds().size.height - 10) : 100;
        const PRect caret = GetCaretRect(moving);
        const double y = event->GetKeyCode() == kKeyPageUp ? caret.origin.y - page
                                                           : caret.origin.y + caret.size.height + page;
        moveTo(y < m_inset.height ? 0 : CharacterIndexForPoint(PPointMake(caret.origin.x, y)), false);
        return true;
    }
    default:
        break;
    }
    const char* chars = event->GetCharacters();
    // Keys that carry no text are left unused, so the event can go on to others.
    if (!PKeyCharactersAreText(chars))
        return false;
    if (m_editable)
        InsertText(chars);
    return true;
}

// Input method.

void PTextView::SetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength)
{
    (void)selectionLength;
    if (!m_editable)
        return;
    // An update replaces the composition shown so far; the first one replaces the selection.
    const PTextRange at = m_marked.length ? m_marked : m_selection;
    const std::u16string units = PTextUTF16FromUTF8(text ? text : "", text ? std::strlen(text) : 0);
    // The composition is shown in place, outside undo and the filters.
    m_storage.Replace(at, units.data(), units.size(), m_typing);
    m_marked = PTextRange{at.location, units.size()};
    // The input method counts characters; the caret goes to that one.
    uint64_t caret = at.location;
    // Counts characters, not units: with "a", an emoji and "b", a start of 2 puts the caret 3
    // units in. It stops at the composition's end when the count is too large.
    for (uint64_t k = 0; k < selectionStart && caret < m_marked.End(); ++k)
        caret = NextIndex(caret);
    m_selection = PTextRange{caret, 0};
    if (!m_marked.length)
        m_marked = PTextRange{};
    TextStorageDidChange();
}

void PTextView::InsertText(const char* text)
{
    if (!m_editable)
        return;
    // Marks the edit as typing for ReplaceWithUndo. The destructor restores the previous value on
    // every way out, so a nested call does not end the outer one's typing.
    struct Typing {
        bool& flag;
        bool was;
        explicit Typing(bool& f) : flag(f), was(f) { flag = true; }
        ~Typing() { flag = was; }
    } typing(m_inTyping);
    // The composition went in without undo, so it is taken out the same way before the final text
    // is inserted. Otherwise the undo would bring the provisional characters back as old text.
    if (m_marked.length) {
        const PTextRange marked = m_marked;
        m_marked = PTextRange{};
        m_storage.Replace(marked, nullptr, 0, m_typing);
        m_selection = PTextRange{marked.location, 0};
        TextStorageDidChange();
    }
    UserReplace(m_selection, text ? text : "");
}

void PTextView::UnmarkText()
{
    if (!m_marked.length)
        return;
    // Copied first, because InsertText removes the marked characters and then inserts this text as
    // a normal edit, with undo and the hook.
    const std::string text = PTextStorageCopyUTF8(m_storage, m_marked);
    InsertText(text.c_str());
}

PRect PTextView::FirstRectForCharacterRange() const
{
    // Measuring the caret may have to build the layout, which a const method cannot do directly.
    PTextView* self = const_cast<PTextView*>(this);
    PRect caret = self->GetCaretRect(m_marked.length ? m_marked.location : m_selection.location);
    PWindow* window = GetWindow();
    // Without a window there is no screen position, so the rectangle stays in view coordinates.
    if (!window)
        return caret;
    const PPoint inWindow = ConvertPointToView(caret.origin, nullptr);
    // Window coordinates are y-up: the caret's top converts to its top.
    return window->ConvertRectToScreen(
        PRectMake(inWindow.x, inWindow.y - caret.size.height, caret.size.width, caret.size.height));
}

// Focus.

bool PTextView::IsFocused() const
{
    PWindow* window = GetWindow();
    return window && window->GetFirstResponder() == this;
}

bool PTextView::BecomeFirstResponder()
{
    // A read-only view takes the focus for selecting and keys, but needs no input method.
    if (m_editable)
        GetTextInputContext()->Activate();
    SetNeedsDisplay();
    return true;
}

bool PTextView::ResignFirstResponder()
{
    if (m_inputContext) {
        // The pending composition is kept as normal text, and this is done while the context is
        // still active.
        if (m_marked.length)
            UnmarkText();
        m_inputContext->Deactivate();
    }
    SetNeedsDisplay();
    return true;
}

// Mouse.

void PTextView::MouseDown(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse || !m_selectable)
        return;
    PWindow* window = GetWindow();
    if (window && window->GetFirstResponder() != this)
        window->MakeFirstResponder(this);
    const PPoint at = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const uint64_t index = CharacterIndexForPoint(at);
    const int clicks = std::max(1, mouse->GetClickCount());
    // The unit of selection: 1 character, 2 word, 3 paragraph; further clicks stay at 3. Dragging
    // goes on in the same unit.
    m_unit = clicks >= 3 ? 3 : clicks;
    m_tracking = true;
    m_goalX = -1;
    PTextRange unit{index, 0};
    if (m_unit == 2)
        unit = WordAt(index);
    else if (m_unit == 3)
        unit = m_storage.GetParagraphRange(PTextRange{index, 0});
    if ((event->GetModifierFlags() & PEventModifierFlagShift) && m_unit == 1) {
        // Shift extends the selection from its fixed end, chosen as HandleKeyDown does it. With 3
        // to 7 selected and the anchor at 3, a click at 10 gives 3 to 10.
        const uint64_t fixed = m_anchor.location == m_selection.End() && m_selection.length ? m_selection.End()
                                                                                         : m_selection.location;
        m_anchor = PTextRange{fixed, 0};
        ProposeSelectedRange(PTextRange{std::min(fixed, index), std::max(fixed, index) - std::min(fixed, index)});
        return;
    }
    // Keeps the whole clicked unit, so that dragging either way never lets go of it.
    m_anchor = unit;
    ProposeSelectedRange(unit);
}

void PTextView::MouseDragged(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!m_tracking || !mouse)
        return;
    const PPoint at = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const uint64_t index = CharacterIndexForPoint(at);
    PTextRange unit{index, 0};
    if (m_unit == 2)
        unit = WordAt(index);
    else if (m_unit == 3)
        unit = m_storage.GetParagraphRange(PTextRange{index, 0});
    // Joins the clicked unit with the one under the pointer. In "one two three", a double click on
    // "two" anchors 4 to 7, and dragging back over "one" selects 0 to 7.
    const uint64_t start = std::min(m_anchor.location, unit.location);
    const uint64_t end = std::max(m_anchor.End(), unit.End());
    ProposeSelectedRange(PTextRange{start, end - start});
}

void PTextView::MouseUp(PEvent* event)
{
    (void)event;
    m_tracking = false;
}

// Drawing.

namespace {

// What DrawText hands to the drawing callback. It lives on DrawText's stack and borrows the cached
// paragraphs, so it is good just for the duration of that call.
struct PTextViewDrawJob {
    const std::vector<PTextViewParagraph>* paragraphs;
    PRect dirty;
    PTextRange selection;
    bool recolour;
    PColor colour;
};

void PTextViewDrawCallback(cairo_t* cr, double alpha, void* info)
{
    const PTextViewDrawJob& job = *static_cast<const PTextViewDrawJob*>(info);
    (void)alpha;
    for (const PTextViewParagraph& p : *job.paragraphs) {
        // Skips paragraphs wholly above or below the area to redraw.
        if (p.bottom < job.dirty.origin.y || p.top > job.dirty.origin.y + job.dirty.size.height)
            continue;
        PangoAttrList* saved = nullptr;
        const uint64_t a = std::max(job.selection.location, p.start);
        const uint64_t b = std::min(job.selection.End(), p.start + p.length);
        if (job.recolour && a < b) {
            saved = pango_layout_get_attributes(p.layout);
            pango_attr_list_ref(saved);
            PangoAttrList* copy = pango_attr_list_copy(saved);
            PangoAttribute* fg = pango_attr_foreground_new(PTextViewColorComponent(job.colour.red),
                                                           PTextViewColorComponent(job.colour.green),
                                                           PTextViewColorComponent(job.colour.blue));
            fg->start_index = p.byteOf[a - p.start];
            fg->end_index = p.byteOf[b - p.start];
            pango_attr_list_change(copy, fg);
            pango_layout_set_attributes(p.layout, copy);
            pango_attr_list_unref(copy);
        }
        for (const PTextViewLine& line : p.lines) {
            if (!line.line)
                continue;
            // Pango draws a line from its left end on the baseline, the point computed in
            // EnsureLayout.
            cairo_move_to(cr, line.x, line.baseline);
            pango_cairo_show_layout_line(cr, const_cast<PangoLayoutLine*>(line.line));
        }
        if (saved) {
            pango_layout_set_attributes(p.layout, saved);
            pango_attr_list_unref(saved);
        }
    }
}

} // namespace

void PTextView::DrawText(PGC* gc, PRect dirty, const PColor* selectionBackground)
{
    // Must come before the job is set up, which points into the cached paragraphs.
    EnsureLayout();
    // A background given by the caller shows the selection even where it is switched off, and
    // takes the place of the view's own colour. The fill is painted first so that the text lies on
    // top.
    const bool shown = m_selectionShown || selectionBackground;
    if (shown && m_selection.length) {
        const PColor c = selectionBackground ? *selectionBackground : m_selectedBackground;
        PGCSetFillColor(gc, c.red, c.green, c.blue, c.alpha);
        for (const PRect& r : RectsForRange(m_selection))
            PGCFillRect(gc, r);
    }
    PTextViewDrawJob job{&m_layout->paragraphs, dirty, m_selection,
                         shown && m_hasSelectedTextColor && m_selection.length > 0,
                         m_selectedTextColor};
    PGCDrawWithCairo(gc, &PTextViewDrawCallback, &job);
    PWindow* window = GetWindow();
    // The caret shows only in an editable, focused view of the key window, and only while nothing
    // is selected.
    if (IsFocused() && m_editable && !m_selection.length && window && window->IsKeyWindow()) {
        const PRect caret = GetCaretRect(m_selection.location);
        PGCSetFillColor(gc, 0, 0, 0, 1);
        PGCFillRect(gc, caret);
    }
}

void PTextView::DrawRect(PGC* gc, PRect dirty)
{
    if (m_drawsBackground) {
        PGCSetFillColor(gc, m_background.red, m_background.green, m_background.blue, m_background.alpha);
        PGCFillRect(gc, dirty);
    }
    DrawText(gc, dirty);
}

// Passes the result on with its length, in one piece, and returns the sink's answer. Without a
// sink it does nothing and returns false.
bool PTextChangeCase(const char* text, bool upper, PBytesSink sink, void* info)
{
    if (!sink)
        return false;
    const std::string changed = PTextChangeCaseString(text, upper);
    return sink(changed.data(), changed.size(), info);
}

std::string PTextChangeCaseString(const char* text, bool upper)
{
    if (!text)
        return std::string();
    // Going through UTF-16 and back replaces ill-formed bytes with U+FFFD, because GLib's case
    // functions require valid UTF-8.
    const std::u16string units = PTextUTF16FromUTF8(text, std::strlen(text));
    const std::string valid = PTextUTF8FromUTF16(units.data(), units.size());
    // The result may differ in length from the input, as a German sharp s becomes "SS" in upper
    // case. GLib allocates it, hence the copy and g_free below.
    gchar* changed = upper ? g_utf8_strup(valid.data(), static_cast<gssize>(valid.size()))
                           : g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
    std::string out = changed ? changed : valid;
    g_free(changed);
    return out;
}
