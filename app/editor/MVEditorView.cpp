/*
 * Sets up and tears down the editor view and passes score changes on to the main window. The
 * constructor makes the score and the scene root, which the view owns, and reads the user's
 * settings; the destructor undoes this in an order that keeps both objects alive while the
 * selection, history and running operation are being dropped. The MVCommand functions do nothing
 * without a view, so a caller may pass null. With one, they reach the selection, the scroll
 * position or, through pMainDialog, the main window's tool, playback and dialogs.
 */
#include "app/editor/MVEditorView.h"

#include <cstring>

#include "app/editor/MVRadialMenuView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "library/core/LSettings.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMouse.h"

namespace {

constexpr const char* kMVSettings = "Settings";

// The stored text of a setting, empty when absent.
void MVReadSetting(const char* key, char (&buffer)[260])
{
    buffer[0] = 0;
    LUserSettingGetString(kMVSettings, key, "", buffer);
}

} // namespace

void MVEditorViewZoomLimits(double backingScale, float& minZoom, float& maxZoom)
{
    // Pixels per inch, cut to a whole number, over 25.4 gives pixels per millimetre. A scale of 1
    // gives 72 / 25.4 = 2.83 and limits of about 0.28 and 11.3; a scale of 2 doubles them.
    const float pixelsPerUnit = float(int(backingScale * 72)) / 25.4f;
    minZoom = pixelsPerUnit * 0.1f;
    maxZoom = pixelsPerUnit * 4.0f;
}

MVEditorView::MVEditorView(MVEditorHost& host, const char* autoSavePath) : timerAutoSave(*this)
{
    pMainDialog = &host;
    pRootNode = new MVRootSceneNode;
    pScore = new MVScore;
    if (autoSavePath) {
        std::strncpy(szAutoSavePath, autoSavePath, sizeof szAutoSavePath - 1);
        // strncpy writes no terminator when the path fills the space, so it is set here; a path
        // longer than 259 bytes is cut.
        szAutoSavePath[sizeof szAutoSavePath - 1] = 0;
    }
    // Without a host window the limits are those of a scale of 1.
    const double backing = pMainDialog->GetHostWindow() ? pMainDialog->GetHostWindow()->GetBackingScaleFactor() : 1.0;
    MVEditorViewZoomLimits(backing, fMinZoom, fMaxZoom);

    char value[260];
    MVReadSetting("AutoBeamMode", value);
    // An absent setting reads as empty, and its first character 0 differs from '0', so
    // auto-beaming is on unless switched off.
    bAutoBeam = value[0] != '0';

    ComputeTransformCentered();
    SetRootSceneNode(pRootNode);

    MVReadSetting("ShiftSlideShowSymbol", value);
    // The opposite default: an absent setting leaves this one off.
    bShiftSlideShowSymbol = value[0] && value[0] != '0';
    MVReadSetting("StringArticulationShowSymbol", value);
    // An absent setting keeps the member's initial value, which is true.
    if (value[0])
        bStringArticulationShowSymbol = value[0] != '0';
    clrBackground.SetBlueGreenRed(static_cast<uint32_t>(
        LUserSettingGet<int>(kMVSettings, "EditorBackgroundRGBColor", static_cast<int>(clrBackground.GetBlueGreenRed()))));
}

MVEditorView::~MVEditorView()
{
    // A pending auto-save is dropped, not written.
    bAutoSavePending = false;
    timerAutoSave.Remove();
    // Before the operation's cancel, which would refresh the main window
    // for it while this view goes.
    caretMidiInput.Assign(nullptr);
    // The menu, the operation, the history and the selection go first, while the score and the
    // scene nodes they may refer to still exist.
    CloseRadialMenu();
    CancelOperation();
    commandStack.Reset();
    Deselect(false);
    // Detaches the root before it is deleted below, so the scene view keeps no pointer to a freed
    // node.
    SetRootSceneNode(nullptr);
    delete pScore;
    pScore = nullptr;
    delete pRootNode;
    pRootNode = nullptr;
    LGuiCursor::SetCursorTypeArrow();
    delete pChordToolInfo;
    pChordToolInfo = nullptr;
    delete pTempoToolProp;
    pTempoToolProp = nullptr;
    timerAutoSave.Remove();
}


// --- Operations: see MVEditorMouse.cpp ----------------------------

// --- Selection --------------------------------------------------------

MVLyric* MVEditorView::GetSelectedLyric() const
{
    MVListableNodeLink* newest = lstSelection.GetHead();
    MVPickable* node = newest ? newest->GetNode() : nullptr;
    if (!node || node->GetPickableType() != kMVPickableTypeLyric)
        return nullptr;
    // The type test above is what makes this downcast valid.
    return static_cast<MVLyricNode*>(node)->GetLyric();
}

// --- Notifications ----------------------------------------------------

void MVEditorView::PlayPitch(const MVPitch& pitch)
{
    const MVBaseNote* note = pitch.note;
    // Only rests are silent; a pitch with no note attached is still passed on.
    if (note && note->IsRest())
        return;
    pMainDialog->PlayObject(pitch);
}

void MVEditorView::NotifyEnoughStaveHeightForNoteName()
{
    if (pScore->staveHeight < 12)
        pMainDialog->ShowInfoBar("Best practices when showing note names", "View Help", 2015);
}

void MVEditorView::HandleStaveChanged()
{
    // Comes before the host test, so the selection is cleared even without a main window.
    Deselect(false);
    if (!pMainDialog)
        return;
    pMainDialog->SetTool(kMVToolSelection, 0);
    MVCommandRefreshPartsDialog(this);
}

void MVCommandStaveChanged(MVEditorView* view)
{
    if (view)
        view->HandleStaveChanged();
}

void MVCommandPageChanged(MVEditorView* view, bool stop)
{
    if (view)
        view->HandlePageChanged(stop);
}

void MVCommandScoreSettingsChanged(MVEditorView* view)
{
    if (view)
        view->UpdateScoreSettingDialog();
}

void MVCommandWatermarkChanged(MVEditorView* view)
{
    if (view)
        view->UpdateScoreWatermark();
}

void MVCommandShowBar(MVEditorView* view, MVBar& bar)
{
    if (!view || !view->pScore || !view->pRootNode)
        return;
    MVBar* shown = &bar;
    // A bar without a node under the root cannot be scrolled to, so the score's last bar stands
    // in: with 8 bars, bars[7]. The count test keeps an empty score from indexing below zero.
    if (!bar.links[MVBar::kLinkOwn].Find(view->pRootNode) && view->pScore->barCount)
        shown = view->pScore->bars[view->pScore->barCount - 1];
    if (shown)
        view->ScrollShowBar(*shown);
}

void MVCommandKeepViewOnPages(MVEditorView* view)
{
    if (view)
        view->PanDevice(0, 0);
}

bool MVCommandAutoBeaming(const MVEditorView* view) { return view && view->bAutoBeam; }

void MVCommandToggleAutoBeaming(MVEditorView* view)
{
    if (view && view->pMainDialog)
        view->pMainDialog->CmBeamAutoMode();
}

void MVCommandRefreshPartsDialog(MVEditorView* view)
{
    if (MVEditorHost* host = view ? view->pMainDialog : nullptr)
        host->RefreshPartsDialog();
}

void MVEditorView::HandlePageChanged(bool stop)
{
    if (stop)
        pMainDialog->CmStop();
    Deselect(false);
    pMainDialog->RefreshScoreDialog();
}

void MVEditorView::UpdateScoreSettingDialog()
{
    pMainDialog->CmStop();
    pMainDialog->SetTool(kMVToolSelection, 0);
    pMainDialog->RefreshScoreDialog();
}

void MVEditorView::UpdateScoreWatermark()
{
    Update();
    pMainDialog->RefreshScoreDialog();
}

void MVEditorView::NotifyAutoBeamEnable()
{
    pMainDialog->ShowInfoBar(
        "Right click note and select Auto beam mode to automatically beam together 8th, 16th, 32nd, and 64th notes.",
        "Close", 1068);
}

void MVEditorView::NotifyUseMouseWheel()
{
    const MVPitch* pitch = GetSelectedPitch();
    // A gap anywhere from pitch to note to cell leaves this null, and no guide is shown.
    const MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    if (!pMainDialog || !cell || !cell->stave)
        return;
    switch (cell->stave->staffType) {
    case MVStaffTypeTablature:
        pMainDialog->ShowInfoBarFretGuide();
        break;
    case MVStaffTypePercussion:
        pMainDialog->ShowInfoBarDrumInstrumentGuide();
        break;
    case MVStaffTypeNumbered:
        pMainDialog->ShowNumNtnChangeInfoBar();
        break;
    default:
        break;
    }
}

void MVEditorView::NotifyTypeFretValue()
{
    LMacWindow* window = pMainDialog->GetHostWindow();
    if (!window)
        return;
    LPoint mouse;
    LMouseGetPosition(mouse);
    // Half the backing scale, rounded, moves the tip off the pointer: scales 1 and 2 give 1 pixel,
    // scale 3 gives 2.
    const int shift = int(window->GetBackingScaleFactor() * 0.5 + 0.5);
    window->BubbleTipShowAbsolute("Type a number to change the fret", mouse.x + shift, mouse.y + shift, 0, nullptr,
                                  false);
}
