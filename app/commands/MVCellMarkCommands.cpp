#include "app/commands/MVCellMarkCommands.h"

#include <cstring>
#include <new>
#include <utility>

#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

// The bar a mark widens gets a new layout: its system's justification
// changes with it.
class MVCellMarkCommandsWidthWatch {
public:
    MVCellMarkCommandsWidthWatch(MVScore& score, const MVCell* cell)
        : m_score(score), m_bar(cell ? cell->bar : nullptr), m_width(m_bar ? m_bar->bodyWidth : 0)
    {
    }
    ~MVCellMarkCommandsWidthWatch()
    {
        if (m_bar && m_bar->bodyWidth != m_width)
            m_score.bLayoutDirty = true;
    }

private:
    MVScore& m_score;
    const MVBar* m_bar;
    float m_width;
};

// Into the cell at the head of its list, the bar widened to hold it. The
// model's move of dynamics and chords adds an offset to the place; the
// place is kept bit for bit.
void MVCellMarkCommandsAttach(MVScore& score, MVDynamics* mark, MVCell* cell)
{
    const float x = mark->binding.x;
    score.MoveDynamics(mark, cell, 0);
    mark->binding.x = x;
}

void MVCellMarkCommandsAttach(MVScore& score, MVChord* mark, MVCell* cell)
{
    const float x = mark->binding.x;
    score.MoveChord(mark, cell, 0);
    mark->binding.x = x;
}

void MVCellMarkCommandsAttach(MVScore& score, MVDynamicTempo* mark, MVCell* cell)
{
    score.AttachDynamicTempo(mark, cell);
}

void MVCellMarkCommandsAttach(MVScore& score, MVHandbellMark* mark, MVCell* cell)
{
    score.AttachHandbellMark(mark, cell);
}

void MVCellMarkCommandsDetach(MVScore& score, MVDynamics* mark) { score.DetachDynamics(mark); }
void MVCellMarkCommandsDetach(MVScore& score, MVChord* mark) { score.DetachChord(mark); }
void MVCellMarkCommandsDetach(MVScore& score, MVDynamicTempo* mark) { score.DetachDynamicTempo(mark); }
void MVCellMarkCommandsDetach(MVScore& score, MVHandbellMark* mark) { score.DetachHandbellMark(mark); }

// The list a mark of the cell stands in; a tempo change's is its bar's.
LList<MVDynamics>* MVCellMarkCommandsList(MVCell* cell, MVDynamics*) { return cell ? &cell->dynamics : nullptr; }
LList<MVChord>* MVCellMarkCommandsList(MVCell* cell, MVChord*) { return cell ? &cell->chords : nullptr; }
LList<MVHandbellMark>* MVCellMarkCommandsList(MVCell* cell, MVHandbellMark*)
{
    return cell ? &cell->handbellMarks : nullptr;
}
LList<MVDynamicTempo>* MVCellMarkCommandsList(MVCell* cell, MVDynamicTempo*)
{
    return cell && cell->bar ? &cell->bar->dynamicTempos : nullptr;
}

// The mark ahead of it in its list; null at the head or out of the list.
template <class T>
T* MVCellMarkCommandsAhead(T* mark)
{
    LList<T>* list = MVCellMarkCommandsList(mark->GetCell(), mark);
    T* ahead = nullptr;
    for (T* m = list ? list->GetHead() : nullptr; m; m = static_cast<T*>(m->next)) {
        if (m == mark)
            return ahead;
        ahead = m;
    }
    return nullptr;
}

// The mark, just put at the head of its list, goes back behind the one it
// followed before it left, so that undo gives the very order back. The
// one ahead is looked for by address before it is touched: it may have
// left the list since.
template <class T>
void MVCellMarkCommandsPlaceBehind(T* mark, T* ahead)
{
    LList<T>* list = MVCellMarkCommandsList(mark->GetCell(), mark);
    if (!list || !ahead || ahead == mark || list->GetHead() != mark)
        return;
    bool found = false;
    for (T* m = list->GetHead(); m && !found; m = static_cast<T*>(m->next))
        found = m == ahead;
    if (!found)
        return;
    LListIterator<T> head(mark);
    list->Detach(head);
    mark->next = ahead->next;
    ahead->next = mark;
}

// Into the cell, behind the mark it is to follow (the head for none).
template <class T>
void MVCellMarkCommandsPut(MVScore& score, T* mark, MVCell* cell, T* ahead)
{
    {
        const MVCellMarkCommandsWidthWatch watch(score, cell);
        MVCellMarkCommandsAttach(score, mark, cell);
    }
    if (mark->GetCell() == cell)
        MVCellMarkCommandsPlaceBehind(mark, ahead);
}

// The move of dynamics, chords and tempo changes: the bindings change
// places, and when the kept cell is another one the mark goes there and
// its cell is kept instead, with the mark it followed there.
template <class T>
void MVCellMarkCommandsMove(MVScore* score, MVCell*& cell, T* mark, MVCellBinding& binding, T*& ahead)
{
    if (!score || !mark || !MVIsPlaceableCellMark(*mark))
        return;
    std::swap(mark->binding, binding);
    MVCommandDirtyInBar(mark->link, mark->GetCell() ? mark->GetCell()->bar : nullptr);
    MVCell* current = mark->GetCell();
    // A mark that is out of the score, or a drag that started in no cell,
    // has no cell to move between.
    if (current == cell || !current || !cell)
        return;
    T* const leaving = MVCellMarkCommandsAhead(mark);
    MVCellMarkCommandsDetach(*score, mark);
    MVCellMarkCommandsPut(*score, mark, cell, ahead);
    if (mark->GetCell() != cell) {
        // Refused there: it stays where it was rather than nowhere.
        MVCellMarkCommandsPut(*score, mark, current, leaving);
        return;
    }
    cell = current;
    ahead = leaving;
}

// Marks the score cannot hold, or that stand in no cell, get no command.
template <class C, class T>
MVCommand* MVCellMarkCommandsNew(MVScore* score, T* mark)
{
    if (!score || !mark || !mark->GetCell() || !MVIsPlaceableCellMark(*mark))
        return nullptr;
    return new (std::nothrow) C(score, mark);
}

} // namespace

// --- What the score can hold ---------------------------------------------

bool MVIsPlaceableCellMark(const MVDynamics& mark)
{
    return mark.type >= 0 && mark.type < kMVDynamicsTypeCount;
}

bool MVIsPlaceableCellMark(const MVChord& mark)
{
    return MVIsValidChordInfo(mark.chordInfo);
}

bool MVIsPlaceableCellMark(const MVDynamicTempo&)
{
    return true;
}

bool MVIsPlaceableCellMark(const MVHandbellMark& mark)
{
    return mark.type >= 0 && mark.type < kMVHandbellMarkTypeCount;
}

// --- Create and delete ---------------------------------------------------

template <class T>
MVCellMarkHoldCommand<T>::MVCellMarkHoldCommand(MVScore* score, T* mark) : m_score(score), m_mark(mark)
{
    if (score && mark && MVIsPlaceableCellMark(*mark))
        m_cell = mark->GetCell();
}

template <class T>
MVCellMarkHoldCommand<T>::~MVCellMarkHoldCommand()
{
    // A mark that is in a cell is the score's.
    if (m_held && !m_held->GetCell())
        delete m_held;
}

template <class T>
void MVCellMarkHoldCommand<T>::Put()
{
    if (!m_held || !m_cell)
        return;
    MVCellMarkCommandsPut(*m_score, m_held, m_cell, m_ahead);
    if (m_held->GetCell() == m_cell)
        m_held = nullptr;
}

template <class T>
void MVCellMarkHoldCommand<T>::Take()
{
    // Only the mark that stands in the command's cell: one somewhere else
    // is not this command's to take.
    if (m_held || !m_cell || !m_mark || m_mark->GetCell() != m_cell)
        return;
    T* const ahead = MVCellMarkCommandsAhead(m_mark);
    MVCellMarkCommandsDetach(*m_score, m_mark);
    if (m_mark->GetCell())
        return;
    m_held = m_mark;
    m_ahead = ahead;
}

template class MVCellMarkHoldCommand<MVDynamics>;
template class MVCellMarkHoldCommand<MVChord>;
template class MVCellMarkHoldCommand<MVDynamicTempo>;
template class MVCellMarkHoldCommand<MVHandbellMark>;

MVCommand* MVCreateDynamicsUndo(MVScore* score, MVDynamics* mark)
{
    return MVCellMarkCommandsNew<MVCreateDynamicsCommand>(score, mark);
}

MVCommand* MVDeleteDynamicsExecution(MVScore* score, MVDynamics* mark)
{
    return MVCellMarkCommandsNew<MVDeleteDynamicsCommand>(score, mark);
}

MVCommand* MVCreateChordUndo(MVScore* score, MVChord* mark)
{
    return MVCellMarkCommandsNew<MVCreateChordCommand>(score, mark);
}

MVCommand* MVDeleteChordExecution(MVScore* score, MVChord* mark)
{
    return MVCellMarkCommandsNew<MVDeleteChordCommand>(score, mark);
}

MVCommand* MVCreateDynamicTempoUndo(MVScore& score, MVDynamicTempo* mark)
{
    if (!mark)
        return new (std::nothrow) MVCreateDynamicTempoCommand(&score, nullptr);
    return MVCellMarkCommandsNew<MVCreateDynamicTempoCommand>(&score, mark);
}

MVCommand* MVDeleteDynamicTempoExecution(MVScore& score, MVDynamicTempo* mark)
{
    if (!mark)
        return new (std::nothrow) MVDeleteDynamicTempoCommand(&score, nullptr);
    return MVCellMarkCommandsNew<MVDeleteDynamicTempoCommand>(&score, mark);
}

MVCommand* MVCreateHandbellMarkUndo(MVScore& score, MVHandbellMark& mark)
{
    return MVCellMarkCommandsNew<MVCreateHandbellMarkCommand>(&score, &mark);
}

MVCommand* MVDeleteHandbellMarkExecution(MVScore& score, MVHandbellMark& mark)
{
    return MVCellMarkCommandsNew<MVDeleteHandbellMarkCommand>(&score, &mark);
}

// --- Moves ---------------------------------------------------------------

void MVMoveDynamicsCommand::Flip()
{
    MVCellMarkCommandsMove(m_score, m_cell, m_mark, m_binding, m_ahead);
}

void MVMoveChordCommand::Flip()
{
    MVCellMarkCommandsMove(m_score, m_cell, m_mark, m_binding, m_ahead);
}

void MVMoveDynamicTempoCommand::Flip()
{
    MVCellMarkCommandsMove(&m_score, m_cell, m_mark, m_binding, m_ahead);
}

void MVMoveHandbellMarkCommand::Flip()
{
    std::swap(m_mark.binding, m_binding);
    MVCommandDirtyInBar(m_mark.link, m_mark.GetCell() ? m_mark.GetCell()->bar : nullptr);
}

// --- Chord symbols -------------------------------------------------------

void MVSetChordInfoCommand::Flip()
{
    if (!m_score || !m_chord)
        return;
    const MVChordInfo former = m_chord->chordInfo;
    if (m_score->SetChordInfo(m_chord, m_info))
        m_info = former;
}

MVCommand* MVSetChordInfoExecution(MVScore* score, MVChord* chord, const MVChordInfo& info)
{
    if (!score || !chord || !MVIsValidChordInfo(info))
        return nullptr;
    return new (std::nothrow) MVSetChordInfoCommand(score, chord, info);
}

void MVSetChordFlagCommand::Flip()
{
    if (!m_chord)
        return;
    std::swap(m_chord->chordInfo.display, m_display);
    MVCommandDirtyInBar(m_chord->link, m_chord->GetCell() ? m_chord->GetCell()->bar : nullptr);
}

void MVSetChordNameStyleCommand::Flip()
{
    std::swap(m_chord.font, m_font);
    std::swap(m_chord.colour, m_colour);
    MVCommandDirtyInBar(m_chord.link, m_chord.GetCell() ? m_chord.GetCell()->bar : nullptr);
}

void MVSetDefaultChordNameStyleCommand::Flip()
{
    std::swap(m_score.chordNameFont, m_font);
    std::swap(m_score.chordNameColor, m_colour);
}

// --- Bar tempo -----------------------------------------------------------

MVSetMetronomeCommand::MVSetMetronomeCommand(MVScore* score, unsigned barIndex, unsigned bpm, unsigned beatUnit,
                                             bool ownTempo, bool markVisible, bool textVisible, const char* text)
    : m_score(score), m_barIndex(barIndex), m_bpm(bpm), m_beatUnit(beatUnit), m_ownTempo(ownTempo),
      m_markVisible(markVisible), m_hasText(text != nullptr), m_textVisible(textVisible), m_scoreTempo(bpm),
      m_scoreBeatUnit(beatUnit)
{
    if (text)
        utf8strlcpy(m_text, text, sizeof m_text);
}

void MVSetMetronomeCommand::Exchange()
{
    MVBar* bar = m_score ? m_score->GetBar(m_barIndex) : nullptr;
    if (!bar)
        return;
    const uint32_t bpm = bar->tempo;
    const uint32_t beatUnit = bar->tempoBeatUnit;
    const bool ownTempo = bar->bTempoMark;
    const bool markVisible = bar->bShowTempoMark;
    const bool textVisible = bar->bShowTempoText;
    const uint32_t scoreTempo = m_score->tempo;
    const uint32_t scoreBeatUnit = m_score->tempoBeatUnit;
    char text[kTextSize];
    if (m_hasText)
        utf8strlcpy(text, bar->tempoText, sizeof text);
    // The model refuses a tempo of 0: then nothing changed and nothing is
    // exchanged.
    if (!m_score->SetBarTempo(bar, m_bpm, m_beatUnit, m_ownTempo, m_markVisible, m_textVisible,
                              m_hasText ? m_text : nullptr))
        return;
    // The first bar's tempo is the score's too; undo gives the score's
    // back even where the two differed.
    if (m_barIndex == 0) {
        m_score->tempo = m_scoreTempo;
        m_score->tempoBeatUnit = m_scoreBeatUnit;
        m_scoreTempo = scoreTempo;
        m_scoreBeatUnit = scoreBeatUnit;
    }
    m_bpm = bpm;
    m_beatUnit = beatUnit;
    m_ownTempo = ownTempo;
    m_markVisible = markVisible;
    m_textVisible = textVisible;
    if (m_hasText)
        std::memcpy(m_text, text, sizeof m_text);
}

MVCommand* MVSetMetronomeExecution(MVScore* score, bool ownTempo, bool markVisible, unsigned bpm, unsigned beatUnit,
                                   bool textVisible, const char* text, unsigned barIndex)
{
    if (!score || !score->GetBar(barIndex))
        return nullptr;
    if (bpm == 0 || bpm > kMVLargestBarTempo || beatUnit == 0 || beatUnit > kMVLargestBarTempo)
        return nullptr;
    return new (std::nothrow)
        MVSetMetronomeCommand(score, barIndex, bpm, beatUnit, ownTempo, markVisible, textVisible, text);
}

void MVMoveMetronomeCommand::Exchange()
{
    if (!m_bar)
        return;
    std::swap(m_bar->tempoMarkX, m_x);
    std::swap(m_bar->tempoMarkY, m_y);
    m_bar->MarkChanged();
}

void MVDeleteMetronomeCommand::Exchange()
{
    if (!m_score || !m_bar)
        return;
    const bool former = m_bar->bTempoMark;
    // No text: the bar keeps its own.
    if (m_score->SetBarTempo(m_bar, m_bar->tempo, m_bar->tempoBeatUnit, m_ownTempo, m_bar->bShowTempoMark,
                             m_bar->bShowTempoText, nullptr))
        m_ownTempo = former;
}
