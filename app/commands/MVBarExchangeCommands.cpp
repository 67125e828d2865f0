/*
 * Exchanges a run of bars in a score for bars held by a command, and builds multi-measure rests
 * and the clearing of cells on the same idea: a call trades what the score has for what the
 * command keeps, so a second call undoes the first. Swap does this for whole bars. It cuts the
 * similes, connections and volta brackets that touch the range, moves the bars, then joins again
 * what the previous exchange had cut. A bar with index kMVIndexNone is outside the score and
 * belongs to the command, which is what the destructors go by. The MV...Execution functions check
 * their arguments and return null without taking anything over if these do not fit.
 */
#include "app/commands/MVBarExchangeCommands.h"

#include <new>
#include <utility>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"

namespace {

bool MVBarExchangeInScore(const MVScore& score, const MVBar* bar)
{
    // The index alone is not enough: a detached bar carries kMVIndexNone, and the pointer
    // comparison rejects an index that now belongs to another bar.
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

// Every pitch of the cell's notes and their grace notes loses its
// glissandi, shift slides and string articulations into record.
void MVBarExchangeDetachConnections(MVScore& score, MVCell& cell, MVNoteDeletionRecord& record)
{
    // The element loop starts with the note itself and then follows graceNotes, so a main note and
    // its grace notes take the same path.
    for (MVVoice& voice : cell.voices)
        for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
            for (MVBaseNote* element = note; element; element = element->graceNotes)
                for (MVPitch* pitch : element->pitches)
                    if (pitch)
                        record.DetachConnections(score, *pitch);
}

// A record of DetachBarFromVoltaBracket puts the bracket back over its
// former bars; the bars that bounded it meanwhile let go of it.
void MVBarExchangeApplyVolta(MVScore& score, const MVVoltaAttachment& record)
{
    MVVoltaBracket* bracket = record.bracket;
    if (!bracket || !record.startBar || !record.endBar)
        return;
    // A bar is released only while it still points to this bracket; it may carry another one by
    // now, which must stay.
    if (bracket->startBar && bracket->startBar->voltaBracket == bracket)
        bracket->startBar->voltaBracket = nullptr;
    if (bracket->endBar && bracket->endBar->voltaBracket == bracket)
        bracket->endBar->voltaBracket = nullptr;
    bracket->startBar = record.startBar;
    bracket->endBar = record.endBar;
    record.startBar->voltaBracket = bracket;
    record.endBar->voltaBracket = bracket;
    bracket->bSegmentsChanged = true;
    score.bLayoutDirty = true;
}

// The newest record first: the last one applied is the oldest state.
void MVBarExchangeApplyVoltas(MVScore& score, LList<MVVoltaAttachment>& records)
{
    for (const MVVoltaAttachment* r = records.GetHead(); r; r = r->next)
        MVBarExchangeApplyVolta(score, *r);
    // The records are used up here, so the list is empty for the ones of the next exchange.
    records.Clear();
}

// Moves every record of from to the end of to, keeping their order.
void MVBarExchangeTakeVoltas(LList<MVVoltaAttachment>& to, LList<MVVoltaAttachment>& from)
{
    // Each record is detached before it is added, since a record is linked through its own next
    // pointer and can be in one list only.
    while (MVVoltaAttachment* r = from.GetHead()) {
        LListIterator<MVVoltaAttachment> it(r);
        from.Detach(it);
        to.AddTail(r);
    }
}

// The simile's place in the score's list, counted from the head.
uint32_t MVBarExchangeSimilePlace(const MVScore& score, const MVSimile* simile)
{
    uint32_t i = 0;
    for (const MVSimile* m = score.similes.GetHead(); m && m != simile; m = m->next)
        ++i;
    // For a simile that is not in the list this is the length of the list.
    return i;
}

// An attached simile (at the list's tail) back to its former place.
void MVBarExchangeMoveSimile(MVScore& score, MVSimile* simile, uint32_t place)
{
    LListIterator<MVSimile> it(simile);
    if (!score.similes.Detach(it))
        return;
    // Place 0 has no predecessor to link behind, so it goes through AddHead. Otherwise the loop
    // looks for the predecessor: for place 2 in A, B, C it takes one step to B, and the simile
    // goes between B and C.
    if (place == 0 || score.similes.IsEmpty()) {
        score.similes.AddHead(simile);
        return;
    }
    MVSimile* previous = score.similes.GetHead();
    for (uint32_t i = 1; i < place && previous->next; ++i)
        previous = previous->next;
    simile->next = previous->next;
    previous->next = simile;
}

// Attaches the similes again where they were, each at its former place in
// the score's list (the last detached first); those that cannot go back
// are kept in remaining.
void MVBarExchangeAttachSimiles(MVScore& score, LVector<MVSimile*>& similes, LVector<uint32_t>& places,
                                LVector<MVSimile*>& remaining, LVector<uint32_t>& remainingPlaces)
{
    // Backwards, because each place was counted after the earlier similes had left the list. With
    // A and B at the head, A is noted at 0 and then B at 0 too; putting back B first and A second
    // gives A, B again, while the other order would give B, A.
    for (uint64_t i = similes.GetCount(); i-- > 0;) {
        MVSimile* simile = similes[i];
        if (!simile)
            continue;
        // Whether attaching worked is read from the cell afterwards: only if the cell names this
        // simile has it gone back, otherwise the caller keeps it in remaining.
        if (simile->cell)
            score.AttachSimileMark(simile, simile->cell);
        if (simile->cell && simile->cell->simile == simile) {
            if (i < places.GetCount())
                MVBarExchangeMoveSimile(score, simile, places[i]);
            continue;
        }
        // Out of memory the mark is lost rather than freed twice.
        if (remaining.Add(simile))
            remainingPlaces.Add(i < places.GetCount() ? places[i] : 0u);
    }
    similes.SetCount(0);
    places.SetCount(0);
}

// For similes that no cell holds any more. Null entries are allowed, as marks that went back
// elsewhere leave them behind.
void MVBarExchangeDestroySimiles(LVector<MVSimile*>& similes)
{
    for (MVSimile* simile : similes)
        delete simile;
    similes.SetCount(0);
}

void MVBarExchangeMarkBar(MVBar* bar)
{
    for (uint32_t i = 0; i < bar->cellCount; ++i)
        if (bar->cells[i])
            bar->cells[i]->MarkVoicesChanged();
    MVCommandBarChanged(bar);
}

// The bars from first on numbered again; a bar whose shown number moved
// is marked where it stands, instead of the whole score: the layout keeps
// the number it last drew in the bar's view.
void MVBarExchangeRenumber(MVScore& score, uint32_t first)
{
    // Bars before first keep their numbers, so callers pass the first bar whose count can have
    // changed.
    score.ComputeMeasureNumber(first);
    for (uint32_t b = first; b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        if (bar && bar->layoutView.valid && bar->layoutView.measureNumber != bar->measureNumber)
            MVCommandBarChanged(bar);
    }
}

} // namespace

// --- Exchanging bars --------------------------------------------------------------------

MVSwapBarsCommand::MVSwapBarsCommand(MVScore* score, uint32_t first, uint32_t count)
    : m_score(score), m_first(first), m_count(count)
{
}

// Takes over the bars. The caller's list is emptied explicitly, so that it cannot go on holding
// bars the destructor here may destroy.
MVSwapBarsCommand::MVSwapBarsCommand(MVScore* score, uint32_t first, uint32_t count, LVector<MVBar*>& bars)
    : m_score(score), m_bars(std::move(bars)), m_first(first), m_count(count)
{
    bars.SetCount(0);
}

// Frees only what is outside the score at this moment: after an execute that is the replaced bars,
// after an undo the new ones. The similes and connections go first, while the bars they were cut
// from still exist.
MVSwapBarsCommand::~MVSwapBarsCommand()
{
    MVBarExchangeDestroySimiles(m_similes);
    if (m_score) {
        m_connections.DestroyDetached(*m_score);
        for (MVBar* bar : m_bars)
            if (bar && bar->index == kMVIndexNone)
                m_score->DestroyBar(bar);
        if (m_placeholder && m_placeholder->index == kMVIndexNone)
            m_score->DestroyBar(m_placeholder);
    }
    m_bars.SetCount(0);
}

// Trades the bars of the range for the held ones and leaves the command set up for the way back,
// so Execute and Undo can both be this one call. The order of the steps matters: ties into the
// range are cut while its bars are still in the score, and old ties are joined only after the held
// bars are in.
void MVSwapBarsCommand::Swap()
{
    if (!m_score)
        return;
    MVScore& s = *m_score;
    const uint32_t n = s.barCount;
    // The range is cut to the bars there are, by subtraction so that no sum can overflow. With 5
    // bars, m_first 3 and m_count 4, f is 3, k is 2 and e is 5.
    const uint32_t f = m_first < n ? m_first : n;
    const uint32_t k = m_count < n - f ? m_count : n - f;
    const uint32_t e = f + k;

    // 1. The score's final bar line stays at its end.
    int32_t t = kNoBarLine;
    // Read before the next step, because the last bar may carry a borrowed closing line. If a bar
    // with its own line A was added at the end of a score closing with F, it shows F and
    // m_savedBarLine holds A; when it comes out it takes A with it and F survives in t.
    if (e == n && n > 0)
        t = s.bars[n - 1]->endBarLine;
    if (m_savedBarLine != kNoBarLine && s.barCount > 0) {
        MVBar* last = s.bars[s.barCount - 1];
        last->endBarLine = static_cast<MVBarLineType>(m_savedBarLine);
        MVCommandBarChanged(last);
        m_savedBarLine = kNoBarLine;
    }

    // 2. The placeholder goes once there are bars again.
    if (m_placeholder && MVBarExchangeInScore(s, m_placeholder))
        s.DetachBars(m_placeholder, 1);

    // 3. What reaches into the range is cut off.
    LVector<MVSimile*> similes;
    // Runs parallel to similes: entry i is the list place of simile i at the moment it was
    // detached.
    LVector<uint32_t> simileOrder;
    MVNoteDeletionRecord connections;
    LList<MVVoltaAttachment> voltas;
    LVector<MVBar*> taken;
    // Room for the whole range is requested up front; if an entry is still missing later, the
    // count differs from k and the range is not taken out.
    taken.SetArrayCapacity(k);
    for (uint32_t b = f; b < e; ++b) {
        MVBar* bar = s.bars[b];
        taken.Add(bar);
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            MVCell* cell = bar->cells[c];
            if (!cell)
                continue;
            if (MVSimile* simile = cell->simile) {
                // The place has to be counted while the simile is still in the list. The simile is
                // detached only once both lists have recorded it; if the second one fails, the
                // first is cut back to the same length and the mark stays on its cell.
                const uint32_t place = MVBarExchangeSimilePlace(s, simile);
                if (similes.Add(simile) && simileOrder.Add(place))
                    s.DetachSimileMark(simile);
                else
                    similes.SetCount(simileOrder.GetCount());
            }
            MVBarExchangeDetachConnections(s, *cell, connections);
        }
        // Bracket starts are handled from the first bar upwards, and ends in a second loop from
        // the last bar downwards. A bracket end that moves one bar further into the range is thus
        // met again at the next step.
        for (MVVoltaBracket* bracket = s.voltaBrackets.GetHead(); bracket; bracket = bracket->next)
            if (bracket->startBar == bar)
                s.DetachBarFromVoltaBracket(*bar, *bracket, voltas);
    }
    for (uint32_t b = e; b-- > f;) {
        MVBar* bar = s.bars[b];
        for (MVVoltaBracket* bracket = s.voltaBrackets.GetHead(); bracket; bracket = bracket->next)
            if (bracket->endBar == bar)
                s.DetachBarFromVoltaBracket(*bar, *bracket, voltas);
    }

    // 4. The range comes out.
    const bool out = k == 0 || (taken.GetCount() == k && s.DetachBars(s.bars[f], k));
    MVBar* formerLast = nullptr;
    MVBarLineType formerLine = MVBarLineStandard;
    if (out && t != kNoBarLine && k == 0 && s.barCount > 0) {
        formerLast = s.bars[s.barCount - 1];
        formerLine = formerLast->endBarLine;
        formerLast->endBarLine = static_cast<MVBarLineType>(m_savedBarLine != kNoBarLine ? m_savedBarLine : 0);
        MVCommandBarChanged(formerLast);
    }
    // 5. The held bars go in at its place.
    const uint32_t put = static_cast<uint32_t>(m_bars.GetCount());
    // Inserting is tried only after the range came out, and an empty list of held bars counts as
    // success: that is a plain deletion.
    const bool in = out && (put == 0 || s.AttachBars(m_bars.GetItems(), put, f));
    if (!in) {
        // Out of memory: the range goes back as it was.
        if (formerLast)
            formerLast->endBarLine = formerLine;
        // The bars go back first, since the connections, brackets and similes restored below need
        // their cells and notes in the score.
        if (out && k > 0 && s.AttachBars(taken.GetItems(), k, f))
            for (MVBar* bar : taken)
                s.RestoreConnections(bar);
        connections.AttachConnections(s);
        MVBarExchangeApplyVoltas(s, voltas);
        LVector<MVSimile*> lost;
        LVector<uint32_t> lostPlaces;
        MVBarExchangeAttachSimiles(s, similes, simileOrder, lost, lostPlaces);
        // A simile that finds no way back here has no other holder, so it is freed.
        MVBarExchangeDestroySimiles(lost);
        return;
    }
    for (MVBar* bar : m_bars) {
        s.RestoreConnections(bar);
        MVBarExchangeMarkBar(bar);
    }

    // 6. A score keeps at least one bar.
    if (s.barCount == 0) {
        // Created once and then reused by later exchanges; it takes its properties from the first
        // bar that came out. It is not counted in put, so the next exchange does not treat it as
        // part of the range.
        if (!m_placeholder) {
            m_placeholder = s.CreateBar(5.2f);
            if (m_placeholder && taken.GetCount() > 0)
                s.CopyBarProperties(m_placeholder, taken[0]);
        }
        if (m_placeholder)
            s.AttachBars(&m_placeholder, 1, 0);
    }

    // 7.
    if (t != kNoBarLine && s.barCount > 0) {
        MVBar* last = s.bars[s.barCount - 1];
        // The bar's own line is kept while it shows the score's closing one. When the last of
        // three bars with lines A, B, F comes out, the second bar becomes last: B is saved and the
        // bar shows F.
        m_savedBarLine = last->endBarLine;
        last->endBarLine = static_cast<MVBarLineType>(t);
        MVCommandBarChanged(last);
    }

    // 8. What the last exchange cut off is joined again.
    LVector<MVSimile*> remaining;
    LVector<uint32_t> remainingPlaces;
    // These are the similes cut by the previous exchange; their bars have just come in, so their
    // cells can take them again.
    MVBarExchangeAttachSimiles(s, m_similes, m_simileOrder, remaining, remainingPlaces);
    // A simile a paste moved onto a bar that just came out goes home.
    for (const MovedSimile& moved : m_movedSimiles)
        for (uint64_t i = 0; i < similes.GetCount(); ++i) {
            if (similes[i] != moved.simile)
                continue;
            // The simile still names the cell it was pasted to, so it is pointed at its original
            // cell before being attached there.
            moved.simile->cell = moved.cell;
            s.AttachSimileMark(moved.simile, moved.cell);
            if (moved.cell->simile == moved.simile) {
                MVBarExchangeMoveSimile(s, moved.simile, moved.place);
                // Cleared so that the loop below does not also keep the simile as detached; it
                // would then have two holders.
                similes[i] = nullptr;
            }
            break;
        }
    m_movedSimiles.SetCount(0);
    // Those that could not go back, then the new ones in the order they
    // were detached.
    for (uint64_t i = 0; i < similes.GetCount(); ++i)
        if (similes[i] && remaining.Add(similes[i]))
            remainingPlaces.Add(simileOrder[i]);
    m_similes = std::move(remaining);
    m_simileOrder = std::move(remainingPlaces);
    // The old record has to be used before the moves below replace its lists with the connections
    // cut in this exchange.
    m_connections.AttachConnections(s);
    m_connections.glissandi = std::move(connections.glissandi);
    m_connections.shiftSlides = std::move(connections.shiftSlides);
    m_connections.stringArticulations = std::move(connections.stringArticulations);
    // Applying empties m_voltas, so afterwards it holds just the records of this exchange, in the
    // order they were made.
    MVBarExchangeApplyVoltas(s, m_voltas);
    MVBarExchangeTakeVoltas(m_voltas, voltas);

    // 9.
    m_bars = std::move(taken);
    // The range now describes what went in, and m_bars what came out. If 3 bars at index 2 were
    // replaced by 2, the next call takes 2 bars out at index 2 and puts the 3 back.
    m_first = f;
    m_count = put;
    s.bLayoutDirty = true;
}

// Meant for after a Swap: similes the exchange cut off, on staves from firstStave on, are attached
// to the bars now standing in the range. Marks that find no cell stay in m_similes. A stave range
// reaching beyond the score is refused as a whole.
void MVSwapBarsCommand::RestoreSimileMarks(uint32_t firstStave, uint32_t staveCount)
{
    if (!m_score || staveCount == 0 || m_score->staveCount < firstStave ||
        m_score->staveCount - firstStave < staveCount)
        return;
    MVScore& s = *m_score;
    for (uint64_t i = 0; i < m_similes.GetCount(); ++i) {
        MVSimile*& simile = m_similes[i];
        MVCell* cell = simile ? simile->cell : nullptr;
        if (!cell || !cell->stave)
            continue;
        const uint32_t stave = cell->stave->index;
        // The first test keeps the subtraction from wrapping below zero. For firstStave 2 and
        // staveCount 3, staves 2, 3 and 4 pass.
        if (stave < firstStave || stave - firstStave >= staveCount)
            continue;
        MVCell* target = nullptr;
        if (MVBarExchangeInScore(s, cell->bar)) {
            target = cell;
        } else {
            // The bar at the place the mark's bar had among the held bars.
            for (uint64_t j = 0; j < m_bars.GetCount() && m_first + j < s.barCount; ++j)
                if (m_bars[j] == cell->bar) {
                    // Held and inserted bars correspond by position: with m_first 4, a mark from
                    // m_bars[1] goes to bar 5 of the score. If the score ends before that, there
                    // is no target.
                    target = s.bars[m_first + j]->GetCell(stave);
                    break;
                }
        }
        if (!target)
            continue;
        s.AttachSimileMark(simile, target);
        if (target->simile != simile)
            continue;
        // A mark that changed bars is noted with its old cell and list place, which the next Swap
        // needs to bring it home.
        if (target != cell) {
            const uint32_t place = i < m_simileOrder.GetCount() ? m_simileOrder[i] : 0u;
            // Without the record the mark stays on the new bar on undo.
            m_movedSimiles.Add(MovedSimile{simile, cell, place});
        }
        // The score holds the mark now; a null entry keeps the next Swap and the destructor from
        // handling it again.
        simile = nullptr;
    }
}

// Takes over the bars only on success. Whenever null is returned, also when memory runs out, the
// list is unchanged and its bars are still the caller's.
MVSwapBarsCommand* MVSwapBarsExecution(MVScore* score, uint32_t first, uint32_t count, LVector<MVBar*>& bars)
{
    if (!score || (count == 0 && bars.IsEmpty()))
        return nullptr;
    // The command would destroy what it holds: only detached bars, each
    // once, that fit the score's staves.
    for (uint64_t i = 0; i < bars.GetCount(); ++i) {
        const MVBar* bar = bars[i];
        if (!bar || bar->index != kMVIndexNone || bar->cellCount != score->staveCount)
            return nullptr;
        for (uint64_t j = 0; j < i; ++j)
            if (bars[j] == bar)
                return nullptr;
    }
    return new (std::nothrow) MVSwapBarsCommand(score, first, count, bars);
}

// --- Multi-measure rests ------------------------------------------------------------------

MVInsertMultiMeasureRestCommand::MVInsertMultiMeasureRestCommand(MVScore* score, uint32_t index, MVBar* restBar)
    : MVSwapBarsCommand(score, index, 1), m_restBar(restBar)
{
    // The rest bar is taken over in any case: if it cannot be stored it is destroyed at once, and
    // the null m_restBar makes Execute and Undo do nothing.
    if (restBar && !m_bars.Add(restBar)) {
        if (score)
            score->DestroyBar(restBar);
        m_restBar = nullptr;
    }
}

// Matters when the command dies in its executed state, with the rest in the score. The base
// destructor, which runs after this one, then destroys the replaced bar, and texts moved to the
// rest bar may still be bound to its notes.
MVInsertMultiMeasureRestCommand::~MVInsertMultiMeasureRestCommand()
{
    if (!m_score || !m_restBar || !MVBarExchangeInScore(*m_score, m_restBar) || m_bars.GetCount() != 1)
        return;
    // The texts keep their places without the notes that are freed.
    const MVBar* replaced = m_bars[0];
    for (uint32_t i = 0; i < m_restBar->cellCount; ++i) {
        MVCell* cell = m_restBar->cells[i];
        for (MVCellText* text = cell ? cell->cellTexts.GetHead() : nullptr; text;
             text = static_cast<MVCellText*>(text->next)) {
            MVBaseNote* note = text->binding.note;
            const MVCell* noteCell = note ? note->GetCell() : nullptr;
            if (!noteCell || noteCell->bar != replaced)
                continue;
            // The position must be taken from the note before the binding is cut.
            text->binding.x = note->GetBarPosition();
            text->binding.note = nullptr;
        }
    }
}

void MVInsertMultiMeasureRestCommand::Execute()
{
    if (!m_score || !m_restBar)
        return;
    MVBar* replaced = m_score->GetBar(m_first);
    // The texts move before the swap, while the replaced bar is still found at m_first. If the
    // rest is already in the score they have moved before, and nothing is moved again.
    if (replaced && m_count == 1 && !MVBarExchangeInScore(*m_score, m_restBar))
        m_score->MoveBarText(*m_restBar, *replaced);
    Swap();
    MVBarExchangeRenumber(*m_score, m_first);
}

void MVInsertMultiMeasureRestCommand::Undo()
{
    if (!m_score || !m_restBar)
        return;
    Swap();
    MVBar* restored = m_score->GetBar(m_first);
    // Checks that the swap really happened: if it was rolled back, the rest bar is still in the
    // score and keeps its texts.
    if (restored && restored != m_restBar && !MVBarExchangeInScore(*m_score, m_restBar)) {
        // The bar held these texts before: it keeps the widths it had
        // then, not ones widened against its neighbours of the moment.
        const float body = restored->bodyWidth;
        const float extra = restored->extraWidth;
        m_score->MoveBarText(*restored, *m_restBar);
        restored->bodyWidth = body;
        restored->extraWidth = extra;
    }
    MVBarExchangeRenumber(*m_score, m_first);
}

// Returns null for an index beyond the last bar, a bar already in a score, or one whose cells do
// not match the staves; the bar then remains the caller's.
MVInsertMultiMeasureRestCommand* MVInsertMultiMeasureRestExecution(MVScore* score, uint32_t index, MVBar* bar)
{
    if (!score || !bar || index >= score->barCount || bar->index != kMVIndexNone ||
        bar->cellCount != score->staveCount)
        return nullptr;
    return new (std::nothrow) MVInsertMultiMeasureRestCommand(score, index, bar);
}

MVSetMultiMeasureRestCommand::MVSetMultiMeasureRestCommand(MVScore* score, MVBar* bar, uint32_t count)
    : m_score(score), m_bar(bar), m_count(count)
{
}

// Its own inverse: with 4 in the bar and 8 in the command, the bar gets 8 and the command keeps 4
// for the next call. Numbering starts at this bar, since the count affects the bars after it.
void MVSetMultiMeasureRestCommand::Exchange()
{
    if (!m_score || !MVBarExchangeInScore(*m_score, m_bar))
        return;
    std::swap(m_bar->multiRestCount, m_count);
    MVCommandBarChanged(m_bar);
    m_score->bLayoutDirty = true;
    MVBarExchangeRenumber(*m_score, m_bar->index);
}

// --- Clearing cells ---------------------------------------------------------------------

MVDeleteCellsCommand::MVDeleteCellsCommand(MVScore* score, uint32_t firstBar, uint32_t barCount, uint32_t stave)
    : m_score(score), m_firstBar(firstBar), m_stave(stave)
{
    // Slot i belongs to bar m_firstBar + i and is null before the first Flip. If memory runs out
    // there are fewer slots, and Flip covers only the bars that have one.
    m_cells.SetArrayCapacity(barCount);
    for (uint32_t i = 0; i < barCount; ++i)
        if (!m_cells.Add(nullptr))
            break;
}

// A cell without a bar is outside the score and is freed here, after the detached connections and
// after the score was told to forget it. A cell that has a bar belongs to the score and is left
// alone.
MVDeleteCellsCommand::~MVDeleteCellsCommand()
{
    if (m_score)
        m_connections.DestroyDetached(*m_score);
    for (MVCell*& cell : m_cells) {
        if (cell && !cell->bar) {
            if (m_score)
                m_score->ForgetRangeMarkCell(*cell);
            delete cell;
        }
        cell = nullptr;
    }
}

// Exchanges the stave's cells in the bars with the kept ones; calling it again reverses it.
void MVDeleteCellsCommand::Flip()
{
    if (!m_score || m_stave >= m_score->staveCount)
        return;
    MVScore& s = *m_score;
    const uint64_t count = m_cells.GetCount();
    // 1.
    MVNoteDeletionRecord connections;
    // All cells are cut loose before the first one is replaced, so a connection between two bars
    // of the range is recorded while both its cells are still in place.
    for (uint64_t i = 0; i < count; ++i)
        if (MVCell* cell = s.GetCell(static_cast<uint32_t>(m_firstBar + i), m_stave))
            MVBarExchangeDetachConnections(s, *cell, connections);
    // 2.
    LVector<MVDynamicTempoBindingNote> tempos;
    for (uint64_t i = 0; i < count; ++i) {
        MVBar* bar = s.GetBar(static_cast<uint32_t>(m_firstBar + i));
        if (!bar || !s.ReplaceBarCell(bar, m_stave, m_cells[i]))
            continue;
        // Tempo bindings are touched only for the top stave, and only for bars whose cell really
        // was replaced.
        if (m_stave == 0)
            s.ResetBarDynamicTempoBinding(tempos, bar);
    }
    // 3.
    m_connections.AttachConnections(s);
    // Follows the attaching above, because these moves overwrite the record of the previous
    // exchange.
    m_connections.glissandi = std::move(connections.glissandi);
    m_connections.shiftSlides = std::move(connections.shiftSlides);
    m_connections.stringArticulations = std::move(connections.stringArticulations);
    // The earlier bindings are restored once the cells are exchanged; only then does m_tempos take
    // the ones recorded in this call.
    s.RestoreDynamicTempoBinding(m_tempos);
    m_tempos = std::move(tempos);
    s.bLayoutDirty = true;
}

MVDeleteCellsCommand* MVDeleteCellsExecution(MVScore* score, uint32_t firstBar, uint32_t barCount, uint32_t stave)
{
    if (!score || stave >= score->staveCount || firstBar >= score->barCount || barCount == 0)
        return nullptr;
    // A range running past the end is shortened, not refused: with 8 bars, firstBar 5 and barCount
    // 10 give 3 bars. firstBar was checked before, so the subtraction cannot wrap.
    if (barCount > score->barCount - firstBar)
        barCount = score->barCount - firstBar;
    MVDeleteCellsCommand* command = new (std::nothrow) MVDeleteCellsCommand(score, firstBar, barCount, stave);
    return command;
}
