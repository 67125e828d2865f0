// Layout of range marks: one piece per system the mark crosses (two
// points each), the openings of broken hairpins, and the small operations
// that keep marks in place when bars are squeezed or re-spaced.

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"

namespace {

// Room left before the bar line where a piece ends at a system break.
constexpr float kMVRangeMarkLayoutBreakMargin = 0.4f;
// The shortest a mark may become in a squeezed bar.
constexpr float kMVRangeMarkLayoutMinLength = 0.325f;
constexpr float kMVRangeMarkLayoutHalfOpening = 0.0875f;
constexpr float kMVRangeMarkLayoutFullOpening = 0.175f;

bool MVRangeMarkLayoutBarInScore(const MVScore& score, const MVBar* bar)
{
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

bool MVRangeMarkLayoutSystemInUse(const MVScore& score, const MVSystem* system)
{
    return system && system->index < score.systemCount && system->index < score.systemCapacity &&
           score.systems[system->index] == system;
}

// The system of a point's bar when both belong to the current layout.
MVSystem* MVRangeMarkLayoutSystem(const MVScore& score, const MVBindingPosition* p)
{
    if (!p || !p->cell || !MVRangeMarkLayoutBarInScore(score, p->cell->bar))
        return nullptr;
    MVSystem* system = p->cell->bar->system;
    return MVRangeMarkLayoutSystemInUse(score, system) ? system : nullptr;
}

// What the scene reads of a point.
struct MVRangeMarkLayoutSnapshot {
    const void* object = nullptr;
    MVCell* cell = nullptr;
    float x = 0;
    float y = 0;
    float xOffset = 0;
    MVBaseNote* note = nullptr;
    float opening = 0;
};

float MVRangeMarkLayoutOpening(const MVBindingPosition&) { return 0; }
float MVRangeMarkLayoutOpening(const MVHairpinPoint& p) { return p.opening; }
void MVRangeMarkLayoutSetOpening(MVBindingPosition&, float) {}
void MVRangeMarkLayoutSetOpening(MVHairpinPoint& p, float opening) { p.opening = opening; }

template <class P>
MVRangeMarkLayoutSnapshot MVRangeMarkLayoutSnap(const P* p)
{
    MVRangeMarkLayoutSnapshot s;
    if (!p)
        return s;
    s.object = p;
    s.cell = p->cell;
    s.x = p->binding.x;
    s.y = p->binding.y;
    s.xOffset = p->binding.xOffset;
    s.note = p->binding.note;
    s.opening = MVRangeMarkLayoutOpening(*p);
    return s;
}

bool MVRangeMarkLayoutSame(const MVRangeMarkLayoutSnapshot& a, const MVRangeMarkLayoutSnapshot& b)
{
    return a.object == b.object && a.cell == b.cell && a.x == b.x && a.y == b.y && a.xOffset == b.xOffset &&
           a.note == b.note && a.opening == b.opening;
}

// The opening of a point added at a system break (i odd: the end of a
// piece, i even: the start of the next; m the last such index).
float MVRangeMarkLayoutBreakOpening(int32_t type, uint64_t i, uint64_t m)
{
    const bool opening = type == MVHairpinOpening;
    if (i % 2 == 1)
        return i == 1 ? kMVRangeMarkLayoutHalfOpening
                      : (opening ? kMVRangeMarkLayoutFullOpening : kMVRangeMarkLayoutHalfOpening);
    return i == m ? kMVRangeMarkLayoutHalfOpening
                  : (opening ? kMVRangeMarkLayoutHalfOpening : kMVRangeMarkLayoutFullOpening);
}

// Steps 3-5 shared by every kind: the points of the pieces from the start's
// system to the end's. hairpin: give the break points their openings.
template <class T>
void MVRangeMarkLayoutPieces(MVScore& score, T& mark, bool hairpin)
{
    using Point = typename T::PointType;
    Point* start = mark.GetStart();
    Point* end = mark.GetEnd();
    MVSystem* first = MVRangeMarkLayoutSystem(score, start);
    MVSystem* last = MVRangeMarkLayoutSystem(score, end);
    if (!first || !last || last->index < first->index)
        return;
    const uint64_t oldCount = mark.points.GetCount();
    const uint64_t m = 2 * static_cast<uint64_t>(last->index - first->index);

    // Unchanged pieces keep their nodes: only what differs is redrawn.
    LVector<MVRangeMarkLayoutSnapshot> before;
    before.SetSize(oldCount);
    const bool snapped = before.GetCount() == oldCount;
    if (snapped)
        for (uint64_t i = 0; i < oldCount; ++i)
            before[i] = MVRangeMarkLayoutSnap(mark.points[i]);

    LVector<Point*> fresh;
    fresh.SetSize(m + 2);
    if (fresh.GetCount() != m + 2)
        return;
    for (uint64_t i = 0; i < m + 2; ++i)
        fresh[i] = nullptr;
    fresh[0] = start;
    fresh[m + 1] = end;
    bool made = false;
    bool failed = false;
    MVSystem* system = first;
    for (uint64_t i = 1; i <= m; ++i) {
        const Point* prev = i == m ? end : fresh[i - 1];
        const MVStave* stave = prev && prev->cell ? prev->cell->stave : nullptr;
        Point* point = nullptr;
        if (i + 1 < oldCount) {
            point = mark.points[i];
        } else {
            point = new (std::nothrow) Point;
            if (point) {
                point->binding.y = prev ? prev->binding.y : 0.0f;
                made = true;
            }
        }
        fresh[i] = point;
        const uint32_t barIndex =
            system && system->barCount ? (i % 2 == 1 ? system->firstBar + system->barCount - 1 : system->firstBar)
                                       : kMVIndexNone;
        MVBar* bar = score.GetBar(barIndex);
        MVCell* cell = bar && stave ? bar->GetCell(stave->index) : nullptr;
        if (!point || !cell) {
            failed = true;
            break;
        }
        point->cell = cell;
        if (i % 2 == 1) {
            point->binding.x = bar->bodyWidth + bar->extraWidth - kMVRangeMarkLayoutBreakMargin;
            const uint32_t next = system->index + 1;
            system = next < score.systemCount && next < score.systemCapacity ? score.systems[next] : nullptr;
        } else {
            point->binding.x = 0;
        }
        if (hairpin)
            MVRangeMarkLayoutSetOpening(*point, MVRangeMarkLayoutBreakOpening(mark.type, i, m));
    }
    if (failed) {
        // The points made here go; the old ones stay with the mark.
        for (uint64_t i = 1; i <= m; ++i)
            if (fresh[i] && !(i + 1 < oldCount))
                delete fresh[i];
        mark.DropPieces();
        return;
    }
    // The old points between the reused ones and the end.
    for (uint64_t i = m + 1; i + 1 < oldCount; ++i)
        delete mark.points[i];
    const bool sameShape = !made && oldCount == m + 2;
    mark.points = static_cast<LVector<Point*>&&>(fresh);
    if (!sameShape) {
        mark.bSegmentsChanged = true;
        return;
    }
    bool same = snapped;
    for (uint64_t i = 0; same && i < oldCount; ++i)
        same = MVRangeMarkLayoutSame(before[i], MVRangeMarkLayoutSnap(mark.points[i]));
    if (!same)
        mark.DirtyLinks();
}

void MVRangeMarkLayoutSwapBindings(MVBindingPosition& a, MVBindingPosition& b)
{
    MVCell* cell = a.cell;
    const MVCellBinding binding = a.binding;
    a.cell = b.cell;
    a.binding = b.binding;
    b.cell = cell;
    b.binding = binding;
}

bool MVRangeMarkLayoutIn(const MVBindingPosition* p, const MVCell* cell)
{
    return p && cell && p->cell == cell;
}

// Lays the mark out when a bar from its start to its end changed, or when
// it was never laid out; startCell: only a mark starting there.
template <class T>
void MVRangeMarkLayoutOne(MVScore& score, T& mark, const MVCell* startCell)
{
    // Over the score, a mark laid out before is left while no bar from its
    // start to its end changed.
    auto needed = [&score, startCell](const T& m) {
        if (startCell || m.layoutSerial == 0)
            return true;
        const MVBar* a = m.GetStart()->cell->bar;
        const MVBar* b = m.GetEnd()->cell->bar;
        return !a || !b || score.ConnectionSpanTouched(a->index, b->index);
    };
    if (mark.layoutSerial != score.connectionSerial && !mark.points.IsEmpty() && mark.GetStart()->cell &&
        mark.GetEnd()->cell && (!startCell || mark.GetStart()->cell == startCell) && needed(mark)) {
        if constexpr (std::is_same_v<T, MVHairpin>)
            score.ComputeHairpinLayout(&mark);
        else
            score.ComputeRangeMarkLayout(&mark);
        mark.layoutSerial = score.connectionSerial;
    }
}

template <class T>
void MVRangeMarkLayoutAll(MVScore& score, const LVector<T*>& marks, const MVCell* startCell = nullptr)
{
    for (T* mark : marks)
        if (mark)
            MVRangeMarkLayoutOne(score, *mark, startCell);
}

// The mark's nodes are marked, and the bar of its start stamped, when the
// layout moved a bar or system it reaches into, laid out a cell it is in
// or changed its pieces.
template <class T>
void MVRangeMarkLayoutMarkOne(const MVScore& score, T& mark, uint64_t tick)
{
    auto stamped = [&](const MVBindingPosition* p) {
        const MVBar* bar = p && p->cell ? p->cell->bar : nullptr;
        if (!MVRangeMarkLayoutBarInScore(score, bar))
            return false;
        // The bar moved, or the cell's notes were laid out or edited: an
        // edit elsewhere in the bar leaves the mark where it was.
        if (bar->layoutStamp > tick || p->cell->link.IsDirty())
            return true;
        const MVSystem* s = bar->system;
        return s && s->index < score.systemStamps.GetCount() && score.systemStamps[s->index] > tick;
    };
    if (mark.points.IsEmpty() || !mark.GetStart()->cell)
        return;
    bool touched = mark.bSegmentsChanged;
    for (const auto* p : mark.points)
        touched = touched || stamped(p);
    // Set by the layout on links of unchanged shape.
    for (const MVNodeLink* link : mark.links)
        touched = touched || (link && link->IsDirty());
    if (!touched)
        return;
    mark.DirtyLinks();
    if (MVBar* bar = mark.GetStart()->cell->bar)
        bar->MarkSceneChanged();
}

template <class T>
void MVRangeMarkLayoutMark(const MVScore& score, LVector<T*>& marks, uint64_t tick)
{
    for (T* mark : marks)
        if (mark)
            MVRangeMarkLayoutMarkOne(score, *mark, tick);
}

// A run of bars, first to last.
struct MVRangeMarkLayoutWindow {
    uint32_t first = 0;
    uint32_t last = 0;
};

// Every bar within span of a bar picked, in runs in score order; false
// without memory. Only the candidates (in score order) can be picked.
template <class F>
bool MVRangeMarkLayoutWindows(const MVScore& score, uint32_t span, F picked, const LVector<uint32_t>& candidates,
                              LVector<MVRangeMarkLayoutWindow>& out)
{
    for (uint32_t b : candidates) {
        if (b >= score.barCount || !picked(b))
            continue;
        MVRangeMarkLayoutWindow w;
        w.first = b > span ? b - span : 0;
        const uint64_t reach = static_cast<uint64_t>(b) + span;
        w.last = reach < score.barCount ? static_cast<uint32_t>(reach) : score.barCount - 1;
        if (!out.IsEmpty() && w.first <= out[out.GetCount() - 1].last + 1) {
            MVRangeMarkLayoutWindow& previous = out[out.GetCount() - 1];
            if (w.last > previous.last)
                previous.last = w.last;
            continue;
        }
        if (!out.Add(w))
            return false;
    }
    return true;
}

// The bars a window's pick can be true for: those the layout touched,
// those stamped after since, and with systemsAfter the bars of the
// systems changed after it; in score order, each once. False when every
// bar must be looked at.
bool MVRangeMarkLayoutCandidates(const MVScore& score, uint64_t since, const uint64_t* systemsAfter,
                                 LVector<uint32_t>& out)
{
    if (!score.BarStampsListed(since) || !score.GetBarStampsSince(since, out))
        return false;
    const uint64_t logged = out.GetCount();
    for (uint32_t b : score.connectionTouched)
        if (b < score.barCount && !out.Add(b))
            return false;
    LVector<uint32_t> systems;
    if (systemsAfter && !(score.systemStampLog.Listed(*systemsAfter) &&
                          score.systemStampLog.GetSince(*systemsAfter, systems))) {
        systems.SetCount(0);
        for (uint32_t j = 0; j < score.systemCount; ++j)
            if (!systems.Add(j))
                return false;
    }
    if (systemsAfter)
        for (uint32_t j : systems) {
            if (j >= score.systemCount || j >= score.systemCapacity || j >= score.systemStamps.GetCount() ||
                score.systemStamps[j] <= *systemsAfter)
                continue;
            const MVSystem* system = score.systems[j];
            for (uint32_t b = system->firstBar; b < score.barCount && b - system->firstBar < system->barCount; ++b)
                if (!out.Add(b))
                    return false;
        }
    if (out.GetCount() > logged) {
        std::sort(out.begin(), out.end());
        uint64_t kept = 0;
        for (uint64_t i = 0; i < out.GetCount(); ++i)
            if (kept == 0 || out[kept - 1] != out[i])
                out[kept++] = out[i];
        out.SetCount(kept);
    }
    return true;
}

bool MVRangeMarkLayoutInWindows(const LVector<MVRangeMarkLayoutWindow>& windows, uint32_t bar)
{
    uint64_t lo = 0, hi = windows.GetCount();
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (windows[mid].last < bar)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < windows.GetCount() && windows[lo].first <= bar;
}

const LVector<MVHairpin*>& MVRangeMarkLayoutListed(const MVCellRangeMarks& m, const MVHairpin*) { return m.hairpins; }
const LVector<MVOctaveMark*>& MVRangeMarkLayoutListed(const MVCellRangeMarks& m, const MVOctaveMark*)
{
    return m.octaveMarks;
}
const LVector<MVPedalLine*>& MVRangeMarkLayoutListed(const MVCellRangeMarks& m, const MVPedalLine*)
{
    return m.pedalLines;
}
const LVector<MVGuitarLine*>& MVRangeMarkLayoutListed(const MVCellRangeMarks& m, const MVGuitarLine*)
{
    return m.guitarLines;
}
const LVector<MVVibrato*>& MVRangeMarkLayoutListed(const MVCellRangeMarks& m, const MVVibrato*) { return m.vibratos; }

// Every mark of the kind that the cells of the windows list, once: at its
// start when the windows hold that, else where it is found. A mark that
// reaches into a bar starts and ends within the score's longest span of
// it and is listed in its start or its end cell, so the marks reaching
// into the bars picked for the windows are all among them.
template <class T, class F>
void MVRangeMarkLayoutEachNear(const MVScore& score, const LVector<MVRangeMarkLayoutWindow>& windows, F visit)
{
    for (const MVRangeMarkLayoutWindow& w : windows)
        for (uint32_t b = w.first; b <= w.last && b < score.barCount; ++b) {
            const MVBar* bar = score.bars[b];
            for (uint32_t s = 0; s < bar->cellCount; ++s) {
                const MVCell* cell = bar->cells[s];
                if (!cell || !cell->HasRangeMarks())
                    continue;
                const LVector<T*>& listed = MVRangeMarkLayoutListed(cell->Marks(), static_cast<const T*>(nullptr));
                for (uint64_t i = 0; i < listed.GetCount(); ++i) {
                    T* m = listed[i];
                    if (!m || m->points.IsEmpty())
                        continue;
                    const MVCell* start = m->GetStart()->cell;
                    if (start && start != cell && start->HasRangeMarks() &&
                        MVRangeMarkLayoutBarInScore(score, start->bar) &&
                        MVRangeMarkLayoutInWindows(windows, start->bar->index)) {
                        bool there = false;
                        for (const T* other : MVRangeMarkLayoutListed(start->Marks(), m))
                            there = there || other == m;
                        if (there)
                            continue;
                    }
                    visit(*m);
                }
            }
        }
}

template <class F>
void MVRangeMarkLayoutEachKindNear(const MVScore& score, const LVector<MVRangeMarkLayoutWindow>& windows, F visit)
{
    MVRangeMarkLayoutEachNear<MVHairpin>(score, windows, visit);
    MVRangeMarkLayoutEachNear<MVOctaveMark>(score, windows, visit);
    MVRangeMarkLayoutEachNear<MVPedalLine>(score, windows, visit);
    MVRangeMarkLayoutEachNear<MVGuitarLine>(score, windows, visit);
    MVRangeMarkLayoutEachNear<MVVibrato>(score, windows, visit);
}

// A mark changed outside the layout's passes: its nodes are marked and the
// bar of its start stamped, where the scene and the next layout find it.
template <class T>
void MVRangeMarkLayoutChanged(T& mark)
{
    mark.DirtyLinks();
    const auto* start = mark.GetStart();
    if (start && start->cell && start->cell->bar)
        start->cell->bar->MarkSceneChanged();
}

} // namespace

template <class T>
void MVScore::ComputeRangeMarkLayout(T* mark)
{
    if (!mark)
        return;
    if (mark->points.GetCount() >= 2 && *mark->GetEnd() < *mark->GetStart()) {
        const uint64_t last = mark->points.GetCount() - 1;
        auto* start = mark->points[0];
        mark->points[0] = mark->points[last];
        mark->points[last] = start;
        mark->bSegmentsChanged = true;
    }
    MVRangeMarkLayoutPieces(*this, *mark, false);
}

void MVScore::ComputeHairpinLayout(MVHairpin* hairpin)
{
    if (!hairpin || hairpin->points.IsEmpty())
        return;
    MVHairpinPoint* start = hairpin->GetStart();
    MVHairpinPoint* end = hairpin->GetEnd();
    if (!start->cell || !end->cell || !start->cell->bar || !end->cell->bar)
        return;
    // Drawn from right to left: the ends change places, the openings stay,
    // so that a cresc. stays a cresc.
    bool swap = false;
    if (start->cell->bar == end->cell->bar)
        swap = MVGetBindingBarPosition(start->binding) + start->binding.xOffset >
               MVGetBindingBarPosition(end->binding) + end->binding.xOffset;
    else
        swap = end->cell->bar->index < start->cell->bar->index;
    if (swap) {
        MVRangeMarkLayoutSwapBindings(*start, *end);
        hairpin->DirtyLinks();
    }
    MVRangeMarkLayoutPieces(*this, *hairpin, true);
}

void MVScore::ComputeCellRangeMarksLayout(MVCell& cell)
{
    // Most cells have none: five empty lists are not worth a look each.
    if (!cell.HasRangeMarks())
        return;
    const MVCellRangeMarks& marks = cell.Marks();
    MVRangeMarkLayoutAll(*this, marks.hairpins, &cell);
    MVRangeMarkLayoutAll(*this, marks.octaveMarks, &cell);
    MVRangeMarkLayoutAll(*this, marks.pedalLines, &cell);
    MVRangeMarkLayoutAll(*this, marks.guitarLines, &cell);
    MVRangeMarkLayoutAll(*this, marks.vibratos, &cell);
}

void MVScore::ComputeRangeMarksLayout()
{
    // Those the note pass laid out already carry this layout's serial.
    bRangeMarkWalkNarrow = false;
    // Marks reach into the bars the layout touched, and new or edited ones
    // start in bars stamped since the last layout. Bars or cells that
    // moved make the longest span unknown: then every mark is looked at.
    if (bConnectionTouchedListed && bRangeMarkSpanKnown) {
        const uint64_t since = layoutTick;
        LVector<MVRangeMarkLayoutWindow> windows;
        LVector<uint32_t> candidates;
        if (MVRangeMarkLayoutCandidates(*this, since, nullptr, candidates) &&
            MVRangeMarkLayoutWindows(*this, rangeMarkSpan, [this, since](uint32_t b) {
                return IsBarConnectionTouched(b) || bars[b]->sceneStamp > since;
            }, candidates, windows)) {
            bRangeMarkWalkNarrow = true;
            MVRangeMarkLayoutEachKindNear(*this, windows, [this](auto& mark) { MVRangeMarkLayoutOne(*this, mark, nullptr); });
            return;
        }
    }
    MVRangeMarkLayoutAll(*this, hairpins);
    MVRangeMarkLayoutAll(*this, octaveMarks);
    MVRangeMarkLayoutAll(*this, pedalLines);
    MVRangeMarkLayoutAll(*this, guitarLines);
    MVRangeMarkLayoutAll(*this, vibratos);
    GetRangeMarkSpan();
}

void MVScore::MarkRangeMarkScenes(uint64_t tick)
{
    const bool narrow = bRangeMarkWalkNarrow;
    bRangeMarkWalkNarrow = false;
    if (narrow && bConnectionTouchedListed && bRangeMarkSpanKnown) {
        // The bars a mark's test reads: moved, stamped, on a changed
        // system, or with cells laid out or edited.
        const uint64_t since = layoutTick;
        LVector<MVRangeMarkLayoutWindow> windows;
        LVector<uint32_t> candidates;
        // A bar's layout stamp goes with a stamp for the scene, logged.
        if (MVRangeMarkLayoutCandidates(*this, since < tick ? since : tick, &tick, candidates) &&
            MVRangeMarkLayoutWindows(*this, rangeMarkSpan, [this, since, tick](uint32_t b) {
                const MVBar* bar = bars[b];
                if (IsBarConnectionTouched(b) || bar->layoutStamp > tick ||
                    bar->sceneStamp > since)
                    return true;
                const MVSystem* s = bar->system;
                return s && s->index < systemStamps.GetCount() && systemStamps[s->index] > tick;
            }, candidates, windows)) {
            MVRangeMarkLayoutEachKindNear(*this, windows,
                                          [this, tick](auto& mark) { MVRangeMarkLayoutMarkOne(*this, mark, tick); });
            return;
        }
    }
    MVRangeMarkLayoutMark(*this, hairpins, tick);
    MVRangeMarkLayoutMark(*this, octaveMarks, tick);
    MVRangeMarkLayoutMark(*this, pedalLines, tick);
    MVRangeMarkLayoutMark(*this, guitarLines, tick);
    MVRangeMarkLayoutMark(*this, vibratos, tick);
}

template <class T>
void MVScore::ConstrainRangeMarkPosition(T* mark, const MVCell* cell, float maxX)
{
    if (!mark || mark->points.IsEmpty() || !cell)
        return;
    auto* start = mark->GetStart();
    bool moved = false;
    if (start->cell == cell && start->binding.x > maxX) {
        start->binding.x = maxX;
        moved = true;
    }
    float r = maxX;
    if (mark->points.GetCount() > 1) {
        auto* end = mark->GetEnd();
        if (end->cell == cell) {
            if (end->binding.x > maxX) {
                end->binding.x = maxX;
                moved = true;
            }
            r = MVGetBindingBarPosition(end->binding) + end->binding.xOffset;
        }
    }
    if (start->cell != cell) {
        if (moved)
            MVRangeMarkLayoutChanged(*mark);
        return;
    }
    const float a = MVGetBindingBarPosition(start->binding) + start->binding.xOffset;
    if (r - a < kMVRangeMarkLayoutMinLength) {
        start->binding.xOffset = r - MVGetBindingBarPosition(start->binding) - kMVRangeMarkLayoutMinLength;
        moved = true;
    }
    if (moved)
        MVRangeMarkLayoutChanged(*mark);
}

template <class T>
void MVScore::StoreRangeMarkLayoutPosition(const T* mark, const MVCell* cell, MVRangeMarkLayout& out) const
{
    out = MVRangeMarkLayout{};
    if (!mark || mark->points.IsEmpty())
        return;
    const auto* start = mark->GetStart();
    const auto* end = mark->GetEnd();
    if (MVRangeMarkLayoutIn(start, cell)) {
        out.startX = start->binding.x;
        out.startXOffset = start->binding.xOffset;
    }
    if (MVRangeMarkLayoutIn(end, cell)) {
        out.endX = end->binding.x;
        out.endXOffset = end->binding.xOffset;
    }
}

template <class T>
void MVScore::RestoreRangeMarkLayoutPosition(T* mark, const MVCell* cell, const MVRangeMarkLayout& in)
{
    if (!mark || mark->points.IsEmpty())
        return;
    auto* start = mark->GetStart();
    if (MVRangeMarkLayoutIn(start, cell)) {
        start->binding.x = in.startX;
        start->binding.xOffset = in.startXOffset;
    }
    auto* end = mark->GetEnd();
    if (mark->points.GetCount() > 1 && MVRangeMarkLayoutIn(end, cell)) {
        end->binding.x = in.endX;
        end->binding.xOffset = in.endXOffset;
    }
    MVRangeMarkLayoutChanged(*mark);
    bLayoutDirty = true;
}

template <class T>
void MVScore::LayoutRangeMarkByRelativePosition(LVector<MVRangeMarkRelativePosition<T>>& entries, float width)
{
    for (MVRangeMarkRelativePosition<T>& entry : entries) {
        T* mark = entry.mark;
        if (!mark || mark->points.IsEmpty())
            continue;
        const bool attached = mark->GetStart()->cell != nullptr;
        if (entry.start) {
            mark->GetStart()->binding.x = ComputeCellMarkPositionX(*entry.start, width);
            if (attached)
                bLayoutDirty = true;
        }
        if (entry.end) {
            mark->GetEnd()->binding.x = ComputeCellMarkPositionX(*entry.end, width);
            if (attached)
                bLayoutDirty = true;
        }
        MVRangeMarkLayoutChanged(*mark);
    }
}

template <class T>
bool MVCell::CaptureRangeMarkRelativePosition(MVRangeMarkRelativePosition<T>& record) const
{
    T* mark = record.mark;
    if (!mark)
        return false;
    if (mark->points.IsEmpty())
        return true;
    const auto* start = mark->GetStart();
    const auto* end = mark->GetEnd();
    MVRelativePosition rel;
    if (start->cell == this && !start->binding.note && CaptureMarkRelativePosition(start->binding.x, rel)) {
        delete record.start;
        record.start = new (std::nothrow) MVRelativePosition(rel);
    }
    if (end->cell == this && !end->binding.note && CaptureMarkRelativePosition(end->binding.x, rel)) {
        delete record.end;
        record.end = new (std::nothrow) MVRelativePosition(rel);
    }
    return true;
}

template <class T>
void MVCell::CaptureRangeMarkRelativePosition(LVector<T*>& marks, LVector<MVRangeMarkRelativePosition<T>>& out) const
{
    for (T* mark : marks) {
        MVRangeMarkRelativePosition<T> record;
        record.mark = mark;
        if (CaptureRangeMarkRelativePosition(record))
            out.Add(record);
    }
}

#define MV_RANGE_MARK_LAYOUT_INSTANCES(T)                                                                    \
    template void MVScore::ConstrainRangeMarkPosition<T>(T*, const MVCell*, float);                         \
    template void MVScore::StoreRangeMarkLayoutPosition<T>(const T*, const MVCell*, MVRangeMarkLayout&) const; \
    template void MVScore::RestoreRangeMarkLayoutPosition<T>(T*, const MVCell*, const MVRangeMarkLayout&);   \
    template void MVScore::LayoutRangeMarkByRelativePosition<T>(LVector<MVRangeMarkRelativePosition<T>>&, float); \
    template bool MVCell::CaptureRangeMarkRelativePosition<T>(MVRangeMarkRelativePosition<T>&) const;        \
    template void MVCell::CaptureRangeMarkRelativePosition<T>(LVector<T*>&,                                  \
                                                              LVector<MVRangeMarkRelativePosition<T>>&) const;

MV_RANGE_MARK_LAYOUT_INSTANCES(MVHairpin)
MV_RANGE_MARK_LAYOUT_INSTANCES(MVOctaveMark)
MV_RANGE_MARK_LAYOUT_INSTANCES(MVPedalLine)
MV_RANGE_MARK_LAYOUT_INSTANCES(MVGuitarLine)
MV_RANGE_MARK_LAYOUT_INSTANCES(MVVibrato)
#undef MV_RANGE_MARK_LAYOUT_INSTANCES

template void MVScore::ComputeRangeMarkLayout<MVOctaveMark>(MVOctaveMark*);
template void MVScore::ComputeRangeMarkLayout<MVPedalLine>(MVPedalLine*);
template void MVScore::ComputeRangeMarkLayout<MVGuitarLine>(MVGuitarLine*);
template void MVScore::ComputeRangeMarkLayout<MVVibrato>(MVVibrato*);
