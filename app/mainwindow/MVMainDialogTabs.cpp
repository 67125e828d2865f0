// Score windows and their tabs: creating, focusing, closing, refreshing.

#include <cstdio>
#include <cstring>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"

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
    path[0] = 0;
    char folder[260];
    if (!LFile::GetUserDataFolderAppSubFolder("Session", folder))
        return;
    for (unsigned n = 1;; ++n) {
        char name[260];
        std::snprintf(name, sizeof name, format, n);
        char candidate[260];
        if (std::snprintf(candidate, sizeof candidate, "%s/%s.mvd", folder, name) >= int(sizeof candidate))
            return;
        if (!LFile::TestFileExists(candidate) && !scoreWindowPanel.GetScoreWindowWithAutoSaveFile(candidate)) {
            std::memcpy(path, candidate, std::strlen(candidate) + 1);
            return;
        }
    }
}

void MainDialog::InitEmptyScore(MVScore& score, MVStaffType type)
{
    MVPart* part = MVScore::CreatePart();
    score.AttachPart(part, kMVIndexNone);
    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
    score.AttachStave(stave, part, kMVIndexNone, nullptr, nullptr);
    score.SetStaveType(stave, type, 0, false);
    MVBar* bar = score.CreateBar(5.2f);
    bar->endBarLine = MVBarLineEnd;
    bar->MarkChanged();
    score.bLayoutDirty = true;
    score.AttachBars(&bar, 1, kMVIndexNone);
    score.CommitChange();
    score.bUnmodified = true;
}

void MainDialog::SetFocusedScore(MVScoreWindow* w)
{
    if (w == pFocusedScoreWindow)
        return;
    if (w && w->GetScore() && w->GetScore()->pageCount == 0) {
        CloseScoreWindow(w);
        return;
    }
    if (MVScoreWindow* previous = pFocusedScoreWindow) {
        if (previous->view.nToolID == 5)
            previous->view.SetTool(kMVToolSelection, 0);
        previous->ShowWindow(false);
        // Step input does not go on in a hidden score.
        previous->view.MidiInputReset();
        previous->view.MidiInputDisableCaret(false);
    }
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
        SetTool(w->view.nToolID, 0);
        w->view.clrBackground.SetBlueGreenRed(static_cast<uint32_t>(LUserSettingGet<int>(
            "Settings", "EditorBackgroundRGBColor", static_cast<int>(w->view.clrBackground.GetBlueGreenRed()))));
        w->view.Update();
        UpdateScoreWindow();
    } else {
        ShowControl(kMainDialogTabBarId, false);
        ShowControl(kMainDialogBackgroundId, true);
        EnableControls();
        RelayoutControls(*this);
    }
    if (bInfoBarShown) {
        infoBar.Hide();
        bInfoBarShown = false;
    }
    RedrawWindow();
}

void MainDialog::CloseScoreWindow(MVScoreWindow* w)
{
    if (!w)
        return;
    if (w == pFocusedScoreWindow)
        SetFocusedScore(scoreWindowPanel.FindNextScoreWindow(w));
    // A window that could not take the focus may have been closed by it.
    bool listed = false;
    for (MVScoreWindow* it = scoreWindowPanel.GetFirst(); it; it = it->pNext)
        listed = listed || it == w;
    if (!listed)
        return;
    if (w == pFocusedScoreWindow) {
        pFocusedScoreWindow = nullptr;
        pFocusedView = nullptr;
    }
    tabBar.RemoveTabWithDataTag(reinterpret_cast<unsigned long>(w));
    UpdateTabsSuperscript();
    scoreWindowPanel.CloseScoreWindow(w);
    if (!scoreWindowPanel.GetFirst() && pFocusedScoreWindow)
        SetFocusedScore(nullptr);
    RelayoutControls(*this);
}

void MainDialog::UpdateScoreWindow()
{
    if (!pFocusedScoreWindow)
        return;
    if (!scoreWindowPanel.IsWindowVisible())
        scoreWindowPanel.ShowWindow(true);
    RelayoutControls(*this);
    pFocusedScoreWindow->RelayoutWindow();
    pFocusedScoreWindow->RedrawWindow();
}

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
}

namespace {

void CloseTabWindow(MainDialog& main, LTab* tab)
{
    if (!tab || !tab->dataTag)
        return;
    auto* window = reinterpret_cast<MVScoreWindow*>(tab->dataTag);
    if (window->GetScore() && window->GetScore()->bUnmodified) {
        main.CloseScoreWindow(window);
        return;
    }
    main.SetFocusedScore(window);
    main.CmClose();
}

} // namespace

void MainDialog::CmTabClose()
{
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
    tabBar.SelectTabAtIndex(unsigned(selected + 1) % count);
    CmTabSelect();
}

void MainDialog::CmTabPrevious()
{
    const unsigned count = tabBar.GetTabs().GetCount();
    if (count < 2)
        return;
    int selected = tabBar.GetSelectedTabIndex();
    if (selected < 1)
        selected = int(count);
    tabBar.SelectTabAtIndex(unsigned(selected - 1));
    CmTabSelect();
}
