// The fretboard editor on GTK at scale 2.

#include "tests/app/dialogs/MVChordEditorGuiCases.h"

namespace {

using MVChordEditorScaleTwoGui = chordgui::MVChordEditorGui<2>;

TEST_F(MVChordEditorScaleTwoGui, ClicksAndABarreShowInTheDiagramAndTheResult)
{
    ClicksAndABarreShowInTheDiagramAndTheResult();
}

} // namespace
