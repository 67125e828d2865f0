#pragma once

// Inside the platform layer (and its tests) only: menu texts in standard
// strings. Nothing outside platform/ includes this header.

#include <cstdint>
#include <string>

#include "platform/menus/PMenuView.h"

// PMenuKeyEquivalentText whole, in a standard string.
std::string PMenuCopyKeyEquivalentText(const char* key, uint64_t modifierMask);
