// Shared resources fetched from the download hosts: two local HTTPS servers
// (python's http.server with a certificate the test makes and trusts) that
// log every request and can fail the first ones; the archive is checked
// against its published digest, unpacked, and never left behind.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/net/LComponent.h"
#include "platform/net/PTLSContext.h"
#include "tests/library/sound/SoundTestSupport.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"

namespace {

// Port 0 lets the system pick a free port, so tests can run side by side. The number is written to
// a ".part" file and then renamed, so a reader never finds it half written. Each GET is logged
// before the failure count is looked at, so requests answered with 503 appear in the log as well.
const char* const kServer = R"(import http.server, ssl, sys, os
port_file, log_file, fail, root = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def do_GET(self):
        global fail
        with open(log_file, 'a') as log:
            log.write(self.path + '\n')
        if fail > 0:
            fail -= 1
            self.send_error(503)
            return
        super().do_GET()
    def log_message(self, *a):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain('cert.pem', 'key.pem')
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + '.part', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + '.part', port_file)
server.serve_forever()
)";

class LComponentDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, but TearDown is still called and has
        // to cope with servers that were never started.
        if (std::system("command -v python3 >/dev/null 2>&1 && command -v openssl >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 or openssl is not installed";
        ASSERT_TRUE(m_home.Made());
        m_home.UseOwnXdgFolders();
        m_root = m_home.Root();
        ASSERT_EQ(std::system(("cd '" + m_root +
                               "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                               "-subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1")
                                  .c_str()),
                  0);
        std::ofstream(m_root + "/server.py") << kServer;
        // The certificate is signed by itself, so no system store vouches for it and connections
        // would be refused without this.
        PTLSSetExtraTrustedCertificates((m_root + "/cert.pem").c_str());
        ASSERT_TRUE(LComponentGetSharedResourceFolder(m_shared));
    }
    void TearDown() override
    {
        for (testsupport::ProcessGroup& server : m_servers)
            server.Kill();
        // The extra certificate and the host settings lie outside the fixture object, so they are
        // taken back here and do not carry over into the next test.
        PTLSSetExtraTrustedCertificates(nullptr);
        for (const char* name : kLComponentDownloadHostNames)
            LUserSettingDeleteItem(kLComponentSettingsSection, name);
    }

    // Host n (0 or 1) serves the folder www<n>, failing its first requests.
    void StartHost(int n, int failFirst)
    {
        const std::string tag = std::to_string(n);
        const std::string www = m_root + "/www" + tag;
        // Publish writes into this folder but does not create it, so StartHost has to run before
        // Publish for the same host.
        std::system(("mkdir -p '" + www + "/components/shared'").c_str());
        const std::string portFile = m_root + "/port" + tag;
        // server.py, cert.pem and key.pem are given by relative names, so the server must run in
        // m_root.
        ASSERT_TRUE(m_servers[n].Start({"python3", "server.py", portFile, Log(n), std::to_string(failFirst), www}, {},
                                       m_root + "/server" + tag + ".out", m_root));
        // The script writes the port file only after its socket is listening, so once the file
        // exists a client can connect.
        ASSERT_TRUE(testsupport::PollUntil([&] { return access(portFile.c_str(), F_OK) == 0; }, 10000));
        std::ifstream in(portFile);
        int port = 0;
        in >> port;
        m_hosts[n] = "localhost:" + std::to_string(port);
        // The address goes into the settings, where the download looks for its hosts, and stays in
        // m_hosts for tests that name a host directly.
        SetHost(n, m_hosts[n]);
    }
    static void SetHost(int n, const std::string& host)
    {
        LUserSettingSetString(kLComponentSettingsSection, kLComponentDownloadHostNames[n], host.c_str());
    }
    std::string Log(int n) const { return m_root + "/requests" + std::to_string(n); }
    // A log that does not exist reads as an empty string, so "" means that the host received no
    // GET request.
    std::string Requests(int n) const
    {
        std::ifstream in(Log(n));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Puts "<name>.zip" on host n with its digest, or a wrong one.
    void Publish(int n, const char* name, const std::string& entries, bool rightDigest = true)
    {
        const std::string folder = m_root + "/www" + std::to_string(n) + "/components/shared/";
        // Entries are lines of Python that write into the archive z. The wrong digest is the right
        // one reversed: it has the same length and the same hex digits, so it is refused for its
        // value and not for its form. The script is closed at the end of the statement, before
        // python3 runs it.
        std::ofstream(m_root + "/publish.py")
            << "import zipfile, hashlib, sys\n"
            << "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
            << entries << "\nz.close()\n"
            << "d = hashlib.sha1(open(sys.argv[1], 'rb').read()).hexdigest()\n"
            << (rightDigest ? "" : "d = d[::-1]\n")
            << "open(sys.argv[1] + '.sha1', 'w').write(d + '  " << name << ".zip\\n')\n";
        ASSERT_EQ(std::system(("python3 '" + m_root + "/publish.py' '" + folder + name + ".zip'").c_str()), 0);
    }

    // The shared folder holds nothing but the resources.
    std::vector<std::string> SharedEntries() const
    {
        std::vector<std::string> names;
        // The option -A also lists hidden names, so a leftover that starts with a dot is found
        // too.
        std::istringstream list(soundtest::Output("ls -A '" + std::string(m_shared) + "'"));
        for (std::string line; std::getline(list, line);)
            names.push_back(line);
        return names;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    testsupport::ScratchHome m_home{"components-download"};
    std::string m_root;
    char m_shared[260] = {};
    testsupport::ProcessGroup m_servers[2];
    std::string m_hosts[2];
    LProcessInterfaceVoid m_process;
};

// The text has 11 bytes, so the unpacked file has 11000. The repetition gives the archive
// something to compress.
constexpr const char* kModelEntries = "z.writestr('mltranscriber.sdf', b'model bytes' * 1000)";

TEST_F(LComponentDownloadTest, AResourceThatExistsIsReturnedWithoutAsking)
{
    const std::string resource = std::string(m_shared) + "/mltranscriber";
    // The folder is made by hand and stays empty: its existence alone makes the resource count as
    // present.
    ASSERT_EQ(mkdir(resource.c_str(), 0700), 0);
    // A host that would refuse every connection.
    SetHost(0, "localhost:1");
    char path[260];
    EXPECT_TRUE(LComponentSharedResourceGetPath("mltranscriber", path));
    EXPECT_TRUE(LComponentSharedResourceGetPathDownload(m_process, "mltranscriber", path));
    EXPECT_EQ(std::string(path), resource);
    // No hosts and no resource: nothing to fetch from.
    for (const char* name : kLComponentDownloadHostNames)
        LUserSettingDeleteItem(kLComponentSettingsSection, name);
    EXPECT_FALSE(LComponentSharedResourceGetPathDownload(m_process, "other", path));
    EXPECT_FALSE(LComponentSharedResourceGetPathDownload(m_process, "../escape", path));
}

TEST_F(LComponentDownloadTest, TheSecondHostIsAskedWhenTheFirstFailsTwice)
{
    // Host 0 runs but nothing is published on it, so it answers each request with "not found" and
    // the attempts show up in its log.
    StartHost(0, 0);
    StartHost(1, 0);
    // Host 0 has nothing: two attempts at the archive, then host 1.
    Publish(1, "mltranscriber", kModelEntries);
    char path[260];
    ASSERT_TRUE(LComponentSharedResourceGetPathDownload(m_process, "mltranscriber", path));
    EXPECT_EQ(std::string(path), std::string(m_shared) + "/mltranscriber");
    std::string model;
    for (int i = 0; i < 1000; ++i)
        model += "model bytes";
    EXPECT_EQ(Read(std::string(path) + "/mltranscriber.sdf"), model);
    // The digest is never requested from host 0, because it is fetched only after the archive
    // itself has arrived.
    EXPECT_EQ(Requests(0), "/components/shared/mltranscriber.zip\n/components/shared/mltranscriber.zip\n");
    EXPECT_EQ(Requests(1), "/components/shared/mltranscriber.zip\n/components/shared/mltranscriber.zip.sha1\n");
    // The archive and its digest are gone.
    EXPECT_EQ(SharedEntries(), std::vector<std::string>{"mltranscriber"});
}

TEST_F(LComponentDownloadTest, AFailedFirstAttemptIsTriedOnceMore)
{
    // The two failures are used up one by one: the direct call below takes the first, the first
    // attempt of the full download takes the second, and its retry succeeds.
    StartHost(0, 2);
    Publish(0, "mltranscriber", kModelEntries);
    const std::string archive = std::string(m_shared) + "/temp.zip";
    // Without the retry flag the first failure is the result.
    EXPECT_EQ(ProcessDownloadComponentSharedResource(m_process, m_hosts[0].c_str(), "mltranscriber", archive.c_str(),
                                                     false),
              LProcessResultFailed);
    // A failed download must not leave a partial archive at the path it was given.
    EXPECT_NE(access(archive.c_str(), F_OK), 0);
    char path[260];
    ASSERT_TRUE(LComponentSharedResourceGetPathDownload(m_process, "mltranscriber", path));
    // Three archive requests, namely the direct call, the failed attempt and the retry, followed
    // by one for the digest. The log is not cleared between the two calls, so it covers both.
    EXPECT_EQ(Requests(0), "/components/shared/mltranscriber.zip\n/components/shared/mltranscriber.zip\n"
                           "/components/shared/mltranscriber.zip\n/components/shared/mltranscriber.zip.sha1\n");
    EXPECT_EQ(SharedEntries(), std::vector<std::string>{"mltranscriber"});
}

// Asked to stop from the start.
class StoppedProcess : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return true; }
};

TEST_F(LComponentDownloadTest, AStopRequestAsksNoHostAndLeavesNothing)
{
    StartHost(0, 0);
    StartHost(1, 0);
    // Both hosts offer a valid archive, so only the stop request can explain the failure and the
    // empty logs.
    Publish(0, "mltranscriber", kModelEntries);
    Publish(1, "mltranscriber", kModelEntries);
    StoppedProcess stopped;
    char path[260];
    EXPECT_FALSE(LComponentSharedResourceGetPathDownload(stopped, "mltranscriber", path));
    EXPECT_EQ(Requests(0), "");
    EXPECT_EQ(Requests(1), "");
    EXPECT_TRUE(SharedEntries().empty());
}

TEST_F(LComponentDownloadTest, ArchivesThatDoNotVerifyOrUnpackLeaveNothing)
{
    // One complete round on a host: the archive, then its digest.
    const std::string both = "/components/shared/mltranscriber.zip\n/components/shared/mltranscriber.zip.sha1\n";
    struct Case {
        const char* what;
        std::string entries;
        bool rightDigest;
        // A digest that fails is tried again, then on the next host; an
        // archive that verifies but cannot be unpacked ends the download.
        std::string asked0, asked1;
    } cases[] = {
        {"a digest that does not match", kModelEntries, false, both + both, both + both},
        {"an entry climbing out", "z.writestr('../../escaped.txt', 'x')", true, both, ""},
    };
    for (const Case& c : cases) {
        for (testsupport::ProcessGroup& server : m_servers)
            server.Kill();
        // The port files must go, or StartHost would find the old one at once and register the
        // port of a server already killed. The logs must go because the server appends to them,
        // which would add the requests of the previous case.
        std::system(("rm -rf '" + m_root + "/www0' '" + m_root + "/www1' '" + Log(0) + "' '" + Log(1) + "' '" +
                     m_root + "/port0' '" + m_root + "/port1'")
                        .c_str());
        StartHost(0, 0);
        StartHost(1, 0);
        Publish(0, "mltranscriber", c.entries, c.rightDigest);
        Publish(1, "mltranscriber", c.entries, c.rightDigest);
        char path[260];
        EXPECT_FALSE(LComponentSharedResourceGetPathDownload(m_process, "mltranscriber", path)) << c.what;
        EXPECT_TRUE(SharedEntries().empty()) << c.what;
        // The entry climbs two levels. From a folder inside the shared one it would land one level
        // above the shared folder, and from the shared folder itself two levels above, so both
        // places are checked.
        EXPECT_NE(access((std::string(m_shared) + "/../escaped.txt").c_str(), F_OK), 0) << c.what;
        EXPECT_NE(access((std::string(m_shared) + "/../../escaped.txt").c_str(), F_OK), 0) << c.what;
        EXPECT_EQ(Requests(0), c.asked0) << c.what;
        EXPECT_EQ(Requests(1), c.asked1) << c.what;
    }
}

} // namespace
