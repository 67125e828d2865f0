#pragma once

#include "library/views/LViewControl.h"
#include "mac/drawing/LTextLayout.h"

// The one-line text field of the drawn views: caret, selection, horizontal
// scrolling of text wider than the field, a grey default text while empty,
// read-only and digits-only modes. Indexes count UTF-16 units; positions
// are in the parent's pixels, like the box.
template <class P>
class LViewEditTemplate : public LViewControlWithTipTemplate<P> {
public:
    using Base = LViewControlWithTipTemplate<P>;
    using Container = typename Base::Container;
    using Handle = typename Base::Handle;
    using Box = typename Base::Box;
    using Text = LStringLongTemplate<char16_t>;

    LViewEditTemplate(Container& parent, int id);
    ~LViewEditTemplate() override;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void ViewInit() override;
    virtual int EventHandleKeyboard(LViewEvent event);
    virtual int EventHandleKeyChar(LViewEvent event);
    virtual int EventHandleIMEComposition(LViewEvent event);
    virtual void EvCopy();
    virtual const Text& GetDisplayText() const { return editText; }

    void Construct();
    void SetText(const char* utf8);
    void CursorMove(uint32_t index, bool extend, bool showCaret);
    float MapCharacterIndexToViewPosX(uint32_t index) const;
    uint32_t MapViewPosXToCharacterIndex(float x) const;
    float GetTextPaddingFromHorizontalJustification() const;
    uint32_t GetTextLengthForPaint() const;
    void UpdateSelectionRect();
    Box GetInvalidationRectForDefaultText() const;
    Box GetInvalidationRectFromIndexToEnd(uint32_t index) const;
    void tmntfTimer();
    int MessageHandleLongTextSet(LViewMessage message);

    // Editing; every change the user makes is told to the parent.
    bool SelectedTextDelete();
    void EvCharDelete();
    void EvCharBackspace();
    void EvWordDelete();
    void EvWordBackspace();
    void EvPaste();
    void EvCursorSkipWordBack(bool extend);
    void EvCursorSkipWordForward(bool extend);
    void EvMouseLButtonDown(int x, int y);
    void EvMouseButtonDoubleClicked(int x, int y);

    // The bounding rectangle of the areas with a width and a height.
    static Box JoinAreas(const Box& a, const Box& b);

    bool HasSelection() const { return selectionAnchor != selectionEnd; }
    uint32_t GetLength() const { return uint32_t(editText.GetLength()); }

    Text compositionText;
    Text editText;
    float basePadding = 0;
    LStringLongTemplate<char> defaultText;
    uint32_t firstVisibleIndex = 0;
    uint32_t caretIndex = 0;
    uint32_t selectionAnchor = 0;
    uint32_t selectionEnd = 0;
    bool caretShown = false;
    bool readOnly = false;
    bool digitsOnly = false;
    float caretX = 0;
    float compositionEndX = 0;
    Box selectionRect{};
    LTimerCallBack<LViewEditTemplate> blinkTimer{*this};
    LGuiColor selectionColour{LViewColour8(30, 144, 255)};
    LGuiColor defaultTextColour{LViewColour8(130, 130, 130)};
    LPaintSurfaceAdvancedTextMeasurerSettings measurerSettings;

protected:
    // Width of the units from..to of the text in the edit's font.
    float MeasureUnits(const LPaintSurfaceAdvancedTextMeasurer& measurer, const char16_t* text, uint32_t length,
                       uint32_t from, uint32_t to) const;
    float PaddingWith(const LPaintSurfaceAdvancedTextMeasurer& measurer) const;
    float PositionWith(const LPaintSurfaceAdvancedTextMeasurer& measurer, float padding, uint32_t index) const;
    Box CaretColumn() const;
    Box TextArea() const;
    void SelectAll(bool showCaret);
    // The area the text covers now: from index 0, or the default text's
    // area while empty.
    Box CurrentTextArea() const;
    void InvalidateArea(const Box& area);
    // The units from..to taken out, or count units put in at an index;
    // false when nothing changed.
    bool RemoveUnits(uint32_t from, uint32_t to);
    bool InsertUnits(uint32_t at, const char16_t* units, uint64_t count);
    // The changed area, with the default text's while the text is empty.
    void InvalidateEdit(const Box& area);
};

using LViewEdit = LViewEditTemplate<LPaintControlPrePaint>;
