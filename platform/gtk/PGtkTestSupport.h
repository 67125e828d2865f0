#pragma once

// What the GTK backend's tests need of GDK, which they may not include:
// GDK input events described in our own terms, their conversion, and a
// bare GDK window whose events are put on the display's queue.

#include <string>

#include "platform/windows/PRunLoop.h"

#include <cstdint>

struct _GdkWindow;
class PImage;
class PGtkBackend;

enum class PGtkTestEventKind : int {
    ButtonPress,
    DoubleButtonPress,
    ButtonRelease,
    Motion,
    KeyPress,
    KeyRelease,
    Scroll,
    Enter,
    Leave,
    Delete,    // not input: it goes on to GTK
    Configure, // the window system's report of a move or resize
    FocusIn,
    FocusOut,
};

struct PGtkTestEvent {
    PGtkTestEventKind kind;
    unsigned button = 0;      // buttons 1 to 5
    unsigned heldButtons = 0; // bit n - 1 for button n held during motion
    bool modifierKey = false; // a key press or release of a modifier key
    // Configure: the client area in GDK's coordinates (y down); Scroll:
    // the pointer's place in the window (x, y).
    int x = 0, y = 0, width = 0, height = 0;
    // Scroll: a smooth scroll by this delta (a touchpad's) when not 0,
    // else one notch down.
    double scrollDeltaY = 0;
    double scrollDeltaX = 0;
};

// The funnel's kind for the event, made as a GDK event; false when the
// event goes on to GTK.
bool PGtkTestEventType(const PGtkTestEvent& event, PEventType* type);

// A toplevel GDK window, never shown, attached to a P window identity on
// the backend, for the life of the object.
class PGtkTestWindow {
public:
    PGtkTestWindow(PGtkBackend* backend, PWindow* owner);
    PGtkTestWindow(const PGtkTestWindow&) = delete;
    PGtkTestWindow& operator=(const PGtkTestWindow&) = delete;
    ~PGtkTestWindow();
    // Puts the event for this window on the display's queue, as the X
    // server's events arrive.
    void Put(const PGtkTestEvent& event);

private:
    _GdkWindow* m_window = nullptr;
};

// What the GtkWindow of a P window shows, read from GTK; false for a
// window without a GTK peer.
struct PGtkTestWindowState {
    bool mapped = false;
    std::string title;
    // The client area: where GDK placed it once mapped, else what the
    // window was asked for; GDK's coordinates.
    int x = 0, y = 0, width = 0, height = 0;
    bool keepAbove = false;
    bool decorated = false;
    PWindow* transientFor = nullptr;
};
bool PGtkTestGetWindowState(const PWindow* window, PGtkTestWindowState* state);
// Puts an event for the P window's GtkWindow on the display's queue.
void PGtkTestPutWindowEvent(const PWindow* window, const PGtkTestEvent& event);

// The X window of the P window's GtkWindow (realised with the peer); 0
// for a window without a GTK peer.
unsigned long PGtkTestGetXWindow(const PWindow* window);
// The cursor set on the P window's GDK window: none (the default arrow),
// the blank one or another, told apart by identity; false for a window
// without a GTK peer.
struct PGtkTestCursor {
    bool set = false;
    bool blank = false;
    const void* identity = nullptr;
    // A cursor made from a picture: the picture's pixels and the device
    // scale GDK shows it at (2: twice the pixels on a scale-2 screen).
    int pixelWidth = 0, pixelHeight = 0;
    double scale = 0;
};
bool PGtkTestGetWindowCursor(const PWindow* window, PGtkTestCursor* cursor);
// A copy of the picture the shown cursor was made from (the windows of a
// process share one), in its own pixels; null for a system cursor or none.
// The caller releases it.
PImage* PGtkTestCopyWindowCursorImage(const PWindow* window);
// The size of that picture and the device scale GDK was given it at.
void PGtkTestShownCursorPicture(int* width, int* height, double* scale);
// Waits until the X server has handled every request sent so far.
void PGtkTestSync();
// How many times the P window's GtkWindow drew its views; 0 without a
// GTK peer.
uint64_t PGtkTestGetDrawCount(const PWindow* window);
// The client area of the P window's GtkWindow as the X server shows it,
// in device pixels, opaque; null without a mapped GTK peer.
PImage* PGtkTestCaptureWindow(const PWindow* window);
// The title bar of our own that a titled window with title-bar views
// gets: whether it has one, the band as the X server shows it (device
// pixels, opaque; null without a mapped one), how often it drew, and
// where on the screen (GDK's coordinates) its top-left corner lies.
bool PGtkTestHasOwnTitleBar(const PWindow* window);
PImage* PGtkTestCaptureTitleBar(const PWindow* window);
uint64_t PGtkTestGetTitleBarDrawCount(const PWindow* window);
bool PGtkTestGetTitleBarOrigin(const PWindow* window, int* x, int* y);
// The same corner of the client area (the content under the band).
bool PGtkTestGetContentOrigin(const PWindow* window, int* x, int* y);
// The next print dialog is answered while it runs: with an output path,
// the print-to-file printer is chosen with that file as its output and
// Print is pressed; with null, Cancel is pressed. A dialog left waiting
// (the printer never listed) is cancelled after the limit. The dialogs
// list the file printer only from then on.
void PGtkTestAnswerNextPrintDialog(const char* outputPath, unsigned limitMs = 30000);
// How the last answered dialog was answered: 0 not yet, 1 Print, 2 Cancel,
// 3 cancelled at the limit.
int PGtkTestPrintDialogAnswer();
// File choosers: the next file chooser dialog that opens selects the
// path and presses its accept button once the selection has arrived; it
// cancels itself when that takes more than ten seconds. Null chooses
// nothing.
void PGtkTestChooseFileInNextFileChooser(const char* path);
// The next file chooser is accepted as it comes up, with the folder and
// the name it proposes; the name a save chooser proposed is kept for
// PGtkTestLastFileChooserName.
void PGtkTestAcceptNextFileChooser();
const char* PGtkTestLastFileChooserName();

// A small window of another program's kind, not a P window, shown at
// (x, y) in GDK's coordinates: dragged with the first button it offers
// the paths as file URLs ("text/uri-list"), as a file manager does.
class PGtkTestFileDragSource {
public:
    PGtkTestFileDragSource(const char* const* paths, int count, int x, int y, int size);
    PGtkTestFileDragSource(const PGtkTestFileDragSource&) = delete;
    PGtkTestFileDragSource& operator=(const PGtkTestFileDragSource&) = delete;
    ~PGtkTestFileDragSource();
    // Shown and placed where it was asked.
    bool IsMapped() const;
    // Drops that reached another window and were answered.
    int GetFinishedDrags() const { return m_finished; }

private:
    void* m_window = nullptr; // GtkWidget*
    char** m_uris = nullptr;  // GLib's string vector
    int m_finished = 0;
    friend struct PGtkTestFileDragSourceGlue;
};
