#pragma once
#include "app/model/MVPlantedBelow.h"
