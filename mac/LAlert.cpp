#include "mac/LAlert.h"

#include <cstring>
#include <new>

LAlert::Presenter LAlert::s_presenter = nullptr;

namespace {
char* LAlertCopy(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return nullptr;
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}
} // namespace

LAlert::LAlert(PView* view, const char* text, const char* caption)
    : m_view(view), m_text(LAlertCopy(text)), m_caption(LAlertCopy(caption))
{
    m_buttons[0] = LAlertCopy("OK");
    m_buttons[1] = LAlertCopy("");
    m_buttons[2] = LAlertCopy("");
}

LAlert::~LAlert()
{
    delete[] m_text;
    delete[] m_caption;
    for (char* button : m_buttons)
        delete[] button;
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
    char* copy = LAlertCopy(text);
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
    return chosen >= 1 && chosen <= 3 ? chosen : 1;
}
