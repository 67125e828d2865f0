// Reads any bytes as a command-use counter file: at most 256 records, no
// more than the file holds, a longer vector's tail kept, and what was read
// written back reads the same.
#include <cstdint>
#include <cstring>
#include <string>

#include "mac/services/LUsageStats.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("counts");
    FuzzFilesWrite(path, data, size);
    // The first input byte picks how long the vector is beforehand.
    const uint64_t before = size > 0 ? data[0] % 4 : 0;
    LVector<CmdCount> counts;
    for (uint64_t i = 0; i < before; ++i)
        counts.Add(CmdCount{-1, -1});
    const bool read = LOptionsCountLoadFromFile(path.c_str(), counts);
    if (!read && counts.GetCount() != before)
        __builtin_trap();
    const uint64_t records = size >= 4 ? (size - 4) / 8 : 0;
    uint64_t most = records < kLOptionsCountMaxRecords ? records : kLOptionsCountMaxRecords;
    if (most < before)
        most = before;
    if (counts.GetCount() > most)
        __builtin_trap();
    for (uint64_t i = 0; read && i < counts.GetCount() && i < records && i < kLOptionsCountMaxRecords; ++i) {
        int32_t id = 0;
        int32_t n = 0;
        int32_t want = 0;
        std::memcpy(&want, data, 4);
        if (want == 0)
            break;
        std::memcpy(&id, data + 4 + 8 * i, 4);
        std::memcpy(&n, data + 8 + 8 * i, 4);
        if (i < uint64_t(want < 0 ? kLOptionsCountMaxRecords : want) && (counts[i].id != id || counts[i].count != n))
            __builtin_trap();
    }
    if (!LOptionsCountSaveToFile(path.c_str(), counts))
        __builtin_trap();
    LVector<CmdCount> again;
    if (!LOptionsCountLoadFromFile(path.c_str(), again))
        __builtin_trap();
    const uint64_t expected = counts.GetCount() < kLOptionsCountMaxRecords ? counts.GetCount() : kLOptionsCountMaxRecords;
    if (again.GetCount() != expected)
        __builtin_trap();
    for (uint64_t i = 0; i < expected; ++i)
        if (again[i].id != counts[i].id || again[i].count != counts[i].count)
            __builtin_trap();
    return 0;
}
