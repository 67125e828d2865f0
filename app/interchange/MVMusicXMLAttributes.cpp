// The children of a measure that change bars and staves: attributes
// (staves, time, key, clefs, tablature tuning, divisions), barlines with
// repeats, their play counts and endings, print breaks, sound tempi, and
// the jumps (segno, coda, To Coda, Fine, D.S., D.C.) that sound elements and
// words name.

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVStringTuning.h"

namespace {

constexpr int kMVMusicXMLNoClef = 9;

// The stave of the part a "number" attribute names: 0 for none given,
// -1 past the part's staves (ends a walk), -2 below 1 (skipped).
int MVMusicXMLStaveNumber(const LXMLElement& element, const MVPart& part)
{
    const int number = MVMusicXMLParseInt(MVMusicXMLAttribute(element, "number", "1"), 1);
    if (number > static_cast<int>(part.staveCount))
        return -1;
    if (number < 1)
        return -2;
    return number - 1;
}

// A bar holds one mark: the one that changes the playing order most wins
// (the jump itself, then its target, then where it ends).
int MVMusicXMLJumpPriority(MVBarLineRepeat mark)
{
    switch (mark) {
    case MVBarRepeatDalSegno:
    case MVBarRepeatDaCapo:
    case MVBarRepeatDalSegnoAlCoda:
    case MVBarRepeatDaCapoAlCoda:
    case MVBarRepeatDalSegnoAlFine:
    case MVBarRepeatDaCapoAlFine:
        return 5;
    case MVBarRepeatSegno:
        return 4;
    case MVBarRepeatToCoda:
        return 3;
    case MVBarRepeatCoda:
        return 2;
    case MVBarRepeatFine:
        return 1;
    default:
        return 0;
    }
}

bool MVMusicXMLIsPlainReturn(MVBarLineRepeat mark)
{
    return mark == MVBarRepeatDalSegno || mark == MVBarRepeatDaCapo;
}

} // namespace

MVKeyType MVMusicXMLKeyFromFifths(int fifths)
{
    if (fifths > 7)
        fifths = 7;
    if (fifths < -7)
        fifths = -7;
    return static_cast<MVKeyType>(fifths >= 0 ? fifths : 7 - fifths);
}

int MVMusicXMLGetClefType(const LXMLElement& clef)
{
    const char* sign = MVMusicXMLChildText(clef, "sign");
    if (MVMusicXMLIs(sign, "G"))
        return MVMusicXMLParseInt(MVMusicXMLChildText(clef, "clef-octave-change"), 0) == -1 ? MVClefTreble8vb
                                                                                            : MVClefTreble;
    if (MVMusicXMLIs(sign, "F"))
        return MVClefBass;
    if (MVMusicXMLIs(sign, "C"))
        return MVMusicXMLIs(MVMusicXMLChildText(clef, "line"), "4") ? MVClefTenor : MVClefAlto;
    if (MVMusicXMLIs(sign, "percussion"))
        return MVClefPercussion;
    if (MVMusicXMLIs(sign, "TAB"))
        return MVClefTablature;
    return kMVMusicXMLNoClef;
}

int MVMusicXMLGetBarlineType(const LXMLElement& barline)
{
    // A repeat is heard whatever style draws it, also with none given.
    const LXMLElement* repeat = barline.GetElement("repeat");
    const char* direction = repeat ? MVMusicXMLAttribute(*repeat, "direction", "") : "";
    if (MVMusicXMLIs(direction, "forward"))
        return MVBarLineBeginRepeat;
    if (MVMusicXMLIs(direction, "backward"))
        return MVBarLineEndRepeat;
    if (!barline.GetElement("bar-style"))
        return MVBarLineStandard;
    const char* style = MVMusicXMLChildText(barline, "bar-style");
    if (MVMusicXMLIs(style, "light-light"))
        return MVBarLineDouble;
    if (MVMusicXMLIs(style, "heavy-light"))
        return repeat && MVMusicXMLIs(direction, "forward") ? MVBarLineBeginRepeat : MVBarLineStandard;
    if (MVMusicXMLIs(style, "light-heavy")) {
        if (!repeat)
            return MVBarLineEnd;
        return MVMusicXMLIs(direction, "backward") ? MVBarLineEndRepeat : MVBarLineStandard;
    }
    return MVBarLineStandard;
}

int MVMusicXMLGetBPM(const LXMLElement& element)
{
    const char* text = MVMusicXMLAttribute(element, "tempo", "");
    if (!text[0])
        return -1;
    const int tempo = MVMusicXMLParseInt(text, 120);
    return tempo >= 5 && tempo <= 280 ? tempo : -1;
}

bool MVMusicXMLToScore::SetMeasureAttributes(MVScore& s, MVPart& part, MVBar& bar, const LXMLElement& attributes)
{
    if (attributes.GetElement("staves")) {
        const int wanted = MVMusicXMLParseInt(MVMusicXMLChildText(attributes, "staves"), 0);
        // A count beyond any instrument is refused rather than allocated.
        if (wanted > static_cast<int>(part.staveCount) && wanted <= kMVMusicXMLMaxStavesPerPart) {
            while (static_cast<int>(part.staveCount) < wanted) {
                if (!RoomForStave())
                    return false;
                MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 0);
                if (!stave || !s.AttachStave(stave, &part, kMVIndexNone, nullptr, nullptr)) {
                    delete stave;
                    return false;
                }
            }
        }
    }
    if (const LXMLElement* time = attributes.GetElement("time")) {
        MVTimeSignature signature;
        const char* symbol = MVMusicXMLAttribute(*time, "symbol", "");
        if (MVMusicXMLIs(symbol, "common")) {
            signature.form = MVTimeCommon;
            signature.beats = 4;
            signature.beatUnit = 4;
        } else if (MVMusicXMLIs(symbol, "cut")) {
            signature.form = MVTimeCut;
            signature.beats = 2;
            signature.beatUnit = 2;
        } else {
            signature.form = MVTimeNumbers;
            const int beats = MVMusicXMLParseInt(MVMusicXMLChildText(*time, "beats"), 4);
            const int unit = MVMusicXMLParseInt(MVMusicXMLChildText(*time, "beat-type"), 4);
            // A bar holds 1 to 99 beats of a whole to a 64th note: beyond
            // that the nearest it holds is kept, and the user is told.
            signature.beats = static_cast<uint32_t>(beats < 1 ? 1 : (beats > 99 ? 99 : beats));
            uint32_t nearest = 1;
            for (uint32_t p = 1; p <= 64; p *= 2)
                if (std::abs(unit - static_cast<int>(p)) <= std::abs(unit - static_cast<int>(nearest)))
                    nearest = p;
            signature.beatUnit = nearest;
            if (static_cast<int>(signature.beats) != beats || static_cast<int>(signature.beatUnit) != unit) {
                if (!clampedMeters++)
                    clampedMeter.sprintf("time signature %d/%d of bar %u is beyond what a bar holds (1 to 99 "
                                         "beats of a whole to a 64th note) and was kept as %u/%u",
                                         beats, unit, bar.index + 1, signature.beats, signature.beatUnit);
            }
        }
        s.SetTimeSignature(&bar, signature);
    }
    SetKeySignature(s, part, bar, attributes);
    SetClefSignature(s, part, bar, attributes);
    SetTransposition(part, attributes);
    SetStaffDetails(s, part, attributes);
    if (attributes.GetElement("divisions")) {
        // Divisions of 0 or below would divide by zero: they are ignored.
        const int value = MVMusicXMLParseInt(MVMusicXMLChildText(attributes, "divisions"), 0);
        if (value > 0)
            divisions = value;
    }
    return true;
}

void MVMusicXMLToScore::WriteStaveRun(MVScore& s, MVStave& stave, MVMusicXMLStaveRun& run, uint32_t end, bool clef)
{
    if (end > run.end)
        end = run.end;
    if (end > s.barCount)
        end = s.barCount;
    for (; run.from < end; ++run.from) {
        MVCell* cell = s.GetCell(run.from, stave.index);
        if (!cell)
            continue;
        if (clef)
            s.SetClef(cell, static_cast<MVClefType>(run.value), false, nullptr);
        else
            s.SetKeySignature(cell, static_cast<MVKeyType>(run.value), nullptr);
        run.deferred = false;
    }
}

void MVMusicXMLToScore::StartStaveRun(MVScore& s, MVPart& part, LVector<MVMusicXMLStaveRun>& runs, uint32_t staveInPart,
                                      uint32_t bar, int value, bool clef)
{
    while (runs.GetCount() <= staveInPart)
        if (!runs.Add(MVMusicXMLStaveRun()))
            return;
    // The bars before this one are written already; the rest of the
    // earlier run is overwritten by this one, which reaches at least as far.
    MVMusicXMLStaveRun& run = runs[staveInPart];
    run.pending = true;
    run.value = value;
    run.from = bar;
    // A run deferred to the next bar reaches it even before it is made;
    // the bars made after it copy the clef of the bar before.
    run.end = s.barCount > bar ? s.barCount : bar + 1;
    WriteStaveRun(s, *part.staves[staveInPart], run, bar + 1, clef);
}

void MVMusicXMLToScore::AdvanceStaveRuns(MVScore& s, MVPart& part, uint32_t bar)
{
    for (uint32_t k = 0; k < part.staveCount; ++k) {
        if (k < clefRuns.GetCount() && clefRuns[k].pending)
            WriteStaveRun(s, *part.staves[k], clefRuns[k], bar + 1, true);
        if (k < keyRuns.GetCount() && keyRuns[k].pending)
            WriteStaveRun(s, *part.staves[k], keyRuns[k], bar + 1, false);
    }
}

void MVMusicXMLToScore::FlushStaveRuns(MVScore& s, MVPart& part)
{
    AdvanceStaveRuns(s, part, s.barCount);
    // A change in the middle of the last bar has no next bar: it is shown
    // in its own bar rather than lost.
    for (uint32_t k = 0; k < part.staveCount && k < clefRuns.GetCount(); ++k) {
        MVMusicXMLStaveRun& run = clefRuns[k];
        if (!run.pending || !run.deferred || run.from == 0 || run.from > s.barCount)
            continue;
        if (MVCell* cell = s.GetCell(run.from - 1, part.staves[k]->index))
            s.SetClef(cell, static_cast<MVClefType>(run.value), false, nullptr);
    }
    clefRuns.SetCount(0);
    keyRuns.SetCount(0);
}

namespace {

// The ledger lines a note's pitches need under a clef: one for every line
// above or below the five.
uint32_t MVMusicXMLLedgerLines(const MVBaseNote& note, MVClefType clef)
{
    uint32_t lines = 0;
    if (note.IsRest())
        return 0;
    for (const MVPitch* p : note.pitches) {
        if (!p || p->step >= kMVRestStep)
            continue;
        const int position = static_cast<int>(p->step) - 35 + MVClefStepOffset(clef);
        if (position < -1)
            lines += static_cast<uint32_t>(-position / 2);
        else if (position > 9)
            lines += static_cast<uint32_t>((position - 8) / 2);
    }
    return lines;
}

uint32_t MVMusicXMLCellLedgerLines(const MVCell& cell, MVClefType clef)
{
    uint32_t lines = 0;
    for (const MVVoice& voice : cell.voices)
        for (const MVBaseNote* n = voice.notes.GetHead(); n; n = n->next) {
            lines += MVMusicXMLLedgerLines(*n, clef);
            uint32_t guard = 0;
            for (const MVBaseNote* g = n->graceNotes; g && guard++ < 64; g = g->graceNotes)
                lines += MVMusicXMLLedgerLines(*g, clef);
        }
    return lines;
}

} // namespace

void MVMusicXMLToScore::ChooseMidBarClefs(MVScore& s, MVPart& part, const MVBar& bar)
{
    for (uint32_t k = 0; k < part.staveCount && k < clefRuns.GetCount(); ++k) {
        MVMusicXMLStaveRun& run = clefRuns[k];
        const uint32_t named = run.midBarClefs;
        run.midBarClefs = 0;
        if (!run.pending || !run.deferred || run.from != bar.index + 1)
            continue;
        MVCell* cell = s.GetCell(bar.index, part.staves[k]->index);
        if (!cell)
            continue;
        // Among the bar's own clef and those its changes name, the one
        // under which its notes need the fewest ledger lines; a tie keeps
        // the bar's own.
        const MVClefType own = cell->clef;
        const uint32_t ownLines = MVMusicXMLCellLedgerLines(*cell, own);
        MVClefType best = own;
        uint32_t bestLines = ownLines;
        bool decided = false;
        for (int c = MVClefTreble; c <= MVClefTreble8vb; ++c) {
            if (c == own || !(named & (1u << c)))
                continue;
            const uint32_t lines = MVMusicXMLCellLedgerLines(*cell, static_cast<MVClefType>(c));
            decided = decided || lines != ownLines;
            if (lines < bestLines) {
                best = static_cast<MVClefType>(c);
                bestLines = lines;
            }
        }
        if (best != own) {
            if (best == run.value) {
                // The bar's notes are read under the new clef from its start.
                run.from = bar.index;
                WriteStaveRun(s, *part.staves[k], run, bar.index + 1, true);
            } else {
                // A clef of the bar's middle: the run goes on with the last.
                s.SetClef(cell, best, false, nullptr);
            }
        }
        // Decided: the last bar no longer shows the change regardless.
        if (decided)
            run.deferred = false;
    }
}

void MVMusicXMLToScore::SetKeySignature(MVScore& s, MVPart& part, MVBar& bar, const LXMLElement& attributes)
{
    // A key with a "number" belongs to that stave alone (a piano part may
    // give each hand its own); one without it to every stave of the part.
    for (LXMLElement::ConstNamedElementIterator k(attributes, "key"); k.IsValid(); k.Next()) {
        const LXMLElement& key = *k.Get();
        const MVKeyType value = MVMusicXMLKeyFromFifths(MVMusicXMLParseInt(MVMusicXMLChildText(key, "fifths"), 0));
        if (!key.attributes.GetString("number", nullptr)) {
            for (uint32_t n = 0; n < part.staveCount; ++n)
                StartStaveRun(s, part, keyRuns, n, bar.index, value, false);
            continue;
        }
        const int stave = MVMusicXMLStaveNumber(key, part);
        if (stave >= 0)
            StartStaveRun(s, part, keyRuns, static_cast<uint32_t>(stave), bar.index, value, false);
    }
}

bool MVMusicXMLTranspositionFromInterval(int diatonic, int chromatic, int octaveChange, int& octaves, bool& up,
                                         int& key)
{
    // Damaged values would index past the model's tables.
    if (diatonic < -100 || diatonic > 100 || chromatic < -100 || chromatic > 100 || octaveChange < -9 ||
        octaveChange > 9)
        return false;
    const int semitones = chromatic + 12 * octaveChange;
    const int steps = diatonic + 7 * octaveChange;
    // Playback adds the key's tonic (0-11 semitones up) and then the octaves
    // up or down: a clarinet in Bb, two semitones down, is an octave down
    // and a Bb up.
    const int pitchClass = ((semitones % 12) + 12) % 12;
    const int wholeOctaves = (semitones - pitchClass) / 12;
    up = wholeOctaves >= 0;
    octaves = wholeOctaves < 0 ? -wholeOctaves : wholeOctaves;
    if (octaves > 9)
        return false;
    // The key of the instrument: the note that sounds for a written C,
    // spelled by the diatonic step when the file gives one.
    static const int natural[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int letterFifths[7] = {0, 2, 4, -1, 1, 3, 5};
    const int letter = ((steps % 7) + 7) % 7;
    int alter = pitchClass - natural[letter];
    if (alter > 6)
        alter -= 12;
    if (alter < -6)
        alter += 12;
    int fifths = letterFifths[letter] + 7 * alter;
    if (alter < -1 || alter > 1 || fifths < -7 || fifths > 7) {
        // No usable spelling: the plainest key of the pitch class.
        static const int byClass[12] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
        fifths = byClass[pitchClass];
    }
    key = MVMusicXMLKeyFromFifths(fifths);
    return true;
}

void MVMusicXMLToScore::SetTransposition(MVPart& part, const LXMLElement& attributes)
{
    for (LXMLElement::ConstNamedElementIterator t(attributes, "transpose"); t.IsValid(); t.Next()) {
        const LXMLElement& transpose = *t.Get();
        int octaves = 0, key = 0;
        bool up = true;
        if (!MVMusicXMLTranspositionFromInterval(MVMusicXMLParseInt(MVMusicXMLChildText(transpose, "diatonic"), 0),
                                                 MVMusicXMLParseInt(MVMusicXMLChildText(transpose, "chromatic"), 0),
                                                 MVMusicXMLParseInt(MVMusicXMLChildText(transpose, "octave-change"), 0),
                                                 octaves, up, key))
            continue;
        const bool numbered = transpose.attributes.GetString("number", nullptr) != nullptr;
        const int only = numbered ? MVMusicXMLStaveNumber(transpose, part) : -3;
        if (numbered && only < 0)
            continue;
        for (uint32_t n = 0; n < part.staveCount; ++n) {
            if (numbered && n != static_cast<uint32_t>(only))
                continue;
            MVStave& stave = *part.staves[n];
            stave.transposeOctaves = octaves;
            stave.bTransposeUp = up;
            stave.transposeKey = key;
        }
    }
}

void MVMusicXMLToScore::SetClefSignature(MVScore& s, MVPart& part, MVBar& bar, const LXMLElement& attributes)
{
    for (LXMLElement::ConstNamedElementIterator c(attributes, "clef"); c.IsValid(); c.Next()) {
        const int stave = MVMusicXMLStaveNumber(*c.Get(), part);
        if (stave == -1)
            break;
        if (stave < 0)
            continue;
        SetClefSignature(s, *part.staves[stave], static_cast<uint32_t>(stave), bar, MVMusicXMLGetClefType(*c.Get()));
    }
}

void MVMusicXMLToScore::SetClefSignature(MVScore& s, MVStave& stave, uint32_t staveInPart, MVBar& bar, int clef)
{
    // A stave of the type already keeps its lines: a clef repeated in every
    // measure must not reset the lines a tuning gave and visit every cell.
    auto setType = [&](MVStaffType type) {
        if (stave.staffType != type)
            s.SetStaveType(&stave, type, 0, true);
    };
    if (clef >= MVClefTreble && clef <= MVClefTreble8vb) {
        setType(MVStaffTypeStandard);
        // A cell holds one clef. A change after notes of the bar must not
        // move in front of them: it starts with the next bar.
        // A return to the bar's own clef after such a change waits too.
        uint32_t from = bar.index;
        const MVCell* cell = bar.GetCell(stave.index);
        const bool changedInBar = staveInPart < clefRuns.GetCount() && clefRuns[staveInPart].pending &&
                                  clefRuns[staveInPart].deferred && clefRuns[staveInPart].from == bar.index + 1;
        if (cell && (cell->clef != clef || changedInBar))
            for (const MVVoice& voice : cell->voices)
                if (voice.notes.GetHead())
                    from = bar.index + 1;
        StartStaveRun(s, *stave.part, clefRuns, staveInPart, from, clef, true);
        if (staveInPart < clefRuns.GetCount()) {
            MVMusicXMLStaveRun& run = clefRuns[staveInPart];
            run.deferred = from != bar.index && run.from == from;
            if (run.deferred)
                run.midBarClefs |= 1u << clef;
        }
    } else if (clef == MVClefPercussion) {
        const uint32_t kit = stave.drumKitMapId;
        setType(MVStaffTypePercussion);
        if (kit != kMVIndexNone && kit >= 256 && stave.drumKitMapId != kit) {
            stave.drumKitMapId = kit;
            const unsigned index = stave.index;
            s.MarkStaveVoiceChanged(&index, 1);
        }
    } else if (clef == MVClefTablature) {
        setType(MVStaffTypeTablature);
    }
}

void MVMusicXMLToScore::SetStaffDetails(MVScore& s, MVPart& part, const LXMLElement& attributes)
{
    for (LXMLElement::ConstNamedElementIterator d(attributes, "staff-details"); d.IsValid(); d.Next()) {
        const int stave = MVMusicXMLStaveNumber(*d.Get(), part);
        if (stave == -1)
            break;
        if (stave < 0)
            continue;
        if (part.staves[stave]->IsTablature())
            SetTuning(s, *part.staves[stave], *d.Get());
    }
}

void MVMusicXMLToScore::SetTuning(MVScore& s, MVStave& stave, const LXMLElement& details)
{
    int strings = MVMusicXMLParseInt(MVMusicXMLChildText(details, "staff-lines"), 6);
    if (strings < 3 || strings > 12)
        strings = 6;
    int keys[13];
    bool given[13] = {};
    for (LXMLElement::ConstNamedElementIterator t(details, "staff-tuning"); t.IsValid(); t.Next()) {
        const int line = MVMusicXMLParseInt(MVMusicXMLAttribute(*t.Get(), "line", "-1"), -1);
        const char* step = MVMusicXMLChildText(*t.Get(), "tuning-step");
        const int octave = MVMusicXMLParseInt(MVMusicXMLChildText(*t.Get(), "tuning-octave"), -1);
        static const int base[7] = {21, 23, 12, 14, 16, 17, 19};
        if (line <= 0 || line > strings || step[0] < 'A' || step[0] > 'G' || octave < 0 || octave > 9)
            continue;
        const int key = octave * 12 + base[step[0] - 'A'];
        if (key > 127)
            continue;
        keys[line] = key;
        given[line] = true;
    }
    if (!stave.tuning)
        return;
    // The model has no capo: it raises the open strings, so that the frets
    // count from the capo as the file writes them. A string the file does
    // not tune again still carries the capo given before.
    int capo = details.GetElement("capo") ? MVMusicXMLParseInt(MVMusicXMLChildText(details, "capo"), 0) : -1;
    while (tabCapos.GetCount() <= stave.index)
        if (!tabCapos.Add(0))
            return;
    const int previousCapo = tabCapos[stave.index];
    if (capo < 0)
        capo = previousCapo;
    if (capo > 24)
        capo = 0;
    MVStringTuningProps tuning = *stave.tuning;
    tuning.SetTuning(static_cast<unsigned>(strings), nullptr);
    // The model counts strings from the lowest, as MusicXML counts lines
    // from the bottom: line 1 is string 0.
    for (int line = 1; line <= strings; ++line) {
        const unsigned slot = tuning.firstString + static_cast<unsigned>(line - 1);
        if (slot >= MVStringTuningProps::kMaxStrings)
            continue;
        int key = given[line] ? keys[line] : tuning.pitches[slot] - previousCapo;
        key += capo;
        if (key < 0 || key > 127)
            key = given[line] ? keys[line] : tuning.pitches[slot];
        tuning.pitches[slot] = static_cast<uint8_t>(key);
    }
    tabCapos[stave.index] = capo;
    tuning.UpdateRising();
    // Staff details repeated in every measure: giving the same tuning again
    // would visit every cell of the stave each time.
    if (tuning == *stave.tuning && stave.lineCount == static_cast<uint32_t>(strings))
        return;
    s.SetTabStaveTuning(stave, tuning, nullptr);
}

void MVMusicXMLToScore::SetBarAttributes(MVScore& s, MVBar& bar, const LXMLElement& barline)
{
    if (bar.index >= s.barCount)
        return;
    const int type = MVMusicXMLGetBarlineType(barline);
    const char* location = MVMusicXMLAttribute(barline, "location", "right");
    if (!MVMusicXMLIs(location, "left")) {
        bar.endBarLine = static_cast<MVBarLineType>(type);
        if (type == MVBarLineEndRepeat) {
            // "times": how often the section is played; beyond 99 passes
            // a file asks for more than any performance.
            const LXMLElement* repeat = barline.GetElement("repeat");
            const int times = MVMusicXMLParseInt(MVMusicXMLAttribute(*repeat, "times", ""), 2);
            bar.repeatPlayCount = times < 1 ? 2 : times > 99 ? 99 : times;
        }
        bar.MarkChanged();
        s.bLayoutDirty = true;
    } else if (type == MVBarLineBeginRepeat && bar.index > 0) {
        MVBar* previous = s.GetBar(bar.index - 1);
        previous->endBarLine =
            previous->endBarLine == MVBarLineEndRepeat ? MVBarLineDoubleRepeat : MVBarLineBeginRepeat;
        previous->MarkChanged();
        s.bLayoutDirty = true;
    }
    if (const LXMLElement* ending = barline.GetElement("ending"))
        AddVolta(s, bar, *ending);
}

void MVMusicXMLToScore::AddVolta(MVScore& s, MVBar& bar, const LXMLElement& ending)
{
    const char* number = MVMusicXMLAttribute(ending, "number", "");
    if (!number[0])
        return;
    const MVMusicXMLAttributeType type = MVMusicXMLGetAttributeType(MVMusicXMLAttribute(ending, "type", ""));
    if (type == MVMusicXMLAttributeStart) {
        MVMusicXMLVolta* volta = new (std::nothrow) MVMusicXMLVolta;
        if (!volta)
            return;
        volta->number = number;
        volta->startBar = bar.index;
        openEndings.AddHead(volta);
        return;
    }
    if (type != MVMusicXMLAttributeStop && type != MVMusicXMLAttributeDiscontinue)
        return;
    for (LListIterator<MVMusicXMLVolta> it(openEndings.GetHead()); it.IsValid(); it.Next()) {
        MVMusicXMLVolta* volta = it.Get();
        if (std::strcmp(volta->number.GetString(), number) != 0)
            continue;
        const unsigned set = MVParseVoltaRangeText(number);
        const bool open = type == MVMusicXMLAttributeDiscontinue;
        if (set != 0) {
            for (uint32_t b = volta->startBar; b <= bar.index && b < s.barCount; ++b)
                s.SetBarVolta(s.GetBar(b), set, open);
            AddVoltaBracket(s, volta->startBar, bar.index, set, open);
        }
        delete openEndings.Detach(it);
        return;
    }
}

void MVMusicXMLToScore::AddVoltaBracket(MVScore& s, uint32_t first, uint32_t last, unsigned passes, bool open)
{
    MVBar* start = s.GetBar(first);
    MVBar* end = s.GetBar(last);
    if (!start || !end || last < first)
        return;
    // The layout draws brackets, not the per-bar marks. Every part repeats
    // the endings of the score: the first part's bracket stands for all.
    for (uint32_t b = first; b <= last; ++b)
        if (s.GetBar(b)->voltaBracket)
            return;
    for (const MVVoltaBracket* other = s.voltaBrackets.GetHead(); other; other = other->next)
        if (other->startBar && other->endBar && other->startBar->index <= last && other->endBar->index >= first)
            return;
    MVVoltaBracket* bracket = s.CreateVoltaBracket(passes, open);
    if (!bracket)
        return;
    bracket->startBar = start;
    bracket->endBar = end;
    start->voltaBracket = bracket;
    end->voltaBracket = bracket;
    start->MarkChanged();
    end->MarkChanged();
    s.bLayoutDirty = true;
}

void MVMusicXMLToScore::SetPrint(MVScore& s, MVBar& bar, const LXMLElement& print)
{
    const char* system = MVMusicXMLAttribute(print, "new-system", "");
    const bool newSystem = system[0] != '\0';
    const char* value = newSystem ? system : MVMusicXMLAttribute(print, "new-page", "");
    if (!MVMusicXMLIs(value, "yes"))
        return;
    bar.layoutBreak = newSystem ? 1 : 3;
    s.bLayoutDirty = true;
}

void MVMusicXMLToScore::SetSound(MVScore& s, MVBar& bar, const LXMLElement& sound)
{
    const int tempo = MVMusicXMLGetBPM(sound);
    if (tempo < 0)
        return;
    s.SetBarTempo(&bar, static_cast<unsigned>(tempo), 64, true, false, false, nullptr);
}

bool MVMusicXMLToScore::SoundNamesJump(const LXMLElement& sound)
{
    for (const char* name : {"segno", "coda", "tocoda", "fine", "dalsegno"})
        if (sound.attributes.GetString(name, nullptr))
            return true;
    return MVMusicXMLIs(MVMusicXMLAttribute(sound, "dacapo", ""), "yes");
}

MVBarLineRepeat MVMusicXMLToScore::GetJumpWordsMark(const char* text, bool& plainReturn)
{
    plainReturn = false;
    // The letters alone, in lower case: "D.C. al Fine" is "dcalfine".
    char letters[64];
    size_t n = 0;
    for (const char* c = text ? text : ""; *c && n + 1 < sizeof letters; ++c) {
        const char ch = *c;
        if (ch >= 'A' && ch <= 'Z')
            letters[n++] = static_cast<char>(ch - 'A' + 'a');
        else if (ch >= 'a' && ch <= 'z')
            letters[n++] = ch;
        else if (ch != ' ' && ch != '.' && ch != '\t' && ch != '\n' && !(static_cast<unsigned char>(ch) & 0x80))
            return MVBarRepeatNone;
    }
    letters[n] = 0;
    auto is = [&](const char* word) { return !std::strcmp(letters, word); };
    if (is("fine"))
        return MVBarRepeatFine;
    if (is("tocoda"))
        return MVBarRepeatToCoda;
    if (is("coda"))
        return MVBarRepeatCoda;
    if (is("segno"))
        return MVBarRepeatSegno;
    const char* rest = nullptr;
    bool capo = false;
    for (const char* prefix : {"dacapo", "dc"})
        if (!rest && !std::strncmp(letters, prefix, std::strlen(prefix))) {
            rest = letters + std::strlen(prefix);
            capo = true;
        }
    for (const char* prefix : {"dalsegno", "ds"})
        if (!rest && !std::strncmp(letters, prefix, std::strlen(prefix)))
            rest = letters + std::strlen(prefix);
    if (!rest)
        return MVBarRepeatNone;
    if (!std::strcmp(rest, "alfine"))
        return capo ? MVBarRepeatDaCapoAlFine : MVBarRepeatDalSegnoAlFine;
    if (!std::strcmp(rest, "alcoda"))
        return capo ? MVBarRepeatDaCapoAlCoda : MVBarRepeatDalSegnoAlCoda;
    if (rest[0])
        return MVBarRepeatNone;
    plainReturn = true;
    return capo ? MVBarRepeatDaCapo : MVBarRepeatDalSegno;
}

uint32_t MVMusicXMLToScore::GetCodaBar(const MVBar& bar) const
{
    const bool atStart = timeBar != &bar || barTime <= 0;
    return atStart && bar.index > 0 ? bar.index - 1 : bar.index;
}

void MVMusicXMLToScore::AddJump(MVBarLineRepeat mark, uint32_t bar, bool plainReturn, bool sounding,
                                MVMusicXMLCellText* words)
{
    MVMusicXMLJump jump;
    jump.mark = mark;
    jump.bar = bar;
    jump.plainReturn = plainReturn;
    jump.sounding = sounding;
    jump.words = words;
    jumps.Add(jump);
}

bool MVMusicXMLToScore::AddSoundJumps(const MVBar& bar, const LXMLElement& sound, MVMusicXMLCellText* words)
{
    if (!SoundNamesJump(sound))
        return false;
    bool plain = true;
    MVBarLineRepeat told = MVBarRepeatNone;
    if (words)
        told = GetJumpWordsMark(words->text.GetString(), plain);
    // The words tell whether a return goes on to the Fine or the coda.
    auto returning = [&](MVBarLineRepeat plainMark, MVBarLineRepeat alCoda, MVBarLineRepeat alFine) {
        const bool same = told == plainMark || told == alCoda || told == alFine;
        AddJump(same ? told : plainMark, bar.index, !same || plain, true, same ? words : nullptr);
    };
    if (sound.attributes.GetString("segno", nullptr))
        AddJump(MVBarRepeatSegno, bar.index, false, true, told == MVBarRepeatSegno ? words : nullptr);
    if (sound.attributes.GetString("coda", nullptr))
        AddJump(MVBarRepeatCoda, GetCodaBar(bar), false, true, told == MVBarRepeatCoda ? words : nullptr);
    if (sound.attributes.GetString("tocoda", nullptr))
        AddJump(MVBarRepeatToCoda, bar.index, false, true, told == MVBarRepeatToCoda ? words : nullptr);
    if (sound.attributes.GetString("fine", nullptr))
        AddJump(MVBarRepeatFine, bar.index, false, true, told == MVBarRepeatFine ? words : nullptr);
    if (sound.attributes.GetString("dalsegno", nullptr))
        returning(MVBarRepeatDalSegno, MVBarRepeatDalSegnoAlCoda, MVBarRepeatDalSegnoAlFine);
    if (MVMusicXMLIs(MVMusicXMLAttribute(sound, "dacapo", ""), "yes"))
        returning(MVBarRepeatDaCapo, MVBarRepeatDaCapoAlCoda, MVBarRepeatDaCapoAlFine);
    return true;
}

void MVMusicXMLToScore::SetJumpMarks(MVScore& s)
{
    bool fine = false;
    bool toCoda = false;
    for (const MVMusicXMLJump& jump : jumps) {
        fine = fine || jump.mark == MVBarRepeatFine;
        toCoda = toCoda || jump.mark == MVBarRepeatToCoda;
    }
    for (MVMusicXMLJump& jump : jumps) {
        // A return that names no end goes on to the Fine or the coda the
        // score has, as it is played.
        if (jump.plainReturn && MVMusicXMLIsPlainReturn(jump.mark) && (fine || toCoda)) {
            const bool capo = jump.mark == MVBarRepeatDaCapo;
            jump.mark = fine ? (capo ? MVBarRepeatDaCapoAlFine : MVBarRepeatDalSegnoAlFine)
                             : (capo ? MVBarRepeatDaCapoAlCoda : MVBarRepeatDalSegnoAlCoda);
        }
        MVBar* bar = s.GetBar(jump.bar);
        if (!bar)
            continue;
        if (bar->repeatMark == MVBarRepeatNone ||
            MVMusicXMLJumpPriority(jump.mark) > MVMusicXMLJumpPriority(bar->repeatMark)) {
            bar->repeatMark = jump.mark;
            bar->MarkChanged();
            s.bLayoutDirty = true;
        }
    }
    // Words the bar's mark now shows are not drawn a second time.
    for (const MVMusicXMLJump& jump : jumps) {
        const MVBar* bar = s.GetBar(jump.bar);
        if (jump.words && bar && bar->repeatMark == jump.mark)
            jump.words->note = nullptr;
    }
    jumps.SetCount(0);
}

void MVMusicXMLToScore::PlaceJumpMarks(MVScore& s)
{
    for (uint32_t b = 0; b < s.barCount; ++b) {
        MVBar& bar = *s.bars[b];
        if (bar.repeatMark != MVBarRepeatCoda || bar.repeatMarkX != 0)
            continue;
        const float width = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth +
                            bar.repeatMargin;
        if (width > 0.8f) {
            bar.repeatMarkX = width - 0.4f;
            bar.MarkChanged();
        }
    }
}
