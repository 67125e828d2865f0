#include "app/scene/MVPlantedNode.h"
#include "app/tools/MVPlantedOperation.h"
  #  include "app/model/MVPlantedBelow.h"
