// The unity translation unit of the launcher.
#include "launcher/LLauncherStartUp.cpp"
#include "launcher/LAppDelegateLoader.cpp"
#include "launcher/LLauncherMain.cpp"
