/*
 * Undoable changes to bars: appending one, splitting one at a bar line or joining two, resizing a
 * pair, shifting widths when a bar changes system, and bar settings. A join is a split command
 * built as if it had already run, so that its Undo does the joining. Commands that add or remove a
 * bar keep m_owned, which says whether they or the score must destroy it. The Flip methods swap
 * the stored value with the bar's, so a second call restores the first state. Layout is not
 * computed afresh here as a whole; the commands mark what changed and set bLayoutDirty.
 */
#include "app/commands/MVBarCommands.h"

#include <cmath>
#include <new>

#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTuplet.h"

namespace {

// The narrowest bar a split leaves behind it.
constexpr float kMVBarCommandsMinSplitBody = 0.8f;

// The whole width a bar takes up, used to shift repeat marks between neighbouring bars and to hand
// a leaving bar's space to the one before it.
float MVBarCommandsTotalWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

// A point bound to a note follows that note; only a free point uses its own x.
float MVBarCommandsPointPosition(const MVBindingPosition& point)
{
    return point.binding.note ? point.binding.note->GetBarPosition() : point.binding.x;
}

// The elements of a mark list, so that moving them does not disturb the
// walk.
template <class T>
void MVBarCommandsCollect(const LList<T>& list, LVector<T*>& out, bool all, float from)
{
    out.SetCount(0);
    // An element exactly at from is taken, unlike the end of a range mark, which has to lie beyond
    // the split.
    for (T* m = list.GetHead(); m; m = static_cast<T*>(m->next))
        if (all || m->GetBarPosition() >= from)
            out.Add(m);
}

// A split at s: the ends of the mark after s go to the new cell, shifted
// back by s. An end exactly at s stays. True when the mark was registered
// anew (it may have left the old cell's list).
template <class T>
bool MVBarCommandsSplitRangeMark(MVScore& score, MVCell& oldCell, MVCell& newCell, float s, T* mark)
{
    auto* start = mark ? mark->GetStart() : nullptr;
    auto* end = mark ? mark->GetEnd() : nullptr;
    if (!start || !end)
        return false;
    // Read before the mark is detached, because attaching it again needs both cells, including the
    // one that does not change.
    MVCell* startCell = start->cell;
    MVCell* endCell = end->cell;
    const float startX = MVBarCommandsPointPosition(*start) - s;
    const float endX = MVBarCommandsPointPosition(*end) - s;
    // For a split at 3.0, an end at 5.0 gives 2.0 and moves, while one at 3.0 gives 0 and stays.
    // The two ends are judged apart, so a mark may come to span both cells.
    const bool moveStart = startCell == &oldCell && startX > 0;
    const bool moveEnd = endCell == &oldCell && endX > 0;
    if (!moveStart && !moveEnd)
        return false;
    if (moveStart)
        start->binding.x = startX;
    if (moveEnd)
        end->binding.x = endX;
    score.DetachRangeMark(mark);
    score.AttachRangeMark(mark, moveStart ? &newCell : startCell, moveEnd ? &newCell : endCell);
    return true;
}

// The join: the ends in the new cell come back to the old one, shifted on
// by s.
template <class T>
bool MVBarCommandsJoinRangeMark(MVScore& score, MVCell& oldCell, MVCell& newCell, float s, T* mark)
{
    // Returns false and changes nothing when neither end lies in the new cell; the caller's walk
    // uses this to step on.
    auto* start = mark ? mark->GetStart() : nullptr;
    auto* end = mark ? mark->GetEnd() : nullptr;
    if (!start || !end)
        return false;
    MVCell* startCell = start->cell;
    MVCell* endCell = end->cell;
    if (startCell != &newCell && endCell != &newCell)
        return false;
    if (startCell == &newCell)
        start->binding.x += s;
    if (endCell == &newCell)
        end->binding.x += s;
    score.DetachRangeMark(mark);
    score.AttachRangeMark(mark, startCell == &newCell ? &oldCell : startCell,
                          endCell == &newCell ? &oldCell : endCell);
    return true;
}

// The member pointer chooses the kind of mark, so one walk serves hairpins, octave marks and pedal
// lines.
template <class T>
void MVBarCommandsSplitRangeMarks(MVScore& score, MVCell& oldCell, MVCell& newCell, float s,
                                  LVector<T*> MVCellRangeMarks::*list)
{
    if (!oldCell.HasRangeMarks())
        return;
    LVector<T*>& marks = oldCell.EditMarks()->*list;
    // A mark registered again goes to the end of the list or leaves it;
    // each mark moves once, so the walk ends.
    const uint64_t limit = marks.GetCount() * 2 + 2;
    uint64_t i = 0;
    // The index advances only past marks that stayed, since after a move another mark may have
    // slid into the same slot. For three marks the limit is 3 * 2 + 2 = 8 steps.
    for (uint64_t steps = 0; i < marks.GetCount() && steps < limit; ++steps)
        if (!MVBarCommandsSplitRangeMark(score, oldCell, newCell, s, marks[i]))
            ++i;
}

// With joined, the marks are recorded with the ends that moved.
template <class T>
void MVBarCommandsJoinRangeMarks(MVScore& score, MVCell& oldCell, MVCell& newCell, float s,
                                 LVector<T*> MVCellRangeMarks::*list, LVector<MVJoinedRangeMark<T>>* joined = nullptr)
{
    if (!newCell.HasRangeMarks())
        return;
    LVector<T*>& marks = newCell.EditMarks()->*list;
    uint64_t i = 0;
    while (i < marks.GetCount()) {
        T* mark = marks[i];
        // Noted before the join, which changes the cells; afterwards it could no longer be told
        // which ends came from the second bar.
        const bool start = mark && mark->GetStart() && mark->GetStart()->cell == &newCell;
        const bool end = mark && mark->GetEnd() && mark->GetEnd()->cell == &newCell;
        if (!MVBarCommandsJoinRangeMark(score, oldCell, newCell, s, mark)) {
            ++i;
            continue;
        }
        if (joined)
            joined->Add(MVJoinedRangeMark<T>{mark, start, end});
    }
}

// A split after a join: the marks the join took in go back as they came.
template <class T>
void MVBarCommandsSplitJoinedRangeMarks(MVScore& score, MVCell& oldCell, MVCell& newCell, float s,
                                        const LVector<MVJoinedRangeMark<T>>& joined)
{
    for (const MVJoinedRangeMark<T>& j : joined) {
        auto* start = j.mark->GetStart();
        auto* end = j.mark->GetEnd();
        // Goes by the recorded ends rather than by position, so marks that were in the first bar
        // before the join stay there. An end that has since left the old cell is not touched.
        const bool moveStart = j.start && start->cell == &oldCell;
        const bool moveEnd = j.end && end->cell == &oldCell;
        if (!moveStart && !moveEnd)
            continue;
        MVCell* startCell = start->cell;
        MVCell* endCell = end->cell;
        if (moveStart)
            start->binding.x -= s;
        if (moveEnd)
            end->binding.x -= s;
        score.DetachRangeMark(j.mark);
        score.AttachRangeMark(j.mark, moveStart ? &newCell : startCell, moveEnd ? &newCell : endCell);
    }
}

void MVBarCommandsMoveCellTexts(MVScore& score, MVCell& from, MVCell& to, float dx, bool all, float at)
{
    // Gathered first, as detaching a text changes the list it came from.
    LVector<MVCellText*> texts;
    MVBarCommandsCollect(from.cellTexts, texts, all, at);
    for (MVCellText* text : texts) {
        score.DetachCellText(text);
        text->binding.x += dx;
        score.AttachCellText(text, &to);
    }
}

void MVBarCommandsMoveTempos(MVScore& score, MVBar& from, MVCell& to, float dx, bool all, float at)
{
    // Tempos are listed on the bar but attached through a cell, so callers pass one cell of the
    // target bar and call this once per bar, not once per stave.
    LVector<MVDynamicTempo*> tempos;
    MVBarCommandsCollect(from.dynamicTempos, tempos, all, at);
    for (MVDynamicTempo* tempo : tempos) {
        score.DetachDynamicTempo(tempo);
        tempo->binding.x += dx;
        score.AttachDynamicTempo(tempo, &to);
    }
}

void MVBarCommandsApplyVoltas(const LList<MVVoltaAttachment>& voltas)
{
    for (const MVVoltaAttachment* a = voltas.GetHead(); a; a = a->next) {
        // Takes effect only when the record names the bracket and both of its ends.
        if (!a->bracket || !a->startBar || !a->endBar)
            continue;
        MVVoltaBracket* bracket = a->bracket;
        // Bars the bracket ended on before, but no longer does, are released, unless they already
        // name a different bracket.
        for (MVBar* old : {bracket->startBar, bracket->endBar})
            if (old && old != a->startBar && old != a->endBar && old->voltaBracket == bracket)
                old->voltaBracket = nullptr;
        bracket->startBar = a->startBar;
        bracket->endBar = a->endBar;
        a->startBar->voltaBracket = bracket;
        a->endBar->voltaBracket = bracket;
    }
}

// A bar that is in no system does not count as starting one.
bool MVBarCommandsStartsSystem(const MVBar& bar)
{
    return bar.system && bar.system->firstBar == bar.index;
}

// Every voice of the bar is laid out anew, with the voices where the
// tuplets of their first notes start.
void MVBarCommandsMarkVoices(MVBar& bar)
{
    for (uint32_t c = 0; c < bar.cellCount; ++c) {
        MVCell* cell = bar.GetCell(c);
        if (!cell)
            continue;
        for (MVVoice& voice : cell->voices) {
            voice.MarkChanged();
            const MVNote* first = voice.notes.GetHead();
            uint32_t guard = 0;
            // Climbs from the innermost tuplet to the outermost. A tuplet that is its own parent
            // ends the climb, and the guard stops a longer loop after 1024 steps.
            for (MVTuplet* t = first ? first->tuplet : nullptr; t && guard < 1024; ++guard) {
                if (t->first && t->first->voice)
                    t->first->voice->MarkChanged();
                t = t->parent == t ? nullptr : t->parent;
            }
        }
    }
}

// A new[] array of the layouts of every cell of the bar; null when memory
// ran out.
MVCellLayout* MVBarCommandsCapture(const MVScore& score, const MVBar& bar)
{
    // Null also stands for a bar without cells. The caller owns the array and must free it with
    // delete[]; entries for missing cells stay as constructed.
    if (bar.cellCount == 0)
        return nullptr;
    MVCellLayout* layouts = new (std::nothrow) MVCellLayout[bar.cellCount];
    if (!layouts)
        return nullptr;
    for (uint32_t c = 0; c < bar.cellCount; ++c)
        if (const MVCell* cell = bar.GetCell(c))
            score.CaptureCellLayout(*cell, layouts[c]);
    return layouts;
}

void MVBarCommandsRestore(MVScore& score, MVBar& bar, const MVCellLayout* layouts, uint32_t count)
{
    // A failed capture ends up here as null and leaves the layouts as they are. Otherwise the
    // shorter of the two counts sets the limit.
    if (!layouts)
        return;
    for (uint32_t c = 0; c < bar.cellCount && c < count; ++c)
        if (MVCell* cell = bar.GetCell(c))
            score.RestoreCellLayout(*cell, layouts[c]);
}

} // namespace

// --- Appending ------------------------------------------------------------

MVAppendBarCommand::MVAppendBarCommand(MVScore* score, float bodyWidth, bool foldExtraWidth) : m_score(score)
{
    if (!score)
        return;
    // The bar is made once, here, and reused by each Execute. Until it is attached, the command
    // owns it.
    m_bar = score->CreateBar(bodyWidth);
    if (!m_bar)
        return;
    m_owned = true;
    MVBar* last = score->GetBar(score->barCount ? score->barCount - 1 : kMVIndexNone);
    if (!last) {
        // In an empty score the new bar is also the last one, so it gets the end line.
        m_bar->endBarLine = MVBarLineEnd;
        score->bLayoutDirty = true;
        return;
    }
    if (foldExtraWidth) {
        // The sum of body and extra is unchanged, so the last bar keeps its total width.
        last->bodyWidth += last->extraWidth;
        last->extraWidth = 0;
    }
    // The new bar becomes the last one and takes over its predecessor's closing line, time
    // signature, clefs and keys. Undo later reads the line back from it.
    m_bar->endBarLine = last->endBarLine;
    score->SetTimeSignature(m_bar, last->timeSignature);
    for (uint32_t i = 0; i < m_bar->cellCount; ++i) {
        MVCell* cell = m_bar->GetCell(i);
        const MVCell* from = last->GetCell(i);
        if (cell && from) {
            cell->clef = from->clef;
            cell->key = from->key;
        }
    }
}

MVAppendBarCommand::~MVAppendBarCommand()
{
    // After a successful Execute the score owns the bar, and destroying it here would leave the
    // score with a dangling pointer.
    if (m_owned && m_score)
        m_score->DestroyBar(m_bar);
}

void MVAppendBarCommand::Execute()
{
    // Not owned means that the bar is already in the score, so a repeated call does nothing.
    if (!m_score || !m_bar || !m_owned)
        return;
    // Looked up again, as the last bar may differ from the one seen at construction.
    MVBar* last = m_score->GetBar(m_score->barCount ? m_score->barCount - 1 : kMVIndexNone);
    const MVBarLineType lastType = last ? last->endBarLine : MVBarLineStandard;
    if (last)
        last->endBarLine = MVBarLineStandard;
    MVBar* bars[] = {m_bar};
    // Attaching can fail; the former last bar then gets its own line back and the command still
    // owns the new bar.
    if (!m_score->AttachBars(bars, 1, m_score->barCount)) {
        if (last)
            last->endBarLine = lastType;
        return;
    }
    if (last)
        last->MarkChanged();
    m_owned = false;
    m_score->bLayoutDirty = true;
}

void MVAppendBarCommand::Undo()
{
    if (!m_score || !m_bar || m_owned || m_bar->index == kMVIndexNone)
        return;
    if (!m_score->DetachBars(m_bar, 1))
        return;
    m_owned = true;
    // With the bar gone, the last bar is the one before it again, and takes back the closing line
    // it had handed over.
    if (MVBar* last = m_score->GetBar(m_score->barCount ? m_score->barCount - 1 : kMVIndexNone)) {
        last->endBarLine = m_bar->endBarLine;
        last->MarkChanged();
    }
    m_score->bLayoutDirty = true;
}

// --- Splitting and joining -------------------------------------------------

MVInsertBarLineCommand::MVInsertBarLineCommand(MVScore* score, MVBar* first, MVBar* second)
    : m_score(score), m_bar(first), m_newBar(second), m_barLine(second ? second->endBarLine : MVBarLineStandard),
      m_exchanged(true), m_split(first ? first->bodyWidth + first->extraWidth : 0)
{
    // Describes the two bars as the result of a split, with body and extra widths summed for the
    // joined bar. If the first is 4.0 wide with 0.5 extra, the split lies at 4.5, and a note at
    // 1.0 in the second bar lands at 5.5.
    if (first && second) {
        m_body = first->bodyWidth + second->bodyWidth;
        m_extra = first->extraWidth + second->extraWidth;
        m_marker = second->repeatMark;
        m_markerX = second->repeatMarkX;
    }
}

MVInsertBarLineCommand::MVInsertBarLineCommand(MVScore* score, MVBar* bar, MVBarLineType type, float position)
    : m_score(score), m_bar(bar), m_barLine(type), m_split(position)
{
    // Both widths are kept because Execute clears the extra width and Undo has to restore each on
    // its own.
    if (bar) {
        m_body = bar->bodyWidth;
        m_extra = bar->extraWidth;
    }
}

MVInsertBarLineCommand::~MVInsertBarLineCommand()
{
    // The new bar is the command's only before a split or after its undoing. Similes still held
    // have no cell to belong to, so they are freed here.
    if (m_owned && m_score && m_newBar)
        m_score->DestroyBar(m_newBar);
    for (HeldSimile& held : m_similes)
        delete held.simile;
    FreeVoltas();
}

void MVInsertBarLineCommand::FreeVoltas()
{
    // The list owns its records: each one is unlinked, then deleted.
    while (MVVoltaAttachment* a = m_voltas.GetHead()) {
        LListIterator<MVVoltaAttachment> it(a);
        delete m_voltas.Detach(it);
    }
}

MVInsertBarLineCommand* MVInsertBarLineExecution(MVScore* score, MVBar* bar, MVBarLineType type, float position)
{
    // Refuses a bar outside the score, an infinite or NaN position and a bar line type outside the
    // known range, so the command need not check them again.
    if (!score || !bar || bar->index == kMVIndexNone || !std::isfinite(position) || type < MVBarLineStandard ||
        type > MVBarLineDoubleRepeat)
        return nullptr;
    return new (std::nothrow) MVInsertBarLineCommand(score, bar, type, position);
}

MVDeleteBarLineCommand* MVDeleteBarLineExecution(MVScore* score, MVBar* bar)
{
    if (!score || !bar || bar->index == kMVIndexNone)
        return nullptr;
    // The last bar has nothing to be joined with, which gives null.
    MVBar* next = score->GetBar(bar->index + 1);
    if (!next)
        return nullptr;
    MVInsertBarLineCommand* inner = new (std::nothrow) MVInsertBarLineCommand(score, bar, next);
    if (!inner)
        return nullptr;
    MVDeleteBarLineCommand* command = new (std::nothrow) MVDeleteBarLineCommand(inner);
    // The inner command is deleted here only if the wrapper for it could not be made.
    if (!command)
        delete inner;
    return command;
}

void MVInsertBarLineCommand::MoveCellForward(MVCell& from, MVCell& to)
{
    const float s = m_split;
    LVector<MVNote*> notes;
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
        notes.SetCount(0);
        // Notes from the split on, the split itself included, are collected before any is moved,
        // because MoveNote changes the list being walked.
        for (MVNote* n = from.voices[v].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
            if (n->position >= s)
                notes.Add(n);
        // A negative shift makes the place count from the start of the new bar: with a split at
        // 3.0, a note at 3.5 goes to 0.5.
        for (MVNote* n : notes)
            m_score->MoveNote(n, &to.voices[v], -s);
    }
    LVector<MVDynamics*> dynamics;
    MVBarCommandsCollect(from.dynamics, dynamics, false, s);
    for (MVDynamics* d : dynamics)
        m_score->MoveDynamics(d, &to, -s);
    LVector<MVChord*> chords;
    MVBarCommandsCollect(from.chords, chords, false, s);
    for (MVChord* c : chords)
        m_score->MoveChord(c, &to, -s);
    // Guitar lines and vibratos stay where they are.
    MVBarCommandsSplitRangeMarks(*m_score, from, to, s, &MVCellRangeMarks::hairpins);
    MVBarCommandsSplitRangeMarks(*m_score, from, to, s, &MVCellRangeMarks::octaveMarks);
    MVBarCommandsSplitRangeMarks(*m_score, from, to, s, &MVCellRangeMarks::pedalLines);
    MVBarCommandsMoveCellTexts(*m_score, from, to, -s, false, s);
    // Only what a join took in from the bar.
    MVBarCommandsSplitJoinedRangeMarks(*m_score, from, to, s, m_joinedGuitarLines);
    MVBarCommandsSplitJoinedRangeMarks(*m_score, from, to, s, m_joinedVibratos);
    // A bell is moved only if it is still in the cell that the join put it into.
    for (MVHandbellMark* bell : m_joinedBells)
        if (bell->cell == &from)
            m_score->MoveHandbellMark(bell, &to, -s);
}

void MVInsertBarLineCommand::MoveCellBack(MVCell& from, MVCell& to)
{
    const float s = m_split;
    // The whole voice returns, so taking the head until none is left is enough, and the notes
    // arrive in their order.
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
        while (MVNote* n = from.voices[v].notes.GetHead())
            m_score->MoveNote(n, &to.voices[v], s);
    LVector<MVDynamics*> dynamics;
    MVBarCommandsCollect(from.dynamics, dynamics, true, 0);
    for (MVDynamics* d : dynamics)
        m_score->MoveDynamics(d, &to, s);
    LVector<MVChord*> chords;
    MVBarCommandsCollect(from.chords, chords, true, 0);
    for (MVChord* c : chords)
        m_score->MoveChord(c, &to, s);
    MVBarCommandsJoinRangeMarks(*m_score, to, from, s, &MVCellRangeMarks::hairpins);
    MVBarCommandsJoinRangeMarks(*m_score, to, from, s, &MVCellRangeMarks::octaveMarks);
    MVBarCommandsJoinRangeMarks(*m_score, to, from, s, &MVCellRangeMarks::pedalLines);
    MVBarCommandsMoveCellTexts(*m_score, from, to, s, true, 0);
    // A split leaves guitar lines, vibratos and handbell marks where they
    // are; a join takes those of the second bar in too, or they would go
    // with the detached bar.
    MVBarCommandsJoinRangeMarks(*m_score, to, from, s, &MVCellRangeMarks::guitarLines, &m_joinedGuitarLines);
    MVBarCommandsJoinRangeMarks(*m_score, to, from, s, &MVCellRangeMarks::vibratos, &m_joinedVibratos);
    LVector<MVHandbellMark*> bells;
    MVBarCommandsCollect(from.handbellMarks, bells, true, 0);
    for (MVHandbellMark* bell : bells) {
        m_score->MoveHandbellMark(bell, &to, s);
        // Recorded only if the move succeeded, so that a later split sends back just the bells
        // that came from the second bar.
        if (bell->cell == &to)
            m_joinedBells.Add(bell);
    }
}

void MVInsertBarLineCommand::Execute()
{
    if (!m_score || !m_bar || m_bar->index == kMVIndexNone)
        return;
    // A new bar that the score owns means that the split is in effect already.
    if (m_newBar && !m_owned)
        return;
    const float s = m_split;
    const float w = m_body;
    float newBody = kMVBarCommandsMinSplitBody;
    float firstBody = s;
    // With a body of 4.0, a split at 1.0 gives bars of 1.0 and 3.0. A split at 3.5 would leave
    // 0.5, so the new bar gets 0.8 and the first 3.2. Beyond the body, say at 4.5, the first bar
    // is 4.5 and the new one 0.8.
    if (s <= w) {
        newBody = w - s > kMVBarCommandsMinSplitBody ? w - s : kMVBarCommandsMinSplitBody;
        firstBody = w - newBody;
    }
    bool created = false;
    // A repeated Execute reuses the bar, so pointers to it held elsewhere stay valid.
    if (m_newBar) {
        m_newBar->bodyWidth = newBody;
    } else {
        m_newBar = m_score->CreateBar(newBody);
        if (!m_newBar)
            return;
        m_owned = true;
        created = true;
        m_score->CopyBarProperties(m_newBar, m_bar);
    }
    m_newBar->extraWidth = 0;
    MVBar* bars[] = {m_newBar};
    if (!m_score->AttachBars(bars, 1, m_bar->index + 1)) {
        // A bar made in this call is destroyed again; one from an earlier call stays owned for
        // another attempt.
        if (created) {
            m_score->DestroyBar(m_newBar);
            m_newBar = nullptr;
            m_owned = false;
        }
        return;
    }
    m_owned = false;
    // A bracket that ended at the split bar must now reach to the new one. This is needed only for
    // a fresh bar: on a redo, m_voltas holds what Undo recorded.
    if (created && m_bar->voltaBracket && m_bar->voltaBracket->endBar == m_bar) {
        if (MVVoltaAttachment* a = new (std::nothrow) MVVoltaAttachment) {
            a->bracket = m_bar->voltaBracket;
            a->startBar = m_bar->voltaBracket->startBar;
            a->endBar = m_newBar;
            m_voltas.AddHead(a);
        }
    }

    // The old line closes the second half and the requested one closes the first. m_barLine keeps
    // the old line, so that Undo can exchange them back.
    const MVBarLineType old = m_bar->endBarLine;
    m_newBar->endBarLine = old;
    m_bar->endBarLine = m_barLine;
    m_barLine = old;
    m_exchanged = true;
    MVBarCommandsApplyVoltas(m_voltas);

    for (uint32_t i = 0; i < m_score->staveCount; ++i) {
        MVCell* from = m_bar->GetCell(i);
        MVCell* to = m_newBar->GetCell(i);
        if (from && to)
            MoveCellForward(*from, *to);
    }
    // One call for the whole bar through its first cell, because tempos are kept per bar.
    if (MVCell* first = m_newBar->GetCell(0))
        MVBarCommandsMoveTempos(*m_score, *m_bar, *first, -s, false, s);
    // The marks taken in by a join have now gone back; kept entries would be applied again by the
    // next split.
    m_joinedGuitarLines.SetCount(0);
    m_joinedVibratos.SetCount(0);
    m_joinedBells.SetCount(0);
    // A simile that cannot stand there any more stays the command's.
    uint64_t kept = 0;
    for (HeldSimile& held : m_similes) {
        MVCell* cell = m_newBar->GetCell(held.stave);
        // Cleared so that the test after the attach shows whether the cell really took the simile.
        // Those refused are packed to the front of the list and stay owned.
        held.simile->cell = nullptr;
        m_score->AttachSimileMark(held.simile, cell);
        if (!cell || held.simile->cell != cell)
            m_similes[kept++] = held;
    }
    m_similes.SetCount(kept);

    const float oldMarkerX = m_bar->repeatMarkX;
    m_bar->extraWidth = 0;
    // Has to come before the marker is placed, since that uses the first bar's new total width.
    m_score->SetBarBodyWidth(m_bar, firstBody);
    const MVBarLineRepeat marker = m_bar->repeatMark;
    // The bar's repeat mark goes along to the second half, and the first takes the one held by the
    // command.
    m_newBar->repeatMark = marker;
    m_bar->repeatMark = m_marker;
    m_marker = marker;
    // Rebased to the new bar: a marker at 5.0 with a first bar 3.0 wide in all is then at 2.0.
    m_newBar->repeatMarkX = oldMarkerX - MVBarCommandsTotalWidth(*m_bar);
    m_bar->repeatMarkX = m_markerX;
    m_markerX = m_newBar->repeatMarkX;

    m_bar->MarkChanged();
    m_newBar->MarkChanged();
    m_score->bLayoutDirty = true;
}

void MVInsertBarLineCommand::Undo()
{
    if (!m_score || !m_newBar || !m_bar || m_owned || m_newBar->index == kMVIndexNone ||
        m_bar->index == kMVIndexNone)
        return;
    const float s = m_split;
    // Measured before the body width is restored, since the marker below needs the width of the
    // first bar alone.
    const float firstWidth = MVBarCommandsTotalWidth(*m_bar);
    m_bar->bodyWidth = m_body;
    m_bar->extraWidth = m_extra;
    // The first bar gets the line that closed the second, and the split's own line is kept for the
    // next Execute.
    if (m_exchanged) {
        const MVBarLineType type = m_bar->endBarLine;
        m_bar->endBarLine = m_barLine;
        m_barLine = type;
        m_exchanged = false;
    }
    // The contents return before the bar is detached, or they would leave the score with it.
    for (uint32_t i = 0; i < m_score->staveCount; ++i) {
        MVCell* from = m_newBar->GetCell(i);
        MVCell* to = m_bar->GetCell(i);
        if (from && to)
            MoveCellBack(*from, *to);
    }
    if (MVCell* first = m_bar->GetCell(0))
        MVBarCommandsMoveTempos(*m_score, *m_newBar, *first, s, true, 0);

    if (MVVoltaBracket* bracket = m_newBar->voltaBracket) {
        // Old records are dropped first, so the list describes just this detaching and the next
        // Execute can restore the bracket from it.
        FreeVoltas();
        m_score->DetachBarFromVoltaBracket(*m_newBar, *bracket, m_voltas);
    }

    // A simile must not keep naming a cell of the bar that leaves.
    for (uint32_t i = 0; i < m_newBar->cellCount; ++i) {
        MVCell* cell = m_newBar->GetCell(i);
        MVSimile* simile = cell ? cell->simile : nullptr;
        // A simile is detached only once it is safely on the list, since otherwise nothing would
        // own it.
        if (!simile || simile->cell != cell || !m_similes.Add(HeldSimile{simile, i}))
            continue;
        m_score->DetachSimileMark(simile);
        simile->cell = nullptr;
    }

    const MVBarLineRepeat marker = m_bar->repeatMark;
    m_bar->repeatMark = m_marker;
    m_marker = marker;
    const float firstMarkerX = m_bar->repeatMarkX;
    // The opposite of the rebasing in Execute: 2.0 in the second bar after a first bar of 3.0
    // becomes 5.0.
    m_bar->repeatMarkX = firstWidth + m_markerX;
    m_markerX = firstMarkerX;

    // If the bar cannot be detached, the score still owns it and m_owned must stay false.
    if (!m_score->DetachBars(m_newBar, 1))
        return;
    m_owned = true;
    m_bar->MarkChanged();
    m_score->bLayoutDirty = true;
}

// --- Resizing two bars -------------------------------------------------------

MVResizeBarCommand::MVResizeBarCommand(MVScore* score, MVBar* barA, float widthA, MVCellLayout* layoutsA,
                                       MVBar* barB, float widthB, MVCellLayout* layoutsB, float markerA,
                                       float markerB)
    : m_score(score)
{
    // Takes over both layout arrays, which must come from new[] with one entry for each cell of
    // their bar.
    m_sides[0].bar = barA;
    m_sides[0].width = widthA;
    m_sides[0].marker = markerA;
    m_sides[0].layouts = layoutsA;
    // Without a bar or an array the count is 0, so a flip restores no layouts for that side.
    m_sides[0].count = barA && layoutsA ? barA->cellCount : 0;
    m_sides[1].bar = barB;
    m_sides[1].width = widthB;
    m_sides[1].marker = markerB;
    m_sides[1].layouts = layoutsB;
    m_sides[1].count = barB && layoutsB ? barB->cellCount : 0;
}

MVResizeBarCommand::~MVResizeBarCommand()
{
    for (Side& side : m_sides)
        delete[] side.layouts;
}

void MVResizeBarCommand::FlipSide(Side& side)
{
    MVBar* bar = side.bar;
    if (!bar)
        return;
    // The present layouts are captured before the stored ones overwrite them, and then take their
    // place. If the capture fails, the next flip swaps just the width and the marker.
    MVCellLayout* current = MVBarCommandsCapture(*m_score, *bar);
    MVBarCommandsRestore(*m_score, *bar, side.layouts, side.count);
    delete[] side.layouts;
    side.layouts = current;
    side.count = current ? bar->cellCount : 0;
    const float width = bar->bodyWidth;
    bar->bodyWidth = side.width;
    side.width = width;
}

void MVResizeBarCommand::Flip()
{
    if (!m_score)
        return;
    FlipSide(m_sides[0]);
    FlipSide(m_sides[1]);
    for (Side& side : m_sides) {
        if (!side.bar)
            continue;
        // Markers are swapped after both sides have their widths.
        const float marker = side.bar->repeatMarkX;
        side.bar->repeatMarkX = side.marker;
        side.marker = marker;
        side.bar->MarkChanged();
    }
    m_score->bLayoutDirty = true;
}

// --- Moving a bar to the neighbouring system ------------------------------------

MVMoveBarCommand::MVMoveBarCommand(MVScore* score, MVBar* bar, bool down) : m_score(score), m_bar(bar), m_down(down)
{
}

MVMoveBarCommand::~MVMoveBarCommand()
{
    FreeRecords();
}

void MVMoveBarCommand::FreeRecords()
{
    // Records without a capture hold null, which delete[] accepts.
    for (Record& r : m_records)
        delete[] r.layouts;
    m_records.SetCount(0);
}

// Must be called before the bar is changed. On false nothing is kept for Undo, so the callers
// leave that bar unchanged.
bool MVMoveBarCommand::AddRecord(MVBar* bar, bool capture)
{
    Record r;
    r.bar = bar;
    r.body = bar->bodyWidth;
    r.extra = bar->extraWidth;
    if (capture) {
        r.layouts = MVBarCommandsCapture(*m_score, *bar);
        r.layoutCount = r.layouts ? bar->cellCount : 0;
    }
    if (!m_records.Add(r)) {
        delete[] r.layouts;
        return false;
    }
    return true;
}

void MVMoveBarCommand::Execute()
{
    // Undo keeps its records, so those of an earlier run are dropped before new ones are made.
    FreeRecords();
    // A bar with a layout break of its own is not moved.
    if (!m_score || !m_bar || m_bar->index == kMVIndexNone || !m_bar->system || m_bar->layoutBreak != 0)
        return;
    MVScore& score = *m_score;
    MVBar& bar = *m_bar;
    const uint32_t index = bar.index;
    const bool lastOfScore = index + 1 == score.barCount;
    MVBar* next = score.GetBar(index + 1);
    MVBar* previous = index > 0 ? score.GetBar(index - 1) : nullptr;
    float room = 0;
    if (m_down) {
        if (lastOfScore) {
            // At the end of the score the room equals the bar's own body, so nothing has to be
            // narrowed.
            room = bar.bodyWidth;
        } else {
            const MVSystem* nextSystem = next->system;
            MVBar* lastOfNext =
                nextSystem ? score.GetBar(nextSystem->firstBar + nextSystem->barCount - 1) : nullptr;
            // Spare space at the end of the system below, which the arriving bar can use up.
            room = lastOfNext ? lastOfNext->extraWidth : 0;
        }
        // The bar left behind on the old system widens by the leaving bar's whole width. A bar
        // that starts its system has no neighbour there to widen.
        if (!MVBarCommandsStartsSystem(bar) && previous) {
            if (!AddRecord(previous, false))
                return;
            previous->bodyWidth += MVBarCommandsTotalWidth(bar);
        }
    } else {
        // The first bar has no system before it.
        if (!previous)
            return;
        room = previous->extraWidth;
        // Moving up, the bar after it in the old system takes over the body width.
        if (next && next->system == bar.system) {
            if (!AddRecord(next, false))
                return;
            next->bodyWidth += bar.bodyWidth;
        }
    }

    // What the target system still lacks: a body of 4.0 with room of 1.0 leaves 3.0 to be found by
    // narrowing.
    float needed = bar.bodyWidth - room;
    const bool stop = m_down ? (lastOfScore || (next && next->layoutBreak != 0) || needed <= 0) : needed <= 0;
    const MVSystem* target = stop ? nullptr : m_down ? next->system : previous->system;
    // The bar itself gives way first, then its neighbours in the target system one by one. No
    // system pointer is set here; only widths and note places change.
    if (target) {
        MVBar* current = &bar;
        while (current && needed > 0) {
            if (!AddRecord(current, true))
                break;
            const float body = current->bodyWidth;
            // Asks for the full reduction but accepts what the bar allows. If a body of 4.0 asked
            // down to 1.0 stops at 2.5, then 1.5 is given and 1.5 remains for the next bar.
            const float narrowest = score.ConstrainBarWidth(current, body - needed);
            const float given = body - narrowest;
            // A bar that cannot shrink is left as it is, and the search goes on.
            if (given > 0) {
                current->bodyWidth = body - given;
                current->extraWidth = 0;
                LArray<MVNote*> notes;
                LArray<float> positions;
                unsigned count = 0, capacity = 0;
                // The notes must be spaced again for the narrower body, or they would keep their
                // places from the wider one.
                score.ComputeAutoLayout(current, current->bodyWidth, notes, positions, count, capacity, false);
                score.SetNotePosition(notes, positions, count);
                needed -= given;
            }
            MVBar* following = m_down ? score.GetBar(current->index + 1)
                                      : (current->index > 0 ? score.GetBar(current->index - 1) : nullptr);
            // Ends the walk at the edge of the target system, even if some width is still lacking.
            current = following && following->system == target ? following : nullptr;
        }
    }
    MVBarCommandsMarkVoices(bar);
    score.bLayoutDirty = true;
}

void MVMoveBarCommand::Undo()
{
    if (!m_score)
        return;
    // From the last record to the first, so the state saved earliest is written last.
    for (uint64_t i = m_records.GetCount(); i-- > 0;) {
        Record& r = m_records[i];
        MVBarCommandsRestore(*m_score, *r.bar, r.layouts, r.layoutCount);
        r.bar->bodyWidth = r.body;
        r.bar->extraWidth = r.extra;
        MVBarCommandsMarkVoices(*r.bar);
    }
    // The bar may have no record of its own, when no narrowing was needed, but its voices were
    // still marked by Execute.
    if (m_bar)
        MVBarCommandsMarkVoices(*m_bar);
    m_score->bLayoutDirty = true;
}

// --- Bar-level settings ----------------------------------------------------------

void MVSetBarBodyWidthCommand::Flip()
{
    if (!m_score || !m_bar)
        return;
    // Read before the call below changes it; m_width then holds the width for the next flip.
    const float old = m_bar->bodyWidth;
    // The layout finds the new width in the bar's record.
    m_score->SetBarBodyWidth(m_bar, m_width);
    m_width = old;
    m_score->bLayoutDirty = true;
}

void MVSetBarLineTypeCommand::Flip()
{
    // An unknown type changes nothing, so no invalid value reaches the bar or is swapped back.
    if (!m_score || !m_bar || m_type < MVBarLineStandard || m_type > MVBarLineDoubleRepeat)
        return;
    // A reference, so that the same swap serves the start line and the end line.
    MVBarLineType& type = m_start ? m_bar->startBarLine : m_bar->endBarLine;
    const MVBarLineType old = type;
    type = m_type;
    m_type = old;
    MVCommandBarChanged(m_bar);
    m_score->bLayoutDirty = true;
}

void MVSetBarLineRepeatCommand::Flip()
{
    if (!m_score || !m_bar || m_marker < MVBarRepeatNone || m_marker > MVBarRepeatToCoda)
        return;
    const MVBarLineRepeat marker = m_bar->repeatMark;
    m_bar->repeatMark = m_marker;
    m_marker = marker;
    // The mark and its place are swapped together, as each place belongs to its own mark.
    const float position = m_bar->repeatMarkX;
    m_bar->repeatMarkX = m_position;
    m_position = position;
    MVCommandBarChanged(m_bar);
    // Cells linked to the bar through its repeat mark are told separately.
    MVCommandDirtyInBar(m_bar->links[MVBar::kLinkRepeatMark], m_bar);
    m_score->bLayoutDirty = true;
}

int32_t MVSetBarLayoutControlCommand::Combine(int32_t current, int32_t requested)
{
    // The scene draws one icon per kind; other values are no kind.
    if (requested < 0 || requested > 4)
        return current;
    // Asking for what is already set clears it.
    if (current == requested)
        return 0;
    // Kinds 2 and 3 can stand together as 4, and each is toggled on its own: 2 with 3 asked gives
    // 4, and asking for 3 again gives 2. From 0 or 1 the result is plain 3.
    if (requested == 3)
        return current == 2 ? 4 : current == 4 ? 2 : 3;
    if (requested == 2)
        return current == 3 ? 4 : current == 4 ? 3 : 2;
    return requested;
}

void MVSetBarLayoutControlCommand::Execute()
{
    if (!m_bar)
        return;
    // Saved at each Execute, so a redo combines with the value the bar has at that time.
    m_saved = m_bar->layoutBreak;
    m_bar->layoutBreak = Combine(m_saved, m_requested);
    MVCommandBarChanged(m_bar);
    if (m_score)
        m_score->bLayoutDirty = true;
}

void MVSetBarLayoutControlCommand::Undo()
{
    if (!m_bar)
        return;
    // Writes the saved value back, as combining again is no reversal: 1 with 3 asked gives 3, and
    // asking for 3 once more gives 0, not 1.
    m_bar->layoutBreak = m_saved;
    MVCommandBarChanged(m_bar);
    if (m_score)
        m_score->bLayoutDirty = true;
}
