// Status bar texts of the objects under the mouse. Texts that come from
// the score (chord names, tempo texts, drum names) are only ever passed as
// arguments, never used as a format, and every text is cut on a character.

#include "app/editor/MVEditorInfoTexts.h"

#include <cstdarg>
#include <cstdio>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/editor/MVTempoToolTip.h"
#include "app/model/MVTranspose.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVSignatureNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTremoloNodes.h"

// Turns the object under the mouse into a short status bar text. PickableInfo supplies a buffer,
// GetPickableInfo switches on the object's type and casts it to its scene node, and the small
// helpers read the model behind the node and format it. An empty buffer is the signal for nothing
// to show: it is cleared at the start, and paths that lack a node, mark or staff simply return.
// The name tables are indexed directly by model values, so their order has to follow the enums.
const char* const arBarLineName[6] = {"Standard", "Double", "End", "Begin Repeat", "End Repeat", "Double Repeat"};
// InfoClef also picks entries by enumerator for the tablature, percussion and numbered staves, so
// reordering this table changes their text as well.
const char* const arClefName[9] = {"Treble",     "Bass",       "Alto",     "Tenor",          "Treble 8vb",
                                   "Tablature", "Percussion", "Numbered", "Small Tablature"};
const char* const arTimeSignatureName[4] = {"Common Time", "Cut Time", "Number", "Free Time"};
// The order is that of the dynamics type values, not of loudness: the most extreme markings come
// after the accents, so sorting the names would mislabel marks.
const char* const arDynamicsName[19] = {"Pianississimo",
                                        "Pianissimo",
                                        "Piano",
                                        "Mezzo-piano",
                                        "Mezzo-forte",
                                        "Forte",
                                        "Fortissimo",
                                        "Fortississimo",
                                        "Forte piano",
                                        "Rinforzando",
                                        "Sforzando",
                                        "Sforzato",
                                        "Forzando",
                                        "Pianissississississimo",
                                        "Pianississississimo",
                                        "Pianissississimo",
                                        "Fortissississimo",
                                        "Fortississississimo",
                                        "Fortissississississimo"};
const char* const arBarlineRepeatName[11] = {"None",    "Coda",     "Segno",    "Dal Segno",         "Da Capo",
                                             "Dal Segno al Coda", "Da Capo al Coda", "Fine", "Dal Segno al Fine",
                                             "Da Capo al Fine",   "To Coda"};
const char* const arOctaveLineName[4] = {"8va", "8vb", "15va", "15vb"};
const char* const arPedalLineName[5] = {"Pedal", "Pedal (No line)", "Pedal lift", "Pedal lift again",
                                        "Pedal lift finally"};
const char* const arGuitarLineName[3] = {"None", "Palm Mute", "Let Ring"};
const char* const arFingerPickingName[14] = {
    "None",          "Left Hand 1",   "Left Hand 2",   "Left Hand 3",     "Left Hand 4",
    "Left Hand T",   "Right Hand p",  "Right Hand i",  "Right Hand m",    "Right Hand a",
    "Right Hand c",  "Right Hand Dot 1", "Right Hand Dot 2", "Right Hand Dot 3"};

namespace {

// Values past a table's end name nothing rather than reading beyond it.
template <unsigned N>
const char* InfoName(const char* const (&table)[N], int64_t index)
{
    // N comes from the array itself, so adding a name widens the range without another edit. For
    // the nine clef names, index 8 gives "Small Tablature" while 9 or -1 gives an empty string.
    // The index is signed so that callers may subtract an offset first.
    return index >= 0 && index < static_cast<int64_t>(N) ? table[index] : "";
}

// snprintf cuts on a byte; a cut inside a UTF-8 sequence drops the whole
// sequence so the status bar never gets half a character.
void InfoFormat(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is the length the full text would have had, not what was stored. The buffer must
    // hold kMVInfoTextSize bytes, since the size is not passed in.
    const int n = std::vsnprintf(buffer, kMVInfoTextSize, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = 0;
        return;
    }
    if (static_cast<uint32_t>(n) < kMVInfoTextSize)
        return;
    // Steps back over the continuation bytes at the cut to find the last lead byte, then compares
    // its sequence length with the room left. With a size of 8, end is 7: "abcdef" followed by a
    // two-byte character keeps only its lead byte at 6, and 6 + 2 > 7 moves the end to 6. After
    // "abcde" the same character fills bytes 5 and 6, and 5 + 2 = 7 still fits, so it stays.
    uint32_t end = kMVInfoTextSize - 1;
    uint32_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(buffer[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const unsigned char c = static_cast<unsigned char>(buffer[lead - 1]);
        const uint32_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c >= 0xC0 && (lead - 1) + length > end)
            end = lead - 1;
    }
    buffer[end] = 0;
}

// A name from outside a table is empty rather than null, so the label still appears with nothing
// after the colon.
void InfoLabel(char* buffer, const char* label, const char* name) { InfoFormat(buffer, "%s: %s", label, name); }

// The text goes through "%s", so a percent sign in it is printed as it stands.
void InfoFixed(char* buffer, const char* text) { InfoFormat(buffer, "%s", text); }

// Plain names sit at 0 to 6 and the dotted ones 8 places later, so type 2 with a dot reads entry
// 10. Any number of dots gives the same dotted name.
const char* InfoNoteTypeName(int64_t type, uint32_t dots)
{
    if (type < 0 || type > 6)
        return "";
    return arNoteTypeName[dots > 0 ? type + 8 : type];
}

MVStave* InfoStaveOf(MVCell* cell) { return cell ? cell->stave : nullptr; }

// Names the line a bar line node draws. A start repeat at the front of a bar is described by the
// end line of the bar before it, because that is where the joint between two bars is stored.
void InfoBarLine(MVScore& score, MVBarLineNode& node, char* buffer)
{
    MVBar* bar = node.GetBar();
    if (!bar)
        return;
    int64_t type = bar->endBarLine;
    if (node.IsStartRepeat()) {
        // For bar 4 this reads the end line of bar 3, which can say "Double Repeat" when the joint
        // repeats both ways. The first bar has no predecessor, so it is plainly a begin repeat;
        // the other tests keep the index inside the bars array.
        const uint32_t index = bar->index;
        if (index == 0 || index >= score.barCount || !score.bars[index - 1])
            type = MVBarLineBeginRepeat;
        else
            type = score.bars[index - 1]->endBarLine;
    }
    InfoLabel(buffer, "Barline", InfoName(arBarLineName, type));
}

void InfoClef(MVCell* cell, char* buffer)
{
    MVStave* stave = InfoStaveOf(cell);
    if (!stave)
        return;
    // The staff type is asked first, so on these three kinds of staff the cell's own clef value is
    // not consulted.
    switch (stave->staffType) {
    case MVStaffTypeTablature: InfoLabel(buffer, "Clef", arClefName[MVClefTablature]); return;
    case MVStaffTypePercussion: InfoLabel(buffer, "Clef", arClefName[MVClefPercussion]); return;
    case MVStaffTypeNumbered: InfoLabel(buffer, "Clef", arClefName[MVClefNumbered]); return;
    default: InfoLabel(buffer, "Clef", InfoName(arClefName, cell->clef)); return;
    }
}

void InfoMetronome(MVBar* bar, char* buffer)
{
    // Not every beat length can be written as one note value. Such a unit leaves the buffer empty
    // instead of showing a tempo with a wrong or missing note.
    if (!bar || !MVTimeHasMatchingNoteType(bar->tempoBeatUnit))
        return;
    MVNoteType type = MVNoteTypeQuarter;
    uint32_t dots = 0;
    if (!MVNoteTypeFromTime(bar->tempoBeatUnit, type, dots))
        return;
    InfoFormat(buffer, "%s: %s = %u BPM", "Tempo", InfoNoteTypeName(type, dots), bar->tempo);
}

void InfoTempoChange(MVDynamicTempo* tempo, char* buffer)
{
    if (!tempo)
        return;
    // The change's name; a custom change has only its own text.
    const char* name = MVGetTempoToolTip(*tempo);
    InfoLabel(buffer, "Tempo", name ? name : tempo->properties.text);
}

void InfoSlide(MVSlideMark* slide, char* buffer)
{
    if (!slide)
        return;
    const int64_t type = slide->type;
    // Straight slides have a table of their own, while wavy and other lines share one and a wavy
    // line is told apart by the suffix.
    if (slide->lineType == MVLineStraight)
        InfoLabel(buffer, "Indeterminate Slide", InfoName(arSlideStraightName, type));
    else if (slide->lineType == MVLineWavy)
        InfoFormat(buffer, "%s: %s (%s)", "Indeterminate Slide", InfoName(arSlideName, type), "Wavy");
    else
        InfoLabel(buffer, "Indeterminate Slide", InfoName(arSlideName, type));
}

// Gives null when the object is not of the asked node class, so the cases below test the result
// instead of relying on the type code alone.
template <class Node>
Node* InfoAs(MVPickable& p)
{
    return dynamic_cast<Node*>(&p);
}

} // namespace

// Describes a pitch as it sounds on its staff, or as a drum name on a percussion staff. Rests are
// answered first, from note type and dots, as they need no staff or pitch.
void GetPitchInfo(MVScore& score, MVPitch& pitch, char* buffer)
{
    buffer[0] = 0;
    MVBaseNote* note = pitch.note;
    if (!note)
        return;
    if (note->IsRest()) {
        InfoLabel(buffer, "Rest", InfoNoteTypeName(note->noteType, note->dots));
        return;
    }
    MVStave* stave = InfoStaveOf(note->GetCell());
    if (!stave)
        return;
    // The end of a tie is named after the pitch that GetTieHost finds for it, or after itself when
    // there is none. The grace note test further down still looks at the pitch's own note.
    MVPitch* named = &pitch;
    if (pitch.IsTieTarget())
        if (MVPitch* host = score.GetTieHost(&pitch))
            named = host;
    int64_t semitone = MVComputePitchSemitone(named, MVGetTransposingOctaves(named->note));
    // The octave shift has a direction but the key offset is always added. A staff one octave down
    // whose key has tonic semitone 10 turns 60 into 60 - 12 + 10 = 58.
    semitone += (stave->bTransposeUp ? 12 : -12) * static_cast<int64_t>(stave->transposeOctaves);
    // Only keys 1 to 14 index the tonic table; zero or a value outside that range adds nothing.
    if (stave->transposeKey > 0 && stave->transposeKey < 15)
        semitone += arKeyMajorTonicSemitone[stave->transposeKey];
    // Transposing can leave the MIDI range, and the value is next used as an array index and as an
    // unsigned number. So -3 becomes 0 and 130 becomes 127.
    semitone = semitone < 0 ? 0 : semitone > 127 ? 127 : semitone;

    if (stave->staffType == MVStaffTypePercussion) {
        const MVDrumKitMap& map = stave->GetDrumKitMap(score);
        InfoLabel(buffer, "Pitch", map.instruments[semitone].name);
        return;
    }
    MVAccidentalType spelled = MVAccidentalNone;
    // Called for the spelling alone: the returned step is dropped and only the accidental is used.
    // It decides whether a key such as 61 is named from the sharp or the flat side, following the
    // written note.
    MVComputePitchNoteValue(named, static_cast<uint32_t>(semitone), spelled);
    const bool sharp = spelled == MVAccidentalSharp || spelled == MVAccidentalDoubleSharp;
    char name[kMVInfoTextSize];
    MVSemitoneScientificPitchNotation(name, static_cast<uint32_t>(semitone), sharp);
    if (note->GetNoteClassType() == MVNoteClassGraceNote) {
        // The class type was tested just before, which is what makes this static_cast valid.
        const bool appoggiatura = static_cast<MVGraceNote*>(note)->graceType == MVGraceAppoggiatura;
        InfoFormat(buffer, "%s: %s, %s", "Grace Note", appoggiatura ? "Appoggiatura" : "Acciaccatura", name);
        return;
    }
    InfoLabel(buffer, "Pitch", name);
}

// Fills the buffer, which must hold kMVInfoTextSize bytes, with the text for one object. A new
// pickable type needs its own case here, or it falls to the default and shows nothing.
void GetPickableInfo(MVScore& score, MVPickable& p, char* buffer)
{
    buffer[0] = 0;
    switch (p.GetPickableType()) {
    case kMVPickableTypeAccidental:
        if (MVPitch* pitch = InfoAs<MVAccidentalNode>(p) ? InfoAs<MVAccidentalNode>(p)->GetPitch() : nullptr) {
            MVStave* stave = pitch->note ? InfoStaveOf(pitch->note->GetCell()) : nullptr;
            // Only standard staves name their accidentals; on other staff types the text stays
            // empty.
            if (stave && stave->staffType == MVStaffTypeStandard)
                InfoLabel(buffer, "Accidental", InfoName(arAccidentalName, pitch->accidental));
        }
        return;
    case kMVPickableTypeBarLine:
        if (MVBarLineNode* node = InfoAs<MVBarLineNode>(p))
            InfoBarLine(score, *node, buffer);
        return;
    case kMVPickableTypeClef: InfoClef(p.GetCell(), buffer); return;
    case kMVPickableTypeKeySignature:
        if (MVCell* cell = p.GetCell())
            InfoLabel(buffer, "Key Signature", InfoName(arKeyName, cell->key));
        return;
    case kMVPickableTypeNoteHead:
        // Note heads share GetPitchInfo, so a head reads exactly as its pitch does elsewhere, with
        // rests and grace notes included.
        if (MVNoteHeadNode* node = InfoAs<MVNoteHeadNode>(p))
            if (node->GetPitch())
                GetPitchInfo(score, *node->GetPitch(), buffer);
        return;
    case kMVPickableTypeSlurCurve:
        if (MVSlurCurveNode* node = InfoAs<MVSlurCurveNode>(p))
            if (node->GetSlur())
                InfoFixed(buffer, node->GetSlur()->bPhraseMark ? "Phrase Mark" : "Slur");
        return;
    case kMVPickableTypeTie: InfoFixed(buffer, "Tie"); return;
    case kMVPickableTypeTimeSignature:
        if (MVTimeSignatureNode* node = InfoAs<MVTimeSignatureNode>(p)) {
            const MVBar* bar = node->GetBar();
            if (!bar)
                return;
            const MVTimeSignature& t = bar->timeSignature;
            // Numbers are spelled out, as in "Time Signature: 3/4 Time"; the other forms have a
            // fixed name in the table.
            if (t.form == MVTimeNumbers)
                InfoFormat(buffer, "%s: %u/%u %s", "Time Signature", t.beats, t.beatUnit, "Time");
            else
                InfoLabel(buffer, "Time Signature", InfoName(arTimeSignatureName, t.form));
        }
        return;
    case kMVPickableTypeDynamics:
        if (MVDynamicsNode* node = InfoAs<MVDynamicsNode>(p))
            if (node->GetDynamics())
                InfoLabel(buffer, "Dynamics", InfoName(arDynamicsName, node->GetDynamics()->type));
        return;
    case kMVPickableTypeHairpin:
        if (MVHairpinNode* node = InfoAs<MVHairpinNode>(p))
            if (node->GetHairpin())
                InfoLabel(buffer, "Hairpin",
                      node->GetHairpin()->type == MVHairpinOpening ? "Crescendo" : "Decrescendo/Diminuendo");
        return;
    case kMVPickableTypeTuplet: InfoFixed(buffer, "Tuplet"); return;
    case kMVPickableTypeBarLineRepeat:
        if (MVBarLineRepeatNode* node = InfoAs<MVBarLineRepeatNode>(p))
            if (node->GetBar())
                InfoLabel(buffer, "Repeat", InfoName(arBarlineRepeatName, node->GetBar()->repeatMark));
        return;
    case kMVPickableTypeMultiMeasureRest: InfoFixed(buffer, "Multimeasure Rest"); return;
    case kMVPickableTypeOrnament:
        if (MVOrnamentNode* node = InfoAs<MVOrnamentNode>(p))
            if (node->GetNote())
                InfoLabel(buffer, "Ornament", InfoName(arOrnamentName, node->GetNote()->ornament));
        return;
    case kMVPickableTypeArpeggio:
        if (MVArpeggioNode* node = InfoAs<MVArpeggioNode>(p))
            if (node->GetMark())
                InfoLabel(buffer, "Arpeggio", InfoName(arArpeggioName, node->GetMark()->type));
        return;
    case kMVPickableTypeVoltaBracket: InfoFixed(buffer, "Volta"); return;
    case kMVPickableTypeMetronome:
        if (MVMetronomeNode* node = InfoAs<MVMetronomeNode>(p))
            InfoMetronome(node->GetBar(), buffer);
        return;
    case kMVPickableTypeChord:
        if (MVChordNode* node = InfoAs<MVChordNode>(p))
            if (node->GetChord())
                InfoLabel(buffer, "Chord", node->GetChord()->chordInfo.name);
        return;
    case kMVPickableTypeSimileMark: InfoFixed(buffer, "Repeat Measure"); return;
    case kMVPickableTypePauseMark:
        if (MVPauseMarkNode* node = InfoAs<MVPauseMarkNode>(p))
            if (node->GetMark())
                InfoLabel(buffer, "Pause Mark", InfoName(arPauseMarkName, node->GetMark()->type));
        return;
    case kMVPickableTypeOctaveMark:
        if (MVOctaveMarkNode* node = InfoAs<MVOctaveMarkNode>(p))
            if (node->GetMark())
                InfoLabel(buffer, "Octave Line", InfoName(arOctaveLineName, node->GetMark()->type));
        return;
    case kMVPickableTypePedalLine:
        if (MVPedalLineNode* node = InfoAs<MVPedalLineNode>(p))
            if (node->GetMark())
                InfoFixed(buffer, InfoName(arPedalLineName, node->GetMark()->type));
        return;
    case kMVPickableTypeGlissando:
        if (MVGlissandoNode* node = InfoAs<MVGlissandoNode>(p))
            if (node->GetGlissando())
                InfoFixed(buffer, InfoName(arGlissandoName, node->GetGlissando()->type));
        return;
    case kMVPickableTypeSingleNoteTremolo:
        if (MVSingleNoteTremoloNode* node = InfoAs<MVSingleNoteTremoloNode>(p))
            if (MVTremolo* t = node->GetTremolo())
                InfoLabel(buffer, "Tremolo", t->type == MVTremoloNone ? "None" : InfoName(arSingleNoteTremoloName, t->type - 1));
        return;
    case kMVPickableTypeTwoNoteTremolo:
        if (MVTwoNoteTremoloNode* node = InfoAs<MVTwoNoteTremoloNode>(p))
            if (MVTremolo* t = node->GetTremolo())
                InfoLabel(buffer, "Tremolo", InfoName(arTwoNoteTremoloName, t->type - MVTremolo::kFirstTwoNoteType));
        return;
    case kMVPickableTypeDynamicTempo:
        if (MVDynamicTempoNode* node = InfoAs<MVDynamicTempoNode>(p))
            InfoTempoChange(node->GetTempo(), buffer);
        return;
    case kMVPickableTypeSlide:
        if (MVSlideNode* node = InfoAs<MVSlideNode>(p))
            InfoSlide(node->GetMark(), buffer);
        return;
    case kMVPickableTypeLyric:
        if (MVLyricNode* node = InfoAs<MVLyricNode>(p))
            if (node->GetLyric())
                InfoFormat(buffer, "%s: %s %u", "Lyrics", "Verse", static_cast<unsigned>(node->GetLyric()->verse));
        return;
    case kMVPickableTypeArticulationMark:
        if (MVArticulationMarkNode* node = InfoAs<MVArticulationMarkNode>(p))
            if (node->GetMark())
                InfoLabel(buffer, "Articulation", InfoName(arAccentName, node->GetMark()->type));
        return;
    case kMVPickableTypeShiftSlide: InfoFixed(buffer, "Shift Slide"); return;
    case kMVPickableTypeStringArticulation:
        if (MVStringArticulationNode* node = InfoAs<MVStringArticulationNode>(p))
            if (node->GetArticulation())
                InfoFixed(buffer, InfoName(arStringArticulationName, node->GetArticulation()->type));
        return;
    case kMVPickableTypeGuitarLine:
        if (MVGuitarLineNode* node = InfoAs<MVGuitarLineNode>(p))
            if (node->GetMark())
                InfoFixed(buffer, InfoName(arGuitarLineName, node->GetMark()->type));
        return;
    case kMVPickableTypeVibrato: InfoFixed(buffer, "Vibrato"); return;
    case kMVPickableTypeFingerPicking:
        if (MVFingerPickingNode* node = InfoAs<MVFingerPickingNode>(p))
            if (node->GetPitch())
                InfoLabel(buffer, "Finger Picking", InfoName(arFingerPickingName, node->GetPitch()->fingering));
        return;
    case kMVPickableTypeBend: InfoFixed(buffer, "Bend"); return;
    default: return;
    }
}

// Shows the text in part 1 of the status bar and records whether there was one. Without a score
// the zeroed buffer counts as no text.
void MVEditorView::PickableInfo(MVPickable& pickable)
{
    char text[kMVInfoTextSize] = {};
    if (pScore)
        GetPickableInfo(*pScore, pickable, text);
    // The flag follows the text alone and is set even when there is no main dialog to show it. An
    // empty text only clears the flag; the status bar is not written to here.
    bInfoTextShown = text[0] != 0;
    if (bInfoTextShown && pMainDialog)
        pMainDialog->SetStatusText(text, 1);
}
