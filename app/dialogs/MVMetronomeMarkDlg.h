#pragma once

// The tempo mark window on the editor's tempo record: the tempo, its beat
// unit, the description and whether the mark shows.

#include "app/editor/MVEditDialogs.h"
#include "mac/dialogs/LDialog.h"

void DlgGendlgMETRONOMEMARKEDIT(LDialog& dialog, int x, int y, bool isDialog);

class MVMetronomeMarkDlg : public LDialog {
public:
    static constexpr int kTempoId = 101, kTempoLabelId = 103, kBeatId = 104, kBeatLabelId = 105;
    static constexpr int kDescriptionId = 107, kDescriptionTextId = 108, kShowMarkId = 109;
    static constexpr int kMinBpm = 5, kMaxBpm = 280;
    static constexpr int kBeatCount = 14, kPresetCount = 21;
    // The beat units the pull-down offers, in 256ths of a whole note, and
    // their names.
    static const unsigned kBeatUnits[kBeatCount];
    static const char* const kBeatNames[kBeatCount];
    static const char* const kPresets[kPresetCount];

    explicit MVMetronomeMarkDlg(MVMetronomeMarkDialog& record) : m_record(record) {}

    void InitDialog() override;
    bool CmOk() override;
    void Command(int id, int extra) override;
    void EnableControls() override;
    void CmHelp() override;

private:
    MVMetronomeMarkDialog& m_record;
};
