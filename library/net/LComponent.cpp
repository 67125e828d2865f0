/*
 * Locates components, which are executables in a folder or on PATH, and provides shared resources,
 * which are downloaded, checked and unpacked on demand. The bundle wrappers work out the
 * components folder and hand it to LComponentLookUp or LComponentLookUpFiles, which do the search.
 * The resource half asks for an existing path first; without one it goes through the hosts,
 * compares the archive with its SHA-1 digest and renames the finished folder into place. Path
 * buffers hold 260 bytes, and the public lookups empty theirs early, so a false return leaves
 * defined text in them.
 */
#include "library/net/LComponent.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "library/net/LHTTP.h"
#include "library/net/LMiniZip.h"
#include "library/net/LSha1.h"
#include "platform/files/PZipArchive.h"

namespace {

// The regular-file test is needed because a folder usually passes the X_OK check as well. stat
// follows symbolic links, so a link to an executable counts.
bool LComponentIsExecutable(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Names are joined to a folder path, so a slash, "." or ".." would lead to another place than an
// entry of that folder. The longest name accepted has 255 bytes.
bool LComponentIsPlainName(const char* name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           std::strlen(name) < 256;
}

// Writes path only on success; LComponentLookUp relies on that and fills in its own fallback
// afterwards.
bool LComponentFindOnPath(const char* name, char* path)
{
    const char* search = getenv("PATH");
    if (!search)
        search = "/usr/local/bin:/usr/bin:/bin";
    // Walks the colon-separated entries. With "/usr/bin::bin" the first entry is tried, the empty
    // one is skipped for n == 0 and "bin" for its missing leading slash.
    for (const char* p = search; *p;) {
        const char* end = std::strchr(p, ':');
        const uint64_t n = end ? static_cast<uint64_t>(end - p) : std::strlen(p);
        // A relative entry would make the answer depend on the current folder.
        if (n > 0 && p[0] == '/') {
            LStringLongTemplate<char> candidate(p, 0, n);
            candidate.Append('/');
            candidate.Append(name);
            // 259 characters and the terminator just fill the 260 bytes of path. A longer
            // candidate is passed over and the search goes on with the next entry.
            if (candidate.GetLength() < 260 && LComponentIsExecutable(candidate.GetString())) {
                std::memcpy(path, candidate.GetString(), candidate.GetLength() + 1);
                return true;
            }
        }
        // p now stands on a colon or on the terminator. Stepping over the colon alone keeps p from
        // moving past the end of the text.
        p += n;
        if (*p == ':')
            ++p;
    }
    return false;
}

} // namespace

bool LComponentLookUp(const char* componentsFolder, const char* name, char* path)
{
    if (!path)
        return false;
    path[0] = 0;
    if (!LComponentIsPlainName(name))
        return false;
    char inFolder[260] = {};
    if (componentsFolder && *componentsFolder && !LFile::_MakeFilePath(inFolder, componentsFolder, name, ""))
        inFolder[0] = 0;
    // An empty inFolder means that there is no folder or that the joined path does not fit; the
    // search then starts with PATH.
    if (inFolder[0] && LComponentIsExecutable(inFolder)) {
        std::memcpy(path, inFolder, sizeof inFolder);
        return true;
    }
    if (LComponentFindOnPath(name, path))
        return true;
    std::memcpy(path, inFolder, sizeof inFolder);
    return false;
}

bool LComponentIsComponentInstalled(const char* name, char* path)
{
    char resources[260];
    char folder[260] = {};
    if (LGetBundleResourcesFolder(resources, sizeof resources) &&
        !LFile::_MakeFilePath(folder, resources, "components", ""))
        folder[0] = 0;
    // The zip library and zlib are linked into the program.
    if (name && path && (std::strcmp(name, kLComponentMiniZip) == 0 || strncasecmp(name, kLComponentZlib, 4) == 0) &&
        LComponentIsPlainName(name)) {
        // Being linked in decides the answer, so it stays true even when no path can be built. The
        // zlib test compares four characters without regard to case, so "ZLIB1" matches too, while
        // "minizip" must match exactly.
        if (!folder[0] || !LFile::_MakeFilePath(path, folder, name, ""))
            path[0] = 0;
        return true;
    }
    return LComponentLookUp(folder, name, path);
}

bool LComponentGetPathDownload(LProcessInterface&, const char* name, char* path)
{
    return LComponentIsComponentInstalled(name, path);
}

bool LComponentGetSharedResourceFolder(char* out)
{
    char base[260];
    if (!out)
        return false;
    out[0] = 0;
    if (!LFile::GetUserDataFolder(base) || !LFile::_MakeFilePath(out, base, "Razidu Zerodivi/Components/shared", ""))
        return false;
    // Mode 0700 keeps the folders made here to the user alone.
    return LFile::CreateFolderTree(out, 0700);
}

// A false result has two forms: out is empty when the name or the folder is unusable, and holds
// the future path when the resource is just not there yet. The download function tells them apart
// by out[0].
bool LComponentSharedResourceGetPath(const char* name, char* out)
{
    char folder[260];
    if (!out)
        return false;
    out[0] = 0;
    // A resource is one plain name inside the folder.
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0)
        return false;
    if (!LComponentGetSharedResourceFolder(folder) || !LFile::_MakeFilePath(out, folder, name, ""))
        return false;
    return LFile::TestFileExists(out);
}

bool LComponentLookUpFiles(const char* componentsFolder, char* path, const char* name, const char* const* files,
                           uint64_t count)
{
    if (!path)
        return false;
    path[0] = 0;
    char folder[260];
    if (!componentsFolder || !LComponentIsPlainName(name) || !LFile::_MakeFilePath(folder, componentsFolder, name, ""))
        return false;
    // Set before the files are checked, so a file that is not found leaves the folder in path.
    std::memcpy(path, folder, sizeof folder);
    if (!files || count == 0)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        char file[260];
        if (!LComponentIsPlainName(files[i]) || !LFile::_MakeFilePath(file, folder, files[i], "") ||
            !LFile::TestFileExists(file))
            return false;
    }
    return LFile::_MakeFilePath(path, folder, files[0], "");
}

bool LComponentIsFFmpegComponentInstalled(char* path, const char* name, const char* const* files, uint64_t count)
{
    char resources[260];
    char folder[260] = {};
    if (LGetBundleResourcesFolder(resources, sizeof resources) &&
        !LFile::_MakeFilePath(folder, resources, "components", ""))
        folder[0] = 0;
    return LComponentLookUpFiles(folder, path, name, files, count);
}

bool LComponentGetDownloadHost(int which, char* out)
{
    if (!out)
        return false;
    out[0] = 0;
    if (which < 0 || which > 1)
        return false;
    const char* fallback = which == 0 ? DUVEZIZ_COMPONENT_DOWNLOAD_HOST_1 : DUVEZIZ_COMPONENT_DOWNLOAD_HOST_2;
    // An empty host, from the setting or from the build's default, gives false, and the download
    // loop then goes on to the next place without a request.
    LUserSettingGetString(kLComponentSettingsSection, kLComponentDownloadHostNames[which], fallback, out);
    return out[0] != 0;
}

namespace {

constexpr uint64_t kLComponentDigestFileLimit = 4096;

// Redirects are not followed: the archive comes from the host asked.
LProcessResult LComponentFetch(LProcessInterface& process, const char* url, const char* path)
{
    return ProcessHTTPSDownloadFile(process, url, path, false);
}

// The suffix follows ".zip": for the name "model" the digest address ends in "model.zip.sha1".
bool LComponentMakeURL(LStringLongTemplate<char>& url, const char* host, const char* name, const char* suffix)
{
    url.Empty();
    url.Append("https://");
    url.Append(host);
    url.Append("/components/shared/");
    url.Append(name);
    url.Append(".zip");
    url.Append(suffix);
    return url.GetLength() < 1024;
}

int LComponentHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The digest file: 40 hex digits first (a file name may follow, as the
// usual digest tools write it).
bool LComponentReadDigest(const char* path, uint8_t digest[20])
{
    // O_NONBLOCK keeps the open from waiting when the path is a named pipe; the regular-file check
    // below then refuses it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    char text[41] = {};
    uint64_t got = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kLComponentDigestFileLimit) {
        // read may return fewer bytes than asked, so the loop collects until 40 are there. An
        // early end or an error leaves got below 40, which fails below.
        while (got < 40) {
            const ssize_t n = read(fd, text + got, 40 - got);
            if (n <= 0)
                break;
            got += static_cast<uint64_t>(n);
        }
    }
    close(fd);
    if (got != 40)
        return false;
    for (int i = 0; i < 20; ++i) {
        const int high = LComponentHexDigit(text[2 * i]);
        const int low = LComponentHexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Two digits make one byte, high digit first: "3f" gives 3 * 16 + 15 = 63.
        digest[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool LComponentFileDigest(const char* path, uint8_t digest[20])
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    LSha1 sha;
    uint8_t buffer[16384];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read error must fail the whole digest; otherwise the hash of the part read so far
        // would pass for that of the file.
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        sha.Update(buffer, static_cast<uint64_t>(n));
    }
    close(fd);
    return ok && sha.Result(digest);
}

bool LComponentArchiveVerifies(const char* archive, const char* digestFile)
{
    uint8_t expected[20];
    uint8_t actual[20];
    return LComponentReadDigest(digestFile, expected) && LComponentFileDigest(archive, actual) &&
           std::memcmp(expected, actual, sizeof expected) == 0;
}

} // namespace

// Arguments are checked before anything is fetched, so a refused call leaves archivePath
// untouched. Once an attempt has started, the archive remains on disk only if this returns done.
LProcessResult ProcessDownloadComponentSharedResource(LProcessInterface& process, const char* host, const char* name,
                                                      const char* archivePath, bool retry)
{
    LStringLongTemplate<char> url;
    LStringLongTemplate<char> digestURL;
    LStringLongTemplate<char> digestPath;
    if (!host || !*host || std::strchr(host, '/') || !LComponentIsPlainName(name) || !archivePath || !*archivePath ||
        !LComponentMakeURL(url, host, name, "") || !LComponentMakeURL(digestURL, host, name, ".sha1"))
        return LProcessResultFailed;
    digestPath = archivePath;
    digestPath.Append(".sha1");
    if (digestPath.GetLength() > 259)
        return LProcessResultFailed;
    LProcessResult result = LProcessResultFailed;
    // A digest mismatch counts as a failed attempt just like a broken transfer, so with retry both
    // get a second try. A stop ends the loop at once.
    for (int attempt = 0; attempt < (retry ? 2 : 1); ++attempt) {
        if (process.IsToStop()) {
            result = LProcessResultStopped;
            break;
        }
        result = LComponentFetch(process, url.GetString(), archivePath);
        if (result == LProcessResultDone)
            result = LComponentFetch(process, digestURL.GetString(), digestPath.GetString());
        // An archive that does not match its digest is never unpacked.
        if (result == LProcessResultDone && !LComponentArchiveVerifies(archivePath, digestPath.GetString())) {
            process.SetErrorF("The download of \"%s\" is damaged", name);
            result = LProcessResultFailed;
        }
        // The digest file has served its purpose whatever the outcome, so it goes before the
        // result is looked at.
        unlink(digestPath.GetString());
        if (result == LProcessResultDone)
            return result;
        unlink(archivePath);
        if (result == LProcessResultStopped)
            break;
    }
    return result;
}

bool LComponentSharedResourceGetPathDownload(LProcessInterface& process, const char* name, char* out)
{
    if (LComponentSharedResourceGetPath(name, out))
        return true;
    char folder[260];
    char archive[260];
    // out is empty for a name that cannot be a resource.
    if (!out || !out[0] || !LComponentGetSharedResourceFolder(folder) ||
        !LFile::_MakeFilePath(archive, folder, "temp.zip", ""))
        return false;
    // Whatever an earlier run left there goes first.
    unlink(archive);
    LProcessInterfaceSubProcess download(process, 0, 0.9);
    LProcessResult result = LProcessResultFailed;
    // Only a failure moves on to the second host; a stop by the user ends the search. A place
    // without a host leaves the result at failed and is passed over.
    for (int which = 0; which < 2 && result == LProcessResultFailed; ++which) {
        char host[260];
        if (LComponentGetDownloadHost(which, host))
            result = ProcessDownloadComponentSharedResource(download, host, name, archive, true);
    }
    if (result != LProcessResultDone)
        return false;
    // Unpacked into a fresh folder beside it that takes the resource's name
    // only when complete: a half-unpacked resource would count as present.
    char unpacking[260];
    bool unpacked = false;
    // The temporary folder is made inside the shared folder, so the rename below stays within one
    // file system and takes effect in a single step.
    if (PMakePrivateFolder(folder, ".unpacking-", unpacking)) {
        LProcessInterfaceSubProcess unpack(process, 0.9, 0.1);
        LProcessZipFileExtractAll job;
        std::memcpy(job.m_szArchive, archive, sizeof archive);
        std::memcpy(job.m_szDestination, unpacking, sizeof unpacking);
        unpacked = Process(unpack, job) == LProcessResultDone && rename(unpacking, out) == 0;
        if (!unpacked)
            PRemoveFolderTree(unpacking);
    }
    unlink(archive);
    return unpacked && LFile::TestFileExists(out);
}
