// Builders of the layout and bar-level changes several callers share: the
// automatic re-spacing of bars, filling measures with rests, key, time
// signature and bar-line changes, and the note value of the selection.
// Each returns a command that is not yet executed, or null when it would
// change nothing.

#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBeatLayoutCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickableIterator.h"

namespace {

// A bar whose rightmost note leaves at least this much room takes the
// shrink that makes room for a begin repeat at the start of its system.
constexpr float kMVBarChangeRepeatRoom = 0.4f;
// A bar must be wider than this before its notes are examined, so one that gives up 0.4 still
// keeps more than 0.8.
constexpr float kMVBarChangeRoomyWidth = 1.2f;
constexpr float kMVBarChangeNoteHead = 0.325f;
// Added to the slide's own offset; an offset of -0.49 or less therefore reserves nothing.
constexpr float kMVBarChangeSlideRoom = 0.49f;

// A double repeat counts as well, because it opens a new repeat after closing the old one.
bool MVBarChangeIsBeginRepeat(MVBarLineType type)
{
    return type == MVBarLineBeginRepeat || type == MVBarLineDoubleRepeat;
}

// Whether the bar can give up the room: empty, or its rightmost note (over
// all staves and voices) ends early enough.
bool MVBarChangeHasRoom(const MVBar& bar, float width)
{
    const MVNote* rightmost = nullptr;
    for (uint32_t s = 0; s < bar.cellCount; ++s) {
        const MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        for (const MVVoice& voice : cell->voices)
            for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
                if (!rightmost || it.Get()->position > rightmost->position)
                    rightmost = it.Get();
    }
    // No voice of any staff holds a note, so nothing stands in the way of the shrink.
    if (!rightmost)
        return true;
    float slide = 0;
    if (const MVSlideMark* out = rightmost->Marks().slideOut) {
        slide = out->xOffset + kMVBarChangeSlideRoom;
        if (slide < 0)
            slide = 0;
    }
    // The end is the note's position plus head, dots and slide. In a bar 3.0 wide, a plain note at
    // 2.0 ends at 2.325 and leaves 0.675, which is enough; one at 2.4 ends at 2.725 and leaves
    // 0.275, which is not.
    const float end = rightmost->position + kMVBarChangeNoteHead + rightmost->GetDotsSpace() + slide;
    return width - end >= kMVBarChangeRepeatRoom;
}

} // namespace

MVCommand* MVEditorView::CreateAutoLayoutCommand(MVBar* bar)
{
    if (!bar || !pScore)
        return nullptr;
    LArray<MVNote*> notes;
    LArray<float> positions;
    unsigned count = 0;
    unsigned capacity = 0;
    // Fills two parallel arrays, a note and its new position under the same index, and sets count
    // to the entries that matter. A count of zero means there is nothing to move.
    pScore->ComputeAutoLayout(bar, bar->bodyWidth, notes, positions, count, capacity, false);
    if (count == 0)
        return nullptr;
    return new (std::nothrow) MVLayoutNotesCommand(pScore, notes.Get(), count, positions.Get());
}

MVCommand* MVEditorView::CreateFillWithRestsCommand(unsigned first, unsigned count)
{
    if (!pScore)
        return nullptr;
    for (unsigned b = first; b < first + count && b < pScore->barCount && b >= first; ++b)
        for (uint32_t s = 0; s < pScore->staveCount; ++s) {
            MVCell* cell = pScore->GetCell(b, s);
            if (!cell)
                continue;
            // An empty voice asks for no rests; only one that has notes and still falls short of
            // the measure does. The first such voice settles it, since the command is built for
            // the whole range and not for this cell.
            for (const MVVoice& voice : cell->voices)
                if (!voice.notes.IsEmpty() && !pScore->IsVoiceFull(&voice))
                    return MVFillWithRestsCommandExecution(*pScore, first, count);
        }
    return nullptr;
}

MVCommand* MVEditorView::CreateChangeKeySignatureCommand(MVCell& cell, MVKeyType key)
{
    if (!pScore || !cell.bar || cell.key == key)
        return nullptr;
    // The whole bar takes the key only when there are several staves and single-staff mode is off.
    // Otherwise the change is made through the one cell.
    if (!bKeySingleStaffOnly && pScore->staveCount != 1)
        return MVSetKeyExecution(*pScore, *cell.bar, key, true, 0);
    return new (std::nothrow) MVSetKeyCommand(pScore, &cell, key, true, 0);
}

MVCommand* MVEditorView::CreateChangeTimeSignatureCommand(MVBar* bar, const MVTimeSignature& signature)
{
    if (!bar || !pScore || bar->timeSignature == signature)
        return nullptr;
    return new (std::nothrow) MVSetTimeSignatureCommand(pScore, bar, signature);
}

MVCommand* MVEditorView::CreateBarLineChangeCommand(MVBar* bar, MVBarLineType type, bool start)
{
    if (!bar || !pScore || !bar->system)
        return nullptr;
    const MVBarLineType current = start ? bar->startBarLine : bar->endBarLine;
    if (current == type)
        return nullptr;
    // A begin repeat at the end of a system's last bar needs room at the start of the next system,
    // so target is the system that must give up width. It stays null when no bar has to shrink,
    // and it is never set for a bar in the last system.
    MVSystem* system = bar->system;
    const bool lastSystem = system->index + 1 >= pScore->systemCount;
    MVSystem* target = nullptr;
    if (!lastSystem && MVBarChangeIsBeginRepeat(type) && system->barCount > 0) {
        const uint32_t firstBar = system->firstBar;
        const uint32_t lastBar = system->firstBar + system->barCount - 1;
        // Tested before the first-bar case, so the only bar of a one-bar system looks to the next
        // system. A line that already begins a repeat asks for no further room.
        if (bar->index == lastBar) {
            if (!MVBarChangeIsBeginRepeat(bar->endBarLine))
                target = pScore->systems[system->index + 1];
        } else if (bar->index == firstBar) {
            if (system->IsFirstInPage())
                target = system;
        }
    }
    if (!target)
        return new (std::nothrow) MVSetBarLineTypeCommand(pScore, bar, type, start);

    // The first bar with room is taken, not the widest. If none qualifies, the group below holds
    // the bar line change alone.
    MVBar* roomy = nullptr;
    for (uint32_t i = 0; i < target->barCount; ++i) {
        MVBar* candidate = pScore->GetBar(target->firstBar + i);
        if (!candidate)
            return nullptr;
        const float width = candidate->bodyWidth + candidate->extraWidth;
        if (width > kMVBarChangeRoomyWidth && MVBarChangeHasRoom(*candidate, width)) {
            roomy = candidate;
            break;
        }
    }
    auto* group = new (std::nothrow) MVGroupCommand("Set Bar Line Type");
    auto* line = new (std::nothrow) MVSetBarLineTypeCommand(pScore, bar, type, start);
    // A command the group refuses still belongs to this method and must be deleted here. Deleting
    // null does nothing, so this branch also serves when the group itself could not be allocated.
    if (!group || group->Add(line) == MVGroupCommand::kNotAdded) {
        delete line;
        delete group;
        return nullptr;
    }
    if (roomy) {
        // The total of body and extra width, less the room given up, is passed on: 4.0 and 0.5
        // give 4.1.
        const float width = roomy->bodyWidth + roomy->extraWidth - kMVBarChangeRepeatRoom;
        if (width > 0) {
            auto* shrink = new (std::nothrow) MVSetBarBodyWidthCommand(pScore, roomy, width);
            // Losing the shrink does not cancel the edit; the bar line change goes ahead without
            // it.
            if (group->Add(shrink) == MVGroupCommand::kNotAdded)
                delete shrink;
        }
    }
    return group;
}

void MVEditorView::SetNoteDurationSelected(MVNoteType type)
{
    if (!pScore)
        return;
    // Notes are gathered in full before the first command runs, so no edit happens while the voice
    // lists or the selection are being walked.
    LVector<MVBaseNote*> notes;
    // A bar selection takes precedence; selected note heads are looked at only without one.
    if (HasBarSelection()) {
        const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
        for (uint32_t b = first; b < first + nBarSelectionCount && b < pScore->barCount; ++b)
            for (uint32_t s = 0; s < pScore->staveCount; ++s) {
                // A negative stave stands for all staves of the selected bars.
                if (nBarSelectionStave >= 0 && s != static_cast<uint32_t>(nBarSelectionStave))
                    continue;
                MVCell* cell = pScore->GetCell(b, s);
                if (!cell)
                    continue;
                for (MVVoice& voice : cell->voices)
                    for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next()) {
                        MVNote* note = it.Get();
                        if (note->noteType == type)
                            continue;
                        // A chord's note once per pitch, as the pitches are walked.
                        for (uint32_t p = 0; p < note->pitches.GetCount(); ++p)
                            notes.Add(note);
                    }
            }
    } else if (nSelectionCount >= 2 && lstSelection.GetHead() && lstSelection.GetHead()->GetNode()) {
        for (MVPickableIterator it(lstSelection, kMVPickableTypeNoteHead, true); it.IsValid(); it.Next()) {
            MVNoteHeadNode* head = it.GetSpecializedPtr<MVNoteHeadNode>();
            MVPitch* pitch = head ? head->GetPitch() : nullptr;
            if (pitch && pitch->note && pitch->note->noteType != type)
                notes.Add(pitch->note);
        }
    }
    if (notes.IsEmpty())
        return;
    // The batch ends after the group closes: one layout for them all.
    MVBatchRoad batch(*this);
    // Each command runs inside DoCommand before the next is built, so a note listed more than once
    // is seen with its new type from the second time on. DoCommand ignores a null command.
    MVLinkedGroup group(commandStack, "Change Duration of Selection");
    for (MVBaseNote* note : notes)
        DoCommand(MVChangeDurationExecution(pScore, note, type));
}
