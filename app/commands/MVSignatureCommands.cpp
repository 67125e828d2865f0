#include "app/commands/MVSignatureCommands.h"

#include <new>

#include "app/commands/MVStaveCommands.h"
#include "app/layout/MVAutoLayout.h"
#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"

namespace {

// The kind a clef stands for: the special clefs name a stave kind.
MVStaffType MVSignatureStaveKind(MVClefType clef)
{
    switch (clef) {
    case MVClefTablature:
        return MVStaffTypeTablature;
    case MVClefPercussion:
        return MVStaffTypePercussion;
    case MVClefNumbered:
        return MVStaffTypeNumbered;
    default:
        return MVStaffTypeStandard;
    }
}

bool MVSignatureIsKindClef(MVClefType clef)
{
    return clef == MVClefTablature || clef == MVClefPercussion || clef == MVClefNumbered;
}

// The cells of the cell's stave from it on that share the cell's clef (or
// key), up to stop, as the score's clef change and the transposition of a
// passage walk them; a clef change of an unplaced bar is its cell's only.
template <class F>
void MVSignatureWalkRun(MVScore& score, MVCell* cell, const MVCell* stop, bool byClef, F visit)
{
    const MVStave* stave = cell->stave;
    if (!cell->bar || !stave || stave->index >= score.staveCount || cell->bar->GetCell(stave->index) != cell ||
        (byClef && !score.IsBarLaidOut(cell->bar))) {
        visit(cell);
        return;
    }
    const MVClefType clef = cell->clef;
    const MVKeyType key = cell->key;
    for (uint32_t b = cell->bar->index; b < score.barCount; ++b) {
        MVCell* current = score.bars[b]->GetCell(stave->index);
        if (!current || current == stop || (byClef ? current->clef != clef : current->key != key))
            break;
        visit(current);
    }
}

bool MVSignatureKeyInRange(int key) { return key >= MVKeyC && key <= MVKeyLastFlat; }

// The header the next layout gives the bar where it stands now, from the
// cells as they are; the bar's own fields stay those of the last layout.
float MVSignatureHeaderWidth(const MVScore& score, MVBar& bar, float* clefWidth)
{
    const MVSystem* system = bar.system;
    const bool first = system && system->firstBar == bar.index;
    const bool firstOnPage = first && system->page && system->page->firstSystem == system->index;
    const MVBar* previous = bar.index > 0 ? score.GetBar(bar.index - 1) : nullptr;
    const float widths[] = {bar.clefWidth, bar.keyWidth, bar.timeWidth, bar.repeatMargin, bar.extraWidth};
    const bool shown[] = {bar.showClef, bar.showKey, bar.showTime, bar.showStartRepeat, bar.showMeasureNumber};
    score.ComputeBarLayout(&bar, previous, first, firstOnPage);
    const float header = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
    if (clefWidth)
        *clefWidth = bar.clefWidth;
    bar.clefWidth = widths[0];
    bar.keyWidth = widths[1];
    bar.timeWidth = widths[2];
    bar.repeatMargin = widths[3];
    bar.extraWidth = widths[4];
    bar.showClef = shown[0];
    bar.showKey = shown[1];
    bar.showTime = shown[2];
    bar.showStartRepeat = shown[3];
    bar.showMeasureNumber = shown[4];
    return header;
}

// How far the system's bars, with the headers the next layout gives them,
// reach past its width; stave heights.
float MVSignatureSystemOverflow(const MVScore& score, const MVSystem& system)
{
    if (!(score.staveHeight > 0) || system.firstBar == kMVIndexNone)
        return 0;
    float total = 0;
    for (uint32_t k = 0; k < system.barCount; ++k) {
        MVBar* bar = score.GetBar(system.firstBar + k);
        if (bar && bar->system == &system)
            total += MVSignatureHeaderWidth(score, *bar, nullptr) + bar->bodyWidth;
    }
    return total - system.ComputeWidth() / score.staveHeight;
}

} // namespace

// --- Clef -----------------------------------------------------------------

MVSetClefCommand::MVSetClefCommand(MVScore* score, MVCell* cell, MVClefType clef, bool keepPositions)
    : m_score(score), m_cell(cell), m_clef(clef), m_keepPositions(keepPositions),
      m_changesKind(MVSignatureIsKindClef(clef))
{
    MVStave* stave = cell ? cell->stave : nullptr;
    const MVStaffType kind = MVSignatureStaveKind(clef);
    if (stave && stave->staffType != kind)
        m_staveType = new (std::nothrow) MVSetStaveTypeCommand(score, stave, kind, 0);
}

MVSetClefCommand::~MVSetClefCommand()
{
    delete m_staveType;
    FreeSavedBars();
}

void MVSetClefCommand::FreeSavedBars()
{
    for (MVAutoFormatBarData* saved : m_savedBars)
        delete saved;
    m_savedBars.SetCount(0);
}

void MVSetClefCommand::Execute()
{
    CollectShownClefs();
    if (m_staveType)
        m_staveType->Execute();
    ExchangeClef();
    MakeRoom();
}

void MVSetClefCommand::Undo()
{
    ExchangeClef();
    if (m_staveType)
        m_staveType->Undo();
    if (!m_score)
        return;
    for (uint64_t i = m_savedBars.GetCount(); i-- > 0;) {
        MVAutoFormatBarData* saved = m_savedBars[i];
        MVBar* bar = saved->bar;
        if (!bar)
            continue;
        m_score->SetBarBodyWidth(bar, saved->bodyWidth);
        for (uint32_t s = 0; s < saved->layoutCount && s < bar->cellCount; ++s)
            if (MVCell* cell = bar->GetCell(s))
                m_score->RestoreCellLayout(*cell, saved->layouts[s]);
    }
    FreeSavedBars();
    m_score->bLayoutDirty = true;
}

void MVSetClefCommand::CollectShownClefs()
{
    m_shownBars.SetCount(0);
    m_shownWidths.SetCount(0);
    if (!m_score || !m_cell || !m_cell->bar || !m_score->IsBarLaidOut(m_cell->bar))
        return;
    MVScore& score = *m_score;
    MVBar* last = nullptr;
    const auto add = [&](MVBar* bar) {
        float width = 0;
        MVSignatureHeaderWidth(score, *bar, &width);
        if (m_shownBars.Add(bar) && !m_shownWidths.Add(width))
            m_shownBars.SetCount(m_shownWidths.GetCount());
    };
    // A clef shows in the bar where it changes and at system starts.
    MVSignatureWalkRun(score, m_cell, m_stop, true, [&](MVCell* c) {
        MVBar* bar = c->bar;
        last = bar;
        if (bar && bar->system && (c == m_cell || bar->system->firstBar == bar->index))
            add(bar);
    });
    if (MVBar* after = last ? score.GetBar(last->index + 1) : nullptr)
        if (after->system)
            add(after);
}

void MVSetClefCommand::MakeRoom()
{
    FreeSavedBars();
    if (!m_score)
        return;
    MVScore& score = *m_score;
    for (uint64_t i = 0; i < m_shownBars.GetCount() && i < m_shownWidths.GetCount(); ++i) {
        MVBar* bar = m_shownBars[i];
        float width = 0;
        MVSignatureHeaderWidth(score, *bar, &width);
        const float grown = width - m_shownWidths[i];
        if (!(grown > 0) || !bar->system)
            continue;
        // Only what the system's spare width cannot hold; a little more, so
        // that the breaking's own tolerance keeps the last bar.
        const float over = MVSignatureSystemOverflow(score, *bar->system);
        if (!(over > 0))
            continue;
        const float room = (over < grown ? over : grown) + 0.001f;
        auto* saved = new (std::nothrow) MVAutoFormatBarData(bar);
        if (!saved || !m_savedBars.Add(saved)) {
            delete saved;
            continue;
        }
        saved->SaveLayout(score);
        score.SetBarBodyWidth(bar, score.ConstrainBarWidth(bar, bar->bodyWidth - room));
    }
    m_shownBars.SetCount(0);
    m_shownWidths.SetCount(0);
}

void MVSetClefCommand::ExchangeClef()
{
    if (m_changesKind || !m_score || !m_cell)
        return;
    const MVClefType former = m_cell->clef;
    if (!m_done) {
        // Steps clamped at the ends of the range would not come back.
        m_steps.SetCount(0);
        if (m_keepPositions)
            MVSignatureWalkRun(*m_score, m_cell, m_stop, true,
                               [this](MVCell* c) { MVSavePitches(c, m_steps); });
        m_stop = m_score->SetClef(m_cell, m_clef, m_keepPositions, m_stop);
    } else {
        if (MVSignatureIsKindClef(m_clef)) {
            // The score sets no stave-kind clef; the run gets it back here.
            const MVClefType clef = m_clef;
            MVSignatureWalkRun(*m_score, m_cell, m_stop, true, [clef](MVCell* c) {
                c->clef = clef;
                c->MarkVoicesChanged();
            });
            m_score->bLayoutDirty = true;
        } else {
            m_stop = m_score->SetClef(m_cell, m_clef, m_keepPositions, m_stop);
        }
        MVRestorePitches(m_steps);
    }
    m_clef = former;
    m_done = !m_done;
}

void MVSetClefCommand::NotifyEditor(MVEditorView* view)
{
    // A clef of another kind changes the stave's type.
    MVCommandStaveChanged(view);
}

MVCommand* MVSetClefExecution(MVScore* score, MVCell* cell, MVClefType clef, bool keepPositions)
{
    if (!score || !cell || clef < MVClefTreble || clef > MVClefSmallTablature)
        return nullptr;
    return new (std::nothrow) MVSetClefCommand(score, cell, clef, keepPositions);
}

// --- Key signature ----------------------------------------------------------

MVSetKeyCommand::MVSetKeyCommand(MVScore* score, MVCell* cell, MVKeyType key, bool transpose, int semitones,
                                 MVCell* stop)
    : m_score(score), m_cell(cell), m_continue(stop != cell ? stop : nullptr), m_key(key), m_transpose(transpose),
      m_semitones(semitones)
{
}

MVSetKeyCommand::~MVSetKeyCommand() { FreeSavedBars(); }

void MVSetKeyCommand::FreeSavedBars()
{
    for (MVAutoFormatBarData* saved : m_savedBars)
        delete saved;
    m_savedBars.SetCount(0);
    m_savedKeyWidths.SetCount(0);
}

void MVSetKeyCommand::ExchangeKey()
{
    // A key outside the table would leave the key alone but still transpose.
    if (!m_score || !m_cell || m_key < MVKeyC || m_key > MVKeyLastFlat)
        return;
    const MVKeyType former = m_cell->key;
    // The run's bars are stamped below: the layout and the scene update
    // then look at those bars, not at every bar of the score.
    m_continue = m_score->SetKeySignature(m_cell, m_key, m_continue);
    // A shift of 0 still respells: the notes keep their pitch in the new key.
    const bool transposing = m_transpose;
    MarkRun(transposing);
    if (transposing) {
        if (!m_done) {
            // Respelling drops accidentals the new key makes redundant;
            // undo gives the very spelling back.
            m_spellings.SetCount(0);
            MVSignatureWalkRun(*m_score, m_cell, m_continue, false,
                               [this](MVCell* c) { MVSavePitches(c, m_spellings); });
        }
        m_score->TransposePassageSemitones(m_cell, former, m_semitones, m_continue);
        if (m_done)
            MVRestorePitches(m_spellings);
    }
    m_key = former;
    m_semitones = -m_semitones;
    m_done = !m_done;
}

void MVSetKeyCommand::MarkRun(bool transposing)
{
    MVBar* first = m_cell->bar;
    const MVStave* stave = m_cell->stave;
    if (!first || !stave || first->index >= m_score->barCount || m_score->bars[first->index] != first)
        return;
    const uint32_t s = stave->index;
    // Tablature frets follow the sounding pitch, which the key changes.
    const bool notes = transposing || stave->staffType == MVStaffTypeTablature;
    const MVKeyType key = m_cell->key;
    for (uint32_t b = first->index; b < m_score->barCount; ++b) {
        MVBar* bar = m_score->bars[b];
        MVCell* cell = bar->GetCell(s);
        if (!cell)
            break;
        const bool inRun = cell != m_continue && cell->key == key;
        // The layout keeps a bar's header while its voices and the ones
        // before stay; a key changes it without them.
        bar->headerMemo.valid = false;
        // Signatures show where the run starts, at system starts (those
        // with a node) and where the next key follows the changed one.
        if (!inRun || bar == first || !cell->keyLink.IsEmpty()) {
            cell->keyLink.Dirty();
            bar->MarkCellHeadersChanged();
        }
        if (!inRun)
            break;
        if (notes)
            cell->MarkVoicesChanged();
    }
}

float MVSetKeyCommand::WidestKeySignature(const MVBar& bar) const
{
    const MVBar* previous = bar.index > 0 ? m_score->GetBar(bar.index - 1) : nullptr;
    // The most sharps and the most flats, measured once each: a key change
    // asks this of every bar that shows the key, stave by stave.
    int sharps = 0;
    int flats = 0;
    for (uint32_t s = 0; s < bar.cellCount; ++s) {
        const MVStave* stave = m_score->GetStave(s);
        if (stave && stave->staffType != MVStaffTypeStandard)
            continue;
        const MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        int key = cell->key;
        // A bar in C shows the naturals that cancel the key before it.
        if (key == MVKeyC && previous)
            if (const MVCell* before = previous->GetCell(s))
                key = before->key;
        if (!MVSignatureKeyInRange(key))
            continue;
        if (key <= MVKeyLastSharp) {
            if (key > sharps)
                sharps = key;
        } else if (key - MVKeyLastSharp > flats) {
            flats = key - MVKeyLastSharp;
        }
    }
    const float sharpWidth = sharps > 0 ? MVKeySignatureWidth(static_cast<MVKeyType>(sharps)) : 0.0f;
    const float flatWidth = flats > 0 ? MVKeySignatureWidth(static_cast<MVKeyType>(MVKeyLastSharp + flats)) : 0.0f;
    return sharpWidth > flatWidth ? sharpWidth : flatWidth;
}

void MVSetKeyCommand::MakeRoom()
{
    FreeSavedBars();
    if (!m_score || !m_cell)
        return;
    MVBar* first = m_cell->bar;
    if (!first || first->index >= m_score->barCount)
        return;
    const uint32_t staveIndex = m_cell->stave ? m_cell->stave->index : kMVIndexNone;
    const MVKeyType newKey = m_cell->key;
    for (uint32_t b = first->index; b < m_score->barCount; ++b) {
        MVBar* bar = m_score->bars[b];
        if (bar == first || bar->showKey) {
            const float widest = WidestKeySignature(*bar);
            const float room = (widest > 0 ? widest + 0.2f : 0.0f) - bar->keyWidth;
            if (room > 0) {
                auto* saved = new (std::nothrow) MVAutoFormatBarData(bar);
                if (saved && m_savedKeyWidths.Add(bar->keyWidth) && m_savedBars.Add(saved)) {
                    saved->SaveLayout(*m_score);
                    const float width = m_score->ConstrainBarWidth(bar, bar->bodyWidth - room);
                    m_score->SetBarBodyWidth(bar, width);
                    // The header now holds the wider signature, so that the
                    // other staves of one key change take no second share
                    // before the next layout.
                    bar->keyWidth += room;
                    // The layout marks the bar if its widths differ from
                    // the last layout's: a key tried on one bar and then
                    // on the next changes no width past them.
                } else {
                    // Without a record the bar could not be put back.
                    if (m_savedKeyWidths.GetCount() > m_savedBars.GetCount())
                        m_savedKeyWidths.SetCount(m_savedBars.GetCount());
                    delete saved;
                }
            }
        }
        const MVCell* cell = bar->GetCell(staveIndex);
        if (cell && cell->key != newKey)
            break;
    }
}

void MVSetKeyCommand::Execute()
{
    // Every bar this marks is stamped: the run's in ExchangeKey, the
    // widened ones in MakeRoom.
    MVNodeLink::PlacedScope placed;
    ExchangeKey();
    MakeRoom();
}

void MVSetKeyCommand::Undo()
{
    MVNodeLink::PlacedScope placed;
    ExchangeKey();
    if (!m_score)
        return;
    for (uint32_t i = 0; i < m_savedBars.GetCount(); ++i) {
        MVAutoFormatBarData* saved = m_savedBars[i];
        MVBar* bar = saved->bar;
        if (!bar)
            continue;
        m_score->SetBarBodyWidth(bar, saved->bodyWidth);
        bar->keyWidth = m_savedKeyWidths[i];
        for (uint32_t s = 0; s < saved->layoutCount && s < bar->cellCount; ++s)
            if (MVCell* cell = bar->GetCell(s))
                m_score->RestoreCellLayout(*cell, saved->layouts[s]);
    }
    m_score->bLayoutDirty = true;
}

void MVSetKeyCommand::NotifyEditor(MVEditorView* view) { MVCommandStaveChanged(view); }

MVCommand* MVSetKeyExecution(MVScore& score, MVBar& bar, MVKeyType key, bool transpose, int direction,
                             uint32_t endBar)
{
    if (!MVSignatureKeyInRange(key))
        return nullptr;
    auto* group = new (std::nothrow) MVGroupCommand("Change key signature of multiple staves");
    if (!group)
        return nullptr;
    for (uint32_t s = 0; s < score.staveCount; ++s) {
        MVStave* stave = score.staves[s];
        if (!stave || stave->staffType == MVStaffTypePercussion)
            continue;
        MVCell* cell = bar.GetCell(s);
        if (!cell || cell->key == key || !MVSignatureKeyInRange(cell->key))
            continue;
        const bool tablature = stave->staffType == MVStaffTypeTablature;
        int semitones = 0;
        if (direction != 0 && (transpose || tablature)) {
            const int d = static_cast<int>(arKeyMajorTonicSemitone[key]) -
                          static_cast<int>(arKeyMajorTonicSemitone[cell->key]);
            if (d != 0) {
                const int up = d < 0 ? d + 12 : d;
                const int down = d < 0 ? d : d - 12;
                semitones = direction > 0 ? up : down;
            }
        }
        MVCell* stop = endBar > bar.index ? score.GetCell(endBar, s) : nullptr;
        auto* command =
            new (std::nothrow) MVSetKeyCommand(&score, cell, key, transpose || tablature, semitones, stop);
        if (group->Add(command) == MVGroupCommand::kNotAdded) {
            delete command;
            delete group;
            return nullptr;
        }
    }
    if (group->GetCount() == 0) {
        delete group;
        return nullptr;
    }
    return group;
}

// --- Time signature ---------------------------------------------------------

bool MVSetTimeSignatureCommand::IsValidSignature(const MVTimeSignature& signature)
{
    // Bar lengths and beat spacing divide by the beat unit.
    return signature.form >= MVTimeCommon && signature.form <= MVTimeNone && signature.beatUnit != 0 &&
           signature.beatUnit <= kMVWholeNoteTime;
}

MVSetTimeSignatureCommand::MVSetTimeSignatureCommand(MVScore* score, MVBar* bar, const MVTimeSignature& signature,
                                                     uint32_t endBar)
    : m_score(score), m_bar(bar), m_signature(signature), m_valid(IsValidSignature(signature))
{
    if (!score || !bar)
        return;
    const MVTimeSignature own = bar->timeSignature;
    for (uint32_t b = bar->index + 1; b < score->barCount && b < endBar && score->bars[b]->timeSignature == own; ++b)
        ++m_run;
}

void MVSetTimeSignatureCommand::Flip()
{
    if (!m_score || !m_bar || !m_valid)
        return;
    const MVTimeSignature former = m_bar->timeSignature;
    for (uint32_t i = 0; i < m_run && m_bar->index + i < m_score->barCount; ++i)
        m_score->SetTimeSignature(m_score->bars[m_bar->index + i], m_signature);
    m_signature = former;
}

void MVSetTimeSignatureCommand::NotifyEditor(MVEditorView* view) { MVCommandScoreSettingsChanged(view); }
