/*
 * Edits one text with its font and colour in a modal dialog, keeping the working values in m_text,
 * m_font and the swatch rather than in the controls. InitDialog builds and fills the controls and
 * sets m_ready last. After that, Command, EvTimer and EvColorPickerChanged take over what the user
 * changes and call EvChange, where a subclass can preview; a size change goes through a timer
 * first. CmOk reads the controls a final time, and Close runs Cleanup once before the base class
 * closes the window. MVRunTextDialog then hands the results to the caller.
 */
#include "app/dialogs/MVTextDialog.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVStyleToggles.h"
#include "app/dialogs/MVTextStylePanel.h"
#include "library/widgets/LFontList.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/windows/LKey.h"
#include "mac/controls/LPullDownList.h"
#include "mac/controls/LTextControls.h"
#include "platform/controls/PTextField.h"
#include "platform/windows/PView.h"

namespace {

const LKeyToCommandMap* MVTextDialogKeys()
{
    // Static because the caller gets a pointer to it; EvKeyDown passes the length 3 separately, so
    // a new row needs that count raised too.
    static const LKeyToCommandMap keys[3] = {
        {LKey('F' | kLKeyCommand | kLKeyShift), MVTextDialog::kFlatId},
        {LKey('N' | kLKeyCommand | kLKeyShift), MVTextDialog::kNaturalId},
        {LKey('S' | kLKeyCommand | kLKeyShift), MVTextDialog::kSharpId},
    };
    return keys;
}

} // namespace

MVTextDialog::MVTextDialog(const char* text, const LFontAttributes& font, MVScore* score, MVSceneNode* node,
                           bool musicSymbols)
    : m_text(text ? text : ""), m_font(font), m_score(score), m_node(node), m_swatch(LGuiColor{0, 0, 0}),
      m_musicSymbols(musicSymbols)
{
}

MVTextDialog::~MVTextDialog()
{
    TimerDestroy();
}

void MVTextDialog::SetPrompText(const char* text)
{
    LMacCopyLimited(m_prompt, sizeof m_prompt, text ? text : "");
    // Before the window is up only the copy is kept, and InitDialog hands it to the field.
    if (m_ready)
        TextPromptSet(kTextId, m_prompt);
}

void MVTextDialog::TrimText()
{
    const char* s = m_text.GetString() ? m_text.GetString() : "";
    const uint64_t length = std::strlen(s);
    uint64_t start = 0;
    // The unsigned cast matters: bytes of multi-byte UTF-8 characters are 128 and up, and as
    // negative chars they would pass the test at the end and be cut. For "  ab " of length 5,
    // start stops at 2 and end at 4, leaving "ab".
    while (start < length && static_cast<unsigned char>(s[start]) >= 1 && static_cast<unsigned char>(s[start]) <= 32)
        ++start;
    uint64_t end = length;
    // Stopping at start makes a text of blanks alone come out empty instead of wrapping the
    // unsigned length.
    while (end > start && static_cast<unsigned char>(s[end - 1]) <= 32)
        --end;
    if (start == 0 && end == length)
        return;
    LStringLongTemplate<char> trimmed(s, start, end - start);
    m_text = trimmed;
}

void MVTextDialog::InitDialog()
{
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    LStaticFlags left;
    left.nAlign = 0;
    LInputFlags input;
    AddInput(kTextId, input);
    AddStatic(kFontLabelId, "Font Name:", left);
    AddPullDownList(kFontId);
    LFontListControl list;
    list.Init(kFontId, this);
    LButtonFlags toggle;
    toggle.flags = 1;
    const char* const captions[3] = {"B", "I", "U"};
    // The toggle ids are consecutive, so the index follows the captions' order; the symbol buttons
    // below rely on kFlatId to kSharpId in the same way.
    for (int i = 0; i < 3; ++i)
        AddButton(kBoldId + i, captions[i], toggle);
    MVStyleTogglesDress(*this, kBoldId, m_styleFonts);
    AddStatic(kSizeLabelId, "Font Size:", left);
    AddInputUpDown(kSizeId, input);
    UDInit(kSizeId, kMinSize, kMaxSize, 1);
    AddStatic(kColorLabelId, "Text Color:", left);
    AddPaintControl(kColorId);
    m_swatch.Init(*this, kColorId);
    m_swatch.SetChangeListener(this);
    if (m_musicSymbols) {
        AddStatic(kSymbolsLabelId, "Music symbols:", left);
        struct Symbol {
            const char* name;
            const char* glyph;
            char key;
        };
        const Symbol symbols[3] = {{"Flat", "♭", 'F'}, {"Natural", "♮", 'N'}, {"Sharp", "♯", 'S'}};
        for (int i = 0; i < 3; ++i) {
            char caption[64], tip[128];
            std::snprintf(caption, sizeof caption, "%s (%s)", symbols[i].name, symbols[i].glyph);
            AddButton(kFlatId + i, caption);
            std::snprintf(tip, sizeof tip, "Insert music symbol %s (%s+%s+%c)", symbols[i].name,
                          LKeyModifierDisplayName(kLKeyCommand), LKeyModifierDisplayName(kLKeyShift), symbols[i].key);
            if (PView* view = GetControlHandle(kFlatId + i))
                view->SetToolTip(tip);
        }
    }
    AddHLine(kLineId);
    AddOkCancelHelp("Set");

    // The field shows the text as given and only m_text is trimmed. The change handlers are
    // attached after the controls are filled, so filling them does not count as an edit.
    SetText(kTextId, m_text);
    TrimText();
    TextPromptSet(kTextId, m_prompt);
    PDLSetCurSel(kFontId, PDLFindString(kFontId, m_font.szFamily));
    SetCheck(kBoldId, (m_font.style & LFontAttributes::kBold) != 0);
    SetCheck(kItalicId, (m_font.style & LFontAttributes::kItalic) != 0);
    SetCheck(kUnderlineId, (m_font.style & LFontAttributes::kUnderline) != 0);
    UDSetInt(kSizeId, MVTextMillimetresToPoints(m_font.size));
    // Comes after the checks are set, because it clears those the family has no style for.
    EnableFontTraits();
    HandleCBTextChange(kTextId, kCmText);
    HandleEditTextFocusSet(kTextId, kCmTextFocus);
    HandlePDLSelChange(kFontId, kCmFont);
    HandleUDChange(kSizeId, kCmSize);

    SetCaption("Edit Text");
    LayoutControls();
    CenterToParent();
    SetFocus(kTextId);
    m_ready = true;
}

void MVTextDialog::LayoutControls()
{
    const int W = RoundCharWidth(80);
    const int r = RoundCharHeight(1.23f);
    const int h = RoundCharHeight(0.59f);
    const int g = RoundCharWidth(1.25f);
    const int label = RoundCharWidth(14);
    const int inner = W - 2 * g;
    const double scale = GetBackingScaleFactor();
    int t = h;
    MoveControlPixels(kTextId, g, t, inner, r);
    t += r + h;
    const int square = r + 4;
    // Three toggles and two gaps of h / 2. With r = 20 and h = 9 a toggle is 24 wide and a gap 4,
    // so toggles is 80: they start at offsets 0, 28 and 56, and the last one ends exactly at the
    // right margin.
    const int toggles = 3 * square + 2 * (h / 2);
    MoveControlPixels(kFontLabelId, g, t + 2, label, r);
    MoveControlPixels(kFontId, g + label, t, inner - label - toggles - h, r);
    for (int i = 0; i < 3; ++i)
        MoveControlPixels(kBoldId + i, W - g - toggles + i * (square + h / 2), t, square, r);
    t += r + h;
    const int sizeWidth = static_cast<int>(72 * scale);
    MoveControlPixels(kSizeLabelId, g, t + 2, label, r);
    MoveControlPixels(kSizeId, g + label, t, sizeWidth, r);
    const int colourX = g + label + sizeWidth + 2 * h;
    MoveControlPixels(kColorLabelId, colourX, t + 2, label, r);
    MoveControlPixels(kColorId, colourX + label, t, 2 * r, r);
    t += r + h;
    // t moves on only when this row exists, so without it the line and the buttons close up.
    if (m_musicSymbols) {
        MoveControlPixels(kSymbolsLabelId, g, t + 2, label, r);
        const int button = (inner - label - 2 * (h / 2)) / 3;
        for (int i = 0; i < 3; ++i)
            MoveControlPixels(kFlatId + i, g + label + i * (button + h / 2), t, button, r);
        t += r + h;
    }
    MVLayoutLineAndButtons(*this, kLineId, g, inner, t, W);
}

bool MVTextDialog::CheckFontSize()
{
    // Unclamped, so that a value outside the range reaches the test. Both limits are accepted: 2
    // and 200 pass, 1 and 201 bring the tip. Not-a-number fails both comparisons and is refused as
    // well.
    const double value = UDGetDoubleUnclamped(kSizeId);
    if (value >= kMinSize && value <= kMaxSize)
        return true;
    std::snprintf(m_lastTip, sizeof m_lastTip, "Please input value between %d and %d", kMinSize, kMaxSize);
    BubbleTipShow(GetBubbleTip(), kSizeId, m_lastTip, 0, nullptr);
    return false;
}

void MVTextDialog::EnableFontTraits()
{
    if (!m_font.szFamily[0])
        return;
    LFontsInstalledIterator it;
    do {
        // In a do-while, continue jumps to the condition, so it.Next() still advances. A family
        // that is not found leaves the toggles as they were.
        if (std::strcmp(*it, m_font.szFamily) != 0)
            continue;
        const bool italic = it.HasItalicStyle();
        const bool bold = it.HasBoldStyle();
        if (!italic)
            SetCheck(kItalicId, false);
        if (!bold)
            SetCheck(kBoldId, false);
        EnableControl(kItalicId, italic);
        EnableControl(kBoldId, bold);
        return;
    } while (it.Next());
}

void MVTextDialog::UpdateFont()
{
    // The order counts: the family goes in first because EnableFontTraits looks it up, and that
    // clears the checks the family cannot honour before the style is read from them. With no row
    // selected, m_font keeps its family.
    if (PDLGetCurSel(kFontId) >= 0) {
        char family[kLPullDownTextBytes] = {};
        PDLGetText(kFontId, family);
        m_font.SetFamily(family);
    }
    EnableFontTraits();
    m_font.style = MVReadFontStyle(*this, kBoldId, kItalicId, kUnderlineId);
    m_font.size = MVTextSizeFromPoints(UDGetDoubleUnclamped(kSizeId), m_font);
    m_font.sizeUnit = LFontAttributes::kUnitContext;
}

bool MVTextDialog::CmOk()
{
    // A size out of range refuses the OK and leaves m_text and m_font alone. Reading the controls
    // again below also takes in a size whose timer has not fired yet.
    if (!CheckFontSize())
        return false;
    GetText(kTextId, m_text);
    UpdateFont();
    return true;
}

void MVTextDialog::Close(int code)
{
    if (!m_cleanedUp) {
        // Set before the call, so that a second Close, even one from inside Cleanup, cannot run it
        // again. The timer is stopped first, or a pending size could preview once more after a
        // subclass has put the score back.
        m_cleanedUp = true;
        TimerReset(kSizeTimer);
        Cleanup(code);
    }
    LMacKeyDialog<LDialog>::Close(code);
}

void MVTextDialog::InsertMusicSymbol(const char* symbol)
{
    if (!symbol)
        return;
    auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(GetInputTextView(kTextId));
    // The editor's selection counts UTF-16 units, so it always falls
    // between whole characters.
    if (!editor || !editor->InsertText(symbol)) {
        LStringLongTemplate<char> text;
        GetText(kTextId, text);
        LStringLongTemplate<char> joined(text.GetString() ? text.GetString() : "");
        LStringLongTemplateAppender<char> out(joined);
        for (const char* p = symbol; *p; ++p)
            out.AddChar(*p);
        out.Finish();
        SetText(kTextId, joined);
    }
    // Either way the field reported the change, and the preview followed.
    LStringLongTemplate<char> now;
    GetText(kTextId, now);
    // Counted in UTF-16 units, not bytes: "B♭" is four bytes in UTF-8 but gives 2. The caret waits
    // here until the field reports its focus to Command.
    m_pendingCaret = static_cast<int>(PTextUTF16Length(now.GetString() ? now.GetString() : ""));
    if (!IsControlFocus(kTextId))
        SetFocus(kTextId);
}

void MVTextDialog::Command(int id, int extra)
{
    switch (id) {
    case kBoldId:
    case kItalicId:
    case kUnderlineId:
    case kCmFont:
        if (!m_ready)
            return;
        UpdateFont();
        EvChange();
        return;
    case kCmSize:
        // The check is left to EvTimer so that typing can finish: 12 passes through 1, which is
        // below kMinSize and would bring up the tip at once.
        TimerSet(kSizeTimer, kSizeDelay);
        return;
    case kCmText:
        GetText(kTextId, m_text);
        TrimText();
        if (m_score && m_node)
            EvChange();
        return;
    case kCmTextFocus:
        if (m_pendingCaret >= 0) {
            if (auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(GetInputTextView(kTextId)))
                editor->SetSelectedRange(static_cast<uint64_t>(m_pendingCaret), 0);
            m_pendingCaret = -1;
        }
        return;
    case kFlatId:
        InsertMusicSymbol("♭");
        return;
    case kNaturalId:
        InsertMusicSymbol("♮");
        return;
    case kSharpId:
        InsertMusicSymbol("♯");
        return;
    default:
        LMacKeyDialog<LDialog>::Command(id, extra);
    }
}

void MVTextDialog::EvActivate()
{
    if (!m_selectOnActivate)
        return;
    // Cleared first, so that returning to the window later does not replace the user's own
    // selection.
    m_selectOnActivate = false;
    // An input that only has the focus starts editing at its end with the
    // first key; editing it now selects all of it.
    auto* input = dynamic_cast<LCocoaTextInputBase*>(GetControlHandle(kTextId));
    if (input && !input->IsBeingEdited() && input->IsEditable())
        input->BeginEditing();
    else
        SetTextSelectionAll(kTextId);
}

void MVTextDialog::EvTimer(int id)
{
    if (id != kSizeTimer)
        return;
    // Makes the timer fire once per change. A size out of range shows the tip and leaves m_font as
    // it was.
    TimerReset(kSizeTimer);
    if (m_ready && CheckFontSize()) {
        UpdateFont();
        EvChange();
    }
}

void MVTextDialog::EvColorPickerChanged(PView* view)
{
    if (view == m_swatch.GetView() && m_ready)
        EvChange();
}

void MVTextDialog::PickColor(const LGuiColor& colour)
{
    m_swatch.SetColor(colour);
    m_swatch.Update();
    EvColorPickerChanged(m_swatch.GetView());
}

bool MVTextDialog::EvKeyDown(LKey key)
{
    // Without the symbols only the built-in shortcuts (Escape ...) remain.
    if (!m_musicSymbols)
        return MapKeyToCommand(*this, key, nullptr, 0);
    return MapKeyToCommand(*this, key, MVTextDialogKeys(), 3);
}

void MVTextDialog::CmHelp()
{
    LOpenHelpPage(m_rootView, "textedit");
}

void MVTextDialog::DestroyDialog()
{
    TimerDestroy();
    m_swatch.DestroyPaintControl();
    DestroyKeyHandler();
    // Later notifications from the toggles, the font list, the timer or the swatch then stop short
    // of EvChange, and SetPrompText no longer reaches for the field.
    m_ready = false;
}

bool MVRunTextDialog(MVTextDialog& window, PView* parent, LStringLongTemplate<char>& text, LFontAttributes& font,
                     LGuiColor& colour)
{
    // Without an OK the caller's three values stay untouched. The results are read from the
    // dialog's members, so the controls are not needed any more.
    if (!window.Open(parent))
        return false;
    text = window.GetText();
    font = window.GetFont();
    colour = window.GetColor();
    return true;
}
