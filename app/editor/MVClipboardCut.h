#pragma once

// What the editor's Cut deletes after its clipboard copy, through the
// editor's commands.

#include "app/files/MVClipboardCopy.h"

class MVCommand;
class MVCommandStack;

// What a cut asks of the editor view after its copy.
class MVClipboardCutView {
public:
    virtual ~MVClipboardCutView() = default;
    // The selected objects go, as one undoable edit.
    virtual void DeleteSelected() = 0;
    virtual void Deselect() = 0;
    // Takes the command over, executes it and records it for undo; a null
    // command is ignored.
    virtual void DoCommand(MVCommand* command) = 0;
    virtual MVCommandStack& GetCommandStack() = 0;
};

// The editor's Cut: the copy, then the deletion of the selection, also of
// the objects that a copy does not take (undo brings them back). Selected
// objects go through the view; a bar range
// on all staves (or in a one-stave score) is removed by a bar swap; bars
// of one stave are cleared there and on each of its linked staves, in one
// group "Clear Cell". True when something was deleted.
bool MVClipboardCut(PPasteboard* pasteboard, MVScore& score, const MVClipboardBarSelection& bars,
                    LList<MVListableNodeLink>& selection, MVClipboardCutView& view);
