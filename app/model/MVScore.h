#pragma once

#include <cstddef>
#include <cstdint>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "app/model/MVSystem.h"
#include "app/model/MVText.h"
#include "app/model/MVTiesSlurs.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LList.h"
#include "library/core/LPaperSize.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"

class MVSceneNode;
struct MVCellLayout;
struct MVScoreLocation;
template <class T>
struct MVLinked;
template <class A, class B>
struct MVPairListable;
struct MVRangeMarkLayout;
template <class T>
struct MVRangeMarkRelativePosition;

// A run of notes of one voice and the score time at which the first starts
// in its bar.
struct MVNoteRange {
    MVNote* first = nullptr;
    MVNote* last = nullptr;
    uint32_t startTime = 0;
};

// A run of beamed grace notes, leftmost and rightmost.
struct MVGraceNotePair {
    MVGraceNote* leftmost = nullptr;
    MVGraceNote* rightmost = nullptr;
};

// Whether the next commit must lay out. Set to true by an edit that may
// change anything; MarkNarrow by one that changes only the voices and
// marks of the bars it names to the score (MVScore::MarkLayoutDirtyIn):
// while every change since the last layout was of that kind, the layout
// looks for changed bars among those named only.
class MVLayoutDirtyFlag {
public:
    MVLayoutDirtyFlag& operator=(bool dirty)
    {
        m_dirty = dirty;
        m_narrow = false;
        return *this;
    }
    operator bool() const { return m_dirty; }
    void MarkNarrow()
    {
        if (!m_dirty)
            m_narrow = true;
        m_dirty = true;
    }
    bool IsNarrow() const { return m_dirty && m_narrow; }

private:
    bool m_dirty = false;
    bool m_narrow = false;
};

// The score document: owns every element of one score, the page and
// engraving settings, the score texts and the flags that drive the layout.
//
// Edits never lay out: they set bLayoutDirty (or bPartsDirty for settings
// of every stave) and mark the voices they touched; CommitChange then lays
// out once. Elements are created detached (index kMVIndexNone), attached,
// detached again by commands that keep them for undo, and destroyed only
// while detached: the destroy operations refuse attached elements.
class MVScore {
public:
    MVScore();
    MVScore(const MVScore&) = delete;
    MVScore& operator=(const MVScore&) = delete;
    ~MVScore();

    // --- Change tracking ---------------------------------------------
    // Ends an edit: lays out at most once and clears the dirty flags.
    // Outside a preview it also clears bUnmodified.
    void CommitChange();
    // The layout of the whole score (the layout engine).
    void ComputeLayout();
    // Lines broken and notes placed, as a spacing pass that is followed by
    // a whole layout needs them: connections, pages and scene marks wait
    // for that layout.
    void ComputeSpacingLayout();
    // Part of a score's scene (indices from 0): the bars, systems and
    // pages made.
    struct SceneWindow {
        uint32_t firstBar = 1, lastBar = 0;
        uint32_t firstSystem = 1, lastSystem = 0;
        uint32_t firstPage = 1, lastPage = 0;
    };
    // Rebuilds the missing and dirty nodes under a scene root. With a
    // window, only what it holds is made, and the first and last pages with
    // their systems (the title's page, and the one an export asks whether
    // it is empty): a root of its own that draws a few pages (an export
    // page after page) holds a few pages' nodes. Such a root is never taken
    // as up to date by a later update.
    void UpdateScene(MVSceneNode* root, const SceneWindow* window = nullptr);
    // For each bar, the last bar a piece of a mark starting in it (a slur,
    // tie, beam, tuplet, range mark, syllable line, pitch connection or
    // ending) draws in: the first bar of the piece's system, or the end's.
    void GetSceneBarReach(LVector<uint32_t>& reach) const;
    // What draws on pages first ... last: the bars of their systems and the
    // earlier bars whose reach (as above) comes into them, the systems and
    // pages those bars' marks reach. False when those pages hold no bar.
    bool GetScenePageWindow(uint32_t firstPage, uint32_t lastPage, const LVector<uint32_t>& reach,
                            SceneWindow& window) const;
    // The nodes of the note's pitches and of the connections starting on
    // them; numbered staves show the first pitch only.
    void UpdatePitchScene(MVBaseNote* note, MVSceneNode* root);

    // --- Deferred destruction ----------------------------------------
    // While bDeferDestruction is set, destroyed notes and pitches are kept
    // until EndDeferredDestruction, because playback still points at them.
    // A note still in a voice or chain, or a pitch still on a note, is not
    // destroyed: its owner would keep a freed pointer.
    void DestroyNote(MVBaseNote* note);
    void DestroyPitch(MVPitch* pitch);
    void EndDeferredDestruction();

    // --- Notes, rests and grace notes ----------------------------------
    static MVNote* CreateNote();
    // One silent pitch on the middle line.
    static MVNote* CreateRest();
    static MVNote* CreateRest(uint32_t step);
    static MVGraceNote* CreateGraceNote(MVGraceNoteType type);
    // Inserts after the notes at the same or an earlier position, joins a
    // tuplet the note lands inside and marks what the layout must redo.
    void AttachNote(MVNote* note, MVVoice* voice);
    // AttachNote without the tuplet adoption and marking, for callers that
    // manage tuplets themselves.
    void _AttachNote(MVNote* note, MVVoice* voice);
    void _DetachNote(MVNote* note);
    // To another voice of any bar, shifted by dx; the tuplets bound to the
    // note go with it.
    void MoveNote(MVNote* note, MVVoice* target, float dx);
    // MoveNote's step for the dynamics, texts, chords and tempo changes
    // bound to the note.
    void MoveNoteBoundMarks(const MVNote* note, MVCell& from, MVCell& to, float dx);
    void SetNotePosition(MVNote* note, float position);
    void SetNotePosition(LArray<MVNote*>& notes, LArray<float>& positions, uint32_t count);
    // At the left end of the chain; returns the element it was linked to.
    MVBaseNote* AttachGraceNote(MVGraceNote* grace, MVNote* note);
    // Directly left of after (a note or a grace note).
    void AttachGraceNote(MVGraceNote* grace, MVBaseNote* after);
    void DetachGraceNote(MVGraceNote* grace);
    MVGraceNote* CreateGraceNoteFromNote(const MVNote* note, MVGraceNoteType type);
    MVNote* CreateNoteFromGraceNote(const MVGraceNote* grace);
    // Hand the pitches, slurs and grace chain of one over to the other.
    void RelinkGraceNote(MVGraceNote* to, MVNote* from);
    void RelinkNote(MVNote* to, MVGraceNote* from);
    // Every note of the voice within maxDistance of x into out; returns the
    // nearest. Null for a voice index past 3.
    MVBaseNote* FindOtherVoiceNote(LVector<MVNote*>& out, MVCell& cell, uint32_t voiceIndex, float x,
                                   float maxDistance);
    // Notes and rests in score order, counting up to max(limit, 1).
    uint32_t CountNotes(uint32_t limit) const;
    bool IsFirstNoteAdded() const;
    bool IsFirstBeamableNoteAdded() const;
    // Clears the ends of slurs that point at the note or its grace notes.
    void DetachSlursOnNoteDestroy(MVBaseNote* note);
    void BreakConnections(MVBaseNote* note);
    void RestoreConnections(MVBaseNote* note);

    // --- Ties and slurs --------------------------------------------------
    MVTie* CreateTie();
    // Null accepted; the tie leaves its pitches first.
    void DestroyTie(MVTie* tie);
    // Gives the pitch the tie (null removes it) and returns the tie it
    // had, detached and still the caller's.
    MVTie* SetPitchTie(MVPitch* pitch, MVTie* tie);
    // The pitch of the previous note whose tie ends on pitch; null for a
    // grace note or when there is none.
    MVPitch* GetTieHost(MVPitch* pitch);
    // In the note before pitch's note: its first pitch of the step, when
    // that pitch has a tie without end.
    MVPitch* FindTieHostPitchWithNoTarget(uint32_t step, MVPitch* pitch);
    // Nothing when an argument is null.
    void AttachSlur(MVSlur* slur, MVBaseNote* start, MVBaseNote* end);
    void DetachSlur(MVSlur* slur);
    // Out of the score's list, then deleted.
    void DestroySlur(MVSlur* slur);
    // The note lies under an attached slur of its stave and voice: its
    // start note does, its end note does not.
    bool IsInSlur(const MVBaseNote& note) const;
    // Layout of ties and slurs (stave heights).
    void ComputeTieLayout(MVNote* note);
    void ComputeTieLayoutForPitch(MVPitch* pitch, bool chord);
    void ComputeSlurLayout(MVSlur* slur);
    int32_t ComputeSlurPlacement(const MVSlur* slur) const;
    float ComputeSlurPointOffsetX(const MVBaseNote* note, MVOrientation placement, bool start) const;
    float ComputeSlurHeightInSystem(const MVBaseNote* note, MVOrientation placement) const;
    float ComputeHangingSlurHeightInSystem(const MVSystem* system, uint32_t stave, MVOrientation placement) const;
    void AddOctaveDotsCollision(LBoundingBox2T<float>& box, const MVBaseNote* note) const;
    // The layout driver's steps: every tie of the score, every slur, and
    // after the bars and systems were marked, the scene marks of the ties
    // and slurs whose surroundings changed since tick.
    void ComputeTiesLayout();
    void ComputeSlursLayout();
    // The ties of one note, and one slur with the checks of the slur step.
    void ComputeNoteTiesLayout(MVNote* note);
    void ComputeSlurLayoutInScore(MVSlur* slur);
    // Right after the note pass laid out a voice: its ties, the slurs that
    // start and end in it, and its tuplets when none reaches outside it.
    // False when some of its tuplets wait for the tuplet step.
    bool ComputeVoiceConnections(MVVoice& voice);
    void MarkTieSlurScenes(uint64_t tick);
    // Bars from the start to the end of the longest slur, or more, counted
    // by the last slur step that looked at every slur; the slurs then
    // numbered slurSpanCount. While it is known and no slur was attached
    // since, the slur passes look only at the slurs listed in the notes
    // around the bars a layout touched.
    uint32_t slurSpan = 0;
    uint64_t slurSpanCount = 0;
    bool bSlurSpanKnown = false;
    bool bSlursAttached = false;
    // The start bars of the slurs laid out in this layout and the last one
    // that wait for the scene to make their nodes again: each slur step
    // lays them out until then.
    LVector<uint32_t> slurRelinkBars;
    LVector<uint32_t> slurRelinkBarsBefore;
    // Within one layout: the slur step looked only around the touched bars.
    bool bSlurWalkNarrow = false;

    // --- Pitch connections and bends --------------------------------------
    // Created detached and kept in the score's vector of their kind.
    MVGlissando* CreateGlissando(MVGlissandoType type);
    // Nothing for an attached glissando.
    void DestroyGlissando(MVGlissando* glissando);
    void DetachGlissando(MVGlissando* glissando);
    // Joins start to end and returns the glissando start had, detached and
    // the caller's; nothing joined for a null or repeated pitch.
    MVGlissando* AttachGlissando(MVGlissando* glissando, MVPitch* start, MVPitch* end);
    // Detaches the one the pitch starts, then those ending on it, each
    // appended to saved as it was.
    void DetachRelatedGlissandoToPitch(MVPitch* pitch, LVector<MVConnectionAttachment<MVGlissando, MVPitch>>& saved);
    // The highest pitch of the next sounding note of the voice, or of the
    // first one in the next bar; rests are passed over.
    MVPitch* FindGlissandoTargetPitch(const MVPitch& pitch);
    MVShiftSlide* CreateShiftSlide(bool showSymbol);
    void DetachShiftSlide(MVShiftSlide* slide);
    MVShiftSlide* AttachShiftSlide(MVShiftSlide* slide, MVPitch* start, MVPitch* end);
    void DetachRelatedShiftSlideToPitch(MVPitch* pitch, LVector<MVConnectionAttachment<MVShiftSlide, MVPitch>>& saved);
    // The very next note's lowest pitch (on tablature: its pitch on the
    // same string); null when that note is a rest.
    MVPitch* FindShiftSlideTargetPitch(MVPitch& pitch);
    const MVPitch* FindShiftSlideTargetPitch(const MVPitch& pitch) const;
    MVStringArticulation* CreateStringArticulation(MVStringArticulationType type, bool showSymbol);
    // Detaches it first when attached.
    void DestroyStringArticulation(MVStringArticulation* articulation);
    void DetachStringArticulation(MVStringArticulation* articulation);
    MVStringArticulation* AttachStringArticulation(MVStringArticulation* articulation, MVPitch* start, MVPitch* end);
    void DetachRelatedStringArticulationToPitch(
        MVPitch* pitch, LVector<MVConnectionAttachment<MVStringArticulation, MVPitch>>& saved);
    MVPitch* FindStringArticulationTargetPitch(MVPitch& pitch, MVBaseNote& target, MVOrientation placement,
                                               MVStringArticulationType type);
    // Levels above 12 are taken as 12.
    static MVBend* CreateBend(const MVBendInfo& info);
    // Gives the pitch the bend (null removes it) and returns the bend it
    // had, detached and the caller's.
    MVBend* SetPitchBend(MVPitch* pitch, MVBend* bend);
    // Layout (stave heights, points relative to their system).
    void ComputeGlissandoLayout(MVGlissando* glissando);
    void ComputeShiftSlideLayout(MVShiftSlide& slide);
    float ComputeSystemPitchConnectionStartY(const MVPitch& start, const MVPitch& end) const;
    void ComputeStringArticulationLayout(MVStringArticulation& articulation);
    float ComputeStringArticulationHeightInSystem(MVPitch& pitch, MVOrientation placement);
    float ComputeStringArticulationOffsetX(const MVBaseNote& note, bool right);
    MVOrientation ComputeStringArticulationPlacement(const MVStringArticulation& articulation) const;
    // The driver's step: every connection the note pass did not lay out;
    // and the connections of one voice while the note pass has it.
    void ComputePitchConnectionsLayout();
    void ComputeVoicePitchConnections(MVVoice& voice);
    // After bars and systems were marked: connections on moved systems.
    void MarkPitchConnectionScenes(uint64_t tick);

    // --- Layout: driver, systems and pages --------------------------------
    // ComputeLayout (above) breaks bars into systems and pages and places
    // everything; the pools keep their objects from layout to layout.
    MVSystem* AllocateSystem(uint32_t index);
    MVPage* AllocatePage(uint32_t index);
    void UpdateSystemStaveSpacing(MVSystem* system);
    // Millimetres: the page's offset in the arrangement of pages.
    LPointTemplate<float> ComputePagePosition(uint32_t page) const;
    // Renumbers the displayed measure numbers from a bar on; returns the
    // bar count.
    uint32_t ComputeMeasureNumber(uint32_t firstBar);
    // Measures the part labels and sets the label and brace indents.
    void ComputePartLayout();
    // 0 no labels, 1 full, 2 abbreviated, for a system that opens a page
    // (newPage) on the first page (firstPage).
    int32_t ComputePartLabelMode(bool newPage, bool firstPage) const;
    // The label indent of a part-label mode, millimetres.
    float GetPartLabelIndent(int32_t mode) const;
    // Measures the title and the score texts.
    void ComputePlaceholderTextLayout();
    // Millimetres taken above the first system by the title block.
    float GetTopPlaceholderTextAreaHeight() const;
    // --- Score locations (MVScoreLocation.h) -----------------------------
    // The page, system, bar and cell under a point of the page arrangement
    // (millimetres). split (0-1) is where the gaps between systems and
    // between staves are divided; 0.5 divides them in the middle.
    void ComputeLocation(const LPointTemplate<float>& point, MVScoreLocation& out, float split) const;
    // The cell under the point; in a bar's margins the whole bar counts.
    MVCell* ComputeLocationCell(const LPointTemplate<float>& point) const;

    // --- Layout: bar widths and note spacing (stave heights) -------------
    // Header flags and widths of a bar as the first in its system or not.
    void ComputeBarLayout(MVBar* bar, const MVBar* previous, bool firstInSystem, bool firstSystemOnPage) const;
    // The smallest body width that holds the bar's contents.
    float ComputeBarBodyWidth(const MVBar* bar) const;
    // Sets the body width, never below ComputeBarBodyWidth; returns it.
    float SetBarBodyWidth(MVBar* bar, float width);
    // The body width the notes need at their minimum spacing.
    float ComputeMinBarBodyWidth(const MVBar* bar) const;
    // Squeezes the bar's contents into a body width; returns the body
    // width that results.
    float ConstrainBarWidth(MVBar* bar, float width);
    // Moves the chords not bound to a note that stand past limit to it.
    void ConstrainBarPosition(LList<MVChord>& chords, float limit);
    // The largest bar position in a list of marks; 0 when none is positive.
    template <class T>
    static float GetMaxBarPosition(const LList<T>& list);
    // Distance from a to b (positive when b is to the right), across bar
    // lines for voices of the same number.
    float ComputeNoteSpace(const MVBaseNote* a, const MVBaseNote* b) const;

    // --- Automatic spacing (MVAutoLayout.h; stave heights) ----------------
    // Re-spaces every bar within its body and extra width, in one batch.
    void ComputeAutoLayout(bool strict);
    // The new positions of one bar's notes within width, appended to the
    // arrays (count used, capacity allocated): synchronised by time across
    // voices, else each voice evenly.
    void ComputeAutoLayout(MVBar* bar, float width, LArray<MVNote*>& notes, LArray<float>& positions,
                           unsigned& count, unsigned& capacity, bool strict) const;
    bool ComputeAutoLayoutSynched(MVBar* bar, float width, LArray<MVNote*>& notes, LArray<float>& positions,
                                  unsigned& count, unsigned& capacity, bool strict) const;
    void ComputeAutoLayoutEvenSpacing(MVBar* bar, float width, LArray<MVNote*>& notes, LArray<float>& positions,
                                      unsigned& count, unsigned& capacity) const;
    // Appends (note, x); the arrays grow by 32 when full. False when memory
    // ran out.
    bool SetAutoLayoutNotePosition(MVNote& note, float x, LArray<MVNote*>& notes, LArray<float>& positions,
                                   unsigned& count, unsigned& capacity) const;
    // The longest voice of the bar; in strict mode at least the bar length.
    float GetMaxMeasureTime(const MVBar& bar) const;
    float GetMinimumBodyWidth(const MVBar& bar) const;
    float GetMinimumSystemWidth(const MVSystem& system) const;
    float GetNextSystemMinWidth(const MVSystem& system) const;
    float GetAvailableSystemWidth(const MVSystem& system) const;
    // One body width per bar so that barsPerSystem bars fill a system.
    void ComputeEvenLayoutBarWidth(LArray<float>& widths, unsigned barsPerSystem) const;
    // Takes amount from the extra width, then from the body; returns the
    // extra width or body width that results.
    float ReduceBarWidth(MVBar* bar, float amount);
    // New bindings that lift the bar's chord symbols clear of the notes
    // under them; the chords are not changed.
    void ComputeChordAutoLayout(MVBar& bar, LList<MVPairListable<MVChord*, MVCellBinding>>& out) const;

    // --- Layout: cell mark positions (MVCellMarkPositions.h) ------------
    // A cell layout is restored exactly (undo); relative positions put free
    // marks back among re-spaced notes, within [0, bodyWidth].
    void CaptureCellLayout(const MVCell& cell, MVCellLayout& out) const;
    void RestoreCellLayout(MVCell& cell, const MVCellLayout& layout);
    float ComputeCellMarkPositionX(const MVRelativePosition& position, float bodyWidth) const;
    void LayoutCellMarkByRelativePosition(LVector<MVCellMarkRelativePosition>& marks, float bodyWidth);
    void LayoutAllCellMarksByRelativePosition(MVCellMarkRelativeLayout& layout, float bodyWidth);

    // --- Layout: note geometry ------------------------------------------
    // The staff positions of the note's pitches on its stave.
    void ComputePitchStaffPositions(MVBaseNote* note);
    // Stem direction and length and the flipped heads of one note.
    void ComputeNoteLayout(MVBaseNote* note);
    MVOrientation ComputeGraceStemOrientation(const MVBaseNote* note) const;
    // Stave heights in the system: the note's x, its stave's top, a pitch's y.
    float ComputeNoteOffsetHInSystem(const MVBaseNote* note) const;
    float ComputeNoteOffsetVInSystem(const MVBaseNote* note) const;
    float ComputePitchYPositionInSystem(const MVPitch* pitch) const;
    // Places a chord's accidentals in columns that do not overlap; previous,
    // when given, receives the former offsets (sized to the pitch count).
    void AutoPlaceAccidentals(MVBaseNote* note, LArray<float>* previous);

    // --- Layout: beaming ------------------------------------------------
    // Re-establishes the partner links of two-note tremolos.
    void ResetVoice(MVVoice* voice);
    // Rebuilds every beam of the voice and sets the beamed stems.
    void ComputeBeaming(MVVoice* voice);
    void ComputeBeamGroups(MVVoice* voice, LVector<MVNoteRange>& ranges);
    // Splits a range by windows of groupLengths (cycled) from the bar's
    // start; false when nothing is split off at this level.
    bool ComputeNoteGroups(const MVNoteRange& range, LVector<MVNoteRange>& out, const LVector<uint32_t>& groupLengths,
                           uint32_t minimumTime);
    // The shortest note from first up to, not including, last.
    uint32_t ComputeMinimumNoteTime(const MVNote* first, const MVNote* last) const;
    void CreateBeamGroup(const MVNoteRange& range, MVVoice* voice);
    MVOrientation ComputeBeamOrientation(const MVNote* first, const MVNote* last) const;
    float ComputeNoteMiddle(const MVBaseNote* note) const;
    // The beams of one level (4 sixteenth, 5 thirty-second, 6
    // sixty-fourth); y holds the primary beam's height at each note.
    bool CreateSecondaryBeams(const MVNoteRange& range, MVVoice* voice, const float* y, float offset, int32_t level,
                              MVOrientation orientation);
    bool AddLeftPairBeam(const MVNote* previous, const MVNote* shortNote, const MVNote* next) const;
    void CreateBeamGrace(MVNote* note, MVVoice* voice);
    void CreateBeamGraceGroups(MVNote* note, LVector<MVGraceNotePair>& pairs);
    void CreateGraceRangeBeam(MVGraceNote* leftmost, MVGraceNote* rightmost, MVVoice* voice,
                              MVOrientation orientation);
    bool CreateSecondaryGraceBeams(MVGraceNote* leftmost, MVGraceNote* rightmost, MVVoice* voice, const float* y,
                                   float offset, int32_t level, MVOrientation orientation);
    void CorrectStemOrientationForTwoNoteTremolo(MVBaseNote* note);

    // --- Note marks and tremolos ------------------------------------------
    // Each refuses (false, nothing changed) a null note and a type outside
    // its vocabulary, and marks the note's voice changed when something
    // changed. Setting a pause mark or an arpeggio changes the note's mark
    // (type 0 is kept as a mark) or makes one for a type other than 0.
    template <class T>
    bool SetNoteMark(MVBaseNote* note, const T& type);
    // Into the slide-in member for types 0-1, the slide-out one for 2-3.
    bool SetSlideMark(MVBaseNote* note, MVSlideType type, MVLineType line);
    // Adds a mark of a type 1-12 the note does not carry yet.
    bool SetNoteAccent(MVBaseNote* note, MVAccentType type);
    // Sets, changes or clears (0) the note's own tremolo; the note stops
    // ending the previous note's two-note tremolo.
    bool SetTremolo(MVBaseNote* note, MVTremoloType type);
    // Detached, with zero offsets; null for an unknown type.
    static MVSlideMark* CreateSlideMark(MVSlideType type, MVLineType line);
    // Installs a ready mark (undo, files): a pause, arpeggio or slide mark
    // replaces (and deletes) the note's mark in its place, a null pause or
    // arpeggio mark removes it; an articulation mark goes to the front of
    // the list. Refused for an unknown type and for a mark another note
    // holds; the mark then still belongs to the caller.
    template <class M>
    bool AttachNoteMark(MVBaseNote* note, M* mark);
    // Out of its note, not deleted; the mark keeps its note pointer.
    template <class M>
    void DetachNoteMark(M* mark);
    // The removed mark, null when the note had none.
    MVSlideMark* DetachSlideInMark(MVBaseNote* note);
    MVSlideMark* DetachSlideOutMark(MVBaseNote* note);
    // An articulation mark at a place of the note's list (the end when
    // past it), so that undo puts a mark back where it was; refused as
    // AttachNoteMark refuses.
    bool AttachArticulationMarkAt(MVBaseNote* note, MVArticulationMark* mark, uint32_t index);

    // --- Pitches -------------------------------------------------------
    // Steps past 75 are taken as 75, velocities past 127 as 127 and an
    // unknown accidental as none.
    static MVPitch* CreatePitch(uint32_t step, MVAccidentalType accidental, uint32_t velocity);
    // Keeps the note's pitches low to high; returns the note's voice.
    MVVoice* AttachPitch(MVPitch* pitch, MVBaseNote* note);
    void DetachPitch(MVPitch* pitch);
    void SetPitchValue(MVPitch* pitch, uint32_t step);
    bool IsCurrentPitchLower(const MVPitch& a, const MVPitch& b) const;
    // Turns the pitch's note into a rest (the other pitches into saved)
    // and back.
    void SetRest(MVPitch* pitch, LVector<MVPitch*>& saved, bool toRest);
    void AddPitch(MVNote* to, const MVNote* from);

    // --- Semitone transposition (MVTranspose.h) --------------------------
    // Moves every sounding pitch of the cell, heard in fromKey, and spells
    // it anew in the cell's key; nothing on percussion staves.
    void TransposeCellSemitones(MVCell* cell, MVKeyType fromKey, int semitones);
    // The cells of first's stave from first on, up to end, a missing cell
    // or the first change of key.
    void TransposePassageSemitones(MVCell* first, MVKeyType fromKey, int semitones, MVCell* end);
    // Every cell in its own key; returns the bar count.
    uint32_t TransposeSemitones(int semitones);
    // How far (down <= 0, up >= 0) the cell's notes can move and stay on
    // the steps its clef shows; nothing written for a null cell.
    void GetValidTranspositionRange(MVCell* cell, int& down, int& up) const;
    // The same narrowed over bars and staves; firstBar or stave all ones
    // mean every bar or stave.
    void GetValidTranspositionRange(int& down, int& up, uint32_t firstBar, uint32_t barCount,
                                    uint32_t stave) const;

    // --- Note values and time --------------------------------------------
    float ComputeNoteDuration(const MVBaseNote* note) const;
    // The shortest note of the bar, never more than one beat.
    float GetMinimumNoteTime(const MVBar* bar) const;
    float GetTotalNoteTime(const MVVoice* voice) const;
    bool IsFullRest(const MVVoice* voice) const;
    // Score time still free in the bar; all ones without voice, cell or bar.
    uint32_t ComputeAvailableNoteTime(const MVVoice* voice) const;
    bool IsVoiceFull(const MVVoice* voice) const;
    bool IsBarFull(const MVBar* bar) const;
    void GetOverlapNotes(int32_t time, MVNote* note, LVector<MVAutoFormatNoteData>& list) const;
    bool IsNoteOverlapped(const LVector<MVAutoFormatNoteData>& list, const MVNote* note) const;
    bool IsNoteFullOverlapped(const LVector<MVAutoFormatNoteData>& list, const MVNote* note) const;
    int32_t GetOverlapTotalNoteTime(const LVector<MVAutoFormatNoteData>& list) const;
    bool IsNormalOverlap(const LVector<MVAutoFormatNoteData>& list) const;

    // --- Emptiness ---------------------------------------------------------
    // No voice of the cell's stave holds a note in its bar or later.
    bool IsEmptyStaffFromCell(const MVCell& cell) const;
    // No voice holds a note in the bar or later.
    bool IsEmptyFromBar(const MVBar& bar) const;

    // --- Page settings and texts ---------------------------------------
    void SetPageSize(LPaperSizeID id, float width, float height);
    void SetPageAlignment(MVPageAlignmentType alignment);
    // Switched off: A4 is never turned into US Letter.
    bool AlternatePageSizeA4AsLetter() const { return false; }
    // Null for a type outside 0-3.
    MVText* GetScoreText(MVTextType type);
    void SetScoreTextColor(MVTextType type, const LGuiColor& colour);
    float ComputeDefaultSystemHeightMM() const;

    // --- Parts and staves --------------------------------------------
    static MVPart* CreatePart();
    // Links the part before list position index, or at the end. False for
    // a null part or one already in the list.
    bool AttachPart(MVPart* part, unsigned index);
    // partTail when it still ends the list, else null.
    MVPart* KnownPartTail() const;
    // False when the part is not in the list or still has staves (they
    // would stay in the score without a part in the list).
    bool DetachPart(MVPart* part);
    // False (and nothing freed) for a part in the list or with staves.
    bool DestroyPart(MVPart* part);
    // +1 one place down, -1 one place up; a larger delta walks several
    // places and stops at the end of the list.
    void MovePart(MVPart* part, int delta);
    void SetPartVisible(MVPart* part, bool visible);
    // The list position of a part; kMVIndexNone when not in the list.
    uint32_t GetPartIndex(const MVPart* part) const;
    MVPart* GetPart(uint32_t index) const;
    uint32_t GetPartCount() const;

    static MVStave* CreateStave(MVStaffType type, unsigned lineCount);
    // Inserts a stave into an attached part, with the cells and spacings
    // kept by an earlier DetachStave (either may be null). False, and
    // nothing changed, for a stave already attached, a part not in the
    // list, or when memory ran out.
    bool AttachStave(MVStave* stave, MVPart* part, unsigned position, MVCell** cells, float* spacings);
    // Removes a stave; cells receives one cell per bar, spacings (optional)
    // one value per system in use. False, and nothing changed, for a stave
    // not attached to this score or when memory ran out.
    bool DetachStave(MVStave* stave, MVCell** cells, float* spacings);
    // A stave just added takes, bar by bar, the key the score's other
    // staves carry: the first stave with keys gives the concert key, which
    // is written for the stave's own transposition. Percussion staves and
    // a score without another stave with keys keep their keys.
    void SetStaveKeysFromScore(MVStave* stave);
    // False (and nothing freed) for a stave still attached.
    bool DestroyStave(MVStave* stave);
    static void DestroyDetachedCells(MVCell** cells, unsigned count);
    void MoveStaveInPart(MVStave* stave, int delta);
    void MarkStaveVoiceChanged(const unsigned* staveIndices, size_t count);
    void AdjustStaveAttachedObjects(unsigned staveIndex, float delta);
    void SetStaveType(MVStave* stave, MVStaffType type, unsigned lineCount, bool adjustMarks);
    void SetTabStaveTuning(MVStave& stave, const MVStringTuningProps& props, const char* presetName);
    void ResetTabStaveTuning(MVStave& stave);
    MVStave* GetStave(uint32_t index) const { return index < staveCount ? staves[index] : nullptr; }

    // --- Linked staves (MVLinkedStaves.cpp) -------------------------------
    // Counterparts on the staves linked with an element's stave, matched by
    // structure: the same bar, voice number and place in the voice, for
    // pitches the same step, for grace notes the same place in the chain.
    // A list receives one entry per linked stave that has a counterpart, in
    // the reverse order of the stave's list, and is left as it was when no
    // stave has one.
    MVNote* GetLinkedNote(const MVBaseNote& note, const MVCell& cell) const;
    void GetLinkedNotes(MVBaseNote& note, LList<MVLinked<MVBaseNote>>& out) const;
    void GetLinkedGraceNotes(MVBaseNote& note, LList<MVLinked<MVBaseNote>>& out) const;
    void GetLinkedPitches(MVPitch& pitch, LList<MVLinked<MVPitch>>& out) const;
    void GetLinkedCells(MVCell& cell, LList<MVLinked<MVCell>>& out) const;
    // Pairs for two elements of one stave, where both have counterparts.
    void GetLinkedNotePair(MVBaseNote& a, MVBaseNote& b,
                           LList<MVPairListable<MVBaseNote*, MVBaseNote*>>& out) const;
    void GetLinkedGraceNotePair(MVBaseNote& a, MVBaseNote& b,
                                LList<MVPairListable<MVBaseNote*, MVBaseNote*>>& out) const;
    void GetLinkedPitchPair(MVPitch& a, MVPitch& b, LList<MVPairListable<MVPitch*, MVPitch*>>& out) const;
    void GetLinkedCellPairs(MVCell& a, MVCell& b, LList<MVPairListable<MVCell*, MVCell*>>& out) const;

    // --- Drum kit maps ----------------------------------------------------
    // The score takes the map. A new map (id -1) gets the next user id; a
    // loaded one keeps its own. False, and the caller keeps the map, for a
    // null map, an id below 256 or already in use, or no id left.
    bool AttachCustomizedDrumKitMap(MVDrumKitMap* map, bool loaded);
    // Puts the replacement in place of the map with its id and returns the
    // old map, which the caller then owns; null when there is none.
    MVDrumKitMap* UpdateCustomizedDrumKitMap(MVDrumKitMap* replacement);
    void GetStavesUsingCustomizedDrumKitMap(LVector<unsigned>& out, unsigned id) const;
    // The caller owns the map returned.
    MVDrumKitMap* DetachCustomizedDrumKitMap(unsigned id);
    bool RenameCustomizedDrumKitMap(unsigned id, const char* name);

    // --- Bars ---------------------------------------------------------
    // One new cell per stave.
    MVBar* CreateBar(float bodyWidth);
    // max(cellCount, staveCount) cells; those past the staves have none.
    MVBar* CreateBar(unsigned cellCount);
    // False, and nothing attached, when a bar is null, already attached,
    // given twice, has not one cell per stave, or memory ran out.
    bool AttachBars(MVBar** newBars, unsigned count, unsigned at);
    // False for a bar not attached to this score or when memory ran out.
    bool DetachBars(MVBar* first, unsigned count);
    // Destroys the cells, then the bar. False for an attached bar.
    bool DestroyBar(MVBar* bar);
    MVBar* CloneBar(const MVBar& source);
    bool ReplaceBarCell(MVBar* bar, unsigned index, MVCell*& cell);
    void CopyBarPropertiesExclusive(MVBar* to, const MVBar* from);
    void CopyBarProperties(MVBar* to, const MVBar* from);
    // Notes of each voice, dynamics, chords, the hairpins, octave marks and
    // pedal lines listed in from, cell texts and handbell marks go from
    // from to to (MVCellContents.cpp); nothing when either is null.
    void MoveCellContents(MVCell* to, MVCell* from);
    void SetTimeSignature(MVBar* bar, const MVTimeSignature& signature);
    MVCell* SetClef(MVCell* cell, MVClefType clef, bool movePitches, MVCell* stop);
    MVCell* SetKeySignature(MVCell* cell, MVKeyType key, const MVCell* stop);
    // False, and nothing stored, for a null bar or a zero tempo or beat.
    bool SetBarTempo(MVBar* bar, unsigned barTempo, unsigned beatUnit, bool tempoMark, bool showTempoMark,
                     bool showText, const char* text);
    void UpdateBarTiming(MVBar* bar);
    MVBar* GetBar(uint32_t index) const { return index < barCount ? bars[index] : nullptr; }
    MVCell* GetCell(uint32_t barIndex, uint32_t staveIndex) const;
    // Stave i exists and its part is visible.
    bool IsStaveShown(uint32_t i) const
    {
        const MVStave* stave = i < staveCount ? staves[i] : nullptr;
        return stave && stave->part && stave->part->visible;
    }
    // A bar is laid out once it is attached and has a system.
    bool IsBarLaidOut(const MVBar* bar) const;

    // Before elements leave the score; RestoreConnections undoes each.
    void BreakConnections(MVBar* bar);
    void BreakConnections(MVCell* cell);
    void BreakConnections(MVVoice* voice);
    void BreakConnections(MVStave* stave);
    void RestoreConnections(MVBar* bar);
    void RestoreConnections(MVCell* cell);
    void RestoreConnections(MVVoice* voice);
    void RestoreConnections(MVStave* stave);

    // --- Cell marks ---------------------------------------------------
    // New detached marks with their kind's defaults; a chord takes the
    // score's chord name font and colour, a tempo change the type's
    // defaults when props is null. Null for a dynamics or handbell type
    // outside its table and for a chord that MVIsValidChordInfo refuses.
    static MVCellText* CreateCellText();
    static MVDynamics* CreateDynamics(MVDynamicsType type);
    static MVHandbellMark* CreateHandbellMark(MVHandbellMarkType type);
    MVChord* CreateChord(const MVChordInfo& info);
    static MVDynamicTempo* CreateDynamicTempo(MVDynamicTempoType type, const MVDynamicTempoProp* props);
    // Attaching and moving put the mark at the front of its list and widen
    // the last bar of a system to hold it. A mark already attached is
    // refused by the attach operations; the move operations detach it first.
    void AttachCellText(MVCellText* text, MVCell* cell);
    void AttachDynamicTempo(MVDynamicTempo* tempo, MVCell* cell);
    void AttachHandbellMark(MVHandbellMark* mark, MVCell* cell);
    // Shifted by dx; without target the mark stays detached. A mark whose
    // type or chord is out of range is not attached anywhere (nothing
    // changes).
    void MoveDynamics(MVDynamics* dynamics, MVCell* target, float dx);
    void MoveChord(MVChord* chord, MVCell* target, float dx);
    // Nothing without both.
    void MoveHandbellMark(MVHandbellMark* mark, MVCell* target, float dx);
    // A mark not found in its list is left as it is.
    void DetachCellText(MVCellText* text);
    void DetachDynamics(MVDynamics* dynamics);
    void DetachChord(MVChord* chord);
    void DetachHandbellMark(MVHandbellMark* mark);
    void DetachDynamicTempo(MVDynamicTempo* tempo);
    void SetCellTextFont(MVCellText* text, const LFontAttributes& font);
    // False, and the chord unchanged, for info that MVIsValidChordInfo
    // refuses.
    bool SetChordInfo(MVChord* chord, const MVChordInfo& info);
    // Tempo changes lose their note: of the note's bar, those bound to it
    // (appended to out); of a bar, all of them, moved to its first cell
    // and appended with their notes; of every bar, out emptied first.
    void UnbindDynamicTempoFromNote(LVector<MVDynamicTempo*>& out, const MVBaseNote* note);
    void ResetBarDynamicTempoBinding(LVector<MVDynamicTempoBindingNote>& out, MVBar* bar);
    void ResetAllDynamicTempoBinding(LVector<MVDynamicTempoBindingNote>& out);
    // The recorded bindings back, newest first, each only onto its note of
    // stave 0 in the change's own bar; the record is emptied.
    void RestoreDynamicTempoBinding(LVector<MVDynamicTempoBindingNote>& records);
    // Every cell text of from, stave by stave, to the front of to's cell
    // (their order reversed), widening to.
    void MoveBarText(MVBar& to, MVBar& from);
    // Widens the mark's bar, when it is laid out and ends its system, so
    // that the mark fits; returns the increase (0 when none).
    template <class T>
    float IncreaseBarBodyWidthToFit(T& mark);

    // --- Volta brackets and similes -----------------------------------
    // A new detached bracket at the head of voltaBrackets (newest first).
    MVVoltaBracket* CreateVoltaBracket(unsigned passes, bool open);
    // Refused for a bracket that still has a bar.
    void DestroyVoltaBracket(MVVoltaBracket* bracket);
    void DetachVoltaBracket(MVVoltaBracket* bracket);
    // The bar's own bracket, else the newest attached one over its index.
    MVVoltaBracket* GetVoltaBracket(const MVBar* bar);
    const MVVoltaBracket* GetVoltaBracket(const MVBar* bar) const;
    // The older per-bar volta; fixes the start and end flags of the
    // neighbours.
    void SetBarVolta(MVBar* bar, unsigned number, bool flag);
    // Before the bar leaves the score: the bracket shrinks off it, or is
    // detached when it was its only bar; out receives the undo record.
    void DetachBarFromVoltaBracket(MVBar& bar, MVVoltaBracket& bracket, LList<MVVoltaAttachment>& out);
    // Before a bracket is made over bars first..last: the records that cut
    // the brackets overlapping them (out is replaced).
    void GetSplitVoltaBracket(unsigned first, unsigned last, LList<MVVoltaAttachment>& out);
    static MVSimile* CreateSimileMark(MVSimileMarkType type, float value);
    // Nothing when the marked bars run past the last bar.
    void AttachSimileMark(MVSimile* simile, MVCell* cell);
    void DetachSimileMark(MVSimile* simile);
    // Layout of the brackets' lines, one segment per system crossed.
    void ComputeVoltaBracketsLayout();
    void ComputeVoltaBracketLayout(MVVoltaBracket* bracket);
    // Stave heights from the system's top: clears the top visible stave
    // and the noteheads and up-stems over bars first..last.
    float ComputeVoltaBracketHeightInSystem(const MVSystem& system, unsigned first, unsigned last);

    // --- Range marks (MVRangeMark.h) ------------------------------------
    // A new detached mark with two empty points, appended to the score's
    // vector of its kind; null for a type outside its table (hairpins 0-1,
    // octave marks 0-3, pedal lines 0-4).
    MVHairpin* CreateRangeMark(MVHairpinType type);
    MVOctaveMark* CreateRangeMark(MVOctaveMarkType type);
    MVPedalLine* CreateRangeMark(MVPedalLineType type);
    MVGuitarLine* CreateRangeMark(MVGuitarLineType type);
    MVVibrato* CreateRangeMark(MVVibratoType type);
    // Out of the score's vector and deleted; callers detach first.
    template <class T>
    void DestroyRangeMark(T* mark);
    // Listed in the start cell and, when it differs, in the end cell.
    template <class T>
    void AttachRangeMark(T* mark, MVCell* startCell, MVCell* endCell);
    template <class T>
    void DetachRangeMark(T* mark);
    // The contents of oldCell move to newCell; false when the mark has no
    // end there (it stays listed, the caller's walk moves on).
    template <class T>
    bool MoveRangeMark(MVCell* newCell, MVCell* oldCell, T* mark);
    // A note bound to one of the mark's ends went to cell.
    template <class T>
    bool MoveRangeMark(MVCell* cell, T* mark, MVNote* note);
    // A hidden part: the marks leave their other cells and the scene but
    // keep both cells in their points, for RestoreConnections.
    void DetachHairpins(MVCell& cell);
    void DetachOctaveMarks(MVCell& cell);
    void DetachPedalLines(MVCell& cell);
    void DetachGuitarLines(MVCell& cell);
    void DetachVibratos(MVCell& cell);
    // Undoes the five above: the marks are listed in their other cells again.
    static void RestoreRangeMarkRegistrations(MVCell& cell);
    // The newest attached mark of the vector that covers x in the cell.
    template <class T>
    static const T* GetRangeMark(const LVector<T*>& marks, const MVCell* cell, float x);
    // The octave shift of the newest octave mark over x in the cell.
    int GetTransposingOctaves(const MVCell* cell, float x) const;
    // The marks below the top line of their stave move by dy.
    template <class T>
    static void AdjustCellAttachedObjectsBindingPositionY(LList<T>& marks, float dy);
    // A cell going away: its marks are detached (their points lose every
    // cell, their notes in the cell become positions) and leave the scene.
    static void DetachRangeMarksOfCell(MVCell& cell);
    // The same before the score deletes a bar's cell, and every mark of the
    // score that still names the cell in a point (a hidden part lists its
    // marks in one cell only) is detached as well.
    void ForgetRangeMarkCell(MVCell& cell);
    // Before every cell goes at once: no mark names a cell any more, and
    // the cells' own lists are left for their destructors.
    void ReleaseRangeMarkCells();
    bool bRangeMarkCellsReleased = false;
    // A note going away: the points bound to it (or to its grace notes)
    // keep its place unbound.
    void UnbindRangeMarksFromNote(const MVBaseNote* note);
    // Bars from the start to the end of the longest range mark of the
    // score, or more: a mark overlapping another starts no further from it
    // than that, so the split looks only at the cells around a new mark.
    // Bars or cells that move make it unknown; it is counted again when
    // next asked for.
    uint32_t GetRangeMarkSpan();
    // Bars or cells that move lengthen or shorten the slurs across them too.
    void ForgetRangeMarkSpan()
    {
        bRangeMarkSpanKnown = false;
        bSlurSpanKnown = false;
    }
    uint32_t rangeMarkSpan = 0;
    bool bRangeMarkSpanKnown = true;
    // Within one layout: the range-mark passes look only at the marks
    // around the bars it touched, not at every mark of the score.
    bool bRangeMarkWalkNarrow = false;
    // The same for the texts, dynamics, chords, handbell marks and tempo
    // changes bound to the note or its grace notes, in a cell or not: the
    // note has left its cell by then, so its own list of bindings finds
    // them.
    void UnbindCellMarksFromNote(const MVBaseNote* note);
    // Layout: the points of each piece per system (MVRangeMarkLayout.cpp).
    template <class T>
    void ComputeRangeMarkLayout(T* mark);
    void ComputeHairpinLayout(MVHairpin* hairpin);
    // The driver's step: every attached mark of the score.
    void ComputeRangeMarksLayout();
    // Marks whose pieces or bars changed in the layout since tick get their
    // nodes refreshed and their start bar visited.
    void MarkRangeMarkScenes(uint64_t tick);
    template <class T>
    void ConstrainRangeMarkPosition(T* mark, const MVCell* cell, float maxX);
    template <class T>
    void StoreRangeMarkLayoutPosition(const T* mark, const MVCell* cell, MVRangeMarkLayout& out) const;
    template <class T>
    void RestoreRangeMarkLayoutPosition(T* mark, const MVCell* cell, const MVRangeMarkLayout& in);
    template <class T>
    void LayoutRangeMarkByRelativePosition(LVector<MVRangeMarkRelativePosition<T>>& entries, float width);

    // --- Lyrics ---------------------------------------------------------
    // Default style, no note, in no list.
    MVLyric* CreateLyric(unsigned char verse);
    // After after, else at the end of its note's list; widens the last bar
    // of a system to fit.
    void AttachLyric(MVLyric* lyric, MVLyric* after);
    void AttachLyricAtFirst(MVLyric* lyric);
    // The lyric that preceded it; null when it was first.
    MVLyric* DetachLyric(MVLyric* lyric);
    // Every lyric of the verse from the lyric's note (or from the start of
    // its stave and voice) on, out of their lists and into out in walk
    // order; the caller owns them.
    void DetachLyricVerse(MVLyric* lyric, LVector<MVLyric*>& out, bool fromStaveStart);
    void SetLyricBinding(MVLyric& lyric, const MVCellBinding& binding);
    void SetLyricString(MVLyric& lyric, const char* text);
    // Takes text's buffer over; text is left empty.
    void AssignLyricString(MVLyric& lyric, LStringLongTemplate<char>& text);
    // The lyric's own font; the override bits stay as they are.
    void SetLyricFont(MVLyric& lyric, const LFontAttributes& font);
    // What is given (a family, a size > 0 in millimetres, a style >= 0)
    // becomes the lyric's own and overrides its verse's.
    void SetLyricFont(MVLyric& lyric, const char* family, float size, int style);
    // Every lyric of the verse to height y; deltas receives y - each old
    // height, in walk order.
    void MoveLyricVerseVertically(MVLyric* lyric, float y, LVector<float>& deltas, bool fromStaveStart);
    // Adds deltas[i] to the i-th lyric of the verse (the negated deltas undo
    // a move).
    void MoveLyricVerseVertically(MVLyric* lyric, const LVector<float>& deltas, bool fromStaveStart);
    // The default y of a new lyric of the verse on the note.
    float GetDefaultLyricYPos(const MVNote& note, unsigned char verse) const;
    void SetDefaultLyricFont(const LFontAttributes& font);
    const LFontAttributes& GetLyricFont(unsigned char verse) const;
    void SetLyricFont(unsigned char verse, const LFontAttributes& font);
    void SetDefaultLyricColor(const LGuiColor& colour);
    LGuiColor GetLyricColor(unsigned char verse) const;
    void SetLyricColor(unsigned char verse, const LGuiColor& colour);
    // The verse follows the default colour again.
    void ResetLyricColor(unsigned char verse);
    // Hyphen and extender lines, one segment per system crossed.
    void ComputeLyricsLayout();
    // The lyrics of one voice; the note pass calls it while the voice is
    // at hand, and the lyric step for the voices it did not lay out.
    void ComputeVoiceLyricsLayout(MVVoice& voice);
    // The range marks that start in the cell, while the note pass has it
    // at hand; the range-mark step takes the rest.
    void ComputeCellRangeMarksLayout(MVCell& cell);
    void ComputeLyricLayout(MVLyric& lyric, MVNote& note);
    // Lyrics whose lines reach into a system the layout moved since tick
    // are visited by the next scene update.
    void MarkLyricScenes(uint64_t tick);

    // --- Tuplets ---------------------------------------------------------
    static MVTuplet* CreateTuplet(uint32_t unitTime);
    // Widens first..last to whole nested tuplets and finds the parent of a
    // new tuplet over them; false when no new tuplet can go there.
    bool ComputeNewTuplet(MVNote*& first, MVNote*& last, MVTuplet*& parent);
    // Nothing for a one-note span or ends in voices of different numbers.
    void AttachTuplet(MVTuplet* tuplet, MVNote* first, MVNote* last, MVTuplet* parent);
    // Out of the score, not deleted; its parent stays.
    void DetachTuplet(MVTuplet* tuplet);
    // Before the note leaves: it leaves the tuplet and its parents, whose
    // former state saved receives.
    void DetachNoteFromTuplet(MVNote* note, MVTuplet* tuplet, LVector<MVTupletAttachment>& saved);
    // The tuplets the note starts (starts) or ends, innermost first.
    void GetTupletHierarchy(MVNote& note, LVector<MVTuplet*>& out, bool starts);
    void GetTupletHierarchy(const MVNote& note, LVector<const MVTuplet*>& out, bool starts) const;
    // A tuplet whose other end stays in the score while one of its voices
    // leaves it (atStart: the voice holding the last note leaves).
    void BreakConnections(MVTuplet* tuplet, bool atStart);
    void RestoreConnections(MVTuplet* tuplet, bool atStart);
    // The tuplet members of a voice's break and restore.
    void BreakTupletConnections(MVVoice& voice);
    void RestoreTupletConnections(MVVoice& voice);
    // The layout of every tuplet of the shown staves (the driver's step).
    void ComputeTupletsLayout();
    void ComputeTupletLayout(MVVoice* voice);
    // The voice's tuplets laid out and marked, when all of them and their
    // outermost parents lie in the voice; false leaves them to the step.
    bool ComputeVoiceTupletsLayout(MVVoice& voice);
    // 0 above, 1 below.
    int ComputeTupletOrientation(const MVNote* first, const MVNote* last) const;

    // --- Members ------------------------------------------------------
    MVTitle title;
    MVText lyricistText;
    MVText composerText;
    MVText copyrightText;
    LList<MVPart> parts;
    // The last part of the list when known (null: walk the list), so that
    // appending parts one by one does not walk it every time.
    MVPart* partTail = nullptr;
    LArray<MVBar*> bars;
    LArray<MVStave*> staves;
    LArray<MVSystem*> systems;
    LArray<MVPage*> pages;
    uint32_t barCount = 0;
    // Room in bars: attaching grows it geometrically, so that bars
    // attached one at a time cost no copy of the whole array each.
    uint32_t barCapacity = 0;
    uint32_t staveCount = 0;
    uint32_t systemCount = 0;
    uint32_t systemCapacity = 0;
    uint32_t pageCount = 0;
    uint32_t pageCapacity = 0;
    LVector<MVSlur*> slurs;
    LVector<MVGlissando*> glissandi;
    LVector<MVHairpin*> hairpins;
    LVector<MVOctaveMark*> octaveMarks;
    LVector<MVPedalLine*> pedalLines;
    LList<MVSimile> similes;
    float pageHeight = 297.0f;
    float pageWidth = 210.0f;
    float staveHeight = 8.0f;
    float systemSpacingMM = 0;
    float staveSpacingMM = 0;
    float bottomMargin = 20.0f;
    float systemLeftOffset = 14.0f;
    float systemRightOffset = 14.0f;
    float defaultCellTextSize = 4.0f;
    float systemSpacing = 3.0f;
    float staveSpacing = 2.0f;
    LPaperSizeID paperSize = 5;
    MVPageAlignmentType pageAlignment = MVPageAlignmentVertical;
    int32_t clefRepetition = 2;
    int32_t keyRepetition = 2;
    int32_t timeRepetition = 0;
    int32_t partLabelRepetition = 2;
    int32_t fullLabelRepetition = 0;
    int32_t measureNumberMode = 1;
    int32_t pageNumberMode = 3;
    LFontAttributes partLabelFont;
    LFontAttributes tupletNumberFont;
    LFontAttributes measureNumberFont;
    LFontAttributes guitarLineFont;
    LFontAttributes fretNumberFont;
    float fretDigitWidths[10] = {};
    float fretDigitHeight = -1.0f;
    float braceIndent = 0;
    float fullLabelIndent = 0;
    float shortLabelIndent = 0;
    float titleSpacing = 15.0f;
    float dynamicsScale = 1.0f;
    uint32_t tempo = 120;
    uint32_t tempoBeatUnit = 64;
    MVLayoutDirtyFlag bLayoutDirty;
    // A change to the voices of the bar (when given) or to marks that
    // leaves every bar's time, bar lines, breaks and place alone; the
    // caller has marked the voices changed.
    void MarkLayoutDirtyIn(const MVBar* bar);
    // The voice is marked changed, and the layout told of its bar.
    void MarkVoiceLayoutDirty(MVVoice* voice);
    // The bars named since the layout became narrowly dirty.
    LVector<uint32_t> layoutNarrowBars;
    // A bar kept changed voices after a layout (on a hidden stave): the
    // layout after a narrow change cannot leave it out.
    bool bLayoutVoicesPending = false;
    bool bPartsDirty = false;
    bool bUnmodified = true;
    // Previews under way (MVScorePreview): their commits lay out what the
    // pointer shows but are no edit, so they leave bUnmodified alone.
    uint32_t nPreviewDepth = 0;
    LVector<MVBaseNote*> deferredNotes;
    LVector<MVPitch*> deferredPitches;
    bool bDeferDestruction = false;
    bool bSortVoiceOnMove = true;
    char szFilePath[260] = {};
    LVector<MVDrumKitMap*> drumKitMaps;
    uint32_t lastDrumKitMapId = 256;
    bool bShowPitchNames = false;
    MVWatermarkOption watermark;
    LFontAttributes defaultLyricFont;
    LFontAttributes verse0LyricFont;
    LVector<LFontAttributes> verseLyricFonts;
    LGuiColor defaultLyricColor;
    LGuiColor verse0LyricColor;
    bool bVerse0ColorSet = false;
    LVector<LGuiColor> verseLyricColors;
    LVector<bool> verseLyricColorSet;
    LVector<MVShiftSlide*> shiftSlides;
    LVector<MVStringArticulation*> stringArticulations;
    LVector<MVGuitarLine*> guitarLines;
    LVector<MVVibrato*> vibratos;
    bool bStrictMode = false;
    LFontAttributes numberedNotationFont;
    float numberedDigitWidths[8] = {};
    float numberedDigitHeight = -1.0f;
    // Four colours, owned.
    LGuiColor* voiceColors = nullptr;
    bool bVoiceStemDirections = false;
    LFontAttributes chordNameFont;
    LGuiColor chordNameColor;
    LList<MVVoltaBracket> voltaBrackets;
    // Lyrics attached since the score was made, less those detached: an
    // upper bound, so that a score without any skips the lyric pass.
    uint32_t lyricCount = 0;
    // The lyrics whose lines the last lyric pass carried over a system
    // break; valid during one layout.
    LVector<MVLyric*> continuedLyrics;
    // Tuplets attached less those detached: an upper bound, so that a score
    // without any skips the tuplet pass.
    uint32_t tupletCount = 0;
    // Ties given to pitches since the score was made, less those taken
    // off: an upper bound, so that a score without any skips the tie pass.
    uint32_t tieCount = 0;
    // Within one layout: the ties with a second piece, whose scene marks
    // wait until the bars and systems are marked.
    LVector<MVTie*> continuedTies;
    // Counts the layouts: what the note pass lays out of ties, slurs and
    // tuplets carries the count, and the later passes leave it alone.
    uint32_t connectionSerial = 0;
    // Within one layout: the bars the layout laid out or placed again, in
    // score order, each once, while bConnectionTouchedListed (else every
    // bar was), so that the connection passes visit only what reaches into
    // those.
    LVector<uint32_t> connectionTouched;
    bool bConnectionTouchedListed = false;
    bool IsBarConnectionTouched(uint32_t b) const { return ConnectionSpanTouched(b, b); }
    // Whether a bar from first to last (inclusive) was laid out or placed
    // again in this layout.
    bool ConnectionSpanTouched(uint32_t first, uint32_t last) const;
    // A bar's connections read the bars to reach.
    void ExtendConnectionReach(MVBar* bar, const MVBar* reach);
    // The bar's ties and syllable lines wait for this layout's passes.
    bool BarConnectionsTouched(const MVBar& bar) const;
    // A mark reaching into the bar changed: the next layout looks again at
    // the connections and marks reaching the bar. The bars so told are
    // listed, while the list holds them all.
    void TouchBarConnections(MVBar* bar);
    LVector<uint32_t> connectionMarkedBars;
    bool bConnectionMarkedListed = true;
    // Between whole layouts: the most bars past its own that the
    // connections of a bar reach, over the bars reaching no further than
    // kConnectionNearReach, and the bars reaching further.
    static constexpr uint32_t kConnectionNearReach = 64;
    uint32_t connectionNearReach = 0;
    LVector<uint32_t> connectionFarBars;
    bool bConnectionFarBarsListed = true;
    // Within one layout: every bar whose connections may read a touched
    // bar, in score order, when bConnectionBarsListed; else every bar.
    LVector<uint32_t> connectionBars;
    bool bConnectionBarsListed = false;
    // The bars the connection steps look into, as above.
    template <class F>
    void ForEachConnectionBar(F f)
    {
        if (!bConnectionBarsListed) {
            for (uint32_t b = 0; b < barCount; ++b)
                f(*bars[b]);
            return;
        }
        for (uint32_t b : connectionBars)
            if (b < barCount)
                f(*bars[b]);
    }
    // Scene change tracking: the tick of the last change that every scene
    // must visit whole, and the tick each scene root was last brought up
    // to date at.
    uint64_t sceneWholeStamp = 0;
    // The part names the system nodes were last marked for.
    uint64_t labelSignature = 0;
    // The next layout recomputes every page position and view, not only
    // those of what changed: set for a new score and when parts change.
    bool bLayoutWhole = true;
    // The clock when the last layout ended: a dirty mark asked outside a
    // layout since then may stand for any change, so the next is whole.
    uint64_t layoutTick = 0;
    // What the last line breaking took of every bar, by index: a layout
    // after an edit breaks lines again only from the system before the
    // first bar that differs, until it meets the old breaks.
    struct LayoutBarRecord {
        const MVBar* bar = nullptr;
        float bodyWidth = 0;
        float clefWidth = 0;
        float keyWidth = 0;
        float timeWidth = 0;
        float repeatMargin = 0;
        int32_t layoutBreak = 0;
        uint8_t shown = 0;
    };
    LVector<LayoutBarRecord> layoutBars;
    // The page room left after each system, by index, as the breaking
    // counted it.
    LVector<float> layoutPageRooms;
    // The settings the breaking read, folded into one number.
    uint64_t layoutSettings = 0;
    // The tick at which the layout last changed each system and page, by
    // index: the scene update visits only those changed since a root saw
    // them.
    LVector<uint64_t> systemStamps;
    LVector<uint64_t> pageStamps;
    // The indices stamped in one of those after floor, in the order
    // stamped, so that a look for those changed since a tick need not go
    // over every system or page.
    struct IndexStampLog {
        struct Entry {
            uint32_t index = 0;
            uint64_t tick = 0;
        };
        LVector<Entry> entries;
        uint64_t floor = 0;
        void Log(uint32_t index, uint64_t tick);
        bool Listed(uint64_t since) const { return since >= floor; }
        // The indices logged after since, ascending, each once; false (out
        // unspecified) without memory.
        bool GetSince(uint64_t since, LVector<uint32_t>& out) const;
        void Trim(uint64_t upTo);
    };
    IndexStampLog systemStampLog;
    IndexStampLog pageStampLog;
    // Stamps a system or page at tick; false without memory for it.
    bool StampSystem(uint32_t index, uint64_t tick);
    bool StampPage(uint32_t index, uint64_t tick);
    // The bars stamped for the scene (sceneStamp, cellHeaderStamp,
    // sceneMoveStamp) after barStampFloor, in the order stamped, so that a
    // scan since a tick need not look at every bar. A stamp the score
    // cannot be found from, or bars renumbered, leave the log short for
    // every scan since (BarStampsListed is false for those).
    struct BarStamp {
        uint32_t index = 0;
        const MVBar* bar = nullptr;
        uint64_t tick = 0;
    };
    LVector<BarStamp> barStamps;
    uint64_t barStampFloor = 0;
    static void LogBarStamp(const MVBar* bar, uint64_t tick);
    static void LogUnlistedBarStamp();
    // The log holds from now on.
    void ForgetBarStamps();
    bool BarStampsListed(uint64_t since) const;
    // The bars logged after since, in score order, each once; false (out
    // unspecified) without memory.
    bool GetBarStampsSince(uint64_t since, LVector<uint32_t>& out) const;
    // Entries no scan will ask for again: those at or before upTo.
    void TrimBarStamps(uint64_t upTo);
    static inline thread_local uint64_t s_unlistedBarStamp = 0;
    static constexpr uint64_t kBarStampLogLimit = 8192;
    struct SceneRootState {
        const MVSceneNode* root = nullptr;
        uint64_t seen = 0;
    };
    LVector<SceneRootState> sceneRoots;

private:
    void RenumberBars(uint32_t from);
    void RenumberStaves(uint32_t from);
    uint32_t GetFirstStaveIndex(const MVPart* part) const;
    void MarkSystemsDirty();
    void MarkStaveCellsChanged(const MVStave* stave);
    void WidenLastBarOfSystem(MVBar* bar);
    // UpdateBarTiming's last answer: the bar it looked up and the nearest
    // tempo mark at or before it (null: none), so that the next bar looks
    // back only as far as that bar. Forgotten when bars or tempo marks
    // change at or before it.
    const MVBar* tempoScanBar = nullptr;
    const MVBar* tempoScanSource = nullptr;
    void ForgetTempoScan(uint32_t from);
    void MarkTupletBars(const MVNote* note);
    // _AttachNote; true when attached, with the note before it (or null).
    bool LinkNoteIntoVoice(MVNote* note, MVVoice* voice, MVNote*& previous);
    void AdoptTuplet(MVNote* note, MVNote* previous);
    // The voices over the bars of the tuplet's outermost parent.
    void MarkTupletSpan(const MVTuplet* tuplet);
    void DetachNoteFromOneTuplet(MVNote* note, MVTuplet* tuplet, LVector<MVTupletAttachment>& saved);
    bool MovePartOnePlace(MVPart* part, bool down);
};

template <class T>
float MVScore::GetMaxBarPosition(const LList<T>& list)
{
    float m = 0;
    for (const T* mark = list.GetHead(); mark; mark = static_cast<const T*>(mark->next)) {
        const float position = mark->GetBarPosition();
        if (position > m)
            m = position;
    }
    return m;
}

// The kinds of note mark the templates serve.
template <>
bool MVScore::SetNoteMark<MVPauseMarkType>(MVBaseNote* note, const MVPauseMarkType& type);
template <>
bool MVScore::SetNoteMark<MVArpeggioType>(MVBaseNote* note, const MVArpeggioType& type);
template <>
bool MVScore::AttachNoteMark<MVPauseMark>(MVBaseNote* note, MVPauseMark* mark);
template <>
bool MVScore::AttachNoteMark<MVArpeggioMark>(MVBaseNote* note, MVArpeggioMark* mark);
template <>
bool MVScore::AttachNoteMark<MVSlideMark>(MVBaseNote* note, MVSlideMark* mark);
template <>
bool MVScore::AttachNoteMark<MVArticulationMark>(MVBaseNote* note, MVArticulationMark* mark);
template <>
void MVScore::DetachNoteMark<MVSlideMark>(MVSlideMark* mark);
template <>
void MVScore::DetachNoteMark<MVArticulationMark>(MVArticulationMark* mark);
template <>
void MVScore::DetachNoteMark<MVPauseMark>(MVPauseMark* mark);
template <>
void MVScore::DetachNoteMark<MVArpeggioMark>(MVArpeggioMark* mark);

// Volta pass sets as text, e.g. "1, 3-5" or with dots "1. 3.-5.". Parse
// returns the set with bit 31, 0 for an invalid text; buf holds 260
// characters.
// The effective style of a lyric: its verse's, with its own overrides.
LFontAttributes MVGetLyricFont(const MVScore& score, const MVLyric* lyric);
LGuiColor MVGetLyricColor(const MVScore& score, const MVLyric* lyric);
// The first lyric of the verse on the notes before note in its stave and
// voice, across bar lines; null when there is none.
MVLyric* MVGetPreviousLyric(const MVNote& note, unsigned char verse);

unsigned MVParseVoltaRangeText(const char* text);
void MVConvertVoltaToRangeText(char* buf, unsigned passes, bool withDots);
// The index of the last bar of bar i's bracket; i without one.
unsigned MVFindVoltaEndBar(const MVScore& score, unsigned i);
// The bar whose music bar i plays through the simile; -1 for none.
unsigned GetSimileRepeatSourceBar(const MVScore& score, unsigned i, const MVSimile& simile);

// Widths in stave heights of a key signature's accidentals and of a time
// signature; the glyphs come from the loaded glyph paths.
float MVKeySignatureWidth(MVKeyType key);
float MVTimeSignatureWidth(const MVTimeSignature& signature);

// The staff-step offset of a clef, used to keep pitches on their lines
// when the clef changes: -2, 10, 4, 6 for treble, bass, alto and tenor, 5
// for treble 8vb and 0 for any other.
int MVClefStepOffset(MVClefType clef);

// The score's layout commits within its life are a preview: what a tool
// shows under the pointer before anything is kept. The edit that keeps it
// goes through the editor's command road, which clears bUnmodified itself.
class MVScorePreview {
public:
    explicit MVScorePreview(MVScore* score) : m_score(score)
    {
        if (m_score)
            ++m_score->nPreviewDepth;
    }
    ~MVScorePreview()
    {
        if (m_score && m_score->nPreviewDepth > 0)
            --m_score->nPreviewDepth;
    }
    MVScorePreview(const MVScorePreview&) = delete;
    MVScorePreview& operator=(const MVScorePreview&) = delete;

private:
    MVScore* m_score;
};
