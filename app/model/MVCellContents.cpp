/*
 * Empties one cell into another, notes first and then the marks, by way of the score's own move,
 * detach and attach calls. Those calls relink the items while the loops run, so a loop either
 * saves its successor beforehand or starts again from the head. A refused item stays behind in
 * from, and no loop may wait for it to go.
 */
#include <cstdint>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"

void MVScore::MoveCellContents(MVCell* to, MVCell* from)
{
    if (!to || !from || to == from)
        return;
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v) {
        while (MVNote* note = from->voices[v].notes.GetHead()) {
            MoveNote(note, &to->voices[v], 0.0f);
            // A note the move refused would come round again.
            if (from->voices[v].notes.GetHead() == note)
                break;
        }
    }
    // Once moved, the mark's next pointer leads into the target's list, so the successor is read
    // first.
    for (MVDynamics* mark = from->dynamics.GetHead(); mark;) {
        MVDynamics* next = static_cast<MVDynamics*>(mark->next);
        MoveDynamics(mark, to, 0.0f);
        mark = next;
    }
    for (MVChord* chord = from->chords.GetHead(); chord;) {
        MVChord* next = static_cast<MVChord*>(chord->next);
        MoveChord(chord, to, 0.0f);
        chord = next;
    }
    // A moved mark leaves from's list: the walk stays where it is.
    auto move = [&](auto& marks) {
        for (uint64_t i = 0; i < marks.GetCount();)
            if (!MoveRangeMark(to, from, marks[i]))
                ++i;
    };
    if (from->HasRangeMarks()) {
        MVCellRangeMarks& marks = *from->EditMarks();
        move(marks.hairpins);
        move(marks.octaveMarks);
        move(marks.pedalLines);
    }
    while (MVCellText* text = from->cellTexts.GetHead()) {
        DetachCellText(text);
        // The detach clears cell only on success; if it is still set, the head would never change
        // and the loop never end.
        if (text->cell)
            break;
        AttachCellText(text, to);
    }
    for (MVHandbellMark* mark = from->handbellMarks.GetHead(); mark;) {
        MVHandbellMark* next = static_cast<MVHandbellMark*>(mark->next);
        MoveHandbellMark(mark, to, 0.0f);
        mark = next;
    }
    bLayoutDirty = true;
}
