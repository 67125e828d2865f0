// The menus of a note head: the pitch menu, which offers almost every
// note-level edit checked from the note and the pitch, and the smaller
// grace-note menu.

#include <cstdio>

#include "app/editor/MVContextMenu.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "mac/windows/LClipboard.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"

namespace {

// More instruments than this at one stave position are not offered.
constexpr unsigned kMVPitchMenuMaxInstruments = 8;

// Both ends are included, so a caller names the first and last item of a block. This relies on the
// ids of a group being consecutive; an item inserted into the middle of a block would be switched
// with its neighbours.
void MVPitchMenuEnableRange(PMenu& menu, int first, int last, bool enable)
{
    for (int id = first; id <= last; ++id)
        MVMenuEnable(menu, id, enable);
}

// Follows pitch, note, cell and stave, and gives null as soon as the note or the cell is missing.
// The drum kit items treat null like a stave that is not percussion.
const MVStave* MVPitchMenuStave(const MVPitch& pitch)
{
    const MVCell* cell = pitch.note ? pitch.note->GetCell() : nullptr;
    return cell ? cell->stave : nullptr;
}

// The semitone a drum kit entry is looked up by: no accidental counts as
// natural.
uint32_t MVPitchMenuSemitone(const MVPitch& pitch)
{
    const MVAccidentalType a = pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental;
    return MVNoteSemitone(pitch.step, a, 0);
}

} // namespace

// --- Groups of the note-head menus -------------------------------------------

void MVEditorView::AppendAccidentalSubMenu(PMenu& menu) const
{
    // The ids follow the numeric value of the accidental and not the order on screen: both Show
    // methods check 71 + accidental. A value of 2 therefore marks 73, "Sharp". Rearranging the
    // rows is harmless, renumbering them is not.
    PMenu* sub = MVMenuAppendSubmenu(menu, "Accidental", 70);
    if (!sub)
        return;
    MVMenuAppend(*sub, 74, "None");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 72, "Natural");
    MVMenuAppend(*sub, 73, "Sharp");
    MVMenuAppend(*sub, 71, "Flat");
    MVMenuAppend(*sub, 75, "Double Sharp");
    MVMenuAppend(*sub, 76, "Double Flat");
}

void MVEditorView::AppendDurationSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Duration");
    if (!sub)
        return;
    // The position in this table is the note type, since the check mark goes to 77 + noteType.
    // Type 3 gives 80, "Eighth/Quaver". A new text has to keep that order.
    static const char* const kTexts[] = {"Whole/Semibreve",     "Half/Minim",
                                         "Quarter/Crotchet",    "Eighth/Quaver",
                                         "Sixteenth/Semiquaver", "Thirty-second/Demisemiquaver",
                                         "Sixty-fourth/hemidemisemiquaver"};
    for (int i = 0; i < 7; ++i)
        MVMenuAppend(*sub, 77 + i, kTexts[i]);
}

// The ids are 84 plus the number of dots, so "None" is simply zero dots and three dots is the last
// value with an item.
void MVEditorView::AppendDotsSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Dots");
    if (!sub)
        return;
    MVMenuAppend(*sub, 84, "None");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 85, "One");
    MVMenuAppend(*sub, 86, "Two");
    MVMenuAppend(*sub, 87, "Three");
}

void MVEditorView::AppendTieMenu(PMenu& menu) const { MVMenuAppend(menu, 88, "Tied"); }

// Id 139 is also the single "Grace Note" item of the grace-note menu, where it is shown checked.
// Whatever acts on 139 has to cope with both a normal note and a grace note.
void MVEditorView::AppendGraceNoteSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Grace Note");
    if (!sub)
        return;
    MVMenuAppend(*sub, 141, "Add Acciaccatura");
    MVMenuAppend(*sub, 142, "Add Appoggiatura");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 139, "Convert to Acciaccatura");
    MVMenuAppend(*sub, 140, "Convert to Appoggiatura");
}

// Ids are 143 plus the arpeggio type, with 0 standing for no arpeggio. "None" thus fits the same
// formula as the three waves.
void MVEditorView::AppendArpeggioSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Arpeggio");
    if (!sub)
        return;
    MVMenuAppend(*sub, 143, "None");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 144, "Wave");
    MVMenuAppend(*sub, 145, "Wave Up");
    MVMenuAppend(*sub, 146, "Wave Down");
}

void MVEditorView::AppendSlideSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Indeterminate Slide", 209);
    if (!sub)
        return;
    // Rows of four: the column is the slide type and the row is the line type. ShowPitchMenu
    // computes the id from both, so the order of these texts must not change.
    static const char* const kTexts[] = {"Slide in above", "Slide in below", "Slide out up",  "Slide out down",
                                         "Plop",           "Scoop",          "Doit",          "Fall",
                                         "Plop (Wavy)",    "Scoop (Wavy)",   "Doit (Wavy)",   "Fall (Wavy)"};
    for (int i = 0; i < 12; ++i) {
        // Separates the rows of four, before "Plop" and before "Plop (Wavy)". Separators take no
        // id, so the numbering runs on across them.
        if (i == 4 || i == 8)
            MVMenuAppendSeparator(*sub);
        MVMenuAppend(*sub, 211 + i, kTexts[i]);
    }
}

// Unlike the arpeggio, "None" has no type value of its own here: type 0 is already the wavy
// glissando at 148, and 147 stands for a missing mark.
void MVEditorView::AppendGlissandoSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Glissando");
    if (!sub)
        return;
    MVMenuAppend(*sub, 147, "None");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 148, "Glissando - Wavy");
    MVMenuAppend(*sub, 149, "Glissando - Straight");
    MVMenuAppend(*sub, 150, "Portamento");
}

// Two numberings meet here. Types 1 to 5 map to 198 to 202, while the tremolos between two notes
// have types 10 to 13 and map to 203 to 206.
void MVEditorView::AppendTremoloSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Tremolo");
    if (!sub)
        return;
    MVMenuAppend(*sub, 197, "None");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 198, "Eighth through stem");
    MVMenuAppend(*sub, 199, "16th through stem");
    MVMenuAppend(*sub, 200, "32nd through stem");
    MVMenuAppend(*sub, 201, "64th through stem");
    MVMenuAppend(*sub, 202, "Buzz roll");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 203, "Eighth between notes");
    MVMenuAppend(*sub, 204, "16th between notes");
    MVMenuAppend(*sub, 205, "32nd between notes");
    MVMenuAppend(*sub, 206, "64th between notes");
}

void MVEditorView::AppendNoteheadSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Notehead", 278);
    if (!sub)
        return;
    // The index is the notehead group, used as 279 + group for a pitch's own head as well as for
    // the head a drum kit entry prescribes.
    static const char* const kTexts[] = {"Normal", "Cross",   "Diamond",         "Triangle Up",     "Triangle Down",
                                         "Plus",   "Circled", "Slashed Forward", "Slashed Backward"};
    for (int i = 0; i < 9; ++i)
        MVMenuAppend(*sub, 279 + i, kTexts[i]);
    MVMenuAppendSeparator(*sub);
    // These two are flags that can be checked alongside a notehead, not further groups, so they
    // stay outside the table above.
    MVMenuAppend(*sub, 288, "Add Parenthesis");
    MVMenuAppend(*sub, 289, "Ghost Note");
}

void MVEditorView::AppendBendSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Guitar Bend");
    if (!sub)
        return;
    MVMenuAppend(*sub, 273, "Bend");
    MVMenuAppend(*sub, 274, "Bend Release");
    MVMenuAppend(*sub, 275, "Pre-bend");
    MVMenuAppend(*sub, 276, "Pre-bend Release");
}

void MVEditorView::AppendLyricsSubMenu(PMenu& menu, const MVBaseNote* note) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Lyrics", 290);
    if (!sub)
        return;
    // The cast is valid only after the class type check. With no note, or one of another class, n
    // stays null and the neutral texts are used instead of "Add" or "Edit".
    const MVNote* n = note && note->GetNoteClassType() == MVNoteClassNote ? static_cast<const MVNote*>(note) : nullptr;
    char text[32];
    for (unsigned v = 1; v <= 5; ++v) {
        if (n)
            std::snprintf(text, sizeof(text), n->HasLyric(static_cast<unsigned char>(v)) ? "Edit Verse %u" : "Add Verse %u",
                          v);
        else
            std::snprintf(text, sizeof(text), "Verse %u", v);
        // The id is 291 plus the verse number, giving 292 to 296. Id 291 is left for the chorus,
        // which is lyric 0 and is listed last despite having the lowest id.
        MVMenuAppend(*sub, 291 + static_cast<int>(v), text);
    }
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 291, n ? (n->HasLyric(0) ? "Edit Chorus" : "Add Chorus") : "Chorus");
}

// The ids run against the display order: "Up" is 160 and "Down" is 159.
void MVEditorView::AppendStemSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Stem");
    if (!sub)
        return;
    MVMenuAppend(*sub, 160, "Up");
    MVMenuAppend(*sub, 159, "Down");
}

// The texts count from 1 but the voice index from 0: 155 + index, so index 1 is "Voice 2" at 156.
// The unison items use the same scheme from 193.
void MVEditorView::AppendVoiceSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Voice");
    if (!sub)
        return;
    MVMenuAppend(*sub, 155, "Voice 1");
    MVMenuAppend(*sub, 156, "Voice 2");
    MVMenuAppend(*sub, 157, "Voice 3");
    MVMenuAppend(*sub, 158, "Voice 4");
}

void MVEditorView::AppendUnisonSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Add Unison on");
    if (!sub)
        return;
    MVMenuAppend(*sub, 193, "Voice 1");
    MVMenuAppend(*sub, 194, "Voice 2");
    MVMenuAppend(*sub, 195, "Voice 3");
    MVMenuAppend(*sub, 196, "Voice 4");
}

void MVEditorView::AppendNameSubMenu(PMenu& menu) const
{
    PMenu* sub = MVMenuAppendSubmenu(menu, "Display Note Name");
    if (!sub)
        return;
    MVMenuAppend(*sub, 183, "Current Note");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 184, "Enable for Selected Notes");
    MVMenuAppend(*sub, 185, "Disable for Selected Notes");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 186, "Enable for All Notes");
    MVMenuAppend(*sub, 187, "Disable for All Notes");
    MVMenuAppendSeparator(*sub);
    MVMenuAppend(*sub, 188, "Show Note Name as Default");
}

// Appends the items without any state. ShowPitchMenu afterwards enables and checks them by id
// through the top menu, even those inside submenus, so an id has to be unique across the whole
// tree. A submenu that cannot be created is skipped and the rest still appears.
void MVEditorView::AppendPitchMenuItems(PMenu& menu, const MVPitch& pitch) const
{
    AppendToolsMenuItems(menu);
    AppendAccidentalSubMenu(menu);
    AppendDurationSubMenu(menu);
    AppendDotsSubMenu(menu);
    AppendTieMenu(menu);
    AppendGraceNoteSubMenu(menu);
    AppendArpeggioSubMenu(menu);
    AppendSlideSubMenu(menu);
    AppendGlissandoSubMenu(menu);
    AppendTremoloSubMenu(menu);
    AppendNoteheadSubMenu(menu);
    AppendBendSubMenu(menu);
    // The note is passed along because the lyrics texts depend on what it already carries.
    AppendLyricsSubMenu(menu, pitch.note);
    MVMenuAppendSeparator(menu);
    AppendStemSubMenu(menu);
    if (PMenu* beams = MVMenuAppendSubmenu(menu, "Beams"))
        AppendBeamMenuItems(*beams);
    MVMenuAppend(menu, 208, "Automatic Beam Mode");
    MVMenuAppendSeparator(menu);
    if (PMenu* tuplet = MVMenuAppendSubmenu(menu, "Tuplet", 121))
        AppendTupletMenuItems(*tuplet);
    MVMenuAppendSeparator(menu);
    AppendVoiceSubMenu(menu);
    AppendUnisonSubMenu(menu);
    MVMenuAppendSeparator(menu);
    AppendNameSubMenu(menu);
}

// Adds nothing unless the pitch lies on a percussion stave and a score is present, as the kit map
// is looked up through the score.
void MVEditorView::AppendPitchDrumkitMenuitems(const MVPitch& pitch, PMenu& menu) const
{
    const MVStave* stave = MVPitchMenuStave(pitch);
    if (!stave || stave->staffType != MVStaffTypePercussion || !pScore)
        return;
    MVMenuAppendSeparator(menu);
    MVMenuAppend(menu, 223, "Edit Drum Kit Map...");
    PMenu* sub = MVMenuAppendSubmenu(menu, "Default Instrument", 224);
    if (!sub)
        return;
    const MVDrumKitMap& kit = stave->GetDrumKitMap(*pScore);
    const LVector<signed char>& shared = kit.GetSharedInstruments(pitch.staffPosition);
    const uint32_t semitone = MVPitchMenuSemitone(pitch);
    for (uint64_t i = 0; i < shared.GetCount() && i < kMVPitchMenuMaxInstruments; ++i) {
        const int key = shared[i];
        // The key is a signed value used as an array index below, so entries outside the kit are
        // dropped first.
        if (key < 0 || key >= static_cast<int>(MVDrumKitMap::kKeyCount))
            continue;
        // The id comes from the position in the shared list, not from the number of items
        // appended. If the second of three entries is skipped, the others get 225 and 227, and id
        // - 225 still leads back to the list. With the limit of eight, ids end at 232.
        const int id = 225 + static_cast<int>(i);
        MVMenuAppend(*sub, id, kit.instruments[key].name);
        // Marks the instrument that the pitch's step and accidental currently select.
        if (static_cast<uint32_t>(key) == semitone)
            MVMenuCheck(*sub, id, true);
    }
}

// --- The menus ---------------------------------------------------------------

void MVEditorView::ShowGraceMenu(MVPitch* pitch)
{
    if (!pitch || !pitch->note)
        return;
    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    AppendAccidentalSubMenu(m);
    AppendDurationSubMenu(m);
    MVMenuAppend(m, 139, "Grace Note");
    // A pitch with velocity 0 gets its accidental items disabled and none of them checked.
    const bool sounding = pitch->velocity != 0;
    MVPitchMenuEnableRange(m, 71, 76, sounding);
    if (sounding && pitch->accidental >= MVAccidentalFlat && pitch->accidental <= MVAccidentalDoubleFlat)
        MVMenuCheck(m, 71 + static_cast<int>(pitch->accidental), true);
    // The whole note is not offered for a grace note, which is why the check mark below starts at
    // type 1.
    MVMenuEnable(m, 77, false);
    MVMenuCheck(m, 139, true);
    const int type = static_cast<int>(pitch->note->noteType);
    if (type >= 1 && type <= 6)
        MVMenuCheck(m, 77 + type, true);
    // Set before the menu opens so that the item is in place while it is shown. Only the pointer
    // is kept, so the pitch must stay alive for as long as pContextItem is used.
    nContextItemKind = 7;
    pContextItem = pitch;
    DisplayContextMenu(menu);
}

// Builds the full menu first, then sets its state group by group. Later steps may override earlier
// ones, so their order matters.
void MVEditorView::ShowPitchMenu(MVPitch* pitch)
{
    if (!pitch || !pScore || !pitch->note)
        return;
    MVBaseNote& base = *pitch->note;
    // Voice, cell and stave are dereferenced below without further tests, and the cast to MVNote
    // depends on the class type. A note failing one of these checks gets no menu.
    if (base.GetNoteClassType() != MVNoteClassNote || !base.GetVoice() || !base.GetCell() || !base.GetCell()->stave)
        return;
    MVNote& note = static_cast<MVNote&>(base);
    const MVStave& stave = *note.GetCell()->stave;
    const MVStaffType staffType = stave.staffType;
    const bool rest = note.IsRest();

    LPopupMenu menu;
    PMenu& m = *menu.GetMenu();
    AppendPitchMenuItems(m, *pitch);
    AppendPitchDrumkitMenuitems(*pitch, m);

    // 1. accidentals
    const bool accidentals = pitch->IsDisplayAccidental();
    MVPitchMenuEnableRange(m, 71, 76, accidentals);
    if (accidentals && pitch->accidental >= MVAccidentalFlat && pitch->accidental <= MVAccidentalDoubleFlat)
        MVMenuCheck(m, 71 + static_cast<int>(pitch->accidental), true);
    // 2. dots
    if (note.dots <= 3)
        MVMenuCheck(m, 84 + static_cast<int>(note.dots), true);
    // 3. arpeggio
    MVPitchMenuEnableRange(m, 144, 146, !rest);
    // No mark counts as type 0, which checks "None". The range above starts at 144, so "None" is
    // left alone even on a rest.
    const MVArpeggioMark* arpeggio = note.Marks().arpeggio;
    const int arpeggioType = arpeggio ? static_cast<int>(arpeggio->type) : 0;
    if (arpeggioType >= 0 && arpeggioType <= 3)
        MVMenuCheck(m, 143 + arpeggioType, true);
    // 4. slides
    MVPitchMenuEnableRange(m, 211, 222, !rest);
    // A note can have a slide in and a slide out at once, so two items may be checked.
    for (const MVSlideMark* slide : {note.Marks().slideIn, note.Marks().slideOut}) {
        if (!slide)
            continue;
        // For example, type 1 with line type 2 gives 211 + 1 + 8 = 220, "Scoop (Wavy)".
        const int id = 211 + static_cast<int>(slide->type) + 4 * static_cast<int>(slide->lineType);
        if (id >= 211 && id <= 222)
            MVMenuCheck(m, id, true);
    }
    // 5. glissando
    MVPitchMenuEnableRange(m, 148, 150, !rest);
    // The glissando is read from the marks of the pitch, whereas arpeggio, slides and tremolo come
    // from the note, so two heads of one chord can show different states.
    if (const MVGlissando* glissando = pitch->Marks().glissando) {
        const int g = static_cast<int>(glissando->type);
        if (g >= 0 && g <= 2)
            MVMenuCheck(m, 148 + g, true);
    } else {
        MVMenuCheck(m, 147, true);
    }
    // 6. tremolo
    MVPitchMenuEnableRange(m, 198, 202, !rest);
    // A tremolo between notes additionally needs a second note to reach; without a target these
    // four stay disabled.
    MVPitchMenuEnableRange(m, 203, 206, !rest && MVTremolo::FindTwoNoteTremoloTarget(static_cast<const MVBaseNote&>(note)));
    const MVTremolo* tremolo = note.Marks().tremolo;
    // A tremolo counts only at the note it names as its own; a note that merely refers to it shows
    // "None". Type 12 checks 205, "32nd between notes", and a value in the gap from 6 to 9 falls
    // back to "None".
    const int tremoloType = tremolo && tremolo->note == &note ? static_cast<int>(tremolo->type) : 0;
    if (tremoloType >= 1 && tremoloType <= 5)
        MVMenuCheck(m, 197 + tremoloType, true);
    else if (tremoloType >= 10 && tremoloType <= 13)
        MVMenuCheck(m, 203 + tremoloType - 10, true);
    else
        MVMenuCheck(m, 197, true);
    // 7. notehead
    MVMenuEnable(m, 278, !rest);
    if (!rest) {
        int group = static_cast<int>(pitch->noteHead);
        // On a percussion stave the kit map decides the head, so the instrument's group replaces
        // the pitch's own. If the semitone has no kit entry, the pitch's head is kept.
        if (staffType == MVStaffTypePercussion) {
            const uint32_t semitone = MVPitchMenuSemitone(*pitch);
            if (semitone < MVDrumKitMap::kKeyCount)
                group = stave.GetDrumKitMap(*pScore).instruments[semitone].noteheadGroup;
        }
        if (group >= 0 && group <= 8)
            MVMenuCheck(m, 279 + group, true);
        MVMenuCheck(m, 288, pitch->bParenthesized);
        MVMenuCheck(m, 289, pitch->bGhostNote);
        const bool percussion = staffType == MVStaffTypePercussion;
        // A ghost note keeps the first five heads only on percussion, and there it loses the
        // parenthesis item. Otherwise those heads need a standard or percussion stave, and the
        // parenthesis is available.
        if (pitch->bGhostNote) {
            MVPitchMenuEnableRange(m, 279, 283, percussion);
            MVMenuEnable(m, 288, !percussion);
        } else {
            MVPitchMenuEnableRange(m, 279, 283, staffType == MVStaffTypeStandard || percussion);
            MVMenuEnable(m, 288, true);
        }
    }
    // 8. guitar bends
    MVPitchMenuEnableRange(m, 273, 276, !rest);
    // 10. tie
    MVMenuCheck(m, 88, pitch->Marks().tie != nullptr);
    MVMenuEnable(m, 88, IsTieEnable(pitch));
    // 11. tuplet
    const MVTuplet* tuplet = note.GetTuplet();
    MVPitchMenuEnableRange(m, 122, 132, tuplet != nullptr);
    if (tuplet)
        CheckTupletMenuItems(tuplet, m);
    // 12. voices
    const MVVoice* voice = note.GetVoice();
    const int ownVoice = static_cast<int>(voice->index);
    // With several notes or bars selected there is no single current voice, so the four items are
    // enabled and none is checked. For a single note its own voice is checked but disabled, as
    // moving it there would change nothing.
    if (nSelectionCount > 1 || HasBarSelection()) {
        MVPitchMenuEnableRange(m, 155, 158, true);
    } else if (ownVoice >= 0 && ownVoice <= 3) {
        MVMenuCheck(m, 155 + ownVoice, true);
        MVMenuEnable(m, 155 + ownVoice, false);
    }
    for (unsigned v = 0; v < 4; ++v)
        MVMenuEnable(m, 193 + static_cast<int>(v), CanAddUnison(note, v));
    // note names
    const bool nameable = staffType == MVStaffTypeStandard && !rest;
    MVMenuEnable(m, 183, nameable);
    if (nameable)
        MVMenuCheck(m, 183, pitch->bShowName);
    // One selected note is enough here, while the voice items and the grace conversion treat only
    // more than one as a multiple selection.
    const bool selected = nSelectionCount != 0 || HasBarSelection();
    MVMenuEnable(m, 184, selected);
    MVMenuEnable(m, 185, selected);
    MVMenuCheck(m, 188, pScore->bShowPitchNames);
    // paste
    const bool objects = LClipboard::HasCustomFormat(kMVClipboardSelectionType);
    MVMenuEnable(m, 136, objects);
    MVMenuEnable(m, 137, objects);
    // beam direction and stems
    const bool beamed = note.beam != nullptr;
    MVPitchMenuEnableRange(m, 161, 163, beamed);
    if (beamed)
        CheckBeamOrientationItems(m, *note.beam);
    // Stem direction is offered only for an unbeamed note; a beamed one has the beam orientation
    // items 161 to 163 instead.
    MVMenuEnable(m, 160, !beamed && !rest);
    MVMenuEnable(m, 159, !beamed && !rest);
    // Without a fixed stem neither direction is checked, even though the note still has an
    // orientation.
    if (!beamed && note.bStemFixed) {
        MVMenuCheck(m, 159, note.GetStemOrientation() == MVOrientationDown);
        MVMenuCheck(m, 160, note.GetStemOrientation() == MVOrientationUp);
    }
    // grace conversion
    const bool convertible = nSelectionCount > 1 ? IsSelectedConvertible() : IsGraceNoteConvertible(*pitch);
    MVMenuEnable(m, 139, convertible);
    MVMenuEnable(m, 140, convertible);
    MVMenuEnable(m, 141, !rest);
    MVMenuEnable(m, 142, !rest);
    // automatic beaming
    const bool beamable = !rest && note.noteType >= MVNoteTypeEighth && note.noteType <= MVNoteTypeSixtyFourth;
    MVMenuEnable(m, 208, beamable);
    MVMenuCheck(m, 208, beamable && note.beamBreak == 0);
    // note value
    const int type = static_cast<int>(note.noteType);
    if (type >= 0 && type <= 6)
        MVMenuCheck(m, 77 + type, true);
    // Has to follow the tremolo step, which may have enabled these items. On a numbered stave the
    // whole group is disabled, "None" included, though its check mark remains.
    if (staffType == MVStaffTypeNumbered)
        MVPitchMenuEnableRange(m, 197, 206, false);

    nContextItemKind = 7;
    pContextItem = pitch;
    DisplayContextMenu(menu);
}
