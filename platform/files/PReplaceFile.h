#pragma once

// A file the program writes for the user, put in place atomically; the one
// writer behind every replaced file (settings, preferences, exports, file
// copies). The bytes go to an unnamed file in the target's folder, so that
// a killed process leaves nothing behind; Commit flushes it, gives it a
// name and renames it over the target. Without a commit, or when any step
// fails, the temporary goes and whatever was at the path stays as it was.
//
// Where the file system has no unnamed files, the temporary is a named one,
// ".NAME.XXXXXX.tmp" beside the target, locked by its writer for as long
// as it lives. Each Open removes those of the same target that no writer
// holds any more: the leftovers of a killed save.
//
// A link is followed, so that the file it names is replaced and the link
// stays. A new file gets mode less the umask; a replaced one keeps its own.

#include <cstddef>
#include <string>
#include <sys/types.h>

struct timespec;

class PReplaceFile {
public:
    enum : unsigned {
        // A link at the path is replaced itself instead of followed, and so
        // is anything else but a folder (copies).
        kReplaceLink = 1,
        // The named temporary even where an unnamed one could be made.
        kNamedTemporary = 2,
    };

    PReplaceFile() = default;
    PReplaceFile(const PReplaceFile&) = delete;
    PReplaceFile& operator=(const PReplaceFile&) = delete;
    ~PReplaceFile();

    // False when the path names a folder or something other than a file
    // or a link to one, or the temporary cannot be made.
    bool Open(const char* path, mode_t mode = 0666, unsigned options = 0);
    // Every byte or false; after a failure the commit fails too.
    bool Write(const void* data, size_t size);
    // The temporary's descriptor, for writers that set its mode, times or
    // attributes themselves; -1 when none is open.
    int Descriptor() const { return m_fd; }
    // The path that Commit replaces, after links were followed.
    const char* Target() const { return m_target.c_str(); }
    // Flushes, names and renames; true when the file is in place.
    bool Commit();
    // The temporary goes; the target stays as it was.
    void Discard();

private:
    bool OpenUnnamed(mode_t mode);
    bool OpenNamed(mode_t mode);

    std::string m_target;
    std::string m_folder;
    std::string m_name;
    std::string m_temporary;
    int m_fd = -1;
    bool m_exists = false;
    bool m_failed = false;
};

// A symbolic link holding text put at path in one step, with the given
// access and modification times when times is not null.
bool PReplaceFileWithLink(const char* path, const char* text, const struct timespec* times);

// Removes the named temporaries of the file name in folder that no live
// writer holds: regular files of ours named exactly ".NAME.XXXXXX.tmp".
void PReplaceFileRemoveStale(const char* folder, const char* name);
