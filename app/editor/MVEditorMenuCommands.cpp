// The items chosen from the context menus, acted on the context item: most
// go to an edit action of the view, the small ones that exist only for the
// menus (clefs, keys, time signatures, bar lines, markers, accidentals,
// note values, dots, ties, tuplet modes, bars inserted and deleted) are here.

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVCellMarkCommands.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/commands/MVTupletVoltaCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorClipboardActions.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVUsageStats.h"
#include "app/files/MVClipboardCopy.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVSystem.h"
#include "app/model/MVText.h"
#include "app/model/MVTuplet.h"
#include "library/core/LSettings.h"
#include "mac/windows/LClipboard.h"

namespace {

// The three repeat bar lines share one counter, ten bits each.
constexpr unsigned kMVRepeatFieldBits = 10;
// The largest value of ten bits; a field stops here because one more would carry into its
// neighbour.
constexpr unsigned kMVRepeatFieldMax = 1023;
// A segno stands this far from the start of its bar, the other markers this far before its end.
constexpr float kMVMarkerInset = 0.4f;
constexpr float kMVNewBarWidth = 5.2f;

MVTimeSignature MVMenuSignature(int form, uint32_t beats, uint32_t unit)
{
    MVTimeSignature t;
    t.form = form;
    t.beats = beats;
    t.beatUnit = unit;
    return t;
}

// The stored counter as a number: text that is no number, or a negative
// one, counts as 0; only the three fields are kept.
uint32_t MVReadRepeatCounter()
{
    char text[260] = {};
    if (!LUserSettingGetString("UsageStats", "Repeat", "0", text))
        return 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    uint64_t value = 0;
    if (*p < '0' || *p > '9')
        return 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Summed in 64 bits and checked after each digit, so the value is rejected as soon as it
        // passes 32 bits and the sum itself cannot overflow.
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xffffffffull)
            return 0;
    }
    // Leading spaces are accepted, but anything after the digits makes the text no number: "12a"
    // counts as 0.
    if (*p != 0)
        return 0;
    return static_cast<uint32_t>(value) & ((1u << (3 * kMVRepeatFieldBits)) - 1);
}

} // namespace

// The repeat counter's field for a chosen repeat bar line (0 begin, 1 end,
// 2 double), raised unless full.
void MVRepeatCounterCount(unsigned field)
{
    if (field > 2)
        return;
    uint32_t counter = MVReadRepeatCounter();
    // Field 1 starts at bit 10. A counter of 2049 holds 1 in field 0 and 2 in field 1; raising
    // field 1 adds 1024 and gives 3073.
    const unsigned shift = field * kMVRepeatFieldBits;
    const uint32_t count = (counter >> shift) & kMVRepeatFieldMax;
    if (count < kMVRepeatFieldMax)
        counter += 1u << shift;
    char text[16];
    // The three fields take 30 bits, so the number has at most ten digits and fits the buffer.
    std::snprintf(text, sizeof(text), "%u", counter);
    LUserSettingSetString("UsageStats", "Repeat", text);
}

// --- Context --------------------------------------------------------------------

MVCell* MVEditorView::GetContextCell() const
{
    // nContextItemKind is the type tag of the untyped pContextItem, and the casts in this file
    // rely on the two being set together. Kind 2 is a cell.
    return nContextItemKind == 2 ? static_cast<MVCell*>(pContextItem) : nullptr;
}

MVBar* MVEditorView::GetContextBar() const
{
    if (!pContextItem)
        return nullptr;
    // Two kinds carry a bar directly. Commands meant for just one of them must test the kind as
    // well, because this returns the bar for both.
    if (nContextItemKind == 3 || nContextItemKind == 9)
        return static_cast<MVBar*>(pContextItem);
    // A context cell stands for its bar, so a non-null result does not mean that a bar line was
    // clicked.
    if (nContextItemKind == 2)
        return static_cast<MVCell*>(pContextItem)->bar;
    return nullptr;
}

MVTuplet* MVEditorView::GetTupletContext() const
{
    if (!pContextItem)
        return nullptr;
    if (nContextItemKind == 8)
        return static_cast<MVTuplet*>(pContextItem);
    // For a pitch, the tuplet its note belongs to, which may be null.
    if (nContextItemKind == 7) {
        MVPitch* pitch = static_cast<MVPitch*>(pContextItem);
        return pitch->note ? pitch->note->GetTuplet() : nullptr;
    }
    return nullptr;
}

// --- Dispatch -------------------------------------------------------------------

void MVEditorView::PaintControlCommand(int id, int extra)
{
    (void)extra;
    if (!pScore)
        return;
    // The context is read once, before a branch can change the selection or the score. Cell and
    // bar are null when the context item is of another kind, so each branch tests what it uses.
    MVScore& score = *pScore;
    MVCell* cell = GetContextCell();
    MVBar* bar = GetContextBar();
    MVPitch* pitch = GetContextPitch();
    const bool anySelection = nSelectionCount != 0 || HasBarSelection();

    // Most id ranges are turned into an enum value by subtracting the first id, so the order of
    // the menu ids and of the enum must stay in step. Id 3, for example, gives clef value 2.
    if (id >= 1 && id <= 7) {
        CmClefChange(static_cast<MVClefType>(id - 1));
    } else if (id >= 8 && id <= 22) {
        if (cell)
            CmChangeKeySignature(*cell, static_cast<MVKeyType>(id - 8));
    } else if (id == 23) {
        // Changes no key by itself. CmChangeKeySignature reads the flag as its starting choice
        // between one stave and the whole score.
        bKeySingleStaffOnly = !bKeySingleStaffOnly;
    } else if (id == 24) {
        CmTimeSignatureCustomize();
    } else if (id >= 25 && id <= 33) {
        // Indexed by id - 25, so the rows must stay in the order of the menu ids: 29 picks index
        // 4, which is 3/4.
        static const struct {
            int form;
            uint32_t beats, unit;
        } kSignatures[] = {{MVTimeCommon, 4, 4},  {MVTimeCut, 2, 2},     {MVTimeFree, 4, 4},
                           {MVTimeNumbers, 4, 4}, {MVTimeNumbers, 3, 4}, {MVTimeNumbers, 2, 4},
                           {MVTimeNumbers, 2, 2}, {MVTimeNumbers, 6, 8}, {MVTimeNumbers, 6, 4}};
        const auto& s = kSignatures[id - 25];
        SetTimeSignatureFromPopupMenu(MVMenuSignature(s.form, s.beats, s.unit));
    } else if (id >= 34 && id <= 36) {
        // As with the three repetition settings and label settings after it, choosing the value
        // already in force makes no command.
        if (id - 34 != score.clefRepetition)
            DoCommand(new (std::nothrow) MVSetClefRepetitionCommand(pScore, id - 34));
    } else if (id >= 38 && id <= 40) {
        if (id - 38 != score.keyRepetition)
            DoCommand(new (std::nothrow) MVSetKeyRepetitionCommand(pScore, id - 38));
    } else if (id >= 42 && id <= 44) {
        if (id - 42 != score.timeRepetition)
            DoCommand(new (std::nothrow) MVSetTimeRepetitionCommand(pScore, id - 42));
    } else if (id >= 46 && id <= 48) {
        if (id - 46 != score.partLabelRepetition)
            DoCommand(new (std::nothrow) MVSetPartLabelRepetitionCommand(pScore, id - 46));
    } else if (id >= 49 && id <= 51) {
        if (id - 49 != score.fullLabelRepetition)
            DoCommand(new (std::nothrow) MVSetPartFullLabelRepetitionCommand(pScore, id - 49));
    } else if (id >= 52 && id <= 57) {
        CmBarLineType(id);
    } else if (id >= 58 && id <= 68) {
        CmBarLineRepeatSymbol(id);
    } else if (id == 69) {
        // The kind is tested because a context cell also yields a bar, and its bar line was not
        // the thing clicked.
        if (nContextItemKind == 3 && bar) {
            Deselect(false);
            DoCommand(MVDeleteBarLineExecution(pScore, bar));
        }
    } else if (id >= 71 && id <= 76) {
        CmAccidental(id);
    } else if (id >= 77 && id <= 83) {
        CmNoteType(id);
    } else if (id >= 84 && id <= 87) {
        CmNoteDot(id);
    } else if (id == 88) {
        CmTie();
    } else if (id == 91) {
        // The cast fits this kind alone: kind 1 is an MVText, while kind 4 in the next branch is
        // an MVCellText.
        if (nContextItemKind == 1 && pContextItem)
            CmPlaceholderEdit(static_cast<const MVText*>(pContextItem));
    } else if (id == 92) {
        if (nContextItemKind == 4)
            CmTextEdit(static_cast<MVCellText*>(pContextItem));
    } else if (id == 93) {
        CmLyricTextEdit(GetContextLyric());
    } else if (id == 94) {
        CmLyricCopy();
    } else if (id == 95) {
        // With several items selected and the context item among them, the command takes the whole
        // selection; otherwise just the lyric under the menu. The copy must come before the
        // deletion.
        if (nSelectionCount > 1 && IsContextItemInMultipleSelection()) {
            MVEditorCutSelection(*this);
        } else if (GetContextLyric()) {
            CopyFocused();
            DeleteFocused();
        }
    } else if (id == 96) {
        if (nSelectionCount > 1 && IsContextItemInMultipleSelection())
            DeleteSelected();
        else
            CmLyricTextDelete(GetContextLyric());
    } else if (id == 97) {
        CmLyricTextDeleteVerse(GetContextLyric());
    } else if (id == 98) {
        CmLyricTextAlignVerseVertically(GetContextLyric());
    } else if (id == 99) {
        CmLyricPaste();
    } else if (id == 100) {
        CmLyricPasteBefore();
    } else if (id == 101) {
        CmLyricPasteAfter();
    } else if (id == 102) {
        if (anySelection)
            MVEditorCopySelection(*this);
        else
            CopyFocused();
    } else if (id == 103) {
        if (anySelection) {
            MVEditorCutSelection(*this);
        } else {
            CopyFocused();
            DeleteFocused();
        }
    } else if (id == 105) {
        DeleteFocused();
    } else if (id == 134 || id == 135) {
        // Both ids copy, and 134 then deletes as well. The same rule as for lyrics decides between
        // the whole selection and the pitch in focus.
        if (nSelectionCount > 1 && IsContextItemInMultipleSelection()) {
            MVSelectedCopy(LClipboardGetOrCreatePasteboard(), score, GetSelectedList());
            if (id == 134)
                DeleteSelected();
        } else {
            CopyPitchInFocus();
            if (id == 134)
                DeletePitchInFocus();
        }
    } else if (id == 136) {
        CmPasteBefore();
    } else if (id == 137) {
        if (pitch && nContextItemKind == 7)
            PitchPasteAfter(*pitch);
    } else if (id == 138) {
        if (nSelectionCount > 1 && IsContextItemInMultipleSelection())
            DeleteSelected();
        else
            DeletePitchInFocus();
    } else if (id == 104) {
        pMainDialog->CmPaste();
        pMainDialog->UpdateControlsFromScore(this);
    } else if (id == 106) {
        if (cell && cell->bar) {
            // The bar range when the cell's bar lies in it.
            unsigned first = cell->bar->index, count = 1;
            // HasBarSelection is tested before the casts, and the lower bound before the
            // subtraction, so neither wraps round. With bars 4 to 6 selected, bar 6 gives 6 - 4 =
            // 2, less than 3, and the whole range is laid out; bar 7 is laid out alone.
            if (HasBarSelection() && first >= static_cast<unsigned>(nBarSelectionStart) &&
                first - static_cast<unsigned>(nBarSelectionStart) < nBarSelectionCount) {
                first = static_cast<unsigned>(nBarSelectionStart);
                count = nBarSelectionCount;
            }
            AutoLayoutRange(first, count);
        }
    } else if (id == 107) {
        CmCellSpacing();
    } else if (id == 119) {
        if (cell)
            CmSystemExtraSpace();
    } else if (id == 120) {
        CmStaveExtraSpace();
    } else if (id == 151) {
        // Kind 9 also yields a bar but is not accepted here.
        if (bar && (nContextItemKind == 3 || nContextItemKind == 2))
            CmMetronomeMarkEdit(bar);
    } else if (id == 178) {
        CmChordFont();
    } else if (id == 179) {
        CmChordStyleDefault();
    } else if (id >= 180 && id <= 182) {
        // The control values do not follow the id order, hence the table: 180 gives 1, 181 gives 3
        // and 182 gives 0.
        static const int32_t kControls[] = {1, 3, 0};
        CmChangeSystemLayoutControl(kControls[id - 180]);
    } else if (id == 223) {
        // The stave comes from the context cell or, if there is none, from the cell of the context
        // pitch.
        MVStave* stave = nullptr;
        if (cell)
            stave = cell->stave;
        else if (pitch && pitch->note && pitch->note->GetCell())
            stave = pitch->note->GetCell()->stave;
        if (stave)
            CmOpenDrumkitDialog(stave);
    } else if (id >= 225 && id <= 232) {
        CmSetDefaultDrumkitInstrument(id - 225);
    } else if (id == 258) {
        CmEditTuning();
    } else if (id >= 291 && id <= 296) {
        CmEditLryic(static_cast<unsigned char>(id - 291));
    } else if (id == 108) {
        if (cell && cell->bar)
            CmInsertBarBefore(cell->bar);
    } else if (id == 109 || id == 110) {
        if (cell && cell->bar)
            CmInsertBarAfter(*cell->bar, id == 110);
    } else if (id == 111) {
        if (bar)
            CmDeleteMeasure(*bar);
    } else if (id == 112 || id == 113) {
        // The first bar is moved by neither item. The last argument tells the two directions
        // apart.
        if (cell && cell->bar && cell->bar->index != 0)
            DoCommand(new (std::nothrow) MVMoveBarCommand(pScore, cell->bar, id == 112));
    } else if (id == 114) {
        if (bar && nContextItemKind != 9) {
            Deselect(false);
            CmMultiMeasureRestInsert(bar);
        }
    } else if (id == 115 || id == 154) {
        CmMultiMeasureRestDelete();
    } else if (id == 116) {
        CmAddVolta();
    } else if (id == 117) {
        CmVoltaBracketDelete();
    } else if (id == 118) {
        CmVoltaBraketEdit();
    } else if (id == 122) {
        CmTupletValues();
    } else if (id >= 123 && id <= 132) {
        CmTupletMode(id);
    } else if (id == 139 || id == 140) {
        CmConvertGraceNote(id == 139 ? MVGraceAcciaccatura : MVGraceAppoggiatura);
    } else if (id == 141 || id == 142) {
        CmAddGraceNote(id == 141 ? MVGraceAcciaccatura : MVGraceAppoggiatura);
    } else if (id >= 143 && id <= 146) {
        if (pitch)
            SetArpeggio(*pitch, static_cast<MVArpeggioType>(id - 143));
    } else if (id == 147) {
        if (pitch)
            RemoveGlissando(*pitch);
    } else if (id >= 148 && id <= 150) {
        if (pitch)
            SetGlissando(*pitch, static_cast<MVGlissandoType>(id - 148));
    } else if (id == 152) {
        if (bar && nContextItemKind == 3) {
            Deselect(true);
            // Passes the bar's present tempo, beat unit and display settings back with a leading
            // false, so the mark is what changes and not the values behind it.
            DoCommand(MVSetMetronomeExecution(pScore, false, bar->bShowTempoMark, bar->tempo, bar->tempoBeatUnit,
                                              bar->bShowTempoText, nullptr, bar->index));
        }
    } else if (id == 153) {
        if (bar)
            CmMultiMeasureRestEdit(bar);
    } else if (id >= 155 && id <= 158) {
        if (anySelection)
            SetVoiceSelected(static_cast<unsigned>(id - 155));
        else
            SetVoiceFocused(static_cast<unsigned>(id - 155));
    } else if (id == 159 || id == 160) {
        CmStemOrientation(id);
    } else if (id >= 161 && id <= 163) {
        CmBeamOrientation(id);
    } else if (id >= 164 && id <= 168) {
        // One table serves a single pitch and a whole beam. The pitch is tried first; the beam is
        // used when the context item is of kind 10.
        static const int kBreaks[] = {0, 0x7fffffff, -16, -32, -64};
        if (pitch)
            SetBeamBreak(static_cast<unsigned>(kBreaks[id - 164]), pitch);
        else if (nContextItemKind == 10 && pContextItem)
            SetBeamGroupBreak(*static_cast<MVBeam*>(pContextItem), kBreaks[id - 164]);
    } else if (id == 169 || id == 170) {
        // Subtracts 168 and not 169, so the two ids give the values 1 and 2; 0 is not on offer
        // here.
        CmAddSimileMark(static_cast<MVSimileMarkType>(id - 168));
    } else if (id == 174) {
        if (nContextItemKind == 12 && pContextItem)
            CmChordEdit(static_cast<MVChord*>(pContextItem));
    } else if (id >= 175 && id <= 177) {
        if (nContextItemKind == 12 && pContextItem) {
            // The three ids give the values 1 to 3. The info bar shown afterwards belongs to the
            // change of this one chord.
            DoCommand(new (std::nothrow)
                          MVSetChordFlagCommand(pScore, static_cast<MVChord*>(pContextItem), static_cast<uint8_t>(id - 174)));
            if (pMainDialog)
                pMainDialog->ShowInfoBarChordDisplayModeChangeAll();
        }
    } else if (id == 183) {
        if (pitch && pitch->velocity != 0 && pitch->note && pitch->note->GetCell() && pitch->note->GetCell()->stave &&
            pitch->note->GetCell()->stave->staffType == MVStaffTypeStandard) {
            // Read before the command runs, since the command flips the flag. The check on stave
            // height is needed when a name appears, not when one goes.
            const bool wasHidden = !pitch->bShowName;
            DoCommand(new (std::nothrow) MVDisplayPitchNameCommand(pScore, pitch, !pitch->bShowName));
            if (wasHidden)
                NotifyEnoughStaveHeightForNoteName();
        }
    } else if (id == 184 || id == 185) {
        CmSelectedPitchNameShow(id == 184);
    } else if (id == 186 || id == 187) {
        DisplayPitchNameInRange(id == 186, ~0u, 0, ~0u);
    } else if (id == 188) {
        SetDefaultPitchNameDisplay(!score.bShowPitchNames);
    } else if (id == 189 || id == 190) {
        CmChangeSlurOrientation(id == 189 ? MVOrientationUp : MVOrientationDown);
    } else if (id >= 193 && id <= 196) {
        CmAddUnison(static_cast<unsigned>(id - 193));
    } else if (id >= 197 && id <= 206) {
        // The ids are contiguous but the types are not: 197 to 202 give 0 to 5, while 203 to 206
        // jump to 10 to 13.
        if (pitch)
            SetTremolo(*pitch, static_cast<MVTremoloType>(id <= 202 ? id - 197 : id - 203 + 10));
    } else if (id == 207) {
        CmStaffPlayback();
    } else if (id == 208) {
        CmAutoBeam();
    } else if (id >= 211 && id <= 222) {
        // Twelve ids cover three line types with four slide types each. Id 216 is 5 past the
        // first, so slide type 5 % 4 = 1 and line type 5 / 4 = 1.
        if (pitch)
            SetIndeterminateSlide(*pitch, static_cast<MVSlideType>((id - 211) % 4),
                                  static_cast<MVLineType>((id - 211) / 4));
    } else if (id == 246) {
        CmShiftSlideShowSymbol();
    } else if (id == 247) {
        CmShiftSlideShowSymbolDefault();
    } else if (id == 248 || id == 249) {
        CmSetStringArticulationPlacement(id == 248 ? MVOrientationUp : MVOrientationDown);
    } else if (id == 250 || id == 251) {
        CmChangeStringArticulation(static_cast<MVStringArticulationType>(id - 249));
    } else if (id == 254) {
        CmStringArticulationShowSymbol();
    } else if (id == 255 || id == 256) {
        CmStringArticulationShowTextAll(id == 255);
    } else if (id == 257) {
        // The flag is flipped first and then stored, so the setting written is the new state.
        bStringArticulationShowSymbol = !bStringArticulationShowSymbol;
        LUserSettingSetString("Settings", "StringArticulationShowSymbol", bStringArticulationShowSymbol ? "1" : "0");
    } else if (id >= 273 && id <= 276) {
        CmSetGuitarBend(id - 273);
    } else if (id == 277) {
        CmEditGuitarBend();
    } else if (id >= 279 && id <= 287) {
        CmSetNoteheadGroup(static_cast<MVNoteHeadGroup>(id - 279));
    } else if (id == 288) {
        CmSetNoteheadParenthesis();
    } else if (id == 289) {
        CmGhostNote();
    } else if (id == 299 || id == 300) {
        CmEmptyStaff(id == 299);
    } else if (id == 301 || id == 302) {
        CmSelectSimilar(id == 302);
    } else if (id == 303) {
        CmSelectSimilarInVoice();
    } else if (id == 304) {
        // This concerns the line at the start of the bar, which the last argument selects;
        // CmBarLineType passes false there.
        if (nContextItemKind == 3 && bar && bar->startBarLine != MVBarLineStandard)
            DoCommand(new (std::nothrow) MVSetBarLineTypeCommand(pScore, bar, MVBarLineStandard, true));
    } else if (id == 305 || id == 306 || id == 307) {
        CmMeasureNumber(id);
    } else if (id == 308) {
        CmSplitStaff();
    } else if (id == 309 || id == 310) {
        if (nContextItemKind == 18 && pContextItem)
            SetTieOrientation(*static_cast<MVTie*>(pContextItem), id == 309 ? MVOrientationUp : MVOrientationDown);
    }
    // Every id, also one no menu offers, ends here.
    pContextItem = nullptr;
    if (nToolAfterMenu != -1) {
        // The member is cleared before SetTool is called, so the tool is set once even if the call
        // leads back here. Tool 114 needs its chord info, passed as a pointer within a long.
        const int tool = nToolAfterMenu;
        nToolAfterMenu = -1;
        pMainDialog->SetTool(static_cast<MVToolID>(tool),
                             tool == 114 ? reinterpret_cast<long>(pChordToolInfo) : 0);
    }
}

// --- Direct actions ---------------------------------------------------------------

void MVEditorView::CmClefChange(MVClefType clef)
{
    // Changes the clef from the context cell on, asking first if notes would be affected.
    // Tablature, percussion and numbered clefs, and staves with linked ones, skip the question.
    MVCell* cell = GetContextCell();
    if (!cell || !cell->stave || !pScore)
        return;
    const MVStaffType type = cell->stave->staffType;
    // Those three staff types have no ordinary clef to compare, so adding 4 to the type gives the
    // number of the clef that stands for it. Other staves use the cell's own clef.
    const int current = type >= MVStaffTypeTablature && type <= MVStaffTypeNumbered ? static_cast<int>(type) + 4
                                                                                    : static_cast<int>(cell->clef);
    if (static_cast<int>(clef) == current)
        return;
    const bool special = clef == MVClefTablature || clef == MVClefPercussion || clef == MVClefNumbered;
    if (special || !cell->stave->linkedStaves.IsEmpty()) {
        DoCommand(MVSetClefExecution(pScore, cell, clef, false));
        return;
    }
    bool keep = false;
    // The clef can equal the cell's own when a special staff type is being left. Then, as on an
    // empty staff, there is nothing to ask.
    if (clef != cell->clef && !pScore->IsEmptyStaffFromCell(*cell)) {
        MVEditorAlert alert;
        alert.title = "Changing clef";
        alert.text = "Different clef will re-notate note pitch. Do you want to transpose the notes to keep the same pitch?";
        alert.buttons[0] = "Transpose";
        alert.buttons[1] = "Keep their staff position unchange";
        // Without a presenter no question is asked and keep stays false, as it does for any answer
        // other than 1.
        keep = pPresenter && pPresenter->Alert(alert) == 1;
    }
    DoCommand(MVSetClefExecution(pScore, cell, clef, keep));
}

void MVEditorView::CmChangeKeySignature(MVCell& cell, MVKeyType key)
{
    // Changes the key for one stave and its linked ones, or for the whole bar. The dialog opens
    // when there is music from this bar on; leaving it without confirming changes nothing.
    if (!pScore || !cell.bar || cell.key == key)
        return;
    bool singleStaff = bKeySingleStaffOnly;
    bool changeNotation = false;
    int semitones = 0;
    if (!pScore->IsEmptyFromBar(*cell.bar)) {
        MVTransposeKeyDialog dialog;
        // The old key is given as -1 when the staves of the bar do not share one, since no single
        // key could then be shown as the present one.
        dialog.oldKey = cell.bar->HasSameKeySignature(cell.key) ? static_cast<int>(cell.key) : -1;
        dialog.newKey = static_cast<int>(key);
        dialog.enableSingleStaff = pScore->staveCount > 1;
        dialog.singleStaff = singleStaff;
        if (!dialog.Open(pPresenter))
            return;
        changeNotation = dialog.changeNotation;
        // An interval chosen in the dialog counts only together with changed notation; otherwise
        // it is dropped.
        semitones = changeNotation ? dialog.semitones : 0;
        singleStaff = dialog.singleStaff;
    }
    // A score with one stave takes this path whatever the flag says.
    if (singleStaff || pScore->staveCount == 1) {
        MVStave* stave = cell.stave;
        const bool linked = stave && !stave->linkedStaves.IsEmpty();
        MVLinkedGroup group(commandStack, linked ? "Set Key Signature" : nullptr);
        DoCommand(new (std::nothrow) MVSetKeyCommand(pScore, &cell, key, changeNotation, semitones));
        if (linked) {
            LList<MVLinked<MVCell>> cells;
            pScore->GetLinkedCells(cell, cells);
            // Linked cells that already have the key are passed over, so they get no command
            // without effect.
            for (LListIterator<MVLinked<MVCell>> it(cells.GetHead()); it.IsValid(); it.Next())
                if (MVCell* other = it.Get()->item)
                    if (other->key != key)
                        DoCommand(new (std::nothrow) MVSetKeyCommand(pScore, other, key, changeNotation, semitones));
        }
        return;
    }
    DoCommand(MVSetKeyExecution(*pScore, *cell.bar, key, changeNotation, semitones));
}

void MVEditorView::SetTimeSignatureFromPopupMenu(MVTimeSignature signature)
{
    // Bar line and cell are accepted, kind 9 is not, although GetContextBar would return a bar for
    // it.
    MVBar* bar = nContextItemKind == 3 || nContextItemKind == 2 ? GetContextBar() : nullptr;
    if (!bar || !pScore || bar->timeSignature == signature)
        return;
    DoCommand(new (std::nothrow) MVSetTimeSignatureCommand(pScore, bar, signature));
}

void MVEditorView::CmTimeSignatureCustomize()
{
    MVBar* bar = nContextItemKind == 3 || nContextItemKind == 2 ? GetContextBar() : nullptr;
    if (!bar || !pScore)
        return;
    MVTimeSignatureDialog dialog;
    // The dialog starts from the bar's present numbers. Its result takes the numbers form whatever
    // form the bar had before.
    dialog.beats = bar->timeSignature.beats;
    dialog.beatUnit = bar->timeSignature.beatUnit;
    if (!dialog.Open(pPresenter))
        return;
    const MVTimeSignature wanted = MVMenuSignature(MVTimeNumbers, dialog.beats, dialog.beatUnit);
    if (bar->timeSignature == wanted)
        return;
    DoCommand(new (std::nothrow) MVSetTimeSignatureCommand(pScore, bar, wanted));
}

void MVEditorView::CmBarLineType(int id)
{
    MVBar* bar = nContextItemKind == 3 ? GetContextBar() : nullptr;
    if (!bar || id < 52 || id > 57)
        return;
    // Ids 55 to 57 are the repeat bar lines and raise counter fields 0 to 2. Id 56, for example,
    // raises field 1 and sets bar line type 4.
    if (id >= 55)
        MVRepeatCounterCount(static_cast<unsigned>(id - 55));
    DoCommand(CreateBarLineChangeCommand(bar, static_cast<MVBarLineType>(id - 52), false));
}

// Sets a repeat marker on a bar, or takes it away when the bar already has that one. Where it
// lands depends on what was clicked: a segno chosen on a bar line goes to the next bar, while one
// chosen in a cell stays in the cell's bar.
void MVEditorView::CmBarLineRepeatSymbol(int id)
{
    if (!pScore || id < 58 || id > 68)
        return;
    MVBar* bar = nullptr;
    MVBarLineRepeat marker = static_cast<MVBarLineRepeat>(id - 58);
    if (nContextItemKind == 3) {
        bar = GetContextBar();
        // A segno stands at the start of the bar after the clicked line.
        if (bar && marker == MVBarRepeatSegno)
            bar = pScore->GetBar(bar->index + 1);
    } else if (nContextItemKind == 2) {
        bar = GetContextBar();
    }
    // Null for other kinds of context item, and for a segno on a line when GetBar finds no
    // following bar.
    if (!bar)
        return;
    // Worked out before the marker may turn into none below, so a removal still carries the place
    // that belongs to the marker chosen.
    const float position = marker == MVBarRepeatSegno ? kMVMarkerInset : MVBarTotalWidth(*bar) - kMVMarkerInset;
    if (marker == MVBarRepeatNone || bar->repeatMark == marker) {
        Deselect(false);
        marker = MVBarRepeatNone;
    }
    // Nothing was there and nothing is wanted, so no command is made.
    if (marker == MVBarRepeatNone && bar->repeatMark == MVBarRepeatNone)
        return;
    DoCommand(new (std::nothrow) MVSetBarLineRepeatCommand(pScore, bar, marker, position));
}

void MVEditorView::CmAccidental(int id)
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || !pScore || id < 71 || id > 76)
        return;
    const MVAccidentalType accidental = static_cast<MVAccidentalType>(id - 71);
    // With neither items nor bars selected, the context pitch alone is changed. With a selection,
    // the selected pitches are changed together.
    if (nSelectionCount == 0 && nBarSelectionStart == -1) {
        if (pitch->accidental != accidental)
            SetAccidental(*pitch, accidental);
        return;
    }
    LVector<MVPitch*> pitches;
    // A bar range goes before selected items. A negative stave means the range is not tied to one
    // and is passed on as ~0u.
    if (nBarSelectionStart != -1)
        GetSelectedPitchGroup(static_cast<unsigned>(nBarSelectionStart), nBarSelectionCount,
                              nBarSelectionStave < 0 ? ~0u : static_cast<unsigned>(nBarSelectionStave), pitches);
    else
        GetSelectedPitchGroup(pitches);
    auto* group = new (std::nothrow) MVGroupCommand("Set Accidental");
    if (!group)
        return;
    // Adds a command for a pitch that does not yet have the accidental. The group owns what it
    // accepts; a command it turns down has to be deleted here or it would leak.
    auto add = [&](MVPitch* p) {
        if (!p || p->accidental == accidental)
            return;
        MVCommand* command = MVSetAccidentalExecution(pScore, p, accidental);
        if (command && group->Add(command) == MVGroupCommand::kNotAdded)
            delete command;
    };
    for (MVPitch* p : pitches) {
        add(p);
        // Linked pitches join the same group, so they change together with the selected one.
        if (p && p->IsLinked()) {
            LList<MVLinked<MVPitch>> linked;
            pScore->GetLinkedPitches(*p, linked);
            for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
                add(it.Get()->item);
        }
    }
    // An empty group still belongs to this method and is deleted, which keeps a step without
    // effect out of the command stack.
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    DoCommand(group);
}

void MVEditorView::CmNoteType(int id)
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || !pitch->note || id < 77 || id > 83)
        return;
    const MVNoteType type = static_cast<MVNoteType>(id - 77);
    // Exactly one selected item is treated like none: the context pitch's note is changed.
    if (nSelectionCount > 1 || nBarSelectionStart != -1) {
        SetNoteDurationSelected(type);
        return;
    }
    if (pitch->note->noteType != type)
        SetDuration(*pitch->note, type);
}

void MVEditorView::CmNoteDot(int id)
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || !pitch->note || id < 84 || id > 87)
        return;
    // Id 84 means no dots and 87 three. Unlike the note type, this acts on the context note alone,
    // whatever is selected.
    const unsigned dots = static_cast<unsigned>(id - 84);
    if (pitch->note->dots != dots)
        SetDots(*pitch->note, dots);
}

void MVEditorView::CmTie()
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || !pScore)
        return;
    // Read before any command runs, since it decides the direction: a tie that exists is removed,
    // a missing one is added. Linked pitches go through SetLinkedTie, which is told the wanted
    // state.
    const bool tied = pitch->Marks().tie != nullptr;
    if (pitch->IsLinked())
        SetLinkedTie(*pitch, !tied, true);
    else if (tied)
        DoCommand(new (std::nothrow) MVSetTieCommand(pScore, pitch, nullptr));
    else
        DoCommand(MVAddTieExecution(pScore, pitch));
    LAppUsageStatsSuccess("ToggleTie");
}

void MVEditorView::SetBeamGroupBreak(MVBeam& beam, int value)
{
    if (!pScore || !beam.firstNote)
        return;
    LVector<MVBaseNote*> notes;
    bool differs = false;
    // The iterator below needs an MVNote to start from, so a beam that begins with another class
    // of note is left alone.
    if (beam.firstNote->GetNoteClassType() != MVNoteClassNote)
        return;
    // The group's notes from its first to its last along their voice.
    MVScoreNoteVoiceIteratorT<false> it(*static_cast<MVNote*>(beam.firstNote), pScore);
    // Runs up to and including the beam's last note. The guard ends the walk after 100000 notes
    // should that note not turn up in the voice.
    for (unsigned guard = 0; it.IsValid() && guard < 100000; it.Next(), ++guard) {
        notes.Add(it.Get());
        differs = differs || it.Get()->beamBreak != value;
        if (it.Get() == beam.lastNote)
            break;
    }
    if (!differs)
        return;
    MVLinkedGroup group(commandStack, "Change beam breaks");
    // The notes were collected first, so the commands do not run while the voice is being walked.
    // Notes that already have the value get none.
    for (MVBaseNote* note : notes)
        if (note->beamBreak != value)
            DoCommand(new (std::nothrow) MVSetNoteBeamBreakCommand(pScore, note, value));
}

void MVEditorView::CmTupletValues()
{
    MVTuplet* tuplet = GetTupletContext();
    if (!tuplet || !pScore)
        return;
    MVTupletDialog dialog;
    dialog.unitTime = tuplet->unitTime;
    dialog.actual = tuplet->actual;
    dialog.normal = tuplet->normal;
    if (!dialog.Open(pPresenter))
        return;
    // Confirming the dialog with the values unchanged makes no command.
    if (dialog.unitTime == tuplet->unitTime && dialog.actual == tuplet->actual && dialog.normal == tuplet->normal)
        return;
    DoCommand(new (std::nothrow) MVSetTupletValuesCommand(*pScore, *tuplet, dialog.unitTime, dialog.actual, dialog.normal));
}

void MVEditorView::CmTupletMode(int id)
{
    MVTuplet* tuplet = GetTupletContext();
    if (!tuplet || !pScore)
        return;
    MVTuplet& t = *tuplet;
    // The three ranges work alike. The first id clears the flag that marks a setting as chosen for
    // this tuplet and passes its value along unchanged; the others set the flag and a value
    // counted from the second id, so 125 gives number mode 1.
    if (id >= 123 && id <= 126) {
        const bool set = (t.flags & MVTuplet::kNumberModeSet) != 0;
        if (id == 123) {
            // Without the flag there is nothing to clear, so no command is made.
            if (set)
                DoCommand(new (std::nothrow) MVSetTupletNumberModeCommand(*pScore, t, t.numberMode, false));
        } else if (!(set && t.numberMode == id - 124)) {
            DoCommand(new (std::nothrow) MVSetTupletNumberModeCommand(*pScore, t, id - 124, true));
        }
    } else if (id >= 127 && id <= 129) {
        const bool set = (t.flags & MVTuplet::kBracketModeSet) != 0;
        if (id == 127) {
            if (set)
                DoCommand(new (std::nothrow) MVSetTupletBracketModeCommand(*pScore, t, t.bracketMode, false));
        } else if (!(set && t.bracketMode == id - 128)) {
            // Reached also when the value is the same but the flag is not set, since the flag
            // itself then has to change.
            DoCommand(new (std::nothrow) MVSetTupletBracketModeCommand(*pScore, t, id - 128, true));
        }
    } else if (id >= 130 && id <= 132) {
        const bool set = (t.flags & MVTuplet::kPlacementSet) != 0;
        if (id == 130) {
            if (set)
                DoCommand(new (std::nothrow) MVSetTupletPlacementCommand(*pScore, t, t.placement, false));
        } else if (!(set && t.placement == id - 131)) {
            DoCommand(new (std::nothrow) MVSetTupletPlacementCommand(*pScore, t, id - 131, true));
        }
    }
}

// --- Bars inserted and deleted -------------------------------------------------------

void MVEditorView::CmInsertBarAfter(MVBar& bar, bool fillSystem)
{
    // Inserts a bar with the given bar's properties behind it. With fillSystem, its body is
    // widened to the width of the whole system.
    if (!pScore)
        return;
    MVBar* added = pScore->CreateBar(kMVNewBarWidth);
    if (!added)
        return;
    pScore->CopyBarProperties(added, &bar);
    if (fillSystem && bar.system && pScore->staveHeight > 0) {
        // Bar widths are counted in stave heights, hence the division, which the test above keeps
        // from dividing by zero. A system 600 wide with staves 40 high offers 15, and a body
        // narrower than that is raised to it; a wider one stays.
        const float offered = bar.system->ComputeWidth() / pScore->staveHeight;
        if (added->bodyWidth < offered)
            pScore->SetBarBodyWidth(added, offered);
        added->extraWidth = 0;
    }
    LVector<MVBar*> bars;
    bars.Add(added);
    // Replacing 0 bars at the following index amounts to an insertion.
    DoCommand(MVSwapBarsExecution(pScore, bar.index + 1, 0, bars));
}

void MVEditorView::CmDeleteMeasure(MVBar& bar)
{
    if (!pScore)
        return;
    // The range is read before Deselect is called, so it is still known whatever that does to the
    // members.
    const int start = nBarSelectionStart;
    const unsigned count = nBarSelectionCount;
    Deselect(false);
    uint32_t first = bar.index;
    uint32_t n = 1;
    // The selected range is deleted when the bar lies in it, otherwise the bar alone. With a start
    // of 4 and a count of 3, bar 6 takes bars 4 to 6 along and bar 7 goes by itself.
    if (start >= 0 && count > 0 && bar.index >= static_cast<uint32_t>(start) &&
        bar.index < static_cast<uint32_t>(start) + count) {
        first = static_cast<uint32_t>(start);
        n = count;
    }
    // A score keeps at least one bar.
    if (first >= pScore->barCount || n >= pScore->barCount || first + n > pScore->barCount)
        return;
    // The counterpart of the insertion: n bars are replaced by an empty list.
    LVector<MVBar*> none;
    DoCommand(MVSwapBarsExecution(pScore, first, n, none));
}
