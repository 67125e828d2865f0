#pragma once

// What a click, a double click, a delete or a context menu on a scene node
// does. The scene only says which node was hit; these pick the editing
// tool's operation or the editor view's dialog and menu for its object.

class MVOperation;
class MVPickable;

// Operations are new and owned by the caller; null when there is none.
MVOperation* MVNodeClickOperation(MVPickable& node);
// A double click that opens a dialog opens it in the editor view showing
// the node and hands out no operation.
MVOperation* MVNodeDoubleClickOperation(MVPickable& node);
MVOperation* MVNodeDeleteOperation(MVPickable& node);
// The node's menu in the editor view showing it; nothing for a tree
// outside an editor view (printing, export, a dialog's preview) or a node
// without its object.
void MVShowNodeMenu(MVPickable& node);
