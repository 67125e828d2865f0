/*
 * Builds paths in a per-user shared folder, creating the folder on demand, and checks whether a
 * named file is there.
 */
#include "library/net/LSharedResources.h"

#include <cstring>

#include "library/core/LFile.h"

bool LComponentGetSharedResourceFolder(char* out)
{
    char base[260];
    if (!out)
        return false;
    out[0] = 0;
    if (!LFile::GetUserDataFolder(base) || !LFile::_MakeFilePath(out, base, "Razidu Zerodivi/Components/shared", ""))
        return false;
    // Mode 0700 keeps the folder to its owner.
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
    // When the file is missing, out still holds the full path, so a caller can tell where it
    // belongs.
    return LFile::TestFileExists(out);
}
