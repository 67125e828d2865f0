// Directions (dynamics, wedges, octave shifts, pedals, metronome marks,
// words, coda and segno) and harmony. MusicXML puts them between notes:
// each waits in a record for the next note or rest of its stave, and the
// passes make the score marks once the notes have their places.

#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"
#include "library/core/LCharsets.h"

namespace {

float MVMusicXMLDirectionFontSizeMM(const LXMLElement& element)
{
    const double points = MVMusicXMLParseDouble(MVMusicXMLAttribute(element, "font-size", "0"), 0);
    return points > 0 && points < 10000 ? static_cast<float>(points / 72.0 * 25.4) : 0.0f;
}

int MVMusicXMLDirectionFontStyle(const LXMLElement& element)
{
    int style = 0;
    if (MVMusicXMLIs(MVMusicXMLAttribute(element, "font-style", ""), "italic"))
        style |= LFontAttributes::kItalic;
    if (MVMusicXMLIs(MVMusicXMLAttribute(element, "font-weight", ""), "bold"))
        style |= LFontAttributes::kBold;
    return style;
}

// The words of a direction as one line: the file's indentation and line
// breaks around and inside them are layout of the file, not of the text.
LStringLongTemplate<char> MVMusicXMLDirectionLine(const char* text)
{
    LStringLongTemplate<char> line;
    bool space = false;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            space = line.GetLength() > 0;
            continue;
        }
        if (space)
            line.Append(" ");
        space = false;
        const char one[2] = {*c, 0};
        line.Append(one);
    }
    return line;
}

// The dynamics table of the note reader, for a "dynamics" element.
int MVMusicXMLDirectionDynamicsType(const LXMLElement& dynamics)
{
    static const struct {
        const char* name;
        int type;
    } table[] = {{"ppp", 0},   {"pp", 1},     {"p", 2},      {"mp", 3},     {"mf", 4},      {"f", 5},
                 {"ff", 6},    {"fff", 7},    {"fp", 8},     {"rf", 9},     {"rfz", 9},     {"sfz", 10},
                 {"sf", 11},   {"fz", 12},    {"ffff", 16},  {"fffff", 17}, {"ffffff", 18}, {"pppp", 15},
                 {"ppppp", 14}, {"pppppp", 13}};
    for (const auto& row : table)
        if (dynamics.GetElement(row.name))
            return row.type;
    return 19;
}

// "b", "#" and their doubles for an "alter" of -2 to 2 (rounded).
const char* MVMusicXMLAlterText(const char* alter)
{
    const double value = MVMusicXMLParseDouble(alter, 0);
    if (value <= -1.5)
        return "bb";
    if (value <= -0.5)
        return "b";
    if (value >= 1.5)
        return "##";
    if (value >= 0.5)
        return "#";
    return "";
}

// The usual symbol of a chord kind, for a "kind" without a "text".
const char* MVMusicXMLKindSymbol(const char* kind)
{
    static const struct {
        const char* kind;
        const char* symbol;
    } table[] = {{"major", ""},
                 {"minor", "m"},
                 {"augmented", "+"},
                 {"diminished", "dim"},
                 {"dominant", "7"},
                 {"major-seventh", "maj7"},
                 {"minor-seventh", "m7"},
                 {"diminished-seventh", "dim7"},
                 {"augmented-seventh", "+7"},
                 {"half-diminished", "m7b5"},
                 {"major-minor", "m(maj7)"},
                 {"major-sixth", "6"},
                 {"minor-sixth", "m6"},
                 {"dominant-ninth", "9"},
                 {"major-ninth", "maj9"},
                 {"minor-ninth", "m9"},
                 {"dominant-11th", "11"},
                 {"major-11th", "maj11"},
                 {"minor-11th", "m11"},
                 {"dominant-13th", "13"},
                 {"major-13th", "maj13"},
                 {"minor-13th", "m13"},
                 {"suspended-second", "sus2"},
                 {"suspended-fourth", "sus4"},
                 {"power", "5"}};
    for (const auto& row : table)
        if (MVMusicXMLIs(kind, row.kind))
            return row.symbol;
    return "";
}

template <class T>
void MVMusicXMLRemoveOpen(LVector<T*>& open, T* mark)
{
    uint64_t w = 0;
    for (uint64_t r = 0; r < open.GetCount(); ++r)
        if (open[r] != mark)
            open[w++] = open[r];
    open.SetCount(w);
}

// The stave of the part a mark's notes stand on.
template <class T>
unsigned MVMusicXMLNoteStaff(const MVMusicXMLRangeMark<T>& mark)
{
    return mark.noteStaff >= 0 ? static_cast<unsigned>(mark.noteStaff) : mark.staff;
}

// Ends every open mark of the family with the number (any number when
// number is below 0) on the stave of the part in cell.
template <class T>
void MVMusicXMLCloseMarks(LVector<MVMusicXMLRangeMark<T>*>& open, const MVPart* part, int number, unsigned staff,
                          MVCell& cell, MVBaseNote* lastNote)
{
    for (uint64_t i = open.GetCount(); i-- > 0;) {
        MVMusicXMLRangeMark<T>* mark = open[i];
        if (mark->kind == kMVMusicXMLRangeStopped || mark->part != part || mark->staff != staff ||
            (number >= 0 && mark->number != number) || !mark->startCell || mark->endCell)
            continue;
        mark->endCell = &cell;
        // A mark that followed its notes onto another stave ends there.
        if (const unsigned on = MVMusicXMLNoteStaff(*mark); on != staff && part && on < part->staveCount && cell.bar)
            if (MVCell* there = cell.bar->GetCell(part->staves[on]->index))
                mark->endCell = there;
        mark->kind = kMVMusicXMLRangeStopped;
        // A mark no note was placed under ends on the note before it, when
        // that note stands where the mark stops.
        if (!mark->startNote && !mark->endNote && lastNote && lastNote->GetCell() == &cell)
            mark->endNote = lastNote;
        MVMusicXMLRemoveOpen(open, mark);
    }
}

template <class T>
void MVMusicXMLBindMarks(LVector<MVMusicXMLRangeMark<T>*>& open, const MVPart* part, MVBaseNote& note,
                         unsigned staff)
{
    for (MVMusicXMLRangeMark<T>* mark : open) {
        if (MVMusicXMLNoteStaff(*mark) != staff || mark->part != part)
            continue;
        if (!mark->startNote && mark->noteStaff >= 0)
            mark->startCell = note.GetCell();
        if (!mark->startNote)
            mark->startNote = &note;
        mark->endNote = &note;
    }
}

template <class T>
MVMusicXMLRangeMark<T>* MVMusicXMLOpenMark(LList<MVMusicXMLRangeMark<T>>& list,
                                           LVector<MVMusicXMLRangeMark<T>*>& open)
{
    MVMusicXMLRangeMark<T>* mark = new (std::nothrow) MVMusicXMLRangeMark<T>;
    if (!mark)
        return nullptr;
    if (!open.Add(mark)) {
        delete mark;
        return nullptr;
    }
    list.AddHead(mark);
    return mark;
}

// The last cell of the part's stave, where a mark left open ends.
MVCell* MVMusicXMLPartEndCell(MVScore& s, const MVPart& part, unsigned staff, const MVCell* start)
{
    if (staff >= part.staveCount || !start || !start->bar)
        return nullptr;
    const MVStave* stave = part.staves[staff];
    for (uint32_t b = s.barCount; b-- > start->bar->index;) {
        MVCell* cell = s.GetCell(b, stave->index);
        if (cell)
            return cell;
    }
    return nullptr;
}

template <class T>
void MVMusicXMLCloseAtPartEnd(MVScore& s, LVector<MVMusicXMLRangeMark<T>*>& open, const MVPart& part)
{
    for (MVMusicXMLRangeMark<T>* mark : open) {
        if (mark->part != &part)
            continue;
        MVCell* end = MVMusicXMLPartEndCell(s, part, MVMusicXMLNoteStaff(*mark), mark->startCell);
        if (end) {
            mark->endCell = end;
            mark->kind = kMVMusicXMLRangeStopped;
        }
    }
    uint64_t w = 0;
    for (uint64_t r = 0; r < open.GetCount(); ++r)
        if (open[r]->part != &part)
            open[w++] = open[r];
    open.SetCount(w);
}

} // namespace

const char* MVMusicXMLToScore::GetDirectionType(const LXMLElement& directionType)
{
    static const char* const kinds[] = {"accordion-registration", "bracket", "coda", "damp", "damp-all", "dashes",
                                        "dynamics", "eyeglasses", "harp-pedals", "image", "metronome",
                                        "octave-shift", "other-direction", "pedal", "percussion",
                                        "principal-voice", "rehearsal", "scordatura", "segno", "string-mute",
                                        "wedge", "words"};
    for (const char* kind : kinds)
        if (directionType.GetElement(kind))
            return kind;
    return "";
}

void MVMusicXMLToScore::AddDirection(MVScore& s, MVPart& part, MVBar& bar, const LXMLElement& direction)
{
    const LXMLElement* sound = direction.GetElement("sound");
    if (sound)
        SetSound(s, bar, *sound);
    const MVMusicXMLCellText* wordsBefore = directionWords.GetHead();
    const int number = direction.GetElement("staff") ? MVMusicXMLParseInt(MVMusicXMLChildText(direction, "staff"), 0)
                                                     : 1;
    MVCell* cell = number >= 1 && static_cast<uint32_t>(number - 1) < part.staveCount
                       ? bar.GetCell(part.staves[static_cast<unsigned>(number - 1)]->index)
                       : nullptr;
    if (cell && direction.GetElement("direction-type")) {
        const unsigned staff = static_cast<unsigned>(number - 1);
        const int placement = MVMusicXMLIs(MVMusicXMLAttribute(direction, "placement", "above"), "below") ? 1 : 0;
        // A direction may hold several marks, each in its own direction-type
        // (words and a metronome mark, a dynamic and a wedge).
        const MVMusicXMLRangeMark<MVGuitarLineType>* dashesBefore = dashLines.GetHead();
        for (LXMLElement::ConstNamedElementIterator t(direction, "direction-type"); t.IsValid(); t.Next())
            AddDirectionType(s, part, bar, *cell, placement, staff, direction, *t.Get());
        // Dashes continue the words beside them ("cresc. - - -").
        if (directionWords.GetHead() != wordsBefore)
            for (MVMusicXMLRangeMark<MVGuitarLineType>* d = dashLines.GetHead(); d && d != dashesBefore; d = d->next)
                d->leadRecord = directionWords.GetHead();
    }
    // Words with a tempo beside them (a metronome mark, a sound's tempo)
    // are a tempo mark: it heads the system.
    bool tempo = sound && sound->attributes.GetString("tempo", nullptr);
    for (LXMLElement::ConstNamedElementIterator t(direction, "direction-type"); t.IsValid() && !tempo; t.Next())
        tempo = t->GetElement("metronome") != nullptr;
    if (tempo)
        for (MVMusicXMLCellText* w = directionWords.GetHead(); w && w != wordsBefore; w = w->next)
            w->systemTop = true;
    // The sound tells the jump; words alone ("D.C. al Fine", "To Coda")
    // tell it where the file has no sound for it.
    MVMusicXMLCellText* words = directionWords.GetHead() != wordsBefore ? directionWords.GetHead() : nullptr;
    if (sound && AddSoundJumps(bar, *sound, words))
        return;
    if (!words)
        return;
    bool plain = false;
    const MVBarLineRepeat mark = GetJumpWordsMark(words->text.GetString(), plain);
    if (mark != MVBarRepeatNone)
        AddJump(mark, mark == MVBarRepeatCoda ? GetCodaBar(bar) : bar.index, plain, false, words);
}

void MVMusicXMLToScore::AddDirectionType(MVScore& s, MVPart& part, MVBar& bar, MVCell& cell, int placement,
                                         unsigned staff, const LXMLElement& direction, const LXMLElement& type)
{
    const char* kind = GetDirectionType(type);
    if (MVMusicXMLIs(kind, "coda") || MVMusicXMLIs(kind, "segno")) {
        // A sound beside the sign says what it does, and where. A bar shows
        // one sign: the segno wins over a coda read in the same bar.
        const LXMLElement* sound = direction.GetElement("sound");
        if (!(sound && SoundNamesJump(*sound))) {
            if (MVMusicXMLIs(kind, "coda"))
                AddJump(MVBarRepeatCoda, GetCodaBar(bar), false, false, nullptr);
            else
                AddJump(MVBarRepeatSegno, bar.index, false, false, nullptr);
        }
    } else if (MVMusicXMLIs(kind, "dynamics")) {
        SaveDynamics(placement, staff, type);
    } else if (MVMusicXMLIs(kind, "metronome")) {
        AddMetronome(s, bar.index, type);
    } else if (MVMusicXMLIs(kind, "octave-shift")) {
        // Without a placement the line goes where its kind is read: 8vb and
        // 15mb under the stave.
        const bool given = direction.attributes.GetString("placement", nullptr) != nullptr;
        AddOctaveMarkCell(cell, given ? placement : -1, staff, type);
    } else if (MVMusicXMLIs(kind, "pedal")) {
        const LXMLElement& pedal = *type.GetElement("pedal");
        // Without a "line" the file shows the pedal signs alone.
        const char* line = MVMusicXMLAttribute(pedal, "line", "no");
        if (!MVMusicXMLIs(line, "yes") && !MVMusicXMLIs(line, "no"))
            return;
        const char* what = MVMusicXMLAttribute(pedal, "type", "");
        // A change releases the pedal and takes it again at the same place.
        const bool change = MVMusicXMLIs(what, "change");
        if (MVMusicXMLIs(what, "stop") || change)
            AddPedalCell(cell, staff);
        if (MVMusicXMLIs(what, "start") || change) {
            MVMusicXMLRangeMark<MVPedalLineType>* mark = MVMusicXMLOpenMark(pedalLines, openPedalLines);
            if (!mark)
                return;
            mark->kind = kMVMusicXMLRangePedal;
            mark->number = 1;
            // Pedal marks stand under the stave unless the file says where.
            mark->placement = direction.attributes.GetString("placement", nullptr) ? placement : 1;
            mark->staff = staff;
            mark->type = MVMusicXMLIs(line, "yes") ? MVPedalLineWithLine : MVPedalLineNoLine;
            mark->startCell = &cell;
            mark->part = &part;
        }
    } else if (MVMusicXMLIs(kind, "wedge")) {
        const LXMLElement& wedge = *type.GetElement("wedge");
        const int id = MVMusicXMLParseInt(MVMusicXMLAttribute(wedge, "number", "1"), -1);
        if (id <= 0)
            return;
        const char* what = MVMusicXMLAttribute(wedge, "type", "");
        if (MVMusicXMLIs(what, "stop")) {
            AddHairpinCell(cell, id, staff);
            return;
        }
        const bool opening = MVMusicXMLIs(what, "crescendo");
        if (!opening && !MVMusicXMLIs(what, "diminuendo"))
            return;
        MVMusicXMLRangeMark<MVHairpinType>* mark = MVMusicXMLOpenMark(hairpins, openHairpins);
        if (!mark)
            return;
        mark->kind = opening ? kMVMusicXMLRangeOpening : kMVMusicXMLRangeClosing;
        mark->number = id;
        mark->placement = placement;
        mark->staff = staff;
        mark->type = opening ? MVHairpinOpening : MVHairpinClosing;
        mark->startCell = &cell;
        mark->part = &part;
    } else if (MVMusicXMLIs(kind, "dashes")) {
        const LXMLElement& dashes = *type.GetElement("dashes");
        const int id = MVMusicXMLParseInt(MVMusicXMLAttribute(dashes, "number", "1"), -1);
        if (id <= 0)
            return;
        const char* what = MVMusicXMLAttribute(dashes, "type", "");
        if (MVMusicXMLIs(what, "stop")) {
            MVMusicXMLCloseMarks(openDashLines, currentPart, id, staff, cell, lastNote);
            return;
        }
        if (!MVMusicXMLIs(what, "start"))
            return;
        MVMusicXMLRangeMark<MVGuitarLineType>* mark = MVMusicXMLOpenMark(dashLines, openDashLines);
        if (!mark)
            return;
        mark->kind = kMVMusicXMLRangeDashes;
        mark->number = id;
        mark->placement = placement;
        mark->staff = staff;
        mark->type = MVGuitarLineDashes;
        mark->startCell = &cell;
        mark->part = &part;
    } else if (MVMusicXMLIs(kind, "words")) {
        SaveDirectiontText(placement, staff, type);
    } else if (MVMusicXMLIs(kind, "rehearsal")) {
        SaveRehearsalText(placement, staff, type);
    }
}

void MVMusicXMLToScore::SaveRehearsalText(int placement, unsigned staff, const LXMLElement& directionType)
{
    // The model has no rehearsal mark of its own: the letter becomes a bold
    // text over the next note, where the file puts it.
    const LXMLElement& rehearsal = *directionType.GetElement("rehearsal");
    const LStringLongTemplate<char> text = MVMusicXMLDirectionLine(rehearsal.GetElementData());
    if (!text.GetLength())
        return;
    MVMusicXMLCellText* record = SaveText(text.GetString(), placement, staff, rehearsal);
    if (!record)
        return;
    record->systemTop = true;
    record->font.style = LFontAttributes::kBold;
}

namespace {

// Whether a text starts with a combining mark (U+0300..U+036F, U+20D0..U+20FF,
// U+FE20..U+FE2F): with no letter to sit on, the shaper would draw it on a
// dotted circle.
bool MVMusicXMLStartsWithCombiningMark(const char* text)
{
    const auto* c = reinterpret_cast<const unsigned char*>(text);
    if (!c || !c[0] || !c[1])
        return false;
    if ((c[0] == 0xCC && c[1] >= 0x80) || (c[0] == 0xCD && c[1] <= 0xAF))
        return true;
    return c[2] && ((c[0] == 0xE2 && c[1] == 0x83 && c[2] >= 0x90) || (c[0] == 0xEF && c[1] == 0xB8 && c[2] >= 0xA0 && c[2] <= 0xAF));
}

} // namespace

MVMusicXMLCellText* MVMusicXMLToScore::SaveText(const char* text, int placement, unsigned staff,
                                                 const LXMLElement& element)
{
    MVMusicXMLCellText* record = new (std::nothrow) MVMusicXMLCellText;
    if (!record)
        return nullptr;
    // A mark set alone (an arc over nothing) sits on a no-break space.
    if (MVMusicXMLStartsWithCombiningMark(text))
        record->text = "\xc2\xa0";
    record->text.Append(text);
    record->placement = placement;
    record->staff = staff;
    record->part = currentPart;
    record->font = wordFont;
    const float size = MVMusicXMLDirectionFontSizeMM(element);
    if (size > 0) {
        record->font.size = size;
        record->font.sizeUnit = LFontAttributes::kUnitContext;
    }
    directionWords.AddHead(record);
    ++unboundWords;
    return record;
}

void MVMusicXMLToScore::SaveDynamics(int placement, unsigned staff, const LXMLElement& directionType)
{
    const LXMLElement* dynamics = directionType.GetElement("dynamics");
    if (!dynamics)
        return;
    const int type = dynamics->GetElement("other-dynamics") ? 19 : MVMusicXMLDirectionDynamicsType(*dynamics);
    if (type == 19) {
        SaveDynamicsText(placement, staff, *dynamics);
        return;
    }
    MVMusicXMLDynamics* record = new (std::nothrow) MVMusicXMLDynamics;
    if (!record)
        return;
    record->type = type;
    record->placement = placement;
    record->staff = staff;
    record->part = currentPart;
    pendingDynamics.AddHead(record);
}

namespace {

// The music font's own dynamic letters (U+E520..U+E526: p m f r s z n),
// which a writer may set in other-dynamics, as the letters they stand for:
// the text font has no glyph for them.
void MVMusicXMLAppendDynamicLetters(LStringLongTemplate<char>& out, const char* text)
{
    static const char kLetters[] = "pmfrszn";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); c && *c; ++c) {
        if (c[0] == 0xEE && c[1] == 0x94 && c[2] >= 0xA0 && c[2] <= 0xA6) {
            out.Append(kLetters[c[2] - 0xA0]);
            c += 2;
        } else {
            out.Append(static_cast<char>(*c));
        }
    }
}

} // namespace

void MVMusicXMLToScore::SaveDynamicsText(int placement, unsigned staff, const LXMLElement& dynamics)
{
    // The marks have no glyph for it: its letters, as the file names them
    // ("sfp", "sfpp", "pf") or writes them out.
    LStringLongTemplate<char> letters;
    for (const LXMLElement* child = dynamics.children.GetHead(); child; child = child->next) {
        if (!child->name || !child->name[0] || child->name[0] == '!' || child->name[0] == '?')
            continue;
        if (MVMusicXMLIs(child->name, "other-dynamics"))
            MVMusicXMLAppendDynamicLetters(letters, MVMusicXMLDirectionLine(child->GetElementData()).GetString());
        else
            letters.Append(child->name);
    }
    if (!letters.GetLength() || letters.GetLength() > 64)
        return;
    MVMusicXMLCellText* record = SaveText(letters.GetString(), placement, staff, dynamics);
    if (!record)
        return;
    record->font.style = LFontAttributes::kBold | LFontAttributes::kItalic;
    record->dynamic = true;
}

void MVMusicXMLToScore::AddOctaveMarkCell(MVCell& cell, int placement, unsigned staff,
                                          const LXMLElement& directionType)
{
    const LXMLElement& shift = *directionType.GetElement("octave-shift");
    const int number = MVMusicXMLParseInt(MVMusicXMLAttribute(shift, "number", "1"), -1);
    // An octave unless the file says otherwise.
    const int size = MVMusicXMLParseInt(MVMusicXMLAttribute(shift, "size", "8"), -1);
    if (number <= 0 || size > 15)
        return;
    const char* type = MVMusicXMLAttribute(shift, "type", "");
    if (MVMusicXMLIs(type, "stop")) {
        octaveOffset = 0;
        AddOctaveMarkCell(cell, number, staff);
        return;
    }
    // The file's pitches sound; "up" and "down" say where the notes are
    // drawn from there. Notes drawn an octave up (an 8vb passage) are kept
    // as drawn, an octave above the file's pitch, under an 8vb line.
    const bool up = MVMusicXMLIs(type, "up");
    if ((!up && !MVMusicXMLIs(type, "down")) || (size != 8 && size != 15))
        return;
    const int octaves = (size == 8 ? 1 : 2) * (up ? 1 : -1);
    MVOctaveMarkType mark = MVOctaveMark8va;
    if (size == 8)
        mark = up ? MVOctaveMark8vb : MVOctaveMark8va;
    else
        mark = up ? MVOctaveMark15mb : MVOctaveMark15ma;
    MVMusicXMLRangeMark<MVOctaveMarkType>* record = MVMusicXMLOpenMark(octaveMarks, openOctaveMarks);
    if (!record)
        return;
    record->kind = up ? kMVMusicXMLRangeOctaveUp : kMVMusicXMLRangeOctaveDown;
    record->number = number;
    record->placement = placement >= 0 ? placement : up ? 1 : 0;
    record->staff = staff;
    record->type = mark;
    record->startCell = &cell;
    record->octaves = octaves;
    record->part = currentPart;
    octaveOffset = octaves;
}

int MVMusicXMLToScore::GetOctaveOffset(int staff) const
{
    for (uint64_t i = openOctaveMarks.GetCount(); i-- > 0;) {
        const MVMusicXMLRangeMark<MVOctaveMarkType>* mark = openOctaveMarks[i];
        if (mark->part == currentPart && static_cast<int>(MVMusicXMLNoteStaff(*mark)) == staff)
            return mark->octaves;
    }
    return 0;
}

void MVMusicXMLToScore::FollowVoiceStaves(const LXMLElement& note)
{
    const LXMLElement* staffElement = note.GetElement("staff");
    const int staff = staffElement ? MVMusicXMLParseInt(MVMusicXMLChildText(staffElement), 1) - 1 : 0;
    const LXMLElement* voiceElement = note.GetElement("voice");
    const int voice = voiceElement ? MVMusicXMLParseInt(MVMusicXMLChildText(voiceElement), 0) : 0;
    if (staff < 0 || voice <= 0 || voice >= static_cast<int>(sizeof voiceStaves / sizeof voiceStaves[0]))
        return;
    for (MVMusicXMLRangeMark<MVOctaveMarkType>* mark : openOctaveMarks) {
        if (mark->part != currentPart || mark->followed)
            continue;
        mark->followed = true;
        if (static_cast<int>(mark->staff) != staff && voiceStaves[voice] == static_cast<int>(mark->staff))
            mark->noteStaff = staff;
    }
    if (voiceStaves[voice] < 0)
        voiceStaves[voice] = staff;
}

void MVMusicXMLToScore::AddMetronome(MVScore& s, uint32_t barIndex, const LXMLElement& directionType)
{
    const LXMLElement& metronome = *directionType.GetElement("metronome");
    // An equation of two beat units (a change of beat) gives no tempo: the
    // model's mark cannot show it, and a made-up speed would be shown.
    if (!metronome.GetElement("per-minute"))
        return;
    static const char* const types[] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};
    int type = 2;
    if (metronome.GetElement("beat-unit")) {
        const char* unit = MVMusicXMLChildText(metronome, "beat-unit");
        type = 7;
        for (int i = 0; i < 7; ++i)
            if (MVMusicXMLIs(unit, types[i]))
                type = i;
    }
    // A unit the mark cannot draw (breve, long) keeps the tempo the bar has.
    if (type == 7)
        return;
    unsigned beat = 256u >> type;
    // Each dot adds half the value before it; the tempo mark draws dots.
    unsigned add = beat / 2;
    for (LXMLElement::ConstNamedElementIterator d(metronome, "beat-unit-dot"); d.IsValid() && add > 0; d.Next()) {
        beat += add;
        add /= 2;
    }
    const int perMinute = MVMusicXMLParseInt(MVMusicXMLChildText(metronome, "per-minute"), 0);
    if (perMinute < 5 || perMinute > 280)
        return;
    // A metronome mark is printed in the file: it shows, unlike a bare
    // "sound" tempo.
    s.SetBarTempo(s.GetBar(barIndex), static_cast<unsigned>(perMinute), beat, true, true, false, nullptr);
}

void MVMusicXMLToScore::SaveDirectiontText(int placement, unsigned staff, const LXMLElement& directionType)
{
    for (LXMLElement::ConstNamedElementIterator it(directionType, "words"); it.IsValid(); it.Next()) {
        const LXMLElement& words = *it.Get();
        const LStringLongTemplate<char> text = MVMusicXMLDirectionLine(words.GetElementData());
        if (!text.GetLength())
            continue;
        if (MVMusicXMLCellText* record = SaveText(text.GetString(), placement, staff, words))
            record->font.style = MVMusicXMLDirectionFontStyle(words);
        return;
    }
}

void MVMusicXMLToScore::AddHairpinCell(MVCell& cell, int number, unsigned staff)
{
    MVMusicXMLCloseMarks(openHairpins, currentPart, number, staff, cell, lastNote);
}

void MVMusicXMLToScore::AddOctaveMarkCell(MVCell& cell, int number, unsigned staff)
{
    MVMusicXMLCloseMarks(openOctaveMarks, currentPart, number, staff, cell, lastNote);
}

void MVMusicXMLToScore::AddPedalCell(MVCell& cell, unsigned staff)
{
    MVMusicXMLCloseMarks(openPedalLines, currentPart, -1, staff, cell, lastNote);
}

namespace {

// The last note placed on the part's stave: where a direction read after
// it, with no note of its stave to follow, stays.
MVNote* MVMusicXMLLastNoteOfStave(MVScore& s, const MVPart& part, unsigned staff)
{
    if (staff >= part.staveCount || !part.staves[staff])
        return nullptr;
    for (uint32_t b = s.barCount; b-- > 0;) {
        MVCell* cell = s.GetCell(b, part.staves[staff]->index);
        if (!cell)
            continue;
        MVNote* last = nullptr;
        for (MVVoice& voice : cell->voices)
            for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                if (!last || n->position > last->position)
                    last = n;
        if (last)
            return last;
    }
    return nullptr;
}

} // namespace

void MVMusicXMLToScore::BindLeftDirections(MVScore& s, const MVPart& part)
{
    for (unsigned staff = 0; staff < part.staveCount; ++staff) {
        MVNote* last = MVMusicXMLLastNoteOfStave(s, part, staff);
        if (!last)
            continue;
        BindPendingDynamics(*last, staff);
        for (MVMusicXMLCellText* text = directionWords.GetHead(); text; text = text->next)
            if (!text->note && text->part == &part && text->staff == staff)
                text->note = last;
    }
}

void MVMusicXMLToScore::CloseOpenMarks(MVScore& s, MVPart& part)
{
    BindLeftDirections(s, part);
    MVMusicXMLCloseAtPartEnd(s, openHairpins, part);
    MVMusicXMLCloseAtPartEnd(s, openOctaveMarks, part);
    MVMusicXMLCloseAtPartEnd(s, openPedalLines, part);
    MVMusicXMLCloseAtPartEnd(s, openDashLines, part);
    octaveOffset = 0;
}

void MVMusicXMLToScore::AddDynamicsNote(MVNote& note, unsigned staff, int own)
{
    if (own >= 0 && own < 19) {
        if (MVMusicXMLDynamics* record = new (std::nothrow) MVMusicXMLDynamics) {
            const MVCell* cell = note.GetCell();
            const bool numbered = cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
            const MVOrientation stem = note.bStemFixed ? note.fixedStemOrientation : MVOrientationAuto;
            record->type = own;
            record->staff = staff;
            record->part = currentPart;
            record->placement = numbered ? 1 : stem == MVOrientationUp ? 0 : 1;
            pendingDynamics.AddHead(record);
        }
    }
    BindPendingDynamics(note, staff);
}

void MVMusicXMLToScore::BindPendingDynamics(MVNote& note, unsigned staff)
{
    // A dynamic belongs to the stave the file gives it: only a note of that
    // stave of its own part takes it.
    bool any = false;
    for (const MVMusicXMLDynamics* d = pendingDynamics.GetHead(); d && !any; d = d->next)
        any = d->part == currentPart && d->staff == staff;
    if (!any)
        return;
    MVMusicXMLLoadedDynamics* loaded = new (std::nothrow) MVMusicXMLLoadedDynamics;
    if (!loaded)
        return;
    loaded->note = &note;
    for (LListIterator<MVMusicXMLDynamics> it(pendingDynamics.GetHead()); it.IsValid();) {
        MVMusicXMLDynamics* record = it.Get();
        if (record->part != currentPart || record->staff != staff) {
            it.Next();
            continue;
        }
        pendingDynamics.Detach(it);
        record->next = nullptr;
        loaded->dynamics.AddTail(record);
    }
    loadedDynamics.AddHead(loaded);
}

void MVMusicXMLToScore::UpdateLoadedDynamics(MVNote& note, int dynamics, int placement, unsigned staff)
{
    if (dynamics < 0 || dynamics >= 19)
        return;
    MVMusicXMLLoadedDynamics* loaded = nullptr;
    for (MVMusicXMLLoadedDynamics* l = loadedDynamics.GetHead(); l && !loaded; l = l->next)
        if (l->note == &note)
            loaded = l;
    if (!loaded)
        return;
    MVMusicXMLDynamics* record = new (std::nothrow) MVMusicXMLDynamics;
    if (!record)
        return;
    record->type = dynamics;
    record->placement = placement;
    record->staff = staff;
    loaded->dynamics.AddTail(record);
}

void MVMusicXMLToScore::AddOctaveMarkNote(MVBaseNote& note, unsigned staff)
{
    MVMusicXMLBindMarks(openOctaveMarks, currentPart, note, staff);
}

void MVMusicXMLToScore::AddPedalNote(MVBaseNote& note, unsigned staff)
{
    MVMusicXMLBindMarks(openPedalLines, currentPart, note, staff);
}

void MVMusicXMLToScore::AddDashesNote(MVBaseNote& note, unsigned staff)
{
    MVMusicXMLBindMarks(openDashLines, currentPart, note, staff);
}

void MVMusicXMLToScore::AddHairpinNote(MVBaseNote& note, unsigned staff)
{
    MVMusicXMLBindMarks(openHairpins, currentPart, note, staff);
}

void MVMusicXMLToScore::AddDirectionTextNote(MVNote& note, unsigned staff)
{
    // The unbound texts are the newest ones, at the head of the list.
    uint64_t i = 0;
    uint64_t lastUnbound = 0;
    for (MVMusicXMLCellText* text = directionWords.GetHead(); text && i < unboundWords; text = text->next, ++i) {
        if (!text->note && text->staff == staff && text->part == currentPart)
            text->note = &note;
        if (!text->note)
            lastUnbound = i + 1;
    }
    unboundWords = lastUnbound;
}

void MVMusicXMLToScore::AddFretBoardNote(MVNote& note)
{
    if (unboundFretBoards == 0)
        return;
    MVMusicXMLFretBoard* board = fretBoards.GetHead();
    for (uint64_t i = 1; board && i < unboundFretBoards; ++i)
        board = board->next;
    if (board)
        board->note = &note;
    --unboundFretBoards;
}

bool MVMusicXMLToScore::GetFretBoardName(const LXMLElement& harmony, char* name)
{
    name[0] = 0;
    const LXMLElement* root = harmony.GetElement("root");
    const LXMLElement* kind = harmony.GetElement("kind");
    if (!root || !kind || !root->GetElement("root-step"))
        return false;
    LStringLongTemplate<char> text;
    text = MVMusicXMLChildText(*root, "root-step");
    text.Append(MVMusicXMLAlterText(MVMusicXMLChildText(*root, "root-alter")));
    if (kind->attributes.GetString("text", nullptr))
        text.Append(MVMusicXMLAttribute(*kind, "text", ""));
    else
        text.Append(MVMusicXMLKindSymbol(MVMusicXMLChildText(harmony, "kind")));
    if (const LXMLElement* bass = harmony.GetElement("bass")) {
        const char* step = MVMusicXMLChildText(*bass, "bass-step");
        if (step[0]) {
            text.Append("/");
            text.Append(step);
            text.Append(MVMusicXMLAlterText(MVMusicXMLChildText(*bass, "bass-alter")));
        }
    }
    utf8strlcpy(name, text.GetString(), sizeof(MVChordInfo::name));
    return name[0] != 0;
}

void MVMusicXMLToScore::GetFretBoardFrame(const LXMLElement& harmony, MVChordInfo& chord)
{
    for (LXMLElement::ConstNamedElementIterator f(harmony, "frame"); f.IsValid(); f.Next()) {
        const LXMLElement& frame = *f.Get();
        const int strings = frame.GetElement("frame-strings")
                                ? MVMusicXMLParseInt(MVMusicXMLChildText(frame, "frame-strings"), 0)
                                : 6;
        // A chart holds up to six strings; a wider frame shows the name only.
        if (strings < 1 || strings > static_cast<int>(MVChordInfo::kMaxStrings))
            continue;
        chord.stringCount = static_cast<uint8_t>(strings);
        for (uint32_t i = 0; i < MVChordInfo::kMaxStrings; ++i)
            chord.frets[i] = MVChordInfo::kFretMuted;
        int barreStarts[24];
        int barreCount = 0;
        for (LXMLElement::ConstNamedElementIterator n(frame, "frame-note"); n.IsValid(); n.Next()) {
            const LXMLElement& note = *n.Get();
            const int string = MVMusicXMLParseInt(MVMusicXMLChildText(note, "string"), 12);
            const int fret = note.GetElement("fret") ? MVMusicXMLParseInt(MVMusicXMLChildText(note, "fret"), 20) : 20;
            if (!note.GetElement("fret") || string < 1 || string > 11 || fret < 0 || fret >= 20)
                continue;
            const int index = strings - string;
            if (index < 0 || index >= strings)
                continue;
            chord.frets[index] = static_cast<uint8_t>(fret);
            if (const LXMLElement* barre = note.GetElement("barre")) {
                const char* type = MVMusicXMLAttribute(*barre, "type", "");
                if (MVMusicXMLIs(type, "start")) {
                    if (barreCount < 24)
                        barreStarts[barreCount++] = fret;
                } else if (MVMusicXMLIs(type, "stop")) {
                    int w = 0;
                    for (int b = 0; b < barreCount; ++b) {
                        if (barreStarts[b] != fret) {
                            barreStarts[w++] = barreStarts[b];
                            continue;
                        }
                        // The chart marks barres by row from the base fret.
                        const int row = fret - chord.baseFret;
                        if (row >= 0 && row <= 4)
                            chord.barres |= static_cast<uint8_t>(1u << row);
                    }
                    barreCount = w;
                }
            }
        }
    }
}

void MVMusicXMLToScore::AddFretBoard(const LXMLElement& harmony)
{
    MVMusicXMLFretBoard* board = new (std::nothrow) MVMusicXMLFretBoard;
    if (!board)
        return;
    if (!GetFretBoardName(harmony, board->chord.name)) {
        delete board;
        return;
    }
    GetFretBoardFrame(harmony, board->chord);
    board->chord.display = MVChordInfo::kDisplayName;
    for (uint32_t i = 0; i < board->chord.stringCount && i < MVChordInfo::kMaxStrings; ++i)
        if (board->chord.frets[i] != MVChordInfo::kFretMuted)
            board->chord.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;
    fretBoards.AddHead(board);
    ++unboundFretBoards;
}
