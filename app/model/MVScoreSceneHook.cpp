#include "app/model/MVScore.h"

// Stands in for the scene builder until it is built: there are no nodes to
// rebuild yet.
void MVScore::UpdateScene(MVSceneNode* root)
{
    (void)root;
}
