// Tool selection of the main window: the families of tools with their
// ribbon items and images, and the single way a tool becomes current.

#include "app/mainwindow/MVMainDialogTools.h"

#include <cstring>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/model/MVTiesSlurs.h"
#include "library/core/LSettings.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/windows/LKey.h"
#include "mac/menus/LPopupMenu.h"

namespace {

// Maps tool numbers to ribbon items and images, and keeps the ribbon, the tool menus and the
// focused view in step with the current tool. A choice goes through SetTool, which stores it as
// the last tool of its family, moves the ribbon check and then tells the view and the toolboxes.
// The tool menus read that stored tool back from nGroupTools to check a row. The remaining code
// shows the state of a selected pitch or note, in the window's own items or in submenus added to a
// popup, and relies on item ids being a base plus an enum value.
struct MVToolFamily {
    int index; // into MainDialog::nGroupTools
    int item;  // the ribbon item that shows the family
};

// -1 in index: the tool is of no family.
MVToolFamily MVFamilyOfTool(MVToolID tool)
{
    // Notes are the even tools 10 to 22 and rests the odd ones 11 to 23, so tool 14 is a note and
    // tool 15 a rest. Tool 0, the multimeasure rest, joins the rests.
    const unsigned t = tool;
    if (t >= 10 && t <= 22 && t % 2 == 0)
        return {1, 1073};
    if (t == 0 || (t >= 11 && t <= 23 && t % 2 == 1))
        return {2, 1074};
    if ((t >= 37 && t <= 44) || t == 50 || t == 51)
        return {3, 1077};
    if (t >= 45 && t <= 49)
        return {4, 1079};
    if (t >= 118 && t <= 121)
        return {5, 1180};
    if (t >= 123 && t <= 127)
        return {6, 1190};
    if (t == 1 || t == 24 || t == 25)
        return {7, 1131};
    if (t >= 52 && t <= 56)
        return {8, 1137};
    return {-1, 0};
}

} // namespace

// The family is looked up first, so its tools share one ribbon item: tools 14 and 16 both give
// 1073. Tools outside the families and the ranges below have an item of their own at the command
// base plus the tool number.
int GetToolBarIDFromTool(MVToolID tool)
{
    const unsigned t = tool;
    const MVToolFamily family = MVFamilyOfTool(tool);
    if (family.index >= 0)
        return family.item;
    if (t == 4 || t == 7 || t == 8)
        return 4004;
    if ((t >= 58 && t <= 64) || (t >= 66 && t <= 80) || (t >= 82 && t <= 91))
        return 1123;
    if (t >= 93 && t <= 106)
        return 1134;
    // These tools have no ribbon item; SetTool takes the 0 as a sign to check nothing.
    if (t == 114 || (t >= 129 && t <= 131) || (t >= 133 && t <= 144) || (t >= 146 && t <= 164))
        return 0;
    return kMainDialogToolCommandBase + int(t);
}

int GetResourceFromToolId(MVToolID tool)
{
    const unsigned t = tool;
    // The dynamics images do not follow the tool order, so they need a table, indexed by tool
    // minus 37.
    static const int kDynamics[] = {444, 443, 428, 442, 429, 441, 430, 440}; // 37-44
    if (t == 0)
        return 426;
    if (t == 1 || t == 24)
        return 438;
    if (t == 25)
        return 439;
    // Notes and rests step by two, hence the halving: tool 14 gives 412 + 2 = 414 and tool 15
    // gives 419 + 2 = 421.
    if (t >= 10 && t <= 22 && t % 2 == 0)
        return 412 + int(t - 10) / 2;
    if (t >= 11 && t <= 23 && t % 2 == 1)
        return 419 + int(t - 11) / 2;
    if (t >= 37 && t <= 44)
        return kDynamics[t - 37];
    // This run spans two families: the accents 45 to 49 and the hairpins 50 and 51, which the
    // ribbon counts among the dynamics.
    if (t >= 45 && t <= 51)
        return 431 + int(t - 45);
    if (t >= 52 && t <= 56)
        return 446 + int(t - 52);
    if (t >= 118 && t <= 121)
        return 452 + int(t - 118);
    if (t >= 123 && t <= 127)
        return 456 + int(t - 123);
    // The fallback is the same image that tool 14, the quarter note, gets.
    return 414;
}

// Only the note tools have images here; every other tool gets 468, the image of tool 14.
int GetGuitarNoteResourceFromToolId(MVToolID tool)
{
    const unsigned t = tool;
    return t >= 10 && t <= 22 && t % 2 == 0 ? 466 + int(t - 10) / 2 : 468;
}

// Built like the guitar lookup: tool 10 gives 475, and tools that are not notes share tool 14's
// image, 477.
int GetDrumNoteResourceFromToolId(MVToolID tool)
{
    const unsigned t = tool;
    return t >= 10 && t <= 22 && t % 2 == 0 ? 475 + int(t - 10) / 2 : 477;
}

// Remembers the tool in its family's slot, from which the tool menus later take their checked row,
// and puts its image on the family's ribbon item. Tools without a family change nothing.
void MainDialog::SetDefaultNotation(MVToolID tool)
{
    const MVToolFamily family = MVFamilyOfTool(tool);
    if (family.index < 0)
        return;
    nGroupTools[family.index] = int(tool);
    SetToolBarItemImage(family.item, GetResourceFromToolId(tool));
    // The note family is shown by three items, so the guitar and drum ones get their own images
    // along with 1073.
    if (family.item == 1073) {
        SetToolBarItemImage(2026, GetGuitarNoteResourceFromToolId(tool));
        SetToolBarItemImage(2029, GetDrumNoteResourceFromToolId(tool));
    }
}

// The three note items are checked and unchecked as one. False means the item is not among them
// and nothing was done, so the caller must set the check itself.
bool MainDialog::IsNoteToolbarItemCheck(int item, bool check)
{
    if (item != 1073 && item != 2026 && item != 2029)
        return false;
    for (int id : {1073, 2026, 2029})
        SetToolBarItemCheck(id, check);
    return true;
}

// The family slot and image are updated even without a focused view, so the ribbon remembers the
// choice. The ribbon check, the view and the toolboxes follow only when there is a view and the
// tool is accepted.
void MainDialog::SetTool(MVToolID tool, long extra)
{
    SetDefaultNotation(tool);
    // A sticky hint stays over tool changes until its own button ends it.
    if (bInfoBarShown && !bInfoBarFretGuide && !bInfoBarAutoFormat && !bInfoBarSemitone && !bInfoBarRadialMenu) {
        infoBar.Hide();
        bInfoBarShown = false;
    }
    // The focused score window's view stands for the window. Without one
    // the choice is only recorded: a view that falls back to the selection
    // tool tells the window so.
    if (!pFocusedView) {
        nToolID = tool;
        return;
    }
    // The lyrics tool needs a note to attach to. This return comes before nToolID and
    // nCheckedToolBarItem change, so the previous tool stays current; only the check on the lyrics
    // item itself is taken back.
    if (tool == 35) {
        if (!pFocusedView->pScore || pFocusedView->pScore->CountNotes(1) == 0) {
            ShowInfoBar("Please add notes to your score to use the lyrics tool. Lyrics are attached to notes.", nullptr,
                        -1);
            SetToolBarItemCheck(4035, false);
            return;
        }
        // A missing "Runs" setting reads as 0, so the hint appears then too. It is shown after the
        // old info bar was hidden above, so this call does not remove it.
        if (LUserSettingGet<int>("Settings", "Runs", 0) <= 4)
            ShowInfoBar("Click beneath a note to start lyrics mode, then use spacebar or hyphen to advance to the next "
                        "note.",
                        "More Info", 2055);
    }
    // The old check must go before the new one is set. Going from tool 14 to 16 keeps item 1073,
    // and the reverse order would leave it unchecked.
    if (nCheckedToolBarItem > 0 && !IsNoteToolbarItemCheck(nCheckedToolBarItem, false))
        SetToolBarItemCheck(nCheckedToolBarItem, false);
    const int item = GetToolBarIDFromTool(tool);
    if (item > 0 && !IsNoteToolbarItemCheck(item, true))
        SetToolBarItemCheck(item, true);
    // A tool without a ribbon item stores 0 here, which the test above skips at the next change.
    nCheckedToolBarItem = item;
    nToolID = tool;
    pFocusedView->SetTool(tool, extra);
    noteToolbox.SetTool(tool);
    toolboxGroup.SetTool(tool);
}

// --- Tool menus -------------------------------------------------------------

namespace {

// One row of a menu table. The id doubles as the command sent and as the handle for checking or
// enabling the row, so a row can be moved freely while its id must stay.
struct MVToolMenuRow {
    int id; // 0: a separator
    const char* text;
    unsigned key; // 0: none
};

// Combined by OR with the character in the key field, so one number carries both the key and its
// modifier.
constexpr unsigned kMVToolMenuShift = kLKeyShift;

// The ids are the tool commands of the note family. CmNotesMenu checks one by adding the stored
// tool to the command base, so tool 14 marks the quarter note.
const MVToolMenuRow kMVNotesMenu[] = {
    {4010, "Whole/Semibreve Note", '1'},
    {4012, "Half/Minim Note", '2'},
    {4014, "Quarter/Crotchet Note", '3'},
    {4016, "Eighth/Quaver Note", '4'},
    {4018, "Sixteenth/Semiquaver Note", '5'},
    {4020, "Thirty-second/Demisemiquaver Note", '6'},
    {4022, "Sixty-fourth/Hemidemisemiquaver Note", '7'},
};
// Each rest takes the digit of the matching note with Shift added. The multimeasure rest is tool
// 0, which is why its id is 4000.
const MVToolMenuRow kMVRestsMenu[] = {
    {4011, "Whole/Semibreve Rest", '1' | kMVToolMenuShift},
    {4013, "Half/Minim Rest", '2' | kMVToolMenuShift},
    {4015, "Quarter/Crotchet Rest", '3' | kMVToolMenuShift},
    {4017, "Eighth/Quaver Rest", '4' | kMVToolMenuShift},
    {4019, "Sixteenth/Semiquaver Rest", '5' | kMVToolMenuShift},
    {4021, "Thirty-second/Demisemiquaver Rest", '6' | kMVToolMenuShift},
    {4023, "Sixty-fourth/Hemidemisemiquaver Rest", '7' | kMVToolMenuShift},
    {4000, "MultiMeasure rest", '0' | kMVToolMenuShift},
};
// Ids 4108 to 4112 act on a selection and must stay consecutive, because CmBeamsMenu enables them
// in a loop. Item 1162 is a mode that is switched on or off.
const MVToolMenuRow kMVBeamsMenu[] = {
    {4108, "Automatic beam", 0},
    {4109, "Break (Primary) beam", 0},
    {4110, "Break through secondary 16th beam", 0},
    {4111, "Break through secondary 32nd beam", 0},
    {4112, "Break through secondary 64th beam", 0},
    {0, nullptr, 0},
    {1162, "Automatic Beam Mode", 0},
};
// Rows run from softest to loudest, then the hairpins, so the ids are out of order; checking works
// by id and does not mind.
const MVToolMenuRow kMVDynamicsMenu[] = {
    {4044, "Pianississimo", 0}, {4042, "Pianissimo", 0},    {4040, "Piano", 0},
    {4038, "Mezzo-piano", 0},   {4037, "Mezzo-forte", 0},   {4039, "Forte", 0},
    {4041, "Fortissimo", 0},    {4043, "Fortississimo", 0}, {4050, "Crescendo", 0},
    {4051, "Decrescendo/Diminuendo", 0},
};
const MVToolMenuRow kMVAccentsMenu[] = {
    {4045, "Sforzato", 0}, {4046, "Sforzando", 0},  {4047, "Forzando", 0},
    {4048, "Forte piano", 0}, {4049, "Rinforzando", 0},
};
const MVToolMenuRow kMVOctaveMenu[] = {
    {4118, "8va(One octave higher)", 0},
    {4119, "8vb(One octave lower)", 0},
    {4120, "15ma(Two octaves higher)", 0},
    {4121, "15mb(Two octaves lower)", 0},
};
const MVToolMenuRow kMVPedalMenu[] = {
    {4123, "Pedal", 0},      {4124, "Pedal (No line)", 0},    {4125, "Pedal lift", 0},
    {4126, "Pedal lift again", 0}, {4127, "Pedal lift finally", 0},
};
// Tuplet, slur and phrase mark are family 7. Tied is not in the family, so CmRelationshipsMenu
// works out its check separately.
const MVToolMenuRow kMVRelationshipsMenu[] = {
    {4025, "Tuplet", 0},
    {4024, "Slur", 'S'},
    {4001, "Phrase Mark", 'P' | kMVToolMenuShift},
    {0, nullptr, 0},
    {4026, "Tied", 0},
};
const MVToolMenuRow kMVVoltaMenu[] = {
    {4052, "Volta", 'V'},
    {4053, "Prima volta", 0},
    {4054, "Open seconda volta", 0},
    {4055, "Closed seconda volta", 0},
    {4056, "Terza volta", 0},
};
// The single row is a command and not a tool, so CmLyricsMenu passes 0 and no row is checked.
const MVToolMenuRow kMVLyricsMenu[] = {
    {1382, "Lyrics Style...", 0},
};

// The row count comes from the array type, so a table can grow without a length being kept beside
// it.
template <int N>
void MVToolMenuFill(LCocoaMenu& menu, const MVToolMenuRow (&rows)[N])
{
    for (const MVToolMenuRow& row : rows) {
        if (row.id == 0)
            menu.AppendMenuSeparator();
        else if (row.key)
            menu.AppendMenuItemWithShortcut(row.id, row.text, LKey(row.key));
        else
            menu.AppendMenuItem(row.id, row.text);
    }
}

} // namespace

// When the menu yields no popup, nothing is shown.
void MainDialog::ShowToolMenu(LCocoaMenu& menu)
{
    if (LPopupMenu* popup = menu.GetPopupMenu())
        DisplayPopupMenu(*popup, false);
}

namespace {

// The guidance of a tool menu without a score: the dialog, but for the
// notes and voltas only on the Notation tab; elsewhere the tip at the
// tab's New Blank item.
void MVToolMenuGuidance(MainDialog& main, const char* name)
{
    // The choice hangs on the exact names "Notes" and "Volta" passed by the menu commands;
    // renaming one there changes which guidance appears.
    const bool tipInstead = !std::strcmp(name, "Notes") || !std::strcmp(name, "Volta");
    if (tipInstead && main.GetCurrentTab() != 3)
        main.ShowTipOpenScore(name, main.GetCurrentTab());
    else
        main.ShowDialogOpenScore(name);
}

} // namespace

namespace {

// A tool menu with the item of the family's last tool checked (0: none).
template <int N>
void MVShowToolMenu(MainDialog& main, const char* name, const MVToolMenuRow (&rows)[N], int checked)
{
    // Without a focused view no menu is built at all, only the guidance is given.
    if (!main.pFocusedView) {
        MVToolMenuGuidance(main, name);
        return;
    }
    LCocoaMenu menu;
    menu.Create(&main, "");
    MVToolMenuFill(menu, rows);
    // The check is set after the rows are filled in, since it needs the item to exist.
    if (checked)
        menu.CheckMenuItem(checked, true);
    main.ShowToolMenu(menu);
}

} // namespace

// Slot 1 holds the last note tool, as stored by SetDefaultNotation. The slot number here must
// match the index MVFamilyOfTool gives for the table's tools.
void MainDialog::CmNotesMenu()
{
    MVShowToolMenu(*this, "Notes", kMVNotesMenu, kMainDialogToolCommandBase + nGroupTools[1]);
}

void MainDialog::CmRestsMenu()
{
    MVShowToolMenu(*this, "Rests", kMVRestsMenu, kMainDialogToolCommandBase + nGroupTools[2]);
}

// Slot 3 also covers the hairpins, so choosing tool 50 last checks Crescendo.
void MainDialog::CmDynamicsMenu()
{
    MVShowToolMenu(*this, "Dynamics", kMVDynamicsMenu, kMainDialogToolCommandBase + nGroupTools[3]);
}

void MainDialog::CmDynamicAccentsMenu()
{
    MVShowToolMenu(*this, "Accent", kMVAccentsMenu, kMainDialogToolCommandBase + nGroupTools[4]);
}

void MainDialog::CmOctaveMarkMenu()
{
    MVShowToolMenu(*this, "Octave Line", kMVOctaveMenu, kMainDialogToolCommandBase + nGroupTools[5]);
}

void MainDialog::CmPedalLineMenu()
{
    MVShowToolMenu(*this, "Pedal Line", kMVPedalMenu, kMainDialogToolCommandBase + nGroupTools[6]);
}

// Slot 8 belongs to the voltas; slot 7 is the relationships family, so the numbers do not follow
// the order of these commands.
void MainDialog::CmVoltaMenu()
{
    MVShowToolMenu(*this, "Volta", kMVVoltaMenu, kMainDialogToolCommandBase + nGroupTools[8]);
}

void MainDialog::CmLyricsMenu()
{
    MVShowToolMenu(*this, "Lyrics", kMVLyricsMenu, 0);
}

// Built by hand instead of through MVShowToolMenu, because its rows depend on the selection and on
// the view's beam mode, not on a last used tool.
void MainDialog::CmBeamsMenu()
{
    if (!pFocusedView) {
        MVToolMenuGuidance(*this, "Beams");
        return;
    }
    LCocoaMenu menu;
    menu.Create(this, "");
    MVToolMenuFill(menu, kMVBeamsMenu);
    // Either selected notes or a bar selection is enough. The automatic beam mode is left out of
    // the loop and so stays available without one.
    const bool selected = pFocusedView->nSelectionCount > 0 || pFocusedView->HasBarSelection();
    for (int id = 4108; id <= 4112; ++id)
        menu.EnableMenuItem(id, selected);
    menu.CheckMenuItem(1162, pFocusedView->bAutoBeam);
    ShowToolMenu(menu);
}

void MainDialog::CmRelationshipsMenu()
{
    if (!pFocusedView) {
        MVToolMenuGuidance(*this, "Relationships");
        return;
    }
    LCocoaMenu menu;
    menu.Create(this, "");
    MVToolMenuFill(menu, kMVRelationshipsMenu);
    // The stored tool is a tuplet, slur or phrase mark; the tie row is handled below from the
    // selection.
    menu.CheckMenuItem(kMainDialogToolCommandBase + nGroupTools[7], true);
    // Tied: follows the selected pitch's tie; without a tie it offers one
    // only where the next note has the pitch to end on.
    MVPitch* pitch = pFocusedView->GetSelectedPitch();
    // Three cases follow: a tie with an end note is checked and enabled, a tie without one is
    // checked but disabled, and no selected pitch leaves the row unchecked and disabled.
    const MVTie* tie = pitch ? pitch->Marks().tie : nullptr;
    bool enable = false;
    if (tie)
        enable = tie->to != nullptr;
    else if (pitch)
        enable = MVFindTieTarget(pFocusedView->pScore, *pitch) != nullptr;
    menu.CheckMenuItem(4026, tie != nullptr);
    menu.EnableMenuItem(4026, enable);
    ShowToolMenu(menu);
}

// --- More Symbols -----------------------------------------------------------

namespace {

// The lists end with 0, which stops the loops over them. Here the position is the pitch's
// accidental value, so value 2 stands for item 2098, Sharp.
const int kMVAccidentalItems[] = {2096, 2097, 2098, 2099, 2100, 2101, 0};
const int kMVGlissandoItems[] = {2135, 2136, 2137, 2138, 0};
const int kMVStringItems[] = {2211, 2212, 2213, 0};
// The position equals the note type: 0 is whole at 2103 and 6 is sixty-fourth at 2109.
const int kMVDurationItems[] = {2103, 2104, 2105, 2106, 2107, 2108, 2109, 0};
const int kMVDotsItems[] = {2110, 2111, 2112, 2113, 0};
const int kMVArpeggioItems[] = {2118, 2119, 2120, 2121, 0};
// The first entry is "None"; the item of an accent type is 2149 plus the type, for types 1 to 12.
const int kMVArticulationItems[] = {2149, 2150, 2151, 2152, 2153, 2154, 2155, 2156, 2157, 2158, 2159, 2160, 2161, 0};
const int kMVSlideItems[] = {2122, 2123, 2124, 2125, 2126, 2127, 2128, 2129, 2130, 2131, 2132, 2133, 0};
const int kMVSingleTremoloItems[] = {2139, 2140, 2141, 2142, 2143, 2144, 0};
const int kMVTwoNoteTremoloItems[] = {2145, 2146, 2147, 2148, 0};

bool MVMoreSymbolsIsGrace(const MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassGraceNote;
}

// A note that takes the marks of sounding notes: neither a rest nor a
// grace note.
bool MVMoreSymbolsIsPlainNote(const MVBaseNote* note)
{
    return note && !note->IsRest() && !MVMoreSymbolsIsGrace(note);
}

// The slide item of a slide mark: the type picks the column, the line the
// row of four; 0 for none.
int MVSlideItem(const MVSlideMark* mark)
{
    // Type 1 with line type 1 gives 2122 + 1 + 4 = 2127, the plain Scoop. Zero is no item id, so a
    // missing mark matches nothing.
    return mark ? 2122 + int(mark->type) + 4 * int(mark->lineType) : 0;
}

// The tremolo item checked for the note: the tremolo that starts on it,
// else "None".
int MVTremoloItem(const MVBaseNote& note)
{
    const MVTremolo* tremolo = note.Marks().tremolo;
    // A tremolo between two notes belongs to the note it starts on, so a note that merely carries
    // a reference to it shows "None".
    if (!tremolo || tremolo->note != &note)
        return 2139;
    // Types 0 to 5 map straight on to 2139 to 2144, so type 3 gives 2142. The two-note types count
    // from kFirstTwoNoteType up from 2145, and other values fall back to "None".
    const int type = int(tremolo->type);
    if (type >= 0 && type <= 5)
        return 2139 + type;
    if (type >= MVTremolo::kFirstTwoNoteType && type <= 13)
        return 2145 + type - MVTremolo::kFirstTwoNoteType;
    return 2139;
}

const MVBaseNote* MVMoreSymbolsNoteOf(const MVPitch* pitch)
{
    return pitch ? pitch->note : nullptr;
}

} // namespace

// A null pitch is valid and disables the groups. Accidental, glissando, shift slide and string
// depend on the pitch; the others need only its note.
void MainDialog::UpdateMoreSymbols(const MVPitch* pitch)
{
    const MVBaseNote* note = MVMoreSymbolsNoteOf(pitch);
    UpdateMoreSymbolsAccidental(pitch);
    UpdateMoreSymbolsGlissando(pitch);
    UpdateMoreSymbolsShiftSlide(pitch);
    UpdateMoreSymbolsString(pitch);
    UpdateMoreSymbolsDuration(note);
    UpdateMoreSymbolsDots(note);
    UpdateMoreSymbolsGraceNote(note);
    UpdateMoreSymbolsArpeggio(note);
    UpdateMoreSymbolsArticulation(note);
    UpdateMoreSymbolsSlide(note);
    UpdateMoreSymbolsTremolo(note);
}

void MainDialog::UpdateMoreSymbolsAccidental(const MVPitch* pitch)
{
    const MVBaseNote* note = MVMoreSymbolsNoteOf(pitch);
    // Grace notes may have accidentals, rests may not. A true result implies a non-null pitch,
    // which makes the dereference in the loop below valid.
    const bool enabled = note && !note->IsRest();
    EnableMenuItemList(kMVAccidentalItems, enabled);
    for (int i = 0; kMVAccidentalItems[i]; ++i)
        CheckMenuItem(kMVAccidentalItems[i], enabled && i == int(pitch->accidental));
}

void MainDialog::UpdateMoreSymbolsGlissando(const MVPitch* pitch)
{
    const bool enabled = MVMoreSymbolsIsPlainNote(MVMoreSymbolsNoteOf(pitch));
    EnableMenuItemList(kMVGlissandoItems, enabled);
    const MVGlissando* glissando = enabled ? pitch->Marks().glissando : nullptr;
    // A plain note without a glissando checks "None" (2135), type 2 gives 2138, and a disabled
    // group uses 0 so that no item matches.
    const int checked = !enabled ? 0 : glissando ? 2136 + int(glissando->type) : 2135;
    for (int i = 0; kMVGlissandoItems[i]; ++i)
        CheckMenuItem(kMVGlissandoItems[i], kMVGlissandoItems[i] == checked);
}

// This item depends only on there being a pitch; unlike its neighbours it does not look at the
// kind of note.
void MainDialog::UpdateMoreSymbolsShiftSlide(const MVPitch* pitch)
{
    EnableMenuItem(2134, pitch != nullptr);
    CheckMenuItem(2134, pitch && pitch->Marks().shiftSlide);
}

void MainDialog::UpdateMoreSymbolsString(const MVPitch* pitch)
{
    const bool enabled = MVMoreSymbolsIsPlainNote(MVMoreSymbolsNoteOf(pitch));
    EnableMenuItemList(kMVStringItems, enabled);
    const MVStringArticulation* mark = pitch ? pitch->Marks().stringArticulation : nullptr;
    const int type = mark ? int(mark->type) : 0;
    // A hammer-on or pull-off stays checked while the group is disabled.
    CheckMenuItem(2211, enabled && type == 0);
    CheckMenuItem(2212, type == 1);
    CheckMenuItem(2213, type == 2);
}

// Rests and grace notes have a duration as well, so any note enables the group.
void MainDialog::UpdateMoreSymbolsDuration(const MVBaseNote* note)
{
    EnableMenuItemList(kMVDurationItems, note != nullptr);
    for (int i = 0; kMVDurationItems[i]; ++i)
        CheckMenuItem(kMVDurationItems[i], note && i == int(note->noteType));
}

void MainDialog::UpdateMoreSymbolsDots(const MVBaseNote* note)
{
    // Rests can be dotted and grace notes cannot. The position in the list is the number of dots,
    // so more than three checks nothing.
    const bool enabled = note && !MVMoreSymbolsIsGrace(note);
    EnableMenuItemList(kMVDotsItems, enabled);
    for (int i = 0; kMVDotsItems[i]; ++i)
        CheckMenuItem(kMVDotsItems[i], enabled && unsigned(i) == note->dots);
}

void MainDialog::UpdateMoreSymbolsGraceNote(const MVBaseNote* note)
{
    const bool add = MVMoreSymbolsIsPlainNote(note);
    bool convert = false;
    // The voice is tested before the search for the next note in it. Conversion needs a following
    // note in the same bar and voice that is not a rest.
    if (add && note->GetVoice()) {
        const MVBaseNote* next = MVGetNextNoteInCurrentBarVoice(*note);
        convert = next && !next->IsRest();
    }
    EnableMenuItem(2114, add);
    EnableMenuItem(2115, add);
    EnableMenuItem(2116, convert);
    EnableMenuItem(2117, convert);
}

void MainDialog::UpdateMoreSymbolsArpeggio(const MVBaseNote* note)
{
    const bool enabled = MVMoreSymbolsIsPlainNote(note);
    EnableMenuItemList(kMVArpeggioItems, enabled);
    const MVArpeggioMark* mark = note ? note->Marks().arpeggio : nullptr;
    // A note without an arpeggio mark counts as type 0, which checks "None".
    const int type = mark ? int(mark->type) : 0;
    for (int i = 0; kMVArpeggioItems[i]; ++i)
        CheckMenuItem(kMVArpeggioItems[i], enabled && i == type);
}

void MainDialog::UpdateMoreSymbolsArticulation(const MVBaseNote* note)
{
    const bool enabled = MVMoreSymbolsIsPlainNote(note);
    EnableMenuItemList(kMVArticulationItems, enabled);
    // A rest takes a fermata, and "None" to take it off again.
    const bool rest = note && note->IsRest() && !MVMoreSymbolsIsGrace(note);
    // This must come after the whole group was disabled above, or the two items would be switched
    // off again. 2155 is 2149 plus accent type 6.
    if (rest) {
        EnableMenuItem(2149, true);
        EnableMenuItem(2155, true);
    }
    const bool follow = enabled || rest;
    bool any = false;
    // A note can carry several articulations, so each item is checked on its own, and "None" only
    // when no type was found.
    for (int type = 1; type <= 12; ++type) {
        const bool carried = follow && note->GetArticulationMark(MVAccentType(type)) != nullptr;
        CheckMenuItem(2149 + type, carried);
        any = any || carried;
    }
    CheckMenuItem(2149, follow && !any);
}

void MainDialog::UpdateMoreSymbolsSlide(const MVBaseNote* note)
{
    const bool enabled = MVMoreSymbolsIsPlainNote(note);
    EnableMenuItemList(kMVSlideItems, enabled);
    // The note may have a slide in and a slide out at once, so up to two items are checked.
    const int checkedIn = enabled ? MVSlideItem(note->Marks().slideIn) : 0;
    const int checkedOut = enabled ? MVSlideItem(note->Marks().slideOut) : 0;
    for (int i = 0; kMVSlideItems[i]; ++i)
        CheckMenuItem(kMVSlideItems[i], kMVSlideItems[i] == checkedIn || kMVSlideItems[i] == checkedOut);
}

void MainDialog::UpdateMoreSymbolsTremolo(const MVBaseNote* note)
{
    const bool single = MVMoreSymbolsIsPlainNote(note);
    // The items between notes also need a partner note; the test for a plain note comes first, so
    // a null note is never dereferenced.
    const bool twoNote = single && MVTremolo::FindTwoNoteTremoloTarget(*note) != nullptr;
    EnableMenuItemList(kMVSingleTremoloItems, single);
    EnableMenuItemList(kMVTwoNoteTremoloItems, twoNote);
    const int checked = single ? MVTremoloItem(*note) : 0;
    // One checked id is compared across both lists, so choosing a two-note tremolo also clears the
    // single ones and their "None".
    for (const int* list : {kMVSingleTremoloItems, kMVTwoNoteTremoloItems})
        for (int i = 0; list[i]; ++i)
            CheckMenuItem(list[i], list[i] == checked);
}

// --- More Symbols submenus ----------------------------------------------------

namespace {

// The rows are arranged for reading, with "None" first, although its id 2099 stands for accidental
// value 3.
const MVToolMenuRow kMVAccidentalMenu[] = {
    {2099, "None", 0},  {0, nullptr, 0},          {2097, "Natural", 0},     {2098, "Sharp", 0},
    {2096, "Flat", 0},  {2100, "Double Sharp", 0}, {2101, "Double Flat", 0},
};
const MVToolMenuRow kMVDurationMenu[] = {
    {2103, "Whole/Semibreve", 0},
    {2104, "Half/Minim", 0},
    {2105, "Quarter/Crotchet", 0},
    {2106, "Eighth/Quaver", 0},
    {2107, "Sixteenth/Semiquaver", 0},
    {2108, "Thirty-second/Demisemiquaver", 0},
    {2109, "Sixty-fourth/hemidemisemiquaver", 0},
};
const MVToolMenuRow kMVDotsMenu[] = {
    {2110, "None", 0}, {0, nullptr, 0}, {2111, "One", 0}, {2112, "Two", 0}, {2113, "Three", 0},
};
const MVToolMenuRow kMVGraceMenu[] = {
    {2114, "Add Acciaccatura", 0},        {2115, "Add Appoggiatura", 0}, {0, nullptr, 0},
    {2116, "Convert to Acciaccatura", 0}, {2117, "Convert to Appoggiatura", 0},
};
const MVToolMenuRow kMVArpeggioMenu[] = {
    {2118, "None", 0}, {0, nullptr, 0}, {2119, "Wave", 0}, {2120, "Wave Up", 0}, {2121, "Wave Down", 0},
};
// Separators group the rows by kind. The ids still follow the accent type, so Fermata keeps 2155
// although it stands before Accent.
const MVToolMenuRow kMVArticulationMenu[] = {
    {2149, "None", 0},
    {0, nullptr, 0},
    {2150, "Staccato", 0},
    {2151, "Staccatissimo", 0},
    {2155, "Fermata", 0},
    {2159, "Natural Open", 0},
    {0, nullptr, 0},
    {2152, "Accent", 0},
    {2153, "Accent Strong", 0},
    {2154, "Tenuto", 0},
    {0, nullptr, 0},
    {2156, "Pizzicato Left", 0},
    {2157, "Pizzicato Snap", 0},
    {2158, "Pizzicato Nail", 0},
    {0, nullptr, 0},
    {2160, "Up Bow", 0},
    {2161, "Down Bow", 0},
};
// The ids come in three fours: the indeterminate slides, the plain shapes from 2126 and the wavy
// ones from 2130, matching the rows MVSlideItem computes.
const MVToolMenuRow kMVSlideMenu[] = {
    {2122, "Slide in above", 0}, {2123, "Slide in below", 0}, {2124, "Slide out up", 0},
    {2125, "Slide out down", 0}, {0, nullptr, 0},             {2126, "Plop", 0},
    {2127, "Scoop", 0},          {2128, "Doit", 0},           {2129, "Fall", 0},
    {0, nullptr, 0},             {2130, "Plop (Wavy)", 0},    {2131, "Scoop (Wavy)", 0},
    {2132, "Doit (Wavy)", 0},    {2133, "Fall (Wavy)", 0},
};
const MVToolMenuRow kMVGlissandoMenu[] = {
    {2135, "None", 0},
    {0, nullptr, 0},
    {2136, "Glissando - Wavy", 0},
    {2137, "Glissando - Straight", 0},
    {2138, "Portamento", 0},
};
const MVToolMenuRow kMVTremoloMenu[] = {
    {2139, "None", 0},
    {0, nullptr, 0},
    {2140, "Eighth through stem", 0},
    {2141, "16th through stem", 0},
    {2142, "32nd through stem", 0},
    {2143, "64th through stem", 0},
    {2144, "Buzz roll", 0},
    {0, nullptr, 0},
    {2145, "Eighth between notes", 0},
    {2146, "16th between notes", 0},
    {2147, "32nd between notes", 0},
    {2148, "64th between notes", 0},
};

// The items of the rows, without the separators, zero-terminated; at most
// 16 of them.
template <int N>
void MVToolMenuIds(const MVToolMenuRow (&rows)[N], int (&ids)[17])
{
    int n = 0;
    for (const MVToolMenuRow& row : rows)
        if (row.id && n < 16)
            ids[n++] = row.id;
    ids[n] = 0;
}

// A submenu of the rows under the title, set up by adjust before it joins
// the menu.
template <int N, class Adjust>
void MVAppendSymbolsSubmenu(MainDialog& main, LPopupMenu& menu, const char* title, const MVToolMenuRow (&rows)[N],
                            Adjust adjust)
{
    LCocoaMenu sub;
    sub.Create(&main, title);
    MVToolMenuFill(sub, rows);
    // The rows must already exist here, since adjust finds them by id to check and enable them.
    adjust(sub);
    LCocoaMenu target;
    // The target wraps the caller's existing menu, so the submenu is appended to that one and no
    // new top-level menu is made.
    target.Assign(menu.GetMenu());
    target.SetWindow(&main);
    if (LPopupMenu* popup = sub.GetPopupMenu())
        target.AppendSubMenu(*popup, title);
}

} // namespace

void MainDialog::AddAccidentalsMenu(LPopupMenu& menu, const MVPitch& pitch)
{
    MVAppendSymbolsSubmenu(*this, menu, "Accidental", kMVAccidentalMenu, [&](LCocoaMenu& sub) {
        // The accidental value is the offset from 2096: value 1 checks 2097, Natural.
        sub.CheckMenuItem(2096 + int(pitch.accidental), true);
        int ids[17];
        MVToolMenuIds(kMVAccidentalMenu, ids);
        // The whole group, "None" included, is enabled or disabled by whether the pitch displays
        // accidentals.
        sub.EnableMenuItems(ids, pitch.IsDisplayAccidental());
    });
}

void MainDialog::AddDurationMenu(LPopupMenu& menu, MVNoteType type)
{
    MVAppendSymbolsSubmenu(*this, menu, "Duration", kMVDurationMenu, [&](LCocoaMenu& sub) {
        // A type outside whole to sixty-fourth leaves all rows unchecked instead of naming an id
        // from another group.
        if (type >= MVNoteTypeWhole && type <= MVNoteTypeSixtyFourth)
            sub.CheckMenuItem(2103 + int(type), true);
    });
}

void MainDialog::AddDotsMenu(LPopupMenu& menu, const MVNote& note)
{
    MVAppendSymbolsSubmenu(*this, menu, "Dots", kMVDotsMenu, [&](LCocoaMenu& sub) {
        // 2113 is the last dots item, so a higher count must not be added to the base: four dots
        // would give 2114, a grace note command.
        if (note.dots <= 3)
            sub.CheckMenuItem(2110 + int(note.dots), true);
    });
}

void MainDialog::AddGraceMenu(LPopupMenu& menu, const MVNote& note)
{
    // The rows need the note's voice, so without one the submenu is left out entirely.
    if (!note.GetVoice())
        return;
    MVAppendSymbolsSubmenu(*this, menu, "Grace Note", kMVGraceMenu, [&](LCocoaMenu& sub) {
        const bool next = MVGetNextNoteInCurrentBarVoice(note) != nullptr;
        sub.EnableMenuItem(2116, next);
        sub.EnableMenuItem(2117, next);
    });
}

void MainDialog::AddArpeggioMenu(LPopupMenu& menu, const MVNote& note)
{
    MVAppendSymbolsSubmenu(*this, menu, "Arpeggio", kMVArpeggioMenu, [&](LCocoaMenu& sub) {
        const MVArpeggioMark* mark = note.Marks().arpeggio;
        const int type = mark ? int(mark->type) : 0;
        if (type >= 0 && type <= 3)
            sub.CheckMenuItem(2118 + type, true);
        // The loop starts at 2119, so "None" stays enabled even on a rest.
        for (int id = 2119; id <= 2121; ++id)
            sub.EnableMenuItem(id, !note.IsRest());
    });
}

void MainDialog::AddArticulationMenu(LPopupMenu& menu, const MVNote& note)
{
    MVAppendSymbolsSubmenu(*this, menu, "Articulations", kMVArticulationMenu, [&](LCocoaMenu& sub) {
        bool any = false;
        for (int type = 1; type <= 12; ++type)
            if (note.GetArticulationMark(MVAccentType(type))) {
                sub.CheckMenuItem(2149 + type, true);
                any = true;
            }
        // Called with false as well, so the state of "None" is set explicitly in both cases.
        sub.CheckMenuItem(2149, !any);
        int ids[17];
        MVToolMenuIds(kMVArticulationMenu, ids);
        sub.EnableMenuItems(ids, !note.IsRest());
    });
}

void MainDialog::AddSlideMenu(LPopupMenu& menu, const MVPitch& pitch)
{
    const MVBaseNote* note = pitch.note;
    if (!note)
        return;
    // With shift slides off the submenu holds the indeterminate slides only.
    MVAppendSymbolsSubmenu(*this, menu, "Indeterminate Slide", kMVSlideMenu, [&](LCocoaMenu& sub) {
        // A missing slide yields item 0, which the range test drops along with ids beyond the
        // twelve slide items.
        for (const MVSlideMark* mark : {note->Marks().slideIn, note->Marks().slideOut})
            if (const int item = MVSlideItem(mark); item >= 2122 && item <= 2133)
                sub.CheckMenuItem(item, true);
        int ids[17];
        MVToolMenuIds(kMVSlideMenu, ids);
        sub.EnableMenuItems(ids, !note->IsRest());
    });
}

void MainDialog::AddGlissandoMenu(LPopupMenu& menu, const MVPitch& pitch)
{
    const MVBaseNote* note = pitch.note;
    if (!note)
        return;
    MVAppendSymbolsSubmenu(*this, menu, "Glissando", kMVGlissandoMenu, [&](LCocoaMenu& sub) {
        const MVGlissando* glissando = pitch.Marks().glissando;
        // The value -1 stands for no glissando; it fails the range test below and checks "None",
        // as an unknown type does.
        const int type = glissando ? int(glissando->type) : -1;
        sub.CheckMenuItem(type >= 0 && type <= 2 ? 2136 + type : 2135, true);
        for (int id = 2136; id <= 2138; ++id)
            sub.EnableMenuItem(id, !note->IsRest());
    });
}

void MainDialog::AddTremoloMenu(LPopupMenu& menu, const MVNote& note)
{
    MVAppendSymbolsSubmenu(*this, menu, "Tremolo", kMVTremoloMenu, [&](LCocoaMenu& sub) {
        // MVTremoloItem returns a valid item for every note, so exactly one row is checked here.
        sub.CheckMenuItem(MVTremoloItem(note), true);
        const bool sounding = !note.IsRest();
        // The partner is searched for only when the note is not a rest. "None" lies outside both
        // loops and stays enabled.
        const bool twoNote = sounding && MVTremolo::FindTwoNoteTremoloTarget(note) != nullptr;
        for (int id = 2140; id <= 2144; ++id)
            sub.EnableMenuItem(id, sounding);
        for (int id = 2145; id <= 2148; ++id)
            sub.EnableMenuItem(id, twoNote);
    });
}
