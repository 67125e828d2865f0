// Glissandi, shift slides and string articulations: made, attached to two
// pitches, detached and destroyed; the pitches they go to; and the bends
// of single pitches.
//
// The start pitch holds the connection; the end pitch keeps it in a list
// of its own, so that whichever pitch is freed first leaves the
// connection pointing at nothing.

#include "app/model/MVPitchConnections.h"

#include <new>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVScore.h"

const char* const arGlissandoName[3] = {"Glissando - Wavy", "Glissando - Straight", "Portamento"};
const char* const arStringArticulationName[3] = {"None", "Hammer On", "Pull Off"};

bool MVIsValidGlissandoType(int32_t type)
{
    return type >= MVGlissandoWavy && type <= MVPortamento;
}

bool MVIsValidStringArticulationType(int32_t type)
{
    return type >= MVStringArticulationNone && type <= MVStringArticulationPullOff;
}

namespace {

// What differs between the three kinds: the pitch's slot, the end
// pitch's list and the score's vector.
template <class C>
struct MVPitchConnKind;

template <>
struct MVPitchConnKind<MVGlissando> {
    static MVGlissando*& Slot(MVPitchMarks& m) { return m.glissando; }
    static LVector<MVGlissando*>& In(MVPitchMarks& m) { return m.glissandiIn; }
    static LVector<MVGlissando*>& All(MVScore& s) { return s.glissandi; }
};

template <>
struct MVPitchConnKind<MVShiftSlide> {
    static MVShiftSlide*& Slot(MVPitchMarks& m) { return m.shiftSlide; }
    static LVector<MVShiftSlide*>& In(MVPitchMarks& m) { return m.shiftSlidesIn; }
    static LVector<MVShiftSlide*>& All(MVScore& s) { return s.shiftSlides; }
};

template <>
struct MVPitchConnKind<MVStringArticulation> {
    static MVStringArticulation*& Slot(MVPitchMarks& m) { return m.stringArticulation; }
    static LVector<MVStringArticulation*>& In(MVPitchMarks& m) { return m.stringArticulationsIn; }
    static LVector<MVStringArticulation*>& All(MVScore& s) { return s.stringArticulations; }
};

// The pitch's marks when it has any; null otherwise (none are made).
MVPitchMarks* MVPitchConnMarks(const MVPitch* pitch)
{
    if (!pitch || &pitch->Marks() == &kMVNoPitchMarks)
        return nullptr;
    return const_cast<MVPitchMarks*>(&pitch->Marks());
}

// Both pitches let go of c, which keeps no pitch. True when it had one.
template <class C>
bool MVPitchConnUnbind(C& c)
{
    using K = MVPitchConnKind<C>;
    const bool had = c.start || c.end;
    c.ClearLinks();
    if (MVPitchMarks* m = MVPitchConnMarks(c.start); m && K::Slot(*m) == &c)
        K::Slot(*m) = nullptr;
    if (MVPitchMarks* m = MVPitchConnMarks(c.end))
        while (MVVectorRemove(K::In(*m), &c)) {
        }
    c.start = nullptr;
    c.end = nullptr;
    return had;
}

template <class C>
void MVPitchConnDetach(MVScore& score, C* c)
{
    if (!c || !c->start)
        return;
    MVPitchConnUnbind(*c);
    score.bLayoutDirty = true;
}

// The start pitch's former connection of the kind, detached; the caller
// keeps it. Nothing attached (null back) for a missing or repeated pitch
// or when memory ran out.
template <class C>
C* MVPitchConnAttach(MVScore& score, C* c, MVPitch* start, MVPitch* end)
{
    using K = MVPitchConnKind<C>;
    if (!c || !start || !end || start == end)
        return nullptr;
    MVPitchMarks* from = start->EditMarks();
    MVPitchMarks* to = end->EditMarks();
    if (!from || !to)
        return nullptr;
    if (c->start || c->end)
        MVPitchConnUnbind(*c);
    C* old = K::Slot(*from);
    if (old == c)
        old = nullptr;
    if (!K::In(*to).Add(c))
        return nullptr;
    if (old)
        MVPitchConnUnbind(*old);
    K::Slot(*from) = c;
    c->start = start;
    c->end = end;
    c->bSegmentsChanged = true;
    score.bLayoutDirty = true;
    return old;
}

template <class C>
void MVPitchConnDetachRelated(MVScore& score, MVPitch* pitch, LVector<MVConnectionAttachment<C, MVPitch>>& saved)
{
    using K = MVPitchConnKind<C>;
    if (!pitch)
        return;
    MVPitchMarks* marks = MVPitchConnMarks(pitch);
    if (!marks)
        return;
    if (C* c = K::Slot(*marks)) {
        saved.Add(MVConnectionAttachment<C, MVPitch>{c, c->start, c->end});
        MVPitchConnDetach(score, c);
    }
    // Only a pitch that ends some connection needs the score's list.
    if (K::In(*marks).IsEmpty())
        return;
    for (C* h : K::All(score)) {
        if (!h || h->end != pitch)
            continue;
        saved.Add(MVConnectionAttachment<C, MVPitch>{h, h->start, h->end});
        MVPitchConnDetach(score, h);
    }
}

// Every connection of the kind that starts or ends on the pitch.
template <class C, class F>
void MVPitchConnEach(const MVPitch& pitch, F f)
{
    using K = MVPitchConnKind<C>;
    MVPitchMarks* marks = MVPitchConnMarks(&pitch);
    if (!marks)
        return;
    if (C* c = K::Slot(*marks))
        f(*c);
    for (C* c : K::In(*marks))
        if (c)
            f(*c);
}

template <class C>
void MVPitchConnForget(MVPitch& pitch)
{
    using K = MVPitchConnKind<C>;
    MVPitchMarks* m = MVPitchConnMarks(&pitch);
    if (!m)
        return;
    MVPitchMarks& marks = *m;
    if (C* c = K::Slot(marks))
        MVPitchConnUnbind(*c);
    // Unbinding takes each one off the list.
    while (!K::In(marks).IsEmpty()) {
        C* c = K::In(marks)[K::In(marks).GetCount() - 1];
        K::In(marks).SetCount(K::In(marks).GetCount() - 1);
        if (c)
            MVPitchConnUnbind(*c);
    }
}

bool MVPitchConnIsGrace(const MVBaseNote& note)
{
    return note.GetNoteClassType() != MVNoteClassNote;
}

// The same voice number of the same stave in the next bar; null when the
// note's bar is the last, the bar lacks the stave or the number is past 3.
MVVoice* MVPitchConnNextBarVoice(MVScore& score, const MVVoice& voice)
{
    const MVCell* cell = voice.cell;
    const MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar || !cell->stave || bar->index == kMVIndexNone || bar->index + 1 >= score.barCount ||
        voice.index >= MVCell::kVoiceCount)
        return nullptr;
    MVCell* next = score.GetCell(bar->index + 1, cell->stave->index);
    return next ? &next->voices[voice.index] : nullptr;
}

// The highest pitch of the first note from note on that sounds.
MVPitch* MVPitchConnFirstSounding(MVNote* note)
{
    for (; note; note = static_cast<MVNote*>(note->next)) {
        const uint64_t n = note->pitches.GetCount();
        if (n > 0 && note->pitches[0] && note->pitches[0]->velocity != 0)
            return note->pitches[n - 1];
    }
    return nullptr;
}

bool MVPitchConnOnTablature(const MVBaseNote& note)
{
    const MVCell* cell = note.GetCell();
    return cell && cell->stave && cell->stave->staffType == MVStaffTypeTablature;
}

} // namespace

// --- String articulation records ----------------------------------------------------------

MVStringArticulation::~MVStringArticulation()
{
    start = nullptr;
    end = nullptr;
    for (MVSlurPoint* p : points)
        delete p;
    points.SetCount(0);
    for (MVNodeLink* l : links)
        delete l;
    links.SetCount(0);
}

void MVStringArticulation::ClearLinks()
{
    for (MVNodeLink* l : links)
        if (l)
            l->Clear();
}

void MVDetachPitchConnections(MVPitch& pitch)
{
    MVPitchConnForget<MVGlissando>(pitch);
    MVPitchConnForget<MVShiftSlide>(pitch);
    MVPitchConnForget<MVStringArticulation>(pitch);
}

void MVBreakPitchConnections(MVBaseNote& note)
{
    for (const MVPitch* pitch : note.pitches) {
        if (!pitch)
            continue;
        MVPitchConnEach<MVGlissando>(*pitch, [](MVGlissando& c) { c.ClearLinks(); });
        MVPitchConnEach<MVShiftSlide>(*pitch, [](MVShiftSlide& c) { c.ClearLinks(); });
        MVPitchConnEach<MVStringArticulation>(*pitch, [](MVStringArticulation& c) { c.ClearLinks(); });
    }
}

void MVRestorePitchConnections(MVBaseNote& note)
{
    // Their nodes are made again from the start pitch once laid out.
    for (const MVPitch* pitch : note.pitches) {
        if (!pitch)
            continue;
        MVPitchConnEach<MVGlissando>(*pitch, [](MVGlissando& c) { c.bSegmentsChanged = true; });
        MVPitchConnEach<MVShiftSlide>(*pitch, [](MVShiftSlide& c) { c.bSegmentsChanged = true; });
        MVPitchConnEach<MVStringArticulation>(*pitch, [](MVStringArticulation& c) { c.bSegmentsChanged = true; });
    }
}

// --- Creating, attaching, detaching, destroying --------------------------------------------

MVGlissando* MVScore::CreateGlissando(MVGlissandoType type)
{
    MVGlissando* g = new (std::nothrow) MVGlissando;
    if (!g)
        return nullptr;
    // A type from outside that names nothing draws as the wavy line.
    g->type = MVIsValidGlissandoType(type) ? type : MVGlissandoWavy;
    if (!glissandi.Add(g)) {
        delete g;
        return nullptr;
    }
    return g;
}

void MVScore::DestroyGlissando(MVGlissando* g)
{
    if (!g || g->start || g->end)
        return;
    MVVectorRemove(glissandi, g);
    delete g;
}

void MVScore::DetachGlissando(MVGlissando* g)
{
    MVPitchConnDetach(*this, g);
}

MVGlissando* MVScore::AttachGlissando(MVGlissando* g, MVPitch* start, MVPitch* end)
{
    return MVPitchConnAttach(*this, g, start, end);
}

void MVScore::DetachRelatedGlissandoToPitch(MVPitch* pitch,
                                            LVector<MVConnectionAttachment<MVGlissando, MVPitch>>& saved)
{
    MVPitchConnDetachRelated(*this, pitch, saved);
}

MVShiftSlide* MVScore::CreateShiftSlide(bool showSymbol)
{
    MVShiftSlide* s = new (std::nothrow) MVShiftSlide;
    if (!s)
        return nullptr;
    s->bShowSymbol = showSymbol;
    if (!shiftSlides.Add(s)) {
        delete s;
        return nullptr;
    }
    return s;
}

void MVScore::DetachShiftSlide(MVShiftSlide* s)
{
    MVPitchConnDetach(*this, s);
}

MVShiftSlide* MVScore::AttachShiftSlide(MVShiftSlide* s, MVPitch* start, MVPitch* end)
{
    return MVPitchConnAttach(*this, s, start, end);
}

void MVScore::DetachRelatedShiftSlideToPitch(MVPitch* pitch,
                                             LVector<MVConnectionAttachment<MVShiftSlide, MVPitch>>& saved)
{
    MVPitchConnDetachRelated(*this, pitch, saved);
}

MVStringArticulation* MVScore::CreateStringArticulation(MVStringArticulationType type, bool showSymbol)
{
    MVStringArticulation* a = new (std::nothrow) MVStringArticulation;
    if (!a)
        return nullptr;
    // A type from outside that names nothing is no articulation.
    a->type = MVIsValidStringArticulationType(type) ? type : MVStringArticulationNone;
    a->bShowSymbol = showSymbol;
    a->placement = MVOrientationAuto;
    if (!stringArticulations.Add(a)) {
        delete a;
        return nullptr;
    }
    return a;
}

void MVScore::DestroyStringArticulation(MVStringArticulation* a)
{
    if (!a)
        return;
    // An attached one first lets go of its pitches: they must not keep it.
    MVPitchConnUnbind(*a);
    MVVectorRemove(stringArticulations, a);
    delete a;
}

void MVScore::DetachStringArticulation(MVStringArticulation* a)
{
    MVPitchConnDetach(*this, a);
}

MVStringArticulation* MVScore::AttachStringArticulation(MVStringArticulation* a, MVPitch* start, MVPitch* end)
{
    return MVPitchConnAttach(*this, a, start, end);
}

void MVScore::DetachRelatedStringArticulationToPitch(
    MVPitch* pitch, LVector<MVConnectionAttachment<MVStringArticulation, MVPitch>>& saved)
{
    MVPitchConnDetachRelated(*this, pitch, saved);
}

// --- Targets --------------------------------------------------------------------------------

MVPitch* MVScore::FindGlissandoTargetPitch(const MVPitch& pitch)
{
    MVBaseNote* note = pitch.note;
    if (!note || MVPitchConnIsGrace(*note))
        return nullptr;
    MVVoice* voice = note->GetVoice();
    if (!voice)
        return nullptr;
    // Rests are passed over, in the bar and in the next one.
    if (MVPitch* target = MVPitchConnFirstSounding(static_cast<MVNote*>(note->next)))
        return target;
    MVVoice* next = MVPitchConnNextBarVoice(*this, *voice);
    return next ? MVPitchConnFirstSounding(next->notes.GetHead()) : nullptr;
}

MVPitch* MVScore::FindShiftSlideTargetPitch(MVPitch& pitch)
{
    return const_cast<MVPitch*>(static_cast<const MVScore*>(this)->FindShiftSlideTargetPitch(
        static_cast<const MVPitch&>(pitch)));
}

const MVPitch* MVScore::FindShiftSlideTargetPitch(const MVPitch& pitch) const
{
    const MVBaseNote* note = pitch.note;
    if (!note || MVPitchConnIsGrace(*note))
        return nullptr;
    const MVVoice* voice = note->GetVoice();
    if (!voice)
        return nullptr;
    const MVNote* next = static_cast<const MVNote*>(note->next);
    if (!next) {
        const MVVoice* v = MVPitchConnNextBarVoice(const_cast<MVScore&>(*this), *voice);
        next = v ? v->notes.GetHead() : nullptr;
    }
    if (!next || next->pitches.IsEmpty())
        return nullptr;
    // A rest right after the note ends the slide: it is not passed over.
    const MVPitch* low = next->pitches[0];
    if (!low || low->velocity == 0)
        return nullptr;
    if (MVPitchConnOnTablature(*next)) {
        for (const MVPitch* p : next->pitches)
            if (p && p->tabPosition == pitch.tabPosition)
                return p;
        return nullptr;
    }
    return low;
}

MVPitch* MVScore::FindStringArticulationTargetPitch(MVPitch& pitch, MVBaseNote& target, MVOrientation placement,
                                                    MVStringArticulationType type)
{
    if (type == MVStringArticulationNone)
        return nullptr;
    const bool tab = MVPitchConnOnTablature(target);
    const uint64_t n = target.pitches.GetCount();
    for (uint64_t i = 0; i < n; ++i) {
        // Above: from the highest pitch down; otherwise from the lowest up.
        MVPitch* p = target.pitches[placement == MVOrientationUp ? n - 1 - i : i];
        if (p && (!tab || p->tabPosition == pitch.tabPosition))
            return p;
    }
    return nullptr;
}

// --- Bends ------------------------------------------------------------------------------------

void MVBendInfo::GetBendData(LList<MVBendData>& out) const
{
    out.Clear();
    int32_t previous = -1;
    for (unsigned i = 0; i < kPointCount; ++i) {
        int32_t v = values[i];
        if (v < 0)
            continue;
        if (v > kHighestStep)
            v = kHighestStep;
        int32_t type = -1;
        // Only a curve that starts raised is a pre-bend; a later first
        // point rises from nothing.
        if (i == 0) {
            if (v != 0)
                type = MVPreBend;
        } else if (v > previous) {
            type = MVBendUp;
        } else if (v < previous) {
            type = MVBendRelease;
        }
        previous = v;
        if (type < 0)
            continue;
        MVBendData* d = new (std::nothrow) MVBendData;
        if (!d)
            return;
        d->type = type;
        d->steps = v;
        if (type == MVPreBend)
            out.AddHead(d);
        else
            out.AddTail(d);
    }
}

MVBend* MVScore::CreateBend(const MVBendInfo& info)
{
    MVBendInfo checked = info;
    // Levels past the table of amounts count as its top.
    for (int8_t& v : checked.values)
        if (v > MVBendInfo::kHighestStep)
            v = MVBendInfo::kHighestStep;
    return new (std::nothrow) MVBend(checked);
}

MVBend* MVScore::SetPitchBend(MVPitch* pitch, MVBend* bend)
{
    if (!pitch)
        return nullptr;
    MVPitchMarks* marks = bend ? pitch->EditMarks() : nullptr;
    if (bend && !marks)
        return nullptr;
    MVBend* old = pitch->Marks().bend;
    if (old == bend)
        return nullptr;
    if (old) {
        old->link.Clear();
        old->pitch = nullptr;
        pitch->EditMarks()->bend = nullptr;
    }
    if (bend) {
        // A bend moves from the pitch it had.
        if (bend->pitch && bend->pitch != pitch)
            SetPitchBend(bend->pitch, nullptr);
        bend->pitch = pitch;
        marks->bend = bend;
    }
    if (MVBaseNote* note = pitch->note)
        if (MVVoice* voice = note->GetVoice())
            voice->MarkChanged();
    bLayoutDirty = true;
    return old;
}
