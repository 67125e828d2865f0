#pragma once

// Inside the platform layer (and its tests) only: the pop-up button's
// menu tracker as a function object. Nothing outside platform/ includes
// this header.

#include <functional>

#include "platform/controls/PPopUpButton.h"

// Tracks every open menu while installed; an empty one takes it away.
// Replaces a plain tracker, as that one replaces this.
void PPopUpButtonSetMenuTracker(std::function<long(PPopUpButton*)> tracker);
