#pragma once

// Scripts the cloud browser opened next, as a user would act in it.

#include "library/net/LCloudExplorer.h"
#include "tests/support/ModalWhenReady.h"

namespace mvtest {

// Acts once the explorer is the modal window and its start path has been
// applied (the walk runs under progress windows of its own).
struct ExplorerScript : ModalWhenReady<LCloudExplorer> {
    ExplorerScript()
    {
        ready = [](LCloudExplorer& d) { return d.szFolderPath[0] && !d.pWalkProgress; };
    }
};

} // namespace mvtest
