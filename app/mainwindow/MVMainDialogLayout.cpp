// The main window's layout: the tree of responsive cells under the
// ribbon, the playback strip in its wide and narrow forms, the docked
// keyboard's place, the pull tabs' colours and the zoom submenu.

#include "app/mainwindow/MainDialog.h"

#include <cstdio>

#include "library/views/LViewEmbeddedPianoKeyboard.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LKey.h"
#include "mac/menus/LMainMenu.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PView.h"

namespace {

using LayoutCell = LGUILayoutCellTemplate<LWindow>;
using LayoutTable = LGUILayoutTableTemplate<LWindow>;
using LayoutDrawer = LGUILayoutDrawerTemplate<LWindow>;

// Turns a size in character units into whole pixels: with a character height of 16, a factor of
// 2.2 gives 35.2 and so 35 pixels. Sizes that must agree between methods have to be rounded from
// the same factor and unit, since adding first and rounding later can differ by a pixel.
int MainDialogRound(float factor, float unit)
{
    return LGUILayoutRoundHalfUp(factor * unit);
}

// The sizes are minimums in pixels; the weights say how spare room is shared out. A weight of 0
// leaves the cell at its minimum in that direction, while 100 lets it grow.
LGUILayoutAttributes MainDialogCell(int width, int height, int weightX, int weightY)
{
    LGUILayoutAttributes a;
    a.minWidth = width;
    a.minHeight = height;
    a.weightX = weightX;
    a.weightY = weightY;
    return a;
}

// Returns null when memory runs out, because it allocates with std::nothrow. The cell knows the
// control by its id alone, so the control itself is created separately, in InitPlaybackControls
// for the playback strip.
LayoutCell* MainDialogControl(int id, int width, int height, int weightX = 0, int weightY = 0)
{
    return new (std::nothrow) LGUILayoutControlTemplate<LWindow>(id, MainDialogCell(width, height, weightX, weightY));
}

template <class P>
LayoutCell* MainDialogEmbedded(P* window, const LGUILayoutAttributes& a)
{
    return new (std::nothrow) LGUILayoutEmbeddedWindowTemplate<LWindow, P>(window, a);
}

// A drawer that never collapses: its area is shown and hidden through the
// cell's visibility.
LayoutDrawer* MainDialogNewDrawer(LWindow& window)
{
    // Null when memory runs out.
    auto* drawer = new (std::nothrow) LayoutDrawer(window);
    // LayoutControls accepts the playback drawer when it is open or not collapsed, so with this
    // flag set the test there rests on bVisible alone.
    if (drawer)
        drawer->bOpen = true;
    return drawer;
}

// Shows or hides an area: the cell takes part in the layout or not, and
// its controls follow.
void MainDialogShowArea(LWindow& window, LayoutCell* cell, bool show)
{
    // Callers pass their kept pointers unchecked: an area that did not get into the tree, or a
    // tree not yet built, is simply skipped.
    if (!cell)
        return;
    cell->bVisible = show;
    cell->SetVisible(window, show);
}

// The playback controls without the menu button of the narrow strip.
const int kMainDialogWideOnly[] = {kMainDialogInstrumentId, kMainDialogRepeatsId,  kMainDialogPlayOnClickId,
                                   kMainDialogTempoId,      kMainDialogTempoScaleId, kMainDialogMetronomeVolumeId,
                                   kMainDialogMetronomeId};

} // namespace

// Builds the whole cell tree anew and keeps pointers to the cells that LayoutControls later
// resizes, shows or hides. The windows embedded here are members of the main window, except the
// docked keyboard, which must exist beforehand to get a cell. The tree ends up hidden; the next
// LayoutControls shows what the focused score calls for.
void MainDialog::SetupResponsiveLayout()
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    LayoutTable& root = m_rootTable;
    root.Clear();
    // These point into the tree just cleared, so they are reset with it. LayoutControls tests them
    // for null before use.
    pTabBarDrawer = pNoteToolboxDrawer = pPlaybackDrawer = pToolboxGroupDrawer = nullptr;
    pNoteToolboxCell = pScorePanelCell = pDockedKeyboardCell = nullptr;
    pPlaybackSwapCell = nullptr;
    // Matches the areas being hidden at the end of this method. If a score is already focused, the
    // next LayoutControls sees a difference and shows the areas again; with true left here they
    // would stay hidden.
    bLayoutAreasForScore = false;
    // Round the strip's buttons and beside panels that draw nothing yet.
    if (!contentBackground.GetWindow()) {
        contentBackground.SetBackgroundParentWindowColour();
        contentBackground.PaintBackgroundInit(*this);
    }
    // Rows may only be added between StartTable and EndTable, and each one is closed by its own
    // EndRow.
    root.StartTable(*this);

    // 1. The tab bar.
    const int tabHeight = MainDialogRound(2.2f, ch);
    if (LayoutTable* row = root.AddHBox(*this)) {
        pTabBarDrawer = MainDialogNewDrawer(*this);
        // The pointer is kept only when AddCell gives back this very drawer. Otherwise it is
        // dropped, so that LayoutControls does not show or hide a drawer that is not in the tree.
        if (row->AddCell(pTabBarDrawer) == pTabBarDrawer)
            pTabBarDrawer->AddRowControlElastic(kMainDialogTabBarId, 0, tabHeight, 100, 0);
        else
            pTabBarDrawer = nullptr;
    }
    root.EndRow();

    // 2. The note toolbox, the score panel over the playback strip and the
    // keyboard, and the toolbox group.
    if (LayoutTable* row = root.AddHBox(*this)) {
        // The margin and the button size of the note toolbox. GetNoteToolboxUnscrolledHeight and
        // step 4 of LayoutControls work them out again with the same factors, so a change has to
        // be made in all three places.
        const int m = MainDialogRound(0.5f, cw), p = MainDialogRound(6.0f, cw);
        pNoteToolboxDrawer = MainDialogNewDrawer(*this);
        // Two columns of buttons with a margin before, between and after them: with a character
        // width of 8, m is 4 and p is 48, which gives 3 * 4 + 2 * 48 = 108 pixels. LayoutControls
        // widens this when a scroll bar is needed.
        if (row->AddCell(pNoteToolboxDrawer) == pNoteToolboxDrawer)
            pNoteToolboxCell = pNoteToolboxDrawer->AddRowEmbeddedWindowElastic(&noteToolbox, 3 * m + 2 * p, 0, 0, 100);
        else
            pNoteToolboxDrawer = nullptr;

        // In this column the score panel alone has a vertical weight. The playback strip and the
        // keyboard keep their minimum heights and the score takes the rest.
        if (LayoutTable* centre = row->AddVBox(*this)) {
            pScorePanelCell = centre->AddCell(MainDialogEmbedded(&scoreWindowPanel, MainDialogCell(0, 0, 100, 100)));
            // 3. The playback drawer: a thin spacer above and below the strip.
            pPlaybackDrawer = MainDialogNewDrawer(*this);
            if (centre->AddCell(pPlaybackDrawer) == pPlaybackDrawer) {
                const int gap = MainDialogRound(0.2f, ch);
                pPlaybackDrawer->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gap, 100, 0));
                pPlaybackDrawer->EndRow();
                // This cell holds both forms of the strip and uses one at a time. Its choice can
                // be read from bNarrow once the tree has been laid out.
                pPlaybackSwapCell = pPlaybackDrawer->AddSwapCell(0.6);
                pPlaybackDrawer->EndRow();
                pPlaybackDrawer->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gap, 100, 0));
                pPlaybackDrawer->EndRow();
                if (pPlaybackSwapCell) {
                    // The new table comes back as a more general type. If the cast gives null,
                    // that form stays without controls and the other one is still built.
                    if (auto* narrow = dynamic_cast<LayoutTable*>(pPlaybackSwapCell->AddNarrowTable(this)))
                        ConstructPlaybackNarrowTable(*narrow);
                    if (auto* wide = dynamic_cast<LayoutTable*>(pPlaybackSwapCell->AddWideTable(this)))
                        ConstructPlaybackWideTable(*wide);
                }
            } else {
                pPlaybackDrawer = nullptr;
            }
            // The cell exists only if InitDockedKeyboard has run before this method. A keyboard
            // made later has no place in the layout until the tree is built again.
            if (pDockedKeyboardWindow) {
                // The height is a starting value for the bare keys; LayoutControls replaces it and
                // adds room for the caption and the panel.
                pDockedKeyboardCell = centre->AddCell(MainDialogEmbedded(
                    pDockedKeyboardWindow, MainDialogCell(0, MainDialogRound(10.3f, ch), 100, 0)));
                // Shown once docked.
                if (pDockedKeyboardCell)
                    pDockedKeyboardCell->bVisible = bKeyboardDocked;
            }
        }

        pToolboxGroupDrawer = MainDialogNewDrawer(*this);
        if (row->AddCell(pToolboxGroupDrawer) == pToolboxGroupDrawer)
            pToolboxGroupDrawer->AddRowEmbeddedWindowElastic(&toolboxGroup, MainDialogRound(27.0f, cw), 0, 0, 100);
        else
            pToolboxGroupDrawer = nullptr;
    }
    root.EndRow();
    // 4. The pull tabs get cells of their own only with their feature
    // switch, which is off.
    root.EndTable(*this);

    // Nothing but the background until a score opens.
    for (LayoutCell* area : {static_cast<LayoutCell*>(pTabBarDrawer), pScorePanelCell,
                             static_cast<LayoutCell*>(pNoteToolboxDrawer), static_cast<LayoutCell*>(pPlaybackDrawer),
                             static_cast<LayoutCell*>(pToolboxGroupDrawer)})
        if (area)
            area->bVisible = false;
}

// Three square buttons in one row. Play and stop have the same ids as in the wide table, so both
// forms place the same two controls; the menu button belongs to this form alone.
void MainDialog::ConstructPlaybackNarrowTable(LGUILayoutTableTemplate<LWindow>& table)
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    auto* row = table.AddRowWrappingBox(MainDialogRound(1.25f, cw), MainDialogRound(0.59f, ch));
    if (!row)
        return;
    const int s = MainDialogRound(2.0f, ch);
    for (int id : {kMainDialogPlayId, kMainDialogStopId, kMainDialogPlaybackMenuId})
        row->AddCell(MainDialogControl(id, s, s));
}

// Three boxes in a wrapping row: the tempo controls, play and stop with the time, and the
// switches. Every control here except play, stop and the time must also be listed in
// kMainDialogWideOnly, or it would stay on screen in the narrow form.
void MainDialog::ConstructPlaybackWideTable(LGUILayoutTableTemplate<LWindow>& table)
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int gap = MainDialogRound(1.25f, cw);
    auto* row = table.AddRowWrappingBox(gap, MainDialogRound(0.59f, ch));
    if (!row)
        return;
    // The buttons' side is what a strip of 3.25 lines leaves after one gap. With characters of 8
    // by 16 pixels the gap is 10 and the side 52 - 10 = 42.
    const int b = MainDialogRound(3.25f, ch) - gap;
    auto spacer = [gap](int weight) { return LGUILayoutNewFixedSpacer<LWindow>(gap, 0, weight, 0); };

    // The tempo and its scale.
    if (auto* box = dynamic_cast<LayoutTable*>(row->AddHBox(*this))) {
        box->AddCell(spacer(0));
        box->AddCell(MainDialogControl(kMainDialogTempoId, MainDialogRound(17.0f, cw), b));
        box->AddCell(spacer(0));
        box->AddCell(MainDialogControl(kMainDialogTempoScaleId, MainDialogRound(17.0f, cw), b));
    }
    // Play, stop and the time, which goes first when room is short; the
    // spare width on both sides keeps them in the middle.
    if (auto* box = dynamic_cast<LayoutTable*>(row->AddHBox(*this))) {
        box->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, 0, 50, 0));
        box->AddCell(MainDialogControl(kMainDialogPlayId, b, b));
        box->AddCell(spacer(0));
        box->AddCell(MainDialogControl(kMainDialogStopId, b, b));
        box->AddCell(spacer(0));
        // This cell decides by itself whether the time is shown in the wide strip. LayoutControls
        // therefore hides the time for the narrow form but does not force it on for the wide one.
        if (auto* time = box->AddAutoShowHideCell(2.0, 1.0, true))
            time->AddControl(kMainDialogTimeId, MainDialogCell(MainDialogRound(19.0f, cw), b, 0, 0));
        box->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, 0, 50, 0));
    }
    // The switches at the right end.
    if (auto* box = dynamic_cast<LayoutTable*>(row->AddHBox(*this))) {
        // This spacer takes the spare width of the box and so pushes the switches to the right.
        box->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, 0, 100, 0));
        // The order here is the order on screen from left to right. Each button is followed by a
        // gap, so the last one does not touch the edge.
        for (int id : {kMainDialogInstrumentId, kMainDialogRepeatsId, kMainDialogPlayOnClickId, kMainDialogMetronomeId,
                       kMainDialogMetronomeVolumeId}) {
            box->AddCell(MainDialogControl(id, b, b));
            box->AddCell(spacer(0));
        }
    }
}

// The height below which the note toolbox needs its scroll bar. With characters of 8 by 16 pixels,
// m is 4 and p is 48, and the sum is 36 + 35 + 528 + 40 + 22 + 2 = 663. The 2.2 lines are the same
// figure as the tab bar's height, which is why LayoutControls compares the result with the full
// height and not with the toolbox's own.
int MainDialog::GetNoteToolboxUnscrolledHeight() const
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int m = MainDialogRound(0.5f, cw), p = MainDialogRound(6.0f, cw);
    return 9 * m + MainDialogRound(2.2f, ch) + 11 * p + 4 * MainDialogRound(1.25f, cw) + (p - m) / 2 + 2;
}

// The parts are given as right edges, not widths. In a window 1200 pixels wide with characters of
// 8, the edges are 400, 840 and 1200, so the time keeps a fixed 360 pixels while the other two
// share the rest.
bool MainDialog::LayoutControls(int w, int h)
{
    // Status text, then the MIDI state, then the time at the right.
    const int parts[3] = {w / 3, w - int(45.0f * GetCharWidthPixels() + 0.5f), w};
    StatusBarSetParts(3, parts);
    return LMainWindow::LayoutControls(w, h);
}

// The order of the steps matters: the areas' visibility and the minimum sizes go in first, then
// the tree is laid out, and last come the controls that depend on the form the strip has taken.
void MainDialog::LayoutControls(int x, int y, int w, int h)
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    // Placed before the early return, so the background fills the area even while there is no tree
    // to lay out.
    MoveControlPixels(kMainDialogBackgroundId, x, y, w, h);
    if (!m_rootTable.HasRows())
        return;

    // The areas follow the focused score when one comes or the last goes.
    const bool hasScore = pFocusedScoreWindow != nullptr;
    // Runs only when a score arrives or the last one goes. A bShow flag that changes while a score
    // stays focused is not applied by this block.
    if (hasScore != bLayoutAreasForScore) {
        bLayoutAreasForScore = hasScore;
        MainDialogShowArea(*this, pTabBarDrawer, hasScore);
        MainDialogShowArea(*this, pScorePanelCell, hasScore);
        MainDialogShowArea(*this, pNoteToolboxDrawer, hasScore && bShowNoteTools && !bHideToolboxes);
        MainDialogShowArea(*this, pToolboxGroupDrawer, hasScore && bShowToolboxGroup && !bHideToolboxes);
        MainDialogShowArea(*this, pPlaybackDrawer, hasScore && bShowPlayback);
        // Step 6 skips a hidden drawer, so the strip's controls are hidden here by their ids.
        if (!hasScore || !bShowPlayback)
            ShowPlaybackControls(false);
    }

    // 3. The docked keyboard's height and visibility.
    if (pDockedKeyboardCell) {
        // With characters of 8 by 16 pixels the keys take 165 pixels, the caption adds 26 and the
        // panel 24, so a keyboard with both is 215 pixels high.
        int height = MainDialogRound(10.3f, ch);
        if (bDockedKeyboardCaption)
            height += MainDialogRound(1.6f, ch);
        if (bDockedKeyboardPanel)
            height += MainDialogRound(3.0f, cw);
        pDockedKeyboardCell->attributes.minHeight = height;
        // Compared first, so that an ordinary resize does not show or hide the keyboard's controls
        // again.
        if (pDockedKeyboardCell->bVisible != bKeyboardDocked)
            MainDialogShowArea(*this, pDockedKeyboardCell, bKeyboardDocked);
    }

    // 4. Too low for the whole note toolbox: room for its scroll bar.
    if (pNoteToolboxCell) {
        const int m = MainDialogRound(0.5f, cw), p = MainDialogRound(6.0f, cw);
        int width = 3 * m + 2 * p;
        // With the example of 663 pixels, a height of 662 gets room for the scroll bar and 663
        // does not.
        if (h < GetNoteToolboxUnscrolledHeight())
            width += GetScrollBarWidthPixels();
        // Written on every pass, so the extra width also goes away when the window becomes high
        // enough again.
        pNoteToolboxCell->attributes.minWidth = width;
    }

    // 5.
    m_rootTable.Layout(*this, x, y, w, h);

    // 6. The two forms of the strip hold different controls. The time
    // read-out has no place in the narrow one either.
    if (pPlaybackDrawer && pPlaybackSwapCell && pPlaybackDrawer->bVisible &&
        (pPlaybackDrawer->bOpen || !pPlaybackDrawer->bCollapsed)) {
        // Chosen by the layout pass just above; read before it, the value would belong to the
        // previous size.
        const bool narrow = pPlaybackSwapCell->bNarrow;
        for (int id : kMainDialogWideOnly)
            ShowControl(id, !narrow);
        if (narrow)
            ShowControl(kMainDialogTimeId, false);
        ShowControl(kMainDialogPlaybackMenuId, narrow);
    }

    // 7. The pull tabs.
    const bool omitBar = h < MainDialogRound(25.0f, cw);
    // The limit is a height measured in character widths: with a width of 8 it is 200 pixels, so
    // 199 omits the bar and 200 keeps it. The playback tab is not affected.
    noteToolsPullTab.SetOmitBar(omitBar);
    toolboxPullTab.SetOmitBar(omitBar);
    // The casts give the list one element type. A tab without a view has not been created, so it
    // has no region to set.
    for (LPullTab* tab : {static_cast<LPullTab*>(&noteToolsPullTab), static_cast<LPullTab*>(&toolboxPullTab),
                          &playbackPullTab})
        if (tab->GetView())
            tab->SetTabRegion();
    UpdatePlaybackPullTabText();
}

// Creates the controls that the layout cells know by id, and leaves them hidden. The loops over
// ids in ShowPlaybackControls and LayoutControls rely on these same ids.
void MainDialog::InitPlaybackControls()
{
    const float ch = GetCharHeightPixels();
    // 1. The buttons with their images and tips.
    struct Button {
        int id;
        int image;
        bool check;
        const char* tip;
    };
    // The table below holds only pointers to its texts, so this buffer has to live until the loop
    // has set the tips.
    char instrumentTip[260];
    std::snprintf(instrumentTip, sizeof instrumentTip, "Select playback instrument  (%s+I)",
                  LKeyModifierDisplayName(kLKeyCommand));
    const Button buttons[] = {
        {kMainDialogPlayId, 669, false, "Play (Space)"},
        {kMainDialogStopId, 670, false, "Stop (Space)"},
        {kMainDialogInstrumentId, 650, false, instrumentTip},
        {kMainDialogRepeatsId, 652, true, "Enable/Disable repeats during playback"},
        {kMainDialogPlayOnClickId, 654, true, "Enable/Disable play note on click"},
        {kMainDialogMetronomeId, 762, true, "Turn metronome on/off"},
        {kMainDialogMetronomeVolumeId, 763, false, "Adjust metronome volume"},
    };
    for (const Button& b : buttons) {
        // The on/off switches are ordinary buttons with flags; the rest are cool buttons, which
        // need an init call after they are added.
        if (b.check) {
            LButtonFlags flags;
            flags.imageMode = 1;
            flags.flags = 1;
            AddButton(b.id, "", flags);
        } else {
            AddCoolButtonBitmapOnly(b.id);
            coolButtons.CoolButtonInit(b.id, true, false);
        }
        SetButtonImage(b.id, b.image);
        if (PView* view = GetControlHandle(b.id))
            view->SetToolTip(b.tip);
    }

    // 2. The time on a flat screen in grey.
    AddViewSurface(kMainDialogTimeId, LPaintControlFlags{});
    // The display draws on the surface of this control, so the surface is added first.
    timeDisplay.Init(*this, kMainDialogTimeId);
    timeDisplay.SetFrameVisibility(false);
    const PColor background = PColorControlBackground();
    // Takes a channel from 0 to 1, rounds it to 8 bits and puts it in the high byte of 16: 0.5
    // becomes 128 and then 0x8000, and 1.0 becomes 255 and then 0xff00. A value above 1 would wrap
    // round because of the mask.
    auto channel = [](double v) { return uint16_t((int(v * 255.0 + 0.5) & 0xff) << 8); };
    const LGuiColor flat{channel(background.red), channel(background.green), channel(background.blue)};
    // The same colour twice, taken from the control background, lets the read-out blend into the
    // strip.
    timeDisplay.SetScreenColors(flat, flat);
    timeDisplay.SetTextColor(LGuiColorRef(LGuiColor8(128, 128, 128)));
    timeDisplay.SetTime("0:00:00.000");

    // 3. The drop-downs and the menu button of the narrow strip.
    // The tempo button pictures its beat unit beside the BPM.
    AddCoolButtonIconTextDropDown(kMainDialogTempoId, " ");
    AddCoolButtonIconTextDropDown(kMainDialogTempoScaleId, " ");
    SetButtonImage(kMainDialogTempoScaleId, 504);
    AddCoolButtonBitmapText(kMainDialogPlaybackMenuId, "");
    const int s = MainDialogRound(1.3f, ch);
    LGuiJPG menuImage;
    if (menuImage.LoadFromResource(505, s, s))
        SetButtonImage(kMainDialogPlaybackMenuId, menuImage);
    coolButtons.CoolButtonInitDropDown(kMainDialogTempoId, 1220, true);
    coolButtons.CoolButtonInitDropDown(kMainDialogTempoScaleId, 1210, true);
    coolButtons.CoolButtonInit(kMainDialogPlaybackMenuId, true, false);
    if (PView* view = GetControlHandle(kMainDialogTempoId))
        view->SetToolTip("Tempo and note length");
    if (PView* view = GetControlHandle(kMainDialogTempoScaleId))
        view->SetToolTip("Tempo scale");

    // 4. A quarter at 120 and full speed; the beat's picture waits for
    // the tempo commands.
    SetButtonText(kMainDialogTempoScaleId, "100%");

    // 5. Hidden until a score opens.
    ShowPlaybackControls(false);
}

// With true this shows the controls of both forms, the narrow strip's menu button included. A
// layout pass has to follow and hide those that the current form has no place for.
void MainDialog::ShowPlaybackControls(bool show)
{
    for (int id : kMainDialogWideOnly)
        ShowControl(id, show);
    for (int id : {kMainDialogPlayId, kMainDialogStopId, kMainDialogTimeId, kMainDialogPlaybackMenuId})
        ShowControl(id, show);
}

// The tab's dark background is switched on and then given light colours: a pale grey ground with
// black text and mid-grey lines.
void MainDialog::SetPullTabLightTheme(LPullTabBase& tab)
{
    // Moves an 8-bit channel into the high byte of 16, so 240 becomes 61440. Arguments must stay
    // within 0 to 255 to fit.
    auto colour = [](int r, int g, int b) { return LGuiColorRef(LGuiColor{uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)}); };
    tab.SetDarkTabBackground(true);
    tab.SetBgDarkColor(colour(240, 240, 240));
    tab.SetTLabelTextColor(colour(0, 0, 0));
    tab.SetArrowColor(colour(180, 180, 180));
    tab.SetDarkBgBorder(colour(128, 128, 128));
}

// Fills the submenu from the last percentage to the first, while each command keeps its list
// index: with three entries, base + 2 is added first and base + 0 last. The index can therefore be
// had back by subtracting the base.
void MainDialog::InitSetZoomPercentageMenu()
{
    LPopupMenu menu;
    // The test comes before the decrement, so the unsigned counter does not wrap inside the loop
    // and an empty list adds nothing.
    for (uint64_t i = zoomPercentages.GetCount(); i-- > 0;) {
        char text[32];
        std::snprintf(text, sizeof text, "%d%%", zoomPercentages[i]);
        LCocoaMenuImpl::AddItem(menu.GetMenu(), kMainDialogZoomCommandBase + int(i), text);
    }
    LMainMenu::SetSubMenuFromMainWindow(*this, 1290, menu);
}

// Makes the docked keyboard anew and leaves it hidden. It must run before SetupResponsiveLayout,
// which creates the keyboard's cell only when the window exists.
void MainDialog::InitDockedKeyboard()
{
    // From A0 to C8, the 88 keys of a full piano.
    dockedKeyboardRange.low = LViewPianoKeyboardNote(kLPianoKeyA, 0);
    dockedKeyboardRange.high = LViewPianoKeyboardNote(kLPianoKeyC, 8);
    dockedKeyboardRange.firstOctavePosition = 4;
    if (pDockedKeyboardWindow) {
        pDockedKeyboardWindow->Destroy();
        delete pDockedKeyboardWindow;
        pDockedKeyboardWindow = nullptr;
        // The cell was made for the window just deleted, so LayoutControls must not go on resizing
        // it through this pointer.
        pDockedKeyboardCell = nullptr;
    }
    // The keyboard reports back with these ids, and KeyboardMessage turns each of them into an
    // action.
    LEmbeddedPianoEventMessage messages(kMainDialogKeyboardNoteDownMessage, kMainDialogKeyboardNoteUpMessage,
                                        kMainDialogKeyboardFloatMessage, kMainDialogKeyboardCloseMessage);
    messages.layout = kMainDialogKeyboardLayoutMessage;
    auto* keyboard = new (std::nothrow) LViewEmbeddedPianoKeyboard(GetRootView(), messages, &dockedKeyboardRange);
    // Without memory the pointer stays null, and the layout and the key handling then act as if
    // there were no docked keyboard.
    if (!keyboard)
        return;
    // A placeholder size; the real one comes from the layout cell.
    keyboard->Init(*this, 1, 1);
    keyboard->ShowWindow(false);
    pDockedKeyboardWindow = keyboard;
}

// Returns true for the messages it handles, so the caller can pass the others on. The meaning of
// data1 depends on the id: it goes to the note handlers for the key messages and is the option
// number for the layout message.
bool MainDialog::KeyboardMessage(int id, long data1, long data2)
{
    switch (id) {
    case kMainDialogKeyboardNoteDownMessage:
        EvOnScreenKeyboardDown(int(data1));
        return true;
    case kMainDialogKeyboardNoteUpMessage:
        EvOnScreenKeyboardUp(int(data1));
        return true;
    // Floating and closing both take the docked keyboard away, but floating leaves bKeyboardShown
    // true and opens the other form, while closing leaves it false.
    case kMainDialogKeyboardFloatMessage:
        CloseDockedKeyboard();
        bKeyboardShown = true;
        OpenOnscreenKeyboard();
        return true;
    case kMainDialogKeyboardCloseMessage:
        bKeyboardShown = false;
        CloseDockedKeyboard();
        return true;
    case kMainDialogKeyboardDockMessage:
        EvKeyboardDock();
        return true;
    case kMainDialogKeyboardLayoutMessage:
        EvEmbeddedKeyboardLayout(int(data1), data2 != 0);
        return true;
    default:
        return false;
    }
}

// Option 0 is the caption and option 1 the panel; other values are ignored. LayoutControls reads
// both flags when it works out the keyboard's height, so the flag is set before the relayout is
// asked for.
void MainDialog::EvEmbeddedKeyboardLayout(int option, bool on)
{
    if (option == 0) {
        bDockedKeyboardCaption = on;
        RelayoutControls(*this);
    } else if (option == 1 && bDockedKeyboardPanel != on) {
        bDockedKeyboardPanel = on;
        RelayoutControls(*this);
    }
}
