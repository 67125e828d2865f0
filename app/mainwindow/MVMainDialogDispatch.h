#pragma once

// The main window's command rows: which handler each command id runs.
// MainDialog::Command looks an id up in the rows of the handlers; an id
// without a row goes through the decoders to the base and then to the
// ranges that act after it.

class MainDialog;

// The row acts on the focused view: without one the command does nothing.
constexpr unsigned kMVCommandNeedsView = 1;

struct MVMainDialogCommandRow {
    int first;
    int last;
    const char* handler; // the handler's name, for the record and the tests
    unsigned flags;
    void (*run)(MainDialog& window, int id);
};

// A decoder of the default branch: true when it took the id.
struct MVMainDialogCommandDecoder {
    const char* handler;
    bool (*decode)(MainDialog& window, int id);
};

// A range that acts after the base has seen its id.
struct MVMainDialogCommandRange {
    int first;
    int last;
    const char* handler;
    void (*run)(MainDialog& window, int id);
};

// The rows of the handlers, in id order.
const MVMainDialogCommandRow* MVMainDialogHandlerRows(int& count);
// The decoders in the order they are asked, and the ranges after the base.
const MVMainDialogCommandDecoder* MVMainDialogCommandDecoders(int& count);
const MVMainDialogCommandRange* MVMainDialogCommandRanges(int& count);
// The row of the switch for the id; null for an id of the default branch.
const MVMainDialogCommandRow* MVMainDialogFindCommandRow(int id);

// Records a call in the window's call log: "<handler> <id>".
void MVLogCall(const char* handler, int id);

