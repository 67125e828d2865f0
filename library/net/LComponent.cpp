#include "library/net/LComponent.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LString.h"

namespace {

bool LComponentIsExecutable(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

bool LComponentIsPlainName(const char* name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           std::strlen(name) < 256;
}

bool LComponentFindOnPath(const char* name, char* path)
{
    const char* search = getenv("PATH");
    if (!search)
        search = "/usr/local/bin:/usr/bin:/bin";
    for (const char* p = search; *p;) {
        const char* end = std::strchr(p, ':');
        const uint64_t n = end ? static_cast<uint64_t>(end - p) : std::strlen(p);
        // A relative entry would make the answer depend on the current folder.
        if (n > 0 && p[0] == '/') {
            LStringLongTemplate<char> candidate(p, 0, n);
            candidate.Append('/');
            candidate.Append(name);
            if (candidate.GetLength() < 260 && LComponentIsExecutable(candidate.GetString())) {
                std::memcpy(path, candidate.GetString(), candidate.GetLength() + 1);
                return true;
            }
        }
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
    return LFile::CreateFolderTree(out, 0700);
}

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
