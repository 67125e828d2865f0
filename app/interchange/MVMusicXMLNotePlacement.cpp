// Placing note records in the score: notes, rests, chords (also across the
// staves of a part), grace notes and the spacer rests of "forward", each at
// a provisional place in its bar, which is widened to hold it.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"

namespace {

constexpr float kMVMusicXMLGap = 0.325f;
// Times closer than this (256ths of a whole note) are one time: what a
// tuplet's rounding in divisions leaves.
constexpr double kMVMusicXMLTimeSlack = 0.5;

// A voice number's key in the voice table: a note without "voice" is in
// voice 1.
int MVMusicXMLVoiceKey(int number)
{
    return number > 0 ? number : 1;
}
constexpr float kMVMusicXMLFirstNoteX = 0.65f;

// The room a note leaves after it by its value.
float MVMusicXMLTypeGap(const MVBaseNote& note)
{
    // A breve leaves the room of a whole note.
    const float type = note.noteType > MVNoteTypeWhole ? static_cast<float>(note.noteType) : 0.0f;
    const float gap = 5.2f / (2.0f * (type + 1.0f));
    return std::max(kMVMusicXMLGap, gap);
}

// The room the note's decorations take.
float MVMusicXMLDecorationRoom(const MVBaseNote& note)
{
    return MVMusicXMLLeftRoom(note) + MVMusicXMLRightRoom(note);
}

void MVMusicXMLWiden(MVScore& score, MVBar* bar, float width)
{
    if (bar && bar->bodyWidth <= width)
        score.SetBarBodyWidth(bar, width);
}

MVBar* MVMusicXMLVoiceBar(MVVoice& voice)
{
    return voice.cell ? voice.cell->bar : nullptr;
}

MVAccidentalType MVMusicXMLAccidentalOfAlter(int alter)
{
    switch (alter) {
    case -2:
        return MVAccidentalDoubleFlat;
    case -1:
        return MVAccidentalFlat;
    case 1:
        return MVAccidentalSharp;
    case 2:
        return MVAccidentalDoubleSharp;
    default:
        return MVAccidentalNatural;
    }
}

// The written accidental shows what the file shows; it must not change
// what sounds, so one that disagrees with the alteration gives way.
MVAccidentalType MVMusicXMLShownAccidental(int accidental, int alter)
{
    if (accidental == MVAccidentalNone)
        return MVAccidentalNone;
    const MVAccidentalType shown = static_cast<MVAccidentalType>(accidental);
    return MVAccidentalAlteration(shown) == alter ? shown : MVMusicXMLAccidentalOfAlter(alter);
}

// Once the pitch stands in its voice: when the key and the accidentals
// before it in the bar would make it sound other than step and alteration
// say (a note tied over a bar line is written without its accidental), it
// takes the accidental that makes it right.
void MVMusicXMLKeepSounding(MVPitch& pitch, int alter)
{
    if (!pitch.note || pitch.step > kMVHighestPitchStep)
        return;
    const MVCell* cell = pitch.note->GetCell();
    if (!cell || !cell->stave || cell->stave->staffType == MVStaffTypePercussion)
        return;
    const int64_t wanted = static_cast<int64_t>(MVNoteSemitone(pitch.step, MVAccidentalNatural, 0)) + alter;
    if (wanted < 0 || wanted > kMVHighestSemitone)
        return;
    if (static_cast<int64_t>(MVComputePitchSemitone(&pitch, 0)) != wanted) {
        pitch.accidental = MVMusicXMLAccidentalOfAlter(alter);
        if (MVVoice* voice = pitch.note->GetVoice())
            voice->MarkChanged();
    }
}

} // namespace

float MVMusicXMLLeftRoom(const MVBaseNote& note)
{
    return note.GetLeadSpace();
}

float MVMusicXMLRightRoom(const MVBaseNote& note)
{
    return note.GetDotsSpace() + note.GetSlideOutSpace();
}

bool MVMusicXMLToScore::MakePitch(MVScore& s, MVStave& stave, const MVMusicXMLNote& note, MVBaseNote& target,
                                  MVPitch*& out)
{
    out = nullptr;
    int value = note.pitchValue;
    MVAccidentalType accidental = MVMusicXMLShownAccidental(note.accidental, note.alter);
    if (stave.staffType == MVStaffTypePercussion) {
        const int key = GetUnpitchedInstrument(s, stave, note);
        if (key < 0) {
            if (note.kind == MVMusicXMLKindChord)
                return false;
        } else {
            static const int steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
            const int k = key % 12;
            value = 7 * (key / 12) + steps[k];
            accidental = (k == 1 || k == 3 || k == 6 || k == 8 || k == 10) ? MVAccidentalSharp : MVAccidentalNatural;
        }
    }
    if (value < 0)
        return false;
    out = MVScore::CreatePitch(static_cast<uint32_t>(value), accidental, kMVDefaultVelocity);
    if (!out)
        return false;
    s.AttachPitch(out, &target);
    SetPitchMarks(*out, target, note);
    if (stave.staffType != MVStaffTypePercussion)
        MVMusicXMLKeepSounding(*out, note.alter);
    if (stave.IsTablature()) {
        SetTablaturePitchPosition(s, stave, *out, note);
        // A chord on tablature is ordered by string, known only now.
        s.SetPitchValue(out, out->step);
    }
    return true;
}

void MVMusicXMLToScore::AddNote(MVScore& s, MVPart& part, MVBar& bar, MVMusicXMLNote& note)
{
    EnterBarTime(part, bar);
    auto undeclared = [&]() {
        ++undeclaredStaffNotes;
        char what[120];
        std::snprintf(what, sizeof what, "a note on staff %d, which the part does not declare", note.staff + 1);
        NoteProblem(what);
    };
    if (note.kind == MVMusicXMLKindGrace || note.kind == MVMusicXMLKindChord) {
        if (note.staff < 0 || static_cast<uint32_t>(note.staff) >= part.staveCount) {
            undeclared();
            return;
        }
        if (note.badPitch) {
            ++badPitchNotes;
            return;
        }
        MVCell* cell = bar.GetCell(part.staves[note.staff]->index);
        if (cell)
            AddNoteToCell(s, *cell, note);
        return;
    }
    if (note.kind != MVMusicXMLKindNote && note.kind != MVMusicXMLKindRest)
        return;
    // The note takes its time whether or not it finds a place.
    const double onset = barTime;
    barTime += note.units > 0 ? note.units : 0;
    barLength = std::max(barLength, barTime);
    chordOnset = onset;
    lastNote = nullptr;
    lastPieces.SetCount(0);
    if (note.staff < 0 || static_cast<uint32_t>(note.staff) >= part.staveCount) {
        if (note.kind == MVMusicXMLKindNote)
            undeclared();
        return;
    }
    // Its time stays: the voice rests where it would have sounded.
    if (note.badPitch && note.kind == MVMusicXMLKindNote) {
        ++badPitchNotes;
        return;
    }
    MVCell* cell = bar.GetCell(part.staves[note.staff]->index);
    if (!cell)
        return;
    ResolveValue(bar, note, onset);
    if (note.noteType < MVNoteTypeDoubleWhole || note.noteType > MVNoteTypeSixtyFourth) {
        ++valuelessNotes;
        NoteProblem("a note or rest whose length no value holds");
        return;
    }
    int slot = ChooseVoice(part, note.staff, note.voiceNumber, onset);
    // All four voices of the stave sound then: a voice of the next stave
    // of the part (or an earlier one) takes the note.
    for (uint32_t k = 1; slot < 0 && k < part.staveCount; ++k) {
        const int other = static_cast<int>((static_cast<uint32_t>(note.staff) + k) % part.staveCount);
        MVCell* otherCell = bar.GetCell(part.staves[other]->index);
        if (!otherCell)
            continue;
        slot = ChooseVoice(part, other, note.voiceNumber, onset);
        if (slot >= 0) {
            note.staff = other;
            cell = otherCell;
        }
    }
    MVMusicXMLVoiceTime* time = slot >= 0 ? VoiceTime(note.staff, slot) : nullptr;
    if (!time) {
        ++unplacedNotes;
        NoteProblem("a fifth voice sounding at once on its staff");
        return;
    }
    MVVoice& voice = cell->voices[slot];
    FillVoice(s, voice, *time, onset);
    if (note.kind == MVMusicXMLKindNote)
        AddNewNote(s, voice, note);
    else
        AddRest(s, voice, note);
    MVNote* placed = lastNote && lastNote->GetNoteClassType() == MVNoteClassNote ? static_cast<MVNote*>(lastNote)
                                                                                 : nullptr;
    if (!placed || placed->voice != &voice)
        return;
    PlaceTuplets(s, *time, *placed, note);
    time->end = onset + (note.voiceUnits > 0 ? note.voiceUnits : static_cast<double>(s.ComputeNoteDuration(placed)));
    time->lastOnset = onset;
    time->last = placed;
    TieOnPieces(s, *placed, note);
    if (!lastPieces.IsEmpty())
        time->last = lastPieces[lastPieces.GetCount() - 1];
}

void MVMusicXMLToScore::AddNoteToCell(MVScore& s, MVCell& cell, const MVMusicXMLNote& note)
{
    if (note.noteType < MVNoteTypeDoubleWhole || note.noteType > MVNoteTypeSixtyFourth || note.voice < 0 ||
        note.voice > 3)
        return;
    MVVoice& voice = cell.voices[note.voice];
    switch (note.kind) {
    case MVMusicXMLKindNote:
        AddNewNote(s, voice, note);
        break;
    case MVMusicXMLKindRest:
        AddRest(s, voice, note);
        break;
    case MVMusicXMLKindGrace: {
        MVMusicXMLGrace* grace = new (std::nothrow) MVMusicXMLGrace;
        if (!grace)
            return;
        grace->kind = note.graceSlash ? MVGraceAcciaccatura : MVGraceAppoggiatura;
        grace->pitchValue = note.pitchValue;
        grace->alter = note.alter;
        grace->accidental = note.accidental;
        grace->noteType = note.noteType;
        graceNotes.AddHead(grace);
        break;
    }
    case MVMusicXMLKindChord:
        // The chord's first note found no place: neither does the rest of it.
        if (lastNote)
            AddChord(s, *lastNote, note);
        else
            ++unplacedNotes;
        break;
    default:
        break;
    }
}

void MVMusicXMLToScore::AddNewNote(MVScore& s, MVVoice& voice, const MVMusicXMLNote& note)
{
    MVBar* bar = MVMusicXMLVoiceBar(voice);
    if (!bar || !voice.cell->stave)
        return;
    MVStave& stave = *voice.cell->stave;
    MVNote* created = MVScore::CreateNote();
    if (!created)
        return;
    created->noteType = static_cast<MVNoteType>(note.noteType);
    if (note.dots)
        created->dots = static_cast<uint32_t>(note.dots);
    float x = kMVMusicXMLFirstNoteX;
    if (const MVNote* previous = voice.notes.GetCount() ? voice.notes.GetHead() : nullptr) {
        while (previous->next)
            previous = static_cast<const MVNote*>(previous->next);
        x = previous->position + previous->GetDotsSpace() + previous->GetSlideOutSpace() +
            MVMusicXMLTypeGap(*previous) + kMVMusicXMLGap;
    }
    x += kMVMusicXMLGap * static_cast<float>(graceNotes.GetCount());
    if (note.accidental != MVAccidentalNone)
        x += kMVMusicXMLGap;
    s.SetNotePosition(created, x);
    s.AttachNote(created, &voice);

    MVPitch* pitch = nullptr;
    MakePitch(s, stave, note, *created, pitch);
    if (note.stem != MVOrientationAuto) {
        created->stemOrientation = static_cast<MVOrientation>(note.stem);
        created->beamOrientation = static_cast<MVOrientation>(note.stem);
        created->fixedStemOrientation = static_cast<MVOrientation>(note.stem);
        created->bStemFixed = true;
    }
    if (pitch && note.tieStart) {
        if (MVTie* tie = s.CreateTie())
            if (MVTie* old = s.SetPitchTie(pitch, tie))
                s.DestroyTie(old);
    }
    for (int accent : note.accents)
        if (accent >= MVAccentStaccato && accent <= MVAccentDownBow)
            s.SetNoteAccent(created, static_cast<MVAccentType>(accent));
    AddGraceNote(s, *created);
    // The grace notes sound first: their accidentals may have changed what
    // the note's pitch reads as.
    if (pitch && created->graceNotes && voice.cell->stave->staffType != MVStaffTypePercussion)
        MVMusicXMLKeepSounding(*pitch, note.alter);
    if (note.tremolo)
        s.SetTremolo(created, static_cast<MVTremoloType>(note.tremolo));
    if (note.ornament)
        created->ornament = static_cast<MVOrnamentType>(note.ornament);
    if (note.arpeggio)
        s.SetNoteMark<MVArpeggioType>(created, static_cast<MVArpeggioType>(note.arpeggio));
    if (note.pauseMark)
        s.SetNoteMark<MVPauseMarkType>(created, static_cast<MVPauseMarkType>(note.pauseMark));
    MVMusicXMLWiden(s, bar, x + MVMusicXMLDecorationRoom(*created) + kMVMusicXMLGap + kMVMusicXMLGap);
    BindPlacedNote(s, *created, pitch, note);
    lastNote = created;
}

namespace {

// A rest after the voice's last note, with the gap that note's value
// leaves; the bar widens to hold it.
void MVMusicXMLAppendRest(MVScore& s, MVBar& bar, MVVoice& voice, MVNote& rest)
{
    float x = kMVMusicXMLFirstNoteX;
    if (const MVNote* previous = voice.notes.GetHead()) {
        while (previous->next)
            previous = static_cast<const MVNote*>(previous->next);
        x = previous->position + MVMusicXMLDecorationRoom(*previous) + kMVMusicXMLGap + MVMusicXMLTypeGap(*previous) +
            kMVMusicXMLGap;
    }
    s.SetNotePosition(&rest, x);
    s.AttachNote(&rest, &voice);
    MVMusicXMLWiden(s, &bar, x + MVMusicXMLDecorationRoom(rest) + kMVMusicXMLFirstNoteX);
}

} // namespace

void MVMusicXMLToScore::AddRest(MVScore& s, MVVoice& voice, const MVMusicXMLNote& note)
{
    MVBar* bar = MVMusicXMLVoiceBar(voice);
    if (!bar)
        return;
    MVNote* rest = MVScore::CreateRest();
    if (!rest)
        return;
    rest->noteType = static_cast<MVNoteType>(note.noteType);
    rest->dots = static_cast<uint32_t>(note.dots);
    rest->bInvisible = note.hiddenRest;
    MVMusicXMLAppendRest(s, *bar, voice, *rest);
    // A rest holds a fermata; the other articulations belong to notes.
    for (int accent : note.accents)
        if (accent == MVAccentFermata)
            s.SetNoteAccent(rest, MVAccentFermata);
    BindPlacedRest(s, *rest, note);
    lastNote = rest;
}

void MVMusicXMLToScore::AddChord(MVScore& s, MVBaseNote& last, const MVMusicXMLNote& note)
{
    if (last.IsRest() || last.GetNoteClassType() != MVNoteClassNote)
        return;
    MVNote& host = static_cast<MVNote&>(last);
    MVCell* cell = host.GetCell();
    if (!cell || !cell->stave || !cell->stave->part || !cell->bar)
        return;
    MVPart& part = *cell->stave->part;
    if (note.staff < 0 || static_cast<uint32_t>(note.staff) >= part.staveCount) {
        ++undeclaredStaffNotes;
        char what[120];
        std::snprintf(what, sizeof what, "a note on staff %d, which the part does not declare", note.staff + 1);
        NoteProblem(what);
        return;
    }
    MVStave* stave = part.staves[note.staff];
    if (stave == cell->stave) {
        AddPitch(s, host, note);
        // A long note sounds on in tied notes: the chord's pitch with it.
        if (&host == lastNote && !lastPieces.IsEmpty()) {
            for (MVNote* piece : lastPieces) {
                MVPitch* pitch = nullptr;
                if (!MakePitch(s, *cell->stave, note, *piece, pitch))
                    break;
            }
            TieChordPieces(s, host);
        }
        return;
    }
    // A chord across the staves: a note of the other stave at the same
    // time, in a voice free then.
    MVCell* other = cell->bar->GetCell(stave->index);
    if (!other)
        return;
    for (int slot = 0; slot < 4; ++slot) {
        MVMusicXMLVoiceTime* time = VoiceTime(note.staff, slot);
        if (time && time->last && time->owner == MVMusicXMLVoiceKey(note.voiceNumber) &&
            std::abs(time->lastOnset - chordOnset) < kMVMusicXMLTimeSlack && time->last->voice == &other->voices[slot] &&
            !time->last->IsRest()) {
            AddPitch(s, *time->last, note);
            return;
        }
    }
    const int slot = ChooseVoice(part, note.staff, note.voiceNumber, chordOnset);
    MVMusicXMLVoiceTime* time = slot >= 0 ? VoiceTime(note.staff, slot) : nullptr;
    if (!time) {
        ++unplacedNotes;
        NoteProblem("a fifth voice sounding at once on its staff");
        return;
    }
    MVVoice& voice = other->voices[slot];
    FillVoice(s, voice, *time, chordOnset);
    MVNote* placed = AddGrandStaffNote(s, voice, note);
    if (!placed)
        return;
    time->end = chordOnset + (note.voiceUnits > 0 ? note.voiceUnits : static_cast<double>(s.ComputeNoteDuration(placed)));
    time->lastOnset = chordOnset;
    time->last = placed;
}

void MVMusicXMLToScore::AddPitch(MVScore& s, MVNote& target, const MVMusicXMLNote& note)
{
    MVCell* cell = target.GetCell();
    if (!cell || !cell->stave)
        return;
    MVPitch* pitch = nullptr;
    if (!MakePitch(s, *cell->stave, note, target, pitch))
        return;
    BindChordPitch(s, target, pitch, note);
    if (note.tieStart) {
        if (MVTie* tie = s.CreateTie())
            if (MVTie* old = s.SetPitchTie(pitch, tie))
                s.DestroyTie(old);
    }
    for (int accent : note.accents)
        if (accent >= MVAccentStaccato && accent <= MVAccentDownBow)
            s.SetNoteAccent(&target, static_cast<MVAccentType>(accent));
    if (note.accidental != MVAccidentalNone && target.voice) {
        s.MoveNote(&target, target.voice, kMVMusicXMLGap);
        MVMusicXMLWiden(s, cell->bar, target.position + MVMusicXMLDecorationRoom(target) + kMVMusicXMLGap);
    }
}

bool MVMusicXMLToScore::IsLayoutRestNote(const MVNote& note) const
{
    for (const MVNote* spacer : spacerRests)
        if (spacer == &note)
            return true;
    return false;
}

MVNote* MVMusicXMLToScore::AddGrandStaffNote(MVScore& s, MVVoice& voice, const MVMusicXMLNote& note)
{
    if (!voice.cell || !voice.cell->stave || !lastNote)
        return nullptr;
    MVNote* created = MVScore::CreateNote();
    if (!created)
        return nullptr;
    created->noteType = static_cast<MVNoteType>(note.noteType);
    created->dots = static_cast<uint32_t>(note.dots);
    s.SetNotePosition(created, lastNote->GetBarPosition());
    s.AttachNote(created, &voice);
    MVPitch* pitch = nullptr;
    MakePitch(s, *voice.cell->stave, note, *created, pitch);
    MVMusicXMLWiden(s, MVMusicXMLVoiceBar(voice),
                    created->position + MVMusicXMLDecorationRoom(*created) + kMVMusicXMLGap + kMVMusicXMLGap);
    return created;
}

void MVMusicXMLToScore::AddGraceNote(MVScore& s, MVNote& target)
{
    if (graceNotes.IsEmpty())
        return;
    for (const MVMusicXMLGrace* waiting = graceNotes.GetHead(); waiting; waiting = waiting->next) {
        MVGraceNote* grace = MVScore::CreateGraceNote(static_cast<MVGraceNoteType>(waiting->kind));
        if (!grace)
            continue;
        if (waiting->noteType >= MVNoteTypeWhole && waiting->noteType <= MVNoteTypeSixtyFourth)
            grace->noteType = static_cast<MVNoteType>(waiting->noteType);
        if (waiting->pitchValue >= 0)
            if (MVPitch* pitch = MVScore::CreatePitch(static_cast<uint32_t>(waiting->pitchValue),
                                                      MVMusicXMLShownAccidental(waiting->accidental, waiting->alter),
                                                      kMVDefaultVelocity))
                s.AttachPitch(pitch, grace);
        s.AttachGraceNote(grace, &target);
    }
    if (target.voice)
        target.voice->MarkChanged();
    // The grace notes sound before the note, in time order: each keeps its
    // own pitch (the caller checks the note's after them).
    LSizedArray<const MVGraceNote*> chain;
    MVGetGraceNotes(&target, chain);
    const MVMusicXMLGrace* waiting = graceNotes.GetHead();
    // graceNotes runs newest first, the chain left to right.
    for (uint64_t g = chain.GetSize(); g-- > 0 && waiting; waiting = waiting->next)
        for (MVPitch* pitch : chain[g]->pitches)
            MVMusicXMLKeepSounding(*pitch, waiting->alter);
    graceNotes.Clear();
}

void MVMusicXMLToScore::AddForward(MVScore&, MVPart& part, MVBar& bar, const LXMLElement& forward)
{
    // Only the reading position moves: a voice that goes on after it gets
    // rests up to its note's time when the note comes.
    EnterBarTime(part, bar);
    const int duration = MVMusicXMLParseInt(MVMusicXMLChildText(forward, "duration"), 0);
    if (duration > 0 && divisions > 0)
        barTime += static_cast<double>(duration) * (kMVWholeNoteTime / 4) / static_cast<double>(divisions);
    barLength = std::max(barLength, barTime);
}

void MVMusicXMLToScore::AddBackup(MVPart& part, MVBar& bar, const LXMLElement& backup)
{
    EnterBarTime(part, bar);
    const int duration = MVMusicXMLParseInt(MVMusicXMLChildText(backup, "duration"), 0);
    if (duration > 0 && divisions > 0)
        barTime -= static_cast<double>(duration) * (kMVWholeNoteTime / 4) / static_cast<double>(divisions);
    if (barTime < 0)
        barTime = 0;
}

void MVMusicXMLToScore::EnterBarTime(MVPart& part, MVBar& bar)
{
    if (&part != timePart) {
        timePart = &part;
        timeBar = nullptr;
        voiceTimes.SetCount(0);
        voiceSlots.SetCount(0);
    }
    if (&bar == timeBar)
        return;
    FinishBarTime();
    timeBar = &bar;
    barLength = 0;
    barTime = 0;
    chordOnset = 0;
    lastPieces.SetCount(0);
    for (MVMusicXMLVoiceTime& time : voiceTimes) {
        time.end = 0;
        time.owner = 0;
        time.lastOnset = -1;
        time.last = nullptr;
    }
}

void MVMusicXMLToScore::FinishBarTime()
{
    // When every voice stops before the reading reached the bar's end (a
    // written value shorter than its duration, a "forward" at the end),
    // the voice that goes furthest rests up to there, so that the bar
    // keeps the length its durations give. Other voices stay as written.
    if (!score || !timeBar || !timePart)
        return;
    MVVoice* furthest = nullptr;
    uint64_t furthestIndex = 0;
    double furthestEnd = 0;
    const uint64_t staves = voiceTimes.GetCount() / 4;
    for (uint32_t staff = 0; staff < timePart->staveCount && staff < staves; ++staff) {
        MVCell* cell = timeBar->GetCell(timePart->staves[staff]->index);
        for (int slot = 0; slot < 4 && cell; ++slot) {
            const uint64_t index = uint64_t{staff} * 4 + static_cast<uint64_t>(slot);
            const MVMusicXMLVoiceTime& time = voiceTimes[index];
            if (time.owner && time.last && (!furthest || time.end > furthestEnd + kMVMusicXMLTimeSlack)) {
                furthest = &cell->voices[slot];
                furthestIndex = index;
                furthestEnd = time.end;
            }
        }
    }
    if (furthest && furthestEnd < barLength - kMVMusicXMLTimeSlack)
        FillVoice(*score, *furthest, voiceTimes[furthestIndex], barLength);
}

void MVMusicXMLToScore::CloseVoiceTimes(MVScore& s)
{
    FinishBarTime();
    for (MVMusicXMLVoiceTime& time : voiceTimes)
        while (time.depth > 0)
            CloseTuplet(s, time);
    voiceTimes.SetCount(0);
    voiceSlots.SetCount(0);
    lastPieces.SetCount(0);
    timePart = nullptr;
    timeBar = nullptr;
}

MVMusicXMLVoiceTime* MVMusicXMLToScore::VoiceTime(int staff, int slot)
{
    if (staff < 0 || staff >= kMVMusicXMLMaxStavesPerPart || slot < 0 || slot > 3)
        return nullptr;
    const uint64_t index = static_cast<uint64_t>(staff) * 4 + static_cast<uint64_t>(slot);
    // Growing moves the table: callers hold no entry across this call.
    while (voiceTimes.GetCount() <= (index | 3))
        if (!voiceTimes.Add(MVMusicXMLVoiceTime{}))
            return nullptr;
    return &voiceTimes[index];
}

int MVMusicXMLToScore::ChooseVoice(MVPart& part, int staff, int number, double onset)
{
    if (staff < 0 || static_cast<uint32_t>(staff) >= part.staveCount)
        return -1;
    const int key = MVMusicXMLVoiceKey(number);
    auto freeFor = [&](int slot, bool shared) {
        const MVMusicXMLVoiceTime* time = VoiceTime(staff, slot);
        if (!time || time->end > onset + kMVMusicXMLTimeSlack)
            return false;
        return time->owner == key || time->owner == 0 || shared;
    };
    int chosen = -1;
    MVMusicXMLVoiceSlot* kept = nullptr;
    for (MVMusicXMLVoiceSlot& entry : voiceSlots)
        if (entry.staff == staff && entry.number == key)
            kept = &entry;
    // The voice it had before, its own number's, any unclaimed one, and
    // last one that another voice has finished with by then: never one
    // that still sounds, so no voice runs on after another's notes.
    if (kept && freeFor(kept->slot, false))
        chosen = kept->slot;
    else if (freeFor(MVMusicXMLFoldVoice(key), false))
        chosen = MVMusicXMLFoldVoice(key);
    for (int slot = 0; slot < 4 && chosen < 0; ++slot)
        if (freeFor(slot, false))
            chosen = slot;
    for (int slot = 0; slot < 4 && chosen < 0; ++slot)
        if (freeFor(slot, true))
            chosen = slot;
    if (chosen < 0)
        return -1;
    VoiceTime(staff, chosen)->owner = key;
    if (kept)
        kept->slot = chosen;
    else
        voiceSlots.Add(MVMusicXMLVoiceSlot{staff, key, chosen});
    return chosen;
}

namespace {

// The model's value (type -1 to 6, dots 0-3) of exactly this written
// length; false when none has it.
bool MVMusicXMLExactValue(double length, int& type, int& dots, bool rest)
{
    for (int t = MVNoteTypeDoubleWhole; t <= MVNoteTypeSixtyFourth; ++t)
        for (int d = 0; d <= (rest ? 0 : 3); ++d)
            if (std::abs(static_cast<double>(MVNominalNoteTime(static_cast<MVNoteType>(t), static_cast<uint32_t>(d))) -
                         length) < kMVMusicXMLTimeSlack) {
                type = t;
                dots = d;
                return true;
            }
    return false;
}

// The longest value (dotted for notes) not longer than the length.
bool MVMusicXMLLongestValue(double length, int& type, int& dots, bool rest)
{
    // Beyond two breves, whole breves first: a long reads as two.
    if (length >= 2.0 * MVNominalNoteTime(MVNoteTypeDoubleWhole, 0) - kMVMusicXMLTimeSlack) {
        type = MVNoteTypeDoubleWhole;
        dots = 0;
        return true;
    }
    double best = 0;
    for (int t = MVNoteTypeDoubleWhole; t <= MVNoteTypeSixtyFourth; ++t)
        for (int d = 0; d <= (rest ? 0 : 3); ++d) {
            const double value = MVNominalNoteTime(static_cast<MVNoteType>(t), static_cast<uint32_t>(d));
            if (value <= length + kMVMusicXMLTimeSlack && value > best) {
                best = value;
                type = t;
                dots = d;
            }
        }
    return best > 0;
}

// Ratios a length that no plain value has is most likely under.
constexpr int kMVMusicXMLGuessedRatios[][2] = {{3, 2}, {5, 4}, {6, 4}, {7, 4}, {9, 8}, {5, 2}, {11, 8}, {13, 8}};

// The value and ratio whose tuplet sounds the length exactly.
bool MVMusicXMLTupletValue(double length, int& type, int& dots, int& actual, int& normal, bool rest)
{
    // Whole 64ths are plain values, tied where one is not enough.
    const double sixtyFourth = MVNominalNoteTime(MVNoteTypeSixtyFourth, 0);
    const double odd = std::fmod(length, sixtyFourth);
    if (odd < kMVMusicXMLTimeSlack || odd > sixtyFourth - kMVMusicXMLTimeSlack)
        return false;
    for (const auto& ratio : kMVMusicXMLGuessedRatios)
        if (MVMusicXMLExactValue(length * ratio[0] / ratio[1], type, dots, rest) &&
            !(rest && type == MVNoteTypeWhole)) {
            actual = ratio[0];
            normal = ratio[1];
            return true;
        }
    return false;
}

} // namespace

void MVMusicXMLToScore::FillVoice(MVScore& s, MVVoice& voice, MVMusicXMLVoiceTime& time, double onset)
{
    MVBar* bar = MVMusicXMLVoiceBar(voice);
    if (!bar)
        return;
    // Rests of plain values, longest first; a whole rest would fill the
    // bar, so a half is the longest. What no value holds (a tuplet's
    // remainder) stays a gap. The file draws nothing there: the rests keep
    // the time but are not printed.
    for (int guard = 0; guard < 64; ++guard) {
        const double gap = onset - time.end;
        // A voice that starts inside another's tuplet: what no 64ths add
        // up to is a rest of the tuplet it enters.
        if (gap > kMVMusicXMLTimeSlack) {
            MVMusicXMLNote record;
            record.kind = MVMusicXMLKindRest;
            record.units = gap;
            int t = 0, d = 0;
            if (MVMusicXMLTupletValue(gap, t, d, record.timeActual, record.timeNormal, true)) {
                MVNote* rest = MVScore::CreateRest();
                if (!rest)
                    return;
                rest->noteType = static_cast<MVNoteType>(t);
                rest->bInvisible = true;
                MVMusicXMLAppendRest(s, *bar, voice, *rest);
                PlaceTuplets(s, time, *rest, record);
                time.end = onset;
                time.last = rest;
                return;
            }
        }
        int type = MVNoteTypeHalf;
        while (type <= MVNoteTypeSixtyFourth && static_cast<double>(kMVWholeNoteTime >> type) > gap + kMVMusicXMLTimeSlack)
            ++type;
        if (type > MVNoteTypeSixtyFourth)
            return;
        MVNote* rest = MVScore::CreateRest();
        if (!rest)
            return;
        rest->noteType = static_cast<MVNoteType>(type);
        rest->bInvisible = true;
        // Beside another voice, off the middle of the stave and clear of
        // its heads: up for the first and third voices, down for the others.
        bool shared = false;
        for (const MVVoice& other : voice.cell->voices)
            shared = shared || (&other != &voice && !other.notes.IsEmpty());
        if (shared && !rest->pitches.IsEmpty())
            rest->pitches[0]->staffPosition = voice.index % 2 == 0 ? 8 : 0;
        MVMusicXMLAppendRest(s, *bar, voice, *rest);
        time.end += static_cast<double>(kMVWholeNoteTime >> type);
        time.last = rest;
    }
}

void MVMusicXMLToScore::ResolveValue(const MVBar& bar, MVMusicXMLNote& note, double onset)
{
    note.tiedUnits = 0;
    note.voiceUnits = note.units;
    const bool rest = note.kind == MVMusicXMLKindRest;
    const double barLength = MVBarLength(bar);
    // The model's whole rest fills its bar whatever the meter, and only
    // a whole rest does. A measure rest shorter than the meter's bar (a
    // pickup's) lasts its duration.
    const bool shortMeasure = note.units > 0 && barLength > 0 && note.units < barLength - kMVMusicXMLTimeSlack;
    if (rest && note.timeActual == 0 && onset < kMVMusicXMLTimeSlack &&
        ((note.measureRest && !shortMeasure) ||
         (note.units > 0 && barLength > 0 && std::abs(note.units - barLength) < kMVMusicXMLTimeSlack))) {
        note.noteType = MVNoteTypeWhole;
        note.dots = 0;
        return;
    }
    if (!(note.units > 0))
        return;
    // A tuplet of one note (a tremolo written so) is none the model
    // holds: the note takes the value it sounds.
    bool lone = false;
    for (const MVTupletData& start : note.tuplets)
        for (const MVTupletData& stop : note.tuplets)
            if (start.type == MVMusicXMLAttributeStart && stop.type == MVMusicXMLAttributeStop &&
                start.number == stop.number && note.timeActual > 0) {
                note.timeActual = 0;
                note.timeNormal = 0;
                lone = true;
            }
    // The model plays a two-note tremolo's notes in half their value: a
    // 2:1 time modification that says so is that halving.
    if (note.twoNoteTremolo && note.timeActual > 0 && note.timeActual == 2 * note.timeNormal) {
        note.timeActual = 0;
        note.timeNormal = 0;
    }
    double scale = note.timeActual > 0 ? static_cast<double>(note.timeNormal) / note.timeActual : 1.0;
    if (note.twoNoteTremolo && note.noteType >= MVNoteTypeDoubleWhole && note.noteType <= MVNoteTypeSixtyFourth)
        scale *= 0.5;
    const double written = note.noteType >= MVNoteTypeDoubleWhole && note.noteType <= MVNoteTypeSixtyFourth
        ? MVNominalNoteTime(static_cast<MVNoteType>(note.noteType), static_cast<uint32_t>(note.dots))
        : 0;
    const bool wholeRest = rest && note.noteType == MVNoteTypeWhole && note.dots == 0;
    if (std::abs(written * scale - note.units) < kMVMusicXMLTimeSlack && !wholeRest)
        return;
    // A ratio the duration does not show is display only (a tremolo
    // written as a tuplet): the note is its plain value.
    if (note.timeActual > 0 && written > 0 && std::abs(written - note.units) < kMVMusicXMLTimeSlack && !wholeRest) {
        note.timeActual = 0;
        note.timeNormal = 0;
        return;
    }
    // A written value the duration makes shorter by a ratio the file does
    // not give (a nested tuplet's inner level with only its own ratio, a
    // type without its time modification): the value under both ratios.
    if (note.writtenType && written > 0 && !wholeRest && !lone) {
        const double left = note.units / (written * scale);
        for (const auto& ratio : kMVMusicXMLGuessedRatios)
            if (std::abs(left * ratio[0] / ratio[1] - 1.0) < 1e-6) {
                note.timeActual = (note.timeActual > 0 ? note.timeActual : 1) * ratio[0];
                note.timeNormal = (note.timeNormal > 0 ? note.timeNormal : 1) * ratio[1];
                return;
            }
    }
    // A written value shorter than the duration stays as written: the
    // duration moves the reading on, and the voice rests up to the next
    // note. A longer one would run into that note and gives way.
    if (note.writtenType && written > 0 && written * scale < note.units && !wholeRest) {
        note.voiceUnits = written * scale;
        return;
    }
    // The duration decides: the value that sounds it under the note's
    // time modification.
    double length = note.units / scale;
    int type = 0, dots = 0;
    // A length no plain value has, with no ratio given (a note written
    // without its type, or a type the duration denies): the tuplet whose
    // value sounds it exactly.
    if (note.timeActual == 0 && !lone && !MVMusicXMLExactValue(length, type, dots, rest)) {
        int actual = 0, normal = 0;
        if (MVMusicXMLTupletValue(length, type, dots, actual, normal, rest)) {
            note.timeActual = actual;
            note.timeNormal = normal;
            note.timeNormalType = 7;
            note.noteType = type;
            note.dots = dots;
            return;
        }
    }
    if (length < MVNominalNoteTime(MVNoteTypeSixtyFourth, 0) - kMVMusicXMLTimeSlack) {
        // Shorter than a 64th: a 64th in a tuplet that gives it its time.
        int factor = 1;
        while (length * factor < MVNominalNoteTime(MVNoteTypeSixtyFourth, 0) - kMVMusicXMLTimeSlack && factor < 64)
            factor *= 2;
        note.timeActual = (note.timeActual > 0 ? note.timeActual : 1) * factor;
        note.timeNormal = note.timeNormal > 0 ? note.timeNormal : 1;
        scale = static_cast<double>(note.timeNormal) / note.timeActual;
        length = note.units / scale;
    }
    // A whole rest that is not the whole bar is written in halves.
    if (MVMusicXMLExactValue(length, type, dots, rest) && !(rest && type == MVNoteTypeWhole)) {
        note.noteType = type;
        note.dots = dots;
        return;
    }
    if (!MVMusicXMLLongestValue(rest && length >= kMVWholeNoteTime ? kMVWholeNoteTime / 2 : length, type, dots, rest))
        return;
    note.noteType = type;
    note.dots = dots;
    note.tiedUnits = (length - MVNominalNoteTime(static_cast<MVNoteType>(type), static_cast<uint32_t>(dots))) * scale;
}

void MVMusicXMLToScore::TieOnPieces(MVScore& s, MVNote& first, const MVMusicXMLNote& record)
{
    lastPieces.SetCount(0);
    if (!(record.tiedUnits > kMVMusicXMLTimeSlack) || !first.voice)
        return;
    MVVoice& voice = *first.voice;
    MVBar* bar = MVMusicXMLVoiceBar(voice);
    MVStave* stave = voice.cell ? voice.cell->stave : nullptr;
    if (!bar || !stave)
        return;
    const double scale = record.timeActual > 0 ? static_cast<double>(record.timeNormal) / record.timeActual : 1.0;
    double left = record.tiedUnits / scale;
    const bool rest = first.IsRest();
    for (int guard = 0; guard < 64 && left > kMVMusicXMLTimeSlack; ++guard) {
        int type = 0, dots = 0;
        if (!MVMusicXMLLongestValue(rest && left >= kMVWholeNoteTime ? kMVWholeNoteTime / 2 : left, type, dots, rest))
            break;
        MVNote* piece = rest ? MVScore::CreateRest() : MVScore::CreateNote();
        if (!piece)
            break;
        piece->noteType = static_cast<MVNoteType>(type);
        piece->dots = static_cast<uint32_t>(dots);
        if (rest) {
            piece->bInvisible = first.bInvisible;
            MVMusicXMLAppendRest(s, *bar, voice, *piece);
        } else {
            const MVNote* previous = lastPieces.IsEmpty() ? &first : lastPieces[lastPieces.GetCount() - 1];
            const float x = previous->position + MVMusicXMLDecorationRoom(*previous) + MVMusicXMLTypeGap(*previous) +
                kMVMusicXMLGap;
            s.SetNotePosition(piece, x);
            s.AttachNote(piece, &voice);
            MVPitch* pitch = nullptr;
            MakePitch(s, *stave, record, *piece, pitch);
            MVMusicXMLWiden(s, bar, x + MVMusicXMLDecorationRoom(*piece) + kMVMusicXMLGap + kMVMusicXMLGap);
        }
        if (!lastPieces.Add(piece))
            break;
        left -= MVNominalNoteTime(static_cast<MVNoteType>(type), static_cast<uint32_t>(dots));
    }
    if (!rest)
        TieChordPieces(s, first);
}

void MVMusicXMLToScore::TieChordPieces(MVScore& s, MVNote& host)
{
    MVNote* from = &host;
    for (MVNote* piece : lastPieces) {
        for (MVPitch* pitch : from->pitches) {
            if (pitch->Marks().tie)
                continue;
            bool continued = false;
            for (const MVPitch* next : piece->pitches)
                continued = continued || next->step == pitch->step;
            if (!continued)
                continue;
            if (MVTie* tie = s.CreateTie())
                if (MVTie* old = s.SetPitchTie(pitch, tie))
                    s.DestroyTie(old);
        }
        from = piece;
    }
}

void MVMusicXMLToScore::ClearLayoutRestNotes(MVScore& s)
{
    // A voice's notes start where the notes before them end: a spacer with
    // a note after it keeps that note's time and stays as a rest. Trailing
    // ones go, the last first, so that a run of them goes whole.
    for (uint64_t i = spacerRests.GetCount(); i-- > 0;) {
        MVNote* rest = spacerRests[i];
        if (!rest || rest->next)
            continue;
        s._DetachNote(rest);
        s.DestroyNote(rest);
    }
    spacerRests.SetCount(0);
}

void MVMusicXMLToScore::SetTablaturePitchPosition(MVScore& s, MVStave& stave, MVPitch& pitch,
                                                  const MVMusicXMLNote& note)
{
    if (note.midiKey < 0 || !stave.tuning)
        return;
    const int n = stave.tuning->stringCount;
    const int string = note.string;
    if (string < 1 || string > n)
        return;
    pitch.tabPosition = 2 * (n - string);
    int index = n - string;
    // The sounding key, not the written one, chooses the fret.
    const int key = note.midiKey + note.alter;
    if (key < 0 || key > 127)
        return;
    const int fret = stave.GetStringFretFromSemitone(static_cast<uint32_t>(key), index);
    if (fret == note.fret)
        return;
    if (note.fret < 0)
        return;
    const int open = stave.tuning->GetStringPitch(static_cast<unsigned>(n - string));
    const int played = open + note.fret;
    if (played < 0 || played > 127)
        return;
    MVAccidentalType accidental = MVAccidentalNone;
    const uint32_t value = MVComputePitchNoteValue(&pitch, static_cast<uint32_t>(played), accidental);
    s.SetPitchValue(&pitch, value);
    pitch.accidental = accidental;
    if (MVVoice* voice = pitch.note ? pitch.note->GetVoice() : nullptr)
        voice->MarkChanged();
}

void MVMusicXMLToScore::NoteProblem(const char* what) const
{
    if (firstProblem[0])
        return;
    std::snprintf(firstProblem, sizeof firstProblem, "bar %.20s of part \"%.40s\": %s", measureNumber,
                  measurePart, what);
}

bool MVMusicXMLToScore::GetWarningText(char* text, size_t size) const
{
    if (!text || !size)
        return false;
    text[0] = 0;
    // Time signatures kept as the nearest a bar holds come after the notes.
    auto addMeters = [&]() {
        if (!clampedMeters)
            return;
        const size_t used = std::strlen(text);
        if (clampedMeters == 1)
            std::snprintf(text + used, size - used, "%sThe %s.", used ? " " : "", clampedMeter.GetString());
        else
            std::snprintf(text + used, size - used, "%s%llu time signatures are beyond what a bar holds; the first, the %s.",
                          used ? " " : "", static_cast<unsigned long long>(clampedMeters), clampedMeter.GetString());
    };
    auto addStray = [&]() {
        if (!strayContent.GetLength())
            return;
        const size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s%s", used ? " " : "", strayContent.GetString());
    };
    if (!undeclaredStaffNotes && !unplacedNotes && !valuelessNotes && !badPitchNotes) {
        addMeters();
        addStray();
        return text[0] != 0;
    }
    char parts[4][160] = {};
    int n = 0;
    auto count = [&](uint64_t k, const char* one, const char* many, const char* rest) {
        if (k)
            std::snprintf(parts[n++], sizeof parts[0], "%llu %s %s", static_cast<unsigned long long>(k),
                          k == 1 ? one : many, rest);
    };
    count(badPitchNotes, "note has", "notes have", "a pitch that names no note");
    count(undeclaredStaffNotes, "note stands", "notes stand", "on a staff that the part does not declare");
    count(unplacedNotes, "note or rest found", "notes or rests found", "no place (a staff holds four voices at a time)");
    count(valuelessNotes, "note or rest has", "notes or rests have", "no usable length");
    char list[660] = {};
    std::snprintf(list, sizeof list, "%s%s%s%s%s%s%s", parts[0], n > 1 ? "; " : "", parts[1], n > 2 ? "; " : "",
                  parts[2], n > 3 ? "; " : "", parts[3]);
    if (firstProblem[0])
        std::snprintf(text, size, "Some notes were left out: %s. The first is in %s.", list, firstProblem);
    else
        std::snprintf(text, size, "Some notes were left out: %s.", list);
    addMeters();
    addStray();
    return true;
}
