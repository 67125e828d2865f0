/*
 * Turns path text into other path text and carries out file work on Linux: finding user and
 * program folders, creating, copying and moving files, and holding lock files. Most path results
 * are gathered in an LFilePathWriter and written to the caller's 260-byte buffer by Finish, so an
 * input may usually also be the output. Folder lookups run from the environment or user database
 * through LFileHomeFolder and LFileXdgFolder to GetUserSpecialFolder, which creates the folder
 * before returning it. Helpers report failure as false, and many empty the output first through
 * LFileFail.
 */
#include "library/core/LFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "library/core/LCharsets.h"
#include "library/core/LStream.h"
#include "library/core/LString.h"
#include "platform/core/PBundle.h"
#include "platform/files/PReplaceFile.h"

// Shared by the whole process and read by LGetLangBundleResourcesFolder, which forces the last
// byte to zero first, so at most 259 bytes count.
char szBundleIdCurrent[260];

namespace {

// Callers pass plain char[260] buffers without a size, so 259 bytes of text plus the terminator is
// the contract of every function here that takes no size.
constexpr uint64_t kLFilePathLimit = 259;
// Enough for any name that can grow at all; a folder full of x_0 ... x_9999
// is not worth a longer search.
constexpr uint32_t kLFileUniqueTries = 10000;
constexpr uint64_t kLFileCopyChunk = 256 * 1024;
// user-dirs.dirs is a few lines; more is not that file.
constexpr uint64_t kLFileUserDirsLimit = 64 * 1024;

// Path text accepts both separators, while the functions that touch the disk split on '/' alone,
// because a backslash is an ordinary name character there.
bool LFileIsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// UTF-8 continuation bytes have the form 10xxxxxx; ASCII bytes and lead bytes never match this
// mask.
bool LFileIsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Collects at most 259 bytes and remembers whether anything was dropped;
// a character cut in the middle is dropped whole.
class LFilePathWriter {
public:
    LFilePathWriter() { m_text[0] = 0; }

    void AddChar(char c)
    {
        // Once something was dropped nothing more is taken, so a short later piece cannot be glued
        // on behind a gap.
        if (m_cut)
            return;
        if (m_length < kLFilePathLimit) {
            m_text[m_length++] = c;
            return;
        }
        m_cut = true;
        // The buffer is full. If the refused byte continues a character, its stored part has to go
        // as well: with 258 bytes held and a three-byte character arriving, the lead byte fills
        // place 259, the second byte is refused, and the length falls back to 258. Any other
        // refused byte starts a new character, so what is stored already ends cleanly.
        if (LFileIsContinuation(c)) {
            while (m_length > 0 && LFileIsContinuation(m_text[m_length - 1]))
                --m_length;
            if (m_length > 0 && static_cast<unsigned char>(m_text[m_length - 1]) >= 0xC0)
                --m_length;
        }
    }
    void Add(const char* text)
    {
        if (text)
            for (; *text && !m_cut; ++text)
                AddChar(*text);
    }
    // Stops at count or at the terminator, whichever comes first, so count may exceed the text.
    // Unlike the overload above, text must not be null unless count is 0.
    void Add(const char* text, uint64_t count)
    {
        for (uint64_t i = 0; i < count && text[i] && !m_cut; ++i)
            AddChar(text[i]);
    }
    // Room for n more bytes.
    bool HasRoom(uint64_t n) const { return !m_cut && m_length + n <= kLFilePathLimit; }
    // For callers that must add several bytes together or none at all: EscapeFilePath uses it when
    // a backslash and its character no longer fit as a pair.
    void MarkCut() { m_cut = true; }
    uint64_t GetLength() const { return m_length; }
    bool IsCut() const { return m_cut; }
    const char* GetText()
    {
        m_text[m_length] = 0;
        return m_text;
    }

    // Writes the text to out (which may be one of the inputs); true when
    // nothing was dropped.
    bool Finish(char* out)
    {
        if (!out)
            return false;
        // A cut text is still written, shortened and terminated; only the return value tells.
        // Callers that must not use a shortened path have to test it or empty the buffer with
        // LFileFail.
        std::memcpy(out, m_text, m_length);
        out[m_length] = 0;
        return !m_cut;
    }

private:
    // Only the first m_length bytes are meaningful; the terminator is added when the text is
    // handed out.
    char m_text[kLFilePathLimit + 1];
    uint64_t m_length = 0;
    bool m_cut = false;
};

// Copies text into a 260-byte buffer; false when it had to be cut.
bool LFileCopyPath(char* out, const char* text)
{
    LFilePathWriter writer;
    writer.Add(text);
    return writer.Finish(out);
}

// Copies text whole into a buffer of size bytes, or leaves it empty.
bool LFileCopySized(char* out, uint64_t size, const char* text)
{
    if (!out || size == 0)
        return false;
    const uint64_t n = std::strlen(text);
    // The terminator needs a byte too, so a 260-byte buffer takes at most 259 characters. Unlike
    // LFileCopyPath, this leaves no shortened text behind.
    if (n >= size) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text, n + 1);
    return true;
}

bool LFileFailSized(char* out, uint64_t size)
{
    if (out && size > 0)
        out[0] = 0;
    return false;
}

// The constant false lets callers clear the output and leave in one expression, as in "return ok
// || LFileFail(out)".
bool LFileFail(char* out)
{
    if (out)
        out[0] = 0;
    return false;
}

// Index of the first character of the last component.
uint64_t LFileComponentStart(const char* path)
{
    // A path without a separator gives 0. One that ends in a separator gives its full length,
    // which makes the last component empty: "a/b/" gives 4.
    uint64_t start = 0;
    for (uint64_t i = 0; path[i]; ++i)
        if (LFileIsSeparator(path[i]))
            start = i + 1;
    return start;
}

// Index of the extension's dot in the component that starts at start, or
// the end of the text. A leading dot names a hidden file, not a type.
uint64_t LFileExtensionStart(const char* path, uint64_t start)
{
    const uint64_t length = start + std::strlen(path + start);
    // Searching from the end finds the last dot, so "a.tar.gz" gives 5 and the extension ".gz".
    // The bound start + 1 leaves out a dot in first place, so ".bashrc" has no extension.
    for (uint64_t i = length; i > start + 1; --i)
        if (path[i - 1] == '.')
            return i - 1;
    return length;
}

// The POSIX folder of a path for file operations: only '/' separates there.
void LFilePosixFolder(LStringLongTemplate<char>& out, const char* path)
{
    // "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and a bare name gives the current folder ".".
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        out = ".";
    else if (slash == path)
        out = "/";
    else
        out = LStringLongTemplate<char>(path, 0, static_cast<uint64_t>(slash - path));
}

bool LFileIsFolder(const char* path)
{
    // stat() follows links, so a link to a folder counts as a folder and a dangling link does not.
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void LFileStripTrailingSlashes(char* path)
{
    uint64_t n = std::strlen(path);
    // The bound n > 1 keeps the root: "/home/a//" becomes "/home/a", but "/" stays "/".
    while (n > 1 && path[n - 1] == '/')
        path[--n] = 0;
}

// The home folder of the user database; false when there is none.
bool LFilePasswdHome(char* out)
{
    // sysconf() returns -1 when the system names no limit; that and very small answers are
    // replaced by 16 KB.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size < 1024)
        size = 16384;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!buffer)
        return LFileFail(out);
    struct passwd entry;
    struct passwd* found = nullptr;
    // The strings in entry point into buffer, so the folder has to be copied out before buffer is
    // freed.
    const bool ok = getpwuid_r(getuid(), &entry, buffer, static_cast<size_t>(size), &found) == 0 &&
                    found && found->pw_dir && found->pw_dir[0] == '/' &&
                    LFileCopyPath(out, found->pw_dir);
    delete[] buffer;
    if (!ok)
        return LFileFail(out);
    LFileStripTrailingSlashes(out);
    return true;
}

// The process's home folder: $HOME when it is an absolute path, else the
// user database's.
bool LFileHomeFolder(char* out)
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        // A $HOME that is absolute but too long is a failure; it does not fall through to the user
        // database, which might name a different folder.
        if (!LFileCopyPath(out, home))
            return LFileFail(out);
        LFileStripTrailingSlashes(out);
        return true;
    }
    return LFilePasswdHome(out);
}

// An XDG base folder: the variable when it holds an absolute path (the
// XDG rules ignore relative ones), else home + "/" + fallback.
bool LFileXdgFolder(char* out, const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // An unset, empty or relative variable leads to the fallback below, but an absolute value that
    // is too long fails at once.
    if (value && value[0] == '/') {
        if (!LFileCopyPath(out, value))
            return LFileFail(out);
        LFileStripTrailingSlashes(out);
        return true;
    }
    char home[260];
    if (!LFileHomeFolder(home) || !LFile::_MakeFilePath(out, home, fallback, ""))
        return LFileFail(out);
    LFileStripTrailingSlashes(out);
    return true;
}

// The value of key in $XDG_CONFIG_HOME/user-dirs.dirs. False when not there.
bool LFileUserDir(char* out, const char* key)
{
    char config[260];
    char file[260];
    char home[260];
    if (!LFileXdgFolder(config, "XDG_CONFIG_HOME", ".config") ||
        !LFile::_MakeFilePath(file, config, "user-dirs.dirs", "") || !LFileHomeFolder(home))
        return LFileFail(out);
    return LFileReadUserDirs(out, file, key, home);
}

// Fills out with path and makes sure it is a folder.
bool LFileEnsureFolder(char* out, const char* path, mode_t mode)
{
    // The tree is created from the copy in out, so on success out names a folder that exists; on
    // any failure it is empty.
    if (!LFileCopyPath(out, path) || !LFile::CreateFolderTree(out, mode))
        return LFileFail(out);
    return true;
}

// folder + "/" + name as an existing folder.
bool LFileSubFolder(char* out, const char* folder, const char* name, mode_t mode)
{
    char path[260];
    if (!LFile::_MakeFilePath(path, folder, name, ""))
        return LFileFail(out);
    return LFileEnsureFolder(out, path, mode);
}

// 0 no entry of that name, 1 taken (also by a dangling link), -1 unknown.
int LFileEntryState(const char* path)
{
    struct stat st;
    // lstat() looks at the entry itself, which is why a dangling link counts as taken. Errors
    // other than ENOENT, such as a parent that may not be searched, give -1 so that callers do not
    // mistake the name for a free one.
    if (lstat(path, &st) == 0)
        return 1;
    return errno == ENOENT ? 0 : -1;
}

bool LFileWriteAll(int fd, const char* data, uint64_t count)
{
    while (count > 0) {
        // write() may take fewer bytes than asked, so the loop moves on by what was taken; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        count -= static_cast<uint64_t>(n);
    }
    return true;
}

bool LFileCopyData(int from, int to)
{
    char* buffer = new (std::nothrow) char[kLFileCopyChunk];
    if (!buffer)
        return false;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(from, buffer, kLFileCopyChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // Zero bytes read is the end of the file and the only way out that leaves ok true.
        if (n == 0)
            break;
        if (!LFileWriteAll(to, buffer, static_cast<uint64_t>(n))) {
            ok = false;
            break;
        }
    }
    delete[] buffer;
    return ok;
}

// Extended attributes, and with them access lists, where the target's file
// system takes them; one that cannot be set is skipped.
void LFileCopyAttributes(int from, int to)
{
    // Called with no buffer, flistxattr() only reports the size needed. The list can change before
    // the second call; if that call fails, length is -1 and the loop below does not run.
    const ssize_t size = flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    char* names = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!names)
        return;
    const ssize_t length = flistxattr(from, names, static_cast<size_t>(size));
    for (ssize_t i = 0; i < length;) {
        const char* name = names + i;
        // The list is a run of zero-terminated names. Stepping here, before any continue,
        // guarantees that a skipped attribute cannot stall the loop.
        i += static_cast<ssize_t>(std::strlen(name)) + 1;
        const ssize_t valueSize = fgetxattr(from, name, nullptr, 0);
        if (valueSize < 0)
            continue;
        // The extra byte keeps the allocation non-empty for an attribute whose value has no bytes.
        char* value = new (std::nothrow) char[static_cast<size_t>(valueSize) + 1];
        if (!value)
            continue;
        const ssize_t n = fgetxattr(from, name, value, static_cast<size_t>(valueSize));
        if (n >= 0)
            fsetxattr(to, name, value, static_cast<size_t>(n), 0);
        delete[] value;
    }
    delete[] names;
}

bool LFileCopyRegular(const char* from, const char* to)
{
    // CopyFile has checked the type by name, but the entry may have changed since. O_NOFOLLOW
    // refuses a link, O_NONBLOCK keeps a FIFO from hanging the open, and fstat() below then judges
    // the file really opened.
    const int source = open(from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat st;
    if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(source);
        return false;
    }
    // Whatever is at to is replaced, a link too, as a rename would.
    PReplaceFile file;
    if (!file.Open(to, 0600, PReplaceFile::kReplaceLink)) {
        close(source);
        return false;
    }
    const int target = file.Descriptor();
    bool ok = LFileCopyData(source, target);
    if (ok) {
        // The order matters. The source's permission bits come only after the data, and without
        // the set-id and sticky bits; access lists follow, since a later fchmod() would change
        // their mask; the times come after the writes, which would otherwise renew the
        // modification time. Results of these steps are not checked, so a copy without them still
        // counts.
        fchmod(target, st.st_mode & 0777);
        LFileCopyAttributes(source, target);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(target, times);
        // Commit comes last and runs only when all data was copied, so its result decides the
        // return value.
        ok = file.Commit();
    }
    close(source);
    return ok;
}

bool LFileCopyLink(const char* from, const char* to, const struct stat& st)
{
    char link[PATH_MAX + 1];
    const ssize_t n = readlink(from, link, PATH_MAX);
    if (n < 0)
        return false;
    // readlink() does not terminate the text; the buffer's extra byte leaves room for this.
    link[n] = 0;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return PReplaceFileWithLink(to, link, times);
}

} // namespace

// Works on a private copy because it writes zero bytes over line ends. The first line that has the
// key and a usable value wins; a line with an unusable or overlong value is passed over and the
// search goes on. For key XDG_MUSIC_DIR and home "/home/a", the line XDG_MUSIC_DIR="$HOME/Music"
// gives "/home/a/Music".
bool LFileParseUserDirs(char* out, const char* data, uint64_t size, const char* key, const char* home)
{
    if (!data || !key || !home)
        return LFileFail(out);
    // Read as the file is: at most the limit, up to the first zero byte.
    if (size > kLFileUserDirsLimit)
        size = kLFileUserDirsLimit;
    char* text = new (std::nothrow) char[size + 1];
    if (!text)
        return LFileFail(out);
    if (size)
        std::memcpy(text, data, size);
    text[size] = 0;

    const uint64_t keyLength = std::strlen(key);
    bool found = false;
    for (char* line = text; *line && !found;) {
        char* end = line;
        while (*end && *end != '\n')
            ++end;
        // Remembers whether the line ended at a newline or at the end of the text, since the zero
        // written next hides the difference and the step to the next line depends on it.
        const char next = *end;
        *end = 0;
        char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        // The '=' must follow the key directly, so a longer key that merely begins with this one
        // does not match.
        if (std::strncmp(p, key, keyLength) == 0 && p[keyLength] == '=') {
            p += keyLength + 1;
            const bool quoted = *p == '"';
            if (quoted)
                ++p;
            LFilePathWriter writer;
            bool valid = true;
            // "$HOME" is replaced only at the start of the value and only as a whole component, so
            // "$HOMEX/a" is refused. Any other value must be an absolute path.
            if (std::strncmp(p, "$HOME", 5) == 0 && (p[5] == '/' || p[5] == '"' || p[5] == 0)) {
                writer.Add(home);
                p += 5;
            } else if (*p != '/') {
                valid = false;
            }
            for (; valid && *p; ++p) {
                if (quoted && *p == '"')
                    break;
                // A backslash is dropped and the character after it taken as it is. As the quote
                // test comes first and this step jumps over the escaped character, \" adds a quote
                // instead of ending the value. A backslash at the very end is kept.
                if (*p == '\\' && p[1])
                    ++p;
                writer.AddChar(*p);
            }
            if (valid && writer.Finish(out)) {
                LFileStripTrailingSlashes(out);
                found = true;
            }
        }
        line = next ? end + 1 : end;
    }
    delete[] text;
    return found || LFileFail(out);
}

bool LFileReadUserDirs(char* out, const char* file, const char* key, const char* home)
{
    LStringLongTemplate<char> loaded;
    if (!file || !LLoadText(file, loaded, kLFileUserDirsLimit))
        return LFileFail(out);
    return LFileParseUserDirs(out, loaded.GetBuffer(), loaded.GetLength(), key, home);
}

// --- Path text ---

bool LFile::_MakeFilePath(char* out, const char* folder, const char* name, const char* ext)
{
    // No '/' is added after an empty folder, so "" and "a" give "a" rather than "/a". ext is
    // appended as it stands and has to bring its own dot. On overflow out holds the shortened path
    // and the result is false.
    LFilePathWriter writer;
    writer.Add(folder);
    if (folder && *folder && !LFileIsSeparator(folder[std::strlen(folder) - 1]))
        writer.AddChar('/');
    writer.Add(name);
    writer.Add(ext);
    return writer.Finish(out);
}

bool LFile::MakeUniqueOrderedFilePath(char* out, const char* folder, const char* name,
                                      const char* ext)
{
    char path[260];
    if (!_MakeFilePath(path, folder, name, ext))
        return LFileFail(out);
    // Tries "x.e", then "x_0.e", "x_1.e" and so on up to "x_9999.e". An entry whose state is
    // unknown ends the search, since the same error would probably meet each further name. Nothing
    // is created here: the result was free when tested.
    for (uint32_t i = 0;; ++i) {
        const int state = LFileEntryState(path);
        if (state == 0)
            return LFileCopyPath(out, path);
        if (state < 0 || i == kLFileUniqueTries)
            return LFileFail(out);
        LStringLongTemplate<char> numbered;
        numbered.sprintf("%s_%u", name ? name : "", i);
        if (!_MakeFilePath(path, folder, numbered, ext))
            return LFileFail(out);
    }
}

bool LFile::_ApplyNewFileExtension(char* out, const char* path, const char* ext)
{
    if (!path)
        path = "";
    // The dot is looked for in the last component only, so "a.b/c" with ".lck" gives "a.b/c.lck",
    // not "a.lck". A null or empty ext just removes the old extension.
    const uint64_t end = LFileExtensionStart(path, LFileComponentStart(path));
    LFilePathWriter writer;
    writer.Add(path, end);
    writer.Add(ext);
    return writer.Finish(out);
}

bool LFile::_GetFolderFromPath(char* out, const char* path)
{
    if (!path)
        path = "";
    const uint64_t start = LFileComponentStart(path);
    LFilePathWriter writer;
    // For "/a" the separator is itself the folder and is kept; otherwise it is left off, so "/a/b"
    // gives "/a". A bare name gives an empty folder, which still returns true.
    if (start == 1)
        writer.AddChar(path[0]);
    else if (start > 1)
        writer.Add(path, start - 1);
    return writer.Finish(out);
}

bool LFile::_GetBaseFolderFromPath(char* out, const char* path)
{
    if (!path)
        path = "";
    uint64_t end = 0;
    // Separators in the first two places do not end the scan, so that a root or a leading double
    // separator stays with the name after it: "/home/al" gives "/home", "\\\\srv\\x" gives
    // "\\\\srv" and "C:\\x" gives "C:".
    while (path[end] && !(end >= 2 && LFileIsSeparator(path[end])))
        ++end;
    // For input such as "//" the scan stops right behind a separator, which is dropped to leave
    // "/".
    if (end > 1 && LFileIsSeparator(path[end - 1]))
        --end;
    LFilePathWriter writer;
    writer.Add(path, end);
    return writer.Finish(out);
}

// Returns the bytes written, so 0 means that the path is empty or ends in a separator.
uint64_t LFile::_GetFileFromPath(char* out, const char* path)
{
    if (!path)
        path = "";
    LFilePathWriter writer;
    writer.Add(path + LFileComponentStart(path));
    writer.Finish(out);
    return writer.GetLength();
}

bool LFile::_GetFileExtensionFromPath(char* out, const char* path)
{
    if (!path)
        path = "";
    LFilePathWriter writer;
    // The dot is part of the result, so it can go straight to _ApplyNewFileExtension; without an
    // extension the result is empty and still true.
    writer.Add(path + LFileExtensionStart(path, LFileComponentStart(path)));
    return writer.Finish(out);
}

bool LFile::_GetFileNameFromPath(char* out, const char* path)
{
    if (!path)
        path = "";
    const uint64_t start = LFileComponentStart(path);
    LFilePathWriter writer;
    writer.Add(path + start, LFileExtensionStart(path, start) - start);
    return writer.Finish(out);
}

bool LFile::MakeAbsoluteFilePath(char* out, const char* base, const char* name, const char* ext)
{
    if (!name)
        name = "";
    bool absolute = LFileIsSeparator(name[0]);
    // A colon before the first separator also makes a name absolute, so "C:\\x" is not joined to
    // base while "a/b:c" is.
    for (const char* p = name; !absolute && *p && !LFileIsSeparator(*p); ++p)
        absolute = *p == ':';
    if (absolute) {
        LFilePathWriter writer;
        writer.Add(name);
        writer.Add(ext);
        return writer.Finish(out);
    }
    char folder[260];
    const bool whole = LFileCopyPath(folder, base);
    const char* rest = name;
    // Consumes leading "./" and "../" steps only; later ones stay in the text. With base "/a/b"
    // and name "../c", "b" is removed, folder becomes "/a/", and the result is "/a/c". When folder
    // has no parent left, the remaining "../" is kept as text.
    while (rest[0] == '.') {
        if (LFileIsSeparator(rest[1])) {
            rest += 2;
            continue;
        }
        if (rest[1] != '.' || !LFileIsSeparator(rest[2]))
            break;
        uint64_t end = std::strlen(folder);
        if (end <= 1)
            break;
        while (end > 0 && LFileIsSeparator(folder[end - 1]))
            --end;
        // Only separators: the root has no parent.
        if (end == 0)
            break;
        while (end > 0 && !LFileIsSeparator(folder[end - 1]))
            --end;
        folder[end] = 0;
        rest += 3;
    }
    // _MakeFilePath comes first so that out is filled even when base had to be cut; whole then
    // still turns the result false.
    return _MakeFilePath(out, folder, rest, ext) && whole;
}

bool LFile::PreprocessName(const char* in, char* out)
{
    if (!out)
        return false;
    LFilePathWriter writer;
    if (in)
        for (const char* p = in; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c == ':' || c == '\\' || c == '/')
                continue;
            // Tests the output length, not the input position, so dots are also dropped when only
            // removed characters came before them: ":..a" gives "a".
            if (c == '.' && writer.GetLength() == 0)
                continue;
            writer.AddChar(*p);
        }
    writer.Finish(out);
    // True means that something usable is left. A name shortened to 259 bytes also returns true.
    return writer.GetLength() > 0;
}

bool LFile::EscapeFilePath(const char* in, char* out)
{
    LFilePathWriter writer;
    if (in)
        for (const char* p = in; *p && !writer.IsCut(); ++p) {
            // These four characters stay special inside double quotes in a POSIX shell. The quotes
            // themselves are not added, so the caller has to supply them.
            if (*p == '`' || *p == '"' || *p == '$' || *p == '\\') {
                // The backslash and its character go in together or not at all; a backslash alone
                // at the end would escape whatever the caller writes next.
                if (!writer.HasRoom(2)) {
                    writer.MarkCut();
                    break;
                }
                writer.AddChar('\\');
            }
            writer.AddChar(*p);
        }
    return writer.Finish(out);
}

void LFile::CompactFilePath(char* out, const char* in, uint64_t n)
{
    if (!out)
        return;
    if (!in)
        in = "";
    // Lengths here are counted in characters, not bytes, so multi-byte names are not split; the
    // 259-byte limit of the writer still applies on top.
    const uint64_t count = utf8strlen(in);
    LFilePathWriter writer;
    if (count < n) {
        writer.Add(in);
    } else if (n <= 4) {
        writer.Add("...", n == 0 ? 0 : n - 1);
    } else {
        // Head, three dots and tail add up to n: n = 10 gives 3 + 3 + 4, and n = 11 gives 4 + 3 +
        // 4. Since n is at least 5 here, head and tail each keep at least one character.
        const uint64_t head = (n - 4) / 2 + n % 2;
        const uint64_t tail = n - head - 3;
        writer.Add(in, LCharsetsUTF8CharIndexToByteIndex(in, head));
        writer.Add("...");
        writer.Add(in + LCharsetsUTF8CharIndexToByteIndex(in, count - tail));
    }
    writer.Finish(out);
}

namespace {

// Steps over one whole UTF-8 character and stays put at the terminator, so '?' matches a
// multi-byte character as one.
const unsigned char* LFileNextChar(const unsigned char* p)
{
    if (*p)
        ++p;
    while (LFileIsContinuation(static_cast<char>(*p)))
        ++p;
    return p;
}

} // namespace

bool LFile::IsMatch(const char* pattern, const char* name)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
    const unsigned char* s = reinterpret_cast<const unsigned char*>(name ? name : "");
    // The last '*' seen and where its run ends so far: one star is all the
    // backtracking a whole-name match needs.
    const unsigned char* star = nullptr;
    const unsigned char* mark = nullptr;
    while (*s) {
        if (*p == '*') {
            // The star first stands for nothing. On a later mismatch the search returns to the
            // pattern after it and lets it swallow one more character: for "*.txt" and "a.txt",
            // '.' fails against 'a', the star takes the 'a', and the rest matches.
            star = ++p;
            mark = s;
        } else if (*p == '?') {
            ++p;
            s = LFileNextChar(s);
        } else if (*p && *p == *s) {
            ++p;
            ++s;
        } else if (star) {
            p = star;
            mark = LFileNextChar(mark);
            s = mark;
        } else {
            return false;
        }
    }
    // The name is used up; stars left in the pattern can stand for nothing, but anything else
    // means no match.
    while (*p == '*')
        ++p;
    return *p == 0;
}

bool LFile::IsDotFolderOrMetadata(const char* name)
{
    if (!name)
        return false;
    // The last test compares a prefix, so entries below that folder, such as "__MACOSX/x", match
    // too.
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
           std::strncmp(name, "__MACOSX", 8) == 0;
}

// --- Tests and sizes ---

bool LFile::TestFileExists(const char* path)
{
    if (!path || !*path)
        return false;
    if (access(path, F_OK) == 0)
        return true;
    // access() answers for the real user id; stat() is the reachability test.
    struct stat st;
    return stat(path, &st) == 0;
}

bool LFile::TestFolderExists(const char* path)
{
    return TestFileExists(path);
}

bool LFile::TestFileShareWriteBlocked(const char* path)
{
    if (!path || !*path)
        return false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock() is advisory, so this detects only holders that use flock() as well. A lock gained by
    // the test goes with the close() below. A file that cannot be opened counts as not blocked.
    const bool blocked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return blocked;
}

uint64_t LFile::GetFileSizeBytes64(const char* path)
{
    struct stat st;
    // Failure also gives 0, so callers cannot tell a missing file from an empty one.
    if (!path || !*path || stat(path, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint64_t LFile::GetDriveFreeSpaceBytes(const char* path)
{
    struct statvfs vfs;
    // A path that is not an existing folder, null included, is answered for "/". f_bavail counts
    // the blocks open to ordinary users, without those reserved for root.
    if (statvfs(LFileIsFolder(path) ? path : "/", &vfs) != 0)
        return 0;
    const uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    return static_cast<uint64_t>(vfs.f_bavail) * block;
}

uint64_t LFile::GetDriveFreeSpaceKB64(const char* path)
{
    return GetDriveFreeSpaceBytes(path) / 1024;
}

// --- Creating, copying, moving ---

bool LFile::CreateFolderTree(const char* path, mode_t mode)
{
    if (!path || !*path)
        return false;
    if (LFileIsFolder(path))
        return true;
    LStringLongTemplate<char> copy(path);
    char* p = copy.GetBuffer();
    if (!p)
        return false;
    // Each parent in turn; only '/' separates on this system.
    for (uint64_t i = 1; p[i]; ++i) {
        if (p[i] != '/' || p[i - 1] == '/')
            continue;
        p[i] = 0;
        // Errors are ignored because a parent usually exists already; the folder test at the end
        // decides. The mode reaches only folders created here, and the umask narrows it.
        mkdir(p, mode);
        p[i] = '/';
    }
    mkdir(p, mode);
    return LFileIsFolder(p);
}

bool LFile::CopyFile(const char* from, const char* to)
{
    if (!from || !*from || !to || !*to)
        return false;
    struct stat st;
    if (lstat(from, &st) != 0)
        return false;
    // A link is copied as a link with its own target text, not as the file it points to. Folders,
    // devices and FIFOs are refused.
    if (S_ISLNK(st.st_mode))
        return LFileCopyLink(from, to, st);
    if (!S_ISREG(st.st_mode))
        return false;
    return LFileCopyRegular(from, to);
}

bool LFile::WriteAll(int fd, const void* data, uint64_t count)
{
    return LFileWriteAll(fd, static_cast<const char*>(data), count);
}

bool LFile::MoveFile(const char* from, const char* to)
{
    if (!from || !*from || !to || !*to)
        return false;
    if (rename(from, to) == 0)
        return true;
    // Only a move between file systems falls back to copying; other errors are final. The source
    // is removed only after the copy succeeded, and if that removal fails the result is false with
    // both files in place. Folders cannot be moved this way, since CopyFile refuses them.
    if (errno != EXDEV)
        return false;
    return CopyFile(from, to) && unlink(from) == 0;
}

// --- Folders ---

bool LFile::GetUserSpecialFolder(char* out, SpecialFolder kind, const char* fallback)
{
    char path[260];
    bool found = false;
    // The user's own document folders are created with the default mode, which the umask narrows;
    // the base folders for program data use 0700.
    mode_t mode = 0777;
    switch (kind) {
    case kApplicationSupport:
        found = LFileXdgFolder(path, "XDG_DATA_HOME", fallback);
        mode = 0700;
        break;
    case kCaches:
        found = LFileXdgFolder(path, "XDG_CACHE_HOME", fallback);
        mode = 0700;
        break;
    case kConfiguration:
        found = LFileXdgFolder(path, "XDG_CONFIG_HOME", fallback);
        mode = 0700;
        break;
    case kMusic:
        found = LFileUserDir(path, "XDG_MUSIC_DIR");
        break;
    case kPictures:
        found = LFileUserDir(path, "XDG_PICTURES_DIR");
        break;
    case kDocuments:
        found = LFileUserDir(path, "XDG_DOCUMENTS_DIR");
        break;
    }
    // Also reached when an XDG lookup failed, for example on an overlong value, so fallback must
    // always be a path relative to the home folder.
    if (!found) {
        char home[260];
        if (!LFileHomeFolder(home) || !_MakeFilePath(path, home, fallback, ""))
            return LFileFail(out);
    }
    return LFileEnsureFolder(out, path, mode);
}

bool LFile::GetUserDataFolder(char* out)
{
    return GetUserSpecialFolder(out, kApplicationSupport, ".local/share");
}

bool LFile::GetUserDataFolderApp(char* out)
{
    char base[260];
    if (!GetUserDataFolder(base))
        return LFileFail(out);
    return LFileSubFolder(out, base, "Duveziz", 0700);
}

bool LFile::GetUserDataFolderApp(char* out, const char* unused)
{
    return GetUserDataFolderApp(out);
}

bool LFile::GetUserDataFolderAppSubFolder(const char* name, char* out)
{
    char app[260];
    if (!GetUserDataFolderApp(app))
        return LFileFail(out);
    return LFileSubFolder(out, app, name, 0700);
}

bool LFile::GetUserConfigFolderApp(char* out)
{
    char base[260];
    if (!GetUserSpecialFolder(base, kConfiguration, ".config"))
        return LFileFail(out);
    return LFileSubFolder(out, base, "Duveziz", 0700);
}

bool LFile::GetSharedDataFolderApp(char* out)
{
    return GetUserDataFolderAppSubFolder("Shared", out);
}

bool LFile::GetSharedDataFolderAppSubFolder(const char* name, char* out)
{
    // Per-user like its parent: nobody else reaches it, so it stays 0700.
    char shared[260];
    if (!GetSharedDataFolderApp(shared))
        return LFileFail(out);
    return LFileSubFolder(out, shared, name, 0700);
}

bool LFile::GetTempFolder(char* out)
{
    // Our own folder in the cache home, which other programs share.
    char base[260];
    if (!GetUserSpecialFolder(base, kCaches, ".cache"))
        return LFileFail(out);
    return LFileSubFolder(out, base, "Duveziz", 0700);
}

bool LFile::GetUserMusicFolder(char* out)
{
    return GetUserSpecialFolder(out, kMusic, "Music");
}

bool LFile::GetUserPicturesFolder(char* out)
{
    return GetUserSpecialFolder(out, kPictures, "Pictures");
}

bool LFile::GetUserDocumentsFolder(char* out)
{
    return GetUserSpecialFolder(out, kDocuments, "Documents");
}

bool LFile::GetUserFolderNonSandboxed(char* out)
{
    // Reads the user database and ignores $HOME, so it can differ from the home folder that the
    // other lookups use. Nothing is created.
    return LFilePasswdHome(out);
}

bool LFile::GetHelpFolder(char* out)
{
    char resources[260];
    if (!LGetBundleResourcesFolder(resources))
        return LFileFail(out);
    // Only builds the path; whether the folder exists is not tested.
    return _MakeFilePath(out, resources, "help", "") || LFileFail(out);
}

bool LFile::GetProgramFolderApp(char* out)
{
    return LGetBundleFolder(out);
}

// --- Sandbox paths ---

bool LFile::IsPathInSandbox(const char* path)
{
    char home[260];
    if (!path || !*path || !LFileHomeFolder(home))
        return false;
    // The comparison is on text alone: links and ".." are not resolved, so callers wanting the
    // real place must pass a resolved path, as MakeNonSandboxedFilePath does with realpath().
    const uint64_t n = std::strlen(home);
    if (std::strncmp(path, home, n) != 0)
        return false;
    // Whole components only: /home/al is not inside /home/a.
    return path[n] == 0 || path[n] == '/' || home[n - 1] == '/';
}

bool LFile::MakeNonSandboxedFilePath(char* out, const char* path)
{
    // Empties out before path is read, so out must not be the buffer that holds path.
    LFileFail(out);
    char home[260];
    if (!out || !path || !*path || !LFileHomeFolder(home))
        return false;
    if (TestFileExists(path)) {
        char* real = realpath(path, nullptr);
        // An existing path is resolved through all its links; it succeeds only when the real place
        // lies outside the home folder and fits the buffer.
        const bool ok = real && !IsPathInSandbox(real) && LFileCopyPath(out, real);
        std::free(real);
        return ok || LFileFail(out);
    }
    if (!IsPathInSandbox(path))
        return false;
    const char* rest = path + std::strlen(home);
    if (*rest == '/')
        ++rest;
    while (*rest) {
        const char* end = rest;
        while (*end && *end != '/')
            ++end;
        LStringLongTemplate<char> candidate(home);
        if (std::strcmp(home, "/") != 0)
            candidate.Append('/');
        candidate.Append(rest, static_cast<uint64_t>(end - rest));
        struct stat st;
        if (end > rest && lstat(candidate, &st) == 0 && S_ISLNK(st.st_mode)) {
            char* real = realpath(candidate, nullptr);
            bool ok = false;
            if (real && !IsPathInSandbox(real)) {
                LFilePathWriter writer;
                writer.Add(real);
                if (*end)
                    writer.Add(end);
                ok = writer.Finish(out);
            }
            std::free(real);
            return ok || LFileFail(out);
        }
        rest = *end ? end + 1 : end;
    }
    return false;
}

// --- Bundle ---

bool LGetBundleExeFile(char* out, uint64_t size)
{
    char exe[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0)
        return LFileFailSized(out, size);
    // readlink() writes no terminator; PATH_MAX bytes at most were asked for, so this index is
    // within the array.
    exe[n] = 0;
    return LFileCopySized(out, size, exe);
}

bool LGetBundleFolder(char* out, uint64_t size)
{
    char exe[PATH_MAX + 1];
    if (!LGetBundleExeFile(exe, sizeof(exe)))
        return LFileFailSized(out, size);
    LStringLongTemplate<char> folder;
    LFilePosixFolder(folder, exe);
    return LFileCopySized(out, size, folder);
}

bool LGetBundleResourcesFolder(char* out, uint64_t size)
{
    char folder[PATH_MAX + 1];
    if (LGetBundleFolder(folder, sizeof(folder))) {
        LStringLongTemplate<char> data(folder);
        data.Append("/data");
        // A "data" folder beside the program wins, so a build can run without being installed. The
        // fixed folder below is returned without testing that it exists.
        if (LFileIsFolder(data))
            return LFileCopySized(out, size, data);
    }
    return LFileCopySized(out, size, "/usr/share/duveziz");
}

bool LGetLangBundleResourcesFolder(char* out, uint64_t size)
{
    szBundleIdCurrent[sizeof(szBundleIdCurrent) - 1] = 0;
    PRef<PURL> url = PBundleCopyResourcesURL(szBundleIdCurrent);
    if (!url)
        return LFileFailSized(out, size);
    return LFileCopySized(out, size, PURLGetPath(url.Get()));
}

bool LGetInstalledApplicationLXAResourcesFolder(char* out)
{
    char folder[260];
    if (!LGetLangBundleResourcesFolder(folder))
        return LFileFail(out);
    return LFile::_MakeFilePath(out, folder, "resources", "") || LFileFail(out);
}

// --- Temporary file and lock file ---

LFileTempPath::LFileTempPath()
{
    m_path[0] = 0;
    char folder[260];
    char pattern[260];
    // The folder is created by GetTempFolder. m_path stays empty on any failure, which is how a
    // user of the object can tell that there is no file.
    if (!LFile::GetTempFolder(folder) || !LFile::_MakeFilePath(pattern, folder, "0XXXXXX", ""))
        return;
    // mkstemp's 0600 stays: the file is ours alone.
    const int fd = mkostemp(pattern, O_CLOEXEC);
    if (fd < 0)
        return;
    // Only the name is kept; the empty file stays on disk and so reserves it.
    close(fd);
    std::memcpy(m_path, pattern, sizeof(m_path));
}

LLockFile::LLockFile() : m_fd(-1)
{
    m_path[0] = 0;
}

LLockFile::~LLockFile()
{
    // Unlocking twice does no harm, because Unlock returns at once when m_fd is -1.
    Unlock();
}

void LLockFile::Unlock()
{
    if (m_fd == -1)
        return;
    // Unlinked before the lock goes, so no one locks a file about to vanish.
    unlink(m_path);
    close(m_fd);
    m_fd = -1;
    m_path[0] = 0;
}

bool LLockFile::Lock(const char* path)
{
    // A lock already held is given up first, even if the new one then fails. The lock goes on a
    // side file, so "a.x" is guarded by "a.lck".
    Unlock();
    char lockPath[260];
    if (!path || !*path || !LFile::_ApplyNewFileExtension(lockPath, path, ".lck"))
        return true;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // No O_TRUNC before the lock is ours; a planted link is not followed.
        const int fd =
            open(lockPath, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
        // False is returned only when somebody else holds the lock. If the lock file cannot be
        // named, opened or locked for another reason, the result is true with m_fd left at -1, so
        // true does not prove that a lock is held.
        if (fd < 0)
            return true;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // errno is read before close(), which may change it. flock() locks belong to the open
            // file, so a second LLockFile in the same process is blocked as well.
            const bool blocked = errno == EWOULDBLOCK;
            close(fd);
            return !blocked;
        }
        // The holder before us may have deleted the file between our open and
        // our lock; then the lock is on a file nobody else will find.
        struct stat held;
        struct stat named;
        // Device and inode together identify a file. If the name now leads to another file or to
        // none, this descriptor is closed and the next attempt opens the name afresh.
        if (fstat(fd, &held) == 0 && stat(lockPath, &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            if (ftruncate(fd, 0) != 0) {
                // Empty or not, the lock holds.
            }
            // From here the object owns the descriptor; keeping it open is what keeps the lock,
            // and Unlock needs both it and m_path.
            m_fd = fd;
            std::memcpy(m_path, lockPath, sizeof(m_path));
            return true;
        }
        close(fd);
    }
    return true;
}
