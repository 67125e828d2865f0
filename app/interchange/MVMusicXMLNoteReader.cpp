// Reading one "note" element into a record: kind, pitch, length, voice,
// staff and the notations the score keeps on a note.

#include <cmath>
#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"
#include "library/core/LCharsets.h"

namespace {

// 0-6 for C to B, -1 for anything else.
int MVMusicXMLStepIndex(const char* text)
{
    // Only the first character counts. The loop ends before the array's own terminator, so an
    // empty text matches nothing and gives -1.
    static const char letters[] = "CDEFGAB";
    for (int i = 0; i < 7; ++i)
        if (text[0] == letters[i])
            return i;
    return -1;
}

// The semitone of C to B within an octave, by letter index.
constexpr int kMVMusicXMLStepSemitone[7] = {0, 2, 4, 5, 7, 9, 11};

// The first child of each name a note element's reading asks for, found in
// one walk over its children instead of a search by name for each.
struct MVMusicXMLNoteChildren {
    // A slot stays null when the note has no child of that name. The pointers borrow from the
    // element's tree, so the tree must outlive this record.
    const LXMLElement* rest = nullptr;
    const LXMLElement* grace = nullptr;
    const LXMLElement* chord = nullptr;
    const LXMLElement* pitch = nullptr;
    const LXMLElement* unpitched = nullptr;
    const LXMLElement* staff = nullptr;
    const LXMLElement* stem = nullptr;
    const LXMLElement* duration = nullptr;
    const LXMLElement* timeModification = nullptr;
    const LXMLElement* type = nullptr;
    const LXMLElement* dot = nullptr;
    const LXMLElement* voice = nullptr;
    const LXMLElement* accidental = nullptr;
    const LXMLElement* notations = nullptr;
    const LXMLElement* lyric = nullptr;
    const LXMLElement* instrument = nullptr;
    const LXMLElement* notehead = nullptr;

    explicit MVMusicXMLNoteChildren(const LXMLElement& element)
    {
        // Each row ties a child's name to the member that receives it. A new kind of child needs
        // both a member and a row here.
        static const struct {
            const char* name;
            const LXMLElement* MVMusicXMLNoteChildren::*slot;
        } names[] = {{"rest", &MVMusicXMLNoteChildren::rest},
                     {"grace", &MVMusicXMLNoteChildren::grace},
                     {"chord", &MVMusicXMLNoteChildren::chord},
                     {"pitch", &MVMusicXMLNoteChildren::pitch},
                     {"unpitched", &MVMusicXMLNoteChildren::unpitched},
                     {"staff", &MVMusicXMLNoteChildren::staff},
                     {"stem", &MVMusicXMLNoteChildren::stem},
                     {"duration", &MVMusicXMLNoteChildren::duration},
                     {"time-modification", &MVMusicXMLNoteChildren::timeModification},
                     {"type", &MVMusicXMLNoteChildren::type},
                     {"dot", &MVMusicXMLNoteChildren::dot},
                     {"voice", &MVMusicXMLNoteChildren::voice},
                     {"accidental", &MVMusicXMLNoteChildren::accidental},
                     {"notations", &MVMusicXMLNoteChildren::notations},
                     {"lyric", &MVMusicXMLNoteChildren::lyric},
                     {"instrument", &MVMusicXMLNoteChildren::instrument},
                     {"notehead", &MVMusicXMLNoteChildren::notehead}};
        for (const LXMLElement* child = element.children.GetHead(); child; child = child->next) {
            if (!child->name)
                continue;
            // The first letters are compared before strcmp runs, which drops most rows cheaply.
            for (const auto& row : names)
                if (row.name[0] == child->name[0] && std::strcmp(row.name, child->name) == 0) {
                    // A later child of the same name never replaces the first. Repeated children
                    // such as dots and lyrics are reached by walking on from the first one through
                    // next.
                    if (!(this->*row.slot))
                        this->*row.slot = child;
                    break;
                }
        }
    }
};

// The children named as the first, counted from it.
int MVMusicXMLCountNamed(const LXMLElement* first, int most)
{
    // A null first skips the loop and gives 0 before its name is ever read. Siblings with other
    // names are passed over, not taken as the end, and the walk stops as soon as the count reaches
    // most.
    int count = 0;
    for (const LXMLElement* e = first; e && count < most; e = e->next)
        if (e->name && std::strcmp(e->name, first->name) == 0)
            ++count;
    return count;
}

// Table order, not document order, decides when several marks are present: with both "p" and "f"
// the result is 2, for "p". The numbers are codes and do not rise with loudness throughout, as
// "pppp" is 15 while "ppp" is 0. An element with none of these names gives 19.
void MVMusicXMLReadDynamics(const LXMLElement& dynamics, int& type)
{
    static const struct {
        const char* name;
        int type;
    } table[] = {{"ppp", 0},   {"pp", 1},     {"p", 2},       {"mp", 3},    {"mf", 4},     {"f", 5},      {"ff", 6},
                 {"fff", 7},   {"fp", 8},     {"rf", 9},      {"rfz", 9},   {"sfz", 10},   {"sf", 11},    {"fz", 12},
                 {"ffff", 16}, {"fffff", 17}, {"ffffff", 18}, {"pppp", 15}, {"ppppp", 14}, {"pppppp", 13}};
    for (const auto& row : table)
        if (dynamics.GetElement(row.name)) {
            type = row.type;
            return;
        }
    type = 19;
}

// Changes only the fields whose notation is found, so the rest of the record keeps the values it
// came with.
void MVMusicXMLReadNotations(const LXMLElement& notations, MVMusicXMLNote& note)
{
    // A note inside a tie chain carries a stop and a start, the stop
    // usually first: any start counts.
    for (LXMLElement::ConstNamedElementIterator tied(notations, "tied"); tied.IsValid(); tied.Next())
        if (MVMusicXMLIs(MVMusicXMLAttribute(*tied.Get(), "type", "stop"), "start"))
            note.tieStart = true;
    if (const LXMLElement* articulations = notations.GetElement("articulations")) {
        static const struct {
            const char* name;
            int accent;
        } table[] = {{"staccato", 1}, {"staccatissimo", 2}, {"accent", 3}, {"tenuto", 5}, {"strong-accent", 4}};
        // Accents are added in the order of this table, whatever their order in the document.
        for (const auto& row : table)
            if (articulations->GetElement(row.name))
                note.accents.Add(row.accent);
        // A detached legato has no code of its own; it becomes the pair of tenuto (5) and staccato
        // (1) from the table above.
        if (articulations->GetElement("detached-legato")) {
            note.accents.Add(5);
            note.accents.Add(1);
        }
        // There is one pause mark per note, and a breath mark wins over a caesura.
        if (articulations->GetElement("breath-mark"))
            note.pauseMark = 1;
        else if (articulations->GetElement("caesura"))
            note.pauseMark = 2;
    }
    if (const LXMLElement* technical = notations.GetElement("technical")) {
        if (technical->GetElement("snap-pizzicato"))
            note.accents.Add(8);
        if (technical->GetElement("up-bow"))
            note.accents.Add(11);
        if (technical->GetElement("down-bow"))
            note.accents.Add(12);
        if (technical->GetElement("stopped"))
            note.accents.Add(7);
        // Only a harmonic marked as natural adds an accent.
        const LXMLElement* harmonic = technical->GetElement("harmonic");
        if (harmonic && harmonic->GetElement("natural"))
            note.accents.Add(10);
        // The element is looked for first so that a note without one keeps its earlier value; -1
        // is the fallback for a number that cannot be read. The fret below works the same way.
        if (technical->GetElement("string"))
            note.string = MVMusicXMLParseInt(MVMusicXMLChildText(*technical, "string"), -1);
        if (technical->GetElement("fret"))
            note.fret = MVMusicXMLParseInt(MVMusicXMLChildText(*technical, "fret"), -1);
    }
    if (notations.GetElement("fermata"))
        note.accents.Add(6);
    // A note keeps one ornament. The tests run in a fixed order, so a trill beats a mordent, and a
    // turn counts only when none of the others is there. A turn with a slash is stored as an
    // inverted turn.
    if (const LXMLElement* ornaments = notations.GetElement("ornaments")) {
        if (ornaments->GetElement("trill-mark"))
            note.ornament = MVOrnamentTrill;
        else if (ornaments->GetElement("mordent"))
            note.ornament = MVOrnamentLowerMordent;
        else if (ornaments->GetElement("inverted-mordent"))
            note.ornament = MVOrnamentUpperMordent;
        else if (ornaments->GetElement("inverted-turn"))
            note.ornament = MVOrnamentInvertedTurn;
        else if (const LXMLElement* turn = ornaments->GetElement("turn"))
            note.ornament =
                MVMusicXMLIs(MVMusicXMLAttribute(*turn, "slash", ""), "yes") ? MVOrnamentInvertedTurn : MVOrnamentTurn;
        // One number holds both the kind and the strokes: 1 to 4 for a tremolo on a single note,
        // 10 to 13 for the start of one between two notes. Three strokes with type "start" give 3
        // + 9 = 12. The stop note gets only the twoNoteTremolo flag, and that flag is set even
        // when the stroke count is 0.
        if (const LXMLElement* tremolo = ornaments->GetElement("tremolo")) {
            int strokes = MVMusicXMLParseInt(tremolo->GetElementData(), 0);
            if (strokes > 4)
                strokes = 4;
            const char* type = MVMusicXMLAttribute(*tremolo, "type", "");
            note.twoNoteTremolo = MVMusicXMLIs(type, "start") || MVMusicXMLIs(type, "stop");
            if (strokes >= 1) {
                if (MVMusicXMLIs(type, "single"))
                    note.tremolo = strokes;
                else if (MVMusicXMLIs(type, "start"))
                    note.tremolo = strokes + 9;
            }
        }
    }
    // 1 is an arpeggio without a direction, 2 goes up and 3 goes down.
    if (const LXMLElement* arpeggiate = notations.GetElement("arpeggiate")) {
        const char* direction = MVMusicXMLAttribute(*arpeggiate, "direction", "");
        note.arpeggio = MVMusicXMLIs(direction, "up") ? 2 : MVMusicXMLIs(direction, "down") ? 3 : 1;
    }
    if (const LXMLElement* dynamics = notations.GetElement("dynamics"))
        MVMusicXMLReadDynamics(*dynamics, note.dynamics);
}

} // namespace

// Gives 0 for a whole note to 6 for a 64th, the breve's own value, or 7 for a name it doesn't
// know. LoadNote tests for that 7 to decide whether the type must come from the duration, so the
// value must not become a real type.
int MVMusicXMLTypeOfName(const char* name)
{
    static const char* const types[] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};
    if (MVMusicXMLIs(name, "breve"))
        return MVNoteTypeDoubleWhole;
    for (int i = 0; i < 7; ++i)
        if (MVMusicXMLIs(name, types[i]))
            return i;
    return 7;
}

// Turns a duration into units of 256 to the whole note, with divisions counted per quarter.
// Duration 3 with 2 divisions gives 1.5 * 0.25 * 256 = 96, a dotted quarter. Fractions are cut
// off: duration 1 with 3 divisions gives 21. A zero or negative argument gives 0, which
// MVMusicXMLNoteTypeFromUnits refuses.
int MVMusicXMLDurationUnits(int duration, int divisions)
{
    if (divisions <= 0 || duration <= 0)
        return 0;
    const float units = static_cast<float>(duration) / static_cast<float>(divisions) * 0.25f * 256.0f;
    // Lengths beyond any bar are no note.
    if (!(units < 1.0e6f))
        return 0;
    return static_cast<int>(units);
}

// Finds the largest plain value that fits in u, then spends the remainder on dots. With u = 96, b
// halves from 256 to 64 and the type is 2, a quarter; the remaining 32 makes one dot. type and
// dots are written only once the length is known to fit, so on false the caller's values are
// untouched.
bool MVMusicXMLNoteTypeFromUnits(int u, int& type, int& dots)
{
    if (u <= 0)
        return false;
    int b = 256;
    // Every length of a whole note or more becomes a whole; b stays at 256 and the excess can only
    // turn into dots.
    if (u >= 256) {
        type = MVNoteTypeWhole;
    } else {
        int t = -1;
        while (b > u) {
            b /= 2;
            ++t;
        }
        // A t above 5 means u is under 4 units, shorter than a 64th.
        if (t > 5)
            return false;
        type = t + 1;
    }
    int r = u - b;
    int d = 0;
    if (b >= 2 && r >= 1) {
        // A dot is worth b / 2 but is granted from b / 4 up, so lengths between two values round
        // to the dotted one. With u = 21, b is 16 and the remainder 5 reaches 4, so the result is
        // a dotted 16th, worth 24. The subtraction may then leave r negative, which ends the loop.
        // No more than three dots are given.
        for (;;) {
            if (d > 2)
                break;
            if (r < b / 4)
                break;
            ++d;
            if (b < 4)
                break;
            b /= 2;
            r -= b;
            if (r <= 0)
                break;
        }
    }
    dots = d;
    return true;
}

// Folds the document's voice numbers, counted from 1, onto four voices counted from 0: 1 gives 0,
// 4 gives 3, and 5 gives 0 again. Zero and negative numbers also go to the first voice.
int MVMusicXMLFoldVoice(int number)
{
    if (number <= 0)
        return 0;
    return (number - 1) % 4;
}

// Returns false only for a note longer than any bar or one with neither a usable type nor a
// length; both are counted in valuelessNotes and leave the record part filled. A bad pitch is
// reported and flagged but does not end the reading, so such a note still gets its length, voice
// and staff.
bool MVMusicXMLToScore::LoadNote(const LXMLElement& element, MVMusicXMLNote& note) const
{
    const MVMusicXMLNoteChildren children(element);
    // The order of these tests matters: a rest wins over everything, and a grace note that also
    // has a chord child is stored as grace, not as chord.
    if (const LXMLElement* rest = children.rest) {
        note.kind = MVMusicXMLKindRest;
        note.measureRest = MVMusicXMLIs(MVMusicXMLAttribute(*rest, "measure", ""), "yes");
        // This attribute sits on the note element itself, while "measure" above is on its rest
        // child.
        note.hiddenRest = MVMusicXMLIs(MVMusicXMLAttribute(element, "print-object", ""), "no");
    }
    else if (children.grace)
        note.kind = MVMusicXMLKindGrace;
    else if (children.chord)
        note.kind = MVMusicXMLKindChord;
    else
        note.kind = MVMusicXMLKindNote;

    if (note.kind != MVMusicXMLKindRest) {
        if (const LXMLElement* pitch = children.pitch) {
            const int step = MVMusicXMLStepIndex(MVMusicXMLChildText(*pitch, "step"));
            const int written = MVMusicXMLParseInt(MVMusicXMLChildText(*pitch, "octave"), -1);
            // The staff is needed here, before note.staff is set below, because the octave offset
            // is looked up per staff. Staff numbers count from 1 and the lookup from 0.
            const int staffNumber = children.staff ? MVMusicXMLParseInt(MVMusicXMLChildText(children.staff), 1) : 1;
            const int shift = GetOctaveOffset(staffNumber >= 1 ? staffNumber - 1 : 0);
            // The written octave is checked before the shift, so an offset cannot bring an
            // unreadable octave back into range. -1 fails the test below.
            const int octave = written >= 0 && written <= 9 ? written + shift : -1;
            // pitchValue counts letter steps, seven to the octave, and uses the shifted octave: C
            // in octave 4 without a shift gives 0 + 28 + 7 = 35.
            if (step >= 0 && octave >= 0 && octave <= 9)
                note.pitchValue = step + 7 * octave + 7;
            // midiKey uses the octave as written, without the shift, and leaves out the
            // alteration: A in octave 4 gives 48 + 12 + 9 = 69. The two numbers can therefore lie
            // octaves apart, and a shift that leaves 0 to 9 skips pitchValue while midiKey is
            // still set.
            if (step >= 0 && written >= 0 && written <= 9)
                note.midiKey = 12 * written + 12 + kMVMusicXMLStepSemitone[step];
            if (step < 0 || written < 0 || written > 9) {
                note.badPitch = true;
                char what[120];
                if (step < 0)
                    std::snprintf(what, sizeof what, "a note with the step \"%.40s\"",
                                  MVMusicXMLChildText(*pitch, "step"));
                else
                    std::snprintf(what, sizeof what, "a note with the octave \"%.40s\"",
                                  MVMusicXMLChildText(*pitch, "octave"));
                NoteProblem(what);
            }
            // Quarter tones and beyond round to whole semitones.
            const double alter = MVMusicXMLParseDouble(MVMusicXMLChildText(*pitch, "alter"), 0);
            // Halves round upwards: 0.5 becomes 1, -0.5 becomes 0 and -1.5 becomes -1. The clamp
            // to -2 to 2 comes before the cast, so a huge number never reaches the conversion to
            // int.
            const double rounded = std::floor(alter + 0.5);
            note.alter = rounded < -2 ? -2 : rounded > 2 ? 2 : static_cast<int>(rounded);
        } else if (const LXMLElement* unpitched = children.unpitched) {
            // An unpitched note gets only its place on the stave: no midiKey and no octave shift.
            // A missing or unknown step leaves pitchValue alone and is not reported.
            const int step = MVMusicXMLStepIndex(MVMusicXMLChildText(*unpitched, "display-step"));
            const int octave = MVMusicXMLParseInt(MVMusicXMLChildText(*unpitched, "display-octave"), 0);
            if (step >= 0 && octave >= 0 && octave <= 9)
                note.pitchValue = step + 7 * octave + 7;
        } else {
            note.badPitch = true;
            NoteProblem("a note with neither a pitch nor a rest");
        }
        // The grace child can be used unchecked, as this kind is chosen only when it exists.
        if (note.kind == MVMusicXMLKindGrace)
            note.graceSlash = MVMusicXMLIs(MVMusicXMLAttribute(*children.grace, "slash", ""), "yes");
        const char* stem = MVMusicXMLChildText(children.stem);
        note.stem = MVMusicXMLIs(stem, "up") ? MVOrientationUp
            : MVMusicXMLIs(stem, "down")     ? MVOrientationDown
                                             : MVOrientationAuto;
    }
    note.duration = MVMusicXMLParseInt(MVMusicXMLChildText(children.duration), 0);
    if (note.duration > 0 && divisions > 0) {
        // The length is kept as a fraction here, unlike the whole units of
        // MVMusicXMLDurationUnits, so three triplet notes still add up to their beat. The test on
        // divisions above guards the division.
        note.units = static_cast<double>(note.duration) * (kMVWholeNoteTime / 4) / static_cast<double>(divisions);
        // Nothing lasts longer than any bar; such a length is no note.
        if (!(note.units < 1.0e6)) {
            ++valuelessNotes;
            NoteProblem("a note longer than any bar");
            return false;
        }
        note.voiceUnits = note.units;
    }
    if (const LXMLElement* modification = children.timeModification) {
        const int actual = MVMusicXMLParseInt(MVMusicXMLChildText(*modification, "actual-notes"), 0);
        const int normal = MVMusicXMLParseInt(MVMusicXMLChildText(*modification, "normal-notes"), 0);
        // A ratio of equal numbers changes nothing and is dropped, as are zero, negative and
        // oversized ones. A triplet has actual 3 and normal 2.
        if (actual > 0 && normal > 0 && actual <= kMVMusicXMLMaxTimeModification &&
            normal <= kMVMusicXMLMaxTimeModification && actual != normal) {
            note.timeActual = actual;
            note.timeNormal = normal;
            note.timeNormalType = MVMusicXMLTypeOfName(MVMusicXMLChildText(*modification, "normal-type"));
            int dots = 0;
            for (LXMLElement::ConstNamedElementIterator d(*modification, "normal-dot"); d.IsValid() && dots < 3;
                 d.Next())
                ++dots;
            note.timeNormalDots = dots;
        }
    }

    note.noteType = MVMusicXMLTypeOfName(MVMusicXMLChildText(children.type));
    // A known type name takes precedence and its dots are counted from the document. Only without
    // one is the value worked out from the duration, and dot elements are then ignored.
    if (note.noteType == 7) {
        int t = 7, d = 0;
        if (!MVMusicXMLNoteTypeFromUnits(MVMusicXMLDurationUnits(note.duration, divisions), t, d)) {
            // Shorter than the model's shortest value: placing gives it
            // that value in a tuplet that makes up its time.
            if (!(note.units > 0)) {
                // A grace note, which MusicXML writes without a duration, ends here too unless its
                // type is known.
                ++valuelessNotes;
                NoteProblem("a note with neither a duration nor a type");
                return false;
            }
            t = MVNoteTypeSixtyFourth;
            d = 0;
        }
        note.noteType = t;
        note.dots = d;
    } else {
        note.writtenType = true;
        note.dots = MVMusicXMLCountNamed(children.dot, 3);
    }
    // voiceNumber keeps the number as written, while voice is its folded form, so voices 1 and 5
    // share voice 0 but can still be told apart.
    note.voiceNumber = MVMusicXMLParseInt(MVMusicXMLChildText(children.voice), 0);
    if (note.voiceNumber < 0)
        note.voiceNumber = 0;
    note.voice = MVMusicXMLFoldVoice(note.voiceNumber);

    static const struct {
        const char* name;
        int accidental;
    } accidentals[] = {{"flat", MVAccidentalFlat},
                       {"natural", MVAccidentalNatural},
                       {"sharp", MVAccidentalSharp},
                       {"sharp-sharp", MVAccidentalDoubleSharp},
                       {"double-sharp", MVAccidentalDoubleSharp},
                       {"flat-flat", MVAccidentalDoubleFlat}};
    // A name outside the table leaves note.accidental as it was.
    const char* accidental = MVMusicXMLChildText(children.accidental);
    for (const auto& row : accidentals)
        if (MVMusicXMLIs(accidental, row.name))
            note.accidental = row.accidental;

    if (const LXMLElement* notations = children.notations) {
        MVMusicXMLReadNotations(*notations, note);
        MVMusicXMLReadNoteMarks(*notations, note);
        LoadConnections(element, *notations, note);
    }

    const int staff = MVMusicXMLParseInt(MVMusicXMLChildText(children.staff), 1);
    note.staff = staff >= 1 ? staff - 1 : 0;
    if (!children.staff)
        note.staff = 0;

    // The slot holds the first lyric only, so its siblings are walked from there and those with
    // other names skipped.
    for (const LXMLElement* l = children.lyric; l; l = l->next) {
        if (!l->name || std::strcmp(l->name, "lyric") != 0)
            continue;
        // When memory runs out, the lyrics read so far stay and the note is still accepted.
        MVMusicXMLLyric* lyric = new (std::nothrow) MVMusicXMLLyric;
        if (!lyric)
            break;
        static const char* const syllabic[] = {"single", "begin", "middle", "end"};
        // Syllables joined by an elision are one lyric: their texts run
        // together with the elision's sign (a space without one), and the
        // last syllabic says what follows.
        const char* joint = nullptr;
        // Children are taken in document order, which the joining relies on: "la", an elision
        // without a sign, then "mi" give "la mi".
        for (const LXMLElement* child = l->children.GetHead(); child; child = child->next) {
            if (!child->name)
                continue;
            if (!std::strcmp(child->name, "syllabic")) {
                const char* kind = child->GetElementData();
                for (int i = 0; i < 4; ++i)
                    if (MVMusicXMLIs(kind, syllabic[i]))
                        lyric->syllabic = static_cast<MVMusicXMLSyllabicType>(i + 1);
            } else if (!std::strcmp(child->name, "text")) {
                const char* text = child->GetElementData();
                if (lyric->text.GetLength() && joint)
                    lyric->text.Append(joint);
                if (text)
                    lyric->text.Append(text);
                // The sign is used up by the text that follows it. Two texts with no elision
                // between them run straight together, and an elision before the first text adds
                // nothing.
                joint = nullptr;
            } else if (!std::strcmp(child->name, "elision")) {
                const char* sign = child->GetElementData();
                joint = sign && sign[0] ? sign : " ";
            } else if (!std::strcmp(child->name, "extend")) {
                // An extend without a type (the older form) draws the line on.
                lyric->extend = MVMusicXMLGetAttributeType(MVMusicXMLAttribute(*child, "type", "start"));
            }
        }
        // The line: "number" and "name" as written; the verse from the
        // number's digits ("2", "verse2", "part1verse2"), 1 without any.
        const char* number = MVMusicXMLAttribute(*l, "number", "1");
        const char* name = MVMusicXMLAttribute(*l, "name", "");
        // Number and name are hashed into one key for the line, with a separator byte in between
        // so that "1" with "2a" differs from "12" with "a". The casts to unsigned char keep bytes
        // above 127 from being sign-extended, and the unsigned multiplication wraps by definition.
        uint64_t hash = 1469598103934665603ull;
        for (const char* c = number; *c; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
        hash = (hash ^ 0x1f) * 1099511628211ull;
        for (const char* c = name; *c; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
        lyric->line = hash;
        int verse = MVMusicXMLParseInt(number, -1);
        if (verse < 0) {
            // digits ends up at the start of the last run of digits: in "part1verse2" it moves
            // from the 1 to the 2, and in "verse12" it stays on the 1, giving 12. Testing c ==
            // number first keeps c[-1] from reading before the string.
            const char* digits = nullptr;
            for (const char* c = number; *c; ++c)
                if (*c >= '0' && *c <= '9' && (c == number || c[-1] < '0' || c[-1] > '9'))
                    digits = c;
            verse = digits ? MVMusicXMLParseInt(digits, 1) : 1;
        }
        lyric->verse = verse;
        // Adding at the head leaves the list in reverse: lyrics written 1, 2, 3 are stored 3, 2,
        // 1.
        note.lyrics.AddHead(lyric);
    }
    if (const LXMLElement* instrument = children.instrument)
        utf8strlcpy(note.instrumentId, MVMusicXMLAttribute(*instrument, "id", ""), sizeof(note.instrumentId));
    // The position in the table is the stored value, so the order of the names must not change.
    // Any other name leaves note.notehead as it was.
    const char* notehead = MVMusicXMLChildText(children.notehead);
    static const char* const heads[] = {"normal", "x", "diamond", "triangle", "inverted triangle"};
    for (int i = 0; i < 5; ++i)
        if (MVMusicXMLIs(notehead, heads[i]))
            note.notehead = i;
    return true;
}
