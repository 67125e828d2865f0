#pragma once

// Inside the platform layer (and its tests) only. Nothing outside
// platform/ includes this header.

#include <string>

#include "platform/gtk/PGtkPasteboard.h"

// For the gui tests: a second request on the CLIPBOARD selection for the
// target, its bytes (false when none came).
bool PGtkPasteboardTestRequest(const char* target, std::string* bytes);
