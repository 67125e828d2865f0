#pragma once

// The rich edit view: a text view that is the document view of a scroll
// view whose tag is the control id. Included by mac/controls/LControlKinds.h after
// LCocoaTextView.

#include <cstdint>

#include "library/core/LString.h"
#include "mac/controls/LControls.h"
#include "platform/controls/PTextView.h"

class LMacWindow;
class PTimer;
struct LEditFlags;

// Command keys of the edit view beyond those of the text inputs.
extern const char keyCmdTextDoubleClick[];
extern const char keyCmdTextSelectionChanged[];
extern const char keyCmdTextMaximumLength[];

class LCocoaEditViewImpl : public LCocoaTextView, public LEditActionTarget {
public:
    // A plain view without a window or flags.
    explicit LCocoaEditViewImpl(PRect rect = PRect{});
    LCocoaEditViewImpl(PRect rect, LMacWindow* window, const LEditFlags& flags);

    LMacWindow* GetLlibWindow() const { return pWindow; }

    // Set-up.
    void SetVerticalScroll(bool on);
    void SetHorizontalScroll(bool on);
    void SetMaximumTextLength(uint32_t length) { uTextMaximumLength = length; }
    uint32_t GetMaximumTextLength() const { return uTextMaximumLength; }
    void SetReadonly(bool readOnly) { SetEditable(!readOnly); }
    void SetLeftMarginRightMargin(double left, double right);
    bool IsEnabled() const override { return bEnabled; }
    void SetEnabled(bool enabled) override;
    const char* GetPrompt() const { return _prompt.GetString() ? _prompt.GetString() : ""; }
    void SetPrompt(const char* prompt);
    bool AcceptsFirstMouse(PEvent* event) const
    {
        (void)event;
        return true;
    }
    bool AcceptsFirstResponder() const override { return _acceptsFirstResponder; }
    PUndoManager* GetUndoManagerOfView() const { return undoMgr; }
    // The shared colour panel never recolours the text.
    void ChangeColor(PObject* sender) { (void)sender; }
    bool IsTextChanged() const { return bIsTextChanged; }
    void SetTextChanged(bool changed) { bIsTextChanged = changed; }
    bool IsUppercase() const { return bIsUppercase; }
    bool IsLowercase() const { return bIsLowercase; }
    bool IsNumber() const { return bIsNumber; }
    bool IsSingleline() const { return bIsSingleline; }
    bool IsDoubleClick() const { return bIsDoubleClick; }

    // Text in and out (UTF-8).
    void SetText(const char* text);
    void SetRTFTextLength(const char* rtf, uint64_t length);
    void SetTextFromFile(const char* path);
    void SetRTFTextFromFile(const char* path);
    void SetInt(int value);
    int GetInt() const;
    void GetText(char* buffer) const { GetTextNCharCount(buffer, 260); }
    void GetTextNCharCount(char* buffer, unsigned long size) const;
    void GetTextLong(LStringLongTemplate<char>& text) const;
    void GetRTFTextLong(LStringLongTemplate<char>& text) const;
    // The text's UTF-8 length.
    unsigned long GetTextLength() const;

    // Lines and selection.
    uint64_t GetNumberOfLinesBasedOnLineBreaks() const;
    uint64_t GetNumberOfLinesWrappedText();
    uint64_t GetCharIndexOfLine(uint64_t line) const;
    uint64_t GetLineLength(uint64_t index) const;
    uint64_t GetLineFromCharIndex(uint64_t index) const;
    PTextRange GetSelectionRange() const;
    void ShowSelectionWithFocus(bool show, bool focus);
    bool IsSelectionSameCharProperties() const;

    // Character attributes; an empty range sets the typing attributes.
    void SetBoldRange(bool bold, PTextRange range);
    void SetItalicRange(bool italic, PTextRange range);
    void SetUnderlineRange(bool underline, PTextRange range);
    void SetStrikeOutRange(bool strikeOut, PTextRange range);
    void SetFontSizeRange(double size, PTextRange range);
    void SetFontRange(const char* family, PTextRange range);
    // Null is black.
    void SetFontColorRange(const PColor* color, PTextRange range);
    // Null removes the background colour.
    void SetBackColorRange(const PColor* color, PTextRange range);

    bool GetBoldForRange(PTextRange range) const;
    bool GetItalicForRange(PTextRange range) const;
    bool GetUnderlineForRange(PTextRange range) const;
    bool GetStrikeOutForRange(PTextRange range) const;
    double GetFontSizeForRange(PTextRange range) const;
    // At most 259 bytes and a terminator.
    bool GetFontForRangeFontFamily(PTextRange range, char* family) const;
    PColor GetFontColorForRange(PTextRange range) const;
    // False (and out untouched) when there is none.
    bool GetBackColorForRange(PTextRange range, PColor* out) const;

    // Paragraph attributes of the paragraphs the range touches.
    void SetFirstLineHeadIndentRange(double indent, PTextRange range);
    double GetFirstLineHeadIndent(PTextRange range) const;
    void SetParagraphSpaceBeforeRange(double space, PTextRange range);
    double GetParagraphSpaceBefore(PTextRange range) const;
    void SetParagraphSpaceAfterRange(double space, PTextRange range);
    double GetParagraphSpaceAfter(PTextRange range) const;
    void SetAlignmentXRange(int alignment, PTextRange range);
    int GetAlignmentX(PTextRange range) const;

    // The change notification (textDidChange:).
    void TextDidChangeNotify();

    // Text view hooks.
    bool ShouldChangeTextInRange(PTextRange range, const char* replacement) override;
    bool DoCommand(PTextCommand command) override;
    void TextDidChange() override { TextDidChangeNotify(); }
    PTextRange WillChangeSelection(PTextRange oldRange, PTextRange proposed) override;
    void SelectionDidChange() override;

    // Views.
    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;
    void MouseDown(PEvent* event) override;
    void RightMouseDown(PEvent* event) override;
    // A key typed while the view is the first responder; true when used.
    // The common edit shortcuts come first, then the window's, then the
    // text view's keys. Any key drops the saved selection.
    bool HandleKey(PEvent* event);
    void DrawRect(PGC* gc, PRect dirty) override;
    void ResetCursorRects() override;

    bool RespondsToEditAction(LEditAction action) const override;
    bool PerformEditAction(LEditAction action) override;

    // A resizable view follows its scroll view's visible size from now on
    // (AddEdit calls it once the view is installed).
    void FollowScrollView();

    // The pending single-click check (for tests): runs it now.
    void RunClickCheck();
    bool HasPendingClickCheck() const { return m_clickTimer != nullptr; }

protected:
    ~LCocoaEditViewImpl() override;

private:
    void Init(LMacWindow* window, const LEditFlags& flags);
    // Whether a setter that is bounded applies to the range.
    bool IsInside(PTextRange range) const;
    void SetTypingOrText(PTextRange range, void (*change)(PTextAttributes&, void*), void* info);
    void SetParagraphValue(PTextRange range, int which, double value);
    double GetParagraphValue(PTextRange range, int which) const;
    void ReplaceAllWithStorage(const PTextStorage& text);
    PTextRange SelectionSaved() const { return savedSelectionRange; }
    static void ClickTimerFired(PTimer* timer, void* context);
    static void ClipFrameChanged(void* context, const char* name, PObject* object);
    void CancelClickCheck();

    LMacWindow* pWindow = nullptr; // not retained
    bool bIsUppercase = false;
    bool bIsLowercase = false;
    bool bIsNumber = false;
    bool bIsSingleline = false;
    bool bIsTextChanged = false;
    bool bIsDoubleClick = false;
    uint32_t uTextMaximumLength = 0xFFFFFFFFu;
    bool bEnabled = true;
    PUndoManager* undoMgr = nullptr; // owned
    PTextRange savedSelectionRange;
    bool bValidSavedSelectionRange = false;
    bool bHandlingTextChange = false;
    bool _acceptsFirstResponder = true;
    LStringLongTemplate<char> _prompt;

    PTimer* m_clickTimer = nullptr;
    bool m_resizable = false;
    uint64_t m_clipObserver = 0;
};
