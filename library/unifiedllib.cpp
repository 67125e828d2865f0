// The unity translation unit of the general library.
#include "library/core/LBlowFish.cpp"
#include "library/core/LEncoders.cpp"
#include "library/core/LFontAttributes.cpp"
#include "library/core/LFormat.cpp"
#include "library/core/LMemory.cpp"
#include "library/core/LString.cpp"
#include "library/core/LStringList.cpp"
#include "library/graphics/LGuiBrush.cpp"
