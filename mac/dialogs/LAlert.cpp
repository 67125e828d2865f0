/*
 * Holds the content of a modal message and turns its outcome into a button number. The static
 * helpers fill an alert on the stack and call _Run, which either shows an LAlertPanel or asks the
 * installed presenter. Both ways leave the final check-box state on the alert. The presenter is
 * shared by all alerts, so installing one affects every later run.
 */
#include "mac/dialogs/LAlert.h"

#include "mac/dialogs/LAlertPanel.h"
#include "mac/windows/LMacWindow.h"
#include "mac/menus/LMainMenu.h"

LAlert::Presenter LAlert::s_presenter = nullptr;

// A null message becomes an empty one. The second and third button texts start empty, so a plain
// alert has the first button alone.
LAlert::LAlert(PView* parent, const char* message, const char* heading)
    : m_parent(parent), m_message(message ? message : "")
{
    LMacCopyLimited(m_heading, sizeof m_heading, heading);
    LMacCopyLimited(m_buttons[0], sizeof m_buttons[0], "OK");
}

const char* LAlert::GetButtonText(int index) const
{
    return index >= 0 && index <= 2 ? m_buttons[index] : "";
}

void LAlert::SetButtonText(int index, const char* text)
{
    if (index >= 0 && index <= 2)
        LMacCopyLimited(m_buttons[index], sizeof m_buttons[index], text);
}

void LAlert::SetCheckBox(const char* text, bool checked)
{
    LMacCopyLimited(m_checkBoxText, sizeof m_checkBoxText, text);
    // The shown state follows the stored copy, so an empty text takes the box away again.
    m_checkBoxShown = m_checkBoxText[0] != 0;
    m_checkBoxState = checked;
}

int LAlert::_Run()
{
    if (!s_presenter) {
        LAlertPanel panel(*this);
        bool checked = false;
        const int answer = panel.Show(checked);
        // Without a check box the state is forced to false, whatever the panel reported.
        m_checkBoxState = m_checkBoxShown && checked;
        return answer;
    }
    // The stand-in answers in place of the panel, with the menu disabled
    // as the panel's run has it.
    LMainMenu::DisableMenus();
    // The presenter may change the check-box state through the const alert it receives; that
    // change is kept if the box is shown.
    const int chosen = s_presenter(*this);
    LMainMenu::EnableMenus();
    if (!m_checkBoxShown)
        m_checkBoxState = false;
    // An answer of 0 or 4 becomes 1.
    return chosen >= 1 && chosen <= 3 ? chosen : 1;
}

void LAlert::DisplayOkInfo(PView* parent, const char* message, const char* heading)
{
    LAlert alert(parent, message, heading);
    alert._Run();
}

void LAlert::DisplayOkError(PView* parent, const char* message, const char* heading)
{
    LAlert alert(parent, message, heading);
    alert.SetStyle(kLAlertStyleCritical);
    alert._Run();
}

void PopupBoxError(PView* parent, const char* message)
{
    LAlert::DisplayOkError(parent, message, "Duveziz");
}

bool LAlertWithButtonText::DisplayOkCancel(PView* parent, const char* message, const char* heading,
                                           const char* okText, const char* cancelText)
{
    LAlertWithButtonText alert(parent, message, heading);
    alert.SetButtonText(0, okText);
    alert.SetButtonText(1, cancelText);
    return alert._Run() == 1;
}

bool LAlertWithButtonText::DisplayYesNo(PView* parent, const char* message, const char* heading,
                                        const char* yesText, const char* noText)
{
    return DisplayOkCancel(parent, message, heading, yesText, noText);
}

int LAlertWithButtonText::DisplayYesNoCancel(PView* parent, const char* message, const char* heading,
                                             const char* yesText, const char* noText, const char* cancelText)
{
    LAlertWithButtonText alert(parent, message, heading);
    alert.SetButtonText(0, yesText);
    // Cancel takes the second slot because 2 is also what the panel returns when it ends without a
    // chosen button.
    alert.SetButtonText(1, cancelText);
    alert.SetButtonText(2, noText);
    return alert._Run();
}

int LAlertChooseWithPanel(PView* view, const char* caption, const char* text, const char* button1,
                          const char* button2, const char* button3, void*)
{
    // The constructor takes the message before the heading, the reverse of this function's caption
    // and text.
    LAlert alert(view, text, caption);
    if (button1 && *button1)
        alert.SetButtonText(0, button1);
    alert.SetButtonText(1, button2 ? button2 : "");
    alert.SetButtonText(2, button3 ? button3 : "");
    return alert._Run();
}

LFileDialogAlertAnswer LAlertAskFileDialogQuestion(PView* parent, const char* title, const char* message,
                                                   const char* first, const char* second)
{
    // The first choice travels as Yes and returns as 1, the second travels as No and returns as 3.
    // Cancel's 2 falls to the default.
    switch (LAlertWithButtonText::DisplayYesNoCancel(parent, message, title, first, second, "Cancel")) {
    case 1:
        return kLFileDialogAlertFirst;
    case 3:
        return kLFileDialogAlertSecond;
    default:
        return kLFileDialogAlertCancel;
    }
}

bool LAlertDisplayTopMostDialog(PView* parent, const char* message, const char* heading, const char* firstText,
                                const char* secondText)
{
    return LAlertWithButtonText::DisplayOkCancel(parent, message, heading, firstText, secondText);
}
