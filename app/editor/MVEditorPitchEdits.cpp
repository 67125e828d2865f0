// Note edits with longer rules of their own: a unison in another voice,
// notehead groups (on percussion staves through the stave's drum kit map,
// with the map name asked for), guitar bends, string articulations and
// the display of pitch names.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVDrumKitCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVUsageStats.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickableIterator.h"
#include "library/core/LCharsets.h"
#include "library/core/LSettings.h"

namespace {

// CanAddUnison refuses a voice that has a note within the gap, while the search for a note to
// reuse takes the tolerance, half the gap: 0.1625 for 0.325 and 0.255 for 0.51. Whole notes have
// the wider pair.
constexpr float kMVUnisonGap = 0.325f;
constexpr float kMVUnisonWholeGap = 0.51f;
constexpr float kMVUnisonTolerance = 0.1625f;
constexpr float kMVUnisonWholeTolerance = 0.255f;
constexpr float kMVUnisonWholeShift = 0.41f;
constexpr unsigned kMVDrumKitNameLimit = 52;

// Where a rest of the voice sits: the upper voices high, the lower low.
int32_t MVUnisonRestPosition(unsigned voice, MVNoteType type)
{
    if (voice % 2 == 0)
        return 8;
    return type == MVNoteTypeWhole ? -2 : 0;
}

// The note's position and accidental columns, for a record of a move made
// on the model.
void MVUnisonSnapshot(MVNote& note, LArray<MVMovePitchCommandSnapshot>& out)
{
    if (!out.SetArrayCapacity(1))
        return;
    // Has to be filled before the note moves, as these are the values an undo goes back to. A null
    // pitch still adds a 0, so the offsets keep the same indexes as the pitches.
    MVMovePitchCommandSnapshot& s = out.Get()[0];
    s.note = &note;
    s.position = note.position;
    for (const MVPitch* p : note.pitches)
        s.accidentalOffsets.Add(p ? p->accidentalOffset : 0.0f);
}

// Moves the rest to its voice's place, recorded in the group.
void MVUnisonPlaceRest(MVScore& score, MVNote& rest, MVGroupCommand& group)
{
    MVPitch* pitch = rest.pitches.IsEmpty() ? nullptr : rest.pitches[0];
    const MVVoice* voice = rest.GetVoice();
    if (!pitch || !voice)
        return;
    const int32_t wanted = MVUnisonRestPosition(voice->index, rest.noteType);
    // A rest already in place adds nothing to the group. This matters to the caller, which takes
    // an empty group to mean that nothing was done.
    if (pitch->staffPosition == wanted && pitch->tabPosition == -1)
        return;
    LArray<MVMovePitchCommandSnapshot> snapshots;
    MVUnisonSnapshot(rest, snapshots);
    // The command is made from the old step and positions, and only then is the pitch changed. If
    // the group does not take it, the rest stays where it is, so there is no move without a
    // record.
    auto* record = new (std::nothrow)
        MVMovePitchCommand(&score, pitch, pitch->step, pitch->staffPosition, pitch->tabPosition, snapshots, 1);
    if (!record || group.Add(record) == MVGroupCommand::kNotAdded) {
        delete record;
        return;
    }
    pitch->staffPosition = wanted;
    pitch->tabPosition = -1;
    if (MVVoice* v = rest.GetVoice())
        v->MarkChanged();
    score.bLayoutDirty = true;
}

// The values a new note takes from the chosen one, copied up front so that the edits in between,
// and the linked staves, all work from the same set.
struct MVUnisonSource {
    uint32_t step = 0;
    uint32_t velocity = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    MVNoteType type = MVNoteTypeQuarter;
    uint32_t dots = 0;
    bool rest = false;
};

// Takes commands whose change is already on the score. One that the group refuses is therefore
// undone before it is deleted, or its change would stay with no undo step. Null is ignored.
void MVUnisonAdd(MVGroupCommand& group, MVCommand* command)
{
    if (command && group.Add(command) == MVGroupCommand::kNotAdded) {
        command->Undo();
        delete command;
    }
}

// A new note (or rest) of the source in the voice at the position,
// recorded as an inserted pitch.
void MVUnisonCreate(MVScore& score, MVVoice& voice, const MVUnisonSource& source, float position,
                    MVGroupCommand& group)
{
    MVNote* note = source.rest ? MVScore::CreateRest() : MVScore::CreateNote();
    if (!note)
        return;
    note->noteType = source.type;
    note->dots = source.dots;
    MVPitch* pitch = nullptr;
    if (source.rest) {
        // A rest comes with its own pitch, which only needs its place set, while a note starts
        // empty and has one made and attached.
        pitch = note->pitches.IsEmpty() ? nullptr : note->pitches[0];
        if (pitch) {
            pitch->staffPosition = MVUnisonRestPosition(voice.index, source.type);
            pitch->tabPosition = -1;
        }
    } else {
        pitch = MVScore::CreatePitch(source.step, source.accidental, source.velocity);
        if (pitch)
            score.AttachPitch(pitch, note);
    }
    if (!pitch) {
        // The note is not in any voice yet, so destroying it is enough to leave the score as it
        // was.
        score.DestroyNote(note);
        return;
    }
    score.SetNotePosition(note, position);
    score.AttachNote(note, &voice);
    voice.MarkChanged();
    score.bLayoutDirty = true;
    // The pitch is already in the score, so the command made here only records the insertion and
    // is not executed.
    MVUnisonAdd(group, MVInsertPitchUndo(&score, pitch));
}

} // namespace

// --- Unison ------------------------------------------------------------------

bool MVEditorView::CanAddUnison(const MVBaseNote& note, unsigned voice) const
{
    // Only an ordinary note or rest with fewer than two pitches can be doubled, and only into
    // voices 0 to 3.
    if (note.GetNoteClassType() != MVNoteClassNote || note.pitches.GetCount() >= 2 || voice > 3)
        return false;
    const MVCell* cell = note.GetCell();
    const MVVoice* own = note.GetVoice();
    if (!cell || !own || !cell->stave || cell->stave->staffType != MVStaffTypeStandard)
        return false;
    // The two voices must be of different parity, one upper and one lower: a note in voice 0 can
    // be doubled in 1 or 3, but not in 2.
    if (own->index == voice || own->index % 2 == voice % 2)
        return false;
    const float position = note.GetBarPosition();
    const float gap = note.noteType == MVNoteTypeWhole ? kMVUnisonWholeGap : kMVUnisonGap;
    // The other voice must be free around the note. With a quarter at 1.0, a note at 1.3 blocks
    // the unison (0.3 is within 0.325) and one at 1.4 does not.
    for (const MVNote* n = cell->voices[voice].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        if (std::fabs(n->position - position) <= gap)
            return false;
    return true;
}

// Edits the score at once and returns the group that records the edits, so the result goes to
// AddCommand and must not be executed again. Null means there is nothing to record.
MVCommand* MVEditorView::CreateAddUnisonUndoCommand(MVBaseNote& base, unsigned voice)
{
    if (!pScore || !CanAddUnison(base, voice) || base.pitches.IsEmpty() || !base.pitches[0] || !base.GetCell())
        return nullptr;
    auto& note = static_cast<MVNote&>(base);
    MVScore& score = *pScore;
    MVCell& cell = *note.GetCell();
    MVUnisonSource source;
    source.step = note.pitches[0]->step;
    source.velocity = note.pitches[0]->velocity;
    source.accidental = note.pitches[0]->accidental;
    source.type = note.noteType;
    source.dots = note.dots;
    source.rest = note.IsRest();

    auto* group = new (std::nothrow) MVGroupCommand("Add unison");
    if (!group)
        return nullptr;
    // Gathered before the first edit, while the links of the chosen note are still as the user
    // left them.
    LList<MVLinked<MVBaseNote>> linkedNotes;
    if (note.pitches[0]->IsLinked())
        score.GetLinkedNotes(note, linkedNotes);

    // Taken before any shift below. When the chosen note itself moves right, the new one still
    // gets its old place.
    float position = note.position;
    float tolerance = kMVUnisonTolerance;
    if (source.rest) {
        MVUnisonPlaceRest(score, note, *group);
    } else if (source.type == MVNoteTypeWhole) {
        // Two whole notes stand side by side, the lower voice's on the right.
        tolerance = kMVUnisonWholeTolerance;
        // With the whole note at 1.0, a unison in voice 1 is placed at 1.41. In voice 0 the chosen
        // note is the lower one, so it moves to 1.41 and the new note takes 1.0.
        if (voice % 2 == 1) {
            position = note.position + kMVUnisonWholeShift;
        } else {
            LArray<MVMovePitchCommandSnapshot> snapshots;
            // The snapshot has to hold the position before SetNotePosition shifts the note, or
            // undo would put it back at the shifted place.
            MVUnisonSnapshot(note, snapshots);
            MVUnisonAdd(*group, new (std::nothrow) MVMovePitchCommand(&score, nullptr, 0, 0, -1, snapshots, 1));
            score.SetNotePosition(&note, note.position + kMVUnisonWholeShift);
        }
    }

    LVector<MVNote*> near;
    // What this finds decides between three ways: nothing there makes a new note, a note is fitted
    // to the source, and a rest is replaced.
    MVBaseNote* found = score.FindOtherVoiceNote(near, cell, voice, position, tolerance);
    if (!found) {
        MVUnisonCreate(score, cell.voices[voice], source, position, *group);
        // The linked staves get the same new note at the same position. Links that are not
        // ordinary notes, or have no cell, are passed over.
        for (LListIterator<MVLinked<MVBaseNote>> it(linkedNotes.GetHead()); it.IsValid(); it.Next()) {
            MVBaseNote* other = it.Get()->item;
            MVCell* otherCell = other ? other->GetCell() : nullptr;
            if (!otherCell || other->GetNoteClassType() != MVNoteClassNote)
                continue;
            if (other->IsRest())
                MVUnisonPlaceRest(score, *static_cast<MVNote*>(other), *group);
            MVUnisonCreate(score, otherCell->voices[voice], source, position, *group);
        }
    } else if (!found->IsRest()) {
        auto* target = static_cast<MVNote*>(found);
        // The note already there takes on the source's length, dots and position, then its pitch.
        // Each difference is its own command in the group, and what already agrees adds none.
        if (target->noteType != source.type) {
            auto* change = new (std::nothrow) MVSetDurationCommand(&score, target, source.type);
            if (change) {
                change->Execute();
                MVUnisonAdd(*group, change);
            }
        }
        if (target->dots != source.dots) {
            auto* dots = new (std::nothrow) MVSetDotsCommand(&score, target, source.dots);
            if (dots) {
                dots->Flip();
                MVUnisonAdd(*group, dots);
            }
        }
        // Positions are floats, so a difference under 0.0001 counts as equal and makes no command.
        if (std::fabs(target->position - position) >= 1e-4f) {
            const float old = target->position;
            score.SetNotePosition(target, position);
            MVUnisonAdd(*group, new (std::nothrow) MVMoveNoteCommand(score, *target, old));
        }
        // A pitch on the same step counts as present whatever its accidental, so the note does not
        // get the same step twice.
        bool has = false;
        for (const MVPitch* p : target->pitches)
            has = has || (p && p->step == source.step);
        if (!has && !source.rest) {
            if (MVPitch* pitch = MVScore::CreatePitch(source.step, source.accidental, source.velocity)) {
                score.AttachPitch(pitch, target);
                score.bLayoutDirty = true;
                MVUnisonAdd(*group, MVInsertPitchUndo(&score, pitch));
            }
        }
    } else {
        // A rest of the target voice gives way to the new note, on the
        // linked staves first.
        auto* rest = static_cast<MVNote*>(found);
        // The links are looked up through the rest's first pitch, so the list has to be complete
        // before replace deletes that pitch.
        LList<MVLinked<MVBaseNote>> linkedRests;
        if (!rest->pitches.IsEmpty() && rest->pitches[0]->IsLinked())
            score.GetLinkedNotes(*rest, linkedRests);
        auto replace = [&](MVNote& old) {
            MVCell* c = old.GetCell();
            MVVoice* v = old.GetVoice();
            if (!c || !v || old.pitches.IsEmpty())
                return;
            // The cell and the voice index are read before the removal, because the old rest may
            // no longer be in its voice afterwards. The new note is then put in by index.
            const unsigned index = v->index;
            MVCommand* remove = MVDeletePitchExecution(&score, old.pitches[0]);
            if (!remove)
                return;
            // Executed first and added second, as MVUnisonAdd expects. If no delete command can be
            // made, the stave keeps its rest and gets no new note.
            remove->Execute();
            MVUnisonAdd(*group, remove);
            MVUnisonCreate(score, c->voices[index], source, position, *group);
        };
        for (LListIterator<MVLinked<MVBaseNote>> it(linkedRests.GetHead()); it.IsValid(); it.Next())
            if (MVBaseNote* other = it.Get()->item)
                if (other->GetNoteClassType() == MVNoteClassNote)
                    replace(*static_cast<MVNote*>(other));
        replace(*rest);
    }
    if (group->GetCount() == 0) {
        delete group;
        return nullptr;
    }
    return group;
}

// Adds a unison to the selected notes when there are some, else to the note of the context pitch
// alone. Several notes share one outer group and so one undo step.
void MVEditorView::CmAddUnison(unsigned voice)
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || !pitch->note || voice > 3 || !pScore)
        return;
    MVCommand* result = nullptr;
    LVector<MVBaseNote*> notes;
    if (GetSelectedNotes(notes, true)) {
        auto* outer = new (std::nothrow) MVGroupCommand("Add unison");
        if (!outer)
            return;
        // Each call has already changed the score. Notes that cannot take a unison give null and
        // are left out without stopping the others.
        for (MVBaseNote* note : notes)
            MVUnisonAdd(*outer, CreateAddUnisonUndoCommand(*note, voice));
        if (outer->GetCount() == 0) {
            delete outer;
            return;
        }
        result = outer;
    } else {
        result = CreateAddUnisonUndoCommand(*pitch->note, voice);
    }
    if (!result)
        return;
    // The edits are on the score already, so they are committed and shown here, and the command is
    // only put on record by AddCommand.
    pScore->CommitChange();
    UpdateScene();
    AddCommand(result);
}

// --- Drum kit maps and noteheads ---------------------------------------------------

void MVEditorView::PrepareBeforeChangingStaff()
{
    // ApplyDrumKitMap calls this once the name dialog is over and right before its commands, so a
    // cancelled dialog leaves the selection as it was.
    CloseRadialMenu();
    Deselect(false);
    pMainDialog->CmStop();
}

// Asks until the name is usable or the user gives up. The name is both the proposal and the
// result, is written only on success, and must have room for MVDrumKitMap::kNameSize bytes. The id
// is that of the map being named; ~0u stands for a new one.
bool MVEditorView::RequestDrumKitMapName(char* name, const char* title, unsigned id) const
{
    if (!name || !pScore)
        return false;
    MVRequestName request;
    request.title = title ? title : "";
    request.prompt = "The name will help you to know the drum kit map of your staves.";
    request.limit = kMVDrumKitNameLimit;
    std::snprintf(request.name, sizeof request.name, "%s", name);
    if (!pPresenter || !pPresenter->RequestName(request))
        return false;
    while (true) {
        // The limit counts characters: a name is never cut inside one.
        request.name[MVRequestName::kNameSize - 1] = 0;
        // The cut comes at the byte where the character after the limit starts. For a name in
        // two-byte characters, 52 of them end at byte 104.
        request.name[LCharsetsUTF8CharIndexToByteIndex(request.name, kMVDrumKitNameLimit)] = 0;
        char message[2 * MVRequestName::kNameSize];
        if (std::strcmp(request.name, mapDefaultDrumKit.name) == 0) {
            std::snprintf(message, sizeof message,
                          "The name '%s' is the name of a built-in drum kit map. Please input another name?",
                          request.name);
        } else {
            // The names are compared byte by byte, so names that differ only in case count as
            // different.
            const MVDrumKitMap* same = nullptr;
            for (const MVDrumKitMap* map : pScore->drumKitMaps)
                if (map && std::strcmp(map->name, request.name) == 0)
                    same = map;
            if (!same) {
                std::snprintf(name, MVDrumKitMap::kNameSize, "%s", request.name);
                return true;
            }
            // Getting its own name back is no clash but no change either, so the user is told and
            // the caller sees false, as after a cancel.
            if (static_cast<unsigned>(same->id) == id) {
                MVEditorAlert unchanged;
                unchanged.title = "Unchanged Drum Kit Name";
                unchanged.text = "The name could not be changed because you gave the same name as before.";
                unchanged.buttons[0] = "OK";
                pPresenter->Alert(unchanged);
                return false;
            }
            std::snprintf(message, sizeof message,
                          "The drum kit map name '%s' already exists. Would you try to input another name?",
                          request.name);
        }
        MVEditorAlert duplicate;
        duplicate.title = "Duplicate Drum Kit Name";
        duplicate.text = message;
        duplicate.buttons[0] = "Try Another Name";
        duplicate.buttons[1] = "Cancel";
        // Button 0 is the first one, to try again. The request still holds the refused name when
        // it is shown once more, and the loop then checks the answer from the start.
        if (pPresenter->Alert(duplicate) != 0 || !pPresenter->RequestName(request))
            return false;
    }
}

// Takes over the copy, which callers must not use afterwards. A map with a nonzero id is updated
// under the same id and name. With id 0 the user is asked for a name, and the copy becomes a new
// map of the score, set on this stave. False when the name was refused or the command could not be
// made.
bool MVEditorView::ApplyDrumKitMap(MVStave& stave, MVDrumKitMap* copy, const char* groupName)
{
    const MVDrumKitMap& current = stave.GetDrumKitMap(*pScore);
    if (current.id != 0) {
        copy->id = current.id;
        std::snprintf(copy->name, sizeof copy->name, "%s", current.name);
        PrepareBeforeChangingStaff();
        DoCommand(new (std::nothrow) MVUpdateDrumKitMapCommand(*pScore, copy));
        return true;
    }
    char name[MVDrumKitMap::kNameSize] = {};
    if (!RequestDrumKitMapName(name, "Input Drum Kit Map Name", ~0u)) {
        delete copy;
        return false;
    }
    if (name[0])
        std::snprintf(copy->name, sizeof copy->name, "%s", name);
    copy->id = -1;
    // Opened only after the name is settled, so a cancel leaves no empty group behind. It joins
    // adding the map and setting it on the stave, and ends with this scope.
    MVLinkedGroup group(commandStack, groupName);
    PrepareBeforeChangingStaff();
    auto* attach = new (std::nothrow) MVAttachDrumKitMapCommand(*pScore, copy);
    if (!attach) {
        delete copy;
        return false;
    }
    // Has to run before the stave is given the map: until then the copy's id is -1, and the second
    // command needs the real one.
    DoCommand(attach);
    // The score gave the copy its id as it took it.
    if (copy->id >= 256)
        DoCommand(new (std::nothrow) MVSetDrumKitMapCommand(*pScore, stave, static_cast<uint32_t>(copy->id)));
    return true;
}

// The notehead on a percussion stave comes from the map's entry for the pitch's key, so the pitch
// itself is left alone and the map is changed instead.
void MVEditorView::SetDrumkitNotehead(MVPitch& pitch, MVNoteHeadGroup group, const char* groupName)
{
    MVBaseNote* note = pitch.note;
    MVCell* cell = note ? note->GetCell() : nullptr;
    MVStave* stave = cell ? cell->stave : nullptr;
    if (!stave || !pScore)
        return;
    // A pitch with no accidental is looked up as a natural, so the two share one entry.
    const MVAccidentalType accidental = pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental;
    const uint32_t key = MVNoteSemitone(pitch.step, accidental, 0);
    if (key >= MVDrumKitMap::kKeyCount)
        return;
    const MVDrumKitMap& current = stave->GetDrumKitMap(*pScore);
    // Only the notehead group differs from the old entry. The edit is made on a copy of the map,
    // which leaves the current one untouched until a command runs.
    MVUnpitchedInstrument entry = current.instruments[key];
    entry.noteheadGroup = group;
    auto* copy = new (std::nothrow) MVDrumKitMap(current);
    if (!copy)
        return;
    copy->SetInstrument(static_cast<unsigned char>(key), entry);
    ApplyDrumKitMap(*stave, copy, groupName);
}

// Sets the notehead of the context pitch, or of the selection if there is one. Groups outside 0 to
// 8 are refused.
void MVEditorView::CmSetNoteheadGroup(MVNoteHeadGroup group)
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || !pitch->note || static_cast<int>(group) < 0 || static_cast<int>(group) > 8)
        return;
    auto onPercussion = [](const MVPitch& p) {
        const MVCell* cell = p.note ? p.note->GetCell() : nullptr;
        return cell && cell->stave && cell->stave->staffType == MVStaffTypePercussion;
    };
    if (nSelectionCount == 0 && !HasBarSelection()) {
        if (onPercussion(*pitch))
            SetDrumkitNotehead(*pitch, group, "Set drumkit instrument notehead");
        else if (pitch->IsLinked())
            SetLinkedNotehead(*pitch, group);
        else
            DoCommand(new (std::nothrow) MVSetNoteheadGroupCommand(pScore, pitch, group));
        return;
    }
    // The pitches are gathered before the first command, since changing a drum kit map clears the
    // selection on the way.
    LVector<MVPitch*> pitches;
    GetNoteheadChangeSelection(pitches, group);
    // Every pitch its own undo step.
    for (MVPitch* p : pitches) {
        if (!p || !p->note || !p->note->GetCell())
            continue;
        // The first such pitch may bring up the name dialog. Once its stave has a map with a
        // nonzero id, later pitches of that stave update it without asking.
        if (onPercussion(*p)) {
            SetDrumkitNotehead(*p, group, "Set notehead group");
            continue;
        }
        LList<MVLinked<MVPitch>> linked;
        pScore->GetLinkedPitches(*p, linked);
        // The scope lasts for one pass of the loop, so a pitch and its linked pitches are undone
        // together. Linked pitches that already have the group get no command.
        MVLinkedGroup scope(commandStack, "Set notehead group");
        DoCommand(new (std::nothrow) MVSetNoteheadGroupCommand(pScore, p, group));
        for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
            if (MVPitch* other = it.Get()->item)
                if (other->noteHead != group)
                    DoCommand(new (std::nothrow) MVSetNoteheadGroupCommand(pScore, other, group));
    }
}

// --- Bends -----------------------------------------------------------------------

MVBendInfo MVEditorView::GuitarBendPreset(int preset)
{
    // Slots start at -1 and only the points of the curve are written. Preset 0 has 0 at slot 0 and
    // 4 at slots 3 and 12: it rises and holds. Preset 1 is back at 0 from slot 6, preset 2 stays
    // at 4 throughout, and preset 3 falls from 4 to 0 by slot 3.
    MVBendInfo curve;
    for (int8_t& v : curve.values)
        v = -1;
    curve.values[0] = 0;
    switch (preset) {
    case 0:
        curve.values[3] = 4;
        curve.values[12] = 4;
        break;
    case 1:
        curve.values[3] = 4;
        curve.values[6] = 0;
        curve.values[12] = 0;
        break;
    case 2:
        curve.values[0] = 4;
        curve.values[12] = 4;
        break;
    case 3:
        curve.values[0] = 4;
        curve.values[3] = 0;
        curve.values[12] = 0;
        break;
    default:
        break;
    }
    return curve;
}

// The pitch's bend gets the curve, or a new bend is made for it.
static MVCommand* MVPitchEditsBendCommand(MVScore& score, MVPitch& pitch, const MVBendInfo& curve)
{
    if (MVBend* bend = pitch.Marks().bend)
        return new (std::nothrow) MVSetBendInfoCommand(&score, bend, curve);
    return MVSetBendExecution(score, pitch, curve);
}

void MVEditorView::SetLinkedBend(MVPitch& pitch, const MVBendInfo& curve)
{
    LList<MVLinked<MVPitch>> linked;
    pScore->GetLinkedPitches(pitch, linked);
    // Made before the group is opened, both to lend the group its name and so that a pitch that
    // cannot be bent leaves no group behind.
    MVCommand* own = MVPitchEditsBendCommand(*pScore, pitch, curve);
    if (!own)
        return;
    MVLinkedGroup group(commandStack, own->GetName());
    DoCommand(own);
    // Whether to change a bend or make one is decided for each pitch anew, as one linked pitch may
    // have a bend and another none.
    for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (MVPitch* other = it.Get()->item)
            DoCommand(MVPitchEditsBendCommand(*pScore, *other, curve));
}

void MVEditorView::CmSetGuitarBend(int preset)
{
    MVPitch* pitch = GetContextPitch();
    // Only presets 0 to 3 have a curve of their own in GuitarBendPreset, so others stop here.
    if (!pitch || !pitch->note || preset < 0 || preset > 3)
        return;
    const MVBendInfo curve = GuitarBendPreset(preset);
    if (pitch->IsLinked())
        SetLinkedBend(*pitch, curve);
    else
        DoCommand(MVPitchEditsBendCommand(*pScore, *pitch, curve));
    LAppUsageStatsSuccess("GuitarBend");
}

void MVEditorView::CmEditGuitarBend()
{
    // The kind tells what the context pointer refers to, and the cast below relies on it. The two
    // have to be tested together, and other kinds are ignored.
    if (nContextItemKind != 15 || !pContextItem)
        return;
    EditGuitarBend(*static_cast<MVBend*>(pContextItem));
}

void MVEditorView::EditGuitarBend(MVBend& bend)
{
    if (!pPresenter || !pScore)
        return;
    // The dialog works on a copy, so a cancel changes nothing and an accepted curve reaches the
    // bend only through the command.
    MVBendInfo curve = bend.info;
    if (!pPresenter->EditBend(curve))
        return;
    DoCommand(new (std::nothrow) MVSetBendInfoCommand(pScore, &bend, curve));
}

// --- String articulations -----------------------------------------------------------

void MVEditorView::CmSetStringArticulation(MVStringArticulationType type)
{
    // Turns the context slur into a string articulation: picks one pitch of the start note and its
    // partner in the end note, creates the articulation, then deletes the slur, all in one group.
    if (nContextItemKind != 17 || !pContextItem || !pScore)
        return;
    auto* slur = static_cast<MVSlur*>(pContextItem);
    MVBaseNote* start = slur->start;
    MVBaseNote* end = slur->end;
    if (!start || !end || start->pitches.IsEmpty())
        return;
    const MVOrientation orientation = slur->placement;
    MVPitch* pitch = nullptr;
    MVPitch* target = nullptr;
    // With three pitches and a slur above, the order is 2, 1, 0; otherwise it is 0, 1, 2.
    const uint64_t count = start->pitches.GetCount();
    for (uint64_t k = 0; k < count && !pitch; ++k) {
        // From the highest down for a slur above, else from the lowest up.
        MVPitch* p = start->pitches[orientation == MVOrientationUp ? count - 1 - k : k];
        if (!p)
            continue;
        // The first pitch that is free, or has an articulation of another type, is taken. One that
        // already has this type is passed over, so repeating the command on a chord moves on to
        // the next pitch. A changed articulation keeps its end.
        MVStringArticulation* own = p->Marks().stringArticulation;
        if (!own) {
            pitch = p;
            target = pScore->FindStringArticulationTargetPitch(*p, *end, orientation, type);
        } else if (own->type != type) {
            pitch = p;
            target = own->end;
        }
    }
    if (!pitch || !target)
        return;
    // Read while the slur still exists. Only a placement that was set and is not automatic is
    // carried over.
    const bool placementSet = slur->bPlacementSet && slur->placement != MVOrientationAuto;
    MVLinkedGroup group(commandStack, "Set string articulation");
    MVCreateStringArticulationCommand* create =
        MVCreateStringArticulationExecution(*pScore, type, bStringArticulationShowSymbol, pitch, target);
    DoCommand(create);
    // The articulation can be reached through the pitch only after the create command has run, so
    // its placement is set here and not earlier.
    if (placementSet)
        if (MVStringArticulation* made = pitch->Marks().stringArticulation)
            if (made->placement != orientation || !made->bPlacementSet) {
                made->placement = orientation;
                made->bPlacementSet = true;
                pScore->bLayoutDirty = true;
            }
    DoCommand(new (std::nothrow) MVDeleteSlurCommand(pScore, slur));
    // The context item was the slur that has just been deleted, so the pointer is cleared with its
    // kind before a later command can use it.
    pContextItem = nullptr;
    nContextItemKind = 0;
    // Still inside the group's scope, so the linked staves are undone together with this one.
    if (pitch->IsLinked() && target->IsLinked())
        AddLinkedStringArticulation(*pitch, *target, type);
    LAppUsageStatsSuccess("StringArt");
}

void MVEditorView::CmChangeStringArticulation(MVStringArticulationType type)
{
    if (nContextItemKind != 14 || !pContextItem || !pScore)
        return;
    auto* articulation = static_cast<MVStringArticulation*>(pContextItem);
    MVPitch* from = articulation->start;
    MVPitch* to = articulation->end;
    if (!from || !to || !from->note || !to->note)
        return;
    // Another type goes between the same two pitches and keeps this articulation's own show symbol
    // setting, not the view's default.
    if (articulation->type != type) {
        DoCommand(MVCreateStringArticulationExecution(*pScore, type, articulation->bShowSymbol, from, to));
        return;
    }
    // Its own type again: back to a slur between the two notes.
    MVLinkedGroup group(commandStack, "Set string articulation");
    auto* slur = new (std::nothrow) MVSlur;
    // The score's list must hold the slur before it is attached to the notes. If it does not fit,
    // the slur is deleted and the articulation stays.
    if (!slur || !pScore->slurs.Add(slur)) {
        delete slur;
        return;
    }
    pScore->AttachSlur(slur, from->note, to->note);
    if (articulation->bPlacementSet && articulation->placement != MVOrientationAuto) {
        slur->placement = articulation->placement;
        slur->bPlacementSet = true;
    }
    pScore->bLayoutDirty = true;
    pScore->CommitChange();
    UpdateScene();
    // The slur is already in the score, so its command is only recorded, while the removal of the
    // articulation is run by DoCommand. The group makes them one step.
    AddCommand(new (std::nothrow) MVCreateSlurCommand(pScore, slur));
    DoCommand(new (std::nothrow) MVDeleteStringArticulationCommand(pScore, articulation));
    pContextItem = nullptr;
    nContextItemKind = 0;
}

// Sets the default for new string articulations and brings the existing ones in line. The setting
// is stored even when there is no score open.
void MVEditorView::CmStringArticulationShowTextAll(bool show)
{
    bStringArticulationShowSymbol = show;
    LUserSettingSetString("Settings", "StringArticulationShowSymbol", show ? "1" : "0");
    if (!pScore)
        return;
    auto* group = new (std::nothrow) MVGroupCommand("Set string articulation show symbol");
    if (!group)
        return;
    for (uint32_t b = 0; b < pScore->barCount; ++b)
        for (uint32_t s = 0; s < pScore->staveCount; ++s)
            if (MVCell* cell = pScore->GetCell(b, s))
                for (MVCellPitchIterator it(cell); it.IsValid(); it.Next()) {
                    MVStringArticulation* a = it.Get()->Marks().stringArticulation;
                    // Only the start pitch counts, so an articulation that can be met from both
                    // its pitches gets one command. The command is given no value to set, so those
                    // already in the wanted state have to be left out.
                    if (!a || a->start != it.Get() || a->bShowSymbol == show)
                        continue;
                    auto* command = new (std::nothrow) MVSetStringArticulationShowSymbolCommand(pScore, a);
                    if (group->Add(command) == MVGroupCommand::kNotAdded)
                        delete command;
                }
    // Nothing differed, so no empty undo step is made.
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    DoCommand(group);
}

void MVEditorView::CmShiftSlideShowSymbolDefault()
{
    if (nContextItemKind != 13 || !pContextItem)
        return;
    // The context item's own state becomes the default and is saved as "1" or "0"; the score is
    // not changed.
    bShiftSlideShowSymbol = static_cast<MVShiftSlide*>(pContextItem)->bShowSymbol;
    LUserSettingSetString("Settings", "ShiftSlideShowSymbol", bShiftSlideShowSymbol ? "1" : "0");
}

void MVEditorView::CmStringArticulationShowSymbolDefault()
{
    if (nContextItemKind != 14 || !pContextItem)
        return;
    // CmSetStringArticulation passes this value on when it makes an articulation, so the next one
    // follows the item chosen here.
    bStringArticulationShowSymbol = static_cast<MVStringArticulation*>(pContextItem)->bShowSymbol;
    LUserSettingSetString("Settings", "StringArticulationShowSymbol", bStringArticulationShowSymbol ? "1" : "0");
}

// --- Pitch names ------------------------------------------------------------------------

void MVEditorView::CmSelectedPitchNameShow(bool show)
{
    // Picked items come first, and a selection without any pitch does nothing. Otherwise the bar
    // selection gives the range, where a stave of -1 turns into ~0u in the cast and so means all
    // staves.
    if (nSelectionCount > 0 && !HasBarSelection()) {
        if (GetSelectedPitch())
            DisplaySelectedPitchName(show);
        return;
    }
    if (nBarSelectionStart != -1 && (nSelectionCount > 0 || nBarSelectionCount > 0))
        DisplayPitchNameInRange(show, static_cast<unsigned>(nBarSelectionStart), nBarSelectionCount,
                                static_cast<unsigned>(nBarSelectionStave));
}

void MVEditorView::DisplaySelectedPitchName(bool show)
{
    auto* group = new (std::nothrow) MVGroupCommand("Display pitch name group");
    if (!group)
        return;
    // Only note heads are visited. Rests, pitches already in the wanted state and staves other
    // than standard ones get no command.
    for (MVPickableIterator it(lstSelection, kMVPickableTypeNoteHead, true); it.IsValid(); it.Next()) {
        MVNoteHeadNode* head = it.GetSpecializedPtr<MVNoteHeadNode>();
        MVPitch* pitch = head ? head->GetPitch() : nullptr;
        const MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
        if (!pitch || pitch->IsRest() || pitch->bShowName == show || !cell || !cell->stave ||
            cell->stave->staffType != MVStaffTypeStandard)
            continue;
        auto* command = new (std::nothrow) MVDisplayPitchNameCommand(pScore, pitch, show);
        if (group->Add(command) == MVGroupCommand::kNotAdded)
            delete command;
    }
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    DoCommand(group);
    // Asked after the command has run and only when names appear, since hiding them needs no extra
    // height.
    if (show)
        NotifyEnoughStaveHeightForNoteName();
}

// Shows or hides the names for a range of bars on one stave or all. A first bar of ~0u or a count
// of 0 takes all bars, and a stave of ~0u or past the last one takes all staves.
void MVEditorView::DisplayPitchNameInRange(bool show, unsigned first, unsigned count, unsigned stave)
{
    if (!pScore)
        return;
    unsigned begin = 0;
    unsigned end = pScore->barCount;
    if (first != ~0u && count != 0) {
        // The range is cut to the score: with 10 bars, first 8 and count 5 give bars 8 and 9, and
        // first 12 gives none. Comparing the count with the bars left keeps begin + count from
        // overflowing.
        begin = first < pScore->barCount ? first : pScore->barCount;
        end = count <= pScore->barCount - begin ? begin + count : pScore->barCount;
    }
    const bool allStaves = stave == ~0u || stave >= pScore->staveCount;
    // Only a call with both values at ~0u also touches the score's default; choosing all staves in
    // some other way does not.
    const bool wholeScore = first == ~0u && stave == ~0u;
    auto* group = new (std::nothrow) MVGroupCommand("Display pitch name group");
    if (!group)
        return;
    for (unsigned b = begin; b < end; ++b)
        for (uint32_t s = 0; s < pScore->staveCount; ++s) {
            if (!allStaves && s != stave)
                continue;
            const MVStave* st = pScore->GetStave(s);
            MVCell* cell = pScore->GetCell(b, s);
            if (!cell || !st || st->staffType != MVStaffTypeStandard)
                continue;
            for (MVCellPitchIterator it(cell); it.IsValid(); it.Next()) {
                MVPitch* pitch = it.Get();
                if (pitch->IsRest() || pitch->bShowName == show)
                    continue;
                auto* command = new (std::nothrow) MVDisplayPitchNameCommand(pScore, pitch, show);
                if (group->Add(command) == MVGroupCommand::kNotAdded)
                    delete command;
            }
        }
    if (group->GetCount() == 0) {
        delete group;
        if (wholeScore)
            SetDefaultPitchNameDisplay(!pScore->bShowPitchNames);
        return;
    }
    // The default joins the same group, so one undo takes back the pitches and the default
    // together.
    if (wholeScore) {
        auto* flip = new (std::nothrow) MVDefaultPitchNameDisplayCommand(pScore, !pScore->bShowPitchNames);
        if (group->Add(flip) == MVGroupCommand::kNotAdded)
            delete flip;
    }
    DoCommand(group);
    if (show)
        NotifyEnoughStaveHeightForNoteName();
}

// Does nothing when the default already has this value, so no undo step is made that changes
// nothing.
void MVEditorView::SetDefaultPitchNameDisplay(bool show)
{
    if (!pScore || pScore->bShowPitchNames == show)
        return;
    DoCommand(new (std::nothrow) MVDefaultPitchNameDisplayCommand(pScore, show));
    // Comes after the command, so that the dialog is refreshed with the new default in the score.
    pMainDialog->RefreshScoreDialog();
    if (show)
        NotifyEnoughStaveHeightForNoteName();
}
