#pragma once

// The score dialogs that the context-menu commands open, as the editor
// sees them: a record of the values shown and entered, its caption and
// layout size. The presenter of the score dialogs fills a record in and
// says whether OK was pressed; without a presenter, or with one that does
// not show a dialog, the dialog counts as cancelled. Whatever comes back
// is held in range before a command is built from it.

#include <cstdint>

#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"

class MVEditorPresenter;

// "Tuplet": the note value counted in (256ths of a whole note) and the two
// note counts.
struct MVTupletDialog {
    static constexpr const char* kCaption = "Tuplet";
    static constexpr int kWidth = 480, kHeight = 161;
    uint32_t unitTime = 0;
    uint32_t actual = 3;
    uint32_t normal = 2;
    bool Open(MVEditorPresenter* presenter);
};

// "Insert Measures": how many bars; -1 until entered.
struct MVInsertMeasureDialog {
    static constexpr const char* kCaption = "Insert Measures";
    static constexpr int kWidth = 480, kHeight = 99;
    // More than this many bars at once is refused.
    static constexpr int kMaxCount = 10000;
    int count = -1;
    bool Open(MVEditorPresenter* presenter);
};

// "Multimeasure Rest Edit": the bars the rest stands for.
struct MVMultiMeasureRestDialog {
    static constexpr const char* kCaption = "Multimeasure Rest Edit";
    static constexpr int kWidth = 480, kHeight = 99;
    static constexpr uint32_t kMaxCount = 10000;
    uint32_t count = 2;
    bool Open(MVEditorPresenter* presenter);
};

// "Volta Bracket Edit": the bracket's number (its passes) and whether it
// is open at the end.
struct MVVoltaBracketDialog {
    static constexpr const char* kCaption = "Volta Bracket Edit";
    static constexpr int kWidth = 480, kHeight = 191;
    uint32_t number = 1;
    bool open = false;
    bool Open(MVEditorPresenter* presenter);
};

// "Split Staff": the MIDI note at which the staff splits.
struct MVSplitStaffDlg {
    static constexpr const char* kCaption = "Split Staff";
    static constexpr int kWidth = 480, kHeight = 97;
    uint32_t splitNote = 60;
    bool Open(MVEditorPresenter* presenter);
};

// "Time Signature": beats and beat unit of a numeric signature.
struct MVTimeSignatureDialog {
    static constexpr const char* kCaption = "Time Signature";
    static constexpr int kWidth = 480, kHeight = 131;
    uint32_t beats = 4;
    uint32_t beatUnit = 4;
    bool Open(MVEditorPresenter* presenter);
};

// "Key Change Note Adjustment": whether the notes follow the new key, by how
// many semitones, and whether only the clicked staff changes.
struct MVTransposeKeyDialog {
    static constexpr const char* kCaption = "Key Change Note Adjustment";
    static constexpr int kWidth = 544, kHeight = 221;
    int oldKey = -1; // -1: the bar's staves have different keys
    int newKey = 0;
    bool enableSingleStaff = false;
    bool singleStaff = false;
    bool changeNotation = false;
    int semitones = 0;
    bool Open(MVEditorPresenter* presenter);
};

// The long-text dialog on the layout "Text Edit".
struct MVLongTextEditDlg {
    static constexpr int kWidth = 480, kHeight = 125;
    static constexpr unsigned kTextSize = 1024;
    const char* caption = "";
    const char* label = "";
    char text[kTextSize] = {};
    bool Open(MVEditorPresenter* presenter);
};

// The chord editor, a blank dialog of 200 by 200 on the chord's description.
struct MVChordEditorDialog {
    static constexpr int kWidth = 200, kHeight = 200;
    MVChordInfo info;
    bool Open(MVEditorPresenter* presenter);
};
