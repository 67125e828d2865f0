#pragma once

// The "Notation" tab of the score settings window: the first bar's tempo
// (applied 700 ms after the last change) and time signature, and whether
// note names show by default.

#include "mac/controls/LCoolButtonContainer.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/windows/LTimerHandler.h"

class MVDialogHost;
class MVCommand;
class MVEditorView;
class MVScore;

class MVScoreNotationPanel : public LEmbeddedWindow, public LCoolButtonContainer, public LTimerHandler {
public:
    enum : int {
        kTempoGroupId = 11020,
        kBeatLabelId = 11021,
        kBeatListId = 11022,
        kBpmLabelId = 11023,
        kBpmId = 11024,
        kTempoMarkId = 11026,
        kTimeGroupId = 11030,
        kTimeLabelId = 11031,
        kTimeListId = 11032,
        kNoteNamesId = 11033,
        kCmBpmChanged = 12004,
        kCmBpmFocusSet = 12005,
        kCmBpmFocusLost = 12006,
        kCmBeatChanged = 13003,
        kCmTimeChanged = 13004,
        kTimerTempo = 12004,
        kTempoDelayMs = 700,
        kCustomIndex = 8,
    };

    MVScoreNotationPanel(MVDialogHost* main, MVEditorView* view);
    ~MVScoreNotationPanel() override;

    // A tempo still waiting belongs to the score it was typed for: it is
    // run on that view before the panel follows the new one.
    void SetEditor(MVEditorView* view);
    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void LayoutControls(int x, int y, int w, int h) override;
    void EvTimer(int id) override;
    void UpdateFromScore();
    void UpdateCustomizedTimeSignatureItem(uint32_t beats, uint32_t beatUnit);

    bool HasPendingCommand() const { return m_pending != nullptr; }
    const char* GetTipText() const { return m_tipText; }
    void HideTip();

private:
    MVScore* Score() const;
    // Reads the controls; false when the BPM is out of range.
    bool ReadTempo(unsigned& bpm, unsigned& beat) const;
    MVCommand* BuildTempoCommand(unsigned bpm, unsigned beat);
    void TempoDeferred();
    void TempoImmediate();
    void ClampBpm();
    void ChangeInitialTimeSignature();
    void ChangeTimeSignature(int32_t form, uint32_t beats, uint32_t beatUnit);
    void RunPending();

    MVDialogHost* m_main;
    MVEditorView* m_view;
    bool m_updating = false;
    MVCommand* m_pending = nullptr; // owned
    char m_tipText[64] = {};
};
