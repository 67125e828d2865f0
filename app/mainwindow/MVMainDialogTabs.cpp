// Score windows and their tabs: creating, focusing, closing, refreshing.

#include <cstdio>
#include <cstring>

#include "app/dialogs/MVScoreDialogs.h"
#include "app/dialogs/MVScoreTemplates.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"

// The tab's data tag holds the window's address, which is how the tab commands find the window
// again. The new window is not focused here, and the panel is hidden until UpdateScoreWindow shows
// it. The caller must give the window a score with pages before focusing it, since SetFocusedScore
// closes one without.
MVScoreWindow* MainDialog::NewScoreWindow()
{
    char path[260];
    GetUniqueAutoSavePath(path, "Unsaved Score %d");
    MVScoreWindow* window = scoreWindowPanel.AddNewScoreWindow(*this, path);
    tabBar.AddTab("Unsaved Score", reinterpret_cast<unsigned long>(window));
    UpdateTabsSuperscript();
    scoreWindowPanel.ShowWindow(false);
    RelayoutControls(*this);
    RedrawWindow();
    return window;
}

void MainDialog::GetUniqueAutoSavePath(char* path, const char* format)
{
    // The path stays empty when the folder cannot be had or the name does not fit. The format must
    // take exactly one integer.
    path[0] = 0;
    char folder[260];
    if (!LFile::GetUserDataFolderAppSubFolder("Session", folder))
        return;
    for (unsigned n = 1;; ++n) {
        char name[260];
        std::snprintf(name, sizeof name, format, n);
        char candidate[260];
        // A result of 260 or more means the text was cut. Higher numbers would not make it
        // shorter, so the search ends.
        if (std::snprintf(candidate, sizeof candidate, "%s/%s.mvd", folder, name) >= int(sizeof candidate))
            return;
        // A window may hold a path whose file is not on disk yet, so both are asked. With "Unsaved
        // Score 1.mvd" on disk and number 2 held by an open window, the result is number 3.
        if (!LFile::TestFileExists(candidate) && !scoreWindowPanel.GetScoreWindowWithAutoSaveFile(candidate)) {
            std::memcpy(path, candidate, std::strlen(candidate) + 1);
            return;
        }
    }
}

void MainDialog::InitEmptyScore(MVScore& score, MVStaffType type) { MVInitEmptyScore(score, type); }

// Null means that no score is left to focus. The window losing the focus is still used here, so it
// must be alive: CloseScoreWindow moves the focus before it destroys a window.
void MainDialog::SetFocusedScore(MVScoreWindow* w)
{
    if (w == pFocusedScoreWindow)
        return;
    // A score without pages cannot be shown: it goes instead.
    if (w && (!w->GetScore() || w->GetScore()->pageCount == 0)) {
        // This w is not the focused window, as the first test returned for that, so
        // CloseScoreWindow leaves the focus alone and does not call back here.
        CloseScoreWindow(w);
        return;
    }
    if (MVScoreWindow* previous = pFocusedScoreWindow) {
        // The hand tool is a passing state: the score left behind keeps
        // the selection tool.
        if (previous->view.nToolID == 5)
            previous->view.SetTool(kMVToolSelection, 0);
        previous->ShowWindow(false);
        // Step input does not go on in a hidden score.
        previous->view.MidiInputReset();
        previous->view.MidiInputDisableCaret(false);
    }
    // Both pointers change together, because the view is a member of the window and goes with it.
    pFocusedScoreWindow = w;
    pFocusedView = w ? &w->view : nullptr;
    if (w) {
        w->ShowWindow(true);
        if (w->view.GetView())
            _SetFocus(w->view.GetView());
        tabBar.SelectTabWithDataTag(reinterpret_cast<unsigned long>(w));
        ShowControl(kMainDialogTabBarId, true);
        ShowControl(kMainDialogBackgroundId, false);
        EnableControls();
        // The chord and tempo tools carry their property records along.
        const MVToolID tool = w->view.nToolID;
        long extra = 0;
        if (tool == 114)
            extra = reinterpret_cast<long>(w->view.pChordToolInfo);
        else if (tool >= 134 && tool <= 144)
            extra = reinterpret_cast<long>(w->view.pTempoToolProp);
        SetTool(tool, extra);
        // The view's present colour serves as the default, so it stays unchanged when the setting
        // is absent.
        w->view.clrBackground.SetBlueGreenRed(static_cast<uint32_t>(LUserSettingGet<int>(
            "Settings", "EditorBackgroundRGBColor", static_cast<int>(w->view.clrBackground.GetBlueGreenRed()))));
        w->view.Update();
        UpdateScoreWindow();
        if (bMidiInputEnabled) {
            if (bMidiInputMetronome) {
                w->view.MidiInputEnableCaret();
                // A click that is already sounding runs on across the change of score; only the
                // caret is set anew.
                if (!bMidiInputMetronomeSounding)
                    StartMidiInputMetronome();
            } else {
                // The tempo is learnt afresh in this score.
                const float tempo = GetMidiRecorderTempo();
                midiRecorder.SetBPM(tempo);
                bMidiTempoMode = false;
                SetToolBarItemCheck(2043, false);
                // The locking estimates keep their state.
                fEstimatedMidiInputTempo = tempo;
            }
        }
        // The dialogs about the focused score follow it.
        if (pPartsDialog && !bPartsDialogClosed && pPartsDialog->pScore != w->GetScore()) {
            // The dialogs hold plain pointers to the score, so they are turned to the new one
            // before the old one can be closed.
            pPartsDialog->pScore = w->GetScore();
            pPartsDialog->UpdateFromScore(true);
        }
        if (pScoreDialog && !bScoreDialogClosed) {
            pScoreDialog->pScore = w->GetScore();
            pScoreDialog->UpdateFromScore();
        }
    } else {
        ShowControl(kMainDialogTabBarId, false);
        ShowControl(kMainDialogBackgroundId, true);
        EnableControls();
        if (bMidiInputEnabled) {
            bMidiTempoMode = false;
            SetToolBarItemCheck(2043, false);
            // No score left to click along to.
            if (bMidiInputMetronome) {
                if (metronomeSound.IsPlaying())
                    StopMetronomeSound();
                bMidiInputMetronomeSounding = false;
            }
        }
        // The docked keyboard plays into a score; none is left.
        if (bKeyboardDocked) {
            CloseDockedKeyboard();
            bKeyboardShown = false;
        }
        // Nothing is left for them to show; a dialog kept open would hold
        // a score that is going.
        if (pPartsDialog && !bPartsDialogClosed)
            MVCallLog::Add("PartsDialog.Close");
        // Deleting null does nothing, so this also covers a dialog that was never made; the log
        // entry above is only for one still open.
        delete pPartsDialog;
        pPartsDialog = nullptr;
        bPartsDialogClosed = true;
        if (pScoreDialog && !bScoreDialogClosed)
            MVCallLog::Add("ScoreDialog.Close");
        delete pScoreDialog;
        pScoreDialog = nullptr;
        bScoreDialogClosed = true;
        RelayoutControls(*this);
    }
    if (bInfoBarShown) {
        infoBar.Hide();
        bInfoBarShown = false;
    }
    // The sticky hints were about the score left.
    bInfoBarFretGuide = bInfoBarAutoFormat = bInfoBarSemitone = false;
    RedrawWindow();
}

void MainDialog::CloseScoreWindow(MVScoreWindow* w)
{
    if (!w)
        return;
    // Only addresses are compared, so a window that is already closed leaves here without being
    // touched.
    bool listed = false;
    for (MVScoreWindow* it = scoreWindowPanel.GetFirst(); it; it = it->pNext)
        listed = listed || it == w;
    if (!listed)
        return;
    // Playback stops while the window still exists.
    if (w == pPlayedScoreWindow) {
        CmStop();
        pPlayedScoreWindow = nullptr;
    }
    // The focus moves on first. A neighbour without pages closes instead
    // of taking it, so the next one is asked until one takes it or none
    // is left.
    while (w == pFocusedScoreWindow) {
        // With A closing, B without pages and C after it, the first pass closes B and leaves the
        // focus on A, and the next pass gives it to C. A pass that does not move the focus removes
        // a window, so the loop ends.
        MVScoreWindow* next = scoreWindowPanel.FindNextScoreWindow(w);
        SetFocusedScore(next);
        if (!next)
            break;
    }
    // The tab goes before the window, as its data tag is the window's address. The numbers are
    // then redone, since a caption may have become unique.
    tabBar.RemoveTabWithDataTag(reinterpret_cast<unsigned long>(w));
    UpdateTabsSuperscript();
    scoreWindowPanel.CloseScoreWindow(w);
    if (!scoreWindowPanel.GetFirst()) {
        noteToolbox.ShowWindow(false);
        toolboxGroup.ShowWindow(false);
    }
    RelayoutControls(*this);
}

void MainDialog::UpdateScoreWindow()
{
    if (!pFocusedScoreWindow)
        return;
    if (!noteToolbox.IsWindowVisible() && bShowNoteTools && !bHideToolboxes)
        noteToolbox.ShowWindow(true);
    if (!toolboxGroup.IsWindowVisible() && bShowToolboxGroup && !bHideToolboxes)
        toolboxGroup.ShowWindow(true);
    if (!scoreWindowPanel.IsWindowVisible())
        scoreWindowPanel.ShowWindow(true);
    RelayoutControls(*this);
    pFocusedScoreWindow->RelayoutWindow();
    pFocusedScoreWindow->RedrawWindow();
}

// Call this after tabs are added or removed. Captions A, B, A give the first A a 1, B nothing and
// the second A a 2; once one A is closed, the other loses its number.
void MainDialog::UpdateTabsSuperscript()
{
    const LList<LTab>& tabs = tabBar.GetTabs();
    unsigned index = 0;
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next, ++index) {
        unsigned same = 0, position = 0;
        for (LTab* other = tabs.GetHead(); other; other = other->next) {
            if (std::strcmp(other->caption, tab->caption) != 0)
                continue;
            ++same;
            if (other == tab)
                position = same;
        }
        if (same > 1) {
            char text[16];
            std::snprintf(text, sizeof text, "%i", position);
            tabBar.SetTabSuperscriptText(*tab, text);
        } else {
            tabBar.ClearTabSuperscriptText(*tab);
        }
    }
}

void MainDialog::CmTabSelect()
{
    if (LTab* tab = tabBar.selectedTab)
        if (tab->dataTag)
            SetFocusedScore(reinterpret_cast<MVScoreWindow*>(tab->dataTag));
    // The session file records the selected tab, so it is rewritten on a mere change of tab too.
    SaveSession();
}

namespace {

void CloseTabWindow(MainDialog& main, LTab* tab)
{
    if (!tab || !tab->dataTag)
        return;
    auto* window = reinterpret_cast<MVScoreWindow*>(tab->dataTag);
    // Without unsaved changes the window closes at once. Otherwise it is focused first, because
    // CmClose is not told which window is meant.
    if (!window->GetScore() || window->GetScore()->bUnmodified) {
        main.CloseScoreWindow(window);
        main.SaveSession();
        return;
    }
    main.SetFocusedScore(window);
    main.CmClose();
}

} // namespace

void MainDialog::CmTabClose()
{
    // The tab asked to close need not be the selected one.
    CloseTabWindow(*this, tabBar.closeRequestTab);
}

void MainDialog::CmTabCloseCurrent()
{
    CloseTabWindow(*this, tabBar.selectedTab);
}

void MainDialog::CmTabNext()
{
    const unsigned count = tabBar.GetTabs().GetCount();
    if (count < 2)
        return;
    const int selected = tabBar.GetSelectedTabIndex();
    // Wraps at the end: with three tabs and index 2 selected, 3 % 3 gives 0. An index of -1 gives
    // the first tab.
    tabBar.SelectTabAtIndex(unsigned(selected + 1) % count);
    CmTabSelect();
}

void MainDialog::CmTabPrevious()
{
    const unsigned count = tabBar.GetTabs().GetCount();
    if (count < 2)
        return;
    int selected = tabBar.GetSelectedTabIndex();
    // Wraps at the start: with three tabs and index 0 selected, 3 is put in its place and 3 - 1
    // selects the last tab. An index of -1 ends there as well.
    if (selected < 1)
        selected = int(count);
    tabBar.SelectTabAtIndex(unsigned(selected - 1));
    CmTabSelect();
}
