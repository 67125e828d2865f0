#pragma once

// Numbered images on the dialogs' flat buttons.

class LMacWindow;

// Sets the image of resource number on the button id: its "@2x" picture on
// a screen of scale 2, which the button draws into the same points, so both
// stay sharp. When neither file loads the button shows the fallback text
// instead, so that it still says what it does; false then.
bool MVSetButtonResourceImage(LMacWindow& window, int id, int number, const char* fallback);
