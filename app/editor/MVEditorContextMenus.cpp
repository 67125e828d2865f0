// The context menus of the notation objects and of an empty place in a bar:
// the item groups they are made of, the check marks and enabled states read
// from the object, and the dispatch of a right click on a node to its menu.

#include <new>

#include "app/editor/MVContextMenu.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVNodeEvents.h"
#include "app/files/MVClipboardCopy.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVPickable.h"
#include "mac/windows/LClipboard.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"

namespace {

// One row of a menu table. The ids are the link between the parts: the Append methods hand them
// out, and the Check and Enable methods find the items by them, often by adding a model value to
// the first id of a group. Renumbering a group means changing both sides.
struct MVMenuEntry {
    int id; // 0 with no text: a separator
    const char* text;
};

// A null text alone makes a separator; the id of such a row is not looked at.
void MVMenuAppendTable(PMenu& menu, const MVMenuEntry* entries, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (!entries[i].text)
            MVMenuAppendSeparator(menu);
        else
            MVMenuAppend(menu, entries[i].id, entries[i].text);
    }
}

// Takes the row count from the array type, so a table can grow without a count to keep in step.
// The eight rows in ShowBarLineMenu, separators included, give N = 8.
template <unsigned N>
void MVMenuAppendTable(PMenu& menu, const MVMenuEntry (&entries)[N])
{
    MVMenuAppendTable(menu, entries, N);
}

constexpr MVMenuEntry kMVSeparator = {0, nullptr};

// Uses three ids in a row from first. The repetition checks add a stored value of 0 to 2 to the
// same base: with base 34, a value of 2 marks item 36, "Every System".
void MVMenuAppendRepetitionTexts(PMenu& menu, int first)
{
    MVMenuAppend(menu, first, "1st System Only");
    MVMenuAppend(menu, first + 1, "1st System on Page");
    MVMenuAppend(menu, first + 2, "Every System");
}

// One of the three formats is enough to enable Paste; which one it is does not matter here.
bool MVMenuHasAnyClipboard()
{
    return LClipboard::HasCustomFormat(kMVClipboardSelectionType) || LClipboard::HasCustomFormat(kMVClipboardBarsType) ||
           LClipboard::HasCustomFormat(kMVClipboardStaffType);
}

// Null for the last bar. With barCount 4, bar 2 gives bars[3] and bar 3 gives null, so callers
// must test the result.
MVBar* MVMenuNextBar(const MVScore& score, const MVBar& bar)
{
    return bar.index + 1 < score.barCount ? score.bars[bar.index + 1] : nullptr;
}

} // namespace

// --- Showing ---------------------------------------------------------------

void MVEditorView::DisplayContextMenu(LPopupMenu& menu) { DisplayPopupMenu(menu); }

// Each node knows which of its object's menus stands for it.
void MVEditorView::ShowNodePopupMenu(MVPickable& node) { MVShowNodeMenu(node); }

namespace {

// Records the context item and shows the menu; the menu goes with the
// scope on every path.
void MVShowContextMenu(MVEditorView& view, LPopupMenu& menu, void* item, int kind)
{
    // Kind and item are stored before the menu is displayed, so they are in place while it is up.
    // The item is an untyped pointer and the kind tells what it points to, for example 2 for a
    // cell and 3 for a bar. The two must be set as a pair, and they are not reset here when the
    // menu closes.
    view.nContextItemKind = kind;
    view.pContextItem = item;
    view.DisplayContextMenu(menu);
}

} // namespace

// The usual order of the Show methods: append the items, set marks and enabled states by id, then
// display. The checks have to come after the appending because they address items that must
// already be in the menu.
void MVEditorView::ShowDefaultMenu(MVCell* cell)
{
    if (!cell)
        return;
    LPopupMenu menu;
    AppendDefaultMenuItems(*menu.GetMenu());
    CheckDefaultMenu(*menu.GetMenu(), *cell);
    MVShowContextMenu(*this, menu, cell, 2);
}

void MVEditorView::ShowClefMenu(MVCell& cell)
{
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    // A submenu that could not be made is left out with its items, and the rest of the menu is
    // still built.
    if (PMenu* clefs = MVMenuAppendSubmenu(m, "Clef"))
        AppendClefSignatureMenuItems(*clefs);
    if (PMenu* repetition = MVMenuAppendSubmenu(m, "Repetition"))
        AppendClefRepetitionMenuItems(*repetition);
    MVMenuAppend(m, 207, "Enable Playback");
    MVMenuAppend(m, 223, "Edit Drum Kit Map...");
    MVMenuAppend(m, 258, "Edit String Tuning...");
    // The checks get the top menu although the clef and repetition items sit in its submenus; they
    // are addressed by id from there.
    CheckClefMenu(m, cell);
    MVShowContextMenu(*this, menu, &cell, 2);
}

void MVEditorView::ShowKeyMenu(MVCell& cell)
{
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    if (PMenu* keys = MVMenuAppendSubmenu(m, "Key Signature"))
        AppendKeySignatureMenuItems(*keys);
    if (PMenu* repetition = MVMenuAppendSubmenu(m, "Repetition"))
        AppendKeyRepetitionMenuItems(*repetition);
    // The marked key comes from the cell, while the mark on "Single Staff Only" comes from a
    // setting of the view.
    CheckKeySubmenu(m, cell.key, bKeySingleStaffOnly);
    // The repetition setting belongs to the score, so without a score its three items stay
    // unmarked.
    if (pScore)
        CheckKeyRepetitionMenuItems(m, *pScore);
    MVShowContextMenu(*this, menu, &cell, 2);
}

void MVEditorView::ShowTimeSignatureMenu(MVBar* bar)
{
    if (!bar)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    AppendTimeSignatureMenuItems(m);
    MVMenuAppendSeparator(m);
    if (PMenu* repetition = MVMenuAppendSubmenu(m, "Repetition"))
        AppendTimeRepetitionMenuItems(*repetition);
    // The signature is read from the bar, not from a cell, and so the bar is also what gets
    // recorded as the context item, with kind 3.
    CheckTimeSignatureMenuItems(m, *bar);
    if (pScore)
        CheckTimeRepetitionMenuItems(m, *pScore);
    MVShowContextMenu(*this, menu, bar, 3);
}

// The ids 52 to 57 follow the numeric values of the bar line types, since CheckBarLineMenu marks
// 52 plus the type. The separators between them use up no id.
void MVEditorView::ShowBarLineMenu(MVBar* bar)
{
    if (!bar)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    const MVMenuEntry lines[] = {{52, "Standard"}, {53, "Double"},     {54, "End"},          kMVSeparator,
                                 {55, "Begin Repeat"}, {56, "End Repeat"}, {57, "Double Repeat"}, kMVSeparator};
    MVMenuAppendTable(m, lines);
    if (PMenu* markers = MVMenuAppendSubmenu(m, "Markers"))
        AppendMarkersMenuItems(*markers);
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 69, "Delete", kMVMenuShortcutCommandDelete);
    // Has to follow the Markers submenu, because it sets the marks and the enabled state of the
    // marker items too.
    CheckBarLineMenu(m, *bar);
    MVShowContextMenu(*this, menu, bar, 3);
}

void MVEditorView::ShowStartBarLineMenu(MVBar& bar)
{
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 304, "Remove");
    MVShowContextMenu(*this, menu, &bar, 3);
}

// Item 151 is also "Tempo Mark..." in the default menu. There the context item is a cell with kind
// 2, here it is a bar with kind 3, so the id alone does not tell what was clicked.
void MVEditorView::ShowMetronomeMarkMenu(MVBar* bar)
{
    if (!bar)
        return;
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 151, "Edit...");
    MVMenuAppend(*menu.GetMenu(), 152, "Delete");
    MVShowContextMenu(*this, menu, bar, 3);
}

void MVEditorView::ShowLayoutControlIconMenu(MVBar* bar)
{
    if (!bar)
        return;
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 182, "Remove");
    MVShowContextMenu(*this, menu, bar, 3);
}

// The item is a bar as in the kind 3 menus, but it is recorded as kind 9, which keeps a click on
// the rest apart from one on the bar.
void MVEditorView::ShowMultiMeasureRestMenu(MVBar* bar)
{
    if (!bar)
        return;
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 153, "Set Rest Duration...");
    MVMenuAppend(*menu.GetMenu(), 154, "Remove Rest");
    MVShowContextMenu(*this, menu, bar, 9);
}

// Items 117 and 118 appear in the Measure submenu as well. Here the context item is the bracket
// itself, there it is the cell that was clicked.
void MVEditorView::ShowVoltaMenu(MVVoltaBracket* bracket)
{
    if (!bracket)
        return;
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 118, "Edit Volta...");
    MVMenuAppend(*menu.GetMenu(), 117, "Remove Volta");
    MVShowContextMenu(*this, menu, bracket, 16);
}

// Id 105 stands for Delete in many of these menus; the recorded kind and item tell which object it
// is meant for.
void MVEditorView::ShowSimileMenu(MVSimile* simile)
{
    if (!simile)
        return;
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 105, "Delete");
    MVShowContextMenu(*this, menu, simile, 11);
}

void MVEditorView::ShowTieMenu(MVTie* tie)
{
    if (!tie)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    MVMenuAppend(m, 309, "Up");
    MVMenuAppend(m, 310, "Down");
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 105, "Delete", kMVMenuShortcutForwardDelete);
    // A tie with neither of the two orientations leaves both items unmarked.
    MVMenuCheck(m, 309, tie->orientation == MVOrientationUp);
    MVMenuCheck(m, 310, tie->orientation == MVOrientationDown);
    MVShowContextMenu(*this, menu, tie, 18);
}

void MVEditorView::ShowSlurMenu(MVSlur* slur)
{
    if (!slur)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    MVMenuAppend(m, 189, "Up");
    MVMenuAppend(m, 190, "Down");
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 105, "Delete", kMVMenuShortcutForwardDelete);
    // The placement counts only while bPlacementSet is true; otherwise both items stay unmarked,
    // whatever value the field holds.
    MVMenuCheck(m, 189, slur->bPlacementSet && slur->placement == MVOrientationUp);
    MVMenuCheck(m, 190, slur->bPlacementSet && slur->placement == MVOrientationDown);
    // The stave is reached through the slur's start note. In a numbered stave the direction cannot
    // be chosen, so both items are disabled, but a mark set above remains. If the start note, its
    // cell or the stave is missing, they stay enabled.
    const MVCell* cell = slur->start ? slur->start->GetCell() : nullptr;
    if (cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered) {
        MVMenuEnable(m, 189, false);
        MVMenuEnable(m, 190, false);
    }
    MVShowContextMenu(*this, menu, slur, 17);
}

void MVEditorView::ShowShiftSlideMenu(MVShiftSlide& slide)
{
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    MVMenuAppend(m, 246, "Show text symbol");
    MVMenuAppend(m, 247, "Set as default");
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 105, "Delete", kMVMenuShortcutForwardDelete);
    // Only item 246 reflects a state of the slide; "Set as default" is a plain action and gets no
    // mark.
    MVMenuCheck(m, 246, slide.bShowSymbol);
    MVShowContextMenu(*this, menu, &slide, 13);
}

void MVEditorView::ShowStringArticulationMenu(MVStringArticulation& articulation)
{
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    // The display-text group reads the kind while it is appended.
    nContextItemKind = 14;
    MVMenuAppend(m, 248, "Up");
    MVMenuAppend(m, 249, "Down");
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 250, "Hammer On");
    MVMenuAppend(m, 251, "Pull Off");
    // Because the kind is already 14 at this point, the group marks "Current Symbol" from this
    // articulation. With the kind of an earlier menu still in place the mark would be missing.
    AppendDisplayTextSubMenu(m, &articulation);
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 105, "Delete", kMVMenuShortcutForwardDelete);
    // As with slurs, the placement is read only when it has been set, so an articulation without
    // one shows neither Up nor Down as chosen.
    MVMenuCheck(m, 248, articulation.bPlacementSet && articulation.placement == MVOrientationUp);
    MVMenuCheck(m, 249, articulation.bPlacementSet && articulation.placement == MVOrientationDown);
    // Type 1 marks "Hammer On" and type 2 "Pull Off"; other values mark neither.
    MVMenuCheck(m, 250, static_cast<int>(articulation.type) == 1);
    MVMenuCheck(m, 251, static_cast<int>(articulation.type) == 2);
    MVShowContextMenu(*this, menu, &articulation, 14);
}

void MVEditorView::ShowBendMenu(MVBend& bend)
{
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 277, "Edit...");
    MVMenuAppendSeparator(*menu.GetMenu());
    MVMenuAppend(*menu.GetMenu(), 105, "Delete", kMVMenuShortcutForwardDelete);
    MVShowContextMenu(*this, menu, &bend, 15);
}

// Its Edit item has id 91 and kind 1, where the cell text menu below uses 92 and kind 4, so the
// two sorts of text stay distinct.
void MVEditorView::ShowPlaceholderTextMenu(MVText* text)
{
    if (!text)
        return;
    LPopupMenu menu;
    MVMenuAppend(*menu.GetMenu(), 91, "Edit...");
    MVShowContextMenu(*this, menu, text, 1);
}

void MVEditorView::ShowTextMenu(MVCellText* text)
{
    if (!text)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    MVMenuAppend(m, 92, "Edit...");
    MVMenuAppendSeparator(m);
    AppendCommonEditMenu(m);
    AppendSelectMenu(m);
    MVShowContextMenu(*this, menu, text, 4);
}

void MVEditorView::ShowDynamicsMenu(MVDynamics* dynamics)
{
    if (!dynamics)
        return;
    LPopupMenu menu;
    AppendCommonEditMenu(*menu.GetMenu());
    AppendSelectMenu(*menu.GetMenu());
    MVShowContextMenu(*this, menu, dynamics, 6);
}

void MVEditorView::ShowChordMenu(MVChord* chord)
{
    if (!chord)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    MVMenuAppend(m, 174, "Edit...");
    AppendCommonEditMenu(m);
    AppendSelectMenu(m);
    const MVMenuEntry display[] = {kMVSeparator,
                                   {175, "Show Name only"},
                                   {176, "Show Diagram only"},
                                   {177, "Show Name and Diagram"},
                                   kMVSeparator,
                                   {178, "Font Style..."},
                                   kMVSeparator,
                                   {179, "Set Style as Default"}};
    MVMenuAppendTable(m, display);
    // The low two bits hold the choice: 1 is the name, 2 the diagram and 3 both. A display value
    // of 7 is cut down to 3 and marks item 177; a result of 0 marks none.
    const unsigned flags = chord->chordInfo.display & 3u;
    MVMenuCheck(m, 175, flags == 1);
    MVMenuCheck(m, 176, flags == 2);
    MVMenuCheck(m, 177, flags == 3);
    bool diagram = false;
    // A diagram needs at least one string that is not muted. The second bound keeps the index
    // inside the frets array should stringCount exceed kMaxStrings. With no strings the result
    // stays false.
    for (unsigned s = 0; s < chord->chordInfo.stringCount && s < MVChordInfo::kMaxStrings; ++s)
        diagram = diagram || chord->chordInfo.frets[s] != MVChordInfo::kFretMuted;
    // Without a diagram the two choices that would show one are disabled, while "Show Name only"
    // stays available.
    MVMenuEnable(m, 176, diagram);
    MVMenuEnable(m, 177, diagram);
    MVShowContextMenu(*this, menu, chord, 12);
}

void MVEditorView::ShowBeamMenu(MVBeam* beam)
{
    if (!beam)
        return;
    LPopupMenu menu;
    AppendBeamMenuItems(*menu.GetMenu());
    CheckBeamOrientationItems(*menu.GetMenu(), *beam);
    MVShowContextMenu(*this, menu, beam, 10);
}

void MVEditorView::ShowTupletMenu(MVTuplet* tuplet)
{
    if (!tuplet)
        return;
    LPopupMenu menu;
    AppendTupletMenuItems(*menu.GetMenu());
    // Marks the Auto or explicit choice in each of the three submenus, so it has to follow the
    // appending above.
    CheckTupletMenuItems(tuplet, *menu.GetMenu());
    MVShowContextMenu(*this, menu, tuplet, 8);
}

void MVEditorView::ShowLyricMenu(MVLyric* lyric)
{
    if (!lyric)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    MVMenuAppend(m, 93, "Edit...");
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 95, "Cut", kMVMenuShortcutCommandX);
    MVMenuAppend(m, 94, "Copy", kMVMenuShortcutCommandC);
    if (PMenu* paste = MVMenuAppendSubmenu(m, "Paste")) {
        MVMenuAppend(*paste, 99, "Paste");
        MVMenuAppend(*paste, 100, "Paste Before");
        MVMenuAppend(*paste, 101, "Paste After");
    }
    if (PMenu* remove = MVMenuAppendSubmenu(m, "Delete")) {
        MVMenuAppend(*remove, 96, "Delete", kMVMenuShortcutCommandDelete);
        MVMenuAppend(*remove, 97, "Delete Verse");
    }
    AppendSelectMenu(m);
    MVMenuAppendSeparator(m);
    MVMenuAppend(m, 98, "Align Verse Vertically");
    // Asked once and applied to the three paste items, which must keep the consecutive ids 99 to
    // 101 for the loop to reach them.
    const bool free = IsFreeLyricsCopied();
    for (int id = 99; id <= 101; ++id)
        MVMenuEnable(m, id, free);
    MVShowContextMenu(*this, menu, lyric, 5);
}

// --- Item groups -------------------------------------------------------------

void MVEditorView::AppendCommonEditMenu(PMenu& menu) const
{
    // The default menu uses the same ids for Cut and Copy, so these commands are told apart by the
    // context kind and not by the id.
    MVMenuAppend(menu, 103, "Cut", kMVMenuShortcutCommandX);
    MVMenuAppend(menu, 102, "Copy", kMVMenuShortcutCommandC);
    MVMenuAppend(menu, 105, "Delete", kMVMenuShortcutForwardDelete);
}

void MVEditorView::AppendSelectMenu(PMenu& menu) const
{
    if (PMenu* select = MVMenuAppendSubmenu(menu, "Select")) {
        MVMenuAppend(*select, 301, "All Similar Items");
        MVMenuAppend(*select, 302, "All Similar Items in Staff");
        MVMenuAppend(*select, 303, "All Similar Items in Voice");
    }
}

// Has ids of its own, 134 to 138, instead of those in AppendCommonEditMenu. It ends with a
// separator, so a caller can append its own items straight after it.
void MVEditorView::AppendToolsMenuItems(PMenu& menu) const
{
    MVMenuAppend(menu, 134, "Cut", kMVMenuShortcutCommandX);
    MVMenuAppend(menu, 135, "Copy", kMVMenuShortcutCommandC);
    if (PMenu* paste = MVMenuAppendSubmenu(menu, "Paste")) {
        MVMenuAppend(*paste, 136, "Paste Before");
        MVMenuAppend(*paste, 137, "Paste After");
    }
    MVMenuAppend(menu, 138, "Delete", kMVMenuShortcutCommandDelete);
    AppendSelectMenu(menu);
    MVMenuAppendSeparator(menu);
}

// Appends items only and reads no state; the marks and enabled states come from CheckDefaultMenu
// afterwards. Several groups are shared with the menus of single objects, so a change to one of
// them shows up in both places.
void MVEditorView::AppendDefaultMenuItems(PMenu& menu)
{
    MVMenuAppend(menu, 103, "Cut", kMVMenuShortcutCommandX);
    MVMenuAppend(menu, 102, "Copy", kMVMenuShortcutCommandC);
    MVMenuAppend(menu, 104, "Paste", kMVMenuShortcutCommandV);
    MVMenuAppend(menu, 111, "Delete Measure");
    MVMenuAppendSeparator(menu);
    MVMenuAppend(menu, 106, "Auto Format Measure");
    MVMenuAppend(menu, 107, "System Margins...");
    if (PMenu* empty = MVMenuAppendSubmenu(menu, "System Empty Staves")) {
        MVMenuAppend(*empty, 299, "Hide");
        MVMenuAppend(*empty, 300, "Show");
    }
    if (PMenu* spacing = MVMenuAppendSubmenu(menu, "Spacing")) {
        MVMenuAppend(*spacing, 119, "System Spacing...");
        MVMenuAppend(*spacing, 120, "Staff Spacing...");
    }
    MVMenuAppendSeparator(menu);
    if (PMenu* clefs = MVMenuAppendSubmenu(menu, "Clef"))
        AppendClefSignatureMenuItems(*clefs);
    if (PMenu* keys = MVMenuAppendSubmenu(menu, "Key Signature"))
        AppendKeySignatureMenuItems(*keys);
    if (PMenu* times = MVMenuAppendSubmenu(menu, "Time Signature"))
        AppendTimeSignatureMenuItems(*times);
    if (PMenu* repetition = MVMenuAppendSubmenu(menu, "Repetition"))
        AppendRepetitionMenuItems(*repetition);
    MVMenuAppend(menu, 151, "Tempo Mark...");
    MVMenuAppend(menu, 308, "Split Staff...");
    MVMenuAppendSeparator(menu);
    AppendRepeatMenuItems(menu);
    MVMenuAppendSeparator(menu);
    AppendMeasureMenuItems(menu);
}

// The ids are the clef value plus one, which CheckClefSubmenu relies on. Items 6 and 7 can also be
// marked by the staff type instead of the clef, see CheckClefMenu.
void MVEditorView::AppendClefSignatureMenuItems(PMenu& menu)
{
    const MVMenuEntry clefs[] = {{1, "Treble"},     {2, "Bass"},        {3, "Alto"},
                                 {4, "Tenor"},      {5, "Treble 8vb"},  kMVSeparator,
                                 {6, "Tablature"},  kMVSeparator,       {7, "Percussion"}};
    MVMenuAppendTable(menu, clefs);
}

// The ids 8 to 22 follow the key values 0 to 14, so value 0 is C major and value 8 is F major at
// id 16. Item 23 is a separate switch outside that range and can be marked along with a key.
void MVEditorView::AppendKeySignatureMenuItems(PMenu& menu)
{
    const MVMenuEntry keys[] = {{8, "C Major/A Minor"},    kMVSeparator,
                                {9, "G Major/E Minor"},    {10, "D Major/B Minor"},
                                {11, "A Major/F# Minor"},  {12, "E Major/C# Minor"},
                                {13, "B Major/G# Minor"},  {14, "F# Major/D# Minor"},
                                {15, "C# Major/A# Minor"}, kMVSeparator,
                                {16, "F Major/D Minor"},   {17, "Bb Major/G Minor"},
                                {18, "Eb Major/C Minor"},  {19, "Ab Major/F Minor"},
                                {20, "Db Major/Bb Minor"}, {21, "Gb Major/Eb Minor"},
                                {22, "Cb Major/Ab Minor"}, kMVSeparator,
                                {23, "Single Staff Only"}};
    MVMenuAppendTable(menu, keys);
}

// The rows are in display order, not in id order: 6/4 has id 33 and stands before 6/8 with 32. The
// check therefore looks the id up in a table and does not calculate it.
void MVEditorView::AppendTimeSignatureMenuItems(PMenu& menu)
{
    const MVMenuEntry times[] = {{28, "4/4"},         {29, "3/4"},      {30, "2/4"},       {31, "2/2"},
                                 {33, "6/4"},         {32, "6/8"},      {25, "Common Time"}, {26, "Cut Time"},
                                 {27, "Free Time"},   {24, "Custom..."}};
    MVMenuAppendTable(menu, times);
}

// The bases 34, 38 and 42 must match those in the three repetition checks near the end of the
// file.
void MVEditorView::AppendClefRepetitionMenuItems(PMenu& menu) { MVMenuAppendRepetitionTexts(menu, 34); }
void MVEditorView::AppendKeyRepetitionMenuItems(PMenu& menu) { MVMenuAppendRepetitionTexts(menu, 38); }
void MVEditorView::AppendTimeRepetitionMenuItems(PMenu& menu) { MVMenuAppendRepetitionTexts(menu, 42); }

// Gathers the five repetition groups under one submenu. The label groups use the bases 46 and 49,
// directly after one another, so neither can take a fourth choice without new ids.
void MVEditorView::AppendRepetitionMenuItems(PMenu& menu)
{
    if (PMenu* clef = MVMenuAppendSubmenu(menu, "Clef"))
        AppendClefRepetitionMenuItems(*clef);
    if (PMenu* key = MVMenuAppendSubmenu(menu, "Key Signature"))
        AppendKeyRepetitionMenuItems(*key);
    if (PMenu* time = MVMenuAppendSubmenu(menu, "Time Signature"))
        AppendTimeRepetitionMenuItems(*time);
    if (PMenu* labels = MVMenuAppendSubmenu(menu, "Part Labels"))
        MVMenuAppendRepetitionTexts(*labels, 46);
    if (PMenu* full = MVMenuAppendSubmenu(menu, "Full Labels"))
        MVMenuAppendRepetitionTexts(*full, 49);
}

// The rows are ordered for reading; the ids follow the repeat mark values from 58 up. Moving a row
// is harmless, but changing an id breaks the table in CheckRepeatMenu.
void MVEditorView::AppendMarkersMenuItems(PMenu& menu)
{
    const MVMenuEntry markers[] = {{58, "None"},
                                   {59, "Coda"},
                                   {60, "Segno"},
                                   {65, "Fine"},
                                   {68, "To Coda"},
                                   {62, "Da Capo"},
                                   {64, "Da Capo al Coda"},
                                   {67, "Da Capo al Fine"},
                                   {61, "Dal Segno"},
                                   {63, "Dal Segno al Coda"},
                                   {66, "Dal Segno al Fine"}};
    MVMenuAppendTable(menu, markers);
}

void MVEditorView::AppendRepeatMenuItems(PMenu& menu)
{
    MVMenuAppend(menu, 169, "Repeat one Measure");
    MVMenuAppend(menu, 170, "Repeat two Measure");
    // The same marker items are in the bar line menu, which is why CheckRepeatMenu can serve both
    // menus.
    if (PMenu* markers = MVMenuAppendSubmenu(menu, "Markers"))
        AppendMarkersMenuItems(*markers);
}

// Offers adding, editing and removing at once, even though they exclude each other;
// CheckDefaultMenu disables those that do not fit the bar.
void MVEditorView::AppendMeasureMenuItems(PMenu& menu)
{
    if (PMenu* measure = MVMenuAppendSubmenu(menu, "Measure")) {
        const MVMenuEntry items[] = {{108, "Insert Measure Before"},
                                     {109, "Insert Measure After"},
                                     {110, "Insert New System After"},
                                     kMVSeparator,
                                     {112, "To Next System"},
                                     {113, "To Previous System"},
                                     kMVSeparator,
                                     {114, "Add Rest..."},
                                     {115, "Remove Rest"},
                                     kMVSeparator,
                                     {118, "Edit Volta..."},
                                     {116, "Add Volta"},
                                     {117, "Remove Volta"}};
        MVMenuAppendTable(*measure, items);
    }
    if (PMenu* layout = MVMenuAppendSubmenu(menu, "Measure Layout")) {
        MVMenuAppend(*layout, 180, "On New System");
        MVMenuAppend(*layout, 181, "On New Page");
    }
}

// Items 161 to 163 choose the orientation and get their mark from CheckBeamOrientationItems. The
// beam breaking items from 164 on are left unmarked by that check.
void MVEditorView::AppendBeamMenuItems(PMenu& menu) const
{
    const MVMenuEntry items[] = {{161, "Default Orientation"},
                                 {162, "Above"},
                                 {163, "Below"},
                                 kMVSeparator,
                                 {164, "Automatic beam"},
                                 {165, "Break (Primary) beam"},
                                 {166, "Break through secondary 16th beam"},
                                 {167, "Break through secondary 32nd beam"},
                                 {168, "Break through secondary 64th beam"}};
    MVMenuAppendTable(menu, items);
}

// Each submenu starts with Auto, and the explicit choices follow with consecutive ids from 124,
// 128 and 131, to which CheckTupletMenuItems adds the stored mode.
void MVEditorView::AppendTupletMenuItems(PMenu& menu) const
{
    MVMenuAppend(menu, 122, "Values...");
    MVMenuAppendSeparator(menu);
    if (PMenu* number = MVMenuAppendSubmenu(menu, "Number")) {
        const MVMenuEntry items[] = {{123, "Auto"}, kMVSeparator, {124, "None"}, {125, "Number"}, {126, "Ratio"}};
        MVMenuAppendTable(*number, items);
    }
    if (PMenu* bracket = MVMenuAppendSubmenu(menu, "Bracket")) {
        const MVMenuEntry items[] = {{127, "Auto"}, kMVSeparator, {128, "None"}, {129, "Square Bracket"}};
        MVMenuAppendTable(*bracket, items);
    }
    if (PMenu* placement = MVMenuAppendSubmenu(menu, "Placement")) {
        const MVMenuEntry items[] = {{130, "Auto"}, kMVSeparator, {131, "Above"}, {132, "Under"}};
        MVMenuAppendTable(*placement, items);
    }
}

void MVEditorView::AppendDisplayTextSubMenu(PMenu& menu, MVStringArticulation* articulation)
{
    PMenu* display = MVMenuAppendSubmenu(menu, "Display Text");
    if (!display)
        return;
    const MVMenuEntry items[] = {{254, "Current Symbol"},
                                 kMVSeparator,
                                 {255, "Enable for All Symbols"},
                                 {256, "Disable for All Symbols"},
                                 kMVSeparator,
                                 {257, "Show Text as Default"}};
    MVMenuAppendTable(*display, items);
    // The current symbol is marked only for a single articulation opened as kind 14. The caller
    // must set the kind beforehand, and may pass null when there is no such object.
    if (nContextItemKind == 14 && articulation)
        MVMenuCheck(*display, 254, articulation->bShowSymbol);
    // This mark shows the view's default, not the state of the articulation at hand.
    MVMenuCheck(*display, 257, bStringArticulationShowSymbol);
}

// --- Checks ------------------------------------------------------------------

void MVEditorView::CheckDefaultMenu(PMenu& menu, const MVCell& cell)
{
    // If one of these is missing, the menu stays as it was appended: nothing is marked and nothing
    // disabled.
    if (!cell.bar || !cell.stave || !pScore)
        return;
    const MVScore& score = *pScore;
    const MVBar& bar = *cell.bar;
    // Keys can be chosen on standard staves only. This covers items 8 to 22 and leaves the "Single
    // Staff Only" switch as it is.
    EnableKeySubmenu(menu, cell.stave->staffType == MVStaffTypeStandard);
    CheckKeySubmenu(menu, cell.key, bKeySingleStaffOnly);
    // Cut and Copy here need a state in which CanCopy agrees and no objects are selected.
    const bool copy = nSelectionCount == 0 && CanCopy();
    MVMenuEnable(menu, 103, copy);
    MVMenuEnable(menu, 102, copy);
    // A score must keep at least one bar, so the last one left cannot be deleted.
    MVMenuEnable(menu, 111, score.barCount > 1);
    MVMenuEnable(menu, 104, MVMenuHasAnyClipboard());
    const MVSystem* system = bar.system;
    const bool firstOfSystem = system && system->firstBar == bar.index;
    // For a system with firstBar 4 and barCount 3 the last bar has index 6. The test for a count
    // above zero matters: an empty system starting at 4 would otherwise name bar 3 as its last.
    const bool lastOfSystem = system && system->barCount > 0 && system->firstBar + system->barCount - 1 == bar.index;
    // Only a bar at the edge of its system can move over. One that is alone in its system is first
    // and last at once and may not move on to the next; bar 0 has no previous system to go to.
    MVMenuEnable(menu, 112, lastOfSystem && !firstOfSystem);
    MVMenuEnable(menu, 113, firstOfSystem && bar.index != 0);
    EnableSimileRepeatItems(menu, cell);
    CheckRepeatMenu(menu, bar);
    // Add Rest and Remove Rest exclude each other: a bar either carries a multi-measure rest count
    // or it does not.
    MVMenuEnable(menu, 114, bar.multiRestCount == 0);
    MVMenuEnable(menu, 115, bar.multiRestCount != 0);
    // With a volta on the bar it can be edited or removed, without one it can be added.
    const bool volta = score.GetVoltaBracket(&bar) != nullptr;
    MVMenuEnable(menu, 118, volta);
    MVMenuEnable(menu, 117, volta);
    MVMenuEnable(menu, 116, !volta);
    // Staff spacing and hiding of empty staves need at least two staves.
    const bool staves = score.staveCount > 1;
    MVMenuEnable(menu, 120, staves);
    MVMenuEnable(menu, 299, staves);
    MVMenuEnable(menu, 300, staves);
    // Shared with ShowClefMenu. It also addresses items 207, 223 and 258, which the default menu
    // does not contain.
    CheckClefMenu(menu, cell);
    CheckTimeSignatureMenuItems(menu, bar);
    MVMenuCheck(menu, 180, bar.layoutBreak == 1);
    // Break value 1 stands for a new system, and both 3 and 4 count as a new page. Other values
    // mark neither item.
    MVMenuCheck(menu, 181, bar.layoutBreak == 3 || bar.layoutBreak == 4);
    CheckRepetitionMenu(menu);
}

void MVEditorView::CheckClefMenu(PMenu& menu, const MVCell& cell)
{
    // A cell without a stave is treated as a standard one. Tablature and percussion staves show
    // their staff type as the clef and ignore cell.clef; a numbered stave gets no clef mark.
    const MVStaffType type = cell.stave ? cell.stave->staffType : MVStaffTypeStandard;
    if (type == MVStaffTypeTablature)
        MVMenuCheck(menu, 6, true);
    else if (type == MVStaffTypePercussion)
        MVMenuCheck(menu, 7, true);
    else if (type == MVStaffTypeStandard)
        CheckClefSubmenu(menu, cell.clef);
    if (pScore)
        CheckClefRepetitionMenuItems(menu, *pScore);
    MVMenuCheck(menu, 207, cell.stave && cell.stave->bPlayback);
    // String tuning is offered for tablature and the drum kit map for percussion, so at most one
    // of the two is enabled.
    MVMenuEnable(menu, 258, type == MVStaffTypeTablature);
    MVMenuEnable(menu, 223, type == MVStaffTypePercussion);
}

void MVEditorView::CheckClefSubmenu(PMenu& menu, MVClefType clef)
{
    const int c = static_cast<int>(clef);
    // Clef 0 marks item 1, Treble, and clef 6 marks item 7. A value outside 0 to 6 is passed over,
    // since adding one to it would hit an item of another group.
    if (c >= 0 && c <= 6)
        MVMenuCheck(menu, c + 1, true);
}

void MVEditorView::CheckKeySubmenu(PMenu& menu, MVKeyType key, bool singleStaff)
{
    const int k = static_cast<int>(key);
    // Key 14 marks item 22, the last one. Without the upper bound a key of 15 would mark item 23,
    // which is the single staff switch.
    if (k >= 0 && k <= 14)
        MVMenuCheck(menu, 8 + k, true);
    MVMenuCheck(menu, 23, singleStaff);
}

void MVEditorView::EnableKeySubmenu(PMenu& menu, bool enable)
{
    for (int id = 8; id <= 22; ++id)
        MVMenuEnable(menu, id, enable);
}

void MVEditorView::CheckTimeSignatureMenuItems(PMenu& menu, const MVBar& bar)
{
    const MVTimeSignature& t = bar.timeSignature;
    switch (t.form) {
    case MVTimeNumbers: {
        static const struct {
            uint32_t beats, unit;
            int id;
        } kNamed[] = {{4, 4, 28}, {3, 4, 29}, {2, 4, 30}, {2, 2, 31}, {6, 4, 33}, {6, 8, 32}};
        // "Custom..." is the fallback: 6/8 finds id 32 in the table, while 7/8 matches no row and
        // leaves 24. Beats and unit must both match, so 2/2 and 2/4 are kept apart.
        int id = 24;
        for (const auto& n : kNamed)
            if (n.beats == t.beats && n.unit == t.beatUnit)
                id = n.id;
        MVMenuCheck(menu, id, true);
        break;
    }
    case MVTimeCommon:
        MVMenuCheck(menu, 25, true);
        break;
    case MVTimeCut:
        MVMenuCheck(menu, 26, true);
        break;
    case MVTimeFree:
        MVMenuCheck(menu, 27, true);
        break;
    default:
        break;
    }
}

void MVEditorView::CheckBarLineMenu(PMenu& menu, const MVBar& bar)
{
    const int t = static_cast<int>(bar.endBarLine);
    // Type 0 marks "Standard" and type 5 "Double Repeat". The bound keeps a larger value from
    // marking an item in the Markers group, which starts at 58.
    if (t >= 0 && t <= 5)
        MVMenuCheck(menu, 52 + t, true);
    CheckRepeatMenu(menu, bar);
    const MVBar* next = pScore ? MVMenuNextBar(*pScore, bar) : nullptr;
    // The bar line can be deleted only between two bars of the same system, which rules out the
    // last bar of a system and of the score.
    MVMenuEnable(menu, 69, next && next->system == bar.system);
}

void MVEditorView::CheckRepeatMenu(PMenu& menu, const MVBar& bar)
{
    // Indexed by the repeat mark value, so its order must follow the enumeration and not the order
    // of the menu. A value of 10 leads to item 68, "To Coda".
    static const int kMarkerIds[] = {58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68};
    const int m = static_cast<int>(bar.repeatMark);
    // The segno of a bar shows at the start of the next bar's item.
    if (m >= 1 && m <= 10 && m != MVBarRepeatSegno)
        MVMenuCheck(menu, kMarkerIds[m], true);
    const MVBar* next = pScore ? MVMenuNextBar(*pScore, bar) : nullptr;
    // The segno is kept on the following bar, so the last bar of a score cannot offer it. If bar 5
    // carries the mark, item 60 is checked in the menu of bar 4.
    MVMenuEnable(menu, 60, next != nullptr);
    if (next)
        MVMenuCheck(menu, 60, next->repeatMark == MVBarRepeatSegno);
}

void MVEditorView::EnableSimileRepeatItems(PMenu& menu, const MVCell& cell)
{
    const MVBar* bar = cell.bar;
    // The first bar has nothing before it to repeat, and a multi-measure rest cannot take a repeat
    // sign. This also establishes that bar and pScore are set before the next line uses them.
    const bool one = bar && pScore && bar->index != 0 && bar->multiRestCount == 0;
    const MVBar* next = one ? MVMenuNextBar(*pScore, *bar) : nullptr;
    MVMenuEnable(menu, 169, one);
    // The two-measure repeat covers the next bar as well, so that bar must exist and must not be a
    // multi-measure rest either.
    MVMenuEnable(menu, 170, one && next && next->multiRestCount == 0);
}

void MVEditorView::CheckRepetitionMenu(PMenu& menu)
{
    if (!pScore)
        return;
    CheckClefRepetitionMenuItems(menu, *pScore);
    CheckKeyRepetitionMenuItems(menu, *pScore);
    CheckTimeRepetitionMenuItems(menu, *pScore);
    // The settings are stored as numbers from 0 to 2. The upper bound matters because the two
    // label groups touch: a part label value of 3 would mark item 49 in the Full Labels group.
    if (pScore->partLabelRepetition >= 0 && pScore->partLabelRepetition <= 2)
        MVMenuCheck(menu, 46 + pScore->partLabelRepetition, true);
    if (pScore->fullLabelRepetition >= 0 && pScore->fullLabelRepetition <= 2)
        MVMenuCheck(menu, 49 + pScore->fullLabelRepetition, true);
}

// Called for the clef menu and through CheckRepetitionMenu for the default menu. A value outside 0
// to 2 leaves all three items unmarked.
void MVEditorView::CheckClefRepetitionMenuItems(PMenu& menu, const MVScore& score)
{
    if (score.clefRepetition >= 0 && score.clefRepetition <= 2)
        MVMenuCheck(menu, 34 + score.clefRepetition, true);
}

void MVEditorView::CheckKeyRepetitionMenuItems(PMenu& menu, const MVScore& score)
{
    if (score.keyRepetition >= 0 && score.keyRepetition <= 2)
        MVMenuCheck(menu, 38 + score.keyRepetition, true);
}

void MVEditorView::CheckTimeRepetitionMenuItems(PMenu& menu, const MVScore& score)
{
    if (score.timeRepetition >= 0 && score.timeRepetition <= 2)
        MVMenuCheck(menu, 42 + score.timeRepetition, true);
}

void MVEditorView::CheckTupletMenuItems(const MVTuplet* tuplet, PMenu& menu)
{
    if (!tuplet)
        return;
    const MVTuplet& t = *tuplet;
    // A mode counts only while its flag is set; without the flag Auto is marked and the stored
    // number ignored. With the flag, a numberMode of 2 marks item 126, "Ratio". Bracket and
    // placement work in the same way.
    if (!(t.flags & MVTuplet::kNumberModeSet))
        MVMenuCheck(menu, 123, true);
    else if (t.numberMode >= 0 && t.numberMode <= 2)
        MVMenuCheck(menu, 124 + t.numberMode, true);
    if (!(t.flags & MVTuplet::kBracketModeSet))
        MVMenuCheck(menu, 127, true);
    else if (t.bracketMode >= 0 && t.bracketMode <= 1)
        MVMenuCheck(menu, 128 + t.bracketMode, true);
    if (!(t.flags & MVTuplet::kPlacementSet))
        MVMenuCheck(menu, 130, true);
    else if (t.placement >= 0 && t.placement <= 1)
        MVMenuCheck(menu, 131 + t.placement, true);
    const MVCell* cell = t.first ? t.first->GetCell() : nullptr;
    // In a numbered stave the placement cannot be chosen. The items are only disabled, so the
    // current choice can still be seen by its mark.
    if (cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered)
        for (int id = 130; id <= 132; ++id)
            MVMenuEnable(menu, id, false);
}

void MVEditorView::CheckBeamOrientationItems(PMenu& menu, const MVBeam& beam)
{
    // The value -1 means that no note has been read yet, so the first note sets the orientation
    // the others are compared with.
    int agreed = -1;
    bool differ = false;
    // The cast below is valid only for this note class. A beam that starts with something else is
    // not walked, and agreed stays at -1.
    if (beam.firstNote && beam.firstNote->GetNoteClassType() == MVNoteClassNote) {
        MVScoreNoteVoiceIteratorT<true> it(*static_cast<const MVNote*>(beam.firstNote), pScore);
        // A group never spans more notes than the score has; the guard only
        // stops a broken chain.
        for (unsigned guard = 0; it.IsValid() && guard < 100000; it.Next(), ++guard) {
            const int o = static_cast<int>(it.Get()->GetBeamOrientation());
            if (agreed == -1)
                agreed = o;
            else if (agreed != o)
                differ = true;
            // The test comes after the comparison, so the last note is still counted before the
            // walk ends.
            if (it.Get() == beam.lastNote)
                break;
        }
    }
    // Mixed, automatic and unknown orientations all show as "Default Orientation". Notes set to
    // up, up and down differ and mark 161; three set to up mark 162, "Above".
    if (differ || agreed == MVOrientationAuto || agreed == -1)
        MVMenuCheck(menu, 161, true);
    else if (agreed == MVOrientationUp)
        MVMenuCheck(menu, 162, true);
    else if (agreed == MVOrientationDown)
        MVMenuCheck(menu, 163, true);
}
