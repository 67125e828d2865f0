/*
 * Gives cloud clients their common ground: bounded text copying, listing entries with running
 * numbers and a sort order, and default bodies for the operations a service may lack. The defaults
 * ignore their arguments and report failure, so a client overrides just what its service can do.
 * Entries and members pass their texts through LCloudCopyText when built, which keeps each field
 * terminated for the strlen and strcmp calls made on it later.
 */
#include "library/net/LCloud.h"

#include <cstring>

void LCloudCopyText(char* out, const char* in)
{
    if (!in) {
        out[0] = 0;
        return;
    }
    size_t n = std::strlen(in);
    // On a cut, in[n] is the first byte left out. If it is a UTF-8 continuation byte, the cut lies
    // inside a character, so n backs up to the lead byte and the whole character goes. With a
    // three-byte character at bytes 257 to 259, n falls from 259 to 257.
    if (n >= static_cast<size_t>(kLCloudPathSize)) {
        n = kLCloudPathSize - 1;
        while (n > 0 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, in, n);
    out[n] = 0;
}

// Starts at 1, which leaves 0 free to mean that an item has no entry.
int LCloudFile::uNextID = 1;

LCloudFile::LCloudFile(const char* name, const char* path, bool folder, unsigned long size, const char* serviceID)
    : next(nullptr), bFolder(folder), uSize(size), uID(uNextID++)
{
    LCloudCopyText(szName, name);
    LCloudCopyText(szPath, path);
    LCloudCopyText(szServiceID, serviceID);
}

void LCloudFile::GetPath(char* out) const
{
    // Copies just the used bytes and the terminator; a null buffer is skipped.
    if (out)
        std::memcpy(out, szPath, std::strlen(szPath) + 1);
}

bool LCloudFile::IsOrderedBefore(const LCloudFile& a, const LCloudFile& b)
{
    // The kind decides before the path does. strcmp goes by bytes, so "/B" comes before "/a", and
    // an empty path leads its kind.
    if (a.bFolder != b.bFolder)
        return a.bFolder;
    return std::strcmp(a.szPath, b.szPath) < 0;
}

// Before the first node that the entry comes before, so that equal paths
// keep the order in which they came.
template <>
void LList<LCloudFile>::AddOrdered(LCloudFile* entry)
{
    if (!entry)
        return;
    // link holds the address of the pointer to change, so inserting at the head, in the middle or
    // at the end is one case. The list must already be in order: adding /b to /a, /c stops at the
    // pointer that leads to /c.
    LCloudFile** link = &m_head;
    while (*link && !LCloudFile::IsOrderedBefore(*entry, **link))
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;
}

LCloudShareMember::LCloudShareMember(const char* email, int access) : next(nullptr), nAccess(access)
{
    LCloudCopyText(szEmail, email);
}

int LCloud::TestFolderExists(LProcessInterface&, const char*) { return LProcessResultFailed; }

int LCloud::CreateSharingLink(LProcessInterface&, const char*, char* link)
{
    // Leaves a valid empty text, so a caller that reads the buffer after the failure finds no
    // stale link.
    if (link)
        link[0] = 0;
    return LProcessResultFailed;
}

bool LCloud::IsSharingLinkSupported() const { return false; }

int LCloud::GetFileList(LProcessInterface&, const char*, LList<LCloudFile>&, const char*, const char*)
{
    return LProcessResultFailed;
}

int LCloud::GetSharedFileList(LProcessInterface&, LList<LCloudFile>&) { return LProcessResultFailed; }

int LCloud::GetSharedFileList(LProcessInterface&, LList<LCloudFile>&, const char*, const char*)
{
    return LProcessResultFailed;
}

int LCloud::CopyFile(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LCloud::MoveFile(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LCloud::MoveFolder(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LCloud::CreateFolder(LProcessInterface&, const char*) { return LProcessResultFailed; }

int LCloud::ShareFolder(LProcessInterface&, const char*, const char*, const char*, bool)
{
    return LProcessResultFailed;
}

int LCloud::UnshareFolder(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }

int LCloud::MountSharedFolder(LProcessInterface&, LCloudFile&, const char*) { return LProcessResultFailed; }

int LCloud::GetSharedFolderMembers(LProcessInterface&, const char*, LList<LCloudShareMember>&)
{
    return LProcessResultFailed;
}

int LCloud::AddProperty(LProcessInterface&, LCloudFile&, const char*, const char*) { return LProcessResultFailed; }

int LCloud::AddFileProperty(LProcessInterface&, const char*, const char*, const char*)
{
    return LProcessResultFailed;
}

int LCloud::AddFolderProperty(LProcessInterface&, const char*, const char*, const char*)
{
    return LProcessResultFailed;
}

int LCloud::CreateShortcut(LProcessInterface&, LCloudFile&, const char*) { return LProcessResultFailed; }
int LCloud::CreateFileShortcut(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LCloud::CreateFolderShortcut(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
