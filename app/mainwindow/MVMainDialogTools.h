#pragma once

#include "app/editor/MVToolID.h"
#include "app/mainwindow/MVMainDialogMembers.h"

// The ribbon item that shows the tool as checked; 0 for none.
int GetToolBarIDFromTool(MVToolID tool);
// The image resources of the ribbon's family items for a tool.
int GetResourceFromToolId(MVToolID tool);
int GetGuitarNoteResourceFromToolId(MVToolID tool);
int GetDrumNoteResourceFromToolId(MVToolID tool);
