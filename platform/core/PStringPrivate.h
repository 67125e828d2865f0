#pragma once

// Inside the platform layer (and its tests) only: the string's UTF-8 form
// in a standard string, for the layer's own code. Nothing outside
// platform/ includes this header.

#include <string>

#include "platform/core/PString.h"

// The UTF-8 form; empty for a null string.
std::string PStringCopyUTF8(const PString* string);
