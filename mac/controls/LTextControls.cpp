/*
 * One-line text controls: labels, inputs and password inputs, with a field editor that lies over
 * an input while it is edited. A key goes from LTextControlsKeyDown to the editor's HandleKey and
 * on to Replace, which asks the input's formatter, records an undo step, stores the text in the
 * input and has it report the change. An input counts as edited while its editor is the window's
 * first responder; when the editor loses that role it hides itself and reports the end. Text is
 * UTF-8, but selections count UTF-16 units, so offsets are converted before bytes are touched.
 * Commands run program code that may remove views, which is why views are held around them.
 */
#include "mac/controls/LTextControls.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/LVector.h"
#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LClipboard.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LMacWindow.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PFont.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

// Keys under which a view's commands are looked up. A negative id from LViewGetCommandId means
// that no command is set for the key.
const char keyCmdTextChanged[] = "t";
const char keyCmdTextFocusLost[] = "l";
const char keyCmdTextFocusSet[] = "s";
const char keyCmdTextClick[] = "c";
const char keyCmdTextPaste[] = "p";
const char keyCmdCtrlRightClick[] = "r";

// Posted with the input as the object. The input itself observes the set-text one and answers it
// with TextDidChange.
const char* const kLCocoaTextInputChanged = "LCocoaTextInputChanged";
const char* const kLCocoaTextInputSetText = "LCocoaTextInputSetText";
const char* const kLTextDidEndEditingNotification = "NSTextDidEndEditingNotification";

namespace {

bool LTextSameColor(PColor a, PColor b)
{
    // Components that differ by less than 1e-6 count as equal, so rounding does not make a
    // standard colour look like a custom one.
    auto near = [](double x, double y) { return std::fabs(x - y) < 1e-6; };
    return near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue) && near(a.alpha, b.alpha);
}

// The byte count of the UTF-8 text cut to at most limit bytes without
// splitting a character.
uint64_t LTextCutAtCharacter(const char* text, uint64_t length, uint64_t limit)
{
    if (length <= limit)
        return length;
    uint64_t n = limit;
    // A byte of the form 10xxxxxx continues a character, so a cut in front of it would split one.
    // For "aé", 3 bytes, and a limit of 2, text[2] is such a byte; n goes back to 1 and just "a"
    // stays.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Virtual key codes of the keys the field editor edits with.
constexpr unsigned kKeyReturn = 36;
constexpr unsigned kKeyTab = 48;
constexpr unsigned kKeyBackspace = 51;
constexpr unsigned kKeyEnter = 76;
constexpr unsigned kKeyHome = 115;
constexpr unsigned kKeyForwardDelete = 117;
constexpr unsigned kKeyEnd = 119;
constexpr unsigned kKeyEscape = 53;
constexpr unsigned kKeyLeft = 123;
constexpr unsigned kKeyRight = 124;

// The shown views below the view that take the focus, depth first.
void LTextCollectKeyViews(PView* view, PView* skip, LVector<PView*>& order)
{
    // A hidden view hides its whole subtree from the order. A view comes before its own children.
    for (PView* child : view->GetSubviews()) {
        if (child->IsHidden() || child == skip)
            continue;
        if (child->AcceptsFirstResponder())
            order.Add(child);
        LTextCollectKeyViews(child, skip, order);
    }
}

// The undo history of one field editor: what the text and selection were
// before each change. A run of typed characters is one step.
const char kLFieldEditorUndoKey[] = "kLFieldEditorUndoKey";
constexpr unsigned kLUndoLimit = 100;
// Set by HandleKey around the insertion of typed characters, so that Replace can tell them from a
// paste, a cut or a deletion.
bool gLTextTyping = false;

// A stack links its steps from the newest to the oldest. The location and length are the selection
// in UTF-16 units.
struct LTextUndoStep {
    LStringLongTemplate<char> text;
    uint64_t location = 0;
    uint64_t length = 0;
    LTextUndoStep* next = nullptr;
};

// Owns the steps of both stacks. It is a PObject so that it can hang on the editor as an
// associated object.
class LTextUndoHistory : public PObject {
public:
    LTextUndoStep* undo = nullptr;
    LTextUndoStep* redo = nullptr;
    // True while the last change was typed and the caret has not been moved since; the next typed
    // character then joins the same step.
    bool typing = false;

    // Takes the link by reference and leaves it null, so it can empty a whole stack or cut off the
    // tail of one.
    static void Free(LTextUndoStep*& stack)
    {
        while (stack) {
            LTextUndoStep* next = stack->next;
            delete stack;
            stack = next;
        }
    }
    static void Push(LTextUndoStep*& stack, const char* text, uint64_t location, uint64_t length)
    {
        auto* step = new LTextUndoStep;
        step->text = text;
        step->location = location;
        step->length = length;
        step->next = stack;
        stack = step;
        // The oldest steps go beyond the limit.
        unsigned count = 1;
        for (LTextUndoStep* s = stack; s->next; s = s->next)
            if (++count == kLUndoLimit) {
                Free(s->next);
                break;
            }
    }
    void Clear()
    {
        Free(undo);
        Free(redo);
        typing = false;
    }

protected:
    ~LTextUndoHistory() override { Clear(); }
};

// The editor owns the history and the caller gets a borrowed pointer. Without create, an editor
// that has had no change yet gives null.
LTextUndoHistory* LTextHistoryOf(PView* editor, bool create)
{
    auto* history = dynamic_cast<LTextUndoHistory*>(editor->GetAssociatedObject(kLFieldEditorUndoKey));
    if (!history && create) {
        history = new LTextUndoHistory;
        editor->SetAssociatedObject(kLFieldEditorUndoKey, history);
        history->Release();
    }
    return history;
}

} // namespace

// ---- LCocoaTextField

LCocoaTextField::LCocoaTextField(PRect frame, LMacWindow* window) : PTextField(frame), m_window(window) {}

void LCocoaTextField::SetStatic()
{
    SetAlignment(PTextAlignment::Left);
    SetBordered(false);
    SetDrawsBackground(false);
    SetBezeled(false);
    SetEditable(false);
    SetSelectable(false);
}

void LCocoaTextField::SetInput()
{
    SetAlignment(PTextAlignment::Left);
    SetBordered(false);
    SetDrawsBackground(true);
    SetBezeled(false);
    SetEditable(true);
    SetSelectable(true);
    SetScrollsOneLine(true);
}

void LCocoaTextField::SetText(const char* text)
{
    // Null counts as empty text.
    SetStringValue(text ? text : "");
}

void LCocoaTextField::SetStaticText(const char* text)
{
    // The label keeps its font, colour and alignment: only the characters
    // change.
    SetStringValue(text ? text : "");
}

void LCocoaTextField::GetText(char* buffer, unsigned long size) const
{
    // A size of 0 must stop here, or size - 1 below would wrap to a huge limit.
    if (!buffer || size == 0)
        return;
    const char* text = GetText();
    // The size includes the closing zero. A buffer of 3 bytes takes "a" from "aé", since the two
    // bytes of "é" no longer fit.
    const uint64_t n = LTextCutAtCharacter(text, std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void LCocoaTextField::GetTextLong(LStringLongTemplate<char>& text) const
{
    text = GetText();
}

unsigned long LCocoaTextField::GetTextLength() const
{
    // Counts bytes, not characters, and leaves out the closing zero: "aé" gives 3.
    return static_cast<unsigned long>(std::strlen(GetText()));
}

int LCocoaTextField::GetInt() const
{
    // Reads the leading number and ignores what follows: "12abc" gives 12, and text without a
    // number gives 0.
    return static_cast<int>(std::strtol(GetText(), nullptr, 10));
}

PFont* LCocoaTextField::GetDrawingFont() const
{
    // The control font goes before the field's own font. The callers that draw the prompt or the
    // edited text are ready for null and make a system font then.
    return GetControlFont() ? GetControlFont() : GetFont();
}

// ---- LCocoaTextStaticImpl

LCocoaTextStaticImpl::LCocoaTextStaticImpl(PRect frame, LMacWindow* window) : LCocoaTextField(frame, window)
{
    SetStatic();
    SetTextColor(kLSystemTextColor);
}

LCocoaTextStaticImpl* LCocoaTextStaticImpl::StaticWithStringAndRect(const char* text, PRect rect,
                                                                    LMacWindow* window)
{
    // The caller gets the reference from new and has to release it.
    auto* label = new LCocoaTextStaticImpl(rect, window);
    label->SetLabelFontAndParagraph();
    label->SetStaticText(text);
    return label;
}

void LCocoaTextStaticImpl::SetEnabled(bool enabled)
{
    LCocoaTextField::SetEnabled(enabled);
    // The colour is switched just between the two standard ones. A label with a colour of its own
    // keeps it when it is enabled or disabled.
    const PColor colour = GetTextColor();
    if (LTextSameColor(colour, kLSystemTextColor) || LTextSameColor(colour, kLDisabledTextColor))
        SetTextColor(enabled ? kLSystemTextColor : kLDisabledTextColor);
}

void LCocoaTextStaticImpl::DrawRect(PGC* gc, PRect)
{
    // Written as a negated comparison so that a size that is not a number is skipped too.
    if (!(GetVisibleRect().size.width > 0) || !(GetVisibleRect().size.height > 0))
        return;
    DrawLabel(gc, GetDrawingFont());
}

// ---- LCocoaTextInputBase

LCocoaTextInputBase::LCocoaTextInputBase(PRect frame, LMacWindow* window) : LCocoaTextField(frame, window) {}

LCocoaTextInputBase::~LCocoaTextInputBase()
{
    if (m_formatter)
        m_formatter->Release();
}

void LCocoaTextInputBase::SetFormatter(LFormatter* formatter)
{
    if (formatter == m_formatter)
        return;
    // The new formatter is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    if (formatter)
        formatter->Retain();
    if (m_formatter)
        m_formatter->Release();
    m_formatter = formatter;
}

void LCocoaTextInputBase::SetMaximumTextLength(unsigned long length)
{
    // The limit lives in the formatter. A length or number formatter is changed in place, an input
    // without one gets a length formatter, and a formatter of another kind is left as it is,
    // without a limit from here.
    if (auto* limit = dynamic_cast<LTextMaxLengthFormatter*>(m_formatter))
        limit->SetMaximumTextLength(length);
    else if (auto* number = dynamic_cast<LNumberValueFormatter*>(m_formatter))
        number->SetMaximumTextLength(length);
    else if (!m_formatter && length != 0) {
        auto* limit = new LTextMaxLengthFormatter;
        limit->SetMaximumTextLength(length);
        SetFormatter(limit);
        limit->Release();
    }
}

unsigned long LCocoaTextInputBase::GetMaximumTextLength() const
{
    if (auto* limit = dynamic_cast<LTextMaxLengthFormatter*>(m_formatter))
        return static_cast<unsigned long>(limit->GetMaximumTextLength());
    if (auto* number = dynamic_cast<LNumberValueFormatter*>(m_formatter))
        return static_cast<unsigned long>(number->GetMaximumTextLength());
    // 0 also stands for a formatter of another kind, whose limit is not known here.
    return 0;
}

void LCocoaTextInputBase::SetNumberOnly()
{
    // Read before the formatter is replaced, because the limit goes away with the old one.
    const unsigned long limit = GetMaximumTextLength();
    auto* number = new LNumberValueFormatter;
    number->SetMaximumTextLength(limit);
    SetFormatter(number);
    number->Release();
}

void LCocoaTextInputBase::SetFormatDecimal(bool decimal)
{
    auto* number = new LNumberValueFormatter;
    number->SetDecimalFormat(decimal);
    SetFormatter(number);
    number->Release();
}

bool LCocoaTextInputBase::IsNumberOnly() const
{
    return dynamic_cast<LNumberValueFormatter*>(m_formatter) != nullptr;
}

// The proposed range is the caret after the change and the original one the selection before it.
// Typing "b" at the end of "a" passes "ab" with {2, 0} and {1, 0}.
bool LCocoaTextInputBase::IsAcceptableText(const char* text, LTextRange proposed, LTextRange original)
{
    if (!m_formatter)
        return true;
    // The formatter may be replaced by what the refusal reports.
    PRef<LFormatter> formatter;
    formatter.Set(m_formatter);
    LStringLongTemplate<char> error;
    if (formatter->IsPartialStringValid(text, &proposed, GetText(), &original, &error))
        return true;
    // A refusal without a reason stays silent; the text is refused all the same.
    if (error.GetLength())
        DidFailToValidatePartialString(text, error.GetString());
    return false;
}

LCocoaTextInputFieldEditor* LCocoaTextInputBase::GetFieldEditor() const
{
    // Null until the input is edited for the first time. After that the same editor is used again,
    // along with its undo history.
    return dynamic_cast<LCocoaTextInputFieldEditor*>(GetAssociatedObject(kFieldEditorKey));
}

bool LCocoaTextInputBase::IsBeingEdited() const
{
    LCocoaTextInputFieldEditor* editor = GetFieldEditor();
    PWindow* window = GetWindow();
    return editor && window && window->GetFirstResponder() == editor;
}

bool LCocoaTextInputBase::BeginEditing()
{
    PWindow* window = GetWindow();
    // An input that is disabled, hidden or outside a window cannot be edited, and the caller
    // learns it from false.
    if (!window || !IsEnabled() || IsHiddenOrHasHiddenAncestor() || !AcceptsFirstResponder())
        return false;
    if (IsBeingEdited())
        return true;
    LCocoaTextInputFieldEditor* editor = GetFieldEditor();
    if (!editor) {
        editor = new LCocoaTextInputFieldEditor(this, m_window);
        // An input with a paste command gets that command instead of the pasted text. This is
        // looked up once, when the editor is made, so the command has to be set before the first
        // editing.
        if (m_window && LViewGetCommandId(this, keyCmdTextPaste) >= 0)
            editor->SetReadFromPasteboardDisabled(true);
        SetAssociatedObject(kFieldEditorKey, editor);
        editor->Release();
    }
    // Set at each start, since the input may have changed its size since the last editing.
    editor->SetFrame(GetFieldEditorFrame());
    if (editor->GetSuperview() != this)
        AddSubview(editor);
    // The editor hid itself when the last editing ended.
    editor->SetHidden(false);
    // If the window refuses the change of focus, the editor is hidden again, or it would cover an
    // input that is not edited.
    if (!window->MakeFirstResponder(editor)) {
        editor->SetHidden(true);
        return false;
    }
    // Done after the focus has changed, because losing the focus had set the selection to 0.
    editor->SelectAll();
    SetNeedsDisplay();
    return true;
}

void LCocoaTextInputBase::MouseDown(PEvent* event)
{
    if (!IsEnabled())
        return;
    // While the input is edited a click belongs to the editor; the first click starts the editing
    // and selects the whole text.
    if (LCocoaTextInputFieldEditor* editor = GetFieldEditor(); editor && IsBeingEdited()) {
        editor->MouseDown(event);
        return;
    }
    BeginEditing();
}

void LCocoaTextInputBase::ResetCursorRects()
{
    if (IsEnabled())
        AddCursorRect(GetBounds(), PCursorGetIBeam());
}

void LCocoaTextInputBase::RightMouseDown(PEvent*)
{
    LViewSendCommandWithKey(this, keyCmdCtrlRightClick, m_window);
}

// ---- LCocoaTextInputImpl

LCocoaTextInputImpl::LCocoaTextInputImpl(PRect frame, LMacWindow* window) : LCocoaTextInputBase(frame, window)
{
    SetInput();
    SetTextColor(kLSystemTextColor);
    // The observer gets this input as a plain pointer, so the destructor has to take it back.
    m_setTextObserver =
        PNotificationCenter::GetDefault().AddObserver(kLCocoaTextInputSetText, this, &SetTextPosted, this);
}

LCocoaTextInputImpl::~LCocoaTextInputImpl()
{
    PNotificationCenter::GetDefault().RemoveObserver(m_setTextObserver);
}

LCocoaTextInputImpl* LCocoaTextInputImpl::InputWithRect(PRect rect, LMacWindow* window)
{
    auto* input = new LCocoaTextInputImpl(rect, window);
    PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize());
    input->SetControlFont(font);
    // The input keeps the font it was given; this gives back the reference from the creation.
    PFontRelease(font);
    return input;
}

void LCocoaTextInputImpl::SetTextPosted(void* context, const char*, PObject*)
{
    // A text set by the program is thereby reported like a typed one, with the same command and
    // notification.
    static_cast<LCocoaTextInputImpl*>(context)->TextDidChange();
}

void LCocoaTextInputImpl::SetText(const char* text)
{
    LCocoaTextField::SetText(text);
    if (LCocoaTextInputFieldEditor* editor = GetFieldEditor()) {
        // Undoing must not bring back what the program replaced.
        if (LTextUndoHistory* history = LTextHistoryOf(editor, false))
            history->Clear();
        // The old selection may lie past the end of the new text, so the caret goes behind its
        // last character.
        editor->SetSelectedRange(PTextUTF16Length(GetText()), 0);
    }
    PNotificationCenter::GetDefault().Post(kLCocoaTextInputSetText, this);
}

void LCocoaTextInputImpl::SetEnabled(bool enabled)
{
    // A disabled input is not edited any more.
    if (!enabled && IsBeingEdited())
        GetWindow()->MakeFirstResponder(nullptr);
    // By now any editing has ended, so the command for its end has run while the input was still
    // enabled.
    LCocoaTextField::SetEnabled(enabled);
    SetSelectable(enabled);
    // Enabling a read-only input makes it selectable but not editable.
    SetEditable(enabled && !m_readOnlyFlag);
    SetNeedsDisplay();
}

void LCocoaTextInputImpl::TextDidChange()
{
    // The window's tip goes, unless it points at this very input.
    if (m_window && m_window->GetBubbleTip().control != this)
        m_window->BubbleTipHide();
    // Set before the command goes out, so its handler already finds the input marked as changed.
    m_textChanged = true;
    // The command's handler may remove the input, and the notification below still needs it.
    PRef<PView> keep;
    keep.Set(this);
    // An input without a command for changes sends its tag instead.
    if (LViewGetCommandId(this, keyCmdTextChanged) >= 0)
        LViewSendCommandWithKey(this, keyCmdTextChanged, m_window);
    else
        LViewSendCommandToWindow(this, GetTag(), m_window);
    PNotificationCenter::GetDefault().Post(kLCocoaTextInputChanged, this);
}

namespace {

// Shows a refused keystroke's reason once the keystroke is over. The input
// is held; its window is looked up again when the task runs, so a window
// closed meanwhile shows nothing.
class LTextRefusalTipTask : public PRunLoopTask {
public:
    LTextRefusalTipTask(LCocoaTextInputImpl* input, const char* text) : m_input(input), m_text(text)
    {
        m_input->Retain();
    }
    void Run() override
    {
        LMacWindow* window = m_input->GetLlibWindow();
        PView* view = m_input;
        // Goes up from the input to a view that belongs to the window. An input that has been
        // taken out of the tree ends at null, and the window pointer is then not followed.
        while (view && LCocoaWindow::GetThisProperty(view) != window)
            view = view->GetSuperview();
        if (!window || !view || !window->IsWindowValid())
            return;
        window->BubbleTipShow(window->GetBubbleTip(), m_input->GetTag(), m_text.GetString(), 0, nullptr);
    }

protected:
    ~LTextRefusalTipTask() override { m_input->Release(); }

private:
    LCocoaTextInputImpl* m_input;
    LStringLongTemplate<char> m_text;
};

} // namespace

void LCocoaTextInputImpl::DidFailToValidatePartialString(const char*, const char* error)
{
    if (!m_window || !error || !*error)
        return;
    // Without memory for the task the tip is left out; the text is refused in any case.
    PRunLoopTask* task = new (std::nothrow) LTextRefusalTipTask(this, error);
    if (!task)
        return;
    PRunLoopGetMain().Post(task, PRunLoopPostDelayed);
    // The run loop holds the task until it has run.
    task->Release();
}

void LCocoaTextInputImpl::TextDidEndEditing()
{
    // Held for the notification, as in TextDidChange, since the handler may close the window.
    PRef<PView> keep;
    keep.Set(this);
    if (LViewGetCommandId(this, keyCmdTextFocusLost) >= 0)
        LViewSendCommandWithKey(this, keyCmdTextFocusLost, m_window);
    else
        LViewSendCommandToWindow(this, GetTag(), m_window);
    PNotificationCenter::GetDefault().Post(kLTextDidEndEditingNotification, this);
}

void LCocoaTextInputImpl::DrawPrompt(PGC* gc, PRect bounds)
{
    DrawPromptClipped(gc, GetPrompt(), bounds, bounds);
}

void LCocoaTextInputBase::DrawPromptClipped(PGC* gc, const char* prompt, PRect bounds, PRect clip)
{
    // The prompt stands in for missing text, so an input with any text shows none.
    if (*GetText() || !prompt || !*prompt)
        return;
    // Either branch gives a reference of its own, so the one release at the end fits both.
    PFont* font = GetDrawingFont() ? PFontRetain(GetDrawingFont()) : PFontCreateLabelFont(PFontGetSystemFontSize());
    const double s = PFontGetPointSize(font);
    // Centres a line whose height is estimated from the font size and rounded to a whole number.
    // If the product is 15.6 the height is 16, and in bounds 24 high the prompt starts 4 from the
    // origin.
    const double y = bounds.origin.y + (bounds.size.height - int(LMacFontSizeGetRatio() * s + 0.5)) * 0.5;
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, prompt, std::strlen(prompt));
    PTextLayoutSetFont(layout, font);
    PTextLayoutSetForegroundColor(layout, PColor{0.75, 0.75, 0.75, 1});
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    PTextLayoutSetContainerSize(layout, PSizeMake(bounds.size.width, PTextLayoutUnbounded));
    // The saved state keeps the clip from reaching what is drawn later.
    PGCSaveGState(gc);
    PGCClipToRect(gc, clip);
    PTextLayoutDraw(layout, gc, PPointMake(bounds.origin.x + 7, y));
    PGCRestoreGState(gc);
    PTextLayoutRelease(layout);
    PFontRelease(font);
}

void LCocoaTextInputImpl::DrawRect(PGC* gc, PRect)
{
    if (!(GetVisibleRect().size.width > 0) || !(GetVisibleRect().size.height > 0))
        return;
    // The field editor draws the text while the input is edited.
    DrawField(gc, GetDrawingFont(), !IsBeingEdited());
    // The frame in the control shadow colour.
    const PRect b = GetBounds();
    PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, 1);
    PGCSetLineWidth(gc, 1);
    // A line of width 1 is centred on its path. Moved in by 0.5, it fills whole units inside the
    // bounds: 100 wide gives a path from 0.5 to 99.5.
    PGCStrokeRect(gc, PRectMake(b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1));
    // While the input is edited the editor draws the prompt itself.
    if (!IsBeingEdited())
        DrawPrompt(gc, b);
}

// ---- LCocoaTextInputPasswdImpl

LCocoaTextInputPasswdImpl::LCocoaTextInputPasswdImpl(PRect frame, LMacWindow* window)
    : LCocoaTextInputBase(frame, window)
{
    SetInput();
    SetBezeled(true);
    SetSecure(true);
    SetTextColor(kLSystemTextColor);
}

LCocoaTextInputPasswdImpl* LCocoaTextInputPasswdImpl::InputWithRect(PRect rect, LMacWindow* window)
{
    return new LCocoaTextInputPasswdImpl(rect, window);
}

void LCocoaTextInputPasswdImpl::SetMaximumTextLength(unsigned long length)
{
    // A password input takes no formatter but the length one; another kind is dropped here, which
    // also makes the static_cast at the end valid.
    if (m_formatter && !dynamic_cast<LTextMaxLengthFormatter*>(m_formatter))
        SetFormatter(nullptr);
    // Without a limit so far, a length of 0 needs no formatter. With one, 0 is passed on to it.
    if (!m_formatter && length == 0)
        return;
    if (!m_formatter) {
        auto* limit = new LTextMaxLengthFormatter;
        SetFormatter(limit);
        limit->Release();
    }
    static_cast<LTextMaxLengthFormatter*>(m_formatter)->SetMaximumTextLength(length);
}

void LCocoaTextInputPasswdImpl::TextDidChange()
{
    // Unlike LCocoaTextInputImpl, a password input does not fall back to its tag and posts no
    // notification.
    LViewSendCommandWithKey(this, keyCmdTextChanged, m_window);
}

void LCocoaTextInputPasswdImpl::TextDidEndEditing()
{
    LViewSendCommandWithKey(this, keyCmdTextFocusLost, m_window);
}

// ---- LCocoaTextInputFieldEditor

LCocoaTextInputFieldEditor::LCocoaTextInputFieldEditor(LCocoaTextInputBase* parent, LMacWindow* window)
    : LCocoaTextView(parent ? parent->GetBounds() : PRect{}), m_parent(parent), m_window(window)
{
    SetDelegate(parent);
    SetFieldEditor(true);
}

void LCocoaTextInputFieldEditor::SetSelectedRange(uint64_t location, uint64_t length)
{
    // Moving the caret ends a run of typing, so what is typed next becomes an undo step of its
    // own.
    if (LTextUndoHistory* history = LTextHistoryOf(this, false))
        history->typing = false;
    const uint64_t n = PTextUTF16Length(GetString());
    m_selLocation = location < n ? location : n;
    // Compared with what is left of the text, so that location + length cannot overflow. In a text
    // of 5 units {3, 9} becomes {3, 2}, and {8, 1} becomes {5, 0}.
    m_selLength = length < n - m_selLocation ? length : n - m_selLocation;
    SetNeedsDisplay();
}

// Typing, pasting, cutting and deleting all change the text through here. The selection is
// replaced by the given text, and false means that the text is as it was.
bool LCocoaTextInputFieldEditor::Replace(const char* text)
{
    if (!m_parent || !m_parent->IsEditable())
        return false;
    const char* current = GetString();
    // The selection counts UTF-16 units, while the text is cut at bytes.
    const uint64_t start = PTextUTF8OffsetOfUTF16(current, m_selLocation);
    const uint64_t end = PTextUTF8OffsetOfUTF16(current, m_selLocation + m_selLength);
    LStringLongTemplate<char> next(current, 0, start);
    next.Append(text);
    next.Append(current + end);
    // Replacing text by the same text is no change: no undo step and no command.
    if (std::strcmp(next.GetString(), current) == 0)
        return false;
    // The caret goes behind the inserted text. With "é" typed after "a", start is 1 and the
    // inserted text has 2 bytes; the prefix of 3 bytes is 2 units long, so the caret is 2.
    const uint64_t caret =
        PTextUTF16Length(LStringLongTemplate<char>(next.GetString(), 0, start + std::strlen(text)).GetString());
    // Both a refusal and the report of the change may run program code that removes this editor.
    PRef<PView> keep;
    keep.Set(this);
    // Asked before anything is touched, so a refusal needs nothing undone.
    if (!m_parent->IsAcceptableText(next.GetString(), LTextRange{caret, 0}, LTextRange{m_selLocation, m_selLength}))
        return false;
    LTextUndoHistory* history = LTextHistoryOf(this, true);
    const bool typing = gLTextTyping;
    // Typing "abc" in one go stores a single step, the text before "a". A character that continues
    // the run need not clear the redo steps: the first one did, and an undo ends the run through
    // SetSelectedRange.
    if (!(typing && history->typing)) {
        // Stored before the text is set, as current may point into the string that is about to be
        // replaced.
        LTextUndoHistory::Push(history->undo, current, m_selLocation, m_selLength);
        LTextUndoHistory::Free(history->redo);
    }
    // The field's own value, without the notification of a set text: the
    // change is reported once, here.
    m_parent->LCocoaTextField::SetText(next.GetString());
    SetSelectedRange(caret, 0);
    // Has to follow SetSelectedRange, which resets the flag.
    history->typing = typing;
    // Comes last, since the handler may change the text again or remove the input.
    m_parent->TextDidChange();
    return true;
}

bool LCocoaTextInputFieldEditor::InsertText(const char* text)
{
    return Replace(text ? text : "");
}

bool LCocoaTextInputFieldEditor::DeleteBackward()
{
    // Kept for a refusal, because the selection is widened below before Replace is asked.
    const uint64_t location = m_selLocation;
    const uint64_t length = m_selLength;
    if (m_selLength == 0) {
        if (m_selLocation == 0)
            return false;
        const char* s = GetString();
        // One character back, a surrogate pair as one.
        const uint64_t byte = PTextUTF8OffsetOfUTF16(s, m_selLocation);
        uint64_t prev = byte;
        // Steps back at least one byte and then on to the byte that starts the character. In "a😀"
        // with the caret at 3, byte is 5, prev stops at 1 and units is 2, so {1, 2} is selected
        // and deleted.
        do
            --prev;
        while (prev > 0 && (static_cast<unsigned char>(s[prev]) & 0xC0) == 0x80);
        const uint64_t units = PTextUTF16Length(LStringLongTemplate<char>(s + prev, 0, byte - prev).GetString());
        SetSelectedRange(m_selLocation - units, units);
    }
    if (Replace(""))
        return true;
    // A refused deletion leaves the selection as it was.
    SetSelectedRange(location, length);
    return false;
}

bool LCocoaTextInputFieldEditor::DeleteForward()
{
    const uint64_t location = m_selLocation;
    const uint64_t length = m_selLength;
    if (m_selLength == 0) {
        const char* s = GetString();
        const uint64_t byte = PTextUTF8OffsetOfUTF16(s, m_selLocation);
        // The closing zero means that the caret is at the end and there is nothing to delete.
        if (!s[byte])
            return false;
        uint64_t next = byte + 1;
        // Takes in the bytes that continue the character. For "é" at the start, next becomes 2,
        // and one unit is selected.
        while (s[next] && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80)
            ++next;
        SetSelectedRange(m_selLocation,
                         PTextUTF16Length(LStringLongTemplate<char>(s + byte, 0, next - byte).GetString()));
    }
    if (Replace(""))
        return true;
    // Puts the caret back after a refusal, as in DeleteBackward.
    SetSelectedRange(location, length);
    return false;
}

bool LCocoaTextInputFieldEditor::HandleKey(PEvent* event)
{
    if (!event || event->GetType() != PEventType::KeyDown || !m_parent)
        return false;
    const uint64_t flags = event->GetModifierFlags() & PEventModifierFlagsDeviceIndependent &
                           ~(PEventModifierFlagCapsLock | PEventModifierFlagNumericPad | PEventModifierFlagFunction);
    // The shared edit keys and the window's shortcuts; a plain key is
    // typed here.
    if ((flags & (PEventModifierFlagCommand | PEventModifierFlagOption)) && LViewPerformKeyEquivalentCommon(this, event))
        return true;
    // Leftover Command and Control combinations go back to the caller. Option alone goes on, since
    // it is used to type characters.
    if (flags & (PEventModifierFlagCommand | PEventModifierFlagControl))
        return false;
    const uint64_t n = PTextUTF16Length(GetString());
    switch (event->GetKeyCode()) {
    case kKeyReturn:
    case kKeyEnter:
        EndEditing(0);
        return false; // the window's key handling (the default button) follows
    case kKeyTab:
        // Shift with Tab goes to the previous key view.
        EndEditing((flags & PEventModifierFlagShift) ? -1 : 1);
        return true;
    case kKeyEscape:
        // The input decides whether Escape is used up here.
        return m_parent->CancelEditing();
    case kKeyBackspace:
        // The key is used up even when there is nothing to delete or the deletion is refused.
        DeleteBackward();
        return true;
    case kKeyForwardDelete:
        DeleteForward();
        return true;
    case kKeyLeft:
        // A selection collapses to its start, so {2, 3} puts the caret at 2. At the start of the
        // text the caret stays.
        SetSelectedRange(m_selLength ? m_selLocation : (m_selLocation ? m_selLocation - 1 : 0), 0);
        return true;
    case kKeyRight:
        // A selection collapses to its end, so {2, 3} puts the caret at 5. A step past the end of
        // the text is cut back by SetSelectedRange.
        SetSelectedRange(m_selLength ? m_selLocation + m_selLength : m_selLocation + 1, 0);
        return true;
    case kKeyHome:
        SetSelectedRange(0, 0);
        return true;
    case kKeyEnd:
        SetSelectedRange(n, 0);
        return true;
    default:
        break;
    }
    const char* chars = event->GetCharacters();
    // Keys that stand for no text are left to the caller.
    if (!PKeyCharactersAreText(chars))
        return false;
    // Set for this one insertion, so that other changes get undo steps of their own.
    gLTextTyping = true;
    InsertText(chars);
    gLTextTyping = false;
    return true;
}

// Gives up the focus and, for 1 or -1, hands it to the next or previous key view; 0 moves it
// nowhere.
void LCocoaTextInputFieldEditor::EndEditing(int moveKeyView)
{
    PWindow* window = GetWindow();
    // The command for the end of editing may lead back here, and m_ending stops that second round.
    if (m_ending || !window || window->GetFirstResponder() != this)
        return;
    PView* next = nullptr;
    if (moveKeyView && m_parent) {
        // The key views in the order of the content tree.
        LVector<PView*> order;
        // The editor is left out because it is a subview of the input and would count as a stop of
        // its own.
        LTextCollectKeyViews(window->GetContentView(), this, order);
        const uint64_t count = order.GetCount();
        for (uint64_t i = 0; i < count; ++i) {
            if (order[i] != m_parent)
                continue;
            // Wraps around at both ends. With 3 views, forward from index 2 gives (2 + 3 + 1) % 3
            // = 0, and backward from index 0 gives (0 + 3 + 2) % 3 = 2.
            if (count > 1)
                next = order[(i + count + (moveKeyView > 0 ? 1 : count - 1)) % count];
            break;
        }
    }
    // The end-of-editing command may close the window or remove views.
    PRef<PWindow> holdWindow;
    holdWindow.Set(window);
    PRef<PView> holdNext;
    holdNext.Set(next);
    // This reaches ResignFirstResponder, which hides the editor and sends the command.
    window->MakeFirstResponder(nullptr);
    // Looked at again after the command: the next view may have left the window, or the window may
    // be closed.
    if (next && next->GetWindow() == window && !window->IsClosed()) {
        // An input needs its editor set up and its text selected, not just the focus.
        if (auto* input = dynamic_cast<LCocoaTextInputBase*>(next))
            input->BeginEditing();
        else
            window->MakeFirstResponder(next);
    }
}

bool LCocoaTextInputFieldEditor::BecomeFirstResponder()
{
    if (m_parent)
        LViewSendCommandWithKey(m_parent, keyCmdTextFocusSet, m_window);
    return true;
}

bool LCocoaTextInputFieldEditor::ResignFirstResponder()
{
    m_selLocation = m_selLength = 0;
    // A change of focus made by the handler of the end command is allowed, but the end is not
    // reported a second time.
    if (m_ending)
        return true;
    m_ending = true;
    // Keeps the editor alive past the command, as m_ending is still written after it.
    PRef<PView> keep;
    keep.Set(this);
    SetHidden(true);
    if (m_parent) {
        m_parent->SetNeedsDisplay();
        m_parent->TextDidEndEditing();
    }
    m_ending = false;
    return true;
}

void LCocoaTextInputFieldEditor::MouseDown(PEvent*)
{
    PWindow* window = GetWindow();
    if (!m_parent || !window)
        return;
    if (window->GetFirstResponder() != this)
        window->MakeFirstResponder(this);
    // Sent for clicks while the input is edited; the click that starts the editing goes through
    // BeginEditing instead.
    LViewSendCommandWithKey(m_parent, keyCmdTextClick, m_window);
}

void LCocoaTextInputFieldEditor::DrawRect(PGC* gc, PRect)
{
    if (!m_parent)
        return;
    // The shown text (bullets for a password), whole.
    const size_t shownLength = m_parent->GetDisplayedText(nullptr, 0);
    LArray<char> shownBuffer;
    // One byte more for the closing zero. If there is no memory for the buffer, nothing is drawn.
    char* shownText = shownBuffer.SetArrayCapacity(shownLength + 1);
    if (!shownText)
        return;
    m_parent->GetDisplayedText(shownText, shownLength + 1);
    const LStringLongTemplate<char> shown(shownText);
    PFont* font = m_parent->GetDrawingFont() ? PFontRetain(m_parent->GetDrawingFont())
                                             : PFontCreateLabelFont(PFontGetSystemFontSize());
    const PRect r = m_parent->GetTitleRect();
    const PSize size = PTextMeasureLine(font, shown.GetString(), shown.GetLength());
    const double y = r.origin.y + (r.size.height - size.height) * 0.5;
    const char* text = GetString();
    // The selection and caret in the displayed text's own offsets.
    // The selection and caret: a bullet stands for each character of a
    // password.
    auto xAt = [&](uint64_t units) {
        const uint64_t bytes = PTextUTF8OffsetOfUTF16(text, units);
        // Counts the bytes that do not continue a character, which is the number of characters.
        uint64_t characters = 0;
        for (uint64_t i = 0; i < bytes; ++i)
            characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // A bullet takes 3 bytes in UTF-8. For the password "aé" with the caret at 2, bytes is 3
        // and characters is 2, so the first 6 bytes of bullets are measured.
        const LStringLongTemplate<char> prefix = m_parent->IsSecure()
                                                     ? LStringLongTemplate<char>(shown.GetString(), 0, 3 * characters)
                                                     : LStringLongTemplate<char>(text, 0, bytes);
        return r.origin.x + PTextMeasureLine(font, prefix.GetString(), prefix.GetLength()).width;
    };
    PGCSaveGState(gc);
    PGCClipToRect(gc, r);
    // Painted before the text, which would otherwise be covered.
    if (m_selLength) {
        const double x0 = xAt(m_selLocation);
        const double x1 = xAt(m_selLocation + m_selLength);
        PGCSetFillColor(gc, 0.70, 0.84, 1.0, 1);
        PGCFillRect(gc, PRectMake(x0, y, x1 - x0, size.height));
    }
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, shown.GetString(), shown.GetLength());
    PTextLayoutSetFont(layout, font);
    PTextLayoutSetForegroundColor(layout, m_parent->GetTextColor());
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    PTextLayoutDraw(layout, gc, PPointMake(r.origin.x, y));
    PTextLayoutRelease(layout);
    // The caret is drawn when nothing is selected, over the text and one unit wide. If the
    // measured line has no height, it takes that of the title rectangle.
    if (!m_selLength) {
        const double x = xAt(m_selLocation);
        PGCSetFillColor(gc, 0, 0, 0, 1);
        PGCFillRect(gc, PRectMake(x, y, 1, size.height > 0 ? size.height : r.size.height));
    }
    PGCRestoreGState(gc);
    PFontRelease(font);
    // Drawn after the clip to the title rectangle is gone, because the prompt is placed and
    // clipped by the whole bounds. A password input shows no prompt here.
    if (!*text)
        if (auto* input = dynamic_cast<LCocoaTextInputImpl*>(m_parent))
            input->DrawPrompt(gc, GetBounds());
}

bool LCocoaTextInputFieldEditor::RespondsToEditAction(LEditAction action) const
{
    return action == LEditAction::Cut || action == LEditAction::Copy || action == LEditAction::Paste ||
           action == LEditAction::SelectAll || action == LEditAction::Undo || action == LEditAction::Redo;
}

// True means that the action is dealt with here, even if there was nothing to copy, paste or undo.
bool LCocoaTextInputFieldEditor::PerformEditAction(LEditAction action)
{
    const char* text = GetString();
    const uint64_t start = PTextUTF8OffsetOfUTF16(text, m_selLocation);
    const uint64_t end = PTextUTF8OffsetOfUTF16(text, m_selLocation + m_selLength);
    // A password is never copied out.
    const bool secure = m_parent && m_parent->IsSecure();
    switch (action) {
    case LEditAction::SelectAll:
        SelectAll();
        return true;
    case LEditAction::Undo:
    case LEditAction::Redo: {
        // Each input has a history of its own.
        LTextUndoHistory* history = LTextHistoryOf(this, false);
        if (!history || !m_parent || !m_parent->IsEditable())
            return true;
        // References to the heads of the two stacks, so that undo and redo share the code below
        // and change the history in place.
        LTextUndoStep*& from = action == LEditAction::Undo ? history->undo : history->redo;
        LTextUndoStep*& to = action == LEditAction::Undo ? history->redo : history->undo;
        LTextUndoStep* step = from;
        if (!step)
            return true;
        from = step->next;
        step->next = nullptr;
        // The present state goes to the other stack, so the opposite action can come back to it.
        // It is stored before the text is replaced.
        LTextUndoHistory::Push(to, text, m_selLocation, m_selLength);
        PRef<PView> keep;
        keep.Set(this);
        // Goes around Replace, which would push a step of its own and throw the redo steps away.
        // The formatter is not asked either.
        m_parent->LCocoaTextField::SetText(step->text.GetString());
        SetSelectedRange(step->location, step->length);
        // The step is freed after its text and selection have been used, and before the command
        // runs program code.
        delete step;
        m_parent->TextDidChange();
        return true;
    }
    case LEditAction::Copy:
        if (!secure && end > start)
            LClipboardCopyText(LStringLongTemplate<char>(text + start, 0, end - start).GetString());
        return true;
    case LEditAction::Cut:
        // For a password nothing is cut either, so the text does not vanish without having been
        // copied.
        if (!secure && end > start) {
            LClipboardCopyText(LStringLongTemplate<char>(text + start, 0, end - start).GetString());
            Replace("");
        }
        return true;
    case LEditAction::Paste: {
        // The command takes the place of the insertion, and its handler decides what happens to
        // the text.
        if (m_readFromPasteboardDisabled) {
            if (m_parent && m_window)
                LViewSendCommandWithKey(m_parent, keyCmdTextPaste, m_window);
            return true;
        }
        LStringLongTemplate<char> pasted;
        if (LClipboardPasteText(pasted)) {
            // One line: line breaks become spaces.
            LStringLongTemplate<char> line(pasted.GetString());
            char* units = line.GetBuffer();
            // Each line break character becomes one space, so "a\r\nb" gives two spaces between
            // the letters.
            for (uint64_t i = 0; units && i < line.GetLength(); ++i)
                if (units[i] == '\n' || units[i] == '\r')
                    units[i] = ' ';
            // The line goes in as a whole or, if the formatter refuses the result, not at all.
            Replace(line.GetString());
        }
        return true;
    }
    default:
        return false;
    }
}

bool LTextControlsEditing(PWindow* window)
{
    PView* responder = window ? window->GetFirstResponder() : nullptr;
    // True also for an input that has the focus but has not started editing.
    return dynamic_cast<LCocoaTextInputFieldEditor*>(responder) || dynamic_cast<LCocoaTextInputBase*>(responder) ||
           dynamic_cast<LCocoaEditViewImpl*>(responder);
}

bool LTextControlsKeyDown(PWindow* window, PEvent* event)
{
    PView* responder = window ? window->GetFirstResponder() : nullptr;
    // A focused input that is not edited yet starts editing with the key.
    if (auto* input = dynamic_cast<LCocoaTextInputBase*>(responder)) {
        if (!input->IsEditable() || !input->BeginEditing())
            return false;
        // BeginEditing has selected the whole text, and the key would replace it. With the caret
        // at the end it adds to the text instead.
        if (LCocoaTextInputFieldEditor* editor = input->GetFieldEditor())
            editor->SetSelectedRange(PTextUTF16Length(input->GetText()), 0);
        // Starting to edit has moved the focus from the input to its editor.
        responder = window->GetFirstResponder();
    }
    // The rich edit view types its own keys.
    if (auto* edit = dynamic_cast<LCocoaEditViewImpl*>(responder))
        return edit->HandleKey(event);
    auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(responder);
    // False leaves the key to the caller.
    return editor && editor->HandleKey(event);
}
