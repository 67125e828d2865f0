#include "library/widgets/LDialogPrompts.h"

#include <cstring>

#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "mac/services/LWebSites.h"
#include "platform/controls/PButton.h"

namespace {

// Only the modifier bits: a modifier key alone.
constexpr unsigned kLDialogPromptsModifierBits = 0x00FF0000;

} // namespace

// ---- Generators

void DlgGendlgLKEYCHANGE(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(LKeyChangeDlg::kTextId, "Press a key or a key combination.", left, x + 18, y + 14, 444, 21);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 40, 444);
    if (!isDialog)
        return;
    dialog.AddHelp(x + 18, y + 56);
    // The one way out besides Escape; it stores nothing.
    dialog.AddOk(x + 362, y + 56, 100, "Cancel");
}

void DlgGendlgTEXTEDIT(LDialog& dialog, int x, int y, bool isDialog)
{
    dialog.AddStatic(LTextEditDlg::kLabelId, "Put your text here:", LStaticFlags{}, x + 18, y + 14, 444, 21);
    dialog.AddInput(LTextEditDlg::kInputId, LInputFlags{}, x + 18, y + 40, 444);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 72, 444);
    if (!isDialog)
        return;
    dialog.AddHelp(x + 18, y + 88);
    dialog.AddOk(x + 362, y + 88, 100, "OK");
    dialog.AddCancel(x + 248, y + 88, 100);
}

// ---- Key prompt

LKeyChangeDlg::~LKeyChangeDlg()
{
    DestroyKeyHandler();
}

void LKeyChangeDlg::InitDialog()
{
    // Return is a key to swallow here, not the button's shortcut.
    if (LCocoaButtonImpl* button = GetButton(kCmOk))
        button->SetKeyEquivalent("");
    InitKeyHandler(*this);
}

void LKeyChangeDlg::DestroyDialog()
{
    DestroyKeyHandler();
}

void LKeyChangeDlg::CmHelp()
{
    LOpenKnowledgeBaseTopic(kKnowledgeBaseTopic);
}

bool LKeyChangeDlg::EvKeyDown(LKey key)
{
    const unsigned value = key.GetValue();
    unsigned examined = value & ~kLDialogPromptsModifierBits;
    if (examined == 0)
        examined = value;
    // Escape goes on to the dialog's cancel.
    if (examined == kLKeyShift || examined == kLKeyOption || examined == kLKeyControl ||
        examined == LKeyValueOfCode(kLKeyCodeEscape))
        return false;
    if (examined == LKeyValueOfCode(kLKeyCodeReturn))
        return true;
    if (value & ~kLDialogPromptsModifierBits) {
        m_key = key;
        PostCommand(kCmOk);
    }
    // Command alone, or modifiers without a key: nothing to store.
    return true;
}

bool LKeyChangeDialog(PView* view, LKey& key)
{
    key = LKey(0);
    LKeyChangeDlg dialog(key);
    dialog.Open(view, LDialogGenData("Press Key", 480, 93, &DlgGendlgLKEYCHANGE, false));
    return key.GetValue() != 0;
}

// ---- Text prompt

void LTextEditDlg::InitDialog()
{
    const char* caption = m_caption ? m_caption : "";
    SetCaption(caption);
    if (m_label) {
        SetText(kLabelId, m_label);
    } else {
        char label[260];
        LMacCopyLimited(label, sizeof label - 1, caption);
        std::strcat(label, ":");
        SetText(kLabelId, label);
    }
    if (m_prompt)
        TextPromptSet(kInputId, m_prompt);
    if (m_buffer) {
        char text[260];
        LMacCopyLimited(text, sizeof text, m_buffer);
        SetText(kInputId, text);
    }
    SetTextSelectionAll(kInputId);
    if (m_okText)
        SetButtonText(kCmOk, m_okText);
    BuildLayout();
    CenterToParent();
    int w = 0, h = 0;
    GetClientSize(w, h);
    LayoutControls(0, 0, w, h);
}

void LTextEditDlg::BuildLayout()
{
    using Table = LGUILayoutTableTemplate<LWindow>;
    const int cw5 = RoundCharWidth(5);
    const int gap = RoundCharHeight(0.59f);
    LGUILayoutRootTableTemplate<LWindow>& root = GetRootTable();
    root.Clear();
    Table* inner = root.ApplyMargins(*this, RoundCharWidth(2), RoundCharHeight(0.94f), RoundCharWidth(2),
                                     RoundCharHeight(0.94f));
    if (inner) {
        LGUILayoutAttributes label;
        label.minWidth = cw5;
        label.minHeight = RoundCharHeight(1);
        label.weightX = 100;
        label.weightY = 0;
        label.alignX = 0;
        label.alignY = 1;
        inner->AddRowControl(kLabelId, label);
        auto spacerRow = [&] {
            inner->StartRow();
            inner->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gap, 100, 0));
            inner->EndRow();
        };
        spacerRow();
        LGUILayoutAttributes input;
        input.minWidth = cw5;
        input.minHeight = RoundCharHeight(1.23f);
        input.weightX = 100;
        input.weightY = 0;
        inner->AddRowControl(kInputId, input);
        spacerRow();
        // The button row below spans the margins and is at least 60
        // character widths wide; a spanning row widens only its last
        // column, which would leave the input at its minimum beside a
        // wide right margin. The content column carries that width.
        const int rowWidth = RoundCharWidth(60) - 2 * RoundCharWidth(2);
        inner->StartRow();
        inner->AddCell(LGUILayoutNewFixedSpacer<LWindow>(rowWidth > 0 ? rowWidth : 0, 0, 100, 0));
        inner->EndRow();
        inner->EndTable(*this);
    }
    root.AddOkCancelHelpSpecial(true, true, m_helpTopic != nullptr, 0, -1, -1, -1);
    root.EndTable(*this);

    GrowToLayoutMinimum();
}

void LTextEditDlg::LayoutControls(int x, int y, int width, int height)
{
    if (!m_helpTopic)
        ShowControl(kCmHelp, false);
    LDialog::LayoutControls(x, y, width, height);
}

bool LTextEditDlg::CmOk()
{
    if (m_buffer)
        GetText(kInputId, m_buffer, 260);
    return true;
}

void LTextEditDlg::CmHelp()
{
    LOpenHelpPage(m_rootView, m_helpTopic ? m_helpTopic : "index");
}

bool LTextEdit(char* buffer, const char* caption, PView* view, const char* label, const char* helpTopic,
               const char* prompt, const char* okText)
{
    if (!buffer)
        return false;
    LTextEditDlg dialog(buffer, caption, label, helpTopic, prompt, okText);
    return dialog.Open(view, LDialogGenData("Enter your text", 480, 125, &DlgGendlgTEXTEDIT, false));
}
