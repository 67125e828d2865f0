#pragma once

// Files for the targets that read the same bytes from a file as from
// memory: one private folder per process (libFuzzer's jobs are processes),
// removed at exit, and the user folders pointed into it so that nothing of
// the machine's own settings is read or written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/fuzz/FuzzCrashes.h"

namespace {

inline std::string& FuzzFilesFolderText()
{
    static std::string folder;
    return folder;
}

inline void FuzzFilesRemove()
{
    std::error_code ignored;
    if (!FuzzFilesFolderText().empty())
        std::filesystem::remove_all(FuzzFilesFolderText(), ignored);
}

// The folder, made on first use: /dev/shm when there is one (no disk
// traffic for millions of small files), else the temporary folder.
inline const std::string& FuzzFilesFolder()
{
    std::string& folder = FuzzFilesFolderText();
    if (!folder.empty())
        return folder;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string pattern = std::string(base) + "/duveziz-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        __builtin_trap();
    folder = pattern;
    std::atexit(FuzzFilesRemove);
    return folder;
}

inline std::string FuzzFilesPath(const char* name)
{
    return FuzzFilesFolder() + "/" + name;
}

// Points HOME and the XDG folders into the private folder.
inline void FuzzFilesUseOwnHome()
{
    FuzzLeaveCrashesToLibFuzzer();
    const std::string& folder = FuzzFilesFolder();
    for (const char* name : {"home", "config", "data", "cache"})
        std::filesystem::create_directories(folder + "/" + name);
    setenv("HOME", (folder + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
}

// Replaces the file by the bytes; a failure stops the run, since every
// later comparison would be meaningless.
inline void FuzzFilesWrite(const std::string& path, const void* data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        __builtin_trap();
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n <= 0)
            __builtin_trap();
        done += static_cast<size_t>(n);
    }
    close(fd);
}

} // namespace
