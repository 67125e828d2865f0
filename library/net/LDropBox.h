#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/net/LCloud.h"

class LReadFileRef;
template <class T>
class LJSONValueTemplate;

// Settings of the client, section "DropboxV2". The token is kept only
// enciphered; the hosts (a port may follow after a colon) and the client
// identifier are configuration that tests point at a loopback server.
constexpr const char* kLDropBoxSection = "DropboxV2";
constexpr const char* kLDropBoxTokenKey = "Token";
constexpr const char* kLDropBoxAuthorizeHostKey = "AuthorizeHost";
constexpr const char* kLDropBoxAPIHostKey = "APIHost";
constexpr const char* kLDropBoxContentHostKey = "ContentHost";
constexpr const char* kLDropBoxClientIDKey = "ClientID";
constexpr const char* kLDropBoxAuthorizeHostDefault = "www.dropbox.com";
constexpr const char* kLDropBoxAPIHostDefault = "api.dropboxapi.com";
constexpr const char* kLDropBoxContentHostDefault = "content.dropboxapi.com";
constexpr const char* kLDropBoxClientIDDefault = "zo7rarez3i9zida";
// The script name of the sign-in redirect "reriru.duveziz:dropboxauth".
constexpr const char* kLDropBoxAuthScript = "dropboxauth";

// Files above this size go up in an upload session, in chunks of it.
constexpr uint64_t kLDropBoxChunkSize = 157286400;

// The Dropbox client (version 2 of its web interface), an LCloud of service
// 1. Every request carries the bearer token; JSON requests go to the API
// host, uploads and downloads to the content host. Results: 0 done,
// 1 stopped, 2 failed.
class LDropBox : public LCloud {
public:
    LDropBox();
    ~LDropBox() override;

    // --- Sign-in and account ---
    int TestAuthorizationStatus(LProcessInterface& pi, LCloudAuthResult& result, LCloudAuthScope scope) override;
    // Opens the authorize page in the browser and waits for the redirect
    // that carries the token; a declined sign-in returns 1.
    int AuthorizeApplication(LProcessInterface& pi, LCloudAuthScope scope) override;
    int DeAuthorizeApplication() override;
    // result, when given: 0 authorised, 2 refused or no token, 1 another
    // answer of the service.
    int GetAccountInfo(LProcessInterface& pi, LStringLongTemplate<char>& reply, LCloudAuthResult* result);
    void SetAccessTokenFromRegistry();

    // --- Files ---
    // link is left untouched; revision: null or empty for none.
    int UploadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, char* link, bool overwrite,
                   char* revision) override;
    // revision: null for the path's current file.
    int DownloadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, unsigned flags,
                     const char* revision) override;
    int Delete(LProcessInterface& pi, const char* remotePath, unsigned flags) override;
    // The service's metadata answer (also for deleted entries) into reply.
    int GetMetadata(LProcessInterface& pi, const char* path, LStringLongTemplate<char>& reply);
    // 0 when the entry exists and is not deleted; folders and files alike.
    int TestFileExists(LProcessInterface& pi, const char* remotePath) override;
    int TestFolderExists(LProcessInterface& pi, const char* remotePath) override;
    // Empties the list, then fills it with the folder's entries in the
    // service's order; on failure the list stays empty.
    int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list) override;
    using LCloud::GetFileList;
    // The service's error summary becomes the error text of these three.
    int CopyFile(LProcessInterface& pi, const char* from, const char* to) override;
    int MoveFile(LProcessInterface& pi, const char* from, const char* to) override;
    int MoveFolder(LProcessInterface& pi, const char* from, const char* to) override;
    int CreateFolder(LProcessInterface& pi, const char* folder) override;

    // --- Sharing (no error texts: the caller reports failures) ---
    // link: kLCloudPathSize bytes, emptied first.
    int CreateSharingLink(LProcessInterface& pi, const char* remotePath, char* link) override;
    // Folders that others shared with the user and that are not mounted.
    int GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list) override;
    // The filter is not used.
    int GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list, const char* key,
                          const char* value) override;
    // The folder's shared-folder identifier (kLCloudPathSize bytes).
    int GetSharedFolderID(LProcessInterface& pi, const char* folder, char* id);
    // Shares the folder first when it is not shared yet, then invites.
    int ShareFolder(LProcessInterface& pi, const char* folder, const char* email, const char* message,
                    bool viewOnly) override;
    // The share request alone; its identifier into id (kLCloudPathSize).
    int ShareFolder(LProcessInterface& pi, const char* folder, const char* email, char* id);
    int AddFolderMember(LProcessInterface& pi, const char* id, const char* email, const char* message,
                        bool viewOnly);
    int UnshareFolder(LProcessInterface& pi, const char* folder, const char* email) override;
    // Mounts the entry of GetSharedFileList, then moves it to destination.
    int MountSharedFolder(LProcessInterface& pi, LCloudFile& sharedFolder, const char* destination) override;
    // The mount request alone.
    int MountSharedFolder(LProcessInterface& pi, const char* id);
    // Adds the members to the list (not emptied) by access: owners, editors,
    // viewers.
    int GetSharedFolderMembers(LProcessInterface& pi, const char* folder,
                               LList<LCloudShareMember>& members) override;

    // "" for the root ("" and "/"), a leading "/" otherwise; kLCloudPathSize
    // bytes.
    static void RemotePathSanitize(char* out, const char* path);

    // --- The pieces of the operations above ---
    int UploadFileSmall(LProcessInterface& pi, const char* remotePath, const char* localPath, bool overwrite,
                        const char* revision);
    int UploadFileLarge(LProcessInterface& pi, const char* remotePath, const char* localPath, bool overwrite,
                        const char* revision);
    // One request of an upload session: count bytes from the file's current
    // position as the body; HTTP/1.0 over its own TLS connection.
    static int ProcessHTTPSPostFilePart(LProcessInterface& pi, const char* url, const char* headers,
                                        LReadFileRef& file, uint64_t count, int& status,
                                        LVector<unsigned char>& reply, unsigned sendMs, unsigned receiveMs);
    // The "entries" of a listing answer appended to the list as LCloudFile
    // nodes; entries that are not files or folders or lack a member are
    // skipped.
    static int FileEntriesRead(LProcessInterface& pi, const LJSONValueTemplate<char>& entries,
                               LList<LCloudFile>& list);
    static int SharedFolderEntriesRead(LProcessInterface& pi, const LJSONValueTemplate<char>& entries,
                                       LList<LCloudFile>& list);

    // The bearer token; empty when signed out.
    LStringLongTemplate<char> strAccessToken;
};
