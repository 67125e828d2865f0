// The main window's drop-down menus on GTK at scale 1.

#include "tests/app/mainwindow/MVMainDialogPopupMenusGuiCases.h"

namespace {

using PopupMenus = popupmenusgui::PopupMenusGui<1>;

TEST_F(PopupMenus, EachArrowMenuStaysOnScreen) { EachArrowMenuStaysOnScreen(); }

TEST_F(PopupMenus, TheVoiceMenuFollowsTheKeys) { TheVoiceMenuFollowsTheKeys(); }

TEST_F(PopupMenus, AppendMeasureFromTheMenuAddsABar) { AppendMeasureFromTheMenuAddsABar(); }

TEST_F(PopupMenus, TheFretGuideStaysUntilItsCross) { TheFretGuideStaysUntilItsCross(); }

} // namespace
