// The scene update of a cell: its own node, the container of its notes
// and marks, and its clef and key signature.

#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/scene/MVSignatureNodes.h"

namespace {

// Tablature, percussion and numbered staves show the clef of their kind
// whatever clef the cell holds.
MVClefType MVCellSceneEffectiveClef(const MVStave& stave, MVClefType clef)
{
    switch (stave.staffType) {
    case MVStaffTypeTablature:
    case MVStaffTypePercussion:
    case MVStaffTypeNumbered:
        return static_cast<MVClefType>(stave.staffType | 4);
    default:
        return clef;
    }
}

// Stave heights from the stave's top line to the clef's reference point.
float MVCellSceneClefOffset(const MVStave& stave, MVClefType clef)
{
    if (stave.staffType == MVStaffTypePercussion)
        return stave.bCollapsed ? 0.05f : 0.5f;
    if (stave.staffType == MVStaffTypeTablature) {
        if (stave.bCollapsed)
            return -0.45f;
        if (stave.lineCount < 2)
            return 0;
        return (static_cast<float>(stave.lineCount - 1) * stave.lineDistance * 0.25f - 1) * 0.5f;
    }
    static constexpr int kPositions[] = {2, 6, 4, 6, 2};
    if (clef < MVClefTreble || clef > MVClefTreble8vb)
        return 0;
    return stave.GetStaveHeightFromPosition(kPositions[clef]);
}

} // namespace

void MVCell::UpdateScene(MVSceneNode* root)
{
    if (!root || !bar || !stave || !bar->system || !bar->system->page || !bar->system->page->score)
        return;
    const MVPage* page = bar->system->page;
    MVScore& score = *page->score;
    MVNodeLink::Item* own =
        MVSceneEnsure(link, root, MVSceneContainer(bar->links[MVBar::kLinkOwn], root),
                           []() -> MVSceneNode* { return new (std::nothrow) MVRootSceneNode; });
    if (!own)
        return;
    MVRootSceneNode* cellNode = static_cast<MVRootSceneNode*>(own->GetNode());
    const float u = score.staveHeight;
    const float header = (bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin) * u;
    if (own->IsDirty()) {
        // A container: placed without repaints.
        const LPointTemplate<float> offset = MVScenePageOffset(score, page);
        cellNode->SetPositionAbsolute(offset.x + pageX, offset.y + pageY);
        cellNode->SetPlacedHeader(header);
        own->SetDirty(false);
    } else if (cellNode->GetPlacedHeader() != header) {
        // The bar's header changed around notes that did not: they move
        // along as they are, read through the cell's node, while the clef
        // and key are placed again.
        const float dx = header - cellNode->GetPlacedHeader();
        MVSceneRepaintHeld(*cellNode, dx);
        cellNode->SetPlacedHeader(header);
        // Everything below the cell's node moves at the cost of that one
        // node, which itself stays at the cell's corner; what must not move
        // (the clef, the key, the beams) is placed again below.
        const LPointTemplate<float> corner = cellNode->GetPosition();
        cellNode->TranslateSubtreeLater(dx, 0);
        cellNode->SetPositionAbsolute(corner.x, corner.y);
        for (MVVoice& voice : voices) {
            // A beam is drawn from the cell's corner: it is placed again.
            for (MVBeam* beam = voice.beams.GetHead(); beam; beam = beam->next) {
                beam->link.Dirty();
                beam->UpdateScene(root);
            }
        }
        clefLink.Dirty();
        keyLink.Dirty();
    }
    const float cx = cellNode->GetPositionX();
    const float cy = cellNode->GetPositionY();

    // 2. The clef that shows and whether the cell starts a run.
    const MVClefType effective = MVCellSceneEffectiveClef(*stave, clef);
    const bool firstOfSystem = bar->index == bar->system->firstBar;
    const MVCell* previous = MVGetPreviousCell(&score, *this);
    const bool first = firstOfSystem || !previous;

    // 3. The clef: numbered staves show none, and a repeated clef inside a
    // system is not drawn again.
    const bool clefChanged =
        first || effective != MVCellSceneEffectiveClef(previous->stave ? *previous->stave : *stave, previous->clef);
    if (bar->showClef && effective != MVClefNumbered && clefChanged) {
        MVNodeLink::Item* item = MVSceneEnsure(clefLink, root, cellNode,
                                               [this]() -> MVSceneNode* { return new (std::nothrow) MVClefNode(this); });
        if (item && item->IsDirty()) {
            MVClefNode* node = static_cast<MVClefNode*>(item->GetNode());
            node->Update();
            // A clef change inside a system is drawn smaller.
            node->SetScale(firstOfSystem ? u : 0.75f * u);
            MVClefType kind = effective;
            if (kind == MVClefTablature && stave->lineCount < 5)
                kind = MVClefSmallTablature;
            node->SetClef(kind);
            node->SetPositionAbsolute(cx + 0.2f * u, cy + MVCellSceneClefOffset(*stave, effective) * u);
            node->Update();
            item->SetDirty(false);
        }
    } else {
        clefLink.Clear();
    }

    // 4. The key signature, on standard staves only.
    const bool keyChanged = first || key != previous->key;
    if (bar->showKey && stave->staffType == MVStaffTypeStandard && keyChanged) {
        MVNodeLink::Item* item = MVSceneEnsure(
            keyLink, root, cellNode, [this]() -> MVSceneNode* { return new (std::nothrow) MVKeySignatureNode(this); });
        if (item && item->IsDirty()) {
            MVKeySignatureNode* node = static_cast<MVKeySignatureNode*>(item->GetNode());
            // The old signature's area is repainted too.
            node->LSceneNode::Update();
            node->Update();
            node->SetPositionAbsolute(cx + (bar->clefWidth + 0.2f) * u, cy);
            node->UpdateBounds();
            node->LSceneNode::Update();
            item->SetDirty(false);
        }
    } else {
        keyLink.Clear();
    }
}
