/*
 * Chooses the print panel to use and supplies a scripted one that answers without showing
 * anything. One shared state holds the script, which is set beforehand and read by each scripted
 * run, and records the run count and the last options and parent for later queries. Setting a new
 * script leaves those records alone.
 */
#include "platform/drawing/PPrintPanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/windows/PBackend.h"

namespace {

// The strings own the script's texts: script.paperName points into paperName, while
// script.outputPath stays null and outputPath is read instead.
struct PPrintPanelScriptState {
    PPrintPanelScript script;
    std::string paperName;
    std::string outputPath;
    int runs = 0;
    unsigned lastOptions = 0;
    PWindow* lastParent = nullptr;
};

PPrintPanelScriptState& PPrintPanelScripted()
{
    static PPrintPanelScriptState state;
    return state;
}

void PPrintPanelCopy(char* out, unsigned long size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

// Answers from the script: what a user who makes those choices and presses
// Print would leave in the info.
class PScriptedPrintPanel : public PPrintPanel {
public:
    PPrintPanelResult RunModal(PWindow* parent, PPrintInfo& info) override
    {
        PPrintPanelScriptState& state = PPrintPanelScripted();
        ++state.runs;
        state.lastOptions = m_options;
        state.lastParent = parent;
        const PPrintPanelScript& script = state.script;
        // The run is recorded before this, so a cancelled run counts too, and info is still
        // untouched.
        if (script.result != PPrintPanelOK)
            return PPrintPanelCancel;

        const double marginX = info.imageableBounds.origin.x;
        const double marginY = info.imageableBounds.origin.y;
        PSize paper = info.paperSize;
        bool turned = false;
        if (std::isfinite(script.paperSize.width) && std::isfinite(script.paperSize.height) &&
            script.paperSize.width > 0 && script.paperSize.height > 0) {
            paper = script.paperSize;
            // The old name no longer fits the new size; a name in the script replaces the blank
            // below.
            PPrintPanelCopy(info.paperName, sizeof info.paperName, "");
        }
        if (script.paperName)
            PPrintPanelCopy(info.paperName, sizeof info.paperName, script.paperName);
        if (script.orientation == 0 || script.orientation == 1)
            info.orientation = script.orientation;
        // The paper lies as the orientation says.
        if ((info.orientation == 1) != (paper.width > paper.height)) {
            paper = PSize{paper.height, paper.width};
            turned = true;
        }
        info.paperSize = paper;
        // Turning the paper swaps the margins with it: margins of 18 across and 36 down on 612 by
        // 792 become 36 and 18 on 792 by 612, leaving 720 by 576. The cap at a quarter keeps at
        // least half of each side imageable when a small paper meets large margins.
        const double mx = std::fmin(turned ? marginY : marginX, paper.width / 4);
        const double my = std::fmin(turned ? marginX : marginY, paper.height / 4);
        info.imageableBounds = PRectMake(mx, my, paper.width - 2 * mx, paper.height - 2 * my);
        if (script.copies > 0)
            info.copies = script.copies;
        if (script.firstPage > 0 && script.lastPage >= script.firstPage) {
            info.firstPage = script.firstPage;
            info.lastPage = script.lastPage;
        }
        if (!state.outputPath.empty()) {
            info.destination = PPrintDestinationFile;
            PPrintPanelCopy(info.outputPath, sizeof info.outputPath, state.outputPath.c_str());
        }
        return PPrintPanelOK;
    }
    // No printers without a display.
    bool SendToPrinter(const char*) override { return false; }
};

} // namespace

PPrintPanel* PPrintPanel::Create()
{
    if (PPrintPanel* panel = PBackendGetCurrent()->CreatePrintPanel())
        return panel;
    return new PScriptedPrintPanel;
}

void PPrintPanelSetScript(const PPrintPanelScript* script)
{
    PPrintPanelScriptState& state = PPrintPanelScripted();
    state.script = script ? *script : PPrintPanelScript{};
    state.paperName = state.script.paperName ? state.script.paperName : "";
    state.outputPath = state.script.outputPath ? state.script.outputPath : "";
    // Null must stay null, as it means keep the name, whereas an empty text blanks it.
    state.script.paperName = state.script.paperName ? state.paperName.c_str() : nullptr;
    state.script.outputPath = nullptr;
}

int PPrintPanelGetScriptedRuns() { return PPrintPanelScripted().runs; }
unsigned PPrintPanelGetLastOptions() { return PPrintPanelScripted().lastOptions; }
PWindow* PPrintPanelGetLastParent() { return PPrintPanelScripted().lastParent; }
