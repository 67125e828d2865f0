// Reads any bytes as the user folders file, from memory and from a file of
// the same bytes, for each key: both must give the same folder, and a
// folder found is an absolute path that fits.
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/LFile.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("user-dirs.dirs");
    FuzzFilesWrite(path, data, size);
    const char* text = reinterpret_cast<const char*>(data);
    // A home long enough that $HOME can overflow a path.
    static const std::string longHome = "/" + std::string(250, 'h');
    for (const char* key : {"XDG_MUSIC_DIR", "XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR", "X"}) {
        for (const char* home : {"/home/fuzz", longHome.c_str()}) {
            char fromMemory[260];
            char fromFile[260];
            std::memset(fromMemory, 0x5A, sizeof(fromMemory));
            const bool found = LFileParseUserDirs(fromMemory, text, size, key, home);
            const bool fileFound = LFileReadUserDirs(fromFile, path.c_str(), key, home);
            const size_t n = strnlen(fromMemory, sizeof(fromMemory));
            if (n >= sizeof(fromMemory) || found != fileFound || std::strcmp(fromMemory, fromFile) != 0)
                __builtin_trap();
            if (found ? fromMemory[0] != '/' : n != 0)
                __builtin_trap();
        }
    }
    return 0;
}
