/*
 * Lets the user edit one name and hands it back on OK. MVRequestName copies the caller's texts
 * into a dialog, opens it and copies the result out when it closes with OK. InitDialog fills the
 * field and CmOk reads it back, with m_name carrying the text between them. A positive limit
 * counts characters and is applied at construction and again on OK; zero or less means no limit.
 */
#include "app/dialogs/MVNameDialog.h"

#include <cstring>

#include "library/core/LCharsets.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

void MVCutToCharacters(char* text, unsigned limit)
{
    if (!text)
        return;
    text[LCharsetsUTF8CharIndexToByteIndex(text, limit)] = 0;
}

void DlgGendlgNAME_INPUT(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    // The row width plus both margins gives kWidth: 18 + 604 + 18 = 640. OK ends at 522 + 100 =
    // 622, flush with the rows.
    dialog.AddStatic(MVNameDialog::kLabelId, "Please input name:", left, x + 18, y + 14, 604, 21);
    dialog.AddInput(MVNameDialog::kNameId, LInputFlags{}, x + 18, y + 42, 604);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 74, 604);
    if (!isDialog)
        return;
    dialog.AddCancel(x + 408, y + 90, 100);
    dialog.AddOk(x + 522, y + 90, 100, "OK");
}

MVNameDialog::MVNameDialog(const char* name, const char* heading, const char* prompt, int limit) : m_limit(limit)
{
    utf8strlcpy(m_name, name ? name : "", sizeof m_name);
    utf8strlcpy(m_heading, heading ? heading : "", sizeof m_heading);
    utf8strlcpy(m_prompt, prompt ? prompt : "", sizeof m_prompt);
    if (m_limit > 0)
        MVCutToCharacters(m_name, unsigned(m_limit));
}

void MVNameDialog::InitDialog()
{
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    // A name holds at most 259 bytes, so a larger character limit is not passed to the field.
    if (m_limit > 0 && m_limit <= int(kNameSize) - 1)
        SetTextLimit(kNameId, static_cast<unsigned long>(m_limit));
    SetText(kNameId, m_name);
    TextPromptSet(kNameId, "Input a valid name");
    SetCaption(m_heading[0] ? m_heading : kCaption);
    if (m_prompt[0])
        SetStaticText(kLabelId, m_prompt);
    CenterToParent();
}

bool MVNameDialog::CmOk()
{
    char name[kNameSize] = {};
    GetText(kNameId, name, sizeof name);
    // A pasted or composed text may pass the field's own limit.
    if (m_limit > 0)
        MVCutToCharacters(name, unsigned(m_limit));
    // Tested after the cut; a refusal leaves m_name as it was.
    if (!name[0]) {
        BubbleTipShow(GetBubbleTip(), kNameId, "Please input a valid name", 0, nullptr);
        return false;
    }
    std::memcpy(m_name, name, sizeof m_name);
    return true;
}

bool MVNameDialog::MVRequestName(char* name, PView* parent, const char* heading, const char* prompt, int limit)
{
    if (!name)
        return false;
    MVNameDialog dialog(name, heading, prompt, limit);
    if (!dialog.Open(parent, LDialogGenData(MVNameDialog::kCaption, MVNameDialog::kWidth, MVNameDialog::kHeight,
                                            &DlgGendlgNAME_INPUT, false)))
        return false;
    // Copies all 260 bytes whatever the name's length, so the caller's buffer must be that large.
    // After Cancel it is left untouched.
    std::memcpy(name, dialog.GetName(), MVNameDialog::kNameSize);
    return true;
}
