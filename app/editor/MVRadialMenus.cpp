/*
 * Fills the ring menus for a note, a cell and a bar line, turns their items into score commands
 * and opens them over the editor. The item number ties the steps together: Initialize gives it
 * out, NewCommandFromId turns it into a command, and the pitch menu's GetChangeType sorts it into
 * a kind of change. Pointer moves leave an executed preview in the base class; a click hands that
 * preview to the editor or discards it in favour of the editor's own action. The OpenRadialMenu
 * functions close the former menu before the new one reads the score, so no old preview colours
 * what it sees.
 */
#include "app/editor/MVRadialMenus.h"

#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialLeaves.h"
#include "app/editor/MVUsageStats.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTiesSlurs.h"
#include "mac/windows/LKey.h"

namespace {

// Key value of Option with digit 1. The following values stand for the next digits, so subtracting
// this one gives a zero-based choice.
constexpr unsigned kMVRadialOptionDigit1 = 0x80031;
constexpr unsigned kMVRadialEscape = 0x35000000;
// Matches the nine ids 70 to 78 that NewCommandFromId accepts for instruments; raising it needs
// more ids there.
constexpr int kMVRadialMaxInstruments = 9;

// The plain quarter leaf serves as the "take it off" choice of the submenus: ids 10, 15, 35, 37,
// 54, 60, 80 and 90 all remove something or set value 0.
MVRadialLeaf* MVRadialQuarter(int id) { return new (std::nothrow) MVRadialNoteLeaf(id, MVNoteTypeQuarter, false); }

// Returns its argument so that it can wrap a leaf inside an AddItem call; a null from a failed
// allocation passes through untouched.
MVRadialLeaf* MVRadialOmissible(MVRadialLeaf* leaf)
{
    if (leaf)
        leaf->omissible = true;
    return leaf;
}

// A rest is stored as a note whose first pitch has velocity 0. A null note or one without pitches
// does not count as a rest.
bool MVRadialIsRestNote(const MVBaseNote* note)
{
    return note && !note->pitches.IsEmpty() && note->pitches[0] && note->pitches[0]->velocity == 0;
}

const MVStave* MVRadialPitchStave(const MVPitch* pitch)
{
    const MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    return cell ? cell->stave : nullptr;
}

// The keys of the instruments drawn where the pitch is, from its stave's kit.
const LVector<signed char>* MVRadialSharedInstruments(const MVScore& score, const MVPitch& pitch)
{
    const MVStave* stave = MVRadialPitchStave(&pitch);
    if (!stave)
        return nullptr;
    // The list belongs to the stave's kit, so callers get a pointer into it and must not free it.
    return &stave->GetDrumKitMap(score).GetSharedInstruments(pitch.staffPosition);
}

// Scene units from the page's top left to the cell's top left, with the
// page's own offset.
LPointTemplate<float> MVRadialCellOrigin(const MVScore& score, const MVCell& cell)
{
    LPointTemplate<float> origin{cell.pageX, cell.pageY};
    const MVSystem* system = cell.bar ? cell.bar->system : nullptr;
    // A cell whose bar, system or page is not set keeps its plain page coordinates.
    if (system && system->page)
        origin = origin + score.ComputePagePosition(system->page->index);
    return origin;
}

// The height is a multiple of the score's staveHeight, so callers multiply by that to reach scene
// units. A cell without a stave counts as 1.
float MVRadialStaveHeight(const MVCell& cell) { return cell.stave ? cell.stave->GetStaveHeight() : 1.0f; }

} // namespace

// --- Pitch menu ----------------------------------------------------------------

MVRadialMenuPitch::MVRadialMenuPitch(MVEditorView& view, float r, MVPitch* pitch)
    : MVRadialMenuView(view, r, kMVRadialMenuStartAngle, kMVRadialMenuSweep), pPitch(pitch)
{
}

// The ranges must stay in step with the ids given out in Initialize and read in NewCommandFromId.
// A click uses the result to choose the linked update, the insert settings and the usage entry.
// For example 21 falls in 15 to 27 and is an articulation, while 36 falls in a gap and gives none.
MVRadialPitchChangeType MVRadialMenuPitch::GetChangeType(int id)
{
    if (id >= 1 && id <= 7)
        return kMVRadialChangeDuration;
    if (id >= 10 && id <= 13)
        return kMVRadialChangeDots;
    if (id >= 15 && id <= 27)
        return kMVRadialChangeArticulation;
    if (id == 32 || id == 33)
        return kMVRadialChangeRest;
    if (id == 34 || id == 35)
        return kMVRadialChangeTie;
    if (id >= 37 && id <= 42)
        return kMVRadialChangeOrnament;
    if (id >= 51 && id <= 56)
        return kMVRadialChangeAccidental;
    if (id >= 60 && id <= 62)
        return kMVRadialChangePauseMark;
    if (id >= 80 && id <= 83)
        return kMVRadialChangeArpeggio;
    if (id >= 90 && id <= 99)
        return kMVRadialChangeTremolo;
    return kMVRadialChangeNone;
}

void MVRadialMenuPitch::AddAccidentalsMenu(MVRadialMenu& menu)
{
    auto* sub = new (std::nothrow) MVRadialMenu;
    if (!sub)
        return;
    // Id 54 removes the accidental. It comes first in the ring although its number lies in the
    // middle, because the order of AddItem calls, not the id, sets the place.
    sub->AddItem(MVRadialQuarter(54));
    sub->AddItem(new (std::nothrow) MVRadialAccidentalLeaf(51, MVAccidentalSharp));
    sub->AddItem(new (std::nothrow) MVRadialAccidentalLeaf(52, MVAccidentalFlat));
    sub->AddItem(new (std::nothrow) MVRadialAccidentalLeaf(53, MVAccidentalNatural));
    sub->AddItem(new (std::nothrow) MVRadialAccidentalLeaf(55, MVAccidentalDoubleSharp));
    sub->AddItem(new (std::nothrow) MVRadialAccidentalLeaf(56, MVAccidentalDoubleFlat));
    menu.AddItem(sub);
}

void MVRadialMenuPitch::AddInstrumentMenu(MVRadialMenu& menu)
{
    const MVScore* score = editorView.pScore;
    const LVector<signed char>* shared = score && pPitch ? MVRadialSharedInstruments(*score, *pPitch) : nullptr;
    const MVStave* stave = MVRadialPitchStave(pPitch);
    // With fewer than two instruments at this staff position there is nothing to choose between,
    // so the submenu is left out.
    if (!shared || !stave || shared->GetCount() < 2)
        return;
    auto* sub = new (std::nothrow) MVRadialMenu;
    if (!sub)
        return;
    const MVDrumKitMap& kit = stave->GetDrumKitMap(*score);
    for (uint64_t i = 0; i < shared->GetCount() && i < kMVRadialMaxInstruments; ++i) {
        // The key is a signed char and can be negative or lie outside the kit; the next line then
        // falls back to notehead group 0 instead of indexing the instruments.
        const int key = (*shared)[i];
        const int head = key >= 0 && key < int(MVDrumKitMap::kKeyCount) ? kit.instruments[key].noteheadGroup : 0;
        // The id holds the index in the shared list, not the key: the third instrument gets 72,
        // and NewCommandFromId looks up entry 2 again.
        sub->AddItem(new (std::nothrow) MVRadialNoteLeaf(70 + int(i), MVNoteTypeQuarter, false, head));
    }
    menu.AddItem(sub);
}

// Other staff types get neither submenu, so their ring is one item shorter.
void MVRadialMenuPitch::AddStaffMenu(MVRadialMenu& menu, MVStaffType type)
{
    if (type == MVStaffTypeStandard || type == MVStaffTypeNumbered)
        AddAccidentalsMenu(menu);
    else if (type == MVStaffTypePercussion)
        AddInstrumentMenu(menu);
}

// Before a rebuild forgets the highlight: an enlarged item's square is
// repainted, or its leaves would stay on the screen.
static void MVRadialForgetEnlarged(MVRadialMenuView& menu)
{
    if (menu.highlightPath.valid && menu.highlightPath.enlarged && !menu.highlightPath.IsEmpty())
        menu.UpdatePreviousLargeHighlightTopMenu(menu.highlightPath.GetFirst());
}

void MVRadialMenuPitch::Initialize()
{
    // Must run before SetRootMenu and the reset of highlightPath, since it reads the old highlight
    // to find the square to repaint.
    MVRadialForgetEnlarged(*this);
    sweepAngle = initialSweep;
    SetRootMenu(new (std::nothrow) MVRadialMenu);
    expandedPath = MVRadialMenuPath::Empty();
    highlightPath = MVRadialMenuPath::Invalid();
    MVRadialMenu* root = rootMenu;
    MVBaseNote* note = pPitch ? pPitch->note : nullptr;
    // Without a note or score the ring stays empty, but the area is still invalidated so that the
    // former items disappear.
    if (!root || !note || !editorView.pScore) {
        Update();
        return;
    }
    const bool rest = MVRadialIsRestNote(note);
    const MVStave* stave = MVRadialPitchStave(pPitch);
    const MVStaffType staffType = stave ? stave->staffType : MVStaffTypeStandard;

    if (auto* durations = new (std::nothrow) MVRadialMenu) {
        // Ids 1 to 7 are the note type plus one: type 2 gets id 3, and NewCommandFromId subtracts
        // one again. The rest flag lets the leaves show rests when the note is one.
        for (int t = 0; t <= MVNoteTypeSixtyFourth; ++t)
            durations->AddItem(new (std::nothrow) MVRadialNoteLeaf(1 + t, MVNoteType(t), rest));
        root->AddItem(durations);
    }
    if (auto* dots = new (std::nothrow) MVRadialMenu) {
        dots->AddItem(MVRadialQuarter(10));
        // The id is 10 plus the number of dots, so 12 means two dots and the quarter leaf 10 means
        // none.
        for (uint32_t d = 1; d <= 3; ++d)
            dots->AddItem(new (std::nothrow) MVRadialDotLeaf(10 + int(d), d));
        root->AddItem(dots);
    }
    // A rest gets a shorter ring: durations, dots, fermata and, on standard and numbered staves,
    // the way back to a note. The early return skips everything that needs a sounding pitch.
    if (rest) {
        if (auto* marks = new (std::nothrow) MVRadialMenu) {
            marks->AddItem(MVRadialQuarter(15));
            marks->AddItem(new (std::nothrow) MVRadialAccentLeaf(21, MVAccentFermata));
            root->AddItem(marks);
        }
        if (staffType == MVStaffTypeStandard || staffType == MVStaffTypeNumbered)
            root->AddItem(new (std::nothrow) MVRadialNoteLeaf(32, note->noteType, false));
        Update();
        return;
    }

    AddStaffMenu(*root, staffType);
    if (auto* marks = new (std::nothrow) MVRadialMenu) {
        marks->AddItem(MVRadialQuarter(15));
        // The command is derived from the id as id minus 15, not from the accent held by the leaf,
        // so the two must be kept in agreement when a leaf is added or moved.
        marks->AddItem(new (std::nothrow) MVRadialAccentLeaf(16, MVAccentStaccato));
        marks->AddItem(new (std::nothrow) MVRadialAccentLeaf(17, MVAccentStaccatissimo));
        if (auto* accents = new (std::nothrow) MVRadialMenu) {
            accents->AddItem(new (std::nothrow) MVRadialAccentLeaf(18, MVAccentAccent));
            accents->AddItem(new (std::nothrow) MVRadialAccentLeaf(19, MVAccentStrong));
            accents->AddItem(new (std::nothrow) MVRadialAccentLeaf(20, MVAccentTenuto));
            marks->AddItem(accents);
        }
        marks->AddItem(new (std::nothrow) MVRadialAccentLeaf(21, MVAccentFermata));
        marks->AddItem(new (std::nothrow) MVRadialAccentLeaf(25, MVAccentNaturalOpen));
        if (auto* pizzicati = new (std::nothrow) MVRadialMenu) {
            pizzicati->AddItem(new (std::nothrow) MVRadialAccentLeaf(22, MVAccentPizzicatoLeft));
            pizzicati->AddItem(new (std::nothrow) MVRadialAccentLeaf(23, MVAccentPizzicatoSnap));
            pizzicati->AddItem(new (std::nothrow) MVRadialAccentLeaf(24, MVAccentPizzicatoNail));
            marks->AddItem(pizzicati);
        }
        marks->AddItem(new (std::nothrow) MVRadialAccentLeaf(26, MVAccentUpBow));
        marks->AddItem(new (std::nothrow) MVRadialAccentLeaf(27, MVAccentDownBow));
        root->AddItem(marks);
    }
    if (auto* ornaments = new (std::nothrow) MVRadialMenu) {
        ornaments->AddItem(MVRadialQuarter(37));
        // Same order as the array in NewCommandFromId, which has MVOrnamentNone in front: position
        // 0 here has id 38 and is found there at index 1.
        const MVOrnamentType types[] = {MVOrnamentTrill, MVOrnamentUpperMordent, MVOrnamentLowerMordent,
                                        MVOrnamentTurn, MVOrnamentInvertedTurn};
        for (int i = 0; i < 5; ++i)
            ornaments->AddItem(new (std::nothrow) MVRadialMarkLeaf<MVOrnamentType>(38 + i, types[i]));
        root->AddItem(ornaments);
    }
    if (auto* further = new (std::nothrow) MVRadialMenu) {
        if (auto* pauses = new (std::nothrow) MVRadialMenu) {
            pauses->AddItem(MVRadialQuarter(60));
            pauses->AddItem(new (std::nothrow) MVRadialPauseMarkLeaf(61, MVPauseMarkBreath));
            pauses->AddItem(new (std::nothrow) MVRadialPauseMarkLeaf(62, MVPauseMarkCaesura));
            further->AddItem(pauses);
        }
        if (auto* arpeggios = new (std::nothrow) MVRadialMenu) {
            arpeggios->AddItem(MVRadialQuarter(80));
            arpeggios->AddItem(new (std::nothrow) MVRadialArpeggioLeaf(81, MVArpeggioNoArrow));
            arpeggios->AddItem(MVRadialOmissible(new (std::nothrow) MVRadialArpeggioLeaf(82, MVArpeggioUp)));
            arpeggios->AddItem(new (std::nothrow) MVRadialArpeggioLeaf(83, MVArpeggioDown));
            further->AddItem(arpeggios);
        }
        if (auto* tremolos = new (std::nothrow) MVRadialMenu) {
            tremolos->AddItem(MVRadialQuarter(90));
            for (int t = 1; t <= 5; ++t) {
                MVRadialLeaf* leaf = new (std::nothrow) MVRadialTremoloLeaf(90 + t, MVTremoloType(t));
                // From the third stroke count on, the leaves are marked omissible; the first two
                // are not.
                tremolos->AddItem(t >= 3 ? MVRadialOmissible(leaf) : leaf);
            }
            further->AddItem(tremolos);
        }
        if (auto* between = new (std::nothrow) MVRadialMenu) {
            between->AddItem(MVRadialQuarter(90));
            for (int t = 0; t < 4; ++t) {
                // These types start at 10 while the ids go on from 96, so the way back subtracts
                // 86: id 98 gives type 12. The "none" leaf above shares id 90 with the other
                // tremolo submenu, as both remove the same mark.
                MVRadialLeaf* leaf = new (std::nothrow) MVRadialTremoloLeaf(96 + t, MVTremoloType(10 + t));
                between->AddItem(t >= 2 ? MVRadialOmissible(leaf) : leaf);
            }
            further->AddItem(between);
        }
        root->AddItem(further);
    }
    // Leaf 33, turning the note into a rest, is offered either way. When there is a note to tie
    // to, it shares a submenu with the tie leaf; otherwise it sits directly in the ring.
    if (MVFindTieTarget(editorView.pScore, *pPitch)) {
        if (auto* tie = new (std::nothrow) MVRadialMenu) {
            tie->AddItem(new (std::nothrow) MVRadialNoteLeaf(33, note->noteType, true));
            // A pitch already tied gets 35, which removes the tie, in place of 34, which adds one.
            if (pPitch->Marks().tie)
                tie->AddItem(MVRadialQuarter(35));
            else
                tie->AddItem(new (std::nothrow) MVRadialTieLeaf(34));
            root->AddItem(tie);
        }
    } else {
        root->AddItem(new (std::nothrow) MVRadialNoteLeaf(33, note->noteType, true));
    }
    Update();
}

// Computed afresh on each call, unlike in the two other menus, so the ring follows the pitch when
// its position changes.
LPointTemplate<float> MVRadialMenuPitch::GetCenterSceneSpace()
{
    if (!pPitch)
        return {0, 0};
    LPointTemplate<float> c = pPitch->ComputePosition();
    // For a rest the centre is moved by 4 scene units in y.
    if (MVRadialIsRestNote(pPitch->note))
        c.y += 4;
    return c;
}

// Builds the command without executing it. Null means there is nothing to preview, which is also
// the answer when the note already has the chosen duration or number of dots.
MVCommand* MVRadialMenuPitch::NewCommandFromId(int id)
{
    MVScore* score = editorView.pScore;
    MVBaseNote* note = pPitch ? pPitch->note : nullptr;
    if (!score || !note)
        return nullptr;
    if (id >= 1 && id <= 7) {
        if (note->noteType == MVNoteType(id - 1))
            return nullptr;
        return MVChangeDurationExecution(score, note, MVNoteType(id - 1));
    }
    if (id >= 10 && id <= 13) {
        if (note->dots == uint32_t(id - 10))
            return nullptr;
        return new (std::nothrow) MVSetDotsCommand(score, note, uint32_t(id - 10));
    }
    if (id == 15)
        return new (std::nothrow) MVRemoveArticulationsCommand(score, note);
    // Id 15 was handled above, so the accent value here runs from 1 to 12; id 21 gives 6.
    if (id >= 16 && id <= 27)
        return MVSetAccentExecution(score, note, MVAccentType(id - 15));
    // One command serves both directions: 33 passes true for making a rest, 32 passes false for
    // turning it back into a note.
    if (id == 32 || id == 33)
        return new (std::nothrow) MVSetRestCommand(score, pPitch, id == 33, false);
    if (id == 34)
        return MVAddTieExecution(score, pPitch);
    if (id == 35)
        return new (std::nothrow) MVSetTieCommand(score, pPitch, nullptr);
    if (id >= 37 && id <= 42) {
        const MVOrnamentType ornaments[] = {MVOrnamentNone, MVOrnamentTrill, MVOrnamentUpperMordent,
                                            MVOrnamentLowerMordent, MVOrnamentTurn, MVOrnamentInvertedTurn};
        return MVSetOrnamentExecution(score, note, ornaments[id - 37]);
    }
    if (id >= 51 && id <= 56) {
        // Indexed by id minus 51, so the order is that of the ids and not of the ring: 54 is index
        // 3, no accidental.
        const MVAccidentalType accidentals[] = {MVAccidentalSharp, MVAccidentalFlat, MVAccidentalNatural,
                                                MVAccidentalNone, MVAccidentalDoubleSharp, MVAccidentalDoubleFlat};
        return MVSetAccidentalExecution(score, pPitch, accidentals[id - 51]);
    }
    if (id >= 60 && id <= 62)
        return new (std::nothrow) MVSetPauseMarkCommand(score, note, MVPauseMarkType(id - 60));
    if (id >= 70 && id <= 78) {
        const LVector<signed char>* shared = MVRadialSharedInstruments(*score, *pPitch);
        const uint64_t index = uint64_t(id - 70);
        // The list is read anew, so the index is checked against its present length, and a
        // negative key is refused before the cast to unsigned below.
        if (!shared || index >= shared->GetCount() || (*shared)[index] < 0)
            return nullptr;
        MVAccidentalType accidental = MVAccidentalNone;
        // Fills in the accidental as well as returning the step, so it has to run before the
        // command is constructed with both.
        const uint32_t step = MVComputePitchNoteValue(pPitch, uint32_t((*shared)[index]), accidental);
        return new (std::nothrow) MVSetPitchValueCommand(score, pPitch, step, accidental);
    }
    if (id >= 80 && id <= 83)
        return new (std::nothrow) MVSetArpeggioMarkCommand(score, note, MVArpeggioType(id - 80));
    if (id >= 90 && id <= 95)
        return new (std::nothrow) MVSetTremoloCommand(score, MVTremoloType(id - 90), note);
    if (id >= 96 && id <= 99)
        return new (std::nothrow) MVSetTremoloCommand(score, MVTremoloType(id - 86), note);
    return nullptr;
}

void MVRadialMenuPitch::EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform)
{
    TrackPointer(point, transform, true);
    MVRadialMenu* menu = GetExpandedMenu();
    // The centre of a submenu is no leaf, so it counts as id 0 here and leaves the remembered
    // command alone.
    const int id = menu && highlightPath.valid && !highlightPath.IsExpansion() ? menu->GetPathCommand(highlightPath) : 0;
    // The id is remembered only together with an existing preview, so that a click reads the id
    // and change type belonging to the command it hands over.
    if (pPreviewCommand && id > 0) {
        nCommandId = id;
        nChangeType = GetChangeType(id);
    }
    // Off the leaves the main window's status text replaces the info text. Clearing the flag makes
    // this happen once, not on each further move.
    if (id <= 0 && editorView.bInfoTextShown) {
        editorView.pMainDialog->UpdateMidiStatus();
        editorView.bInfoTextShown = false;
    }
}

// Turns the preview into a change of the linked notes too. It copies the result from the previewed
// note, takes the preview back, and then has the editor apply the copied value from the unchanged
// state. Needs an executed pPreviewCommand; without one it does nothing.
void MVRadialMenuPitch::UpdateLinkedPitch(MVPitch& pitch, MVRadialPitchChangeType type)
{
    MVBaseNote* note = pitch.note;
    if (!pPreviewCommand || !note)
        return;
    // The value as the preview left it.
    const MVNoteType noteType = note->noteType;
    const uint32_t dots = note->dots;
    // The accent comes from the id instead of the note, so nCommandId must already be set by the
    // caller. Id 15 gives 0 and id 27 gives 12; for other kinds of change the value is meaningless
    // and goes unused.
    const int accent = nCommandId - 15;
    const bool rest = MVRadialIsRestNote(note);
    const bool tied = pitch.Marks().tie != nullptr;
    const MVOrnamentType ornament = note->ornament;
    const MVAccidentalType accidental = pitch.accidental;
    const MVNoteMarks& marks = note->Marks();
    // Marks that are absent read as the "none" value, so taking a mark off is passed on to the
    // linked notes like setting one.
    const MVPauseMarkType pause = marks.pauseMark ? marks.pauseMark->type : MVPauseMarkNone;
    const MVArpeggioType arpeggio = marks.arpeggio ? marks.arpeggio->type : MVArpeggioNone;
    const MVTremoloType tremolo = marks.tremolo ? marks.tremolo->type : MVTremoloNone;
    // All values must have been copied by now: this restores the note, and reading it afterwards
    // would give the old state.
    DiscardPreview();
    switch (type) {
    case kMVRadialChangeDuration:
        editorView.SetLinkedDuration(*note, noteType);
        break;
    case kMVRadialChangeDots:
        editorView.SetLinkedDot(*note, dots);
        break;
    case kMVRadialChangeArticulation:
        // Keeps a number outside the accent range from being cast when the id does not belong to
        // an articulation.
        if (accent >= 0 && accent <= 12)
            editorView.SetLinkedArticulation(*note, MVAccentType(accent));
        break;
    case kMVRadialChangeRest:
        editorView.SetLinkedRest(pitch, rest);
        break;
    case kMVRadialChangeTie:
        editorView.SetLinkedTie(pitch, tied, true);
        break;
    case kMVRadialChangeOrnament:
        editorView.SetLinkedOrnament(*note, ornament);
        break;
    case kMVRadialChangeAccidental:
        editorView.SetLinkedAccidental(pitch, accidental);
        break;
    case kMVRadialChangePauseMark:
        editorView.SetLinkedPauseMark(*note, pause);
        break;
    case kMVRadialChangeArpeggio:
        editorView.SetLinkedArpeggio(*note, arpeggio);
        break;
    case kMVRadialChangeTremolo:
        editorView.SetLinkedTremolo(*note, tremolo);
        break;
    default:
        break;
    }
}

void MVRadialMenuPitch::SaveUsageStat()
{
    // Indexed by the numeric change type, so the order must follow that enumeration. Null entries
    // are kinds that are not counted here.
    static const char* const names[] = {nullptr,     "Dots",     "Articulatn", nullptr,    "ToggleTie",
                                        "Ornament",  "Accidental", "PauseMark", "Arpeggio", "Tremolo"};
    if (nChangeType >= 0 && nChangeType < 10 && names[nChangeType])
        LAppUsageStatsSuccess(names[nChangeType]);
}

// Commits the preview. A click on a submenu centre opens that submenu, and a click without a
// preview changes nothing.
void MVRadialMenuPitch::EvLButtonDown()
{
    if (highlightPath.IsExpansion()) {
        ExpandHighlight();
        return;
    }
    if (!pPreviewCommand || !pPitch || !pPitch->note)
        return;
    MVPitch& pitch = *pPitch;
    // Type and rest state are read while the preview is still in effect. The branches below may
    // take it back, yet the insert settings need the chosen values.
    const MVNoteType type = pitch.note->noteType;
    const bool rest = MVRadialIsRestNote(pitch.note);
    // Comes before the branches because two of them discard the command.
    pPreviewCommand->NotifyEditor(&editorView);
    if (pitch.IsLinked()) {
        UpdateLinkedPitch(pitch, nChangeType);
    } else if (nChangeType == kMVRadialChangeRest && rest) {
        // The preview made it a rest: the editor's own action does it, with
        // the pitch kept for turning it back.
        DiscardPreview();
        editorView.SetToRest(pitch);
    } else {
        // The preview has already been executed, so it is handed over with AddCommand, unlike the
        // fresh command that ExecuteCommandFromId gives to DoCommand.
        editorView.AddCommand(TakePreviewCommand());
    }
    if (nChangeType == kMVRadialChangeDuration || nChangeType == kMVRadialChangeRest)
        editorView.SetInsertSettings(type, rest);
    else if (nChangeType == kMVRadialChangeAccidental)
        editorView.PlayPitch(pitch);
    SaveUsageStat();
    // Rebuilds the ring because its items depend on the note: after a change to a rest, for
    // instance, the shorter ring is due.
    Init();
}

void MVRadialMenuPitch::ExecuteCommandFromId(int id)
{
    if (!pPitch || !pPitch->note)
        return;
    MVPitch& pitch = *pPitch;
    // The hover preview goes first: only the chosen change stays, and it
    // is on the history.
    DiscardPreview();
    MVCommand* command = NewCommandFromId(id);
    if (!command)
        return;
    if (pitch.IsLinked()) {
        // Linked pitches go through the preview route without the pointer: UpdateLinkedPitch reads
        // the result from the note, so the command must be stored and executed first. Ownership
        // passes to pPreviewCommand, which DiscardPreview then clears.
        pPreviewCommand = command;
        command->Execute();
        nCommandId = id;
        UpdateLinkedPitch(pitch, GetChangeType(id));
    } else {
        editorView.DoCommand(command);
    }
    // The note is tested again because the command has run since the first test.
    if (pitch.note)
        editorView.SetInsertSettings(pitch.note->noteType, MVRadialIsRestNote(pitch.note));
}

// --- Cell menu -----------------------------------------------------------------

MVRadialMenuCell::MVRadialMenuCell(MVEditorView& view, float r, MVCell* cell, bool atClef)
    : MVRadialMenuView(view, r, kMVRadialMenuStartAngle, kMVRadialMenuSweep), pCell(cell), bAtClef(atClef)
{
}

// Called without a menu object, both through the pointer table in Initialize and to look up a
// signature in NewCommandFromId. The table is therefore the one place that links these ids to
// their signatures.
void MVRadialMenuCell::AddTimeSignatureItems(MVRadialMenu& menu)
{
    const struct {
        int id;
        int32_t form;
        uint32_t beats;
        uint32_t unit;
    } items[] = {
        {4082, MVTimeNumbers, 4, 4}, {4083, MVTimeNumbers, 3, 4}, {4084, MVTimeNumbers, 2, 4},
        {4085, MVTimeNumbers, 2, 2}, {4086, MVTimeNumbers, 6, 8}, {4087, MVTimeCommon, 4, 4},
        {4088, MVTimeCut, 2, 2},     {4089, MVTimeNone, 4, 4},
    };
    for (const auto& item : items) {
        MVTimeSignature signature;
        signature.form = item.form;
        signature.beats = item.beats;
        signature.beatUnit = item.unit;
        menu.AddItem(new (std::nothrow) MVRadialTimeSignatureLeaf(item.id, signature));
    }
}

void MVRadialMenuCell::AddClefItems(MVRadialMenu& menu)
{
    // Clef ids are 4058 plus the clef value; NewCommandFromId accepts them up to 4064, so clef
    // value 6 is the highest that fits.
    for (int c = 0; c <= MVClefPercussion; ++c)
        menu.AddItem(new (std::nothrow) MVRadialClefLeaf(4058 + c, MVClefType(c)));
}

void MVRadialMenuCell::AddSharpKeyItems(MVRadialMenu& menu)
{
    // Keys 1 to 7 become 4067 to 4073 and the flat keys 8 to 14 continue to 4080, so one
    // subtraction of 4066 serves both submenus and the C key in the ring.
    for (int k = 1; k <= 7; ++k)
        menu.AddItem(new (std::nothrow) MVRadialKeySignatureLeaf(4066 + k, MVKeyType(k)));
}

void MVRadialMenuCell::AddFlatKeyItems(MVRadialMenu& menu)
{
    for (int k = 8; k <= 14; ++k)
        menu.AddItem(new (std::nothrow) MVRadialKeySignatureLeaf(4066 + k, MVKeyType(k)));
}

void MVRadialMenuCell::Initialize()
{
    MVRadialForgetEnlarged(*this);
    sweepAngle = initialSweep;
    SetRootMenu(new (std::nothrow) MVRadialMenu);
    expandedPath = MVRadialMenuPath::Empty();
    highlightPath = MVRadialMenuPath::Invalid();
    MVRadialMenu* root = rootMenu;
    if (!root) {
        Update();
        return;
    }
    // On staves other than standard ones clefs and keys are not offered, and the time signatures
    // form the ring itself instead of a submenu.
    if (pCell && pCell->stave && pCell->stave->staffType != MVStaffTypeStandard) {
        AddTimeSignatureItems(*root);
        Update();
        return;
    }
    root->AddItem(new (std::nothrow) MVRadialKeySignatureLeaf(4066, MVKeyC));
    // The order of this table is the order of the submenus after the C key leaf.
    void (*adders[])(MVRadialMenu&) = {&AddTimeSignatureItems, &AddClefItems, &AddSharpKeyItems, &AddFlatKeyItems};
    for (auto add : adders)
        if (auto* sub = new (std::nothrow) MVRadialMenu) {
            add(*sub);
            root->AddItem(sub);
        }
    Update();
}

LPointTemplate<float> MVRadialMenuCell::GetCenterSceneSpace()
{
    // The centre is computed once and then kept, so the ring stays in place when a previewed clef
    // or key changes the bar's widths. Without a cell, bar or score the stored point is returned
    // and not marked as valid, so a later call tries again.
    if (bCenterValid || !pCell || !pCell->bar || !editorView.pScore)
        return ptCenter;
    const MVScore& score = *editorView.pScore;
    const MVBar& bar = *pCell->bar;
    const float s = score.staveHeight;
    // Widths are in stave heights: with a clefWidth of 2 the clef centre lies at 1.4 * 2 + 0.2 =
    // 3, which for a staveHeight of 8 is 24 scene units right of the cell. Otherwise the ring sits
    // after clef, key, time and repeat margin.
    const float w = bAtClef ? 1.4f * bar.clefWidth + 0.2f : bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
    const LPointTemplate<float> origin = MVRadialCellOrigin(score, *pCell);
    ptCenter = {origin.x + w * s, origin.y + MVRadialStaveHeight(*pCell) * s * 0.5f};
    bCenterValid = true;
    return ptCenter;
}

MVCommand* MVRadialMenuCell::NewCommandFromId(int id)
{
    MVScore* score = editorView.pScore;
    // The ids 4065 and 4081 are gaps between the clef, key and time ranges. Refusing them here
    // lets the tests below check upper bounds alone.
    if (!score || !pCell || id < 4058 || id > 4089 || id == 4065 || id == 4081)
        return nullptr;
    if (id <= 4064)
        return MVSetClefExecution(score, pCell, MVClefType(id - 4058), false);
    if (id <= 4080)
        return editorView.CreateChangeKeySignatureCommand(*pCell, MVKeyType(id - 4066));
    // Time signatures have no formula from the id, so a temporary menu is filled from the same
    // table and searched. The cast below holds because AddTimeSignatureItems puts nothing but time
    // signature leaves into it.
    MVRadialMenu times;
    AddTimeSignatureItems(times);
    for (LListIterator<MVRadialItem> it(times.items.GetHead()); it.IsValid(); it.Next()) {
        auto* leaf = static_cast<MVRadialTimeSignatureLeaf*>(it.Get());
        if (leaf->commandId == id)
            return editorView.CreateChangeTimeSignatureCommand(pCell->bar, leaf->timeSignature);
    }
    return nullptr;
}

void MVRadialMenuCell::EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform)
{
    TrackPointer(point, transform, true);
}

void MVRadialMenuCell::EvLButtonDown()
{
    if (highlightPath.IsExpansion()) {
        ExpandHighlight();
        return;
    }
    if (!pPreviewCommand)
        return;
    // Handing the preview over comes before Init, so the rebuilt menu starts without one and the
    // change stays in the score.
    editorView.AddCommand(TakePreviewCommand());
    Init();
}

// --- Bar-line menu ---------------------------------------------------------------

MVRadialMenuBarLine::MVRadialMenuBarLine(MVEditorView& view, float r, MVBar* bar, unsigned staff)
    : MVRadialMenuView(view, r, kMVRadialMenuStartAngle, kMVRadialMenuSweep), pBar(bar), nStaff(staff),
      ptOpened(view.ptCursor)
{
    // The bar, staff and cursor point are already set by the initialiser list, so the menu is
    // complete once constructed. OpenRadialMenu therefore closes the former menu before
    // constructing this one.
    Initialize();
}

void MVRadialMenuBarLine::Initialize()
{
    sweepAngle = initialSweep;
    SetRootMenu(new (std::nothrow) MVRadialMenu);
    expandedPath = MVRadialMenuPath::Empty();
    highlightPath = MVRadialMenuPath::Invalid();
    // The line types sit directly in the ring without submenus, which is why this menu needs no
    // repaint of an enlarged item. The id is 10000 plus the type.
    if (rootMenu)
        for (int t = 0; t <= MVBarLineDoubleRepeat; ++t)
            rootMenu->AddItem(new (std::nothrow) MVRadialBarLineLeaf(10000 + t, MVBarLineType(t)));
    Update();
}

LPointTemplate<float> MVRadialMenuBarLine::GetCenterSceneSpace()
{
    if (bCenterValid)
        return ptCenter;
    // A staff of ~0u means the pointer was on no stave; the ring then opens where the cursor was.
    MVCell* cell = pBar && nStaff != ~0u ? pBar->GetCell(nStaff) : nullptr;
    const MVScore* score = editorView.pScore;
    if (!cell || !score) {
        ptCenter = ptOpened;
    } else {
        const float s = score->staveHeight;
        const MVBar& bar = *pBar;
        // Adds up all parts of the bar, so the centre lies at its right edge, halfway down the
        // stave.
        const float w = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + bar.bodyWidth + bar.extraWidth;
        const LPointTemplate<float> origin = MVRadialCellOrigin(*score, *cell);
        ptCenter = {origin.x + w * s, origin.y + MVRadialStaveHeight(*cell) * s * 0.5f};
    }
    bCenterValid = true;
    return ptCenter;
}

MVCommand* MVRadialMenuBarLine::NewCommandFromId(int id)
{
    if (id < 10000 || id > 10005 || !pBar)
        return nullptr;
    return editorView.CreateBarLineChangeCommand(pBar, MVBarLineType(id - 10000), false);
}

void MVRadialMenuBarLine::EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform)
{
    TrackPointer(point, transform, false);
    MVRadialMenu* menu = GetExpandedMenu();
    const int id = menu && highlightPath.valid ? menu->GetPathCommand(highlightPath) : 0;
    if (pPreviewCommand && id > 0)
        nCommandId = id;
}

// Handles one special choice: type 3 set with tool 4 on an empty, narrow bar that begins a system.
// The bar is removed and a begin-repeat line set in its place. Returns true when that second
// command was made; false can also follow after the bar is removed, so the caller tests pBar too.
bool MVRadialMenuBarLine::IsSetStartBarLine()
{
    MVScore* score = editorView.pScore;
    if (!score || !pBar || editorView.nToolID != 4 || nCommandId != 10003 || score->barCount < 2)
        return false;
    MVSystem* system = pBar->system;
    if (!system || system->firstBar != pBar->index)
        return false;
    // The bar has to be empty on all staves, since removing it would otherwise take music with it.
    if (!MVCheckStaveEmptyStatus(*score, pBar->index, pBar->index, nullptr, 0, score->staveCount, false, false))
        return false;
    if (!(pBar->bodyWidth + pBar->extraWidth < 2.1f))
        return false;
    // The preview changed this very bar, so it is taken back while the bar still exists and before
    // the removal goes on the history.
    DiscardPreview();
    // Copied now because pBar is cleared before the position is used again.
    const uint32_t index = pBar->index;
    bool made = false;
    {
        // Groups removal and new line under one name; the inner block ends the group before the
        // function returns.
        MVLinkedGroup group(editorView.commandStack, "Set barline");
        // One bar is swapped for an empty list, which amounts to deleting it.
        LVector<MVBar*> none;
        editorView.DoCommand(MVSwapBarsExecution(score, index, 1, none));
        // The bar is gone; the repeat begins where it stood.
        pBar = nullptr;
        // If the removed bar was the last, no bar stands at the index now and no repeat is set.
        if (index < score->barCount) {
            // The line is set on the bar before the gap: after removing bar 5 that is bar 4. With
            // index 0 there is no earlier bar, so the new first bar is used and the last argument
            // is true.
            MVBar* target = index > 0 ? score->GetBar(index - 1) : score->GetBar(0);
            auto* command = new (std::nothrow) MVSetBarLineTypeCommand(score, target, MVBarLineBeginRepeat, index == 0);
            made = command != nullptr;
            editorView.DoCommand(command);
        }
    }
    return made;
}

void MVRadialMenuBarLine::EvLButtonDown()
{
    // The test of pBar covers the case where the bar was removed but no repeat was made: the menu
    // has lost its object and must close as well.
    if (IsSetStartBarLine() || !pBar) {
        editorView.CloseRadialMenu();
        return;
    }
    if (pPreviewCommand)
        editorView.AddCommand(TakePreviewCommand());
}

bool MVRadialMenuBarLine::EvKeyDown(LKey key)
{
    const unsigned value = key.GetValue();
    // Accepts Option with 1 to 6, one for each id from 10000 to 10005. The third digit gives
    // 0x80033 - 0x80031 = 2, line type 2.
    if (value >= kMVRadialOptionDigit1 && value < kMVRadialOptionDigit1 + 6) {
        // Takes a hovered preview out first, so the new command starts from the bar's real line
        // and is the one change recorded.
        DiscardPreview();
        editorView.DoCommand(
            editorView.CreateBarLineChangeCommand(pBar, MVBarLineType(value - kMVRadialOptionDigit1), false));
        Update();
        return true;
    }
    if (value == kMVRadialEscape) {
        editorView.CloseRadialMenu();
        return true;
    }
    return false;
}

// --- Opening ---------------------------------------------------------------------

void MVEditorView::OpenRadialMenu(MVPitch* pitch)
{
    if (!pitch || !CanOpenRadialMenu())
        return;
    auto* menu = new (std::nothrow) MVRadialMenuPitch(*this, GetRadialMenuRadius(), pitch);
    // Allocation comes before closing, so when it fails the menu already open stays.
    if (!menu)
        return;
    // Closing takes back a preview of the former menu. Initialize reads the note's type, rest
    // state and tie, so it has to run afterwards.
    CloseRadialMenu();
    menu->Initialize();
    ShowRadialMenu(menu);
    // A hint already shown about the note stays.
    if (pMainDialog && !pMainDialog->IsInfoBarShown())
        pMainDialog->ShowInfoBarRadialMenu();
}

void MVEditorView::OpenRadialMenu(MVCell* cell, bool atClef)
{
    if (!cell || !CanOpenRadialMenu())
        return;
    auto* menu = new (std::nothrow) MVRadialMenuCell(*this, GetRadialMenuRadius(), cell, atClef);
    if (!menu)
        return;
    // As with the pitch menu, the former preview must be out of the score before the new menu is
    // filled and shown.
    CloseRadialMenu();
    menu->Initialize();
    ShowRadialMenu(menu);
    if (pMainDialog)
        pMainDialog->ShowInfoBarRadialMenu();
}

void MVEditorView::OpenRadialMenu(MVBar* bar)
{
    if (!bar || !CanOpenRadialMenu() || !pScore)
        return;
    // The stave under the pointer: its lines' band in the bar.
    unsigned staff = ~0u;
    // Stops at the first stave whose band holds the cursor. Between staves the value stays ~0u,
    // and the menu then centres on the cursor.
    for (uint32_t i = 0; i < pScore->staveCount && staff == ~0u; ++i) {
        MVCell* cell = bar->GetCell(i);
        if (!cell)
            continue;
        const LPointTemplate<float> origin = MVRadialCellOrigin(*pScore, *cell);
        // With an origin at 100, a stave height of 4 and a staveHeight of 8 the band runs from 100
        // to 132, both ends included.
        const float bottom = origin.y + MVRadialStaveHeight(*cell) * pScore->staveHeight;
        if (ptCursor.y >= origin.y && ptCursor.y <= bottom)
            staff = i;
    }
    CloseRadialMenu();
    ShowRadialMenu(new (std::nothrow) MVRadialMenuBarLine(*this, GetRadialMenuRadius(), bar, staff));
    // The result of the allocation is not kept here, so pRadialMenu tells whether a menu is
    // showing before the hint appears.
    if (pRadialMenu && pMainDialog)
        pMainDialog->ShowInfoBarRadialMenu();
}
