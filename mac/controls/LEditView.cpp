/*
 * Implements an edit view for single-line and multi-line text: it sets up wrapping and scrolling,
 * moves plain text and RTF in and out, changes attributes over ranges, and turns focus, click and
 * text events into commands for a window. Text set by the program replaces the storage through
 * ReplaceAllWithStorage and clears the undo history, while a proposed edit goes to
 * ShouldChangeTextInRange, which may refuse or convert it. Attribute setters register an undo step
 * before they touch the storage. The selection saved on losing focus is restored on regaining it
 * and stays valid until the next mouse or key event.
 */
#include "mac/controls/LEditView.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "mac/windows/LClipboard.h"
#include "mac/controls/LControlKinds.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PFont.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/files/PReadFile.h"
#include "platform/controls/PRTF.h"
#include "platform/windows/PRunLoop.h"
#include "platform/controls/PScrollView.h"
#include "platform/controls/PTextField.h"
#include "platform/windows/PWindow.h"

const char keyCmdTextDoubleClick[] = "keyCmdTextDoubleClick";
const char keyCmdTextSelectionChanged[] = "keyCmdTextSelectionChanged";
const char keyCmdTextMaximumLength[] = "keyCmdTextMaximumLength";

namespace {

// The system's double-click interval.
constexpr int64_t kLEditDoubleClickMicroseconds = 500000;
// Files read into an edit view are capped.
constexpr uint64_t kLEditMaxFileBytes = 16u * 1024u * 1024u;
// A container side that never wraps or clips.
constexpr double kLEditUnboundedSide = 10000000;
constexpr PColor kLSelectedTextBackground{0.70, 0.84, 1.0, 1};
constexpr PColor kLUnfocusedSelectedTextBackground{0.83, 0.83, 0.83, 1};
constexpr PColor kLSelectedTextColor{0, 0, 0, 1};
constexpr PColor kLPromptColor{0.67, 0.67, 0.67, 1};

// Exact comparison is enough here: SetFontColorRange only asks whether the colour it read back is
// the one it was given.
bool LEditSameColor(const PColor& a, const PColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

PScrollView* LEditEnclosingScrollView(const PView* view)
{
    // The scroll view is two levels up, with the clip view between. A view that is not hosted that
    // way yields null, so callers test the result.
    PView* clip = view ? view->GetSuperview() : nullptr;
    return clip ? dynamic_cast<PScrollView*>(clip->GetSuperview()) : nullptr;
}

bool LEditSendIfSet(PView* view, const void* key, LMacWindow* window)
{
    // A negative id means that no command is set for the key. The result is false both then and
    // when the send itself reports false, so a caller that must tell the two apart has to ask for
    // the id again, as RightMouseDown does.
    if (LViewGetCommandId(view, key) < 0)
        return false;
    return LViewSendCommandWithKey(view, key, window);
}

// The family's name lives in the attributes or in the view's font.
const char* LEditFamilyOf(const PTextAttributes& a, const PTextView* view)
{
    if (a.family[0])
        return a.family;
    PFont* font = view->GetDefaultFont();
    const char* name = font ? PFontGetFamilyName(font) : nullptr;
    // Never null, so callers can hand the result straight to strcmp and strlen.
    return name ? name : "";
}

// A sink for the platform's texts: all of them goes into the string, or
// nothing when memory is short.
bool LEditAppendBytes(const char* bytes, uint64_t length, void* info)
{
    auto& text = *static_cast<LStringLongTemplate<char>*>(info);
    if (!length)
        return true;
    // The extra byte leaves room for the terminating zero after the appended text.
    if (!text.GrowToSize(text.GetLength() + length + 1))
        return false;
    text.Append(bytes, length);
    return true;
}

// The whole regular file, capped; its bytes are the text's length.
bool LEditReadFile(const char* path, LStringLongTemplate<char>& bytes)
{
    bytes.Empty();
    uint64_t size = 0;
    const int fd = POpenRegularFile(path, kLEditMaxFileBytes, nullptr, &size);
    if (fd < 0)
        return false;
    uint64_t length = 0;
    // The reader asks for its buffer through this callback. One byte more than requested is
    // reserved so that the zero written behind the last byte below stays inside the buffer, even
    // when the file fills the capacity exactly.
    const PReadFileError error = PReadToEnd(fd, size, kLEditMaxFileBytes, length, [&bytes](uint64_t capacity) -> void* {
        return bytes.GrowToSize(capacity + 1) ? bytes.GetBuffer() : nullptr;
    });
    // Closed before the error is looked at, so that both outcomes release the descriptor.
    close(fd);
    if (error != PReadFileError::None) {
        // A partial read is dropped, so a caller never sees half a file.
        bytes.Empty();
        return false;
    }
    bytes.GetBuffer()[length] = 0;
    bytes.SetLength(length);
    return true;
}

double LEditSizeOf(const PTextAttributes& a, const PTextView* view)
{
    // A size of zero or less means that the attributes carry no size of their own; the view's font
    // decides then, and the system size when there is no font.
    if (a.size > 0)
        return a.size;
    PFont* font = view->GetDefaultFont();
    return font ? PFontGetPointSize(font) : PFontGetSystemFontSize();
}

} // namespace

// Sets up only the undo manager. Init creates one itself, so the two constructors each end up with
// exactly one.
LCocoaEditViewImpl::LCocoaEditViewImpl(PRect rect) : LCocoaTextView(rect)
{
    undoMgr = new PUndoManager;
    SetUndoManager(undoMgr);
}

LCocoaEditViewImpl::LCocoaEditViewImpl(PRect rect, LMacWindow* window, const LEditFlags& flags)
    : LCocoaTextView(rect)
{
    Init(window, flags);
}

LCocoaEditViewImpl::~LCocoaEditViewImpl()
{
    // The observer and the click timer both hold a bare pointer to this view, so they have to go
    // before the view does.
    if (m_clipObserver)
        PNotificationCenter::GetDefault().RemoveObserver(m_clipObserver);
    CancelClickCheck();
    // The base class is detached from the manager first, so it is not left with a pointer to a
    // released object.
    SetUndoManager(nullptr);
    if (undoMgr) {
        // The registered actions capture this view. They are cleared explicitly because releasing
        // the manager ends only this view's own reference to it.
        undoMgr->RemoveAllActions();
        undoMgr->Release();
    }
}

void LCocoaEditViewImpl::Init(LMacWindow* window, const LEditFlags& flags)
{
    pWindow = window;
    SetDrawsBackground(true);
    PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize());
    SetDefaultFont(font);
    SetControlFont(font);
    // Both setters have been given the font by now, and the reference obtained from
    // PFontCreateLabelFont is given back.
    PFontRelease(font);
    bIsTextChanged = false;
    bIsDoubleClick = false;
    // The flags are masked to their lowest bit here and below, so only that bit counts.
    if (flags.bSingleLine & 1) {
        bIsSingleline = true;
        SetFieldEditor(true);
        // ShouldChangeTextInRange refuses a length that reaches the limit, so the longest text
        // that can be entered is 32766 UTF-16 units, one less than 0x7fff.
        uTextMaximumLength = 0x7fff;
        SetVerticalScroll(false);
        SetHorizontalScroll(true);
        SetWidthTracksView(false);
        SetContainerWidth(kLEditUnboundedSide);
        // Has to come after SetVerticalScroll(false), which switches vertical resizing off.
        SetVerticallyResizable(true);
    } else {
        uTextMaximumLength = 0xFFFFFFFFu;
        SetVerticalScroll(flags.bVScroll & 1);
        SetHorizontalScroll(flags.bHScroll & 1);
    }
    m_resizable = flags.bResizable & 1;
    SetRichText(flags.bRichText & 1);
    // A value other than 0, 1 or 2 leaves the default alignment as it was.
    if (flags.nAlign == 0)
        SetDefaultAlignment(PTextAlignment::Left);
    else if (flags.nAlign == 1)
        SetDefaultAlignment(PTextAlignment::Center);
    else if (flags.nAlign == 2)
        SetDefaultAlignment(PTextAlignment::Right);
    bIsUppercase = flags.bUppercase & 1;
    bIsLowercase = flags.bLowercase & 1;
    bIsNumber = flags.bNumberOnly & 1;
    SetReadonly(flags.bReadOnly & 1);
    bEnabled = true;
    undoMgr = new PUndoManager;
    SetUndoManager(undoMgr);
    _acceptsFirstResponder = true;
}

// Set-up.

void LCocoaEditViewImpl::SetVerticalScroll(bool on)
{
    if (PScrollView* scroll = LEditEnclosingScrollView(this))
        scroll->SetHasVerticalScroller(on);
    // With scrolling on, the text may run on below the visible part, so the container gets a
    // practically endless height and must not follow the view. With scrolling off, the container
    // is as high as the view and the view stops growing.
    if (on)
        SetContainerHeight(kLEditUnboundedSide);
    SetHeightTracksView(!on);
    SetVerticallyResizable(on);
}

void LCocoaEditViewImpl::SetHorizontalScroll(bool on)
{
    if (PScrollView* scroll = LEditEnclosingScrollView(this))
        scroll->SetHasHorizontalScroller(on);
    // Lines stop wrapping only if the container no longer follows the view's width, so tracking is
    // switched off before the unbounded width is set.
    if (on) {
        SetWidthTracksView(false);
        SetContainerWidth(kLEditUnboundedSide);
    }
    SetHorizontallyResizable(on);
}

void LCocoaEditViewImpl::SetLeftMarginRightMargin(double left, double right)
{
    // Margins are added to what is already set. With an inset of 2, a left margin of 5 gives 7,
    // and a second identical call gives 12.
    const PSize inset = GetContainerInset();
    // A container of fixed width is narrowed by both margins: 300 with margins of 10 and 20
    // becomes 270. The result is held at zero when the margins are wider than the container.
    if (!GetWidthTracksView())
        SetContainerWidth(std::max(0.0, GetContainerWidth() - left - right));
    else
        SetContainerWidthAdjustment(GetContainerWidthAdjustment() + left - right);
    SetContainerInset(PSizeMake(inset.width + left, inset.height));
}

void LCocoaEditViewImpl::SetEnabled(bool enabled)
{
    // Returning early when nothing changes also keeps a text colour that was set since the last
    // switch; past this point the colour is overwritten.
    if (bEnabled == enabled)
        return;
    bEnabled = enabled;
    SetTextColor(enabled ? kLSystemTextColor : kLDisabledTextColor);
    LCocoaTextView::SetEnabled(enabled);
    SetNeedsDisplay();
}

void LCocoaEditViewImpl::SetPrompt(const char* prompt)
{
    // Null counts as an empty prompt, which DrawRect does not draw.
    _prompt = prompt ? prompt : "";
    SetNeedsDisplay();
}

void LCocoaEditViewImpl::FollowScrollView()
{
    PView* clip = GetSuperview();
    // Call this once the view has been placed in its clip view; before that nothing is registered.
    // A later call is harmless because an existing observer is kept, so the frame change is not
    // handled twice.
    if (!m_resizable || m_clipObserver || !dynamic_cast<PClipView*>(clip))
        return;
    m_clipObserver = PNotificationCenter::GetDefault().AddObserver(PViewFrameDidChangeNotification, clip,
                                                                   &LCocoaEditViewImpl::ClipFrameChanged, this);
}

void LCocoaEditViewImpl::ClipFrameChanged(void* context, const char*, PObject*)
{
    auto* self = static_cast<LCocoaEditViewImpl*>(context);
    PView* clip = self->GetSuperview();
    // The notification can arrive when the view has no superview any more.
    if (!clip)
        return;
    // Along the sides that do not grow with the text the view is as large
    // as what shows of it; the others never go below that.
    PSize size = self->GetFrame().size;
    const PSize visible = clip->GetBounds().size;
    // For a visible area of 300 by 200 and a view that grows only downwards, the width becomes 300
    // and the height is left to the text.
    if (!self->IsHorizontallyResizable())
        size.width = visible.width;
    if (!self->IsVerticallyResizable())
        size.height = visible.height;
    self->SetFrameSize(size);
    // Runs after the new frame is set, so that the text is measured against the new width.
    self->SizeToFit();
}

// Text in and out.

void LCocoaEditViewImpl::ReplaceAllWithStorage(const PTextStorage& text)
{
    // What the program replaced is not brought back by undo.
    if (undoMgr)
        undoMgr->RemoveAllActions();
    GetTextStorage() = text;
    // The old selection may lie beyond the end of the new text, so the caret is moved to the new
    // end before the change is announced.
    SetSelectedRange(PTextRange{GetLength(), 0});
    TextStorageDidChange();
    TextDidChangeNotify();
}

void LCocoaEditViewImpl::SetText(const char* text)
{
    // A private copy is taken because the line breaks are replaced in place. Null counts as empty
    // text.
    LStringLongTemplate<char> value(text ? text : "");
    // Each newline becomes one space, so the length stays the same: "a\nb" turns into "a b".
    // Working on single bytes is fine in UTF-8, where the newline byte does not occur inside a
    // longer character.
    if (bIsSingleline && value.GetBuffer())
        std::replace(value.GetBuffer(), value.GetBuffer() + value.GetLength(), '\n', ' ');
    PTextStorage storage;
    // The text is built in a storage of its own with the current typing attributes, so it looks
    // like text typed at this moment.
    storage.ReplaceWithUTF8(PTextRange{}, value.GetString(), value.GetLength(), GetTypingAttributes());
    ReplaceAllWithStorage(storage);
}

void LCocoaEditViewImpl::SetRTFTextLength(const char* rtf, uint64_t length)
{
    // Parsing goes into a separate storage. If the RTF is refused, the view keeps its text and its
    // undo history.
    PTextStorage storage;
    if (PRTFRead(rtf, length, GetTypingAttributes(), storage) != PRTFError::None)
        return;
    ReplaceAllWithStorage(storage);
}

void LCocoaEditViewImpl::SetTextFromFile(const char* path)
{
    LStringLongTemplate<char> bytes;
    if (!path || !LEditReadFile(path, bytes))
        return;
    // Passed on as a C string, so the text ends at the first zero byte of the file. A file that
    // can't be read leaves the view unchanged.
    SetText(bytes.GetString());
}

void LCocoaEditViewImpl::SetRTFTextFromFile(const char* path)
{
    LStringLongTemplate<char> bytes;
    if (!path || !LEditReadFile(path, bytes))
        return;
    // Unlike plain text, RTF is passed with its length, so a zero byte does not cut it short.
    SetRTFTextLength(bytes.GetString(), bytes.GetLength());
}

void LCocoaEditViewImpl::SetInt(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    SetText(text);
}

int LCocoaEditViewImpl::GetInt() const
{
    const char* text = GetString();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // No digits were found, as in "abc" or an empty text. Trailing text is ignored, so "12abc"
    // gives 12.
    if (end == text)
        return 0;
    // A long can be wider than an int, so the value is clamped before the cast: "99999999999"
    // gives INT_MAX rather than some cut-off number.
    return static_cast<int>(std::min<long>(std::max<long>(value, INT_MIN), INT_MAX));
}

void LCocoaEditViewImpl::GetTextNCharCount(char* buffer, unsigned long size) const
{
    LMacCopyLimited(buffer, size, GetString());
}

void LCocoaEditViewImpl::GetTextLong(LStringLongTemplate<char>& text) const
{
    text = GetString();
}

void LCocoaEditViewImpl::GetRTFTextLong(LStringLongTemplate<char>& text) const
{
    text = "";
    PFont* font = GetDefaultFont();
    // The view's own family and size are passed along for text whose attributes name none. A
    // failed write leaves an empty string instead of a truncated document.
    if (!PRTFWrite(GetTextStorage(), font ? PFontGetFamilyName(font) : "",
                   font ? PFontGetPointSize(font) : PFontGetSystemFontSize(), LEditAppendBytes, &text))
        text = "";
}

unsigned long LCocoaEditViewImpl::GetTextLength() const
{
    // Counts the bytes of the string, not the UTF-16 units used by GetLength and by ranges. The
    // two differ as soon as the text leaves ASCII, so this number is not to be used as a range
    // bound.
    return static_cast<unsigned long>(std::strlen(GetString()));
}

// Lines.

uint64_t LCocoaEditViewImpl::GetNumberOfLinesBasedOnLineBreaks() const
{
    const char16_t* t = GetTextStorage().GetCharacters();
    const uint64_t n = GetTextStorage().GetLength();
    if (n == 0)
        return 0;
    uint64_t lines = 1;
    // The last character is left out, so a break at the very end does not open another line:
    // "a\nb\n" counts as 2 lines, and a lone "\n" as 1. Testing i + 1 < n also avoids the
    // underflow of n - 1.
    for (uint64_t i = 0; i + 1 < n; ++i)
        if (PTextIsParagraphBreak(t[i]))
            ++lines;
    return lines;
}

uint64_t LCocoaEditViewImpl::GetNumberOfLinesWrappedText()
{
    // Counts lines as laid out, so one long paragraph that wraps counts several times, unlike in
    // GetNumberOfLinesBasedOnLineBreaks.
    return GetLineFragmentCount();
}

uint64_t LCocoaEditViewImpl::GetCharIndexOfLine(uint64_t line) const
{
    const char16_t* t = GetTextStorage().GetCharacters();
    const uint64_t n = GetTextStorage().GetLength();
    if (line == 0 || n == 0)
        return 0;
    uint64_t seen = 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (!PTextIsParagraphBreak(t[i]))
            continue;
        if (++seen == line)
            return i + 1 < n ? i + 1 : 0;
    }
    return 0;
}

uint64_t LCocoaEditViewImpl::GetLineLength(uint64_t index) const
{
    const PTextStorage& s = GetTextStorage();
    // Takes a character index, not a line number. The position just behind the last character is
    // still accepted.
    if (index > s.GetLength())
        return 0;
    return s.GetParagraphRange(PTextRange{index, 0}).length;
}

uint64_t LCocoaEditViewImpl::GetLineFromCharIndex(uint64_t index) const
{
    const char16_t* t = GetTextStorage().GetCharacters();
    if (index >= GetTextStorage().GetLength())
        return 0;
    uint64_t line = 0;
    for (uint64_t i = 0; i < index; ++i)
        if (PTextIsParagraphBreak(t[i]))
            ++line;
    return line;
}

PTextRange LCocoaEditViewImpl::GetSelectionRange() const
{
    const PTextRange selection = GetSelectedRange();
    if (selection.length)
        return selection;
    if (GetLength() == 0)
        return PTextRange{selection.location, 0};
    // With only a caret, the character before it stands in for the selection: a caret at 5 gives
    // location 4 and length 1. At the start of the text there is none before it, so the first
    // character is taken.
    return PTextRange{selection.location ? selection.location - 1 : 0, 1};
}

void LCocoaEditViewImpl::ShowSelectionWithFocus(bool show, bool focus)
{
    if (show) {
        SetSelectionShown(true);
        SetSelectedTextBackground(focus ? kLSelectedTextBackground : kLUnfocusedSelectedTextBackground);
        SetSelectedTextColor(true, kLSelectedTextColor);
    } else {
        // The highlight is made fully transparent as well as switched off.
        SetSelectedTextBackground(PColor{0, 0, 0, 0});
        SetSelectionShown(false);
    }
}

bool LCocoaEditViewImpl::IsSelectionSameCharProperties() const
{
    const PTextRange selection = GetSelectedRange();
    if (!selection.length)
        return true;
    // The attribute run is looked up within the limits of the selection, so it equals the
    // selection only if a single run covers it from end to end. A bare caret has counted as
    // uniform above.
    return GetTextStorage().GetRunAt(selection.location, false, selection) == selection;
}

// Character attributes.

bool LCocoaEditViewImpl::IsInside(PTextRange range) const
{
    // The whole range must lie in the text: with 5 characters, location 3 and length 2 fits,
    // length 3 does not. An empty range is not inside, so callers test the length first and treat
    // that case as the typing attributes.
    return range.length && range.location + range.length - 1 < GetLength();
}

// Common end of the character attribute setters. An empty range changes what will be typed next,
// any other changes existing text. The change is a plain function pointer, so its value travels
// through info, which has to stay valid only during the call.
void LCocoaEditViewImpl::SetTypingOrText(PTextRange range, void (*change)(PTextAttributes&, void*), void* info)
{
    if (!range.length) {
        PTextAttributes typing = GetTypingAttributes();
        change(typing, info);
        SetTypingAttributes(typing);
        return;
    }
    // Ranges beyond the text are cut to it.
    range = GetTextStorage().Clamp(range);
    if (!range.length)
        return;
    GetTextStorage().ModifyAttributes(range, change, info);
    // The attributes were changed directly in the storage, so the view has to be told before it
    // lays out or draws the text again.
    TextStorageDidChange();
}

void LCocoaEditViewImpl::SetBoldRange(bool bold, PTextRange range)
{
    // A range that reaches past the text is refused as a whole, before an undo step is registered.
    // Underline, strike-out and the colours cut such a range to the text instead.
    if (range.length && !IsInside(range))
        return;
    // Registered before the change. The action calls this same setter, which registers the
    // opposite step in turn. Changes of the typing attributes are not undoable.
    if (range.length && undoMgr)
        undoMgr->RegisterUndoWith([this, bold, range]() { SetBoldRange(!bold, range); });
    SetTypingOrText(range, [](PTextAttributes& a, void* info) { a.bold = *static_cast<bool*>(info); }, &bold);
}

void LCocoaEditViewImpl::SetItalicRange(bool italic, PTextRange range)
{
    if (range.length && !IsInside(range))
        return;
    if (range.length && undoMgr)
        undoMgr->RegisterUndoWith([this, italic, range]() { SetItalicRange(!italic, range); });
    SetTypingOrText(range, [](PTextAttributes& a, void* info) { a.italic = *static_cast<bool*>(info); }, &italic);
}

void LCocoaEditViewImpl::SetUnderlineRange(bool underline, PTextRange range)
{
    // The range is clamped only to see whether any text is affected; without that test an undo
    // step that does nothing could be registered.
    if (range.length && undoMgr && GetTextStorage().Clamp(range).length)
        undoMgr->RegisterUndoWith([this, underline, range]() { SetUnderlineRange(!underline, range); });
    SetTypingOrText(range, [](PTextAttributes& a, void* info) { a.underline = *static_cast<bool*>(info) ? 1 : 0; },
                    &underline);
}

void LCocoaEditViewImpl::SetStrikeOutRange(bool strikeOut, PTextRange range)
{
    if (range.length && undoMgr && GetTextStorage().Clamp(range).length)
        undoMgr->RegisterUndoWith([this, strikeOut, range]() { SetStrikeOutRange(!strikeOut, range); });
    SetTypingOrText(range, [](PTextAttributes& a, void* info) { a.strike = *static_cast<bool*>(info) ? 1 : 0; },
                    &strikeOut);
}

void LCocoaEditViewImpl::SetFontSizeRange(double size, PTextRange range)
{
    if (range.length && !IsInside(range))
        return;
    // Written as a negated comparison so that NaN is refused too. Sizes up to and including 1000
    // pass.
    if (!(size > 0) || size > 1000)
        return;
    if (range.length && undoMgr) {
        // Read before the change, since the storage holds the new size afterwards.
        const double old = GetFontSizeForRange(range);
        undoMgr->RegisterUndoWith([this, old, range]() { SetFontSizeRange(old, range); });
    }
    SetTypingOrText(range, [](PTextAttributes& a, void* info) { a.size = *static_cast<double*>(info); }, &size);
}

void LCocoaEditViewImpl::SetFontRange(const char* family, PTextRange range)
{
    if (!family || (range.length && !IsInside(range)))
        return;
    if (range.length && undoMgr) {
        // The name is captured by value as part of this struct, so the undo action keeps its own
        // copy after this call has returned. The 260 bytes are what GetFontForRangeFontFamily may
        // write at most: 259 and a zero.
        struct Family {
            char name[260];
        } old;
        // Only a range of one family can be put back.
        if (GetFontForRangeFontFamily(range, old.name))
            undoMgr->RegisterUndoWith([this, old, range]() { SetFontRange(old.name, range); });
    }
    SetTypingOrText(range, [](PTextAttributes& a, void* info) { a.SetFamily(static_cast<const char*>(info)); },
                    const_cast<char*>(family));
}

void LCocoaEditViewImpl::SetFontColorRange(const PColor* color, PTextRange range)
{
    // Null stands for opaque black, the same colour that GetFontColorForRange reports for text
    // without one.
    const PColor value = color ? *color : PColor{0, 0, 0, 1};
    const PColor old = GetFontColorForRange(range);
    // The closure owns its copy of the old colour, so the pointer it passes on is valid when the
    // action runs.
    if (range.length && undoMgr && GetTextStorage().Clamp(range).length)
        undoMgr->RegisterUndoWith([this, old, range]() { SetFontColorRange(&old, range); });
    PColor set = value;
    SetTypingOrText(range,
                    [](PTextAttributes& a, void* info) {
                        a.hasColor = true;
                        a.color = *static_cast<PColor*>(info);
                    },
                    &set);
    // Compared with the colour at the start of the range as it was before the change; setting that
    // same colour again sends no text change command.
    if (!LEditSameColor(old, value))
        TextDidChangeNotify();
}

void LCocoaEditViewImpl::SetBackColorRange(const PColor* color, PTextRange range)
{
    if (range.length && undoMgr && GetTextStorage().Clamp(range).length) {
        PColor old;
        // Whether there was a background at all is kept next to the colour, because undo has to
        // pass null to remove one and can't express that by a colour.
        const bool had = GetBackColorForRange(range, &old);
        undoMgr->RegisterUndoWith(
            [this, had, old, range]() { SetBackColorRange(had ? &old : nullptr, range); });
    }
    struct Value {
        bool has;
        PColor color;
    } value{color != nullptr, color ? *color : PColor{}};
    SetTypingOrText(range,
                    [](PTextAttributes& a, void* info) {
                        const Value& v = *static_cast<Value*>(info);
                        // Null clears only the flag. The stored colour stays but no longer counts,
                        // as GetBackColorForRange tests the flag first.
                        a.hasBackColor = v.has;
                        if (v.has)
                            a.backColor = v.color;
                    },
                    &value);
}

// True only if each character in the range is bold, so a mixed range reads as not bold. An empty
// range reports the typing attributes, matching what SetBoldRange changes for it.
bool LCocoaEditViewImpl::GetBoldForRange(PTextRange range) const
{
    if (!range.length)
        return GetTypingAttributes().bold;
    if (!IsInside(range))
        return false;
    const PTextStorage& s = GetTextStorage();
    for (uint64_t i = range.location; i < range.End(); ++i)
        if (!s.GetAttributesAt(i).bold)
            return false;
    return true;
}

bool LCocoaEditViewImpl::GetItalicForRange(PTextRange range) const
{
    if (!range.length)
        return GetTypingAttributes().italic;
    if (!IsInside(range))
        return false;
    const PTextStorage& s = GetTextStorage();
    for (uint64_t i = range.location; i < range.End(); ++i)
        if (!s.GetAttributesAt(i).italic)
            return false;
    return true;
}

bool LCocoaEditViewImpl::GetUnderlineForRange(PTextRange range) const
{
    if (!range.length)
        return GetTypingAttributes().underline > 0;
    if (!IsInside(range))
        return false;
    const PTextStorage& s = GetTextStorage();
    // The style is a number, not just on or off, and the range must share one style that is not
    // zero: 1, 1, 1 gives true, while 1, 1, 2 gives false although all of it is underlined.
    const int style = s.GetAttributesAt(range.location).underline;
    if (!style)
        return false;
    for (uint64_t i = range.location; i < range.End(); ++i)
        if (s.GetAttributesAt(i).underline != style)
            return false;
    return true;
}

bool LCocoaEditViewImpl::GetStrikeOutForRange(PTextRange range) const
{
    if (!range.length)
        return GetTypingAttributes().strike > 0;
    if (!IsInside(range))
        return false;
    // Judged like the underline: one common style that is not zero over the whole range.
    const PTextStorage& s = GetTextStorage();
    const int style = s.GetAttributesAt(range.location).strike;
    if (!style)
        return false;
    for (uint64_t i = range.location; i < range.End(); ++i)
        if (s.GetAttributesAt(i).strike != style)
            return false;
    return true;
}

double LCocoaEditViewImpl::GetFontSizeForRange(PTextRange range) const
{
    // Only the first character of the range is looked at. A range that starts at or behind the end
    // has none, so the typing attributes answer for it.
    if (!range.length || range.location >= GetLength())
        return LEditSizeOf(GetTypingAttributes(), this);
    return LEditSizeOf(GetTextStorage().GetAttributesAt(range.location), this);
}

bool LCocoaEditViewImpl::GetFontForRangeFontFamily(PTextRange range, char* family) const
{
    if (!family)
        return false;
    // Cleared first, so that a refused range or a mixture of families leaves an empty string in
    // the buffer. The buffer needs room for 260 bytes.
    family[0] = 0;
    const char* name = nullptr;
    if (!range.length) {
        name = LEditFamilyOf(GetTypingAttributes(), this);
    } else {
        if (!IsInside(range))
            return false;
        const PTextStorage& s = GetTextStorage();
        name = LEditFamilyOf(s.GetAttributesAt(range.location), this);
        for (uint64_t i = range.location + 1; i < range.End(); ++i)
            if (std::strcmp(name, LEditFamilyOf(s.GetAttributesAt(i), this)) != 0)
                return false;
    }
    size_t n = std::strlen(name);
    // A long name is cut without splitting a UTF-8 character. If a two-byte character occupies
    // bytes 258 and 259, byte 259 is a continuation byte, so n steps back to 258 and the whole
    // character is left out.
    if (n > 259) {
        n = 259;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(family, name, n);
    family[n] = 0;
    return true;
}

PColor LCocoaEditViewImpl::GetFontColorForRange(PTextRange range) const
{
    // As with the size, the first character speaks for the range, and the typing attributes for an
    // empty range or one behind the text.
    const PTextAttributes& a = (!range.length || range.location >= GetLength())
                                   ? GetTypingAttributes()
                                   : GetTextStorage().GetAttributesAt(range.location);
    return a.hasColor ? a.color : PColor{0, 0, 0, 1};
}

bool LCocoaEditViewImpl::GetBackColorForRange(PTextRange range, PColor* out) const
{
    const PTextAttributes& a = (!range.length || range.location >= GetLength())
                                   ? GetTypingAttributes()
                                   : GetTextStorage().GetAttributesAt(range.location);
    if (!a.hasBackColor)
        return false;
    // The out pointer may be null when only the answer is wanted. It is not written when there is
    // no background colour.
    if (out)
        *out = a.backColor;
    return true;
}

// Paragraph attributes.

namespace {

// Selects the field that the shared setter and getter work on, so the four public pairs below need
// no code of their own for ranges and undo.
enum LEditParagraphValue { kLIndent = 0, kLSpaceBefore = 1, kLSpaceAfter = 2, kLAlignment = 3 };

// Carries both arguments through the single info pointer of ModifyAttributes.
struct LEditParagraphJob {
    int which;
    // Also holds the alignment, as 0, 1 or 2; such small whole numbers are exact in a double, so
    // comparing them with == is reliable.
    double value;
};

} // namespace

void LCocoaEditViewImpl::SetParagraphValue(PTextRange range, int which, double value)
{
    // Paragraph attributes apply to whole paragraphs, so the range is widened first: a caret in
    // the middle of a paragraph changes all of it.
    const PTextRange paragraphs = GetTextStorage().GetParagraphRange(range);
    if (!paragraphs.length)
        return;
    if (undoMgr) {
        const double old = GetParagraphValue(range, which);
        // Keeps the caller's range, not the widened one, because the setter widens it again when
        // the action runs.
        undoMgr->RegisterUndoWith([this, range, which, old]() { SetParagraphValue(range, which, old); });
    }
    LEditParagraphJob job{which, value};
    GetTextStorage().ModifyAttributes(paragraphs,
                                      [](PTextAttributes& a, void* info) {
                                          const LEditParagraphJob& j = *static_cast<LEditParagraphJob*>(info);
                                          // The getter ignores the paragraph fields while this
                                          // flag is off, so it is set with whichever field
                                          // changes.
                                          a.hasParagraph = true;
                                          switch (j.which) {
                                          case kLIndent: a.firstLineHeadIndent = j.value; break;
                                          case kLSpaceBefore: a.spaceBefore = j.value; break;
                                          case kLSpaceAfter: a.spaceAfter = j.value; break;
                                          default:
                                              // Any other value means left. That includes the -1
                                              // which GetParagraphValue reports for a paragraph
                                              // without attributes and which can come back here
                                              // through undo.
                                              a.alignment = j.value == 1   ? PTextAlignment::Center
                                                            : j.value == 2 ? PTextAlignment::Right
                                                                           : PTextAlignment::Left;
                                          }
                                      },
                                      &job);
    TextStorageDidChange();
}

double LCocoaEditViewImpl::GetParagraphValue(PTextRange range, int which) const
{
    const PTextRange paragraphs = GetTextStorage().GetParagraphRange(range);
    if (!paragraphs.length)
        return 0;
    // The first paragraph answers for the range, even if later ones differ.
    const PTextAttributes& a = GetTextStorage().GetAttributesAt(paragraphs.location);
    switch (which) {
    case kLIndent: return a.hasParagraph ? a.firstLineHeadIndent : 0;
    case kLSpaceBefore: return a.hasParagraph ? a.spaceBefore : 0;
    case kLSpaceAfter: return a.hasParagraph ? a.spaceAfter : 0;
    default:
        // -1 tells "no alignment set" apart from 0, which means left. The measures above have no
        // such mark and give 0.
        if (!a.hasParagraph)
            return -1;
        return a.alignment == PTextAlignment::Center ? 1 : a.alignment == PTextAlignment::Right ? 2 : 0;
    }
}

void LCocoaEditViewImpl::SetFirstLineHeadIndentRange(double indent, PTextRange range)
{
    SetParagraphValue(range, kLIndent, indent);
}

double LCocoaEditViewImpl::GetFirstLineHeadIndent(PTextRange range) const
{
    return GetParagraphValue(range, kLIndent);
}

void LCocoaEditViewImpl::SetParagraphSpaceBeforeRange(double space, PTextRange range)
{
    SetParagraphValue(range, kLSpaceBefore, space);
}

double LCocoaEditViewImpl::GetParagraphSpaceBefore(PTextRange range) const
{
    return GetParagraphValue(range, kLSpaceBefore);
}

void LCocoaEditViewImpl::SetParagraphSpaceAfterRange(double space, PTextRange range)
{
    SetParagraphValue(range, kLSpaceAfter, space);
}

double LCocoaEditViewImpl::GetParagraphSpaceAfter(PTextRange range) const
{
    return GetParagraphValue(range, kLSpaceAfter);
}

void LCocoaEditViewImpl::SetAlignmentXRange(int alignment, PTextRange range)
{
    // Unknown values are turned into 0 here, so only 0, 1 and 2 go on as new alignments.
    SetParagraphValue(range, kLAlignment, alignment == 1 || alignment == 2 ? alignment : 0);
}

int LCocoaEditViewImpl::GetAlignmentX(PTextRange range) const
{
    return static_cast<int>(GetParagraphValue(range, kLAlignment));
}

// Editing and notifications.

bool LCocoaEditViewImpl::ShouldChangeTextInRange(PTextRange range, const char* replacement)
{
    if (!bEnabled)
        return false;
    const uint64_t added = PTextUTF16Length(replacement);
    // The removed length is capped at the text length so that the unsigned subtraction can't wrap.
    // Replacing 3 of 10 units with 5 gives 12.
    const uint64_t newLength = GetLength() - std::min(range.length, GetLength()) + added;
    if (newLength >= uTextMaximumLength) {
        LEditSendIfSet(this, keyCmdTextMaximumLength, pWindow);
        return false;
    }
    if (!bIsUppercase && !bIsLowercase && !bIsNumber)
        return true;
    LStringLongTemplate<char> converted;
    // A case flag takes precedence: the digit filter runs only if neither is set, and uppercase
    // wins if both are.
    if (bIsUppercase || bIsLowercase) {
        if (!PTextChangeCase(replacement, bIsUppercase, LEditAppendBytes, &converted))
            return false;
    } else {
        // Keeps the ASCII digits, so "a1b2" becomes "12". A replacement without digits becomes
        // empty, and the selected text is then removed.
        for (const char* p = replacement; *p; ++p)
            if (*p >= '0' && *p <= '9')
                converted.Append(*p);
    }
    // The converted text goes in instead of the proposed one.
    PTextStorage text;
    text.ReplaceWithUTF8(PTextRange{}, converted.GetString(), converted.GetLength(), GetTypingAttributes());
    ReplaceWithUndo(range, text);
    TextDidChangeNotify();
    // The edit is already done and announced; returning true would put the proposed text in as
    // well.
    return false;
}

bool LCocoaEditViewImpl::DoCommand(PTextCommand command)
{
    // A single-line view claims the commands that would insert a break or a tab and does nothing
    // with them, which keeps the text on one line. Other commands, and all of them in a multi-line
    // view, are left to the caller.
    if (!bIsSingleline)
        return false;
    switch (command) {
    case PTextCommand::InsertNewline:
    case PTextCommand::InsertLineBreak:
    case PTextCommand::InsertTab:
    case PTextCommand::InsertContainerBreak:
    case PTextCommand::InsertNewlineIgnoringFieldEditor:
    case PTextCommand::InsertTabIgnoringFieldEditor:
        return true;
    default:
        return false;
    }
}

void LCocoaEditViewImpl::TextDidChangeNotify()
{
    // The command's receiver may set the text again, which leads back here. The flag stops that
    // from sending commands without end.
    if (bHandlingTextChange)
        return;
    PWindow* window = GetWindow();
    const bool focused = window && window->GetFirstResponder() == this;
    // A plain view without focus is changed by the program rather than by the user, so it reports
    // nothing and bIsTextChanged stays as it was. A rich text view reports in both cases.
    if (!focused && !IsRichText())
        return;
    bHandlingTextChange = true;
    // The receiver may drop the last other reference to this view, and the flag is still written
    // after the command returns.
    PRef<PView> keep;
    keep.Set(this);
    bIsTextChanged = true;
    if (LViewGetCommandId(this, keyCmdTextChanged) >= 0) {
        LViewSendCommandWithKey(this, keyCmdTextChanged, pWindow);
    } else if (PScrollView* scroll = LEditEnclosingScrollView(this)) {
        LViewSendCommandToWindow(this, static_cast<int>(scroll->GetTag()), pWindow);
    }
    bHandlingTextChange = false;
}

PTextRange LCocoaEditViewImpl::WillChangeSelection(PTextRange oldRange, PTextRange proposed)
{
    if (!bValidSavedSelectionRange)
        return proposed;
    const PTextRange saved = savedSelectionRange;
    // A click into the restored selection keeps it: with location 2 and length 4 saved and still
    // selected, a proposal at any place from 2 to 6 gives back the old range.
    if (saved.length && saved == oldRange && proposed.location >= oldRange.location &&
        proposed.location <= oldRange.End())
        return oldRange;
    if (!saved.length && !proposed.length && proposed.location == saved.location)
        return oldRange;
    return proposed;
}

void LCocoaEditViewImpl::SelectionDidChange()
{
    LEditSendIfSet(this, keyCmdTextSelectionChanged, pWindow);
}

bool LCocoaEditViewImpl::BecomeFirstResponder()
{
    PTextView::BecomeFirstResponder();
    if (bValidSavedSelectionRange) {
        const PTextRange saved = savedSelectionRange;
        // Restored when it lies inside the text.
        if (saved.length ? saved.location + saved.length - 1 < GetLength() : saved.location <= GetLength())
            SetSelectedRange(saved);
        else
            bValidSavedSelectionRange = false;
    }
    LEditSendIfSet(this, keyCmdTextFocusSet, pWindow);
    return true;
}

bool LCocoaEditViewImpl::ResignFirstResponder()
{
    PTextView::ResignFirstResponder();
    // Stored before the command goes out, so that whatever the receiver does to the selection does
    // not change what comes back with the focus.
    savedSelectionRange = GetSelectedRange();
    bValidSavedSelectionRange = true;
    LEditSendIfSet(this, keyCmdTextFocusLost, pWindow);
    return true;
}

// Mouse and keys.

void LCocoaEditViewImpl::MouseDown(PEvent* event)
{
    if (!bEnabled)
        return;
    // Reset on each press, since RunClickCheck reads it later to decide whether the first press
    // was a click of its own.
    bIsDoubleClick = false;
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    const int clicks = mouse ? mouse->GetClickCount() : 1;
    PRef<PView> keep;
    keep.Set(this);
    PTextView::MouseDown(event);
    // Cleared only after the base class has handled the press, because WillChangeSelection needs
    // the saved range to be valid while the click is turned into a selection.
    bValidSavedSelectionRange = false;
    if (clicks == 1) {
        // A single click is not reported at once but after the double-click interval. If a second
        // press arrives in time, it sets bIsDoubleClick and the timer then sends nothing. An older
        // timer is cancelled first so that only one is pending.
        CancelClickCheck();
        m_clickTimer = PRunLoopGetMain().CreateTimer(&LCocoaEditViewImpl::ClickTimerFired, this);
        if (m_clickTimer)
            m_clickTimer->SetDelay(kLEditDoubleClickMicroseconds);
    } else if (clicks == 2) {
        bIsDoubleClick = true;
        LEditSendIfSet(this, keyCmdTextDoubleClick, pWindow);
    }
}

void LCocoaEditViewImpl::ClickTimerFired(PTimer*, void* context)
{
    static_cast<LCocoaEditViewImpl*>(context)->RunClickCheck();
}

void LCocoaEditViewImpl::CancelClickCheck()
{
    if (!m_clickTimer)
        return;
    // Invalidated before the release, so the timer does not fire into this view later. Clearing
    // the pointer makes a second call do nothing.
    m_clickTimer->Invalidate();
    m_clickTimer->Release();
    m_clickTimer = nullptr;
}

void LCocoaEditViewImpl::RunClickCheck()
{
    if (!m_clickTimer)
        return;
    // The timer is given up before any command is sent, so a new click check can be started while
    // the receiver is running.
    CancelClickCheck();
    PWindow* window = GetWindow();
    if (!window || bIsDoubleClick)
        return;
    PRef<PView> keep;
    keep.Set(this);
    // Focus is taken before the command, so its receiver finds the view as first responder and the
    // focus command comes first.
    if (window->GetFirstResponder() != this)
        window->MakeFirstResponder(this);
    LEditSendIfSet(this, keyCmdTextClick, pWindow);
}

void LCocoaEditViewImpl::RightMouseDown(PEvent* event)
{
    if (!bEnabled)
        return;
    // A false result can also come from a command that was sent. The base class gets the event
    // only if no command is set at all.
    if (!LEditSendIfSet(this, keyCmdCtrlRightClick, pWindow) && LViewGetCommandId(this, keyCmdCtrlRightClick) < 0)
        PView::RightMouseDown(event);
    bValidSavedSelectionRange = false;
}

bool LCocoaEditViewImpl::HandleKey(PEvent* event)
{
    if (!event || event->GetType() != PEventType::KeyDown)
        return false;
    bValidSavedSelectionRange = false;
    // Caps lock and the keypad and function marks are taken out, so that only modifiers held on
    // purpose decide what counts as a shortcut.
    const uint64_t flags = event->GetModifierFlags() & PEventModifierFlagsDeviceIndependent &
                           ~(PEventModifierFlagCapsLock | PEventModifierFlagNumericPad | PEventModifierFlagFunction);
    // Shortcuts are tried before the enabled test, so they also reach a disabled view; ordinary
    // typing does not.
    if ((flags & (PEventModifierFlagCommand | PEventModifierFlagOption)) && LViewPerformKeyEquivalentCommon(this, event))
        return true;
    if (!bEnabled)
        return false;
    return HandleKeyDown(event);
}

void LCocoaEditViewImpl::ResetCursorRects()
{
    if (bEnabled)
        AddCursorRect(GetBounds(), PCursorGetIBeam());
}

bool LCocoaEditViewImpl::RespondsToEditAction(LEditAction action) const
{
    switch (action) {
    case LEditAction::Cut:
    case LEditAction::Paste:
        // Copying, selecting, undo and redo are offered in any state, even if there is nothing to
        // do; PerformEditAction checks that when it runs.
        return bEnabled && IsEditable();
    default:
        return true;
    }
}

// True means that the action belongs to this view, even if there was nothing to copy, paste or
// undo. Only a value outside the listed actions gives false.
bool LCocoaEditViewImpl::PerformEditAction(LEditAction action)
{
    const PTextRange selection = GetSelectedRange();
    switch (action) {
    case LEditAction::Copy:
    case LEditAction::Cut: {
        if (!selection.length)
            return true;
        // Memory short: nothing is copied, so nothing is cut either.
        LStringLongTemplate<char> plain;
        if (!GetTextStorage().GetUTF8(selection, LEditAppendBytes, &plain))
            return true;
        if (IsRichText()) {
            PFont* font = GetDefaultFont();
            LStringLongTemplate<char> rtf;
            if (!PRTFWrite(GetTextStorage().Substorage(selection), font ? PFontGetFamilyName(font) : "",
                           font ? PFontGetPointSize(font) : PFontGetSystemFontSize(), LEditAppendBytes, &rtf))
                return true;
            // Both forms go to the clipboard, so a receiver that knows no RTF can still take the
            // plain text.
            LClipboardCopyRTF(rtf.GetString(), plain.GetString());
        } else {
            LClipboardCopyText(plain.GetString());
        }
        // In a read-only view a cut ends as a copy.
        if (action == LEditAction::Cut && IsEditable())
            UserReplace(selection, "");
        return true;
    }
    case LEditAction::Paste: {
        if (!IsEditable() || !bEnabled)
            return true;
        if (IsRichText() && LClipboardHasRTF()) {
            LStringLongTemplate<char> rtf;
            PTextStorage text;
            // Broken RTF is refused; its plain form is pasted instead.
            if (LClipboardPasteRTF(rtf) && rtf.GetString() &&
                PRTFRead(rtf.GetString(), rtf.GetLength(), GetTypingAttributes(), text) == PRTFError::None) {
                // The plain form is needed because ShouldChangeTextInRange judges characters, not
                // attributes. The styled text goes in only if it agrees.
                LStringLongTemplate<char> plain;
                if (text.GetUTF8(PTextRange{0, text.GetLength()}, LEditAppendBytes, &plain) &&
                    ShouldChangeTextInRange(selection, plain.GetString())) {
                    ReplaceWithUndo(selection, text);
                    TextDidChangeNotify();
                }
                // Also reached when the edit was refused or its converted form is already in.
                // Going on to the plain text below would paste a second time.
                return true;
            }
        }
        LStringLongTemplate<char> pasted;
        if (LClipboardPasteText(pasted) && pasted.GetString())
            UserReplace(selection, pasted.GetString());
        return true;
    }
    case LEditAction::SelectAll:
        SelectAll();
        return true;
    case LEditAction::Undo:
        if (undoMgr && undoMgr->CanUndo())
            undoMgr->Undo();
        return true;
    case LEditAction::Redo:
        if (undoMgr && undoMgr->CanRedo())
            undoMgr->Redo();
        return true;
    }
    return false;
}

// Drawing.

void LCocoaEditViewImpl::DrawRect(PGC* gc, PRect dirty)
{
    // Nothing of the view shows, so even the layout work is skipped.
    if (GetVisibleRect().size.width <= 0 || GetVisibleRect().size.height <= 0)
        return;
    PWindow* window = GetWindow();
    const bool focused = window && window->GetFirstResponder() == this;
    if (GetDrawsBackground()) {
        const PColor b = GetBackgroundColor();
        PGCSetFillColor(gc, b.red, b.green, b.blue, b.alpha);
        PGCFillRect(gc, dirty);
    }
    // An unfocused view shows its selection in the focused colours.
    if (!focused && GetSelectedRange().length)
        DrawText(gc, dirty, &kLSelectedTextBackground);
    else
        DrawText(gc, dirty);
    const char* prompt = GetPrompt();
    // The prompt is not part of the text: it shows only while the text is empty and is never
    // returned by the getters.
    if (GetLength() == 0 && *prompt) {
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, prompt, std::strlen(prompt));
        PTextLayoutSetFont(layout, GetDefaultFont());
        PTextLayoutSetForegroundColor(layout, kLPromptColor);
        PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
        const PPoint origin = GetContainerOrigin();
        // Starts at the container's origin plus the line padding, where the first typed character
        // would appear, so the text does not jump when typing begins.
        PTextLayoutDraw(layout, gc, PPointMake(origin.x + GetLineFragmentPadding(), origin.y));
        PTextLayoutRelease(layout);
    }
}
