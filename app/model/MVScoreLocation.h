#pragma once

#include "library/graphics/LGeometry.h"

class MVBar;
class MVCell;
class MVPage;
class MVSystem;

// Where a point of the laid-out pages falls (MVScore::ComputeLocation).
struct MVScoreLocation {
    MVPage* page = nullptr;
    // The system whose band holds the point.
    MVSystem* system = nullptr;
    // The bar whose body, less a margin at each end, holds the point.
    MVBar* bar = nullptr;
    // The cell of the nearest shown stave in that bar.
    MVCell* cell = nullptr;
    // Millimetres; along the page arrangement relative to the page found.
    LPointTemplate<float> point{};
    // Past the last page or below the last system of the last page, on a
    // system without bars, or under a page arrangement that is not known.
    bool bBeyond = false;
};
