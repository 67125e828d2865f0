// Extracts arbitrary bytes as a Zip archive into a fresh folder, under small
// limits. Nothing may crash, overrun or hang, nothing may be written outside
// the folder, and a failure says why.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "library/core/LProcess.h"
#include "library/net/LMiniZip.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

class FuzzZipErrors : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { error = text ? text : ""; }
    std::string error;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        FuzzFilesUseOwnHome();
        return true;
    }();
    (void)ready;
    static const std::string archive = FuzzFilesPath("input.zip");
    static const std::string root = FuzzFilesPath("unpacked");
    FuzzFilesWrite(archive, data, size);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    const std::string destination = root + "/inside";
    LProcessZipFileExtractAll job;
    std::snprintf(job.m_szArchive, sizeof job.m_szArchive, "%s", archive.c_str());
    std::snprintf(job.m_szDestination, sizeof job.m_szDestination, "%s", destination.c_str());
    job.m_options.limits.maxEntries = 64;
    job.m_options.limits.maxTotalBytes = 1 << 20;
    FuzzZipErrors process;
    const LProcessResult result = Process(process, job);
    if (result == LProcessResultFailed && process.error.empty())
        __builtin_trap();
    // Only the destination may be made below the root.
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored))
        if (entry.path().filename() != "inside")
            __builtin_trap();
    return 0;
}
