/*
 * Finds a disc's titles and artists on the MusicBrainz web service and writes them into an
 * LCDDBInfo record. Both public lookups go through LookupPerform, which measures the run of audio
 * tracks at the start of the disc, connects, sends one GET and passes the JSON body to the reader
 * for its kind. One kind asks with a hashed disc id, the other with the plain list of track
 * offsets. Host and port are shared by the whole file and are read during a lookup, so set them
 * before one starts. The readers fill the record as they go, so a failed lookup can leave it
 * partly changed.
 */
#include "library/sound/LSoundCDLookup.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "library/net/LJSON.h"
#include "library/net/LSha1.h"
#include "library/net/LHTTP.h"
#include "library/net/LIPSocket.h"

namespace {

// Two seconds of 75 blocks each. It is added to the table's logical block addresses before they
// are sent or compared: a track at block 0 counts as offset 150.
constexpr int32_t kLookupOffsetBlocks = 150;
constexpr int kLookupMaxTracks = 253;
constexpr unsigned kLookupConnectMs = 30000;
constexpr unsigned kLookupSendMs = 50000;
constexpr unsigned kLookupHeaderLineMs = 30000;
constexpr unsigned kLookupBodyMs = 60000;

char gLookupHost[260] = "musicbrainz.org";
constexpr int kLookupHTTPSPort = 443;
int gLookupPort = kLookupHTTPSPort;

// Appends to a 260-byte text, cut at a character boundary.
void LookupAppendText(char* text, const char* more)
{
    size_t length = std::strlen(text);
    for (const char* p = more ? more : ""; *p && length < 259; ++p)
        text[length++] = *p;
    if (length == 259 && more && std::strlen(more) > 0) {
        // Continuation bytes at the cut go first, then the lead byte they belong to. A euro sign
        // (E2 82 AC) cut after 82 loses 82 and then E2, so no half character stays at the end.
        while (length > 0 && (static_cast<unsigned char>(text[length - 1]) & 0xC0) == 0x80)
            --length;
        if (length > 0 && static_cast<unsigned char>(text[length - 1]) >= 0xC0)
            --length;
    }
    text[length] = 0;
}

void LookupTakeTitle(LCDDBInfo::LCDDBInfoTrack& track, const LJSONValueTemplate<char>* element)
{
    char title[260];
    element->GetString("title", title);
    // A generated name is replaced and its flag cleared. A title that arrives while the flag is
    // clear is appended to the name already there.
    if (track.defaultName) {
        std::memcpy(track.name, title, sizeof title);
        track.defaultName = 0;
    } else {
        LookupAppendText(track.name, title);
    }
}

// Date, title, artist and full credit of a release; false without a
// non-empty artist credit.
bool LookupTakeRelease(LCDDBInfo& info, const LJSONValueTemplate<char>* release)
{
    // Date and title are written before the artist credit is checked, so a refused release has
    // already changed them.
    release->GetString("date", info.m_date);
    release->GetString("title", info.m_title);
    const LJSONValueTemplate<char>* credits = release->GetMember("artist-credit");
    if (!credits || credits->GetType() != kLJSONArray || credits->GetElementCount() == 0)
        return false;
    credits->GetElement(0)->GetString("name", info.m_artist);
    // Names and join phrases are strung together in order, so "A" with the phrase " & " followed
    // by "B" gives "A & B". The text is emptied first because LookupAppendText only adds.
    info.m_artistCredit[0] = 0;
    char piece[260];
    for (uint64_t i = 0; i < credits->GetElementCount(); ++i) {
        credits->GetElement(i)->GetString("name", piece);
        LookupAppendText(info.m_artistCredit, piece);
        credits->GetElement(i)->GetString("joinphrase", piece);
        LookupAppendText(info.m_artistCredit, piece);
    }
    return true;
}

const LJSONValueTemplate<char>* LookupArray(const LJSONValueTemplate<char>* value, const char* name)
{
    // Accepts a null value and returns null for a missing member or one of another type, so
    // callers need a single test.
    const LJSONValueTemplate<char>* member = value ? value->GetMember(name) : nullptr;
    return member && member->GetType() == kLJSONArray ? member : nullptr;
}

// Sends the request of the path and reads the answer's body line.
LProcessResult LookupFetchBody(LProcessInterface& process, LSSLSocketTCP& socket, const char* path,
                         LStringLongTemplate<char>& body)
{
    LStringLongTemplate<char> request;
    LCDMakeLookupRequest(path, request);
    LProcessResult result = ProcessSend(process, socket, request.GetString(), request.GetLength(), kLookupSendMs);
    if (result != LProcessResultDone)
        return result;
    LStringLongTemplate<char> line;
    // The status line passes with the headers up to the empty line; the answer is judged by its
    // body alone.
    do {
        result = ProcessRecvLine(process, socket, line, kLookupHeaderLineMs);
        if (result != LProcessResultDone)
            return result;
    } while (!line.IsEmpty());
    return ProcessRecvLine(process, socket, body, kLookupBodyMs);
}

enum class LookupKind { DiscId, TOC };

LProcessResult LookupPerform(LProcessInterface& process, LCDDBInfo& info, const TOCTrackInfo* table, LookupKind kind)
{
    if (info.m_trackCount > kLookupMaxTracks)
        return LProcessResultFailed;
    // The disc is looked at before the connection: a disc that cannot be
    // looked up sends nothing.
    int n;
    int32_t leadOut;
    if (!LCDLookupAudioSpan(info, table, n, leadOut))
        return LProcessResultFailed;
    char address[280];
    std::snprintf(address, sizeof address, "%s:%d", gLookupHost, gLookupPort);
    LSSLSocketTCP socket;
    LProcessResult result = ProcessHTTPSConnect(process, socket, address, kLookupConnectMs);
    if (result != LProcessResultDone)
        return result;

    LStringLongTemplate<char> text, path;
    // Holds 28 characters and a zero. It stays empty for the TOC kind, whose reader compares
    // offsets instead.
    char id[29] = {0};
    if (kind == LookupKind::DiscId) {
        LCDMakeDiscIdText(n, leadOut, table, text);
        LCDMakeDiscId(text.GetString(), id);
        path.sprintf("/ws/2/discid/%s?fmt=json&inc=recordings+artist-credits", id);
    } else {
        LCDMakeTOCText(n, leadOut, table, text);
        path.sprintf("/ws/2/discid/-?toc=%s&fmt=json&inc=recordings+artist-credits", text.GetString());
    }
    LStringLongTemplate<char> body;
    result = LookupFetchBody(process, socket, path.GetString(), body);
    socket.CloseSocket();
    if (result != LProcessResultDone)
        return result;
    if (process.IsToStop())
        return LProcessResultStopped;
    // The readers index m_tracks by position in the disc's table, so both counts must agree before
    // a title is stored.
    if (info.m_trackCount != info.m_tracks.GetCount() || body.IsEmpty())
        return LProcessResultFailed;
    return kind == LookupKind::DiscId ? LCDReadDiscIdAnswer(process, info, n, id, body.GetString())
                                  : LCDReadTOCAnswer(process, info, n, table, body.GetString());
}

} // namespace

void LCDLookupSetService(const char* host, int port)
{
    // A null or empty host and a port outside 1 to 65535 each fall back to the default.
    std::snprintf(gLookupHost, sizeof gLookupHost, "%s", host && *host ? host : "musicbrainz.org");
    gLookupPort = port > 0 && port < 65536 ? port : kLookupHTTPSPort;
}

const char* LCDLookupGetHost()
{
    return gLookupHost;
}

int LCDLookupGetPort()
{
    return gLookupPort;
}

// The table must hold one entry more than the track count, since a disc with audio tracks alone
// takes its end from the lead-out entry. With a data track after the audio, a last audio track at
// block 200000 with 15000 blocks ends at 215000, and leadOut becomes 215150. The sum is made in 64
// bits.
bool LCDLookupAudioSpan(const LCDDBInfo& info, const TOCTrackInfo* table, int& n, int32_t& leadOut)
{
    const int count = info.m_trackCount;
    n = 0;
    while (n < count && table[n].audio)
        ++n;
    if (n == 0)
        return false;
    // After a data track the audio ends where the last audio track ends.
    const int64_t end = n < count ? static_cast<int64_t>(table[n - 1].start) + table[n - 1].length
                                  : static_cast<int64_t>(table[count].start);
    leadOut = static_cast<int32_t>(end + kLookupOffsetBlocks);
    return true;
}

void LCDMakeDiscIdText(int n, int32_t leadOut, const TOCTrackInfo* table, LStringLongTemplate<char>& text)
{
    // The length is fixed: 2 + 2 + 8 characters here and 99 offsets of 8 make 804. Ten tracks with
    // lead-out 215150 begin "010A0003486E"; a track at block 0 then adds "00000096", and unused
    // places add eight zeros. Any change in case or padding gives another hash.
    text.sprintf("01%02X%08X", static_cast<unsigned>(n), static_cast<uint32_t>(leadOut));
    for (int i = 1; i <= 99; ++i) {
        const uint32_t offset =
            i <= n ? static_cast<uint32_t>(static_cast<int64_t>(table[i - 1].start) + kLookupOffsetBlocks) : 0u;
        text.tsprintfappend("%08X", offset);
    }
}

void LCDMakeDiscId(const char* text, char* id)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
    LSha1 sha;
    sha.Update(text, std::strlen(text));
    uint8_t digest[21] = {0};
    sha.Result(digest);
    int out = 0;
    // Six groups of three bytes give 24 characters. The last group has two bytes left and gives
    // three characters and a "-", which makes 28. The alphabet's last two signs and the "-" need
    // no escaping in the request path.
    for (int i = 0; i < 20; i += 3) {
        const int have = 20 - i < 3 ? 20 - i : 3;
        const uint32_t group = (static_cast<uint32_t>(digest[i]) << 16) |
                               (have > 1 ? static_cast<uint32_t>(digest[i + 1]) << 8 : 0u) |
                               (have > 2 ? digest[i + 2] : 0u);
        id[out++] = kAlphabet[(group >> 18) & 63];
        id[out++] = kAlphabet[(group >> 12) & 63];
        id[out++] = have > 1 ? kAlphabet[(group >> 6) & 63] : '-';
        id[out++] = have > 2 ? kAlphabet[group & 63] : '-';
    }
    id[out] = 0;
}

void LCDMakeTOCText(int n, int32_t leadOut, const TOCTrackInfo* table, LStringLongTemplate<char>& text)
{
    // Unlike the hashed text this is decimal and lists just the n tracks: starts 0 and 20000 with
    // lead-out 40150 give "1+2+40150+150+20150".
    text.sprintf("1+%d+%d", n, leadOut);
    // In 64 bits: a drive's answer may put a start anywhere.
    for (int i = 0; i < n; ++i)
        text.tsprintfappend("+%lld", static_cast<long long>(table[i].start) + kLookupOffsetBlocks);
}

void LCDMakeLookupRequest(const char* path, LStringLongTemplate<char>& request)
{
    // An HTTP/1.0 answer carries no chunk sizes, which matters because LookupFetchBody takes the
    // first line after the headers as the whole body.
    request.sprintf("GET %s HTTP/1.0\r\nHost: %s\r\nUser-Agent:  Duveziz/12.06 ( support@duveziz.example )\r\n\r\n",
                    path, gLookupHost);
}

LProcessResult LCDReadDiscIdAnswer(LProcessInterface& process, LCDDBInfo& info, int n, const char* discId,
                                   const char* body)
{
    LJSONValueNamedTemplate<char> root;
    LProcessResult result = root.Read(process, body);
    if (result != LProcessResultDone)
        return result;
    const LJSONValueTemplate<char>* releases = LookupArray(&root, "releases");
    if (!releases || releases->GetElementCount() == 0)
        return LProcessResultFailed;
    // The id names the disc itself, so the first release is used and the work left is to find
    // which of its media holds the disc.
    const LJSONValueTemplate<char>* release = releases->GetElement(0);
    if (!LookupTakeRelease(info, release))
        return LProcessResultFailed;
    const LJSONValueTemplate<char>* media = LookupArray(release, "media");
    const LJSONValueTemplate<char>* medium = nullptr;
    for (uint64_t m = 0; m < 5 && media && m < media->GetElementCount() && !medium; ++m) {
        const LJSONValueTemplate<char>* candidate = media->GetElement(m);
        const LJSONValueTemplate<char>* discs = candidate->GetMember("discs");
        // A medium that lists no discs cannot be compared and is accepted as it stands.
        if (!discs) {
            medium = candidate;
            break;
        }
        for (uint64_t d = 0; d < 10 && d < discs->GetElementCount(); ++d) {
            char id[260];
            discs->GetElement(d)->GetString("id", id);
            if (strcasecmp(id, discId) == 0) {
                medium = candidate;
                break;
            }
        }
    }
    if (!medium && media)
        medium = media->GetElement(5);
    if (!medium || medium->GetMemberCount() == 0)
        return LProcessResultFailed;
    const LJSONValueTemplate<char>* tracks = LookupArray(medium, "tracks");
    // Titles are matched to tracks by position. Too few of them fails the lookup, and
    // m_defaultNames is then left as it was.
    for (int l = 0; l < n; ++l) {
        if (static_cast<uint64_t>(l) >= info.m_tracks.GetCount())
            return LProcessResultFailed;
        const LJSONValueTemplate<char>* element = tracks ? tracks->GetElement(l) : nullptr;
        if (!element)
            return LProcessResultFailed;
        info.m_tracks[l].number = l + 1;
        LookupTakeTitle(info.m_tracks[l], element);
    }
    info.m_defaultNames = 0;
    return LProcessResultDone;
}

LProcessResult LCDReadTOCAnswer(LProcessInterface& process, LCDDBInfo& info, int n, const TOCTrackInfo* table,
                                const char* body)
{
    LJSONValueNamedTemplate<char> root;
    LProcessResult result = root.Read(process, body);
    if (result != LProcessResultDone)
        return result;
    const LJSONValueTemplate<char>* releases = LookupArray(&root, "releases");
    const LJSONValueTemplate<char>* medium = nullptr;
    for (uint64_t r = 0; releases && r < releases->GetElementCount() && !medium; ++r) {
        if (process.IsToStop())
            return LProcessResultStopped;
        const LJSONValueTemplate<char>* release = releases->GetElement(r);
        // Taken before the media are compared, so each release overwrites the texts of the one
        // before and the matching release's texts are the ones that remain.
        if (!LookupTakeRelease(info, release))
            return LProcessResultFailed;
        const LJSONValueTemplate<char>* media = LookupArray(release, "media");
        for (uint64_t m = 0; media && m < media->GetElementCount() && !medium; ++m) {
            const LJSONValueTemplate<char>* candidate = media->GetElement(m);
            const LJSONValueTemplate<char>* discs = candidate->GetMember("discs");
            if (!discs)
                break;
            if (discs->GetElementCount() == 0) {
                medium = candidate;
                break;
            }
            const LJSONValueTemplate<char>* offsets = LookupArray(discs->GetElement(0), "offsets");
            if (!offsets)
                return LProcessResultFailed;
            // More offsets than n are allowed, as the service may also list tracks after the audio
            // run. The first n must each equal the table's start plus 150.
            bool same = offsets->GetElementCount() >= static_cast<uint64_t>(n);
            for (int i = 0; same && i < n; ++i) {
                int64_t offset;
                same = offsets->GetElement(i)->GetNumber(offset) &&
                       offset == static_cast<int64_t>(table[i].start) + kLookupOffsetBlocks;
            }
            if (same)
                medium = candidate;
        }
    }
    if (!medium)
        return LProcessResultFailed;
    const LJSONValueTemplate<char>* tracks = LookupArray(medium, "tracks");
    if (!tracks)
        return LProcessResultFailed;
    // Counts the titles used. The loop ends at the first data track, so tracks from there on keep
    // their names and numbers.
    uint64_t title = 0;
    for (uint64_t r = 0; r < info.m_tracks.GetCount(); ++r) {
        LCDDBInfo::LCDDBInfoTrack& track = info.m_tracks[r];
        if (!track.audio)
            break;
        const LJSONValueTemplate<char>* element = tracks->GetElement(title);
        if (!element)
            return LProcessResultFailed;
        LookupTakeTitle(track, element);
        track.number = static_cast<int32_t>(++title);
    }
    info.m_defaultNames = 0;
    return LProcessResultDone;
}

LProcessResult ProcessPerformMusicBrainzLookupHashingID(LProcessInterface& process, LCDDBInfo& info,
                                                        const TOCTrackInfo* table)
{
    return LookupPerform(process, info, table, LookupKind::DiscId);
}

LProcessResult ProcessPerformMusicBrainzLookupTOCID(LProcessInterface& process, LCDDBInfo& info,
                                                    const TOCTrackInfo* table)
{
    return LookupPerform(process, info, table, LookupKind::TOC);
}
