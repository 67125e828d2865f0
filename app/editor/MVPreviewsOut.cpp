#include "app/editor/MVPreviewsOut.h"

#include "app/editor/MVEditorView.h"
#include "app/editor/MVRadialMenuView.h"
#include "app/model/MVScore.h"
#include "app/tools/MVOperation.h"

MVPreviewsOut::MVPreviewsOut(MVEditorView* view) : m_view(view)
{
    if (!m_view)
        return;
    // Taking the previews out and back is no edit.
    MVScorePreview preview(m_view->pScore);
    if (m_view->pRadialMenu)
        m_menu = m_view->pRadialMenu->SuspendChanges();
    // An operation that waits takes its preview back on Cancel and shows it
    // again on the next pointer move.
    if (m_view->pOperation && m_view->pOperation->IsResumable()) {
        m_view->pOperation->Cancel();
        m_view->bVoiceOverride = false;
        m_operation = true;
    }
}

MVPreviewsOut::~MVPreviewsOut()
{
    if (!m_view)
        return;
    MVScorePreview preview(m_view->pScore);
    if (m_menu && m_view->pRadialMenu)
        m_view->pRadialMenu->ResumeChanges();
    if (m_operation && m_view->pOperation && m_view->bPointerInside)
        m_view->CheckOperation(m_view->pOperation->EvMouseMove());
}
