#pragma once

// Writes cut off after a few bytes, as on a full disk: the file size limit
// holds for every user, where folder modes do not hold for root.

#include <csignal>
#include <sys/resource.h>

namespace mvtest {

// Runs act with the process's file size limit at bytes and SIGXFSZ ignored,
// both put back after; false when the limit could not be set.
template <class Act>
bool WithFileSizeLimit(rlim_t bytes, Act act)
{
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &previous) != 0)
        return false;
    struct rlimit small = saved;
    small.rlim_cur = bytes;
    const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (limited)
        act();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    return limited;
}

} // namespace mvtest
