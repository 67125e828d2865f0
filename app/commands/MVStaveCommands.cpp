/*
 * Carries out undoable edits on a score's parts and staves by two methods. Structural commands
 * take the objects themselves out of the score: MVDetachedStave carries a stave with its cells and
 * spacings, MVStaveRemoval carries its simile marks and links, and undo attaches them again. Value
 * commands exchange what they hold with what the model holds, so a second run reverses the first.
 * The insert, delete and move commands also record tempo bindings when the score's first stave
 * changes. Flags such as held, m_ownsPart and m_done tell whether an object belongs to the command
 * or to the score, and the destructors rely on them.
 */
#include "app/commands/MVStaveCommands.h"

#include <new>

#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "library/core/LCharsets.h"

// --- Detached staves ------------------------------------------------------

void MVDetachedStave::FreeArrays()
{
    // Frees the arrays of pointers, not the cells they point to. Once a stave is held, its cells
    // must have gone back to the score or been destroyed before this runs.
    cells.Free();
    spacings.Free();
    cellCount = 0;
    spacingCount = 0;
}

// Both arrays are allocated before the score is touched, so running out of memory leaves the stave
// where it was. A second call while a stave is held is refused, since it would overwrite the only
// pointers to the held cells.
bool MVDetachedStave::Detach(MVScore& score, MVStave* s)
{
    if (!s || held)
        return false;
    const unsigned bars = score.barCount;
    const unsigned systems = score.systemCount;
    // DetachStave wants a cell array even for a score without bars.
    if (!cells.SetArrayCapacity(bars ? bars : 1))
        return false;
    for (unsigned b = 0; b < bars; ++b)
        cells[b] = nullptr;
    if (systems && !spacings.SetArrayCapacity(systems)) {
        FreeArrays();
        return false;
    }
    // The score fills both arrays here. With no systems it gets a null spacing array, as none was
    // allocated.
    if (!score.DetachStave(s, cells.Get(), systems ? spacings.Get() : nullptr)) {
        FreeArrays();
        return false;
    }
    // Set only after the score has let go of the stave: held marks the point from which Destroy
    // may delete it.
    stave = s;
    cellCount = bars;
    spacingCount = systems;
    held = true;
    return true;
}

// The stave pointer stays set after a successful return and only held is cleared. The insert and
// append commands use this to tell a stave already in the score from one never made.
bool MVDetachedStave::Attach(MVScore& score, MVPart* part, unsigned position)
{
    if (!held || !stave)
        return false;
    // Cells kept for a score that has since gained bars would not line up.
    MVCell** kept = cellCount == score.barCount ? cells.Get() : nullptr;
    // The bar and system counts are checked separately. With 12 cells kept and 13 bars now, the
    // score gets null for the cells and the 12 are destroyed below, while the spacings still go
    // back if the system count is unchanged.
    float* keptSpacings = spacingCount == score.systemCount && spacingCount ? spacings.Get() : nullptr;
    if (!score.AttachStave(stave, part, position, kept, keptSpacings))
        return false;
    // Cells that did not go back (a score of another length) are ours.
    if (!kept)
        MVScore::DestroyDetachedCells(cells.Get(), cellCount);
    // Slurs, ties and range marks of the cells find their ends again.
    score.RestoreConnections(stave);
    // The cells now belong to the score or are destroyed, so only the arrays are left to free.
    FreeArrays();
    held = false;
    return true;
}

// Unlike Attach this also clears the stave pointer, since the object is gone. A stave that is back
// in the score is not held, so the call leaves it alone and destructors can call it without a
// check.
void MVDetachedStave::Destroy(MVScore& score)
{
    if (!held)
        return;
    MVScore::DestroyDetachedCells(cells.Get(), cellCount);
    score.DestroyStave(stave);
    stave = nullptr;
    FreeArrays();
    held = false;
}

// --- Insert a stave -------------------------------------------------------

MVInsertStaveCommand::MVInsertStaveCommand(MVScore* score, MVPart* part, int position, MVStaffType type)
    : m_score(score), m_part(part), m_position(position < 0 ? kMVIndexNone : static_cast<unsigned>(position)),
      m_type(type)
{
}

// Deletes the stave only if the command was undone last; after an execute the stave is the
// score's.
MVInsertStaveCommand::~MVInsertStaveCommand()
{
    if (m_score)
        m_held.Destroy(*m_score);
}

// Works by three states: a held stave is a redo and goes back as the same object, a null stave
// pointer is the first run and makes one, and a pointer that is set but not held means the stave
// is already in the score. A negative position was turned into kMVIndexNone by the constructor.
void MVInsertStaveCommand::Execute()
{
    if (!m_score || !m_part)
        return;
    if (m_held.IsHeld()) {
        if (!m_held.Attach(*m_score, m_part, m_position))
            return;
    } else if (!m_held.stave) {
        if (m_type < MVStaffTypeStandard || m_type > MVStaffTypeNumbered)
            return;
        MVStave* stave = MVScore::CreateStave(m_type, 0);
        if (!stave)
            return;
        // No cells or spacings exist yet for a new stave, hence the two nulls. The pointer is
        // stored in m_held only once this and the keys are done, so a failed first run can be
        // tried again.
        if (!m_score->AttachStave(stave, m_part, m_position, nullptr, nullptr)) {
            m_score->DestroyStave(stave);
            return;
        }
        m_score->SetStaveKeysFromScore(stave);
        m_held.stave = stave;
    } else {
        return; // already in the score
    }
    // Above the former first stave: the tempo changes leave its notes.
    if (m_held.stave->index == 0 && m_score->staveCount > 1)
        m_score->ResetAllDynamicTempoBinding(m_tempoBindings);
}

// Does nothing unless the stave is in the score and belongs to a part.
void MVInsertStaveCommand::Undo()
{
    MVStave* stave = m_held.stave;
    if (!m_score || !stave || m_held.IsHeld() || !stave->part)
        return;
    // Redo puts it back where it is now.
    m_position = stave->part->FindStave(stave);
    if (!m_held.Detach(*m_score, stave))
        return;
    // Comes after the detach, when the former first stave is first again.
    m_score->RestoreDynamicTempoBinding(m_tempoBindings);
}

// --- What a removed stave leaves behind ----------------------------------

namespace {

// The score's simile marks in their list order.
void MVStaveCmdSimileOrder(const MVScore& score, LVector<MVSimile*>& out)
{
    // The list is emptied first, so a repeated execute does not add to an older record.
    out.SetCount(0);
    for (MVSimile* s = score.similes.GetHead(); s; s = s->next)
        out.Add(s);
}

// Marks attached again go to the end of the list; this puts the list back
// in its recorded order (marks the record does not know stay behind them).
void MVStaveCmdRestoreSimileOrder(MVScore& score, LVector<MVSimile*>& order)
{
    // An empty record means there is no order to restore, and the list stays as it is.
    if (order.GetCount() == 0)
        return;
    LVector<MVSimile*> now;
    MVStaveCmdSimileOrder(score, now);
    // Empties the list by taking off its head until none is left. The marks themselves live on:
    // now still has their pointers, and they are added again below.
    while (MVSimile* head = score.similes.GetHead()) {
        LListIterator<MVSimile> it(head);
        score.similes.Detach(it);
    }
    const auto inNow = [&now](const MVSimile* s) {
        for (const MVSimile* n : now)
            if (n == s)
                return true;
        return false;
    };
    const auto inOrder = [&order](const MVSimile* s) {
        for (const MVSimile* n : order)
            if (n == s)
                return true;
        return false;
    };
    // With A B C recorded and A C B D in the list, this loop adds A, B, C and the next one adds D.
    // A recorded mark that is not in the list now, such as one the score refused, is skipped.
    for (MVSimile* s : order)
        if (inNow(s))
            score.similes.AddTail(s);
    for (MVSimile* s : now)
        if (!inOrder(s))
            score.similes.AddTail(s);
    // The record serves one restore; the next execute fills it anew.
    order.SetCount(0);
}

// A stave back in the linked list of other, at the place it had.
void MVStaveCmdRelink(MVStave& other, MVStave& stave, uint32_t place)
{
    if (!other.AddLinkedStave(stave))
        return;
    MVStave** items = other.linkedStaves.GetItems();
    const uint64_t n = other.linkedStaves.GetCount();
    const uint64_t to = place < n ? place : n - 1;
    for (uint64_t i = 0; i < to; ++i)
        items[i] = items[i + 1];
    items[to] = &stave;
}

} // namespace

// Must run while the stave is still in the score, as it finds the marks through their cells. The
// links are taken out of the other staves' lists, while the stave's own list is the one walked and
// tells which staves to visit.
void MVStaveRemoval::Take(MVScore& score, MVStave& stave)
{
    // Only the stave's own marks: the other staves keep theirs.
    LVector<MVSimile*> own;
    for (MVSimile* s = score.similes.GetHead(); s; s = s->next)
        if (s->cell && s->cell->stave == &stave)
            own.Add(s);
    // A separate pass, because detaching marks while walking the score's list would change the
    // list under the loop.
    for (MVSimile* s : own) {
        score.DetachSimileMark(s);
        similes.Add(s);
    }
    // The latest removed first on Give, so record in the order taken.
    for (MVStave* other : stave.linkedStaves) {
        if (!other || other == &stave)
            continue;
        const uint32_t place = other->RemoveLinkedStave(stave);
        if (place != kMVIndexNone)
            links.Add(LinkPlace{other, place});
    }
}

void MVStaveRemoval::Give(MVScore& score, MVStave& stave)
{
    // Last recorded first, the reverse of Take.
    for (uint64_t k = links.GetCount(); k-- > 0;)
        MVStaveCmdRelink(*links[k].other, stave, links[k].place);
    links.SetCount(0);
    // Each mark still names its cell, so the stave and its cells must be back before this runs.
    for (MVSimile* s : similes)
        score.AttachSimileMark(s, s->cell);
    // A mark the score refused stays ours.
    uint64_t kept = 0;
    for (MVSimile* s : similes) {
        bool attached = false;
        for (const MVSimile* t = score.similes.GetHead(); t && !attached; t = t->next)
            attached = t == s;
        // Refused marks are moved to the front of the same array: of A, B, C with only B refused,
        // B lands in slot 0 and the count becomes 1. Destroy then deletes just that one.
        if (!attached)
            similes[kept++] = s;
    }
    similes.SetCount(kept);
}

// Reaches only marks that are not in the score: Give drops from the array the ones it got
// attached.
void MVStaveRemoval::Destroy()
{
    for (MVSimile* s : similes)
        delete s;
    similes.SetCount(0);
}

// --- Append a part --------------------------------------------------------

MVAppendPartCommand::MVAppendPartCommand(MVScore* score, MVStaffType type) : m_score(score), m_type(type) {}

// The stave goes before the part. After an undo both are ours; after an execute neither flag is
// set and both stay with the score.
MVAppendPartCommand::~MVAppendPartCommand()
{
    if (!m_score)
        return;
    m_held.Destroy(*m_score);
    if (m_ownsPart)
        m_score->DestroyPart(m_part);
}

// A part that exists and is not ours is already in the score, so a repeated execute stops here.
// The part goes in first because a stave can only be attached to a part, and a redo uses the same
// part and stave again.
void MVAppendPartCommand::Execute()
{
    if (!m_score || (m_part && !m_ownsPart))
        return;
    if (m_type < MVStaffTypeStandard || m_type > MVStaffTypeNumbered)
        return;
    if (!m_part) {
        m_part = MVScore::CreatePart();
        if (!m_part)
            return;
        m_ownsPart = true;
    }
    // The current part count is the index just past the last part: with 3 parts, at 0 to 2, the
    // new one goes to 3.
    if (!m_score->AttachPart(m_part, m_score->GetPartCount()))
        return;
    m_ownsPart = false;
    if (m_held.IsHeld()) {
        if (m_held.Attach(*m_score, m_part, 0))
            return;
    } else if (!m_held.stave) {
        MVStave* stave = MVScore::CreateStave(m_type, 0);
        if (stave && m_score->AttachStave(stave, m_part, 0, nullptr, nullptr)) {
            m_score->SetStaveKeysFromScore(stave);
            m_held.stave = stave;
            return;
        }
        delete stave;
    }
    // No stave: the part does not stay empty in the score.
    m_score->DetachPart(m_part);
    // Ours again, so the destructor deletes it, or a later execute attaches this same part.
    m_ownsPart = true;
}

void MVAppendPartCommand::Undo()
{
    if (!m_score || !m_part || m_ownsPart || !m_held.stave || m_held.IsHeld())
        return;
    // The stave leaves first, so that it is held on its own and the part goes out empty.
    if (!m_held.Detach(*m_score, m_held.stave))
        return;
    if (!m_score->DetachPart(m_part)) {
        // The part stayed in the score, so its stave returns to it and the command still counts as
        // executed.
        m_held.Attach(*m_score, m_part, 0);
        return;
    }
    m_ownsPart = true;
}

// --- Delete a part --------------------------------------------------------

MVDeletePartCommand::MVDeletePartCommand(MVScore* score, MVPart* part) : m_score(score), m_part(part)
{
    if (!score || !part)
        return;
    // Only a first reading; Execute takes the position and the stave count again from the score as
    // it is then.
    const uint32_t position = score->GetPartIndex(part);
    m_position = position == kMVIndexNone ? 0 : position;
    m_staveCount = part->staveCount;
}

// While m_done is false the part and its staves are the score's, and nothing is deleted. Take
// removes a stave from the lists of the others but leaves its own list: with staves 0 and 1
// linked, 1 is taken first and still lists 0 afterwards. Hence the unlinking of every pair before
// any stave is destroyed.
MVDeletePartCommand::~MVDeletePartCommand()
{
    if (!m_score || !m_done)
        return;
    // Staves of the part linked with each other would be left pointing at
    // the one destroyed first.
    for (unsigned i = 0; i < m_staveCount; ++i)
        for (unsigned k = 0; k < m_staveCount; ++k)
            if (i != k && m_staves[i].stave && m_staves[k].stave)
                m_staves[i].stave->RemoveLinkedStave(*m_staves[k].stave);
    for (unsigned i = 0; i < m_staveCount; ++i) {
        // The marks point to cells of the stave, so they go before the stave and its cells.
        m_removals[i].Destroy();
        m_staves[i].Destroy(*m_score);
    }
    m_score->DestroyPart(m_part);
}

// Also serves a deletion that stopped halfway, since Attach refuses a stave that is not held. If
// of three staves only number 2 was taken, 0 and 1 are passed over and 2 returns to place 2.
void MVDeletePartCommand::PutBack(unsigned count)
{
    // In the reverse order of taking: staves first to last, each at its
    // place in the part.
    for (unsigned i = 0; i < count; ++i) {
        MVStave* stave = m_staves[i].stave;
        if (m_staves[i].Attach(*m_score, m_part, i))
            m_removals[i].Give(*m_score, *stave);
    }
}

void MVDeletePartCommand::Execute()
{
    if (!m_score || !m_part || m_done || m_score->GetPartIndex(m_part) == kMVIndexNone)
        return;
    m_staveCount = m_part->staveCount;
    m_position = m_score->GetPartIndex(m_part);
    if (m_staveCount && (!m_staves.SetArrayCapacity(m_staveCount) || !m_removals.SetArrayCapacity(m_staveCount)))
        return;
    // Has to be read before the staves leave: whether this part holds the first stave of the
    // score.
    const bool first = m_staveCount > 0 && m_part->staves[0]->index == 0;
    // Recorded before any Take, which removes marks from the list.
    MVStaveCmdSimileOrder(*m_score, m_simileOrder);
    // Last stave first, so that each keeps its place in the part.
    for (unsigned i = m_staveCount; i-- > 0;) {
        MVStave* stave = m_part->staves[i];
        m_removals[i].Take(*m_score, *stave);
        if (!m_staves[i].Detach(*m_score, stave)) {
            // This stave never left the score, so PutBack will pass it over and its marks and
            // links must be given back here.
            m_removals[i].Give(*m_score, *stave);
            PutBack(m_staveCount);
            MVStaveCmdRestoreSimileOrder(*m_score, m_simileOrder);
            return;
        }
    }
    if (!m_score->DetachPart(m_part)) {
        PutBack(m_staveCount);
        MVStaveCmdRestoreSimileOrder(*m_score, m_simileOrder);
        return;
    }
    // With no stave left there is nothing for the tempo changes to move to.
    if (first && m_score->staveCount > 0)
        m_score->ResetAllDynamicTempoBinding(m_tempoBindings);
    // From here on the part and its staves belong to the command.
    m_done = true;
}

void MVDeletePartCommand::Undo()
{
    if (!m_score || !m_part || !m_done)
        return;
    // The part comes first, as the staves are attached to it. The simile order comes last, because
    // Give adds marks to the list while the staves return.
    if (!m_score->AttachPart(m_part, m_position))
        return;
    PutBack(m_staveCount);
    m_score->RestoreDynamicTempoBinding(m_tempoBindings);
    MVStaveCmdRestoreSimileOrder(*m_score, m_simileOrder);
    m_done = false;
}

// --- Delete a stave -------------------------------------------------------

MVDeleteStaveCommand::MVDeleteStaveCommand(MVScore* score, MVStave* stave)
    : m_score(score), m_stave(stave), m_part(stave ? stave->part : nullptr),
      m_position(stave && stave->part ? static_cast<int>(stave->part->FindStave(stave)) : -1)
{
}

// After an undo nothing is held, and only marks the score refused are left to delete.
MVDeleteStaveCommand::~MVDeleteStaveCommand()
{
    m_removal.Destroy();
    if (m_score)
        m_held.Destroy(*m_score);
}

// Stops if the stave is already held or has moved to another part since the command was built,
// because m_position counts within m_part.
void MVDeleteStaveCommand::Execute()
{
    if (!m_score || !m_stave || !m_part || m_position < 0 || m_held.IsHeld() || m_stave->part != m_part)
        return;
    const bool first = m_stave->index == 0;
    MVStaveCmdSimileOrder(*m_score, m_simileOrder);
    m_removal.Take(*m_score, *m_stave);
    if (!m_held.Detach(*m_score, m_stave)) {
        // The stave is still in the score, so its marks and links return at once and then the list
        // order.
        m_removal.Give(*m_score, *m_stave);
        MVStaveCmdRestoreSimileOrder(*m_score, m_simileOrder);
        return;
    }
    if (first && m_score->staveCount > 0)
        m_score->ResetAllDynamicTempoBinding(m_tempoBindings);
}

void MVDeleteStaveCommand::Undo()
{
    if (!m_score || !m_held.IsHeld())
        return;
    // If the score refuses the stave, everything stays held and the undo can be tried again.
    if (!m_held.Attach(*m_score, m_part, static_cast<unsigned>(m_position)))
        return;
    m_score->RestoreDynamicTempoBinding(m_tempoBindings);
    m_removal.Give(*m_score, *m_stave);
    MVStaveCmdRestoreSimileOrder(*m_score, m_simileOrder);
}

// --- Move a part or a stave -----------------------------------------------

MVMovePartCommand::MVMovePartCommand(MVScore* score, MVPart* part, int step)
    : m_score(score), m_part(part), m_step(step)
{
}

// Whether the part moved is found by comparing its index before and after. Part 1 with step -1
// goes to 0 and counts as moved; part 0 with step -1 that stays at 0 does not.
void MVMovePartCommand::Execute()
{
    if (!m_score || !m_part || m_moved)
        return;
    const uint32_t before = m_score->GetPartIndex(m_part);
    if (before == kMVIndexNone)
        return;
    const MVStave* first = m_score->GetStave(0);
    m_score->MovePart(m_part, m_step);
    m_moved = m_score->GetPartIndex(m_part) != before;
    // Moving a part further down the score leaves stave 0 the same, and then the tempo bindings
    // are not touched.
    if (m_moved && m_score->GetStave(0) != first)
        m_score->ResetAllDynamicTempoBinding(m_tempoBindings);
}

void MVMovePartCommand::Undo()
{
    if (!m_score || !m_part || !m_moved)
        return;
    m_score->MovePart(m_part, -m_step);
    m_moved = false;
    m_score->RestoreDynamicTempoBinding(m_tempoBindings);
}

MVMoveStaveCommand::MVMoveStaveCommand(MVScore* score, MVStave* stave, int step)
    : m_score(score), m_stave(stave), m_step(step)
{
}

// Works like the part move, but compares the stave's own index. The move stays within the part, so
// the first stave of the score changes only when the stave's part holds it.
void MVMoveStaveCommand::Execute()
{
    if (!m_score || !m_stave || m_moved || !m_stave->part)
        return;
    const uint32_t before = m_stave->index;
    const MVStave* first = m_score->GetStave(0);
    m_score->MoveStaveInPart(m_stave, m_step);
    m_moved = m_stave->index != before;
    if (m_moved && m_score->GetStave(0) != first)
        m_score->ResetAllDynamicTempoBinding(m_tempoBindings);
}

// Runs only after a move that took place; clearing m_moved lets Execute run again.
void MVMoveStaveCommand::Undo()
{
    if (!m_score || !m_stave || !m_moved)
        return;
    m_score->MoveStaveInPart(m_stave, -m_step);
    m_moved = false;
    m_score->RestoreDynamicTempoBinding(m_tempoBindings);
}

// --- Names ----------------------------------------------------------------

MVSetPartNameCommand::MVSetPartNameCommand(MVScore* score, MVPart* part, const char* name, const char* abbreviation)
    : m_score(score), m_part(part), m_name(name ? name : ""), m_abbreviation(abbreviation ? abbreviation : "")
{
}

// Exchanges both names with the held ones, so the next call restores them. The old texts are
// copied first because the assignments overwrite them.
void MVSetPartNameCommand::Flip()
{
    if (!m_score || !m_part)
        return;
    LStringLongTemplate<char> name(m_part->name);
    LStringLongTemplate<char> abbreviation(m_part->shortName);
    m_part->name = m_name;
    m_part->shortName = m_abbreviation;
    m_name = name;
    m_abbreviation = abbreviation;
    // The part label may need another width under the new name, so the layout is marked for
    // renewal.
    m_part->labelWidthChanged = true;
    m_score->bLayoutDirty = true;
}

MVSetStaveNameCommand::MVSetStaveNameCommand(MVScore* score, MVStave* stave, const char* name)
    : m_score(score), m_stave(stave), m_name(name ? name : "")
{
}

void MVSetStaveNameCommand::Flip()
{
    if (!m_score || !m_stave)
        return;
    LStringLongTemplate<char> name(m_stave->name);
    m_stave->name = m_name;
    m_name = name;
}

// --- Stave kind -------------------------------------------------------------

MVSetStaveTypeCommand::MVSetStaveTypeCommand(MVScore* score, MVStave* stave, MVStaffType type, unsigned lineCount)
    : m_score(score), m_stave(stave), m_type(type), m_lines(lineCount)
{
}

// Non-null only while the tuning is off the stave; when it goes back, the pointer is cleared.
MVSetStaveTypeCommand::~MVSetStaveTypeCommand() { delete m_madeTuning; }

// The first run accepts whatever SetStaveType does to the drum kit and tuning. Later runs call it
// again and then put the recorded kit and tuning over its result. Going from 5 lines to a held
// count of 0, m_lines becomes 5, so undo asks for exactly 5 and not the default.
void MVSetStaveTypeCommand::Flip()
{
    if (!m_score || !m_stave || m_type < MVStaffTypeStandard || m_type > MVStaffTypeNumbered)
        return;
    MVStave& stave = *m_stave;
    const MVStaffType type = stave.staffType;
    const unsigned lines = stave.lineCount;
    const uint32_t kit = stave.drumKitMapId;
    const bool hasTuning = stave.tuning.Get() != nullptr;
    const MVStringTuningProps tuning = hasTuning ? *stave.tuning : MVStringTuningProps();
    // A tuning this change made earlier goes back in before the kind
    // changes, so that the kind keeps the very same one.
    if (m_madeTuning && !stave.tuning) {
        // The stave owns the tuning from here, so our pointer is cleared to keep the destructor
        // from deleting it too.
        stave.tuning.Assign(m_madeTuning);
        m_madeTuning = nullptr;
    }
    m_score->SetStaveType(m_stave, m_type, m_lines, true);
    if (!m_first) {
        stave.drumKitMapId = m_drumKitMapId;
        // The state being restored had no tuning, so one still on the stave was made by the
        // change. It is kept here for the next flip.
        if (!m_hasTuning) {
            if (stave.tuning) {
                delete m_madeTuning;
                m_madeTuning = stave.tuning.Detach();
            }
        } else if (stave.tuning) {
            *stave.tuning = m_tuning;
        }
    }
    m_first = false;
    // The values read at the top, before the change, become the target of the next flip.
    m_type = type;
    m_lines = lines;
    m_drumKitMapId = kit;
    m_hasTuning = hasTuning;
    m_tuning = tuning;
}

// --- String tuning ----------------------------------------------------------

MVSetTabStaveCommand::MVSetTabStaveCommand(MVScore* score, MVStave* stave, const MVStringTuningProps* tuning,
                                           const char* name)
    : m_score(score), m_stave(stave), m_set(tuning != nullptr)
{
    if (tuning)
        m_tuning = *tuning;
    if (name)
        utf8strlcpy(m_tuningName, name, sizeof(m_tuningName));
}

MVSetTabStaveCommand::~MVSetTabStaveCommand() { delete m_kept; }

// Takes one of three ways: remove the tuning, exchange it with the one already there, or set it on
// a stave that has none. Afterwards m_set records whether there was a tuning before, which decides
// what the next flip does.
void MVSetTabStaveCommand::Flip()
{
    if (!m_score || !m_stave)
        return;
    MVStave& stave = *m_stave;
    char savedName[260];
    utf8strlcpy(savedName, stave.tuningName, sizeof(savedName));
    const bool had = stave.tuning.Get() != nullptr;
    if (!m_set) {
        if (had) {
            // The values are copied as well as the object kept, because a later set empties the
            // kept object and fills it from m_tuning.
            m_tuning = *stave.tuning;
            // The stave's own object is kept for redo; the reset takes a
            // copy away, with what removing a tuning does to the stave.
            MVStringTuningProps* own = stave.tuning.Detach();
            MVStringTuningProps* stand = new (std::nothrow) MVStringTuningProps(*own);
            if (stand) {
                stave.tuning.Assign(stand);
                delete m_kept;
                m_kept = own;
            } else {
                // Without memory for a copy the reset gets the stave's own object. The values in
                // m_tuning still allow an undo, only not with the same object.
                stave.tuning.Assign(own);
            }
        }
        m_score->ResetTabStaveTuning(stave);
    } else if (had) {
        // Copied before the call, which overwrites the tuning on the stave.
        const MVStringTuningProps saved = *stave.tuning;
        m_score->SetTabStaveTuning(stave, m_tuning, m_tuningName);
        m_tuning = saved;
    } else {
        if (m_kept) {
            // Emptied, so that setting it counts as the change it is.
            stave.tuning.Assign(m_kept);
            m_kept = nullptr;
            *stave.tuning = MVStringTuningProps();
        }
        m_score->SetTabStaveTuning(stave, m_tuning, m_tuningName);
    }
    m_set = had;
    // Last, because SetTabStaveTuning above still needs the held name.
    utf8strlcpy(m_tuningName, savedName, sizeof(m_tuningName));
}

// --- Tuning presets -------------------------------------------------------

MVRenameTabTuningCommand::MVRenameTabTuningCommand(MVScore* score, MVStave* stave, const MVStringTuningPreset* preset,
                                                   const char* name)
    : m_score(score), m_stave(stave)
{
    // By name: a preset deleted and added again later is another object.
    if (preset)
        utf8strlcpy(m_presetName, preset->name, sizeof(m_presetName));
    if (name)
        utf8strlcpy(m_name, name, sizeof(m_name));
}

// Swaps the two names after a successful rename: after A becomes B, m_presetName is B and m_name
// is A, so the next flip finds B and renames it back. If the preset is missing or the rename
// fails, both names stay as they were.
void MVRenameTabTuningCommand::Flip()
{
    bool builtIn = false;
    MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    const MVStringTuningPreset* preset = presets.FindPreset(m_presetName, builtIn);
    if (!preset)
        return;
    char saved[260];
    utf8strlcpy(saved, preset->name, sizeof(saved));
    if (!presets.RenamePreset(preset, m_name))
        return;
    if (m_score && m_stave)
        m_score->SetTabStaveTuning(*m_stave, preset->tuning, preset->name);
    // Read back from the preset, so the next lookup uses the name the store really holds.
    utf8strlcpy(m_presetName, preset->name, sizeof(m_presetName));
    utf8strlcpy(m_name, saved, sizeof(m_name));
}

MVDeleteTabTuningCommand::MVDeleteTabTuningCommand(MVScore* score, MVStave* stave, const char* name)
    : m_score(score), m_stave(stave)
{
    if (name)
        utf8strlcpy(m_name, name, sizeof(m_name));
}

MVDeleteTabTuningCommand::~MVDeleteTabTuningCommand() { delete m_saved; }

// A non-null m_saved means the preset is deleted and this run adds it again; otherwise this run
// deletes it.
void MVDeleteTabTuningCommand::Flip()
{
    MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    if (m_saved) {
        bool exists = false;
        presets.AddPreset(m_name, *m_saved, exists);
        if (m_score && m_stave)
            m_score->SetTabStaveTuning(*m_stave, *m_saved, m_name);
        // Freed only after the stave has been given the tuning. The null pointer turns the next
        // flip into a deletion.
        delete m_saved;
        m_saved = nullptr;
        return;
    }
    bool builtIn = false;
    const MVStringTuningPreset* preset = presets.FindPreset(m_name, builtIn);
    if (!preset || builtIn)
        return;
    // Copied before the deletion, after which the preset's own tuning can no longer be relied on.
    // If memory runs out, nothing is deleted.
    MVStringTuningProps* saved = new (std::nothrow) MVStringTuningProps(preset->tuning);
    if (!saved)
        return;
    if (!presets.DeletePreset(m_name)) {
        delete saved;
        return;
    }
    m_saved = saved;
}

// --- Playback, instrument, transposition ------------------------------------

MVSetStaffPlaybackCommand::MVSetStaffPlaybackCommand(MVScore* score, unsigned staveIndex, bool playback)
    : m_score(score), m_staveIndex(staveIndex), m_playback(playback)
{
}

// The stave is looked up by index at each flip, so undo must find the staves in the order execute
// left them. No stave at that index means no change.
void MVSetStaffPlaybackCommand::Flip()
{
    MVStave* stave = m_score ? m_score->GetStave(m_staveIndex) : nullptr;
    if (!stave)
        return;
    const bool playback = stave->bPlayback;
    stave->bPlayback = m_playback;
    m_playback = playback;
}

MVSetStaveInstrumentCommand::MVSetStaveInstrumentCommand(MVScore* score, MVStave* stave, uint8_t instrument)
    : m_score(score), m_stave(stave), m_instrument(instrument)
{
}

// Serves execute and undo alike: after each call the command holds the value the stave had before.
void MVSetStaveInstrumentCommand::Exchange()
{
    if (!m_score || !m_stave)
        return;
    const uint8_t instrument = m_stave->instrument;
    m_stave->instrument = m_instrument;
    m_instrument = instrument;
}

MVSetInstrumentTranspositionCommand::MVSetInstrumentTranspositionCommand(MVScore* score, MVStave* stave, int octaves,
                                                                         bool up, int key)
    : m_score(score), m_stave(stave), m_octaves(octaves), m_up(up), m_key(key)
{
    // The values index the transposition tables: out of range, the command
    // keeps the stave's own, so that it changes nothing.
    if (stave && (octaves < 0 || octaves > 9 || key < 0 || key > 14)) {
        // One bad value replaces all three: octaves 10 with key 3 drops the key as well. These are
        // the stave's values when the command is built, not when it runs.
        m_octaves = stave->transposeOctaves;
        m_up = stave->bTransposeUp;
        m_key = stave->transposeKey;
    }
}

// The three values are exchanged together, since they describe one transposition.
void MVSetInstrumentTranspositionCommand::Flip()
{
    if (!m_stave)
        return;
    const int32_t octaves = m_stave->transposeOctaves;
    const bool up = m_stave->bTransposeUp;
    const int32_t key = m_stave->transposeKey;
    m_stave->transposeOctaves = m_octaves;
    m_stave->bTransposeUp = m_up;
    m_stave->transposeKey = m_key;
    m_octaves = octaves;
    m_up = up;
    m_key = key;
}

// --- Factories --------------------------------------------------------------

MVCommand* MVSetPartNameExecution(MVScore* score, MVPart* part, const char* name, const char* abbreviation)
{
    // Null when memory runs out, as in the other factories below, so the caller has to check
    // before running the command.
    return new (std::nothrow) MVSetPartNameCommand(score, part, name, abbreviation);
}

MVCommand* MVSetStaveNameExecution(MVScore* score, MVStave* stave, const char* name)
{
    return new (std::nothrow) MVSetStaveNameCommand(score, stave, name);
}

MVCommand* MVDeletePartExecution(MVScore* score, MVPart* part)
{
    return new (std::nothrow) MVDeletePartCommand(score, part);
}

MVCommand* MVDeleteStaveExecution(MVScore* score, MVStave* stave)
{
    return new (std::nothrow) MVDeleteStaveCommand(score, stave);
}

MVCommand* MVRenameTabTuningExecution(MVScore* score, MVStave* stave, const MVStringTuningPreset* preset,
                                      const char* name)
{
    return new (std::nothrow) MVRenameTabTuningCommand(score, stave, preset, name);
}

MVCommand* MVDeleteTabTuningExecution(MVScore* score, MVStave* stave, const char* name)
{
    return new (std::nothrow) MVDeleteTabTuningCommand(score, stave, name);
}
