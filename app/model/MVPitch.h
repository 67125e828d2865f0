#pragma once

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"

class MVBaseNote;
class MVSceneNode;
class MVVoice;

// Steps count diatonic degrees, 7 to the octave, step 0 the C of MIDI
// octave -1 (middle C is 35). Written pitches use 0-74; 75 is the step of
// a rest and of a pitch not yet set.
constexpr uint32_t kMVHighestPitchStep = 74;
constexpr uint32_t kMVRestStep = 75;
constexpr uint32_t kMVStepCount = 76;
// The step argument of MVComputeAccidentals when the pitch keeps no step.
constexpr uint32_t kMVNoNewStep = 76;
constexpr uint32_t kMVHighestSemitone = 127;
constexpr uint32_t kMVDefaultVelocity = 78;
constexpr int32_t kMVStaffPositionUnset = 2147483647;

extern const char* const arNoteName[7];
extern const char* const arAccidentalName[6];
extern const char* const arKeyName[15];
extern const uint8_t arNoteToSemitone[7];
extern const uint8_t arSemitoneToNote[12];
extern const uint8_t arKeyMajorTonicSemitone[15];
extern const uint8_t arNoteSharpKeyOrder[7];
extern const uint8_t arNoteFlatKeyOrder[7];

// The connections and marks few pitches carry, kept out of the pitch so
// that a plain one pays one pointer for all of them.
struct MVPitchMarks {
    L_SMALL_OBJECT_ALLOCATION

    MVPitchMarks() = default;
    MVPitchMarks(const MVPitchMarks&) = delete;
    MVPitchMarks& operator=(const MVPitchMarks&) = delete;
    // Deletes the tie and the bend.
    ~MVPitchMarks();

    MVTie* tie = nullptr;
    // Not owned: the tie that ends on this pitch.
    MVTie* tieIn = nullptr;
    MVGlissando* glissando = nullptr;
    MVShiftSlide* shiftSlide = nullptr;
    MVStringArticulation* stringArticulation = nullptr;
    MVBend* bend = nullptr;
    // Not owned: the connections that end on this pitch, so that the pitch
    // leaves them nothing to point at when it goes.
    LVector<MVGlissando*> glissandiIn;
    LVector<MVShiftSlide*> shiftSlidesIn;
    LVector<MVStringArticulation*> stringArticulationsIn;
};

// What a pitch without marks reads.
extern const MVPitchMarks kMVNoPitchMarks;

// One notehead of a note: what sounds (step, accidental, velocity) and how
// it is drawn. The note owns it.
class MVPitch {
public:
    // The slots of links; the main link holds the octave dots. The note
    // head writes the note name, so it is the link marked on a name change.
    enum LinkIndex : unsigned {
        kFingeringLink = 0,
        kNameLink = 1,
        kNoteHeadLink = kNameLink,
        kAccidentalLink = 2,
    };

    L_SMALL_OBJECT_ALLOCATION

    MVPitch() = default;
    MVPitch(const MVPitch&) = delete;
    MVPitch& operator=(const MVPitch&) = delete;
    // Deletes the marks.
    virtual ~MVPitch();

    // False for a pitch without note, for a rest and on tablature and
    // percussion staves.
    bool IsDisplayAccidental() const;
    bool IsRest() const { return velocity == 0; }
    // A tie of the note before ends on this pitch.
    bool IsTieTarget() const;
    // The pitch lies outside its stave's instrument range; false without
    // stave and on percussion staves.
    bool IsOutOfInstrumentRange() const;
    // The pitch's stave has linked staves.
    bool IsLinked() const;

    // --- Geometry. Relative values are stave heights from the note's x and
    // the stave's top line; page values are millimetres on the page.
    // The notehead's place; box, when given, receives its glyph bounds
    // moved there (0.6 times for a grace note).
    LPointTemplate<float> ComputeNoteheadPositionRelative(LBoundingBox2T<float>* box = nullptr) const;
    // x of the accidental's left edge; box receives its glyph bounds.
    float ComputeAccidentalPositionRelative(LBoundingBox2T<float>* box = nullptr) const;
    // Where a left-hand fingering stands, left of the head and accidental.
    LPointTemplate<float> ComputeLeftPickingPositionRelative() const;
    // Page place of a right-hand fingering symbol: placement 1 above, 3
    // below; 0, 0 otherwise.
    LPointTemplate<float> GetSymbolPosition(int32_t placement) const;
    // Page y of numbered-notation octave dots above (side >= 0) or below.
    float ComputeOctaveDotsPositionY(int32_t side) const;
    // Page place of the notehead.
    LPointTemplate<float> ComputePosition() const;

    // Creates, refreshes or removes the pitch's nodes under the root.
    void UpdateScene(MVSceneNode* root);
    // The pitch's nodes leave every scene.
    void DetachFromScene();

    // The pitch's marks; all null when it has none.
    const MVPitchMarks& Marks() const { return m_marks ? *m_marks : kMVNoPitchMarks; }
    // The pitch's own marks, made on first use; null when memory ran out.
    MVPitchMarks* EditMarks();

    // Grouped by size, so that no padding is spent between them: a score
    // holds a pitch for every notehead.
    uint32_t step = kMVRestStep;
    uint32_t velocity = kMVDefaultVelocity;
    float accidentalOffset = 0;
    int32_t staffPosition = kMVStaffPositionUnset;
    int32_t tabPosition = -1;
    MVNoteHeadGroup noteHead = MVNoteHeadNormal;
    // A byte each, which their values fit: the readers keep what a file
    // gives within the types.
    MVAccidentalType accidental : 8 = MVAccidentalNone;
    MVAccidentalType preferredAccidental : 8 = MVAccidentalNone;
    MVFingerPickingType fingering : 8 = MVFingerPickingNone;
    LGuiColor color;
    bool bHot = false;
    bool bDestroyed = false;
    bool flipped = false;
    bool bShowName = false;
    bool bParenthesized = false;
    bool bGhostNote = false;
    MVBaseNote* note = nullptr;
    MVNodeLink link;
    MVNodeLink links[3];

private:
    // Null until the pitch takes its first mark.
    MVPitchMarks* m_marks = nullptr;
};

// The accidentals in force on every step at one point of a bar, starting
// from the key signature.
class MVAccidentalState {
public:
    MVAccidentalState() { Init(MVKeyC); }
    explicit MVAccidentalState(MVKeyType key) { Init(key); }

    // A key outside 0-14 counts as C major.
    void Init(MVKeyType key);
    MVAccidentalType Get(uint32_t step) const
    {
        return step < kMVStepCount ? accidentals[step] : MVAccidentalNatural;
    }
    void Set(uint32_t step, MVAccidentalType value)
    {
        if (step < kMVStepCount)
            accidentals[step] = value;
    }

    // Spells a semitone: step and the accidental to write (3 when the
    // state already gives it). With update the state takes the
    // accidental. False, outputs untouched, for a semitone above 127.
    bool ComputeSemitonePitch(uint32_t semitone, uint32_t& step, MVAccidentalType& accidental,
                              MVAccidentalType preferred, bool update);

    MVKeyType key = MVKeyC;
    MVAccidentalType defaultAccidental = MVAccidentalSharp;
    MVAccidentalType accidentals[kMVStepCount] = {};
};

// The pitches whose accidentals must change with a pitch that moves.
struct MVAccidentalRelatedPitches {
    MVPitch* oldStepPitch = nullptr;
    MVAccidentalType oldStepAccidental = MVAccidentalNone;
    MVPitch* newStepPitch = nullptr;
    MVAccidentalType newStepAccidental = MVAccidentalNone;
};

uint32_t MVKeyAccidentalCount(MVKeyType key);
// Sharp for keys 0-7, flat for 8-14.
MVAccidentalType MVKeyDefaultAccidental(MVKeyType key);
// The key alters the step.
bool MVNoteIsAccidental(MVKeyType key, uint32_t step);
// Semitones an accidental raises (flat -1 ... double sharp +2).
int MVAccidentalAlteration(MVAccidentalType accidental);

// The MIDI note of a step and accidental, kept within 0-127.
uint32_t MVNoteSemitone(uint32_t step, MVAccidentalType accidental, int octaveShift);
// The semitone of a pitch read in the state: a written accidental holds
// for the rest of the cell.
uint32_t MVHearPitch(MVAccidentalState& state, const MVPitch& pitch);
// The sounding semitone: the key and the accidentals of the pitch's voice
// earlier in its bar. 0 without note or cell.
uint32_t MVComputePitchSemitone(const MVPitch* pitch, int octaveShift);
// The sum of MVComputePitchSemitone over the pitches of the voice's notes
// (rests and grace notes not counted); count grows by their number.
uint64_t MVSumVoicePitchSemitones(const MVVoice& voice, uint64_t& count);
// Spells a semitone in the key of the pitch's cell; 0 without note or cell.
uint32_t MVComputePitchNoteValue(const MVPitch* pitch, uint32_t semitone, MVAccidentalType& accidental);
// The accidental the pitch must carry at its new step; fills related with
// the later pitches of the voice whose accidentals change with it.
MVAccidentalType MVComputeAccidentals(MVPitch* pitch, uint32_t newStep, MVAccidentalType requested,
                                      MVAccidentalRelatedPitches& related, bool simplify);
// Stave heights below the top line of the pitch's staff position on its
// stave; 0.5 on a one-line stave.
float MVPitchStaveHeightFromPosition(const MVPitch* pitch);
// "C4", "C#4" or "Db4" into a 260-byte buffer.
void MVSemitoneScientificPitchNotation(char* buffer, uint32_t semitone, bool sharp);
