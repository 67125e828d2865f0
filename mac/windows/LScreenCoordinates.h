#pragma once

// The one place where the program's screen pixels meet the platform's
// screen points.
//
// Screen points are the platform's: y up, origin at the bottom-left corner
// of the primary screen (the first of the backend's screens); window frames
// are in them and include the title bar. Views inside a window are flipped.
//
// Screen pixels are the program's: y down, origin at the top-left corner of
// the primary screen, pixels = points x the backing scale of the screen
// concerned (never below 1). The primary screen sits at the origin; a screen
// that begins at or right of the primary's right edge follows the primary's
// width in pixels; a screen entirely below the primary follows its height
// in pixels; any other screen shares the primary's origin.
//
// Every function works on the screens of the current backend.

#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PGeometry.h"

class PScreen;
class PWindow;

// Where a screen lies in the pixel arrangement.
enum class LScreenArrangement : int {
    Primary = 0,
    RightOfPrimary = 1,
    BelowPrimary = 2,
    SharesPrimaryOrigin = 3,
};

// The primary screen; null without screens.
PScreen* LScreenGetPrimary();
// The screen of the window, else the primary screen; null without screens.
PScreen* LScreenGetForWindow(const PWindow* window);
LScreenArrangement LScreenGetArrangement(const PScreen* screen);
// The backing scale of a screen, never below 1 (1 for none).
double LScreenGetScale(const PScreen* screen);

// A rectangle in screen pixels to screen points: through the primary screen
// when it holds the result, else through the screen that holds it, else
// through the screen with the largest part of it, else through the primary.
// The screen used goes to screen (when not null); the zero rectangle and a
// null screen without screens.
PRect LScreenRectPixelsToPoints(PRect pixels, PScreen** screen);
// A rectangle in screen points to screen pixels, on the screen given, else
// on the first screen that holds its origin, else on the primary screen.
// The zero rectangle without screens.
PRect LScreenRectPointsToPixels(PRect points, PScreen* screen);

// The top-left corner of a screen pixel in screen points, and its screen.
// False (and the zero point) without screens.
bool LScreenPointPixelsToPoints(int x, int y, PPoint& point, PScreen** screen);

// Converted pixel values are whole numbers up to rounding error; they are
// taken to the nearest integer.
int LScreenPixelFromDouble(double value);
LRectangle LScreenRectangleFromPixels(PRect pixels);

// The frame of a window in screen pixels: on the window's screen, else the
// primary screen; the zero rectangle without screens.
PRect LScreenWindowFramePixels(const PWindow* window);

// Whether the rectangle lies wholly inside the frame (edges included).
bool LScreenRectContainsRect(PRect frame, PRect rect);

// Every edge moved outwards onto the screen's pixels.
PRect LScreenAlignRectOutwards(PRect rect, double scale);
