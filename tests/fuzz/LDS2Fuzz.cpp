// Converts arbitrary bytes as a DS2 file, through the job and through the
// block layer with quality-play tables of the harness's own (made-up
// values, so that that mode's unpacking runs too). Nothing may crash,
// overrun or hang, and no block may give more samples than its frames.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "library/core/LProcess.h"
#include "library/sound/LSoundDS2.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/support/DS2MadeUpTables.h"

namespace {

// Wide gains: the fuzzer drives the history towards its limits.
struct HarnessTables : testsupport::DS2MadeUpTables {
    HarnessTables() : DS2MadeUpTables(129.0, 31.0, 100.0) {}
};

long FileSize(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// At most 14 frames (the carried one and 13 of 41 bytes) begin or end in a
// block; every sample is 2 bytes.
void CheckOutput(const char* path, size_t size)
{
    const long n = FileSize(path);
    const long blocks = static_cast<long>(size / 512);
    if (n % 2 != 0 || n > blocks * 14 * 288 * 2)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string in = FuzzFilesPath("input.ds2");
    static const std::string out = FuzzFilesPath("Temp0.wav");
    static const std::string raw = FuzzFilesPath("Temp0.raw");
    static const std::string blockOut = FuzzFilesPath("blocks.raw");
    static HarnessTables harness;
    FuzzFilesWrite(in, data, size);

    LProcessInterfaceVoid pi;
    LDS2DecodeData job;
    std::snprintf(job.source, sizeof(job.source), "%s", in.c_str());
    std::snprintf(job.output, sizeof(job.output), "%s", out.c_str());
    const LProcessResult result = Process(pi, job);
    if (result == LProcessResultDone && job.rate != 12000)
        __builtin_trap();
    CheckOutput(raw.c_str(), size);

    LDS2DataBlock block;
    block.decoder.SetQualityTables(&harness.tables);
    const int converted = block.Convert(pi, in.c_str(), blockOut.c_str());
    if (converted < 0 || converted > static_cast<int>(size / 512))
        __builtin_trap();
    CheckOutput(blockOut.c_str(), size);
    return 0;
}
