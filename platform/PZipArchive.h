#pragma once

// Unpacking a zip archive into a folder, every entry checked: the one place
// that reads zip archives (libzip underneath).

#include <cstdint>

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
};

// Asked between entries and every 64 KiB; true ends the extraction.
using PZipStopFunction = bool (*)(void* context, double fraction);

// Extracts every entry of archive into folder, which must exist and be
// empty; files are made 0600 and folders 0700, and an existing name is
// never replaced or followed. On any failure the folder may hold part of
// the entries: the caller removes it. error (260 bytes, may be null)
// receives a short reason.
PZipResult PZipExtractAll(const char* archive, const char* folder, const PZipLimits& limits, PZipStopFunction stop,
                          void* context, char* error);

// A fresh private folder (0700) named prefix + six random characters in
// parent; out receives its path (260 bytes). False when none could be made.
bool PMakePrivateFolder(const char* parent, const char* prefix, char* out);

// Removes the folder with everything in it; links are removed, never
// followed.
bool PRemoveFolderTree(const char* path);
