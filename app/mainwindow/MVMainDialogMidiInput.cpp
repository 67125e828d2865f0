#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "library/midi/LMidiSong.h"

void MainDialog::AddMidiInputEvent(const LMidiEvent& event)
{
    if (!bMidiInputEnabled)
        return;
    if (pFocusedView && event.IsNoteEvent())
        pFocusedView->MidiInputUpdateEvent(event);
    CmStop();
}

void MainDialog::UpdateEstimatedMidiInputTempo(float bpm) { fEstimatedMidiInputTempo = bpm; }
