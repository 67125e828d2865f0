/*
 * Sends a local audio or picture file to a conversion service and returns the service's answer as
 * bytes. Both conversions take the same path: clear the answer and check the file, read it whole
 * under a shared lock, look for a stop request, then POST it to a path below the configured
 * service address. The format and size checks can also be called on their own, before a conversion
 * is started. Separately, a global list removes the files it names when it is destroyed.
 */
#include "library/net/LOnlineConversion.h"

#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/net/LHTTP.h"
#include "platform/files/PReadFile.h"

// Has static lifetime, so its destructor, and with it the removal of the listed files, runs at
// normal program end.
RedireZizudiriRAZUzido rOduvizArivuzuzOZIZezav;

namespace {

// Both lists hold lower-case extensions with their dot, because ZUdivezIsListed compares exactly.
const char* const kZUdivezAudioExtensions[] = {".mp3", ".wav", ".m4a", ".ogg", ".flac"};
const char* const kZUdivezImageExtensions[] = {".pdf", ".png", ".jpg", ".jpeg", ".tiff", ".tif", ".bmp"};
constexpr unsigned kZUdivezLockMs = 1000;

// The size of the regular file at path; false when there is none.
bool ZUdivezFileSize(const char* path, uint64_t& size)
{
    // Null, an empty path, a folder and a missing file all give false, and size is then left as it
    // was.
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// True when the extension is one of the list's, to the letter.
template <size_t N>
bool ZUdivezIsListed(const char* extension, const char* const (&list)[N])
{
    for (const char* listed : list)
        if (std::strcmp(extension, listed) == 0)
            return true;
    return false;
}

// A request starts with no answer, and only for a file that is there.
bool ZUdivezStart(LProcessInterface& process, const char* path, LVector<unsigned char>& answer)
{
    // Cleared before the file check, so a failed start leaves no earlier answer behind.
    answer.SetCount(0);
    uint64_t size = 0;
    if (!ZUdivezFileSize(path, size))
        return false;
    process.SetProgressIndeterminateOn();
    return true;
}

// Ignores case, so ".PDF" counts as well.
bool ZUdivezExtensionIsPdf(const char* path)
{
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, path);
    return strcasecmp(extension, ".pdf") == 0;
}

// The whole file, read under a shared lock. A file that cannot be read to
// its end is not sent at all: a part of it would only be converted into
// a wrong score.
bool ZUdivezReadFile(const char* path, uint64_t maxBytes, LVector<unsigned char>& bytes)
{
    bytes.SetCount(0);
    uint64_t size = 0;
    const int fd = POpenRegularFile(path, maxBytes, nullptr, &size);
    if (fd < 0)
        return false;
    // Waits a limited time for a writer to finish; without the lock nothing is read.
    bool whole = flocktimed(fd, LOCK_SH | LOCK_NB, kZUdivezLockMs) == 0;
    if (whole) {
        uint64_t length = 0;
        whole = PReadToEnd(fd, size, maxBytes, length, [&](uint64_t capacity) -> void* {
                    // The count covers what was read, so that growing keeps it.
                    bytes.SetCount(bytes.GetCapacity());
                    bytes.SetArrayCapacity(capacity);
                    // Null tells the reader that the memory could not be had, which ends the read
                    // as an error.
                    return bytes.GetCapacity() == capacity ? bytes.GetItems() : nullptr;
                }) == PReadFileError::None;
        // The count stood at a whole capacity while reading. It is cut to the bytes really read,
        // or to 0 so that no part of a file is left.
        bytes.SetCount(whole ? length : 0);
    }
    // Closing also gives up the lock.
    close(fd);
    return whole;
}

// POST of the bytes to the service path; 0 only for status 200 with a body.
LProcessResult ZUdivezPost(LProcessInterface& process, const char* servicePath, const LVector<unsigned char>& body,
                           unsigned ms, LVector<unsigned char>& answer)
{
    LStringLongTemplate<char> url;
    ZUdivezEdirizozGetServiceAddress(url);
    // The address comes without a slash at its end, so servicePath has to begin with one.
    url.Append(servicePath);
    int status = 0;
    const LProcessResult result = ProcessHTTPRequestMultihomedToFastest(
        process, "POST", url.GetString(), nullptr, body.GetItems(), body.GetCount(), status, answer, ms, ms);
    // Stricter than the usual success range: a 204, or a 200 without content, fails because there
    // is nothing to return.
    if (result == LProcessResultDone && status == 200 && answer.GetCount() > 0)
        return LProcessResultDone;
    return LProcessResultFailed;
}

} // namespace

void ZUdivezEdirizozGetServiceAddress(LStringLongTemplate<char>& out)
{
    LUserSettingGetString("WebPages", "ConversionService", "http://duveziz.invalid:51234", out);
    uint64_t length = out.GetLength();
    // Finds the end first and shortens once; an address of slashes alone becomes empty.
    while (length > 0 && out.GetString()[length - 1] == '/')
        --length;
    out.SetLength(length);
}

bool ZUdivezEdirizozAudioToMidiIsFormatSupported(const char* extension)
{
    if (!extension)
        return false;
    return ZUdivezIsListed(extension, kZUdivezAudioExtensions);
}

bool ZUdivezEdirizozAudioToMidiIsFileValid(const char* path)
{
    uint64_t size = 0;
    if (!ZUdivezFileSize(path, size))
        return false;
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, path);
    // Both bounds are inclusive, so an empty file is invalid and one of exactly
    // kZUdivezAudioMaxBytes is valid.
    return ZUdivezEdirizozAudioToMidiIsFormatSupported(extension) && size >= 1 && size <= kZUdivezAudioMaxBytes;
}

LProcessResult ZUdivezEdirizozAudioToMidi(LProcessInterface& process, const char* path,
                                          LVector<unsigned char>& answer)
{
    if (!ZUdivezStart(process, path, answer))
        return LProcessResultFailed;
    if (!ZUdivezEdirizozAudioToMidiIsFileValid(path))
        return LProcessResultFailed;
    LVector<unsigned char> bytes;
    // The limit and the empty case are tested again because the file may have changed since the
    // check above.
    if (!ZUdivezReadFile(path, kZUdivezAudioMaxBytes, bytes) || bytes.GetCount() == 0)
        return LProcessResultFailed;
    // The last chance to stop before the upload begins.
    if (process.IsToStop())
        return LProcessResultStopped;
    return ZUdivezPost(process, "/audiotomidi", bytes, kZUdivezAudioLimitMs, answer);
}

// Lowers the case in the caller's own buffer, which must therefore be writable and is changed even
// when the answer is false.
bool ZUdivezEdirizozImageToMusicXMLIsFormatSupported(char* extension)
{
    if (!extension)
        return false;
    strlwr(extension);
    return ZUdivezIsListed(extension, kZUdivezImageExtensions);
}

// Only a PDF can be too large here; other pictures, and a file that isn't there, give false.
bool ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge(const char* path)
{
    uint64_t size = 0;
    return ZUdivezFileSize(path, size) && ZUdivezExtensionIsPdf(path) && size > kZUdivezPdfMaxBytes;
}

LProcessResult ZUdivezEdirizozImageToMusicXML(LProcessInterface& process, const char* path,
                                              LVector<unsigned char>& answer)
{
    if (!ZUdivezStart(process, path, answer))
        return LProcessResultFailed;
    LVector<unsigned char> bytes;
    if (!ZUdivezReadFile(path, UINT64_MAX, bytes))
        return LProcessResultFailed;
    if (process.IsToStop())
        return LProcessResultStopped;
    char servicePath[32];
    // The service is told the kind of input: 1 for a PDF, 0 for any other picture.
    std::snprintf(servicePath, sizeof servicePath, "/omr?type=%d", ZUdivezExtensionIsPdf(path) ? 1 : 0);
    // Recognition takes longer the larger the picture.
    const uint64_t ms = kZUdivezImageLimitMs + bytes.GetCount();
    // The limit grows by one millisecond per byte, so 3,000,000 bytes add 50 minutes. It is summed
    // in 64 bits and capped at UINT_MAX, since a wrapped value would give a large file a very
    // short limit.
    return ZUdivezPost(process, servicePath, bytes, ms < UINT_MAX ? unsigned(ms) : UINT_MAX, answer);
}

RedireZizudiriRAZUzido::~RedireZizudiriRAZUzido()
{
    // The files are removed before Clear, while the items still hold their paths. Items with an
    // empty path are skipped, and a file that is already gone does no harm.
    for (RedireZizudiriRAZUzidoItem* item = GetHead(); item; item = item->next)
        if (item->path[0])
            unlink(item->path);
    Clear();
}
