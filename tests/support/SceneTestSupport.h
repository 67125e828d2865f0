#pragma once

// Shared pieces of the scene tests: a view that filters voices, and finding
// the node a model object has under a scene root.

#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVSceneNode.h"
#include "library/graphics/LSceneNode.h"

namespace mvtest {

// A scene view that only carries the voice filter; it repaints nothing.
struct FilterView : LSceneViewRef, MVSceneVoiceFilter {
    void UpdateNode(LSceneNode&) override {}
    void Update(const LBoundingBox2T<int>&) override {}
    LMatrix<float> GetTransform() const override { return {}; }
};

// The link's node under root as a T; null when it has none or another kind.
template <class T>
T* NodeOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? dynamic_cast<T*>(item->GetNode()) : nullptr;
}

inline MVNote* FirstNote(MVScore& score, unsigned bar, unsigned stave = 0, unsigned voice = 0)
{
    return score.bars[bar]->cells[stave]->voices[voice].notes.GetHead();
}

} // namespace mvtest
