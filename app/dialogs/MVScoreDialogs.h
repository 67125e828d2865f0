#pragma once

// The parts dialog and the score settings dialog as the editor view sees
// them: whether one is busy, and the refresh from the score it shows. The
// parts dialog is the real window (MVPartsDialog.h).

#include "app/dialogs/MVPartsDialog.h"

class MVScore;

class MVScoreDialog {
public:
    explicit MVScoreDialog(MVScore* score = nullptr) : pScore(score) {}
    virtual ~MVScoreDialog() = default;
    virtual void UpdateFromScore() {}

    MVScore* pScore = nullptr; // not owned
    bool bBusy = false;
};
