// The drop-down menus of the ribbon's arrow buttons and of the playback
// strip's menu button. Each is built afresh from the window's state and
// the focused score, shown, and dropped after the choice; the choice comes
// back through Command.

#include <cstdio>
#include <cstring>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogMenuTables.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LRecentFileList.h"
#include "library/core/LSettings.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/windows/LKey.h"
#include "mac/menus/LPopupMenu.h"

namespace mvpopup {

// Tables of these rows are plain constant data, and their order is the order of the items in the
// menu. The ids need not be in sequence unless a method computes an id or indexes the table, as
// some below do.
struct Row {
    int id; // 0: a separator
    const char* text;
    // A character joined by bitwise or with the modifiers below, so 'T' | kCmd | kShift is
    // Command-Shift-T.
    unsigned key; // shown beside the item only; 0: none
};

constexpr unsigned kCmd = kLKeyCommand;
constexpr unsigned kShift = kLKeyShift;

// N is deduced from the array argument, so a table can grow or shrink without a count to keep in
// step.
template <int N>
void Fill(LCocoaMenu& menu, const Row (&rows)[N])
{
    for (const Row& row : rows) {
        // A separator row stops here, so its null text never reaches the menu.
        if (row.id == 0)
            menu.AppendMenuSeparator();
        else
            menu.AppendMenuItemWithShortcut(row.id, row.text, LKey(row.key));
    }
}

// The recent-file list fills a drop-down menu through this.
class RecentItems : public LRecentFileListMenu {
public:
    // Only a reference to the menu is kept, so the menu must outlive this object. CmOpenRecentMenu
    // declares both as locals, the menu first.
    explicit RecentItems(LCocoaMenu& menu) : m_menu(menu) {}
    // The list works with unsigned ids and the menu with int ones; these overrides only convert
    // between the two and forward.
    int GetMenuIndexById(unsigned id) override { return int(m_menu.GetMenuIndexById(int(id))); }
    void AppendMenuItem(unsigned id, const char* text) override { m_menu.AppendMenuItem(int(id), text); }
    void EnableMenuItem(unsigned id, bool enable) override { m_menu.EnableMenuItem(int(id), enable); }

private:
    LCocoaMenu& m_menu;
};

// The guidance of a menu that needs a score: the modal hint on the
// Notation tab, the tab's tip elsewhere.
void TabHint(MainDialog& main, const char* name)
{
    if (main.GetCurrentTab() == 3)
        main.ShowDialogOpenScore(name);
    else
        main.ShowTipOpenScore(name, main.GetCurrentTab());
}

// Shared by the Tempo submenu of the playback strip's menu and by CmPlaybackTempoMenu, so both
// offer the same ids and captions.
void TempoItems(LCocoaMenu& menu)
{
    for (const MVTempoMenuItemInfo& row : arTempoMenuItemInfo)
        menu.AppendMenuItem(row.id, row.caption);
}

// One matching stave anywhere in the score is enough. A null score and null staves count as no
// match.
bool ScoreHasStaffType(const MVScore* score, MVStaffType type)
{
    // The score is tested within the loop condition, before staveCount is read, so a null score
    // ends the loop at once and gives false.
    for (uint32_t i = 0; score && i < score->staveCount; ++i)
        if (const MVStave* stave = score->GetStave(i); stave && stave->staffType == type)
            return true;
    return false;
}

// Gives null as soon as a link is missing, whether the note or its cell, so callers need only test
// the result.
const MVStave* StaveOfNote(const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell ? cell->stave : nullptr;
}

// The score's own map with the id; null when it holds none.
const MVDrumKitMap* FindScoreMap(const MVScore& score, uint32_t id)
{
    // The sign is tested before the cast: an id of -1 would otherwise turn into 4294967295 and
    // could match a large unsigned id.
    for (uint64_t i = 0; i < score.drumKitMaps.GetCount(); ++i)
        if (const MVDrumKitMap* map = score.drumKitMaps[i]; map && map->id >= 0 && uint32_t(map->id) == id)
            return map;
    return nullptr;
}

} // namespace mvpopup

// The common last step of the menus here. The caller keeps ownership of the menu; a null point
// means that no position was asked for and leaves the placement to DisplayPopupMenu.
void MainDialog::ShowPopupMenu(LCocoaMenu& menu, const LPoint* point)
{
    LPopupMenu* popup = menu.GetPopupMenu();
    if (!popup)
        return;
    if (point)
        DisplayPopupMenuAtPointLeftAlign(*popup, *point);
    else
        DisplayPopupMenu(*popup, false);
}

void MainDialog::CmPlaybackHamburgerMenu()
{
    LCocoaMenu menu;
    menu.Create(this, "");
    menu.OpenSubmenu("Tempo and Note Length");
    mvpopup::TempoItems(menu);
    menu.AppendMenuSeparator();
    // Two runs of seven note lengths: names 0 to 6 get ids 1221 to 1227, and names 8 to 14 get
    // 1231 to 1237. Name 7 is passed over, so an id maps back to its name by a different offset in
    // each run.
    for (int i = 0; i < 7; ++i)
        menu.AppendMenuItem(1221 + i, arNoteTypeName[i]);
    for (int i = 0; i < 7; ++i)
        menu.AppendMenuItem(1231 + i, arNoteTypeName[8 + i]);
    menu.CloseSubmenu();
    menu.OpenSubmenu("Tempo Scale");
    // The id carries the index into arTempoScale, not the percentage: 1261 is entry 0 and 1272 is
    // entry 11.
    for (int i = 0; i < 12; ++i) {
        // Sixteen bytes hold any 32-bit int: at most 11 characters with the sign, then the percent
        // sign and the terminator, 13 in all.
        char caption[16];
        std::snprintf(caption, sizeof caption, "%d%%", arTempoScale[i]);
        menu.AppendMenuItem(1261 + i, caption);
    }
    menu.CloseSubmenu();
    menu.AppendMenuSeparator();
    static const mvpopup::Row rows[] = {
        {1200, "Playback Instrument...", 0}, {1104, "Enable Repeats", 0},           {1108, "Enable Play Note on Tap", 0},
        {2045, "Enable Metronome", 0},       {2046, "Adjust Metronome Volume", 0},
    };
    mvpopup::Fill(menu, rows);
    // The checks are set by id, after Fill has appended the items. They show the state at the
    // moment of opening, since the menu is rebuilt each time.
    menu.CheckMenuItem(1104, bPlayRepeats);
    menu.CheckMenuItem(1108, bPlayNoteAtPlacement);
    menu.CheckMenuItem(2045, bMetronomeEnabled);
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmNewDropdownMenu(const LPoint* point)
{
    // New Treble Score needs Shift in its shortcut because plain Command-B is shown for Append
    // Measure in CmAddMeasureMenu.
    static const mvpopup::Row rows[] = {
        {1001, "New Treble Score", 'B' | mvpopup::kCmd | mvpopup::kShift},
        {1156, "New Grand Staff Score", 'G' | mvpopup::kCmd},
        {1151, "New Tablature Score", 'T' | mvpopup::kCmd},
        {1155, "New Blank Drum Kit Score", 'D' | mvpopup::kCmd},
        {2171, "New Numbered Score", 'M' | mvpopup::kCmd},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmNewTablatureDropdownMenu(const LPoint* point)
{
    // Item 1151 also stands in the table of CmNewDropdownMenu with the same caption and shortcut;
    // a change to one belongs in the other too.
    static const mvpopup::Row rows[] = {
        {1151, "New Tablature Score", 'T' | mvpopup::kCmd},
        {2022, "New Voice + Guitar Score", 'T' | mvpopup::kCmd | mvpopup::kShift},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmBlankDrumMenu(const LPoint* point)
{
    // Item 1155 is repeated from CmNewDropdownMenu, so its caption and shortcut must be kept the
    // same in both tables.
    static const mvpopup::Row rows[] = {
        {1155, "New Blank Drum Kit Score", 'D' | mvpopup::kCmd},
        {2167, "New Blank Snare Drum Score", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmOpenRecentMenu()
{
    LCocoaMenu menu;
    menu.Create(this, "");
    menu.AppendMenuItem(1002, "Open from file...");
    menu.AppendMenuSeparator();
    // The adapter lets the recent-file list append its entries straight into this menu, at the
    // point reached so far: between the two separators.
    mvpopup::RecentItems items(menu);
    RecentFileListPopulate(items);
    menu.AppendMenuSeparator();
    menu.AppendMenuItem(2174, "Clear Recent Files List");
    char first[260];
    // The buffer starts uninitialised, so the order of the two tests matters: the path is read
    // only once RecentFileListGetEntry has reported an entry. With no entry at all the clear item
    // is greyed.
    menu.EnableMenuItem(2174, RecentFileListGetEntry(0, first) && LFile::TestFileExists(first));
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmSaveExportMenu()
{
    // Every item here works on a score, so without a focused view the tip replaces the whole menu
    // instead of showing greyed items.
    if (!pFocusedView) {
        ShowTipOpenScore("Save", 1);
        return;
    }
    static const mvpopup::Row rows[] = {
        {2172, "Save as Duveziz Project...", 0}, {0, nullptr, 0},         {1007, "Export MIDI...", 0},
        {1105, "Export Audio...", 0},            {1006, "Export Image...", 0}, {1102, "Export PDF...", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmPrintMenu()
{
    if (!pFocusedView) {
        ShowTipOpenScore("Print", 1);
        return;
    }
    // The two items share the letter P, and only Shift tells printing from the preview.
    static const mvpopup::Row rows[] = {
        {1008, "Print...", 'P' | mvpopup::kCmd},
        {1330, "Print Preview...", 'P' | mvpopup::kCmd | mvpopup::kShift},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    ShowPopupMenu(menu, nullptr);
}

// Unlike the save and print menus, this one opens without a score, because a download needs none.
void MainDialog::CmCloudDropdownMenu(const LPoint* point)
{
    LCocoaMenu menu;
    menu.Create(this, "");
    LMenuAddItem(menu, 1353, "Save Score to Dropbox", nullptr, 0, 500);
    LMenuAddItem(menu, 1354, "Download Score from Dropbox", nullptr, 0, 500);
    LMenuAddItem(menu, 1355, "Save Score to Google Drive", nullptr, 0, 501);
    LMenuAddItem(menu, 1356, "Download Score from Google Drive", nullptr, 0, 501);
    // Only the two save items depend on a focused score; the download items 1354 and 1356 are left
    // as they were added.
    menu.EnableMenuItem(1353, pFocusedView != nullptr);
    menu.EnableMenuItem(1355, pFocusedView != nullptr);
    ShowPopupMenu(menu, point);
}

namespace mvpopup {

// The focused view is used without a test, so a caller must have made sure that there is one. Both
// callers below return early when it is null.
void AutoFormatMenu(MainDialog& main, const LPoint* point)
{
    static const Row rows[] = {
        {1014, "Auto Format Score", 'L' | kCmd},
        {1064, "Auto Format Measure", 0},
        {1065, "Auto Format New Notes", 0},
    };
    LCocoaMenu menu;
    menu.Create(&main, "");
    Fill(menu, rows);
    // Formatting a single measure needs a bar selection to say which one; the other two items do
    // not depend on it.
    menu.EnableMenuItem(1064, main.pFocusedView->HasBarSelection());
    // The check mirrors the toolbar item 1071, whose id differs from the menu item's own 1065.
    menu.CheckMenuItem(1065, main.GetToolBarItemCheck(1071));
    main.ShowPopupMenu(menu, point);
}

} // namespace mvpopup

void MainDialog::CmAutoLayoutMenu()
{
    if (!pFocusedView) {
        ShowDialogOpenScore("Auto Format");
        return;
    }
    mvpopup::AutoFormatMenu(*this, nullptr);
}

// Opens the same menu as CmAutoLayoutMenu but places it at a ribbon control, and does nothing,
// without a hint, when no score is focused.
void MainDialog::CmShowAutoFormatList()
{
    if (!pFocusedView)
        return;
    // The tab is switched before the bounds are asked for, so they describe the ribbon as it
    // stands after the switch.
    SetTabToolBarCurSel(2);
    int x = 0, y = 0, w = 0, h = 0;
    // Without bounds there is nothing to anchor to, so the menu is still shown, only without a
    // point.
    if (!GetTabbedToolBarControlBounds(1350, x, y, w, h)) {
        mvpopup::AutoFormatMenu(*this, nullptr);
        return;
    }
    // Ten units in from the control's right edge and two past its middle: a control at 100, 20 of
    // size 60 by 40 gives the point 150, 42.
    const LPoint at{x + w - 10, y + h / 2 + 2};
    mvpopup::AutoFormatMenu(*this, &at);
}

void MainDialog::CmPlaybackTempoMenu()
{
    if (!pFocusedView)
        return;
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::TempoItems(menu);
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmVoiceMenu(const LPoint* point)
{
    if (!pFocusedView) {
        mvpopup::TabHint(*this, "Voice");
        return;
    }
    static const mvpopup::Row rows[] = {
        {4029, "Select Voice 1", '1' | mvpopup::kCmd},
        {4030, "Select Voice 2", '2' | mvpopup::kCmd},
        {4031, "Select Voice 3", '3' | mvpopup::kCmd},
        {4032, "Select Voice 4", '4' | mvpopup::kCmd},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    // The active voice counts from 0 while the captions count from 1: value 0 checks 4029, Voice
    // 1, and value 3 checks 4032, Voice 4. A value of 4 or more has no item, and nothing is
    // checked.
    if (pFocusedView->nActiveVoice < 4)
        menu.CheckMenuItem(4029 + int(pFocusedView->nActiveVoice), true);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmAddMeasureMenu(const LPoint* point)
{
    if (!pFocusedView) {
        mvpopup::TabHint(*this, "Measure");
        return;
    }
    static const mvpopup::Row rows[] = {
        {1016, "Append Measure", 'B' | mvpopup::kCmd},
        {1015, "Insert Measure Before", 0},
        {1341, "Insert Measure After", 0},
        {0, nullptr, 0},
        {1342, "Delete Measure", 0},
        {0, nullptr, 0},
        {2086, "Hide All Empty Staves", 0},
        {2087, "Show All Empty Staves", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    const MVScore* score = pFocusedView->pScore;
    // Insert and delete act relative to a selected bar, so they are greyed without one. Append
    // Measure needs no selection and stays as it is.
    const bool selected = pFocusedView->HasBarSelection();
    menu.EnableMenuItem(1015, selected);
    menu.EnableMenuItem(1341, selected);
    // The last remaining bar cannot be deleted from here: with a barCount of 1 the item is greyed
    // even when that bar is selected. A null score greys it as well.
    menu.EnableMenuItem(1342, selected && score && score->barCount > 1);
    // Hiding or showing empty staves is offered only from two staves up.
    menu.EnableMenuItem(2086, score && score->staveCount > 1);
    menu.EnableMenuItem(2087, score && score->staveCount > 1);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmSignatureMenu(const LPoint* point)
{
    if (!pFocusedView) {
        ShowDialogOpenScore("Signatures");
        return;
    }
    static const mvpopup::Row clefs[] = {
        {4058, "Treble", 0}, {4059, "Bass", 0},      {4060, "Alto", 0}, {4061, "Tenor", 0},       {4062, "Treble 8vb", 0},
        {0, nullptr, 0},     {4063, "Tablature", 0}, {0, nullptr, 0},   {4064, "Percussion", 0},
    };
    // The fifteen keys must keep the unbroken ids 4066 to 4080, because the loop further down
    // enables or greys them as one range. Item 1380 is an option, not a key, and lies outside that
    // range.
    static const mvpopup::Row keys[] = {
        {4066, "C Major/A Minor", 0},   {0, nullptr, 0},
        {4067, "G Major/E Minor", 0},   {4068, "D Major/B Minor", 0},
        {4069, "A Major/F# Minor", 0},  {4070, "E Major/C# Minor", 0},
        {4071, "B Major/G# Minor", 0},  {4072, "F# Major/D# Minor", 0},
        {4073, "C# Major/A# Minor", 0}, {0, nullptr, 0},
        {4074, "F Major/D Minor", 0},   {4075, "Bb Major/G Minor", 0},
        {4076, "Eb Major/C Minor", 0},  {4077, "Ab Major/F Minor", 0},
        {4078, "Db Major/Bb Minor", 0}, {4079, "Gb Major/Eb Minor", 0},
        {4080, "Cb Major/Ab Minor", 0}, {0, nullptr, 0},
        {1380, "Single Staff Only", 0},
    };
    // The order on screen comes from the table and not from the ids, which is why 6/4 with id 4091
    // can stand before 6/8 with id 4086.
    static const mvpopup::Row times[] = {
        {4082, "4/4", 0},         {4083, "3/4", 0},         {4084, "2/4", 0},
        {4085, "2/2", 0},         {4091, "6/4", 0},         {4086, "6/8", 0},
        {4087, "Common Time", 0}, {4088, "Cut Time", 0},    {4089, "Free Time", 0},
        {4090, "Custom...", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    menu.OpenSubmenu("Clefs");
    mvpopup::Fill(menu, clefs);
    menu.CloseSubmenu();
    menu.OpenSubmenu("Key Signature");
    mvpopup::Fill(menu, keys);
    menu.CloseSubmenu();
    menu.OpenSubmenu("Time Signature");
    mvpopup::Fill(menu, times);
    menu.CloseSubmenu();
    // Tablature, percussion and numbered staves carry no key signature.
    const bool keyed = mvpopup::ScoreHasStaffType(pFocusedView->pScore, MVStaffTypeStandard);
    // A single standard staff anywhere in the score enables all the keys. The clef and time
    // submenus are not touched by this.
    for (int id = 4066; id <= 4080; ++id)
        menu.EnableMenuItem(id, keyed);
    menu.CheckMenuItem(1380, pFocusedView->bKeySingleStaffOnly);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmBarLineRepeatMenu(const LPoint* point)
{
    if (!pFocusedView) {
        mvpopup::TabHint(*this, "Repeat");
        return;
    }
    // The table ends in a separator so that the Markers submenu, opened after it, is set apart
    // from the repeats.
    static const mvpopup::Row repeats[] = {
        {4093, "Begin Repeat", 0}, {4094, "End Repeat", 0}, {4095, "Double Repeat", 0}, {0, nullptr, 0},
    };
    static const mvpopup::Row markers[] = {
        {4096, "None", 0},           {4097, "Coda", 0},
        {4098, "Segno", 0},          {4103, "Fine", 0},
        {4106, "To Coda", 0},        {4100, "Da Capo", 0},
        {4102, "Da Capo al Coda", 0}, {4105, "Da Capo al Fine", 0},
        {4099, "Dal Segno", 0},      {4101, "Dal Segno al Coda", 0},
        {4104, "Dal Segno al Fine", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, repeats);
    menu.OpenSubmenu("Markers");
    mvpopup::Fill(menu, markers);
    menu.CloseSubmenu();
    ShowPopupMenu(menu, point);
}

void MainDialog::CmBarlineMenu()
{
    if (!pFocusedView) {
        ShowDialogOpenScore("Barline");
        return;
    }
    static const mvpopup::Row rows[] = {
        {4004, "Standard", 'B'},
        {4007, "Double", 0},
        {4008, "End", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    // The ids of the three rows end in the tool numbers 4, 7 and 8. The check below reaches them
    // by adding the tool number to the command base, so rows and tool numbers must change
    // together. Any other tool leaves the menu unchecked.
    const unsigned tool = unsigned(pFocusedView->nToolID);
    if (tool == 4 || tool == 7 || tool == 8)
        menu.CheckMenuItem(kMainDialogToolCommandBase + int(tool), true);
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmMoreSymbolsMenu(const LPoint* point)
{
    if (!pFocusedView) {
        ShowDialogOpenScore("More Symbols");
        return;
    }
    MVPitch* pitch = pFocusedView->GetSelectedPitch();
    // A selected pitch may lack a note, so both are tested before the note is read further down.
    if (!pitch || !pitch->note) {
        ShowRibbonTip(2095, "Select a note to use the More Symbols tool");
        return;
    }
    // Grace notes take none of these symbols.
    if (pitch->note->GetNoteClassType() != MVNoteClassNote)
        return;
    // The static cast checks nothing by itself; it relies on the class type test just above, which
    // must stay before it.
    const MVNote& note = static_cast<const MVNote&>(*pitch->note);
    LCocoaMenu menu;
    menu.Create(this, "");
    // The Add methods below take the popup itself and not the Cocoa menu, so it is fetched here
    // and tested before it is dereferenced.
    LPopupMenu* popup = menu.GetPopupMenu();
    if (!popup)
        return;
    // Accidentals, slides and glissandos are built from the selected pitch, the other groups from
    // the note that holds it. The duration group gets only the note type.
    AddAccidentalsMenu(*popup, *pitch);
    AddDurationMenu(*popup, note.noteType);
    AddDotsMenu(*popup, note);
    AddGraceMenu(*popup, note);
    AddArpeggioMenu(*popup, note);
    AddArticulationMenu(*popup, note);
    AddSlideMenu(*popup, *pitch);
    AddGlissandoMenu(*popup, *pitch);
    AddTremoloMenu(*popup, note);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmChordDisplayMenu(const LPoint* point)
{
    if (!pFocusedView) {
        ShowTipOpenScore("View", 5);
        return;
    }
    static const mvpopup::Row rows[] = {
        {1310, "Show Name only", 0},
        {1311, "Show Diagram only", 0},
        {1312, "Show Name and Diagram", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    // The stored values 1 to 3 map to the ids 1310 to 1312. With nothing stored, 2 is used and
    // Show Diagram only is checked.
    const int flag = LUserSettingGet<int>("Settings", "ChordFlag", 2);
    // The value comes from the settings and can be outside the range; then no item is checked.
    if (flag >= 1 && flag <= 3)
        menu.CheckMenuItem(1309 + flag, true);
    ShowPopupMenu(menu, point);
}

void MainDialog::CmPanelStringNumMenu()
{
    if (!pFocusedView) {
        ShowTipOpenScore("View", 5);
        return;
    }
    LCocoaMenu menu;
    menu.Create(this, "");
    // The id encodes the string count as 3099 plus the count, from 3102 for 3 strings to 3111 for
    // 12.
    for (int strings = 3; strings <= 12; ++strings) {
        char caption[32];
        std::snprintf(caption, sizeof caption, "%d string", strings);
        menu.AppendMenuItem(3099 + strings, caption);
    }
    // The default of 6 strings checks item 3105. A stored count outside 3 to 12 has no item and is
    // passed over by the test below.
    const int strings = LUserSettingGet<int>("Settings", "FretboardPanelString", 6);
    if (strings >= 3 && strings <= 12)
        menu.CheckMenuItem(3099 + strings, true);
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmKeyboardMenu()
{
    if (!pFocusedView)
        return;
    const bool floating = pKeyboardWindow && pKeyboardWindow->IsOpen();
    // Opening the menu also updates this member from the docked flag and the window's real state,
    // so a window closed in the meantime no longer counts as shown.
    bKeyboardShown = bKeyboardDocked || floating;
    static const mvpopup::Row rows[] = {
        {2078, "Dock", 0},
        {2079, "Float", 0},
        {0, nullptr, 0},
        {2080, "Close", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    // Close is available only while the keyboard is docked or floating.
    menu.EnableMenuItem(2080, bKeyboardShown);
    if (bKeyboardShown) {
        menu.CheckMenuItem(2078, bKeyboardDocked);
        menu.CheckMenuItem(2079, floating);
    }
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmDrumInstrumentsDropdownMenu(LPoint* point)
{
    if (!pFocusedView) {
        ShowTipOpenScore("Instruments", 4);
        return;
    }
    const MVScore* score = pFocusedView->pScore;
    const MVPitch* pitch = pFocusedView->GetSelectedPitch();
    const MVBaseNote* note = pitch ? pitch->note : nullptr;
    const MVStave* stave = mvpopup::StaveOfNote(note);
    // The list depends on a staff position in a drum kit, so it takes a sounding note on a
    // percussion staff; anything else gets the button's information instead.
    if (!score || !note || note->IsRest() || !stave || stave->staffType != MVStaffTypePercussion) {
        ShowDrumsButtonInfo(2039);
        return;
    }
    const MVDrumKitMap* map = nullptr;
    // Ids below 256 and kMVIndexNone both mean the default kit, and only the rest are looked up
    // among the score's own maps. CmDrumkitMapDropdownMenu applies the same rule as usesDefault.
    if (stave->drumKitMapId >= 256 && stave->drumKitMapId != kMVIndexNone)
        map = mvpopup::FindScoreMap(*score, stave->drumKitMapId);
    // This also covers an id that the score no longer holds: the default map then supplies the
    // names. CmDrumkitMapDropdownMenu shows no menu in that case.
    if (!map)
        map = &mapDefaultDrumKit;
    // Positions outside the shared range have no list: an empty one.
    const LVector<signed char>& keys = map->GetSharedInstruments(pitch->staffPosition);
    const uint32_t semitone = MVNoteSemitone(pitch->step, pitch->accidental, 0);
    LCocoaMenu menu;
    menu.Create(this, "");
    int items = 0;
    // At most eight instruments are listed, with the ids 2030 to 2037. The limit counts items
    // shown, not list entries read.
    for (uint64_t i = 0; i < keys.GetCount() && items < 8; ++i) {
        const int key = keys[i];
        if (key < 0 || key >= int(MVDrumKitMap::kKeyCount))
            continue;
        // The id advances only for keys that pass the range test. With the keys -1, 38, 40 the
        // items are 2030 for 38 and 2031 for 40, so an id is not an index into the list.
        const int id = 2030 + items++;
        menu.AppendMenuItem(id, map->instruments[key].name);
        // The checked instrument is the one whose key equals the semitone of the selected pitch;
        // if none does, no item is checked.
        if (uint32_t(key) == semitone)
            menu.CheckMenuItem(id, true);
    }
    // Nothing placed at the position: no empty menu.
    if (items == 0)
        return;
    // With a single key at the position there is nothing to change to, so the scope of a change is
    // not offered. The count is that of the whole list, skipped keys included.
    if (keys.GetCount() > 1) {
        menu.OpenSubmenu("Apply Options");
        menu.AppendMenuItem(2040, "Selected note");
        menu.AppendMenuItem(2041, "All existing notes");
        menu.CloseSubmenu();
        // Both checks come from one flag, so exactly one of the two items is checked.
        menu.CheckMenuItem(2040, !bDrumInstrumentApplyAll);
        menu.CheckMenuItem(2041, bDrumInstrumentApplyAll);
    }
    ShowPopupMenu(menu, point);
}

void MainDialog::CmDrumkitMapDropdownMenu()
{
    if (!pFocusedView) {
        ShowTipOpenScore("Drum Kit", 4);
        return;
    }
    const MVScore* score = pFocusedView->pScore;
    const MVStave* stave = nullptr;
    // A bar selection decides the staff first; the selected pitch is consulted only when that
    // gives none. The index is tested for a negative value before the cast, which would otherwise
    // make it a huge unsigned number.
    if (score && pFocusedView->nBarSelectionStave >= 0)
        stave = score->GetStave(uint32_t(pFocusedView->nBarSelectionStave));
    if (!stave)
        if (const MVPitch* pitch = pFocusedView->GetSelectedPitch())
            stave = mvpopup::StaveOfNote(pitch->note);
    if (!score || !stave || stave->staffType != MVStaffTypePercussion) {
        ShowDrumsButtonInfo(2057);
        return;
    }
    // The table outlives the menu, so it is cleared at each opening; places without an item then
    // hold -1 and not an id from an earlier score.
    for (int& id : nDrumKitMapMenuIds)
        id = -1;
    LCocoaMenu menu;
    menu.Create(this, "");
    menu.AppendMenuItem(2058, "Default Drum Kit Map");
    // Place n of the table belongs to menu item 2058 + n, and place 0 holds 0 for the default map.
    // Each append below must fill its place to keep the two in step.
    nDrumKitMapMenuIds[0] = 0;
    const bool usesDefault = stave->drumKitMapId < 256 || stave->drumKitMapId == kMVIndexNone;
    const MVDrumKitMap* own = usesDefault ? nullptr : mvpopup::FindScoreMap(*score, stave->drumKitMapId);
    if (score->drumKitMaps.GetCount() > 0) {
        menu.AppendMenuSeparator();
        int entry = 1;
        // The map in use goes first, so the limit on places can never leave it out. With maps A, B
        // and C and B in use, 2059 is B, 2060 is A and 2061 is C, and the table's last place stays
        // -1.
        if (own) {
            menu.AppendMenuItem(2059, own->name);
            menu.CheckMenuItem(2059, true);
            nDrumKitMapMenuIds[entry++] = own->id;
        }
        // The table behind the items has five places: further maps are
        // left out.
        for (uint64_t i = 0; i < score->drumKitMaps.GetCount() && entry < kMainDialogDrumKitMapItems; ++i) {
            const MVDrumKitMap* map = score->drumKitMaps[i];
            // The map in use is already listed above, so it is skipped here to avoid a second item
            // for it.
            if (!map || map == own)
                continue;
            menu.AppendMenuItem(2058 + entry, map->name);
            nDrumKitMapMenuIds[entry++] = map->id;
        }
    }
    if (usesDefault)
        menu.CheckMenuItem(2058, true);
    // A map the score no longer holds: no menu rather than a wrong check.
    if (!own && !usesDefault)
        return;
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmDrumsNoteheadMenu(const LPoint* point)
{
    if (!pFocusedView) {
        ShowTipOpenScore("Notehead", 4);
        return;
    }
    const MVPitch* pitch = pFocusedView->GetSelectedPitch();
    if (!pitch) {
        ShowDrumsButtonInfo(2066);
        return;
    }
    // The notehead lives in the drum kit map's slot of the pitch's key: the
    // menu's own items change it there.
    const int kind = pFocusedView->pScore ? GetDrumkitNotehead(*pFocusedView->pScore, *pitch) : 9;
    // The 9 used when there is no score falls outside this range, so that case ends here too. The
    // range also guards the use of kind as an index into the table below.
    if (kind < 0 || kind > 8)
        return;
    // The first nine rows must stay in the order of the notehead kinds 0 to 8, because the check
    // below uses the kind as an index. New items can only go after them.
    static const mvpopup::Row rows[] = {
        {2067, "Normal", 0},          {2068, "Cross", 0},           {2069, "Diamond", 0},
        {2070, "Triangle Up", 0},     {2071, "Triangle Down", 0},   {2189, "Plus", 0},
        {2190, "Circled", 0},         {2191, "Slashed Forward", 0}, {2192, "Slashed Backward", 0},
        {0, nullptr, 0},              {2072, "Add Parenthesis", 0},
    };
    LCocoaMenu menu;
    menu.Create(this, "");
    mvpopup::Fill(menu, rows);
    // The id is read from the table because the ids are not consecutive: kind 4 is 2071, but kind
    // 5 is 2189, Plus.
    menu.CheckMenuItem(rows[kind].id, true);
    // The parenthesis is a flag of the pitch itself, not of the drum kit map, and is checked
    // independently of the notehead.
    menu.CheckMenuItem(2072, pitch->bParenthesized);
    ShowPopupMenu(menu, point);
}
