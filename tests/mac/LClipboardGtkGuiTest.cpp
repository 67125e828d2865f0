#include "tests/support/LGtkWindowFixture.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/files/MVClipboardCopy.h"
#include "mac/windows/LClipboard.h"
#include "tests/support/PrivateXServer.h"

// The clipboard between two processes through the X server's CLIPBOARD
// selection, on a server of the test's own. Inside one process GTK answers
// its own selection without asking the server, so the other side is this
// executable started again in the peer role (see main): it opens a window,
// pastes what the test copied, writes down what it got, copies a reply and
// keeps serving it until the test has read it.

extern char** environ;

namespace {

constexpr const char* kPeerRole = "--clipboard-peer";
constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

// Letters of Latin-1, beyond it, and one outside the 16-bit plane.
const char kText[] = "\xC3\x89tude f\xC3\xBCr Bl\xC3\xA4ser \xE2\x80\x93 \xC4\x8Dtvr\xC5\xA5 \xCE\xBB \xF0\x9D\x84\x9E";
const char16_t kUnits[] = u"\u00C9tude f\u00FCr Bl\u00E4ser \u2013 \u010Dtvr\u0165 \u03BB \U0001D11E";

// The reply: a private score-clipboard type of many bars' size, with every
// byte value in it. It stays below the 256 KiB past which GTK sends in
// pieces: GTK's own reading of such a transfer loses a byte, which the
// leak check would count against this test.
std::string Payload()
{
    std::string bytes(200 * 1024 + 7, '\0');
    uint32_t state = 12345;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = char(state >> 23);
    }
    return bytes;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Turns the main loop until the condition holds or the limit (of real
// time: the other process runs on its own) passes.
bool TurnUntil(const std::function<bool()>& condition, int limitMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition() && std::chrono::steady_clock::now() < end)
        PRunLoopGetMain().RunOnce(10000);
    return condition();
}

// A shown window of the GTK backend, as a pasting or copying window is.
bool OpenWindow(LRecordingWindow& window)
{
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    window.ShowWindow(true);
    return TurnUntil([&] {
        PGtkTestWindowState state;
        return PGtkTestGetWindowState(window.GetCocoaWindow(), &state) && state.mapped;
    });
}

// The peer: 0 when it pasted, copied and was told it is done.
int RunPeer(const std::string& folder)
{
    PApplication::Get().Reset();
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    if (!backend)
        return 2;
    int status = 0;
    {
        PBackendInstallation install(backend.Get());
        LRecordingWindow window;
        if (!OpenWindow(window))
            return 3;

        LStringLongTemplate<char> text;
        LStringLongTemplate<char16_t> units;
        const bool pasted = LClipboardPasteText(text);
        const bool pastedUnits = LClipboardPasteText(units);
        const std::string has = std::string(LClipboardHasText() ? "text" : "-") + " " +
                                (LClipboardHasRTF() ? "rtf" : "-") + " " +
                                (LClipboard::HasCustomFormat(kMVClipboardSelectionType) ? "private" : "-") + " " +
                                (pasted ? "pasted" : "-") + " " + (pastedUnits ? "pasted" : "-");
        WriteAll(folder + "/text", std::string(text.GetString(), text.GetLength()));
        WriteAll(folder + "/units", std::string(reinterpret_cast<const char*>(units.GetString()),
                                                units.GetLength() * sizeof(char16_t)));
        WriteAll(folder + "/has", has);

        const std::string reply = Payload();
        LClipboard copy(window.GetRootView());
        if (!copy.CopyCustomFormat(reinterpret_cast<const unsigned char*>(reply.data()), reply.size(),
                                   kMVClipboardSelectionType))
            status = 4;
        WriteAll(folder + "/ready", "");
        // The reply lives as long as this process holds the selection.
        if (!TurnUntil([&] { return Exists(folder + "/done"); }, 60000))
            status = 5;
        window.DestroyCommon();
        for (int i = 0; i < 20 && PRunLoopGetMain().RunOnce(0) > 0; ++i) {
        }
    }
    backend.Reset();
    PApplication::Get().Reset();
    return status;
}

std::string gServerFailure;

class LClipboardGtkGuiTest : public LGtkWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        static PrivateXServer server;
        static bool started = server.Start({"-screen", "0", "1024x768x24"}, &gServerFailure);
        (void)started;
    }
    void SetUp() override
    {
        if (!gServerFailure.empty())
            GTEST_SKIP() << gServerFailure;
        char folder[] = "/tmp/LClipboardGtkGuiTest.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        LGtkWindowFixture::SetUp();
    }
    void TearDown() override
    {
        if (m_peer > 0) {
            kill(m_peer, SIGKILL);
            waitpid(m_peer, nullptr, 0);
        }
        LGtkWindowFixture::TearDown();
        if (!m_folder.empty())
            std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    bool StartPeer()
    {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return false;
        self[n] = '\0';
        std::vector<char*> argv = {self, const_cast<char*>(kPeerRole), m_folder.data(), nullptr};
        return posix_spawn(&m_peer, self, nullptr, nullptr, argv.data(), environ) == 0;
    }
    // The peer's exit status once it ended; -1 while it runs.
    int PeerStatus()
    {
        int status = 0;
        if (m_peer <= 0 || waitpid(m_peer, &status, WNOHANG) != m_peer)
            return m_peerStatus;
        m_peer = -1;
        m_peerStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_peerStatus;
    }

    std::string m_folder;
    pid_t m_peer = -1;
    int m_peerStatus = -1;
};

} // namespace

TEST_F(LClipboardGtkGuiTest, TextAndAPrivateTypeCrossToAnotherProcessExactly)
{
    LRecordingWindow window;
    ASSERT_TRUE(OpenWindow(window));
    LClipboard copy(window.GetRootView());
    copy.StartCopyOperation();
    LClipboardRenderText(kText);
    ASSERT_TRUE(StartPeer());

    // This process answers the peer's requests while it waits.
    ASSERT_TRUE(TurnUntil([&] { return Exists(m_folder + "/ready") || PeerStatus() >= 0; }))
        << "the peer did not answer";
    ASSERT_TRUE(Exists(m_folder + "/ready")) << "the peer ended with " << m_peerStatus;
    EXPECT_EQ(ReadAll(m_folder + "/has"), "text - - pasted pasted");
    EXPECT_EQ(ReadAll(m_folder + "/text"), std::string(kText));
    EXPECT_EQ(ReadAll(m_folder + "/units"),
              std::string(reinterpret_cast<const char*>(kUnits), sizeof kUnits - sizeof(char16_t)));

    // The peer's reply took the selection over: what the server sent
    // before it answers is handled here first.
    PGtkTestSync();
    for (int i = 0; i < 50 && PRunLoopGetMain().RunOnce(0) > 0; ++i) {
    }
    EXPECT_TRUE(LClipboard::HasCustomFormat(kMVClipboardSelectionType));
    EXPECT_FALSE(LClipboard::HasCustomFormat(kMVClipboardBarsType));
    EXPECT_FALSE(LClipboardHasText());
    LSizedArray<unsigned char> bytes;
    ASSERT_TRUE(LClipboard::PasteCustomFormat(bytes, kMVClipboardSelectionType));
    const std::string expected = Payload();
    ASSERT_EQ(bytes.GetSize(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.Get(), expected.data(), expected.size()), 0);
    LStringLongTemplate<char> text;
    EXPECT_FALSE(LClipboardPasteText(text));
    EXPECT_TRUE(text.IsEmpty());

    ASSERT_TRUE(WriteAll(m_folder + "/done", ""));
    EXPECT_TRUE(TurnUntil([&] { return PeerStatus() >= 0; }));
    EXPECT_EQ(m_peerStatus, 0);
    window.DestroyCommon();
}

// The peer role runs without the test framework; everything else is the
// framework's.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kPeerRole) == 0)
        return RunPeer(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
