// Opens arbitrary bytes as an audio-editor project (".aup"), with one
// block file of the seeds beside it in its data folder. Nothing may crash,
// overrun or hang.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "library/core/LProcess.h"
#include "library/sound/LAudacityProject.h"
#include "tests/fuzz/LSoundReadersFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("song.aup");
    static const bool block = [] {
        // A block file of four float frames, as the editor writes them.
        std::filesystem::create_directories(FuzzFilesPath("song_data/e00/d00"));
        const unsigned char au[] = {'d', 'n', 's', '.', 44, 0, 0, 0, 16, 0, 0, 0, 6, 0, 0, 0, 0x44, 0xAC, 0, 0,
                                    1, 0, 0, 0, 'A', 'u', 'd', 'a', 'c', 'i', 't', 'y', 'B', 'l', 'o', 'c', 'k',
                                    'F', 'i', 'l', 'e', '1', '1', '2', 0, 0, 0, 0, 0, 0, 0x80, 0x3E, 0, 0, 0x80,
                                    0xBE, 0, 0, 0, 0};
        FuzzFilesWrite(FuzzFilesPath("song_data/e00/d00/e0000001.au"), au, sizeof au);
        return true;
    }();
    (void)block;
    FuzzFilesWrite(path, data, size);
    LProcessInterfaceVoid process;
    LSoundSource source = LAudacityProjectFile::OpenSource(process, path.c_str());
    FuzzSoundReaderCheck(source, size, 0);
    return 0;
}
