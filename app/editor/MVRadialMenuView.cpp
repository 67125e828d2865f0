#include "app/editor/MVRadialMenuView.h"

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditorView.h"
#include "app/model/MVScore.h"

MVRadialMenuView::~MVRadialMenuView()
{
    if (pPreviewCommand) {
        if (!bSuspended) {
            pPreviewCommand->Undo();
            Refresh();
        }
        delete pPreviewCommand;
        pPreviewCommand = nullptr;
    }
}

void MVRadialMenuView::UpdateArea()
{
    if (rcArea.right > rcArea.left && rcArea.bottom > rcArea.top)
        m_view.Update(rcArea);
}

void MVRadialMenuView::Refresh()
{
    if (m_view.pScore)
        m_view.pScore->CommitChange();
    m_view.UpdateScene();
}

void MVRadialMenuView::SetPreviewCommand(MVCommand* command)
{
    if (pPreviewCommand) {
        if (!bSuspended)
            pPreviewCommand->Undo();
        delete pPreviewCommand;
        pPreviewCommand = nullptr;
    }
    bSuspended = false;
    pPreviewCommand = command;
    if (pPreviewCommand)
        pPreviewCommand->Execute();
    Refresh();
}

MVCommand* MVRadialMenuView::TakePreviewCommand()
{
    MVCommand* command = pPreviewCommand;
    pPreviewCommand = nullptr;
    bSuspended = false;
    return command;
}

bool MVRadialMenuView::SuspendChanges()
{
    if (!pPreviewCommand || bSuspended)
        return false;
    pPreviewCommand->Undo();
    bSuspended = true;
    Refresh();
    return true;
}

bool MVRadialMenuView::ResumeChanges()
{
    if (!pPreviewCommand || !bSuspended)
        return false;
    pPreviewCommand->Execute();
    bSuspended = false;
    Refresh();
    return true;
}

bool MVRadialMenuView::IsOverMenu(const LPointTemplate<float>& point, const LMatrix<float>& transform)
{
    (void)transform;
    if (rcArea.IsEmpty())
        return false;
    return point.x >= static_cast<float>(rcArea.left) && point.x <= static_cast<float>(rcArea.right) &&
           point.y >= static_cast<float>(rcArea.top) && point.y <= static_cast<float>(rcArea.bottom);
}
