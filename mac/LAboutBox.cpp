/*
 * Formats the program name and version into texts the box owns, then shows them in an alert; Open
 * keeps the box on the stack until the alert has run.
 */
#include "mac/LAboutBox.h"

#include <cstdio>

#include "library/core/LBugReport.h"
#include "mac/LAlert.h"
#include "mac/LMacWindow.h"

LAboutBox::LAboutBox()
{
    char text[260];
    std::snprintf(text, sizeof text, "Duveziz Music Notation Editor\nVersion %s", LProgramGetVersionText());
    m_title = LMacCopyText("About Duveziz");
    m_text = LMacCopyText(text);
}

LAboutBox::~LAboutBox()
{
    delete[] m_title;
    delete[] m_text;
}

void LAboutBox::Open(PView* view)
{
    LAboutBox box;
    LAlert alert(view, box.GetText() ? box.GetText() : "", box.GetTitle() ? box.GetTitle() : "");
    alert.SetKind(kLAlertInformation);
    alert.Run();
}
