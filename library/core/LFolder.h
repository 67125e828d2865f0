#pragma once

#include <dirent.h>

#include "library/core/LDebugObject.h"
#include "library/core/LFile.h"

// Walks the entries of one folder whose names match a wildcard pattern,
// compared without regard to ASCII case. Never reports ".", ".." or the
// "__MACOSX" metadata folders. Positioned on a valid entry while IsOpen().
class LFile::FolderIterator : public LDebugObject {
public:
    FolderIterator();
    FolderIterator(const FolderIterator&) = delete;
    FolderIterator& operator=(const FolderIterator&) = delete;
    virtual ~FolderIterator();

    // An existing regular file: its folder, with its name as the pattern.
    // Anything else: the path as the folder, with the pattern "*". False
    // when there is no such folder or no matching entry.
    bool Open(const char* path);
    // False when the folder cannot be read (or either text exceeds 259
    // bytes) or nothing matches; otherwise on the first match.
    bool Open(const char* folder, const char* pattern);
    // The next matching entry; false when the folder is exhausted.
    bool Next();
    void Close();

    bool IsOpen() const { return m_dir != nullptr; }
    // The current entry's name; empty when none.
    const char* GetFileName() const { return m_name; }
    const char* GetFolderPath() const { return m_folder; }
    const char* GetPattern() const { return m_pattern; }
    // folder/name of the current entry; false when none or cut.
    bool GetFilePath(char* out) const;
    // Whether the current entry is a folder; a link to one is not.
    bool IsFolder() const;

protected:
    virtual bool _Matches(const char* name);
    // Reads the next entry; at the end closes the directory stream.
    bool _GetNextFile();

private:
    DIR* m_dir;
    char m_name[260];
    unsigned char m_type;
    char m_folder[260];
    char m_pattern[260];
};

// Reports every entry, "." and ".." too (callers skip them).
class LFile::FolderIteratorAllFiles : public LFile::FolderIterator {
public:
    FolderIteratorAllFiles() = default;
    explicit FolderIteratorAllFiles(const char* path) { Open(path); }

protected:
    bool _Matches(const char* name) override { return true; }
};
