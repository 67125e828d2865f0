// Stand-in bodies until the notation commands bring the chord-and-lyrics
// mode; they replace this file.

#include "app/mainwindow/MainDialog.h"

int MainDialog::TryEnterChordLyricsMode(MVEditorView&) const
{
    return 0;
}

void MainDialog::LeaveChordLyricsMode(MVEditorView&) const {}
