// Range marks: binding positions, creation, attachment to the cells they
// start and end in, moves with cell contents and notes, the lookup of the
// mark over a place, and the records that cut overlapping marks.

#include <cmath>
#include <new>

#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"

namespace {

// Two coordinates count as equal when they differ by less than this.
constexpr float kMVRangeMarksTolerance = 0.0001f;

// The tables here are indexed by the enum value, so their order must follow the enum.
const char* const kMVOctaveMarkNames[kMVOctaveMarkTypeCount] = {
    "8va(One octave higher)", "8vb(One octave lower)", "15ma(Two octaves higher)", "15mb(Two octaves lower)"};
const char* const kMVOctaveMarkLabels[kMVOctaveMarkTypeCount] = {"8va", "8vb", "15ma", "15mb"};
const int kMVOctaveMarkShifts[kMVOctaveMarkTypeCount] = {1, -1, 2, -2};
const char* const kMVPedalLineNames[kMVPedalLineTypeCount] = {"Pedal", "Pedal (No line)", "Pedal lift",
                                                              "Pedal lift again", "Pedal lift finally"};

// The registration vector of a kind in a cell's marks.
LVector<MVHairpin*>& MVRangeMarksOf(MVCellRangeMarks& m, const MVHairpin*) { return m.hairpins; }
// The pointer argument only selects the overload and is never read. MVRangeMarksAround relies on
// this when it passes a null pointer of the kind.
LVector<MVOctaveMark*>& MVRangeMarksOf(MVCellRangeMarks& m, const MVOctaveMark*) { return m.octaveMarks; }
LVector<MVPedalLine*>& MVRangeMarksOf(MVCellRangeMarks& m, const MVPedalLine*) { return m.pedalLines; }
LVector<MVGuitarLine*>& MVRangeMarksOf(MVCellRangeMarks& m, const MVGuitarLine*) { return m.guitarLines; }
LVector<MVVibrato*>& MVRangeMarksOf(MVCellRangeMarks& m, const MVVibrato*) { return m.vibratos; }

// The score's vector of a kind.
LVector<MVHairpin*>& MVRangeMarksScoreVector(MVScore& s, const MVHairpin*) { return s.hairpins; }
LVector<MVOctaveMark*>& MVRangeMarksScoreVector(MVScore& s, const MVOctaveMark*) { return s.octaveMarks; }
LVector<MVPedalLine*>& MVRangeMarksScoreVector(MVScore& s, const MVPedalLine*) { return s.pedalLines; }
LVector<MVGuitarLine*>& MVRangeMarksScoreVector(MVScore& s, const MVGuitarLine*) { return s.guitarLines; }
LVector<MVVibrato*>& MVRangeMarksScoreVector(MVScore& s, const MVVibrato*) { return s.vibratos; }

template <class T>
bool MVRangeMarksContains(const LVector<T*>& v, const T* mark)
{
    for (const T* m : v)
        if (m == mark)
            return true;
    return false;
}

// Keeps the order of the others.
template <class T>
void MVRangeMarksRemove(LVector<T*>& v, const T* mark)
{
    // Compacts in place: w never passes r, so no unread entry is overwritten. From {a, m, b},
    // removing m leaves {a, b}; a mark that is not in the vector changes nothing.
    uint64_t w = 0;
    for (uint64_t r = 0; r < v.GetCount(); ++r)
        if (v[r] != mark)
            v[w++] = v[r];
    v.SetCount(w);
}

// Listing a mark twice has no effect, so the attach and restore paths can call this without
// checking first. A null cell is ignored.
template <class T>
void MVRangeMarksRegister(MVCell* cell, T* mark)
{
    if (!cell)
        return;
    MVCellRangeMarks* marks = cell->EditMarks();
    if (!marks)
        return;
    LVector<T*>& v = MVRangeMarksOf(*marks, mark);
    if (!MVRangeMarksContains(v, mark))
        v.Add(mark);
}

template <class T>
void MVRangeMarksUnregister(MVCell* cell, const T* mark)
{
    if (cell && cell->HasRangeMarks())
        MVRangeMarksRemove(MVRangeMarksOf(*cell->EditMarks(), mark), mark);
}

// Takes the bar's stored index as it is. MVRangeMarksScoreBarIndex also checks that the score
// holds the bar at that index.
uint32_t MVRangeMarksBarIndex(const MVCell* cell)
{
    return cell && cell->bar ? cell->bar->index : kMVIndexNone;
}

uint32_t MVRangeMarksStaveIndex(const MVCell* cell)
{
    return cell && cell->stave ? cell->stave->index : kMVIndexNone;
}

// The bar's place in the score; none for a bar the score does not hold.
uint32_t MVRangeMarksScoreBarIndex(const MVScore& score, const MVCell* cell)
{
    const MVBar* bar = cell ? cell->bar : nullptr;
    // The bound is tested before the array is read, and the pointer comparison rejects a bar whose
    // index belongs to some other bar of the score.
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar ? bar->index : kMVIndexNone;
}

// Bars between two cells of the score; none when either is outside it.
uint32_t MVRangeMarksSpan(const MVScore& score, const MVCell* a, const MVCell* b)
{
    const uint32_t i = MVRangeMarksScoreBarIndex(score, a);
    const uint32_t k = MVRangeMarksScoreBarIndex(score, b);
    if (i == kMVIndexNone || k == kMVIndexNone)
        return kMVIndexNone;
    // The smaller index is subtracted from the larger, as the unsigned difference would wrap
    // otherwise: bars 3 and 7 give 4 in either order.
    return i < k ? k - i : i - k;
}

// A mark attached between the cells: the longest span grows to take it;
// one with an end outside the score is measured once the bars are in.
void MVRangeMarksNoteSpan(MVScore& score, const MVCell* start, const MVCell* end)
{
    const uint32_t span = MVRangeMarksSpan(score, start, end);
    if (span == kMVIndexNone)
        score.ForgetRangeMarkSpan();
    else if (span > score.rangeMarkSpan)
        score.rangeMarkSpan = span;
}

template <class T>
void MVRangeMarksWidestSpan(const MVScore& score, const LVector<T*>& marks, uint32_t& widest)
{
    for (const T* m : marks) {
        if (!m || m->points.IsEmpty())
            continue;
        // A mark with an end outside the score, or with no cell, has no span and does not count
        // towards the widest.
        const uint32_t span = MVRangeMarksSpan(score, m->GetStart()->cell, m->GetEnd()->cell);
        if (span != kMVIndexNone && span > widest)
            widest = span;
    }
}

// The split's equality: y does not count.
bool MVRangeMarksSamePlace(const MVBindingPosition& a, const MVBindingPosition& b)
{
    // Notes are compared by identity. A point bound to a note and an unbound point at the same bar
    // position are therefore different places.
    return a.cell == b.cell && a.binding.note == b.binding.note &&
           std::fabs(a.binding.xOffset - b.binding.xOffset) < kMVRangeMarksTolerance &&
           std::fabs(a.binding.x - b.binding.x) < kMVRangeMarksTolerance;
}

bool MVRangeMarksSamePoint(const MVBindingPosition& a, const MVBindingPosition& b)
{
    return MVRangeMarksSamePlace(a, b) && std::fabs(a.binding.y - b.binding.y) < kMVRangeMarksTolerance;
}

// An octave mark changes the frets of the tablature notes under it.
template <class T>
void MVRangeMarksTouchTablature(const T&)
{
}

// Preferred over the empty template for octave marks. It finds the bars through the mark's two
// cells, so attaching calls it after setting them and detaching before clearing them.
void MVRangeMarksTouchTablature(const MVOctaveMark& mark)
{
    const MVBindingPosition* s = mark.GetStart();
    const MVBindingPosition* e = mark.GetEnd();
    if (!s || !e || !s->cell || !e->cell || !s->cell->stave || s->cell->stave->staffType != MVStaffTypeTablature)
        return;
    const MVScore* score = MVGetScore(s->cell->bar);
    const uint32_t a = MVRangeMarksBarIndex(s->cell);
    const uint32_t b = MVRangeMarksBarIndex(e->cell);
    const uint32_t stave = s->cell->stave->index;
    if (!score || a == kMVIndexNone || b == kMVIndexNone)
        return;
    // Goes from the lower to the higher bar, both included, whichever end comes first, and stops
    // at the last bar of the score.
    for (uint32_t i = a < b ? a : b; i <= (a < b ? b : a) && i < score->barCount; ++i)
        if (MVCell* cell = score->GetCell(i, stave))
            cell->MarkVoicesChanged();
}

// The height is passed separately because a cut end takes its place from the cutting mark but its
// y from the mark that is cut.
MVRangeMarkSplitPosition MVRangeMarksSplitPositionOf(const MVBindingPosition& p, float y)
{
    MVRangeMarkSplitPosition out;
    out.cell = p.cell;
    out.x = p.binding.x;
    out.y = y;
    out.xOffset = p.binding.xOffset;
    out.note = p.binding.note;
    return out;
}

// The mark enters the score's vector only once it has both its points, so a failed allocation
// leaves the score as it was. It is not attached to a cell here; AttachRangeMark does that.
template <class T>
T* MVRangeMarksCreate(MVScore& score, typename T::TypeEnum type)
{
    T* mark = new (std::nothrow) T;
    if (!mark)
        return nullptr;
    mark->type = type;
    for (int i = 0; i < 2; ++i) {
        typename T::PointType* point = new (std::nothrow) typename T::PointType;
        // A point that could not be added is not yet owned by the mark and is deleted by itself;
        // deleting the mark frees the point added before it.
        if (!point || !mark->points.Add(point)) {
            delete point;
            delete mark;
            return nullptr;
        }
    }
    if (!MVRangeMarksScoreVector(score, mark).Add(mark)) {
        delete mark;
        return nullptr;
    }
    return mark;
}

// The mark's registrations in a cell, taken off its other cell; the mark
// keeps both cells.
template <class T>
void MVRangeMarksLeaveOtherCells(MVCell& cell, LVector<T*>& marks)
{
    for (T* mark : marks) {
        if (!mark || mark->points.IsEmpty())
            continue;
        MVCell* s = mark->GetStart()->cell;
        // The other end's cell, as seen from this one. When both ends lie in this cell, other is
        // the cell itself and nothing is unregistered.
        MVCell* other = s == &cell ? mark->GetEnd()->cell : s;
        if (other && other != &cell)
            MVRangeMarksUnregister(other, mark);
        mark->ClearLinks();
    }
}

template <class T>
void MVRangeMarksRestoreOtherCells(MVCell& cell, LVector<T*>& marks)
{
    for (T* mark : marks) {
        if (!mark || mark->points.IsEmpty())
            continue;
        MVCell* s = mark->GetStart()->cell;
        MVCell* other = s == &cell ? mark->GetEnd()->cell : s;
        // Works because MVRangeMarksLeaveOtherCells left the cells in the mark's points. A mark
        // that is still listed there is not added again.
        if (other && other != &cell)
            MVRangeMarksRegister(other, mark);
        // The layout makes the pieces again and the scene their nodes.
        mark->bSegmentsChanged = true;
    }
}

// One mark that reaches into a cell going away: its notes there become
// positions, it leaves its other cell and the scene, its points lose
// every cell.
template <class T>
void MVRangeMarksDetachOneOfCell(MVCell& cell, T* mark)
{
    for (typename T::PointType* p : mark->points) {
        if (!p)
            continue;
        // A note of this cell goes with it: its place stays.
        if (p->cell == &cell && p->binding.note) {
            // The position has to be read while the note is still bound: from then on
            // MVGetBindingBarPosition falls back to x.
            p->binding.x = p->binding.note->GetBarPosition();
            p->binding.note = nullptr;
        }
    }
    if (!mark->points.IsEmpty()) {
        MVCell* s = mark->GetStart()->cell;
        MVCell* other = s == &cell ? mark->GetEnd()->cell : s;
        // Only the other cell's list is changed here. This cell's list may be the one the caller
        // is walking, and MVRangeMarksDetachOfCell empties it in one go afterwards.
        if (other && other != &cell)
            MVRangeMarksUnregister(other, mark);
    }
    mark->ClearLinks();
    mark->DropPieces();
    for (typename T::PointType* p : mark->points)
        if (p)
            p->cell = nullptr;
}

template <class T>
void MVRangeMarksDetachOfCell(MVCell& cell, LVector<T*>& marks)
{
    for (T* mark : marks)
        if (mark)
            MVRangeMarksDetachOneOfCell(cell, mark);
    marks.SetCount(0);
}

// The marks of the whole score that still name the cell in a point, also
// those a hidden part left listed in their other cell only.
template <class T>
void MVRangeMarksForgetCell(MVCell& cell, const LVector<T*>& marks)
{
    for (T* mark : marks) {
        if (!mark)
            continue;
        bool names = false;
        // All points are looked at, not just the ends, since pieces hold points in cells that need
        // not list the mark. The detach waits until the loop is over because it deletes the points
        // between the ends.
        for (const typename T::PointType* p : mark->points)
            names = names || (p && p->cell == &cell);
        if (names)
            MVRangeMarksDetachOneOfCell(cell, mark);
    }
}

} // namespace

// --- Names and shifts ------------------------------------------------------------

const char* MVGetOctaveMarkName(int32_t type)
{
    return type >= 0 && type < kMVOctaveMarkTypeCount ? kMVOctaveMarkNames[type] : "";
}

const char* MVGetPedalLineName(int32_t type)
{
    return type >= 0 && type < kMVPedalLineTypeCount ? kMVPedalLineNames[type] : "";
}

const char* MVGetOctaveMarkLabel(int32_t type)
{
    return type >= 0 && type < kMVOctaveMarkTypeCount ? kMVOctaveMarkLabels[type] : "";
}

const char* MVGetGuitarLineText(int32_t type)
{
    if (type == MVGuitarLinePalmMute)
        return "P.M.";
    if (type == MVGuitarLineLetRing)
        return "let ring";
    return "";
}

// The shift counts octaves, not semitones or steps: 15mb gives -2.
int MVGetOctaveMarkShift(int32_t type)
{
    return type >= 0 && type < kMVOctaveMarkTypeCount ? kMVOctaveMarkShifts[type] : 0;
}

// A bound note takes precedence over the stored x, so the end follows the note when it moves.
float MVGetBindingBarPosition(const MVCellBinding& binding)
{
    return binding.note ? binding.note->GetBarPosition() : binding.x;
}

// --- Binding positions -------------------------------------------------------------

bool MVBindingPosition::operator<(const MVBindingPosition& other) const
{
    // Within a cell the bar position decides, between cells the bar index. Two cells of the same
    // bar on different staves are unordered, as are points where a cell or bar is absent on one
    // side, so "neither is less" does not mean the same place.
    if (cell == other.cell)
        return MVGetBindingBarPosition(binding) < MVGetBindingBarPosition(other.binding);
    if (!cell || !other.cell || !cell->bar || !other.cell->bar)
        return false;
    return cell->bar->index < other.cell->bar->index;
}

// Zone 0 is above the stave, 1 its upper half, 2 its lower half, and 3 below it or without a cell.
// With the fallback height 1, y = 0.3 gives 1, 0.5 gives 2 and 1.0 gives 3. The output y is set in
// every case, before the cell is tested.
int MVBindingPosition::GetVerticalZone(float& y) const
{
    y = binding.y;
    if (!cell)
        return 3;
    if (binding.y < 0)
        return 0;
    const float h = cell->stave ? cell->stave->GetStaveHeight() : 1.0f;
    if (binding.y < 0.5f * h)
        return 1;
    if (binding.y < h)
        return 2;
    return 3;
}

// The origin of the cell's contents within its system: x lies past the clef, key, time signature
// and repeat margin. The binding's own x and y are not added. Without a bar or system the result
// is {0, 0}.
LPointTemplate<float> MVBindingPosition::GetCellPosition() const
{
    const MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || !bar->system)
        return {0, 0};
    const float x = bar->systemX + bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
    const float y = cell->stave ? bar->system->ComputeStaveOffset(cell->stave->index) : 0.0f;
    return {x, y};
}

// --- The mark template --------------------------------------------------------------

template <class Type, class Point>
bool MVRangeMark<Type, Point>::IsStartPoint(const MVBindingPosition& p) const
{
    const Point* s = GetStart();
    return s && MVRangeMarksSamePoint(*s, p);
}

template <class Type, class Point>
bool MVRangeMark<Type, Point>::IsEndPoint(const MVBindingPosition& p) const
{
    const Point* e = GetEnd();
    return e && MVRangeMarksSamePoint(*e, p);
}

template <class Type, class Point>
bool MVRangeMark<Type, Point>::InRange(const MVCell* cell, float x) const
{
    if (!cell || !cell->stave || !cell->bar || points.IsEmpty())
        return false;
    const Point* s = GetStart();
    const Point* e = GetEnd();
    if (!s || !e || !s->cell || !s->cell->bar || !e->cell || !e->cell->bar)
        return false;
    // The stave is taken from the start cell alone, since a mark runs along one stave.
    if (MVRangeMarksStaveIndex(s->cell) != cell->stave->index)
        return false;
    const uint32_t b = cell->bar->index;
    const uint32_t bs = s->cell->bar->index;
    const uint32_t be = e->cell->bar->index;
    const float xs = MVGetBindingBarPosition(s->binding);
    const float xe = MVGetBindingBarPosition(e->binding);
    // Both ends are included, and x matters only in the first and last bar. For a mark from bar 2
    // at 0.5 to bar 4 at 0.25, bar 2 at 0.4 is outside, bar 3 is inside at any x, and bar 4 at
    // 0.25 is inside but at 0.3 is not.
    return (bs < b || (bs == b && x >= xs)) && (b < be || (b == be && x <= xe));
}

// The members above are defined in a source file, so each kind is instantiated here for other
// files to link against. A new kind needs its own line.
template class MVRangeMark<MVHairpinType, MVHairpinPoint>;
template class MVRangeMark<MVOctaveMarkType, MVBindingPosition>;
template class MVRangeMark<MVPedalLineType, MVBindingPosition>;
template class MVRangeMark<MVGuitarLineType, MVBindingPosition>;
template class MVRangeMark<MVVibratoType, MVBindingPosition>;

// --- Creation and attachment ---------------------------------------------------------

MVHairpin* MVScore::CreateRangeMark(MVHairpinType type)
{
    if (type < 0 || type >= kMVHairpinTypeCount)
        return nullptr;
    MVHairpin* mark = MVRangeMarksCreate<MVHairpin>(*this, type);
    if (mark) {
        mark->points[0]->opening = type == MVHairpinOpening ? 0.0f : 0.175f;
        mark->points[1]->opening = type == MVHairpinOpening ? 0.175f : 0.0f;
    }
    return mark;
}

MVOctaveMark* MVScore::CreateRangeMark(MVOctaveMarkType type)
{
    if (type < 0 || type >= kMVOctaveMarkTypeCount)
        return nullptr;
    return MVRangeMarksCreate<MVOctaveMark>(*this, type);
}

MVPedalLine* MVScore::CreateRangeMark(MVPedalLineType type)
{
    if (type < 0 || type >= kMVPedalLineTypeCount)
        return nullptr;
    return MVRangeMarksCreate<MVPedalLine>(*this, type);
}

// No range check, unlike the kinds above: a type outside the enum is allowed and draws a line
// without text.
MVGuitarLine* MVScore::CreateRangeMark(MVGuitarLineType type)
{
    return MVRangeMarksCreate<MVGuitarLine>(*this, type);
}

MVVibrato* MVScore::CreateRangeMark(MVVibratoType type)
{
    return MVRangeMarksCreate<MVVibrato>(*this, type);
}

// Does not touch the cells' lists, so an attached mark must be detached first or its cells would
// keep a dangling pointer. The mark's destructor frees its points and links.
template <class T>
void MVScore::DestroyRangeMark(T* mark)
{
    if (!mark)
        return;
    MVRangeMarksRemove(MVRangeMarksScoreVector(*this, mark), mark);
    delete mark;
}

// Sets the cells of the two ends and lists the mark in them; x, y and note of the points stay as
// they are. Earlier cells are not cleaned up, so a mark that is already attached has to be
// detached first. With a null cell nothing changes.
template <class T>
void MVScore::AttachRangeMark(T* mark, MVCell* startCell, MVCell* endCell)
{
    if (!mark || !startCell || !endCell || mark->points.IsEmpty())
        return;
    mark->GetStart()->cell = startCell;
    mark->GetEnd()->cell = endCell;
    MVRangeMarksNoteSpan(*this, startCell, endCell);
    MVRangeMarksRegister(startCell, mark);
    if (endCell != startCell)
        MVRangeMarksRegister(endCell, mark);
    // The pieces belong to the former place, so the scene has to make its links again.
    mark->bSegmentsChanged = true;
    // New nodes: the scene must visit the start bar.
    if (startCell->bar)
        startCell->bar->MarkSceneChanged();
    MVRangeMarksTouchTablature(*mark);
    bLayoutDirty = true;
}

// The mark stays in the score's vector, and its ends keep their x, y and note, so it can be
// attached again later. The tablature update and the cells' lists need the cells, which is why
// these are cleared last.
template <class T>
void MVScore::DetachRangeMark(T* mark)
{
    if (!mark || mark->points.IsEmpty())
        return;
    MVRangeMarksTouchTablature(*mark);
    MVCell* s = mark->GetStart()->cell;
    MVCell* e = mark->GetEnd()->cell;
    MVRangeMarksUnregister(s, mark);
    if (e != s)
        MVRangeMarksUnregister(e, mark);
    mark->ClearLinks();
    mark->DropPieces();
    mark->GetStart()->cell = nullptr;
    mark->GetEnd()->cell = nullptr;
    bLayoutDirty = true;
}

// Moves every end that lies in oldCell to newCell, and returns false when neither does. A mark
// from A to B moved from A to C runs from C to B; one that lies wholly in A ends up wholly in C.
// The cells are read first because detaching clears them.
template <class T>
bool MVScore::MoveRangeMark(MVCell* newCell, MVCell* oldCell, T* mark)
{
    if (!mark || mark->points.IsEmpty())
        return false;
    MVCell* s = mark->GetStart()->cell;
    MVCell* e = mark->GetEnd()->cell;
    if (s == oldCell) {
        DetachRangeMark(mark);
        AttachRangeMark(mark, newCell, e == oldCell ? newCell : e);
        if (s)
            bLayoutDirty = true;
        return true;
    }
    if (e == oldCell) {
        DetachRangeMark(mark);
        AttachRangeMark(mark, s, newCell);
        return true;
    }
    return false;
}

// Follows a note into its new cell: only ends bound to that note move, and both do when both are
// bound to it. The binding survives, as attaching leaves it alone. False means that no end had to
// change its cell.
template <class T>
bool MVScore::MoveRangeMark(MVCell* cell, T* mark, MVNote* note)
{
    if (!mark || mark->points.IsEmpty() || !note)
        return false;
    MVCell* s = mark->GetStart()->cell;
    MVCell* e = mark->GetEnd()->cell;
    const bool atStart = mark->GetStart()->binding.note == note && cell != s;
    const bool atEnd = mark->GetEnd()->binding.note == note && cell != e;
    if (!atStart && !atEnd)
        return false;
    DetachRangeMark(mark);
    AttachRangeMark(mark, atStart ? cell : s, atEnd ? cell : e);
    return true;
}

// The cell keeps its own list and the marks keep their cells; only the registrations at the far
// ends go. That is what lets RestoreRangeMarkRegistrations put them back later. The four methods
// after this do the same for the other kinds.
void MVScore::DetachHairpins(MVCell& cell)
{
    if (cell.HasRangeMarks())
        MVRangeMarksLeaveOtherCells(cell, cell.EditMarks()->hairpins);
}

void MVScore::DetachOctaveMarks(MVCell& cell)
{
    if (cell.HasRangeMarks())
        MVRangeMarksLeaveOtherCells(cell, cell.EditMarks()->octaveMarks);
}

void MVScore::DetachPedalLines(MVCell& cell)
{
    if (cell.HasRangeMarks())
        MVRangeMarksLeaveOtherCells(cell, cell.EditMarks()->pedalLines);
}

void MVScore::DetachGuitarLines(MVCell& cell)
{
    if (cell.HasRangeMarks())
        MVRangeMarksLeaveOtherCells(cell, cell.EditMarks()->guitarLines);
}

void MVScore::DetachVibratos(MVCell& cell)
{
    if (cell.HasRangeMarks())
        MVRangeMarksLeaveOtherCells(cell, cell.EditMarks()->vibratos);
}

// The counterpart of the five detach methods above, for all kinds at once. It starts from this
// cell's own lists, so they must still be intact.
void MVScore::RestoreRangeMarkRegistrations(MVCell& cell)
{
    if (!cell.HasRangeMarks())
        return;
    MVCellRangeMarks& m = *cell.EditMarks();
    MVRangeMarksRestoreOtherCells(cell, m.hairpins);
    MVRangeMarksRestoreOtherCells(cell, m.octaveMarks);
    MVRangeMarksRestoreOtherCells(cell, m.pedalLines);
    MVRangeMarksRestoreOtherCells(cell, m.guitarLines);
    MVRangeMarksRestoreOtherCells(cell, m.vibratos);
}

// For a cell that goes for good: the marks stay in the score's vectors but without cells, and this
// cell's lists end up empty. Unlike the detach methods per kind, this cannot be reverted by
// restoring the registrations.
void MVScore::DetachRangeMarksOfCell(MVCell& cell)
{
    if (!cell.HasRangeMarks())
        return;
    MVCellRangeMarks& m = *cell.EditMarks();
    MVRangeMarksDetachOfCell(cell, m.hairpins);
    MVRangeMarksDetachOfCell(cell, m.octaveMarks);
    MVRangeMarksDetachOfCell(cell, m.pedalLines);
    MVRangeMarksDetachOfCell(cell, m.guitarLines);
    MVRangeMarksDetachOfCell(cell, m.vibratos);
}

namespace {

template <class T>
void MVRangeMarksReleaseCells(const LVector<T*>& marks)
{
    for (T* mark : marks)
        if (mark)
            for (typename T::PointType* p : mark->points)
                if (p)
                    p->cell = nullptr;
}

} // namespace

// Clears the cell of every point and nothing else: neither the cells' lists nor the scene are
// updated. The flag then spares ForgetRangeMarkCell its walk through all marks for each cell.
void MVScore::ReleaseRangeMarkCells()
{
    MVRangeMarksReleaseCells(hairpins);
    MVRangeMarksReleaseCells(octaveMarks);
    MVRangeMarksReleaseCells(pedalLines);
    MVRangeMarksReleaseCells(guitarLines);
    MVRangeMarksReleaseCells(vibratos);
    bRangeMarkCellsReleased = true;
}

// The cell's own lists come first, being quick to reach. The walk over all marks of the score then
// finds those that name the cell without being listed in it.
void MVScore::ForgetRangeMarkCell(MVCell& cell)
{
    DetachRangeMarksOfCell(cell);
    if (bRangeMarkCellsReleased)
        return;
    MVRangeMarksForgetCell(cell, hairpins);
    MVRangeMarksForgetCell(cell, octaveMarks);
    MVRangeMarksForgetCell(cell, pedalLines);
    MVRangeMarksForgetCell(cell, guitarLines);
    MVRangeMarksForgetCell(cell, vibratos);
}

void MVScore::UnbindRangeMarksFromNote(const MVBaseNote* note)
{
    MVUnbindFromNote(note, MVBoundNote::kOwnerPoint);
}

template <class T>
const T* MVScore::GetRangeMark(const LVector<T*>& marks, const MVCell* cell, float x)
{
    // Runs backwards, so where several marks cover the place the one added last wins. Testing i
    // before the decrement ends the loop correctly for an empty vector, although i is unsigned.
    for (uint64_t i = marks.GetCount(); i-- > 0;) {
        const T* mark = marks[i];
        if (!mark || mark->points.IsEmpty())
            continue;
        const auto* s = mark->GetStart();
        const auto* e = mark->GetEnd();
        if (!s->cell || !e->cell || MVRangeMarksBarIndex(s->cell) == kMVIndexNone ||
            MVRangeMarksBarIndex(e->cell) == kMVIndexNone)
            continue;
        if (mark->InRange(cell, x))
            return mark;
    }
    return nullptr;
}

// The octave shift in force at bar position x of the cell, and 0 where no octave mark covers it.
// Overlapping marks do not add up: only the one GetRangeMark finds counts.
int MVScore::GetTransposingOctaves(const MVCell* cell, float x) const
{
    const MVOctaveMark* mark = GetRangeMark(octaveMarks, cell, x);
    return mark ? MVGetOctaveMarkShift(mark->type) : 0;
}

// Moves only objects below the top edge of the stave. With dy = 0.5, y = 1 becomes 1.5, while 0
// and -0.25 stay as they are.
template <class T>
void MVScore::AdjustCellAttachedObjectsBindingPositionY(LList<T>& marks, float dy)
{
    for (T* mark = marks.GetHead(); mark; mark = static_cast<T*>(mark->next))
        if (mark->binding.y > 0)
            mark->binding.y += dy;
}

template void MVScore::AdjustCellAttachedObjectsBindingPositionY<MVCellText>(LList<MVCellText>&, float);
template void MVScore::AdjustCellAttachedObjectsBindingPositionY<MVDynamics>(LList<MVDynamics>&, float);
template void MVScore::AdjustCellAttachedObjectsBindingPositionY<MVChord>(LList<MVChord>&, float);
template void MVScore::AdjustCellAttachedObjectsBindingPositionY<MVDynamicTempo>(LList<MVDynamicTempo>&, float);

// --- Splits ------------------------------------------------------------------------

uint32_t MVScore::GetRangeMarkSpan()
{
    // Measured once, then only raised by attaching. Detaching a long mark does not lower it, so it
    // can be wider than needed but still serves as a search radius.
    if (!bRangeMarkSpanKnown) {
        uint32_t widest = 0;
        MVRangeMarksWidestSpan(*this, hairpins, widest);
        MVRangeMarksWidestSpan(*this, octaveMarks, widest);
        MVRangeMarksWidestSpan(*this, pedalLines, widest);
        MVRangeMarksWidestSpan(*this, guitarLines, widest);
        MVRangeMarksWidestSpan(*this, vibratos, widest);
        rangeMarkSpan = widest;
        bRangeMarkSpanKnown = true;
    }
    return rangeMarkSpan;
}

namespace {

// The marks of the kind that can overlap one from bar first to bar last of
// the stave: every mark that overlaps it starts and ends within span bars
// of it, and is listed in its start cell or its end cell (a broken cell
// keeps a mark in one of them). Each once, in score order.
template <class T>
void MVRangeMarksAround(const MVScore& score, uint32_t stave, uint32_t first, uint32_t last, uint32_t span,
                        LVector<T*>& out)
{
    // Clamped at 0 because the unsigned difference would wrap. With bars 5 to 6, a span of 3 and 8
    // bars in the score, the walk covers bars 2 to 7.
    const uint32_t from = first > span ? first - span : 0;
    // Added in 64 bits so that a large span cannot overflow before it is clamped to the last bar.
    const uint64_t reach = static_cast<uint64_t>(last) + span;
    const uint32_t to = reach < score.barCount ? static_cast<uint32_t>(reach) : score.barCount - 1;
    for (uint32_t b = from; b <= to; ++b) {
        MVCell* cell = score.GetCell(b, stave);
        if (!cell || !cell->HasRangeMarks())
            continue;
        for (T* m : MVRangeMarksOf(*cell->EditMarks(), static_cast<const T*>(nullptr))) {
            if (!m || m->points.IsEmpty())
                continue;
            // Listed in both: taken at its start when that is walked too.
            MVCell* start = m->GetStart()->cell;
            // A mark met in its end cell is skipped only if its start cell lies in the walked
            // range and really lists it. If only the end cell lists it, it is taken here;
            // otherwise it would be missed.
            if (start != cell && start && start->HasRangeMarks()) {
                const uint32_t at = MVRangeMarksScoreBarIndex(score, start);
                if (at != kMVIndexNone && at >= from && at <= to &&
                    MVRangeMarksContains(MVRangeMarksOf(*start->EditMarks(), m), m))
                    continue;
            }
            out.Add(m);
        }
    }
}

} // namespace

// Only writes records and changes no existing mark: the cuts take effect when
// MVApplySplitRangeMark is given them. The mark itself must already have its cells, as they define
// the stretch to clear.
template <class T>
void MVSplitRangeMark(MVScore& score, const LVector<T*>& marks, T* mark, LVector<MVRangeMarkSplitData<T>>& out)
{
    if (!mark || marks.IsEmpty() || mark->points.IsEmpty())
        return;
    const MVBindingPosition S = *mark->GetStart();
    const MVBindingPosition E = *mark->GetEnd();
    if (!S.cell)
        return;
    const uint32_t stave = MVRangeMarksStaveIndex(S.cell);
    auto cut = [&](T* n) {
        if (!n || n == mark || n->points.IsEmpty())
            return;
        const MVBindingPosition s = *n->GetStart();
        const MVBindingPosition e = *n->GetEnd();
        // A mark that ends exactly where the new one starts only touches it and is left whole; the
        // next test treats a mark starting at the new one's end the same way.
        if (!s.cell || !e.cell || MVRangeMarksStaveIndex(s.cell) != stave || MVRangeMarksSamePlace(e, S))
            return;
        if (e < S || MVRangeMarksSamePlace(E, s) || E < s)
            return;
        // True when n does not begin before the new mark. Its partner toEnd is true when n does
        // not reach beyond the new mark's end.
        const bool fromStart = MVRangeMarksSamePlace(S, s) || S < s;
        const bool toEnd = MVRangeMarksSamePlace(e, E) || e < E;
        MVRangeMarkSplitData<T> record;
        record.mark = n;
        if (fromStart && toEnd) {
            // Covered completely: a record with both ends empty makes the application detach n.
            out.Add(record);
        } else if (s < S && E < e) {
            // The new mark lies inside n, which falls into two parts. With n from bar 1 to 9 and
            // the new mark from 3 to 5, n is shortened to 1 to 3 and a created mark of the same
            // type takes 5 to 9.
            record.end = MVRangeMarksSplitPositionOf(S, e.binding.y);
            out.Add(record);
            T* rest = score.CreateRangeMark(n->type);
            if (!rest)
                return;
            MVRangeMarkSplitData<T> made;
            made.mark = rest;
            // Both ends of this record are set, so applying it attaches the created mark. Until
            // then the record owns it, and clearing the records deletes it.
            made.bCreated = true;
            made.bOwned = true;
            made.start = MVRangeMarksSplitPositionOf(E, s.binding.y);
            made.end = MVRangeMarksSplitPositionOf(e, e.binding.y);
            out.Add(made);
        } else if (fromStart && s < E) {
            // Only the front of n is covered: n from bar 4 to 8 under a new mark from 3 to 5 keeps
            // 5 to 8.
            record.start = MVRangeMarksSplitPositionOf(E, s.binding.y);
            out.Add(record);
        } else if (S < e) {
            // Only the tail of n is covered: n from bar 1 to 4 under a new mark from 3 to 5 keeps
            // 1 to 3.
            record.end = MVRangeMarksSplitPositionOf(S, e.binding.y);
            out.Add(record);
        }
    };
    // The cells around the mark when they are fewer than the marks of its
    // kind: a file of many marks is read in time linear in them.
    const uint32_t first = MVRangeMarksScoreBarIndex(score, S.cell);
    const uint32_t last = MVRangeMarksScoreBarIndex(score, E.cell);
    // Searching by cell is valid only for the score's own vector, since the cells' lists say
    // nothing about another set of marks. Ends outside the score, or in reverse order, also fall
    // back to the full walk.
    if (first != kMVIndexNone && last != kMVIndexNone && first <= last && stave < score.staveCount &&
        &marks == &MVRangeMarksScoreVector(score, mark)) {
        // An estimate of the bars to visit: for bars 10 to 12 and a span of 4 it is 2 + 8 = 10, so
        // more than 10 marks of the kind make the search by cell worthwhile. The call also brings
        // rangeMarkSpan up to date, which is read directly below.
        const uint64_t cells = static_cast<uint64_t>(last - first) + 2 * static_cast<uint64_t>(score.GetRangeMarkSpan());
        if (cells < marks.GetCount()) {
            // A separate list, because cutting can append created marks to the score's vector
            // during the walk.
            LVector<T*> near;
            MVRangeMarksAround(score, stave, first, last, score.rangeMarkSpan, near);
            for (T* n : near)
                cut(n);
            return;
        }
    }
    // Marks the split creates are appended to the same vector.
    const uint64_t count = marks.GetCount();
    // The count taken beforehand keeps marks created by the cuts from being visited, and indexing
    // stays valid if the vector grows.
    for (uint64_t i = 0; i < count && i < marks.GetCount(); ++i)
        cut(marks[i]);
}

// --- Instances -----------------------------------------------------------------------

#define MV_RANGE_MARK_INSTANCES(T)                                                                          \
    template void MVScore::DestroyRangeMark<T>(T*);                                                         \
    template void MVScore::AttachRangeMark<T>(T*, MVCell*, MVCell*);                                        \
    template void MVScore::DetachRangeMark<T>(T*);                                                          \
    template bool MVScore::MoveRangeMark<T>(MVCell*, MVCell*, T*);                                          \
    template bool MVScore::MoveRangeMark<T>(MVCell*, T*, MVNote*);                                          \
    template const T* MVScore::GetRangeMark<T>(const LVector<T*>&, const MVCell*, float);

MV_RANGE_MARK_INSTANCES(MVHairpin)
MV_RANGE_MARK_INSTANCES(MVOctaveMark)
MV_RANGE_MARK_INSTANCES(MVPedalLine)
MV_RANGE_MARK_INSTANCES(MVGuitarLine)
MV_RANGE_MARK_INSTANCES(MVVibrato)
#undef MV_RANGE_MARK_INSTANCES

template void MVSplitRangeMark<MVOctaveMark>(MVScore&, const LVector<MVOctaveMark*>&, MVOctaveMark*,
                                             LVector<MVRangeMarkSplitData<MVOctaveMark>>&);
// Hairpins have no instance of the split, as they are never cut; calling it for them would fail at
// link time.
template void MVSplitRangeMark<MVPedalLine>(MVScore&, const LVector<MVPedalLine*>&, MVPedalLine*,
                                            LVector<MVRangeMarkSplitData<MVPedalLine>>&);
template void MVSplitRangeMark<MVGuitarLine>(MVScore&, const LVector<MVGuitarLine*>&, MVGuitarLine*,
                                             LVector<MVRangeMarkSplitData<MVGuitarLine>>&);
template void MVSplitRangeMark<MVVibrato>(MVScore&, const LVector<MVVibrato*>&, MVVibrato*,
                                          LVector<MVRangeMarkSplitData<MVVibrato>>&);
