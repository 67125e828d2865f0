#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/net/LCloud.h"

// The Google Drive client: the cloud interface over the Drive interface of
// version 2. Drive names items by identifiers, and one folder may hold
// several items of one title, so every remote path is first walked to an
// identifier through the table of all the user's folders and folder
// shortcuts. The sign-in lives in the settings section
// kLGoogleDriveAuthSection; every operation makes sure of a token with at
// least 1,200 seconds left before its first request.

// The sign-in cache of the Drive client.
constexpr const char* kLGoogleDriveAuthSection = "GoogleDriveAuthCache";

// Where the client finds the interface: the setting
// kLGoogleDriveSettingsSection / kLGoogleDriveSettingAddress holds the base
// address ("https://host[:port]"), by default the service's own.
constexpr const char* kLGoogleDriveSettingsSection = "GoogleDrive";
constexpr const char* kLGoogleDriveSettingAddress = "InterfaceAddress";
constexpr const char* kLGoogleDriveDefaultAddress = "https://www.googleapis.com";

// Drive's item kinds.
constexpr const char* kLGoogleDriveFolderType = "application/vnd.google-apps.folder";
constexpr const char* kLGoogleDriveShortcutType = "application/vnd.google-apps.shortcut";

// The multipart boundary of uploads.
constexpr const char* kLGoogleDriveUploadBoundary = "VwbpgvRagrjrUbcmnRcqalwuqMTRHMV217823";

// One row of the folder table that GetFolderID walks.
class LGoogleDriveResource {
public:
    // Each text is copied up to 259 bytes.
    LGoogleDriveResource(const char* title, const char* parent, const char* id);

    LGoogleDriveResource* next;
    char title[kLCloudPathSize];  // "/" replaced by "_"
    char parent[kLCloudPathSize]; // the first parent, "root" for the top folder
    char id[kLCloudPathSize];     // for a shortcut, its target's identifier
};

class LGoogleDrive : public LCloud {
public:
    LGoogleDrive() : LCloud(LCloudServiceGoogleDrive) {}
    ~LGoogleDrive() override = default;

    int TestAuthorizationStatus(LProcessInterface& pi, LCloudAuthResult& result, LCloudAuthScope scope) override;
    int AuthorizeApplication(LProcessInterface& pi, LCloudAuthScope scope) override;
    int DeAuthorizeApplication() override;
    int UploadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, char* link,
                   bool overwrite, char* revision) override;
    int DownloadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, unsigned flags,
                     const char* revision) override;
    int Delete(LProcessInterface& pi, const char* remotePath, unsigned flags) override;
    int TestFileExists(LProcessInterface& pi, const char* remotePath) override;
    int TestFolderExists(LProcessInterface& pi, const char* remotePath) override;
    int CreateSharingLink(LProcessInterface& pi, const char* remotePath, char* link) override;
    int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list) override;
    int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list, const char* key,
                    const char* value) override;
    int GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list) override;
    int GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list, const char* key,
                          const char* value) override;
    int CopyFile(LProcessInterface& pi, const char* from, const char* to) override;
    int MoveFile(LProcessInterface& pi, const char* from, const char* to) override;
    int CreateFolder(LProcessInterface& pi, const char* folder) override;
    int ShareFolder(LProcessInterface& pi, const char* folder, const char* email, const char* message,
                    bool viewOnly) override;
    int UnshareFolder(LProcessInterface& pi, const char* folder, const char* email) override;
    int MountSharedFolder(LProcessInterface& pi, LCloudFile& sharedFolder, const char* destination) override;
    int GetSharedFolderMembers(LProcessInterface& pi, const char* folder,
                               LList<LCloudShareMember>& members) override;
    int AddProperty(LProcessInterface& pi, LCloudFile& entry, const char* key, const char* value) override;
    int AddFileProperty(LProcessInterface& pi, const char* file, const char* key, const char* value) override;
    int AddFolderProperty(LProcessInterface& pi, const char* folder, const char* key, const char* value) override;
    int CreateShortcut(LProcessInterface& pi, LCloudFile& entry, const char* folder) override;
    int CreateFileShortcut(LProcessInterface& pi, const char* file, const char* folder) override;
    int CreateFolderShortcut(LProcessInterface& pi, const char* folder, const char* targetFolder) override;

    // 0 when a token with at least 1,200 seconds left is stored, renewing it
    // for the scope when needed; a failed renewal forgets the sign-in.
    int AccessTokenRefreshIfExpired(LProcessInterface& pi, LCloudAuthScope scope) const;
    // The same for scope 0, then the token itself (2 when it is empty).
    int AccessTokenGet(LProcessInterface& pi, LStringLongTemplate<char>& token) const;

    // The folder's identifier into a kLCloudPathSize buffer ("root" for the
    // top folder); with create, missing folders are made on the way.
    static int GetFolderID(LProcessInterface& pi, const char* path, char* id, bool create);
    // The identifier and head revision (kLCloudPathSize buffers each) of
    // the first item of that title in the path's folder that is no folder.
    static int GetFileID(LProcessInterface& pi, const char* path, char* id, char* revision);

    // The listing behind the four interface forms: the folder's items (or,
    // when shared, the items shared with the user), narrowed by an extra
    // search clause when one is given.
    int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list, const char* filter,
                    bool shared);

    // Attaches a public key/value property to the item of that identifier.
    int AddProperty(LProcessInterface& pi, const char* itemID, const char* key, const char* value);
    // Creates a shortcut of that name to the target identifier in the folder.
    int CreateShortcut(LProcessInterface& pi, const char* name, const char* targetID, const char* folder);
    // The identifier Drive gives the permissions of that address, into a
    // kLCloudPathSize buffer.
    int GetPermissionID(LProcessInterface& pi, const char* email, char* id);

    // The interface's base address from the settings ("https://host[:port]",
    // no "/" at its end).
    static void GetInterfaceAddress(LStringLongTemplate<char>& out);
};
