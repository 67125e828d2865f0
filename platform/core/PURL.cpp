/*
 * Builds file URLs from POSIX paths or from URL text and keeps only the decoded path. Relative
 * paths are joined to the current folder and URL text must have a slash after its host part, so
 * stored paths start with a slash.
 */
#include "platform/core/PURL.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

struct PURLFactory {
    static PRef<PURL> Make(std::string path)
    {
        return PRef<PURL>::Adopt(new (std::nothrow) PURL(std::move(path)));
    }
};

namespace {

int HexValue(char c)
{
    // The terminating zero gives -1 like other non-digits, which the escape decoder relies on.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

PRef<PURL> PURLCreateWithFileSystemPath(const char* path)
{
    if (!path || !*path)
        return PRef<PURL>();
    if (path[0] == '/')
        return PURLFactory::Make(path);
    std::string folder(4096, '\0');
    // ERANGE means the buffer was too small, so it doubles and tries again; other errors give
    // null.
    while (!getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE || folder.size() > (1u << 20))
            return PRef<PURL>();
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    // The root folder already ends in a slash.
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return PURLFactory::Make(folder + path);
}

PRef<PURL> PURLCreateWithString(const char* text)
{
    if (!text)
        return PRef<PURL>();
    const char* rest = nullptr;
    // Skips 16 of the 17 matched characters so that the path keeps its leading slash.
    if (std::strncmp(text, "file://localhost/", 17) == 0)
        rest = text + 16;
    else if (std::strncmp(text, "file:///", 8) == 0)
        rest = text + 7;
    else
        return PRef<PURL>();
    std::string path;
    for (const char* p = rest; *p; ++p) {
        if (*p == '?' || *p == '#')
            break;
        if (*p != '%') {
            path.push_back(*p);
            continue;
        }
        const int high = HexValue(p[1]);
        // The second digit is read only after a valid first, so a cut escape such as "%4" never
        // reads past the terminator.
        const int low = high < 0 ? -1 : HexValue(p[2]);
        if (low < 0 || (high == 0 && low == 0))
            return PRef<PURL>();
        path.push_back(static_cast<char>(high * 16 + low));
        p += 2;
    }
    return PURLFactory::Make(std::move(path));
}

PRef<PString> PURLCopyFileSystemPath(const PURL* url)
{
    if (!url)
        return PRef<PString>();
    return PStringCreateWithUTF8(url->GetPath(), std::strlen(url->GetPath()));
}

const char* PURLGetPath(const PURL* url)
{
    return url ? url->GetPath() : "";
}
