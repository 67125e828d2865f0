#pragma once

// The main window's copy and cut of the view's selection (objects, or a bar
// range), as the context menus reach them.

class MVEditorView;

void MVEditorCopySelection(MVEditorView& view);
// The copy, then the copied objects or bars taken away in one step.
void MVEditorCutSelection(MVEditorView& view);
