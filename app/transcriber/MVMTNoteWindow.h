#pragma once

#include "app/transcriber/MVMTNote.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/controls/LPaintControl.h"

// The transcriber's note window: the letter of the note under the pointer,
// with a sharp sign over it for the black keys.
class MVMTNoteWindow : public LPaintControl {
public:
    // The pictures' resource numbers: the letters A to G, then the sharp.
    static constexpr int kFirstLetterResource = 747;
    static constexpr int kSharpResource = 754;
    // Where the sharp sits over the letter.
    static constexpr int kSharpX = 27;
    static constexpr int kSharpY = 4;

    MVMTNoteWindow();
    ~MVMTNoteWindow() override;

    void Paint(LPaintContext& context) override;

    // Written by the window when a view reports the note under the pointer.
    MusicTranscriberNote note = MusicTranscriberNoteNone;
    LGuiJPG letterPictures[7];
    LGuiJPG sharpPicture;
    LGuiColor backgroundColour = LGuiColor8(0, 0, 0);
};
