#pragma once

// What the parts, score settings and print preview dialogs ask of the
// main window, on top of what the editor view asks: its score windows,
// key handling while they take text, the score settings dialog, and PDF
// export and printing. The main window implements it.

#include "app/editor/MVEditorHost.h"

class MVEditorView;
class MVPartsDialog;
class MVScore;
class MVScoreDialog;
class PView;

class MVDialogHost : public MVEditorHost {
public:
    // The window's root view.
    virtual PView* GetHostRootView() const = 0;
    // Whether the view is a score window's; the view of the last score
    // window showing the score (null for none).
    virtual bool HasScoreView(const MVEditorView* view) const = 0;
    virtual MVEditorView* FindScoreView(const MVScore* score) const = 0;
    // The main window's keys stay off while a dialog takes text.
    virtual void SuspendKeyHandling(bool on) = 0;
    // The parts dialog going away: marked closed when it is the open one.
    virtual void MarkPartsDialogClosed(const MVPartsDialog* dialog) = 0;

    // The score settings dialog: null while none.
    virtual MVScoreDialog* GetScoreDialog() const = 0;
    virtual bool IsScoreDialogClosed() const = 0;
    virtual void MarkScoreDialogClosed() = 0;
    virtual void ShowScoreSettings() = 0;
    virtual void OpenScoreSettings(PView* parentView, int x, int y) = 0;

    virtual int ExportPDF(PView* parent, const char* path, MVEditorView& view, bool scorePage) = 0;
    virtual bool Print(PView* parent, MVEditorView& view) = 0;
    virtual void ShiftStaveAttachedObjects(MVScore& score, unsigned stave, float delta) const = 0;

protected:
    ~MVDialogHost() = default;
};
