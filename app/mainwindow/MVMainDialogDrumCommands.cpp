// The main window's commands for percussion staves (a note's drum
// instrument, a stave's drum kit map, the drum notehead), the guitar and
// chord tools, the tabs that hide items, and the two ready-made scores.

#include <cmath>
#include <cstdio>
#include <new>

#include "app/commands/MVDrumKitCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPitchCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogDispatch.h"
#include "app/mainwindow/MVMainDialogDocuments.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickable.h"
#include "library/core/LCharsets.h"
#include "library/core/LSettings.h"

namespace {

// A key of a shared list as a slot of the map; keys out of range use
// slot 0.
unsigned MVDrumSlot(int key)
{
    // The range is tested while the key is still signed. The shared lists hold signed char, and a
    // negative key converted first would become a very large index.
    return key >= 0 && key < int(MVDrumKitMap::kKeyCount) ? unsigned(key) : 0;
}

// Finishes a ready-made score as a new score does: shown, focused, zoomed
// to the page width, in the session, beaming as the setting says.
void MVShowNewScore(MainDialog& main, MVScoreWindow& window)
{
    // The window must already hold a score; both callers check that before they build one. The
    // unmodified mark is set after the commit, so a ready-made score starts out without changes to
    // save.
    MVScore& score = *window.GetScore();
    score.CommitChange();
    score.bUnmodified = true;
    window.view.UpdateScene();
    main.SetFocusedScore(&window);
    // The remaining steps work on the focused window, so they are skipped if the focus did not
    // move to this one.
    if (main.pFocusedScoreWindow != &window)
        return;
    MVZoomToPageWidth(window.view, score);
    main.UpdateScoreWindow();
    main.SaveSession();
    char value[260];
    LUserSettingGetString("Settings", "AutoBeamMode", "", value);
    // The setting is tested directly because IsBeamAutoMode answers from the view's flag once a
    // score is focused, and that flag is what is being initialised here.
    window.view.bAutoBeam = value[0] != '0';
}

// One bar with the final bar line at the end of the score.
void MVAppendFinalBar(MVScore& score)
{
    MVBar* bar = score.CreateBar(5.2f);
    if (!bar)
        return;
    // The bar gets its final bar line before it is attached, so the score receives it complete.
    bar->endBarLine = MVBarLineEnd;
    bar->MarkChanged();
    score.bLayoutDirty = true;
    score.AttachBars(&bar, 1, kMVIndexNone);
}

} // namespace

// --- Drum kit maps ------------------------------------------------------------

bool MainDialog::DrumNoteInstrumentCommand(unsigned id)
{
    if (id < 2030 || id > 2037)
        return false;
    // The id gives a position in the list of instruments that share the note's staff position:
    // 2030 is entry 0 and 2033 is entry 3. False means that nothing was changed. True is returned
    // once the pitch commands have been issued, even if the kit map is not updated afterwards.
    const unsigned choice = id - 2030;
    if (!pFocusedScoreWindow || !pFocusedView || !pFocusedView->pScore)
        return false;
    MVEditorView& view = *pFocusedView;
    MVScore& score = *view.pScore;
    MVPickable* focused = view.GetLiveNode(view.pFocusLink);
    // The type test has to come before the cast below, since the focus may be on another kind of
    // node.
    if (!focused || focused->GetPickableType() != kMVPickableTypeNoteHead)
        return false;
    MVPitch* pitch = static_cast<MVNoteHeadNode*>(focused)->GetPitch();
    MVBaseNote* note = pitch ? pitch->note : nullptr;
    MVCell* cell = note ? note->GetCell() : nullptr;
    MVStave* stave = cell ? cell->stave : nullptr;
    if (!stave)
        return false;

    // The pitches are gathered completely before any command runs, so running out of memory here
    // leaves the score untouched and the iterator never walks notes that are being edited.
    LVector<MVPitch*> pitches;
    if (bDrumInstrumentApplyAll) {
        for (MVScoreNoteIterator it(score); it.IsValid(); it.Next()) {
            MVNote* other = it.Get();
            if (!MVIsNoteOnSameStaff(*other, *note))
                continue;
            // Pitches match by staff position and not by their present instrument, so notes on the
            // same line or space that use different instruments all end up with the chosen one.
            for (uint64_t p = 0; p < other->pitches.GetCount(); ++p)
                if (MVPitch* each = other->pitches[p]; each && each->staffPosition == pitch->staffPosition)
                    if (!pitches.Add(each))
                        return false;
        }
    } else if (!pitches.Add(pitch)) {
        return false;
    }
    if (pitches.GetCount() == 0)
        return false;

    const MVDrumKitMap& kit = stave->GetDrumKitMap(score);
    // This is a reference into the kit in use, so it is read only before a command replaces or
    // attaches a map. With three entries, choices 0 to 2 pass the test below and id 2033 is
    // refused.
    const LVector<signed char>& shared = kit.GetSharedInstruments(pitch->staffPosition);
    if (choice >= shared.GetCount())
        return false;
    const int key = shared[choice];
    MVAccidentalType accidental = MVAccidentalNone;
    // The value and accidental are worked out once from the focused pitch and serve the whole
    // list, which is possible because its members share one staff position.
    const uint32_t value = MVComputePitchNoteValue(pitch, MVDrumSlot(key), accidental);

    // The group stays open until the function returns, so the pitch changes and any change of kit
    // map form one step, whichever return is taken.
    MVLinkedGroup group(view.commandStack, "Set default drum kit instrument");
    for (uint64_t p = 0; p < pitches.GetCount(); ++p)
        view.DoCommand(new (std::nothrow) MVSetPitchValueCommand(&score, pitches[p], value, accidental));
    // Changing a single note says nothing about the default for its position, so the kit map stays
    // as it is.
    if (!bDrumInstrumentApplyAll)
        return true;

    auto* copy = new (std::nothrow) MVDrumKitMap(kit);
    if (!copy)
        return true;
    for (uint64_t j = 0; j < shared.GetCount(); ++j) {
        const unsigned slot = MVDrumSlot(shared[j]);
        MVUnpitchedInstrument entry = kit.instruments[slot];
        // Exactly the chosen list position becomes the default and the others lose the mark. With
        // keys 35 and 36 sharing a position, choice 1 marks 36 and clears 35.
        entry.bDefault = j == choice;
        copy->SetInstrument(static_cast<unsigned char>(slot), entry);
    }
    // The built-in maps (below 256) are never changed: the edited copy
    // becomes a user map of its own name.
    if (kit.id >= 256) {
        // The copy takes over the id and name of the user map it stands in for, so staves that
        // refer to that id need no change.
        copy->id = kit.id;
        copy->SetName(kit.name);
        view.PrepareBeforeChangingStaff();
        view.DoCommand(new (std::nothrow) MVUpdateDrumKitMapCommand(score, copy));
        return true;
    }
    char name[MVDrumKitMap::kNameSize] = {};
    // Declining to name the map abandons only the new default. The pitch changes above are already
    // made and remain, hence true. The copy has not been handed to a command yet and must be freed
    // here.
    if (!view.RequestDrumKitMapName(name, "Input Drum Kit Map Name", ~0u)) {
        delete copy;
        return true;
    }
    // Renaming is for attached user maps: the unattached copy takes the
    // name directly.
    utf8strlcpy(copy->name, name, sizeof copy->name);
    // -1 marks a map that does not belong to a score yet. The test after the attach command relies
    // on this: an id still below 256 shows that the map was not taken.
    copy->id = -1;
    view.PrepareBeforeChangingStaff();
    // The command is held in a variable so that a failed allocation can be noticed while the copy
    // still has to be freed here.
    auto* attach = new (std::nothrow) MVAttachDrumKitMapCommand(score, copy);
    if (!attach) {
        delete copy;
        return true;
    }
    view.DoCommand(attach);
    // A map the score refused has no user id: the stave keeps its map.
    if (copy->id >= 256)
        view.DoCommand(new (std::nothrow) MVSetDrumKitMapCommand(score, *stave, static_cast<uint32_t>(copy->id)));
    return true;
}

bool MainDialog::DrumMapSelectCommand(unsigned id)
{
    if (id < 2058 || id > 2062 || !pFocusedScoreWindow || !pFocusedView || !pFocusedView->pScore)
        return false;
    MVEditorView& view = *pFocusedView;
    MVScore& score = *view.pScore;
    MVStave* stave = nullptr;
    // A bar selection with a stave takes precedence over a selected pitch. When the selection
    // names no stave (-1), the selected pitch decides.
    if (view.HasBarSelection() && view.nBarSelectionStave != -1) {
        stave = score.GetStave(uint32_t(view.nBarSelectionStave));
    } else {
        MVPitch* pitch = view.GetSelectedPitch();
        MVCell* cell = pitch && pitch->note ? pitch->note->GetCell() : nullptr;
        stave = cell ? cell->stave : nullptr;
    }
    if (!stave || stave->staffType != MVStaffTypePercussion)
        return false;
    // The five ids 2058 to 2062 index the menu's table of map ids, so 2060 reads entry 2. A
    // negative entry offers no map and is refused before the cast, which would make it a huge id.
    const int mapId = nDrumKitMapMenuIds[id - 2058];
    if (mapId < 0)
        return false;
    view.PrepareBeforeChangingStaff();
    view.DoCommand(new (std::nothrow) MVSetDrumKitMapCommand(score, *stave, uint32_t(mapId)));
    return true;
}

int MainDialog::GetDrumkitNotehead(const MVScore& score, const MVPitch& pitch) const
{
    const MVBaseNote* note = pitch.note;
    const MVCell* cell = note ? note->GetCell() : nullptr;
    const MVStave* stave = cell ? cell->stave : nullptr;
    // 9 is the answer for a pitch that is not on a percussion stave or is not attached to one.
    if (!stave || stave->staffType != MVStaffTypePercussion)
        return 9;
    // A pitch without an accidental is looked up as a natural. The key is unsigned, so the single
    // upper test below catches every value outside the table and sends it to slot 0, as MVDrumSlot
    // does.
    const MVAccidentalType accidental = pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental;
    const uint32_t key = MVNoteSemitone(pitch.step, accidental, 0);
    const MVDrumKitMap& kit = stave->GetDrumKitMap(score);
    return kit.instruments[key < MVDrumKitMap::kKeyCount ? key : 0].noteheadGroup;
}

// --- Ready-made scores ---------------------------------------------------------

void MainDialog::CmBlankSnareDrum()
{
    MVScoreWindow* window = NewScoreWindow();
    if (!window || !window->GetScore())
        return;
    MVScore& score = *window->GetScore();
    MVPart* part = MVScore::CreatePart();
    // The part goes into the score first because attaching the stave names the part it belongs to.
    if (!part || !score.AttachPart(part, kMVIndexNone))
        return;
    MVStave* stave = MVScore::CreateStave(MVStaffTypePercussion, 1);
    if (!stave || !score.AttachStave(stave, part, kMVIndexNone, nullptr, nullptr))
        return;
    MVAppendFinalBar(score);

    auto* map = new (std::nothrow) MVDrumKitMap;
    // The custom map is optional: if it cannot be allocated or attached, the score is still shown
    // and the stave keeps the map id it was created with.
    if (map) {
        // Every slot empty, position lists empty: only the snare is drawn.
        map->id = -1;
        std::snprintf(map->name, sizeof map->name, "%s", "Snare");
        MVUnpitchedInstrument snare;
        snare.staffPosition = 0;
        std::snprintf(snare.name, sizeof snare.name, "%s", "Acoustic Snare");
        snare.noteheadGroup = 0;
        snare.soundKey = 38;
        // The slot number equals the sound key, 38, which is Acoustic Snare in the General MIDI
        // percussion map. UpdateShare has to follow, since the position lists are still empty when
        // the slot is filled.
        map->SetInstrument(38, snare);
        map->UpdateShare();
        // The id is read only after the score has accepted the map, because until then it is -1. A
        // refused map still belongs to this function and is deleted.
        if (score.AttachCustomizedDrumKitMap(map, false))
            stave->drumKitMapId = uint32_t(map->id);
        else
            delete map;
    }
    MVShowNewScore(*this, *window);
}

void MainDialog::CmNewVoiceAndGuitarScore()
{
    MVScoreWindow* window = NewScoreWindow();
    if (!window || !window->GetScore())
        return;
    MVScore& score = *window->GetScore();
    const char* names[2] = {"Voice", "Guitar"};
    for (const char* name : names) {
        MVPart* part = MVScore::CreatePart();
        if (!part || !score.AttachPart(part, kMVIndexNone))
            return;
        part->name = name;
        part->shortName = "";
        part->labelWidthChanged = true;
        MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
        if (!stave || !score.AttachStave(stave, part, kMVIndexNone, nullptr, nullptr))
            return;
        // The first part, the voice, keeps the instrument its stave was created with; only the
        // guitar goes on to get instrument 24.
        if (part == score.parts.GetHead())
            continue;
        if (stave->instrument != 24)
            stave->instrument = 24;
    }
    MVAppendFinalBar(score);
    score.CommitChange();
    // The cell exists only once the bar has been added: bar 0 on stave 1, the guitar. Its treble
    // clef with an 8 below matches guitar notation, which sounds an octave lower than written.
    // MVShowNewScore commits again afterwards, so the clef is part of the unmodified score.
    if (MVCell* cell = score.GetCell(0, 1))
        score.SetClef(cell, MVClefTreble8vb, false, nullptr);
    MVShowNewScore(*this, *window);
}

// --- Chords, fretboard and tabs --------------------------------------------------

void MainDialog::SelectToolboxTool(int tool)
{
    // Logged before the call, so the record exists whatever the tool change does.
    MVLogCall("ToolboxGroup.SetTool", tool);
    toolboxGroup.SetTool(MVToolID(tool));
}

void MainDialog::CmNewChord()
{
    if (pFocusedScoreWindow && pFocusedView && pFocusedView->pScore)
        SelectToolboxTool(115);
    else
        ShowTipOpenScore("Chord", 5);
}

void MainDialog::CmShowFretboard()
{
    if (!pFocusedScoreWindow || !pFocusedView || !pFocusedView->pScore) {
        ShowTipOpenScore("Fretboard", 5);
        return;
    }
    // The toolbox is shown and the tool selected before the panel's position is asked for, since
    // the tip is placed relative to that panel.
    ShowRightToolbox();
    SelectToolboxTool(114);
    int x = 0, y = 0;
    toolboxGroup.GetPanelPositionPixels(4113, x, y);
    // The offsets scale with the character size and are rounded to the nearest pixel by adding 0.5
    // before truncating. A character height of 15 gives 157.5 + 0.5, so the tip sits 158 pixels
    // below the panel's origin.
    const int tipX = int(std::trunc(GetCharWidthPixels() * 5 + 0.5f)) + x;
    const int tipY = int(std::trunc(GetCharHeightPixels() * 10.5f + 0.5f)) + y;
    BubbleTipShowAbsolute("Select fretboard chords", tipX, tipY, 0, nullptr, true);
}

void MainDialog::CmShowPanelStringNum(int count)
{
    // Only 3 to 12 strings are accepted, and other counts leave both the toolbox and the setting
    // alone. The count is stored before tool 116 is selected, so whatever reads the setting on
    // that change finds the new number.
    if (count < 3 || count > 12)
        return;
    ShowRightToolbox();
    char text[8];
    std::snprintf(text, sizeof text, "%d", count);
    LUserSettingSetString("Settings", "FretboardPanelString", text);
    SelectToolboxTool(116);
}

void MainDialog::CmGuitarTab() { HideToolBarItem(3100, true); }

void MainDialog::CmDrumTab() {}

void MainDialog::CmHelptab() { HideToolBarItem(2214, true); }
