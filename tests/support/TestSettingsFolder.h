#pragma once

// Tests never see the folders of the user who runs them. The shared
// library of the product that the tests link points HOME and the XDG
// folders into a fresh folder of the process before the library starts
// (TestEarlyHome.cpp), and every test executable gives each test a fresh
// folder of its own (TestSettingsFolder.cpp).

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace testsupport {

// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME inside root.
inline void UseTestFolder(const std::string& root)
{
    for (const char* sub : {"/home", "/config", "/data", "/cache"})
        mkdir((root + sub).c_str(), 0700);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
}

// What the process started with; null when the variable was not set.
// (Only in executables that link the shared library.)
const char* StartingHome();
const char* StartingConfigHome();

} // namespace testsupport
