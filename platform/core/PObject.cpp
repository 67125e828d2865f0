#include "platform/core/PObject.h"
