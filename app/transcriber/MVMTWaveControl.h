#pragma once

#include "library/graphics/LGuiBrush.h"
#include "library/sound/LWaveControl.h"

// The transcriber's waveform overview: the library's waveform view over a
// plain grey area until it is given a usable source; hidden from its
// context menu.
class MVMTWaveControl : public LWaveControl {
public:
    static constexpr int kMessageHide = 216;
    static constexpr int kCommandHide = 4010;

    MVMTWaveControl();
    ~MVMTWaveControl() override;

    // Makes the paint control; disabled content is not dimmed.
    void Init(LWindow& parent, int id) override;
    // Stops the view, then shows the source when it carries no error: 1
    // when the worker was started, 0 otherwise.
    int Start(LSoundSource& source);

    void EvRButtonDown(int x, int y) override;
    void PaintControlCommand(int id, int extra) override;
    void Paint(LPaintContext& context) override;

    // Whether the view holds a source it can draw.
    bool HasUsableSource() const;

    LGuiColor emptyAreaColour = LGuiColor8(128, 128, 128);
};
