// Imports arbitrary bytes as a MusicXML file: the first byte picks a plain
// document (".musicxml") or a compressed one (".mxl", the rest of the bytes
// being the archive), and whether the import is asked to stop part way.
// Nothing may crash, overrun or hang, and a failure must name its reason.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/interchange/MVMusicXMLToScore.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/fuzz/FuzzStopping.h"

// The layout measures texts through fontconfig, whose process-wide
// configuration lives until exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        FuzzFilesUseOwnHome();
        return mvtest::LoadGlyphs();
    }();
    if (!ready)
        __builtin_trap();
    if (size == 0)
        return 0;
    const bool archive = data[0] & 1;
    const int stopAfter = (data[0] & 2) ? (data[0] >> 3) : -1;
    static const std::string plain = FuzzFilesPath("score.musicxml");
    static const std::string packed = FuzzFilesPath("score.mxl");
    const std::string& path = archive ? packed : plain;
    FuzzFilesWrite(path, data + 1, size - 1);

    MVScore score;
    MVMusicXMLToScore importer(path.c_str(), score);
    // Small limits, so that an archive that inflates far is refused quickly.
    importer.zipLimits.maxEntries = 64;
    importer.zipLimits.maxTotalBytes = 1 << 20;
    FuzzStopAfter job(stopAfter);
    const LProcessResult result = importer.ProcessScore(&job);
    if (result == LProcessResultFailed && (importer.errorCode < 0 || importer.errorCode > 3))
        __builtin_trap();
    if (result == LProcessResultDone && score.barCount == 0)
        __builtin_trap();
    if (result == LProcessResultStopped && stopAfter < 0)
        __builtin_trap();
    return 0;
}
