#pragma once

// What the editor's actions ask of the user through the dialogs of the
// score dialogs subsystem: a map name, an alert with a choice, a bend
// curve. Each request is a record; a presenter shows it and fills in the
// answer. Without a presenter every request counts as cancelled, so that no
// change is made that the user did not confirm.

#include <cstdint>

#include "app/model/MVPitchConnections.h"

struct MVTupletDialog;
struct MVInsertMeasureDialog;
struct MVMultiMeasureRestDialog;
struct MVVoltaBracketDialog;
struct MVSplitStaffDlg;
struct MVTimeSignatureDialog;
struct MVTransposeKeyDialog;
struct MVLongTextEditDlg;
struct MVChordEditorDialog;
struct MVCellTextDialog;
struct MVLyricTextDialog;
struct MVSystemSpaceDialog;
struct MVStaveSpaceDialog;
struct MVCellSpacingDialog;
struct MVTitleTextDialog;
struct MVMetronomeMarkDialog;
struct MVChordFontDialog;
struct MVDrumKitDlg;
struct MVTuningDlg;
struct MVLyricStyleDialog;
struct MVAutoLayoutOptionDialog;

// The name dialog: a title, a prompt and a length limit; the name goes in
// and comes back out.
struct MVRequestName {
    static constexpr unsigned kNameSize = 260;
    const char* title = "";
    const char* prompt = "";
    unsigned limit = 0;
    char name[kNameSize] = {};
};

// An alert with up to two buttons; the answer is the button's index (0 the
// first), -1 when it was closed otherwise.
struct MVEditorAlert {
    const char* title = "";
    const char* text = "";
    const char* buttons[2] = {nullptr, nullptr};
};

class MVEditorPresenter {
public:
    virtual ~MVEditorPresenter() = default;
    // True on OK with the entered name in request.name.
    virtual bool RequestName(MVRequestName& request) = 0;
    virtual int Alert(const MVEditorAlert& alert) = 0;
    // The bend dialog on the curve; true on OK with the edited curve.
    virtual bool EditBend(MVBendInfo& curve) = 0;
    // The score dialogs of the context-menu commands: true on OK with the
    // entered values in the record. A presenter that shows none of them
    // leaves them cancelled.
    virtual bool Present(MVTupletDialog&) { return false; }
    virtual bool Present(MVInsertMeasureDialog&) { return false; }
    virtual bool Present(MVMultiMeasureRestDialog&) { return false; }
    virtual bool Present(MVVoltaBracketDialog&) { return false; }
    virtual bool Present(MVSplitStaffDlg&) { return false; }
    virtual bool Present(MVTimeSignatureDialog&) { return false; }
    virtual bool Present(MVTransposeKeyDialog&) { return false; }
    virtual bool Present(MVLongTextEditDlg&) { return false; }
    virtual bool Present(MVChordEditorDialog&) { return false; }
    virtual bool Present(MVCellTextDialog&) { return false; }
    virtual bool Present(MVLyricTextDialog&) { return false; }
    virtual bool Present(MVSystemSpaceDialog&) { return false; }
    virtual bool Present(MVStaveSpaceDialog&) { return false; }
    virtual bool Present(MVCellSpacingDialog&) { return false; }
    virtual bool Present(MVTitleTextDialog&) { return false; }
    virtual bool Present(MVMetronomeMarkDialog&) { return false; }
    virtual bool Present(MVChordFontDialog&) { return false; }
    virtual bool Present(MVDrumKitDlg&) { return false; }
    virtual bool Present(MVTuningDlg&) { return false; }
    virtual bool Present(MVLyricStyleDialog&) { return false; }
    // The main window's measures-per-line dialog.
    virtual bool Present(MVAutoLayoutOptionDialog&) { return false; }
};
