/*
 * Shows a note or rest under the mouse as a live preview in the score and turns it into recorded
 * commands when the button is released. Each mouse move undoes the former preview, adds or removes
 * trial bars at the end of the score, works out pitch and time from the cursor, and builds a new
 * preview with the command that can undo it. PlaceNote hands these commands to the view together
 * with linked notes, accidentals and layout, after which the operation no longer holds them.
 * Cancel undoes the preview and the trial bars, while Defer undoes the preview but keeps the bars.
 */
#include "app/tools/MVInsertPitchOperation.h"

#include <cmath>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/tools/MVToolAppHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVToolHost.h"
#include "library/core/LVector.h"
#include "mac/drawing/LGuiCursor.h"

namespace {

// Greatest distance in time position at which the mouse counts as being on an existing note. Like
// the positions it is compared with, it is in stave heights.
constexpr float kMVHitTolerance = 0.325f;
// How far before a hidden rest a note entered on it is put.
constexpr float kMVBeforeRest = 0.01f;
// Width given to bars appended during the preview.
constexpr float kMVAppendedBodyWidth = 5.2f;
constexpr uint32_t kMVEnteredVelocity = 78;

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and taking
// the floor alone would turn -2.5 into -2.
int MVRoundHalfAway(float value)
{
    return static_cast<int>(value < 0 ? -std::floor(-value + 0.5f) : std::floor(value + 0.5f));
}

int MVClampInt(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Takes the key within its octave: 61 % 12 is 1, a black key, and 60 % 12 is 0, a white one.
bool MVIsBlackKey(unsigned key)
{
    switch (key % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

// Turns a semitone number into a diatonic step, seven to the octave. Key 60 gives 5 * 7 = 35 plus
// the table's entry for semitone 0.
int MVKeyStep(unsigned key)
{
    return static_cast<int>((key / 12) * 7 + arSemitoneToNote[key % 12]);
}

// The clef's staff position of middle C's step offset.
int MVClefOffset(MVClefType clef)
{
    static const int offsets[4] = {-2, 10, 4, 6};
    // Clef values 0 to 3 read the table, 4 answers 5, and anything else answers 0.
    const int c = static_cast<int>(clef);
    if (c >= 0 && c < 4)
        return offsets[c];
    return c == 4 ? 5 : 0;
}

// The page of the cell in the page arrangement, millimetres.
LPointTemplate<float> MVCellPageOffset(const MVScore& score, const MVCell& cell)
{
    // A cell not yet placed on a page gets no offset, so its own coordinates are used as they are.
    if (!cell.bar || !cell.bar->system || !cell.bar->system->page)
        return {0, 0};
    return score.ComputePagePosition(cell.bar->system->page->index);
}

bool MVIsGrace(const MVBaseNote& note)
{
    // Any class other than the plain note counts as grace here, so callers may treat a false
    // answer as leave to cast to MVNote.
    return note.GetNoteClassType() != MVNoteClassNote;
}

// The first string position the semitone can be played on that no pitch of
// the chord asks for already; -1 when every one is taken.
int MVFreeTabString(const MVStave& stave, const MVBaseNote* chord, uint32_t semitone)
{
    LVector<int> positions;
    stave.GetTabSemitoneStrings(semitone, positions);
    // Positions are tried in the order the stave lists them. If it offers 2 and 4 and the chord
    // already uses 2, the answer is 4. With a null chord the first position offered is taken.
    for (int position : positions) {
        bool taken = false;
        if (chord)
            for (const MVPitch* p : chord->pitches)
                if (p && p->tabPosition == position)
                    taken = true;
        if (!taken)
            return position;
    }
    return -1;
}

} // namespace

// Turns a height in the stave into a staff position. v is in stave heights, 0 at the top and
// growing downwards, while the result grows upwards. A cell without a stave, or an unknown staff
// type, answers 0.
int MVInsertPitchStaffPosition(const MVCell& cell, float v)
{
    const MVStave* stave = cell.stave;
    if (!stave)
        return 0;
    // e is the number of gaps between the lines. It is held at 0 or more, so a stave with one line
    // or none yields a single position below.
    const int n = static_cast<int>(stave->lineCount);
    const int e = n > 1 ? n - 1 : 0;
    switch (stave->staffType) {
    case MVStaffTypeTablature:
    case MVStaffTypeNumbered: {
        float d = 1;
        if (stave->bCollapsed)
            d = 0.1f;
        else if (stave->staffType == MVStaffTypeTablature && n >= 2)
            d = static_cast<float>(e) * stave->lineDistance * 0.25f;
        // d divides below, so a zero or negative height is replaced by 1.
        if (d <= 0)
            d = 1;
        // h is the nearest line counted from the top, and the result is twice its count from the
        // bottom. With 6 lines and a line distance of 1, d is 5 * 0.25 = 1.25; v = 0.5 gives h = 2
        // and the answer (5 - 2) * 2 = 6.
        const int h = MVClampInt(MVRoundHalfAway(static_cast<float>(e) * v / d), 0, e);
        return (e - h) * 2;
    }
    case MVStaffTypeStandard:
    case MVStaffTypePercussion:
        // Lines and spaces both count, two positions to a gap. On five lines v = 1 gives 0, the
        // bottom line, v = 0.5 gives 4 and v = 0 gives 8. The limits leave room beyond the stave
        // on both sides.
        return MVClampInt(MVRoundHalfAway(static_cast<float>(e) * (1 - v) * 2), -12, 24);
    default:
        return 0;
    }
}

// Deleting the commands does not undo them. Taking the preview out of the score is the work of
// ResetPitch, which Cancel and Defer call.
MVInsertPitchOperation::~MVInsertPitchOperation()
{
    delete pPreviewRoom;
    delete pPreviewCommand;
}

// Takes the preview out of the score and answers whether there was one. It neither commits the
// change nor redraws; callers do that.
bool MVInsertPitchOperation::ResetPitch()
{
    bool removed = false;
    // The rests gave way after the pitch was inserted, so they are restored first. Undoing in the
    // other order would work on a score in a different state.
    if (pPreviewRoom) {
        pPreviewRoom->Undo();
        delete pPreviewRoom;
        pPreviewRoom = nullptr;
    }
    if (pPreviewCommand) {
        pPreviewCommand->Undo();
        delete pPreviewCommand;
        pPreviewCommand = nullptr;
        // Balances the SetTrackFocus(false) made when the preview was built.
        if (pView)
            pView->SetTrackFocus(true);
        // After the undo the pitch is no longer part of the score, so the pointer must not outlive
        // the command.
        pPreviewPitch = nullptr;
        removed = true;
    }
    bNewNote = false;
    return removed;
}

// Empties the list of trial bars, the newest first. With keep and a view the commands are handed
// over and the bars stay; otherwise each is undone and deleted. Answers whether there were bars at
// all.
bool MVInsertPitchOperation::ResetBars(bool keep)
{
    const bool any = nAppendedBars > 0;
    while (nAppendedBars > 0) {
        MVCommand* command = apAppendedBars[--nAppendedBars];
        apAppendedBars[nAppendedBars] = nullptr;
        if (keep && pView) {
            pView->AddCommand(command);
        } else {
            command->Undo();
            delete command;
        }
    }
    return any;
}

// Tells whether the mouse is on the last bar of the score and that bar has no room left, in which
// case a further bar is wanted.
bool MVInsertPitchOperation::IsFullBarAppend(const MVScore& score, const MVScoreLocation& location) const
{
    const MVBar* bar = location.bar;
    if (!bar || score.barCount == 0 || score.GetBar(score.barCount - 1) != bar)
        return false;
    // A bar in free time has no fixed length to fill, so it never asks for another.
    if (bar->timeSignature.form == MVTimeFree || !location.cell)
        return false;
    // A voice of rests only is room for notes, not a full bar: what is
    // entered there takes the rests' time.
    for (const MVVoice& voice : location.cell->voices) {
        bool sounding = false;
        for (const MVNote* n = voice.notes.GetHead(); n && !sounding; n = static_cast<const MVNote*>(n->next))
            sounding = !n->IsRest();
        // One full voice with a sounding note is enough; the other voices may still have room.
        if (sounding && score.IsVoiceFull(&voice))
            return true;
    }
    return false;
}

void MVInsertPitchOperation::GetNoteValue(const MVCell& cell, float v, int& value,
                                          MVAccidentalType& accidental) const
{
    // A value of -1 tells the caller that nothing can be entered here. It stays that way for a
    // missing stave and for a percussion position without an instrument.
    value = -1;
    accidental = MVAccidentalNone;
    const MVStave* stave = cell.stave;
    if (!stave)
        return;
    const int b = MVInsertPitchStaffPosition(cell, v);
    switch (stave->staffType) {
    case MVStaffTypeNumbered:
        // Numbered staves ignore the height: a rest gets 34 and a note 35 wherever the mouse is.
        value = bRest ? 34 : 35;
        return;
    case MVStaffTypePercussion: {
        const MVScore* score = pView ? pView->GetScore() : nullptr;
        const MVDrumKitMap& map = score ? stave->GetDrumKitMap(*score) : mapDefaultDrumKit;
        const LVector<signed char>& keys = map.GetSharedInstruments(b);
        if (keys.GetCount() == 0)
            return;
        // Several drums can share one staff position. The first is the fallback, and the first
        // later one marked as default replaces it, which is why the loop starts at 1. The key is
        // range-checked before it indexes the instruments.
        unsigned key = static_cast<unsigned char>(keys[0]);
        for (uint32_t i = 1; i < keys.GetCount(); ++i) {
            const unsigned k = static_cast<unsigned char>(keys[i]);
            if (k < MVDrumKitMap::kKeyCount && map.instruments[k].bDefault) {
                key = k;
                break;
            }
        }
        value = MVKeyStep(key);
        accidental = MVIsBlackKey(key) ? MVAccidentalSharp : MVAccidentalNatural;
        return;
    }
    case MVStaffTypeTablature: {
        const MVStringTuningProps* tuning = stave->tuning.Get();
        // On tablature b is even, two to a string, so b = 6 asks for string 3. Without a tuning
        // the key is 0.
        const unsigned key = tuning ? tuning->GetStringPitch(static_cast<unsigned>(b / 2)) : 0;
        value = MVKeyStep(key);
        if (MVIsBlackKey(key))
            accidental = MVAccidentalSharp;
        return;
    }
    default:
        // The clef's offset shifts the position so that the same step results in any clef: b = -2
        // under clef value 0 and b = 10 under clef value 1 both give 35. The result is held within
        // 0 to 74.
        value = MVClampInt(b - MVClefOffset(cell.clef) + 35, 0, 74);
        return;
    }
}

MVOperationState MVInsertPitchOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore())
        return MVOperationContinue;
    MVScore& score = *pView->GetScore();
    // False while the preview is being rebuilt and set again at the two exits below.
    bResumable = false;
    const LPointTemplate<float> mouse = pView->GetCursor();
    MVScoreLocation location;
    score.ComputeLocation(mouse, location, 0.5f);
    // The old preview goes before bars are tested and notes are searched. Otherwise its own note
    // could make the bar look full or be found as a hit.
    ResetPitch();

    // Bars appended before go again once the mouse is back over the music.
    while (nAppendedBars > 0 && !location.bBeyond && location.bar && score.barCount > 0 &&
           location.bar != score.GetBar(score.barCount - 1)) {
        // Undoing a bar changes the layout, so the location is worked out anew each time. With
        // trial bars 9 and 10 and the mouse on bar 9, bar 10 goes and the loop stops, since 9 is
        // now the last; with the mouse on bar 8 both go.
        MVCommand* command = apAppendedBars[--nAppendedBars];
        apAppendedBars[nAppendedBars] = nullptr;
        command->Undo();
        delete command;
        score.CommitChange();
        location = MVScoreLocation();
        score.ComputeLocation(mouse, location, 0.5f);
    }
    // Adds bars until the mouse lies inside the score or the array is full. The limit also ends
    // the loop when the mouse is far beyond the end.
    while (nAppendedBars < kMaxAppendedBars && location.bBeyond) {
        MVCommand* command = new (std::nothrow) MVAppendBarCommand(&score, kMVAppendedBodyWidth, true);
        if (!command)
            break;
        command->Execute();
        apAppendedBars[nAppendedBars++] = command;
        score.CommitChange();
        location = MVScoreLocation();
        score.ComputeLocation(mouse, location, 0.5f);
    }
    // Adds one bar when the last one is full. On the next move over that full bar the loop above
    // removes the added bar, since the mouse is not on it, and this step adds it again.
    if (nAppendedBars < kMaxAppendedBars && IsFullBarAppend(score, location)) {
        MVCommand* command = new (std::nothrow) MVAppendBarCommand(&score, kMVAppendedBodyWidth, false);
        if (command) {
            apAppendedBars[nAppendedBars++] = command;
            command->Execute();
            score.CommitChange();
            location = MVScoreLocation();
            score.ComputeLocation(mouse, location, 0.5f);
        }
    }

    MVCell* cell = location.cell;
    const float unit = score.staveHeight;
    int value = -1;
    MVAccidentalType accidental = MVAccidentalNone;
    float v = 0;
    float t = 0;
    // Nothing is entered into a multi-bar rest or a cell with a simile. The unit must be positive
    // because it divides below.
    if (cell && cell->bar && cell->stave && !cell->bar->multiRestCount && !cell->simile && unit > 0) {
        const MVBar& bar = *cell->bar;
        const LPointTemplate<float> offset = MVCellPageOffset(score, *cell);
        // Both coordinates become stave heights relative to the cell. With a unit of 8 and the
        // cell's top at 100, a mouse at 104 gives v = 0.5. Time starts to the right of the clef,
        // key, time signature and repeat margin.
        v = (mouse.y - (offset.y + cell->pageY)) / unit;
        t = (mouse.x - (cell->pageX + offset.x +
                        (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin) * unit)) /
            unit;
        GetNoteValue(*cell, v, value, accidental);
    }
    // Even with nothing to show, the old preview or trial bars may have gone, so the change is
    // still committed and the scene redrawn.
    if (value < 0) {
        score.CommitChange();
        pView->UpdateFocus();
        pView->UpdateScene();
        bResumable = true;
        return MVOperationContinue;
    }

    const MVStave& stave = *cell->stave;
    const int w = MVInsertPitchStaffPosition(*cell, v);
    const unsigned voiceIndex = pView->GetVoiceFilter().GetInputVoice();
    // An input voice beyond the cell's voices falls back to the first.
    MVVoice* voice = &cell->voices[voiceIndex < MVCell::kVoiceCount ? voiceIndex : 0];

    MVNote* hit = nullptr;
    // A rest the file's gaps left hidden is time to enter into, as a
    // printed rest's time is: a note on it goes in its place.
    MVNote* hiddenHit = nullptr;
    // A whole-bar rest alone stands for an empty bar: the note replaces it.
    const bool barRest = score.IsFullRest(voice);
    // A whole-bar rest skips the search by starting from null. Otherwise the first note within
    // reach is taken: at t = 1.3 a note at 1.0 is a hit, because 0.3 is within 0.325.
    for (LListIterator<MVNote> it(barRest ? nullptr : voice->notes.GetHead()); it.IsValid(); it.Next())
        if (std::fabs(it.Get()->GetBarPosition() - t) <= kMVHitTolerance) {
            // A hidden rest is only remembered and the search goes on, so a visible note or rest
            // within reach is preferred. When a rest is being entered, hidden rests count as
            // ordinary hits.
            if (!bRest && it.Get()->IsInvisibleRest()) {
                if (!hiddenHit)
                    hiddenHit = it.Get();
                continue;
            }
            hit = it.Get();
            break;
        }

    bool preview = true;
    MVNote* note = hit;
    if (hit) {
        // An existing note can only take a further pitch. A rest cannot be put on it, a rest
        // cannot become a chord, and the chosen note type must equal the note's own.
        if (bRest || hit->IsRest() || hit->noteType != nNoteType)
            preview = false;
        for (const MVPitch* p : hit->pitches) {
            if (!preview || !p)
                break;
            // Refuses a pitch the chord already has. Standard staves compare the step; the others
            // compare the staff position, since there the position identifies the string or
            // instrument.
            if (stave.staffType == MVStaffTypeStandard ? p->step == static_cast<uint32_t>(value)
                                                       : p->staffPosition == w)
                preview = false;
        }
    } else if (bRest && nNoteType == MVNoteTypeWhole && !barRest && !voice->notes.IsEmpty()) {
        // A whole rest is the whole bar: none beside notes.
        preview = false;
    } else {
        note = bRest ? MVScore::CreateRest(static_cast<uint32_t>(value)) : MVScore::CreateNote();
        if (!note) {
            preview = false;
        } else {
            note->noteType = nNoteType;
            // Just before the hidden rest: that rest is the first to give
            // way, and the note starts where it started.
            score.SetNotePosition(note, hiddenHit && !hit ? hiddenHit->GetBarPosition() - kMVBeforeRest : t);
            if (!bRest && !pView->IsAutoBeam())
                note->beamBreak = -1;
            score.AttachNote(note, voice);
            if (bRest && stave.staffType == MVStaffTypeTablature && note->pitches.GetCount() > 0) {
                const int n = static_cast<int>(stave.lineCount);
                // Puts the rest on an even position near the top: 6 lines give 4, 5 lines give 4
                // and 7 lines give 6. The -1 below says that it uses no string.
                note->pitches[0]->staffPosition = n < 2 ? 0 : (n % 2 ? n - 1 : n - 2);
                note->pitches[0]->tabPosition = -1;
            }
            voice->MarkChanged();
            bNewNote = true;
        }
    }

    if (preview && note) {
        MVPitch* pitch = nullptr;
        // A rest comes with its own pitch from CreateRest, so nothing is attached for it. A note
        // gets a new pitch here, whether the note is new or an existing chord.
        if (bRest) {
            pitch = note->pitches.GetCount() > 0 ? note->pitches[0] : nullptr;
        } else {
            pitch = MVScore::CreatePitch(static_cast<uint32_t>(value), accidental, kMVEnteredVelocity);
            if (pitch) {
                pitch->bShowName = score.bShowPitchNames;
                pitch->link.Dirty();
                if (stave.staffType == MVStaffTypeTablature && w >= 0)
                    pitch->tabPosition = w;
                score.AttachPitch(pitch, note);
            }
        }
        if (pitch) {
            // The pitch is already in the score at this point. The command is not executed; it is
            // what can take the pitch out again.
            MVCommand* command = MVInsertPitchUndo(&score, pitch);
            if (command) {
                pPreviewPitch = pitch;
                pView->SetTrackFocus(false);
                if (pPreviewCommand != command)
                    delete pPreviewCommand;
                pPreviewCommand = command;
                // Rests make room only for a newly made note, since a pitch added to a chord takes
                // no further time. The class test makes the cast valid.
                if (bNewNote && note->GetNoteClassType() == MVNoteClassNote)
                    pPreviewRoom = MVRestsGiveWayExecution(score, static_cast<MVNote&>(*note));
            } else {
                // Without its command the preview could not be taken back.
                if (!bRest) {
                    // Takes back by hand what was attached, from the inside out. A rest's pitch is
                    // left to go with its note, and a note that was there before is not touched.
                    score.DetachPitch(pitch);
                    score.DestroyPitch(pitch);
                }
                if (bNewNote) {
                    score._DetachNote(note);
                    score.DestroyNote(note);
                    bNewNote = false;
                }
            }
        } else if (bNewNote) {
            // No pitch could be had, so the new note is removed instead of staying in the voice
            // without one.
            score._DetachNote(note);
            score.DestroyNote(note);
            bNewNote = false;
        }
    }

    pView->ResetFocus();
    score.CommitChange();
    pView->UpdateScene();
    bResumable = true;
    return MVOperationContinue;
}

MVOperationState MVInsertPitchOperation::EvLButtonDown(bool& handled)
{
    // The press is claimed only when there is a preview that could be placed; the placing itself
    // waits for the button to come up.
    handled = pPreviewCommand && pPreviewCommand->GetName();
    return MVOperationContinue;
}

MVOperationState MVInsertPitchOperation::EvLButtonUp()
{
    bool placed = false;
    PlaceNote(placed);
    return MVOperationContinue;
}

// Turns the preview into recorded commands. placed becomes true once the commands are handed over,
// and stays false when there is no complete preview to place.
void MVInsertPitchOperation::PlaceNote(bool& placed)
{
    placed = false;
    if (!pView || !pView->GetScore() || !pPreviewCommand || !pPreviewCommand->GetName() || !pPreviewPitch)
        return;
    MVScore& score = *pView->GetScore();
    MVPitch* pitch = pPreviewPitch;
    // Walks from the pitch up to its bar. A break anywhere in that chain means the preview is not
    // in the score, and nothing is recorded.
    MVBaseNote* note = pitch->note;
    MVVoice* voice = note ? note->GetVoice() : nullptr;
    MVBar* bar = voice && voice->cell ? voice->cell->bar : nullptr;
    if (!bar)
        return;
    const MVStave* stave = voice->cell->stave;

    if (nNoteType >= MVNoteTypeEighth && !bRest && !pView->IsAutoBeam() && score.IsFirstBeamableNoteAdded())
        pView->NotifyAutoBeamEnable();
    if (stave && stave->staffType != MVStaffTypeStandard) {
        pView->Deselect(true);
        pView->Select(&pitch->links[MVPitch::kNoteHeadLink]);
        if (score.IsFirstNoteAdded()) {
            pView->NotifyUseMouseWheel();
            if (stave->staffType == MVStaffTypeTablature && !bRest)
                pView->NotifyTypeFretValue();
        }
    } else if (score.IsFirstNoteAdded() && pView->GetMainDialog()) {
        pView->GetMainDialog()->ShowInfoBarLeftRightKeys();
    }

    // Open until the method returns, so the commands recorded below, linked ones included, belong
    // together under the name of the insertion.
    MVLinkedGroup group(pView->GetCommandStack(), pPreviewCommand->GetName());
    // Run now, while the new pitch is in the score, but recorded further down, after the insertion
    // it depends on.
    MVCommand* accidentals = MVAutoPlaceAccidentalExecution(score, *note);
    if (accidentals) {
        accidentals->Execute();
        score.CommitChange();
        pView->UpdateScene();
    }

    // bNewNote decides whether linked staves get a whole note or one more pitch in an existing
    // chord, so it must not be cleared before this call.
    if (pitch->IsLinked()) {
        InsertLinkedPitch(*pitch, bNewNote);
        score.CommitChange();
        pView->UpdateScene();
    }

    // If the note did not land in the last bar, the newest trial bar was not needed and is undone.
    // An example is a pitch added to a chord in the full bar 8 while bar 9 was on trial.
    if (nAppendedBars > 0 && score.barCount > 0 && bar != score.GetBar(score.barCount - 1)) {
        MVCommand* spare = apAppendedBars[--nAppendedBars];
        apAppendedBars[nAppendedBars] = nullptr;
        spare->Undo();
        delete spare;
        score.CommitChange();
        pView->UpdateScene();
    }
    // The remaining trial bars are recorded before the insertion, so that undoing in reverse takes
    // the note out before its bar.
    ResetBars(true);

    // The member is cleared before the command is handed over. From here on neither ResetPitch nor
    // the destructor may touch it, or the placed note would be undone or its command deleted.
    MVCommand* insert = pPreviewCommand;
    pPreviewCommand = nullptr;
    pView->AddCommand(insert);
    pView->AddCommand(pPreviewRoom);
    pPreviewRoom = nullptr;
    // Strict auto format keeps the bar at its meter: what follows gives the
    // note's time, and a note past the bar line goes on, tied, in the next.
    if (score.bStrictMode && bNewNote && note->GetNoteClassType() == MVNoteClassNote && !note->IsRest()) {
        // The strict-mode command is already in effect when it comes back, so it is committed and
        // recorded without an Execute. It may take the note out of the score, which is checked for
        // below.
        if (MVCommand* strict = MVStrictEntryExecution(score, static_cast<MVNote&>(*note))) {
            score.CommitChange();
            pView->UpdateScene();
            pView->AddCommand(strict);
        }
    }
    pView->AddCommand(accidentals);

    // "Auto Format New Notes": the bar re-spaced around the new note. It
    // runs last, so it is recorded last and undone first.
    MVCommand* layout = nullptr;
    if (pView->GetMainDialog() && pView->GetMainDialog()->IsAutoFormatNewNotesOn()) {
        layout = pView->CreateAutoLayoutCommand(bar);
        if (layout) {
            layout->Execute();
            score.CommitChange();
            pView->UpdateScene();
        }
    }
    pView->AddCommand(layout);

    pView->SetTrackFocus(true);
    // Ends the preview state, so the next mouse move starts afresh and does not undo the placed
    // note.
    pPreviewPitch = nullptr;
    bNewNote = false;
    placed = true;
    // A note entered at the bar line in strict auto format went on into the
    // next bar as a note of its own: this one is out of the score.
    if (!note->GetVoice())
        return;
    pView->OpenRadialMenu(pitch);
    pView->PlayPitch(*pitch);
    // Step input from a keyboard goes on after the note entered here.
    if (note->GetNoteClassType() == MVNoteClassNote)
        pView->MidiInputUpdateCaret(static_cast<MVNote&>(*note));
}

// Carries an entered pitch over to the linked staves. Grace notes are left out, and a new note
// goes to InsertLinkedNote, as no counterpart exists yet to add a pitch to.
void MVInsertPitchOperation::InsertLinkedPitch(MVPitch& pitch, bool newNote)
{
    MVBaseNote* note = pitch.note;
    if (!note || MVIsGrace(*note) || !pView || !pView->GetScore())
        return;
    if (newNote) {
        InsertLinkedNote(pitch, nullptr);
        return;
    }
    MVScore& score = *pView->GetScore();
    LList<MVLinked<MVBaseNote>> linked;
    score.GetLinkedNotes(*note, linked);
    // The sounding pitch is worked out once from the source and serves to find a string on each
    // linked tablature stave.
    const uint32_t semitone = MVComputePitchSemitone(&pitch, 0);
    for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next()) {
        MVBaseNote* other = it.Get()->item;
        if (!other)
            continue;
        MVPitch* added = MVScore::CreatePitch(pitch.step, pitch.accidental, kMVEnteredVelocity);
        if (!added)
            continue;
        const MVVoice* voice = other->GetVoice();
        const MVStave* stave = voice && voice->cell ? voice->cell->stave : nullptr;
        // The counterpart's own chord is passed along so that two pitches do not share a string.
        // If every position is taken, the pitch gets -1.
        if (stave && stave->IsTablature())
            added->tabPosition = MVFreeTabString(*stave, other, semitone);
        score.AttachPitch(added, other);
        pView->AddCommand(MVInsertPitchUndo(&score, added));
    }
}

// Creates a copy of the entered note on each linked stave. When a list is given, the new notes are
// also collected in it; null means the caller does not need them.
void MVInsertPitchOperation::InsertLinkedNote(MVPitch& pitch, LList<MVLinked<MVBaseNote>>* list)
{
    MVBaseNote* source = pitch.note;
    if (!source || MVIsGrace(*source) || !pView || !pView->GetScore())
        return;
    MVScore& score = *pView->GetScore();
    const MVVoice* sourceVoice = source->GetVoice();
    const MVCell* sourceCell = sourceVoice ? sourceVoice->cell : nullptr;
    MVBar* bar = sourceCell ? sourceCell->bar : nullptr;
    if (!bar || !sourceCell->stave)
        return;
    const uint32_t semitone = MVComputePitchSemitone(&pitch, 0);
    const bool rest = source->IsRest();
    for (MVStave* linked : sourceCell->stave->linkedStaves) {
        if (!linked)
            continue;
        // A linked stave that is hidden in this system is shown before a note is added to it.
        MVSystem* system = bar->system;
        if (system && (linked->index >= score.staveCount ||
                       (linked->index < system->perStaveCount && system->hidden.Get() && system->hidden[linked->index])))
            pView->DoCommand(new (std::nothrow) MVHideEmptyStaveCommand(&score, system->index, 1, false,
                                                                        linked->index));
        MVCell* cell = bar->GetCell(linked->index);
        if (!cell)
            continue;
        MVNote* note = rest ? MVScore::CreateRest() : MVScore::CreateNote();
        if (!note)
            continue;
        // Type and dots are copied so that the counterpart lasts as long as the source.
        note->noteType = source->noteType;
        note->dots = source->dots;
        MVPitch* added = nullptr;
        if (rest) {
            added = note->pitches.GetCount() > 0 ? note->pitches[0] : nullptr;
        } else {
            added = MVScore::CreatePitch(pitch.step, pitch.accidental, kMVEnteredVelocity);
            if (added) {
                // The new note has no pitches yet, so there is no chord to avoid and the first
                // possible string is taken.
                if (linked->IsTablature())
                    added->tabPosition = MVFreeTabString(*linked, nullptr, semitone);
                score.AttachPitch(added, note);
            }
        }
        if (!added) {
            // The note has not been attached to a voice yet, so it can be destroyed without being
            // detached.
            score.DestroyNote(note);
            continue;
        }
        score.SetNotePosition(note, source->GetBarPosition());
        // The counterpart goes into the voice of the same number; a source index above 3 falls
        // back to voice 0.
        const uint32_t number = sourceVoice->index <= 3 ? sourceVoice->index : 0;
        score.AttachNote(note, &cell->voices[number]);
        if (list) {
            auto* entry = new (std::nothrow) MVLinked<MVBaseNote>(note);
            if (entry)
                list->AddTail(entry);
        }
        // The pitch is attached already, so its command is recorded without being run. The rests
        // give way after it, in the same order as for the source note.
        pView->AddCommand(MVInsertPitchUndo(&score, added));
        pView->AddCommand(MVRestsGiveWayExecution(score, *note));
    }
}

bool MVInsertPitchOperation::ChangeCursor()
{
    // Note types 0 to 6 have a cursor each for notes and rests. Type 2 uses 688 for a note and 695
    // for a rest. Higher types are refused, as 686 + 7 would already be the first rest cursor.
    const int type = static_cast<int>(nNoteType);
    if (type < 0 || type > 6)
        return false;
    LGuiCursor::SetResource((bRest ? 693 : 686) + type, -1, -1);
    return true;
}

// Gives up the entry: preview and trial bars are both undone, and the score is committed and
// redrawn only if one of them was there.
void MVInsertPitchOperation::Cancel()
{
    if (pView)
        pView->ResetFocus();
    // Both are reset, whatever the first answers.
    const bool pitchReset = ResetPitch();
    const bool barsReset = ResetBars(false);
    const bool changed = pitchReset || barsReset;
    if (changed && pView && pView->GetScore()) {
        pView->GetScore()->CommitChange();
        pView->UpdateScene();
    }
}

// Sets the entry aside: the preview goes, but bars appended for it stay in the score as recorded
// commands.
void MVInsertPitchOperation::Defer()
{
    if (!pView)
        return;
    bool changed = ResetPitch();
    if (nAppendedBars > 0) {
        // The group is opened only when there are bars to keep, so that no empty step is recorded,
        // and it closes before the score is committed.
        MVLinkedGroup group(pView->GetCommandStack(), "Add Measures");
        // ResetBars stands first in the expression on purpose. Behind the || it would be skipped
        // whenever a preview had been removed.
        changed = ResetBars(true) || changed;
    }
    if (changed && pView->GetScore()) {
        pView->GetScore()->CommitChange();
        pView->UpdateScene();
    }
}
