// The Google Drive client against a stand-in of the Drive interface: a
// small stateful service of the test's own (folders, files, shortcuts,
// permissions, properties, a token endpoint) behind a TLS relay on the
// loopback net. Each test checks the exact requests the client sends and
// what it makes of the answers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/net/LGoogleAuth.h"
#include "library/net/LGoogleDrive.h"
#include "tests/library/net/NetTestSupport.h"
#include "tests/library/net/SignInTestSupport.h"
#include "tests/library/net/TLSRelay.h"

namespace {

using nettest::NowMs;

// Exercises the Google Drive client end to end against an in-memory service. The fixture stores
// sign-in settings that point the client at a local TLS relay, which stands in front of FakeDrive.
// Each request is parsed, recorded and then answered, either from a queue of one-time overrides or
// from the service's own table of items. Tests seed that table first, call the client, then
// compare the recorded requests and the resulting items with what they expect. In the results
// checked here 0 means done, 1 stopped and 2 failed. One mutex guards the state that the server
// side and the test share.
const char kFolder[] = "application/vnd.google-apps.folder";
const char kShortcut[] = "application/vnd.google-apps.shortcut";

// Turns %XX escapes back into bytes: "it%27s" gives "it's", since 27 read as hexadecimal is 39,
// the quote. A percent sign with fewer than two characters after it is kept as it stands, and a
// plus sign stays a plus. Two characters that do not start with a hexadecimal digit make std::stoi
// throw.
std::string URIDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Puts a backslash before quotes and backslashes only. Control characters pass through unchanged,
// so test titles must not contain them if the answer is to stay valid JSON.
std::string JSONEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The text of a string member of a flat JSON text ("" when missing).
std::string JSONMember(const std::string& json, const std::string& name)
{
    // The key is matched with its quotes, colon and the value's opening quote, without spaces. So
    // a number or an object under that name reads as missing, and "id" is not mistaken for the end
    // of "targetId". The first match in the text wins, at whatever depth it stands.
    const std::string key = "\"" + name + "\":\"";
    const size_t at = json.find(key);
    if (at == std::string::npos)
        return "";
    std::string out;
    for (size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
        // Steps over the backslash so that an escaped quote is added to the value and does not end
        // it. An escape such as \n would come out as the plain letter n.
        if (json[i] == '\\' && i + 1 < json.size())
            ++i;
        out += json[i];
    }
    return out;
}

// The single-quoted literals of a search expression, unescaped.
std::vector<std::string> Literals(const std::string& expression)
{
    // The literals keep the order of the expression, and the callers pick them by position. For
    // "'id101' in parents and title='it\'s.mvd'" the result is "id101", then "it's.mvd".
    std::vector<std::string> out;
    for (size_t i = 0; i < expression.size(); ++i) {
        if (expression[i] != '\'')
            continue;
        std::string literal;
        // The inner loop moves the same index as the outer one and stops on the closing quote, so
        // the outer increment then steps past it. Without that the closing quote would be taken
        // for the start of another literal.
        for (++i; i < expression.size() && expression[i] != '\''; ++i) {
            if (expression[i] == '\\' && i + 1 < expression.size())
                ++i;
            literal += expression[i];
        }
        out.push_back(literal);
    }
    return out;
}

// One request as the service received it. The path and rawQuery stay percent-encoded so that tests
// can compare the exact bytes sent, while query holds the decoded values that the service works
// with.
struct Request {
    std::string raw, method, path, head, body;
    std::map<std::string, std::string> query; // decoded
    std::string rawQuery;
    std::string Header(const std::string& name) const
    {
        // The match starts at the line break, so a name cannot match inside another header's
        // value, and the request line is never searched. Letter case must agree with what the
        // client sends.
        const size_t at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return "";
        // The 4 covers the line break before the name and the colon and space after it.
        const size_t start = at + name.size() + 4;
        // The head is stored without its closing blank line, so the last header has no line break
        // after it. The search then yields npos, and the oversized length makes substr take the
        // rest of the text.
        return head.substr(start, head.find("\r\n", start) - start);
    }
};

// Splits a raw request at its first blank line, then takes the method and target from the first
// line. Without a blank line the whole text counts as head and the body is empty.
Request Parse(const std::string& raw)
{
    Request r;
    r.raw = raw;
    const size_t end = raw.find("\r\n\r\n");
    r.head = raw.substr(0, end == std::string::npos ? raw.size() : end);
    r.body = end == std::string::npos ? "" : raw.substr(end + 4);
    std::istringstream line(r.head.substr(0, r.head.find("\r\n")));
    std::string target;
    line >> r.method >> target;
    const size_t q = target.find('?');
    // Without a question mark q is npos, and substr then takes the whole target as the path.
    r.path = target.substr(0, q);
    if (q != std::string::npos) {
        r.rawQuery = target.substr(q + 1);
        std::istringstream pairs(r.rawQuery);
        std::string pair;
        while (std::getline(pairs, pair, '&')) {
            const size_t eq = pair.find('=');
            // A name without an equals sign is stored with an empty value. Only values are
            // decoded, and a repeated name keeps its last value.
            r.query[pair.substr(0, eq)] = eq == std::string::npos ? "" : URIDecode(pair.substr(eq + 1));
        }
    }
    return r;
}

struct Permission {
    std::string id, role, type, email;
};

// One entry of the service, whatever its kind: mime tells folders, shortcuts and files apart. An
// item has exactly one parent, named by identifier, with "root" for the top folder and "trash"
// once it is deleted.
struct Item {
    std::string id, title, mime, parent = "root", content, revision;
    bool sharedWithMe = false;
    // Leaves shortcutDetails out of the answer, so that a test can offer a shortcut whose target
    // kind is unknown.
    bool shortcutWithoutDetails = false;
    std::string target, targetMime; // shortcuts
    std::map<std::string, std::string> properties;
    std::vector<Permission> permissions;
};

// What goes back over the connection. The member order matters, because tests fill it by position
// as status, body, headers, chunked, noLength. When chunked and noLength are both false, a correct
// Content-Length is written.
struct Answer {
    int status = 200;
    std::string body;
    std::string headers; // extra lines, each ending in CR LF
    bool chunked = false;
    bool noLength = false;
    bool silent = false; // stalls, then closes without an answer
};

// The stand-in of the Drive interface and the token endpoint.
class FakeDrive {
public:
    FakeDrive()
        : m_server([this](int fd, int) { Serve(fd); })
    {
    }

    // An item made by the test; its identifier is returned.
    std::string Add(Item item)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The counter starts at 100, so the first identifier made here is "id101". A test that
        // sets its own identifier keeps it.
        if (item.id.empty())
            item.id = "id" + std::to_string(++m_next);
        m_items.push_back(item);
        return item.id;
    }
    // Takes no lock itself, because Add does and the mutex cannot be locked twice by one thread.
    // The same holds for AddFile.
    std::string AddFolder(const std::string& title, const std::string& parent = "root")
    {
        Item item;
        item.title = title;
        item.mime = kFolder;
        item.parent = parent;
        return Add(item);
    }
    std::string AddFile(const std::string& title, const std::string& parent, const std::string& content)
    {
        Item item;
        item.title = title;
        item.mime = "application/octet-stream";
        item.parent = parent;
        item.content = content;
        // The revision is built from the title, so a test can predict it: "song.mvd" gets
        // "rev-song.mvd". Uploads through the service get numbered revisions instead.
        item.revision = "rev-" + title;
        return Add(item);
    }
    // Hands out a copy, so a test can look through it without the lock while the server goes on
    // changing its own table.
    std::vector<Item> Items()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items;
    }
    // Returns the first match, as a pointer into the vector passed in. It is valid only while that
    // vector lives and is not assigned again, so tests keep the copy from Items() in a variable
    // and save identifiers they need later.
    const Item* Find(const std::vector<Item>& items, const std::string& title, const std::string& parent)
    {
        for (const Item& item : items)
            if (item.title == title && item.parent == parent)
                return &item;
        return nullptr;
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    void ClearRequests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.clear();
    }
    // Answers the next request whose path and method match instead of the
    // service (once).
    void Override(const std::string& method, const std::string& prefix, Answer answer)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Rows are tried in the order they were added, so two overrides for the same path answer
        // two successive requests. The prefix also covers longer paths: "/drive/v2/files" matches
        // a request for one item below it too.
        m_overrides.push_back({method, prefix, answer});
    }
    // The access token the interface accepts.
    void SetAcceptedToken(const std::string& token)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_token = token;
    }
    // Listings come in pages of that many items (0: one page).
    void SetPageSize(size_t size)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pageSize = size;
    }
    void SetTokenAnswer(int status, const std::string& body)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_tokenStatus = status;
        m_tokenBody = body;
    }
    int Port() const { return m_server.Port(); }
    bool Stopping() const { return m_server.Stopping(); }

private:
    struct OverrideRow {
        std::string method, prefix;
        Answer answer;
    };

    // Handles one connection: reads a request, records it, chooses the answer and sends it. The
    // recording comes before the answer goes out, so when a client call has returned, the requests
    // it got answers to are already in the list.
    void Serve(int fd)
    {
        const Request request = Parse(nettest::ReadRequest(fd));
        Answer answer;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
            bool overridden = false;
            for (size_t i = 0; i < m_overrides.size(); ++i) {
                // rfind with position 0 can match only at the start, which makes it a prefix test.
                if (m_overrides[i].method == request.method && request.path.rfind(m_overrides[i].prefix, 0) == 0) {
                    answer = m_overrides[i].answer;
                    // Erasing shifts the later rows, so the loop has to end here, and it does with
                    // the break below. The answer was copied out beforehand.
                    m_overrides.erase(m_overrides.begin() + static_cast<long>(i));
                    overridden = true;
                    break;
                }
            }
            if (!overridden)
                answer = Handle(request);
        }
        // The wait comes after the lock has been released, so the test thread can go on calling
        // Requests or Override meanwhile. It lasts at most 4 seconds and ends within about 20 ms
        // when the server is stopping.
        if (answer.silent) {
            const long long until = NowMs() + 4000;
            while (!m_server.Stopping() && NowMs() < until)
                usleep(20000);
            return;
        }
        // The extra header lines come before the framing line, so with noLength set a test can
        // supply a Content-Length of its own choosing.
        std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " Status\r\n" + answer.headers;
        if (answer.chunked) {
            text += "Transfer-Encoding: chunked\r\n\r\n";
            // Seven-byte chunks cut the JSON in the middle of names and values, so the client has
            // to join them before reading. A body of 52 bytes goes out as seven chunks of 7 and
            // one of 3, each led by its size in hexadecimal.
            for (size_t at = 0; at < answer.body.size(); at += 7) {
                const std::string piece = answer.body.substr(at, 7);
                char size[16];
                std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
                text += size + piece + "\r\n";
            }
            text += "0\r\n\r\n";
        } else if (answer.noLength) {
            // Nothing tells the body's length here, so its end is the close of the connection.
            text += "\r\n" + answer.body;
        } else {
            text += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
        }
        nettest::SendAll(fd, text);
    }

    // Must be called with the lock held. The pointer goes stale as soon as an item is added to the
    // table, so callers finish with it, or copy from it, before they push a new one.
    Item* ByID(const std::string& id)
    {
        for (Item& item : m_items)
            if (item.id == id)
                return &item;
        return nullptr;
    }

    // Builds the JSON for one item. Files carry a size, written as a string, and a head revision;
    // folders and shortcuts carry neither. The target's kind is shown only through
    // shortcutDetails.
    std::string ItemJSON(const Item& item, bool withParents)
    {
        std::string json = "{\"id\":\"" + JSONEscape(item.id) + "\",\"title\":\"" + JSONEscape(item.title) +
                           "\",\"mimeType\":\"" + item.mime + "\"";
        // The top folder appears under the identifier "0AROOT" with isRoot set, not as "root". A
        // client that compared parent identifiers with "root" would therefore find no folder at
        // the top and must go by isRoot.
        if (withParents)
            json += item.parent == "root" ? ",\"parents\":[{\"id\":\"0AROOT\",\"isRoot\":true}]"
                                          : ",\"parents\":[{\"id\":\"" + item.parent + "\",\"isRoot\":false}]";
        if (item.mime == kShortcut && !item.shortcutWithoutDetails)
            json += ",\"shortcutDetails\":{\"targetId\":\"" + item.target + "\",\"targetMimeType\":\"" +
                    item.targetMime + "\"}";
        if (item.mime != kFolder && item.mime != kShortcut)
            json += ",\"fileSize\":\"" + std::to_string(item.content.size()) + "\",\"headRevisionId\":\"" +
                    item.revision + "\"";
        return json + "}";
    }

    // One page of the rows when pages are set, with the token of the next.
    std::string Page(const std::vector<std::string>& rows, const Request& r)
    {
        if (m_pageSize == 0)
            return Items(rows);
        // A page token is "page-" and the index of its first row; substr(5) drops the prefix.
        // Without a token the first page is meant.
        const size_t start = r.query.count("pageToken") ? std::stoul(r.query.at("pageToken").substr(5)) : 0;
        std::vector<std::string> page;
        for (size_t i = start; i < rows.size() && i < start + m_pageSize; ++i)
            page.push_back(rows[i]);
        std::string json = Items(page);
        // The token is added only when rows remain, placed just after the opening brace. Five rows
        // at two a page start at 0, 2 and 4: the first two pages name "page-2" and "page-4", and
        // the third has no token because 4 + 2 is not below 5.
        if (start + m_pageSize < rows.size())
            json.insert(1, "\"nextPageToken\":\"page-" + std::to_string(start + m_pageSize) + "\",");
        return json;
    }

    // Wraps finished rows in a list answer. It touches no shared state, which matters because it
    // runs while the lock is held: the public Items() without arguments would try to take the same
    // mutex again.
    static std::string Items(const std::vector<std::string>& rows)
    {
        std::string json = "{\"kind\":\"drive#fileList\",\"items\":[";
        for (size_t i = 0; i < rows.size(); ++i)
            json += (i ? "," : "") + rows[i];
        return json + "]}";
    }

    // The service proper, run by Serve with the lock held. Branches go from the particular paths
    // to the general item path, and whatever fits none of them ends as a 404.
    Answer Handle(const Request& r)
    {
        Answer a;
        // Comes before the check of the access token, because this is the endpoint a client asks
        // when it has no valid token.
        if (r.path == "/token") {
            a.status = m_tokenStatus;
            a.body = m_tokenBody;
            return a;
        }
        // A query with "signed" is served without the Authorization header. The download test uses
        // that as the target of a redirect.
        if (r.Header("Authorization") != "Bearer " + m_token && !r.query.count("signed")) {
            a.status = 401;
            a.body = "{\"error\":{\"code\":401}}";
            return a;
        }
        const std::string files = "/drive/v2/files";
        if (r.method == "GET" && r.path == files) {
            const std::string q = r.query.count("q") ? r.query.at("q") : "";
            const std::vector<std::string> literals = Literals(q);
            std::vector<std::string> rows;
            // The three kinds of search are told apart by their text. Only the folder table joins
            // two kinds with "or"; a shared search starts with sharedWithMe; in the rest the first
            // literal is the parent folder. A file search names the folder kind too, but with !=
            // and "and", so it does not land here.
            if (q.find(" or mimeType='application/vnd.google-apps.shortcut'") != std::string::npos) {
                for (const Item& item : m_items)
                    if (item.mime == kFolder || item.mime == kShortcut)
                        rows.push_back(ItemJSON(item, true));
            } else if (q.rfind("sharedWithMe", 0) == 0) {
                // No parent is named in a shared search, so its filter literals begin at index 0.
                // In the parent search below they begin at 1.
                for (const Item& item : m_items)
                    if (item.sharedWithMe && Matches(item, q, literals, 0))
                        rows.push_back(ItemJSON(item, false));
            } else if (!literals.empty()) {
                // The parent is compared by identifier and only directly, so items in subfolders
                // are not listed.
                for (const Item& item : m_items)
                    if (item.parent == literals[0] && Matches(item, q, literals, 1))
                        rows.push_back(ItemJSON(item, false));
            }
            a.body = Page(rows, r);
            return a;
        }
        if (r.method == "POST" && (r.path == files)) {
            Item item;
            item.title = JSONMember(r.body, "title");
            item.mime = JSONMember(r.body, "mimeType");
            item.parent = JSONMember(r.body, "id");
            if (item.mime == kShortcut) {
                item.target = JSONMember(r.body, "targetId");
                const Item* target = ByID(item.target);
                // The request names only the target's identifier, so the kind is looked up here
                // and stored with the shortcut. A target that is not in the table leaves it empty.
                // The lookup has to be done before the new item is pushed, which may move the
                // table.
                item.targetMime = target ? target->mime : "";
                // Reads the parent from the text that starts at "parents", so an identifier
                // earlier in the body cannot be taken for it.
                item.parent = JSONMember(r.body.substr(r.body.find("\"parents\"")), "id");
            }
            item.id = "id" + std::to_string(++m_next);
            m_items.push_back(item);
            a.body = "{\"id\":\"" + item.id + "\"}";
            return a;
        }
        const std::string permissionIds = "/drive/v2/permissionIds/";
        if (r.method == "GET" && r.path.rfind(permissionIds, 0) == 0) {
            // The identifier is "perm-" and the decoded address, the same form that sharing gives
            // a permission. That lets a later delete find the row. The path has to be decoded here
            // since Parse leaves it encoded.
            a.body = "{\"kind\":\"drive#permissionId\",\"id\":\"perm-" +
                     JSONEscape(URIDecode(r.path.substr(permissionIds.size()))) + "\"}";
            return a;
        }
        const std::string upload = "/upload/drive/v2/files";
        if (r.path.rfind(upload, 0) == 0) {
            const std::string boundary = "--" + std::string(kLGoogleDriveUploadBoundary);
            // The first blank line ends the headers of the JSON part, and the JSON runs from there
            // to the next line break.
            const size_t meta = r.body.find("\r\n\r\n") + 4;
            const std::string metadata = r.body.substr(meta, r.body.find("\r\n", meta) - meta);
            // The search starts from the second boundary, not from the JSON. The client puts a
            // blank line right after the JSON as well, and a search from there would stop at that
            // one and count the second part's headers as file content.
            const size_t media = r.body.find("\r\n\r\n", r.body.find(boundary, meta)) + 4;
            // Found from the end of the body, so file bytes that look like a boundary do not cut
            // the content short.
            const size_t close = r.body.rfind("\r\n" + boundary + "--");
            Item* item = nullptr;
            if (r.method == "PUT") {
                item = ByID(r.path.substr(upload.size() + 1));
            } else {
                // The item is pushed first and then filled in through a pointer into the table.
                // Nothing else is pushed before the branch returns, so the pointer stays valid.
                m_items.push_back(Item());
                item = &m_items.back();
                item->id = "id" + std::to_string(++m_next);
            }
            if (!item) {
                a.status = 404;
                return a;
            }
            item->title = JSONMember(metadata, "title");
            item->parent = JSONMember(metadata, "id");
            item->mime = "application/octet-stream";
            item->content = r.body.substr(media, close - media);
            // Uses the same counter as the identifiers. A first upload into an empty service
            // becomes "id101" with revision "rev102", and replacing a file gives it a new
            // revision.
            item->revision = "rev" + std::to_string(++m_next);
            a.body = "{\"id\":\"" + item->id + "\",\"alternateLink\":\"https://drive.example/file/" + item->id +
                     "/view\"}";
            return a;
        }
        if (r.path.rfind(files + "/", 0) != 0)
            return NotFound();
        std::string rest = r.path.substr(files.size() + 1);
        // Splits the remainder into identifier and action: "id101/permissions/perm-x" gives
        // "id101" and "/permissions/perm-x". The identifier is taken first because the next line
        // overwrites rest.
        const std::string id = rest.substr(0, rest.find('/'));
        rest = rest.find('/') == std::string::npos ? "" : rest.substr(rest.find('/'));
        Item* item = ByID(id);
        if (!item)
            return NotFound();
        if (r.method == "GET" && rest.empty()) {
            // The presence of alt decides between the bytes and the description; its value is not
            // looked at.
            if (r.query.count("alt")) {
                a.body = item->content;
                return a;
            }
            std::string json = ItemJSON(*item, false);
            // The link goes in before the closing brace, so the description of a single item has
            // one member more than a row of a listing.
            json.insert(json.size() - 1, ",\"alternateLink\":\"https://drive.example/open?id=" + item->id + "\"");
            a.body = json;
            return a;
        }
        if (r.method == "POST" && rest == "/trash") {
            // Deleting replaces the parent and keeps the item in the table. A search by its old
            // folder no longer finds it, but the item itself can still be reached by identifier.
            item->parent = "trash";
            a.body = "{}";
            return a;
        }
        if (r.method == "POST" && rest == "/copy") {
            // A full copy, taken before the push below can move the table. Content, properties and
            // permissions come along; only identifier, title and parent are replaced.
            Item copy = *item;
            copy.id = "id" + std::to_string(++m_next);
            copy.title = JSONMember(r.body, "title");
            copy.parent = JSONMember(r.body, "id");
            m_items.push_back(copy);
            a.body = ItemJSON(copy, false);
            return a;
        }
        if (r.method == "PUT" && rest.empty()) {
            // The move takes effect only if the item really lies in the folder named by
            // removeParents. Otherwise the answer is still 200 with the item unchanged, so tests
            // must look at the table to see that a move happened.
            if (r.query.count("removeParents") && item->parent == r.query.at("removeParents"))
                item->parent = r.query.at("addParents");
            a.body = ItemJSON(*item, false);
            return a;
        }
        if (rest == "/permissions" && r.method == "POST") {
            // The address serves both as the stored email and, after "perm-", as the identifier. A
            // permission for anyone has an empty value and so gets just "perm-".
            Permission p{"perm-" + JSONMember(r.body, "value"), JSONMember(r.body, "role"),
                         JSONMember(r.body, "type"), JSONMember(r.body, "value")};
            item->permissions.push_back(p);
            a.body = "{\"id\":\"" + p.id + "\"}";
            return a;
        }
        if (rest == "/permissions" && r.method == "GET") {
            std::vector<std::string> rows;
            for (const Permission& p : item->permissions)
                rows.push_back("{\"id\":\"" + p.id + "\",\"role\":\"" + p.role + "\",\"emailAddress\":\"" +
                               p.email + "\"}");
            a.body = Items(rows);
            return a;
        }
        if (rest.rfind("/permissions/", 0) == 0 && r.method == "DELETE") {
            // 13 is the length of "/permissions/". What follows is still encoded, so
            // "perm-viola%40example.org" is decoded before it is compared.
            const std::string pid = URIDecode(rest.substr(13));
            for (size_t i = 0; i < item->permissions.size(); ++i)
                if (item->permissions[i].id == pid) {
                    // Erasing makes the rest of the loop invalid, so the branch returns right
                    // after. The status 204 goes out with an empty body.
                    item->permissions.erase(item->permissions.begin() + static_cast<long>(i));
                    a.status = 204;
                    return a;
                }
            return NotFound();
        }
        if (rest == "/properties" && r.method == "POST") {
            // A second value under the same key replaces the first. The body is sent back as the
            // answer.
            item->properties[JSONMember(r.body, "key")] = JSONMember(r.body, "value");
            a.body = r.body;
            return a;
        }
        return NotFound();
    }

    // The clauses after the parent: a title, the kind, a property.
    static bool Matches(const Item& item, const std::string& q, const std::vector<std::string>& literals,
                        size_t next)
    {
        // A search by parent already misses trashed items, since their parent was replaced. This
        // test counts for shared searches, which do not look at the parent.
        if (item.parent == "trash")
            return false;
        if (q.find(" and title=") != std::string::npos) {
            // next points to the first literal not used yet, and taking the title moves it on.
            // Folders are refused here because the client's title search also asks for a kind
            // other than folder, so that clause needs no reading of its own.
            if (next >= literals.size() || item.title != literals[next++] || item.mime == kFolder)
                return false;
        }
        if (q.find("properties has { key=") != std::string::npos) {
            // A property clause needs two literals, key and value. If either is missing, the item
            // does not match.
            if (next + 1 >= literals.size())
                return false;
            const auto found = item.properties.find(literals[next]);
            if (found == item.properties.end() || found->second != literals[next + 1])
                return false;
        }
        return true;
    }

    static Answer NotFound()
    {
        Answer a;
        a.status = 404;
        a.body = "{\"error\":{\"code\":404,\"message\":\"File not found\"}}";
        return a;
    }

    std::mutex m_lock;
    // The same token that SetUp signs in with, so requests are accepted unless a test changes one
    // side.
    std::string m_token = "token-1";
    std::vector<Item> m_items;
    std::vector<Request> m_requests;
    std::vector<OverrideRow> m_overrides;
    int m_next = 100;
    size_t m_pageSize = 0;
    // Renewals are refused until a test sets another answer, so an unexpected renewal shows up as
    // a failed call.
    int m_tokenStatus = 400;
    std::string m_tokenBody = "{\"error\":\"invalid_grant\"}";
    // Declared last on purpose: members are built in this order and destroyed in reverse. The
    // lock, the items and the requests that Serve uses therefore exist before the server does and
    // outlive it.
    nettest::ScriptedServer m_server;
};

// Records every status line the client shows.
class RecordingProcess : public nettest::StopProcess {
public:
    void SetStatus(const char* text, int line) override { statuses.push_back({line, text ? text : ""}); }
    // Looks through everything shown so far, not just the latest text, and wants the whole text to
    // agree. An intermediate status that was soon replaced still counts.
    bool Shows(int line, const std::string& text) const
    {
        for (const auto& s : statuses)
            if (s.first == line && s.second == text)
                return true;
        return false;
    }
    std::vector<std::pair<int, std::string>> statuses;
};

// Puts the pieces together for each test: service, relay, client and settings. The relay is
// declared after the service it forwards to, so it is destroyed before it.
class LGoogleDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service's port has to be known before the relay can forward to it, and the relay's
        // port before the addresses can be stored. On a skip the test body does not run, but
        // TearDown still does, with m_folder empty.
        if (!m_relay.Start(m_drive.Port()))
            GTEST_SKIP() << "python3 or openssl cannot run here";
        const std::string base = "https://localhost:" + std::to_string(m_relay.Port());
        LUserSettingSetString(kLGoogleDriveSettingsSection, kLGoogleDriveSettingAddress, base.c_str());
        // Renewals go to the same relay, so the service sees them at "/token" in the same list of
        // requests as the Drive calls. Tests can therefore check the order between them.
        LUserSettingSetString(kLGoogleAuthConfigSection, "TokenAddress", base.c_str());
        LUserSettingSetString(kLGoogleAuthConfigSection, "ClientID", "test-client.apps");
        // One hour is well above the 1,200 seconds under which the client renews, so most tests
        // see no renewal.
        SignIn("token-1", std::time(nullptr) + 3600);
        m_folder = nettest::MakeScratch("duveziz-gdrive-");
    }
    void TearDown() override { nettest::RemoveScratch(m_folder); }

    // Writes the stored sign-in directly, without going through the browser. Only the file scope
    // is recorded, so a check for the full scope must fail.
    static void SignIn(const char* token, long long expires)
    {
        LUserSettingSetPassword(kLGoogleDriveAuthSection, "AccessToken", token);
        LUserSettingSetPassword(kLGoogleDriveAuthSection, "RefreshToken", "refresh-1");
        LUserSettingSetString(kLGoogleDriveAuthSection, "AccessTokenExpires", std::to_string(expires).c_str());
        LUserSettingSetString(kLGoogleDriveAuthSection, "Scopes", kLGoogleAuthScopeDriveFile);
    }
    std::string WriteLocal(const std::string& name, const std::string& content)
    {
        const std::string path = m_folder + "/" + name;
        // The stream is a temporary, closed at the end of the statement, so the content is on disk
        // before the path is handed to the client.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string ReadLocal(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string Bytes(size_t n)
    {
        std::string text;
        // The pattern repeats only every 251 bytes, a prime, so it does not line up with blocks of
        // a power of two, and a lost or swapped block changes the content. Zero bytes, quotes and
        // line breaks all occur in it: the values run 0, 31, 62 and on, wrapping at 251.
        for (size_t i = 0; i < n; ++i)
            text += static_cast<char>(i * 31 % 251);
        return text;
    }
    // Reduces requests to method and path, so a test can check their number and order without the
    // queries.
    static std::vector<std::string> Lines(const std::vector<Request>& requests)
    {
        std::vector<std::string> out;
        for (const Request& r : requests)
            out.push_back(r.method + " " + r.path);
        return out;
    }

    FakeDrive m_drive;
    nettest::TLSRelay m_relay;
    LGoogleDrive m_client;
    RecordingProcess m_process;
    std::string m_folder;
};

TEST_F(LGoogleDriveTest, PathsWalkTheFolderTableFromTheTopFolder)
{
    char id[kLCloudPathSize];
    // The top folder costs no request.
    for (const char* top : {"", "/"}) {
        ASSERT_EQ(LGoogleDrive::GetFolderID(m_process, top, id, false), 0);
        EXPECT_STREQ(id, "root");
    }
    // Checked before anything else is asked, so no lookup or renewal can hide in the two calls
    // above.
    EXPECT_TRUE(m_drive.Requests().empty());

    const std::string scores = m_drive.AddFolder("Scores");
    const std::string old = m_drive.AddFolder("Old", scores);
    const std::string slash = m_drive.AddFolder("A/B");
    // Its parent is no item of the table, so no path leads to this folder by name. Only the
    // shortcut made next reaches it.
    const std::string elsewhere = m_drive.AddFolder("Elsewhere", "id-not-mine");
    Item shortcut;
    shortcut.title = "Linked";
    shortcut.mime = kShortcut;
    shortcut.target = elsewhere;
    shortcut.targetMime = kFolder;
    m_drive.Add(shortcut);
    // A shortcut to a file is no step of a path, even where a folder of
    // that title stands after it.
    const std::string file = m_drive.AddFile("Twin", "root", "x");
    Item fileShortcut;
    fileShortcut.title = "Twin";
    fileShortcut.mime = kShortcut;
    fileShortcut.target = file;
    fileShortcut.targetMime = "application/octet-stream";
    m_drive.Add(fileShortcut);
    const std::string twin = m_drive.AddFolder("Twin");

    // Three rules show in these rows. A slash inside a title is written as an underscore, so "A/B"
    // is reached as "/A_B". Slashes at the ends do not matter. An empty part ends the walk, so
    // "/Scores//Old" stops at Scores.
    const struct {
        const char* path;
        std::string id;
    } cases[] = {
        {"/Scores", scores}, {"/Scores/Old/", old}, {"Scores/Old", old}, {"/A_B", slash},
        {"/Linked", elsewhere}, {"/Twin", twin}, {"/Scores//Old", scores},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(LGoogleDrive::GetFolderID(m_process, c.path, id, false), 0) << c.path;
        EXPECT_EQ(std::string(id), c.id) << c.path;
    }
    // In turn: a folder that is not at the top, a title in other letter case, a part below the
    // last folder, and a title whose slash splits it in two.
    for (const char* missing : {"/Old", "/scores", "/Scores/Old/Deeper", "/A/B"})
        EXPECT_EQ(LGoogleDrive::GetFolderID(m_process, missing, id, false), 2) << missing;

    // The top folder cost nothing, so the first recorded request is a fetch of the folder table.
    // Its expression is fully encoded, while the commas and brackets in fields are sent plain.
    const Request first = m_drive.Requests().front();
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.rawQuery,
              "q=%28mimeType%3D%27application%2Fvnd.google-apps.folder%27%20or%20mimeType%3D%27application%2Fvnd."
              "google-apps.shortcut%27%29%20and%20trashed%3Dfalse&fields=nextPageToken,items(id,title,parents,mimeType,"
              "shortcutDetails)");
    EXPECT_EQ(first.head.substr(0, first.head.find("\r\n")), "GET /drive/v2/files?" + first.rawQuery + " HTTP/1.0");
    EXPECT_EQ(first.Header("Host"), "localhost");
    EXPECT_EQ(first.Header("Authorization"), "Bearer token-1");
}

TEST_F(LGoogleDriveTest, FolderTablesThatCannotBeWalkedFail)
{
    char id[kLCloudPathSize];
    // Each answer must fail the whole lookup, including one with a shortcut whose target kind is
    // not told. An error status fails it as well.
    const struct {
        const char* body;
        int status;
    } answers[] = {
        {"{\"kind\":\"drive#fileList\"}", 200},                                       // no items
        {"{\"items\":[{\"id\":\"s\",\"title\":\"X\",\"mimeType\":\"application/vnd.google-apps.shortcut\"}]}", 200},
        {"{\"items\":[{\"id\":\"s\",\"title\":\"X\",\"mimeType\":\"application/vnd.google-apps.shortcut\","
         "\"shortcutDetails\":{}}]}",
         200},
        {"{\"items\":[", 200},            // cut short
        {"{\"error\":{\"code\":500}}", 500}, // refused
    };
    for (const auto& a : answers) {
        Answer answer;
        answer.body = a.body;
        answer.status = a.status;
        m_drive.Override("GET", "/drive/v2/files", answer);
        EXPECT_EQ(LGoogleDrive::GetFolderID(m_process, "/X", id, false), 2) << a.body;
        // The buffer is emptied on failure, so a caller cannot go on with an identifier from an
        // earlier call.
        EXPECT_STREQ(id, "");
    }
    // Without a stored token nothing is asked.
    LUserSettingDeleteSection(kLGoogleDriveAuthSection);
    m_drive.ClearRequests();
    // The top folder needs no request, yet it still needs a stored token. Signed in, the same call
    // gives 0.
    EXPECT_EQ(LGoogleDrive::GetFolderID(m_process, "/", id, false), 2);
    EXPECT_TRUE(m_drive.Requests().empty());
}

TEST_F(LGoogleDriveTest, FilesAreFoundByTitleInTheirFolder)
{
    const std::string scores = m_drive.AddFolder("Scores");
    m_drive.AddFolder("Sub", scores);
    char id[kLCloudPathSize];
    char revision[kLCloudPathSize];
    // With the backslash as a separator the path asks for a folder "it's a " inside Scores, which
    // does not exist.
    ASSERT_EQ(LGoogleDrive::GetFileID(m_process, "/Scores/it's a \\ test.mvd", id, revision), 2)
        << "a backslash separates path parts";
    ASSERT_EQ(LGoogleDrive::GetFolderID(m_process, "/Scores", id, false), 0);
    m_drive.ClearRequests();

    // The title's quote and backslash reach the expression escaped.
    const std::string plain = m_drive.AddFile("it's.mvd", scores, "p");
    m_drive.AddFile("it's.mvd", scores, "a second item of that title");
    // Two files share the title, and the lookup takes the first one the service lists.
    ASSERT_EQ(LGoogleDrive::GetFileID(m_process, "/Scores/it's.mvd", id, revision), 0);
    EXPECT_EQ(std::string(id), plain);
    EXPECT_STREQ(revision, "rev-it's.mvd");
    const Request search = m_drive.Requests().back();
    EXPECT_EQ(search.query.at("q"), "'" + scores +
                                        "' in parents and title='it\\'s.mvd' and "
                                        "mimeType!='application/vnd.google-apps.folder' and trashed=false");
    EXPECT_EQ(search.rawQuery.substr(search.rawQuery.find("&fields")), "&fields=items(id,headRevisionId)");

    // The title does exist in Scores, but the search leaves folders out.
    EXPECT_EQ(LGoogleDrive::GetFileID(m_process, "/Scores/Sub", id, revision), 2) << "a folder is no file";
    EXPECT_EQ(LGoogleDrive::GetFileID(m_process, "/Missing/it's.mvd", id, revision), 2);
    EXPECT_STREQ(id, "");
    EXPECT_STREQ(revision, "");
}

TEST_F(LGoogleDriveTest, UploadsMakeTheirFoldersAndSendOneMultipartRequest)
{
    const std::string content = Bytes(1000);
    const std::string local = WriteLocal("song.mvd", content);
    char link[kLCloudPathSize] = "old";
    ASSERT_EQ(m_client.UploadFile(m_process, "/Scores/2026/song.mvd", local.c_str(), link, false, nullptr), 0);
    // The copy is kept in a variable because the pointers from Find point into it.
    std::vector<Item> items = m_drive.Items();
    const Item* scores = m_drive.Find(items, "Scores", "root");
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->mime, kFolder);
    const Item* year = m_drive.Find(items, "2026", scores->id);
    ASSERT_NE(year, nullptr);
    const Item* song = m_drive.Find(items, "song.mvd", year->id);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->content, content);
    EXPECT_EQ(std::string(link), "https://drive.example/file/" + song->id + "/view");

    const std::vector<Request> requests = m_drive.Requests();
    // One fetch of the folder table is enough for the whole path: both folders are made from it
    // without reading it again. No search for the file is sent when overwrite is false.
    ASSERT_EQ(Lines(requests), (std::vector<std::string>{"GET /drive/v2/files", "POST /drive/v2/files",
                                                         "POST /drive/v2/files", "POST /upload/drive/v2/files"}));
    EXPECT_EQ(requests[1].body, "{\"title\":\"Scores\",\"parents\":[{\"id\":\"root\"}],\"mimeType\":"
                                "\"application/vnd.google-apps.folder\"}");
    EXPECT_EQ(requests[1].rawQuery, "supportsAllDrives=true");
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
    // The second folder is made inside the first by the identifier that the first creation
    // answered with.
    EXPECT_EQ(JSONMember(requests[2].body, "id"), scores->id);

    const std::string boundary = kLGoogleDriveUploadBoundary;
    const std::string body = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                             "{\"title\":\"song.mvd\",\"parents\":[{\"id\":\"" + year->id + "\"}]}\r\n\r\n--" +
                             boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" +
                             boundary + "--";
    // The complete request is compared, so the order of the headers and the Content-Length are
    // fixed too. The length counts the whole multipart body, not just the file.
    EXPECT_EQ(requests[3].raw,
              "POST /upload/drive/v2/files?uploadType=multipart&supportsAllDrives=true HTTP/1.1\r\n"
              "Host: localhost\r\nAuthorization: Bearer token-1\r\n"
              "Content-Type: multipart/related; boundary=\"" + boundary + "\"\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(m_process.Shows(0, "Uploading file to Google Drive"));
    EXPECT_TRUE(m_process.Shows(1, "Sending Request..."));
    EXPECT_TRUE(m_process.Shows(1, "Uploading file..."));

    // With overwrite the item of that title is replaced; without, a second
    // one of the same title is made.
    const std::string songID = song->id;
    const std::string newer = WriteLocal("song2.mvd", "newer");
    m_drive.ClearRequests();
    ASSERT_EQ(m_client.UploadFile(m_process, "/Scores/2026/song.mvd", newer.c_str(), nullptr, true, nullptr), 0);
    EXPECT_EQ(Lines(m_drive.Requests()).back(), "PUT /upload/drive/v2/files/" + songID);
    ASSERT_EQ(m_client.UploadFile(m_process, "/Scores/2026/song.mvd", newer.c_str(), nullptr, false, nullptr), 0);
    items = m_drive.Items();
    int copies = 0;
    for (const Item& item : items)
        if (item.title == "song.mvd") {
            ++copies;
            EXPECT_EQ(item.content, "newer");
        }
    // Two items remain, both with the new content: the original, replaced in place, and the second
    // one made without overwrite.
    EXPECT_EQ(copies, 2);
}

TEST_F(LGoogleDriveTest, UploadsReportTheirBlocksAndTheMediaType)
{
    // The extension decides the media type in either letter case, and .bkz goes out as a zip file.
    // Sizes are shown in whole KB: 100000 bytes are 97.6 KB and appear as 97. The empty file has
    // no status to check.
    const struct {
        const char* name;
        size_t size;
        const char* type;
        const char* status;
    } cases[] = {
        {"a.mvd", 60000, "application/octet-stream", "Uploading file..."},
        {"b.PNG", 100000, "image/png", "Uploading file... [32 of 97 KB]"},
        {"c.bkz", 10, "application/zip", "Uploading file..."},
        {"d.tiff", 0, "image/tiff", nullptr},
    };
    for (const auto& c : cases) {
        const std::string content = Bytes(c.size);
        const std::string local = WriteLocal(c.name, content);
        // A fresh recorder for each case, so a status from an earlier upload cannot satisfy the
        // check.
        RecordingProcess process;
        ASSERT_EQ(m_client.UploadFile(process, (std::string("/") + c.name).c_str(), local.c_str(), nullptr, false,
                                      nullptr),
                  0)
            << c.name;
        const Request upload = m_drive.Requests().back();
        // The content is searched together with the header before it and the boundary after it, so
        // missing or extra bytes at either end fail the test. For the empty file the two meet
        // directly.
        EXPECT_NE(upload.body.find("\r\nContent-Type: " + std::string(c.type) + "\r\n\r\n" + content + "\r\n--"),
                  std::string::npos)
            << c.name;
        if (c.status) {
            EXPECT_TRUE(process.Shows(1, c.status)) << c.name;
        }
        // Progress has to end at exactly 1, also for the file with no bytes to count.
        EXPECT_EQ(process.progress, 1.0);
    }
    // The last block of the larger file ends the count.
    RecordingProcess process;
    const std::string local = WriteLocal("e.mvd", Bytes(100000));
    ASSERT_EQ(m_client.UploadFile(process, "/e.mvd", local.c_str(), nullptr, false, nullptr), 0);
    EXPECT_TRUE(process.Shows(1, "Uploading file... [64 of 97 KB]"));
    EXPECT_TRUE(process.Shows(1, "Uploading file... [97 of 97 KB]"));
}

TEST_F(LGoogleDriveTest, UploadAnswersAreReadHoweverTheyAreFramed)
{
    const std::string local = WriteLocal("a.mvd", "abc");
    const std::string link = "{\"id\":\"x\",\"alternateLink\":\"https://drive.example/x\"}";
    // The first two rows give the same body chunked and without any length. A link that is not
    // text leaves the upload successful with an empty link, but a missing link fails it, as do
    // broken JSON, an error status and a declared length far beyond the body.
    const struct {
        Answer answer;
        int result;
        const char* link;
    } cases[] = {
        {{200, link, "", true, false}, 0, "https://drive.example/x"},
        {{201, link, "", false, true}, 0, "https://drive.example/x"},
        {{200, "{\"id\":\"x\",\"alternateLink\":7}", ""}, 0, ""},
        {{200, "{\"id\":\"x\"}", ""}, 2, ""},
        {{200, "{\"id\":", ""}, 2, ""},
        {{500, link, ""}, 2, ""},
        {{200, "", "Content-Length: 99999999999\r\n", false, true}, 2, ""},
    };
    for (const auto& c : cases) {
        // The file goes to the top folder, which needs no lookup, so the override meets the only
        // request of the call.
        m_drive.Override("POST", "/upload/drive/v2/files", c.answer);
        char out[kLCloudPathSize] = "before";
        EXPECT_EQ(m_client.UploadFile(m_process, "/a.mvd", local.c_str(), out, false, nullptr), c.result)
            << c.answer.body;
        if (c.result == 0) {
            EXPECT_STREQ(out, c.link);
        }
    }
    // A local file that is not there, or is no file, sends nothing.
    m_drive.ClearRequests();
    for (const std::string& bad : {m_folder + "/none", m_folder}) {
        EXPECT_EQ(m_client.UploadFile(m_process, "/New/a.mvd", bad.c_str(), nullptr, false, nullptr), 2);
    }
    // Not even the folder "New" was looked up or made, so the local file is checked before any
    // request goes out.
    EXPECT_TRUE(m_drive.Requests().empty());
}

TEST_F(LGoogleDriveTest, DownloadsFetchTheHeadRevision)
{
    const std::string scores = m_drive.AddFolder("Scores");
    const std::string content = Bytes(70000);
    const std::string id = m_drive.AddFile("song.mvd", scores, content);
    const std::string local = m_folder + "/song.mvd";
    ASSERT_EQ(m_client.DownloadFile(m_process, "/Scores/song.mvd", local.c_str(), 0, nullptr), 0);
    EXPECT_EQ(ReadLocal(local), content);
    const Request get = m_drive.Requests().back();
    EXPECT_EQ(get.path, "/drive/v2/files/" + id);
    // The revision comes from the search that found the file, so a download asks for exactly the
    // revision seen there.
    EXPECT_EQ(get.rawQuery, "revisionID=rev-song.mvd&alt=media&supportsAllDrives=true");
    EXPECT_TRUE(m_process.Shows(0, "Downloading file from Google Drive"));
    EXPECT_TRUE(m_process.Shows(1, "Downloading File..."));

    // One redirect is followed into the same file.
    Answer moved;
    moved.status = 302;
    // The target has the same path as the overridden request, but the override is used up by then,
    // so the service itself answers. The "signed" mark lets it do so without a token.
    moved.headers = "Location: https://localhost:" + std::to_string(m_relay.Port()) + "/drive/v2/files/" + id +
                    "?alt=media&signed=1\r\n";
    m_drive.Override("GET", "/drive/v2/files/" + id, moved);
    // Without removing the first download, its content would satisfy the check below even if the
    // redirect brought nothing.
    std::remove(local.c_str());
    ASSERT_EQ(m_client.DownloadFile(m_process, "/Scores/song.mvd", local.c_str(), 0, nullptr), 0);
    EXPECT_EQ(ReadLocal(local), content);

    // A missing file leaves the local one as it was.
    std::ofstream(local) << "kept";
    EXPECT_EQ(m_client.DownloadFile(m_process, "/Scores/other.mvd", local.c_str(), 0, nullptr), 2);
    EXPECT_EQ(m_client.DownloadFile(m_process, "/Nowhere/song.mvd", local.c_str(), 0, nullptr), 2);
    // Both lookups fail before the local file is opened for writing, so its old content survives.
    EXPECT_EQ(ReadLocal(local), "kept");
}

TEST_F(LGoogleDriveTest, ListingsShowFoldersFirstWithShortcutsByTheirTargetsKind)
{
    const std::string scores = m_drive.AddFolder("Scores");
    const std::string b = m_drive.AddFile("b.mvd", scores, "12345");
    const std::string c = m_drive.AddFile("a/c.mvd", scores, "1");
    const std::string b2 = m_drive.AddFile("b.mvd", scores, "123");
    const std::string sub = m_drive.AddFolder("Sub", scores);
    // Lies outside every listed folder, so it appears only through the shortcut.
    const std::string target = m_drive.AddFolder("Target", "elsewhere");
    Item toFolder;
    toFolder.title = "Link";
    toFolder.mime = kShortcut;
    toFolder.parent = scores;
    toFolder.target = target;
    toFolder.targetMime = kFolder;
    const std::string link = m_drive.Add(toFolder);
    // The copy still points at the folder's identifier; only the target kind differs. The listing
    // has to go by the kind the service reports, so this one counts as a file.
    Item toFile = toFolder;
    toFile.id.clear();
    toFile.title = "FileLink";
    toFile.targetMime = "application/octet-stream";
    const std::string fileLink = m_drive.Add(toFile);

    LList<LCloudFile> list;
    ASSERT_EQ(m_client.GetFileList(m_process, "/Scores", list), 0);
    std::vector<std::string> rows;
    for (LCloudFile* e = list.GetHead(); e; e = e->next)
        rows.push_back(std::string(e->bFolder ? "D " : "F ") + e->szPath + " " + e->szName + " " +
                       std::to_string(e->uSize) + " " + e->szServiceID);
    // Folders come first, then files, each group by path with capitals before small letters. The
    // two files titled b.mvd keep the order in which the service sent them. Shortcuts have size 0
    // and carry their own identifier, not the target's, and the slash in "a/c.mvd" becomes an
    // underscore.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "D /Scores/Link Link 0 " + link, "D /Scores/Sub Sub 0 " + sub,
                        "F /Scores/FileLink FileLink 0 " + fileLink, "F /Scores/a_c.mvd a_c.mvd 1 " + c,
                        "F /Scores/b.mvd b.mvd 5 " + b, "F /Scores/b.mvd b.mvd 3 " + b2}));
    const Request get = m_drive.Requests().back();
    EXPECT_EQ(get.query.at("q"), "'" + scores + "' in parents and trashed=false");
    EXPECT_EQ(get.rawQuery.substr(get.rawQuery.find("&fields")),
              "&fields=nextPageToken,items(id,mimeType,title,fileSize,shortcutDetails)&supportsAllDrives=true");

    // The top folder, with a list that already holds an entry.
    LList<LCloudFile> top;
    top.AddOrdered(new LCloudFile("zz", "/zz", false, 1, ""));
    ASSERT_EQ(m_client.GetFileList(m_process, "/", top), 0);
    ASSERT_NE(top.GetHead(), nullptr);
    EXPECT_STREQ(top.GetHead()->szPath, "/Scores");
    // The entry that was there stays and the new folder is sorted in ahead of it. Scores is the
    // only item directly in the top folder.
    EXPECT_EQ(top.GetCount(), 2u);

    // A shortcut that does not tell its target's kind spoils the listing,
    // and the list stays as it was.
    Item broken;
    broken.title = "Broken";
    broken.mime = kShortcut;
    broken.parent = sub;
    broken.shortcutWithoutDetails = true;
    m_drive.Add(broken);
    // A sound file stands beside the broken shortcut, so an empty list shows that entries are
    // added only once all of them have been read.
    m_drive.AddFile("fine.mvd", sub, "1");
    LList<LCloudFile> spoiled;
    EXPECT_EQ(m_client.GetFileList(m_process, "/Scores/Sub", spoiled), 2);
    EXPECT_TRUE(spoiled.IsEmpty());
    EXPECT_EQ(m_client.GetFileList(m_process, "/Missing", spoiled), 2);
}

TEST_F(LGoogleDriveTest, LongListingsAndFolderTablesAreReadPageByPage)
{
    std::vector<std::string> folders;
    for (int i = 0; i < 5; ++i)
        folders.push_back(m_drive.AddFolder("F" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        m_drive.AddFile("s" + std::to_string(i) + ".mvd", folders[4], "x");
    // Applies to every search from here on. The five folders make a table of three pages, and the
    // four files in F4 become five with the upload, again three pages.
    m_drive.SetPageSize(2);

    // The last folder is on the third page of the table: found, not made
    // again.
    const std::string local = WriteLocal("new.mvd", "new");
    ASSERT_EQ(m_client.UploadFile(m_process, "/F4/new.mvd", local.c_str(), nullptr, false, nullptr), 0);
    std::vector<Request> requests = m_drive.Requests();
    ASSERT_EQ(Lines(requests), (std::vector<std::string>{"GET /drive/v2/files", "GET /drive/v2/files",
                                                         "GET /drive/v2/files", "POST /upload/drive/v2/files"}));
    EXPECT_EQ(requests[0].query.count("pageToken"), 0u);
    EXPECT_EQ(requests[1].query.at("pageToken"), "page-2");
    EXPECT_EQ(requests[2].query.at("pageToken"), "page-4");
    // The follow-up pages repeat the same search; only the page token is added.
    EXPECT_EQ(requests[1].query.at("q"), requests[0].query.at("q"));

    LList<LCloudFile> list;
    ASSERT_EQ(m_client.GetFileList(m_process, "/F4", list), 0);
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_STREQ(list.GetHead()->szPath, "/F4/new.mvd");

    // A page that fails fails the whole listing, and nothing is added.
    Answer refused;
    refused.status = 503;
    LList<LCloudFile> root;
    ASSERT_EQ(m_client.GetFileList(m_process, "/", root), 0);
    EXPECT_EQ(root.GetCount(), 5u);
    LList<LCloudFile> partial;
    // The top folder needs no lookup, so the two overrides meet the first and second page of the
    // listing itself: a good page with one entry, then a refusal.
    m_drive.Override("GET", "/drive/v2/files", Answer{200, "{\"nextPageToken\":\"page-2\",\"items\":[{\"id\":\"a\","
                                                           "\"title\":\"a\",\"mimeType\":\"text/plain\"}]}", ""});
    m_drive.Override("GET", "/drive/v2/files", refused);
    EXPECT_EQ(m_client.GetFileList(m_process, "/", partial), 2);
    EXPECT_TRUE(partial.IsEmpty());
    // A service that hands out the same page token again would page on
    // for ever.
    const Answer again{200, "{\"nextPageToken\":\"t\",\"items\":[]}", ""};
    m_drive.Override("GET", "/drive/v2/files", again);
    m_drive.Override("GET", "/drive/v2/files", again);
    // The first answer names page "t" and the answer for "t" names it again. The client has to
    // notice the repeat and fail after two requests.
    EXPECT_EQ(m_client.GetFileList(m_process, "/", partial), 2);
    EXPECT_TRUE(partial.IsEmpty());
}

TEST_F(LGoogleDriveTest, PropertyAndSharedListingsNarrowTheSearch)
{
    Item tagged;
    tagged.title = "tagged.mvd";
    tagged.mime = "application/octet-stream";
    tagged.properties["duveziz"] = "it's";
    m_drive.Add(tagged);
    m_drive.AddFile("plain.mvd", "root", "");
    // Add works on its own copy, so tagged still has no identifier and this item gets a new one.
    // The property is carried over, which the filtered shared listing below relies on.
    Item shared = tagged;
    shared.title = "shared.mvd";
    shared.parent = "someone";
    shared.sharedWithMe = true;
    m_drive.Add(shared);

    LList<LCloudFile> list;
    // Only one of the two files at the top has the property. The quote in the value is escaped in
    // the expression, as it is in titles.
    ASSERT_EQ(m_client.GetFileList(m_process, "/", list, "duveziz", "it's"), 0);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_STREQ(list.GetHead()->szName, "tagged.mvd");
    EXPECT_EQ(m_drive.Requests().back().query.at("q"),
              "'root' in parents and trashed=false and properties has { key='duveziz' and value='it\\'s' and "
              "visibility='PUBLIC' }");

    LList<LCloudFile> sharedList;
    ASSERT_EQ(m_client.GetSharedFileList(m_process, sharedList), 0);
    ASSERT_EQ(sharedList.GetCount(), 1u);
    EXPECT_STREQ(sharedList.GetHead()->szPath, "/shared.mvd");
    EXPECT_EQ(m_drive.Requests().back().query.at("q"), "sharedWithMe and trashed=false");
    LList<LCloudFile> none;
    // The shared file has the key with another value. A search without hits is a success with an
    // empty list.
    ASSERT_EQ(m_client.GetSharedFileList(m_process, none, "duveziz", "other"), 0);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(m_drive.Requests().back().query.at("q"),
              "sharedWithMe and trashed=false and properties has { key='duveziz' and value='other' and "
              "visibility='PUBLIC' }");

    // A long filter goes out whole rather than cut.
    const std::string key(200, 'k');
    LList<LCloudFile> longList;
    ASSERT_EQ(m_client.GetFileList(m_process, "/", longList, key.c_str(), "v"), 0);
    EXPECT_NE(m_drive.Requests().back().query.at("q").find(key + "' and value='v' and visibility='PUBLIC' }"),
              std::string::npos);
}

TEST_F(LGoogleDriveTest, ExistenceTestsTrashAndFolderCreation)
{
    const std::string scores = m_drive.AddFolder("Scores");
    const std::string song = m_drive.AddFile("song.mvd", scores, "x");
    EXPECT_EQ(m_client.TestFileExists(m_process, "/Scores/song.mvd"), 0);
    EXPECT_EQ(m_client.TestFileExists(m_process, "/Scores/none.mvd"), 2);
    EXPECT_EQ(m_client.TestFolderExists(m_process, "/Scores"), 0);
    // The file exists under that path, but only folders and shortcuts to folders count as steps of
    // it.
    EXPECT_EQ(m_client.TestFolderExists(m_process, "/Scores/song.mvd"), 2);

    ASSERT_EQ(m_client.Delete(m_process, "/Scores/song.mvd", 0), 0);
    const Request trash = m_drive.Requests().back();
    EXPECT_EQ(trash.method + " " + trash.path, "POST /drive/v2/files/" + song + "/trash");
    EXPECT_EQ(trash.Header("Content-Type"), "application/x-www-form-urlencoded");
    // A POST without a body still states its length.
    EXPECT_EQ(trash.Header("Content-Length"), "0");
    EXPECT_EQ(m_client.TestFileExists(m_process, "/Scores/song.mvd"), 2);
    // A folder goes to the trash when no file has that title; the top
    // folder never does.
    ASSERT_EQ(m_client.Delete(m_process, "/Scores", 0), 0);
    EXPECT_EQ(m_drive.Requests().back().path, "/drive/v2/files/" + scores + "/trash");
    m_drive.ClearRequests();
    EXPECT_EQ(m_client.Delete(m_process, "/", 0), 2);
    EXPECT_EQ(m_client.Delete(m_process, "/Nothing", 0), 2);
    // The two refused deletions may look things up, but nothing that changes the service may be
    // sent.
    for (const Request& r : m_drive.Requests())
        EXPECT_EQ(r.method, "GET");

    ASSERT_EQ(m_client.CreateFolder(m_process, "/New/Deeper"), 0);
    const std::vector<Item> items = m_drive.Items();
    const Item* made = m_drive.Find(items, "New", "root");
    ASSERT_NE(made, nullptr);
    // The parent that did not exist was made along with the folder asked for.
    EXPECT_NE(m_drive.Find(items, "Deeper", made->id), nullptr);
    EXPECT_EQ(m_client.TestFolderExists(m_process, "/New/Deeper/"), 0);
}

TEST_F(LGoogleDriveTest, TokensAreRenewedBeforeTheyRunOutAndAFailedRenewalSignsOut)
{
    m_drive.AddFolder("Scores");
    // Plenty of time left: no renewal.
    EXPECT_EQ(m_client.TestFolderExists(m_process, "/Scores"), 0);
    for (const Request& r : m_drive.Requests())
        EXPECT_NE(r.path, "/token");

    // Fewer than 1,200 seconds left: one renewal, then the new token.
    SignIn("token-0", std::time(nullptr) + 1100);
    m_drive.SetAcceptedToken("token-2");
    m_drive.SetTokenAnswer(200, "{\"access_token\":\"token-2\",\"expires_in\":3599,\"scope\":\"" +
                                    std::string(kLGoogleAuthScopeDriveFile) + "\",\"token_type\":\"Bearer\"}");
    m_drive.ClearRequests();
    ASSERT_EQ(m_client.TestFolderExists(m_process, "/Scores"), 0);
    std::vector<Request> requests = m_drive.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/token");
    EXPECT_EQ(requests[1].Header("Authorization"), "Bearer token-2");
    LStringLongTemplate<char> token;
    // The renewed token was stored, so asking for it returns the new one and not the one signed in
    // with.
    EXPECT_EQ(m_client.AccessTokenGet(m_process, token), 0);
    EXPECT_STREQ(token.GetString(), "token-2");

    // A renewal that fails forgets the sign-in.
    SignIn("token-0", std::time(nullptr) + 100);
    m_drive.SetTokenAnswer(400, "{\"error\":\"invalid_grant\"}");
    m_drive.ClearRequests();
    LList<LCloudFile> list;
    EXPECT_EQ(m_client.GetFileList(m_process, "/", list), 2);
    EXPECT_FALSE(LUserSettingTestExists(kLGoogleDriveAuthSection, "AccessTokenExpires"));
    EXPECT_FALSE(LUserSettingTestExists(kLGoogleDriveAuthSection, "Scopes"));
    // The token request is the only one: after the refusal the listing itself is not sent.
    ASSERT_EQ(m_drive.Requests().size(), 1u);
    EXPECT_EQ(m_drive.Requests()[0].path, "/token");

    // A scope outside the three is never authorised.
    SignIn("token-2", std::time(nullptr) + 3600);
    // Starts as authorised, so the check below proves that the call sets it on failure too.
    LCloudAuthResult result = LCloudAuthAuthorized;
    EXPECT_EQ(m_client.TestAuthorizationStatus(m_process, result, static_cast<LCloudAuthScope>(7)), 2);
    EXPECT_EQ(result, LCloudAuthNotAuthorized);
    EXPECT_EQ(m_client.DeAuthorizeApplication(), 0);
    EXPECT_FALSE(LUserSettingTestExists(kLGoogleDriveAuthSection, "Scopes"));
    m_drive.ClearRequests();
    EXPECT_EQ(m_client.TestFolderExists(m_process, "/Scores"), 2);
}

TEST_F(LGoogleDriveTest, SigningInGoesThroughTheBrowserOnlyWhenTheTestFails)
{
    LUserSettingDeleteSection(kLGoogleDriveAuthSection);
    signintest::BrowserStandIn browser;
    // The code arrives percent-encoded in the address the browser hands back. The check on the
    // token request further down expects it decoded, as "4/code-1".
    browser.Answer("reriru.duveziz:googleauth?code=4%2Fcode-1&scope=x");
    m_drive.SetTokenAnswer(200, "{\"access_token\":\"token-3\",\"expires_in\":3599,"
                                "\"refresh_token\":\"refresh-3\",\"token_type\":\"Bearer\"}");
    signintest::SignInProcess process;
    ASSERT_EQ(m_client.AuthorizeApplication(process, LCloudAuthScopeAppFiles), 0) << process.error;
    ASSERT_EQ(browser.Opened().size(), 1u);
    EXPECT_NE(browser.Opened()[0].find("&scope=" + std::string("https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file")),
              std::string::npos)
        << browser.Opened()[0];
    EXPECT_EQ(process.status.front(), "Checking authorization status");
    EXPECT_NE(std::find(process.status.begin(), process.status.end(), "Authorizing"), process.status.end());
    // The test before the sign-in asked nothing: no scopes were stored.
    ASSERT_EQ(Lines(m_drive.Requests()), (std::vector<std::string>{"POST /token"}));
    EXPECT_EQ(m_drive.Requests()[0].body.substr(0, 12), "code=4/code-");

    // Signed in: the test renews once and passes, without the browser.
    m_drive.SetAcceptedToken("token-3");
    m_drive.SetTokenAnswer(200, "{\"access_token\":\"token-3\",\"expires_in\":3599,\"scope\":\"" +
                                    std::string(kLGoogleAuthScopeDriveFile) + "\"}");
    LCloudAuthResult result = LCloudAuthNotAuthorized;
    EXPECT_EQ(m_client.TestAuthorizationStatus(process, result, LCloudAuthScopeAppFiles), 0);
    EXPECT_EQ(result, LCloudAuthAuthorized);
    ASSERT_EQ(m_client.AuthorizeApplication(process, LCloudAuthScopeAppFiles), 0);
    // Still the one address from the first sign-in, so the second call opened nothing.
    EXPECT_EQ(browser.Opened().size(), 1u);
    // The file scope does not cover the whole drive.
    EXPECT_EQ(m_client.TestAuthorizationStatus(process, result, LCloudAuthScopeFull), 2);
    EXPECT_EQ(result, LCloudAuthNotAuthorized);
    m_drive.AddFolder("Scores");
    EXPECT_EQ(m_client.TestFolderExists(process, "/Scores"), 0);
}

TEST_F(LGoogleDriveTest, CopiesAndMovesKeepToTheirTitles)
{
    const std::string scores = m_drive.AddFolder("Scores");
    const std::string song = m_drive.AddFile("song.mvd", scores, "content");
    ASSERT_EQ(m_client.CopyFile(m_process, "/Scores/song.mvd", "/Backup/copy.mvd"), 0);
    std::vector<Item> items = m_drive.Items();
    const Item* backupItem = m_drive.Find(items, "Backup", "root");
    ASSERT_NE(backupItem, nullptr);
    // Kept as text because items is assigned again after the move, which would leave backupItem
    // pointing at nothing valid.
    const std::string backup = backupItem->id;
    const Item* copy = m_drive.Find(items, "copy.mvd", backup);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->content, "content");
    const Request post = m_drive.Requests().back();
    EXPECT_EQ(post.method + " " + post.path + "?" + post.rawQuery,
              "POST /drive/v2/files/" + song + "/copy?supportsAllDrives=true");
    // The folder Backup did not exist: copying makes it and names it as the parent, with the title
    // taken from the destination path.
    EXPECT_EQ(post.body, "{\"title\":\"copy.mvd\",\"parents\":[{\"id\":\"" + backup + "\"}]}");
    EXPECT_TRUE(m_process.Shows(0, "Copying file"));

    // A move changes the folder only.
    ASSERT_EQ(m_client.MoveFile(m_process, "/Scores/song.mvd", "/Backup/renamed.mvd"), 0);
    const Request put = m_drive.Requests().back();
    EXPECT_EQ(put.method + " " + put.path + "?" + put.rawQuery,
              "PUT /drive/v2/files/" + song + "?addParents=" + backup + "&removeParents=" + scores +
                  "&supportsAllDrives=true");
    EXPECT_EQ(put.Header("Content-Length"), "0");
    items = m_drive.Items();
    EXPECT_NE(m_drive.Find(items, "song.mvd", backup), nullptr);
    EXPECT_EQ(m_drive.Find(items, "renamed.mvd", backup), nullptr);

    EXPECT_EQ(m_client.CopyFile(m_process, "/Scores/none.mvd", "/Backup/x.mvd"), 2);
    EXPECT_EQ(m_client.MoveFile(m_process, "/Scores/none.mvd", "/Backup/x.mvd"), 2);
}

TEST_F(LGoogleDriveTest, FoldersAreSharedAndTakenBack)
{
    const std::string band = m_drive.AddFolder("Band");
    // An address that does not validate sends nothing.
    for (const char* bad : {"", "no-at-sign", "a@b@c", "two@x.org, three@y.org"}) {
        EXPECT_EQ(m_client.ShareFolder(m_process, "/Band", bad, "", false), 2) << bad;
        EXPECT_EQ(m_client.UnshareFolder(m_process, "/Band", bad), 2) << bad;
    }
    EXPECT_TRUE(m_drive.Requests().empty());
    // The address is checked before the first status is shown, so a refused call leaves no trace
    // in the window either.
    EXPECT_TRUE(m_process.statuses.empty());

    // The last argument decides the role: true gives a reader, false a writer, as the next call
    // shows. An empty message leaves both emailMessage and the notification out of the query.
    ASSERT_EQ(m_client.ShareFolder(m_process, "/Band", "viola@example.org", "", true), 0);
    Request post = m_drive.Requests().back();
    EXPECT_EQ(post.path + "?" + post.rawQuery, "/drive/v2/files/" + band + "/permissions?supportsAllDrives=true");
    EXPECT_EQ(post.body, "{\"role\":\"reader\",\"type\":\"user\",\"value\":\"viola@example.org\"}");
    EXPECT_TRUE(m_process.Shows(0, "Sharing folder \"Band\" to \"viola@example.org\""));

    ASSERT_EQ(m_client.ShareFolder(m_process, "/Band", "cello@example.org", "Parts & notes: 100%", false), 0);
    post = m_drive.Requests().back();
    EXPECT_EQ(post.rawQuery,
              "emailMessage=Parts%20%26%20notes%3A%20100%25&sendNotificationEmail=true&supportsAllDrives=true");
    EXPECT_EQ(JSONMember(post.body, "role"), "writer");

    // A long message is cut between escapes, never inside one.
    ASSERT_EQ(m_client.ShareFolder(m_process, "/Band", "harp@example.org", std::string(200, ' ').c_str(), false),
              0);
    post = m_drive.Requests().back();
    // 200 spaces would be 600 characters when encoded. What goes out is 86 whole escapes, 258
    // characters, with no half escape at the end.
    EXPECT_EQ(post.rawQuery.substr(0, post.rawQuery.find('&')), "emailMessage=" + [] {
        std::string s;
        for (int i = 0; i < 86; ++i)
            s += "%20";
        return s;
    }());

    m_drive.ClearRequests();
    ASSERT_EQ(m_client.UnshareFolder(m_process, "/Band", "viola@example.org"), 0);
    const std::vector<Request> requests = m_drive.Requests();
    ASSERT_GE(requests.size(), 2u);
    // Removing takes two steps: the address is turned into a permission identifier, and that
    // identifier is then deleted from the folder. Both are percent-encoded in the path.
    EXPECT_EQ(requests[requests.size() - 2].path, "/drive/v2/permissionIds/viola%40example.org");
    EXPECT_EQ(requests.back().method + " " + requests.back().path + "?" + requests.back().rawQuery,
              "DELETE /drive/v2/files/" + band + "/permissions/perm-viola%40example.org?supportsAllDrives=true");
    EXPECT_EQ(requests.back().Header("Content-Type"), "");
    EXPECT_TRUE(m_process.Shows(0, "Unsharing folder Band from viola@example.org"));
    std::vector<Item> items = m_drive.Items();
    // Three people were given access above and one was taken off, so two remain.
    EXPECT_EQ(m_drive.Find(items, "Band", "root")->permissions.size(), 2u);
    EXPECT_EQ(m_client.ShareFolder(m_process, "/Missing", "viola@example.org", "", true), 2);
}

TEST_F(LGoogleDriveTest, MembersRunByAccessAndLinksLetAnyoneRead)
{
    Item band;
    band.title = "Band";
    band.mime = kFolder;
    // Filled in the order identifier, role, type, address. The roles are mixed on purpose, so that
    // the sorted result differs from the order sent.
    band.permissions = {{"p1", "owner", "user", "me@example.org"},
                        {"p2", "reader", "user", "r@example.org"},
                        {"p3", "writer", "user", "w1@example.org"},
                        {"p4", "fileOrganizer", "user", "w2@example.org"},
                        {"p5", "commenter", "user", "c@example.org"}};
    const std::string id = m_drive.Add(band);
    LList<LCloudShareMember> members;
    // An entry from before the call, to show that new members are merged in by access and not just
    // appended.
    members.AddHead(new LCloudShareMember("earlier@example.org", 1));
    ASSERT_EQ(m_client.GetSharedFolderMembers(m_process, "/Band", members), 0);
    std::vector<std::string> rows;
    for (LCloudShareMember* m = members.GetHead(); m; m = m->next)
        rows.push_back(std::to_string(m->nAccess) + " " + m->szEmail);
    // Owner and commenter come out as 0, writer and fileOrganizer as 1, reader as 2. Within one
    // level the earlier entry stays first and the others follow in the order the service sent
    // them.
    EXPECT_EQ(rows, (std::vector<std::string>{"0 me@example.org", "0 c@example.org", "1 earlier@example.org",
                                              "1 w1@example.org", "1 w2@example.org", "2 r@example.org"}));
    EXPECT_EQ(m_drive.Requests().back().path + "?" + m_drive.Requests().back().rawQuery,
              "/drive/v2/files/" + id + "/permissions?supportsAllDrives=true");

    char link[kLCloudPathSize] = "old";
    ASSERT_EQ(m_client.CreateSharingLink(m_process, "/Band", link), 0);
    EXPECT_EQ(std::string(link), "https://drive.example/open?id=" + id);
    const std::vector<Request> requests = m_drive.Requests();
    // Creating a link takes two requests: first anyone is allowed to read, then the item is
    // fetched for its address. This is the first of them.
    const Request& post = requests[requests.size() - 2];
    EXPECT_EQ(post.method + " " + post.path, "POST /drive/v2/files/" + id + "/permissions");
    EXPECT_EQ(post.body, "{\"role\":\"reader\",\"type\":\"anyone\",\"value\":\"\"}");
    EXPECT_EQ(requests.back().method + " " + requests.back().path + requests.back().rawQuery,
              "GET /drive/v2/files/" + id);
    EXPECT_EQ(m_client.CreateSharingLink(m_process, "/Nothing", link), 2);
    // The link from the successful call is cleared, so a failure cannot be mistaken for it.
    EXPECT_STREQ(link, "");
}

TEST_F(LGoogleDriveTest, PropertiesAndShortcutsAttachToTheItemsFound)
{
    const std::string scores = m_drive.AddFolder("Scores");
    const std::string song = m_drive.AddFile("song.mvd", scores, "x");
    ASSERT_EQ(m_client.AddFileProperty(m_process, "/Scores/song.mvd", "kind", "score \"A\""), 0);
    Request post = m_drive.Requests().back();
    EXPECT_EQ(post.path + post.rawQuery, "/drive/v2/files/" + song + "/properties");
    EXPECT_EQ(post.body, "{\"key\":\"kind\",\"value\":\"score \\\"A\\\"\",\"visibility\":\"PUBLIC\"}");
    ASSERT_EQ(m_client.AddFolderProperty(m_process, "/Scores", "kind", "folder"), 0);
    EXPECT_EQ(m_drive.Requests().back().path, "/drive/v2/files/" + scores + "/properties");
    // The string form reports one line lower, under the lookup.
    EXPECT_TRUE(m_process.Shows(1, "Adding property..."));
    EXPECT_EQ(m_client.AddFileProperty(m_process, "/Scores/none.mvd", "k", "v"), 2);
    // An entry without a service identifier cannot be addressed, so the call fails.
    LCloudFile noID("x", "/x", false, 0, "");
    EXPECT_EQ(m_client.AddProperty(m_process, noID, "k", "v"), 2);

    ASSERT_EQ(m_client.CreateFileShortcut(m_process, "/Scores/song.mvd", "/"), 0);
    post = m_drive.Requests().back();
    EXPECT_EQ(post.method + " " + post.path + post.rawQuery, "POST /drive/v2/files");
    EXPECT_EQ(post.body, "{\"title\":\"song.mvd\",\"mimeType\":\"application/vnd.google-apps.shortcut\","
                         "\"shortcutDetails\":{\"targetId\":\"" + song + "\"},\"parents\":[{\"id\":\"root\"}]}");
    EXPECT_TRUE(m_process.Shows(1, "Creating shortcut to song.mvd..."));
    // The trailing slash must not lead to an empty title: the shortcut is named after the last
    // real part of the path.
    ASSERT_EQ(m_client.CreateFolderShortcut(m_process, "/Scores/", "/Scores"), 0);
    EXPECT_EQ(JSONMember(m_drive.Requests().back().body, "title"), "Scores");

    // A shared folder is mounted as a shortcut in the destination's folder.
    const std::string shared = m_drive.AddFolder("Their band", "someone");
    LCloudFile entry("Their band", "", true, 0, shared.c_str());
    ASSERT_EQ(m_client.MountSharedFolder(m_process, entry, "/Mine"), 0);
    const std::vector<Item> items = m_drive.Items();
    // The shortcut lies at the top, the folder part of "/Mine", and takes the title of the shared
    // folder instead of "Mine".
    const Item* mounted = m_drive.Find(items, "Their band", "root");
    ASSERT_NE(mounted, nullptr);
    EXPECT_EQ(mounted->mime, kShortcut);
    EXPECT_EQ(mounted->target, shared);
    char id[kLCloudPathSize];
    // The mounted folder works as a step of a path: the lookup returns the identifier of the
    // target, not that of the shortcut.
    ASSERT_EQ(LGoogleDrive::GetFolderID(m_process, "/Their band", id, false), 0);
    EXPECT_EQ(std::string(id), shared);

    Answer noID2;
    // A 200 answer without an identifier does not count as a created shortcut.
    noID2.body = "{\"kind\":\"drive#file\"}";
    m_drive.Override("POST", "/drive/v2/files", noID2);
    EXPECT_EQ(m_client.CreateShortcut(m_process, entry, "/"), 2);
    // Unlike an upload or a copy, making a shortcut does not create a destination folder that is
    // not there.
    EXPECT_EQ(m_client.CreateFileShortcut(m_process, "/Scores/song.mvd", "/Nowhere"), 2);
}

TEST_F(LGoogleDriveTest, AStopIsSeenWithinAStepOfWaiting)
{
    const std::string local = WriteLocal("big.mvd", Bytes(4 << 20));
    Answer silent;
    silent.silent = true;
    // The first request for "/Scores" is the fetch of the folder table, so the stop falls into the
    // wait for that answer. The service would stall for 4 seconds, far longer than the limit
    // allowed below.
    m_drive.Override("GET", "/drive/v2/files", silent);
    RecordingProcess process;
    process.StopIn(300);
    long long start = NowMs();
    LList<LCloudFile> list;
    EXPECT_EQ(m_client.GetFileList(process, "/Scores", list), 1);
    // 300 ms until the stop, 200 ms for one step of waiting, and the shared slack for a busy
    // machine.
    EXPECT_LT(NowMs() - start, 300 + 200 + nettest::kStopSlackMs);

    // An upload stops between its blocks, or in the wait for the answer.
    for (long long at : {150LL, 1500LL}) {
        m_drive.Override("POST", "/upload/drive/v2/files", silent);
        RecordingProcess upload;
        upload.StopIn(at);
        start = NowMs();
        EXPECT_EQ(m_client.UploadFile(upload, "/big.mvd", local.c_str(), nullptr, false, nullptr), 1);
        // Allows half a second more than the listing does, since an upload has the file to read
        // and send as well.
        EXPECT_LT(NowMs() - start, at + 200 + nettest::kStopSlackMs + 500);
    }
    RecordingProcess already;
    // A stop that is already set when the call begins gives the same result as one that comes
    // midway.
    already.stop = true;
    EXPECT_EQ(m_client.UploadFile(already, "/big.mvd", local.c_str(), nullptr, false, nullptr), 1);
}

} // namespace
