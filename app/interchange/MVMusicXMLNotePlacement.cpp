// Placing note records in the score: notes, rests, chords (also across the
// staves of a part), grace notes and the spacer rests of "forward", each at
// a provisional place in its bar, which is widened to hold it.

#include <algorithm>
#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"

namespace {

constexpr float kMVMusicXMLGap = 0.325f;
constexpr float kMVMusicXMLFirstNoteX = 0.65f;

// The room a note leaves after it by its value.
float MVMusicXMLTypeGap(const MVBaseNote& note)
{
    const float gap = 5.2f / (2.0f * (static_cast<float>(note.noteType) + 1.0f));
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

void MVMusicXMLToScore::AddNote(MVScore& s, MVPart& part, MVBar& bar, const MVMusicXMLNote& note)
{
    if (note.staff < 0 || static_cast<uint32_t>(note.staff) >= part.staveCount)
        return;
    MVCell* cell = bar.GetCell(part.staves[note.staff]->index);
    if (!cell)
        return;
    AddNoteToCell(s, *cell, note);
}

void MVMusicXMLToScore::AddNoteToCell(MVScore& s, MVCell& cell, const MVMusicXMLNote& note)
{
    if (note.noteType < MVNoteTypeWhole || note.noteType > MVNoteTypeSixtyFourth || note.voice < 0 || note.voice > 3)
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
        if (lastNote)
            AddChord(s, *lastNote, note);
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
    MVMusicXMLAppendRest(s, *bar, voice, *rest);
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
    if (note.staff < 0 || static_cast<uint32_t>(note.staff) >= part.staveCount)
        return;
    MVStave* stave = part.staves[note.staff];
    if (stave == cell->stave) {
        AddPitch(s, host, note);
        return;
    }
    if (note.voice < 0 || note.voice > 3)
        return;
    MVCell* other = cell->bar->GetCell(stave->index);
    if (other)
        AddGrandStaffPitch(s, other->voices[note.voice], note);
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

void MVMusicXMLToScore::AddGrandStaffPitch(MVScore& s, MVVoice& voice, const MVMusicXMLNote& note)
{
    if (!lastNote)
        return;
    MVNote* last = voice.notes.GetHead();
    if (!last) {
        AddGrandStaffNote(s, voice, note);
        return;
    }
    while (last->next)
        last = static_cast<MVNote*>(last->next);
    if (IsLayoutRestNote(*last)) {
        uint64_t w = 0;
        for (uint64_t r = 0; r < spacerRests.GetCount(); ++r)
            if (spacerRests[r] != last)
                spacerRests[w++] = spacerRests[r];
        spacerRests.SetCount(w);
        s._DetachNote(last);
        s.DestroyNote(last);
        AddGrandStaffNote(s, voice, note);
    } else if (lastNote->GetBarPosition() <= last->position) {
        AddPitch(s, *last, note);
    } else {
        AddGrandStaffNote(s, voice, note);
    }
}

void MVMusicXMLToScore::AddGrandStaffNote(MVScore& s, MVVoice& voice, const MVMusicXMLNote& note)
{
    if (!voice.cell || !voice.cell->stave || !lastNote)
        return;
    MVNote* created = MVScore::CreateNote();
    if (!created)
        return;
    created->noteType = static_cast<MVNoteType>(note.noteType);
    created->dots = static_cast<uint32_t>(note.dots);
    s.SetNotePosition(created, lastNote->GetBarPosition());
    s.AttachNote(created, &voice);
    MVPitch* pitch = nullptr;
    MakePitch(s, *voice.cell->stave, note, *created, pitch);
    MVMusicXMLWiden(s, MVMusicXMLVoiceBar(voice),
                    created->position + MVMusicXMLDecorationRoom(*created) + kMVMusicXMLGap + kMVMusicXMLGap);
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

void MVMusicXMLToScore::AddForward(MVScore& s, MVPart& part, MVBar& bar, const LXMLElement& forward)
{
    const int units =
        MVMusicXMLDurationUnits(MVMusicXMLParseInt(MVMusicXMLChildText(forward, "duration"), 0), divisions);
    int type = 0, dots = 0;
    if (units < 4 || !MVMusicXMLNoteTypeFromUnits(units, type, dots))
        return;
    const int voiceIndex = MVMusicXMLFoldVoice(MVMusicXMLParseInt(MVMusicXMLChildText(forward, "voice"), 0));
    const int staffNumber =
        forward.GetElement("staff") ? MVMusicXMLParseInt(MVMusicXMLChildText(forward, "staff"), 1) : 1;
    const int staff = staffNumber >= 1 ? staffNumber - 1 : 0;
    if (static_cast<uint32_t>(staff) >= part.staveCount)
        return;
    MVCell* cell = bar.GetCell(part.staves[staff]->index);
    if (!cell || voiceIndex < 0 || voiceIndex > 3)
        return;
    MVVoice& voice = cell->voices[voiceIndex];
    MVNote* rest = MVScore::CreateRest();
    if (!rest)
        return;
    if (!spacerRests.Add(rest)) {
        s.DestroyNote(rest);
        return;
    }
    rest->noteType = static_cast<MVNoteType>(type);
    rest->dots = static_cast<uint32_t>(dots);
    MVMusicXMLAppendRest(s, bar, voice, *rest);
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
