// Tuplet layout: the side of the bracket, its two end heights, whether the
// bracket and which number show, the bracket's pieces per system, and the
// lifting of nested brackets apart.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/layout/MVLayoutSignature.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVSystem.h"

namespace {

constexpr float kMVTupletLayoutMaxAngle = 0.34906584f;
constexpr float kMVTupletLayoutTolerance = 0.0001f;
constexpr float kMVTupletLayoutNestingStep = 0.3f;
constexpr float kMVTupletLayoutHeadClearance = 0.25f;
constexpr uint32_t kMVTupletLayoutChainGuard = 1024;

MVTuplet* MVTupletLayoutParent(const MVTuplet* t)
{
    return t && t->parent != t ? t->parent : nullptr;
}

bool MVTupletLayoutNumbered(const MVNote& note)
{
    const MVCell* cell = note.GetCell();
    return cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
}

// Visits the notes first..last in score order; the walk ends with the
// voice's last note in the score when last is never met.
template <class Visit>
void MVTupletLayoutWalk(MVScore& score, MVNote* first, const MVNote* last, Visit visit)
{
    if (!first)
        return;
    for (MVScoreNoteVoiceIterator it(*first, &score); it.IsValid(); it.Next()) {
        MVNote* note = it.Get();
        visit(note);
        if (note == last)
            return;
    }
}

// The margin left before the end bar line of a system, stave heights.
float MVTupletLayoutEndMargin(MVBarLineType type)
{
    switch (type) {
    case MVBarLineStandard: return 0.13f;
    case MVBarLineDouble: return 0.25f;
    case MVBarLineEnd: return 0.34f;
    case MVBarLineBeginRepeat: return 0.4f;
    case MVBarLineEndRepeat: return 0.4f;
    case MVBarLineDoubleRepeat: return 0.55f;
    default: return 0.1f;
    }
}

float MVTupletLayoutHeader(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

// The middle of the stave the bracket is lined up on.
float MVTupletLayoutReference(const MVStave* stave)
{
    if (!stave)
        return 0.5f;
    if (stave->bCollapsed)
        return 0.05f;
    if (stave->staffType == MVStaffTypeTablature)
        return stave->GetStaveHeight() * 0.5f;
    return 0.5f;
}

uint64_t MVTupletLayoutMixNote(uint64_t h, const MVNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    const MVBar* bar = cell ? cell->bar : nullptr;
    h = MVLayoutMix(h, reinterpret_cast<uintptr_t>(bar ? bar->system : nullptr));
    if (!bar)
        return h;
    h = MVLayoutMixFloat(h, bar->systemX);
    h = MVLayoutMixFloat(h, MVTupletLayoutHeader(*bar));
    return MVLayoutMixFloat(h, note->position);
}

// Everything the tuplet's nodes show: a layout that leaves it as it was
// leaves the nodes alone.
uint64_t MVTupletLayoutSignature(const MVScore& score, const MVTuplet& t)
{
    uint64_t h = kMVLayoutSignatureStart;
    const int64_t ints[] = {t.placement, t.numberMode, t.bracketMode, t.nestingLevel,
                            static_cast<int64_t>(t.actual), static_cast<int64_t>(t.normal),
                            static_cast<int64_t>(t.points.GetCount()), score.tupletNumberFont.style};
    for (int64_t v : ints)
        h = MVLayoutMix(h, static_cast<uint64_t>(v));
    const float floats[] = {t.bracketHeights[0], t.bracketHeights[1], t.offsets[0], t.offsets[1],
                            t.offsets[2], t.offsets[3], score.staveHeight, score.tupletNumberFont.size};
    for (float f : floats)
        h = MVLayoutMixFloat(h, f);
    for (const MVTupletPoint& p : t.points) {
        h = MVLayoutMix(h, reinterpret_cast<uintptr_t>(p.cell));
        h = MVLayoutMixFloat(h, p.x);
    }
    h = MVTupletLayoutMixNote(h, t.first);
    return MVTupletLayoutMixNote(h, t.last);
}

// The nodes of a tuplet whose look changed are refreshed; its first
// note's bar, through which the scene update reaches it, is visited.
void MVTupletLayoutMarkScene(const MVScore& score, MVTuplet& t)
{
    const uint64_t signature = MVTupletLayoutSignature(score, t);
    if (signature == t.sceneSignature && !t.bRelink)
        return;
    t.sceneSignature = signature;
    for (MVNodeLink* link : t.links)
        if (link)
            link->Dirty();
    MVCell* cell = t.first ? t.first->GetCell() : nullptr;
    if (cell && cell->bar)
        cell->bar->MarkSceneChanged();
}

// The system at index i when it is in use.
MVSystem* MVTupletLayoutSystem(const MVScore& score, uint32_t i)
{
    return i < score.systemCount && i < score.systemCapacity ? score.systems[i] : nullptr;
}

// Step 8: two points per system crossed; the points are made again (and
// the nodes relinked) only when their systems change.
void MVTupletLayoutPoints(MVScore& score, MVTuplet& t, uint32_t stave)
{
    const MVCell* firstCell = t.first->GetCell();
    const MVCell* lastCell = t.last->GetCell();
    const MVSystem* s = firstCell && firstCell->bar ? firstCell->bar->system : nullptr;
    const MVSystem* e = lastCell && lastCell->bar ? lastCell->bar->system : nullptr;
    if (!s || !e)
        return;
    const uint32_t crossed = e->index > s->index ? e->index - s->index : 0;
    const uint64_t n = 2ull * crossed + 2;
    const float unit = score.staveHeight;
    bool changed = t.points.GetCount() != n;
    const uint64_t old = t.points.GetCount();
    t.points.SetSize(n);
    if (t.points.GetCount() != n)
        return;
    for (uint64_t j = old; j < n; ++j)
        t.points[j] = MVTupletPoint{};
    for (uint64_t j = 0; j < n; ++j) {
        MVTupletPoint& p = t.points[j];
        const MVSystem* system = MVTupletLayoutSystem(score, s->index + static_cast<uint32_t>(j / 2));
        const MVBar* firstBar = system ? score.GetBar(system->firstBar) : nullptr;
        MVCell* cell = firstBar ? firstBar->GetCell(stave) : nullptr;
        float x = 0;
        if (j != 0 && j != n - 1 && system && firstBar) {
            if (j % 2 == 1) {
                const uint32_t lastIndex = system->barCount ? system->firstBar + system->barCount - 1 : system->firstBar;
                const MVBar* lastBar = score.GetBar(lastIndex);
                const float width = unit != 0 ? system->ComputeWidth() / unit : 0;
                x = width - MVTupletLayoutEndMargin(lastBar ? lastBar->endBarLine : MVBarLineStandard);
            } else {
                x = MVTupletLayoutHeader(*firstBar) + 0.1f;
            }
        }
        changed = changed || p.cell != cell;
        p.cell = cell;
        p.x = std::isfinite(x) ? x : 0;
    }
    if (changed)
        t.bRelink = true;
}

// The outer pitch of a note on the bracket's side; null without pitches.
const MVPitch* MVTupletLayoutOuterPitch(const MVNote& note, bool below)
{
    const uint64_t n = note.pitches.GetCount();
    if (n == 0)
        return nullptr;
    return below ? note.pitches[0] : note.pitches[n - 1];
}

} // namespace

int MVScore::ComputeTupletOrientation(const MVNote* first, const MVNote* last) const
{
    if (!first || !last)
        return 1;
    const MVCell* cell = first->GetCell();
    if (cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered)
        return 0;
    const MVVoice* voice = first->voice;
    uint32_t voicesWithNotes = 0;
    if (cell)
        for (const MVVoice& v : cell->voices)
            voicesWithNotes += v.notes.IsEmpty() ? 0 : 1;
    if (voicesWithNotes >= 2 || bVoiceStemDirections)
        return voice ? static_cast<int>(voice->index % 2) : 2;
    int64_t sum = 0;
    MVScore& self = const_cast<MVScore&>(*this);
    MVTupletLayoutWalk(self, const_cast<MVNote*>(first), last, [&sum](MVNote* note) {
        for (const MVPitch* p : note->pitches)
            if (p)
                sum += static_cast<int64_t>(p->staffPosition) - 4;
    });
    return sum >= 0 ? 1 : 0;
}

void MVScore::ComputeTupletLayout(MVVoice* voice)
{
    if (!voice || !voice->cell || !voice->cell->stave)
        return;
    const MVStave* stave = voice->cell->stave;
    const uint32_t staveIndex = stave->index;
    for (MVTuplet* t = voice->tuplets.GetHead(); t; t = t->next) {
        if (!t->first || !t->last)
            continue;
        MVNote& first = *t->first;
        MVNote& last = *t->last;
        const bool numbered = MVTupletLayoutNumbered(first);
        // 1. Beamed: no rest at either end and nothing longer than an eighth.
        bool beamed = !first.IsRest() && !last.IsRest();
        uint32_t count = 0;
        MVTupletLayoutWalk(*this, &first, &last, [&](MVNote* note) {
            ++count;
            beamed = beamed && note->noteType >= MVNoteTypeEighth;
        });
        if (beamed && !(t->flags & MVTuplet::kPlacementSet))
            t->placement = first.GetStemOrientation() == MVOrientationUp ? 0 : 1;
        if (numbered)
            t->placement = 0;
        const int32_t firstStem = first.GetStemOrientation() == MVOrientationUp ? 0 : 1;
        if (beamed && t->placement == firstStem) {
            // 2. Along the stem ends.
            const bool below = t->placement == 1;
            const MVPitch* a = MVTupletLayoutOuterPitch(first, below);
            const MVPitch* b = MVTupletLayoutOuterPitch(last, below);
            const float s = below ? 1.0f : -1.0f;
            t->bracketHeights[0] = (a ? MVPitchStaveHeightFromPosition(a) : 0.5f) + s * first.GetStemLength();
            t->bracketHeights[1] = (b ? MVPitchStaveHeightFromPosition(b) : 0.5f) + s * last.GetStemLength();
        } else {
            // 3. Clear of the heads and stems on the bracket's side.
            if (!(t->flags & MVTuplet::kPlacementSet))
                t->placement = ComputeTupletOrientation(&first, &last);
            const bool below = t->placement == 1;
            LVector<float> e;
            LVector<float> x;
            e.SetArrayCapacity(count);
            x.SetArrayCapacity(count);
            int32_t octaves = 0;
            MVTupletLayoutWalk(*this, &first, &last, [&](MVNote* note) {
                const MVPitch* p = MVTupletLayoutOuterPitch(*note, below);
                float y = p ? MVPitchStaveHeightFromPosition(p) : MVTupletLayoutReference(stave);
                const MVOrientation stem = note->GetStemOrientation();
                if (below)
                    y += numbered || stem == MVOrientationDown ? note->GetStemLength() : kMVTupletLayoutHeadClearance;
                else
                    y -= !numbered && stem == MVOrientationUp ? note->GetStemLength() : kMVTupletLayoutHeadClearance;
                if (numbered && p) {
                    const int32_t o = static_cast<int32_t>(p->step / 7) - 5;
                    octaves = o > octaves ? o : octaves;
                }
                e.Add(y);
                x.Add(ComputeNoteSpace(&first, note));
            });
            const uint64_t n = e.GetCount() < x.GetCount() ? e.GetCount() : x.GetCount();
            if (n == 0)
                continue;
            if (numbered && octaves > 0) {
                // Octave dots above the first and last digits.
                e[0] -= 0.25f * static_cast<float>(octaves);
                if (n > 1)
                    e[n - 1] -= 0.25f * static_cast<float>(octaves);
            }
            // 4. The slope, as for beams.
            float sum = 0;
            for (uint64_t k = 0; k + 1 < n; ++k) {
                const float spacing = x[k + 1] - x[k];
                sum += std::atan2(e[k] - e[k + 1], spacing) * spacing;
            }
            const float xLast = x[n - 1];
            float angle = std::fabs(xLast) < kMVTupletLayoutTolerance ? 0.0f : sum / xLast / static_cast<float>(n);
            if (!std::isfinite(angle))
                angle = 0;
            angle = angle > kMVTupletLayoutMaxAngle ? kMVTupletLayoutMaxAngle
                                                    : (angle < -kMVTupletLayoutMaxAngle ? -kMVTupletLayoutMaxAngle : angle);
            const float m = std::tan(angle);
            const float r = MVTupletLayoutReference(first.GetCell() ? first.GetCell()->stave : stave);
            // 5. Shifted until every note clears the line.
            float f = 0;
            for (uint64_t k = 0; k < n; ++k) {
                const float d = e[k] - (r - m * x[k]);
                if (below ? d > f : d < f)
                    f = d;
            }
            t->bracketHeights[0] = r - m * x[0] + f;
            t->bracketHeights[1] = r - m * x[n - 1] + f;
        }
        // 6. A beam over exactly the group shows it already, as long as the
        // number stands at the beam; on the heads' side it needs a bracket.
        if (!(t->flags & MVTuplet::kBracketModeSet) && !numbered) {
            const MVBeam* beam = first.beam;
            const bool shown = beamed && t->placement == firstStem && beam && beam->firstNote == &first &&
                               beam->lastNote == &last && !t->parent && first.tuplet == t;
            t->bracketMode = shown ? MVTuplet::kBracketNone : MVTuplet::kBracketSquare;
        }
        // 7. 3:2 and 5:4 show the count; 7:4 and 6:4 the ratio.
        if (!(t->flags & MVTuplet::kNumberModeSet))
            t->numberMode = t->actual > t->normal + 1 ? MVTuplet::kNumberRatio : MVTuplet::kNumberCount;
        MVTupletLayoutPoints(*this, *t, staveIndex);
    }

    // 9. Nested brackets on one side stand apart.
    const MVNote* earliest = nullptr;
    const MVNote* latest = nullptr;
    for (MVTuplet* t = voice->tuplets.GetHead(); t; t = t->next) {
        t->nestingLevel = 1;
        const MVTuplet* top = t->GetTopParent();
        if (!top->first || !top->last)
            continue;
        if (!earliest || MVNoteLessThan(*top->first, *earliest))
            earliest = top->first;
        if (!latest || MVNoteLessThan(*latest, *top->last))
            latest = top->last;
    }
    if (earliest && latest)
        MVTupletLayoutWalk(*this, const_cast<MVNote*>(earliest), latest, [](MVNote* note) {
            MVTuplet* inner = note->tuplet;
            if (!inner)
                return;
            int32_t level = 1;
            if (inner->nestingLevel < level)
                inner->nestingLevel = level;
            uint32_t guard = 0;
            for (MVTuplet* up = MVTupletLayoutParent(inner); up && guard++ < kMVTupletLayoutChainGuard;
                 up = MVTupletLayoutParent(up)) {
                if (up->placement != inner->placement)
                    continue;
                ++level;
                if (up->nestingLevel < level)
                    up->nestingLevel = level;
            }
        });
    for (MVTuplet* t = voice->tuplets.GetHead(); t; t = t->next) {
        if (!t->first || !t->last)
            continue;
        const float shift = static_cast<float>(t->nestingLevel) * kMVTupletLayoutNestingStep;
        const float s = t->placement == 1 ? shift : -shift;
        t->bracketHeights[0] += s;
        t->bracketHeights[1] += s;
    }
}

bool MVScore::ComputeVoiceTupletsLayout(MVVoice& voice)
{
    if (voice.tuplets.IsEmpty())
        return true;
    // A tuplet reaching into another voice waits until every voice is
    // laid out: that voice can lift or end it.
    if (!voice.foreignTuplets.IsEmpty())
        return false;
    for (MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next) {
        const MVTuplet* top = t->GetTopParent();
        if (!t->first || !t->last || t->first->voice != &voice || t->last->voice != &voice || !top ||
            !top->first || !top->last || top->first->voice != &voice || top->last->voice != &voice)
            return false;
    }
    ComputeTupletLayout(&voice);
    for (MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next) {
        MVTupletLayoutMarkScene(*this, *t);
        t->layoutSerial = connectionSerial;
    }
    return true;
}

void MVScore::ComputeTupletsLayout()
{
    // Nothing to lay out: not even a walk over the voices.
    if (tupletCount == 0)
        return;
    // The voices laid out, to mark their tuplets without a second walk.
    LVector<MVVoice*> laidOut;
    bool listed = true;
    ForEachConnectionBar([this, &laidOut, &listed](MVBar& b) {
        MVBar* bar = &b;
        // A tuplet reads only its own bar.
        if (bar->connectionSerial == connectionSerial || !ConnectionSpanTouched(bar->index, bar->index))
            return;
        for (uint32_t s = 0; s < bar->cellCount && s < staveCount; ++s) {
            MVCell* cell = bar->cells[s];
            const MVStave* stave = staves[s];
            const bool shown = stave && stave->part && stave->part->visible;
            for (MVVoice& voice : cell->voices) {
                // Empty, or laid out by the note pass already.
                if (voice.tuplets.IsEmpty() || voice.tuplets.GetHead()->layoutSerial == connectionSerial)
                    continue;
                if (!shown) {
                    // A hidden stave shows no bracket; shown again, the
                    // tuplet is marked afresh.
                    for (MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next) {
                        t->DetachFromScene();
                        t->sceneSignature = 0;
                    }
                    continue;
                }
                ComputeTupletLayout(&voice);
                listed = listed && laidOut.Add(&voice);
            }
        }
    });
    // Marked once every voice is done: a later voice can lift the bracket
    // of a parent that started earlier.
    auto mark = [this](MVVoice& voice) {
        for (MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next)
            if (t->first && t->last && t->layoutSerial != connectionSerial)
                MVTupletLayoutMarkScene(*this, *t);
    };
    if (listed) {
        for (MVVoice* voice : laidOut)
            mark(*voice);
        return;
    }
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        for (uint32_t s = 0; s < bar->cellCount && s < staveCount; ++s) {
            const MVStave* stave = staves[s];
            if (stave && stave->part && stave->part->visible)
                for (MVVoice& voice : bar->cells[s]->voices)
                    mark(voice);
        }
    }
}
