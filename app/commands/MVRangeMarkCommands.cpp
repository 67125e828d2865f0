#include "app/commands/MVRangeMarkCommands.h"

#include <new>
#include <utility>

#include "app/model/MVBar.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMarkSplit.h"
#include "app/model/MVScore.h"

namespace {

// What differs between the kinds: the cell's list, the type table and
// the labels.
template <class T>
struct MVRangeMarkCmdKind;

template <>
struct MVRangeMarkCmdKind<MVHairpin> {
    static const LVector<MVHairpin*>& Listed(const MVCellRangeMarks& m) { return m.hairpins; }
    static bool TypeIsValid(int32_t type) { return type >= 0 && type < kMVHairpinTypeCount; }
    static constexpr const char* kCreate = "Create Hairpin";
    static constexpr const char* kMove = "Move Hairpin";
    static constexpr const char* kDelete = "Delete Hairpin";
};

struct MVRangeMarkCmdLineNames {
    static constexpr const char* kCreate = "Create Range Mark";
    static constexpr const char* kMove = "Move Range Mark";
    static constexpr const char* kDelete = "Delete Range Mark";
};

template <>
struct MVRangeMarkCmdKind<MVOctaveMark> : MVRangeMarkCmdLineNames {
    static const LVector<MVOctaveMark*>& Listed(const MVCellRangeMarks& m) { return m.octaveMarks; }
    static bool TypeIsValid(int32_t type) { return type >= 0 && type < kMVOctaveMarkTypeCount; }
};

template <>
struct MVRangeMarkCmdKind<MVPedalLine> : MVRangeMarkCmdLineNames {
    static const LVector<MVPedalLine*>& Listed(const MVCellRangeMarks& m) { return m.pedalLines; }
    static bool TypeIsValid(int32_t type) { return type >= 0 && type < kMVPedalLineTypeCount; }
};

// Guitar lines and vibratos take any type: one they do not know draws a
// plain line.
template <>
struct MVRangeMarkCmdKind<MVGuitarLine> : MVRangeMarkCmdLineNames {
    static const LVector<MVGuitarLine*>& Listed(const MVCellRangeMarks& m) { return m.guitarLines; }
    static bool TypeIsValid(int32_t) { return true; }
};

template <>
struct MVRangeMarkCmdKind<MVVibrato> : MVRangeMarkCmdLineNames {
    static const LVector<MVVibrato*>& Listed(const MVCellRangeMarks& m) { return m.vibratos; }
    static bool TypeIsValid(int32_t) { return true; }
};

// The cell is one of the score's own, found through its indexes: a cell
// of another score or a stale one is not.
bool MVRangeMarkCmdCellOf(const MVScore& score, const MVCell* cell)
{
    return cell && cell->bar && cell->stave && score.GetCell(cell->bar->index, cell->stave->index) == cell;
}

// A bound note must be in the cell the binding names.
bool MVRangeMarkCmdBindingIn(const MVCellBinding& binding, const MVCell* cell)
{
    return !binding.note || binding.note->GetCell() == cell;
}

template <class T>
bool MVRangeMarkCmdListed(const MVCell& cell, const T* mark)
{
    for (const T* m : MVRangeMarkCmdKind<T>::Listed(cell.Marks()))
        if (m == mark)
            return true;
    return false;
}

template <class T>
bool MVRangeMarkCmdIsAttached(const T* mark)
{
    return mark && !mark->points.IsEmpty() && mark->GetStart()->cell && mark->GetEnd()->cell;
}

// The next layout looks again at what reaches the cell's bar.
void MVRangeMarkCmdTouch(MVScore& score, MVCell* cell)
{
    if (cell)
        score.TouchBarConnections(cell->bar);
}

} // namespace

template <class T>
bool MVIsRangeMarkOfScore(const MVScore& score, const T* mark)
{
    if (!MVRangeMarkCmdIsAttached(mark) || !MVRangeMarkCmdKind<T>::TypeIsValid(int32_t(mark->type)))
        return false;
    const auto* s = mark->GetStart();
    const auto* e = mark->GetEnd();
    return MVRangeMarkCmdCellOf(score, s->cell) && MVRangeMarkCmdCellOf(score, e->cell) &&
           MVRangeMarkCmdListed(*s->cell, mark);
}

// --- Create -----------------------------------------------------------------------------

template <class T>
MVCreateRangeMarkCommand<T>::MVCreateRangeMarkCommand(MVScore* score, T* mark,
                                                      LVector<MVRangeMarkSplitData<T>>* split)
    : m_score(score)
{
    if (split)
        m_split = std::move(*split);
    if (score && mark && MVIsRangeMarkOfScore(*score, mark)) {
        m_mark = mark;
        m_startCell = mark->GetStart()->cell;
        m_endCell = mark->GetEnd()->cell;
    }
}

template <class T>
MVCreateRangeMarkCommand<T>::~MVCreateRangeMarkCommand()
{
    if (!m_score)
        return;
    // A held mark is detached: the score no longer draws or lists it.
    if (m_held && !MVRangeMarkCmdIsAttached(m_held))
        m_score->DestroyRangeMark(m_held);
    MVClearSplitRangeMark(*m_score, m_split);
}

template <class T>
const char* MVCreateRangeMarkCommand<T>::GetName() const
{
    return MVRangeMarkCmdKind<T>::kCreate;
}

template <class T>
void MVCreateRangeMarkCommand<T>::Execute()
{
    if (!m_score || !m_mark || !m_held)
        return;
    m_score->AttachRangeMark(m_mark, m_startCell, m_endCell);
    if (!MVRangeMarkCmdIsAttached(m_mark))
        return;
    m_held = nullptr;
    MVApplySplitRangeMark(*m_score, m_split);
}

template <class T>
void MVCreateRangeMarkCommand<T>::Undo()
{
    if (!m_score || !m_mark || m_held || !MVRangeMarkCmdIsAttached(m_mark))
        return;
    m_score->DetachRangeMark(m_mark);
    m_held = m_mark;
    MVApplySplitRangeMark(*m_score, m_split);
}

template <class T>
MVCommand* MVCreateRangeMarkUndo(MVScore* score, T* mark, LVector<MVRangeMarkSplitData<T>>* split)
{
    if (!score || !mark || !MVIsRangeMarkOfScore(*score, mark))
        return nullptr;
    return new (std::nothrow) MVCreateRangeMarkCommand<T>(score, mark, split);
}

// --- Move -------------------------------------------------------------------------------

template <class T>
MVMoveRangeMarkCommand<T>::MVMoveRangeMarkCommand(MVScore* score, T* mark, const MVCellBinding& start,
                                                  const MVCellBinding& end, MVCell* startCell, MVCell* endCell,
                                                  LVector<MVRangeMarkSplitData<T>>* split)
    : m_score(score), m_start(start), m_end(end), m_startCell(startCell), m_endCell(endCell)
{
    if (split)
        m_split = std::move(*split);
    if (score && mark && MVIsRangeMarkOfScore(*score, mark) && MVRangeMarkCmdCellOf(*score, startCell) &&
        MVRangeMarkCmdCellOf(*score, endCell) && startCell->stave == endCell->stave &&
        MVRangeMarkCmdBindingIn(start, startCell) && MVRangeMarkCmdBindingIn(end, endCell))
        m_mark = mark;
}

template <class T>
MVMoveRangeMarkCommand<T>::~MVMoveRangeMarkCommand()
{
    if (m_score)
        MVClearSplitRangeMark(*m_score, m_split);
}

template <class T>
const char* MVMoveRangeMarkCommand<T>::GetName() const
{
    return MVRangeMarkCmdKind<T>::kMove;
}

template <class T>
void MVMoveRangeMarkCommand<T>::Flip()
{
    // Only a mark the score holds moves.
    if (!m_score || !MVRangeMarkCmdIsAttached(m_mark))
        return;
    auto* first = m_mark->GetStart();
    auto* last = m_mark->GetEnd();
    MVCell* cellS = first->cell;
    MVCell* cellE = last->cell;
    const MVCellBinding bindingS = first->binding;
    const MVCellBinding bindingE = last->binding;
    if (cellS != m_startCell || cellE != m_endCell) {
        m_score->DetachRangeMark(m_mark);
        m_score->AttachRangeMark(m_mark, m_startCell, m_endCell);
        m_startCell = cellS;
        m_endCell = cellE;
        // Detaching keeps only the two ends.
        first = m_mark->GetStart();
        last = m_mark->GetEnd();
    }
    first->binding = m_start;
    // A move within its cells changes no bar.
    if (first->cell)
        m_score->MarkLayoutDirtyIn(nullptr);
    // The pieces of the former layout take the new heights until the
    // layout makes them again.
    const uint64_t n = m_mark->points.GetCount();
    for (uint64_t i = 1; i + 1 < n; ++i)
        m_mark->points[i]->binding.y = i + 2 == n ? m_end.y : m_start.y;
    last->binding = m_end;
    MVApplySplitRangeMark(*m_score, m_split);
    m_start = bindingS;
    m_end = bindingE;
    // A layout that leaves the mark's pieces as many as they were leaves
    // its nodes alone: the nodes are marked here, and found through the bar
    // the mark now starts in.
    MVNodeLink::PlacedScope placed;
    m_mark->DirtyLinks();
    if (MVCell* cell = m_mark->GetStart()->cell)
        if (cell->bar)
            cell->bar->MarkSceneChanged();
    // The layout looks again only at the connections and marks that reach
    // into the bars the mark left and came to, instead of at every one of
    // the score. A move that split or shortened other marks changed them
    // wherever they run: then all are looked at.
    if (m_split.IsEmpty()) {
        MVRangeMarkCmdTouch(*m_score, cellS);
        MVRangeMarkCmdTouch(*m_score, m_mark->GetStart()->cell);
    }
}

// --- Delete -----------------------------------------------------------------------------

template <class T>
MVDeleteRangeMarkCommand<T>::MVDeleteRangeMarkCommand(MVScore* score, T* mark) : m_score(score)
{
    if (score && mark && MVIsRangeMarkOfScore(*score, mark)) {
        m_mark = mark;
        m_startCell = mark->GetStart()->cell;
        m_endCell = mark->GetEnd()->cell;
    }
}

template <class T>
MVDeleteRangeMarkCommand<T>::~MVDeleteRangeMarkCommand()
{
    if (m_score && m_held && !MVRangeMarkCmdIsAttached(m_held))
        m_score->DestroyRangeMark(m_held);
}

template <class T>
const char* MVDeleteRangeMarkCommand<T>::GetName() const
{
    return MVRangeMarkCmdKind<T>::kDelete;
}

template <class T>
void MVDeleteRangeMarkCommand<T>::Execute()
{
    // Only a mark the score still shows: one detached meanwhile is not
    // this command's to delete.
    if (!m_score || !m_mark || m_held || !MVRangeMarkCmdIsAttached(m_mark))
        return;
    m_score->DetachRangeMark(m_mark);
    m_held = m_mark;
}

template <class T>
void MVDeleteRangeMarkCommand<T>::Undo()
{
    if (!m_score || !m_mark || !m_held)
        return;
    m_score->AttachRangeMark(m_mark, m_startCell, m_endCell);
    if (MVRangeMarkCmdIsAttached(m_mark))
        m_held = nullptr;
}

// --- Instances ----------------------------------------------------------------------------

#define MV_RANGE_MARK_COMMAND_INSTANCES(T)                                                                   \
    template bool MVIsRangeMarkOfScore<T>(const MVScore&, const T*);                                         \
    template class MVCreateRangeMarkCommand<T>;                                                              \
    template class MVMoveRangeMarkCommand<T>;                                                                \
    template class MVDeleteRangeMarkCommand<T>;                                                              \
    template MVCommand* MVCreateRangeMarkUndo<T>(MVScore*, T*, LVector<MVRangeMarkSplitData<T>>*);

MV_RANGE_MARK_COMMAND_INSTANCES(MVHairpin)
MV_RANGE_MARK_COMMAND_INSTANCES(MVOctaveMark)
MV_RANGE_MARK_COMMAND_INSTANCES(MVPedalLine)
MV_RANGE_MARK_COMMAND_INSTANCES(MVGuitarLine)
MV_RANGE_MARK_COMMAND_INSTANCES(MVVibrato)
#undef MV_RANGE_MARK_COMMAND_INSTANCES
