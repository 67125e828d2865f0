#pragma once

// "Auto Layout": how many measures go on each line, proposed from the
// setting "AutoLayoutMaxMeasure" for the score's page width and stave
// height. Shown by the presenter of the score dialogs; without one it
// counts as cancelled. A value outside 1 to kMaxMeasures is refused.

class MVEditorPresenter;

struct MVAutoLayoutOptionDialog {
    static constexpr const char* kCaption = "Auto Layout";
    static constexpr int kWidth = 480, kHeight = 99;
    static constexpr int kMaxMeasures = 100;
    float pageWidth = 0;
    float staveHeight = 0;
    int value = 4;
    // True on OK with a value in range.
    bool Open(MVEditorPresenter* presenter);
};
