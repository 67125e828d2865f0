// Status bar texts of the objects under the mouse. Texts that come from
// the score (chord names, tempo texts, drum names) are only ever passed as
// arguments, never used as a format, and every text is cut on a character.

#include "app/editor/MVEditorInfoTexts.h"

#include <cstdarg>
#include <cstdio>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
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

const char* const arBarLineName[6] = {"Standard", "Double", "End", "Begin Repeat", "End Repeat", "Double Repeat"};
const char* const arClefName[9] = {"Treble",     "Bass",       "Alto",     "Tenor",          "Treble 8vb",
                                   "Tablature", "Percussion", "Numbered", "Small Tablature"};
const char* const arTimeSignatureName[4] = {"Common Time", "Cut Time", "Number", "Free Time"};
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
const char* Name(const char* const (&table)[N], int64_t index)
{
    return index >= 0 && index < static_cast<int64_t>(N) ? table[index] : "";
}

// snprintf cuts on a byte; a cut inside a UTF-8 sequence drops the whole
// sequence so the status bar never gets half a character.
void Format(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, kMVInfoTextSize, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = 0;
        return;
    }
    if (static_cast<uint32_t>(n) < kMVInfoTextSize)
        return;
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

void Label(char* buffer, const char* label, const char* name) { Format(buffer, "%s: %s", label, name); }

void Fixed(char* buffer, const char* text) { Format(buffer, "%s", text); }

const char* NoteTypeName(int64_t type, uint32_t dots)
{
    if (type < 0 || type > 6)
        return "";
    return arNoteTypeName[dots > 0 ? type + 8 : type];
}

MVStave* StaveOf(MVCell* cell) { return cell ? cell->stave : nullptr; }

void BarLineInfo(MVScore& score, MVBarLineNode& node, char* buffer)
{
    MVBar* bar = node.GetBar();
    if (!bar)
        return;
    int64_t type = bar->endBarLine;
    if (node.IsStartRepeat()) {
        const uint32_t index = bar->index;
        if (index == 0 || index >= score.barCount || !score.bars[index - 1])
            type = MVBarLineBeginRepeat;
        else
            type = score.bars[index - 1]->endBarLine;
    }
    Label(buffer, "Barline", Name(arBarLineName, type));
}

void ClefInfo(MVCell* cell, char* buffer)
{
    MVStave* stave = StaveOf(cell);
    if (!stave)
        return;
    switch (stave->staffType) {
    case MVStaffTypeTablature: Label(buffer, "Clef", arClefName[MVClefTablature]); return;
    case MVStaffTypePercussion: Label(buffer, "Clef", arClefName[MVClefPercussion]); return;
    case MVStaffTypeNumbered: Label(buffer, "Clef", arClefName[MVClefNumbered]); return;
    default: Label(buffer, "Clef", Name(arClefName, cell->clef)); return;
    }
}

void MetronomeInfo(MVBar* bar, char* buffer)
{
    if (!bar || !MVTimeHasMatchingNoteType(bar->tempoBeatUnit))
        return;
    MVNoteType type = MVNoteTypeQuarter;
    uint32_t dots = 0;
    if (!MVNoteTypeFromTime(bar->tempoBeatUnit, type, dots))
        return;
    Format(buffer, "%s: %s = %u BPM", "Tempo", NoteTypeName(type, dots), bar->tempo);
}

void TempoChangeInfo(MVDynamicTempo* tempo, char* buffer)
{
    if (!tempo)
        return;
    const MVDynamicTempoProp& p = tempo->properties;
    if (p.bPercent)
        Format(buffer, "%s: %s (%d%%)", "Tempo", p.text, p.value);
    else
        Format(buffer, "%s: %s (%d BPM)", "Tempo", p.text, p.value);
}

void SlideInfo(MVSlideMark* slide, char* buffer)
{
    if (!slide)
        return;
    const int64_t type = slide->type;
    if (slide->lineType == MVLineStraight)
        Label(buffer, "Indeterminate Slide", Name(arSlideStraightName, type));
    else if (slide->lineType == MVLineWavy)
        Format(buffer, "%s: %s (%s)", "Indeterminate Slide", Name(arSlideName, type), "Wavy");
    else
        Label(buffer, "Indeterminate Slide", Name(arSlideName, type));
}

template <class Node>
Node* As(MVPickable& p)
{
    return dynamic_cast<Node*>(&p);
}

} // namespace

void GetPitchInfo(MVScore& score, MVPitch& pitch, char* buffer)
{
    buffer[0] = 0;
    MVBaseNote* note = pitch.note;
    if (!note)
        return;
    if (note->IsRest()) {
        Label(buffer, "Rest", NoteTypeName(note->noteType, note->dots));
        return;
    }
    MVStave* stave = StaveOf(note->GetCell());
    if (!stave)
        return;
    MVPitch* named = &pitch;
    if (pitch.IsTieTarget())
        if (MVPitch* host = score.GetTieHost(&pitch))
            named = host;
    int64_t semitone = MVComputePitchSemitone(named, MVGetTransposingOctaves(named->note));
    semitone += (stave->bTransposeUp ? 12 : -12) * static_cast<int64_t>(stave->transposeOctaves);
    if (stave->transposeKey > 0 && stave->transposeKey < 15)
        semitone += arKeyMajorTonicSemitone[stave->transposeKey];
    semitone = semitone < 0 ? 0 : semitone > 127 ? 127 : semitone;

    if (stave->staffType == MVStaffTypePercussion) {
        const MVDrumKitMap& map = stave->GetDrumKitMap(score);
        Label(buffer, "Pitch", map.instruments[semitone].name);
        return;
    }
    MVAccidentalType spelled = MVAccidentalNone;
    MVComputePitchNoteValue(named, static_cast<uint32_t>(semitone), spelled);
    const bool sharp = spelled == MVAccidentalSharp || spelled == MVAccidentalDoubleSharp;
    char name[kMVInfoTextSize];
    MVSemitoneScientificPitchNotation(name, static_cast<uint32_t>(semitone), sharp);
    if (note->GetNoteClassType() == MVNoteClassGraceNote) {
        const bool appoggiatura = static_cast<MVGraceNote*>(note)->graceType == MVGraceAppoggiatura;
        Format(buffer, "%s: %s, %s", "Grace Note", appoggiatura ? "Appoggiatura" : "Acciaccatura", name);
        return;
    }
    Label(buffer, "Pitch", name);
}

void GetPickableInfo(MVScore& score, MVPickable& p, char* buffer)
{
    buffer[0] = 0;
    switch (p.GetPickableType()) {
    case kMVPickableTypeAccidental:
        if (MVPitch* pitch = As<MVAccidentalNode>(p) ? As<MVAccidentalNode>(p)->GetPitch() : nullptr) {
            MVStave* stave = pitch->note ? StaveOf(pitch->note->GetCell()) : nullptr;
            if (stave && stave->staffType == MVStaffTypeStandard)
                Label(buffer, "Accidental", Name(arAccidentalName, pitch->accidental));
        }
        return;
    case kMVPickableTypeBarLine:
        if (MVBarLineNode* node = As<MVBarLineNode>(p))
            BarLineInfo(score, *node, buffer);
        return;
    case kMVPickableTypeClef: ClefInfo(p.GetCell(), buffer); return;
    case kMVPickableTypeKeySignature:
        if (MVCell* cell = p.GetCell())
            Label(buffer, "Key Signature", Name(arKeyName, cell->key));
        return;
    case kMVPickableTypeNoteHead:
        if (MVNoteHeadNode* node = As<MVNoteHeadNode>(p))
            if (node->GetPitch())
                GetPitchInfo(score, *node->GetPitch(), buffer);
        return;
    case kMVPickableTypeSlurCurve:
        if (MVSlurCurveNode* node = As<MVSlurCurveNode>(p))
            if (node->GetSlur())
                Fixed(buffer, node->GetSlur()->bPhraseMark ? "Phrase Mark" : "Slur");
        return;
    case kMVPickableTypeTie: Fixed(buffer, "Tie"); return;
    case kMVPickableTypeTimeSignature:
        if (MVTimeSignatureNode* node = As<MVTimeSignatureNode>(p)) {
            const MVBar* bar = node->GetBar();
            if (!bar)
                return;
            const MVTimeSignature& t = bar->timeSignature;
            if (t.form == MVTimeNumbers)
                Format(buffer, "%s: %u/%u %s", "Time Signature", t.beats, t.beatUnit, "Time");
            else
                Label(buffer, "Time Signature", Name(arTimeSignatureName, t.form));
        }
        return;
    case kMVPickableTypeDynamics:
        if (MVDynamicsNode* node = As<MVDynamicsNode>(p))
            if (node->GetDynamics())
                Label(buffer, "Dynamics", Name(arDynamicsName, node->GetDynamics()->type));
        return;
    case kMVPickableTypeHairpin:
        if (MVHairpinNode* node = As<MVHairpinNode>(p))
            if (node->GetHairpin())
                Label(buffer, "Hairpin",
                      node->GetHairpin()->type == MVHairpinOpening ? "Crescendo" : "Decrescendo/Diminuendo");
        return;
    case kMVPickableTypeTuplet: Fixed(buffer, "Tuplet"); return;
    case kMVPickableTypeBarLineRepeat:
        if (MVBarLineRepeatNode* node = As<MVBarLineRepeatNode>(p))
            if (node->GetBar())
                Label(buffer, "Repeat", Name(arBarlineRepeatName, node->GetBar()->repeatMark));
        return;
    case kMVPickableTypeMultiMeasureRest: Fixed(buffer, "Multimeasure Rest"); return;
    case kMVPickableTypeOrnament:
        if (MVOrnamentNode* node = As<MVOrnamentNode>(p))
            if (node->GetNote())
                Label(buffer, "Ornament", Name(arOrnamentName, node->GetNote()->ornament));
        return;
    case kMVPickableTypeArpeggio:
        if (MVArpeggioNode* node = As<MVArpeggioNode>(p))
            if (node->GetMark())
                Label(buffer, "Arpeggio", Name(arArpeggioName, node->GetMark()->type));
        return;
    case kMVPickableTypeVoltaBracket: Fixed(buffer, "Volta"); return;
    case kMVPickableTypeMetronome:
        if (MVMetronomeNode* node = As<MVMetronomeNode>(p))
            MetronomeInfo(node->GetBar(), buffer);
        return;
    case kMVPickableTypeChord:
        if (MVChordNode* node = As<MVChordNode>(p))
            if (node->GetChord())
                Label(buffer, "Chord", node->GetChord()->chordInfo.name);
        return;
    case kMVPickableTypeSimileMark: Fixed(buffer, "Repeat Measure"); return;
    case kMVPickableTypePauseMark:
        if (MVPauseMarkNode* node = As<MVPauseMarkNode>(p))
            if (node->GetMark())
                Label(buffer, "Pause Mark", Name(arPauseMarkName, node->GetMark()->type));
        return;
    case kMVPickableTypeOctaveMark:
        if (MVOctaveMarkNode* node = As<MVOctaveMarkNode>(p))
            if (node->GetMark())
                Label(buffer, "Octave Line", Name(arOctaveLineName, node->GetMark()->type));
        return;
    case kMVPickableTypePedalLine:
        if (MVPedalLineNode* node = As<MVPedalLineNode>(p))
            if (node->GetMark())
                Fixed(buffer, Name(arPedalLineName, node->GetMark()->type));
        return;
    case kMVPickableTypeGlissando:
        if (MVGlissandoNode* node = As<MVGlissandoNode>(p))
            if (node->GetGlissando())
                Fixed(buffer, Name(arGlissandoName, node->GetGlissando()->type));
        return;
    case kMVPickableTypeSingleNoteTremolo:
        if (MVSingleNoteTremoloNode* node = As<MVSingleNoteTremoloNode>(p))
            if (MVTremolo* t = node->GetTremolo())
                Label(buffer, "Tremolo", t->type == MVTremoloNone ? "None" : Name(arSingleNoteTremoloName, t->type - 1));
        return;
    case kMVPickableTypeTwoNoteTremolo:
        if (MVTwoNoteTremoloNode* node = As<MVTwoNoteTremoloNode>(p))
            if (MVTremolo* t = node->GetTremolo())
                Label(buffer, "Tremolo", Name(arTwoNoteTremoloName, t->type - MVTremolo::kFirstTwoNoteType));
        return;
    case kMVPickableTypeDynamicTempo:
        if (MVDynamicTempoNode* node = As<MVDynamicTempoNode>(p))
            TempoChangeInfo(node->GetTempo(), buffer);
        return;
    case kMVPickableTypeSlide:
        if (MVSlideNode* node = As<MVSlideNode>(p))
            SlideInfo(node->GetMark(), buffer);
        return;
    case kMVPickableTypeLyric:
        if (MVLyricNode* node = As<MVLyricNode>(p))
            if (node->GetLyric())
                Format(buffer, "%s: %s %u", "Lyrics", "Verse", static_cast<unsigned>(node->GetLyric()->verse));
        return;
    case kMVPickableTypeArticulationMark:
        if (MVArticulationMarkNode* node = As<MVArticulationMarkNode>(p))
            if (node->GetMark())
                Label(buffer, "Articulation", Name(arAccentName, node->GetMark()->type));
        return;
    case kMVPickableTypeShiftSlide: Fixed(buffer, "Shift Slide"); return;
    case kMVPickableTypeStringArticulation:
        if (MVStringArticulationNode* node = As<MVStringArticulationNode>(p))
            if (node->GetArticulation())
                Fixed(buffer, Name(arStringArticulationName, node->GetArticulation()->type));
        return;
    case kMVPickableTypeGuitarLine:
        if (MVGuitarLineNode* node = As<MVGuitarLineNode>(p))
            if (node->GetMark())
                Fixed(buffer, Name(arGuitarLineName, node->GetMark()->type));
        return;
    case kMVPickableTypeVibrato: Fixed(buffer, "Vibrato"); return;
    case kMVPickableTypeFingerPicking:
        if (MVFingerPickingNode* node = As<MVFingerPickingNode>(p))
            if (node->GetPitch())
                Label(buffer, "Finger Picking", Name(arFingerPickingName, node->GetPitch()->fingering));
        return;
    case kMVPickableTypeBend: Fixed(buffer, "Bend"); return;
    default: return;
    }
}

void MVEditorView::PickableInfo(MVPickable& pickable)
{
    char text[kMVInfoTextSize] = {};
    if (pScore)
        GetPickableInfo(*pScore, pickable, text);
    bInfoTextShown = text[0] != 0;
    if (bInfoTextShown && pMainDialog)
        pMainDialog->StatusBarSetText(text, 1);
}
