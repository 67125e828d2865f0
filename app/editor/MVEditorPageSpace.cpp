// Whether the first page has room for one more stave: the parts dialog asks
// before every new part or stave.

#include "app/editor/MVEditorView.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVSceneUpdate.h"

bool MVEditorView::IsPageSpaceEnoughForNewStave() const
{
    if (!pScore)
        return false;
    const MVScore& score = *pScore;
    MVPage* page = score.pageCount && score.pageCapacity ? score.pages[0] : nullptr;
    MVSystem* system = score.systemCount && score.systemCapacity ? score.systems[0] : nullptr;
    // Nothing laid out yet: nothing to measure against.
    if (!page || !system)
        return true;
    const MVNodeLink::Item* pageItem = pRootNode ? page->link.Find(pRootNode) : nullptr;
    const MVNodeLink::Item* systemItem = pRootNode ? system->link.Find(pRootNode) : nullptr;
    MVSceneNode* pageNode = pageItem ? pageItem->GetNode() : nullptr;
    MVSceneNode* systemNode = systemItem ? systemItem->GetNode() : nullptr;
    float pageHeight = score.pageHeight;
    float systemTop = system->top;
    float systemHeight = system->ComputeHeight(score);
    if (pageNode && systemNode) {
        const LBoundingBox2T<float> pageRect = pageNode->GetBoundingRect();
        const LBoundingBox2T<float> systemRect = systemNode->GetBoundingRect();
        pageHeight = pageRect.bottom - pageRect.top;
        systemHeight = systemRect.bottom - systemRect.top;
        // The system's place on its page, whatever the page's place in the
        // arrangement of pages.
        systemTop = systemNode->GetPositionY() - pageNode->GetPositionY();
    }
    float distance = score.systemSpacing;
    if (score.staveCount >= 2) {
        const uint32_t last = score.staveCount - 1;
        distance = last < system->perStaveCount ? system->staveSpacing[last] : 0.0f;
    }
    const float needed = systemTop + systemHeight + (distance + 1.0f) * score.staveHeight;
    return pageHeight - score.bottomMargin >= needed;
}
