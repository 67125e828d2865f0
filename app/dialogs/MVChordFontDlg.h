#pragma once

// The chord font dialog: the font and colour of chord names through an
// embedded text style panel. It does not touch the score; the caller
// applies the record it writes back on OK.

#include "app/dialogs/MVTextStylePanel.h"
#include "mac/dialogs/LDialog.h"

struct MVChordFontDialog;

class MVChordFontDlg : public LDialog {
public:
    static constexpr int kLineId = 10000;
    static constexpr const char* kCaption = "Chord Font Style";

    explicit MVChordFontDlg(MVChordFontDialog& record);
    ~MVChordFontDlg() override;

    bool Open(PView* parent) { return OpenBlankNonResizable(parent, 200, 200); }
    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;
    void DestroyDialog() override;

    MVTextStylePanel& GetPanel() { return m_panel; }

private:
    using LDialog::LayoutControls;
    void LayoutControls();

    MVChordFontDialog& m_record;
    MVTextStylePanel m_panel{false};
};
