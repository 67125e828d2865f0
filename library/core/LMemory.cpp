#include "library/core/LMemory.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A "Key: value kB" line of /proc/meminfo, in bytes; 0 when missing.
uint64_t LMemoryReadMeminfo(const char* key)
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    uint64_t value = 0;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof(line), f)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + keyLength + 1, "%llu", &kb) == 1)
                value = static_cast<uint64_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(f);
    return value;
}

uint64_t LMemoryVirtualSize()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long long pages = 0;
    if (std::fscanf(f, "%llu", &pages) != 1)
        pages = 0;
    std::fclose(f);
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

uint64_t LMemoryGetAvailableVirtualMemorySize()
{
    return LMemoryReadMeminfo("MemAvailable");
}

uint64_t LMemoryGetLargestFreeRegionSize()
{
    return LMemoryReadMeminfo("MemFree");
}

uint64_t LMemoryGetFreeHeapSize()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_DATA, &limit) != 0)
        return ~0ull;
    const uint64_t vsize = LMemoryVirtualSize();
    uint64_t room = ~0ull;
    if (limit.rlim_cur != RLIM_INFINITY)
        room = limit.rlim_cur > vsize ? limit.rlim_cur - vsize : 0;
    const uint64_t available = LMemoryGetAvailableVirtualMemorySize();
    return available < room ? available : room;
}
