#pragma once

// Opening a file that a path names, for reading. Every reader of a path
// goes through here: the open never blocks (a FIFO or a device put in a
// file's place would otherwise hold the reader for ever before any lock or
// time limit applies), and only a regular file is accepted, checked on the
// descriptor that was opened so that the path cannot change in between.

#include <cstdint>

enum class PReadFileError {
    None,
    Missing,    // nothing at the path (or a name too long to be there)
    CannotOpen, // there, but it cannot be opened (permissions, a link refused ...)
    NotAFile,   // a folder, FIFO, device or socket
    TooLarge,   // larger than the reader's limit, at the open or while reading
    CannotRead, // a read failed, or memory for the bytes could not be had
};
const char* PReadFileErrorText(PReadFileError error);

// The descriptor of the regular file at path, opened read-only with
// O_NONBLOCK, O_CLOEXEC and O_NOCTTY (plus flags, such as O_NOFOLLOW) and
// then set back to blocking reads; -1 when refused, error saying why.
// size gets the size fstat gave; a file larger than maxBytes is refused
// before anything is read.
int POpenRegularFile(const char* path, uint64_t maxBytes, PReadFileError* error = nullptr,
                     uint64_t* size = nullptr, int flags = 0);

// Reads fd to its end into the buffer that grow(capacity) hands back (a
// block of at least capacity bytes keeping the first length, or null when
// memory is short), starting with room for expected bytes. Never more than
// maxBytes are taken: a file that holds more, as one that grew since its
// size was taken, gives TooLarge.
template <class Grow>
PReadFileError PReadToEnd(int fd, uint64_t expected, uint64_t maxBytes, uint64_t& length, Grow&& grow);


// --- implementation ---

int64_t PReadFileOnce(int fd, void* dst, uint64_t n);

template <class Grow>
PReadFileError PReadToEnd(int fd, uint64_t expected, uint64_t maxBytes, uint64_t& length, Grow&& grow)
{
    length = 0;
    if (maxBytes == UINT64_MAX)
        --maxBytes;
    // One byte beyond what is expected tells a file that grew.
    uint64_t capacity = (expected < maxBytes ? expected : maxBytes) + 1;
    char* buffer = static_cast<char*>(grow(capacity));
    for (;;) {
        if (!buffer)
            return PReadFileError::CannotRead;
        if (length == capacity) {
            if (capacity > maxBytes)
                return PReadFileError::TooLarge;
            const uint64_t larger = capacity < 32768 ? 65536 : capacity * 2;
            capacity = larger < maxBytes ? larger + 1 : maxBytes + 1;
            buffer = static_cast<char*>(grow(capacity));
            continue;
        }
        const int64_t got = PReadFileOnce(fd, buffer + length, capacity - length);
        if (got < 0)
            return PReadFileError::CannotRead;
        if (got == 0)
            return PReadFileError::None;
        length += static_cast<uint64_t>(got);
    }
}
