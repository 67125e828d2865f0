#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LInputFormatters.h"
#include "platform/controls/PTextField.h"

class LMacWindow;
class LCocoaTextInputFieldEditor;
class PFont;
class PEvent;

// What callers fill to make a static text.
struct LStaticFlags {
    int32_t nTruncation = 0; // 0 platform breaking, 1 middle, 2 end
    int32_t nAlign = 0;      // 0 left, 1 centre, 2 right
    int32_t nReserved = 0;
};

// What callers fill to make a text input.
struct LInputFlags {
    uint8_t bPassword = 0;
    uint8_t bNumberOnly = 0;
    uint8_t bReadOnly = 0;
    uint32_t nAlign = 0; // 0 left, 1 centre, 2 right
};

// The options of a multi-line edit view; the edit view reads them.
struct LEditFlags {
    uint8_t bResizable = 0;
    uint8_t bLowercase = 0;
    uint8_t bUppercase = 0;
    uint8_t bNumberOnly = 0;
    uint8_t bReadOnly = 0;
    uint8_t bBorder = 0;
    uint8_t bHScroll = 0;
    uint8_t bVScroll = 0;
    uint8_t bSingleLine = 0;
    uint8_t bRichText = 0;
    uint8_t bDetectLinks = 0;
    uint32_t nAlign = 0;
};

// The command keys of text controls: distinct markers whose addresses
// serve as keys.
extern const char keyCmdTextChanged[];
extern const char keyCmdTextFocusLost[];
extern const char keyCmdTextFocusSet[];
extern const char keyCmdTextClick[];
extern const char keyCmdTextPaste[];
extern const char keyCmdCtrlRightClick[];

extern const char* const kLCocoaTextInputChanged;  // "LCocoaTextInputChanged"
extern const char* const kLCocoaTextInputSetText;  // "LCocoaTextInputSetText"
// Posted with the input as object when its editing ended.
extern const char* const kLTextDidEndEditingNotification;

// The system text colour and the grey of a disabled label.
constexpr PColor kLSystemTextColor{0, 0, 0, 1};
constexpr PColor kLDisabledTextColor{160 / 255.0, 160 / 255.0, 160 / 255.0, 1};

// What every text field of the window system answers: labels, inputs and
// password inputs.
class LCocoaTextField : public PTextField, public LFontBearingView {
public:
    explicit LCocoaTextField(PRect frame = PRect{}, LMacWindow* window = nullptr);

    LMacWindow* GetLlibWindow() const { return m_window; }
    void SetLlibWindow(LMacWindow* window) { m_window = window; }

    void SetID(int id) { SetTag(id); }
    // Label look: no border, no background, neither editable nor
    // selectable.
    void SetStatic();
    // Input look: a background, editable, selectable, one scrolling line.
    void SetInput();
    // The text from UTF-8 (null is empty).
    virtual void SetText(const char* text);
    // The label's text, keeping its look.
    void SetStaticText(const char* text);
    // Never null.
    const char* GetText() const { return GetStringValue(); }
    // Truncated to size - 1 bytes at a character's start, always
    // terminated; nothing for a size of 0.
    void GetText(char* buffer, unsigned long size) const;
    void GetText(char* buffer) const { GetText(buffer, 260); }
    void GetTextLong(LStringLongTemplate<char>& text) const;
    unsigned long GetTextLength() const;
    void SetTextAlignment(PTextAlignment alignment) { SetAlignment(alignment); }
    void SetTextAlignmentLeft() { SetTextAlignment(PTextAlignment::Left); }
    void SetTextAlignmentRight() { SetTextAlignment(PTextAlignment::Right); }
    void SetTextAlignmentCenter() { SetTextAlignment(PTextAlignment::Center); }
    void SetReadOnly() { SetEditable(false); }
    // The integer at the text's start, 0 for none.
    int GetInt() const;

    // The font the text is drawn and measured in: the control font when
    // one is set.
    PFont* GetDrawingFont() const;

protected:
    ~LCocoaTextField() override = default;

    LMacWindow* m_window = nullptr; // not retained: the window outlives it
};

// A label.
class LCocoaTextStaticImpl : public LCocoaTextField {
public:
    explicit LCocoaTextStaticImpl(PRect frame = PRect{}, LMacWindow* window = nullptr);
    // A label of the text in the label font at the system size.
    static LCocoaTextStaticImpl* StaticWithStringAndRect(const char* text, PRect rect, LMacWindow* window);
    bool IsStaticText() const override { return true; }
    // The system colour and the disabled grey follow the state; any other
    // colour stays.
    void SetEnabled(bool enabled) override;
    void DrawRect(PGC* gc, PRect dirty) override;
};

// What both one-line inputs share: the field editor that types into them,
// the length limit and the commands of a right click.
class LCocoaTextInputBase : public LCocoaTextField {
public:
    explicit LCocoaTextInputBase(PRect frame = PRect{}, LMacWindow* window = nullptr);

    void SetReadOnlyFlag(bool flag) { m_readOnlyFlag = flag; }
    bool GetReadOnlyFlag() const { return m_readOnlyFlag; }
    // The formatter that checks every keystroke (retained; null for none).
    LFormatter* GetFormatter() const { return m_formatter; }
    void SetFormatter(LFormatter* formatter);
    // 0 is no limit; typing and pasting stop at the limit (in UTF-16
    // units). The limit lives in the formatter.
    virtual void SetMaximumTextLength(unsigned long length);
    unsigned long GetMaximumTextLength() const;
    // A whole-number formatter that keeps the current limit.
    void SetNumberOnly();
    // A new number formatter in decimal or whole-number style.
    void SetFormatDecimal(bool decimal);
    bool IsNumberOnly() const;
    // Whether the formatter lets the proposed text replace the current one;
    // its reason for a refusal goes to DidFailToValidatePartialString.
    bool IsAcceptableText(const char* text, LTextRange proposed, LTextRange original);
    bool IsAcceptableText(const char* text) { return IsAcceptableText(text, LTextRange{}, LTextRange{}); }
    virtual void DidFailToValidatePartialString(const char* text, const char* error)
    {
        (void)text;
        (void)error;
    }

    // The field editor while the input is edited, else null.
    LCocoaTextInputFieldEditor* GetFieldEditor() const;
    // Puts the field editor over the input and gives it the focus; false
    // when the input cannot be edited now.
    bool BeginEditing();
    bool IsBeingEdited() const;
    // Where the field editor lies while the input is edited.
    virtual PRect GetFieldEditorFrame() const { return GetBounds(); }
    // The prompt in light grey while the text is empty, in the rectangle's
    // coordinates, clipped to the other one.
    void DrawPromptClipped(PGC* gc, const char* prompt, PRect bounds, PRect clip);

    // Called by the field editor.
    virtual void TextDidChange() = 0;
    virtual void TextDidEndEditing() = 0;
    // Escape while edited; true when the input took it (and ended editing
    // itself). Plain inputs leave Escape to the window.
    virtual bool CancelEditing() { return false; }

    bool AcceptsFirstResponder() const override { return true; }
    bool IsTextEditingView() const override { return true; }
    void MouseDown(PEvent* event) override;
    void RightMouseDown(PEvent* event) override;
    // The I-beam over an enabled input.
    void ResetCursorRects() override;

protected:
    ~LCocoaTextInputBase() override;

    bool m_readOnlyFlag = false;
    LFormatter* m_formatter = nullptr;
};

// A one-line text input.
class LCocoaTextInputImpl : public LCocoaTextInputBase {
public:
    explicit LCocoaTextInputImpl(PRect frame = PRect{}, LMacWindow* window = nullptr);
    static LCocoaTextInputImpl* InputWithRect(PRect rect, LMacWindow* window);

    // Posts kLCocoaTextInputSetText, through which the change is reported.
    void SetText(const char* text) override;
    void SetEnabled(bool enabled) override;

    const char* GetPrompt() const { return m_prompt.GetString(); }
    void SetPrompt(const char* prompt) { m_prompt = prompt ? prompt : ""; }
    bool GetTextChanged() const { return m_textChanged; }
    void SetTextChanged(bool changed) { m_textChanged = changed; }
    void SetAcceptsFirstResponder(bool accepts) { m_acceptsFirstResponder = accepts; }
    bool AcceptsFirstResponder() const override { return m_acceptsFirstResponder; }

    void TextDidChange() override;
    void TextDidEndEditing() override;
    // The reason shows as the window's bubble tip at the input, after the
    // keystroke.
    void DidFailToValidatePartialString(const char* text, const char* error) override;
    void DrawRect(PGC* gc, PRect dirty) override;
    // The prompt in light grey while the text is empty, in the rectangle's
    // coordinates.
    void DrawPrompt(PGC* gc, PRect bounds);

protected:
    ~LCocoaTextInputImpl() override;

private:
    static void SetTextPosted(void* context, const char* name, PObject* object);

    bool m_acceptsFirstResponder = true;
    bool m_textChanged = false;
    LStringLongTemplate<char> m_prompt;
    uint64_t m_setTextObserver = 0;
};

// A one-line input that hides its characters.
class LCocoaTextInputPasswdImpl : public LCocoaTextInputBase {
public:
    explicit LCocoaTextInputPasswdImpl(PRect frame = PRect{}, LMacWindow* window = nullptr);
    static LCocoaTextInputPasswdImpl* InputWithRect(PRect rect, LMacWindow* window);
    // Only a length formatter stays.
    void SetMaximumTextLength(unsigned long length) override;
    void TextDidChange() override;
    void TextDidEndEditing() override;
};

// The field editor of one input: it holds the text being typed and the
// selection (UTF-16 units) and writes every change back to its input.
class LCocoaTextInputFieldEditor : public LCocoaTextView, public LEditActionTarget, public LKeyEventTarget {
public:
    LCocoaTextInputFieldEditor(LCocoaTextInputBase* parent, LMacWindow* window);

    LCocoaTextInputBase* GetParentView() const { return m_parent; }
    const char* GetString() const { return m_parent ? m_parent->GetStringValue() : ""; }
    uint64_t GetSelectionLocation() const { return m_selLocation; }
    uint64_t GetSelectionLength() const { return m_selLength; }
    // Cut to the text.
    void SetSelectedRange(uint64_t location, uint64_t length);
    void SelectAll() { SetSelectedRange(0, PTextUTF16Length(GetString())); }
    // Replaces the selection, unless the input refuses the result; true
    // when the text changed.
    bool InsertText(const char* text);
    bool DeleteBackward();
    bool DeleteForward();
    // A typed key; true when the editor used it.
    bool HandleKey(PEvent* event);
    // Ends editing: the input reports it and the window keeps no responder
    // (or the next key view after Tab, the one before after Back-Tab).
    void EndEditing(int moveKeyView);

    bool GetReadFromPasteboardDisabled() const { return m_readFromPasteboardDisabled; }
    void SetReadFromPasteboardDisabled(bool disabled) { m_readFromPasteboardDisabled = disabled; }

    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;
    void MouseDown(PEvent* event) override;
    void DrawRect(PGC* gc, PRect dirty) override;
    bool RespondsToEditAction(LEditAction action) const override;
    bool PerformEditAction(LEditAction action) override;
    void KeyDown(PEvent* event) override { HandleKey(event); }

private:
    bool Replace(const char* text);

    LCocoaTextInputBase* m_parent; // not retained
    LMacWindow* m_window;          // not retained
    uint64_t m_selLocation = 0;
    uint64_t m_selLength = 0;
    bool m_readFromPasteboardDisabled = false;
    bool m_ending = false;
};

// The key of a window's content view: the field editor edits the first
// responder's input; true when it used the key.
bool LTextControlsKeyDown(PWindow* window, PEvent* event);
// Whether the window's first responder types text (a plain space is text).
bool LTextControlsEditing(PWindow* window);

// Combo boxes and up-down number fields, built on the text inputs.
#include "mac/controls/LComboBox.h"
#include "mac/controls/LInputUpDown.h"
