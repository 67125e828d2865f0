// The marks of a note element that belong to one notehead (fingerings and
// plucking letters) and the notations the note reader leaves to their
// defaults (a tremolo without a type).

#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"

namespace {

// The pitch's fingering value for a "fingering" text: 1-4 fingers, "T"
// (also "t", "0" and "5" as the thumb of a fretting hand has none) is 5;
// 0 for what the model cannot show.
int MVMusicXMLFingeringValue(const char* text)
{
    while (text && (*text == ' ' || *text == '\t' || *text == '\n'))
        ++text;
    if (!text || !text[0])
        return 0;
    if (text[1] && text[1] != ' ' && text[1] != '\n')
        return 0;
    if (text[0] >= '1' && text[0] <= '4')
        return text[0] - '0';
    if (text[0] == 'T' || text[0] == 't')
        return 5;
    return 0;
}

// 6-10 for the plucking letters p, i, m, a, c.
int MVMusicXMLPluckValue(const char* text)
{
    while (text && (*text == ' ' || *text == '\t' || *text == '\n'))
        ++text;
    if (!text || !text[0])
        return 0;
    static const char letters[] = "pimac";
    const char* at = std::strchr(letters, text[0]);
    return at && text[0] ? 6 + static_cast<int>(at - letters) : 0;
}

// The text of an "accidental-mark"; null for a value with no sign.
const char* MVMusicXMLAccidentalMarkText(const char* value)
{
    static const struct {
        const char* name;
        const char* text;
    } table[] = {{"sharp", "\u266f"},
                 {"flat", "\u266d"},
                 {"natural", "\u266e"},
                 {"double-sharp", "\u266f\u266f"},
                 {"sharp-sharp", "\u266f\u266f"},
                 {"flat-flat", "\u266d\u266d"},
                 {"natural-sharp", "\u266e\u266f"},
                 {"natural-flat", "\u266e\u266d"}};
    for (const auto& row : table)
        if (MVMusicXMLIs(value, row.name))
            return row.text;
    return nullptr;
}

void MVMusicXMLReadAccidentalMark(const LXMLElement& parent, MVMusicXMLNote& note)
{
    for (LXMLElement::ConstNamedElementIterator a(parent, "accidental-mark"); a.IsValid() && !note.markAccidental;
         a.Next()) {
        note.markAccidental = MVMusicXMLAccidentalMarkText(a.Get()->GetElementData());
        note.markAccidentalPlacement = MVMusicXMLIs(MVMusicXMLAttribute(*a.Get(), "placement", "above"), "below");
    }
}

} // namespace

void MVMusicXMLReadNoteMarks(const LXMLElement& notations, MVMusicXMLNote& note)
{
    if (const LXMLElement* technical = notations.GetElement("technical")) {
        // One mark per head: a fingering first, else a plucking letter.
        for (LXMLElement::ConstNamedElementIterator f(*technical, "fingering"); f.IsValid() && !note.fingering;
             f.Next())
            note.fingering = MVMusicXMLFingeringValue(f.Get()->GetElementData());
        for (LXMLElement::ConstNamedElementIterator p(*technical, "pluck"); p.IsValid() && !note.fingering; p.Next())
            note.fingering = MVMusicXMLPluckValue(p.Get()->GetElementData());
    }
    // The model's ornaments have no accidental: the sign is shown as a
    // text over the note.
    const LXMLElement* ornaments = notations.GetElement("ornaments");
    if (ornaments)
        MVMusicXMLReadAccidentalMark(*ornaments, note);
    MVMusicXMLReadAccidentalMark(notations, note);
    // A tremolo without a type is a single-note tremolo.
    const LXMLElement* tremolo = ornaments ? ornaments->GetElement("tremolo") : nullptr;
    if (tremolo && note.tremolo == 0 && !tremolo->attributes.GetString("type", nullptr)) {
        int strokes = MVMusicXMLParseInt(tremolo->GetElementData(), 0);
        if (strokes > 4)
            strokes = 4;
        if (strokes >= 1)
            note.tremolo = strokes;
    }
}

void MVMusicXMLToScore::SetPitchMarks(MVPitch& pitch, MVBaseNote& target, const MVMusicXMLNote& note)
{
    if (note.fingering > 0 && note.fingering <= 10)
        pitch.fingering = static_cast<MVFingerPickingType>(note.fingering);
    if (!note.markAccidental || target.GetNoteClassType() != MVNoteClassNote)
        return;
    MVMusicXMLCellText* record = new (std::nothrow) MVMusicXMLCellText;
    if (!record)
        return;
    record->text = note.markAccidental;
    record->placement = note.markAccidentalPlacement;
    record->staff = note.staff < 0 ? 0u : static_cast<unsigned>(note.staff);
    record->font = wordFont;
    record->note = static_cast<MVNote*>(&target);
    noteTexts.AddHead(record);
}
