// The scene update of a bar: its own node and the nodes drawn once per bar.

#include <algorithm>
#include <cmath>
#include <new>

#include "app/model/MVScore.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVSceneUpdate.h"
#include "app/scene/MVSignatureNodes.h"
#include "app/scene/MVTempoNodes.h"

namespace {

// Room kept between a metronome mark and the marks under it, mm.
constexpr float kMVBarSceneTempoGap = 0.5f;

// How far the metronome mark at box (page millimetres) must rise to stand
// clear over the marks of the top stave's beat under it: chord symbols
// with their charts, texts and dynamics over the stave.
float MVBarSceneTempoLift(const MVBar& bar, const MVScore& score, const LPointTemplate<float>& offset,
                          const LBoundingBox2T<float>& box)
{
    const MVCell* cell = bar.GetCell(0);
    if (!cell || box.IsEmpty())
        return 0;
    const float u = score.staveHeight;
    const float x0 = offset.x + cell->pageX +
                     (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin) * u;
    const float y0 = offset.y + cell->pageY;
    float lift = 0;
    const auto clear = [&](const MVCellMark& mark, const LBoundingBox2T<float>& own) {
        if (own.IsEmpty())
            return;
        const float left = x0 + (mark.GetBarPosition() + mark.binding.xOffset) * u + own.left;
        const float right = left + own.GetWidth();
        const float top = y0 + mark.binding.y * u + own.top;
        const float bottom = top + own.GetHeight();
        // Only marks over the stave, under the tempo mark's reach.
        if (bottom > y0 || right <= box.left || left >= box.right || top >= box.bottom + lift)
            return;
        lift = std::max(lift, box.bottom - (top - kMVBarSceneTempoGap));
    };
    for (MVChord* chord = cell->chords.GetHead(); chord; chord = static_cast<MVChord*>(chord->next)) {
        MVChordNode node(chord);
        node.UpdateBounds();
        clear(*chord, node.GetBoundingRect());
    }
    for (MVCellText* text = cell->cellTexts.GetHead(); text; text = static_cast<MVCellText*>(text->next)) {
        MVCellTextNode node(text);
        node.UpdateBounds();
        clear(*text, node.GetBoundingRect());
    }
    for (MVDynamics* d = cell->dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next)) {
        MVDynamicsNode node(d);
        clear(*d, node.GetBoundingRect());
    }
    return lift;
}

} // namespace

void MVSceneRepaintHeld(MVSceneNode& node, float reach)
{
    const LBoundingBox2T<float>& held = node.GetHierarchyBounds();
    LSceneViewRef* view = held.IsEmpty() ? nullptr : node.GetView();
    if (!view) {
        node.Update();
        return;
    }
    node.MarkPlaceChanged();
    const LMatrix<float> transform = view->GetTransform();
    const LPointTemplate<float> at = node.GetPosition();
    const float x = at.x, y = at.y;
    const LPointTemplate<float> a = transform.TransformPoint(held.left + x + std::fmin(reach, 0.0f), held.top + y);
    const LPointTemplate<float> b = transform.TransformPoint(held.right + x + std::fmax(reach, 0.0f), held.bottom + y);
    // Far outside any screen a box is held to what an int carries.
    auto pixel = [](double v) {
        constexpr double limit = 1 << 30;
        return !(v > -limit) ? -int(limit) : !(v < limit) ? int(limit) : int(v);
    };
    view->Update(LBoundingBox2T<int>{pixel(std::floor(std::fmin(a.x, b.x))), pixel(std::floor(std::fmin(a.y, b.y))),
                                     pixel(std::ceil(std::fmax(a.x, b.x))), pixel(std::ceil(std::fmax(a.y, b.y)))});
}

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
    MVSceneNode* barNode = own->GetNode();
    // Where its nodes stood is repainted once they move.
    const bool carried = own->GetContainer() != systemNode;
    if (carried)
        MVSceneRepaintHeld(*barNode);
    // A bar that moved to another system brings its nodes along.
    MVSceneCarry(own, systemNode);
    const float targetX = offset.x + system->ComputeLeft() + systemX * u;
    const float targetY = offset.y + system->top;
    if (own->IsDirty()) {
        barNode->SetPositionAbsolute(targetX, targetY);
        own->SetDirty(false);
    } else if (barNode->GetPositionX() != targetX || barNode->GetPositionY() != targetY) {
        // Moved, nothing in it changed: its nodes are moved, not rebuilt,
        // and not visited either: they are read through the bar's node
        // until something in it changes. The ones marked since are placed
        // again exactly by their refresh.
        const float dx = targetX - barNode->GetPositionX();
        const float dy = targetY - barNode->GetPositionY();
        if (!carried)
            MVSceneRepaintHeld(*barNode);
        barNode->TranslateSubtreeLater(dx, dy);
        barNode->SetPositionAbsolute(targetX, targetY);
        MVSceneRepaintHeld(*barNode);
        for (unsigned k : {kLinkEndBarLine, kLinkStartRepeat, kLinkLayoutControl, kLinkRepeatMark}) {
            MVNodeLink::Item* item = links[k].Find(root);
            if (!item || item->IsDirty())
                continue;
            MVSceneNode* node = item->GetNode();
            node->Update();
            MVSceneCarry(item, systemNode);
            node->TranslateSubtree(dx, dy);
            node->Update();
        }
    }
    // The ones made before the bar moved hang under the old system's node.
    for (unsigned k : {kLinkEndBarLine, kLinkStartRepeat, kLinkLayoutControl, kLinkRepeatMark})
        MVSceneCarry(links[k].Find(root), systemNode);
    const float bx = barNode->GetPositionX();
    const float by = barNode->GetPositionY();
    const float header = clefWidth + keyWidth + timeWidth;
    const float full = header + bodyWidth + extraWidth + repeatMargin;

    // 2. The end bar line. A repeat that closes a system shows only its end
    // here; its start is drawn after the next system's header.
    if (MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkEndBarLine], root, systemNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVBarLineNode(this, false); })) {
        if (item->IsDirty()) {
            MVBarLineNode* node = static_cast<MVBarLineNode*>(item->GetNode());
            node->Update();
            node->SetPositionAbsolute(bx + full * u, by);
            MVBarLineType kind = endBarLine;
            const MVBar* next = score.GetBar(index + 1);
            if (index != kMVIndexNone && next && next->system != system) {
                if (kind == MVBarLineDoubleRepeat)
                    kind = MVBarLineEndRepeat;
                else if (kind == MVBarLineBeginRepeat)
                    kind = MVBarLineStandard;
            }
            node->UpdatePath(kind);
            node->Update();
            item->SetDirty(false);
        }
    }

    // 3. The begin-repeat line after the header, carried over from the
    // previous system's last bar.
    if (showStartRepeat) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkStartRepeat], root, systemNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVBarLineNode(this, true); });
        if (item && item->IsDirty()) {
            MVBarLineNode* node = static_cast<MVBarLineNode*>(item->GetNode());
            node->Update();
            node->SetPositionAbsolute(bx + (header + repeatMargin) * u, by);
            node->UpdatePath(MVBarLineBeginRepeat);
            node->Update();
            item->SetDirty(false);
        }
    } else {
        links[kLinkStartRepeat].Clear();
    }

    // 4. The layout-break icon.
    if (layoutBreak != 0) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkLayoutControl], root, systemNode,
                               [this]() -> MVSceneNode* { return new (std::nothrow) MVLayoutControlNode(this); });
        if (item && item->IsDirty()) {
            MVLayoutControlNode* node = static_cast<MVLayoutControlNode*>(item->GetNode());
            node->Update();
            node->SetPositionAbsolute(bx, by);
            node->UpdatePath();
            node->Update();
            item->SetDirty(false);
        }
    } else {
        links[kLinkLayoutControl].Clear();
    }

    // 5. The repeat mark, kept inside the bar.
    if (repeatMark != MVBarRepeatNone) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkRepeatMark], root, systemNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVBarLineRepeatNode(this); });
        if (item && item->IsDirty()) {
            MVSceneNode* node = item->GetNode();
            node->Update();
            const float limit = full - 0.4f;
            const float r = repeatMarkX > 0.4f ? std::min(repeatMarkX, limit) : 0.4f;
            node->SetPositionAbsolute(bx + r * u, by + (system->GetTopStaveSpacing() - 1.0f) * u);
            node->Update();
            item->SetDirty(false);
        }
    } else {
        links[kLinkRepeatMark].Clear();
    }

    // 6. The time signature, on every shown stave of the system.
    if (showTime) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkTimeSignature], root, barNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVTimeSignatureNode(this); });
        if (item && item->IsDirty()) {
            MVTimeSignatureNode* node = static_cast<MVTimeSignatureNode*>(item->GetNode());
            node->Update();
            node->SetPositionAbsolute(bx + (clefWidth + keyWidth + 0.2f) * u, by);
            node->UpdateNode();
            node->Update();
            item->SetDirty(false);
        }
    } else {
        links[kLinkTimeSignature].Clear();
    }

    // 7. The metronome mark, at its offset from the bar's origin.
    if (bTempoMark) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkTempoMark], root, barNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVMetronomeNode(this); });
        if (item && item->IsDirty()) {
            MVMetronomeNode* node = static_cast<MVMetronomeNode*>(item->GetNode());
            node->Update();
            node->SetPositionAbsolute(bx + tempoMarkX * u, by + tempoMarkY * u);
            node->UpdateMark();
            // It heads its beat: over a chord symbol or a text there, not
            // on it.
            const LBoundingBox2T<float> own = node->GetBoundingRect();
            const LBoundingBox2T<float> box{node->GetPositionX() + own.left, node->GetPositionY() + own.top,
                                            node->GetPositionX() + own.right, node->GetPositionY() + own.bottom};
            if (const float lift = MVBarSceneTempoLift(*this, score, offset, box); lift > 0)
                node->SetPositionAbsolute(node->GetPositionX(), node->GetPositionY() - lift);
            node->Update();
            item->SetDirty(false);
        }
    } else {
        links[kLinkTempoMark].Clear();
    }

    // 8. The multi-measure rest.
    if (multiRestCount != 0) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkMultiMeasureRest], root, barNode,
                          [this]() -> MVSceneNode* { return new (std::nothrow) MVMultiMeasureRestNode(this); });
        if (item && item->IsDirty()) {
            MVMultiMeasureRestNode* node = static_cast<MVMultiMeasureRestNode*>(item->GetNode());
            node->Update();
            node->SetPositionAbsolute(bx, by);
            node->UpdateNodeInfo();
            node->Update();
            item->SetDirty(false);
        }
    } else {
        links[kLinkMultiMeasureRest].Clear();
    }

    // 9. The measure number; its offsets go with it when it is hidden.
    if (showMeasureNumber) {
        MVNodeLink::Item* item =
            MVSceneEnsure(links[kLinkMeasureNumber], root, barNode,
                               [this]() -> MVSceneNode* { return new (std::nothrow) MVMeasureNumberNode(this); });
        if (item && item->IsDirty()) {
            MVMeasureNumberNode* node = static_cast<MVMeasureNumberNode*>(item->GetNode());
            // Every later bar's number changes as a bar goes in or out:
            // the bar's cache takes the new one in without a walk.
            const MVSceneNode::ChildChange change = barNode->BeginChildChange(*node);
            node->Update();
            const float t = system->GetTopStaveSpacing();
            node->SetPositionAbsolute(bx + measureNumberX * u,
                                      by + (t - (score.measureNumberFont.size + 0.25f)) * u + measureNumberY * u);
            node->UpdateData();
            node->Update();
            barNode->EndChildChange(change);
            item->SetDirty(false);
        }
    } else {
        links[kLinkMeasureNumber].Clear();
        measureNumberX = 0;
        measureNumberY = 0;
    }
}
