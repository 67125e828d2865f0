/*
 * Asks the user what a staff paste should do and hands the answers back by reference, leaving the
 * score unchanged. Neither question comes up when the bars give no cause for it.
 */
#include "app/dialogs/MVPasteQuestions.h"

#include "app/dialogs/MVStaffPasteDialog.h"
#include "app/files/MVClipboardPaste.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"

bool MVAskStaffPasteCounts(PView* parent, uint32_t selected, uint32_t copied, uint32_t first, uint32_t barCount,
                           uint32_t& newCount, uint32_t& replaced)
{
    int answer = kMVStaffPasteInsertAll;
    // With 3 bars copied onto 5 selected there is nothing to choose, so the insert-all answer goes
    // straight to the count.
    if (copied > selected) {
        MVStaffPasteDialog dialog(parent, selected, copied);
        answer = dialog.Run();
    }
    return MVStaffPasteCounts(answer, selected, copied, first, barCount, newCount, replaced);
}

void MVAskPasteClef(PView* parent, const MVScore& score, const LVector<MVBar*>& copied, uint32_t copiedStave,
                    uint32_t targetStave, uint32_t first, uint32_t count, bool& overwrite, bool& keepPitch)
{
    overwrite = true;
    keepPitch = true;
    // Keeps copied[k] in range when more bars are asked for than were copied.
    if (count > copied.GetCount())
        count = copied.GetCount();
    for (uint32_t k = 0; k < count; ++k) {
        const MVCell* source = copied[k] ? copied[k]->GetCell(copiedStave) : nullptr;
        const MVCell* target = score.GetCell(first + k, targetStave);
        // A bar without a cell on either side is passed over, and the search goes on.
        if (!source || !target || source->clef == target->clef)
            continue;
        LAlert alert(parent,
                     "The clef of the staff from clipboard is different from one of the target staff. Normally, "
                     "different clef will transpose the notes to keep the same pitch. Do you want to overwrite "
                     "target staff clef?",
                     "Different clefs");
        alert.SetButtonText(0, "Overwrite");
        alert.SetButtonText(1, "No");
        alert.SetCheckBox("Keep the same pitch when clef changed", true);
        overwrite = alert.Run() == 1;
        keepPitch = alert.IsCheckBoxChecked();
        // One answer stands for the later bars too.
        return;
    }
}
