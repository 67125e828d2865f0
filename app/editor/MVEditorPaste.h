#pragma once

// What the main window's paste reaches of the editor view besides the
// view's own members.

#include <cstdint>

#include "library/core/LVector.h"

class MVBar;
class MVEditorView;
class MVLoadedDataBaseCollection;
class MVLoadedSelectionData;
class MVPasteObjectsCommand;
class MVPitch;

// The paste of the loaded selection at the view's selection: the command,
// or null (deleted with all it took over) when it does not fit.
MVPasteObjectsCommand* MVPasteObjectsCheckViableExecution(MVEditorView* view, MVLoadedSelectionData& data);

// The pitch (or rest) of the newest selection entry when its node is a note
// head; else null.
MVPitch* MVEditorHeadPitch(const MVEditorView& view);

// One stave of a staff paste: newCount bars built from the copied ones for
// the target stave, the loaded notes moved to keep their staff lines when
// keepPitch is clear, and the paste run through the view. What no command
// took is destroyed; false when nothing was pasted.
bool MVEditorPasteStaffOnto(MVEditorView& view, const LVector<MVBar*>& copied, unsigned copiedStave,
                            unsigned targetStave, uint32_t first, uint32_t newCount, uint32_t replaced,
                            bool overwrite, bool keepPitch, MVLoadedDataBaseCollection& loaded);
