#pragma once

// Inside the platform layer (and its tests) only: the menu's tracker as a
// function object. Nothing outside platform/ includes this header.

#include <functional>

#include "platform/menus/PMenu.h"

// Chooses for every menu popped up while installed; an empty one takes it
// away. Replaces a plain tracker, as that one replaces this.
void PMenuSetPopUpTracker(std::function<PMenuChoice(PMenu*)> tracker);
