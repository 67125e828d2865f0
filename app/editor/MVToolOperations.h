#pragma once

// What each tool of the main window runs: the operation family a tool id
// stands for and the values its operation is made with, and the factory
// that makes the operation.

#include <cstdint>

#include "app/editor/MVToolID.h"
#include "app/model/MVScoreTypes.h"

class MVEditorPresenter;
class MVOperation;

enum MVToolOperationClass : int32_t {
    kMVToolOpNone = 0,
    kMVToolOpInsertMultiMeasureRest,
    kMVToolOpCreateSlur,
    kMVToolOpInsertBarLine,
    kMVToolOpPan,
    kMVToolOpZoom,
    kMVToolOpInsertPitch,
    kMVToolOpCreateTuplet,
    kMVToolOpCreateText,
    kMVToolOpLyricText,
    kMVToolOpCreateDynamics,
    kMVToolOpCreateHairpin,
    kMVToolOpInsertVolta,
    kMVToolOpSetClef,
    kMVToolOpSetKey,
    kMVToolOpSetTimeSignature,
    // The time signature is asked for in a dialog first.
    kMVToolOpAskTimeSignature,
    kMVToolOpSetBarLine,
    kMVToolOpSetBarRepeat,
    kMVToolOpCreateChord,
    kMVToolOpCreateOctaveMark,
    kMVToolOpCreatePedalLine,
    kMVToolOpCreateGlissando,
    kMVToolOpCreateDynamicTempo,
    kMVToolOpCreateGuitarLine,
    kMVToolOpCreateVibrato,
    kMVToolOpCreateHandbellMark,
};

struct MVToolOperationValues {
    MVToolOperationClass opClass = kMVToolOpNone;
    // The one type value of the family: slur kind, bar-line type, note
    // type, dynamics, hairpin, clef, key, bar marker, line or mark type.
    int32_t type = 0;
    // Note input: rests instead of notes.
    bool rest = false;
    MVTimeSignature time;
    // Volta: ending number (0: from the volta before) and form flag.
    int32_t voltaNumber = 0;
    bool voltaForm = false;
    // Lyric input.
    uint8_t lyricVerse = 0;
    float lyricTolerance = 0;
};

// False, values untouched, for the selection tool and unknown ids.
bool MVDescribeToolOperation(MVToolID tool, MVToolOperationValues& values);

// A new operation for the tool, owned by the caller; null for the
// selection tool, unknown ids, a chord tool without its record
// (parameter), a time-signature dialog tool whose dialog the presenter
// did not confirm, and tools whose operation cannot be made here.
MVOperation* MVCreateOperationForTool(MVToolID tool, long parameter, MVEditorPresenter* presenter = nullptr);
