#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/PTextInputContext.h"
#include "platform/controls/PTextStorage.h"
#include "platform/core/PUndoManager.h"
#include "platform/windows/PView.h"

class PFont;
class PTextInputContext;

// What a key asks of a text view beyond typing; a subclass may swallow
// any of them (DoCommand).
enum class PTextCommand : int {
    InsertNewline = 0,
    InsertLineBreak,
    InsertTab,
    InsertBacktab,
    InsertContainerBreak,
    InsertNewlineIgnoringFieldEditor,
    InsertTabIgnoringFieldEditor,
    DeleteBackward,
    DeleteForward,
};

// A multi-line text view drawn by itself: attributed text laid out with
// Pango paragraph by paragraph into a text container (a width the lines
// wrap at, inset from the view's edges), a caret and selection, mouse
// selection (a click places the caret, a double click selects a word, a
// triple click a paragraph, Shift extends), the editing keys, input-method
// text through its input context and undo of every edit through its undo
// manager. Ranges are UTF-16 units.
class PTextView : public PView {
public:
    explicit PTextView(PRect frame = PRect{});

    // The text. Changes made to the storage directly are announced with
    // TextStorageDidChange.
    PTextStorage& GetTextStorage() { return m_storage; }
    const PTextStorage& GetTextStorage() const { return m_storage; }
    void TextStorageDidChange();
    // Replaces the whole text in the typing attributes; no undo, no hooks.
    void SetString(const char* text);
    // UTF-8; valid until the text changes.
    const char* GetString() const;
    uint64_t GetLength() const { return m_storage.GetLength(); }

    const PTextAttributes& GetTypingAttributes() const { return m_typing; }
    void SetTypingAttributes(const PTextAttributes& attributes) { m_typing = attributes; }
    // The family and size of characters that name none (retained; null is
    // the label font at the system size).
    PFont* GetDefaultFont() const { return m_font; }
    void SetDefaultFont(PFont* font);
    // The colour of characters that have none.
    PColor GetTextColor() const { return m_textColor; }
    void SetTextColor(PColor color);
    // The alignment of paragraphs without a style of their own.
    PTextAlignment GetDefaultAlignment() const { return m_alignment; }
    void SetDefaultAlignment(PTextAlignment alignment);

    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }
    // A field editor stands for a one-line input: Return ends its text
    // and goes to the window's default button; any other view takes it as
    // a new line.
    bool IsFieldEditor() const { return m_fieldEditor; }
    void SetFieldEditor(bool fieldEditor) { m_fieldEditor = fieldEditor; }
    bool IsSelectable() const { return m_selectable; }
    void SetSelectable(bool selectable) { m_selectable = selectable; }
    bool IsRichText() const { return m_richText; }
    void SetRichText(bool rich) { m_richText = rich; }
    bool GetDrawsBackground() const { return m_drawsBackground; }
    void SetDrawsBackground(bool draws);
    PColor GetBackgroundColor() const { return m_background; }
    void SetBackgroundColor(PColor color);

    // The text container. Its width is the view's less the insets while it
    // tracks the view; sides of PTextLayoutUnbounded or more do not wrap.
    double GetContainerWidth() const;
    void SetContainerWidth(double width);
    bool GetWidthTracksView() const { return m_widthTracksView; }
    void SetWidthTracksView(bool tracks);
    // Added to the tracked width (margins of different sizes).
    double GetContainerWidthAdjustment() const { return m_widthAdjustment; }
    void SetContainerWidthAdjustment(double adjustment);
    double GetContainerHeight() const { return m_containerHeight; }
    void SetContainerHeight(double height) { m_containerHeight = height; }
    bool GetHeightTracksView() const { return m_heightTracksView; }
    void SetHeightTracksView(bool tracks) { m_heightTracksView = tracks; }
    PSize GetContainerInset() const { return m_inset; }
    void SetContainerInset(PSize inset);
    double GetLineFragmentPadding() const { return m_padding; }
    // The view grows and shrinks with its text along the sides that are
    // resizable, never below the visible part of its scroll view.
    bool IsHorizontallyResizable() const { return m_hResizable; }
    void SetHorizontallyResizable(bool resizable);
    bool IsVerticallyResizable() const { return m_vResizable; }
    void SetVerticallyResizable(bool resizable);
    // Where the container's origin lies in the view.
    PPoint GetContainerOrigin() const { return PPointMake(m_inset.width, m_inset.height); }

    // Layout, in the view's coordinates.
    uint64_t GetLineFragmentCount();
    // The lines as laid out: (start, length) of each line fragment, as
    // many as fit into ranges; answers how many there are.
    size_t GetLineFragmentRanges(PTextRange* ranges, size_t capacity);
    uint64_t CharacterIndexForPoint(PPoint point);
    PRect GetCaretRect(uint64_t index);
    // The rectangles a range covers, one per line it touches, as many as
    // fit into rects; answers how many there are.
    size_t GetRectsForRange(PTextRange range, PRect* rects, size_t capacity);
    // The box of the laid-out text from the container's origin.
    PSize GetUsedSize();
    // Fits the frame to the text along the resizable sides.
    void SizeToFit();

    // The selection.
    PTextRange GetSelectedRange() const { return m_selection; }
    // Cut to the text; no proposal, SelectionDidChange follows.
    void SetSelectedRange(PTextRange range);
    void SelectAll();
    // The selection as the user changes it: the proposal goes through
    // WillChangeSelection first.
    void ProposeSelectedRange(PTextRange range);
    bool IsSelectionShown() const { return m_selectionShown; }
    void SetSelectionShown(bool shown);
    void SetSelectedTextBackground(PColor color);
    PColor GetSelectedTextBackground() const { return m_selectedBackground; }
    // The colour of selected glyphs; unset, they keep their own.
    void SetSelectedTextColor(bool has, PColor color);
    // Keeps the caret in the scroll view's visible part.
    void ScrollRangeToVisible(PTextRange range);

    // Edits as the user makes them: ShouldChangeTextInRange decides, the
    // change registers its undo and TextDidChange follows. True when the
    // text changed.
    bool UserReplace(PTextRange range, const char* text);
    // Replaces the range with attributed text, registering the undo that
    // puts back what was there; the caret goes after the new text.
    void ReplaceWithUndo(PTextRange range, const PTextStorage& text);
    // A key; true when the view used it.
    bool HandleKeyDown(PEvent* event);
    // Runs a command unless DoCommand swallows it.
    void RunCommand(PTextCommand command);
    void DeleteBackward();
    void DeleteForward();

    // The undo manager of the view's edits (retained); none by default.
    PUndoManager* GetUndoManager() const { return m_undo; }
    void SetUndoManager(PUndoManager* manager);

    PTextInputContext* GetTextInputContext();

    // Hooks.
    virtual bool ShouldChangeTextInRange(PTextRange range, const char* replacement)
    {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual void TextDidChange() {}
    virtual PTextRange WillChangeSelection(PTextRange oldRange, PTextRange proposed)
    {
        (void)oldRange;
        return proposed;
    }
    virtual void SelectionDidChange() {}
    // True swallows the command.
    virtual bool DoCommand(PTextCommand command)
    {
        (void)command;
        return false;
    }

    // PView.
    bool AcceptsFirstResponder() const override { return m_selectable; }
    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;
    bool IsTextEditingView() const override { return true; }
    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    void FrameDidChange() override;

    // What the input method does: its composition shows in the text,
    // underlined, until it is committed.
    void SetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength);
    // Typed or committed text replaces the selection (or the composition).
    void InsertText(const char* text);
    void UnmarkText();
    bool HasMarkedText() const { return m_marked.length > 0; }
    PRect FirstRectForCharacterRange() const;

    struct Layout;

protected:
    ~PTextView() override;

    // The text, selection and caret, without the background; with a
    // colour, the selection shows in it whether shown or not.
    void DrawText(PGC* gc, PRect dirty, const PColor* selectionBackground = nullptr);
    void InvalidateLayout();
    // The view's first responder state and its window's key state.
    bool IsFocused() const;

private:
    std::vector<PTextRange> LineFragmentRanges();
    std::vector<PRect> RectsForRange(PTextRange range);
    void EnsureLayout();
    void SelectionChanged(bool scroll);
    PTextRange WordAt(uint64_t index) const;
    uint64_t LineStart(uint64_t index);
    uint64_t LineEnd(uint64_t index);
    uint64_t VerticalMove(uint64_t index, int direction);
    uint64_t PreviousIndex(uint64_t index) const;
    uint64_t NextIndex(uint64_t index) const;

    PTextStorage m_storage;
    PTextAttributes m_typing;
    mutable std::string m_utf8;
    mutable bool m_utf8Valid = false;
    PFont* m_font = nullptr;
    PColor m_textColor{0, 0, 0, 1};
    PTextAlignment m_alignment = PTextAlignment::Natural;
    bool m_editable = true;
    bool m_fieldEditor = false;
    bool m_selectable = true;
    bool m_richText = true;
    bool m_drawsBackground = true;
    PColor m_background{1, 1, 1, 1};

    double m_containerWidth = PTextLayoutUnbounded;
    double m_containerHeight = PTextLayoutUnbounded;
    double m_widthAdjustment = 0;
    bool m_widthTracksView = true;
    bool m_heightTracksView = false;
    PSize m_inset{0, 0};
    double m_padding = 5;
    bool m_hResizable = false;
    bool m_vResizable = true;

    PTextRange m_selection;
    bool m_selectionShown = true;
    PColor m_selectedBackground{0.70, 0.84, 1.0, 1};
    bool m_hasSelectedTextColor = false;
    PColor m_selectedTextColor{0, 0, 0, 1};
    // Mouse selection: the anchor and the unit (1 character, 2 word, 3
    // paragraph) of the press.
    bool m_tracking = false;
    PTextRange m_anchor;
    int m_unit = 1;
    // The column kept by vertical caret moves.
    double m_goalX = -1;

    class InputClient : public PTextInputClient {
    public:
        explicit InputClient(PTextView* view) : m_view(view) {}
        void SetMarkedText(const char* text, uint64_t start, uint64_t length) override
        {
            m_view->SetMarkedText(text, start, length);
        }
        void InsertText(const char* text) override { m_view->InsertText(text); }
        void UnmarkText() override { m_view->UnmarkText(); }
        bool HasMarkedText() const override { return m_view->HasMarkedText(); }
        PRect FirstRectForCharacterRange() const override { return m_view->FirstRectForCharacterRange(); }

    private:
        PTextView* m_view;
    };

    InputClient m_client{this};
    PTextRange m_marked; // the input method's composition in the text
    PUndoManager* m_undo = nullptr;
    // Typing goes into one undo step while it goes on at the caret.
    class TypingUndo;
    PUndoAction* m_typingUndo = nullptr; // retained
    bool m_inTyping = false;
    PTextInputContext* m_inputContext = nullptr;
    Layout* m_layout = nullptr;
    bool m_inSizeToFit = false;
};

// The text in upper or lower case (Unicode's simple mappings), into the
// sink; false when the sink refused it.
bool PTextChangeCase(const char* text, bool upper, PBytesSink sink, void* info);
