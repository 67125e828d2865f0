#pragma once

// What the tool operations ask of the window around the editor: the view
// that parents their questions, two info-bar hints, the sound of a placed
// chord symbol, the IME window and the score window's refresh. The main
// window implements it; the editor view holds it.

#include "library/graphics/LGeometry.h"

class MVChord;
class PView;

class MVToolAppHost {
public:
    // The root view questions open over; null before it exists.
    virtual PView* GetHostView() const = 0;
    // Whether new notes are laid out as they are entered.
    virtual bool IsAutoFormatNewNotesOn() const = 0;
    virtual void ShowInfoBarLeftRightKeys() = 0;
    virtual void ShowInfoBarChordDisplayModeHideDiagram() = 0;
    // Sounds the chord when playing at placement is on.
    virtual void PlayObject(const MVChord& chord) = 0;
    virtual void MoveIMECompositionWindow(const LPointTemplate<int>& point, PView* view) = 0;
    virtual void UpdateScoreWindow() = 0;

protected:
    ~MVToolAppHost() = default;
};
