#include "platform/PObject.h"
