// Opens arbitrary bytes as a headerless file (VOX and raw): the first byte
// picks the codec (Dialogic ADPCM among them) and the channel count, the
// rest is the file. Nothing may crash, overrun or hang, and the length is
// what the bytes hold: two frames a byte at most (4-bit ADPCM, mono).

#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundRawFile.h"
#include "tests/fuzz/LSoundReadersFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::string path = FuzzFilesPath("input.vox");
    FuzzFilesWrite(path, data + 1, size - 1);
    const int codec = data[0] % kLRawCodecCount;
    const unsigned char channels = static_cast<unsigned char>(1 + (data[0] >> 4) % 3);
    LSoundSource source = LRawFile::OpenSource(path.c_str(), LRawSettings(8000, channels, codec));
    FuzzSoundReaderCheck(source, size - 1, 2);
    LSoundSource adpcm = LRawFile::OpenSourceADPCM(path.c_str(), 6000, channels);
    FuzzSoundReaderCheck(adpcm, size - 1, 2);
    return 0;
}
