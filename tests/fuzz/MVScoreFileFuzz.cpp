// Loads arbitrary bytes as a score file, through the path entry point and,
// for the globals, through the memory-buffer reader. Nothing may crash,
// overrun or hang; a file that loads must lay out, save and load again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/files/MVScoreFile.h"
#include "app/files/MVScoreGlobals.h"
#include "app/model/MVScore.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The globals of the first top-level chunks through the other stream.
void LoadGlobalsFromMemory(const uint8_t* data, size_t size)
{
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, 5))
        return;
    MVScore score;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == 0x1000)
            MVLoadGlobals(&score, reader, it.GetChunk());
        else
            it->Skip();
    }
    reader.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        FuzzFilesUseOwnHome();
        return true;
    }();
    (void)ready;
    static const std::string path = FuzzFilesPath("score.mvd");
    static const std::string again = FuzzFilesPath("again.mvd");
    FuzzFilesWrite(path, data, size);
    LoadGlobalsFromMemory(data, size);

    MVScore score;
    if (MVLoadScore(&score, path.c_str()) != 1)
        return 0;
    Check(std::isfinite(score.pageWidth) && score.pageWidth > 0);
    Check(std::isfinite(score.pageHeight) && score.pageHeight > 0);
    Check(std::isfinite(score.staveHeight) && score.staveHeight > 0);
    Check(score.pageAlignment == MVPageAlignmentHorizontal || score.pageAlignment == MVPageAlignmentVertical);
    // As the editor opens it: laid out when it has bars and staves.
    if (score.barCount && score.staveCount)
        score.CommitChange();
    Check(MVSaveScoreFile(&score, again.c_str()));
    MVScore reloaded;
    Check(MVLoadScore(&reloaded, again.c_str()) == 1);
    return 0;
}
