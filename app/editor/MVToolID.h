#pragma once

#include <cstdint>

// The main window's tools by number.
using MVToolID = uint32_t;

constexpr MVToolID kMVToolSelection = 3;
constexpr MVToolID kMVToolPan = 5;
constexpr MVToolID kMVToolZoom = 6;
// 10 whole note, 11 whole rest ... 22 sixty-fourth note, 23 its rest.
constexpr MVToolID kMVToolNoteFirst = 10;
constexpr MVToolID kMVToolNoteLast = 23;
constexpr MVToolID kMVToolTimeSignatureDialog = 90;
constexpr MVToolID kMVToolChord = 114;
constexpr MVToolID kMVToolTempoFirst = 134;
constexpr MVToolID kMVToolTempoLast = 144;

// One zoom step, of the zoom commands and of a wheel notch with Ctrl:
// zooming in multiplies the zoom by it, zooming out divides by it.
constexpr float kMVZoomStepFactor = 1.25f;
