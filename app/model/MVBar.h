#pragma once

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "app/model/MVNote.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVBar;
class MVCell;
class MVSceneNode;
struct MVCellMarkRelativeLayout;
struct MVCellMarkRelativePosition;
struct MVRelativePosition;
template <class T>
struct MVRangeMarkRelativePosition;
class MVStave;
class MVSystem;

// One of the four voices of a cell.
class MVVoice {
public:
    MVVoice() = default;
    MVVoice(const MVVoice&) = delete;
    MVVoice& operator=(const MVVoice&) = delete;
    // Tuplets first: they point into the notes.
    ~MVVoice();

    // The note's place in the list; -1 for a note of another voice.
    int32_t GetNoteIndex(const MVNote& note) const;
    // Orders the list by position; notes at equal positions keep their
    // order, so the result is the same on every machine.
    void SortNotes();
    // The layout must redo the voice's notes: sets bChanged and tells the
    // voice's bar, so that the note pass looks only at bars that have such
    // voices. Set bChanged through this, never directly.
    void MarkChanged();

    LList<MVBeam> beams;
    LList<MVNote> notes;
    LList<MVTuplet> tuplets;
    // Not owned: tuplets of another voice that end here.
    LVector<MVTuplet*> foreignTuplets;
    MVCell* cell = nullptr;
    bool bChanged = true;
    // A note of the voice may start a tie: set when a tie is given, made
    // exact each time the voice is laid out, so that the tie pass skips the
    // voices without one.
    bool bMayStartTies = false;
    uint32_t index = 0;
    // The layout whose note pass laid out the voice's ties, slurs and
    // tuplets with it, while they were at hand; the later passes skip them.
    uint32_t connectionSerial = 0;
};

// The range marks that start or end in a cell; few cells have any, so a
// cell pays one pointer for them until it takes one. Not owned.
struct MVCellRangeMarks {
    L_SMALL_OBJECT_ALLOCATION

    LVector<MVHairpin*> hairpins;
    LVector<MVOctaveMark*> octaveMarks;
    LVector<MVPedalLine*> pedalLines;
    LVector<MVGuitarLine*> guitarLines;
    LVector<MVVibrato*> vibratos;
};

// What a cell without range marks reads.
extern const MVCellRangeMarks kMVNoCellRangeMarks;

// A dynamics mark or tempo change with the fine time of its place in its
// cell, for taking a cell's marks in time order.
template <class T>
struct MVTimedBindingItemRef {
    T* item = nullptr;
    uint32_t time = 0;

    // At one time the mark further left comes first.
    bool operator==(const MVTimedBindingItemRef& other) const
    {
        return time == other.time && (item == other.item || !(*this < other || other < *this));
    }
    bool operator<(const MVTimedBindingItemRef& other) const
    {
        if (time != other.time)
            return time < other.time;
        if (!item || !other.item || item == other.item)
            return false;
        return item->GetBarPosition() < other.item->GetBarPosition();
    }
};

// The fine time (8,192 to the whole note) at which a mark bound as given
// stands in the cell: the start of its note when a voice holds that note,
// else the most any voice has played before the mark's place.
uint32_t MVGetTimePositionInCell(const MVCell& cell, const MVCellBinding& binding);

// The part of one bar on one stave.
class MVCell {
public:
    // A long score has a cell per bar and stave.
    L_SMALL_OBJECT_ALLOCATION

    static constexpr uint32_t kVoiceCount = 4;

    MVCell();
    // Clef and key only; everything else starts empty.
    MVCell(const MVCell& other);
    MVCell& operator=(const MVCell&) = delete;
    ~MVCell();

    void MarkVoicesChanged();
    // A cell text, dynamic, chord symbol or range-mark registration.
    bool HasAttachment() const;
    // The note after which a note at x would follow, over all voices: the
    // one whose successor stands at or after x and starts earliest; time
    // is that start in fine time (0 with null when x is at or before the
    // first note of a voice, all ones with null when no voice reaches x).
    MVNote* FindNoteBefore(float x, uint32_t& time) const;
    // Of the notes at or after x that end after time (fine time), the one
    // ending soonest; null when none.
    MVNote* FindNoteAfter(float x, uint32_t time) const;
    // Creates, refreshes or removes the cell's nodes under the root.
    void UpdateScene(MVSceneNode* root);
    // The marks of the list that have a cell, each with its time in that
    // cell, ascending by time; for T = MVDynamics and MVDynamicTempo.
    template <class T>
    static void GetSortedBindingItems(const LList<T>& list, LVector<MVTimedBindingItemRef<T>>& out);

    // Free marks relative to the notes around them (MVCellMarkPositions.h).
    // False when the cell has no bar.
    bool CaptureMarkRelativePosition(float x, MVRelativePosition& out) const;
    // Appends the marks of the list that are not bound to a note; for cell
    // texts, dynamics, chords and tempo marks.
    template <class T>
    void CaptureCellMarkRelativePosition(const LList<T>& marks, LVector<MVCellMarkRelativePosition>& out) const;
    void CaptureCellMarkRelativeLayout(MVCellMarkRelativeLayout& out) const;
    // Range-mark ends in this cell that no note binds, relative to their
    // notes; the single form is true when the record has a mark.
    template <class T>
    void CaptureRangeMarkRelativePosition(LVector<T*>& marks, LVector<MVRangeMarkRelativePosition<T>>& out) const;
    template <class T>
    bool CaptureRangeMarkRelativePosition(MVRangeMarkRelativePosition<T>& record) const;

    // The range marks; all empty when the cell has none.
    const MVCellRangeMarks& Marks() const { return m_marks ? *m_marks : kMVNoCellRangeMarks; }
    // The cell's own range marks, made on first use; null when memory ran
    // out.
    MVCellRangeMarks* EditMarks();
    // The cell has taken range marks at some time.
    bool HasRangeMarks() const { return m_marks != nullptr; }

    MVBar* bar = nullptr;
    MVStave* stave = nullptr;
    MVClefType clef = MVClefTreble;
    MVKeyType key = MVKeyC;
    MVVoice voices[kVoiceCount];
    LList<MVCellText> cellTexts;
    LList<MVDynamics> dynamics;
    LList<MVChord> chords;
    LList<MVHandbellMark> handbellMarks;
    float pageX = 0;
    float pageY = 0;
    MVNodeLink link;
    MVNodeLink clefLink;
    MVNodeLink keyLink;
    // Not owned.
    MVSimile* simile = nullptr;

private:
    MVCellRangeMarks* m_marks = nullptr;
};

// What the scene shows of a bar's layout, as the last layout left it. A bar
// whose view a layout leaves unchanged keeps its nodes as they are.
struct MVBarLayoutView {
    const MVSystem* system = nullptr;
    const void* page = nullptr;
    uint32_t index = kMVIndexNone;
    int32_t measureNumber = -1;
    float systemX = 0;
    float clefWidth = 0;
    float keyWidth = 0;
    float timeWidth = 0;
    float bodyWidth = 0;
    float extraWidth = 0;
    float repeatMargin = 0;
    float pageX = 0;
    float pageY = 0;
    // Clefs and keys of the bar's cells and of the bar before: what the
    // cells show of them depends on both.
    uint64_t cellSignature = 0;
    // What the bar's own nodes draw.
    MVTimeSignature timeSignature;
    int32_t endBarLine = -1;
    int32_t startBarLine = -1;
    int32_t repeatMark = -1;
    uint32_t multiRestCount = 0;
    int32_t layoutBreak = 0;
    bool showClef = false;
    bool showKey = false;
    bool showTime = false;
    bool showStartRepeat = false;
    bool showMeasureNumber = false;
    bool lastInSystem = false;
    bool firstInSystem = false;
    // Where the system puts its staves below its top: bars moved between
    // two systems that agree keep the shape of their nodes.
    uint64_t systemStaves = 0;
    // Never laid out: differs from every real view.
    bool valid = false;

    bool operator==(const MVBarLayoutView&) const = default;
};

// The header a layout computed for a bar, with what it was computed from
// besides the cells: a bar whose cells and neighbour did not change since
// takes it again instead of reading every cell of both bars.
struct MVBarHeaderMemo {
    // What the header shows at one kind of place: a bar that comes to open
    // a system, or stops opening one, after a bar is inserted or deleted
    // earlier finds the other kind kept too.
    struct Placed {
        float clefWidth = 0;
        float keyWidth = 0;
        float timeWidth = 0;
        float repeatMargin = 0;
        bool firstInSystem = false;
        bool firstSystemOnPage = false;
        bool showClef = false;
        bool showKey = false;
        bool showTime = false;
        bool showStartRepeat = false;
        bool showMeasureNumber = false;
        bool valid = false;
    };
    const MVBar* previous = nullptr;
    uint64_t settings = 0;
    MVTimeSignature time;
    MVTimeSignature previousTime;
    int32_t startBarLine = -1;
    int32_t previousEndBarLine = -1;
    // The last placement first.
    Placed placed[2];
    bool valid = false;
};

// One measure across all staves.
class MVBar {
public:
    L_SMALL_OBJECT_ALLOCATION

    static constexpr unsigned kLinkCount = 9;
    // The slots of links, in the order the scene update visits them.
    enum LinkIndex : unsigned {
        kLinkOwn = 0,
        kLinkEndBarLine = 1,
        kLinkStartRepeat = 2,
        kLinkLayoutControl = 3,
        kLinkRepeatMark = 4,
        kLinkTimeSignature = 5,
        kLinkTempoMark = 6,
        kLinkMultiMeasureRest = 7,
        kLinkMeasureNumber = 8,
    };

    explicit MVBar(float width = 0);
    // The bar's settings without its place, cells, rest count, volta,
    // tempo changes or scene state.
    MVBar(const MVBar& other);
    MVBar& operator=(const MVBar&) = delete;
    // Frees the tempo changes and the cell array; the cells belong to
    // whoever destroys the bar.
    ~MVBar() = default;

    MVCell* GetCell(uint32_t i) const { return i < cellCount ? cells[i] : nullptr; }
    // Measures the bar stands for: a multi-measure rest counts its
    // measures.
    uint32_t GetMeasureCount() const { return multiRestCount ? multiRestCount : 1; }

    // Every scene link of the bar is rebuilt at the next scene update.
    void MarkChanged();
    // The scene update visits the bar's contents again: something in it
    // changed. Only needed where no link was marked dirty outside a layout.
    void MarkSceneChanged();
    // Only the cells' own nodes (clef and key signature) changed: the scene
    // update looks at the cells, not at their notes.
    void MarkCellHeadersChanged();
    // The bar's nodes leave the scene.
    void DetachFromScene();
    // Every cell on a stave that is not percussion has the key; the bar
    // must be laid out (its score is found through its system).
    bool HasSameKeySignature(MVKeyType key) const;
    // Creates, refreshes or removes the bar's nodes under the root.
    void UpdateScene(MVSceneNode* root);

    float clefWidth = 0;
    float keyWidth = 0;
    float timeWidth = 0;
    float bodyWidth = 0;
    float extraWidth = 0;
    float systemX = 0;
    bool showClef = false;
    bool showKey = false;
    bool showTime = false;
    bool bTempoMark = false;
    uint32_t tempo = 120;
    uint32_t tempoBeatUnit = 64;
    float tempoMarkX = 0;
    float tempoMarkY = 2.0f;
    bool bShowTempoText = false;
    char tempoText[260] = {};
    bool bShowTempoMark = false;
    MVSystem* system = nullptr;
    LArray<MVCell*> cells;
    uint32_t cellCount = 0;
    uint32_t index = kMVIndexNone;
    MVTimeSignature timeSignature;
    float pageX = 0;
    float pageY = 0;
    MVBarLineType endBarLine = MVBarLineStandard;
    MVBarLineRepeat repeatMark = MVBarRepeatNone;
    float repeatMarkX = 0;
    int32_t repeatPlayCount = 2;
    MVNodeLink links[kLinkCount];
    uint32_t multiRestCount = 0;
    // The older per-bar volta: 1 in a volta, 2 it starts here, 4 it ends
    // here, 8 the flag given to SetBarVolta; voltaNumber 0 is no volta.
    uint32_t voltaType = 0;
    uint32_t voltaNumber = 0;
    // Not owned; set only on a bracket's start and end bars.
    MVVoltaBracket* voltaBracket = nullptr;
    // The bar's own bracket, else the score's bracket over its index (a
    // middle bar finds it only once laid out).
    MVVoltaBracket* GetVoltaBracket() const;
    // voltaType without a bracket; with one, 2 start, 4 end, 1 between.
    uint32_t GetVoltaType() const;
    int32_t measureNumber = -1;
    LList<MVDynamicTempo> dynamicTempos;
    int32_t layoutBreak = 0;
    float repeatMargin = 0;
    bool showStartRepeat = false;
    MVBarLineType startBarLine = MVBarLineStandard;
    bool showMeasureNumber = false;
    float measureNumberX = 0;
    float measureNumberY = 0;
    // Some voice of the bar's cells was marked changed since the note pass
    // last looked at the bar; new bars and new cells have their voices to
    // lay out.
    bool bVoicesChanged = true;
    // Within one layout pass: the note pass redid a voice of the bar.
    bool bContentsLaidOut = false;
    // A mark reaching into the bar changed since the last layout: that
    // layout looks again at the connections and marks reaching the bar,
    // without laying out its voices.
    bool bConnectionsTouched = false;
    // The layout whose note pass laid out every voice of the bar with its
    // ties and tuplets: the tie and tuplet steps pass the bar by.
    uint32_t connectionSerial = 0;
    // The last bar that a tie or a syllable line starting in the bar read
    // when last laid out: the bar's connections are redone when a bar from
    // here to it was laid out again. Only grows between whole layouts.
    uint32_t connectionReach = 0;
    // Scene change tracking: the tick of the last change inside the bar,
    // and the view the last layout left.
    uint64_t sceneStamp = 0;
    uint64_t cellHeaderStamp = 0;
    // The tick of the last layout that only moved the bar within its
    // system: the scene update moves its nodes and looks no further in.
    uint64_t sceneMoveStamp = 0;
    // The tick of the last layout that moved the bar or changed its
    // headers: what ties continued into it read, unlike its notes.
    uint64_t layoutStamp = 0;
    MVBarLayoutView layoutView;
    MVBarHeaderMemo headerMemo;
};
