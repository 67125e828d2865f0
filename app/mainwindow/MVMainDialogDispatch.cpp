// The rows of the command switch whose handlers exist: each names its
// handler and runs it. The call log is in MVMainDialogCallLog.cpp.

#include "app/mainwindow/MVMainDialogDispatch.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "mac/services/LHelpPage.h"
#include "mac/services/LWebSites.h"

namespace mvdispatch {
namespace {

// --- File and document -------------------------------------------------------

void NewWizard(MainDialog& w, int) { w.CmNew(true, MVStaffTypeStandard, nullptr); }
// Serves four table rows. 1151, 1155 and 2171 pick tablature, percussion and numbered staves,
// while 1001 matches none of the tests and keeps the standard type. A new row that names this
// handler without a test of its own also gets a standard staff.
void NewBlank(MainDialog& w, int id)
{
    MVStaffType type = MVStaffTypeStandard;
    if (id == 1151)
        type = MVStaffTypeTablature;
    else if (id == 1155)
        type = MVStaffTypePercussion;
    else if (id == 2171)
        type = MVStaffTypeNumbered;
    // The first argument is what separates this from NewWizard, which passes true. The null third
    // argument means that no clef list is supplied, unlike NewGrandStaff.
    w.CmNew(false, type, nullptr);
}
// Builds a two-entry clef list, treble then bass, and hands it to CmNew with the standard staff
// type. The other two handlers that call CmNew pass null in its place.
void NewGrandStaff(MainDialog& w, int)
{
    LSizedArray<MVClefType> clefs;
    // Reserving room can fail. The command then ends before CmNew is reached, so no score is
    // started with a missing or partial clef list.
    if (!clefs.SetArrayCapacity(2))
        return;
    // The size has to be set before the two indexed writes below, since reserving capacity is a
    // separate step from having elements 0 and 1.
    clefs.SetSize(2);
    clefs[0] = MVClefTreble;
    clefs[1] = MVClefBass;
    // The list is a local that is destroyed when this function returns, so the pointer is good
    // only for the duration of the CmNew call.
    w.CmNew(false, MVStaffTypeStandard, &clefs);
}
void Open(MainDialog& w, int) { w.CmOpen(); }
void Close(MainDialog& w, int) { w.CmClose(); }
void Save(MainDialog& w, int) { w.CmSave(); }
void SaveAs(MainDialog& w, int) { w.CmSaveAs(false); }
void SaveScore(MainDialog& w, int) { w.CmSaveScore(); }
void ImportMusicXML(MainDialog& w, int) { w.CmImportMusicXML(); }
void ImportImage(MainDialog& w, int) { w.CmImportImage(); }
void AddImage(MainDialog& w, int) { w.CmAddImage(); }
void ClearRecentFiles(MainDialog& w, int) { w.RecentFileListClear(); }

// --- Export ------------------------------------------------------------------

void ExportPDF(MainDialog& w, int) { w.CmExportPDF(); }
void ExportImage(MainDialog& w, int) { w.CmExportImage(); }
// MIDI and sound export share ExportAudio and differ only in this flag: true here for row 1007,
// false in ExportSound for row 1105.
void ExportMidi(MainDialog& w, int) { w.ExportAudio(true); }
void ExportSound(MainDialog& w, int) { w.ExportAudio(false); }
void ImportMidi(MainDialog& w, int) { w.CmImportMidi(); }
void Print(MainDialog& w, int) { w.CmPrint(); }
void PrintPreview(MainDialog& w, int) { w.CmPrintPreview(); }
void Export(MainDialog& w, int) { w.CmExport(); }
void ExportMenu(MainDialog& w, int) { w.CmExportMenu(); }
// A one-shot command. The stored path is used up by the call, so a second press does nothing until
// szLastExportedFile has been filled again.
void RevealLastExport(MainDialog& w, int)
{
    // An empty path means there is nothing to reveal, so LOpenFolder is called only when the first
    // character is not the terminator.
    if (w.szLastExportedFile[0])
        LOpenFolder(w.szLastExportedFile);
    // Writing a terminator into the first character empties the path. This must follow
    // LOpenFolder, which reads the same buffer.
    w.szLastExportedFile[0] = 0;
}

// --- Edit --------------------------------------------------------------------

void Cut(MainDialog& w, int) { w.CmCut(); }
void Copy(MainDialog& w, int) { w.CmCopy(); }
void Paste(MainDialog& w, int) { w.CmPaste(); }
void Undo(MainDialog& w, int) { w.CmUndo(); }
void Redo(MainDialog& w, int) { w.CmRedo(); }
void Delete(MainDialog& w, int) { w.CmDelete(); }
void CancelOp(MainDialog& w, int) { w.CmCancelOp(); }
void SelectAllBars(MainDialog& w, int) { w.CmSelectAllBars(); }
void Select(MainDialog& w, int) { w.CmSelect(); }
void AppendBar(MainDialog& w, int) { w.CmAppendBar(); }
// Before and after are one operation with a flag: 1015 passes false here, and 1341 passes true
// through InsertBarAfter.
void InsertBarBefore(MainDialog& w, int) { w.CmInsertBar(false); }
void InsertBarAfter(MainDialog& w, int) { w.CmInsertBar(true); }
void DeleteBar(MainDialog& w, int) { w.CmDeleteBar(); }
// The id goes through unchanged because rows 1066 and 1067 both land here, and it is the only
// thing that tells CmMoveBar which of the two was chosen.
void MoveBar(MainDialog& w, int id) { w.CmMoveBar(id); }
void SetBarLayoutControl(MainDialog& w, int id)
{
    // The row covers 1281 and 1282. 1282 asks for a new page, and 1281 falls to the other branch
    // and asks for a new system.
    w.CmSetBarLayoutControl(id == 1282 ? MVLayoutControlNewPage : MVLayoutControlNewSystem);
}
void Transpose(MainDialog& w, int) { w.CmTranspose(); }

// --- Score and view ----------------------------------------------------------

void ZoomFromStatusBar(MainDialog& w, int) { w.Zoom(w.StatusBarGetZoomPosition()); }
// Listed twice in the table: 1070 carries the needs-view flag and 1301 does not, though both run
// this same call.
void FitZoom(MainDialog& w, int) { w.FitZoom(); }
// The table sends 1100 and 1388 here. 1100 compares equal and passes true to show the toolboxes,
// and 1388 passes false to hide them.
void ShowToolboxes(MainDialog& w, int id) { w.CmPulltabShowToolboxes(id == 1100); }
void PullTab(MainDialog& w, int id)
{
    // The two named ids are tested and whatever else arrives is taken as the playback tab. The
    // rows for 7001 to 7003 lead here, so a fourth pull tab would need its own branch.
    if (id == kMainDialogNoteToolsPullTabId)
        w.CmPullTabNote();
    else if (id == kMainDialogToolboxPullTabId)
        w.CmPullTabToolboxGroup();
    else
        w.CmPullTabPlayback();
}
// The focused view's zoom as a percentage of the page's physical size.
int ViewZoomPercent(const MVEditorView& view)
{
    // GetScale is compared with the number of device pixels in a millimetre: 72 points to the inch
    // times the backing scale, divided by 25.4 mm. A backing scale of 2 gives 144 / 25.4, about
    // 5.67. The product is cut to a whole number before the division.
    const float physical = float(int(view.GetBackingScaleFactor() * 72)) / 25.4f;
    // With a backing scale of 2, a view scale of 11.34 is twice 5.67 and gives 200. The test
    // avoids a division by zero when the backing scale yields 0, and the result is then 0 %.
    return physical > 0 ? int(std::lround(view.GetScale() / physical * 100)) : 0;
}
// Handles 1135 as a step up and 1136 as a step down. It finds the present zoom, moves it by one
// factor, limits the result and applies it with Zoom. The starting point comes from the status bar
// if that has a position, otherwise from the view.
void ZoomStep(MainDialog& w, int id)
{
    // The row for 1135 and 1136 does not carry the needs-view flag, so the test is made here. The
    // view is dereferenced further down when the status bar reads 0.
    if (!w.pFocusedView)
        return;
    // A status bar without zoom controls reads 0: the view's own zoom is
    // the position then, kept within the view's 10-400 %.
    int p = w.StatusBarGetZoomPosition();
    // Remembered before p is replaced, because the same choice decides at the end whether the
    // status bar or the fixed limits bound the new position.
    const bool statusBarZoom = p > 0;
    if (!statusBarZoom)
        p = ViewZoomPercent(*w.pFocusedView);
    // A fixed factor a step, so that every step is as visible as the
    // last (ten points more were a small change at 300 % and a large one
    // at 20 %); at least one point.
    int position = 0;
    if (id == 1135) {
        // Rounding can swallow the step at small values. With a factor of 1.1, for example, 4
        // becomes 4.4 and rounds back to 4, so the test below raises it to 5.
        position = int(std::lround(p * kMainDialogZoomStepFactor));
        if (position <= p)
            position = p + 1;
    } else {
        // The mirror case: with a factor of 1.1, 4 becomes 3.64 and rounds to 4 again, and the
        // test below lowers it to 3. Without that, repeated presses would stay stuck at one value.
        position = int(std::lround(p / kMainDialogZoomStepFactor));
        if (position >= p)
            position = p - 1;
    }
    // The new position is written to the control and read back, so the zoom applied is the one the
    // control really holds. The view and the status bar then agree even if the control settles on
    // another value.
    if (statusBarZoom) {
        w.StatusBarSetZoomPosition(position, false);
        position = w.StatusBarGetZoomPosition();
    } else {
        // Without a control to bound the position, the limits are applied here. A step down from
        // 10 yields at most 9 and comes back as 10, and anything over 400 becomes 400.
        position = position < 10 ? 10 : position > 400 ? 400 : position;
    }
    w.Zoom(position);
}
// Maps 1115 to 1118 onto entries 0 to 3 of bVoiceShown and flips that entry. The view is
// dereferenced without a test, which relies on the needs-view flag in the table row.
void DisplayVoice(MainDialog& w, int id)
{
    MVEditorView& view = *w.pFocusedView;
    // For id 1117 the index is 2, so the third entry changes and the others stay. An id outside
    // the row's range would index past the intended entries, so the row and this offset must
    // change together.
    view.bVoiceShown[id - 1115] = !view.bVoiceShown[id - 1115];
    // Comes after the flip so that the update sees the new value.
    view.Update();
}
// 1170 passes true and 1171 passes false, so these are separate show and hide commands and not a
// toggle.
void PitchNameSelected(MainDialog& w, int id) { w.pFocusedView->CmSelectedPitchNameShow(id == 1170); }
// 1172 shows and 1173 hides. 0 and ~0u are the smallest and largest unsigned values, the latter
// 4294967295 where unsigned has 32 bits.
void PitchNameAll(MainDialog& w, int id) { w.pFocusedView->DisplayPitchNameInRange(id == 1172, ~0u, 0, ~0u); }
void PitchNameDefault(MainDialog& w, int)
{
    // The needs-view flag covers the view but not its score, so pScore gets its own test and the
    // command does nothing without one.
    MVEditorView& view = *w.pFocusedView;
    if (view.pScore)
        view.SetDefaultPitchNameDisplay(!view.pScore->bShowPitchNames);
}
// Only the default for new chords; the open score keeps its chords.
void ChordFlagDefault(MainDialog&, int id) { LSettingSetInt("Settings", "ChordFlag", id - 1312); }
void ChangeOrientation(MainDialog& w, int) { w.pFocusedView->CmSelectedChangeOrientation(); }
// This handler and its neighbours use pFocusedView directly. Their rows have the needs-view flag,
// and one moved to a row without it would have to test the pointer itself.
void TitleEdit(MainDialog& w, int) { w.pFocusedView->CmTitleEdit(); }
void PlaceholderEdit(MainDialog& w, int id)
{
    // A view can be focused without holding a score. The text members belong to the score, so
    // their addresses may be taken only after the null test that follows.
    MVScore* score = w.pFocusedView->pScore;
    if (!score)
        return;
    w.pFocusedView->CmPlaceholderEdit(id == 1152 ? &score->composerText
                                      : id == 1153 ? &score->lyricistText
                                                   : &score->copyrightText);
}
void LyricsStyle(MainDialog& w, int) { w.pFocusedView->CmLyricsStyle(); }
void SystemExtraSpace(MainDialog& w, int) { w.pFocusedView->CmSystemExtraSpace(); }
void KeySingleStaffOnly(MainDialog& w, int)
{
    // The flag belongs to the focused view and not to the score, so another view keeps its own
    // setting. Each call flips it.
    w.pFocusedView->bKeySingleStaffOnly = !w.pFocusedView->bKeySingleStaffOnly;
}

// --- Notation on the selected pitch ------------------------------------------

void SetAccidental(MainDialog& w, int id) { w.CmSetAccidental(static_cast<MVAccidentalType>(id - 2096)); }
// These handlers turn a run of ids into enum values by subtracting the first id, so the order of
// the enum and of the ids must match. Here 2103 to 2109 become 0 to 6.
void SetDuration(MainDialog& w, int id) { w.CmSetDuration(static_cast<MVNoteType>(id - 2103)); }
// 2110 to 2113 become 0 to 3 dots, so the first id of the run stands for no dots.
void SetDots(MainDialog& w, int id) { w.CmSetDots(static_cast<unsigned>(id - 2110)); }
void AddGraceNote(MainDialog& w, int id) { w.CmAddGraceNote(static_cast<MVGraceNoteType>(id - 2114)); }
// 2116 and 2117 become 0 and 1, the same two values that AddGraceNote gets from 2114 and 2115, so
// both commands share one enum.
void ConvertToGraceNote(MainDialog& w, int id) { w.CmCnvtToGraceNote(static_cast<MVGraceNoteType>(id - 2116)); }
// 2118 to 2121 become 0 to 3.
void SetArpeggio(MainDialog& w, int id) { w.CmSetArpeggio(static_cast<MVArpeggioType>(id - 2118)); }
// Four slides for each of the three lines.
void SetIndeterminateSlide(MainDialog& w, int id)
{
    w.CmSetIndeterminateSlide(static_cast<MVSlideType>((id - 2122) % 4), static_cast<MVLineType>((id - 2122) / 4));
}
void SetShiftSlide(MainDialog& w, int) { w.CmSetShiftSlide(); }
void RemoveGlissando(MainDialog& w, int) { w.CmRemoveGlissando(); }
// 2136 to 2138 become 0 to 2. Removal has its own id, 2135, just before the run, and must stay
// outside this subtraction.
void SetGlissando(MainDialog& w, int id) { w.CmSetGlissando(static_cast<MVGlissandoType>(id - 2136)); }
// One row, 2139 to 2148, covers two separate runs of enum values. 2139 to 2144 give 0 to 5, then
// 2145 jumps to 10 and 2148 ends at 13.
void SetTremolo(MainDialog& w, int id)
{
    // The tremolos between notes are 10-13; 6-9 are not used.
    const int type = id <= 2144 ? id - 2139 : id - 2145 + 10;
    w.CmSetTremolo(static_cast<MVTremoloType>(type));
}
// 2149 to 2161 become 0 to 12.
void SetArticulation(MainDialog& w, int id) { w.CmSetArticulation(static_cast<MVAccentType>(id - 2149)); }
void RemoveStringArticulation(MainDialog& w, int) { w.CmRemoveStringArticulation(); }
void SetStringArticulation(MainDialog& w, int id)
{
    // The offset is taken from 2211, which is the remove command with a row of its own. The row
    // for this handler starts at 2212, so the values that arrive are 1 and 2 and never 0.
    w.CmSetStringArticulation(static_cast<MVStringArticulationType>(id - 2211));
}
// Two id runs that are apart in the table form one unbroken series: 2067 to 2071 give 0 to 4, and
// 2189 to 2192 give 5 to 8. Adding a notehead to the first run would collide with value 5.
void SetNotehead(MainDialog& w, int id) { w.CmSetNotehead(id <= 2071 ? id - 2067 : id - 2184); }
void SetPitchParenthesis(MainDialog& w, int) { w.CmSetPitchParenthesis(); }
void ToggleTieSingle(MainDialog& w, int) { w.CmToggleTieSingle(); }
void ToggleTieMultiple(MainDialog& w, int) { w.CmToggleTieMultiple(); }
// 4029 to 4032 become voices 0 to 3, counted from zero as in DisplayVoice and MuteVoice.
void SetVoice(MainDialog& w, int id) { w.CmSetVoice(id - 4029); }

// --- Layout and display --------------------------------------------------------

void AutoLayout(MainDialog& w, int) { w.CmAutoLayout(); }
void AutoLayoutBar(MainDialog& w, int) { w.CmAutoLayoutBar(); }
void AutoLayoutWithOption(MainDialog& w, int) { w.CmAutoLayoutWithOption(); }
void AutoLayoutToggle(MainDialog& w, int) { w.CmAutoLayoutToggle(); }
void AutoFormat(MainDialog& w, int) { w.CmAutoFormat(); }
void PageAlign(MainDialog& w, int id)
{
    // 1039 aligns horizontally, and 1040, the other id of the row, vertically.
    w.CmPageAlign(id == 1039 ? MVPageAlignmentHorizontal : MVPageAlignmentVertical);
}
// 1310 to 1312 become 1 to 3. The offset is one less than the first id, so 0 is never sent from
// here.
void ChordDisplay(MainDialog& w, int id) { w.CmChordDisplay(id - 1309); }
// 1024 to 1026 become 0 to 2. The full labels in the next handler use the same three values from
// 1027 on.
void PartLabelRepetition(MainDialog& w, int id) { w.CmPartLabelRepetition(id - 1024); }
void PartFullLabelRepetition(MainDialog& w, int id) { w.CmPartFullLabelRepetition(id - 1027); }
// The menus' "None" items 2092-2094 are value 3.
void ClefRepetition(MainDialog& w, int id) { w.CmClefRepetition(id == 2092 ? 3 : id - 1030); }
// 1033 to 1035 give 0 to 2. The id 2093 lies far outside that run and has a row of its own, so it
// is tested before the subtraction, which would otherwise give 1060.
void KeyRepetition(MainDialog& w, int id) { w.CmKeyRepetition(id == 2093 ? 3 : id - 1033); }
void TimeRepetition(MainDialog& w, int id) { w.CmTimeRepetition(id == 2094 ? 3 : id - 1036); }
// 2086 passes true and 2087 passes false, so the two ids set a state and do not toggle it.
void HideAllEmptyStave(MainDialog& w, int id) { w.CmHideAllEmptyStave(id == 2086); }
// CmBeamAutoMode does the work and its result becomes the check mark of item 1160, so the button
// shows the state that was reached. The handler below runs the same command for 1162 and leaves
// the check mark alone.
void BeamAutoModeChecked(MainDialog& w, int) { w.SetToolBarItemCheck(1160, w.CmBeamAutoMode()); }
void BeamAutoMode(MainDialog& w, int) { w.CmBeamAutoMode(); }

// --- Tools -------------------------------------------------------------------

void SelectTool(MainDialog& w, int id) { w.SetTool(static_cast<MVToolID>(id - kMainDialogToolCommandBase), 0); }
// A tool, or its family's last one, with a score; else the guidance.
void ToolOrGuidance(MainDialog& w, int tool, const char* name, int item)
{
    // The guidance path is taken when no view has the focus, which is why the tool rows need no
    // needs-view flag.
    if (w.pFocusedView) {
        w.SetTool(static_cast<MVToolID>(tool), 0);
        return;
    }
    // No tool is selected on this path. The name goes to the dialog so that the guidance can refer
    // to the tool that was asked for.
    w.ShowDialogOpenScore(name);
    // Clears the check mark, since a button left checked would claim that the tool is active
    // although SetTool was not called.
    w.SetToolBarItemCheck(item, false);
}
// Notes and volta show the dialog on the notation tab, elsewhere the tip
// at the tab's New Blank item.
void FamilyToolOrTip(MainDialog& w, int group, const char* name, int item)
{
    // With a focused view the tool is selected. On tab 3 without one, ToolOrGuidance tests the
    // view again and ends in its dialog. On another tab without a view, the tip below is used.
    if (w.pFocusedView || w.GetCurrentTab() == 3) {
        ToolOrGuidance(w, w.nGroupTools[group], name, item);
        return;
    }
    // As in ToolOrGuidance, the tool is not selected here, so the check mark is cleared right
    // after the tip.
    w.ShowTipOpenScore(name, w.GetCurrentTab());
    w.SetToolBarItemCheck(item, false);
}
void CursorTool(MainDialog& w, int) { w.CmCursorTool(); }
// Serves 4004, 4007 and 4008. The tool number follows from the id, but the button to uncheck is
// 4004 for all three, so the result does not depend on which one was chosen.
void BarTool(MainDialog& w, int id) { ToolOrGuidance(w, id - kMainDialogToolCommandBase, "Barline", 4004); }
void PanTool(MainDialog& w, int) { ToolOrGuidance(w, 5, "Pan", 4005); }
void ZoomTool(MainDialog& w, int) { ToolOrGuidance(w, 6, "Zoom", 4006); }
void TextTool(MainDialog& w, int) { ToolOrGuidance(w, 34, "Text", 4034); }
void LyricsTool(MainDialog& w, int) { ToolOrGuidance(w, 35, "Lyrics", 4035); }
// Rows 1073, 2026 and 2029 lead here. The id itself is passed as the item, so the button that was
// pressed is the one unchecked when no tool can be selected.
void NoteTool(MainDialog& w, int id) { FamilyToolOrTip(w, 1, "Notes", id); }
// nGroupTools holds the tool to select for each family, read at the moment of the command. These
// handlers use indexes 1 to 8, from notes at 1 to volta at 8, and an index must stay matched to
// its family.
void RestTool(MainDialog& w, int) { ToolOrGuidance(w, w.nGroupTools[2], "Rests", 1074); }
void DynamicsTool(MainDialog& w, int) { ToolOrGuidance(w, w.nGroupTools[3], "Dynamics", 1077); }
void AccentTool(MainDialog& w, int) { ToolOrGuidance(w, w.nGroupTools[4], "Accent", 1079); }
void OctaveMarkTool(MainDialog& w, int) { ToolOrGuidance(w, w.nGroupTools[5], "Octave Line", 1180); }
void PedalLinesTool(MainDialog& w, int) { ToolOrGuidance(w, w.nGroupTools[6], "Pedal Line", 1190); }
void RelationshipTool(MainDialog& w, int) { ToolOrGuidance(w, w.nGroupTools[7], "Relationships", 1131); }
void VoltaTool(MainDialog& w, int) { FamilyToolOrTip(w, 8, "Volta", 1137); }
// The drop-down halves of the tool buttons.
void ToolMenu(MainDialog& w, int id)
{
    // Ten rows share this handler, each with its own case. A new menu needs both a table row and a
    // case, because an id without a case falls to the default and does nothing.
    switch (id) {
    case 1075: w.CmNotesMenu(); break;
    case 1076: w.CmRestsMenu(); break;
    case 1078: w.CmDynamicsMenu(); break;
    case 1080: w.CmDynamicAccentsMenu(); break;
    case 1132: w.CmRelationshipsMenu(); break;
    case 1138: w.CmVoltaMenu(); break;
    case 1161: w.CmBeamsMenu(); break;
    case 1181: w.CmOctaveMarkMenu(); break;
    case 1191: w.CmPedalLineMenu(); break;
    case 1381: w.CmLyricsMenu(); break;
    default: break;
    }
}
void SampleScore(MainDialog& w, int) { w.OpenSampleScore(true); }
void SampleFileLoad(MainDialog& w, int id)
{
    // 2207 loads the standard sample and 2208 the tablature one. 2209, the last id of the row,
    // takes the remaining branch for percussion.
    w.CmSampleFileLoad(id == 2207 ? MVStaffTypeStandard : id == 2208 ? MVStaffTypeTablature : MVStaffTypePercussion);
}
// The custom time signature opens its dialog over the main window.
void CustomTimeSignature(MainDialog& w, int) { w.SetTool(static_cast<MVToolID>(90), reinterpret_cast<long>(w.pView)); }
// 4108 to 4112 index the five entries of kBreaks, so the row must not grow without the array. The
// entries are stored signed and converted to unsigned at the call: -16 becomes 4294967280 where
// unsigned has 32 bits. The focused view is used untested, under the needs-view flag.
void BeamBreak(MainDialog& w, int id)
{
    static const int kBreaks[] = {0, 2147483647, -16, -32, -64};
    w.pFocusedView->SetBeamBreak(static_cast<unsigned>(kBreaks[id - 4108]), nullptr);
}

// --- Tabs ----------------------------------------------------------------------

void TabSelect(MainDialog& w, int) { w.CmTabSelect(); }
void TabClose(MainDialog& w, int) { w.CmTabClose(); }
void TabCloseCurrent(MainDialog& w, int) { w.CmTabCloseCurrent(); }
void TabNext(MainDialog& w, int) { w.CmTabNext(); }
void TabPrevious(MainDialog& w, int) { w.CmTabPrevious(); }

// --- Playback, metronome and MIDI input --------------------------------------

void Play(MainDialog& w, int) { w.CmPlay(); }
void Stop(MainDialog& w, int) { w.CmStop(); }
// The panel and the menu, 2046 and 2049, open the same popup. The flag tells
// CmMetronomeVolumePopup which of the two asked for it.
void MetronomeVolumeFromPanel(MainDialog& w, int)
{
    w.CmMetronomeVolumePopup(true);
}

void MetronomeVolumeFromMenu(MainDialog& w, int)
{
    w.CmMetronomeVolumePopup(false);
}

void PlayStop(MainDialog& w, int) { w.CmPlayStop(); }
void PlayRepetition(MainDialog& w, int) { w.CmPlayRepetition(); }
void PlayPitchOption(MainDialog& w, int) { w.CmPlayPitchOption(); }
// Returns the result of the command instead of dropping it, unlike the handlers in kRows, because
// it is listed in kDecoders, whose functions return a bool.
bool TempoScale(MainDialog& w, int id) { return w.TempoScaleCommand(id); }
void PlayMenu(MainDialog& w, int) { w.CmPlayMenu(); }
void TempoScaleMenu(MainDialog& w, int) { w.CmPlaybackTempoScaleMenu(); }
void MidiPerformanceMenu(MainDialog& w, int) { w.CmMidiPerformanceModeToggleMenu(nullptr); }
// 1126 to 1129 become voices 0 to 3. The row needs a view even though this handler does not touch
// pFocusedView itself.
void MuteVoice(MainDialog& w, int id) { w.CmMuteVoice(id - 1126); }
void Metronome(MainDialog& w, int id)
{
    (void)id;
    // Flipped first, because the step-input copy and both calls below take the new value. The copy
    // is refreshed on each toggle so that the two flags stay equal after this command.
    w.bMetronomeEnabled = !w.bMetronomeEnabled;
    // Step input reads the same switch for its timing.
    w.bMidiInputMetronome = w.bMetronomeEnabled;
    // Step input that is not playing clicks to the input; otherwise the
    // playback's metronome.
    if (w.bMidiInputEnabled && w.midiPlayer.GetState() != 3)
        w.CmMetronomeMidiInput(w.bMetronomeEnabled);
    else
        w.CmMetronomePlayback(w.bMetronomeEnabled);
}
void MidiTempoDetection(MainDialog& w, int)
{
    // Turning the mode off works at any time, but turning it on needs a focused score window.
    // Without one the flag stays false.
    if (w.bMidiTempoMode)
        w.bMidiTempoMode = false;
    else if (w.pFocusedScoreWindow)
        w.bMidiTempoMode = true;
    // Runs on each path, so a request that was refused also clears the check mark that the button
    // may have taken when pressed.
    w.SetToolBarItemCheck(2043, w.bMidiTempoMode);
}
void ScoreSettings(MainDialog& w, int) { w.CmScoreSettings(); }
// One handler for three entries: 2044 passes 2, 2048 passes 3, and 1125 falls through to 0.
void AudioOptions(MainDialog& w, int id) { w.CmAudioOptions(id == 2044 ? 2 : id == 2048 ? 3 : 0); }
void Parts(MainDialog& w, int) { w.CmParts(); }
void PartStaveSettings(MainDialog& w, int) { w.ShowPartStaveSettings(); }
void OnscreenKeyboard(MainDialog& w, int) { w.CmOnscreenKeyboard(); }
void MusicTranscriber(MainDialog& w, int) { w.CmMusicTranscriber(); }
void KeyboardDocked(MainDialog& w, int) { w.CmKeyboardDocked(); }
void KeyboardFloat(MainDialog& w, int) { w.CmKeyboardFloat(); }
void DrumkitMapEdit(MainDialog& w, int) { w.CmDrumkitMapEdit(); }
void EditSelectedTuning(MainDialog& w, int) { w.CmEditSelectedTuning(); }
void PitchColor(MainDialog& w, int) { w.CmPitchColor(); }
void VoiceColor(MainDialog& w, int) { w.CmVoiceColor(); }
void ChordFontstyle(MainDialog& w, int) { w.CmChordFontstyle(); }
void VideoGetStarted(MainDialog& w, int) { w.CmVideoGetStarted(); }
void VideoTranscriber(MainDialog& w, int) { w.CmVideoTranscriber(); }
void VideoChords(MainDialog& w, int) { w.CmVideoChords(); }
void VideoVSTi(MainDialog& w, int) { w.CmVideoVSTi(); }
// Clears the flag along with closing the keyboard, so that bKeyboardShown does not go on reporting
// a keyboard that is gone.
void KeyboardClose(MainDialog& w, int)
{
    w.CloseOnscreenKeyboard();
    w.bKeyboardShown = false;
}

// Both ids of the row set a timer, each with its own number: 2052 sets timer 6 with 3000, and 2053
// sets timer 7 with 1000. Different numbers keep one request from being taken for the other.
void AudioDeviceTimer(MainDialog& w, int id)
{
    if (id == 2052)
        w.TimerSet(6, 3000);
    else
        w.TimerSet(7, 1000);
}

// --- Drums -------------------------------------------------------------------

void DrumInstrumentApplyAll(MainDialog& w, int id) { w.bDrumInstrumentApplyAll = id == 2041; }

// --- Help and guidance ---------------------------------------------------------

void HelpTopic(MainDialog& w, int id)
{
    // 2015, 2016 and 2018 have topics of their own. The remaining id with a row for this handler
    // is 2055, which gets the lyrics page, as would a new row added without a test here.
    const char* topic = id == 2015 ? "note_name" : id == 2016 ? "tablature" : id == 2018 ? "drumkits" : "lyrics";
    LOpenHelpPage(w.GetRootView(), topic);
}
void HelpContents(MainDialog& w, int) { w.CmHelp(); }
void HelpForum(MainDialog&, int)
{
    // LWebSiteGetAddress fills this buffer before LWebSiteOpen reads it, so the order of the two
    // calls matters.
    char address[260];
    LWebSiteGetAddress(kLWebSiteUserForum, address);
    LWebSiteOpen(address);
}
void HelpFaq(MainDialog&, int)
{
    // The site address and the joined address need separate buffers, because parts still points
    // into this one while LWebSiteJoin writes the other.
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    char address[260];
    // The path begins with a slash and is joined straight after the site address. The count given
    // to LWebSiteJoin must match the number of entries here.
    const char* const parts[] = {site, "/notation/faq.html"};
    LWebSiteJoin(address, parts, 2);
    LWebSiteOpen(address);
}
void HelpSendBugReport(MainDialog& w, int) { w.CmHelpSendBugReport(); }
// Each button clears the flag of its own kind of message. 2063, 1385 and 2076 then leave the
// switch and hide the bar, while 1387 and unknown ids return early and leave the bar as it is.
void InfoBarButton(MainDialog& w, int id)
{
    switch (id) {
    case 2063:
        w.bInfoBarFretGuide = false;
        break;
    case 1385:
        w.bInfoBarAutoFormat = false;
        break;
    case 2076:
        w.bInfoBarSemitone = false;
        break;
    case 1387:
        // The radial-menu hint is never shown again; the bar stays.
        w.bInfoBarRadialMenu = false;
        // The choice is written to the user settings as well as to the member above, so that it
        // can outlast this run of the program.
        LUserSettingSetString("Settings", "ShowRadialInfobar", "0");
        return;
    default:
        return;
    }
    // Reached only by the cases that break. The bar and its bInfoBarShown flag are changed
    // together so that the flag matches what is on screen.
    w.infoBar.Hide();
    w.bInfoBarShown = false;
}
void GuidanceDone(MainDialog& w, int id)
{
    // 2013 ends the chord display guidance by setting it to 3, and 2014 ends the diagram hiding
    // guidance by setting it to -1. The two counters use different end values, so they cannot be
    // swapped.
    if (id == 2013)
        w.nChordDisplayGuidance = 3;
    else
        w.nDiagramHidingGuidance = -1;
}
// --- Tempo, drums, tablature and chords ------------------------------------

void EditTempo(MainDialog& w, int) { w.CmEditTempo(); }
void PlaybackTempo(MainDialog& w, int) { w.CmPlaybackTempo(); }
void GuitarTab(MainDialog& w, int) { w.CmGuitarTab(); }
void NewVoiceAndGuitarScore(MainDialog& w, int) { w.CmNewVoiceAndGuitarScore(); }
void NewChord(MainDialog& w, int) { w.CmNewChord(); }
void ShowFretboard(MainDialog& w, int) { w.CmShowFretboard(); }
void DrumTab(MainDialog& w, int) { w.CmDrumTab(); }
void Helptab(MainDialog& w, int) { w.CmHelptab(); }
void BlankSnareDrum(MainDialog& w, int) { w.CmBlankSnareDrum(); }
// Not reached from kRows: kRanges sends 3102 to 3111 here, which become 3 to 12.
void ShowPanelStringNum(MainDialog& w, int id) { w.CmShowPanelStringNum(id - 3099); }
// The four Decode functions turn away zero and negative ids before the conversion to unsigned.
// Otherwise -1 would become 4294967295, with 32 bits, and be decoded as a huge command. The false
// result is the same one a command method gives when it declines an id.
bool DecodeTempoBeatDuration(MainDialog& w, int id) { return id > 0 && w.TempoBeatDurationCommand(unsigned(id)); }
bool DecodeTempoBPM(MainDialog& w, int id) { return id > 0 && w.TempoBPMCommand(unsigned(id)); }
bool DecodeDrumNoteInstrument(MainDialog& w, int id) { return id > 0 && w.DrumNoteInstrumentCommand(unsigned(id)); }
bool DecodeDrumMapSelect(MainDialog& w, int id) { return id > 0 && w.DrumMapSelectCommand(unsigned(id)); }

// Accepted, and nothing more.
void Ignored(MainDialog&, int) {}

// --- Drop-down menus -----------------------------------------------------------

void OpenVoiceMenu(MainDialog& w, int) { w.CmVoiceMenu(nullptr); }
// Wrappers like this give the menu methods the common handler signature. Where a method takes an
// argument, nullptr is passed, because a command id alone has nothing to put there.
void OpenSignatureMenu(MainDialog& w, int) { w.CmSignatureMenu(nullptr); }
void OpenBarLineRepeatMenu(MainDialog& w, int) { w.CmBarLineRepeatMenu(nullptr); }
void OpenNewDropdownMenu(MainDialog& w, int) { w.CmNewDropdownMenu(nullptr); }
void OpenPlaybackTempoMenu(MainDialog& w, int) { w.CmPlaybackTempoMenu(); }
void OpenAddMeasureMenu(MainDialog& w, int) { w.CmAddMeasureMenu(nullptr); }
void OpenAutoLayoutMenu(MainDialog& w, int) { w.CmAutoLayoutMenu(); }
void OpenCloudDropdownMenu(MainDialog& w, int) { w.CmCloudDropdownMenu(nullptr); }
void SaveToDropBox(MainDialog& w, int) { w.CmSaveToDropBox(); }
void DownloadFromDropBox(MainDialog& w, int) { w.CmDownloadFromDropBox(); }
void SaveToGoogleDrive(MainDialog& w, int) { w.CmSaveToGoogleDrive(); }
void DownloadFromGoogleDrive(MainDialog& w, int) { w.CmDownloadFromGoogleDrive(); }
void SendToEmail(MainDialog& w, int) { w.CmSendToEmail(); }
void OpenPrintMenu(MainDialog& w, int) { w.CmPrintMenu(); }
void OpenShowAutoFormatList(MainDialog& w, int) { w.CmShowAutoFormatList(); }
void OpenBarlineMenu(MainDialog& w, int) { w.CmBarlineMenu(); }
void OpenNewTablatureDropdownMenu(MainDialog& w, int) { w.CmNewTablatureDropdownMenu(nullptr); }
void OpenChordDisplayMenu(MainDialog& w, int) { w.CmChordDisplayMenu(nullptr); }
void OpenDrumInstrumentsDropdownMenu(MainDialog& w, int) { w.CmDrumInstrumentsDropdownMenu(nullptr); }
void OpenDrumkitMapDropdownMenu(MainDialog& w, int) { w.CmDrumkitMapDropdownMenu(); }
void OpenDrumsNoteheadMenu(MainDialog& w, int) { w.CmDrumsNoteheadMenu(nullptr); }
void OpenKeyboardMenu(MainDialog& w, int) { w.CmKeyboardMenu(); }
void OpenMoreSymbolsMenu(MainDialog& w, int) { w.CmMoreSymbolsMenu(nullptr); }
void OpenBlankDrumMenu(MainDialog& w, int) { w.CmBlankDrumMenu(nullptr); }
void OpenSaveExportMenu(MainDialog& w, int) { w.CmSaveExportMenu(); }
void OpenOpenRecentMenu(MainDialog& w, int) { w.CmOpenRecentMenu(); }
void OpenPanelStringNumMenu(MainDialog& w, int) { w.CmPanelStringNumMenu(); }
void OpenPlaybackHamburgerMenu(MainDialog& w, int) { w.CmPlaybackHamburgerMenu(); }

// Short name that keeps the table rows narrow. Handlers that dereference pFocusedView without a
// test are listed with this flag, and a new one needs it too unless it tests the pointer itself,
// as ZoomStep does.
constexpr unsigned V = kMVCommandNeedsView;

// In id order.
const MVMainDialogCommandRow kRows[] = {
    {1000, 1000, "CmNew(wizard)", 0, NewWizard},
    {1001, 1001, "CmNew(standard)", 0, NewBlank},
    {1002, 1002, "CmOpen", 0, Open},
    {1003, 1003, "CmClose", 0, Close},
    {1004, 1004, "CmSave", 0, Save},
    {1005, 1005, "CmSaveAs", 0, SaveAs},
    {1006, 1006, "CmExportImage", 0, ExportImage},
    {1007, 1007, "ExportAudio(midi)", 0, ExportMidi},
    {1008, 1008, "CmPrint", 0, Print},
    {1009, 1009, "CmCut", 0, Cut},
    {1010, 1010, "CmCopy", 0, Copy},
    {1011, 1011, "CmPaste", 0, Paste},
    {1012, 1012, "CmUndo", 0, Undo},
    {1013, 1013, "CmRedo", 0, Redo},
    {1014, 1014, "CmAutoLayout", 0, AutoLayout},
    {1015, 1015, "CmInsertBar(before)", 0, InsertBarBefore},
    {1016, 1016, "CmAppendBar", 0, AppendBar},
    {1017, 1017, "CmDelete", 0, Delete},
    {1018, 1018, "CmCancelOp", 0, CancelOp},
    {1019, 1019, "CmScoreSettings", 0, ScoreSettings},
    {1020, 1020, "CmTitleEdit", V, TitleEdit},
    {1021, 1021, "CmParts", 0, Parts},
    {1022, 1022, "CmSelect", 0, Select},
    {1024, 1026, "CmPartLabelRepetition", 0, PartLabelRepetition},
    {1027, 1029, "CmPartFullLabelRepetition", 0, PartFullLabelRepetition},
    {1030, 1032, "CmClefRepetition", 0, ClefRepetition},
    {1033, 1035, "CmKeyRepetition", 0, KeyRepetition},
    {1036, 1038, "CmTimeRepetition", 0, TimeRepetition},
    {1039, 1040, "CmPageAlign", 0, PageAlign},
    {1041, 1041, "CmPlay", 0, Play},
    {1042, 1042, "CmStop", 0, Stop},
    {1043, 1043, "CmTabSelect", 0, TabSelect},
    {1044, 1044, "CmTabClose", 0, TabClose},
    {1049, 1049, "ignored", 0, Ignored},
    {1051, 1051, "CmTranspose", 0, Transpose},
    {1052, 1052, "CmImportMidi", 0, ImportMidi},
    {1064, 1064, "CmAutoLayoutBar", 0, AutoLayoutBar},
    {1065, 1065, "CmAutoLayoutToggle", 0, AutoLayoutToggle},
    {1066, 1067, "CmMoveBar", 0, MoveBar},
    {1069, 1069, "Zoom(status bar)", 0, ZoomFromStatusBar},
    {1070, 1070, "FitZoom", V, FitZoom},
    {1072, 1072, "CmAutoLayoutWithOption", 0, AutoLayoutWithOption},
    {1073, 1073, "CmNoteTool", 0, NoteTool},
    {1074, 1074, "CmRestTool", 0, RestTool},
    {1075, 1075, "CmNotesMenu", 0, ToolMenu},
    {1076, 1076, "CmRestsMenu", 0, ToolMenu},
    {1077, 1077, "CmDynamicsTool", 0, DynamicsTool},
    {1078, 1078, "CmDynamicsMenu", 0, ToolMenu},
    {1079, 1079, "CmAccentTool", 0, AccentTool},
    {1080, 1080, "CmDynamicAccentsMenu", 0, ToolMenu},
    {1090, 1090, "CmImportImage", 0, ImportImage},
    {1100, 1100, "CmPulltabShowToolboxes(show)", 0, ShowToolboxes},
    {1101, 1101, "CmPlayStop", 0, PlayStop},
    {1102, 1102, "CmExportPDF", 0, ExportPDF},
    {1103, 1103, "CmPlayMenu", 0, PlayMenu},
    {1104, 1104, "CmPlayRepetition", 0, PlayRepetition},
    {1105, 1105, "ExportAudio(audio)", 0, ExportSound},
    {1106, 1106, "CmExport", 0, Export},
    {1107, 1107, "CmExportMenu", 0, ExportMenu},
    {1108, 1108, "CmPlayPitchOption", 0, PlayPitchOption},
    {1115, 1118, "DisplayVoice", V, DisplayVoice},
    {1119, 1119, "CmTabCloseCurrent", 0, TabCloseCurrent},
    {1120, 1120, "CmTabNext", 0, TabNext},
    {1121, 1121, "CmTabPrevious", 0, TabPrevious},
    {1122, 1122, "CmVoiceMenu", 0, OpenVoiceMenu},
    {1123, 1123, "CmSignatureMenu", 0, OpenSignatureMenu},
    {1124, 1124, "CmScoreSettings", 0, ScoreSettings},
    {1125, 1125, "CmAudioOptions", 0, AudioOptions},
    {1126, 1129, "MuteVoice", V, MuteVoice},
    {1131, 1131, "CmRelationshipTool", 0, RelationshipTool},
    {1132, 1132, "CmRelationshipsMenu", 0, ToolMenu},
    {1134, 1134, "CmBarLineRepeatMenu", 0, OpenBarLineRepeatMenu},
    {1135, 1136, "ZoomStep", 0, ZoomStep},
    {1137, 1137, "CmVoltaTool", 0, VoltaTool},
    {1138, 1138, "CmVoltaMenu", 0, ToolMenu},
    {1139, 1139, "CmEditTempo", 0, EditTempo},
    {1150, 1150, "CmNewDropdownMenu", 0, OpenNewDropdownMenu},
    {1151, 1151, "CmNew(tablature)", 0, NewBlank},
    {1152, 1154, "CmPlaceholderEdit", V, PlaceholderEdit},
    {1155, 1155, "CmNew(drums)", 0, NewBlank},
    {1156, 1156, "CmNew(grand staff)", 0, NewGrandStaff},
    {1160, 1160, "CmBeamAutoMode(check 1160)", 0, BeamAutoModeChecked},
    {1161, 1161, "CmBeamsMenu", 0, ToolMenu},
    {1162, 1162, "CmBeamAutoMode", 0, BeamAutoMode},
    {1170, 1171, "CmSelectedPitchNameShow", V, PitchNameSelected},
    {1172, 1173, "DisplayPitchNameInRange", V, PitchNameAll},
    {1174, 1174, "SetDefaultPitchNameDisplay", V, PitchNameDefault},
    {1180, 1180, "CmOctaveMarkTool", 0, OctaveMarkTool},
    {1181, 1181, "CmOctaveMarkMenu", 0, ToolMenu},
    {1190, 1190, "CmPedalLinesTool", 0, PedalLinesTool},
    {1191, 1191, "CmPedalLineMenu", 0, ToolMenu},
    {1200, 1200, "ShowPartStaveSettings", 0, PartStaveSettings},
    {1202, 1202, "CmPlaybackTempo", 0, PlaybackTempo},
    {1210, 1210, "CmPlaybackTempoScaleMenu", 0, TempoScaleMenu},
    {1220, 1220, "CmPlaybackTempoMenu", 0, OpenPlaybackTempoMenu},
    {1281, 1282, "CmSetBarLayoutControl", 0, SetBarLayoutControl},
    {1301, 1301, "FitZoom", 0, FitZoom},
    {1310, 1312, "CmChordDisplay", 0, ChordDisplay},
    {1313, 1315, "ChordFlag", 0, ChordFlagDefault},
    {1330, 1330, "CmPrintPreview", 0, PrintPreview},
    {1340, 1340, "CmAddMeasureMenu", 0, OpenAddMeasureMenu},
    {1341, 1341, "CmInsertBar(after)", 0, InsertBarAfter},
    {1342, 1342, "CmDeleteBar", 0, DeleteBar},
    {1350, 1350, "CmAutoLayout", 0, AutoLayout},
    {1351, 1351, "CmAutoLayoutMenu", 0, OpenAutoLayoutMenu},
    {1352, 1352, "CmCloudDropdownMenu", 0, OpenCloudDropdownMenu},
    {1353, 1353, "CmSaveToDropBox", 0, SaveToDropBox},
    {1354, 1354, "CmDownloadFromDropBox", 0, DownloadFromDropBox},
    {1355, 1355, "CmSaveToGoogleDrive", 0, SaveToGoogleDrive},
    {1356, 1356, "CmDownloadFromGoogleDrive", 0, DownloadFromGoogleDrive},
    {1357, 1357, "CmSendToEmail", 0, SendToEmail},
    {1360, 1360, "CmPrintMenu", 0, OpenPrintMenu},
    {1361, 1361, "CmImportMusicXML", 0, ImportMusicXML},
    {1362, 1362, "CmImportImage", 0, ImportImage},
    {1380, 1380, "KeySingleStaffOnly", V, KeySingleStaffOnly},
    {1381, 1381, "CmLyricsMenu", 0, ToolMenu},
    {1382, 1382, "CmLyricsStyle", V, LyricsStyle},
    {1383, 1383, "CmAutoFormat", 0, AutoFormat},
    {1384, 1384, "CmShowAutoFormatList", 0, OpenShowAutoFormatList},
    {1385, 1385, "InfoBarButton", 0, InfoBarButton},
    {1386, 1386, "CmBarlineMenu", 0, OpenBarlineMenu},
    {1387, 1387, "InfoBarButton", 0, InfoBarButton},
    {1388, 1388, "CmPulltabShowToolboxes(hide)", 0, ShowToolboxes},
    {2012, 2012, "RevealLastExport", 0, RevealLastExport},
    {2013, 2014, "GuidanceDone", 0, GuidanceDone},
    {2015, 2016, "LOpenHelpPage", 0, HelpTopic},
    {2018, 2018, "LOpenHelpPage", 0, HelpTopic},
    {2020, 2020, "CmGuitarTab", 0, GuitarTab},
    {2021, 2021, "CmNewTablatureDropdownMenu", 0, OpenNewTablatureDropdownMenu},
    {2022, 2022, "CmNewVoiceAndGuitarScore", 0, NewVoiceAndGuitarScore},
    {2023, 2023, "CmNewChord", 0, NewChord},
    {2024, 2024, "CmShowFretboard", 0, ShowFretboard},
    {2025, 2025, "CmChordDisplayMenu", 0, OpenChordDisplayMenu},
    {2026, 2026, "CmNoteTool", 0, NoteTool},
    {2027, 2027, "CmDrumTab", 0, DrumTab},
    {2028, 2028, "CmDrumkitMapEdit", 0, DrumkitMapEdit},
    {2029, 2029, "CmNoteTool", 0, NoteTool},
    {2039, 2039, "CmDrumInstrumentsDropdownMenu", 0, OpenDrumInstrumentsDropdownMenu},
    {2040, 2041, "DrumInstrumentApplyAll", 0, DrumInstrumentApplyAll},
    {2042, 2042, "CmSelectAllBars", 0, SelectAllBars},
    {2043, 2043, "MidiTempoDetection", 0, MidiTempoDetection},
    {2044, 2044, "CmAudioOptions", 0, AudioOptions},
    {2045, 2045, "Metronome", 0, Metronome},
    {2046, 2046, "CmMetronomeVolumePopup(true)", 0, MetronomeVolumeFromPanel},
    {2047, 2047, "CmMidiPerformanceModeToggleMenu", 0, MidiPerformanceMenu},
    {2048, 2048, "CmAudioOptions", 0, AudioOptions},
    {2049, 2049, "CmMetronomeVolumePopup(false)", 0, MetronomeVolumeFromMenu},
    {2052, 2053, "AudioDeviceTimer", 0, AudioDeviceTimer},
    {2054, 2054, "CmOnscreenKeyboard", 0, OnscreenKeyboard},
    {2055, 2055, "LOpenHelpPage", 0, HelpTopic},
    {2056, 2056, "CmDrumkitMapDropdownMenu", 0, OpenDrumkitMapDropdownMenu},
    {2057, 2057, "CmDrumkitMapEdit", 0, DrumkitMapEdit},
    {2063, 2063, "InfoBarButton", 0, InfoBarButton},
    {2064, 2064, "CmSelectedChangeOrientation", V, ChangeOrientation},
    {2066, 2066, "CmDrumsNoteheadMenu", 0, OpenDrumsNoteheadMenu},
    {2067, 2071, "CmSetNotehead", 0, SetNotehead},
    {2072, 2072, "CmSetPitchParenthesis", 0, SetPitchParenthesis},
    {2073, 2073, "CmHelptab", 0, Helptab},
    {2076, 2076, "InfoBarButton", 0, InfoBarButton},
    {2077, 2077, "CmKeyboardMenu", 0, OpenKeyboardMenu},
    {2078, 2078, "CmKeyboardDocked", 0, KeyboardDocked},
    {2079, 2079, "CmKeyboardFloat", 0, KeyboardFloat},
    {2080, 2080, "CloseOnscreenKeyboard", 0, KeyboardClose},
    {2081, 2081, "CmEditSelectedTuning", 0, EditSelectedTuning},
    {2085, 2085, "CmSystemExtraSpace", V, SystemExtraSpace},
    {2086, 2087, "CmHideAllEmptyStave", 0, HideAllEmptyStave},
    {2088, 2088, "CmPitchColor", 0, PitchColor},
    {2091, 2091, "CmNew(wizard)", 0, NewWizard},
    {2092, 2092, "CmClefRepetition", 0, ClefRepetition},
    {2093, 2093, "CmKeyRepetition", 0, KeyRepetition},
    {2094, 2094, "CmTimeRepetition", 0, TimeRepetition},
    {2095, 2095, "CmMoreSymbolsMenu", 0, OpenMoreSymbolsMenu},
    {2096, 2101, "CmSetAccidental", 0, SetAccidental},
    {2103, 2109, "CmSetDuration", 0, SetDuration},
    {2110, 2113, "CmSetDots", 0, SetDots},
    {2114, 2115, "CmAddGraceNote", 0, AddGraceNote},
    {2116, 2117, "CmCnvtToGraceNote", 0, ConvertToGraceNote},
    {2118, 2121, "CmSetArpeggio", 0, SetArpeggio},
    {2122, 2133, "CmSetIndeterminateSlide", 0, SetIndeterminateSlide},
    {2134, 2134, "CmSetShiftSlide", 0, SetShiftSlide},
    {2135, 2135, "CmRemoveGlissando", 0, RemoveGlissando},
    {2136, 2138, "CmSetGlissando", 0, SetGlissando},
    {2139, 2148, "CmSetTremolo", 0, SetTremolo},
    {2149, 2161, "CmSetArticulation", 0, SetArticulation},
    {2166, 2166, "CmBlankDrumMenu", 0, OpenBlankDrumMenu},
    {2167, 2167, "CmBlankSnareDrum", 0, BlankSnareDrum},
    {2168, 2168, "CmHelp", 0, HelpContents},
    {2169, 2169, "CmHelpForum", 0, HelpForum},
    {2170, 2170, "CmHelpFaq", 0, HelpFaq},
    {2171, 2171, "CmNew(numbered)", 0, NewBlank},
    {2172, 2172, "CmSaveScore", 0, SaveScore},
    {2173, 2173, "CmSaveExportMenu", 0, OpenSaveExportMenu},
    {2174, 2174, "RecentFileListClear", 0, ClearRecentFiles},
    {2175, 2175, "CmOpen", 0, Open},
    {2176, 2176, "CmOpenRecentMenu", 0, OpenOpenRecentMenu},
    {2177, 2177, "CmVoiceColor", 0, VoiceColor},
    {2188, 2188, "CmAddImage", 0, AddImage},
    {2189, 2192, "CmSetNotehead", 0, SetNotehead},
    {2200, 2200, "CmVideoGetStarted", 0, VideoGetStarted},
    {2201, 2201, "CmVideoTranscriber", 0, VideoTranscriber},
    {2202, 2202, "CmVideoChords", 0, VideoChords},
    {2203, 2203, "CmVideoVSTi", 0, VideoVSTi},
    {2204, 2204, "OpenSampleScore", 0, SampleScore},
    {2205, 2205, "CmVideoTranscriber", 0, VideoTranscriber},
    {2206, 2206, "CmVideoVSTi", 0, VideoVSTi},
    {2207, 2209, "CmSampleFileLoad", 0, SampleFileLoad},
    {2210, 2210, "CmChordFontstyle", 0, ChordFontstyle},
    {2211, 2211, "CmRemoveStringArticulation", 0, RemoveStringArticulation},
    {2212, 2213, "CmSetStringArticulation", 0, SetStringArticulation},
    {2214, 2214, "CmHelpSendBugReport", 0, HelpSendBugReport},
    {3001, 3001, "CmParts", 0, Parts},
    {3100, 3100, "CmShowFretboard", 0, ShowFretboard},
    {3101, 3101, "CmPanelStringNumMenu", 0, OpenPanelStringNumMenu},
    {4000, 4001, "SetTool", 0, SelectTool},
    {4003, 4003, "CmCursorTool", 0, CursorTool},
    {4004, 4004, "CmBarTool", 0, BarTool},
    {4005, 4005, "CmPanTool", 0, PanTool},
    {4006, 4006, "CmZoomTool", 0, ZoomTool},
    {4007, 4008, "CmBarTool", 0, BarTool},
    {4010, 4025, "SetTool", 0, SelectTool},
    {4026, 4026, "CmToggleTieSingle", 0, ToggleTieSingle},
    {4027, 4027, "CmToggleTieMultiple", 0, ToggleTieMultiple},
    {4029, 4032, "CmSetVoice", 0, SetVoice},
    {4034, 4034, "CmTextTool", 0, TextTool},
    {4035, 4035, "CmLyricsTool", 0, LyricsTool},
    {4037, 4056, "SetTool", 0, SelectTool},
    {4058, 4064, "SetTool", 0, SelectTool},
    {4066, 4080, "SetTool", 0, SelectTool},
    {4082, 4089, "SetTool", 0, SelectTool},
    {4090, 4090, "SetTool(custom time signature)", 0, CustomTimeSignature},
    {4091, 4091, "SetTool", 0, SelectTool},
    {4093, 4106, "SetTool", 0, SelectTool},
    {4108, 4112, "SetBeamBreak", V, BeamBreak},
    {4118, 4121, "SetTool", 0, SelectTool},
    {4123, 4127, "SetTool", 0, SelectTool},
    {5001, 5001, "CmMusicTranscriber", 0, MusicTranscriber},
    {7001, 7001, "CmPullTabNote", 0, PullTab},
    {7002, 7002, "CmPullTabToolboxGroup", 0, PullTab},
    {7003, 7003, "CmPullTabPlayback", 0, PullTab},
    {7004, 7004, "CmPlaybackHamburgerMenu", 0, OpenPlaybackHamburgerMenu},
};

} // namespace
} // namespace mvdispatch

// Gives out the table and its length together. The array has static storage, so the pointer stays
// valid for the whole run and the caller must not free it.
const MVMainDialogCommandRow* MVMainDialogHandlerRows(int& count)
{
    // Computed from the array itself, so adding or removing a row needs no second change.
    count = int(sizeof mvdispatch::kRows / sizeof mvdispatch::kRows[0]);
    return mvdispatch::kRows;
}

namespace mvdispatch {
namespace {

// Binary search over inclusive id ranges. A wrong order or an overlap in the table would not be
// reported: some ids would just not be found, or would reach the wrong handler.
const MVMainDialogCommandRow* FindIn(const MVMainDialogCommandRow* rows, int count, int id)
{
    // The rows are in id order and do not overlap.
    int lo = 0, hi = count - 1;
    // Take three rows, 1022, 1024-1026 and 1027-1029. For 1028, mid is 1, lo becomes 2 and the
    // third row matches. For 1023, hi drops to 0, then lo rises to 1 and the loop ends without a
    // match. An empty table starts with hi at -1 and never enters the loop.
    while (lo <= hi) {
        // Halving the distance, not the sum, keeps the arithmetic within int for large indexes.
        const int mid = lo + (hi - lo) / 2;
        if (id < rows[mid].first)
            hi = mid - 1;
        else if (id > rows[mid].last)
            lo = mid + 1;
        else
            return &rows[mid];
    }
    // Reached for ids in the gaps between rows as well as for those below the first or above the
    // last, so callers have to expect null.
    return nullptr;
}

// Adapter that gives the member function of helpLinks the plain function signature needed by
// kDecoders.
bool HelpLinksCommand(MainDialog& w, int id)
{
    return w.helpLinks._HandleCommand(id);
}

// These commands take part of their meaning from the id itself, so they have no rows in kRows.
// Each entry pairs a name with a function that is given the id and returns a bool.
const MVMainDialogCommandDecoder kDecoders[] = {
    {"TempoBeatDurationCommand", DecodeTempoBeatDuration},
    {"TempoBPMCommand", DecodeTempoBPM},
    {"TempoScaleCommand", TempoScale},
    {"DrumNoteInstrumentCommand", DecodeDrumNoteInstrument},
    {"LHelpLinks::_HandleCommand", HelpLinksCommand},
    {"DrumMapSelectCommand", DecodeDrumMapSelect},
};

// Picks a zoom from the window's own list by the distance of the id from the base. The list may
// hold fewer entries than the ten ids of the range, and a surplus id then does nothing.
void ZoomPreset(MainDialog& w, int id)
{
    // The conversion lets one comparison cover both ends: a difference of -1 becomes
    // 18446744073709551615, which is never below the count, so an id under the base is ignored
    // too.
    const uint64_t index = uint64_t(id - kMainDialogZoomCommandBase);
    if (index < w.zoomPercentages.GetCount())
        w.Zoom(w.zoomPercentages[index]);
}

// 1054 to 1063 become positions 0 to 9 in the list of recent files.
void OpenRecentFileAt(MainDialog& w, int id) { w.OpenRecentFile(id - 1054); }

// Id runs whose numbers are positions or counts and not separate commands. They fall in gaps of
// kRows, so MVMainDialogFindCommandRow returns null for them. A row added to kRows must keep clear
// of these runs, or an id would have two handlers.
const MVMainDialogCommandRange kRanges[] = {
    {1054, 1063, "OpenRecentFile", OpenRecentFileAt},
    {1291, 1300, "Zoom(preset)", ZoomPreset},
    {3102, 3111, "CmShowPanelStringNum", ShowPanelStringNum},
};

} // namespace
} // namespace mvdispatch

// Looks in kRows alone. Null therefore means only that no row exists, and the id may still belong
// to one of the ranges or be taken by a decoder.
const MVMainDialogCommandRow* MVMainDialogFindCommandRow(int id)
{
    int count = 0;
    // Fills count as well as returning the rows, so it has to run before FindIn uses the count.
    const MVMainDialogCommandRow* rows = MVMainDialogHandlerRows(count);
    return mvdispatch::FindIn(rows, count, id);
}

// Passes out the decoder array under the same terms as the rows: static storage, with the length
// measured from the array. There is no id range in an entry, so the function must be called to
// learn whether it takes an id.
const MVMainDialogCommandDecoder* MVMainDialogCommandDecoders(int& count)
{
    count = int(sizeof mvdispatch::kDecoders / sizeof mvdispatch::kDecoders[0]);
    return mvdispatch::kDecoders;
}

// Unlike the decoders, these entries state their first and last id, so a caller can match an id
// without running a handler. ZoomPreset still checks its index, since the range says nothing about
// the length of the preset list.
const MVMainDialogCommandRange* MVMainDialogCommandRanges(int& count)
{
    count = int(sizeof mvdispatch::kRanges / sizeof mvdispatch::kRanges[0]);
    return mvdispatch::kRanges;
}
