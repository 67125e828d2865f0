#pragma once

// Pasting selected objects: the notes and marks of a selection copy go
// into one cell of the score, the notes spread evenly over the free room
// after the paste position. The constructor plans everything (positions,
// the notes free lyrics go onto, what the payload names); Execute
// attaches, Undo detaches. The editor's DoCommand commits the change and
// rebuilds the scene after either.
//
// Every index the clipboard gives (grace-note owners, the notes of slurs,
// tuplets, lyrics and marks) is checked against what was loaded before it
// becomes a pointer; what names nothing usable is destroyed while planning.
//
// Ownership: planned or undone, the command owns every object it took
// over; executed, the score owns them and the command owns only the
// lyrics the paste displaced and the marks its splits took out.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVLoadedData.h"
#include "app/model/MVRangeMark.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVBaseNote;
class MVCell;
class MVLyric;
class MVNote;
class MVScore;
class MVTuplet;

// Where a paste goes: the cell, the bar position after which it goes, and
// whether that came from a selected element.
struct MVPasteObjectsTarget {
    MVCell* cell = nullptr;
    float pasteStart = 0;
    bool atSelectedItem = false;
};

// The first entry of the selection when its node is still there and has a
// cell (at its bar offset); else the first selected bar's cell on the
// selected stave (stave 0 for all staves); else no cell.
MVPasteObjectsTarget MVGetPasteObjectsTarget(MVScore& score, const LList<MVListableNodeLink>& selection,
                                             const MVClipboardBarSelection& bars);

// Gaps below this leave no room to tell the pasted notes apart; the float
// just below 0.425, so that 0.425 itself passes.
constexpr float kMVPasteObjectsMinimumGap = 0.42499998f;

class MVPasteObjectsCommand : public MVCommand {
public:
    // Takes the data over whole (it is left empty). The kinds this paste
    // does not place (pitch connections, guitar lines, vibratos, handbell
    // marks, similes) are destroyed at once.
    MVPasteObjectsCommand(MVScore* score, const MVPasteObjectsTarget& target, MVLoadedSelectionData& data);
    ~MVPasteObjectsCommand() override;

    const char* GetName() const override { return "Paste Objects"; }
    void Execute() override;
    void Undo() override;

    MVCell* GetTargetCell() const { return m_cell; }
    float GetPasteStart() const { return m_pasteStart; }
    float GetFreeRoom() const { return m_freeRoom; }
    float GetGap() const { return m_gap; }
    const LVector<float>& GetNoteSlots() const { return m_noteSlots; }
    bool IsViable() const { return m_cell && m_gap >= kMVPasteObjectsMinimumGap; }

private:
    struct TupletPlace {
        MVNote* first = nullptr;
        MVNote* last = nullptr;
        MVTuplet* parent = nullptr;
        bool placed = false;
    };
    struct Displaced {
        MVLyric* lyric = nullptr;
        MVLyric* previous = nullptr;
    };

    // Planning steps.
    void TakeOver(MVLoadedSelectionData& data);
    void CheckNotes();
    void CheckReferences();
    void MeasureFreeRoom();
    void PlanPositions();
    void PlanFreeLyrics();
    void LinkFreeLyrics(uint32_t voice, bool forward, MVNote* start);
    void DeleteFreeLyrics(uint32_t voice);

    // A loaded note that is pasted (checked while planning); null for any
    // other index.
    MVBaseNote* Pasted(int64_t index) const;
    MVNote* PastedNote(int64_t index) const;
    // Halfway between the slots around j (the paste start before the first,
    // the end of the free room after the last).
    float Between(uint64_t j) const;
    // The first loaded note whose source position is past x; n for none.
    uint64_t FirstAfter(float x, bool withGraceNotes) const;
    template <class T>
    void PlanRangeMarks(const LVector<MVLoadedRangeMark<T>>& marks, LVector<float>& out);
    template <class T>
    void AttachRangeMarks(LVector<MVLoadedRangeMark<T>>& marks, const LVector<float>& planned);
    void FlipBarMarker();

    MVCell* m_cell = nullptr;
    MVScore* m_score = nullptr;
    float m_pasteStart = 0;
    float m_freeRoom = 3.4028235e38f;
    float m_gap = 0;
    bool m_atSelectedItem = false;
    LVector<float> m_noteSlots;
    LVector<float> m_sourcePositions;
    LVector<MVBaseNote*> m_graceHosts;
    LVector<float> m_cellTextPositions;
    LVector<float> m_dynamicsPositions;
    LVector<float> m_hairpinPositions;
    LVector<float> m_octaveMarkPositions;
    LVector<float> m_pedalLinePositions;
    LVector<float> m_chordPositions;
    LVector<float> m_tempoPositions;
    MVLoadedDataBaseCollection m_data;
    LVector<TupletPlace> m_tupletPlaces;
    LVector<Displaced> m_displacedLyrics;
    LVector<MVRangeMarkSplitData<MVOctaveMark>> m_octaveMarkSplit;
    LVector<MVRangeMarkSplitData<MVPedalLine>> m_pedalLineSplit;
    bool m_splitDone = false;
    int32_t m_markerKind = 0;
    float m_markerPosition = 0;
    bool m_executed = false;
    MVNote* m_firstAtStart[4] = {};
    MVNote* m_nextAfterStart[4] = {};
};

// The command for the target, or null (the command deleted with all it took
// over) when it has no cell or its gap is below the minimum. Without a score,
// null with the data still the caller's.
MVPasteObjectsCommand* MVPasteObjectsCheckViableExecution(MVScore* score, const MVPasteObjectsTarget& target,
                                                          MVLoadedSelectionData& data);
