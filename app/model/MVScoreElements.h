#pragma once

#include <cstdint>

#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNodeLink.h"
#include "app/model/MVScoreTypes.h"
#include "app/model/MVText.h"
#include "app/model/MVTuplet.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "library/images/LImageBuffer.h"

// The elements the score, its bars, cells, voices and notes own whose own
// records are built on top of this model: tuplets, beams, cell marks, note
// marks, range marks, connections, voltas, similes and drum kit maps. Each is here with
// what ownership needs (a virtual destructor, a list link) so that the
// owners can free them; the element families replace these records with
// their full ones.

class MVBaseNote;
class MVCell;
class MVNote;
class MVPainter;
class MVPitch;
class MVSceneNode;
class MVSystem;

// One beam line of a voice. Kind 2 joins the stems of first to last; a
// partial beam (kind 0 at first pointing right, kind 1 at last pointing
// left) is a hook towards the other note. y is in stave heights below the
// top line of the first note's stave.
enum MVBeamKind : int32_t {
    MVBeamPartialRight = 0,
    MVBeamPartialLeft = 1,
    MVBeamFull = 2,
};

class MVBeam {
public:
    virtual ~MVBeam() = default;
    MVBeam* next = nullptr;
    MVBaseNote* firstNote = nullptr;
    MVBaseNote* lastNote = nullptr;
    float firstY = 0;
    float lastY = 0;
    MVBeamKind kind = MVBeamFull;
    // 0 stems up, 1 stems down.
    int32_t orientation = 0;
    MVNodeLink link;

    // Creates, refreshes or removes the beam's node under the root.
    void UpdateScene(MVSceneNode* root);
};

// Where a mark stands in its cell: a bar position x (stave heights from
// the start of the body), a height, a horizontal offset, and optionally the
// note it follows.
// The note a binding follows. Every binding of a note is on the note's own
// list, so that a destroyed note finds the marks bound to it at once
// instead of walking the score, and none is left pointing at a freed note.
// It reads as the note pointer it holds.
class MVBoundNote {
public:
    // What holds the binding: a destroyed note moves a cell mark or a
    // range-mark point to where the note stood.
    enum Owner : uint8_t {
        kOwnerOther = 0,
        kOwnerCellMark = 1,
        kOwnerPoint = 2,
    };

    MVBoundNote() = default;
    MVBoundNote(MVBaseNote* note) { Bind(note); }
    // The copy follows the same note; what owns it stays this one's.
    MVBoundNote(const MVBoundNote& other) { Bind(other.m_note); }
    MVBoundNote& operator=(const MVBoundNote& other)
    {
        Bind(other.m_note);
        return *this;
    }
    MVBoundNote& operator=(MVBaseNote* note)
    {
        Bind(note);
        return *this;
    }
    ~MVBoundNote() { Bind(nullptr); }

    operator MVBaseNote*() const { return m_note; }
    template <class T>
    explicit operator T*() const
    {
        return static_cast<T*>(m_note);
    }
    MVBaseNote* operator->() const { return m_note; }
    MVBaseNote* Get() const { return m_note; }

    // Set by the record that holds the binding; link is dirtied when a
    // destroyed note unbinds a cell mark.
    void SetOwner(Owner owner, MVNodeLink* link)
    {
        m_owner = owner;
        m_link = link;
    }
    Owner GetOwner() const { return m_owner; }
    MVNodeLink* GetOwnerLink() const { return m_link; }
    // The next binding on the same note.
    MVBoundNote* GetNextOnNote() const { return m_next; }

private:
    void Bind(MVBaseNote* note);

    MVBaseNote* m_note = nullptr;
    MVBoundNote* m_previous = nullptr;
    MVBoundNote* m_next = nullptr;
    MVNodeLink* m_link = nullptr;
    Owner m_owner = kOwnerOther;
};

struct MVCellBinding {
    float x = 0;
    float y = 0;
    float xOffset = 0;
    MVBoundNote note;
};

// One point of a range mark or a lyric line: a position in a cell.
struct MVBindingPosition {
    MVBindingPosition() { binding.note.SetOwner(MVBoundNote::kOwnerPoint, nullptr); }
    MVBindingPosition(MVCell* at, const MVCellBinding& place) : cell(at), binding(place)
    {
        binding.note.SetOwner(MVBoundNote::kOwnerPoint, nullptr);
    }
    MVBindingPosition(const MVBindingPosition& other) : cell(other.cell), binding(other.binding)
    {
        binding.note.SetOwner(MVBoundNote::kOwnerPoint, nullptr);
    }
    MVBindingPosition& operator=(const MVBindingPosition&) = default;

    // In the same cell (or both without one) by bar position; else by bar
    // index, false when either has no cell.
    bool operator<(const MVBindingPosition& other) const;
    // 0 above the stave, 1 upper half, 2 lower half, 3 below (also without
    // a cell); y receives the binding's y.
    int GetVerticalZone(float& y) const;
    // Stave heights in the system: the start of the cell's bar body and
    // the top of its stave; (0, 0) without cell, bar or system.
    LPointTemplate<float> GetCellPosition() const;

    MVCell* cell = nullptr;
    MVCellBinding binding;
};

// Marks bound to one place of a cell.
class MVCellMark {
public:
    MVCellMark() { binding.note.SetOwner(MVBoundNote::kOwnerCellMark, &link); }
    virtual ~MVCellMark() = default;
    // The bound note's bar position, else the binding's x.
    virtual float GetBarPosition() const;
    virtual MVCell* GetCell() { return cell; }
    virtual const MVCell* GetCell() const { return cell; }

    MVCellMark* next = nullptr;
    MVCellBinding binding;
    MVCell* cell = nullptr;
    MVNodeLink link;
};

// A free text of a cell.
class MVCellText : public MVCellMark {
public:
    // Creates or refreshes the mark's node under its cell's node.
    void UpdateScene(MVSceneNode* root);

    // Plain, in the default family at 3.528.
    MVCellText() : font(MVGetDefaultFontName(), 3.528f, LFontAttributes::kUnitContext, 0, 1.0f) {}

    LFontAttributes font;
    LStringLongTemplate<char> text;
    LGuiColor colour;
};

// Types 0-7 ppp to fff, 8 fp, 9 rf, 10 sfz, 11 sf, 12 fz, 13-15 pppppp to
// pppp, 16-18 ffff to ffffff.
enum MVDynamicsType : int32_t {
    MVDynamicsPPP = 0,
    MVDynamicsPP = 1,
    MVDynamicsP = 2,
    MVDynamicsMP = 3,
    MVDynamicsMF = 4,
    MVDynamicsF = 5,
    MVDynamicsFF = 6,
    MVDynamicsFFF = 7,
    MVDynamicsFP = 8,
    MVDynamicsRF = 9,
    MVDynamicsSFZ = 10,
    MVDynamicsSF = 11,
    MVDynamicsFZ = 12,
    MVDynamicsPPPPPP = 13,
    MVDynamicsPPPPP = 14,
    MVDynamicsPPPP = 15,
    MVDynamicsFFFF = 16,
    MVDynamicsFFFFF = 17,
    MVDynamicsFFFFFF = 18,
};
constexpr int32_t kMVDynamicsTypeCount = 19;

// Playback velocity of a dynamic; 78 for a type outside the table.
uint32_t MVGetDynamicVelocity(MVDynamicsType type);
// The display name; "" for a type outside the table.
const char* MVGetDynamicName(MVDynamicsType type);

class MVDynamics : public MVCellMark {
public:
    // Creates or refreshes the mark's node under its cell's node.
    void UpdateScene(MVSceneNode* root);

    explicit MVDynamics(MVDynamicsType t = MVDynamicsPPP) : type(t) {}

    MVDynamicsType type = MVDynamicsPPP;
};

// A chord symbol's name and chart.
struct MVChordInfo {
    static constexpr uint8_t kFretMuted = 255;
    static constexpr uint32_t kMaxStrings = 6;
    // display bits.
    static constexpr uint8_t kDisplayName = 1;
    static constexpr uint8_t kDisplayChart = 2;

    // Same chart and name; value and id are not compared.
    bool operator==(const MVChordInfo& other) const;
    bool operator!=(const MVChordInfo& other) const { return !(*this == other); }
    // True when a sorts before b: root letters in the order C D E F G A B,
    // then anything else, then the rest of the names as bytes.
    static bool CompareCMajor(const MVChordInfo& a, const MVChordInfo& b);
    // The fret baseFret + row is played on at least two strings.
    bool IsMultiplePlayString(unsigned row) const;

    char name[32] = {};
    // First string lowest: 0 open, 255 muted, else the fretted fret.
    uint8_t frets[kMaxStrings] = {kFretMuted, kFretMuted, kFretMuted, kFretMuted, kFretMuted, kFretMuted};
    // Carried along unchanged.
    int32_t value = -1;
    // 6 guitar, 4 ukulele.
    uint8_t stringCount = 6;
    uint8_t baseFret = 1;
    // One bit per fret row 0-4: a barre on that row.
    uint8_t barres = 0;
    uint8_t display = 0;
    // Predefined chord id, -1 for none.
    int32_t id = -1;
};

// A chord the model can hold: 1 to 6 strings and an id of -1 or of a
// predefined chart (MVPredefinedChords.h).
bool MVIsValidChordInfo(const MVChordInfo& info);

// Orders chord pointers by CompareCMajor, for sorting chord lists.
struct MVChordPointerLess {
    bool operator()(const MVChordInfo* a, const MVChordInfo* b) const { return MVChordInfo::CompareCMajor(*a, *b); }
};

class MVChord : public MVCellMark {
public:
    // Creates or refreshes the mark's node under its cell's node.
    void UpdateScene(MVSceneNode* root);

    // Plain, in the default family at 0.3, with an empty chart.
    MVChord() : font(MVGetDefaultFontName(), 0.3f, LFontAttributes::kUnitContext, 0, 1.0f) {}

    LFontAttributes font;
    MVChordInfo chordInfo;
    LGuiColor colour;
};

enum MVHandbellMarkType : int32_t {
    MVHandbellDamp = 0,
    MVHandbellEcho = 1,
    MVHandbellGyro = 2,
    MVHandbellLetVibrate = 3,
    MVHandbellMallet = 4,
    MVHandbellMalletLift = 5,
    MVHandbellMalletSuspend = 6,
    MVHandbellMartellato = 7,
    MVHandbellMartellatoLift = 8,
    MVHandbellPluck = 9,
    MVHandbellRing = 10,
    MVHandbellRingTouch = 11,
    MVHandbellShake = 12,
    MVHandbellThumbDamp = 13,
    MVHandbellTowerSwing = 14,
};
constexpr int32_t kMVHandbellMarkTypeCount = 15;

class MVHandbellMark : public MVCellMark {
public:
    // Creates or refreshes the mark's node under its cell's node.
    void UpdateScene(MVSceneNode* root);

    explicit MVHandbellMark(MVHandbellMarkType t = MVHandbellDamp) : type(t) {}

    MVHandbellMarkType type = MVHandbellDamp;
};

class MVBar;

// The kinds of tempo change; each sets its own default text and value.
enum MVDynamicTempoType : int32_t {
    MVDynamicTempoCustom = 0,
    MVDynamicTempoATempo = 1,
    MVDynamicTempoTempoPrimo = 2,
    MVDynamicTempoRit = 3,
    MVDynamicTempoRall = 4,
    MVDynamicTempoAccel = 5,
    MVDynamicTempoPocoRit = 6,
    MVDynamicTempoPocoRall = 7,
    MVDynamicTempoPocoAccel = 8,
    MVDynamicTempoMoltoRit = 9,
    MVDynamicTempoMoltoRall = 10,
    MVDynamicTempoMoltoAccel = 11,
};

// A tempo in beats per minute and the beat it counts, score time units.
struct MVTempoData {
    uint32_t tempo = 0;
    uint32_t beatUnit = 0;
};

// What a tempo change shows and aims at: value is a percentage of the
// tempo in force when bPercent is set, else beats per minute.
class MVDynamicTempoProp {
public:
    // The type's default text and value in the default family at 0.5.
    explicit MVDynamicTempoProp(MVDynamicTempoType type = MVDynamicTempoCustom);

    char text[260] = {};
    LFontAttributes font;
    bool bPercent = false;
    int32_t value = 0;
};

// A gradual tempo change, kept by its bar and shown on the top stave.
class MVDynamicTempo : public MVCellMark {
public:
    explicit MVDynamicTempo(MVDynamicTempoType t = MVDynamicTempoCustom) : properties(t), type(t) {}
    MVDynamicTempo(MVDynamicTempoType t, const MVDynamicTempoProp& props) : properties(props), type(t) {}

    // Creates or refreshes the mark's node under the bar's node.
    void UpdateScene(MVSceneNode* root);

    // The tempo the change leads to from the tempo in force (current) and
    // the one before the last change (before); tempo and beat unit 0 for a
    // type that names no target.
    MVTempoData CalculateTargetTempo(const MVTempoData& before, const MVTempoData& current) const;
    // The tempo after elapsed of total on the way from start to target,
    // counted in start's beat unit.
    static unsigned CalculateTempo(const MVTempoData& start, const MVTempoData& target, unsigned total,
                                   unsigned elapsed);

    MVDynamicTempoProp properties;
    MVDynamicTempoType type = MVDynamicTempoCustom;
    MVBar* bar = nullptr;
};

// A tempo change and the note it was bound to, kept while a command has
// unbound it.
struct MVDynamicTempoBindingNote {
    MVDynamicTempo* tempo = nullptr;
    MVBaseNote* note = nullptr;
    // The cell it stood in: a reset moves it to its bar's first cell.
    MVCell* cell = nullptr;
};

class MVSystem;

// How many bars a simile mark repeats; any other value covers no bar.
enum MVSimileMarkType : uint32_t {
    MVSimileRepeatOneBar = 1,
    MVSimileRepeatTwoBars = 2,
};

// A repeat-bar sign in one cell; every cell it covers points back at it.
class MVSimile {
public:
    virtual ~MVSimile() = default;
    MVSimile* next = nullptr;
    MVSimileMarkType type = MVSimileRepeatOneBar;
    // The cell of the first repeated bar; kept while detached so that the
    // mark can be attached there again.
    MVCell* cell = nullptr;
    // Stored in files; 0 for new marks.
    float value = 0;
    MVNodeLink link;
    void UpdateScene(MVSceneNode* root);
};

// One end of a volta bracket's line in one system, in stave heights: x
// from the start of the system's music, y from the system's top.
struct MVVoltaPoint {
    MVSystem* system = nullptr;
    float x = 0;
    float y = 0;
};

// A first or second ending over a run of bars across all staves.
class MVVoltaBracket {
public:
    // Bit 31 of passes marks a set (bit i for pass i + 1); without it,
    // passes is the single pass number of older scores.
    static constexpr uint32_t kPassSet = 0x80000000u;

    // Detached, with the passes, the open flag and the default bold font.
    explicit MVVoltaBracket(unsigned passes = 0, bool open = false);
    MVVoltaBracket(const MVVoltaBracket&) = delete;
    MVVoltaBracket& operator=(const MVVoltaBracket&) = delete;
    // Frees the points and the links.
    virtual ~MVVoltaBracket();

    // Every segment's nodes leave the scene.
    void DetachFromScene();
    void UpdateScene(MVSceneNode* root);

    MVVoltaBracket* next = nullptr;
    // No closing hook at the end.
    bool bOpen = false;
    // Null while detached; endBar may equal startBar.
    MVBar* startBar = nullptr;
    MVBar* endBar = nullptr;
    uint32_t passes = 0;
    LFontAttributes font;
    // Set by the layout when it rebuilt points.
    bool bSegmentsChanged = false;
    // Owned. Start and end of the line in each system the bracket
    // crosses: 2k + 2 records over k system breaks.
    LVector<MVVoltaPoint*> points;
    // Owned: one scene link per segment.
    LVector<MVNodeLink*> links;
};

// One saved change of a bracket, applied by the volta commands: both bars
// null detaches it (setting bDetached and remembering its bars), one bar
// exchanges that end, both attach it between them.
class MVVoltaAttachment {
public:
    virtual ~MVVoltaAttachment() = default;
    MVVoltaAttachment* next = nullptr;
    MVVoltaBracket* bracket = nullptr;
    MVBar* startBar = nullptr;
    MVBar* endBar = nullptr;
    bool bDetached = false;
};

// One end of a slur's piece in one system, in stave heights: x from the
// start of the system's music, y from its top; dx and dy place the inner
// control point next to it (dx along the chord as a fraction of it, dy
// across it, positive upward).
struct MVSlurPoint {
    MVSystem* system = nullptr;
    float x = 0;
    float y = 0;
    float dx = 0;
    float dy = 0;
};

// Score-wide marks, kept in the score's vectors.
class MVSlur {
public:
    MVSlur() = default;
    MVSlur(const MVSlur&) = delete;
    MVSlur& operator=(const MVSlur&) = delete;
    // Leaves both ends' lists, frees the points and the links.
    virtual ~MVSlur();

    // Both ends set, and each lists the slur.
    bool IsAttached() const;
    // Attached, starting in voice number voice of stave staveIndex.
    bool IsAttachedOn(uint32_t staveIndex, uint32_t voice) const;
    // Every segment's nodes leave the scene.
    void DetachFromScene();
    void UpdateScene(MVSceneNode* root);

    // Owned. Start and end of the piece in each system the slur crosses:
    // 2k + 2 records over k system breaks.
    LVector<MVSlurPoint*> curves;
    // Owned: one scene link per piece.
    LVector<MVNodeLink*> links;
    // Null while that end is detached.
    MVBaseNote* start = nullptr;
    MVBaseNote* end = nullptr;
    // 0 above, 1 below, 2 automatic; the layout writes it unless the user
    // fixed it.
    MVOrientation placement = MVOrientationUp;
    bool bPlacementSet = false;
    // Set by the layout when the pieces were made again; the scene update
    // makes the links again and clears it.
    bool bRelink = false;
    bool bPhraseMark = false;
    // The layout that laid it out last (the score's connection serial).
    uint32_t layoutSerial = 0;
};
// Pitch connections and bends: app/model/MVPitchConnections.h.
class MVGlissando;
class MVShiftSlide;
class MVStringArticulation;
// Range marks: app/model/MVRangeMark.h, included at the end.
class MVHairpin;
class MVOctaveMark;
class MVPedalLine;
class MVGuitarLine;
class MVVibrato;

// Marks bound to one note.

// Articulations. Fermata and the bowings (6, 11, 12) are staff marks: they
// stand above the stave and stack among themselves; the others are note
// marks, stacked at the notehead.
enum MVAccentType : int32_t {
    MVAccentNone = 0,
    MVAccentStaccato = 1,
    MVAccentStaccatissimo = 2,
    MVAccentAccent = 3,
    MVAccentStrong = 4,
    MVAccentTenuto = 5,
    MVAccentFermata = 6,
    MVAccentPizzicatoLeft = 7,
    MVAccentPizzicatoSnap = 8,
    MVAccentPizzicatoNail = 9,
    MVAccentNaturalOpen = 10,
    MVAccentUpBow = 11,
    MVAccentDownBow = 12,
};

// Distance of a mark from its notehead, stave heights; 0 for other types.
float MVAccentOffset(MVAccentType type);

template <class T>
class LList;

enum MVPauseMarkType : int32_t {
    MVPauseMarkNone = 0,
    MVPauseMarkBreath = 1,
    MVPauseMarkCaesura = 2,
};
enum MVArpeggioType : int32_t {
    MVArpeggioNone = 0,
    MVArpeggioNoArrow = 1,
    MVArpeggioUp = 2,
    MVArpeggioDown = 3,
};
// 0-1 lead into the note from its left, 2-3 out of it to the right.
enum MVSlideType : int32_t {
    MVSlideInAbove = 0,
    MVSlideInBelow = 1,
    MVSlideOutUp = 2,
    MVSlideOutDown = 3,
};
enum MVLineType : int32_t {
    MVLineStraight = 0,
    MVLineCurved = 1,
    MVLineWavy = 2,
};
// 0 none; 1-4 strokes through the stem, 5 buzz roll; 10-13 strokes
// between the note and the next one. 6-9 mean nothing.
enum MVTremoloType : int32_t {
    MVTremoloNone = 0,
    MVTremoloEighth = 1,
    MVTremolo16th = 2,
    MVTremolo32nd = 3,
    MVTremolo64th = 4,
    MVTremoloBuzzRoll = 5,
    MVTremoloTwoNoteEighth = 10,
    MVTremoloTwoNote16th = 11,
    MVTremoloTwoNote32nd = 12,
    MVTremoloTwoNote64th = 13,
};

// The vocabularies: whether a value names something. Values from files
// and commands are checked with them before they reach a note, so that no
// table is ever indexed out of range.
bool MVIsValidAccentType(int32_t type);
bool MVIsValidPauseMarkType(int32_t type);
bool MVIsValidArpeggioType(int32_t type);
bool MVIsValidSlideType(int32_t type);
bool MVIsValidLineType(int32_t type);
// 0-5 and 10-13.
bool MVIsValidTremoloType(int32_t type);
// Ornaments 0-6 and note-head groups 0-8, the rows of their glyph tables.
bool MVIsValidOrnamentType(int32_t type);
bool MVIsValidNoteHeadGroup(int32_t type);

// The display names of the vocabularies (index by type; the checks above
// say which indexes exist).
extern const char* const arAccentName[13];
extern const char* const arPauseMarkName[3];
extern const char* const arArpeggioName[4];
extern const char* const arSlideStraightName[4];
extern const char* const arSlideName[4];
extern const char* const arOrnamentName[7];
// Indexed by type - 1 and type - 10.
extern const char* const arSingleNoteTremoloName[5];
extern const char* const arTwoNoteTremoloName[4];

// A mark of one note: its kind, the note and the user's displacement.
template <class T>
class MVNoteMark {
public:
    MVNoteMark() = default;
    MVNoteMark(T t, MVBaseNote* n) : type(t), note(n) {}
    MVNoteMark(const MVNoteMark&) = delete;
    MVNoteMark& operator=(const MVNoteMark&) = delete;
    virtual ~MVNoteMark() { note = nullptr; }
    virtual void UpdateScene(MVSceneNode* root) = 0;

    T type{};
    MVBaseNote* note = nullptr;
    // Stave heights.
    float xOffset = 0;
    float yOffset = 0;
    MVNodeLink link;
};

class MVArticulationMark : public MVNoteMark<MVAccentType> {
public:
    MVArticulationMark() = default;
    MVArticulationMark(MVAccentType t, MVBaseNote* n) : MVNoteMark(t, n) {}
    // Makes the mark's node under the note's node and, while dirty, places
    // it above or below the note, stacked with the note's other marks.
    void UpdateScene(MVSceneNode* parent) override;

    // Stacks a mark at page height y among the note's marks: upward when
    // above, else downward (staff marks always end above the stave).
    void AdjustPositionY(float& y, MVAccentType t, bool above);
    void AdjustPositionTop(float& y, MVAccentType t);
    void AdjustPositionBottom(float& y, MVAccentType t);
    // Stave heights taken by the note marks of the list other than t (only
    // those of lower types with lowerOnly); staff marks never count.
    static float GetNoteOffsetY(MVAccentType t, const LList<MVArticulationMark>& marks, bool lowerOnly);
    // 0.5 for each staff mark of the list with a lower type than t.
    static float GetStaffOffsetY(MVAccentType t, const LList<MVArticulationMark>& marks);

    MVArticulationMark* next = nullptr;
};
// Breath marks and caesuras.
class MVPauseMark : public MVNoteMark<MVPauseMarkType> {
public:
    using MVNoteMark::MVNoteMark;
    void UpdateScene(MVSceneNode* root) override;
};
class MVArpeggioMark : public MVNoteMark<MVArpeggioType> {
public:
    using MVNoteMark::MVNoteMark;
    void UpdateScene(MVSceneNode* root) override;
};
class MVSlideMark : public MVNoteMark<MVSlideType> {
public:
    MVSlideMark() = default;
    MVSlideMark(MVSlideType t, MVLineType line, MVBaseNote* n) : MVNoteMark(t, n), lineType(line) {}
    void UpdateScene(MVSceneNode* root) override;
    // A slide into the note; else one out of it.
    bool IsSlideIn() const { return type == MVSlideInAbove || type == MVSlideInBelow; }

    MVLineType lineType = MVLineStraight;
};

// The played note type of a tremolo that plays nothing faster.
constexpr MVNoteType kMVNoteTypeNone = static_cast<MVNoteType>(7);

// Single-note types 1-5, two-note types 10-13 (joining the owning note to
// the next one). A two-note tremolo is kept by the first note of the pair.
class MVTremolo {
public:
    static constexpr int32_t kFirstTwoNoteType = 10;

    MVTremolo() = default;
    MVTremolo(MVTremoloType t, MVBaseNote* n) : type(t), note(n) {}
    MVTremolo(const MVTremolo&) = delete;
    MVTremolo& operator=(const MVTremolo&) = delete;
    virtual ~MVTremolo() { note = nullptr; }
    // The strokes through the stem under the note's node, or those between
    // the two notes under the cell's node.
    void UpdateScene(MVSceneNode* root);

    // Strokes drawn for a type: 1-4 for 1-4 and 10-13, 1 for 5, else 0.
    static uint32_t GetStrokeNumber(int32_t type);
    // Notes played for one written: 2, 4, 8, 16 by stroke count, 16 for the
    // buzz roll, else 1; playedType receives their note type (7 for none).
    static uint32_t GetPlayTimes(int32_t type, MVNoteType& playedType);
    // The note a two-note tremolo on note joins: the next note of its bar
    // and voice when it has the same note type and dots; null for a rest.
    static MVBaseNote* FindTwoNoteTremoloTarget(MVBaseNote& note);
    static const MVBaseNote* FindTwoNoteTremoloTarget(const MVBaseNote& note);
    // Drawn: a type, on a note that is not a rest, off numbered staves.
    bool ShowTremolo() const;

    MVTremoloType type = MVTremoloNone;
    MVBaseNote* note = nullptr;
    MVNodeLink link;
};

class MVLyric {
public:
    // Bits of overrides: which of the lyric's own style values replace the
    // verse style.
    static constexpr uint8_t kOverrideFamily = 1;
    static constexpr uint8_t kOverrideSize = 2;
    static constexpr uint8_t kOverrideStyle = 4;
    static constexpr uint8_t kOverrideColor = 8;

    MVLyric();
    MVLyric(const MVLyric&) = delete;
    MVLyric& operator=(const MVLyric&) = delete;
    // Frees the segment links and clears the text's link.
    virtual ~MVLyric();
    // The note's bar position, else binding.x.
    virtual float GetBarPosition() const;
    // The note's cell; null without a note or on a grace note.
    virtual MVCell* GetCell();
    virtual const MVCell* GetCell() const;

    // Marks the links for the next scene update and sets bSegmentsChanged.
    void Dirty();
    void UpdateScene(MVSceneNode* root);
    void UpdateSegment(MVSceneNode* root, MVNodeLink& segmentLink, const MVBindingPosition& from,
                       const MVBindingPosition& to);
    void DetachFromScene();
    // The point is the lyric's own place (its cell and binding).
    bool IsStartPoint(const MVBindingPosition& point) const;
    // The point is where the lyric's line ends (its own place without one).
    bool IsEndPoint(const MVBindingPosition& point) const;

    MVLyric* next = nullptr;
    // UTF-8; empty hides the lyric from layout and file writing.
    LStringLongTemplate<char> text;
    uint8_t overrides = 0;
    LFontAttributes font;
    LGuiColor color;
    // 0-5.
    uint8_t verse = 0;
    // Joined to the next syllable of the verse.
    bool bHyphen = false;
    // Held over the following notes.
    bool bExtender = false;
    // note is the owning note; y is from the stave's top line; x is unused
    // while a note is bound.
    MVCellBinding binding;
    MVNodeLink link;
    // Layout result: 2k + 1 points over k system breaks; the lyric itself
    // starts the first segment. Empty means no line.
    LVector<MVBindingPosition> segments;
    // Owned: one scene link per segment.
    LVector<MVNodeLink*> segmentLinks;
    bool bSegmentsChanged = false;
    // The text editor is on this lyric.
    bool bEditing = false;
    // What the lyric's nodes showed after the last layout: a layout that
    // leaves it as it was leaves the nodes alone.
    uint64_t sceneSignature = 0;
};

// Marks bound to one pitch.

// A tie from a pitch to the pitch of the same step in the next note of the
// voice. The start pitch owns it; the end is found by the layout.
class MVTie {
public:
    // A note held across many bars has a tie per bar line.
    L_SMALL_OBJECT_ALLOCATION

    MVTie() = default;
    MVTie(const MVTie&) = delete;
    MVTie& operator=(const MVTie&) = delete;
    // Leaves both pitches: neither keeps a pointer to it.
    virtual ~MVTie();

    // Both segments' nodes leave the scene.
    void DetachFromScene();
    void UpdateScene(MVSceneNode* root);

    MVPitch* from = nullptr;
    // Null while the tie has no end.
    MVPitch* to = nullptr;
    // Offsets of the curve's start from the notehead, stave heights.
    float yOffset = 0;
    float xOffset = 0;
    float length = 0;
    float height = 0.2f;
    // The cell where a second piece starts in the next system, or null.
    MVCell* secondCell = nullptr;
    float secondOffset = 0.2f;
    float secondLength = 0;
    float secondHeight = 0.2f;
    MVOrientation orientation = MVOrientationUp;
    bool bOrientationSet = false;
    // The first segment and the continuation in the next system.
    MVNodeLink links[2];
};
class MVBend;

// The watermark settings of a score; a new option shows nothing.
class MVWatermarkOption {
public:
    MVWatermarkOption();
    // The cached image cannot be shared.
    MVWatermarkOption(const MVWatermarkOption&) = delete;
    MVWatermarkOption& operator=(const MVWatermarkOption&) = delete;

    // A null or empty path clears it; at most 259 characters are kept. The
    // cached image is dropped either way, so the next drawing reloads it.
    void SetWatermarkImagePath(const char* path);
    // The image in the page box (0, 0, width, height) at its size and
    // placement; loads and fades it on first use. False when nothing was
    // drawn.
    bool DrawWatermarkImage(MVPainter& painter, float width, float height) const;

    bool bShowText = false;
    char szText[260] = {};
    LGuiColor color;
    LFontAttributes font;
    // 0 left, 1 centre, 2 right; 0 top, 1 centre, 2 bottom.
    int32_t textHorizontalAlignment = 1;
    int32_t textVerticalAlignment = 1;
    // Percent.
    int32_t textOpacity = 10;
    bool bDiagonal = false;
    // The other placement of the text watermark on the page.
    bool bAlternativeLayout = false;
    bool bShowImage = false;
    char szImagePath[260] = {};
    int32_t imageHorizontalAlignment = 1;
    int32_t imageVerticalAlignment = 1;
    // Percent; the size is of the page.
    int32_t imageOpacity = 10;
    int32_t imageSize = 10;
    bool bShowInEditor = false;
    // The image as last loaded and faded; filled by drawing, which is const.
    mutable LImageBuffer cachedImage;
};

#include "app/model/MVRangeMark.h"
