#include "library/net/LGoogleDrive.h"

#include <cstring>

#include "library/core/LSettings.h"

namespace {
namespace gdrive {

// Copies at most kLCloudPathSize - 1 bytes, never ending inside a UTF-8
// character; a null source gives an empty text.
void CopyText(char* out, const char* in)
{
    if (!in) {
        out[0] = 0;
        return;
    }
    size_t n = std::strlen(in);
    if (n >= static_cast<size_t>(kLCloudPathSize)) {
        n = kLCloudPathSize - 1;
        while (n > 0 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, in, n);
    out[n] = 0;
}

} // namespace gdrive
} // namespace

LGoogleDriveResource::LGoogleDriveResource(const char* title_, const char* parent_, const char* id_) : next(nullptr)
{
    gdrive::CopyText(title, title_);
    gdrive::CopyText(parent, parent_);
    gdrive::CopyText(id, id_);
}

void LGoogleDrive::GetInterfaceAddress(LStringLongTemplate<char>& out)
{
    LUserSettingGetString(kLGoogleDriveSettingsSection, kLGoogleDriveSettingAddress, kLGoogleDriveDefaultAddress,
                          out);
    if (out.GetLength() == 0)
        out = kLGoogleDriveDefaultAddress;
    while (out.GetLength() > 0 && out.GetString()[out.GetLength() - 1] == '/')
        out.SetLength(out.GetLength() - 1);
}

int LGoogleDrive::TestAuthorizationStatus(LProcessInterface&, LCloudAuthResult& result, LCloudAuthScope)
{
    result = LCloudAuthNotAuthorized;
    return LProcessResultFailed;
}
int LGoogleDrive::AuthorizeApplication(LProcessInterface&, LCloudAuthScope) { return LProcessResultFailed; }
int LGoogleDrive::DeAuthorizeApplication()
{
    LUserSettingDeleteSection(kLGoogleDriveAuthSection);
    return LProcessResultDone;
}
int LGoogleDrive::UploadFile(LProcessInterface&, const char*, const char*, char*, bool, char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::DownloadFile(LProcessInterface&, const char*, const char*, unsigned, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::Delete(LProcessInterface&, const char*, unsigned) { return LProcessResultFailed; }
int LGoogleDrive::TestFileExists(LProcessInterface&, const char*) { return LProcessResultFailed; }
int LGoogleDrive::TestFolderExists(LProcessInterface&, const char*) { return LProcessResultFailed; }
int LGoogleDrive::CreateSharingLink(LProcessInterface&, const char*, char* link)
{
    if (link)
        link[0] = 0;
    return LProcessResultFailed;
}
int LGoogleDrive::GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list)
{
    return GetFileList(pi, folder, list, nullptr, false);
}
int LGoogleDrive::GetFileList(LProcessInterface&, const char*, LList<LCloudFile>&, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::GetSharedFileList(LProcessInterface&, LList<LCloudFile>&) { return LProcessResultFailed; }
int LGoogleDrive::GetSharedFileList(LProcessInterface&, LList<LCloudFile>&, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::CopyFile(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LGoogleDrive::MoveFile(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LGoogleDrive::CreateFolder(LProcessInterface&, const char*) { return LProcessResultFailed; }
int LGoogleDrive::ShareFolder(LProcessInterface&, const char*, const char*, const char*, bool)
{
    return LProcessResultFailed;
}
int LGoogleDrive::UnshareFolder(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LGoogleDrive::MountSharedFolder(LProcessInterface&, LCloudFile&, const char*) { return LProcessResultFailed; }
int LGoogleDrive::GetSharedFolderMembers(LProcessInterface&, const char*, LList<LCloudShareMember>&)
{
    return LProcessResultFailed;
}
int LGoogleDrive::AddProperty(LProcessInterface&, LCloudFile&, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::AddFileProperty(LProcessInterface&, const char*, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::AddFolderProperty(LProcessInterface&, const char*, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::CreateShortcut(LProcessInterface&, LCloudFile&, const char*) { return LProcessResultFailed; }
int LGoogleDrive::CreateFileShortcut(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
int LGoogleDrive::CreateFolderShortcut(LProcessInterface&, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::AccessTokenRefreshIfExpired(LProcessInterface&, LCloudAuthScope) const
{
    return LProcessResultFailed;
}
int LGoogleDrive::AccessTokenGet(LProcessInterface&, LStringLongTemplate<char>& token) const
{
    token.Empty();
    return LProcessResultFailed;
}
int LGoogleDrive::GetFolderID(LProcessInterface&, const char*, char* id, bool)
{
    id[0] = 0;
    return LProcessResultFailed;
}
int LGoogleDrive::GetFileID(LProcessInterface&, const char*, char* id, char* revision)
{
    id[0] = 0;
    revision[0] = 0;
    return LProcessResultFailed;
}
int LGoogleDrive::GetFileList(LProcessInterface&, const char*, LList<LCloudFile>&, const char*, bool)
{
    return LProcessResultFailed;
}
int LGoogleDrive::AddProperty(LProcessInterface&, const char*, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::CreateShortcut(LProcessInterface&, const char*, const char*, const char*)
{
    return LProcessResultFailed;
}
int LGoogleDrive::GetPermissionID(LProcessInterface&, const char*, char* id)
{
    id[0] = 0;
    return LProcessResultFailed;
}
