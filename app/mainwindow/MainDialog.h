#pragma once

// What the editor view reaches of the main window: the focused score's
// view, the current tool, the open score dialogs, the info bar, playback,
// and the checks a save makes with the user.

#include "app/editor/MVToolID.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LVector.h"

class LClipboard;
class LMacWindow;
class MVBar;
class MVLoadedDataBaseCollection;
class MVEditorView;
class MVPartsDialog;
class MVPitch;
class MVScoreDialog;
class PView;

class MainDialog {
public:
    MainDialog() = default;
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;
    virtual ~MainDialog() = default;

    // Refreshes the controls that follow the view's score; nothing for a
    // view that is not the focused one.
    virtual void UpdateControlsFromScore(MVEditorView* view);
    // Lays out and redraws the focused score window; nothing without one.
    virtual void UpdateScoreWindow();
    // Makes the tool current and hands it to the focused view.
    virtual void SetTool(MVToolID tool, long extra);
    // Selects the note or rest entry tool of the note type.
    virtual void SetNoteTool(MVNoteType type, bool rest);
    // Writes the MIDI input status into status bar text slot 1.
    virtual void UpdateMidiStatus();
    // Stops playback.
    virtual void CmStop();
    // Sounds the pitch when playing at placement is on.
    template <class T>
    void PlayObject(const T& object);
    virtual void PlayPitch(const MVPitch& pitch);
    // A line in the info bar with one button that sends a command or opens
    // a help topic.
    virtual void ShowInfoBar(const char* text, const char* button, int command);
    // 1 when the folder of path has room for size bytes; 0 when it has not
    // (the user gave up), 3 with another target in newPath (260 bytes).
    virtual int CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath);
    // True when nothing is at the path, or the user lets it be replaced.
    virtual bool TestFileOverwritable(PView* parent, const char* path);

    // --- Prompts ------------------------------------------------------
    // Tells that the tool needs an open score.
    virtual void ShowDialogOpenScore(const char* tool);
    // The tip at an edit command's button that it has nothing to act on.
    virtual void ShowEditButtonInfo(int command);

    // --- Paste (MVMainDialogPaste.cpp) --------------------------------
    // The Edit command Paste: the first of the editor's clipboard types on
    // the pasteboard decides which paste runs.
    void CmPaste();
    void CmBarPaste(LClipboard& clipboard);
    void CmStaffPaste(LClipboard& clipboard);
    void CmSelectedPaste(LClipboard& clipboard);
    // The stave the staff data was copied from; -1 without one.
    unsigned GetCopiedStaffIndex() const;
    // The bars of the staff data; bars is replaced only when one was read.
    void GetCopiedBars(LVector<MVBar*>& bars);
    // Everything else of the staff data, moved into loaded by Assign.
    void GetCopiedData(MVLoadedDataBaseCollection& loaded);

    MVEditorView* pFocusedView = nullptr; // the focused score tab's; not owned
    MVToolID nToolID = kMVToolSelection;
    MVPartsDialog* pPartsDialog = nullptr; // null while closed; not owned
    MVScoreDialog* pScoreDialog = nullptr; // null while closed; not owned
    LMacWindow* pWindow = nullptr;         // the window object; not owned
    PView* pView = nullptr;                // its root view
    bool bPlayNoteAtPlacement = true;
    // What the controls last showed of the focused view.
    int nTempoControlValue = 0;
    bool bKeySingleStaffOnlyChecked = false;
    // The info bar's line.
    char szInfoBarText[260] = {};
    char szInfoBarButton[260] = {};
    int nInfoBarCommand = 0;
    bool bInfoBarShown = false;
    // Status bar text slot 1.
    char szStatusText1[260] = {};
    // The edit-button tip last shown.
    char szEditButtonTip[260] = {};
};

template <>
inline void MainDialog::PlayObject<MVPitch>(const MVPitch& pitch)
{
    if (bPlayNoteAtPlacement)
        PlayPitch(pitch);
}
