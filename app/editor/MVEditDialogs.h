#pragma once

// The score dialogs that the context-menu commands open, as the editor
// sees them: a record of the values shown and entered, its caption and
// layout size. The presenter of the score dialogs fills a record in and
// says whether OK was pressed; without a presenter, or with one that does
// not show a dialog, the dialog counts as cancelled. Whatever comes back
// is held in range before a command is built from it.

#include <cstdint>

#include "app/model/MVScoreElements.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScoreTypes.h"
#include "app/model/MVStringTuning.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGuiBrush.h"

class MVEditorPresenter;
class MVEditorView;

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

// "System Spacing": the distance between systems and its smallest value.
struct MVSystemSpaceDialog {
    static constexpr const char* kCaption = "System Spacing";
    static constexpr int kWidth = 480, kHeight = 99;
    float distance = 0;
    float minimum = 0;
    bool Open(MVEditorPresenter* presenter);
};

// "Staff Spacing": the distance above a staff, its base, the two limits,
// and whether it goes to all staves.
struct MVStaveSpaceDialog {
    static constexpr const char* kCaption = "Staff Spacing";
    static constexpr int kWidth = 480, kHeight = 125;
    float distance = 0;
    float base = 0;
    float staveMax = 0;
    float globalMax = 0;
    bool applyToAll = false;
    bool Open(MVEditorPresenter* presenter);
};

// "System Margins": the left and right margins, each up to the limit.
struct MVCellSpacingDialog {
    static constexpr const char* kCaption = "System Margins";
    static constexpr int kWidth = 480, kHeight = 131;
    float left = 0;
    float right = 0;
    float limit = 0;
    bool Open(MVEditorPresenter* presenter);
};

// The title text dialog, a blank dialog of 200 by 200 on one score text.
struct MVTitleTextDialog {
    static constexpr int kWidth = 200, kHeight = 200;
    static constexpr unsigned kTextSize = 1024;
    MVTextType type = MVTextTypeTitle;
    char text[kTextSize] = {};
    LFontAttributes font;
    LGuiColor colour;
    // The view whose score the dialog previews in; null: no preview.
    MVEditorView* view = nullptr;
    bool Open(MVEditorPresenter* presenter);
};

// "Tempo Mark Edit": beats per minute of a beat unit (256ths), the two
// display flags and the text.
struct MVMetronomeMarkDialog {
    static constexpr const char* kCaption = "Tempo Mark Edit";
    static constexpr int kWidth = 480, kHeight = 189;
    static constexpr unsigned kTextSize = 260;
    static constexpr unsigned kMaxBpm = 1000;
    unsigned barIndex = 0;
    unsigned bpm = 120;
    unsigned beatUnit = 64;
    bool visible = false;
    bool second = false;
    char text[kTextSize] = {};
    bool Open(MVEditorPresenter* presenter);
};

// The chord font dialog, a blank dialog of 200 by 200.
struct MVChordFontDialog {
    static constexpr int kWidth = 200, kHeight = 200;
    LFontAttributes font;
    LGuiColor colour;
    bool Open(MVEditorPresenter* presenter);
};

// The drum kit dialog, a blank dialog of 200 by 200 on a copy of a map;
// the edited map comes back in it.
struct MVDrumKitDlg {
    static constexpr int kWidth = 200, kHeight = 200;
    explicit MVDrumKitDlg(const MVDrumKitMap& current) : map(current) {}
    ~MVDrumKitDlg() = default;
    MVDrumKitMap map;
    bool Open(MVEditorPresenter* presenter);
};

// The tuning dialog, a blank dialog of 200 by 200: the tuning, the preset
// it matches (empty: none) and whether that one is built in; a new preset
// name typed, or the choice to update the matched user preset.
struct MVTuningDlg {
    static constexpr int kWidth = 200, kHeight = 200;
    static constexpr unsigned kNameSize = 260;
    MVStringTuningProps tuning;
    char presetName[kNameSize] = {};
    bool builtIn = false;
    char newPresetName[kNameSize] = {};
    bool updatePreset = false;
    bool Open(MVEditorPresenter* presenter);
};

// The lyric style dialog, a blank dialog of 200 by 200 for all verses
// (255): the default font and colour, and for each verse line 0-5 its own
// or the choice to follow the default.
struct MVLyricStyleDialog {
    static constexpr int kWidth = 200, kHeight = 200;
    static constexpr unsigned kLines = 6;
    struct Line {
        bool useDefault = true;
        LFontAttributes font;
        LGuiColor colour;
    };
    unsigned verses = 255;
    LFontAttributes defaultFont;
    LGuiColor defaultColour;
    Line lines[kLines];
    bool Open(MVEditorPresenter* presenter);
};
