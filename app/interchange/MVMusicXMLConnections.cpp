// Slurs, tuplets and glissandi: a start on one note and a stop on a later
// one, paired by number. Starts wait in the importer's lists (newest first)
// until their stop; whatever is still open when a part ends is dropped with
// the part's other state, so nothing joins notes of two parts.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVTuplet.h"

namespace {

// A tuplet count beyond this is no rhythm anyone writes.
constexpr int kMVMusicXMLMaxTupletCount = 64;

} // namespace

void MVMusicXMLToScore::LoadConnections(const LXMLElement& element, const LXMLElement& notations,
                                        MVMusicXMLNote& note) const
{
    for (LXMLElement::ConstNamedElementIterator it(notations, "slur"); it.IsValid(); it.Next()) {
        const LXMLElement& slur = *it.Get();
        MVSlurData data;
        data.number = MVMusicXMLParseInt(MVMusicXMLAttribute(slur, "number", "1"), -1);
        if (data.number <= 0)
            continue;
        data.type = MVMusicXMLGetAttributeType(MVMusicXMLAttribute(slur, "type", ""));
        if (data.type == MVMusicXMLAttributeNone)
            continue;
        data.placement = 2;
        if (data.type == MVMusicXMLAttributeStart) {
            const char* placement = MVMusicXMLAttribute(slur, "placement", "");
            data.placement = MVMusicXMLIs(placement, "above") ? 0 : MVMusicXMLIs(placement, "below") ? 1 : 2;
        }
        note.slurs.Add(data);
    }
    GetTuplets(notations, element, note.tuplets);
    GetGlissandos(notations, note.glissandi);
}

void MVMusicXMLToScore::GetTuplets(const LXMLElement& notations, const LXMLElement& element,
                                   LVector<MVTupletData>& out) const
{
    for (LXMLElement::ConstNamedElementIterator it(notations, "tuplet"); it.IsValid(); it.Next()) {
        const LXMLElement& tuplet = *it.Get();
        const char* type = MVMusicXMLAttribute(tuplet, "type", "stop");
        MVTupletData data;
        if (MVMusicXMLIs(type, "start"))
            data.type = MVMusicXMLAttributeStart;
        else if (MVMusicXMLIs(type, "stop"))
            data.type = MVMusicXMLAttributeStop;
        else
            continue;
        data.number = MVMusicXMLParseInt(MVMusicXMLAttribute(tuplet, "number", "1"), -1);
        const char* bracket = MVMusicXMLAttribute(tuplet, "bracket", "");
        data.bracket = MVMusicXMLIs(bracket, "yes") ? 1 : MVMusicXMLIs(bracket, "no") ? 2 : 0;
        const char* shown = MVMusicXMLAttribute(tuplet, "show-number", "");
        data.showNumber = MVMusicXMLIs(shown, "none")     ? MVTuplet::kNumberNone
                          : MVMusicXMLIs(shown, "actual") ? MVTuplet::kNumberCount
                          : MVMusicXMLIs(shown, "both")   ? MVTuplet::kNumberRatio
                                                          : -1;
        if (const LXMLElement* actual = tuplet.GetElement("tuplet-actual")) {
            data.actual = MVMusicXMLParseInt(MVMusicXMLChildText(*actual, "tuplet-number"), 0);
        } else if (const LXMLElement* modification = element.GetElement("time-modification")) {
            data.actual = MVMusicXMLParseInt(MVMusicXMLChildText(*modification, "actual-notes"), 0);
        } else {
            continue;
        }
        if (data.number <= 0 || data.actual <= 0 || data.actual > kMVMusicXMLMaxTupletCount)
            continue;
        out.Add(data);
    }
}

bool MVMusicXMLToScore::IsStraightGlissandoSaved(int number) const
{
    for (const MVMusicXMLGlissando* g = glissandoStarts.GetHead(); g; g = g->next)
        if (g->number == number && g->straight)
            return true;
    return false;
}

void MVMusicXMLToScore::GetGlissandos(const LXMLElement& notations, LVector<MVGlissandoData>& out) const
{
    for (LXMLElement::ConstNamedElementIterator it(notations, "glissando"); it.IsValid(); it.Next()) {
        const LXMLElement& glissando = *it.Get();
        MVGlissandoData data;
        data.number = MVMusicXMLParseInt(MVMusicXMLAttribute(glissando, "number", "1"), -1);
        data.straight = MVMusicXMLIs(MVMusicXMLAttribute(glissando, "line-type", ""), "solid") ? 1 : 0;
        const char* type = MVMusicXMLAttribute(glissando, "type", "");
        if (MVMusicXMLIs(type, "start"))
            data.type = MVMusicXMLAttributeStart;
        else if (MVMusicXMLIs(type, "stop"))
            data.type = MVMusicXMLAttributeStop;
        else
            continue;
        if (data.number > 0)
            out.Add(data);
    }
    for (LXMLElement::ConstNamedElementIterator it(notations, "slide"); it.IsValid(); it.Next()) {
        const LXMLElement& slide = *it.Get();
        MVGlissandoData data;
        data.number = MVMusicXMLParseInt(MVMusicXMLAttribute(slide, "number", "1"), -1);
        const char* type = MVMusicXMLAttribute(slide, "type", "");
        if (MVMusicXMLIs(type, "start")) {
            const char* text = slide.GetElementData();
            if (!MVMusicXMLIs(text, "gliss.") || !MVMusicXMLIs(MVMusicXMLAttribute(slide, "line-type", ""), "solid"))
                continue;
            data.type = MVMusicXMLAttributeStart;
            data.straight = 1;
        } else if (MVMusicXMLIs(type, "stop")) {
            data.type = MVMusicXMLAttributeStop;
            data.straight = IsStraightGlissandoSaved(data.number) ? 1 : 0;
        } else {
            continue;
        }
        if (data.number > 0)
            out.Add(data);
    }
}

void MVMusicXMLToScore::AddSlur(MVScore&, MVNote& note, const MVSlurData& data, const MVMusicXMLNote& record)
{
    if (data.type != MVMusicXMLAttributeStart && data.type != MVMusicXMLAttributeStop)
        return;
    const MVCell* cell = note.GetCell();
    if (!cell || !cell->bar)
        return;
    MVMusicXMLSlurEnd end;
    end.type = data.type;
    end.number = data.number;
    end.placement = data.placement;
    end.note = &note;
    end.bar = cell->bar->index;
    end.onset = chordOnset;
    end.staff = record.staff;
    end.voice = record.voiceNumber > 0 ? record.voiceNumber : 1;
    slurEnds.Add(end);
}

namespace {

// Onsets this close are one time (a tuplet's rounding in divisions).
int64_t MVMusicXMLSlurTime(const MVMusicXMLSlurEnd& end)
{
    return std::llround(end.onset * 8.0);
}

bool MVMusicXMLSlurBefore(const MVMusicXMLSlurEnd& a, const MVMusicXMLSlurEnd& b)
{
    return a.bar != b.bar ? a.bar < b.bar : MVMusicXMLSlurTime(a) < MVMusicXMLSlurTime(b);
}

// A voice is the part's: its notes may cross to the other stave and keep
// their slurs.
bool MVMusicXMLSlurSameVoice(const MVMusicXMLSlurEnd& a, const MVMusicXMLSlurEnd& b)
{
    return a.voice == b.voice;
}

} // namespace

void MVMusicXMLToScore::PairSlurs(MVScore& s)
{
    const uint64_t count = slurEnds.GetCount();
    if (count == 0)
        return;
    // Time order; ends at one time keep their reading order.
    LVector<uint64_t> order;
    for (uint64_t i = 0; i < count; ++i)
        if (!order.Add(i))
            return;
    std::stable_sort(order.begin(), order.end(), [this](uint64_t a, uint64_t b) {
        return MVMusicXMLSlurBefore(slurEnds[a], slurEnds[b]);
    });
    // A start whose own voice stops its number next waits for that stop:
    // no stop of another voice takes it.
    LVector<uint8_t> claimed;
    for (uint64_t i = 0; i < count; ++i)
        if (!claimed.Add(0))
            return;
    for (uint64_t k = 0; k < count; ++k) {
        const MVMusicXMLSlurEnd& start = slurEnds[order[k]];
        if (start.type != MVMusicXMLAttributeStart)
            continue;
        for (uint64_t j = k + 1; j < count; ++j) {
            const MVMusicXMLSlurEnd& next = slurEnds[order[j]];
            if (next.number != start.number || !MVMusicXMLSlurSameVoice(next, start))
                continue;
            claimed[order[k]] = next.type == MVMusicXMLAttributeStop ? 1 : 0;
            break;
        }
    }
    auto make = [&s](const MVMusicXMLSlurEnd& start, MVNote& end) {
        MVSlur* slur = new (std::nothrow) MVSlur;
        if (!slur || !s.slurs.Add(slur)) {
            delete slur;
            return;
        }
        slur->placement = static_cast<MVOrientation>(start.placement);
        slur->bPlacementSet = start.placement != 2;
        s.AttachSlur(slur, start.note, &end);
        if (!slur->start)
            s.DestroySlur(slur);
    };
    // Open starts as positions in the time order.
    LVector<uint64_t> open;
    for (uint64_t k = 0; k < count; ++k) {
        const MVMusicXMLSlurEnd& end = slurEnds[order[k]];
        if (end.type == MVMusicXMLAttributeStart) {
            open.Add(k);
            continue;
        }
        // Every earlier start of the number in the stop's own voice closes
        // on it; without one, the latest of another voice that no stop of
        // its own waits for.
        bool own = false;
        for (uint64_t o = 0; o < open.GetCount(); ++o) {
            const MVMusicXMLSlurEnd& start = slurEnds[order[open[o]]];
            own = own || (start.number == end.number && MVMusicXMLSlurSameVoice(start, end) &&
                          MVMusicXMLSlurBefore(start, end));
        }
        uint64_t latest = count;
        for (uint64_t o = open.GetCount(); o-- > 0;) {
            const uint64_t index = order[open[o]];
            const MVMusicXMLSlurEnd& start = slurEnds[index];
            if (start.number != end.number || !MVMusicXMLSlurBefore(start, end))
                continue;
            if (own != MVMusicXMLSlurSameVoice(start, end) || (!own && claimed[index]))
                continue;
            if (!own) {
                if (latest == count || open[o] > open[latest])
                    latest = o;
                continue;
            }
            // A slur from a note to itself is no slur.
            if (start.note != end.note)
                make(start, *end.note);
            open[o] = open[open.GetCount() - 1];
            open.SetCount(open.GetCount() - 1);
        }
        if (latest != count) {
            const MVMusicXMLSlurEnd& start = slurEnds[order[open[latest]]];
            if (start.note != end.note)
                make(start, *end.note);
            open[latest] = open[open.GetCount() - 1];
            open.SetCount(open.GetCount() - 1);
        }
    }
    slurEnds.SetCount(0);
}

namespace {

double MVMusicXMLTupletScale(const MVMusicXMLVoiceTime& time)
{
    double scale = 1;
    for (int i = 0; i < time.depth; ++i)
        scale *= static_cast<double>(time.tuplets[i].normal) / time.tuplets[i].actual;
    return scale;
}

int MVMusicXMLGreatestDivisor(int a, int b)
{
    while (b) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

constexpr double kMVMusicXMLRatioSlack = 1e-6;

} // namespace

void MVMusicXMLToScore::CloseTuplet(MVScore& s, MVMusicXMLVoiceTime& time)
{
    if (time.depth <= 0)
        return;
    MVMusicXMLOpenTuplet open = time.tuplets[--time.depth];
    MVNote* first = open.first;
    MVNote* last = open.last;
    // A lone note that a level only its time modification shows leaves
    // unfilled (a 128th alone, a 64th under 2:1) is no tuplet the model
    // holds: a hidden rest of its value after it, both under twice the
    // ratio, keeps its time, so the notes after it stay on theirs.
    if (first && first == last && open.number == 0 && open.length < open.span - 0.5 && first->voice &&
        2 * open.actual <= kMVMusicXMLMaxTimeModification) {
        if (MVNote* rest = MVScore::CreateRest()) {
            rest->noteType = first->noteType;
            rest->dots = first->dots;
            rest->bInvisible = true;
            const MVNote* next = static_cast<const MVNote*>(first->next);
            s.SetNotePosition(rest, next ? (first->position + next->position) / 2 : first->position + 0.1f);
            s._AttachNote(rest, first->voice);
            if (rest->voice && first->next == rest) {
                open.actual *= 2;
                last = rest;
            } else {
                if (rest->voice)
                    s._DetachNote(rest);
                delete rest;
            }
        }
    }
    MVTuplet* parent = nullptr;
    // One note alone is no tuplet the model holds: it keeps its value.
    if (!first || !last || first == last || !first->GetCell() || !s.ComputeNewTuplet(first, last, parent))
        return;
    const uint32_t unit = open.unit ? open.unit : MVNominalNoteTime(open.first->noteType, open.first->dots);
    MVTuplet* tuplet = unit ? MVScore::CreateTuplet(unit) : nullptr;
    if (!tuplet)
        return;
    tuplet->actual = static_cast<uint32_t>(open.actual);
    tuplet->normal = static_cast<uint32_t>(open.normal);
    // What the file shows is fixed as a user's choice would be, so that
    // the layout keeps it; without one the number shows the count and the
    // bracket is the layout's.
    tuplet->numberMode = open.showNumber >= 0 ? open.showNumber : MVTuplet::kNumberCount;
    tuplet->flags |= MVTuplet::kNumberModeSet;
    if (open.bracket != 0) {
        tuplet->bracketMode = open.bracket == 1 ? MVTuplet::kBracketSquare : MVTuplet::kBracketNone;
        tuplet->flags |= MVTuplet::kBracketModeSet;
    }
    if (first->voice)
        first->voice->MarkChanged();
    s.AttachTuplet(tuplet, first, last, parent);
    if (!tuplet->first)
        delete tuplet;
}

void MVMusicXMLToScore::PlaceTuplets(MVScore& s, MVMusicXMLVoiceTime& time, MVNote& note,
                                     const MVMusicXMLNote& record)
{
    // The note's ratio is the product of the levels it sits in; each
    // "tuplet" start opens a level, and where the file has none, a change
    // of the ratio opens or closes one.
    const double ratio = record.timeActual > 0 ? static_cast<double>(record.timeNormal) / record.timeActual : 1.0;
    bool explicitStart = false;
    for (const MVTupletData& data : record.tuplets)
        explicitStart = explicitStart || data.type == MVMusicXMLAttributeStart;
    if (!explicitStart)
        while (time.depth > 0 && MVMusicXMLTupletScale(time) < ratio - kMVMusicXMLRatioSlack)
            CloseTuplet(s, time);
    auto open = [&](const MVTupletData* data) {
        const int number = data ? data->number : 0;
        if (time.depth >= kMVMusicXMLMaxTupletDepth)
            return;
        // This level's share of the note's ratio.
        const double outer = MVMusicXMLTupletScale(time);
        long actual = static_cast<long>(record.timeActual > 0 ? record.timeActual : 1);
        long normal = static_cast<long>(record.timeActual > 0 ? record.timeNormal : 1);
        // ratio / outer as a fraction: the outer levels' counts divide out.
        for (int i = 0; i < time.depth; ++i) {
            actual *= time.tuplets[i].normal;
            normal *= time.tuplets[i].actual;
        }
        // A level alone keeps the file's counts (4:2 is no 2:1); inside
        // others the outer counts divide out.
        const long g = time.depth > 0 ? MVMusicXMLGreatestDivisor(static_cast<int>(actual), static_cast<int>(normal)) : 1;
        if (g > 0) {
            actual /= g;
            normal /= g;
        }
        if (actual == normal || actual <= 0 || normal <= 0 || actual > kMVMusicXMLMaxTimeModification ||
            normal > kMVMusicXMLMaxTimeModification)
            return;
        MVMusicXMLOpenTuplet& level = time.tuplets[time.depth++];
        level = MVMusicXMLOpenTuplet{};
        level.number = number;
        if (data) {
            level.bracket = data->bracket;
            level.showNumber = data->showNumber;
        }
        level.actual = static_cast<int>(actual);
        level.normal = static_cast<int>(normal);
        level.unit = record.timeNormalType >= MVNoteTypeDoubleWhole && record.timeNormalType <= MVNoteTypeSixtyFourth
            ? MVNominalNoteTime(static_cast<MVNoteType>(record.timeNormalType),
                                static_cast<uint32_t>(record.timeNormalDots))
            : MVNominalNoteTime(note.noteType, note.dots);
        // What the level fills: its normal count of units, in the time of
        // the levels around it.
        level.span = static_cast<double>(level.normal) * level.unit * outer;
    };
    for (const MVTupletData& data : record.tuplets)
        if (data.type == MVMusicXMLAttributeStart) {
            // A start of a number still open ends that one first.
            for (int i = time.depth - 1; i >= 0; --i)
                if (time.tuplets[i].number == data.number) {
                    while (time.depth > i)
                        CloseTuplet(s, time);
                    break;
                }
            // Implicit levels inside the new start end with it.
            while (time.depth > 0 && time.tuplets[time.depth - 1].number == 0 &&
                   MVMusicXMLTupletScale(time) < ratio - kMVMusicXMLRatioSlack)
                CloseTuplet(s, time);
            open(&data);
        }
    if (MVMusicXMLTupletScale(time) > ratio + kMVMusicXMLRatioSlack)
        open(nullptr);
    const double length = record.units > 0 ? record.units : static_cast<double>(s.ComputeNoteDuration(&note));
    for (int i = 0; i < time.depth; ++i) {
        MVMusicXMLOpenTuplet& level = time.tuplets[i];
        if (!level.first)
            level.first = &note;
        level.last = &note;
        level.length += length;
    }
    for (const MVTupletData& data : record.tuplets)
        if (data.type == MVMusicXMLAttributeStop)
            for (int i = time.depth - 1; i >= 0; --i)
                if (time.tuplets[i].number == data.number) {
                    while (time.depth > i)
                        CloseTuplet(s, time);
                    break;
                }
    // A level that only the time modification shows ends once its notes
    // fill it.
    while (time.depth > 0 && time.tuplets[time.depth - 1].number == 0 &&
           time.tuplets[time.depth - 1].length >= time.tuplets[time.depth - 1].span - 0.5)
        CloseTuplet(s, time);
}

void MVMusicXMLToScore::AddGlissando(MVScore& s, MVPitch& pitch, const MVGlissandoData& data)
{
    if (data.type == MVMusicXMLAttributeStart) {
        MVMusicXMLGlissando* start = new (std::nothrow) MVMusicXMLGlissando;
        if (!start)
            return;
        start->type = data.type;
        start->number = data.number;
        start->straight = data.straight;
        start->pitch = &pitch;
        glissandoStarts.AddHead(start);
        return;
    }
    if (data.type != MVMusicXMLAttributeStop)
        return;
    for (LListIterator<MVMusicXMLGlissando> it(glissandoStarts.GetHead()); it.IsValid();) {
        MVMusicXMLGlissando* start = it.Get();
        if (start->number != data.number || start->straight != data.straight) {
            it.Next();
            continue;
        }
        glissandoStarts.Detach(it);
        if (start->pitch != &pitch && start->pitch->note != pitch.note) {
            MVGlissando* glissando =
                s.CreateGlissando(start->straight ? MVGlissandoStraight : MVGlissandoWavy);
            if (glissando) {
                MVGlissando* old = s.AttachGlissando(glissando, start->pitch, &pitch);
                if (old) {
                    s.DestroyGlissando(old);
                }
                if (start->pitch->Marks().glissando != glissando)
                    s.DestroyGlissando(glissando);
            }
        }
        delete start;
    }
}

void MVMusicXMLToScore::BindPlacedNote(MVScore& s, MVNote& note, MVPitch* pitch, const MVMusicXMLNote& record)
{
    for (const MVSlurData& slur : record.slurs)
        AddSlur(s, note, slur, record);
    if (pitch)
        for (const MVGlissandoData& glissando : record.glissandi)
            AddGlissando(s, *pitch, glissando);
    const unsigned staff = static_cast<unsigned>(record.staff);
    AddDynamicsNote(note, staff, record.dynamics);
    AddOctaveMarkNote(note, staff);
    AddPedalNote(note, staff);
    AddDashesNote(note, staff);
    AddHairpinNote(note, staff);
    AddDirectionTextNote(note, staff);
    AddFretBoardNote(note);
    if (!record.lyrics.IsEmpty()) {
        MVMusicXMLLoadedLyric* loaded = new (std::nothrow) MVMusicXMLLoadedLyric;
        if (!loaded)
            return;
        loaded->note = &note;
        // Each lyric line keeps the verse it first took. Two syllables of
        // one note on one verse (lines of one number and other names) are
        // kept apart: the later line moves to a verse the note has free,
        // and stays there.
        LVector<const MVMusicXMLLyric*> reading;
        for (const MVMusicXMLLyric* l = record.lyrics.GetHead(); l; l = l->next)
            if (!reading.Add(l))
                break;
        LVector<int> verses;
        unsigned used = 0;
        for (uint64_t k = reading.GetCount(); k-- > 0;) {
            const MVMusicXMLLyric& l = *reading[k];
            MVMusicXMLLyricLine* line = nullptr;
            for (MVMusicXMLLyricLine& known : lyricLines)
                if (known.line == l.line)
                    line = &known;
            int verse = line ? line->verse : l.verse;
            if (verse >= 1 && verse <= 6 && (used & (1u << verse))) {
                int free = 0;
                for (int v = 1; v <= 6 && !free; ++v)
                    if (!(used & (1u << v)) && (v > verse || verse == 6))
                        free = v;
                for (int v = 1; v <= 6 && !free; ++v)
                    if (!(used & (1u << v)))
                        free = v;
                verse = free ? free : verse;
            }
            // A line seen before keeps its verse on other notes.
            if (!line)
                lyricLines.Add(MVMusicXMLLyricLine{l.line, verse});
            if (verse >= 1 && verse <= 6)
                used |= 1u << verse;
            verses.Add(verse);
        }
        // The record's list runs newest first; the copy keeps that order.
        MVMusicXMLLyric* tail = nullptr;
        uint64_t newest = 0;
        for (const MVMusicXMLLyric* l = record.lyrics.GetHead(); l; l = l->next, ++newest) {
            MVMusicXMLLyric* copy = new (std::nothrow) MVMusicXMLLyric;
            if (!copy)
                break;
            copy->syllabic = l->syllabic;
            copy->extend = l->extend;
            // verses runs in reading order, oldest first.
            const uint64_t at = verses.GetCount() - 1 - newest;
            copy->verse = newest < verses.GetCount() ? verses[at] : l->verse;
            copy->line = l->line;
            copy->text = l->text.GetString();
            if (tail)
                tail->next = copy;
            else
                loaded->lyrics.AddHead(copy);
            tail = copy;
        }
        loadedLyrics.AddHead(loaded);
    }
}

void MVMusicXMLToScore::BindPlacedRest(MVScore& s, MVNote& rest, const MVMusicXMLNote& record)
{
    const unsigned staff = static_cast<unsigned>(record.staff);
    AddDynamicsNote(rest, staff, record.dynamics);
    AddOctaveMarkNote(rest, staff);
    AddPedalNote(rest, staff);
    AddDashesNote(rest, staff);
    AddHairpinNote(rest, staff);
    AddDirectionTextNote(rest, staff);
    AddFretBoardNote(rest);
}

void MVMusicXMLToScore::BindChordPitch(MVScore& s, MVNote& note, MVPitch* pitch, const MVMusicXMLNote& record)
{
    if (pitch)
        for (const MVGlissandoData& glissando : record.glissandi)
            AddGlissando(s, *pitch, glissando);
    if (record.dynamics != 19)
        UpdateLoadedDynamics(note, record.dynamics, record.stem, static_cast<unsigned>(record.staff));
}
