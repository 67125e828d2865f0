// The scene update of a cell: its own node, the container of its notes
// and marks, and its clef and key signature.

#include <new>

#include "app/model/MVScore.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVSceneUpdate.h"

void MVCell::UpdateScene(MVSceneNode* root)
{
    if (!root || !bar || !stave || !bar->system || !bar->system->page || !bar->system->page->score)
        return;
    const MVPage* page = bar->system->page;
    MVNodeLink::Item* own =
        MVSceneEnsure(link, root, MVSceneContainer(bar->links[MVBar::kLinkOwn], root),
                           []() -> MVSceneNode* { return new (std::nothrow) MVRootSceneNode; });
    if (!own || !own->dirty)
        return;
    // A container: placed without repaints.
    const LPointTemplate<float> offset = MVScenePageOffset(*page->score, page);
    own->node->SetPositionAbsolute(offset.x + pageX, offset.y + pageY);
    own->dirty = 0;
}
