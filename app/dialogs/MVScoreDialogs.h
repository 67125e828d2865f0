#pragma once

// The parts dialog and the score settings dialog as the editor view sees
// them: whether one is busy, and the refresh from the score it shows.

class MVScore;

class MVPartsDialog {
public:
    explicit MVPartsDialog(MVScore* score = nullptr) : pScore(score) {}
    virtual ~MVPartsDialog() = default;
    // Shows the score's parts again; staves too when asked.
    virtual void UpdateFromScore(bool staves) { (void)staves; }

    MVScore* pScore = nullptr; // not owned
    bool bBusy = false;        // inside one of its own edits
};

class MVScoreDialog {
public:
    explicit MVScoreDialog(MVScore* score = nullptr) : pScore(score) {}
    virtual ~MVScoreDialog() = default;
    virtual void UpdateFromScore() {}

    MVScore* pScore = nullptr; // not owned
    bool bBusy = false;
};
