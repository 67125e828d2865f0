#pragma once

// Reading zip archives, every entry checked before a byte of it is
// written: the one place that reads zip archives (libzip underneath).

#include <cstdint>
#include <ctime>

struct PZipLimits {
    // Entries of the archive, folders included.
    uint64_t maxEntries = 4096;
    // Bytes written for all entries together, counted as they are
    // inflated: the sizes an archive declares may lie.
    uint64_t maxTotalBytes = 256ull * 1024 * 1024;
};

enum class PZipResult : int {
    Done = 0,
    Stopped = 1,
    // The archive cannot be opened or read, or an entry fails to inflate.
    Unreadable = 2,
    // An entry names an absolute path, climbs out with "..", is a link, or
    // carries a name the folder cannot hold.
    UnsafeEntry = 3,
    // More entries or more bytes than the limits allow.
    TooLarge = 4,
    // A file or folder of the destination cannot be made.
    WriteFailed = 5,
    // An encrypted entry and no password, or the wrong one.
    BadPassword = 6,
};

// Asked every 64 KiB while an entry is written; true ends the extraction.
using PZipStopFunction = bool (*)(void* context, double fraction);

// A fresh private folder (0700) named prefix + six random characters in
// parent; out receives its path (260 bytes). False when none could be made.
bool PMakePrivateFolder(const char* parent, const char* prefix, char* out);

// The same, named prefix + this process's id + "-" + six random
// characters, so that a later run can tell the folder of a run that ended
// without removing it.
bool PMakeRunFolder(const char* parent, const char* prefix, char* out);

// Removes the folders PMakeRunFolder made in parent with this prefix for
// runs that no longer live (a killed run leaves its folder behind); the
// folders of live processes stay. The number removed.
int PRemoveFoldersOfEndedRuns(const char* parent, const char* prefix);

// Removes the folder with everything in it; links are removed, never
// followed.
bool PRemoveFolderTree(const char* path);

// --- One archive, entry by entry ---

struct PZipEntryInfo {
    // The entry's name as stored; cut to 259 bytes (nameCut) when longer.
    char name[260];
    bool nameCut;
    // The uncompressed size the archive declares.
    uint64_t size;
    // The entry's date as local time; -1 when it has none.
    time_t modified;
    bool folder;
    bool link;
    bool encrypted;
};

// An open archive (opaque).
struct PZipReader;

// Opens a regular file as an archive; null (error, 260 bytes, when not
// null, says why) when it is no readable zip archive.
PZipReader* PZipOpen(const char* path, char* error);
void PZipClose(PZipReader* archive);
// The number of entries; -1 when the archive cannot tell.
int64_t PZipGetEntryCount(PZipReader* archive);
bool PZipGetEntryInfo(PZipReader* archive, uint64_t index, PZipEntryInfo& info);
// The index of the entry with exactly that name.
bool PZipLocateEntry(PZipReader* archive, const char* name, uint64_t& index);

// Writes the entry at its own name below folder (an existing folder),
// making the folders on the way (0700) and the file 0600 with the entry's
// date. Names that are absolute or climb out with "..", links, and any
// link or non-folder met on the way are refused. An existing file of that
// name is replaced when replace is set, else refused. total (may be null)
// counts the bytes written by earlier entries against the limits. A failed
// entry leaves no file behind.
PZipResult PZipExtractEntry(PZipReader* archive, uint64_t index, const char* folder, const char* password,
                            bool replace, const PZipLimits& limits, uint64_t* total, PZipStopFunction stop,
                            void* context, char* error);
