#pragma once

// The print panel: the user's choice of paper, orientation, pages, copies
// and where the job goes, asked modally over a window.

#include "platform/drawing/PGeometry.h"

class PWindow;

enum PPrintDestination : int {
    PPrintDestinationPrinter = 0,
    PPrintDestinationFile = 1,
};

// What a print run asks and what the panel answers; pages from 1.
class PPrintInfo {
public:
    static constexpr unsigned long kNameSize = 260;
    static constexpr unsigned long kPathSize = 4096;

    PSize paperSize{612, 792};       // points, as printed (already turned)
    int orientation = 0;             // 0 portrait, 1 landscape
    int firstPage = 1;
    int lastPage = 1;
    int copies = 1;
    char paperName[kNameSize] = {};  // "" when the paper has no name
    PRect imageableBounds{};         // on the paper, top-left origin, points
    PPrintDestination destination = PPrintDestinationPrinter;
    char printerName[kNameSize] = {};
    char outputPath[kPathSize] = {}; // the file, for PPrintDestinationFile
};

// The parts of the panel shown.
enum PPrintPanelOption : unsigned {
    PPrintPanelShowsCopies = 0x1,
    PPrintPanelShowsPageRange = 0x2,
    PPrintPanelShowsPaperSize = 0x4,
    PPrintPanelShowsOrientation = 0x8,
    PPrintPanelShowsScaling = 0x10,
    PPrintPanelShowsPrintSelection = 0x20,
    PPrintPanelShowsPageSetupAccessory = 0x100,
    PPrintPanelShowsPreview = 0x20000,
};

enum PPrintPanelResult : int {
    PPrintPanelCancel = 0,
    PPrintPanelOK = 1,
};

class PPrintPanel {
public:
    // The current backend's panel (caller owns it): a GTK print dialog on
    // the GTK backend, the scripted panel elsewhere.
    static PPrintPanel* Create();
    virtual ~PPrintPanel() = default;

    void SetOptions(unsigned options) { m_options = options; }
    unsigned GetOptions() const { return m_options; }
    // Runs the panel modally over the window (null: no parent). On OK the
    // info holds the user's choices; on cancel it is left as it was.
    virtual PPrintPanelResult RunModal(PWindow* parent, PPrintInfo& info) = 0;
    // Hands the written document of a job for a printer to the printer
    // chosen in the last OK run, and waits until it took it or refused;
    // false when it refused or nothing was chosen. A file job needs no
    // sending: the document is the file.
    virtual bool SendToPrinter(const char* pdfPath) = 0;

protected:
    unsigned m_options = 0;
};

// The scripted panel's answer, for runs without a display. Fields at their
// "keep" values leave the info's choice alone.
struct PPrintPanelScript {
    PPrintPanelResult result = PPrintPanelOK;
    PSize paperSize{0, 0};     // 0 x 0: keep the paper
    const char* paperName = nullptr;
    int orientation = -1;      // -1: keep
    int copies = 0;            // 0: keep
    int firstPage = 0;         // 0: keep the range
    int lastPage = 0;
    const char* outputPath = nullptr; // a file job to this path
};

// Every later run of a scripted panel answers so, until set again; null
// brings back the default (OK with nothing changed). The script's texts are
// copied.
void PPrintPanelSetScript(const PPrintPanelScript* script);
// How many times a scripted panel ran, and the options and parent of the
// last run.
int PPrintPanelGetScriptedRuns();
unsigned PPrintPanelGetLastOptions();
PWindow* PPrintPanelGetLastParent();
