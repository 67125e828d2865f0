// The scene update of a bar: its own node and the nodes drawn once per bar.

#include <new>

#include "app/model/MVScore.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVSceneUpdate.h"

void MVBar::UpdateScene(MVSceneNode* root)
{
    if (!root || !system || !system->score)
        return;
    const MVScore& score = *system->score;
    const float u = score.staveHeight;
    const LPointTemplate<float> offset = MVScenePageOffset(score, system->page);
    MVSceneNode* systemNode = MVSceneContainer(system->link, root);

    // 1. The bar's own node, the container of its per-bar nodes and cells;
    // placed without repaints, its contents repaint themselves.
    MVNodeLink::Item* own = MVSceneEnsure(links[kLinkOwn], root, systemNode,
                                               []() -> MVSceneNode* { return new (std::nothrow) MVSceneNode; });
    if (!own)
        return;
    MVSceneNode* barNode = own->node;
    if (own->dirty) {
        barNode->SetPositionAbsolute(offset.x + system->ComputeLeft() + systemX * u, offset.y + system->top);
        own->dirty = 0;
    }
    const float bx = barNode->GetPositionX();
    const float by = barNode->GetPositionY();

    // 4. The layout-break icon.
    if (layoutBreak != 0) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkLayoutControl], root, systemNode,
                               [this]() -> MVSceneNode* { return new (std::nothrow) MVLayoutControlNode(this); });
        if (item && item->dirty) {
            MVLayoutControlNode* node = static_cast<MVLayoutControlNode*>(item->node);
            node->Update();
            node->SetPositionAbsolute(bx, by);
            node->UpdatePath();
            node->Update();
            item->dirty = 0;
        }
    } else {
        links[kLinkLayoutControl].Clear();
    }

    // 9. The measure number; its offsets go with it when it is hidden.
    if (showMeasureNumber) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkMeasureNumber], root, barNode,
                               [this]() -> MVSceneNode* { return new (std::nothrow) MVMeasureNumberNode(this); });
        if (item && item->dirty) {
            MVMeasureNumberNode* node = static_cast<MVMeasureNumberNode*>(item->node);
            node->Update();
            const float t = system->GetTopStaveSpacing();
            node->SetPositionAbsolute(bx + measureNumberX * u,
                                      by + (t - (score.measureNumberFont.size + 0.25f)) * u + measureNumberY * u);
            node->UpdateData();
            node->Update();
            item->dirty = 0;
        }
    } else {
        links[kLinkMeasureNumber].Clear();
        measureNumberX = 0;
        measureNumberY = 0;
    }
}
