#pragma once

// Inside the platform layer only: a file the program writes for the user,
// put in place atomically. The bytes go to a temporary file beside the
// target; Commit flushes it and renames it over the target. Without a
// commit, or when any step fails, the temporary is removed and whatever
// was at the path stays as it was.
//
// A link is followed, so that the file it names is replaced and the link
// stays. A new file gets the ordinary permissions less the umask; a
// replaced one keeps its own.

#include <cstddef>
#include <string>

class PReplaceFile {
public:
    PReplaceFile() = default;
    PReplaceFile(const PReplaceFile&) = delete;
    PReplaceFile& operator=(const PReplaceFile&) = delete;
    ~PReplaceFile();

    // False when the path names something other than a file or a link to
    // one, or the temporary cannot be made.
    bool Open(const char* path);
    // Every byte or false; after a failure the commit fails too.
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames; true when the file is in place.
    bool Commit();
    // The temporary goes; the target stays as it was.
    void Discard();

private:
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_failed = false;
};
