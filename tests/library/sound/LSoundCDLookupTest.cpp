// The disc lookup: the disc id and table-of-contents texts (against the
// service's documented example), the request, the two answers read into
// the disc record, and whole lookups over TLS against a local openssl
// s_server with a certificate the test makes and trusts.

#include "tests/library/sound/CDTestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/LString.h"
#include "library/sound/LSoundCDLookup.h"
#include "platform/net/PTLSContext.h"
#include "tests/support/ProcessGroup.h"

namespace {

using cdtest::CountingProcess;

// A table of audio tracks from their offsets as the service counts them
// (with the two seconds); data tracks by index.
struct Disc {
    TOCTrackInfo table[kLCDTOCEntries] = {};
    LCDDBInfo info;

    // Takes offsets as the service gives them and stores starts from 0: the two seconds are 150
    // blocks, so 150 becomes 0 and 15363 becomes 15213. A length is the distance to the next
    // offset, or to leadOut for the last track. The numbers in dataTracks are indexes from 0 and
    // must lie inside offsets.
    Disc(const std::vector<int>& offsets, int leadOut, const std::vector<int>& dataTracks = {})
    {
        info.Reset(0, true);
        for (size_t i = 0; i < offsets.size(); ++i) {
            table[i].start = offsets[i] - 150;
            table[i].audio = 1;
            const int next = i + 1 < offsets.size() ? offsets[i + 1] : leadOut;
            table[i].length = static_cast<uint32_t>(next - offsets[i]);
        }
        for (int d : dataTracks)
            table[d].audio = 0;
        // The lead-out sits where one more track would be; for the documented disc, entry 6 holds
        // 95462 - 150 = 95312.
        table[offsets.size()].start = leadOut - 150;
        info.m_trackCount = static_cast<uint8_t>(offsets.size());
        InitTracks(info, table);
    }
};

const std::vector<int> kDocumentedOffsets = {150, 15363, 32314, 46592, 63414, 80489};
constexpr int kDocumentedLeadOut = 95462;

// Takes a disc through the three steps to its id: the audio span, the text made from it, and the
// id made from the text. The disc has to begin with audio.
std::string DiscId(Disc& disc)
{
    int n;
    int32_t leadOut;
    EXPECT_TRUE(LCDLookupAudioSpan(disc.info, disc.table, n, leadOut));
    LStringLongTemplate<char> text;
    LCDMakeDiscIdText(n, leadOut, disc.table, text);
    // The id is a 20-byte SHA-1 in base64, which takes 28 characters, and one more place holds the
    // terminator.
    char id[29];
    LCDMakeDiscId(text.GetString(), id);
    return id;
}

TEST(LSoundCDLookupTest, TheDiscIdIsTheServicesOwn)
{
    Disc documented(kDocumentedOffsets, kDocumentedLeadOut);
    EXPECT_EQ(DiscId(documented), "49HHV7Eb8UKF3aQiNmu1GR8vKTY-");
    Disc second({150, 14109, 33586, 53077, 65781, 77892, 99174}, 114574);
    EXPECT_EQ(DiscId(second), "BPnh1KU.hea1C.KMYWLGZkHJr0w-");

    int n;
    int32_t leadOut;
    ASSERT_TRUE(LCDLookupAudioSpan(documented.info, documented.table, n, leadOut));
    LStringLongTemplate<char> toc;
    LCDMakeTOCText(n, leadOut, documented.table, toc);
    // First track, last track, lead-out, then the starts. The 150 blocks have to be added back:
    // entry 1 holds 15213 and appears as 15363.
    EXPECT_STREQ(toc.GetString(), "1+6+95462+150+15363+32314+46592+63414+80489");
}

TEST(LSoundCDLookupTest, TheDiscIdTextHoldsNinetyNineOffsets)
{
    std::vector<int> offsets;
    for (int i = 0; i < 10; ++i)
        offsets.push_back(150 + 20000 * i);
    Disc disc(offsets, 150 + 200000);
    int n;
    int32_t leadOut;
    ASSERT_TRUE(LCDLookupAudioSpan(disc.info, disc.table, n, leadOut));
    EXPECT_EQ(n, 10);
    LStringLongTemplate<char> text;
    LCDMakeDiscIdText(n, leadOut, disc.table, text);
    const std::string s = text.GetString();
    // Two digits each for the first and last track, eight for the lead-out and eight for each of
    // the 99 offsets: 2 + 2 + 8 + 99 * 8 = 804.
    ASSERT_EQ(s.size(), 804u);
    EXPECT_EQ(s.substr(0, 4), "010A");
    // The lead-out is 200150, or 30DD6 in hexadecimal, padded to eight digits in upper case. The
    // id is a hash of this text, so case and padding matter.
    EXPECT_EQ(s.substr(4, 8), "00030DD6");
    EXPECT_EQ(s.substr(12, 8), "00000096");
    // Ten of the 99 places are used; the other 89 hold zeros and still count towards the hash.
    EXPECT_EQ(s.substr(804 - 89 * 8), std::string(89 * 8, '0'));
}

TEST(LSoundCDLookupTest, DataTracksEndTheAudioOrStopTheLookup)
{
    // The third track is data: two tracks, the lead-out where it starts.
    Disc mixed({150, 10000, 20000, 30000}, 40000, {2});
    int n;
    int32_t leadOut;
    ASSERT_TRUE(LCDLookupAudioSpan(mixed.info, mixed.table, n, leadOut));
    EXPECT_EQ(n, 2);
    // The data track's table entry is 20000 - 150 = 19850; the span hands the lead-out back with
    // the 150 blocks added again. The audio track after the data is not counted.
    EXPECT_EQ(leadOut, 20000);

    // A disc that starts with data, or has no tracks, is never looked up:
    // no connection is tried (nothing listens where the lookup would go).
    LCDLookupSetService("127.0.0.1", 9);
    Disc data({150, 10000}, 20000, {0});
    EXPECT_FALSE(LCDLookupAudioSpan(data.info, data.table, n, leadOut));
    CountingProcess process;
    EXPECT_EQ(ProcessPerformMusicBrainzLookupHashingID(process, data.info, data.table), LProcessResultFailed);
    Disc none({}, 150);
    EXPECT_FALSE(LCDLookupAudioSpan(none.info, none.table, n, leadOut));
    // The service setting outlives the test, so it is cleared here; otherwise later lookups in the
    // same process would still go to port 9.
    LCDLookupSetService(nullptr, 0);
}

TEST(LSoundCDLookupTest, TheRequestNamesTheHostAndTheProgram)
{
    LStringLongTemplate<char> request;
    LCDMakeLookupRequest("/ws/2/discid/x?fmt=json", request);
    // Compared byte for byte, with the two spaces after "User-Agent:" and the empty line that ends
    // the headers.
    EXPECT_STREQ(request.GetString(), "GET /ws/2/discid/x?fmt=json HTTP/1.0\r\nHost: musicbrainz.org\r\n"
                                      "User-Agent:  Duveziz/12.06 ( support@duveziz.example )\r\n\r\n");
}

// A release of the disc-id answer: its media, each a list of disc ids (or
// none for a medium without "discs") and its titles.
struct Medium {
    // The has flag keeps apart two cases that an empty list d cannot: false leaves the "discs" key
    // out, true with an empty d writes "discs": [].
    Medium(std::vector<std::string> d, bool has, std::vector<std::string> t, std::vector<int> o = {})
        : discs(std::move(d)), hasDiscs(has), titles(std::move(t)), offsets(std::move(o))
    {
    }
    std::vector<std::string> discs;
    bool hasDiscs;
    std::vector<std::string> titles;
    std::vector<int> offsets;
};

// Builds one release as JSON by joining text. Nothing is escaped, so ids and titles must not hold
// quotes or backslashes. With credit false the "artist-credit" key is left out, which makes the
// disc-id reader fail.
std::string Release(const std::vector<Medium>& media, bool credit = true)
{
    std::string s = R"({"title": "Album", "date": "2001-02-03")";
    if (credit)
        s += R"(, "artist-credit": [{"name": "Ann", "joinphrase": " & "}, {"name": "Bob", "joinphrase": ""}])";
    s += R"(, "media": [)";
    for (size_t m = 0; m < media.size(); ++m) {
        s += m ? ", {" : "{";
        s += "\"position\": " + std::to_string(m + 1);
        if (media[m].hasDiscs) {
            s += ", \"discs\": [";
            for (size_t d = 0; d < media[m].discs.size(); ++d) {
                s += d ? ", " : "";
                s += "{\"id\": \"" + media[m].discs[d] + "\", \"offsets\": [";
                for (size_t o = 0; o < media[m].offsets.size(); ++o)
                    s += (o ? ", " : "") + std::to_string(media[m].offsets[o]);
                s += "]}";
            }
            s += "]";
        }
        s += ", \"tracks\": [";
        for (size_t t = 0; t < media[m].titles.size(); ++t)
            s += std::string(t ? ", " : "") + "{\"title\": \"" + media[m].titles[t] + "\"}";
        s += "]}";
    }
    return s + "]}";
}

std::string Answer(const std::vector<std::string>& releases)
{
    std::string s = R"({"releases": [)";
    for (size_t r = 0; r < releases.size(); ++r)
        s += (r ? ", " : "") + releases[r];
    return s + "]}";
}

TEST(LSoundCDLookupTest, TheDiscIdAnswerNamesTheTracksOfTheMatchingMedium)
{
    Disc disc({150, 10000, 20000}, 30000);
    const std::string id = "49HHV7Eb8UKF3aQiNmu1GR8vKTY-";
    // The wanted id stands second in the second medium's list and in lower case, so the search has
    // to go past the first medium and the first id, and the comparison has to ignore case.
    const std::string body = Answer({Release({{{"other"}, true, {"x1", "x2", "x3"}},
                                              {{"nope", "49hhv7eb8ukf3aqinmu1gr8vkty-"}, true, {"One", "Two", "Three"}}})});
    CountingProcess process;
    ASSERT_EQ(LCDReadDiscIdAnswer(process, disc.info, 3, id.c_str(), body.c_str()), LProcessResultDone);
    EXPECT_STREQ(disc.info.m_title, "Album");
    EXPECT_STREQ(disc.info.m_date, "2001-02-03");
    // The artist is the first name alone; the credit joins each name with its joinphrase: "Ann" +
    // " & " + "Bob" + "".
    EXPECT_STREQ(disc.info.m_artist, "Ann");
    EXPECT_STREQ(disc.info.m_artistCredit, "Ann & Bob");
    EXPECT_EQ(disc.info.m_defaultNames, 0);
    EXPECT_STREQ(disc.info.m_tracks[0].name, "One");
    EXPECT_STREQ(disc.info.m_tracks[2].name, "Three");
    EXPECT_EQ(disc.info.m_tracks[2].defaultName, 0);
    EXPECT_EQ(disc.info.m_tracks[2].number, 3);

    // A second lookup appends to the names it filled.
    ASSERT_EQ(LCDReadDiscIdAnswer(process, disc.info, 3, id.c_str(), body.c_str()), LProcessResultDone);
    EXPECT_STREQ(disc.info.m_tracks[1].name, "TwoTwo");

    // A medium without a disc list is taken at once.
    Disc plain({150, 10000}, 20000);
    ASSERT_EQ(LCDReadDiscIdAnswer(process, plain.info, 2, id.c_str(),
                                  Answer({Release({{{}, false, {"A", "B"}}})}).c_str()),
              LProcessResultDone);
    EXPECT_STREQ(plain.info.m_tracks[1].name, "B");
}

TEST(LSoundCDLookupTest, DiscIdAnswersThatDoNotFitFail)
{
    const std::string id = "49HHV7Eb8UKF3aQiNmu1GR8vKTY-";
    std::vector<Medium> six(6, Medium{{"other"}, true, {"m", "m"}});
    six[5].titles = {"Sixth 1", "Sixth 2"};
    struct Case {
        const char* what;
        std::string body;
        LProcessResult result;
        // The first track's name afterwards. It shows what a failed read left behind: "Track 01"
        // when no title was written, "Only" when the titles ran out after the first one.
        const char* firstName;
    } cases[] = {
        {"two media, neither with the id", Answer({Release({{{"a"}, true, {"1", "2"}}, {{"b"}, true, {"1", "2"}}})}),
         LProcessResultFailed, "Track 01"},
        {"the sixth medium when none of five matches", Answer({Release(six)}), LProcessResultDone, "Sixth 1"},
        {"fewer titles than tracks keeps what was set", Answer({Release({{{id}, true, {"Only"}}})}),
         LProcessResultFailed, "Only"},
        {"no artist credit", Answer({Release({{{id}, true, {"1", "2"}}}, false)}), LProcessResultFailed, "Track 01"},
        {"no releases", R"({"releases": []})", LProcessResultFailed, "Track 01"},
        {"no JSON", "<html>", LProcessResultFailed, "Track 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disc disc({150, 10000}, 20000);
        CountingProcess process;
        EXPECT_EQ(LCDReadDiscIdAnswer(process, disc.info, 2, id.c_str(), c.body.c_str()), c.result);
        EXPECT_STREQ(disc.info.m_tracks[0].name, c.firstName);
        // The flag goes to 0 only when the whole read succeeds, so it stays 1 in the "Only" case
        // although one name has been replaced.
        EXPECT_EQ(disc.info.m_defaultNames, c.result == LProcessResultDone ? 0 : 1);
    }
}

TEST(LSoundCDLookupTest, TheTOCAnswerMatchesTheMediumByItsOffsets)
{
    // A release whose only medium has no disc list is passed over; in the
    // next one the second medium's offsets are the disc's.
    Disc disc({150, 10000, 20000}, 30000, {2});
    // In the second release the first medium is one block off, 10001 against 10000, and must not
    // match. The table holds 9850 for that track, so the comparison has to allow for the 150
    // blocks.
    const std::string body =
        Answer({Release({{{}, false, {"skip"}}}),
                Release({{{"a"}, true, {"w1", "w2"}, {150, 10001}}, {{"b"}, true, {"Right 1", "Right 2"}, {150, 10000}}})});
    CountingProcess process;
    ASSERT_EQ(LCDReadTOCAnswer(process, disc.info, 2, disc.table, body.c_str()), LProcessResultDone);
    EXPECT_STREQ(disc.info.m_tracks[0].name, "Right 1");
    EXPECT_STREQ(disc.info.m_tracks[1].name, "Right 2");
    // The data track keeps its name.
    EXPECT_STREQ(disc.info.m_tracks[2].name, "Track 03");
    EXPECT_EQ(disc.info.m_tracks[1].number, 2);
    EXPECT_EQ(disc.info.m_defaultNames, 0);

    // An empty disc list takes the medium; a disc without offsets, no
    // match at all, and too few titles fail.
    Disc empty({150, 10000}, 20000);
    EXPECT_EQ(LCDReadTOCAnswer(process, empty.info, 2, empty.table,
                               Answer({Release({{{}, true, {"E1", "E2"}}})}).c_str()),
              LProcessResultDone);
    EXPECT_STREQ(empty.info.m_tracks[1].name, "E2");
    Disc failing({150, 10000}, 20000);
    const std::string noOffsets = R"({"releases": [{"artist-credit": [{"name": "A"}], "media": [{"discs": [{"id": "x"}], "tracks": []}]}]})";
    EXPECT_EQ(LCDReadTOCAnswer(process, failing.info, 2, failing.table, noOffsets.c_str()), LProcessResultFailed);
    EXPECT_EQ(LCDReadTOCAnswer(process, failing.info, 2, failing.table,
                               Answer({Release({{{"a"}, true, {"1", "2"}, {150, 9999}}})}).c_str()),
              LProcessResultFailed);
    EXPECT_EQ(LCDReadTOCAnswer(process, failing.info, 2, failing.table,
                               Answer({Release({{{"a"}, true, {"1"}, {150, 10000}}})}).c_str()),
              LProcessResultFailed);
    // The last answer matched and ran out of titles after the first, which stays written although
    // the read failed.
    EXPECT_STREQ(failing.info.m_tracks[0].name, "1");
}

// openssl s_server -WWW over a folder of answers, its certificate for
// "localhost" trusted by the test alone.
class LSoundCDLookupServerTest : public cdtest::CDDriveFixture {
protected:
    // The order matters: the certificate must exist before the server starts, and the server must
    // listen before a lookup runs, or the lookup would be refused. After a skip GoogleTest leaves
    // out the test body but still calls TearDown.
    void SetUp() override
    {
        cdtest::CDDriveFixture::SetUp();
        if (std::system("command -v openssl >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "openssl is not installed (tools/install-deps.sh test)";
        m_www = cdtest::MakeScratch("duveziz-mb-");
        // Makes a self-signed certificate and a key without a passphrase, so that the server
        // starts unattended. The subjectAltName carries the host name that the TLS check compares.
        // The path stands in single quotes and must not contain one.
        ASSERT_EQ(std::system(("cd '" + m_www +
                               "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                               "-subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system(("mkdir -p '" + m_www + "/ws/2/discid'").c_str()), 0);
        m_port = FreePort();
        ASSERT_GT(m_port, 0);
        // The server runs in m_www, where cert.pem and key.pem are found by their bare names and
        // where -WWW looks for the answers.
        ASSERT_TRUE(m_server.Start({"openssl", "s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(m_port),
                                    "-cert", "cert.pem", "-key", "key.pem", "-WWW"},
                                   {}, m_www + "/server.log", m_www));
        ASSERT_TRUE(testsupport::PollUntil([&] { return Listening(); }, 10000)) << m_server.Log();
        PTLSSetExtraTrustedCertificates((m_www + "/cert.pem").c_str());
        LCDLookupSetService("localhost", m_port);
    }
    // Also runs after a SetUp that skipped or failed half way, when the server may not have been
    // started and m_www may be empty. Trust and service are put back because they would otherwise
    // carry over into later tests.
    void TearDown() override
    {
        m_server.Kill();
        PTLSSetExtraTrustedCertificates(nullptr);
        LCDLookupSetService(nullptr, 0);
        cdtest::RemoveScratch(m_www);
        cdtest::CDDriveFixture::TearDown();
    }
    // Binds to port 0, the value in the zeroed address, so that the system picks an unused port,
    // and reads the choice back. Gives -1 when either call fails, which SetUp catches. The socket
    // is closed so that the server can bind the port.
    static int FreePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = -1;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        close(fd);
        return port;
    }
    // Tries a plain TCP connection and drops it at once, without a TLS handshake, so it tells only
    // that the port accepts connections.
    bool Listening() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return up;
    }
    // The answer to a request path (without its leading '/').
    void Serve(const std::string& path, const std::string& body) { cdtest::WriteText(m_www + "/" + path, body); }
    // The documented disc on the drive's volume.
    void PutDocumentedDisc()
    {
        cdtest::WriteText(Path(".TOC.plist"), cdtest::TOCPlist(kDocumentedOffsets, {}, kDocumentedLeadOut));
    }

    std::string m_www;
    int m_port = 0;
    testsupport::ProcessGroup m_server;
};

// The query part of the requests. The server looks for a file named by the whole request path,
// question mark and query included, so this text must match the program's request to the letter,
// parameter order included.
const char kInc[] = "fmt=json&inc=recordings+artist-credits";

TEST_F(LSoundCDLookupServerTest, ReadingTheDiscLooksItUpByItsId)
{
    PutDocumentedDisc();
    Serve(std::string("ws/2/discid/49HHV7Eb8UKF3aQiNmu1GR8vKTY-?") + kInc,
          Answer({Release({{{"49HHV7Eb8UKF3aQiNmu1GR8vKTY-"}, true, {"T1", "T2", "T3", "T4", "T5", "T6"}}})}));
    LCDDBInfo info;
    info.Reset(0, true);
    CountingProcess process;
    ASSERT_EQ(Process(process, info), LProcessResultDone);
    EXPECT_STREQ(info.m_artistCredit, "Ann & Bob");
    ASSERT_EQ(info.m_tracks.GetCount(), 6u);
    EXPECT_STREQ(info.m_tracks[5].name, "T6");
    EXPECT_EQ(info.m_defaultNames, 0);
}

TEST_F(LSoundCDLookupServerTest, WhenTheIdFindsNoMediumTheTableOfContentsIsTried)
{
    PutDocumentedDisc();
    // Neither medium has the disc's id, so this answer is well formed but fails, and the program
    // goes on to the second request.
    Serve(std::string("ws/2/discid/49HHV7Eb8UKF3aQiNmu1GR8vKTY-?") + kInc,
          Answer({Release({{{"a"}, true, {"1"}}, {{"b"}, true, {"2"}}})}));
    Serve(std::string("ws/2/discid/-?toc=1+6+95462+150+15363+32314+46592+63414+80489&") + kInc,
          Answer({Release({{{"c"}, true, {"By TOC 1", "2", "3", "4", "5", "6"}, kDocumentedOffsets}})}));
    LCDDBInfo info;
    info.Reset(0, true);
    CountingProcess process;
    ASSERT_EQ(Process(process, info), LProcessResultDone);
    // This title is only in the second answer, so it proves that the second request was made.
    EXPECT_STREQ(info.m_tracks[0].name, "By TOC 1");
}

TEST_F(LSoundCDLookupServerTest, AnUntrustedOrMisnamedServerIsRefused)
{
    PutDocumentedDisc();
    // The same answer succeeds when the disc is looked up by its id under a trusted name, so the
    // next two failures come from the certificate and not from the content.
    Serve(std::string("ws/2/discid/49HHV7Eb8UKF3aQiNmu1GR8vKTY-?") + kInc,
          Answer({Release({{{"49HHV7Eb8UKF3aQiNmu1GR8vKTY-"}, true, {"T1", "T2", "T3", "T4", "T5", "T6"}}})}));
    // The certificate names "localhost", not the address.
    LCDLookupSetService("127.0.0.1", m_port);
    LCDDBInfo info;
    info.Reset(0, true);
    CountingProcess process;
    EXPECT_EQ(Process(process, info), LProcessResultFailed);
    EXPECT_STREQ(info.m_tracks[0].name, "Track 01");
    // Without the test's trust the certificate is nobody's.
    LCDLookupSetService("localhost", m_port);
    PTLSSetExtraTrustedCertificates(nullptr);
    info.Reset(0, true);
    EXPECT_EQ(Process(process, info), LProcessResultFailed);
    EXPECT_EQ(info.m_defaultNames, 1);
    // A missing answer (the server's error page) and no lookup asked for.
    PTLSSetExtraTrustedCertificates((m_www + "/cert.pem").c_str());
    // The table-of-contents request was given no file either, so the second attempt also ends at
    // an error page.
    std::remove((m_www + "/ws/2/discid/49HHV7Eb8UKF3aQiNmu1GR8vKTY-?" + kInc).c_str());
    info.Reset(0, true);
    EXPECT_EQ(Process(process, info), LProcessResultFailed);
    info.Reset(0, false);
    // Without a lookup the same disc reads as Done: the numbered names are then the expected
    // result, not a failure.
    EXPECT_EQ(Process(process, info), LProcessResultDone);
    EXPECT_EQ(info.m_defaultNames, 1);
}

} // namespace
