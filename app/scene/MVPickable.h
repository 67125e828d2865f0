#pragma once

#include <cstdint>

#include "app/scene/MVSceneNode.h"

class MVCell;

// The kinds of selectable node.
enum MVPickableType : int32_t {
    kMVPickableTypeText = 0,
    kMVPickableTypeAccidental = 1,
    kMVPickableTypeBarLine = 2,
    kMVPickableTypeBeam = 3,
    kMVPickableTypeClef = 4,
    kMVPickableTypeKeySignature = 5,
    kMVPickableTypeNoteHead = 6,
    kMVPickableTypeSlurCurve = 7,
    kMVPickableTypeTie = 8,
    kMVPickableTypeTimeSignature = 9,
    kMVPickableTypeCellText = 10,
    kMVPickableTypeDynamics = 11,
    kMVPickableTypeHairpin = 12,
    kMVPickableTypeTuplet = 13,
    kMVPickableTypeBarLineRepeat = 14,
    kMVPickableTypeMultiMeasureRest = 15,
    kMVPickableTypeOrnament = 16,
    kMVPickableTypeArpeggio = 17,
    kMVPickableTypeVoltaBracket = 18,
    kMVPickableTypeMetronome = 19,
    kMVPickableTypeChord = 20,
    kMVPickableTypeSimileMark = 21,
    kMVPickableTypePauseMark = 22,
    kMVPickableTypeOctaveMark = 23,
    kMVPickableTypePedalLine = 24,
    kMVPickableTypeLayoutControl = 25,
    kMVPickableTypeGlissando = 26,
    kMVPickableTypeSingleNoteTremolo = 27,
    kMVPickableTypeTwoNoteTremolo = 28,
    kMVPickableTypeDynamicTempo = 29,
    kMVPickableTypeSlide = 30,
    kMVPickableTypeLyric = 31,
    kMVPickableTypeArticulationMark = 32,
    kMVPickableTypeDots = 33,
    kMVPickableTypeShiftSlide = 34,
    kMVPickableTypeStringArticulation = 35,
    kMVPickableTypeGuitarLine = 36,
    kMVPickableTypeVibrato = 37,
    kMVPickableTypeFingerPicking = 38,
    kMVPickableTypeBend = 39,
    kMVPickableTypeMeasureNumber = 40,
    kMVPickableTypeOctaveDots = 41,
    kMVPickableTypeHandbellMark = 42,
};

enum MVPickableState : int32_t {
    kMVPickableStateNormal = 0,
    // Under the mouse.
    kMVPickableStateFocused = 1,
    kMVPickableStateSelected = 2,
};

// A scene node the user can point at, click, delete, focus and select.
// Only the editor view changes its state, repainting it after; what a
// click, a delete or a menu on it does is the editor's (MVNodeEvents.h).
class MVPickable : public MVSceneNode {
public:
    MVPickable() = default;

    virtual LGuiColor GetStateColor(MVPickableState state);
    virtual void EvEnterFocus() {}
    virtual void EvLeaveFocus() {}
    virtual void EvOnFocused() {}
    virtual bool CanSelect() const { return false; }
    virtual MVPickableType GetPickableType() = 0;
    virtual MVCell* GetCell() { return nullptr; }
    // -1 for a node outside any bar.
    virtual int GetBarIndex() const { return -1; }
    virtual float GetBarOffset() const { return 0; }

    // The highlight of the node's state.
    LGuiColor GetColor() override;

    MVPickableState GetState() const { return static_cast<MVPickableState>(m_state); }
    void SetState(MVPickableState state) { m_state = static_cast<uint8_t>(state); }

private:
    // One byte, so that a node's small members fill the rest of the word.
    uint8_t m_state = kMVPickableStateNormal;
};

// The index of the cell's bar, as GetBarIndex answers it: -1 without a
// cell or bar.
int MVPickableBarIndex(const MVCell* cell);
