// Writes the example scores of the shared "examples" folder: our own short
// arrangements of the tunes they are named after, built through the score
// model and saved with the score file's writer.
//
//   example-scores <folder>
//
// The files are made read only: the program opens them as unsaved copies
// and never writes them back.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"

namespace {

// Steps: middle C is 35, seven to the octave.
enum Step : int {
    // Steps count note letters, not semitones, so a sharp has no number of its own and is set
    // through Event::sharp. An octave is a difference of 7: E2 is 23, E3 is 30.
    E2 = 23, G2 = 25, A2 = 26, B2 = 27, C3 = 28, D3 = 29, E3 = 30, F3 = 31, G3 = 32, A3 = 33, B3 = 34,
    C4 = 35, D4 = 36, E4 = 37, F4 = 38, G4 = 39, A4 = 40, B4 = 41, C5 = 42, D5 = 43, E5 = 44, F5 = 45, G5 = 46,
    Rest = -1,
};

// One note or rest: its pitches, its length in sixteenths, and a written
// sharp on the first pitch.
struct Event {
    std::vector<int> steps; // empty: a rest
    unsigned sixteenths;
    bool sharp = false;
};
using Bar = std::vector<Event>;
using Line = std::vector<Bar>;

// Short builders that keep the tunes below readable: N for one step, C for several at once, R for
// a rest, which is an event with no steps.
Event N(int step, unsigned sixteenths, bool sharp = false) { return {{step}, sixteenths, sharp}; }
Event C(std::vector<int> steps, unsigned sixteenths) { return {std::move(steps), sixteenths, false}; }
Event R(unsigned sixteenths) { return {{}, sixteenths, false}; }

// Splits a length into a note type and a dot, which adds half the type's length: 12 is a half note
// of 8 plus 4. Lengths must be 1 or one of the cases; another value, such as 5, would be written
// as a plain sixteenth.
MVNoteType TypeOf(unsigned sixteenths, unsigned& dots)
{
    dots = 0;
    switch (sixteenths) {
    case 16: return MVNoteTypeWhole;
    case 12: dots = 1; return MVNoteTypeHalf;
    case 8: return MVNoteTypeHalf;
    case 6: dots = 1; return MVNoteTypeQuarter;
    case 4: return MVNoteTypeQuarter;
    case 3: dots = 1; return MVNoteTypeEighth;
    case 2: return MVNoteTypeEighth;
    default: return MVNoteTypeSixteenth;
    }
}

// The room a note takes up before the next one. It grows far more slowly than the length: a whole
// note lasts 16 sixteenths but gets 2.0 against 0.55, less than four times as much. The cases must
// stay the same as those of TypeOf.
float Spacing(unsigned sixteenths)
{
    switch (sixteenths) {
    case 16: return 2.0f;
    case 12: return 1.7f;
    case 8: return 1.4f;
    case 6: return 1.15f;
    case 4: return 0.95f;
    case 3: return 0.8f;
    case 2: return 0.7f;
    default: return 0.55f;
    }
}

// One stave as Write sets it up; the clef goes into the cells of every bar, the other values into
// the stave itself.
struct StaveSpec {
    MVStaffType type;
    unsigned lines;
    uint8_t instrument;
    MVClefType clef;
};

struct PartSpec {
    const char* name;
    std::vector<StaveSpec> staves;
    // The music of each stave, bar by bar; a linked tablature stave repeats
    // its standard stave's line.
    std::vector<Line> lines;
    // Has an effect only in a part with exactly two staves.
    bool linked = false;
};

// The examples fill this by position, so a field added or moved here means changing each of them.
// The file name includes its extension.
struct ExampleSpec {
    const char* file;
    const char* title;
    const char* composer;
    unsigned beats, beatUnit;
    MVKeyType key;
    unsigned tempo;
    std::vector<PartSpec> parts;
};

// Builds one score from the outside in: parts and staves, then empty bars, then signature, clef
// and key for each bar, the tempo and the timing, and last the notes and bar widths. Returns false
// if the description has no bars or the file can't be written.
bool Write(const ExampleSpec& spec, const std::string& folder)
{
    MVScore score;
    score.title.SetText(spec.title);
    score.composerText.SetText(spec.composer);
    // The longest line over all parts sets the number of bars; staves with a shorter line stay
    // empty to the end.
    size_t bars = 0;
    for (const PartSpec& partSpec : spec.parts) {
        MVPart* part = MVScore::CreatePart();
        part->name = partSpec.name;
        score.AttachPart(part, score.GetPartCount());
        for (const StaveSpec& staveSpec : partSpec.staves) {
            MVStave* stave = MVScore::CreateStave(staveSpec.type, 0);
            stave->instrument = staveSpec.instrument;
            stave->Set(staveSpec.type, staveSpec.lines);
            score.AttachStave(stave, part, part->staveCount, nullptr, nullptr);
        }
        // Done after both staves are attached, when the last two staves of the score are this
        // part's. The link is entered on both sides, as each stave keeps its own list.
        if (partSpec.linked && partSpec.staves.size() == 2) {
            MVStave* a = score.GetStave(score.staveCount - 2);
            MVStave* b = score.GetStave(score.staveCount - 1);
            a->linkedStaves.Add(b);
            b->linkedStaves.Add(a);
        }
        for (const Line& line : partSpec.lines)
            bars = line.size() > bars ? line.size() : bars;
    }
    std::vector<MVBar*> created;
    for (size_t i = 0; i < bars; ++i)
        created.push_back(score.CreateBar(4.0f));
    // Without this check score.bars[0] would be read below in a score that has no bars.
    if (created.empty())
        return false;
    score.AttachBars(created.data(), unsigned(created.size()), 0);
    MVTimeSignature signature;
    signature.form = MVTimeNumbers;
    signature.beats = spec.beats;
    signature.beatUnit = spec.beatUnit;

    // The clefs laid out flat in the order the staves were attached, so that index s means the
    // same stave here and in GetCell.
    std::vector<MVClefType> clefs;
    for (const PartSpec& part : spec.parts)
        for (const StaveSpec& stave : part.staves)
            clefs.push_back(stave.clef);
    for (uint32_t b = 0; b < score.barCount; ++b) {
        score.SetTimeSignature(score.bars[b], signature);
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (MVCell* cell = score.GetCell(b, s)) {
                cell->clef = clefs[s];
                // Percussion and tablature staves get MVKeyC whatever the key of the piece.
                cell->key = clefs[s] == MVClefPercussion || clefs[s] == MVClefTablature ? MVKeyC : spec.key;
            }
    }
    score.SetBarTempo(score.bars[0], spec.tempo, 64, true, true, false, "");
    // Runs over all bars only when every time signature and the tempo of the first bar are in
    // place.
    for (uint32_t b = 0; b < score.barCount; ++b)
        score.UpdateBarTiming(score.bars[b]);

    // Events are placed from left to right in each stave of the bar. The stave counter runs on
    // across parts, while s starts again in each part.
    for (uint32_t b = 0; b < score.barCount; ++b) {
        float end = 0;
        uint32_t stave = 0;
        for (const PartSpec& part : spec.parts)
            for (size_t s = 0; s < part.staves.size(); ++s, ++stave) {
                const Line& line = part.lines[s < part.lines.size() ? s : 0];
                MVCell* cell = score.GetCell(b, stave);
                if (!cell || b >= line.size())
                    continue;
                // For the first celesta bar, four events of 2 with a sharp on the last, the
                // positions are 0.4, 1.1, 1.8 and 2.5 + 0.3 = 2.8, and the line ends at 3.5.
                float position = 0.4f;
                for (const Event& event : line[b]) {
                    MVNote* note = event.steps.empty() ? MVScore::CreateRest() : MVScore::CreateNote();
                    unsigned dots = 0;
                    note->noteType = TypeOf(event.sixteenths, dots);
                    note->dots = dots;
                    // Makes room for the sharp in front of the note, before the position is
                    // stored.
                    if (event.sharp)
                        position += 0.3f;
                    note->position = position;
                    // The sharp goes to the first pitch only, so a chord must list the step that
                    // needs it first. A rest has no steps and skips the loop.
                    for (size_t p = 0; p < event.steps.size(); ++p)
                        score.AttachPitch(MVScore::CreatePitch(unsigned(event.steps[p]),
                                                               p == 0 && event.sharp ? MVAccidentalSharp
                                                                                     : MVAccidentalNone,
                                                               kMVDefaultVelocity),
                                          note);
                    score.AttachNote(note, &cell->voices[0]);
                    position += Spacing(event.sixteenths);
                }
                // The stave that needs the most room decides the width, so the bar holds all of
                // them.
                end = end > position ? end : position;
            }
        score.SetBarBodyWidth(score.bars[b], end);
    }
    score.bPartsDirty = true;
    score.CommitChange();

    const std::string path = folder + "/" + spec.file;
    // A file from an earlier build is replaced.
    chmod(path.c_str(), 0644);
    if (!MVSaveScoreFile(&score, path.c_str())) {
        std::fprintf(stderr, "example-scores: cannot write %s\n", path.c_str());
        return false;
    }
    // Only after a successful save, since the writer needs the file to be writable.
    chmod(path.c_str(), 0444);
    return true;
}

// Works on its own copy of the line, so the caller's stays as it was. Seven steps are an octave:
// A4, 40, becomes 33, A3. Rests have no steps and pass through unchanged.
Line Down(int steps, Line line)
{
    for (Bar& bar : line)
        for (Event& event : bar)
            for (int& step : event.steps)
                step -= steps;
    return line;
}

// Nothing in Write checks that a bar is full, so the lengths have to add up here: beats x 16 /
// beatUnit sixteenths, which is 8 in 2/4, 12 in 3/4 and 16 in 4/4.
std::vector<ExampleSpec> Examples()
{
    std::vector<ExampleSpec> out;

    // A celesta-like tune over a plucked bass, E minor, 2/4.
    const Line celesta = {
        {N(B4, 2), N(G4, 2), N(B4, 2), N(A4, 2, true)},
        {N(F4, 4, true), N(A4, 2, true), R(2)},
        {N(G4, 2), N(E4, 2), N(G4, 2), N(F4, 2, true)},
        {N(D4, 4), N(E4, 2), R(2)},
        {N(B4, 2), N(G4, 2), N(B4, 2), N(A4, 2, true)},
        {N(F4, 4, true), N(B4, 2), N(A4, 2)},
        {N(G4, 2), N(F4, 2, true), N(E4, 2), N(D4, 2)},
        {N(E4, 8)},
    };
    // Eight bars like the tune above it, so neither stave runs out early. The last bar is one
    // chord of two steps held for all 8 sixteenths.
    const Line pizzicato = {
        {N(E3, 4), N(B2, 4)}, {N(E3, 4), N(B2, 4)}, {N(E3, 4), N(B2, 4)}, {N(B2, 4), N(E3, 4)},
        {N(E3, 4), N(B2, 4)}, {N(D3, 4, true), N(B2, 4)}, {N(C3, 4), N(B2, 4)}, {C({E2, B2}, 8)},
    };
    out.push_back({"Dance of the Sugar Plum Fairy.mvd", "Dance of the Sugar Plum Fairy", "", 2, 4, MVKeyType(1), 72,
                   {{"Piano",
                     {{MVStaffTypeStandard, 5, 0, MVClefTreble}, {MVStaffTypeStandard, 5, 0, MVClefBass}},
                     {celesta, pizzicato}}}});

    // The old air in A minor, 3/4, for guitar with its tablature.
    // Written for guitar, which sounds an octave below: the steps sound.
    const Line air = Down(7, {
        {N(A4, 4), N(C5, 8)},
        {N(D5, 4), N(E5, 6), N(F5, 2)},
        {N(E5, 4), N(D5, 8)},
        {N(B4, 4), N(G4, 6), N(A4, 2)},
        {N(B4, 4), N(C5, 8)},
        {N(A4, 4), N(A4, 6), N(G4, 2, true)},
        {N(A4, 4), N(B4, 8)},
        {N(G4, 4, true), N(E4, 8)},
        {N(A4, 4), N(C5, 8)},
        {N(D5, 4), N(E5, 6), N(F5, 2)},
        {N(E5, 4), N(D5, 8)},
        {N(B4, 4), N(G4, 6), N(A4, 2)},
        {N(B4, 6), N(A4, 2), N(G4, 4, true)},
        {N(F4, 4), N(G4, 4, true), N(A4, 4)},
        {N(A4, 12)},
    });
    // Two staves but one line of music: the tablature falls back to the same air, and the final
    // true links it with the standard stave.
    out.push_back({"Greensleeves (What Child is This).mvd", "Greensleeves (What Child is This)", "Traditional", 3, 4,
                   MVKeyC, 96,
                   {{"Guitar",
                     {{MVStaffTypeStandard, 5, 24, MVClefTreble8vb}, {MVStaffTypeTablature, 6, 24, MVClefTablature}},
                     {air},
                     true}}});

    // A rock groove: hi-hat eighths, snare on two and four, kick on one
    // and three with a push before three. Drum steps sound as General MIDI
    // drums: kick C2, snare D2, closed hi-hat F#2, toms A2 and D3, crash C#3.
    static constexpr int hat = 24;
    // Steps without their sharps: 24 is F2 and 28 is C3, so the hi-hat and the crash become F#2
    // and C#3 only through the event's sharp.
    constexpr int kick = 21, snare = 22, lowTom = 26, highTom = 29, crash = 28;
    // The hi-hat goes in front because the sharp applies to the first step: H({kick}, 2) gives 24
    // and 21, F#2 with a plain C2. insert takes hat by reference, which a lambda without captures
    // can do only because hat is static.
    const auto H = [](std::vector<int> with, unsigned sixteenths) {
        with.insert(with.begin(), hat);
        return Event{with, sixteenths, true};
    };
    const Bar groove = {H({kick}, 2), H({}, 2), H({snare}, 2), H({}, 2),
                        H({kick}, 2), H({kick}, 2), H({snare}, 2), H({}, 2)};
    // The second half drops the hi-hat: four sixteenths on the snare and two tom eighths, 4 + 4 =
    // 8, after four eighths of groove, 8, fill the 16 of the bar.
    const Bar fill = {H({kick}, 2), H({}, 2), H({snare}, 2), H({}, 2),
                      N(snare, 1), N(snare, 1), N(snare, 1), N(snare, 1), N(highTom, 2), N(lowTom, 2)};
    // The crash stands first so that the sharp falls on it and not on the kick.
    const Event end = {{crash, kick}, 16, true};
    out.push_back({"Grooving.mvd", "Grooving", "", 4, 4, MVKeyC, 100,
                   {{"Drums",
                     {{MVStaffTypePercussion, 5, 0, MVClefPercussion}},
                     {{groove, groove, groove, fill, groove, groove, groove, {end}}}}}});

    // The work song in C major, 4/4, melody and bass.
    const Line song = {
        {N(C4, 4), N(C4, 2), N(C4, 2), N(E4, 4), N(G4, 4)},
        {N(A4, 6), N(G4, 2), N(G4, 8)},
        {N(F4, 4), N(F4, 2), N(F4, 2), N(D4, 4), N(F4, 4)},
        {N(E4, 12), R(4)},
        {N(C4, 4), N(C4, 2), N(C4, 2), N(E4, 4), N(G4, 4)},
        {N(A4, 6), N(G4, 2), N(G4, 8)},
        {N(G4, 4), N(F4, 4), N(E4, 4), N(D4, 4)},
        {N(C4, 12), R(4)},
    };
    // Chords of two steps, mostly half notes. The bars with a rest, the fourth and the last, match
    // those of the melody, 12 + 4.
    const Line bass = {
        {C({C3, G3}, 8), C({C3, G3}, 8)}, {C({F3, A3}, 8), C({C3, G3}, 8)},
        {C({D3, A3}, 8), C({G2, D3}, 8)}, {C({C3, G3}, 12), R(4)},
        {C({C3, G3}, 8), C({C3, G3}, 8)}, {C({F3, A3}, 8), C({C3, G3}, 8)},
        {C({G2, D3}, 8), C({G2, B2}, 8)}, {C({C3, G3}, 12), R(4)},
    };
    // Lines go to staves by index: the song to the treble stave, the bass to the bass stave.
    out.push_back({"Working on the Railroad.mvd", "Working on the Railroad", "Traditional", 4, 4, MVKeyC, 112,
                   {{"Piano",
                     {{MVStaffTypeStandard, 5, 0, MVClefTreble}, {MVStaffTypeStandard, 5, 0, MVClefBass}},
                     {song, bass}}}});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: example-scores <folder>\n");
        return 0;
    }
    // An option is never taken for the folder to write into.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: example-scores <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The result isn't looked at, because the folder may already exist; if it can't be made, the
    // writes below fail and report it. Only the last level is created, not its parents.
    mkdir(folder.c_str(), 0755);
    int failures = 0;
    // One failed score doesn't stop the others; any failure still makes the exit status 1.
    for (const ExampleSpec& spec : Examples())
        if (!Write(spec, folder))
            ++failures;
    return failures ? 1 : 0;
}
