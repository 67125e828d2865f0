// The fretboard editor on GTK at scale 1.

#include "tests/app/dialogs/MVChordEditorGuiCases.h"

namespace {

using MVChordEditorGui = chordgui::MVChordEditorGui<1>;

TEST_F(MVChordEditorGui, ClicksAndABarreShowInTheDiagramAndTheResult) { ClicksAndABarreShowInTheDiagramAndTheResult(); }

} // namespace
