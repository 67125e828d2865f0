// The scene update pass: every drawable object finds its node under the
// root through its link, creates it when missing, and recomputes position
// and content only while the entry is dirty. Containers are updated
// before their contents, so a parent's node exists when a child attaches.

#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVSceneNode.h"

namespace {

// The node of a model parent under the root; the root itself when the
// parent has none there.
MVSceneNode* MVScoreSceneContainer(const MVNodeLink& link, MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item && item->node ? item->node : root;
}

// The entry under root, made with a new node from make when there is none.
// Nodes go at the bottom of their container.
template <class Make>
MVNodeLink::Item* MVScoreSceneEnsure(MVNodeLink& link, MVSceneNode* root, MVSceneNode* container, Make make)
{
    if (MVNodeLink::Item* item = link.Find(root))
        return item;
    MVSceneNode* node = make();
    if (!node)
        return nullptr;
    MVNodeLink::Item* item = link.Attach(node, root, container, false);
    if (!item)
        delete node;
    return item;
}

// Millimetres: where the page lies in the arrangement of pages, 1 % of a
// page apart. A page that is not in the pool is taken as the first.
LPointTemplate<float> MVScoreScenePageOffset(const MVScore& score, const MVPage* page)
{
    if (!page || page->index >= score.pageCapacity)
        return {};
    return score.ComputePagePosition(page->index);
}

bool MVScoreSceneStaveShown(const MVStave* stave)
{
    return stave && stave->part && stave->part->visible;
}

} // namespace

void MVPage::UpdateScene(MVSceneNode* root)
{
    if (!root || !score)
        return;
    MVNodeLink::Item* item =
        MVScoreSceneEnsure(link, root, root, [this]() -> MVSceneNode* { return new (std::nothrow) MVPageNode(this); });
    if (!item || !item->dirty)
        return;
    MVPageNode* node = static_cast<MVPageNode*>(item->node);
    node->Update();
    const LPointTemplate<float> offset = MVScoreScenePageOffset(*score, this);
    node->SetPositionAbsolute(offset.x, offset.y);
    node->SetPageSize(score->pageWidth, score->pageHeight);
    node->Update();
    item->dirty = 0;
}

void MVText::UpdateScene(MVSceneNode* root)
{
    const MVPage* first = score && score->pageCount && score->pageCapacity ? score->pages[0] : nullptr;
    if (!first) {
        link.Clear();
        return;
    }
    if (!root)
        return;
    MVNodeLink::Item* item = MVScoreSceneEnsure(link, root, MVScoreSceneContainer(first->link, root),
                                                [this]() -> MVSceneNode* { return new (std::nothrow) MVTextNode(this); });
    if (!item || !item->dirty)
        return;
    MVTextNode* node = static_cast<MVTextNode*>(item->node);
    node->Update();
    const float w = width;
    const float h = height;
    float x = 0;
    float y = 0;
    switch (type) {
    case MVTextTypeTitle:
        x = (score->pageWidth - w) / 2;
        y = score->titleSpacing;
        break;
    case MVTextTypeComposer:
        x = score->pageWidth - (w + score->systemRightOffset);
        y = score->titleSpacing;
        break;
    case MVTextTypeLyricist:
        x = score->systemLeftOffset;
        y = score->titleSpacing;
        break;
    case MVTextTypeCopyright:
        x = (score->pageWidth - w) / 2;
        y = score->pageHeight - (h + 12.7f);
        break;
    }
    // Composer and lyricist stand below a title that takes room.
    if ((type == MVTextTypeComposer || type == MVTextTypeLyricist) && std::fabs(score->title.height) >= 0.0001f)
        y += score->title.height + 1;
    node->SetPositionAbsolute(x, y);
    node->SetTextRect(LBoundingBox2T<float>{0, 0, w, h});
    node->Update();
    item->dirty = 0;
}

void MVSystem::UpdateScene(MVSceneNode* root)
{
    if (!root || !page)
        return;
    MVSceneNode* pageNode = MVScoreSceneContainer(page->link, root);
    MVNodeLink::Item* item = MVScoreSceneEnsure(
        link, root, pageNode, [this]() -> MVSceneNode* { return new (std::nothrow) MVSystemNode(this); });
    if (!item || !item->dirty)
        return;
    MVSystemNode* node = static_cast<MVSystemNode*>(item->node);
    node->Update();
    // Made before its page had a node here, or the page changed: move
    // under the page's node. A node its container does not hold stays put.
    if (pageNode != item->container && item->container->DetachNode(node) == node) {
        item->container = pageNode;
        pageNode->AddNodeTop(node);
    }
    if (page->score) {
        const LPointTemplate<float> offset = MVScoreScenePageOffset(*page->score, page);
        node->SetPositionAbsolute(offset.x + ComputeLeft(), offset.y + top);
        node->ComputeBounds();
    }
    node->Update();
    item->dirty = 0;
}

void MVBar::UpdateScene(MVSceneNode* root)
{
    if (!root || !system || !system->score)
        return;
    const MVScore& score = *system->score;
    const float u = score.staveHeight;
    const LPointTemplate<float> offset = MVScoreScenePageOffset(score, system->page);
    MVSceneNode* systemNode = MVScoreSceneContainer(system->link, root);

    // 1. The bar's own node, the container of its per-bar nodes and cells;
    // placed without repaints, its contents repaint themselves.
    MVNodeLink::Item* own = MVScoreSceneEnsure(links[kLinkOwn], root, systemNode,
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
            MVScoreSceneEnsure(links[kLinkLayoutControl], root, systemNode,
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
            MVScoreSceneEnsure(links[kLinkMeasureNumber], root, barNode,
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

void MVCell::UpdateScene(MVSceneNode* root)
{
    if (!root || !bar || !stave || !bar->system || !bar->system->page || !bar->system->page->score)
        return;
    const MVPage* page = bar->system->page;
    MVNodeLink::Item* own =
        MVScoreSceneEnsure(link, root, MVScoreSceneContainer(bar->links[MVBar::kLinkOwn], root),
                           []() -> MVSceneNode* { return new (std::nothrow) MVRootSceneNode; });
    if (!own || !own->dirty)
        return;
    // A container: placed without repaints.
    const LPointTemplate<float> offset = MVScoreScenePageOffset(*page->score, page);
    own->node->SetPositionAbsolute(offset.x + pageX, offset.y + pageY);
    own->dirty = 0;
}

void MVScore::UpdateScene(MVSceneNode* root)
{
    if (!root)
        return;
    for (uint32_t i = 0; i < pageCount && i < pageCapacity; ++i)
        if (pages[i])
            pages[i]->UpdateScene(root);
    // Title first: the composer and lyricist read its height.
    title.UpdateScene(root);
    composerText.UpdateScene(root);
    lyricistText.UpdateScene(root);
    copyrightText.UpdateScene(root);
    for (uint32_t i = 0; i < systemCount && i < systemCapacity; ++i)
        if (systems[i])
            systems[i]->UpdateScene(root);
    for (uint32_t b = 0; b < barCount; ++b)
        if (bars[b])
            bars[b]->UpdateScene(root);
    for (uint32_t b = 0; b < barCount; ++b) {
        if (!bars[b])
            continue;
        for (uint32_t s = 0; s < staveCount; ++s)
            if (MVScoreSceneStaveShown(staves[s]))
                if (MVCell* cell = bars[b]->GetCell(s))
                    cell->UpdateScene(root);
    }
}
