// Zooming the focused score, and the pull tabs that show and hide the note
// tools, the toolbox group and the playback controls.

#include <algorithm>
#include <cmath>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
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
    if (!view || !view->pRootNode || !view->pScore)
        return;
    const MVScore& score = *view->pScore;
    const float s = view->GetScale();
    const float w = float(view->GetWidth()), h = float(view->GetHeight());
    if (!(score.pageWidth > 0) || !(score.pageHeight > 0) || !(s > 0) || !(w > 0) || !(h > 0))
        return;
    // The page nearest the middle of the view, before the zoom.
    const LPointTemplate<float> origin = view->mTransform.TransformPoint(0, 0);
    const LPointTemplate<float> unit = view->mTransform.TransformPoint(1, 1);
    if (!(unit.x - origin.x > 0) || !(unit.y - origin.y > 0))
        return;
    const LPointTemplate<float> middle{(w / 2 - origin.x) / (unit.x - origin.x), (h / 2 - origin.y) / (unit.y - origin.y)};
    const MVSceneNode* page = nullptr;
    float best = 0;
    for (uint32_t i = 0; i < score.pageCount; ++i) {
        const MVNodeLink::Item* item = score.pages[i] ? score.pages[i]->link.Find(view->pRootNode) : nullptr;
        const MVSceneNode* node = item ? item->GetNode() : nullptr;
        if (!node)
            continue;
        const float dx = node->GetPositionX() + score.pageWidth / 2 - middle.x;
        const float dy = node->GetPositionY() + score.pageHeight / 2 - middle.y;
        if (!page || dx * dx + dy * dy < best) {
            page = node;
            best = dx * dx + dy * dy;
        }
    }
    // The whole page in the view, with a small margin around it.
    float target = 0.96f * std::min(w / score.pageWidth, h / score.pageHeight);
    if (view->fMinZoom > target)
        target = view->fMinZoom;
    view->Zoom(target / s, -view->GetTranslationX(), -view->GetTranslationY());
    if (page) {
        // Its top in the view, centred across.
        const LPointTemplate<float> corner = view->mTransform.TransformPoint(page->GetPositionX(), page->GetPositionY());
        const float pageWidth = score.pageWidth * view->GetScale();
        const float pageHeight = score.pageHeight * view->GetScale();
        const int dx = int(std::lround(corner.x - (w - pageWidth) / 2));
        const int dy = int(std::lround(corner.y - (h - pageHeight) / 2));
        view->PanDevice(dx, dy);
    }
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
