#pragma once

// A new stave right below an existing one, linked with it and with every
// stave already linked to it, filled with a copy of its music.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LVector.h"

class MVBaseNote;
class MVCell;
class MVGlissando;
class MVGuitarLine;
class MVHairpin;
class MVNote;
class MVOctaveMark;
class MVPedalLine;
class MVScore;
class MVShiftSlide;
class MVSlur;
class MVStave;
class MVStringArticulation;
class MVVibrato;
struct MVBindingPosition;

class MVInsertLinkedStaveCommand : public MVCommand {
public:
    // Only the standard and tablature types are offered; any other is
    // taken as standard.
    MVInsertLinkedStaveCommand(MVScore* score, MVStave* source, MVStaffType type);
    ~MVInsertLinkedStaveCommand() override;
    const char* GetName() const override { return "Insert linked stave"; }
    void NotifyEditor(MVEditorView* view) override { MVCommandStaveChanged(view); }
    void Execute() override;
    void Undo() override;

    // Null until first executed.
    MVStave* GetNewStave() const { return m_stave; }

    // The copy of a source note or grace note; null when it has none.
    MVBaseNote* GetPair(const MVBaseNote* note) const;

private:
    using NotePair = MVPairListable<MVBaseNote*, MVBaseNote*>;

    void CopyStave(unsigned newIndex, unsigned sourceIndex);
    void CopyNotes(unsigned newIndex, unsigned sourceIndex);
    void CopyPitches(MVBaseNote* copy, const MVBaseNote& source);
    void CopyNoteMarks(MVBaseNote* copy, const MVBaseNote& source);
    void CopyGraceNotes(MVNote* copy, const MVNote& source);
    void CopyConnections(bool numbered);
    void CopyTuplets(MVNote* copy, MVNote& source);
    template <class T, class Create>
    void CopyRangeMarks(const LVector<T*>& marks, MVCell* sourceCell, MVCell* newCell, unsigned newIndex,
                        LVector<T*>& made, Create create);
    template <class P>
    void CopyBinding(P& to, const MVBindingPosition& from) const;
    bool RecordPair(MVBaseNote* source, MVBaseNote* copy);
    void SortPairs();
    // The created connections and marks leave the score's vectors while
    // the stave is held, and come back with it.
    void ReleaseMade();
    void RestoreMade();
    void DeleteMade();

    MVScore* m_score;
    MVStave* m_source;
    MVStaffType m_type;
    MVStave* m_stave = nullptr;
    // Held while undone: one cell per bar, one spacing per system.
    MVCell** m_cells = nullptr;
    float* m_spacings = nullptr;
    unsigned m_cellCount = 0;
    unsigned m_spacingCount = 0;
    bool m_held = false;
    // Copying only: recorded order, and by source for lookups.
    LVector<NotePair> m_pairs;
    LVector<NotePair> m_sorted;
    // What the copy made in the score's vectors.
    LVector<MVSlur*> m_slurs;
    LVector<MVGlissando*> m_glissandi;
    LVector<MVShiftSlide*> m_shiftSlides;
    LVector<MVStringArticulation*> m_stringArticulations;
    LVector<MVPedalLine*> m_pedalLines;
    LVector<MVHairpin*> m_hairpins;
    LVector<MVOctaveMark*> m_octaveMarks;
    LVector<MVGuitarLine*> m_guitarLines;
    LVector<MVVibrato*> m_vibratos;
};
