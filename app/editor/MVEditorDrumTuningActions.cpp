// A percussion staff's drum kit map edited in its dialog, the default
// instrument of a staff position, and a tablature staff's tuning.

#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVDrumKitCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVStaveCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"

// Each edit here works on a private copy and reaches the score through a command. The drum kit
// paths take the staff's current map, change a heap copy and hand it over, while the tuning path
// edits a dialog held on the stack and may also rewrite the shared preset store. A cancelled
// dialog, or one that leaves everything as it was, ends before any command is made. Drum kit
// copies are raw pointers, so each early exit after the allocation has to free them until another
// owner takes them.
void MVEditorView::CmOpenDrumkitDialog(MVStave* stave)
{
    if (!pScore || !stave || stave->staffType != MVStaffTypePercussion)
        return;
    const MVDrumKitMap& current = stave->GetDrumKitMap(*pScore);
    auto* dialog = new (std::nothrow) MVDrumKitDlg(current);
    if (!dialog)
        return;
    std::snprintf(dialog->map.name, sizeof dialog->map.name, "%s", current.name);
    if (!dialog->Open(pPresenter) || dialog->map.CompareIgnoreID(current)) {
        delete dialog;
        return;
    }
    auto* copy = new (std::nothrow) MVDrumKitMap(dialog->map);
    if (copy)
        std::snprintf(copy->name, sizeof copy->name, "%s", dialog->map.name);
    delete dialog;
    if (!copy)
        return;
    ApplyDrumKitMap(*stave, copy, "Edit and apply drum kit map");
}

// Makes one of the instruments that share the context pitch's staff position its default, and
// moves the pitch to that instrument's key. The index counts within that position's list, not
// within the whole kit.
void MVEditorView::CmSetDefaultDrumkitInstrument(int index)
{
    MVPitch* pitch = GetContextPitch();
    MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
    MVStave* stave = cell ? cell->stave : nullptr;
    if (!pScore || !stave || index < 0 || index > 7)
        return;
    const MVDrumKitMap& current = stave->GetDrumKitMap(*pScore);
    const LVector<signed char>& shared = current.GetSharedInstruments(pitch->staffPosition);
    if (static_cast<uint64_t>(index) >= shared.GetCount())
        return;
    // Keys are stored as signed char, so a negative value is possible and must be refused before
    // it indexes the instruments array.
    const int key = shared[static_cast<uint64_t>(index)];
    if (key < 0 || key >= static_cast<int>(MVDrumKitMap::kKeyCount))
        return;
    MVAccidentalType accidental = MVAccidentalNone;
    const uint32_t step = MVComputePitchNoteValue(pitch, static_cast<uint32_t>(key), accidental);
    auto* copy = new (std::nothrow) MVDrumKitMap(current);
    if (!copy)
        return;
    // Exactly the chosen key ends up as default: with shared keys 38 and 40 and index 1, 40 gets
    // the flag and 38 loses it. The list and entries are read from the current map while only the
    // copy is written.
    for (uint64_t i = 0; i < shared.GetCount(); ++i) {
        const int k = shared[i];
        if (k < 0 || k >= static_cast<int>(MVDrumKitMap::kKeyCount))
            continue;
        MVUnpitchedInstrument entry = current.instruments[k];
        entry.bDefault = k == key;
        copy->SetInstrument(static_cast<unsigned char>(k), entry);
    }
    // A pitch already spelled as the chosen key needs no command of its own, and only the map
    // changes then.
    const bool moves = pitch->step != step || pitch->accidental != accidental;
    // A nonzero id means the map may be edited as it is, without asking for a name. The group
    // already carries the command name, so ApplyDrumKitMap gets null for it.
    if (current.id != 0) {
        MVLinkedGroup group(commandStack, "Set default drum kit instrument");
        if (moves)
            DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, pitch, step, accidental));
        ApplyDrumKitMap(*stave, copy, nullptr);
        return;
    }
    // The built-in map is never changed: the name of its edited copy is
    // asked before anything moves, so that a cancel leaves the pitch too.
    char name[MVDrumKitMap::kNameSize] = {};
    if (!RequestDrumKitMapName(name, "Input Drum Kit Map Name", ~0u)) {
        delete copy;
        return;
    }
    // An empty answer keeps the name the copy already has.
    if (name[0])
        std::snprintf(copy->name, sizeof copy->name, "%s", name);
    copy->id = -1;
    MVLinkedGroup group(commandStack, "Set default drum kit instrument");
    if (moves)
        DoCommand(new (std::nothrow) MVSetPitchValueCommand(pScore, pitch, step, accidental));
    PrepareBeforeChangingStaff();
    auto* attach = new (std::nothrow) MVAttachDrumKitMapCommand(*pScore, copy);
    // Until the attach command exists the copy still belongs to this method, so this exit frees
    // it.
    if (!attach) {
        delete copy;
        return;
    }
    DoCommand(attach);
    // The score gave the copy its id as it took it.
    if (copy->id >= 256)
        DoCommand(new (std::nothrow) MVSetDrumKitMapCommand(*pScore, *stave, static_cast<uint32_t>(copy->id)));
}

void MVEditorView::EditTuning(MVStave& stave)
{
    if (!pScore || !stave.tuning.Get())
        return;
    MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    const MVStringTuningProps& current = *stave.tuning.Get();
    bool builtIn = false;
    const MVStringTuningPreset* match = presets.MatchTuning(stave.tuningName, current, builtIn);
    MVTuningDlg dialog;
    dialog.tuning = current;
    if (match)
        std::snprintf(dialog.presetName, sizeof dialog.presetName, "%s", match->name);
    dialog.builtIn = match && builtIn;
    if (!dialog.Open(pPresenter))
        return;
    // A new preset name takes precedence over updating the matched preset. Both change the preset
    // store directly, outside the command stack.
    if (dialog.newPresetName[0]) {
        bool exists = false;
        presets.AddPreset(dialog.newPresetName, dialog.tuning, exists);
    } else if (match && !builtIn && dialog.updatePreset && match->tuning != dialog.tuning) {
        // The store changes a user preset by replacing it under its name.
        char name[sizeof match->name];
        // The match points into the store, so its name is saved before DeletePreset removes the
        // entry it belongs to.
        std::snprintf(name, sizeof name, "%s", match->name);
        bool exists = false;
        if (presets.DeletePreset(name))
            presets.AddPreset(name, dialog.tuning, exists);
    }
    // The same strings under a different new name still count as a change, because the staff keeps
    // the tuning's name too.
    if (dialog.tuning == current && (!dialog.newPresetName[0] || std::strcmp(dialog.newPresetName, stave.tuningName) == 0))
        return;
    DoCommand(new (std::nothrow) MVSetTabStaveCommand(pScore, &stave, &dialog.tuning,
                                                       dialog.newPresetName[0] ? dialog.newPresetName
                                                                               : stave.tuningName));
}

void MVEditorView::CmEditTuning()
{
    MVCell* cell = GetContextCell();
    if (cell && cell->stave)
        EditTuning(*cell->stave);
}
