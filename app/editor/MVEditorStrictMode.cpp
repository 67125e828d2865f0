// Strict auto-format of the whole score: the score's flag, and on the way
// in one formatting pass over every bar whose voices do not fill it.

#include <cmath>
#include <new>

#include "app/commands/MVAutoFormatCommands.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVScore.h"

namespace {

// A voice with notes that falls short of its bar or runs past it.
bool MVStrictModeVoiceUnbalanced(const MVScore& score, const MVVoice& voice)
{
    if (voice.notes.IsEmpty() || !voice.cell || !voice.cell->bar)
        return false;
    if (!score.IsVoiceFull(&voice))
        return true;
    int64_t sum = 0;
    for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next))
        sum += std::lround(MVComputeActualNoteTimeFloat(note));
    return sum > int64_t(MVBarLength(*voice.cell->bar)) + int64_t(kMVFullVoiceSlack);
}

bool MVStrictModeScoreUnbalanced(const MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (const MVCell* cell = score.GetCell(b, s))
                for (const MVVoice& voice : cell->voices)
                    if (MVStrictModeVoiceUnbalanced(score, voice))
                        return true;
    return false;
}

} // namespace

void MVEditorView::SetStrictMode(bool on)
{
    if (!pScore)
        return;
    const bool was = pScore->bStrictMode;
    pScore->bStrictMode = on;
    if (!on || was || !MVStrictModeScoreUnbalanced(*pScore))
        return;
    MVEditorAlert alert;
    alert.title = "Auto Format";
    alert.text = "Absolute auto format will move excess notes to new bars and check for incomplete measures. Do you "
                 "want to add rests to incomplete measures?";
    alert.buttons[0] = "Add rests";
    alert.buttons[1] = "No";
    // Without anyone to ask, no rests are added that nobody asked for.
    const bool rests = pPresenter && pPresenter->Alert(alert) == 0;
    DoCommand(new (std::nothrow) MVAutoFormatCommand(*pScore, 0, pScore->barCount, rests));
}
