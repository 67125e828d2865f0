/*
 * Holds an alert's texts as its own copies, freed with the record, and leaves the showing to one
 * presenter function shared by all alerts. Run passes it the record and returns its answer.
 */
#include "mac/LAlert.h"

#include <cstring>
#include <new>

#include "mac/LMacWindow.h"

LAlert::Presenter LAlert::s_presenter = nullptr;

LAlert::LAlert(PView* view, const char* text, const char* caption)
    : m_view(view), m_text(LMacCopyText(text)), m_caption(LMacCopyText(caption))
{
    m_buttons[0] = LMacCopyText("OK");
    m_buttons[1] = LMacCopyText("");
    m_buttons[2] = LMacCopyText("");
}

LAlert::~LAlert()
{
    delete[] m_text;
    delete[] m_caption;
    for (char* button : m_buttons)
        delete[] button;
    delete[] m_checkBox;
}

void LAlert::SetCheckBox(const char* text, bool checked)
{
    delete[] m_checkBox;
    m_checkBox = text && *text ? LMacCopyText(text) : nullptr;
    m_checked = checked;
}

const char* LAlert::GetButtonText(int index) const
{
    if (index < 0 || index > 2 || !m_buttons[index])
        return "";
    return m_buttons[index];
}

void LAlert::SetButtonText(int index, const char* text)
{
    if (index < 0 || index > 2)
        return;
    // The copy is made before the old text is freed, so a failed copy leaves the button as it was.
    char* copy = LMacCopyText(text);
    if (!copy)
        return;
    delete[] m_buttons[index];
    m_buttons[index] = copy;
}

int LAlert::Run()
{
    if (!s_presenter)
        return 1;
    const int chosen = s_presenter(*this);
    // An answer outside 1 to 3, such as 0, counts as the first button.
    return chosen >= 1 && chosen <= 3 ? chosen : 1;
}
