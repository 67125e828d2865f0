/*
 * Opens regular files for reading and reads them in calls that go on after a signal.
 * POpenRegularFile yields a blocking descriptor and the size fstat gave; PReadWholeFile hands both
 * to PReadToEnd, which pulls bytes through PReadFileOnce into a string that grows on demand.
 * Failures come back as a PReadFileError, and a refused open also leaves errno set to the reason.
 */
#include "platform/files/PReadFile.h"
#include "platform/files/PReadFilePrivate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* PReadFileErrorText(PReadFileError error)
{
    switch (error) {
    case PReadFileError::None:
        return "no error";
    case PReadFileError::Missing:
        return "the file does not exist";
    case PReadFileError::CannotOpen:
        return "the file cannot be opened";
    case PReadFileError::NotAFile:
        return "not a regular file";
    case PReadFileError::TooLarge:
        return "the file is too large";
    case PReadFileError::CannotRead:
        return "the file cannot be read";
    }
    return "the file cannot be read";
}

int POpenRegularFile(const char* path, uint64_t maxBytes, PReadFileError* error, uint64_t* size, int flags)
{
    // A stand-by target, so that the code below can set result whether or not the caller passed
    // error.
    PReadFileError ignored;
    PReadFileError& result = error ? *error : ignored;
    result = PReadFileError::None;
    if (size)
        *size = 0;
    if (!path || !*path) {
        result = PReadFileError::Missing;
        errno = ENOENT;
        return -1;
    }
    int fd;
    do
        fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A name too long for the system cannot name anything there.
        result = errno == ENOENT || errno == ENAMETOOLONG ? PReadFileError::Missing : PReadFileError::CannotOpen;
        return -1;
    }
    struct stat info;
    int failure = 0;
    if (fstat(fd, &info) != 0) {
        failure = errno;
        result = PReadFileError::CannotOpen;
    } else if (!S_ISREG(info.st_mode)) {
        failure = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        result = PReadFileError::NotAFile;
    } else if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        failure = EFBIG;
        result = PReadFileError::TooLarge;
    } else {
        // Regular files never block; the readers want ordinary reads.
        const int status = fcntl(fd, F_GETFL);
        if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
            failure = errno;
            result = PReadFileError::CannotOpen;
        }
    }
    // close() may change errno, so the reason waits in failure and is put back once the descriptor
    // is gone.
    if (failure) {
        close(fd);
        errno = failure;
        return -1;
    }
    if (size)
        *size = static_cast<uint64_t>(info.st_size);
    return fd;
}

int64_t PReadFileOnce(int fd, void* dst, uint64_t n)
{
    // read() moves at most this much at once on Linux.
    constexpr uint64_t kMaxIO = 0x40000000;
    // The cap only shortens one call: PReadToEnd keeps asking until it gets 0.
    if (n > kMaxIO)
        n = kMaxIO;
    for (;;) {
        const ssize_t got = read(fd, dst, static_cast<size_t>(n));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

PReadFileError PReadWholeFile(const char* path, uint64_t maxBytes, std::string& bytes)
{
    bytes.clear();
    PReadFileError error;
    uint64_t size = 0;
    const int fd = POpenRegularFile(path, maxBytes, &error, &size);
    if (fd < 0)
        return error;
    uint64_t length = 0;
    // Growing the string keeps the bytes read so far but may move them, so PReadToEnd takes the
    // new pointer after each call. For a size of 100 the first capacity is 101.
    error = PReadToEnd(fd, size, maxBytes, length, [&bytes](uint64_t capacity) -> void* {
        bytes.resize(static_cast<size_t>(capacity));
        return bytes.data();
    });
    close(fd);
    // Drops the spare room; after a failure the caller gets an empty string, not a part of the
    // file.
    bytes.resize(error == PReadFileError::None ? static_cast<size_t>(length) : 0);
    return error;
}
