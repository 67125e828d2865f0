/*
 * Changes a score's page and layout settings through commands whose Flip typically exchanges the
 * value held in the command with the one in the score, so that a single routine serves for
 * executing, undoing and redoing. Values with limits are checked in the constructors, and a Flip
 * that finds a bad value or no score leaves the score as it is. The commands set dirty flags and
 * leave the new layout to the score; those that may squeeze bars go through
 * MVPageChangeKeepingBars, which captures the bars first. Free flow differs, with a separate
 * Execute and Undo over a saved array. MVSetPageSizeGroup chains several commands and commits
 * after each, so that the next one measures a score already laid out.
 */
#include "app/commands/MVPageCommands.h"

#include <cmath>
#include <new>

#include "app/layout/MVCellMarkPositions.h"
#include "app/layout/MVAutoLayout.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"

namespace {

// What the score file accepts for a length, in millimetres.
constexpr float kMVPageLargestLength = 10000.0f;

// The smallest stave height the score file accepts: below it a page of
// bars runs into millions of stave heights.
constexpr float kMVPageSmallestStaveHeight = 0.1f;

// The limit is on the magnitude, so negative lengths pass: -5 is accepted as a spacing or margin.
// NaN and the infinities fail. Callers that need a positive length add their own lower bound.
bool MVPageFinite(float v) { return std::isfinite(v) && std::fabs(v) <= kMVPageLargestLength; }

// The custom size is the highest id accepted. Both sides must be at least 1 mm: 210 by 297 passes,
// 0.5 by 297 does not.
bool MVPageSizeAcceptable(LPaperSizeID id, float width, float height)
{
    return id >= 0 && id <= kLPaperSizeCustom && MVPageFinite(width) && MVPageFinite(height) && width >= 1.0f &&
           height >= 1.0f;
}

// The upper bound is inclusive: last is the highest valid mode, not the number of modes, so a
// table of 0 to 2 is checked with 2.
bool MVPageInRange(int32_t value, int32_t last) { return value >= 0 && value <= last; }

// After the exchange the command holds what the score had, which is what the next flip has to put
// back.
template <class T>
void MVPageSwap(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

// Clef, key, time and start-repeat room: where the bar's body starts.
float MVPageHeaderWidth(const MVBar& bar)
{
    // The sum is in stave heights, as are the bar widths; callers multiply by the stave height to
    // get millimetres. The bar's extraWidth is left out.
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

// Changes the layout engine cannot see in the bars (per-system settings)
// need the whole layout.
void MVPageMarkSystemsChanged(MVScore& score)
{
    score.bLayoutDirty = true;
    score.bLayoutWhole = true;
}

// Makes a change that the layout answers by squeezing bars into their
// systems, which moves notes and marks for good: the bars the other state
// had are held and put back exactly, once the first change was laid out.
template <class Change>
void MVPageChangeKeepingBars(MVScore& score, MVPageBarLayouts& held, Change change)
{
    // The capture must come before the change, while the bars still have their present layout. On
    // the first flip from state A to B, held is empty, so nothing is restored and held ends up
    // with A. On the undo the bars of B are captured, A is restored and held ends up with B. Each
    // later flip repeats that exchange.
    MVPageBarLayouts captured;
    captured.Capture(score);
    change();
    if (!held.IsEmpty())
        held.Restore(score);
    // This replaces held after Restore has read from it; the other way round, the bars just
    // captured would be put back instead of those of the other state.
    held.Take(captured);
}

} // namespace

// --- Bar layouts -------------------------------------------------------------------------------

void MVPageBarLayouts::Free()
{
    // The vector holds plain pointers, so the records are deleted before the count is set to zero
    // and the pointers are dropped.
    for (MVAutoFormatBarData* saved : m_bars)
        delete saved;
    m_bars.SetCount(0);
    m_places.SetCount(0);
}

void MVPageBarLayouts::Take(MVPageBarLayouts& other)
{
    // The records held so far are owned here and must be deleted before their pointers are
    // overwritten. Passing the object itself would therefore lose its records.
    Free();
    m_bars = static_cast<LVector<MVAutoFormatBarData*>&&>(other.m_bars);
    m_places = static_cast<LVector<MVNotePlace>&&>(other.m_places);
}

void MVPageBarLayouts::Capture(const MVScore& score)
{
    // Capturing again replaces the earlier records rather than adding to them.
    Free();
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        if (!bar)
            continue;
        auto* saved = new (std::nothrow) MVAutoFormatBarData(bar);
        // When memory runs out for one bar, that bar gets neither a record nor note places, so
        // Restore passes over it, and the capture goes on with the next. Deleting a null record
        // does nothing.
        if (!saved || !m_bars.Add(saved)) {
            delete saved;
            continue;
        }
        saved->SaveLayout(score);
        MVSaveNotePlaces(*bar, m_places);
    }
}

void MVPageBarLayouts::Restore(MVScore& score) const
{
    // Every bar restored is stamped below.
    MVNodeLink::PlacedScope placed;
    // The notes back at their places and in their order first: the cell
    // layouts go back note by note.
    MVRestoreNotePlaces(m_places);
    // The voices are sorted in a pass of their own, after all notes have their places back and
    // before the first cell layout is applied.
    for (MVAutoFormatBarData* saved : m_bars)
        if (saved->bar)
            MVSortBarVoices(*saved->bar);
    for (MVAutoFormatBarData* saved : m_bars) {
        MVBar* bar = saved->bar;
        if (!bar)
            continue;
        // Both counts bound the loop, so a bar whose number of cells differs from the time of the
        // capture is restored for the cells common to both.
        for (uint32_t s = 0; s < saved->layoutCount && s < bar->cellCount; ++s)
            if (MVCell* cell = bar->GetCell(s))
                score.RestoreCellLayout(*cell, saved->layouts[s]);
        // Exactly the width it had, never widened to a minimum.
        bar->bodyWidth = saved->bodyWidth;
        bar->extraWidth = saved->extraWidth;
        MVCommandBarChanged(bar);
    }
    // The restored bars still have to be laid out into systems and pages under the setting that
    // has just come back.
    score.bLayoutDirty = true;
}

// --- Page size and arrangement -----------------------------------------------------------------

MVSetPageSizeCommand::MVSetPageSizeCommand(MVScore* score, LPaperSizeID id, float width, float height)
    : m_score(score), m_id(id), m_width(width), m_height(height), m_valid(MVPageSizeAcceptable(id, width, height))
{
}

// The three size values go in through SetPageSize rather than by a plain swap. With 148 by 210 in
// the command and 210 by 297 in the score, one flip leaves these the other way round, and the next
// flip reverses it.
void MVSetPageSizeCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    // Undo and redo put back the exact bars the other size had; the first
    // execution leaves them to the layout.
    MVPageChangeKeepingBars(*m_score, m_layouts, [this] {
        // The current size is read out first, because SetPageSize replaces it and the command
        // needs it for the next flip.
        const LPaperSizeID id = m_score->paperSize;
        const float width = m_score->pageWidth;
        const float height = m_score->pageHeight;
        m_score->SetPageSize(m_id, m_width, m_height);
        m_id = id;
        m_width = width;
        m_height = height;
    });
}

MVSetPageAlignmentCommand::MVSetPageAlignmentCommand(MVScore* score, MVPageAlignmentType alignment)
    : m_score(score), m_alignment(alignment),
      m_valid(alignment == MVPageAlignmentHorizontal || alignment == MVPageAlignmentVertical)
{
}

void MVSetPageAlignmentCommand::NotifyEditor(MVEditorView* view)
{
    MVCommandKeepViewOnPages(view);
    MVCommandPageChanged(view, false);
}

void MVSetPageAlignmentCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    // The same exchange as a swap, but through the setter. No bar layouts are held for it, unlike
    // for the page size.
    const MVPageAlignmentType current = m_score->pageAlignment;
    m_score->SetPageAlignment(m_alignment);
    m_alignment = current;
}

// --- Stave height and spacings -----------------------------------------------------------------

MVSetStaveHeightCommand::MVSetStaveHeightCommand(MVScore* score, float height)
    : m_score(score), m_height(height), m_valid(MVPageFinite(height) && height >= kMVPageSmallestStaveHeight)
{
}

// The first flip sets the parts flag and leaves the bars to the layout. On later flips Restore has
// put the held bars back and set the layout flag as well.
void MVSetStaveHeightCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    MVPageChangeKeepingBars(*m_score, m_layouts, [this] { MVPageSwap(m_score->staveHeight, m_height); });
    m_score->bPartsDirty = true;
}

MVSetSystemSpacingCommand::MVSetSystemSpacingCommand(MVScore* score, float spacing)
    : m_score(score), m_spacing(spacing), m_valid(MVPageFinite(spacing))
{
}

// The spacing between systems does not change the room a bar has across the page, so no bars are
// captured and a plain exchange is enough.
void MVSetSystemSpacingCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    MVPageSwap(m_score->systemSpacingMM, m_spacing);
    m_score->bPartsDirty = true;
}

MVSetStaveSpacingGlobalCommand::MVSetStaveSpacingGlobalCommand(MVScore* score, float spacing)
    : m_score(score), m_spacing(spacing), m_valid(MVPageFinite(spacing))
{
}

void MVSetStaveSpacingGlobalCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    MVPageSwap(m_score->staveSpacingMM, m_spacing);
    m_score->bPartsDirty = true;
}

MVSetStaveExtraSpaceCommand::MVSetStaveExtraSpaceCommand(MVScore* score, MVSystem* system, uint32_t staveIndex,
                                                         float value)
    : m_score(score), m_system(system), m_stave(staveIndex), m_value(value), m_valid(MVPageFinite(value))
{
}

// The conditions are tested at every flip, since the number of staves or the system's place on a
// page may differ from when the command was made. A flip that stops here leaves the command's
// value unexchanged. The index must lie within both the score's staves and the system's own
// per-stave arrays.
void MVSetStaveExtraSpaceCommand::Flip()
{
    if (!m_score || !m_system || !m_valid || !m_system->page || m_stave >= m_score->staveCount ||
        m_stave >= m_system->perStaveCount || !m_system->extraSpacingMM.Get())
        return;
    MVPageSwap(m_system->extraSpacingMM[m_stave], m_value);
    MVPageMarkSystemsChanged(*m_score);
}

MVCellSpacingCommand::MVCellSpacingCommand(MVScore* score, MVCell* cell, float left, float right)
    : m_score(score), m_cell(cell), m_left(left), m_right(right), m_valid(MVPageFinite(left) && MVPageFinite(right))
{
}

void MVCellSpacingCommand::Flip()
{
    // The system is looked up through the cell's bar at each flip, so the margins exchanged are
    // those of the system that holds the bar at that moment. Without a bar or a system nothing
    // changes.
    MVSystem* system = m_cell && m_cell->bar ? m_cell->bar->system : nullptr;
    if (!m_score || !system || !m_valid)
        return;
    MVPageSwap(system->leftOffset, m_left);
    MVPageSwap(system->rightOffset, m_right);
    MVPageMarkSystemsChanged(*m_score);
}

// --- Display modes and repetitions -------------------------------------------------------------

MVSetMeasureNumberDisplayModeCommand::MVSetMeasureNumberDisplayModeCommand(MVScore* score, int32_t mode)
    : m_score(score), m_mode(mode), m_valid(MVPageInRange(mode, 2))
{
}

void MVSetMeasureNumberDisplayModeCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    MVPageSwap(m_score->measureNumberMode, m_mode);
    // The mode changes no bar and no per-system setting, so the plain layout flag is enough and
    // bLayoutWhole stays as it was.
    m_score->bLayoutDirty = true;
}

MVSetPageNumberModeCommand::MVSetPageNumberModeCommand(MVScore* score, int32_t mode)
    : m_score(score), m_mode(mode), m_valid(MVPageInRange(mode, 3))
{
}

void MVSetPageNumberModeCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    // The loops below run over the page capacity, not over the pages in use, so empty slots are
    // expected and skipped.
    MVPageSwap(m_score->pageNumberMode, m_mode);
    // The numbers are drawn by the page nodes.
    for (uint32_t i = 0; i < m_score->pageCapacity; ++i)
        if (MVPage* page = m_score->pages[i])
            MVCommandDirtyPage(*m_score, page);
    m_score->bLayoutDirty = true;
}

MVSetRepetitionCommand::MVSetRepetitionCommand(MVScore* score, int32_t MVScore::*setting, int32_t value)
    : m_score(score), m_setting(setting), m_value(value), m_valid(MVPageInRange(value, 3))
{
}

// One body serves all the repetition settings: the derived classes pass a pointer to the score
// member they stand for, and the exchange goes through it. A new setting of the same 0 to 3 range
// needs just another small class of this kind.
void MVSetRepetitionCommand::Flip()
{
    if (!m_score || !m_valid)
        return;
    MVPageSwap(m_score->*m_setting, m_value);
    m_score->bLayoutDirty = true;
}

MVSetPartLabelRepetitionCommand::MVSetPartLabelRepetitionCommand(MVScore* score, int32_t value)
    : MVSetRepetitionCommand(score, &MVScore::partLabelRepetition, value)
{
}

MVSetPartFullLabelRepetitionCommand::MVSetPartFullLabelRepetitionCommand(MVScore* score, int32_t value)
    : MVSetRepetitionCommand(score, &MVScore::fullLabelRepetition, value)
{
}

MVSetClefRepetitionCommand::MVSetClefRepetitionCommand(MVScore* score, int32_t value)
    : MVSetRepetitionCommand(score, &MVScore::clefRepetition, value)
{
}

MVSetKeyRepetitionCommand::MVSetKeyRepetitionCommand(MVScore* score, int32_t value)
    : MVSetRepetitionCommand(score, &MVScore::keyRepetition, value)
{
}

MVSetTimeRepetitionCommand::MVSetTimeRepetitionCommand(MVScore* score, int32_t value)
    : MVSetRepetitionCommand(score, &MVScore::timeRepetition, value)
{
}

// --- Hidden staves -----------------------------------------------------------------------------

MVHideEmptyStaveCommand::MVHideEmptyStaveCommand(MVScore* score, uint32_t firstSystem, uint32_t systemCount,
                                                 bool hide, uint32_t staveIndex)
    : m_score(score), m_first(firstSystem), m_count(systemCount), m_hide(hide), m_stave(staveIndex)
{
}

void MVHideEmptyStaveCommand::Flip()
{
    if (!m_score)
        return;
    // From the second flip on, the hide rule is not run again, since it could pick other staves if
    // the music has changed meanwhile. The recorded flags are exchanged instead.
    if (m_applied) {
        // The flags the other state had, exactly: an undone hide gives back
        // the staves the user had hidden before.
        bool changed = false;
        for (Saved& saved : m_saved) {
            MVSystem* system = saved.system;
            // A stave that is beyond the system's or the score's present count is passed over, and
            // its record keeps its flag for a later flip.
            if (saved.stave >= system->perStaveCount || saved.stave >= m_score->staveCount)
                continue;
            changed = changed || system->hidden[saved.stave] != saved.hidden;
            MVPageSwap(system->hidden[saved.stave], saved.hidden);
        }
        if (changed)
            MVPageMarkSystemsChanged(*m_score);
        return;
    }
    // Set before the early returns below, so a first flip that found nothing to do still counts as
    // applied; later flips then go through an empty list.
    m_applied = true;
    // The sum is made in 64 bits so that a large count cannot wrap: first 3 with count 4294967295
    // gives 4294967298, where 32 bits would give 2 and the loop would not run.
    const uint64_t end = static_cast<uint64_t>(m_first) + m_count;
    const bool every = m_stave == kMVIndexNone;
    // One stave is never hidden by the all-staves form.
    if (every && m_score->staveCount < 2)
        return;
    bool changed = false;
    for (uint64_t j = m_first; j < end && j < m_score->systemCount; ++j) {
        MVSystem* system = m_score->systems[j];
        if (!system || !system->IsValid())
            continue;
        // The smaller of the two counts keeps the index valid for the system's hidden flags as
        // well as for the score's staves.
        const uint32_t staves = system->perStaveCount < m_score->staveCount ? system->perStaveCount
                                                                              : m_score->staveCount;
        if (!every && m_stave >= staves)
            continue;
        // Marks where this system's records begin, so that the comparison further down looks at
        // these and not at those of earlier systems.
        const uint64_t mark = m_saved.GetCount();
        // The flags are recorded before anything is changed. The all-staves form records every
        // stave in range, since EmptyStaffHide itself picks the ones it alters; the other form
        // runs the loop once, for m_stave.
        for (uint32_t i = every ? 0 : m_stave; i < (every ? staves : m_stave + 1); ++i)
            if (!m_saved.Add(Saved{system, i, system->hidden[i]}))
                return;
        if (every)
            system->EmptyStaffHide(m_hide);
        else
            system->hidden[m_stave] = m_hide;
        // The flags are compared with their old values, so hiding a stave that was hidden already
        // does not ask for a whole new layout.
        for (uint64_t k = mark; k < m_saved.GetCount(); ++k)
            changed = changed || system->hidden[m_saved[k].stave] != m_saved[k].hidden;
    }
    if (changed)
        MVPageMarkSystemsChanged(*m_score);
}

// --- Measure numbers and note positions --------------------------------------------------------

MVMoveMeasureNumberCommand::MVMoveMeasureNumberCommand(MVScore* score, MVBar* bar, float x, float y)
    : m_score(score), m_bar(MVPageFinite(x) && MVPageFinite(y) ? bar : nullptr), m_x(x), m_y(y)
{
}

void MVMoveMeasureNumberCommand::Flip()
{
    // A null bar also stands for an offset the constructor refused: it stores no bar then, and
    // there is no separate valid flag.
    if (!m_score || !m_bar)
        return;
    MVPageSwap(m_bar->measureNumberX, m_x);
    MVPageSwap(m_bar->measureNumberY, m_y);
    MVCommandBarChanged(m_bar);
}

MVLayoutNotesCommand::MVLayoutNotesCommand(MVScore* score, MVNote* const* notes, uint32_t count,
                                           const float* positions)
    : m_score(score)
{
    // The constructor takes all or nothing. With a missing array, one position that is not finite
    // or no memory, m_count stays 0 and Flip does nothing, so a group of notes is never moved in
    // part.
    if (!notes || !positions || count == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(positions[i]))
            return;
    if (!m_notes.SetArrayCapacity(count) || !m_positions.SetArrayCapacity(count)) {
        m_notes.Free();
        m_positions.Free();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        m_notes[i] = notes[i];
        m_positions[i] = positions[i];
    }
    m_count = count;
}

void MVLayoutNotesCommand::Flip()
{
    if (!m_score || m_count == 0)
        return;
    // The buffer is obtained before any note moves; if that fails, the notes and the kept
    // positions both stay as they were.
    float* read = new (std::nothrow) float[m_count];
    if (!read)
        return;
    // All present positions are read before the first is overwritten, so a note listed twice gets
    // the same old position in both entries. An empty entry keeps the position it was given.
    for (uint32_t i = 0; i < m_count; ++i)
        read[i] = m_notes[i] ? m_notes[i]->position : m_positions[i];
    m_score->SetNotePosition(m_notes, m_positions, m_count);
    // The old positions become the ones for the next flip. The buffer is handed over to
    // m_positions, so it is not deleted here.
    m_positions.Adopt(read);
}

// --- Even bar widths ---------------------------------------------------------------------------

MVAutoLayoutCommand::MVAutoLayoutCommand(MVScore* score, uint32_t barsPerSystem)
    : m_score(score), m_barsPerSystem(barsPerSystem)
{
}

// Each bar goes through a fixed order: capture the marks relative to the notes, compute and set
// the note positions, put the marks back, then set the body width. Marks captured after the notes
// had moved would record the new spacing and lose their old relation to the notes.
void MVRespaceBarsEvenly(MVScore& score, uint32_t barsPerSystem)
{
    LArray<float> widths;
    score.ComputeEvenLayoutBarWidth(widths, barsPerSystem);
    if (!widths.Get())
        return;
    // Every bar respaced is stamped below.
    MVNodeLink::PlacedScope placed;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        const float width = widths[b];
        // A bar without a usable width keeps its layout, while the others are still respaced.
        if (!bar || !std::isfinite(width) || !(width > 0))
            continue;
        // The free marks keep their places among the notes.
        LArray<MVCellMarkRelativeLayout> marks;
        // Tested before anything in the bar is touched: without memory for its marks the bar is
        // left whole, instead of having its notes moved away from them.
        if (bar->cellCount && !marks.SetArrayCapacity(bar->cellCount))
            continue;
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            if (const MVCell* cell = bar->GetCell(c))
                cell->CaptureCellMarkRelativeLayout(marks[c]);
        // The arrays and counters are new for each bar, so no notes or counts carry over from the
        // bar before.
        LArray<MVNote*> notes;
        LArray<float> positions;
        unsigned count = 0, capacity = 0;
        score.ComputeAutoLayout(bar, width, notes, positions, count, capacity, false);
        score.SetNotePosition(notes, positions, count);
        for (uint32_t c = 0; c < bar->cellCount; ++c)
            if (bar->GetCell(c))
                score.LayoutAllCellMarksByRelativePosition(marks[c], width);
        score.SetBarBodyWidth(bar, width);
        MVCommandBarChanged(bar);
    }
    score.bLayoutDirty = true;
}

// Uses the score without a check; Flip, its caller, has already made sure there is one.
void MVAutoLayoutCommand::Respace()
{
    MVRespaceBarsEvenly(*m_score, m_barsPerSystem);
}

void MVAutoLayoutCommand::Flip()
{
    // A stave height of NaN fails the comparison and is refused together with zero and negative
    // heights.
    if (!m_score || m_score->barCount == 0 || m_barsPerSystem == 0 || !(m_score->staveHeight > 0))
        return;
    // Redo puts back the widths and places the first execution made.
    MVPageChangeKeepingBars(*m_score, m_layouts, [this] {
        // m_layouts is the same object the helper calls held, and it is replaced after this lambda
        // has run, so it is empty here just as long as no bars are held. The first flip computes
        // the even widths; on undo and redo the lambda does nothing and the helper's Restore makes
        // the whole change.
        if (m_layouts.IsEmpty())
            Respace();
    });
}

// --- Free flow ---------------------------------------------------------------------------------

MVFreeFlowCommand::MVFreeFlowCommand(MVScore* score, int32_t* saved, uint32_t count)
    : m_score(score), m_saved(saved), m_count(saved ? count : 0)
{
}

MVFreeFlowCommand::~MVFreeFlowCommand() { delete[] m_saved; }

// The breaks are read at the moment of execution, so a redo records them afresh before clearing
// them. The loop stops at the smaller of the array's size and the present bar count, which keeps
// it inside both.
void MVFreeFlowCommand::Execute()
{
    if (!m_score)
        return;
    for (uint32_t b = 0; b < m_count && b < m_score->barCount; ++b) {
        MVBar* bar = m_score->bars[b];
        m_saved[b] = bar->layoutBreak;
        bar->layoutBreak = 0;
    }
    if (m_score->barCount)
        m_score->bLayoutDirty = true;
}

// The breaks go back by index, so the bars must stand in the order they had when Execute ran.
void MVFreeFlowCommand::Undo()
{
    if (!m_score)
        return;
    for (uint32_t b = 0; b < m_count && b < m_score->barCount; ++b)
        m_score->bars[b]->layoutBreak = m_saved[b];
    if (m_score->barCount)
        m_score->bLayoutDirty = true;
}

// A score without bars still yields a command, with no array and a count of 0. A null result thus
// means lack of memory and not an empty score.
MVCommand* MVFreeFlowExecution(MVScore& score)
{
    int32_t* saved = nullptr;
    if (score.barCount) {
        saved = new (std::nothrow) int32_t[score.barCount]();
        if (!saved)
            return nullptr;
    }
    MVCommand* command = new (std::nothrow) MVFreeFlowCommand(&score, saved, score.barCount);
    // If the command could not be allocated, its constructor never ran and nothing owns the array
    // yet, so it is deleted here.
    if (!command)
        delete[] saved;
    return command;
}

// --- Rescale -----------------------------------------------------------------------------------

MVRescaleScoreCommand::MVRescaleScoreCommand(MVScore* score) : m_score(score)
{
    // The height is worked out here, not in Flip. Whenever no smaller height is found, m_height
    // keeps its -1, which both Flip and the factory take as nothing to do.
    if (!score || !(score->staveHeight > 0) || !std::isfinite(score->staveHeight))
        return;
    float widest = 0;
    for (uint32_t b = 0; b < score->barCount; ++b) {
        const MVBar* bar = score->bars[b];
        const MVSystem* system = bar ? bar->system : nullptr;
        if (!system || !system->page)
            continue;
        // The room for bars in millimetres: the page width less the system's margins, the label
        // indent and the brace indent.
        const float available = score->pageWidth - (system->leftOffset + system->rightOffset) -
                                score->GetPartLabelIndent(system->partLabelMode) - score->braceIndent;
        // A system without room gives no ratio to scale by.
        if (!(available > 0))
            continue;
        // The justification stretch is not room the bar needs.
        const float ratio = (MVPageHeaderWidth(*bar) + bar->bodyWidth) * score->staveHeight / available;
        if (std::isfinite(ratio) && ratio > widest)
            widest = ratio;
    }
    // The score is scaled down but never up. In the example above, 8 mm divided by 1.25 gives 6.4
    // mm, at which the 25 stave heights take exactly the 160 mm.
    if (widest > 1) {
        const float height = score->staveHeight / widest;
        // A bar that needs so much room is not scaled down into dust.
        if (std::isfinite(height) && height >= kMVPageSmallestStaveHeight)
            m_height = height;
    }
}

// After a flip m_height holds the height the score had before, so GetStaveHeight gives the
// rescaled height just until the command is first executed.
void MVRescaleScoreCommand::Flip()
{
    if (!m_score || !(m_height > 0))
        return;
    MVPageChangeKeepingBars(*m_score, m_layouts, [this] { MVPageSwap(m_score->staveHeight, m_height); });
    m_score->bPartsDirty = true;
}

MVCommand* MVRescaleScoreCheckViableExecution(MVScore& score)
{
    auto* command = new (std::nothrow) MVRescaleScoreCommand(&score);
    // The command does its own measuring, so it has to be built before it is known whether there
    // is anything to do; one without a usable height is thrown away.
    if (command && !(command->GetStaveHeight() > 0)) {
        delete command;
        return nullptr;
    }
    return command;
}

// --- Marks beyond the page ---------------------------------------------------------------------

MVMoveOffPageAttachmentsCommand::MVMoveOffPageAttachmentsCommand(MVScore* score) : m_score(score)
{
    // The marks are collected once, at construction, from the positions they have then. The score
    // must therefore be laid out before the command is made.
    CheckOffPageAttachment();
}

void MVMoveOffPageAttachmentsCommand::CheckOffPageAttachment()
{
    if (!m_score)
        return;
    MVScore& score = *m_score;
    const float unit = score.staveHeight;
    const float width = score.pageWidth;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        if (!bar || !bar->system || !bar->system->page)
            continue;
        // Millimetres from the left edge of the bar's own page: with pages
        // side by side a later page's offset in the view is not part of
        // it, or every mark there would lie beyond its page.
        const float start = bar->pageX + MVPageHeaderWidth(*bar) * unit;
        const auto check = [&](MVCellMark* mark, LVector<Record>& out) {
            // Just the mark's own point counts, not how wide it is drawn. With a unit of 8 mm, an
            // offset of 0.5, a bar position of 12 and a start of 120 mm, x is 220 mm, beyond a 210
            // mm page. A point exactly on either edge is still on the page.
            const float x = (mark->binding.xOffset + mark->GetBarPosition()) * unit + start;
            if (x >= 0 && x <= width)
                return;
            // The record is the binding the mark is to get: a copy of the present one with the
            // horizontal offset cleared. Nothing is moved until Flip.
            Record record{mark, mark->binding};
            record.binding.xOffset = 0;
            out.Add(record);
        };
        for (uint32_t s = 0; s < score.staveCount && s < bar->cellCount; ++s) {
            MVCell* cell = bar->cells[s];
            if (!cell)
                continue;
            // Tempo changes belong to the bar and not to a cell, so they are taken with the first
            // stave alone; otherwise each would be recorded once per stave, and an even number of
            // exchanges would cancel out.
            if (s == 0)
                for (MVDynamicTempo* t = bar->dynamicTempos.GetHead(); t; t = static_cast<MVDynamicTempo*>(t->next))
                    check(t, m_tempos);
            for (MVDynamics* d = cell->dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next))
                check(d, m_dynamics);
            for (MVCellText* t = cell->cellTexts.GetHead(); t; t = static_cast<MVCellText*>(t->next))
                check(t, m_texts);
            for (MVChord* c = cell->chords.GetHead(); c; c = static_cast<MVChord*>(c->next))
                check(c, m_chords);
        }
    }
}

bool MVMoveOffPageAttachmentsCommand::IsViable() const
{
    return !m_tempos.IsEmpty() || !m_dynamics.IsEmpty() || !m_texts.IsEmpty() || !m_chords.IsEmpty();
}

void MVMoveOffPageAttachmentsCommand::Flip()
{
    if (!m_score)
        return;
    LVector<Record>* lists[] = {&m_tempos, &m_dynamics, &m_texts, &m_chords};
    for (LVector<Record>* list : lists)
        for (Record& record : *list) {
            // The position, the horizontal offset and the note are exchanged together, so the undo
            // brings back the full horizontal anchor and not the offset alone. Other parts of the
            // binding, even though the record has a copy of them, are left alone.
            MVCellBinding& binding = record.mark->binding;
            MVPageSwap(binding.x, record.binding.x);
            MVPageSwap(binding.xOffset, record.binding.xOffset);
            MVPageSwap(binding.note, record.binding.note);
            MVCommandDirtyInCell(record.mark->link, record.mark->GetCell());
        }
    if (IsViable())
        m_score->bLayoutDirty = true;
}

MVCommand* MVMoveOffPageAttachmentsExecution(MVScore& score)
{
    auto* command = new (std::nothrow) MVMoveOffPageAttachmentsCommand(&score);
    if (command && !command->IsViable()) {
        delete command;
        return nullptr;
    }
    return command;
}

// --- The page-size group -----------------------------------------------------------------------

MVGroupCommand* MVSetPageSizeGroup(MVScore& score, LPaperSizeID id, float width, float height)
{
    // Refused before any step is made: the page-size command would do nothing with a bad size, but
    // the free flow after it would still remove all breaks.
    if (!MVPageSizeAcceptable(id, width, height))
        return nullptr;
    auto* group = new (std::nothrow) MVGroupCommand("Set Page Size");
    if (!group)
        return nullptr;
    // Each step is laid out before the next factory measures the score.
    const auto step = [&](MVCommand* command) {
        // A factory returns null when it has nothing to do or no memory, so a null step is passed
        // over.
        if (!command)
            return false;
        // A command the group did not accept is still owned here, and it is deleted without having
        // been executed.
        if (group->Add(command) == MVGroupCommand::kNotAdded) {
            delete command;
            return false;
        }
        command->Execute();
        score.CommitChange();
        return true;
    };
    // If this step fails, the score has not been touched yet, so deleting the group is enough and
    // there is nothing to undo.
    if (!step(new (std::nothrow) MVSetPageSizeCommand(&score, id, width, height))) {
        delete group;
        return nullptr;
    }
    // The results of these three are ignored, since the new page size stands without them. Their
    // order matters: clearing the breaks changes which bars share a system, the rescale measures
    // bars against those systems, and the marks are checked last, because their place in
    // millimetres depends on the stave height.
    step(MVFreeFlowExecution(score));
    step(MVRescaleScoreCheckViableExecution(score));
    step(MVMoveOffPageAttachmentsExecution(score));
    return group;
}
