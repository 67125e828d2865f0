// The unity translation unit of the application.
#include "app/scene/MVPathManager.cpp"
