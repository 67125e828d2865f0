#include "library/net/LGoogleDrive.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "library/core/LEncoders.h"
#include "library/core/LFile.h"
#include "library/core/LMergeSort.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/net/LGoogleAuth.h"
#include "library/net/LGoogleDriveRequests.h"
#include "library/net/LHTTP.h"
#include "library/net/LIPConnect.h"
#include "library/net/LIPSocket.h"
#include "library/net/LJSON.h"
#include "library/net/LOAuthHTTP.h"

namespace {
namespace gdrive {

constexpr const char* kTopFolderID = "root";

// The scope address of a sign-in scope; null for a value outside 0 to 2.
const char* ScopeAddress(LCloudAuthScope scope)
{
    switch (scope) {
    case LCloudAuthScopeAppFiles: return kLGoogleAuthScopeDriveFile;
    case LCloudAuthScopeReadOnly: return kLGoogleAuthScopeDriveReadOnly;
    case LCloudAuthScopeFull: return kLGoogleAuthScopeDrive;
    default: return nullptr;
    }
}

// Titles may hold "/", which would split a path part in two.
void CopyTitle(char* out, const char* title)
{
    LCloudCopyText(out, title);
    for (char* p = out; *p; ++p)
        if (*p == '/')
            *p = '_';
}

bool IsTopFolderPath(const char* path) { return !path || !path[0] || std::strcmp(path, "/") == 0; }

const char* MediaTypeOfPath(const char* path)
{
    char extension[kLCloudPathSize];
    if (!LFile::_GetFileExtensionFromPath(extension, path))
        extension[0] = 0;
    static const struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".zip", "application/zip"}, {".bkz", "application/zip"}, {".bmp", "image/bmp"},
        {".gif", "image/gif"},       {".jpg", "image/jpeg"},      {".png", "image/png"},
        {".tiff", "image/tiff"},
    };
    for (const auto& type : kTypes)
        if (strcasecmp(extension, type.extension) == 0)
            return type.type;
    return "application/octet-stream";
}

// The kind of one listed item from its "shortcutDetails": false when a
// shortcut says nothing of its target's kind.
bool ShortcutTargetKind(const LJSONValueTemplate<char>& item, bool& folder)
{
    const LJSONValueNamedTemplate<char>* details = item.GetMember("shortcutDetails");
    if (!details)
        return false;
    char type[kLCloudPathSize];
    details->GetString("targetMimeType", type);
    if (!type[0])
        return false;
    folder = std::strcmp(type, kLGoogleDriveFolderType) == 0;
    return true;
}

// A listing longer than one page goes on with the page token of the
// answer; a service that never stops paging, or pages without end, fails
// instead of exhausting memory.
constexpr int kMaxPages = 1000;
constexpr uint64_t kMaxListed = 200000;

// Runs each page of a listing through page(root); the first page reports
// into getScale of the progress from getOffset on, with its parse after it.
template <class F>
int ForEachPage(LProcessInterface& pi, const LStringLongTemplate<char>& query, const LStringLongTemplate<char>& token,
                double getOffset, double getScale, double parseScale, F&& page)
{
    LStringLongTemplate<char> pageToken;
    for (int count = 0; count < kMaxPages; ++count) {
        LStringLongTemplate<char> pageQuery(query);
        if (!pageToken.IsEmpty()) {
            pageQuery.Append("&pageToken=");
            LGoogleDriveAppendURIEncoded(pageQuery, pageToken);
        }
        const bool first = count == 0;
        LStringLongTemplate<char> answer;
        int result;
        {
            LProcessInterfaceSubProcess get(pi, first ? getOffset : getOffset + getScale, first ? getScale : 0);
            result = LGoogleDriveGet(get, "/drive/v2/files", pageQuery, token, answer);
        }
        if (result != LProcessResultDone)
            return result;
        LJSONValueNamedTemplate<char> root;
        {
            LProcessInterfaceSubProcess parse(pi, getOffset + getScale, first ? parseScale : 0);
            result = LGoogleDriveParse(parse, answer, root);
        }
        if (result != LProcessResultDone)
            return result;
        result = page(static_cast<const LJSONValueTemplate<char>&>(root));
        if (result != LProcessResultDone)
            return result;
        const LJSONValueNamedTemplate<char>* next = root.GetMember("nextPageToken");
        if (!next || next->GetType() != kLJSONString || !next->GetText() || !next->GetText()[0])
            return LProcessResultDone;
        if (std::strcmp(next->GetText(), pageToken.GetString()) == 0)
            return LProcessResultFailed;
        pageToken = next->GetText();
    }
    return LProcessResultFailed;
}

// Frees the folder table on every path out of the walk.
struct ResourceList {
    ~ResourceList()
    {
        while (head) {
            LGoogleDriveResource* next = head->next;
            delete head;
            head = next;
        }
    }
    LGoogleDriveResource* head = nullptr;
    LGoogleDriveResource** tail = &head;
    uint64_t count = 0;
};

int AddFolderRows(const LJSONValueTemplate<char>& root, ResourceList& table);

// The folder table: every folder and every shortcut to a folder, each
// under its first parent.
int ReadFolderTable(LProcessInterface& pi, const LStringLongTemplate<char>& token, ResourceList& table)
{
    LStringLongTemplate<char> query("q=");
    LGoogleDriveAppendURIEncoded(query, "(mimeType='application/vnd.google-apps.folder' or "
                                        "mimeType='application/vnd.google-apps.shortcut') and trashed=false");
    query.Append("&fields=nextPageToken,items(id,title,parents,mimeType,shortcutDetails)");
    return ForEachPage(pi, query, token, 0, 0.8, 0.1,
                       [&](const LJSONValueTemplate<char>& root) { return AddFolderRows(root, table); });
}

int AddFolderRows(const LJSONValueTemplate<char>& root, ResourceList& table)
{
    const LJSONValueNamedTemplate<char>* items = root.GetMember("items");
    if (!items)
        return LProcessResultFailed;
    for (uint64_t i = 0; i < items->GetElementCount(); ++i) {
        const LJSONValueTemplate<char>* item = items->GetElement(i);
        char title[kLCloudPathSize];
        char parent[kLCloudPathSize];
        char id[kLCloudPathSize];
        char type[kLCloudPathSize];
        LGoogleDriveGetString(item, "title", title);
        LGoogleDriveGetString(item, "mimeType", type);
        std::strcpy(parent, kTopFolderID);
        const LJSONValueNamedTemplate<char>* parents = item->GetMember("parents");
        const LJSONValueTemplate<char>* first = parents ? parents->GetElement(0) : nullptr;
        if (first) {
            const LJSONValueNamedTemplate<char>* isRoot = first->GetMember("isRoot");
            if (!(isRoot && isRoot->GetType() == kLJSONBoolean && isRoot->GetBoolean()))
                first->GetString("id", parent);
        }
        if (std::strcmp(type, kLGoogleDriveShortcutType) == 0) {
            const LJSONValueNamedTemplate<char>* details = item->GetMember("shortcutDetails");
            if (!details)
                return LProcessResultFailed;
            details->GetString("targetId", id);
            if (!id[0])
                return LProcessResultFailed;
            // A shortcut to a file can be no step of a folder path.
            bool folder = true;
            if (ShortcutTargetKind(*item, folder) && !folder)
                continue;
        } else {
            LGoogleDriveGetString(item, "id", id);
        }
        char cleanTitle[kLCloudPathSize];
        CopyTitle(cleanTitle, title);
        if (table.count == kMaxListed)
            return LProcessResultFailed;
        LGoogleDriveResource* row = new (std::nothrow) LGoogleDriveResource(cleanTitle, parent, id);
        if (!row)
            return LProcessResultFailed;
        *table.tail = row;
        table.tail = &row->next;
        ++table.count;
    }
    return LProcessResultDone;
}

// Creates a folder of that title in the parent; its identifier into id.
int CreateFolderIn(LProcessInterface& pi, const LStringLongTemplate<char>& token, const char* title,
                   const char* parent, char* id)
{
    id[0] = 0;
    LStringLongTemplate<char> body;
    body.sprintf("{\"title\":\"%J\",\"parents\":[{\"id\":\"%J\"}],\"mimeType\":\"%J\"}", title, parent,
                 kLGoogleDriveFolderType);
    LStringLongTemplate<char> answer;
    int result = LGoogleDriveSend(pi, "POST", "/drive/v2/files?supportsAllDrives=true", token, &body, &answer,
                                  "application/json");
    if (result != LProcessResultDone)
        return result;
    LJSONValueNamedTemplate<char> root;
    result = LGoogleDriveParse(pi, answer, root);
    if (result != LProcessResultDone)
        return result;
    root.GetString("id", id);
    // Without an identifier the next part would be made nowhere.
    return id[0] ? LProcessResultDone : LProcessResultFailed;
}

// The answer of an upload, read into a bounded buffer: by its length, by
// its chunks, or up to the end of the connection.
constexpr uint64_t kUploadAnswerLimit = 1u << 20;
constexpr int kUploadHeaderLineLimit = 256;

template <class S>
int ReadLineBounded(LProcessInterface& pi, S& socket, char* line, uint64_t size, unsigned ms)
{
    LFixedLengthStringWriterTemplate<char> writer(line, size - 1);
    const int result = ProcessRecvLineToWriter(pi, socket, writer, ms);
    writer.Finish();
    return result;
}

template <class S>
int ReadUploadAnswer(LProcessInterface& pi, S& socket, LStringLongTemplate<char>& answer)
{
    char line[8192];
    bool haveLength = false;
    bool chunked = false;
    size_t length = 0;
    for (int count = 0;; ++count) {
        if (count == kUploadHeaderLineLimit)
            return LProcessResultFailed;
        const int result = ReadLineBounded(pi, socket, line, sizeof line, 60000);
        if (result != LProcessResultDone)
            return result;
        if (!line[0])
            break;
        if (!haveLength && strncasecmp(line, "Content-Length:", 15) == 0) {
            char normal[sizeof line];
            std::snprintf(normal, sizeof normal, "Content-Length:%s", line + 15);
            haveLength = LHTTPParseContentLength(length, normal);
            if (!haveLength)
                return LProcessResultFailed;
        } else if (strncasecmp(line, "Transfer-Encoding:", 18) == 0) {
            const char* p = line + 18;
            while (*p == ' ')
                ++p;
            chunked = strncasecmp(p, "chunked", 7) == 0;
        }
    }
    LVector<unsigned char> bytes;
    if (haveLength) {
        if (length > kUploadAnswerLimit)
            return LProcessResultFailed;
        const int result = ProcessRecvBytes(pi, socket, length, bytes, 60000);
        if (result != LProcessResultDone)
            return result;
        answer.Append(reinterpret_cast<const char*>(bytes.GetItems()), bytes.GetCount());
        return LProcessResultDone;
    }
    if (chunked) {
        for (;;) {
            int result = ReadLineBounded(pi, socket, line, sizeof line, 60000);
            if (result != LProcessResultDone)
                return result;
            char* end = nullptr;
            const unsigned long long size = std::strtoull(line, &end, 16);
            if (end == line)
                return LProcessResultFailed;
            if (size == 0)
                return LProcessResultDone;
            if (size > kUploadAnswerLimit || answer.GetLength() + size > kUploadAnswerLimit)
                return LProcessResultFailed;
            result = ProcessRecvBytes(pi, socket, static_cast<size_t>(size), bytes, 60000);
            if (result != LProcessResultDone)
                return result;
            answer.Append(reinterpret_cast<const char*>(bytes.GetItems()), bytes.GetCount());
            char crlf[2];
            result = ProcessRecvBytes(pi, socket, crlf, 2, 60000);
            if (result != LProcessResultDone)
                return result;
        }
    }
    // Whatever comes until the end of the connection or a quiet minute.
    for (;;) {
        char piece[4096];
        size_t received = 0;
        const int result = ProcessRecvReady(pi, socket, piece, sizeof piece, received, 60000);
        if (result == LProcessResultStopped)
            return result;
        if (received == 0)
            return LProcessResultDone;
        if (answer.GetLength() + received > kUploadAnswerLimit)
            return LProcessResultFailed;
        answer.Append(piece, received);
        if (result != LProcessResultDone)
            return LProcessResultDone;
    }
}

// The parts of the interface address: TLS or not, the host, the port.
struct InterfaceAddress {
    bool tls = true;
    char host[kLCloudPathSize] = {};
    uint16_t port = 443;
};

void SplitInterfaceAddress(InterfaceAddress& out)
{
    LStringLongTemplate<char> address;
    LGoogleDrive::GetInterfaceAddress(address);
    const char* p = address.GetString();
    const char* scheme = std::strstr(p, "://");
    if (scheme) {
        out.tls = static_cast<size_t>(scheme - p) == 5 && strncasecmp(p, "https", 5) == 0;
        p = scheme + 3;
    }
    out.port = out.tls ? 443 : 80;
    size_t n = 0;
    while (p[n] && p[n] != '/' && p[n] != ':' && p[n] != '?' && n < sizeof out.host - 1) {
        out.host[n] = p[n];
        ++n;
    }
    out.host[n] = 0;
    if (p[n] == ':') {
        const unsigned long port = std::strtoul(p + n + 1, nullptr, 10);
        if (port > 0 && port < 65536)
            out.port = static_cast<uint16_t>(port);
    }
}

// The upload's conversation once the connection stands.
int SendUpload(LProcessInterface& pi, LSSLSocketTCP& socket, const InterfaceAddress& address, LReadFile& file,
               uint64_t size, const LStringLongTemplate<char>& token, const char* itemID, const char* folderID,
               const char* title, const char* mediaType, char* link)
{
    LStringLongTemplate<char> metadata;
    {
        LJSONWriterTemplate<char> writer(metadata);
        writer.BeginObject();
        writer.AddString("title", title);
        writer.BeginArray("parents");
        writer.BeginObject();
        writer.AddString("id", folderID);
        writer.EndObject();
        writer.EndArray();
        writer.EndObject();
    }
    LStringLongTemplate<char> preamble;
    preamble.sprintf("--%s\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n%s\r\n\r\n--%s\r\n"
                     "Content-Type: %s\r\n\r\n",
                     kLGoogleDriveUploadBoundary, metadata.GetString(), kLGoogleDriveUploadBoundary, mediaType);
    LStringLongTemplate<char> closing;
    closing.sprintf("\r\n--%s--", kLGoogleDriveUploadBoundary);

    LStringLongTemplate<char> head;
    head.sprintf("%s /upload/drive/v2/files%s%s?uploadType=multipart&supportsAllDrives=true HTTP/1.1\r\n"
                 "Host: %s\r\nAuthorization: Bearer %s\r\n"
                 "Content-Type: multipart/related; boundary=\"%s\"\r\nContent-Length: %llu\r\n\r\n",
                 itemID ? "PUT" : "POST", itemID ? "/" : "", itemID ? itemID : "", address.host, token.GetString(),
                 kLGoogleDriveUploadBoundary,
                 static_cast<unsigned long long>(preamble.GetLength() + size + closing.GetLength()));

    pi.SetStatus("Sending Request...", 1);
    int result;
    {
        LProcessInterfaceSubProcess step(pi, 0.1, 0.05);
        result = ProcessSend(step, socket, head.GetString(), head.GetLength(), 20000);
    }
    if (result == LProcessResultDone) {
        LProcessInterfaceSubProcess step(pi, 0.15, 0.05);
        result = ProcessSend(step, socket, preamble.GetString(), preamble.GetLength(), 20000);
    }
    if (result != LProcessResultDone)
        return result;

    constexpr uint64_t kBlock = 32768;
    unsigned char* block = new (std::nothrow) unsigned char[kBlock];
    if (!block)
        return LProcessResultFailed;
    uint64_t sent = 0;
    while (sent < size && !pi.IsToStop()) {
        const uint64_t want = size - sent < kBlock ? size - sent : kBlock;
        if (file.Read(block, want) != want) {
            delete[] block;
            return LProcessResultFailed;
        }
        LProcessInterfaceSubProcess step(pi, 0.2 + 0.7 * static_cast<double>(sent) / static_cast<double>(size),
                                         0.7 * static_cast<double>(want) / static_cast<double>(size));
        result = ProcessSend(step, socket, block, static_cast<size_t>(want), 47768);
        if (result != LProcessResultDone) {
            delete[] block;
            return result;
        }
        sent += want;
        if (size < 65537) {
            pi.SetStatus("Uploading file...", 1);
        } else {
            char status[128];
            std::snprintf(status, sizeof status, "Uploading file... [%llu of %llu KB]",
                          static_cast<unsigned long long>(sent / 1024), static_cast<unsigned long long>(size / 1024));
            pi.SetStatus(status, 1);
        }
        pi.SetProgress(0.2 + 0.7 * static_cast<double>(sent) / static_cast<double>(size));
    }
    delete[] block;
    if (sent < size)
        return LProcessResultStopped;

    {
        LProcessInterfaceSubProcess step(pi, 0.9, 0.05);
        result = ProcessSend(step, socket, closing.GetString(), closing.GetLength(), 20000);
    }
    if (result != LProcessResultDone)
        return result;
    char line[8192];
    {
        LProcessInterfaceSubProcess step(pi, 0.95, 0.04);
        result = ReadLineBounded(step, socket, line, sizeof line, 20000);
    }
    if (result != LProcessResultDone)
        return result;
    const int status = LHTTPGetReturnCode(line);
    if (status < 200 || status > 299)
        return LProcessResultFailed;
    LStringLongTemplate<char> answer;
    result = ReadUploadAnswer(pi, socket, answer);
    if (result != LProcessResultDone)
        return result;
    LJSONValueNamedTemplate<char> root;
    result = LGoogleDriveParse(pi, answer, root);
    if (result != LProcessResultDone)
        return result;
    const LJSONValueNamedTemplate<char>* alternate = root.GetMember("alternateLink");
    if (!alternate)
        return LProcessResultFailed;
    if (link)
        root.GetString("alternateLink", link);
    pi.SetProgress(1);
    return LProcessResultDone;
}

} // namespace gdrive
} // namespace

// ---- Shared pieces ----

void LGoogleDriveGetLastPart(const char* path, char* out)
{
    const char* last = path ? path : "";
    for (const char* p = last; *p; ++p)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    LCloudCopyText(out, last);
}

bool LGoogleDriveReadToken(LStringLongTemplate<char>& token)
{
    LUserSettingGetPassword(kLGoogleDriveAuthSection, "AccessToken", "", token);
    return !token.IsEmpty();
}

int LGoogleDriveTokenCheck(LProcessInterface& pi, const LGoogleDrive& drive, LStringLongTemplate<char>& token)
{
    token.Empty();
    const int result = drive.AccessTokenRefreshIfExpired(pi, LCloudAuthScopeAppFiles);
    if (result != LProcessResultDone)
        return result;
    return LGoogleDriveReadToken(token) ? LProcessResultDone : LProcessResultFailed;
}

void LGoogleDriveGetFolderPart(const char* path, char* out)
{
    if (!LFile::_GetFolderFromPath(out, path ? path : ""))
        out[0] = 0;
}

int LGoogleDriveTokenCheck(LProcessInterface& pi, double offset, double scale, const LGoogleDrive& drive,
                           LStringLongTemplate<char>& token)
{
    LProcessInterfaceSubProcess check(pi, offset, scale);
    return LGoogleDriveTokenCheck(check, drive, token);
}

int LGoogleDriveTokenGet(LProcessInterface& pi, double offset, double scale, const LGoogleDrive& drive,
                         LStringLongTemplate<char>& token)
{
    LProcessInterfaceSubProcess read(pi, offset, scale);
    return drive.AccessTokenGet(read, token);
}

int LGoogleDriveFindFolder(LProcessInterface& pi, double offset, double scale, const char* path, char* id,
                           bool create)
{
    LProcessInterfaceSubProcess lookup(pi, offset, scale);
    return LGoogleDrive::GetFolderID(lookup, path, id, create);
}

int LGoogleDriveFindFile(LProcessInterface& pi, double offset, double scale, const char* path, char* id,
                         char* revision)
{
    char unused[kLCloudPathSize];
    LProcessInterfaceSubProcess lookup(pi, offset, scale);
    return LGoogleDrive::GetFileID(lookup, path, id, revision ? revision : unused);
}

int LGoogleDriveFindItem(LProcessInterface& pi, double offset, double scale, const char* path, char* id)
{
    char revision[kLCloudPathSize];
    LProcessInterfaceSubProcess lookup(pi, offset, scale);
    const int result = LGoogleDrive::GetFileID(lookup, path, id, revision);
    if (result != LProcessResultFailed)
        return result;
    return LGoogleDrive::GetFolderID(lookup, path, id, false);
}

int LGoogleDriveFindTarget(LProcessInterface& pi, double offset, double scale, const char* path, char* title,
                           char* folderID)
{
    LGoogleDriveGetLastPart(path, title);
    if (!title[0])
        return LProcessResultFailed;
    char folder[kLCloudPathSize];
    LGoogleDriveGetFolderPart(path, folder);
    return LGoogleDriveFindFolder(pi, offset, scale, folder, folderID, true);
}

void LGoogleDriveAppendQuoted(LStringLongTemplate<char>& out, const char* text)
{
    out.Append('\'');
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'' || *p == '\\')
            out.Append('\\');
        out.Append(*p);
    }
    out.Append('\'');
}

void LGoogleDriveAppendURIEncoded(LStringLongTemplate<char>& out, const char* text, uint64_t limit)
{
    uint64_t written = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        char escape[4] = {};
        LFixedLengthStringWriterTemplate<char> writer(escape, 3);
        LURIEncodeToWriterDirect(writer, *p);
        writer.Finish();
        const uint64_t n = writer.GetLength();
        if (written + n > limit)
            break;
        out.Append(escape);
        written += n;
    }
}

int LGoogleDriveGet(LProcessInterface& pi, const char* path, const char* query, const LStringLongTemplate<char>& token,
                    LStringLongTemplate<char>& response)
{
    LStringLongTemplate<char> url;
    LGoogleDrive::GetInterfaceAddress(url);
    url.Append(path);
    LStringLongTemplate<char> headers;
    headers.sprintf("Authorization: Bearer %s", token.GetString());
    const LStringLongTemplate<char> queryText(query ? query : "");
    return LOAuthHTTPGetData(pi, url, queryText, headers, nullptr, &response, nullptr, false, nullptr);
}

int LGoogleDriveSend(LProcessInterface& pi, const char* method, const char* path,
                     const LStringLongTemplate<char>& token, const LStringLongTemplate<char>* body,
                     LStringLongTemplate<char>* response, const char* contentType)
{
    LStringLongTemplate<char> url;
    LGoogleDrive::GetInterfaceAddress(url);
    url.Append(path);
    LStringLongTemplate<char> headers;
    headers.sprintf("Authorization: Bearer %s", token.GetString());
    const LStringLongTemplate<char> none;
    return LOAuthHTTPPutPostData(pi, method, url, headers, none, nullptr, body ? body : &none, response,
                                 contentType, kLOAuthHTTPStatusLimitMs);
}

int LGoogleDriveParse(LProcessInterface& pi, const LStringLongTemplate<char>& text,
                      LJSONValueNamedTemplate<char>& root)
{
    LJSONValueReaderTemplate<char> reader;
    return reader.Read(pi, root, text.GetString());
}

void LGoogleDriveGetString(const LJSONValueTemplate<char>* value, const char* name, char* out)
{
    out[0] = 0;
    if (value)
        value->GetString(name, out);
}

// ---- The client ----

LGoogleDriveResource::LGoogleDriveResource(const char* title_, const char* parent_, const char* id_) : next(nullptr)
{
    LCloudCopyText(title, title_);
    LCloudCopyText(parent, parent_);
    LCloudCopyText(id, id_);
}

void LGoogleDrive::GetInterfaceAddress(LStringLongTemplate<char>& out)
{
    LOAuthHTTPConfigAddress(kLGoogleDriveSettingsSection, kLGoogleDriveSettingAddress, kLGoogleDriveDefaultAddress,
                            out);
}

int LGoogleDrive::TestAuthorizationStatus(LProcessInterface& pi, LCloudAuthResult& result, LCloudAuthScope scope)
{
    result = LCloudAuthAuthorized;
    const char* address = gdrive::ScopeAddress(scope);
    if (address) {
        const int renewed = LGoogleAuthRefresh(pi, kLGoogleDriveAuthSection, address, nullptr);
        if (renewed != LProcessResultFailed)
            return renewed;
    }
    result = LCloudAuthNotAuthorized;
    return LProcessResultFailed;
}

int LGoogleDrive::AuthorizeApplication(LProcessInterface& pi, LCloudAuthScope scope)
{
    pi.SetStatus("Checking authorization status", 0);
    LCloudAuthResult status = LCloudAuthNotAuthorized;
    int result;
    {
        LProcessInterfaceSubProcess test(pi, 0, 0.2);
        result = TestAuthorizationStatus(test, status, scope);
    }
    if (result == LProcessResultDone || result == LProcessResultStopped)
        return result;
    pi.SetStatus("Authorizing", 0);
    const char* address = gdrive::ScopeAddress(scope);
    if (!address)
        return LProcessResultFailed;
    LProcessInterfaceSubProcess login(pi, 0.2, 0.8);
    return LGoogleAuthLogin(login, kLGoogleDriveAuthSection, address, nullptr);
}

int LGoogleDrive::DeAuthorizeApplication()
{
    LUserSettingDeleteSection(kLGoogleDriveAuthSection);
    return LProcessResultDone;
}

int LGoogleDrive::AccessTokenRefreshIfExpired(LProcessInterface& pi, LCloudAuthScope scope) const
{
    LStringLongTemplate<char> token;
    LGoogleDriveReadToken(token);
    const long expires = LUserSettingGet<long>(kLGoogleDriveAuthSection, "AccessTokenExpires", 0);
    const int32_t left = static_cast<int32_t>(static_cast<int64_t>(expires) - static_cast<int64_t>(std::time(nullptr)));
    if (!token.IsEmpty() && expires > 0 && left >= kLOAuthRenewSeconds)
        return LProcessResultDone;
    const char* address = gdrive::ScopeAddress(scope);
    if (address) {
        const int result = LGoogleAuthRefresh(pi, kLGoogleDriveAuthSection, address, nullptr);
        if (result != LProcessResultFailed)
            return result;
    }
    // The next use must sign in again.
    LUserSettingDeleteSection(kLGoogleDriveAuthSection);
    return LProcessResultFailed;
}

int LGoogleDrive::AccessTokenGet(LProcessInterface& pi, LStringLongTemplate<char>& token) const
{
    token.Empty();
    int result;
    {
        LProcessInterfaceSubProcess check(pi, 0, 0.5);
        result = AccessTokenRefreshIfExpired(check, LCloudAuthScopeAppFiles);
    }
    if (result != LProcessResultDone)
        return result;
    if (!LGoogleDriveReadToken(token))
        return LProcessResultFailed;
    pi.SetProgress(1);
    return LProcessResultDone;
}

int LGoogleDrive::GetFolderID(LProcessInterface& pi, const char* path, char* id, bool create)
{
    id[0] = 0;
    LStringLongTemplate<char> token;
    if (!LGoogleDriveReadToken(token))
        return LProcessResultFailed;
    if (gdrive::IsTopFolderPath(path)) {
        std::strcpy(id, gdrive::kTopFolderID);
        return LProcessResultDone;
    }
    gdrive::ResourceList table;
    int result = gdrive::ReadFolderTable(pi, token, table);
    if (result != LProcessResultDone)
        return result;

    pi.SetProgressIndeterminateOn();
    char parent[kLCloudPathSize];
    std::strcpy(parent, gdrive::kTopFolderID);
    const char* p = path[0] == '/' ? path + 1 : path;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length == 0)
            break;
        char part[kLCloudPathSize * 2];
        const size_t copied = length < sizeof part - 1 ? length : sizeof part - 1;
        std::memcpy(part, p, copied);
        part[copied] = 0;
        char title[kLCloudPathSize];
        LCloudCopyText(title, part);

        const LGoogleDriveResource* match = nullptr;
        for (const LGoogleDriveResource* row = table.head; row && !match; row = row->next)
            if (std::strcmp(row->parent, parent) == 0 && std::strcmp(row->title, title) == 0)
                match = row;
        if (match) {
            std::strcpy(parent, match->id);
        } else if (!create) {
            pi.SetProgressIndeterminateOff();
            return LProcessResultFailed;
        } else {
            char created[kLCloudPathSize];
            result = gdrive::CreateFolderIn(pi, token, title, parent, created);
            if (result != LProcessResultDone) {
                pi.SetProgressIndeterminateOff();
                return result;
            }
            std::strcpy(parent, created);
        }
        p += length;
        if (*p == '/')
            ++p;
    }
    pi.SetProgressIndeterminateOff();
    pi.SetProgress(1);
    std::strcpy(id, parent);
    return LProcessResultDone;
}

int LGoogleDrive::GetFileID(LProcessInterface& pi, const char* path, char* id, char* revision)
{
    id[0] = 0;
    revision[0] = 0;
    LStringLongTemplate<char> token;
    if (!LGoogleDriveReadToken(token))
        return LProcessResultFailed;
    char folder[kLCloudPathSize];
    LGoogleDriveGetFolderPart(path, folder);
    char folderID[kLCloudPathSize];
    int result = LGoogleDriveFindFolder(pi, 0, 0.45, folder, folderID, false);
    if (result != LProcessResultDone)
        return result;
    char title[kLCloudPathSize];
    LGoogleDriveGetLastPart(path, title);

    LStringLongTemplate<char> expression;
    LGoogleDriveAppendQuoted(expression, folderID);
    expression.Append(" in parents and title=");
    LGoogleDriveAppendQuoted(expression, title);
    expression.Append(" and mimeType!='application/vnd.google-apps.folder' and trashed=false");
    LStringLongTemplate<char> query("q=");
    LGoogleDriveAppendURIEncoded(query, expression);
    query.Append("&fields=items(id,headRevisionId)");
    LStringLongTemplate<char> answer;
    LProcessInterfaceSubProcess get(pi, 0.45, 0.45);
    result = LGoogleDriveGet(get, "/drive/v2/files", query, token, answer);
    if (result != LProcessResultDone)
        return result;
    LJSONValueNamedTemplate<char> root;
    result = LGoogleDriveParse(pi, answer, root);
    if (result != LProcessResultDone)
        return result;
    const LJSONValueNamedTemplate<char>* items = root.GetMember("items");
    const LJSONValueTemplate<char>* first = items ? items->GetElement(0) : nullptr;
    if (!first)
        return LProcessResultFailed;
    first->GetString("id", id);
    first->GetString("headRevisionId", revision);
    // An item without an identifier cannot be addressed.
    return id[0] ? LProcessResultDone : LProcessResultFailed;
}

int LGoogleDrive::UploadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, char* link,
                             bool overwrite, char*)
{
    pi.SetStatus("Uploading file to Google Drive", 0);
    if (!localPath || !LFile::TestFileExists(localPath))
        return LProcessResultFailed;
    if (pi.IsToStop())
        return LProcessResultStopped;
    // A file that cannot be read costs no request and makes no folder.
    LReadFile file;
    if (!file.Open(localPath, 1000))
        return LProcessResultFailed;
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.02, *this, token);
    if (result != LProcessResultDone)
        return result;
    char title[kLCloudPathSize];
    char folderID[kLCloudPathSize];
    result = LGoogleDriveFindTarget(pi, 0.02, 0.03, remotePath, title, folderID);
    if (result != LProcessResultDone)
        return result;
    char itemID[kLCloudPathSize] = {};
    if (overwrite) {
        result = LGoogleDriveFindFile(pi, 0.03, 0.05, remotePath, itemID, nullptr);
        if (result == LProcessResultStopped)
            return result;
        if (result != LProcessResultDone)
            itemID[0] = 0;
    }

    const uint64_t size = file.GetSize64();
    gdrive::InterfaceAddress address;
    gdrive::SplitInterfaceAddress(address);
    LSSLSocketTCP socket;
    {
        LProcessInterfaceSubProcess connect(pi, 0.05, 0.1);
        LIPAddressMultiHomedWithPort addresses;
        addresses.m_port = address.port;
        addresses.m_list.Resolve(address.host);
        socket.SetHostName(address.host);
        result = ProcessConnect(connect, socket, address.host, addresses, 20000);
        if (result == LProcessResultDone && address.tls && !socket.ConvertSocketToSSLTimeOut(20000))
            result = LProcessResultFailed;
    }
    if (result != LProcessResultDone)
        return result;
    result = gdrive::SendUpload(pi, socket, address, file, size, token, itemID[0] ? itemID : nullptr, folderID,
                                title, gdrive::MediaTypeOfPath(localPath), link);
    socket.CloseSocketAndContext();
    return result;
}

int LGoogleDrive::DownloadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, unsigned,
                               const char*)
{
    pi.SetStatus("Downloading file from Google Drive", 0);
    pi.SetStatus("Downloading File...", 1);
    if (!localPath || !localPath[0])
        return LProcessResultFailed;
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.02, *this, token);
    if (result != LProcessResultDone)
        return result;
    char id[kLCloudPathSize];
    char revision[kLCloudPathSize];
    result = LGoogleDriveFindFile(pi, 0.02, 0.13, remotePath, id, revision);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> url;
    GetInterfaceAddress(url);
    url.Append("/drive/v2/files/");
    LGoogleDriveAppendURIEncoded(url, id);
    LStringLongTemplate<char> query("revisionID=");
    LGoogleDriveAppendURIEncoded(query, revision);
    query.Append("&alt=media&supportsAllDrives=true");
    LStringLongTemplate<char> headers;
    headers.sprintf("Authorization: Bearer %s", token.GetString());
    LProcessInterfaceSubProcess get(pi, 0.15, 0.85);
    return LOAuthHTTPGetData(get, url, query, headers, localPath, nullptr, nullptr, true, nullptr);
}

int LGoogleDrive::Delete(LProcessInterface& pi, const char* remotePath, unsigned)
{
    pi.SetStatus("Moving Google Drive file to trash", 0);
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.02, *this, token);
    if (result != LProcessResultDone)
        return result;
    char id[kLCloudPathSize];
    result = LGoogleDriveFindItem(pi, 0.02, 0.48, remotePath, id);
    if (result != LProcessResultDone)
        return result;
    // The top folder itself is never thrown away.
    if (std::strcmp(id, gdrive::kTopFolderID) == 0)
        return LProcessResultFailed;
    LStringLongTemplate<char> path("/drive/v2/files/");
    LGoogleDriveAppendURIEncoded(path, id);
    path.Append("/trash");
    LProcessInterfaceSubProcess post(pi, 0.5, 0.5);
    return LGoogleDriveSend(post, "POST", path, token, nullptr, nullptr, "application/x-www-form-urlencoded");
}

int LGoogleDrive::TestFileExists(LProcessInterface& pi, const char* remotePath)
{
    pi.SetStatus("Looking for file on Google Drive", 0);
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.02, *this, token);
    if (result != LProcessResultDone)
        return result;
    char id[kLCloudPathSize];
    return LGoogleDriveFindFile(pi, 0.02, 0.98, remotePath, id, nullptr);
}

int LGoogleDrive::TestFolderExists(LProcessInterface& pi, const char* remotePath)
{
    pi.SetStatus("Looking for folder in Google Drive", 0);
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenGet(pi, 0, 0.2, *this, token);
    if (result != LProcessResultDone)
        return result;
    char id[kLCloudPathSize];
    return LGoogleDriveFindFolder(pi, 0.2, 0.8, remotePath, id, false);
}

int LGoogleDrive::CreateFolder(LProcessInterface& pi, const char* folder)
{
    pi.SetStatus("Creating folder", 0);
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenCheck(pi, 0, 0.5, *this, token);
    if (result != LProcessResultDone)
        return result;
    char id[kLCloudPathSize];
    return LGoogleDriveFindFolder(pi, 0.5, 0.5, folder, id, true);
}

int LGoogleDrive::GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list)
{
    return GetFileList(pi, folder, list, nullptr, false);
}

namespace {
namespace gdrive {

// The entries of one page of a listing, in the order of the answer.
int AddListedEntries(const LJSONValueTemplate<char>& root, const char* base, LList<LCloudFile>& entries,
                     uint64_t& count)
{
    const LJSONValueNamedTemplate<char>* items = root.GetMember("items");
    if (!items)
        return LProcessResultFailed;
    for (uint64_t i = 0; i < items->GetElementCount(); ++i) {
        const LJSONValueTemplate<char>* item = items->GetElement(i);
        char title[kLCloudPathSize];
        char name[kLCloudPathSize];
        char type[kLCloudPathSize];
        char id[kLCloudPathSize];
        item->GetString("title", title);
        CopyTitle(name, title);
        item->GetString("mimeType", type);
        item->GetString("id", id);
        bool isFolder = std::strcmp(type, kLGoogleDriveFolderType) == 0;
        // A shortcut that does not tell its target's kind spoils the listing.
        if (std::strcmp(type, kLGoogleDriveShortcutType) == 0 && !ShortcutTargetKind(*item, isFolder))
            return LProcessResultFailed;
        uint64_t size = 0;
        if (const LJSONValueNamedTemplate<char>* fileSize = item->GetMember("fileSize")) {
            int64_t number = 0;
            if (fileSize->GetType() == kLJSONString) {
                const char* digits = fileSize->GetText();
                char* end = nullptr;
                const unsigned long long parsed = std::strtoull(digits ? digits : "", &end, 10);
                if (digits && end != digits && *end == 0 && digits[0] != '-')
                    size = parsed;
            } else if (fileSize->GetNumber(number) && number > 0) {
                size = static_cast<uint64_t>(number);
            }
        }
        char path[kLCloudPathSize * 2 + 2];
        std::snprintf(path, sizeof path, "%s/%s", base, name);
        LCloudFile* entry = new (std::nothrow) LCloudFile(name, path, isFolder, isFolder ? 0 : size, id);
        if (!entry)
            return LProcessResultFailed;
        if (count == kMaxListed) {
            delete entry;
            return LProcessResultFailed;
        }
        // Reversed here, put in order by AddAllOrdered.
        entries.AddHead(entry);
        ++count;
    }
    return LProcessResultDone;
}

// Folders first, then by path; equal ones in the order they were made.
int CompareListed(const LCloudFile& a, const LCloudFile& b)
{
    if (LCloudFile::IsOrderedBefore(a, b))
        return -1;
    if (LCloudFile::IsOrderedBefore(b, a))
        return 1;
    return a.uID < b.uID ? -1 : a.uID > b.uID ? 1 : 0;
}

// What AddOrdered would make of the entries one by one, for a list in
// order, without walking the list again for every entry: sorted, they
// only move forward through it.
void AddAllOrdered(LList<LCloudFile>& list, LList<LCloudFile>& entries)
{
    if (!LListMergeSort(entries, CompareListed))
        entries.Sort([](const LCloudFile* a, const LCloudFile* b) { return CompareListed(*a, *b) < 0; });
    LCloudFile* previous = nullptr;
    while (LCloudFile* entry = entries.GetHead()) {
        LListIterator<LCloudFile> at(entry);
        entries.Detach(at);
        LCloudFile* next = previous ? previous->next : list.GetHead();
        while (next && !LCloudFile::IsOrderedBefore(*entry, *next)) {
            previous = next;
            next = next->next;
        }
        if (previous) {
            entry->next = previous->next;
            previous->next = entry;
        } else {
            list.AddHead(entry);
        }
        previous = entry;
    }
}

// The search clause of a public property.
void MakePropertyFilter(LStringLongTemplate<char>& out, const char* key, const char* value)
{
    out = "properties has { key=";
    LGoogleDriveAppendQuoted(out, key);
    out.Append(" and value=");
    LGoogleDriveAppendQuoted(out, value);
    out.Append(" and visibility='PUBLIC' }");
}

} // namespace gdrive
} // namespace

int LGoogleDrive::GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list, const char* key,
                              const char* value)
{
    LStringLongTemplate<char> filter;
    gdrive::MakePropertyFilter(filter, key, value);
    return GetFileList(pi, folder, list, filter.GetString(), false);
}

int LGoogleDrive::GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list)
{
    return GetFileList(pi, "/", list, nullptr, true);
}

int LGoogleDrive::GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list, const char* key,
                                    const char* value)
{
    LStringLongTemplate<char> filter;
    gdrive::MakePropertyFilter(filter, key, value);
    return GetFileList(pi, "/", list, filter.GetString(), true);
}

int LGoogleDrive::GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list,
                              const char* filter, bool shared)
{
    LStringLongTemplate<char> token;
    int result = LGoogleDriveTokenGet(pi, 0, 0.2, *this, token);
    if (result != LProcessResultDone)
        return result;
    char folderID[kLCloudPathSize];
    if (gdrive::IsTopFolderPath(folder)) {
        std::strcpy(folderID, gdrive::kTopFolderID);
    } else {
        result = LGoogleDriveFindFolder(pi, 0.2, 0.1, folder, folderID, false);
        if (result != LProcessResultDone)
            return result;
    }

    // The whole expression goes out: a cut one would drop the filter.
    LStringLongTemplate<char> expression;
    if (shared) {
        expression = "sharedWithMe";
    } else {
        LGoogleDriveAppendQuoted(expression, folderID);
        expression.Append(" in parents");
    }
    expression.Append(" and trashed=false");
    if (filter && filter[0]) {
        expression.Append(" and ");
        expression.Append(filter);
    }
    LStringLongTemplate<char> query("q=");
    LGoogleDriveAppendURIEncoded(query, expression);
    query.Append("&fields=nextPageToken,items(id,mimeType,title,fileSize,shortcutDetails)&supportsAllDrives=true");

    char base[kLCloudPathSize];
    LCloudCopyText(base, gdrive::IsTopFolderPath(folder) ? "" : folder);
    size_t baseLength = std::strlen(base);
    while (baseLength > 0 && base[baseLength - 1] == '/')
        base[--baseLength] = 0;
    // The entries wait here until every page has come, so that a failed
    // listing adds nothing to the caller's list.
    LList<LCloudFile> entries;
    uint64_t count = 0;
    result = gdrive::ForEachPage(pi, query, token, 0.3, 0.5, 0.1, [&](const LJSONValueTemplate<char>& root) {
        return gdrive::AddListedEntries(root, base, entries, count);
    });
    if (result != LProcessResultDone) {
        entries.Clear();
        return result;
    }
    gdrive::AddAllOrdered(list, entries);
    pi.SetProgress(1);
    return LProcessResultDone;
}
