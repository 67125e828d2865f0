// The main window's keys: the chain a key press is offered along, key-up
// and auto-repeat, typed text and the input method, and the user's
// keyboard macros from "keys.dat".

#include "app/dialogs/MVPartsDialog.h"
#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/tools/MVOperation.h"
#include "library/core/LFile.h"
#include "library/core/LString.h"
#include "library/views/LViewEmbeddedPianoKeyboard.h"
#include "mac/windows/LKeyHandler.h"

namespace {

constexpr unsigned kMVKeysF2 = 120;

unsigned MVKeysCodeOf(LKey key)
{
    return key.GetValue() >> 24;
}

LViewEmbeddedPianoKeyboard* MVKeysDockedKeyboard(MainDialog& main)
{
    if (!main.bKeyboardDocked)
        return nullptr;
    return dynamic_cast<LViewEmbeddedPianoKeyboard*>(main.pDockedKeyboardWindow);
}

bool MVKeysTranscriberIsKey(const MainDialog& main)
{
    return main.pTranscriberWindow && main.pTranscriberWindow->IsKeyWindow();
}

bool MVKeysOnScreenKeyboardIsKey(const MainDialog& main)
{
    return main.pKeyboardWindow && main.pKeyboardWindow->IsOpen() && main.pKeyboardWindow->IsKeyWindow();
}

bool MVKeysOperationCaptures(const MainDialog& main)
{
    return main.pFocusedView && main.pFocusedView->pOperation && main.pFocusedView->pOperation->IsCapturingKeys();
}

bool MVKeysScoreWindowListed(const MainDialog& main, const MVScoreWindow* w)
{
    for (const MVScoreWindow* it = main.scoreWindowPanel.GetFirst(); it; it = it->pNext)
        if (it == w)
            return true;
    return false;
}

} // namespace

bool MainDialog::IsPartsDialogKeyWindow() const
{
    const PWindow* window = pPartsDialog ? pPartsDialog->GetCocoaWindow() : nullptr;
    return window && window->IsKeyWindow();
}

bool MainDialog::IsScoreDialogKeyWindow() const
{
    const auto* dialog = dynamic_cast<const MVScoreSettingsDialog*>(pScoreDialog);
    const PWindow* window = dialog ? dialog->GetCocoaWindow() : nullptr;
    return window && window->IsKeyWindow();
}

bool MainDialog::EvKeyDown(LKey key)
{
    // An edit of the parts dialog or a settings panel is in progress.
    if (bKeyHandlingSuspended)
        return false;
    const bool partsKey = pPartsDialog && !bPartsDialogClosed && IsPartsDialogKeyWindow();
    // The parts tree deletes and renames with these itself.
    if (partsKey && (MVKeysCodeOf(key) == kLKeyCodeForwardDelete || MVKeysCodeOf(key) == kMVKeysF2))
        return false;
    if (MVKeysTranscriberIsKey(*this))
        return pTranscriberWindow->EvKeyDown(key);
    if (key.GetValue() == LKeyValueOfCode(kLKeyCodeEscape)) {
        if (pScoreDialog && !bScoreDialogClosed && IsScoreDialogKeyWindow()) {
            MVCallLog::Add("ScoreDialog.Close");
            bScoreDialogClosed = true;
            // Marked closed, the window would otherwise stay on the screen.
            if (auto* dialog = dynamic_cast<MVScoreSettingsDialog*>(pScoreDialog))
                dialog->Close(kCmCancel);
            return true;
        }
        if (partsKey) {
            MVCallLog::Add("PartsDialog.Close");
            bPartsDialogClosed = true;
            pPartsDialog->Close(kCmCancel);
            return true;
        }
    }
    // A shown docked keyboard plays the key unless an operation owns the
    // keyboard; the floating one is asked only without it.
    if (LViewEmbeddedPianoKeyboard* docked = MVKeysDockedKeyboard(*this)) {
        if (pFocusedView && !MVKeysOperationCaptures(*this) && docked->HandleKeyDown(key))
            return true;
    } else if (MVKeysOnScreenKeyboardIsKey(*this) && pKeyboardWindow->EvKeyDown(key)) {
        return true;
    }
    if (pFocusedView) {
        if (pFocusedView->pRadialMenu && pFocusedView->RadialMenuKeyDown(key))
            return true;
        if (pFocusedView->EvKeyDown(key))
            return true;
        if (MVKeysOperationCaptures(*this))
            return false;
    }
    if (ProcessMacroKeyDown(key))
        return true;
    return LKeyHandler::MapKeyToCommand(*this, key, keyMap, 88);
}

bool MainDialog::EvKeyUp(LKey key)
{
    if (MVKeysTranscriberIsKey(*this))
        return pTranscriberWindow->EvKeyUp(key);
    if (LViewEmbeddedPianoKeyboard* docked = MVKeysDockedKeyboard(*this))
        if (docked->HandleKeyUp(key))
            return true;
    if (MVKeysOnScreenKeyboardIsKey(*this))
        return pKeyboardWindow->EvKeyUp(key);
    return false;
}

bool MainDialog::EvKeyRepeat(LKey key)
{
    return MVKeysTranscriberIsKey(*this) && pTranscriberWindow->EvKeyRepeat(key);
}

bool MainDialog::EvChar(const char* text)
{
    return pFocusedView && pFocusedView->EvChar(text);
}

bool MainDialog::IMEControlHasFocus()
{
    return MVKeysOperationCaptures(*this);
}

void MainDialog::EvIMEChanged(const LKeyIMEEventData& data)
{
    if (pFocusedView && pFocusedView->pOperation)
        pFocusedView->CheckOperation(pFocusedView->pOperation->IMEChanged(data));
}

bool MainDialog::ProcessMacroKeyDown(LKey key)
{
    macroKeys.nState = 1;
    const MVMacroKeys* macro = macroKeys.Find(key);
    if (!macro) {
        macroKeys.nState = 0;
        return false;
    }
    // A copy: a command may replace the list (the options page) and free
    // the macro.
    int commands[kMVMacroKeysMaxCommands];
    const int count = macro->nCommands;
    for (int i = 0; i < count; ++i)
        commands[i] = macro->commands[i];
    for (int i = 0; i < count; ++i) {
        if (IsMainWindowDestroyed())
            break;
        const MVScoreWindow* before = pFocusedScoreWindow;
        SendCommand(commands[i]);
        if (macroKeys.nState == 2 || IsMainWindowDestroyed())
            break;
        // The score the macro began on was closed: what follows was meant
        // for it, and must not reach another.
        if (before && !MVKeysScoreWindowListed(*this, before))
            break;
    }
    macroKeys.nState = 0;
    return true;
}

void MainDialog::LoadMacroKeysList()
{
    char folder[260];
    if (!LFile::GetUserDataFolderApp(folder))
        return;
    LStringLongTemplate<char> path(folder);
    path.Append("/keys.dat");
    if (MVReadMacroKeysFile(path.GetString(), macroKeys) == kMVMacroKeysBadVersion)
        PopupBoxError("This file does not have the same version as this version of Duveziz or it is corrupted.",
                      "File Error");
}
