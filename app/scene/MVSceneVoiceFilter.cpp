/*
 * Decides whether a note's node is drawn or answers a hit test, by asking the filter its view also
 * derives from; a node without such a view passes both.
 */
#include "app/scene/MVSceneVoiceFilter.h"

#include "app/model/MVScore.h"
#include "library/graphics/LSceneNode.h"

bool MVSceneVoiceFilter::IsVoiceDrawn(int32_t v) const
{
    return v >= 0 && v < kVoiceCount && !bChordLyricMode && bVoiceShown[v];
}

// Outside a focus test an override alone decides: with nVoiceOverride 2, voice 2 answers even
// while hidden, and voice 0 does not.
bool MVSceneVoiceFilter::IsVoiceHit(int32_t v) const
{
    // What is not drawn never takes the pointer's focus.
    if (bFocusTest)
        return IsVoiceDrawn(v) && (v == static_cast<int64_t>(nActiveVoice) || (bVoiceOverride && v == nVoiceOverride));
    if (bVoiceOverride)
        return v == nVoiceOverride;
    return IsVoiceDrawn(v);
}

const MVSceneVoiceFilter* MVGetSceneVoiceFilter(const LSceneNode& node)
{
    // The cast goes sideways from the view to its other base, so a view of another kind gives null
    // as well.
    return dynamic_cast<const MVSceneVoiceFilter*>(node.GetView());
}

int32_t MVSceneVoiceIndex(const MVBaseNote* note)
{
    const MVVoice* voice = note ? note->GetVoice() : nullptr;
    if (!voice)
        return -1;
    // Capped so that a huge unsigned index cannot turn negative and pass for a missing voice.
    return voice->index > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(voice->index);
}

bool MVSceneVoiceDrawn(const LSceneNode& node, const MVBaseNote* note)
{
    const MVSceneVoiceFilter* filter = MVGetSceneVoiceFilter(node);
    return !filter || filter->IsVoiceDrawn(MVSceneVoiceIndex(note));
}

bool MVSceneVoiceHit(const LSceneNode& node, const MVBaseNote* note)
{
    const MVSceneVoiceFilter* filter = MVGetSceneVoiceFilter(node);
    return !filter || filter->IsVoiceHit(MVSceneVoiceIndex(note));
}

bool MVSceneChordLyricMode(const LSceneNode& node)
{
    const MVSceneVoiceFilter* filter = MVGetSceneVoiceFilter(node);
    return filter && filter->bChordLyricMode;
}
