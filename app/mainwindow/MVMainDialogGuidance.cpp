// The main window's guidance: first-use hints in the info bar, limited by
// counters so that they stop once learnt, and short tips at ribbon items
// that cannot act yet.

#include <cstdio>
#include <cstring>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"

namespace mvguidance {

// A hint with one button; close is the cross's command (0: it only hides).
void Show(MainDialog& main, const char* text, const char* button, int command, int close)
{
    // The text is copied into the window's own buffer, cut to its size, so a caller may pass a
    // local array, as ShowInfoBarRadialMenu does.
    std::snprintf(main.szInfoBarText, sizeof main.szInfoBarText, "%s", text);
    // A null button is stored as an empty string, which the call below turns back into null.
    std::snprintf(main.szInfoBarButton, sizeof main.szInfoBarButton, "%s", button ? button : "");
    main.nInfoBarCommand = command;
    main.bInfoBarShown = true;
    // The bar is handed the member buffers, not the caller's pointers, so the strings outlive this
    // call.
    main.infoBar.Show(main.szInfoBarText, main.szInfoBarButton[0] ? main.szInfoBarButton : nullptr, command, nullptr,
                      0, nullptr, 0, close);
}

// A null score ends the loop before its first pass and gives false; a null stave is skipped.
bool ScoreHasStaffType(const MVScore* score, MVStaffType type)
{
    for (uint32_t i = 0; score && i < score->staveCount; ++i)
        if (const MVStave* stave = score->GetStave(i); stave && stave->staffType == type)
            return true;
    return false;
}

} // namespace mvguidance

// Turns a stored setting into a number from 0 to 999999999. A setting that can't be read counts as
// 0, the same as a hint that has not been shown yet.
int MainDialog::ReadGuidanceCounter(const char* name)
{
    LStringLongTemplate<char> text;
    if (!LUserSettingGetString("Settings", name, "", text))
        return 0;
    const char* s = text.GetString();
    // Counters only grow from 0; anything but a plain decimal number, or
    // one too long to be real, was damaged and starts the count again.
    int value = 0;
    int digits = 0;
    for (; s && *s; ++s) {
        // The whole text has to be digits: "12" gives 12, but "3a" gives 0, not 3, and "-1" gives
        // 0 at its sign. The tenth digit also gives 0, which keeps the sum below within an int.
        if (*s < '0' || *s > '9' || ++digits > 9)
            return 0;
        value = value * 10 + (*s - '0');
    }
    return value;
}

// The item and text are recorded and the timer is set even without a root view; only the bubble
// itself needs one.
void MainDialog::ShowRibbonTip(int item, const char* text)
{
    // The source must not be szRibbonTip itself, since snprintf may not copy between overlapping
    // buffers. ShowEditButtonInfo therefore builds its text in a separate member.
    std::snprintf(szRibbonTip, sizeof szRibbonTip, "%s", text ? text : "");
    nRibbonTipItem = item;
    if (GetRootView())
        TabbedToolBarBubbleTipRun(item, szRibbonTip, "");
    // A second tip starts the time again.
    TimerSet(9, 2000);
}

// --- Info-bar hints ------------------------------------------------------------

void MainDialog::ShowInfoBarChordDisplayModeChangeAll()
{
    // Counter values 0, 1 and 2 show the hint and 3 stops it, so a count starting at 0 allows
    // three showings.
    if (nChordDisplayGuidance > 2)
        return;
    mvguidance::Show(*this, "To change the display mode of all chords use the menu View/Chord Display", "Got It",
                     2013, 0);
    // Counted only when the hint was really put up; the early return leaves the counter as it is.
    ++nChordDisplayGuidance;
}

void MainDialog::ShowInfoBarChordDisplayModeHideDiagram()
{
    if (nDiagramHidingGuidance < 0)
        return;
    mvguidance::Show(*this, "To hide all chord frets boards use the menu View/Chord Display/Show Name only", "Got It",
                     2014, 0);
    ++nDiagramHidingGuidance;
}

void MainDialog::ShowInfoBarFretGuide()
{
    // The limit is on nTablatureScoreOpen, which is not advanced here, so the hint can come back
    // for as long as that count is 5 or less.
    if (nTablatureScoreOpen > 5)
        return;
    // The button and the cross send different commands here, 2016 and 2063, so closing the bar is
    // not the same as pressing the button.
    mvguidance::Show(*this, "Change the fret number by typing the number or using Shift + mouse wheel", "View Help",
                     2016, 2063);
    bInfoBarFretGuide = true;
}

void MainDialog::ShowInfoBarDrumInstrumentGuide()
{
    // Tested but not advanced here, as in ShowInfoBarFretGuide; the cross has no command and only
    // hides the bar.
    if (nDrumScoreOpen > 5)
        return;
    mvguidance::Show(*this,
                     "Multiple instruments can be mapped on the same note position. Change the instrument using "
                     "Shift + mouse wheel or select the note from the radial menu.",
                     "View Help", 2018, 0);
}

void MainDialog::ShowNumNtnChangeInfoBar()
{
    if (nNumberedScoreOpen > 3)
        return;
    // The window has no handler for 1068: the click only hides the bar.
    mvguidance::Show(*this, "Press SHIFT + Up/Down or Mousewheel Up/Down to change the pitch of the numbered note",
                     "Got it", 1068, 0);
}

void MainDialog::ShowInfoBarLeftRightKeys()
{
    // Values 0 to 3 show the hint; like the other score counts, this one is only read here.
    if (nStandardScoreOpen > 3)
        return;
    mvguidance::Show(*this, "Use SHIFT + arrow keys to move the selected note(s).", "Got It", -1, 0);
    // Marks the bar as holding this hint; HideArrowKeyHint in the hosts file tests the flag and
    // clears it.
    bArrowKeyHint = true;
}

void MainDialog::ShowInfoBarRadialMenu()
{
    LStringLongTemplate<char> value;
    LUserSettingGetString("Settings", "ShowRadialInfobar", "", value);
    // Only a value beginning with '0' silences this hint; a missing or empty setting still shows
    // it. Nothing is written here, so showing the hint does not by itself stop the next one.
    if (value.GetString() && value.GetString()[0] == '0')
        return;
    bInfoBarRadialMenu = true;
    char text[260];
    std::snprintf(text, sizeof text,
                  "The small numbers above the circles correspond to the symbols' shortcut keys. Press %s + "
                  "(symbol number) to switch to other circles.",
                  LKeyModifierDisplayName(kLKeyOption));
    // Button and cross share command 1387, so dismissing the hint either way has the same effect.
    mvguidance::Show(*this, text, "Got It", 1387, 1387);
}

void MainDialog::ShowSemitoneChangeInfobar()
{
    LStringLongTemplate<char> value;
    LUserSettingGetString("Settings", "ShowUpDownKeyInfobar", "", value);
    const char* v = value.GetString();
    // The test runs the other way from ShowInfoBarRadialMenu: here empty or '0' shows the hint and
    // any other first character silences it.
    if (v && v[0] && v[0] != '0')
        return;
    // The flags telling which hint the bar holds are cleared first, so that of these three only
    // bInfoBarSemitone is set afterwards.
    bInfoBarFretGuide = bInfoBarAutoFormat = bInfoBarSemitone = false;
    mvguidance::Show(*this, "Use the up or down arrow keys to change the semitone of the selected pitch(es).",
                     "Got It", 2076, 2076);
    bInfoBarSemitone = true;
    // Makes the hint appear once: the first call finds the setting empty and writes "1", and the
    // next call reads '1' and returns.
    LUserSettingSetString("Settings", "ShowUpDownKeyInfobar", "1");
}

void MainDialog::ShowInfobarStemShortcut()
{
    // Its feature switch is always off: nothing is shown.
}

// --- Ribbon tips ----------------------------------------------------------------

void MainDialog::ShowMeasureButtonInfo()
{
    ShowRibbonTip(1015, "Select a measure to use the Insert Measure tool.");
}

void MainDialog::ShowEditButtonInfo(int command)
{
    // The verb completes the sentence built below, so 1011 gives "There is nothing to paste." A
    // command without a verb returns before any tip is touched.
    const char* verb = nullptr;
    switch (command) {
    case 1009:
        verb = "cut";
        break;
    case 1010:
        verb = "copy";
        break;
    case 1011:
        verb = "paste";
        break;
    case 1012:
        verb = "undo";
        break;
    case 1013:
        verb = "redo";
        break;
    case 1017:
        verb = "delete";
        break;
    default:
        return;
    }
    if (GetCurrentTab() != 2)
        return;
    std::snprintf(szEditButtonTip, sizeof szEditButtonTip, "There is nothing to %s.", verb);
    ShowRibbonTip(command, szEditButtonTip);
}

void MainDialog::ShowSaveButtonInfo()
{
    if (GetCurrentTab() == 1)
        ShowRibbonTip(1004, "There is nothing to save.");
}

void MainDialog::ShowDrumsButtonInfo(int command)
{
    // The name goes into the tip's text and also serves as the filter: any other command leaves it
    // null and the next test returns.
    const char* name = command == 2039 ? "Instruments" : command == 2066 ? "Notehead" : command == 2057 ? "Drum Kit"
                                                                                                       : nullptr;
    if (!name || GetCurrentTab() != 4 || !pFocusedView)
        return;
    char text[260];
    // With a percussion staff in the score the tip sits at the command's own item; without one it
    // points to the item for adding a score.
    if (mvguidance::ScoreHasStaffType(pFocusedView->pScore, MVStaffTypePercussion)) {
        if (command == 2057)
            std::snprintf(text, sizeof text,
                          "To use the %s, create a new drum kit score or select the drum kit staff", name);
        else
            std::snprintf(text, sizeof text, "Insert or select drum kit notes to use the %s tool.", name);
        ShowRibbonTip(command, text);
        return;
    }
    std::snprintf(text, sizeof text, "Add a new drum kit score to use the %s tool.", name);
    // The tip needs an item that is on the toolbar, so 1155 stands in when 2166 is not shown.
    ShowRibbonTip(IsToolbarItemShown(2166) ? 2166 : 1155, text);
}

void MainDialog::ShowTuningButtonInfo()
{
    if (GetCurrentTab() != 5 || !pFocusedView)
        return;
    // The same choice as for drums: item 2081 when the score already has a tablature staff, 2021
    // when one must be added first.
    if (mvguidance::ScoreHasStaffType(pFocusedView->pScore, MVStaffTypeTablature))
        ShowRibbonTip(2081, "To use the Tuning tool, create a new tablature score or select the tablature staff.");
    else
        ShowRibbonTip(2021, "Add a new tablature score to use the Tuning tool.");
}

// Two independent steps, each writing its setting only when it changes something; if the toolboxes
// are already visible, nothing is saved or laid out.
void MainDialog::ShowRightToolbox()
{
    if (bHideToolboxes) {
        bHideToolboxes = false;
        LUserSettingSetString("Settings", "HideToolboxes", "0");
        RelayoutControls(*this);
    }
    if (!bShowToolboxGroup) {
        CmPullTabToolboxGroup();
        LUserSettingSetString("Settings", "ShowToolboxGroup", "1");
    }
}
