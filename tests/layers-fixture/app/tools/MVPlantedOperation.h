#pragma once
#include "app/scene/MVPlantedNode.h"
