#pragma once

// The library makes folders while it is loaded (the log folder, the
// temporary folder), before any test can set HOME. Including this header
// gives the test program a fresh home of its own before that happens: the
// object below is constructed ahead of every object of default priority
// and destroyed after them.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct LStartupTestHome {
    LStartupTestHome()
    {
        char pattern[] = "/tmp/LStartupTestHome.XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        root = pattern;
        home = root + "/home";
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "LOGNAME"})
            unsetenv(name);
        setenv("USER", "tester", 1);
        creator = getpid();
    }
    ~LStartupTestHome()
    {
        // A forked child that exits must not remove its parent's folder.
        if (getpid() != creator)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root;
    std::string home;
    pid_t creator = -1;
};

__attribute__((init_priority(101))) LStartupTestHome gLStartupTestHome;

} // namespace
