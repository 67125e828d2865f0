#include "app/layout/MVCellMarkPositions.h"

#include <cmath>

#include "app/model/MVScore.h"

namespace {

constexpr float kMVCellMarkTolerance = 0.0001f;

// The bar's tempo marks belong to the cell of the first stave.
bool MVCellMarkHoldsTempoMarks(const MVCell& cell)
{
    return cell.bar && cell.stave && cell.stave->index == 0;
}

// Sized to the list; empty when memory ran out, which no restore matches
// unless the list is empty too.
bool MVCellMarkSize(LVector<float>& out, uint64_t count)
{
    out.SetSize(count);
    if (out.GetCount() == count)
        return true;
    out.SetCount(0);
    return false;
}

void MVCellMarkCaptureNotes(const MVVoice& voice, LVector<float>& out)
{
    if (!MVCellMarkSize(out, voice.notes.GetCount()))
        return;
    uint64_t i = 0;
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        out[i++] = n->position;
}

template <class T>
void MVCellMarkCaptureList(const LList<T>& marks, LVector<float>& out)
{
    if (!MVCellMarkSize(out, marks.GetCount()))
        return;
    uint64_t i = 0;
    for (const T* m = marks.GetHead(); m; m = static_cast<const T*>(m->next))
        out[i++] = m->binding.x;
}

// False, and nothing changed, when the counts differ.
template <class T>
bool MVCellMarkRestoreList(LList<T>& marks, const LVector<float>& in)
{
    if (marks.GetCount() != in.GetCount())
        return false;
    uint64_t i = 0;
    for (T* m = marks.GetHead(); m; m = static_cast<T*>(m->next)) {
        m->binding.x = in[i++];
        m->link.Dirty();
    }
    return true;
}

float MVCellMarkRatio(float x, float from, float to)
{
    return std::fabs(from - to) < kMVCellMarkTolerance ? 0.5f : (x - from) / (to - from);
}

template <class T>
void MVCellMarkCaptureRangeMarks(const MVScore& score, const MVCell& cell, const LVector<T*>& marks,
                                 LVector<MVRangeMarkLayout>& out)
{
    out.SetSize(marks.GetCount());
    if (out.GetCount() != marks.GetCount()) {
        out.SetCount(0);
        return;
    }
    for (uint64_t i = 0; i < marks.GetCount(); ++i)
        score.StoreRangeMarkLayoutPosition(marks[i], &cell, out[i]);
}

// Only when the cell holds as many marks of the kind as were captured.
template <class T>
void MVCellMarkRestoreRangeMarks(MVScore& score, const MVCell& cell, LVector<T*>& marks,
                                 const LVector<MVRangeMarkLayout>& in)
{
    if (marks.GetCount() != in.GetCount() || in.IsEmpty())
        return;
    for (uint64_t i = 0; i < marks.GetCount(); ++i)
        score.RestoreRangeMarkLayoutPosition(marks[i], &cell, in[i]);
}

} // namespace

void MVScore::CaptureCellLayout(const MVCell& cell, MVCellLayout& out) const
{
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
        MVCellMarkCaptureNotes(cell.voices[v], out.notes[v]);
    MVCellMarkCaptureList(cell.cellTexts, out.cellTexts);
    MVCellMarkCaptureList(cell.dynamics, out.dynamics);
    MVCellMarkCaptureList(cell.chords, out.chords);
    if (MVCellMarkHoldsTempoMarks(cell))
        MVCellMarkCaptureList(cell.bar->dynamicTempos, out.tempoMarks);
    else
        out.tempoMarks.SetCount(0);
    const MVCellRangeMarks& marks = cell.Marks();
    MVCellMarkCaptureRangeMarks(*this, cell, marks.hairpins, out.hairpins);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.octaveMarks, out.octaveMarks);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.pedalLines, out.pedalLines);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.guitarLines, out.guitarLines);
    MVCellMarkCaptureRangeMarks(*this, cell, marks.vibratos, out.vibratos);
}

void MVScore::RestoreCellLayout(MVCell& cell, const MVCellLayout& layout)
{
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
        MVVoice& voice = cell.voices[v];
        const LVector<float>& stored = layout.notes[v];
        // A voice that gained or lost a note since is not the one captured.
        if (voice.notes.GetCount() != stored.GetCount())
            continue;
        if (!stored.IsEmpty()) {
            uint64_t i = 0;
            for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                n->position = stored[i++];
            voice.MarkChanged();
            bLayoutDirty = true;
        }
        voice.SortNotes();
    }
    if (MVCellMarkRestoreList(cell.cellTexts, layout.cellTexts) && !layout.cellTexts.IsEmpty())
        bLayoutDirty = true;
    if (MVCellMarkRestoreList(cell.dynamics, layout.dynamics) && !layout.dynamics.IsEmpty())
        bLayoutDirty = true;
    if (MVCellMarkRestoreList(cell.chords, layout.chords) && !layout.chords.IsEmpty())
        bLayoutDirty = true;
    if (MVCellMarkHoldsTempoMarks(cell) && MVCellMarkRestoreList(cell.bar->dynamicTempos, layout.tempoMarks) &&
        !layout.tempoMarks.IsEmpty())
        bLayoutDirty = true;
    if (cell.HasRangeMarks()) {
        MVCellRangeMarks& marks = *cell.EditMarks();
        MVCellMarkRestoreRangeMarks(*this, cell, marks.hairpins, layout.hairpins);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.octaveMarks, layout.octaveMarks);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.pedalLines, layout.pedalLines);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.guitarLines, layout.guitarLines);
        MVCellMarkRestoreRangeMarks(*this, cell, marks.vibratos, layout.vibratos);
    }
}

bool MVCell::CaptureMarkRelativePosition(float x, MVRelativePosition& out) const
{
    if (!bar)
        return false;
    uint32_t time = 0;
    MVNote* before = FindNoteBefore(x, time);
    MVNote* after = FindNoteAfter(x, time);
    const float p0 = before ? before->position : 0.0f;
    const float p1 = after ? after->position : bar->bodyWidth;
    const MVNote* next = before ? static_cast<const MVNote*>(before->next) : nullptr;
    const float q = next ? next->position : bar->bodyWidth;
    out.before = before;
    out.after = after;
    out.ratioToAfter = MVCellMarkRatio(x, p0, p1);
    out.ratioToNext = MVCellMarkRatio(x, p0, q);
    return true;
}

template <class T>
void MVCell::CaptureCellMarkRelativePosition(const LList<T>& marks, LVector<MVCellMarkRelativePosition>& out) const
{
    for (T* m = marks.GetHead(); m; m = static_cast<T*>(m->next)) {
        // A bound mark follows its note wherever the note goes.
        if (m->binding.note)
            continue;
        MVCellMarkRelativePosition entry;
        if (!CaptureMarkRelativePosition(m->binding.x, entry.position))
            continue;
        entry.mark = m;
        out.Add(entry);
    }
}

template void MVCell::CaptureCellMarkRelativePosition<MVCellText>(const LList<MVCellText>&,
                                                                   LVector<MVCellMarkRelativePosition>&) const;
template void MVCell::CaptureCellMarkRelativePosition<MVDynamics>(const LList<MVDynamics>&,
                                                                   LVector<MVCellMarkRelativePosition>&) const;
template void MVCell::CaptureCellMarkRelativePosition<MVChord>(const LList<MVChord>&,
                                                                LVector<MVCellMarkRelativePosition>&) const;
template void MVCell::CaptureCellMarkRelativePosition<MVDynamicTempo>(const LList<MVDynamicTempo>&,
                                                                       LVector<MVCellMarkRelativePosition>&) const;

void MVCell::CaptureCellMarkRelativeLayout(MVCellMarkRelativeLayout& out) const
{
    CaptureCellMarkRelativePosition(cellTexts, out.cellTexts);
    CaptureCellMarkRelativePosition(dynamics, out.dynamics);
    CaptureCellMarkRelativePosition(chords, out.chords);
    if (HasRangeMarks()) {
        MVCellRangeMarks& marks = *const_cast<MVCell*>(this)->EditMarks();
        CaptureRangeMarkRelativePosition(marks.hairpins, out.hairpins);
        CaptureRangeMarkRelativePosition(marks.octaveMarks, out.octaveMarks);
        CaptureRangeMarkRelativePosition(marks.pedalLines, out.pedalLines);
        CaptureRangeMarkRelativePosition(marks.guitarLines, out.guitarLines);
        CaptureRangeMarkRelativePosition(marks.vibratos, out.vibratos);
    }
    if (MVCellMarkHoldsTempoMarks(*this))
        CaptureCellMarkRelativePosition(bar->dynamicTempos, out.tempoMarks);
}

float MVScore::ComputeCellMarkPositionX(const MVRelativePosition& position, float bodyWidth) const
{
    const float p0 = position.before ? position.before->position : 0.0f;
    float x;
    if (position.after) {
        x = p0 + (position.after->position - p0) * position.ratioToAfter;
    } else if (const MVBaseNote* next = position.before ? MVGetNextNoteInCurrentBarVoice(*position.before) : nullptr) {
        x = p0 + (next->GetBarPosition() - p0) * position.ratioToNext;
    } else {
        x = p0 + (bodyWidth - p0) * position.ratioToAfter;
    }
    if (x > bodyWidth)
        x = bodyWidth;
    // Also what no number would give.
    return x > 0 ? x : 0.0f;
}

void MVScore::LayoutCellMarkByRelativePosition(LVector<MVCellMarkRelativePosition>& marks, float bodyWidth)
{
    for (MVCellMarkRelativePosition& entry : marks) {
        if (!entry.mark)
            continue;
        entry.mark->binding.x = ComputeCellMarkPositionX(entry.position, bodyWidth);
        entry.mark->link.Dirty();
    }
}

void MVScore::LayoutAllCellMarksByRelativePosition(MVCellMarkRelativeLayout& layout, float bodyWidth)
{
    LayoutCellMarkByRelativePosition(layout.cellTexts, bodyWidth);
    LayoutCellMarkByRelativePosition(layout.dynamics, bodyWidth);
    LayoutCellMarkByRelativePosition(layout.chords, bodyWidth);
    LayoutCellMarkByRelativePosition(layout.tempoMarks, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.hairpins, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.octaveMarks, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.pedalLines, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.guitarLines, bodyWidth);
    LayoutRangeMarkByRelativePosition(layout.vibratos, bodyWidth);
}
