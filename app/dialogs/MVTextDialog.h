#pragma once

// The modal dialog that edits one text with its font and colour: the base
// of the cell text, title text and lyric text dialogs. Cleanup runs on
// every way of closing; EvChange after every edit once the dialog is up.
// Both are empty here: subclasses preview in the score and put it back.

#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/graphics/LGuiBrush.h"
#include "library/widgets/LColorSwatch.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/dialogs/LKeyDialog.h"
#include "mac/windows/LTimerHandler.h"

class MVScore;
class MVSceneNode;
class PView;

class MVTextDialog : public LMacKeyDialog<LDialog>, public LTimerHandler, public LColorPickerChangeListener {
public:
    static constexpr int kTextId = 21001, kSizeLabelId = 21002, kSizeId = 21003;
    static constexpr int kFontLabelId = 21005, kFontId = 21006;
    static constexpr int kBoldId = 21007, kItalicId = 21008, kUnderlineId = 21009, kLineId = 21010;
    static constexpr int kColorLabelId = 21011, kColorId = 21012;
    static constexpr int kSymbolsLabelId = 21020, kFlatId = 21021, kNaturalId = 21022, kSharpId = 21023;
    static constexpr int kCmText = 22001, kCmTextFocus = 22002, kCmFont = 22003, kCmSize = 22004;
    static constexpr int kSizeTimer = 100, kSizeDelay = 500;
    static constexpr int kMinSize = 2, kMaxSize = 200;

    MVTextDialog(const char* text, const LFontAttributes& font, MVScore* score, MVSceneNode* node,
                 bool musicSymbols);
    ~MVTextDialog() override;

    // Modal over the parent; true on OK.
    bool Open(PView* parent) { return OpenBlankNonResizable(parent, 200, 200); }
    // The grey prompt of the empty text field (null: none).
    void SetPrompText(const char* text);

    void InitDialog() override;
    bool CmOk() override;
    void Close(int code) override;
    using LMacWindow::Close;
    void Command(int id, int extra) override;
    void CmHelp() override;
    void DestroyDialog() override;
    bool EvKeyDown(LKey key) override;
    using LKeyHandler::EvKeyDown;
    void EvColorPickerChanged(PView* view) override;
    void EvTimer(int id) override;
    // The text offered is selected when the dialog first takes the keys,
    // so that typing replaces it (a new text's "TEXT").
    void EvActivate() override;

    // Inserts at the caret (the end of the text when the field is not
    // being edited), always between whole characters, then gives the
    // field the focus with the caret after the text.
    void InsertMusicSymbol(const char* symbol);
    bool CheckFontSize();
    void UpdateFont();
    void EnableFontTraits();

    // The results after OK: the text (trimmed while typing, as typed after
    // OK), the font request and the swatch's colour.
    const LStringLongTemplate<char>& GetText() const { return m_text; }
    using LMacWindow::GetText;
    const LFontAttributes& GetFont() const { return m_font; }
    const LGuiColor& GetColor() const { return m_swatch.GetColor(); }
    // The swatch's colour as if the user had picked it.
    void PickColor(const LGuiColor& colour);
    // The caret waiting for the field's focus, in UTF-16 units; -1: none.
    int GetPendingCaret() const { return m_pendingCaret; }
    const char* GetLastTip() const { return m_lastTip; }
    bool HasMusicSymbols() const { return m_musicSymbols; }

protected:
    virtual void Cleanup(int code) { (void)code; }
    virtual void EvChange() {}
    // The swatch's colour before the window exists.
    void SetStartColor(const LGuiColor& colour) { m_swatch.SetColor(colour); }
    using LDialog::LayoutControls;
    void LayoutControls();
    // Drops bytes 1 to 32 in front and bytes up to 32 at the end.
    void TrimText();

    LStringLongTemplate<char> m_text;
    char m_prompt[260] = {};
    LFontAttributes m_font;
    MVScore* m_score;     // not owned
    MVSceneNode* m_node;  // not owned
    LGuiColor m_entryColor;
    LColorPickerControl m_swatch;
    LGuiFont m_styleFonts[3]; // bold, italic, underline
    bool m_musicSymbols;
    int m_pendingCaret = -1;
    bool m_selectOnActivate = true;
    bool m_ready = false;
    bool m_cleanedUp = false;
    char m_lastTip[128] = {};
};

// Runs the dialog; on OK its text, font and colour replace the caller's.
bool MVRunTextDialog(MVTextDialog& window, PView* parent, LStringLongTemplate<char>& text, LFontAttributes& font,
                     LGuiColor& colour);

