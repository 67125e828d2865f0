// The Drive client's copying, moving, sharing, properties and shortcuts.

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "library/net/LEmail.h"
#include "library/net/LGoogleDrive.h"
#include "library/net/LGoogleDriveRequests.h"
#include "library/net/LJSON.h"

namespace {
namespace gdriveshare {

// Access of a member from the role of its permission.
int AccessOfRole(const char* role)
{
    if (strcasecmp(role, "writer") == 0 || strcasecmp(role, "organizer") == 0 ||
        strcasecmp(role, "fileOrganizer") == 0)
        return 1;
    if (strcasecmp(role, "reader") == 0)
        return 2;
    return 0;
}

// The last part of a folder path, a "/" at its end left out.
void GetFolderName(const char* path, char* out)
{
    char copy[kLCloudPathSize];
    LCloudCopyText(copy, path);
    size_t n = std::strlen(copy);
    while (n > 0 && copy[n - 1] == '/')
        copy[--n] = 0;
    LGoogleDriveGetLastPart(copy, out);
}

// A path of the interface with one identifier in it.
void MakeItemPath(LStringLongTemplate<char>& out, const char* before, const char* id, const char* after)
{
    out = before;
    LGoogleDriveAppendURIEncoded(out, id);
    out.Append(after);
}

// The first half of the progress of an operation on a shared folder: the
// token, then the folder's identifier.
int CheckTokenAndFindFolder(LProcessInterface& pi, const LGoogleDrive& drive, const char* folder,
                            LStringLongTemplate<char>& token, char* id)
{
    const int result = LGoogleDriveTokenCheck(pi, 0, 0.25, drive, token);
    if (result != LProcessResultDone)
        return result;
    return LGoogleDriveFindFolder(pi, 0.25, 0.25, folder, id, false);
}

// Inserts before the first member of a greater access value, so that the
// list runs by access and equal ones keep their order.
void AddMemberOrdered(LList<LCloudShareMember>& members, LCloudShareMember* member)
{
    LCloudShareMember* head = members.GetHead();
    if (!head || head->nAccess > member->nAccess) {
        members.AddHead(member);
        return;
    }
    LCloudShareMember* before = head;
    while (before->next && before->next->nAccess <= member->nAccess)
        before = before->next;
    member->next = before->next;
    before->next = member;
}

} // namespace gdriveshare
} // namespace

int LGoogleDrive::CopyFile(LProcessInterface& pi, const char* from, const char* to)
{
    pi.SetStatus("Copying file", 0);
    pi.SetProgress(0);
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.25, *this, token);
    if (result != LProcessResultDone)
        return result;
    char sourceID[kLCloudPathSize];
    result = LGoogleDriveFindFile(pi, 0.25, 0.25, from, sourceID, nullptr);
    if (result != LProcessResultDone)
        return result;
    char title[kLCloudPathSize];
    char folderID[kLCloudPathSize];
    result = LGoogleDriveFindTarget(pi, 0.5, 0.25, to, title, folderID);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> body;
    body.sprintf("{\"title\":\"%J\",\"parents\":[{\"id\":\"%J\"}]}", title, folderID);
    LStringLongTemplate<char> path;
    gdriveshare::MakeItemPath(path, "/drive/v2/files/", sourceID, "/copy?supportsAllDrives=true");
    LStringLongTemplate<char> answer;
    LProcessInterfaceSubProcess post(pi, 0.75, 0.25);
    return LGoogleDriveSend(post, "POST", path, token, &body, &answer, "application/json");
}

int LGoogleDrive::MoveFile(LProcessInterface& pi, const char* from, const char* to)
{
    pi.SetStatus("Moving file", 0);
    pi.SetProgress(0);
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.2, *this, token);
    if (result != LProcessResultDone)
        return result;
    char fileID[kLCloudPathSize];
    result = LGoogleDriveFindFile(pi, 0.2, 0.2, from, fileID, nullptr);
    if (result != LProcessResultDone)
        return result;
    char folder[kLCloudPathSize];
    LGoogleDriveGetFolderPart(from, folder);
    char oldFolderID[kLCloudPathSize];
    result = LGoogleDriveFindFolder(pi, 0.4, 0.2, folder, oldFolderID, false);
    if (result != LProcessResultDone)
        return result;
    LGoogleDriveGetFolderPart(to, folder);
    char newFolderID[kLCloudPathSize];
    result = LGoogleDriveFindFolder(pi, 0.6, 0.2, folder, newFolderID, true);
    if (result != LProcessResultDone)
        return result;
    // Adding and removing the same parent would leave the file in none.
    if (std::strcmp(oldFolderID, newFolderID) == 0) {
        pi.SetProgress(1);
        return LProcessResultDone;
    }
    LStringLongTemplate<char> path;
    gdriveshare::MakeItemPath(path, "/drive/v2/files/", fileID, "?addParents=");
    LGoogleDriveAppendURIEncoded(path, newFolderID);
    path.Append("&removeParents=");
    LGoogleDriveAppendURIEncoded(path, oldFolderID);
    path.Append("&supportsAllDrives=true");
    LStringLongTemplate<char> answer;
    LProcessInterfaceSubProcess put(pi, 0.8, 0.2);
    return LGoogleDriveSend(put, "PUT", path, token, nullptr, &answer, "application/json");
}

int LGoogleDrive::CreateSharingLink(LProcessInterface& pi, const char* remotePath, char* link)
{
    pi.SetStatus("Get sharing link of file on Google drive", 0);
    if (link)
        link[0] = 0;
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.02, *this, token);
    if (result != LProcessResultDone)
        return result;
    char id[kLCloudPathSize];
    result = LGoogleDriveFindItem(pi, 0.02, 0.48, remotePath, id);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> path;
    gdriveshare::MakeItemPath(path, "/drive/v2/files/", id, "/permissions?supportsAllDrives=true");
    const LStringLongTemplate<char> body("{\"role\":\"reader\",\"type\":\"anyone\",\"value\":\"\"}");
    LStringLongTemplate<char> answer;
    {
        LProcessInterfaceSubProcess post(pi, 0.5, 0.25);
        result = LGoogleDriveSend(post, "POST", path, token, &body, &answer, "application/json");
    }
    if (result != LProcessResultDone)
        return result;
    gdriveshare::MakeItemPath(path, "/drive/v2/files/", id, "");
    {
        LProcessInterfaceSubProcess get(pi, 0.75, 0.2);
        result = LGoogleDriveGet(get, path, nullptr, token, answer);
    }
    if (result != LProcessResultDone)
        return result;
    LJSONValueNamedTemplate<char> root;
    result = LGoogleDriveParse(pi, answer, root);
    if (result != LProcessResultDone)
        return result;
    if (!root.GetMember("alternateLink"))
        return LProcessResultFailed;
    if (link)
        root.GetString("alternateLink", link);
    pi.SetProgress(1);
    return LProcessResultDone;
}

int LGoogleDrive::ShareFolder(LProcessInterface& pi, const char* folder, const char* email, const char* message,
                              bool viewOnly)
{
    if (!email || !LEmail::ValidateAddressSingle(email))
        return LProcessResultFailed;
    char name[kLCloudPathSize];
    gdriveshare::GetFolderName(folder, name);
    char status[800];
    std::snprintf(status, sizeof status, "Sharing folder \"%s\" to \"%s\"", name, email);
    pi.SetStatus(status, 0);
    LStringLongTemplate<char> token;
    char id[kLCloudPathSize];
    int result = gdriveshare::CheckTokenAndFindFolder(pi, *this, folder, token, id);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> body;
    body.sprintf("{\"role\":\"%s\",\"type\":\"user\",\"value\":\"%J\"}", viewOnly ? "reader" : "writer", email);
    LStringLongTemplate<char> path;
    if (message && message[0]) {
        gdriveshare::MakeItemPath(path, "/drive/v2/files/", id, "/permissions?emailMessage=");
        LGoogleDriveAppendURIEncoded(path, message, kLCloudPathSize - 1);
        path.Append("&sendNotificationEmail=true&supportsAllDrives=true");
    } else {
        gdriveshare::MakeItemPath(path, "/drive/v2/files/", id, "/permissions?supportsAllDrives=true");
    }
    LStringLongTemplate<char> answer;
    LProcessInterfaceSubProcess post(pi, 0.5, 0.5);
    return LGoogleDriveSend(post, "POST", path, token, &body, &answer, "application/json");
}

int LGoogleDrive::UnshareFolder(LProcessInterface& pi, const char* folder, const char* email)
{
    if (!email || !LEmail::ValidateAddressSingle(email))
        return LProcessResultFailed;
    char name[kLCloudPathSize];
    gdriveshare::GetFolderName(folder, name);
    char status[800];
    std::snprintf(status, sizeof status, "Unsharing folder %s from %s", name, email);
    pi.SetStatus(status, 0);
    LStringLongTemplate<char> token;
    char folderID[kLCloudPathSize];
    int result = gdriveshare::CheckTokenAndFindFolder(pi, *this, folder, token, folderID);
    if (result != LProcessResultDone)
        return result;
    char permissionID[kLCloudPathSize];
    {
        LProcessInterfaceSubProcess lookup(pi, 0.5, 0.25);
        result = GetPermissionID(lookup, email, permissionID);
    }
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> path;
    gdriveshare::MakeItemPath(path, "/drive/v2/files/", folderID, "/permissions/");
    LGoogleDriveAppendURIEncoded(path, permissionID);
    path.Append("?supportsAllDrives=true");
    LProcessInterfaceSubProcess remove(pi, 0.75, 0.25);
    return LGoogleDriveSend(remove, "DELETE", path, token, nullptr, nullptr, "");
}

int LGoogleDrive::GetPermissionID(LProcessInterface& pi, const char* email, char* id)
{
    id[0] = 0;
    if (!email || !LEmail::ValidateAddressSingle(email))
        return LProcessResultFailed;
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenGet(pi, 0, 0.33, *this, token);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> path("/drive/v2/permissionIds/");
    LGoogleDriveAppendURIEncoded(path, email);
    LStringLongTemplate<char> answer;
    {
        LProcessInterfaceSubProcess get(pi, 0.33, 0.33);
        result = LGoogleDriveGet(get, path, nullptr, token, answer);
    }
    if (result != LProcessResultDone)
        return result;
    LJSONValueNamedTemplate<char> root;
    {
        LProcessInterfaceSubProcess parse(pi, 0.66, 0.34);
        result = LGoogleDriveParse(parse, answer, root);
    }
    if (result != LProcessResultDone)
        return result;
    root.GetString("id", id);
    return id[0] ? LProcessResultDone : LProcessResultFailed;
}

int LGoogleDrive::GetSharedFolderMembers(LProcessInterface& pi, const char* folder,
                                         LList<LCloudShareMember>& members)
{
    LStringLongTemplate<char> token;
    char id[kLCloudPathSize];
    int result = gdriveshare::CheckTokenAndFindFolder(pi, *this, folder, token, id);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> path;
    gdriveshare::MakeItemPath(path, "/drive/v2/files/", id, "/permissions?supportsAllDrives=true");
    LStringLongTemplate<char> answer;
    {
        LProcessInterfaceSubProcess get(pi, 0.5, 0.25);
        result = LGoogleDriveGet(get, path, nullptr, token, answer);
    }
    if (result != LProcessResultDone)
        return result;
    LJSONValueNamedTemplate<char> root;
    {
        LProcessInterfaceSubProcess parse(pi, 0.75, 0.25);
        result = LGoogleDriveParse(parse, answer, root);
    }
    if (result != LProcessResultDone)
        return result;
    const LJSONValueNamedTemplate<char>* items = root.GetMember("items");
    if (!items)
        return LProcessResultFailed;
    for (uint64_t i = 0; i < items->GetElementCount(); ++i) {
        const LJSONValueTemplate<char>* item = items->GetElement(i);
        char role[kLCloudPathSize];
        char address[kLCloudPathSize];
        item->GetString("role", role);
        item->GetString("emailAddress", address);
        LCloudShareMember* member = new (std::nothrow) LCloudShareMember(address, gdriveshare::AccessOfRole(role));
        if (!member)
            return LProcessResultFailed;
        gdriveshare::AddMemberOrdered(members, member);
    }
    pi.SetProgress(1);
    return LProcessResultDone;
}

int LGoogleDrive::MountSharedFolder(LProcessInterface& pi, LCloudFile& sharedFolder, const char* destination)
{
    char folder[kLCloudPathSize];
    LGoogleDriveGetFolderPart(destination, folder);
    return CreateShortcut(pi, sharedFolder, folder);
}

int LGoogleDrive::AddProperty(LProcessInterface& pi, const char* itemID, const char* key, const char* value)
{
    pi.SetStatus("Adding property...", 0);
    if (!itemID || !itemID[0])
        return LProcessResultFailed;
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenGet(pi, 0, 0.2, *this, token);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> body;
    body.sprintf("{\"key\":\"%J\",\"value\":\"%J\",\"visibility\":\"PUBLIC\"}", key ? key : "", value ? value : "");
    LStringLongTemplate<char> path;
    gdriveshare::MakeItemPath(path, "/drive/v2/files/", itemID, "/properties");
    LStringLongTemplate<char> answer;
    LProcessInterfaceSubProcess post(pi, 0.2, 0.8);
    return LGoogleDriveSend(post, "POST", path, token, &body, &answer, "application/json");
}

int LGoogleDrive::AddProperty(LProcessInterface& pi, LCloudFile& entry, const char* key, const char* value)
{
    return AddProperty(pi, entry.szServiceID, key, value);
}

int LGoogleDrive::AddFileProperty(LProcessInterface& pi, const char* file, const char* key, const char* value)
{
    char id[kLCloudPathSize];
    const int result = LGoogleDriveFindFile(pi, 0, 0.2, file, id, nullptr);
    if (result != LProcessResultDone)
        return result;
    LProcessInterfaceSubProcess add(pi, 0.2, 0.8);
    return AddProperty(add, id, key, value);
}

int LGoogleDrive::AddFolderProperty(LProcessInterface& pi, const char* folder, const char* key, const char* value)
{
    char id[kLCloudPathSize];
    const int result = LGoogleDriveFindFolder(pi, 0, 0.2, folder, id, false);
    if (result != LProcessResultDone)
        return result;
    LProcessInterfaceSubProcess add(pi, 0.2, 0.8);
    return AddProperty(add, id, key, value);
}

int LGoogleDrive::CreateShortcut(LProcessInterface& pi, const char* name, const char* targetID, const char* folder)
{
    char status[400];
    std::snprintf(status, sizeof status, "Creating shortcut to %s...", name ? name : "");
    pi.SetStatus(status, 0);
    if (!name || !name[0] || !targetID || !targetID[0])
        return LProcessResultFailed;
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenGet(pi, 0, 0.2, *this, token);
    if (result != LProcessResultDone)
        return result;
    char folderID[kLCloudPathSize];
    result = LGoogleDriveFindFolder(pi, 0.2, 0.2, folder, folderID, false);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> body;
    body.sprintf("{\"title\":\"%J\",\"mimeType\":\"%J\",\"shortcutDetails\":{\"targetId\":\"%J\"},"
                 "\"parents\":[{\"id\":\"%J\"}]}",
                 name, kLGoogleDriveShortcutType, targetID, folderID);
    LStringLongTemplate<char> answer;
    {
        LProcessInterfaceSubProcess post(pi, 0.4, 0.3);
        result = LGoogleDriveSend(post, "POST", "/drive/v2/files", token, &body, &answer, "application/json");
    }
    if (result != LProcessResultDone)
        return result;
    LJSONValueNamedTemplate<char> root;
    {
        LProcessInterfaceSubProcess parse(pi, 0.7, 0.3);
        result = LGoogleDriveParse(parse, answer, root);
    }
    if (result != LProcessResultDone)
        return result;
    char id[kLCloudPathSize];
    root.GetString("id", id);
    return id[0] ? LProcessResultDone : LProcessResultFailed;
}

int LGoogleDrive::CreateShortcut(LProcessInterface& pi, LCloudFile& entry, const char* folder)
{
    return CreateShortcut(pi, entry.szName, entry.szServiceID, folder);
}

int LGoogleDrive::CreateFileShortcut(LProcessInterface& pi, const char* file, const char* folder)
{
    char id[kLCloudPathSize];
    const int result = LGoogleDriveFindFile(pi, 0, 0.2, file, id, nullptr);
    if (result != LProcessResultDone)
        return result;
    char name[kLCloudPathSize];
    LGoogleDriveGetLastPart(file, name);
    LProcessInterfaceSubProcess create(pi, 0.2, 0.8);
    return CreateShortcut(create, name, id, folder);
}

int LGoogleDrive::CreateFolderShortcut(LProcessInterface& pi, const char* folder, const char* targetFolder)
{
    char id[kLCloudPathSize];
    const int result = LGoogleDriveFindFolder(pi, 0, 0.2, folder, id, false);
    if (result != LProcessResultDone)
        return result;
    char name[kLCloudPathSize];
    gdriveshare::GetFolderName(folder, name);
    LProcessInterfaceSubProcess create(pi, 0.2, 0.8);
    return CreateShortcut(create, name, id, targetFolder);
}
