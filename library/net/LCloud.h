#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LProcess.h"

// The services a cloud client talks to.
enum LCloudServiceNameType : int {
    LCloudServiceDropbox = 1,
    LCloudServiceGoogleDrive = 3,
};

// What TestAuthorizationStatus finds.
enum LCloudAuthResult : int {
    LCloudAuthAuthorized = 0,
    LCloudAuthTestFailed = 1,    // the service answered with another error
    LCloudAuthNotAuthorized = 2, // no token, or the service refused it
};

// The kind of access a sign-in asks for.
enum LCloudAuthScope : int {
    LCloudAuthScopeAppFiles = 0, // only what the application created or opened
    LCloudAuthScopeReadOnly = 1,
    LCloudAuthScopeFull = 2,
};

// Remote paths and names fit 259 bytes and a terminator.
constexpr int kLCloudPathSize = 260;

// Copies at most kLCloudPathSize - 1 bytes into a kLCloudPathSize buffer,
// never ending inside a UTF-8 character; a null source gives the empty text.
void LCloudCopyText(char* out, const char* in);

// One entry of a folder listing.
class LCloudFile {
public:
    LCloudFile(const char* name, const char* path, bool folder, unsigned long size, const char* serviceID);

    // Copies szPath into a buffer of kLCloudPathSize bytes.
    void GetPath(char* out) const;

    // Folders first, then by path as strcmp orders it.
    static bool IsOrderedBefore(const LCloudFile& a, const LCloudFile& b);

    LCloudFile* next;
    char szName[kLCloudPathSize];
    char szPath[kLCloudPathSize]; // empty for a shared folder that is not mounted
    bool bFolder;
    uint64_t uSize; // 0 for folders
    char szServiceID[kLCloudPathSize];
    int uID; // never 0; the explorer dialogs find entries again by it

    // The running number of the next entry; advanced by every entry made,
    // on the one thread that runs the cloud operation.
    static int uNextID;
};

template <>
void LList<LCloudFile>::AddOrdered(LCloudFile* entry);

// One member of a shared folder.
class LCloudShareMember {
public:
    LCloudShareMember(const char* email, int access);

    LCloudShareMember* next;
    char szEmail[kLCloudPathSize];
    int nAccess; // 0 owner (or another access), 1 may edit, 2 may only view
};

// The client of one cloud storage service. Every operation blocks while it
// talks to the service and returns an LProcessResult: 0 done, 1 stopped,
// 2 failed. An operation the service lacks returns 2 and touches nothing.
// The order of the declarations is the order of the virtual slots.
class LCloud {
public:
    explicit LCloud(LCloudServiceNameType type) : nServiceType(type) {}
    LCloud(const LCloud&) = delete;
    LCloud& operator=(const LCloud&) = delete;
    virtual ~LCloud() = default;

    virtual int TestAuthorizationStatus(LProcessInterface& pi, LCloudAuthResult& result, LCloudAuthScope scope) = 0;
    virtual int AuthorizeApplication(LProcessInterface& pi, LCloudAuthScope scope) = 0;
    virtual int DeAuthorizeApplication() = 0;
    // link: null, or kLCloudPathSize bytes that a service may fill.
    virtual int UploadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, char* link,
                           bool overwrite, char* revision) = 0;
    virtual int DownloadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, unsigned flags,
                             const char* revision) = 0;
    virtual int Delete(LProcessInterface& pi, const char* remotePath, unsigned flags) = 0;
    virtual int TestFileExists(LProcessInterface& pi, const char* remotePath) = 0;
    virtual int TestFolderExists(LProcessInterface& pi, const char* remotePath);
    // link: kLCloudPathSize bytes.
    virtual int CreateSharingLink(LProcessInterface& pi, const char* remotePath, char* link);
    virtual bool IsSharingLinkSupported() const;
    virtual int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list) = 0;
    virtual int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list, const char* key,
                            const char* value);
    virtual int GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list);
    virtual int GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list, const char* key,
                                  const char* value);
    virtual int CopyFile(LProcessInterface& pi, const char* from, const char* to);
    virtual int MoveFile(LProcessInterface& pi, const char* from, const char* to);
    virtual int MoveFolder(LProcessInterface& pi, const char* from, const char* to);
    virtual int CreateFolder(LProcessInterface& pi, const char* folder);
    virtual int ShareFolder(LProcessInterface& pi, const char* folder, const char* email, const char* message,
                            bool viewOnly);
    virtual int UnshareFolder(LProcessInterface& pi, const char* folder, const char* email);
    virtual int MountSharedFolder(LProcessInterface& pi, LCloudFile& sharedFolder, const char* destination);
    virtual int GetSharedFolderMembers(LProcessInterface& pi, const char* folder,
                                       LList<LCloudShareMember>& members);
    virtual int AddProperty(LProcessInterface& pi, LCloudFile& entry, const char* key, const char* value);
    virtual int AddFileProperty(LProcessInterface& pi, const char* file, const char* key, const char* value);
    virtual int AddFolderProperty(LProcessInterface& pi, const char* folder, const char* key, const char* value);
    virtual int CreateShortcut(LProcessInterface& pi, LCloudFile& entry, const char* folder);
    virtual int CreateFileShortcut(LProcessInterface& pi, const char* file, const char* folder);
    virtual int CreateFolderShortcut(LProcessInterface& pi, const char* folder, const char* targetFolder);

    const LCloudServiceNameType nServiceType;
};
