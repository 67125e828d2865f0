// Reads any bytes as a run file left behind by an earlier run, judged
// against a "now" taken from the input: from memory and through the
// detector, which finds the file, reads, deletes and judges it. Both must
// agree, the file must be gone, and a new run file can then be made.
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "library/core/LDiagnostics.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first 16 bytes are now, the rest the file.
    LHangDetectorRecord now;
    unsigned char head[16] = {};
    std::memcpy(head, data, size < 16 ? size : 16);
    std::memcpy(&now.seconds, head, 8);
    std::memcpy(&now.milliseconds, head + 8, 8);
    const uint8_t* file = size > 16 ? data + 16 : data + size;
    const size_t fileSize = size > 16 ? size - 16 : 0;

    const LHangDetectorRunFileState judged = LHangDetector::JudgeRunFileBytes(file, fileSize, now);
    if (judged != kLHangDetectorRunFileLeftBehind && judged != kLHangDetectorRunFileDiscarded)
        __builtin_trap();

    static const std::string path = FuzzFilesPath("run");
    FuzzFilesWrite(path, file, fileSize);
    LHangDetector detector(path.c_str());
    if (detector.OpenRunFile(now) != judged)
        __builtin_trap();
    struct stat info;
    if (lstat(path.c_str(), &info) == 0)
        __builtin_trap();
    // With nothing left behind the detector holds a file of its own.
    if (size > 0 && (data[0] & 15) == 0) {
        if (detector.OpenRunFile(now) != kLHangDetectorRunFileCreated)
            __builtin_trap();
        detector.CloseRunFile();
        if (lstat(path.c_str(), &info) == 0)
            __builtin_trap();
    }
    return 0;
}
