// The one road by which commands reach the score and the screen, and the
// saving of the score and of its auto-save file.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenuView.h"
#include "app/files/MVScoreFile.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "library/core/LFile.h"
#include "library/core/LSDF.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"

namespace {

constexpr double kMVAutoSaveDelaySeconds = 5.0;
constexpr float kMVExtentTolerance = 1e-4f;

bool MVEmptyBox(const LBoundingBox2T<int>& box) { return box.right <= box.left || box.bottom <= box.top; }

// The score's file as the native writer makes it.
bool MVScoreFileBytes(MVScore* score, LSizedArray<unsigned char>& bytes)
{
    bool serialised = false;
    LOutputStreamByteArray stream(bytes);
    LSDFWriter<LOutputStreamByteArray> writer;
    if (writer.Open(stream, 5, 3)) {
        MVSaveScore(score, writer);
        serialised = writer.Close();
    }
    stream.Close();
    return serialised;
}

// FNV-1a over the bytes, with their count beside it.
uint64_t MVBytesHash(const LSizedArray<unsigned char>& bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull ^ bytes.GetSize();
    const unsigned char* data = bytes.Get();
    for (uint64_t i = 0; data && i < bytes.GetSize(); ++i)
        hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

} // namespace

// The saved state: the history position it lies at and the file it made,
// so that undo and redo that come back to it take the unsaved mark away;
// the file made anew must be the same, whatever changed outside the
// history meanwhile. History the position no longer reaches forgets it.
void MVEditorView::RememberSavedState(const LSizedArray<unsigned char>* bytes)
{
    LSizedArray<unsigned char> made;
    if (!bytes) {
        MVScorePreview preview(pScore);
        if (!MVScoreFileBytes(pScore, made)) {
            bSavedStateKnown = false;
            return;
        }
        bytes = &made;
    }
    bSavedStateKnown = true;
    nSavedIndex = commandStack.currentIndex;
    nSavedHash = MVBytesHash(*bytes);
}

void MVEditorView::RememberUnmodifiedState()
{
    if (pScore && pScore->bUnmodified && !bSavedStateKnown)
        RememberSavedState(nullptr);
}

void MVEditorView::NoteHistoryAdded(int32_t before)
{
    if (!bSavedStateKnown)
        return;
    // Joined an open group: the saved entry itself changed; a new entry
    // dropped the redo entries the saved state may lie among.
    if ((commandStack.currentIndex == before && nSavedIndex == before) || nSavedIndex > before ||
        (commandStack.currentIndex != before && commandStack.currentIndex != before + 1))
        bSavedStateKnown = false;
}

void MVEditorView::CheckSavedState()
{
    if (!bSavedStateKnown || commandStack.currentIndex != nSavedIndex)
        return;
    MVScorePreview preview(pScore);
    LSizedArray<unsigned char> bytes;
    if (MVScoreFileBytes(pScore, bytes) && MVBytesHash(bytes) == nSavedHash)
        pScore->bUnmodified = true;
}

void MVEditorView::DoCommand(MVCommand* command)
{
    if (!command)
        return;
    const int32_t before = commandStack.currentIndex;
    RememberUnmodifiedState();
    // A command the stack could not take is not run: it would be an edit
    // that no undo reaches.
    if (!commandStack.Add(command)) {
        delete command;
        return;
    }
    NoteHistoryAdded(before);
    command->Execute();
    // An edit even where its commit is a preview's (a tool's click).
    pScore->bUnmodified = false;
    if (nBatchDepth > 0) {
        // The rest of the road runs once, when the batch ends.
        if (!vecBatchNotify.Add(command))
            command->NotifyEditor(this);
        return;
    }
    pScore->CommitChange();
    UpdateScene();
    command->NotifyEditor(this);
    RefreshFocusInfo();
    pMainDialog->UpdateControlsFromScore(this);
    ScheduleAutoSave();
}

void MVEditorView::AddCommand(MVCommand* command)
{
    if (!command)
        return;
    const int32_t before = commandStack.currentIndex;
    if (!commandStack.Add(command)) {
        // Its change is already in the score; without room in the history
        // it can only be taken back at once.
        command->Undo();
        delete command;
        pScore->CommitChange();
        UpdateScene();
        return;
    }
    NoteHistoryAdded(before);
    // The change was made as a preview, which left the saved mark.
    pScore->bUnmodified = false;
    RefreshFocusInfo();
    pMainDialog->UpdateControlsFromScore(this);
    ScheduleAutoSave();
}

void MVEditorView::PrepareHistoryStep()
{
    CloseRadialMenu();
    if (!pOperation)
        return;
    if (pOperation->EvScoreAction()) {
        pMainDialog->SetTool(kMVToolSelection, 0);
        // The main window reaches only the focused view.
        if (pOperation && pMainDialog->GetFocusedView() != this)
            SetTool(kMVToolSelection, 0);
    } else if (pOperation->IsResumable()) {
        pOperation->Cancel();
    } else {
        CancelOperation();
    }
}

void MVEditorView::FinishHistoryStep(MVCommand* command)
{
    pScore->CommitChange();
    pScore->bUnmodified = false;
    CheckSavedState();
    UpdateScene();
    command->NotifyEditor(this);
    pMainDialog->UpdateControlsFromScore(this);
    ScheduleAutoSave();
}

void MVEditorView::Undo()
{
    if (commandStack.currentIndex == -1)
        return;
    PrepareHistoryStep();
    Deselect(false);
    if (commandStack.currentIndex == -1)
        return;
    MVCommand* command = commandStack.entries[commandStack.currentIndex];
    command->Undo();
    --commandStack.currentIndex;
    FinishHistoryStep(command);
}

void MVEditorView::Redo()
{
    if (commandStack.currentIndex + 1 >= static_cast<int32_t>(commandStack.count))
        return;
    PrepareHistoryStep();
    if (commandStack.currentIndex + 1 >= static_cast<int32_t>(commandStack.count))
        return;
    ++commandStack.currentIndex;
    MVCommand* command = commandStack.entries[commandStack.currentIndex];
    command->Execute();
    FinishHistoryStep(command);
}

void MVEditorView::Undo(unsigned count)
{
    if (count == 0 || static_cast<int64_t>(count) > static_cast<int64_t>(commandStack.currentIndex) + 1)
        return;
    PrepareHistoryStep();
    Deselect(false);
    for (unsigned i = 0; i < count && commandStack.currentIndex != -1; ++i) {
        MVCommand* command = commandStack.entries[commandStack.currentIndex];
        command->Undo();
        --commandStack.currentIndex;
        command->NotifyEditor(this);
    }
    pScore->CommitChange();
    pScore->bUnmodified = false;
    CheckSavedState();
    UpdateScene();
    pMainDialog->UpdateControlsFromScore(this);
    ScheduleAutoSave();
}

void MVEditorView::UpdateScene()
{
    if (!pRootNode || !pScore)
        return;
    const LBoundingBox2T<float> before = pRootNode->GetHierarchyBounds();
    rcUpdateUnion = LBoundingBox2T<int>{};
    updateArea.Clear();
    bCollectUpdates = true;
    pScore->UpdateScene(pRootNode);
    RepaintCollected();
    pRootNode->UpdateHierarchyBounds();
    ComputeSelectionRect();
    const LBoundingBox2T<float> after = pRootNode->GetHierarchyBounds();
    if (std::fabs(after.left - before.left) >= kMVExtentTolerance ||
        std::fabs(after.top - before.top) >= kMVExtentTolerance ||
        std::fabs(after.right - before.right) >= kMVExtentTolerance ||
        std::fabs(after.bottom - before.bottom) >= kMVExtentTolerance)
        pMainDialog->UpdateScoreWindow();
}

void MVEditorView::UpdateNode(LSceneNode& node)
{
    const LBoundingBox2T<float> r = node.GetBoundingRect();
    const LPointTemplate<float> at = node.GetPosition();
    const float x = at.x, y = at.y;
    const LPointTemplate<float> a = mTransform.TransformPoint(r.left + x, r.top + y);
    const LPointTemplate<float> b = mTransform.TransformPoint(r.right + x, r.bottom + y);
    // Far outside any screen a box is held to what an int carries.
    auto pixel = [](double v) {
        constexpr double limit = 1 << 30;
        return !(v > -limit) ? -int(limit) : !(v < limit) ? int(limit) : int(v);
    };
    LBoundingBox2T<int> box;
    box.left = pixel(std::floor(a.x));
    box.top = pixel(std::floor(a.y));
    box.right = pixel(std::ceil(b.x));
    box.bottom = pixel(std::ceil(b.y));
    Update(box);
}

void MVEditorView::Update(const LBoundingBox2T<int>& box)
{
    if (!bCollectUpdates) {
        // An empty union asks for nothing.
        if (MVEmptyBox(box))
            return;
        LSceneView::Update(box);
        return;
    }
    if (MVEmptyBox(box))
        return;
    // A box wholly off screen would only widen the union painted.
    const int width = GetWidth(), height = GetHeight();
    if (width > 0 && height > 0 && (box.right <= 0 || box.bottom <= 0 || box.left >= width || box.top >= height))
        return;
    updateArea.Add(box);
    if (MVEmptyBox(rcUpdateUnion)) {
        rcUpdateUnion = box;
        return;
    }
    if (box.left < rcUpdateUnion.left)
        rcUpdateUnion.left = box.left;
    if (box.top < rcUpdateUnion.top)
        rcUpdateUnion.top = box.top;
    if (box.right > rcUpdateUnion.right)
        rcUpdateUnion.right = box.right;
    if (box.bottom > rcUpdateUnion.bottom)
        rcUpdateUnion.bottom = box.bottom;
}

void MVEditorView::RepaintCollected()
{
    bCollectUpdates = false;
    for (unsigned i = 0; i < updateArea.GetCount(); ++i)
        Update(updateArea[i]);
    updateArea.Clear();
}

void MVEditorView::ScheduleAutoSave()
{
    if (bAutoSavePending)
        return;
    bAutoSavePending = true;
    timerAutoSave.Install(kMVAutoSaveDelaySeconds);
}

void MVEditorView::tmntfTimer()
{
    if (!bAutoSavePending)
        return;
    bAutoSavePending = false;
    Save(szAutoSavePath, false, true);
}

bool MVEditorView::Save(const char* path, bool remember, bool autoSave)
{
    if (!path || !*path)
        return false;
    // Previews taken out for the write and shown again are no edit.
    MVScorePreview preview(pScore);
    if (pOperation) {
        // A tool between gestures (the note tool's preview) only takes its
        // preview out and shows it again after the write: saving leaves the
        // tool the user chose. A drag in progress is given up by a user
        // save and postpones an auto-save.
        if (pOperation->IsResumable()) {
            pOperation->Cancel();
            if (autoSave)
                bVoiceOverride = false;
        } else if (autoSave) {
            ScheduleAutoSave();
            return false;
        } else {
            CancelOperation();
        }
    }

    LSizedArray<unsigned char> bytes;
    if (pRadialMenu)
        pRadialMenu->SuspendChanges();
    const bool serialised = MVScoreFileBytes(pScore, bytes);

    char target[260];
    std::strncpy(target, path, sizeof target - 1);
    target[sizeof target - 1] = 0;
    bool ok = serialised;
    if (ok && !autoSave) {
        char other[260] = {};
        const int answer = pMainDialog->CheckDiskSpaceEnough(pMainDialog->GetHostView(), target, bytes.GetSize(), other);
        if (answer == 0) {
            ok = false;
        } else if (answer == 3) {
            other[sizeof other - 1] = 0;
            if (!other[0] || !pMainDialog->TestFileOverwritable(pMainDialog->GetHostView(), other)) {
                ok = false;
            } else {
                std::snprintf(pScore->szFilePath, sizeof pScore->szFilePath, "%s", other);
                std::snprintf(target, sizeof target, "%s", other);
            }
        }
    }
    // The bytes replace the file in one step, and a file that another
    // process holds locked fails at once: a failed save never leaves the
    // previous file cut short.
    // An auto-save is the program's own copy: nobody else reads it.
    if (ok)
        ok = LWriteFileAtomic(target, bytes.Get(), bytes.GetSize(), autoSave ? 0600 : 0666);
    if (ok && remember) {
        pScore->bUnmodified = true;
        RememberSavedState(&bytes);
        LUserSettingSetString("Settings", "LastSavedFile", pScore->szFilePath);
    }

    // The preview comes back whatever became of the write.
    const bool resumed = pRadialMenu && pRadialMenu->ResumeChanges();
    if (!resumed && pOperation && bPointerInside)
        CheckOperation(pOperation->EvMouseMove());
    return ok;
}

bool MVEditorView::Save()
{
    if (!pScore->szFilePath[0])
        return false;
    char path[260];
    std::strncpy(path, pScore->szFilePath, sizeof path - 1);
    path[sizeof path - 1] = 0;
    if (!Save(path, true, false))
        return false;
    // The file holds everything now: an auto-save still due would leave a
    // stale copy to recover.
    timerAutoSave.Remove();
    bAutoSavePending = false;
    AutoSaveDelete();
    return true;
}

void MVEditorView::AutoSaveDelete()
{
    if (szAutoSavePath[0] && LFile::TestFileExists(szAutoSavePath))
        unlink(szAutoSavePath);
}

void MVEditorView::BeginBatch() { ++nBatchDepth; }

void MVEditorView::EndBatch()
{
    if (nBatchDepth == 0 || --nBatchDepth > 0)
        return;
    if (vecBatchNotify.IsEmpty())
        return;
    pScore->CommitChange();
    UpdateScene();
    // In the order the members ran, as the one-by-one road tells them.
    for (MVCommand* command : vecBatchNotify)
        command->NotifyEditor(this);
    vecBatchNotify.SetCount(0);
    pMainDialog->UpdateControlsFromScore(this);
    ScheduleAutoSave();
}
