// Zooming the focused score, and the pull tabs that show and hide the note
// tools, the toolbox group and the playback controls.

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"

namespace {

// One area behind a pull tab: the flag, the tab, its layout cell and the
// setting that keeps it over runs.
void MVZoomShowArea(MainDialog& main, LPullTab& tab, LGUILayoutCellTemplate<LWindow>* cell, bool& shown,
                    const char* key, bool show, bool toolbox)
{
    shown = show;
    tab.SetShowingContent(show);
    if (tab.GetView())
        tab.Update();
    // The areas stay away while no score is focused, and the toolboxes
    // while they are hidden as a whole, as the layout keeps them.
    const bool visible = show && main.pFocusedScoreWindow && !(toolbox && main.bHideToolboxes);
    if (cell) {
        cell->bVisible = visible;
        cell->SetVisible(main, visible);
    }
    LUserSettingSetString("Settings", key, show ? "1" : "0");
}

void MVZoomShowNoteTools(MainDialog& main, bool show)
{
    MVZoomShowArea(main, main.noteToolsPullTab, main.pNoteToolboxDrawer, main.bShowNoteTools, "ShowNoteTools", show,
                   true);
}

void MVZoomShowToolboxGroup(MainDialog& main, bool show)
{
    MVZoomShowArea(main, main.toolboxPullTab, main.pToolboxGroupDrawer, main.bShowToolboxGroup, "ShowToolboxGroup",
                   show, true);
}

void MVZoomShowPlayback(MainDialog& main, bool show)
{
    MVZoomShowArea(main, main.playbackPullTab, main.pPlaybackDrawer, main.bShowPlayback, "ShowPlayback", show, false);
    // The strip's controls are not cells of the drawer: they follow it.
    main.ShowPlaybackControls(show && main.pFocusedScoreWindow);
}

} // namespace

void MainDialog::Zoom(int percent)
{
    MVEditorView* view = pFocusedView;
    if (!view || percent <= 0)
        return;
    const float current = view->GetScale();
    if (!(current > 0))
        return;
    // 100 % is the page at its physical size.
    const float target = float(int(view->GetBackingScaleFactor() * 72)) / 25.4f * float(percent) / 100.0f;
    view->Zoom(target / current, -view->GetTranslationX(), -view->GetTranslationY());
    UpdateScoreWindow();
}

void MainDialog::FitZoom()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pRootNode)
        return;
    const LBoundingBox2T<float> r = view->pRootNode->GetHierarchyBounds();
    const LPointTemplate<float> a = view->mTransform.TransformPoint(r.left, r.top);
    const LPointTemplate<float> b = view->mTransform.TransformPoint(r.right, r.bottom);
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float s = view->GetScale();
    if (!(ex > 0) || !(ey > 0) || !(s > 0))
        return;
    // The score fills the view in the direction in which it is smaller.
    float target = s * float(view->GetWidth()) / ex;
    if (s * float(view->GetHeight()) / ey > target)
        target = s * float(view->GetHeight()) / ey;
    if (view->fMinZoom > target)
        target = view->fMinZoom;
    view->Zoom(target / s, -view->GetTranslationX(), -view->GetTranslationY());
    UpdateScoreWindow();
}

void MainDialog::CmPulltabShowToolboxes(bool show)
{
    MVZoomShowNoteTools(*this, show);
    MVZoomShowToolboxGroup(*this, show);
    MVZoomShowPlayback(*this, show);
    RelayoutControls(*this);
}

void MainDialog::CmPullTabNote()
{
    MVZoomShowNoteTools(*this, !bShowNoteTools);
    RelayoutControls(*this);
}

void MainDialog::CmPullTabToolboxGroup()
{
    MVZoomShowToolboxGroup(*this, !bShowToolboxGroup);
    RelayoutControls(*this);
}

void MainDialog::CmPullTabPlayback()
{
    MVZoomShowPlayback(*this, !bShowPlayback);
    RelayoutControls(*this);
}

void MainDialog::UpdatePlaybackPullTabText()
{
    int x = 0, y = 0, w = 0, h = 0;
    GetControlPixels(kMainDialogPlaybackPullTabId, x, y, w, h);
    // A narrow tab has room for one word only.
    if (w < int(GetCharWidthPixels() * 24.5f + 0.5f))
        playbackPullTab.SetTabLabels("Playback", "Playback");
    else
        playbackPullTab.SetTabLabels("Hide Play Controls", "Show Play Controls");
}
