#pragma once

// What the editor view asks of the window around it, on top of what its
// tools ask: the control state, tools, playback stop, hints, status text,
// sounds, MIDI input modes, the save checks, the clipboard's bars and the
// paste questions, and the refresh of the open parts and score settings
// dialogs. The main window implements it.

#include <cstdint>

#include "app/editor/MVToolID.h"
#include "app/model/MVScoreTypes.h"
#include "app/tools/MVToolAppHost.h"
#include "library/core/LVector.h"

class LMacWindow;
class MVBar;
class MVBaseNote;
class MVEditorView;
class MVLoadedDataBaseCollection;
class MVPitch;
class MVScore;

class MVEditorHost : public MVToolAppHost {
public:
    using MVToolAppHost::PlayObject;

    // The window object; null without one.
    virtual LMacWindow* GetHostWindow() const = 0;
    // The focused score window's view; null when none is.
    virtual MVEditorView* GetFocusedView() const = 0;

    virtual void UpdateControlsFromScore(MVEditorView* view) = 0;
    virtual void UpdateMidiStatus() = 0;
    virtual void SetTool(MVToolID tool, long extra) = 0;
    virtual void SetNoteTool(MVNoteType type, bool rest) = 0;
    virtual void CmStop() = 0;
    virtual void CmPaste() = 0;
    virtual bool CmBeamAutoMode() = 0;

    virtual void ShowInfoBar(const char* text, const char* button, int command) = 0;
    virtual void ShowInfoBarLink(const char* text, const char* link, int command, const char* button) = 0;
    virtual void ShowInfoBarRadialMenu() = 0;
    virtual void ShowInfoBarFretGuide() = 0;
    virtual void ShowInfoBarDrumInstrumentGuide() = 0;
    virtual void ShowNumNtnChangeInfoBar() = 0;
    virtual void ShowInfoBarChordDisplayModeChangeAll() = 0;
    virtual bool IsInfoBarShown() const = 0;
    // Hides the info bar when it shows a hint or the arrow-key hint.
    virtual void HideArrowKeyHint() = 0;
    // Status bar text slot part.
    virtual void SetStatusText(const char* text, int part) = 0;

    // Sound the pitch or the note's pitches when playing at placement is on.
    virtual void PlayObject(const MVPitch& pitch) = 0;
    virtual void PlayObject(const MVBaseNote& note) = 0;

    // MIDI step input: the metronome and the tempo follow.
    virtual bool IsMidiInputMetronomeOn() const = 0;
    virtual bool IsMidiTempoModeOn() const = 0;
    virtual void EndMidiTempoMode() = 0;
    virtual bool KeepsMidiCaret() const = 0;
    virtual void UpdateEstimatedMidiInputTempo(float bpm) = 0;

    // The disk-space and overwrite checks of a save.
    virtual int CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath) = 0;
    virtual bool TestFileOverwritable(PView* parent, const char* path) = 0;

    // The bars on the clipboard and the questions of a staff paste.
    virtual unsigned GetCopiedStaffIndex() const = 0;
    virtual void GetCopiedBars(LVector<MVBar*>& bars) = 0;
    virtual void GetCopiedData(MVLoadedDataBaseCollection& loaded) = 0;
    virtual bool AskStaffPasteCounts(uint32_t selected, uint32_t copied, uint32_t first, uint32_t barCount,
                                     uint32_t& newCount, uint32_t& replaced) = 0;
    virtual void AskPasteClef(const MVScore& score, const LVector<MVBar*>& copied, uint32_t copiedStave,
                              uint32_t targetStave, uint32_t first, uint32_t count, bool& overwrite,
                              bool& keepPitch) = 0;

    // The open dialogs shown again from the score unless busy; a closed
    // parts dialog waits for its deferred freeing and shows nothing.
    virtual void RefreshPartsDialog() = 0;
    virtual void RefreshScoreDialog() = 0;

protected:
    ~MVEditorHost() = default;
};
