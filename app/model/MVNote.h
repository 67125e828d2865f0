#pragma once

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVCell;
class MVGraceNote;
class MVSceneNode;
class MVVoice;

enum MVNoteClassType : int32_t {
    MVNoteClassNote = 0,
    MVNoteClassGraceNote = 1,
};

// Horizontal room of one grace note in front of a note and of another
// grace note, in stave heights.
constexpr float kMVGraceNoteGap = 0.6825f;
constexpr float kMVGraceNoteChainGap = 0.4095f;

// The marks few notes carry, kept out of the note so that a plain note
// pays one pointer for all of them.
struct MVNoteMarks {
    L_SMALL_OBJECT_ALLOCATION

    MVNoteMarks() = default;
    MVNoteMarks(const MVNoteMarks&) = delete;
    MVNoteMarks& operator=(const MVNoteMarks&) = delete;
    // Deletes the marks the note owns.
    ~MVNoteMarks();

    // Not owned.
    LVector<MVSlur*> slurs;
    // Not owned: slurs whose other end took them off slurs while it was
    // out of the score; kept so that the slur can still be reached.
    LVector<MVSlur*> parkedSlurs;
    MVArpeggioMark* arpeggio = nullptr;
    MVSlideMark* slideIn = nullptr;
    MVSlideMark* slideOut = nullptr;
    MVTremolo* tremolo = nullptr;
    // Not owned: the two-note tremolo of the note before.
    MVTremolo* partnerTremolo = nullptr;
    MVPauseMark* pauseMark = nullptr;
};

// What a note without marks reads.
extern const MVNoteMarks kMVNoNoteMarks;

// The common part of notes and grace notes: a chord of pitches with its
// note value and marks.
class MVBaseNote {
public:
    static constexpr unsigned kLinkCount = 5;
    // The slots of links: the note's own node and the nodes below it.
    enum LinkIndex : unsigned {
        kOwnLink = 0,
        kStemLink = 1,
        kLedgerLineLink = 2,
        kDotsLink = 3,
        kOrnamentLink = 4,
    };

    L_SMALL_OBJECT_ALLOCATION

    MVBaseNote() = default;
    MVBaseNote(const MVBaseNote&) = delete;
    MVBaseNote& operator=(const MVBaseNote&) = delete;
    // Deletes the pitches, the grace chain and the marks.
    virtual ~MVBaseNote();

    virtual float GetBarPosition() const = 0;
    virtual MVCell* GetCell() = 0;
    virtual const MVCell* GetCell() const = 0;
    virtual MVNoteClassType GetNoteClassType() const = 0;
    virtual float GetStemLength() const { return stemLength; }
    // x of the stem from the note's x, stave heights.
    virtual float GetStemPositionX() const;
    virtual MVTuplet* GetTuplet() { return nullptr; }
    virtual const MVTuplet* GetTuplet() const { return nullptr; }
    virtual MVVoice* GetVoice() = 0;
    virtual const MVVoice* GetVoice() const = 0;
    // Creates, refreshes or removes the note's own nodes under the root.
    virtual void UpdateScene(MVSceneNode* root);
    // The note's and its pitches' nodes leave every scene.
    virtual void DetachFromScene();

    // --- Geometry (stave heights from the note's x and its stave's top line)
    // Down on a numbered stave, else the computed direction.
    MVOrientation GetStemOrientation() const;
    // The user's direction, else the computed one; an undecided one falls
    // back on the voice parity (grace notes stay undecided).
    MVOrientation GetStemActualOrientation() const;
    // Room of the widest accidental column left of the heads.
    float GetAccidentalSpace() const;
    // Left edge of the heads; right receives the right edge.
    float GetNoteHeadHorizontalSpace(float& right) const;
    // Room taken by the dots (or numbered-notation dashes) after the head.
    float GetDotsSpace() const;
    // Staff steps covered by the chord, 2 for a single pitch.
    uint32_t ComputeSpan() const;
    // Ledger lines as (left x, right x, y) triples; returns their number.
    // The buffer grows in blocks of five triples.
    uint32_t ComputeLedgerLines(LVector<float>& triples) const;
    // Horizontal room of the grace-note chain in front of this element.
    float GetGraceNoteSpace() const;
    // Horizontal room of the note including the gap to the next one.
    float GetNoteSpaceWithGap() const;
    // Room in front of the heads (grace notes, a slide in, an arpeggio,
    // accidentals) and behind them for a slide out, less what the user
    // moved those marks by.
    float GetLeadSpace() const;
    float GetSlideOutSpace() const;

    // A rest: the first pitch is silent.
    bool IsRest() const { return pitches.GetCount() > 0 && pitches[0]->velocity == 0; }
    // A head stands on the far side of the stem (a second in a chord).
    bool HasBacksidePitch() const;
    // A two-note tremolo that halves the note's value: its own with a
    // partner that starts none of its own, or the preceding note's.
    bool HasValidTwoNoteTremolo() const;
    // The first articulation mark of the type; null without one.
    MVArticulationMark* GetArticulationMark(MVAccentType type);
    const MVArticulationMark* GetArticulationMark(MVAccentType type) const;

    // The note's marks; all empty when it has none.
    const MVNoteMarks& Marks() const { return m_marks ? *m_marks : kMVNoNoteMarks; }
    // The note's own marks, made on first use; null when memory ran out.
    MVNoteMarks* EditMarks();

    // The first of the bindings that follow the note (MVBoundNote).
    MVBoundNote* GetFirstBinding() const { return m_bindings; }

private:
    friend class MVBoundNote;
    // Null until the note takes its first mark.
    MVNoteMarks* m_marks = nullptr;
    MVBoundNote* m_bindings = nullptr;

public:
    // Grouped by size with the pointer above, so that no padding is spent
    // between them; the 4-byte members last, where a note's own members
    // continue.
    MVBaseNote* next = nullptr;
    LVector<MVPitch*> pitches;
    MVNodeLink links[kLinkCount];
    LList<MVArticulationMark> articulations;
    MVBeam* beam = nullptr;
    MVGraceNote* graceNotes = nullptr;
    int32_t fileIndex = -1;
    float ornamentOffset = 0;
    uint32_t dots = 0;
    int32_t beamBreak = 0;
    float stemLength = 0.875f;
    // A byte each, which their values fit: the readers keep what a file
    // gives within the types.
    MVNoteType noteType : 8 = MVNoteTypeQuarter;
    MVOrnamentType ornament : 8 = MVOrnamentNone;
    MVOrientation fixedStemOrientation : 8 = MVOrientationDown;
    MVOrientation stemOrientation : 8 = MVOrientationDown;
    bool bStemFixed = false;
    // A pitch may start a tie: set when a tie is given, exact once the
    // note's voice is laid out; the tie pass looks only at such notes.
    bool bStartsTie = false;
};

// Unbinds from the note and the grace notes of its chain every binding the
// owner kind holds (cell marks or range-mark points): each stays where its
// note stood, anchored to its cell. Found on the notes' own lists.
void MVUnbindFromNote(const MVBaseNote* note, MVBoundNote::Owner owner);

// A note or rest of a voice.
class MVNote : public MVBaseNote {
public:
    MVNote() = default;
    ~MVNote() override;

    float GetBarPosition() const override { return position; }
    MVCell* GetCell() override;
    const MVCell* GetCell() const override;
    MVNoteClassType GetNoteClassType() const override { return MVNoteClassNote; }
    MVTuplet* GetTuplet() override { return tuplet; }
    const MVTuplet* GetTuplet() const override { return tuplet; }
    MVVoice* GetVoice() override { return voice; }
    const MVVoice* GetVoice() const override { return voice; }
    void UpdateScene(MVSceneNode* root) override;
    // With the whole grace chain in front of the note.
    void DetachFromScene() override;

    // Down on a numbered stave, else the beam direction setting.
    MVOrientation GetBeamOrientation() const;
    // The product of normal/actual over the tuplet chain; 1 without one.
    float GetTupletScale() const;
    // Links the lyric in right after after; nothing for a null after.
    void InsertAfter(MVLyric* lyric, MVLyric* after);
    // The lyric of the verse whose y is nearest; the earlier on a tie.
    MVLyric* SearchLyric(unsigned char verse, float y);
    // The same over every verse.
    MVLyric* SearchLyric(float y) const;
    // The first lyric of the verse in the list.
    MVLyric* SearchLyricVerse(unsigned char verse);
    const MVLyric* SearchLyricVerse(unsigned char verse) const;
    bool HasLyric(unsigned char verse) const;
    // The verse a new lyric at y most likely belongs to, from the verses
    // of the lyrics just above and below it.
    unsigned char CalculateLyricVerse(float y) const;
    // Unlinks the lyric; the lyric before it, null when it was first or
    // not in the list.
    MVLyric* RemoveLyric(MVLyric* lyric);

    // A rest that keeps its time but is not printed (a gap the source
    // left open); only a rest reads it.
    bool IsInvisibleRest() const { return bInvisible && IsRest(); }

    // The small members first, in what the base leaves of its last word.
    bool bInvisible = false;
    MVOrientation beamOrientation : 8 = MVOrientationAuto;
    float position = 0;
    MVTuplet* tuplet = nullptr;
    MVVoice* voice = nullptr;
    LList<MVLyric> lyrics;
};

// A grace note in the chain in front of a note. Its graceNotes member is
// the next grace note further left; host is the element to its right.
class MVGraceNote : public MVBaseNote {
public:
    explicit MVGraceNote(MVGraceNoteType type) : graceType(type) {}
    ~MVGraceNote() override;

    float GetBarPosition() const override;
    MVCell* GetCell() override;
    const MVCell* GetCell() const override;
    MVNoteClassType GetNoteClassType() const override { return MVNoteClassGraceNote; }
    MVVoice* GetVoice() override;
    const MVVoice* GetVoice() const override;
    float GetStemPositionX() const override;
    // With the grace notes further left in the chain.
    void DetachFromScene() override;

    MVBaseNote* host = nullptr;
    MVGraceNoteType graceType;
};

// Stem length in stave heights (steps of 0.125 with room for flags, beams
// and tremolo strokes).
float MVComputeStemLength(const MVBaseNote* note, bool beamed);

// The grace notes in time order, leftmost first.
void MVGetGraceNotes(const MVBaseNote* note, LSizedArray<const MVGraceNote*>& out);
// For a grace note the grace note to its right; for a note the next note
// of its voice.
MVBaseNote* MVGetNextNoteInCurrentBarVoice(MVBaseNote& note);
const MVBaseNote* MVGetNextNoteInCurrentBarVoice(const MVBaseNote& note);
// a comes earlier in the score than b; false without cells or bars.
bool MVNoteLessThan(const MVNote& a, const MVNote& b);
// The x of the note from the bar's left edge, header included.
float MVComputeNoteRelativeXInCell(const MVBaseNote& note);
