#pragma once

#include <cstdint>

// The main window's tools by number.
using MVToolID = uint32_t;

constexpr MVToolID kMVToolSelection = 3;
