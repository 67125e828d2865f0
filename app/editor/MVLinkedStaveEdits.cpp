// Edits of pitches and notes that are repeated on the linked staves, so
// that every linked stave keeps the same music, each action one undo step.

#include <new>

#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVGraceNoteCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "library/core/LList.h"

namespace {

using MVLinkedNotes = LList<MVLinked<MVBaseNote>>;
using MVLinkedPitches = LList<MVLinked<MVPitch>>;

// The counterparts of a note: of a grace note the grace notes at its place
// in the linked chains, else the linked notes.
void MVCollectLinkedNotes(MVScore& score, MVBaseNote& note, MVLinkedNotes& out)
{
    if (note.GetNoteClassType() == MVNoteClassGraceNote)
        score.GetLinkedGraceNotes(note, out);
    else
        score.GetLinkedNotes(note, out);
}

// The note's slide mark of the kind the type belongs to.
MVSlideMark* MVSlideMarkOfKind(const MVBaseNote& note, MVSlideType type)
{
    // Slide-ins from above and from below share the slideIn slot; every other type is looked up in
    // slideOut. The caller still has to compare the type, since the mark found may be the other
    // one of its kind.
    const bool in = type == MVSlideInAbove || type == MVSlideInBelow;
    return in ? note.Marks().slideIn : note.Marks().slideOut;
}

// Takes the same slide off when the note has it, else sets it.
MVCommand* MVSlideToggleExecution(MVScore* score, MVBaseNote& note, MVSlideType type, MVLineType line)
{
    // The choice between taking off and setting is made from this note's own mark at the moment of
    // the call, so it must be asked for each note just before its command runs.
    MVSlideMark* mark = MVSlideMarkOfKind(note, type);
    // Type and line must both match for a removal. A note that has the same slide with another
    // line type gets the set command instead, which carries the new line.
    if (mark && mark->type == type && mark->lineType == line)
        return new (std::nothrow) MVDeleteNoteMarkCommand<MVSlideMark>(score, mark);
    return new (std::nothrow) MVSetSlideMarkCommand(score, &note, type, line);
}

} // namespace

// The shape shared by the one-object members: the object's command, then
// the same command built afresh for each counterpart.
template <class Make>
static void MVLinkedNoteEdit(MVEditorView& view, MVBaseNote& note, const char* name, Make make)
{
    // The group lives to the end of the function, so the note's command and those of its
    // counterparts close as one undo step. If nothing was recorded and this scope opened the
    // outermost group, its destructor removes the empty entry again.
    MVLinkedGroup group(view.commandStack, name);
    // The note's own command runs before the lookup below, so the note must survive it and still
    // be matched to its counterparts afterwards. An edit that breaks this can't use this helper.
    view.DoCommand(make(note));
    MVLinkedNotes linked;
    MVCollectLinkedNotes(*view.pScore, note, linked);
    // Calling make inside the loop builds each command only after the previous one has run, so it
    // reads the current state of its own note. Entries without an item are passed over.
    for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->item)
            view.DoCommand(make(*it.Get()->item));
}

// The pitch version of the helper above, with a choice of when the counterparts are looked up.
// Pass collectFirst as true when the edit changes or removes what the lookup starts from, as
// deleting the pitch or turning it into a rest does; the other callers look up after the edit.
template <class Make>
static void MVLinkedPitchEdit(MVEditorView& view, MVPitch& pitch, const char* name, bool collectFirst, Make make)
{
    MVLinkedGroup group(view.commandStack, name);
    // The list is declared outside both branches because it is filled either before or after the
    // pitch's own command, never twice.
    MVLinkedPitches linked;
    if (collectFirst)
        view.pScore->GetLinkedPitches(pitch, linked);
    // With collectFirst set, pitch isn't touched again after this call, which is what lets a
    // deletion go through here.
    view.DoCommand(make(pitch));
    // The late lookup sees the score as the first command left it, so pitch must still be in place
    // here.
    if (!collectFirst)
        view.pScore->GetLinkedPitches(pitch, linked);
    for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->item)
            view.DoCommand(make(*it.Get()->item));
}

void MVEditorView::SetLinkedAccidental(MVPitch& pitch, MVAccidentalType accidental)
{
    // The local copy lets the lambda capture the score pointer by value; naming pScore inside it
    // would capture the view instead.
    MVScore* score = pScore;
    MVLinkedPitchEdit(*this, pitch, "Set Accidental", false,
                      [=](MVPitch& p) { return MVSetAccidentalExecution(score, &p, accidental); });
}

void MVEditorView::SetLinkedDuration(MVBaseNote& note, MVNoteType type)
{
    MVScore* score = pScore;
    MVLinkedNoteEdit(*this, note, "Set Duration",
                     [=](MVBaseNote& n) { return MVChangeDurationExecution(score, &n, type); });
}

// Written out instead of going through MVLinkedNoteEdit because the counterparts come from
// GetLinkedNotes whatever the note's class, without the branch for grace notes. The undo step
// carries the same name as a change of duration.
void MVEditorView::SetLinkedDot(MVBaseNote& note, unsigned dots)
{
    MVScore* score = pScore;
    MVLinkedGroup group(commandStack, "Set Duration");
    DoCommand(new (std::nothrow) MVSetDotsCommand(score, &note, dots));
    MVLinkedNotes linked;
    score->GetLinkedNotes(note, linked);
    for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->item)
            DoCommand(new (std::nothrow) MVSetDotsCommand(score, it.Get()->item, dots));
}

void MVEditorView::SetLinkedArticulation(MVBaseNote& note, MVAccentType accent)
{
    MVScore* score = pScore;
    MVLinkedNoteEdit(*this, note, "Set Accent",
                     [=](MVBaseNote& n) { return MVSetAccentExecution(score, &n, accent); });
}

// Counterparts are gathered while the pitch is still a sounding note; after the first command the
// lookup would start from a rest.
void MVEditorView::SetLinkedRest(MVPitch& pitch, bool rest)
{
    MVScore* score = pScore;
    MVLinkedPitchEdit(*this, pitch, "Change note to rest", true,
                      [=](MVPitch& p) { return new (std::nothrow) MVSetRestCommand(score, &p, rest, true); });
}

void MVEditorView::SetLinkedOrnament(MVBaseNote& note, MVOrnamentType ornament)
{
    MVScore* score = pScore;
    MVLinkedNoteEdit(*this, note, "Set Ornament",
                     [=](MVBaseNote& n) { return MVSetOrnamentExecution(score, &n, ornament); });
}

void MVEditorView::SetLinkedPauseMark(MVBaseNote& note, MVPauseMarkType type)
{
    MVScore* score = pScore;
    MVLinkedNoteEdit(*this, note, "Set Breath/Caesura",
                     [=](MVBaseNote& n) { return new (std::nothrow) MVSetPauseMarkCommand(score, &n, type); });
}

void MVEditorView::SetLinkedArpeggio(MVBaseNote& note, MVArpeggioType type)
{
    MVScore* score = pScore;
    MVLinkedNoteEdit(*this, note, "Set Arpeggio",
                     [=](MVBaseNote& n) { return new (std::nothrow) MVSetArpeggioMarkCommand(score, &n, type); });
}

void MVEditorView::SetLinkedTremolo(MVBaseNote& note, MVTremoloType type)
{
    MVScore* score = pScore;
    MVLinkedNoteEdit(*this, note, "Set Tremolo",
                     [=](MVBaseNote& n) { return new (std::nothrow) MVSetTremoloCommand(score, type, &n); });
}

// Works as a toggle: choosing the slide that the note already has, with the same line type, takes
// it off. The work is done by MVSlideToggleExecution, called once for the note and once for each
// counterpart.
void MVEditorView::SetLinkedSlide(MVBaseNote& note, MVSlideType slide, MVLineType line)
{
    MVSlideMark* mark = MVSlideMarkOfKind(note, slide);
    // Used only to name the undo step. It has to be worked out before the edit, because the first
    // command changes the very mark that it reads; the name follows the note the user acted on,
    // while each counterpart decides for itself.
    const bool remove = mark && mark->type == slide && mark->lineType == line;
    MVScore* score = pScore;
    MVLinkedNoteEdit(*this, note, remove ? "Delete Note Mark" : "Set Indeterminate Slide",
                     [=](MVBaseNote& n) { return MVSlideToggleExecution(score, n, slide, line); });
}

void MVEditorView::SetLinkedFingerPicking(MVPitch& pitch, MVFingerPickingType type)
{
    MVScore* score = pScore;
    MVLinkedPitchEdit(*this, pitch, "Set finger picking", false,
                      [=](MVPitch& p) { return new (std::nothrow) MVSetFingerPickingCommand(score, &p, type); });
}

void MVEditorView::SetLinkedNotehead(MVPitch& pitch, MVNoteHeadGroup group)
{
    MVScore* score = pScore;
    MVLinkedPitchEdit(*this, pitch, "Set notehead group", false,
                      [=](MVPitch& p) { return new (std::nothrow) MVSetNoteheadGroupCommand(score, &p, group); });
}

void MVEditorView::SetLinkedParenthesis(MVPitch& pitch, bool parenthesis)
{
    MVScore* score = pScore;
    MVLinkedPitchEdit(*this, pitch, "Set add parenthesis", false, [=](MVPitch& p) {
        return new (std::nothrow) MVSetAddParenthesisCommand(score, &p, parenthesis);
    });
}

void MVEditorView::SetLinkedGhostNote(MVPitch& pitch, bool ghost)
{
    MVScore* score = pScore;
    MVLinkedPitchEdit(*this, pitch, "Set ghost note", false,
                      [=](MVPitch& p) { return new (std::nothrow) MVSetGhostNoteCommand(score, &p, ghost); });
}

// A glissando has two ends, so counterparts are needed as matching pairs of start and end rather
// than as single pitches. The given pair is joined first, then each linked pair with the same
// type, all within one group.
void MVEditorView::SetLinkedGlissando(MVPitch& start, MVPitch& end, MVGlissandoType type)
{
    MVLinkedGroup group(commandStack, "Create Glissando");
    DoCommand(MVCreateGlissandoExecution(*pScore, type, &start, &end));
    LList<MVPairListable<MVPitch*, MVPitch*>> pairs;
    pScore->GetLinkedPitchPair(start, end, pairs);
    for (LListIterator<MVPairListable<MVPitch*, MVPitch*>> it(pairs.GetHead()); it.IsValid(); it.Next())
        DoCommand(MVCreateGlissandoExecution(*pScore, type, it.Get()->first, it.Get()->second));
}

// The pitch serves only as the starting point for finding counterparts; the glissando to delete on
// its own stave is passed separately. The pitch must outlive the first command, since the lookup
// comes after it.
void MVEditorView::DeleteLinkedGlissando(MVPitch& pitch, MVGlissando& glissando)
{
    MVLinkedGroup group(commandStack, "Delete Glissando");
    DoCommand(new (std::nothrow) MVDeleteGlissandoCommand(pScore, &glissando));
    MVLinkedPitches linked;
    pScore->GetLinkedPitches(pitch, linked);
    // Each counterpart gives up the glissando found in its own marks, as the one passed in belongs
    // to the first stave. Counterparts that have none are passed over, so staves that differ cause
    // no command.
    for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (MVPitch* p = it.Get()->item)
            if (MVGlissando* own = p->Marks().glissando)
                DoCommand(new (std::nothrow) MVDeleteGlissandoCommand(pScore, own));
}

// Same course as SetLinkedGlissando: the given pair first, then the linked pairs, with one
// showSymbol value for them all.
void MVEditorView::AddLinkedShiftSlide(MVPitch& start, MVPitch& end, bool showSymbol)
{
    MVLinkedGroup group(commandStack, "Create shift slide");
    DoCommand(MVCreateShiftSlideExecution(*pScore, showSymbol, &start, &end));
    LList<MVPairListable<MVPitch*, MVPitch*>> pairs;
    pScore->GetLinkedPitchPair(start, end, pairs);
    for (LListIterator<MVPairListable<MVPitch*, MVPitch*>> it(pairs.GetHead()); it.IsValid(); it.Next())
        DoCommand(MVCreateShiftSlideExecution(*pScore, showSymbol, it.Get()->first, it.Get()->second));
}

void MVEditorView::DeleteLinkedShiftSlide(MVPitch& pitch)
{
    MVShiftSlide* slide = pitch.Marks().shiftSlide;
    // Leaving before the group is opened means that a pitch without a shift slide doesn't touch
    // the history at all.
    if (!slide)
        return;
    MVLinkedGroup group(commandStack, "Delete shift slide");
    DoCommand(new (std::nothrow) MVDeleteStringSlideCommand(pScore, slide));
    MVLinkedPitches linked;
    pScore->GetLinkedPitches(pitch, linked);
    // Here too every stave deletes its own slide object, read from the counterpart's marks at the
    // time its turn comes.
    for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (MVPitch* p = it.Get()->item)
            if (MVShiftSlide* own = p->Marks().shiftSlide)
                DoCommand(new (std::nothrow) MVDeleteStringSlideCommand(pScore, own));
}

void MVEditorView::ConvertLinkedToNote(MVGraceNote& grace)
{
    MVLinkedGroup group(commandStack, "Convert grace note");
    MVLinkedNotes linked;
    // The lookup starts from the grace note's place in its chain, so it has to come before the
    // conversion of that same grace note. From the next command on, grace isn't used again.
    pScore->GetLinkedGraceNotes(grace, linked);
    DoCommand(MVConvertGraceNoteExecution(pScore, grace));
    for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next()) {
        MVBaseNote* item = it.Get()->item;
        // The list holds base notes, so the class is checked before the downcast; an entry that
        // isn't a grace note is left alone.
        if (item && item->GetNoteClassType() == MVNoteClassGraceNote)
            DoCommand(MVConvertGraceNoteExecution(pScore, *static_cast<MVGraceNote*>(item)));
    }
}

// Collects first: once its own command has run, the pitch can no longer be relied on to lead to
// its counterparts.
void MVEditorView::DeleteLinkedPitch(MVPitch& pitch)
{
    MVScore* score = pScore;
    MVLinkedPitchEdit(*this, pitch, "Delete Pitch", true,
                      [=](MVPitch& p) { return MVDeletePitchKeepingTimeExecution(score, &p); });
}

// Records a slur that already joins two notes and builds a copy of it for each linked pair. Unlike
// the other members it changes the score directly and hands finished slurs to AddCommand, so it
// must also commit the change and refresh the scene itself.
void MVEditorView::SetLinkedSlur(MVSlur& slur)
{
    // Both ends are dereferenced below, so a slur missing either one is turned away before a group
    // is opened.
    if (!slur.start || !slur.end)
        return;
    MVLinkedGroup group(commandStack, "Create Slur");
    AddCommand(new (std::nothrow) MVCreateSlurCommand(pScore, &slur));
    LList<MVPairListable<MVBaseNote*, MVBaseNote*>> pairs;
    // The start note alone picks the lookup, and both ends then go through it: a slur that starts
    // on a grace note is matched by the grace note pairs.
    if (slur.start->GetNoteClassType() == MVNoteClassGraceNote)
        pScore->GetLinkedGraceNotePair(*slur.start, *slur.end, pairs);
    else
        pScore->GetLinkedNotePair(*slur.start, *slur.end, pairs);
    for (LListIterator<MVPairListable<MVBaseNote*, MVBaseNote*>> it(pairs.GetHead()); it.IsValid(); it.Next()) {
        MVBaseNote* first = it.Get()->first;
        MVBaseNote* second = it.Get()->second;
        if (!first || !second)
            continue;
        // If memory runs out here or in Add below, the loop stops but the copies made so far stay,
        // and the commit at the end still covers them.
        MVSlur* copy = new (std::nothrow) MVSlur;
        if (!copy)
            break;
        copy->bPhraseMark = slur.bPhraseMark;
        // Until Add succeeds the list doesn't hold the copy, so a plain delete is enough. Once it
        // is in the list it has to go through DestroySlur, as in the failed attachment below.
        if (!pScore->slurs.Add(copy)) {
            delete copy;
            break;
        }
        pScore->AttachSlur(copy, first, second);
        // AttachSlur's outcome is read from the slur: start equals first only when the note
        // accepted it. The command is recorded after this test, so undo never holds a slur that
        // was dropped.
        if (copy->start != first) {
            // The notes could not take it: leave no loose slur in the list.
            pScore->DestroySlur(copy);
            continue;
        }
        pScore->bLayoutDirty = true;
        AddCommand(new (std::nothrow) MVCreateSlurCommand(pScore, copy));
    }
    // Done once after all pairs, so the scene is rebuilt from the finished set of slurs and not
    // between copies. The breaks above lead here as well.
    pScore->CommitChange();
    UpdateScene();
}

// Acts only on the pairs the lookup returns and issues no command for start and end themselves. It
// opens no group either, so its commands join one undo step only when the caller already has a
// group open.
void MVEditorView::AddLinkedStringArticulation(MVPitch& start, MVPitch& end, MVStringArticulationType type)
{
    LList<MVPairListable<MVPitch*, MVPitch*>> pairs;
    pScore->GetLinkedPitchPair(start, end, pairs);
    for (LListIterator<MVPairListable<MVPitch*, MVPitch*>> it(pairs.GetHead()); it.IsValid(); it.Next()) {
        MVPitch* first = it.Get()->first;
        MVPitch* second = it.Get()->second;
        if (!first || !second)
            continue;
        DoCommand(MVCreateStringArticulationExecution(*pScore, type, bStringArticulationShowSymbol, first, second));
        if (!first->note || !second->note)
            continue;
        // Looks for a slur running from the first note to the second, which the articulation takes
        // the place of. A slur among the first note's marks that ends elsewhere stays.
        MVSlur* replaced = nullptr;
        for (MVSlur* slur : first->note->Marks().slurs)
            if (slur && slur->end == second->note) {
                replaced = slur;
                break;
            }
        // The deletion waits until the loop is over, because the command would change the slur
        // marks while they were being walked.
        if (replaced)
            DoCommand(new (std::nothrow) MVDeleteSlurCommand(pScore, replaced));
    }
}

// The notehead a pitch shows: on a percussion stave its drum kit
// instrument's, else its own.
static MVNoteHeadGroup MVShownNotehead(const MVScore& score, const MVPitch& pitch)
{
    // A pitch without a note, cell or stave falls through to its own notehead, so the function can
    // be asked about a pitch that isn't placed.
    const MVCell* cell = pitch.note ? pitch.note->GetCell() : nullptr;
    const MVStave* stave = cell ? cell->stave : nullptr;
    if (!stave || stave->staffType != MVStaffTypePercussion)
        return pitch.noteHead;
    const MVDrumKitMap* map = &MVDefaultDrumKitMap::GetInstance();
    // Only ids from 256 up are searched among the score's own maps. Id 40 keeps the default map;
    // id 300 takes the user map numbered 300, or the default one if no such map exists.
    if (stave->drumKitMapId >= 256 && stave->drumKitMapId != kMVIndexNone)
        for (const MVDrumKitMap* user : score.drumKitMaps)
            if (user && user->id == static_cast<int32_t>(stave->drumKitMapId)) {
                map = user;
                break;
            }
    // The key is computed from a definite accidental, so a pitch without one counts as natural.
    const MVAccidentalType accidental = pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental;
    const uint32_t key = MVNoteSemitone(pitch.step, accidental, 0);
    // Guards the array access below. The key is unsigned, so a negative semitone would wrap to a
    // huge value and be caught here too.
    if (key >= MVDrumKitMap::kKeyCount)
        return pitch.noteHead;
    return static_cast<MVNoteHeadGroup>(map->instruments[key].noteheadGroup);
}

// Lists the pitches a change to the given notehead group would affect, leaving out rests and
// pitches that already show it. With a bar selection the bars are walked; otherwise the selected
// notehead nodes are used. The list is emptied first, so without a score it comes back empty.
void MVEditorView::GetNoteheadChangeSelection(LVector<MVPitch*>& out, MVNoteHeadGroup group)
{
    out.SetCount(0);
    if (!pScore)
        return;
    auto keep = [&](MVPitch* pitch) {
        // The comparison uses the notehead as shown, not pitch.noteHead: on a percussion stave the
        // two can differ.
        if (pitch && pitch->note && !pitch->IsRest() && MVShownNotehead(*pScore, *pitch) != group)
            out.Add(pitch);
    };
    if (HasBarSelection()) {
        const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
        for (uint32_t b = first; b < first + nBarSelectionCount; ++b) {
            MVBar* bar = pScore->GetBar(b);
            if (!bar)
                break;
            for (uint32_t s = 0; s < pScore->staveCount; ++s) {
                // A stave of -1 means all staves and has to be tested before the cast: as an
                // unsigned number it would be 4294967295, match no stave and leave the result
                // empty.
                if (nBarSelectionStave != -1 && s != static_cast<uint32_t>(nBarSelectionStave))
                    continue;
                MVCell* cell = bar->GetCell(s);
                if (!cell)
                    continue;
                for (MVVoice& voice : cell->voices)
                    for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
                        for (MVPitch* pitch : note->pitches)
                            keep(pitch);
            }
        }
        // A bar selection takes precedence; single selected items aren't added to it.
        return;
    }
    // GetLiveNode may give nothing for a link, and dynamic_cast turns that, like any node that
    // isn't a notehead, into null, so mixed selections are fine.
    for (const MVListableNodeLink* e = lstSelection.GetHead(); e; e = e->next)
        if (auto* head = dynamic_cast<MVNoteHeadNode*>(GetLiveNode(e->link)))
            keep(head->GetPitch());
}
