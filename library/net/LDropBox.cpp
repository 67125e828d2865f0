/*
 * Carries out cloud operations through the Dropbox HTTP API: sign-in, transfers, file changes,
 * listings and sharing. A typical method normalises the remote path, prints a JSON argument, sends
 * it through a small request helper, and turns the reply into done, stopped or failed. The access
 * token held by the client goes into the request headers, so it has to be loaded or obtained by
 * sign-in before the service is called. File content travels to the content host with its argument
 * in a header line; other requests go to the API host. Listings follow a cursor from page to page.
 */
#include "library/net/LDropBox.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LRBTree.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/net/LHTTP.h"
#include "library/net/LIPSocket.h"
#include "library/net/LJSON.h"
#include "library/net/LOAuthHTTP.h"
#include "library/net/LURISchemeHandler.h"

namespace {

using BoxJSONValue = LJSONValueTemplate<char>;
using BoxJSONNamed = LJSONValueNamedTemplate<char>;

constexpr unsigned kBoxAccountLimitMs = 40000;
constexpr unsigned kBoxSessionLimitMs = 40000;
constexpr uint32_t kBoxSessionLockMs = 3000;
// The body of an upload part is sent in blocks of this size; between two blocks the stop flag is
// checked and the progress moves on.
constexpr uint64_t kBoxSessionBlock = 4096;

// The token is inserted as it stands, without escaping. AuthorizeApplication therefore accepts
// printable ASCII tokens only.
const char kBoxBearerHeader[] = "Authorization: Bearer %s";
const char kBoxContentHeader[] = "Authorization: Bearer %s\r\nDropbox-API-Arg: %s";
// The chunked upload writes its request headers itself, so this form carries the content type; the
// other helpers hand theirs to LOAuthHTTPPutPostData as an argument.
const char kBoxSessionHeader[] =
    "Authorization: Bearer %s\r\nDropbox-API-Arg: %s\r\nContent-Type: application/octet-stream";
const char kBoxParseTokenError[] = "Couldn't parse access token from response.";

// A sub-range whose parse errors stay quiet: a failed request's body that
// is not JSON must not replace the caller's view of the failure.
class BoxQuietSubProcess : public LProcessInterfaceSubProcess {
public:
    using LProcessInterfaceSubProcess::LProcessInterfaceSubProcess;
    // Only the error text is dropped here; the rest of the sub-range behaves as in the base class.
    void SetError(const char*) override {}
};

// Copies at most 259 bytes, never ending inside a UTF-8 character.
void BoxCopyCut(char* out, const char* in)
{
    // A null text is copied as an empty one. out must hold kLCloudPathSize bytes.
    size_t n = in ? std::strlen(in) : 0;
    if (n >= static_cast<size_t>(kLCloudPathSize)) {
        n = kLCloudPathSize - 1;
        // in[n] is the first byte left out. While it is a continuation byte the cut lies inside a
        // character, so n moves back to that character's lead byte and the whole character is
        // dropped. If a two-byte character starts at byte 258, n goes from 259 to 258.
        while (n > 0 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(out, in, n);
    out[n] = 0;
}

// "https://" and the host of the setting, then the path.
void BoxMakeAddress(LStringLongTemplate<char>& out, const char* key, const char* fallback, const char* path)
{
    char host[260];
    LUserSettingGetString(kLDropBoxSection, key, fallback, host);
    // A setting that is present but empty would give an address without a host, so the default
    // takes its place.
    if (!host[0])
        BoxCopyCut(host, fallback);
    out.sprintf("https://%s%s", host, path);
}

// JSON text for a header line: every byte beyond ASCII becomes a \u
// escape, so that the line stays plain ASCII (the service reads the header
// as such). Ill-formed UTF-8 becomes U+FFFD.
void BoxMakeHeaderSafe(LStringLongTemplate<char>& out, const char* json)
{
    static const char kHex[] = "0123456789abcdef";
    out.Empty();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(json);
    auto unit = [&](unsigned u) {
        char text[7] = {'\\', 'u', kHex[(u >> 12) & 15], kHex[(u >> 8) & 15], kHex[(u >> 4) & 15], kHex[u & 15], 0};
        out.Append(text);
    };
    while (*p) {
        const unsigned c = *p;
        // ASCII passes unchanged, quotes and backslashes included: the input is already JSON text,
        // and escaping it again would change its meaning.
        if (c < 0x80) {
            out.Append(static_cast<char>(c));
            ++p;
            continue;
        }
        // extra is the number of continuation bytes that the lead byte announces, and -1 marks a
        // byte that cannot lead, such as 0x80 or 0xC0. For C3 A9 it is 1, and the code becomes (3
        // << 6) | 0x29 = 0xE9.
        int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        unsigned code = extra == 3 ? c & 7 : extra == 2 ? c & 15 : c & 31;
        int taken = 1;
        for (int i = 0; i < extra && extra > 0; ++i) {
            // The terminating zero is not a continuation byte either, so a character cut off at
            // the end of the text stops the loop before it reads further.
            if ((p[taken] & 0xC0) != 0x80) {
                extra = -1;
                break;
            }
            code = (code << 6) | (p[taken] & 0x3F);
            ++taken;
        }
        // Also refuses code points written in more bytes than they need, surrogates written as
        // three bytes, and values above 0x10FFFF. Two-byte forms need no such test, because lead
        // bytes below 0xC2 were refused above.
        if (extra < 0 || (extra == 2 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            unit(0xFFFD);
            // After a broken sequence only the lead byte is skipped, so the byte that broke it is
            // looked at again as a possible start. A complete sequence with a forbidden value is
            // skipped whole and gives one replacement character.
            p += extra < 0 ? 1 : taken;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
        p += taken;
    }
}

// True when the top-level member of that name is a string of some text.
bool BoxGetNonEmpty(const BoxJSONValue& value, const char* name, char* out)
{
    value.GetString(name, out);
    return out[0] != 0;
}

// The error summary rule of the sharing calls: a non-empty top-level
// "error_summary" is a failure.
bool BoxHasErrorSummary(const BoxJSONValue& value)
{
    char summary[kLCloudPathSize];
    // The type is tested first, so a reply that is not an object, such as a bare null, does not
    // count as an error.
    return value.GetType() == kLJSONObject && BoxGetNonEmpty(value, "error_summary", summary);
}

// Null stands both for an absent member and for one of another type. The result points into value
// and must not be used after value is gone.
const BoxJSONValue* BoxGetObjectMember(const BoxJSONValue& value, const char* name)
{
    const BoxJSONNamed* member = value.GetMember(name);
    return member && member->GetType() == kLJSONObject ? member : nullptr;
}

// The access of a member by the service's access kind.
int BoxAccessFromTag(const char* tag)
{
    // A lower number is stronger access: 2 for viewers, 1 for editors and 0 for any other tag.
    // BoxInsertMemberByAccess sorts by this number.
    if (std::strcmp(tag, "viewer") == 0 || std::strcmp(tag, "viewer_no_comment") == 0)
        return 2;
    if (std::strcmp(tag, "editor") == 0)
        return 1;
    return 0;
}

// Inserts after the members of equal or lower access.
void BoxInsertMemberByAccess(LList<LCloudShareMember>& members, LCloudShareMember* member)
{
    // The list is singly linked, so a node that goes first needs AddHead; for other places the
    // walk stops at the predecessor. With accesses 0, 1, 1, 2 a new 1 goes behind the second 1, so
    // equal members keep the order of the reply.
    LCloudShareMember* head = members.GetHead();
    if (!head || head->nAccess > member->nAccess) {
        members.AddHead(member);
        return;
    }
    LCloudShareMember* p = head;
    while (p->next && p->next->nAccess <= member->nAccess)
        p = p->next;
    member->next = p->next;
    p->next = member;
}

// Appends a chain of nodes to a list in one walk.
template <class T>
T* BoxFindTail(LList<T>& list)
{
    T* tail = list.GetHead();
    while (tail && tail->next)
        tail = static_cast<T*>(tail->next);
    return tail;
}

// tail must be the last node of the list, or null when the list is empty. It moves along with each
// append, so a loop of appends needs the walk of BoxFindTail once. The node belongs to the list
// afterwards.
template <class T>
void BoxAppend(LList<T>& list, T*& tail, T* node)
{
    node->next = nullptr;
    if (tail)
        tail->next = node;
    else
        list.AddHead(node);
    tail = node;
}

// Moves every node of from to the end of to, keeping their order.
template <class T>
void BoxMoveAll(LList<T>& from, LList<T>& to)
{
    T* tail = BoxFindTail(to);
    LListIterator<T> it(from.GetHead());
    // Detaching the head changes the start of the list, so the iterator is set to the new head
    // each time. The loop ends when from is empty, and no node is copied.
    while (T* node = from.Detach(it)) {
        BoxAppend(to, tail, node);
        it.Set(from.GetHead());
    }
}

} // namespace

// --- The requests ---

namespace {

// A JSON request to the API host; the answer into response when given.
int BoxPostJSON(LProcessInterface& pi, const LDropBox& client, const char* path, const LStringLongTemplate<char>& body,
                LStringLongTemplate<char>* response)
{
    // trailer stays empty. Callers that need no more than the result pass a null response, as
    // Delete does.
    LStringLongTemplate<char> address, header, trailer;
    BoxMakeAddress(address, kLDropBoxAPIHostKey, kLDropBoxAPIHostDefault, path);
    header.sprintf(kBoxBearerHeader, client.strAccessToken.GetString());
    return LOAuthHTTPPutPostData(pi, "POST", address.GetString(), header, trailer, nullptr, &body, response,
                                 "application/json", kLOAuthHTTPStatusLimitMs);
}

// The two header lines of a content request: the token and the argument.
void BoxMakeContentHeader(LStringLongTemplate<char>& header, const LDropBox& client, const char* argument)
{
    LStringLongTemplate<char> safe;
    // The argument may contain a path in any script, but a header line has to stay ASCII, so it is
    // converted here for uploads and downloads alike.
    BoxMakeHeaderSafe(safe, argument);
    header.sprintf(kBoxContentHeader, client.strAccessToken.GetString(), safe.GetString());
}

// An upload of the file to the content host with the argument in the
// Dropbox-API-Arg header.
int BoxPostContentFile(LProcessInterface& pi, const LDropBox& client, const char* path, const char* argument,
                       const char* localPath)
{
    // A transfer without a local file fails before any request is made.
    if (!localPath)
        return LProcessResultFailed;
    LStringLongTemplate<char> address, header, trailer;
    BoxMakeAddress(address, kLDropBoxContentHostKey, kLDropBoxContentHostDefault, path);
    BoxMakeContentHeader(header, client, argument);
    return LOAuthHTTPPutPostData(pi, "POST", address.GetString(), header, trailer, localPath, nullptr, nullptr,
                                 "application/octet-stream", kLOAuthHTTPStatusLimitMs);
}

// A download from the content host into the file.
int BoxGetContentFile(LProcessInterface& pi, const LDropBox& client, const char* path, const char* argument,
                      const char* localPath)
{
    if (!localPath)
        return LProcessResultFailed;
    LStringLongTemplate<char> address, header, query;
    BoxMakeAddress(address, kLDropBoxContentHostKey, kLDropBoxContentHostDefault, path);
    BoxMakeContentHeader(header, client, argument);
    return LOAuthHTTPGetData(pi, address.GetString(), query, header, localPath, nullptr, nullptr, false, nullptr);
}

// Parses a reply; an empty text reads as a failure of the parse.
int BoxParseReply(LProcessInterface& pi, BoxJSONNamed& value, const LStringLongTemplate<char>& reply)
{
    return value.Read(pi, reply.GetString());
}

// A request under the first share of the bar, then the parse of its reply
// under the second.
template <class Request>
int BoxRequestAndParse(LProcessInterface& pi, double requestShare, double parseShare, BoxJSONNamed& value,
                       Request request)
{
    // Returns the request's own result when it does not succeed, and value is then left unread.
    // The inner block ends the first sub-range before the second one opens on the same bar. With
    // shares of 0.9 and 0.1 the parse covers the last tenth.
    LStringLongTemplate<char> reply;
    {
        LProcessInterfaceSubProcess sub(pi, 0, requestShare);
        const int result = request(sub, reply);
        if (result != LProcessResultDone)
            return result;
    }
    LProcessInterfaceSubProcess sub(pi, requestShare, parseShare);
    return BoxParseReply(sub, value, reply);
}

// The request for the page after cursor, at the continuation path. A cursor
// that does not move on would page forever.
int BoxPostNextPage(LProcessInterface& pi, const LDropBox& client, const char* path,
                    const char (&cursor)[kLCloudPathSize], char (&previous)[kLCloudPathSize],
                    LStringLongTemplate<char>& body, LStringLongTemplate<char>& reply)
{
    // previous starts out empty and callers pass a non-empty cursor, so the first continuation
    // gets through. After that, the same cursor twice in a row ends the listing as a failure.
    if (std::strcmp(cursor, previous) == 0)
        return LProcessResultFailed;
    std::memcpy(previous, cursor, sizeof cursor);
    body.sprintf("{\"cursor\":\"%J\"}", cursor);
    return BoxPostJSON(pi, client, path, body, &reply);
}

} // namespace

namespace {

// Status lines of a single request: its title, then the step under way.
void BoxSetStarting(LProcessInterface& pi, const char* title, const char* preparing)
{
    pi.SetStatus(title, 0);
    pi.SetStatus(preparing, 1);
    pi.SetProgress(0);
}

// The closing status line and a full bar, only for a request that worked.
int BoxSetFinished(LProcessInterface& pi, int result, const char* finished)
{
    if (result == LProcessResultDone) {
        pi.SetStatus(finished, 1);
        pi.SetProgress(1);
    }
    return result;
}

} // namespace

// --- Set-up and sign-in ---

LDropBox::LDropBox() : LCloud(LCloudServiceDropbox) {}

LDropBox::~LDropBox() = default;

// Brings a path into the service's form: the root is the empty text, and other paths start with a
// slash. So null, "" and "/" all give "", and "docs/a" gives "/docs/a".
void LDropBox::RemotePathSanitize(char* out, const char* path)
{
    if (!path || !path[0] || std::strcmp(path, "/") == 0) {
        out[0] = 0;
        return;
    }
    if (path[0] == '/') {
        BoxCopyCut(out, path);
        return;
    }
    // The added slash can make the text one byte longer than a path may be, hence the extra byte.
    // The second cut brings it back to 259 bytes without splitting a character.
    char whole[kLCloudPathSize + 1];
    whole[0] = '/';
    BoxCopyCut(whole + 1, path);
    BoxCopyCut(out, whole);
}

void LDropBox::SetAccessTokenFromRegistry()
{
    LUserSettingGetPassword(kLDropBoxSection, kLDropBoxTokenKey, "", strAccessToken);
}

// Forgets the token in memory and in the settings. No request is sent, so this works without a
// connection.
int LDropBox::DeAuthorizeApplication()
{
    strAccessToken.Empty();
    LUserSettingDeleteItem(kLDropBoxSection, kLDropBoxTokenKey);
    return LProcessResultDone;
}

// Signs in through the web browser: the authorize page is opened with response_type=token, and the
// program waits for the redirect that carries the token behind a '#'. The scope argument has no
// influence.
int LDropBox::AuthorizeApplication(LProcessInterface& pi, LCloudAuthScope)
{
    LStringLongTemplate<char> clientID;
    LUserSettingGetString(kLDropBoxSection, kLDropBoxClientIDKey, kLDropBoxClientIDDefault, clientID);
    if (clientID.IsEmpty()) {
        pi.SetError("No Dropbox client identifier is configured.");
        return LProcessResultFailed;
    }
    LStringLongTemplate<char> text;
    {
        // The scope exists before the page is opened, so that it can receive the redirect. It ends
        // with this block, which is why the text is copied out of it first.
        LURISchemeHandlerScope scope(kLDropBoxAuthScript);
        LStringLongTemplate<char> address;
        BoxMakeAddress(address, kLDropBoxAuthorizeHostKey, kLDropBoxAuthorizeHostDefault, "/oauth2/authorize");
        address.Append("?response_type=token&client_id=");
        LStringLongTemplateAppender<char> writer(address);
        LURIEncodeToWriterDirect(writer, clientID.GetString());
        writer.Finish();
        address.Append("&redirect_uri=");
        address.Append(kLURISchemePrefix);
        address.Append(kLDropBoxAuthScript);
        // Waiting for a redirect that no browser will send would only end
        // at the user's cancel.
        if (!LOpenWebPage(address.GetString())) {
            pi.SetError("Couldn't open the sign-in page in the web browser.");
            return LProcessResultFailed;
        }
        const LProcessResult waited = scope.WaitForInvocation(pi, nullptr);
        // A stop by the user returns without an error text; other failures of the wait set one.
        if (waited == LProcessResultStopped)
            return LProcessResultStopped;
        if (waited != LProcessResultDone) {
            pi.SetError("Couldn't authorize application.");
            return LProcessResultFailed;
        }
        text = scope.GetText();
    }
    const size_t nameLength = std::strlen(kLDropBoxAuthScript);
    // The redirect text has to be the script name, then '#', then the pairs. The length is checked
    // first, so that the character at nameLength may be read.
    if (text.GetLength() < nameLength + 1 || text.GetString()[nameLength] != '#') {
        pi.SetError(kBoxParseTokenError);
        return LProcessResultFailed;
    }
    // Refusing access on the web page is the user's own choice, so it counts as a stop and sets no
    // error.
    if (std::strstr(text.GetString(), "access_denied"))
        return LProcessResultStopped;
    LHashTableTemplate<char, LStringLongKeyTemplate<char>> pairs;
    // Reads what follows the '#' as name=value pairs. token comes out of this table, so the table
    // has to live until the token has been assigned below.
    pairs.LoadHTTPString(text.GetString() + nameLength + 1);
    const char* token = pairs.GetString("access_token", "");
    // The token goes into a header line of every request: a blank, a line
    // break or a byte beyond ASCII would end or corrupt that line.
    bool printable = true;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(token); *t; ++t)
        printable = printable && *t > 0x20 && *t < 0x7F;
    if (!token[0] || !printable) {
        pi.SetError(kBoxParseTokenError);
        return LProcessResultFailed;
    }
    // Reached only after all checks, so a sign-in that fails or is stopped leaves an earlier token
    // in force, both here and in the settings.
    strAccessToken = token;
    LUserSettingSetPassword(kLDropBoxSection, kLDropBoxTokenKey, strAccessToken);
    return LProcessResultDone;
}

int LDropBox::GetAccountInfo(LProcessInterface& pi, LStringLongTemplate<char>& reply, LCloudAuthResult* result)
{
    reply.Empty();
    if (result)
        *result = LCloudAuthAuthorized;
    BoxSetStarting(pi, "Request Account Information", "Preparing request...");
    // Without a token the answer is known beforehand, so no request is made. result is optional
    // and may be null.
    if (strAccessToken.IsEmpty()) {
        if (result)
            *result = LCloudAuthNotAuthorized;
        return LProcessResultFailed;
    }
    LStringLongTemplate<char> address, header;
    BoxMakeAddress(address, kLDropBoxAPIHostKey, kLDropBoxAPIHostDefault, "/2/users/get_current_account");
    header.sprintf(kBoxBearerHeader, strAccessToken.GetString());
    int status = 0;
    LVector<unsigned char> answer;
    // This request is made directly because the HTTP status is needed: it tells a refused token
    // from other trouble.
    const LProcessResult sent = ProcessHTTPSRequest(pi, "POST", address.GetString(), header.GetString(), nullptr, 0,
                                                    status, answer, kBoxAccountLimitMs, kBoxAccountLimitMs);
    if (sent != LProcessResultDone)
        return sent;
    // The body is handed over before the status is judged, so the caller gets the service's answer
    // to a refused request too.
    reply.Append(reinterpret_cast<const char*>(answer.GetItems()), answer.GetCount());
    if (status >= 200 && status <= 299)
        return BoxSetFinished(pi, LProcessResultDone, "Request completed");
    if (result)
        *result = status == 401 || status == 403 ? LCloudAuthNotAuthorized : LCloudAuthTestFailed;
    return LProcessResultFailed;
}

int LDropBox::TestAuthorizationStatus(LProcessInterface& pi, LCloudAuthResult& result, LCloudAuthScope)
{
    LStringLongTemplate<char> reply;
    return GetAccountInfo(pi, reply, &result);
}

// --- Transfers ---

int LDropBox::UploadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, char*, bool overwrite,
                         char* revision)
{
    char path[kLCloudPathSize];
    RemotePathSanitize(path, remotePath);
    BoxSetStarting(pi, "Upload File", "Preparing upload...");
    // The limit itself still goes in one request: a file of exactly kLDropBoxChunkSize bytes takes
    // the small path. So does a null or absent local file, for which no size is asked.
    const bool large = localPath && LFile::TestFileExists(localPath) &&
                       LFile::GetFileSizeBytes64(localPath) > kLDropBoxChunkSize;
    const int result = large ? UploadFileLarge(pi, path, localPath, overwrite, revision)
                             : UploadFileSmall(pi, path, localPath, overwrite, revision);
    return BoxSetFinished(pi, result, "Upload completed");
}

int LDropBox::UploadFileSmall(LProcessInterface& pi, const char* remotePath, const char* localPath, bool overwrite,
                              const char* revision)
{
    // overwrite takes precedence over a revision. A revision asks the service to replace the file
    // only while it is still at that revision. Without either, "add" with autorename off makes a
    // different file at the path a conflict instead of storing a renamed copy.
    LStringLongTemplate<char> argument;
    if (overwrite)
        argument.sprintf("{\"path\":\"%J\",\"mode\":\"overwrite\"}", remotePath);
    else if (revision && revision[0])
        argument.sprintf("{\"path\":\"%J\",\"mode\":{\".tag\":\"update\",\"update\":\"%J\"},\"autorename\":false}",
                         remotePath, revision);
    else
        argument.sprintf("{\"path\":\"%J\",\"mode\":\"add\",\"autorename\":false}", remotePath);
    return BoxPostContentFile(pi, *this, "/2/files/upload", argument.GetString(), localPath);
}

// Sends the file as one upload session: start, any number of appends, then finish, which also
// names the path. UploadFile calls this for files larger than a chunk, so start never takes the
// whole file and finish always has bytes left. For two and a half chunks, start sends one, append
// one and finish the half.
int LDropBox::UploadFileLarge(LProcessInterface& pi, const char* remotePath, const char* localPath, bool overwrite,
                              const char* revision)
{
    LReadFile file;
    if (!localPath || !file.Open(localPath, kBoxSessionLockMs))
        return LProcessResultFailed;
    // The size is taken once, and offsets and chunk counts are derived from it. The file is read
    // strictly forward, so the read position and the offset sent to the service advance together.
    const uint64_t size = file.GetSize64();
    uint64_t remaining = size;
    enum { kStart, kAppend, kFinish } state = kStart;
    char session[kLCloudPathSize] = {0};
    // One share per request: rounding to the nearest count would leave a
    // short last chunk without a share and run the bar past its end.
    uint64_t chunks = (size + kLDropBoxChunkSize - 1) / kLDropBoxChunkSize;
    if (chunks == 0)
        chunks = 1;
    const double share = 1.0 / static_cast<double>(chunks);
    double done = 0;

    // mode is a finished piece of JSON, quotes or braces included, because the finish argument
    // inserts it with %s and not with the escaping %J.
    LStringLongTemplate<char> mode;
    if (overwrite)
        mode = "\"overwrite\"";
    // An empty revision is none, as for the simple upload: the service
    // refuses an update of revision "".
    else if (revision && revision[0])
        mode.sprintf("{\".tag\":\"update\",\"update\":\"%J\"}", revision);
    else
        mode = "\"add\"";

    LStringLongTemplate<char> argument, safe, header, address;
    for (;;) {
        if (pi.IsToStop())
            return LProcessResultStopped;
        // The offset is the number of bytes the session already holds; the service compares it
        // with its own count and refuses a chunk that does not fit on.
        const uint64_t offset = size - remaining;
        const char* endpoint = "/2/files/upload_session/start";
        if (state == kStart) {
            // close stays false so that the session accepts further data after this chunk.
            argument = "{\"close\":false}";
        } else if (state == kAppend) {
            endpoint = "/2/files/upload_session/append_v2";
            argument.sprintf("{\"cursor\":{\"session_id\":\"%J\",\"offset\":%llu},\"close\":false}", session,
                             static_cast<unsigned long long>(offset));
        } else {
            endpoint = "/2/files/upload_session/finish";
            argument.sprintf("{\"cursor\":{\"session_id\":\"%J\",\"offset\":%llu},\"commit\":{\"path\":\"%J\","
                             "\"mode\":%s,\"autorename\":false,\"mute\":false}}",
                             session, static_cast<unsigned long long>(offset), remotePath, mode.GetString());
        }
        // Done anew for each request, since the session id, the offset and, in the last one, the
        // path change the argument.
        BoxMakeHeaderSafe(safe, argument.GetString());
        header.sprintf(kBoxSessionHeader, strAccessToken.GetString(), safe.GetString());
        BoxMakeAddress(address, kLDropBoxContentHostKey, kLDropBoxContentHostDefault, endpoint);
        const uint64_t count = remaining < kLDropBoxChunkSize ? remaining : kLDropBoxChunkSize;
        int status = 0;
        LVector<unsigned char> reply;
        // The transfer takes 95% of the chunk's share. The start request uses the other 5% to
        // parse its reply; later requests simply step to the end of the share.
        LProcessInterfaceSubProcess part(pi, done, 0.95 * share);
        const int sent = ProcessHTTPSPostFilePart(part, address.GetString(), header.GetString(), file, count, status,
                                                  reply, kBoxSessionLimitMs, kBoxSessionLimitMs);
        if (sent != LProcessResultDone)
            return sent;
        // ProcessHTTPSPostFilePart returns done as soon as a response has arrived, whatever its
        // status, so refusals by the service have to be caught here.
        if (status < 200 || status > 299)
            return LProcessResultFailed;
        if (state == kStart) {
            LStringLongTemplate<char> text;
            text.Append(reinterpret_cast<const char*>(reply.GetItems()), reply.GetCount());
            BoxJSONNamed value;
            LProcessInterfaceSubProcess parse(pi, done + 0.95 * share, 0.05 * share);
            const int parsed = BoxParseReply(parse, value, text);
            if (parsed != LProcessResultDone)
                return parsed;
            // Every later request names the session by this id, so a start reply without it ends
            // the upload.
            if (!BoxGetNonEmpty(value, "session_id", session))
                return LProcessResultFailed;
        } else if (state == kFinish) {
            return LProcessResultDone;
        }
        remaining -= count;
        // Appends go on while more than one chunk is left, and finish takes the rest. With three
        // chunks, two are left after start, so one append follows; one is left after that, and it
        // goes with finish.
        state = remaining <= kLDropBoxChunkSize ? kFinish : kAppend;
        done += share;
        pi.SetProgress(done);
    }
}

// Sends count bytes from the file's present position as the body of one POST, over a connection of
// its own. The file stays open and positioned behind these bytes for the next part. status is
// meaningful only when this returns done.
int LDropBox::ProcessHTTPSPostFilePart(LProcessInterface& pi, const char* url, const char* headers,
                                       LReadFileRef& file, uint64_t count, int& status,
                                       LVector<unsigned char>& reply, unsigned sendMs, unsigned receiveMs)
{
    status = 0;
    reply.SetCount(0);
    pi.SetProgress(0);
    char host[260];
    char path[2048];
    ProcessHTTPSplitHost(url, host, path, sizeof path);
    LSSLSocketTCP socket;
    LProcessResult result = ProcessHTTPSConnect(pi, socket, host, kHTTPConnectMs);
    if (result == LProcessResultDone)
        result = ProcessHTTPSendRequestHeadersTemplated(pi, socket, "POST", host, path, count, headers, sendMs);
    if (result == LProcessResultDone) {
        unsigned char block[kBoxSessionBlock];
        uint64_t sent = 0;
        // With a count of 0 the loop is skipped, so the division for the progress below never
        // meets a zero.
        while (sent < count) {
            if (pi.IsToStop()) {
                result = LProcessResultStopped;
                break;
            }
            const uint64_t want = count - sent < kBoxSessionBlock ? count - sent : kBoxSessionBlock;
            // The headers were sent for exactly count bytes. A file that yields fewer, for
            // instance because it shrank meanwhile, cannot fill the body, so the part fails.
            if (file.Read(block, want) != want) {
                result = LProcessResultFailed;
                break;
            }
            result = ProcessSend(pi, socket, block, static_cast<size_t>(want), sendMs);
            if (result != LProcessResultDone)
                break;
            sent += want;
            // Sending fills the bar up to 0.9; the last tenth comes once the response is in.
            pi.SetProgress(0.9 * static_cast<double>(sent) / static_cast<double>(count));
        }
    }
    if (result == LProcessResultDone)
        result = ProcessHTTPReceiveResponseTemplated(pi, socket, status, reply, receiveMs);
    // Reached from every outcome above, a failed connect or a stop included.
    socket.CloseSocket();
    if (result == LProcessResultDone)
        pi.SetProgress(1);
    return result;
}

int LDropBox::DownloadFile(LProcessInterface& pi, const char* remotePath, const char* localPath, unsigned,
                           const char* revision)
{
    char path[kLCloudPathSize];
    RemotePathSanitize(path, remotePath);
    BoxSetStarting(pi, "Download File", "Preparing request...");
    // A revision identifies the content by itself, so with one the request carries "rev:" and the
    // revision, and the path plays no part.
    LStringLongTemplate<char> argument;
    if (revision)
        argument.sprintf("{\"path\":\"rev:%J\"}", revision);
    else
        argument.sprintf("{\"path\":\"%J\"}", path);
    const int result = BoxGetContentFile(pi, *this, "/2/files/download", argument.GetString(), localPath);
    return BoxSetFinished(pi, result, "Download completed");
}

// --- File operations ---

int LDropBox::Delete(LProcessInterface& pi, const char* remotePath, unsigned)
{
    char path[kLCloudPathSize];
    RemotePathSanitize(path, remotePath);
    BoxSetStarting(pi, "Delete File", "Preparing request...");
    LStringLongTemplate<char> body;
    body.sprintf("{\"path\":\"%J\"}", path);
    // The answer's text is not kept, so success or failure rests on the request's result alone.
    const int result = BoxPostJSON(pi, *this, "/2/files/delete", body, nullptr);
    return BoxSetFinished(pi, result, "Request completed");
}

int LDropBox::GetMetadata(LProcessInterface& pi, const char* remotePath, LStringLongTemplate<char>& reply)
{
    reply.Empty();
    char path[kLCloudPathSize];
    RemotePathSanitize(path, remotePath);
    BoxSetStarting(pi, "Request File/Directory Information", "Preparing request...");
    LStringLongTemplate<char> body;
    // With include_deleted a removed entry is reported as an entry tagged "deleted" instead of an
    // error. TestFileExists depends on that tag.
    body.sprintf("{\"path\":\"%J\",\"include_deleted\":true}", path);
    const int result = BoxPostJSON(pi, *this, "/2/files/get_metadata", body, &reply);
    return BoxSetFinished(pi, result, "Request completed");
}

int LDropBox::TestFileExists(LProcessInterface& pi, const char* remotePath)
{
    BoxJSONNamed value;
    const int parsed =
        BoxRequestAndParse(pi, 0.9, 0.1, value, [&](LProcessInterface& sub, LStringLongTemplate<char>& reply) {
            return GetMetadata(sub, remotePath, reply);
        });
    if (parsed != LProcessResultDone)
        return parsed;
    char tag[kLCloudPathSize];
    value.GetString(".tag", tag);
    // Done means present. A deleted entry gives failed, just as a failed request does, so a caller
    // cannot tell the two apart; a stop was already passed on above.
    return strcasecmp(tag, "deleted") == 0 ? LProcessResultFailed : LProcessResultDone;
}

int LDropBox::TestFolderExists(LProcessInterface& pi, const char* remotePath)
{
    return TestFileExists(pi, remotePath);
}

// Appends the files and folders of one page to list, in the order of the reply. On a stop or
// failure the nodes added so far stay in the list, and the caller has to clear them.
int LDropBox::FileEntriesRead(LProcessInterface& pi, const BoxJSONValue& entries, LList<LCloudFile>& list)
{
    if (entries.GetType() != kLJSONArray)
        return LProcessResultFailed;
    LCloudFile* tail = BoxFindTail(list);
    char tag[kLCloudPathSize], name[kLCloudPathSize], path[kLCloudPathSize];
    for (uint64_t i = 0; i < entries.GetElementCount(); ++i) {
        if (pi.IsToStop())
            return LProcessResultStopped;
        const BoxJSONValue& entry = *entries.GetElement(i);
        entry.GetString(".tag", tag);
        const bool folder = std::strcmp(tag, "folder") == 0;
        // Other kinds, such as deleted entries, are passed over without failing the page.
        if (!folder && std::strcmp(tag, "file") != 0)
            continue;
        // An entry without a name or path could not be shown or opened, so it is left out and the
        // others are kept.
        if (!BoxGetNonEmpty(entry, "name", name) || !BoxGetNonEmpty(entry, "path_display", path))
            continue;
        uint64_t size = 0;
        if (!folder) {
            const BoxJSONNamed* member = entry.GetMember("size");
            int64_t number = 0;
            // Folders have no size and keep 0. A file whose size is absent or not a number is left
            // out, and a negative size is taken as 0.
            if (!member || member->GetType() != kLJSONNumber || !member->GetNumber(number))
                continue;
            size = number > 0 ? static_cast<uint64_t>(number) : 0;
        }
        LCloudFile* node = new (std::nothrow) LCloudFile(name, path, folder, size, "");
        if (!node)
            return LProcessResultFailed;
        BoxAppend(list, tail, node);
    }
    return LProcessResultDone;
}

// Pages are gathered in collected and moved to list only after the last one. So list is either
// complete or empty, never a part of the folder.
int LDropBox::GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list)
{
    pi.SetProgressIndeterminateOn();
    list.Clear();
    char path[kLCloudPathSize];
    RemotePathSanitize(path, folder);
    LStringLongTemplate<char> body, reply;
    body.sprintf("{\"path\":\"%J\"}", path);
    LList<LCloudFile> collected;
    int result = BoxPostJSON(pi, *this, "/2/files/list_folder", body, &reply);
    char cursor[kLCloudPathSize], previous[kLCloudPathSize] = {0};
    while (result == LProcessResultDone) {
        BoxJSONNamed value;
        result = BoxParseReply(pi, value, reply);
        if (result != LProcessResultDone)
            break;
        const BoxJSONNamed* entries = value.GetMember("entries");
        result = entries ? FileEntriesRead(pi, *entries, collected) : LProcessResultFailed;
        if (result != LProcessResultDone)
            break;
        const BoxJSONNamed* more = value.GetMember("has_more");
        // An absent or non-boolean has_more counts as the last page.
        if (!more || more->GetType() != kLJSONBoolean || !more->GetBoolean()) {
            BoxMoveAll(collected, list);
            break;
        }
        // The service announced more but gave no cursor to ask with. Ending as done would pass off
        // a part of the folder as the whole.
        if (!BoxGetNonEmpty(value, "cursor", cursor)) {
            result = LProcessResultFailed;
            break;
        }
        result = BoxPostNextPage(pi, *this, "/2/files/list_folder/continue", cursor, previous, body, reply);
    }
    // After a success collected is already empty; after a stop or failure this frees the pages
    // read so far.
    collected.Clear();
    pi.SetProgressIndeterminateOff();
    return result;
}

namespace {

// The reply of a copy, move or folder creation: the service's error
// summary is the error text, also when the request itself failed.
int BoxFinishChangeReply(LProcessInterface& pi, int requested, const LStringLongTemplate<char>& reply, double offset,
                      double scale)
{
    BoxJSONNamed value;
    int parsed = LProcessResultFailed;
    // An empty reply is parsed only after a successful request, where it has to end as a parse
    // failure. After a failed request there is nothing to learn from it.
    if (!reply.IsEmpty() || requested == LProcessResultDone) {
        BoxQuietSubProcess quiet(pi, offset, scale);
        LProcessInterfaceSubProcess loud(pi, offset, scale);
        // After a successful request a parse error should be seen, so the ordinary sub-range is
        // used. After a failed one the quiet sub-range keeps the request's own error in place.
        LProcessInterface& parse = requested == LProcessResultDone ? static_cast<LProcessInterface&>(loud) : quiet;
        parsed = BoxParseReply(parse, value, reply);
    }
    char summary[kLCloudPathSize];
    if (parsed == LProcessResultDone && value.GetType() == kLJSONObject && BoxGetNonEmpty(value, "error_summary", summary)) {
        pi.SetError(summary);
        return LProcessResultFailed;
    }
    // Without a summary the request's own result counts, so a stop stays a stop even if the body
    // could be parsed.
    if (requested != LProcessResultDone)
        return requested;
    return parsed;
}

} // namespace

int LDropBox::CopyFile(LProcessInterface& pi, const char* from, const char* to)
{
    char fromPath[kLCloudPathSize], toPath[kLCloudPathSize];
    RemotePathSanitize(fromPath, from);
    RemotePathSanitize(toPath, to);
    pi.SetStatus("Copying file", 0);
    pi.SetProgress(0);
    LStringLongTemplate<char> body, reply;
    body.sprintf("{\"from_path\":\"%J\",\"to_path\":\"%J\"}", fromPath, toPath);
    const int result = BoxPostJSON(pi, *this, "/2/files/copy_v2", body, &reply);
    return BoxFinishChangeReply(pi, result, reply, 0, 0.2);
}

int LDropBox::MoveFile(LProcessInterface& pi, const char* from, const char* to)
{
    char fromPath[kLCloudPathSize], toPath[kLCloudPathSize];
    RemotePathSanitize(fromPath, from);
    RemotePathSanitize(toPath, to);
    pi.SetStatus("Moving file", 0);
    LStringLongTemplate<char> body, reply;
    body.sprintf("{\"from_path\":\"%J\",\"to_path\":\"%J\"}", fromPath, toPath);
    int result;
    {
        // The request takes the first half of the bar and the parse of the reply the second. The
        // block closes this sub-range before the next one opens.
        LProcessInterfaceSubProcess sub(pi, 0, 0.5);
        result = BoxPostJSON(sub, *this, "/2/files/move_v2", body, &reply);
    }
    return BoxFinishChangeReply(pi, result, reply, 0.5, 0.5);
}

// The service's move call takes files and folders alike.
int LDropBox::MoveFolder(LProcessInterface& pi, const char* from, const char* to) { return MoveFile(pi, from, to); }

int LDropBox::CreateFolder(LProcessInterface& pi, const char* folder)
{
    char path[kLCloudPathSize];
    RemotePathSanitize(path, folder);
    pi.SetStatus("Creating folder", 0);
    pi.SetProgress(0);
    LStringLongTemplate<char> body, reply;
    body.sprintf("{\"path\":\"%J\"}", path);
    const int result = BoxPostJSON(pi, *this, "/2/files/create_folder_v2", body, &reply);
    return BoxFinishChangeReply(pi, result, reply, 0, 1);
}

// --- Sharing ---

namespace {

// Status line 0 of the sharing calls: the folder's name (no extension) and
// the address, cut to 259 bytes.
void BoxSetSharingStatus(LProcessInterface& pi, const char* format, const char* folder, const char* email)
{
    char name[kLCloudPathSize];
    // The format receives the folder's name first and the address second, so it must contain
    // exactly two %s in that order.
    if (!LFile::_GetFileNameFromPath(name, folder ? folder : ""))
        name[0] = 0;
    LStringLongTemplate<char> text;
    text.sprintf(format, name, email ? email : "");
    char cut[kLCloudPathSize];
    BoxCopyCut(cut, text.GetString());
    pi.SetStatus(cut, 0);
}

// A sharing request whose reply only says whether it worked.
int BoxPostAndCheck(LProcessInterface& pi, const LDropBox& client, const char* path, const LStringLongTemplate<char>& body,
                 double split, BoxJSONNamed& value)
{
    // split is the request's part of the bar and the rest goes to the parse: 0.3 leaves 0.7. value
    // stays with the caller, so ShareFolder can read the new id from it.
    const int parsed =
        BoxRequestAndParse(pi, split, 1 - split, value, [&](LProcessInterface& sub, LStringLongTemplate<char>& reply) {
            return BoxPostJSON(sub, client, path, body, &reply);
        });
    if (parsed != LProcessResultDone)
        return parsed;
    // A reply can arrive and parse well and still carry an error summary, so done needs both.
    return BoxHasErrorSummary(value) ? LProcessResultFailed : LProcessResultDone;
}

} // namespace

int LDropBox::CreateSharingLink(LProcessInterface& pi, const char* remotePath, char* link)
{
    pi.SetProgressIndeterminateOn();
    // Emptied before the request, so that a failure never leaves an older link in the caller's
    // buffer.
    if (link)
        link[0] = 0;
    char path[kLCloudPathSize];
    RemotePathSanitize(path, remotePath);
    LStringLongTemplate<char> body, reply;
    body.sprintf("{\"path\":\"%J\"}", path);
    int result = BoxPostJSON(pi, *this, "/2/sharing/create_shared_link_with_settings", body, &reply);
    if (result == LProcessResultDone) {
        BoxJSONNamed value;
        result = BoxParseReply(pi, value, reply);
        if (result == LProcessResultDone) {
            char url[kLCloudPathSize];
            if (BoxGetNonEmpty(value, "url", url) && link)
                BoxCopyCut(link, url);
            else
                result = LProcessResultFailed;
        }
    }
    // All outcomes come through here. A return placed between the two calls would leave the bar in
    // its indeterminate state.
    pi.SetProgressIndeterminateOff();
    return result;
}

// Collects shared folders that the user may edit but has not mounted yet. Such a folder has no
// path, so its node gets an empty one and carries the service's id, by which MountSharedFolder
// addresses it.
int LDropBox::SharedFolderEntriesRead(LProcessInterface& pi, const BoxJSONValue& entries, LList<LCloudFile>& list)
{
    if (entries.GetType() != kLJSONArray)
        return LProcessResultFailed;
    LCloudFile* tail = BoxFindTail(list);
    char tag[kLCloudPathSize], mounted[kLCloudPathSize], name[kLCloudPathSize], id[kLCloudPathSize];
    for (uint64_t i = 0; i < entries.GetElementCount(); ++i) {
        if (pi.IsToStop())
            return LProcessResultStopped;
        const BoxJSONValue& entry = *entries.GetElement(i);
        const BoxJSONValue* access = BoxGetObjectMember(entry, "access_type");
        if (!access)
            continue;
        access->GetString(".tag", tag);
        // Only the "editor" tag passes; folders the user owns or may just view are left out.
        if (std::strcmp(tag, "editor") != 0)
            continue;
        // A path_lower means that the folder already has a place in the user's tree, so there is
        // nothing to mount.
        if (BoxGetNonEmpty(entry, "path_lower", mounted))
            continue;
        if (!BoxGetNonEmpty(entry, "name", name) || !BoxGetNonEmpty(entry, "shared_folder_id", id))
            continue;
        LCloudFile* node = new (std::nothrow) LCloudFile(name, "", true, 0, id);
        if (!node)
            return LProcessResultFailed;
        BoxAppend(list, tail, node);
    }
    return LProcessResultDone;
}

int LDropBox::GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list)
{
    pi.SetProgressIndeterminateOn();
    list.Clear();
    LStringLongTemplate<char> body("{\"limit\":100}"), reply;
    LList<LCloudFile> collected;
    int result = BoxPostJSON(pi, *this, "/2/sharing/list_folders", body, &reply);
    char cursor[kLCloudPathSize], previous[kLCloudPathSize] = {0};
    while (result == LProcessResultDone) {
        BoxJSONNamed value;
        result = BoxParseReply(pi, value, reply);
        if (result != LProcessResultDone)
            break;
        // An empty object ends the listing with success. Without this test the absent entries
        // would turn it into a failure.
        if (value.GetType() == kLJSONObject && value.GetMemberCount() == 0) {
            BoxMoveAll(collected, list);
            break;
        }
        const BoxJSONNamed* entries = value.GetMember("entries");
        result = entries ? SharedFolderEntriesRead(pi, *entries, collected) : LProcessResultFailed;
        if (result != LProcessResultDone)
            break;
        // This listing has no has_more flag: the last page is the one without a cursor.
        if (!BoxGetNonEmpty(value, "cursor", cursor)) {
            BoxMoveAll(collected, list);
            break;
        }
        result = BoxPostNextPage(pi, *this, "/2/sharing/list_folders/continue", cursor, previous, body, reply);
    }
    collected.Clear();
    pi.SetProgressIndeterminateOff();
    return result;
}

int LDropBox::GetSharedFileList(LProcessInterface& pi, LList<LCloudFile>& list, const char*, const char*)
{
    return GetSharedFileList(pi, list);
}

// Reads the id from the folder's metadata. id is written only in the last step, so callers that
// look at it after a failure have to empty it beforehand, as ShareFolder does.
int LDropBox::GetSharedFolderID(LProcessInterface& pi, const char* folder, char* id)
{
    LStringLongTemplate<char> reply;
    const int result = GetMetadata(pi, folder, reply);
    if (result != LProcessResultDone)
        return result;
    BoxJSONNamed value;
    LProcessInterfaceSubProcess sub(pi, 0.5, 0.5);
    const int parsed = BoxParseReply(sub, value, reply);
    if (parsed != LProcessResultDone)
        return parsed;
    if (BoxHasErrorSummary(value))
        return LProcessResultFailed;
    // The metadata of a folder that is not shared has no sharing_info, so this failure is the
    // ordinary answer for such a folder.
    const BoxJSONValue* sharing = BoxGetObjectMember(value, "sharing_info");
    if (!sharing)
        return LProcessResultFailed;
    sharing->GetString("shared_folder_id", id);
    return id[0] ? LProcessResultDone : LProcessResultFailed;
}

// Looks up the folder's shared id, shares the folder first if it has none, then adds the member.
// Inviting a second person to the same folder thus skips the sharing step.
int LDropBox::ShareFolder(LProcessInterface& pi, const char* folder, const char* email, const char* message,
                          bool viewOnly)
{
    char id[kLCloudPathSize] = {0};
    {
        LProcessInterfaceSubProcess sub(pi, 0, 0.1);
        // Any other failure means the folder is not shared yet.
        if (GetSharedFolderID(sub, folder, id) == LProcessResultStopped)
            return LProcessResultStopped;
    }
    // The id decides here and not the result code: it is still empty after each kind of failed
    // lookup.
    if (!id[0]) {
        LProcessInterfaceSubProcess sub(pi, 0, 0.1);
        const int result = ShareFolder(sub, folder, email, id);
        if (result != LProcessResultDone)
            return result;
    }
    LProcessInterfaceSubProcess sub(pi, 0.6, 0.4);
    return AddFolderMember(sub, id, email, message, viewOnly);
}

// Makes the folder a shared one and returns its id. The address appears in the status line only;
// the invitation itself is sent by AddFolderMember.
int LDropBox::ShareFolder(LProcessInterface& pi, const char* folder, const char* email, char* id)
{
    BoxSetSharingStatus(pi, "Sharing folder \"%s\" to \"%s\"", folder, email);
    char path[kLCloudPathSize];
    RemotePathSanitize(path, folder);
    LStringLongTemplate<char> body;
    body.sprintf("{\"path\":\"%J\"}", path);
    BoxJSONNamed value;
    const int result = BoxPostAndCheck(pi, *this, "/2/sharing/share_folder", body, 0.3, value);
    if (result != LProcessResultDone)
        return result;
    value.GetString("shared_folder_id", id);
    // Without an id the member step could not name the folder, so such a reply counts as a failure
    // although the request worked.
    return id[0] ? LProcessResultDone : LProcessResultFailed;
}

int LDropBox::AddFolderMember(LProcessInterface& pi, const char* id, const char* email, const char* message,
                              bool viewOnly)
{
    LStringLongTemplate<char> body;
    // Folder id, message and address are escaped with %J, while the access level is one of two
    // fixed words. Null texts are sent as empty ones.
    body.sprintf("{\"shared_folder_id\":\"%J\",\"custom_message\":\"%J\",\"members\":[{\"member\":{\".tag\":"
                 "\"email\",\"email\":\"%J\"},\"access_level\":\"%s\"}]}",
                 id ? id : "", message ? message : "", email ? email : "", viewOnly ? "viewer" : "editor");
    BoxJSONNamed value;
    return BoxPostAndCheck(pi, *this, "/2/sharing/add_folder_member", body, 0.5, value);
}

int LDropBox::UnshareFolder(LProcessInterface& pi, const char* folder, const char* email)
{
    BoxSetSharingStatus(pi, "Unsharing folder %s from %s", folder, email);
    char id[kLCloudPathSize] = {0};
    {
        LProcessInterfaceSubProcess sub(pi, 0, 0.33);
        const int result = GetSharedFolderID(sub, folder, id);
        // Unlike in ShareFolder, a folder without a shared id ends the call here: there is no
        // member to remove.
        if (result != LProcessResultDone)
            return result;
    }
    LStringLongTemplate<char> body;
    // leave_a_copy false means that the removed member keeps no copy of the folder's content.
    body.sprintf("{\"shared_folder_id\":\"%J\",\"member\":{\".tag\":\"email\",\"email\":\"%J\"},"
                 "\"leave_a_copy\":false}",
                 id, email ? email : "");
    LProcessInterfaceSubProcess sub(pi, 0.33, 0.67);
    BoxJSONNamed value;
    // The split is relative to the sub-range of 0.67: 0.33 / 0.67 is about 0.49, so the request
    // covers 0.33 of the whole bar and the parse the remaining 0.34.
    return BoxPostAndCheck(sub, *this, "/2/sharing/remove_folder_member", body, 0.33 / 0.67, value);
}

// Takes two steps: the service mounts the folder, and the folder is then moved from "/" and its
// name to the destination. If the move fails, the mount is not undone.
int LDropBox::MountSharedFolder(LProcessInterface& pi, LCloudFile& sharedFolder, const char* destination)
{
    char id[kLCloudPathSize];
    BoxCopyCut(id, sharedFolder.szServiceID);
    {
        LProcessInterfaceSubProcess sub(pi, 0, 0.5);
        const int result = MountSharedFolder(sub, id);
        if (result != LProcessResultDone)
            return result;
    }
    // One byte more than a path, for the leading slash before a name of up to 259 bytes.
    char from[kLCloudPathSize + 1];
    from[0] = '/';
    BoxCopyCut(from + 1, sharedFolder.szName);
    return MoveFolder(pi, from, destination);
}

int LDropBox::MountSharedFolder(LProcessInterface& pi, const char* id)
{
    pi.SetStatus("Mounting folder", 0);
    LStringLongTemplate<char> body;
    body.sprintf("{\"shared_folder_id\":\"%J\"}", id ? id : "");
    BoxJSONNamed value;
    return BoxPostAndCheck(pi, *this, "/2/sharing/mount_folder", body, 0.5, value);
}

// Adds members straight to the caller's list, sorted by access over all pages. The list is not
// emptied first, and after a failure it keeps the members read up to then.
int LDropBox::GetSharedFolderMembers(LProcessInterface& pi, const char* folder, LList<LCloudShareMember>& members)
{
    pi.SetProgressIndeterminateOn();
    char id[kLCloudPathSize] = {0};
    int result = GetSharedFolderID(pi, folder, id);
    LStringLongTemplate<char> body, reply;
    if (result == LProcessResultDone) {
        body.sprintf("{\"shared_folder_id\":\"%J\",\"limit\":1000}", id);
        result = BoxPostJSON(pi, *this, "/2/sharing/list_folder_members", body, &reply);
    }
    char cursor[kLCloudPathSize], previous[kLCloudPathSize] = {0};
    char tag[kLCloudPathSize], email[kLCloudPathSize];
    // Accepted members and open invitations come in separate arrays. Each pair holds the array's
    // name and the name of the object inside its elements that has the address.
    static const char* const kKinds[2][2] = {{"users", "user"}, {"invitees", "invitee"}};
    while (result == LProcessResultDone) {
        BoxJSONNamed value;
        result = BoxParseReply(pi, value, reply);
        if (result != LProcessResultDone)
            break;
        for (const auto& kind : kKinds) {
            const BoxJSONNamed* array = value.GetMember(kind[0]);
            if (!array || array->GetType() != kLJSONArray)
                continue;
            for (uint64_t i = 0; i < array->GetElementCount(); ++i) {
                const BoxJSONValue& element = *array->GetElement(i);
                const BoxJSONValue* access = BoxGetObjectMember(element, "access_type");
                const BoxJSONValue* person = BoxGetObjectMember(element, kind[1]);
                if (!access || !person)
                    continue;
                const BoxJSONNamed* tagValue = access->GetMember(".tag");
                // A member without a readable tag is skipped, because an empty one would be taken
                // for access 0, the strongest.
                if (!tagValue || tagValue->GetType() != kLJSONString)
                    continue;
                access->GetString(".tag", tag);
                if (!BoxGetNonEmpty(*person, "email", email))
                    continue;
                LCloudShareMember* member = new (std::nothrow) LCloudShareMember(email, BoxAccessFromTag(tag));
                if (!member) {
                    result = LProcessResultFailed;
                    break;
                }
                BoxInsertMemberByAccess(members, member);
            }
        }
        // The break after a failed allocation leaves only the element loop, so the result is
        // tested again here before another page is asked for. A page without a cursor is the last
        // one and ends the loop as done.
        if (result != LProcessResultDone || !BoxGetNonEmpty(value, "cursor", cursor))
            break;
        result = BoxPostNextPage(pi, *this, "/2/sharing/list_folder_members/continue", cursor, previous, body, reply);
    }
    pi.SetProgressIndeterminateOff();
    return result;
}
