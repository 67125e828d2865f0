// The SMTP sender against scripted loopback servers: the exact dialogue
// (hello, AUTH LOGIN, MAIL FROM, RCPT TO, DATA, QUIT), refusals at every
// step with their messages, multi-line and split replies, STARTTLS and
// implicit TLS through openssl s_server with a certificate the test alone
// trusts, direct delivery per recipient, unreachable hosts and stops.

#include "library/net/LEmail.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LEncoders.h"
#include "library/core/LSettings.h"
#include "library/net/LIPConnect.h"
#include "platform/net/PTLSContext.h"
#include "tests/library/net/NetTestSupport.h"

namespace {

using nettest::NowMs;

// Stands in for the user interface and keeps what the sender reports. A later error or a later
// text for the same status line replaces the earlier one, so the tests see the last of each.
class MailProcess : public nettest::StopProcess {
public:
    void SetError(const char* text) override { error = text; }
    void SetStatus(const char* text, int line) override { status[line] = text; }
    void SetProgressIndeterminateOn() override { indeterminate = true; }
    void SetProgressIndeterminateOff() override { indeterminate = false; }
    // Waits that see the stop request at once.
    int ProcessWait(unsigned ms) override
    {
        const long long end = NowMs() + ms;
        while (NowMs() < end) {
            // Looking every 10 ms lets a stop cut a long pause short. A pause that runs to its end
            // gives the signaled result instead.
            if (IsToStop())
                return LProcessWaitStopRequested;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return LProcessWaitSignaled;
    }
    std::string error;
    std::map<int, std::string> status;
    bool indeterminate = false;
};

// openssl s_server in its plain mode: what a TLS client sends comes out on
// its standard output, what goes to its standard input is sent back.
class TLSPeerServer {
public:
    // False means that openssl is missing or could not be set up, which the fixture turns into a
    // skipped test. True comes only after the server has accepted a connection.
    bool Start(const std::string& folder, bool trusted)
    {
        if (std::system("command -v openssl >/dev/null 2>&1") != 0)
            return false;
        const std::string subject = trusted ? "/CN=localhost" : "/CN=elsewhere";
        // The certificate is self-signed, so a client accepts it only if told to trust it. It
        // names the loopback addresses the tests connect to, and -nodes leaves the key without a
        // passphrase so that the server starts unattended.
        if (std::system(("cd '" + folder + "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                         "-nodes -keyout key.pem -out cert.pem -days 1 -subj " + subject +
                         " -addext subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.71 >/dev/null 2>&1")
                            .c_str()) != 0)
            return false;
        m_certificate = folder + "/cert.pem";
        // An address of this process alone: a port given back by the probe
        // cannot go to another test process before s_server takes it.
        const unsigned pid = static_cast<unsigned>(getpid());
        // The two low bytes of the process id form the middle of the address: 4660 is 0x1234 and
        // gives 127.18.52.3.
        m_address = "127." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255) + ".3";
        // With m_port at 0, Listen picks a free port and stores it there. The probe is closed
        // again so that s_server can bind the same address and port.
        int probe = nettest::Listen(m_address.c_str(), m_port);
        if (probe < 0)
            return false;
        close(probe);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // Diagnostics go to a log file, apart from standard output, which carries the
            // decrypted lines that Peer reads.
            const int null = open((folder + "/server.log").c_str(), O_WRONLY | O_CREAT, 0600);
            dup2(null, 2);
            // A process group of its own lets the destructor kill the server together with
            // anything it started.
            setpgid(0, 0);
            const std::string accept = m_address + ":" + std::to_string(m_port);
            const std::string key = folder + "/key.pem";
            // -quiet keeps session details out of the standard output, where ReadLine would take
            // them for SMTP commands.
            execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert",
                   m_certificate.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            // Reached only if openssl could not be started. _exit skips the exit handlers and
            // buffered output the child inherited from the test program.
            _exit(127);
        }
        close(in[0]);
        // The parent gives up its copy of the child's writing end; while it stayed open, a read
        // from m_out would never see the end after the server exits.
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        return testsupport::PollUntil([&] { return Reachable(); }, 10000);
    }
    // Makes a real connection and drops it at once. s_server therefore sees one or more clients
    // without a handshake before the first conversation.
    bool Reachable() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = Address();
        const bool up = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return up;
    }
    sockaddr_in Address() const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(m_port));
        inet_pton(AF_INET, m_address.c_str(), &a.sin_addr);
        return a;
    }
    ~TLSPeerServer()
    {
        // The check matters: after a failed fork m_pid is -1, and kill with -1 signals every
        // process it may. The second kill covers a child that has not yet formed its group, and
        // waitpid collects the dead child.
        if (m_pid > 0) {
            kill(-m_pid, SIGKILL);
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
    }
    int Port() const { return m_port; }
    int In() const { return m_in; }
    int Out() const { return m_out; }
    const std::string& Certificate() const { return m_certificate; }

private:
    pid_t m_pid = -1;
    std::string m_address;
    int m_port = 0;
    int m_in = -1;
    int m_out = -1;
    std::string m_certificate;
};

// The server's side of one SMTP conversation: lines from the accepted
// socket, or from s_server once the conversation has turned to TLS, its
// bytes relayed between the client and s_server.
class Peer {
public:
    // The accepted socket is borrowed and closed by SMTPServer::Run, while the upstream connection
    // made in StartTLS belongs to this object. The stop flag is held by reference, so it must
    // outlive the peer.
    Peer(int fd, TLSPeerServer* tls, const std::atomic<bool>& stopping) : m_fd(fd), m_tls(tls), m_stopping(stopping)
    {
    }
    ~Peer()
    {
        // The relay uses both sockets, so it is stopped and joined before the upstream one is
        // closed. It looks at the flag at least every 50 ms.
        m_relayStop = true;
        if (m_relay.joinable())
            m_relay.join();
        if (m_upstream >= 0)
            close(m_upstream);
    }
    bool StartTLS()
    {
        if (!m_tls)
            return false;
        m_upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = m_tls->Address();
        if (connect(m_upstream, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
            return false;
        // The relay copies encrypted bytes both ways without looking into them. The clear text
        // passes through the pipes of s_server, so from here on this thread alone reads m_fd.
        m_relay = std::thread([this] {
            char buffer[16384];
            while (!m_relayStop) {
                pollfd p[2] = {{m_fd, POLLIN, 0}, {m_upstream, POLLIN, 0}};
                if (poll(p, 2, 50) <= 0)
                    continue;
                for (int i = 0; i < 2; ++i) {
                    if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
                    // Only bytes from s_server count, as they show that its side of the handshake
                    // has gone out; AwaitHandshake waits for them.
                    if (n > 0 && i == 1)
                        m_fromServer += n;
                    // When one side ends or cannot be written to, both sockets are shut down so
                    // that client and s_server each see the end. They are not closed here, because
                    // their owners still do that.
                    if (n <= 0 || !nettest::SendAll(i == 0 ? m_upstream : m_fd, std::string(buffer, n))) {
                        shutdown(m_fd, SHUT_RDWR);
                        shutdown(m_upstream, SHUT_RDWR);
                        return;
                    }
                }
            }
        });
        // Clear text left over from before the switch is dropped, so it cannot be read as if it
        // had arrived inside TLS.
        m_pending.clear();
        m_inTLS = true;
        return true;
    }
    // s_server takes what it is to send only once its handshake is done:
    // the server's flight has gone out and the client has had time to end
    // it.
    void AwaitHandshake()
    {
        testsupport::PollUntil([&] { return m_fromServer.load() > 0; }, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // One line without its CR LF; false after a second of quiet or a close.
    bool ReadLine(std::string& line)
    {
        // Inside TLS the lines come from the standard output of s_server, since the client's
        // socket then carries only encrypted bytes.
        const int source = m_inTLS ? m_tls->Out() : m_fd;
        for (;;) {
            // One read may bring several lines or part of one. Whatever follows the first line end
            // stays in m_pending for the next call, so "a", CR LF, "b" yields "a" now and keeps
            // "b" until its end arrives.
            const size_t end = m_pending.find("\r\n");
            if (end != std::string::npos) {
                line = m_pending.substr(0, end);
                m_pending.erase(0, end + 2);
                return true;
            }
            pollfd p = {source, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0)
                return false;
            char buffer[4096];
            const ssize_t n = read(source, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            m_pending.append(buffer, static_cast<size_t>(n));
        }
    }
    bool Send(const std::string& text)
    {
        // Text written to the server's standard input leaves it encrypted for the client, and a
        // short write counts as failure.
        if (m_inTLS)
            return write(m_tls->In(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return nettest::SendAll(m_fd, text);
    }
    // Keeps the connection open and silent until the SMTPServer is being destroyed, so a client's
    // own stop must end its wait.
    void Stall()
    {
        while (!m_stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

private:
    int m_fd;
    TLSPeerServer* m_tls;
    const std::atomic<bool>& m_stopping;
    int m_upstream = -1;
    bool m_inTLS = false;
    std::string m_pending;
    std::thread m_relay;
    std::atomic<bool> m_relayStop{false};
    // Written by the relay thread and read by the conversation's thread, hence atomic.
    std::atomic<long> m_fromServer{0};
};

// One scripted conversation: the greeting, then one reply per command line
// the client sends ("<close>" hangs up, "<stall>" waits for the end of the
// test). A 220 answering STARTTLS turns the conversation to TLS; a 354
// answering DATA collects the content up to its lone dot as one entry.
struct Script {
    std::vector<std::string> replies;
    // Turns the connection to TLS before the greeting instead of after a STARTTLS command.
    bool implicitTLS = false;
};

// What a conversation received: its command lines, the content as one
// entry "<data>...".
using Transcript = std::vector<std::string>;

// One thread takes connections one after the other, and the n-th connection plays the n-th script.
// Tests with several sessions rely on that order to match transcripts to recipients.
class SMTPServer {
public:
    SMTPServer(std::vector<Script> scripts, TLSPeerServer* tls = nullptr, const char* address = "127.0.0.1",
               int port = 0)
        : m_scripts(std::move(scripts)), m_tls(tls)
    {
        // Listen replaces a port of 0 with the one it got, which Port and Host then report. The
        // thread starts last, when the members it reads are set.
        m_listen = nettest::Listen(address, port);
        m_port = port;
        m_thread = std::thread([this] { Run(); });
    }
    ~SMTPServer()
    {
        // Run and Stall both look at the flag, so the join returns soon. The listening socket is
        // closed only afterwards, as the thread still polls it until then.
        m_stop = true;
        m_thread.join();
        if (m_listen >= 0)
            close(m_listen);
    }
    // Tests that need a fixed low port ask this and skip themselves where the bind was refused.
    bool Listening() const { return m_listen >= 0; }
    int Port() const { return m_port; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<Transcript> Transcripts()
    {
        // A finished conversation is kept before the client's next step.
        testsupport::PollUntil([&] { return m_done.load() >= m_count.load(); }, 5000);
        std::lock_guard<std::mutex> guard(m_lock);
        return m_transcripts;
    }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p = {m_listen, POLLIN, 0};
            if (m_listen < 0 || poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Counted on accept, while m_done is counted once the transcript is stored. The two
            // being equal tells Transcripts that no conversation is still running.
            const int index = m_count++;
            Transcript transcript;
            // A connection beyond the last script is closed without a greeting and leaves an empty
            // transcript, so an unexpected extra session shows in the count.
            if (index < static_cast<int>(m_scripts.size()))
                Converse(fd, m_scripts[index], transcript);
            close(fd);
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_transcripts.push_back(transcript);
            }
            ++m_done;
        }
    }
    void Converse(int fd, const Script& script, Transcript& transcript)
    {
        // The peer is destroyed when Converse returns, so its relay has ended before Run closes
        // fd.
        Peer peer(fd, m_tls, m_stop);
        if (script.implicitTLS) {
            if (!peer.StartTLS())
                return;
            // Here the server speaks first, so the greeting must wait for the handshake. After
            // STARTTLS the client's new hello comes first, and no such wait is needed.
            peer.AwaitHandshake();
        }
        size_t next = 0;
        bool data = false;
        std::string line;
        for (;;) {
            // A script that has run out hangs up. After the last reply the loop still reads one
            // more line, so a command sent after a refusal would appear in the transcript.
            if (next >= script.replies.size())
                return;
            const std::string reply = script.replies[next++];
            if (reply == "<close>")
                return;
            if (reply == "<stall>") {
                peer.Stall();
                return;
            }
            if (!peer.Send(reply))
                return;
            // The reply just sent answers the newest transcript entry; for the greeting there is
            // none. This decides whether a 220 or a 354 has its special meaning.
            const std::string command = transcript.empty() ? "" : transcript.back();
            // The 220 has to leave in clear text before the switch. A refusal such as 454 skips
            // StartTLS and the conversation goes on unencrypted.
            if (command == "STARTTLS" && reply.rfind("220", 0) == 0 && !peer.StartTLS())
                return;
            data = command == "DATA" && reply.rfind("354", 0) == 0;
            if (data) {
                std::string content;
                // Only a line holding a single dot ends the content, and doubled dots are kept as
                // they came. If the client hangs up first, the part received so far is stored all
                // the same.
                while (peer.ReadLine(line) && line != ".")
                    content += line + "\r\n";
                transcript.push_back("<data>" + content);
                // The next step is the reply to the content, not another command, so no line is
                // read here.
                continue;
            }
            if (!peer.ReadLine(line))
                return;
            transcript.push_back(line);
        }
    }

    std::vector<Script> m_scripts;
    TLSPeerServer* m_tls;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    std::atomic<int> m_done{0};
    std::mutex m_lock;
    std::vector<Transcript> m_transcripts;
    std::thread m_thread;
};

// The library's own lookup supplies the host name, as the name sent in the hello depends on the
// machine running the test.
std::string Hello(const char* word)
{
    char fqdn[260];
    LIPGetLocalFQDN(fqdn);
    return std::string(word) + " " + fqdn;
}

// The content's lines up to the empty line.
std::string Headers(const std::string& data)
{
    // Adding 2 keeps the line end of the last header but leaves out the empty line after it.
    return data.substr(0, data.find("\r\n\r\n") + 2);
}

const char* kEhloReply = "250-mail.test greets you\r\n250-SIZE 1000000\r\n250 AUTH LOGIN PLAIN\r\n";

EmailSMTPSendProcess Job(const std::string& host)
{
    // The text behind the pointer given to mailHost must outlive this function, hence the static
    // string. A second call overwrites it, so use one job before making the next.
    static std::string keep;
    keep = host;
    EmailSMTPSendProcess job;
    job.to = "ann@example.com";
    job.replyTo = "me@example.org";
    job.subject = "Score";
    job.body = "Here it is.\r\n";
    job.mailHost = keep.c_str();
    job.userName = "me";
    job.password = "secret";
    return job;
}

// The host given is one where nothing is expected to answer, so the message about recipients shows
// that the list was checked before any connection.
TEST(LEmailSMTPTest, NoRecipientsFailsWithoutTheNetwork)
{
    MailProcess process;
    EmailSMTPSendProcess job;
    job.mailHost = "127.0.0.1:1";
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    EXPECT_EQ(process.error, "No recipients listed to receive email.");
}

TEST(LEmailSMTPTest, TheWholeDialogueThroughAConfiguredHost)
{
    // The greeting has two lines, and the client must wait for the second before its hello. 251
    // for the second recipient counts as accepted just like 250.
    SMTPServer server({{{"220-mail.test ESMTP\r\n220 ready\r\n", kEhloReply, "334 VXNlcm5hbWU6\r\n",
                         "334 UGFzc3dvcmQ6\r\n", "235 2.7.0 Authentication successful\r\n", "250 2.1.0 Ok\r\n",
                         "250 2.1.5 Ok\r\n", "251 2.1.5 will forward\r\n", "354 End data with <CR><LF>.<CR><LF>\r\n",
                         "250 2.0.0 Ok: queued\r\n", "221 2.0.0 Bye\r\n"}}});
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    job.to = "ann@example.com, bob@example.net";
    EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
    EXPECT_EQ(process.error, "");
    EXPECT_EQ(process.status[0], "To: ann@example.com, bob@example.net");
    EXPECT_EQ(process.status[1], "Email sent");
    EXPECT_DOUBLE_EQ(process.progress, 0.95);
    EXPECT_FALSE(process.indeterminate);

    const std::vector<Transcript> transcripts = server.Transcripts();
    ASSERT_EQ(transcripts.size(), 1u);
    const Transcript& t = transcripts[0];
    // Eight commands, the content and QUIT make ten entries.
    ASSERT_EQ(t.size(), 10u);
    const Transcript expected = {Hello("EHLO"), "AUTH LOGIN", "bWU=", "c2VjcmV0", "MAIL FROM:<me@example.org>",
                                 "RCPT TO:<ann@example.com>", "RCPT TO:<bob@example.net>", "DATA"};
    EXPECT_EQ(Transcript(t.begin(), t.begin() + 8), expected);
    EXPECT_EQ(t[9], "QUIT");
    const std::string headers = Headers(t[8].substr(6));
    EXPECT_EQ(headers.rfind("MIME-Version: 1.0\r\nFrom: me@example.org\r\nTo: ann@example.com, bob@example.net\r\n"
                            "Subject: Score\r\nDate: ",
                            0),
              0u)
        << headers;
    EXPECT_NE(headers.find("\r\nX-Mailer: Duveziz\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"),
              std::string::npos);
    // The 6 skips "<data>" and the 2 the empty line after the headers. The extra line end comes
    // from the sender's terminator, which begins with a line end of its own before the dot.
    EXPECT_EQ(t[8].substr(6 + headers.size() + 2), "Here it is.\r\n\r\n");
}

TEST(LEmailSMTPTest, RefusalsAtEveryStep)
{
    const std::string greet = "220 ready\r\n";
    const std::string ok = "250 ok\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        bool userName;
        LProcessResult result;
        std::string error;
        // The content counts as one entry. "end 554" gives five: hello, MAIL FROM, RCPT TO, DATA
        // and the content; there is no QUIT after a refusal.
        size_t commands; // lines the server received
    };
    // Without a user name the hello is HELO and no log-on follows, which keeps those scripts
    // short. A connection closed before any reply reports code 0. The doubled space in "(553 -
    // Sender" is the one after the colon in the server's text, which is kept.
    const std::vector<Case> cases = {
        {"greeting", {"554 go away\r\n"}, true, LProcessResultFailed,
         "Mail server not responding: ann@example.com (554)", 0},
        {"greeting closed", {"<close>"}, true, LProcessResultFailed,
         "Mail server not responding: ann@example.com (0)", 0},
        {"hello 504", {greet, "504 5.5.2 bad\r\n"}, false, LProcessResultFailed,
         "Mail host server error (HELO not accepted, error code 504) for destination email ann@example.com - usually "
         "this means the email address is not valid.",
         1},
        {"hello other", {greet, "421 busy\r\n"}, false, LProcessResultFailed,
         "Mail host server error (HELO not accepted): 421 emailto: ann@example.com", 1},
        {"auth needs encryption", {greet, kEhloReply, "530 5.7.0 Must issue a STARTTLS command first\r\n"}, true,
         LProcessResultFailed, "Encryption required for requested Email server. Please check your Email Settings.", 2},
        {"password refused",
         {greet, kEhloReply, "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "535 5.7.8 no\r\n"},
         true,
         LProcessResultFailed, "Email authentication username or password not accepted (535): ann@example.com", 4},
        {"mail from", {greet, ok, "553 5.7.1 <me@example.org>: Sender address rejected\r\n"}, false,
         LProcessResultFailed,
         "Mail host server error (MAIL FROM not accepted). Please check your Email Settings. me@example.org - (553 -  "
         "Sender address rejected)",
         2},
        {"rcpt", {greet, ok, ok, "550 5.1.1 unknown\r\n"}, false, LProcessResultFailed,
         "Error while trying to send email. Email address may be wrong or your SMTP server may require a username or "
         "password. Please check address again and see Email Settings. (550): ann@example.com",
         3},
        {"data", {greet, ok, ok, ok, "451 later\r\n"}, false, LProcessResultFailed,
         "Mail host server error (DATA not accepted)", 4},
        {"end 554", {greet, ok, ok, ok, "354 go\r\n", "554 5.7.1 rejected\r\n"}, false, LProcessResultFailed,
         "The recipient's email server rejected this email because of an unspecified reason.  Try using an SMTP "
         "account for sending email to this address.",
         5},
        {"end 552", {greet, ok, ok, ok, "354 go\r\n", "552 too big\r\n"}, false, LProcessResultFailed,
         "The email exceeds the size limits set for this account. (Subject Score)", 5},
        {"end 550", {greet, ok, ok, ok, "354 go\r\n", "550 5.7.1 Policy: no thanks\r\n"}, false, LProcessResultFailed,
         "The recipient's email server does not allow email to be received in this manner.  Please use an SMTP "
         "account for sending email to this address. emailto: ann@example.com mailhost: HOST error:  no thanks",
         5},
        {"end other", {greet, ok, ok, ok, "354 go\r\n", "451 4.3.0 try again\r\n"}, false, LProcessResultFailed,
         "Mail host server error (data terminator not accepted) emailto: ann@example.com mailhost: HOST error: 451",
         5},
        // Refused after the user name: on without logging on, as the
        // server may take mail without it.
        {"user refused", {greet, kEhloReply, "334 VXNlcm5hbWU6\r\n", "504 no\r\n", ok, ok, "354 go\r\n", ok, ok}, true,
         LProcessResultDone, "", 8},
        // AUTH LOGIN unknown (a server that offers PLAIN alone): on too.
        {"login unknown",
         {greet, "250 AUTH PLAIN\r\n", "504 5.5.4 Unrecognized\r\n", ok, ok, "354 go\r\n", ok, ok},
         true,
         LProcessResultDone, "", 7},
        // 503 asks for a fresh hello first.
        {"auth 503", {greet, kEhloReply, "503 hello first\r\n", ok, "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n",
                      "235 ok\r\n", ok, ok, "354 go\r\n", ok, ok},
         true, LProcessResultDone, "", 11},
    };
    for (const Case& c : cases) {
        SMTPServer server({{c.replies}});
        MailProcess process;
        EmailSMTPSendProcess job = Job(server.Host());
        if (!c.userName)
            job.userName = "";
        std::string error = c.error;
        // HOST in an expected message stands for the server's address, whose port is known only
        // once the server listens.
        const size_t at = error.find("HOST");
        if (at != std::string::npos)
            error.replace(at, 4, server.Host());
        EXPECT_EQ(Process(process, job), c.result) << c.name;
        EXPECT_EQ(process.error, error) << c.name;
        const std::vector<Transcript> t = server.Transcripts();
        ASSERT_EQ(t.size(), 1u) << c.name;
        EXPECT_EQ(t[0].size(), c.commands) << c.name;
        // After a 503 the client greets again and repeats AUTH LOGIN, so entries 2 and 3 are a
        // second hello and a second attempt.
        if (std::string(c.name) == "auth 503") {
            EXPECT_EQ(t[0][2], Hello("EHLO"));
            EXPECT_EQ(t[0][3], "AUTH LOGIN");
        }
        // The password goes out only when the server asked for it.
        bool password = false;
        for (const std::string& line : t[0])
            password = password || line == "c2VjcmV0";
        // Only these two scripts send the second 334, which is the question for the password.
        EXPECT_EQ(password, c.name == std::string("password refused") || c.name == std::string("auth 503")) << c.name;
    }
}

TEST(LEmailSMTPTest, SomeRecipientsRefusedStillSendsToTheOthers)
{
    // The first and third recipients are refused and the second is accepted. One accepted address
    // is enough to go on to DATA, and the refusals must not stop the walk through the list.
    SMTPServer server({{{"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "550 no such user\r\n", "250 ok\r\n",
                         "550 no such user\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"}}});
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    job.userName = "";
    job.to = "a@example.com,b@example.com, c@example.com";
    EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
    const Transcript t = server.Transcripts()[0];
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0], Hello("HELO"));
    EXPECT_EQ(t[2], "RCPT TO:<a@example.com>");
    EXPECT_EQ(t[3], "RCPT TO:<b@example.com>");
    EXPECT_EQ(t[4], "RCPT TO:<c@example.com>");
}

TEST(LEmailSMTPTest, AddressesCarryNoCommandsOfTheirOwnAndLongOnesKeepTheLineEnd)
{
    SMTPServer server({{{"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n",
                         "354 go\r\n", "250 queued\r\n", "221 bye\r\n"}}});
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    job.userName = "";
    // The address has 312 characters, more than either buffer keeps. Both must cut it without
    // losing the closing bracket and line end, or the next command would run into this one.
    const std::string longAddress = std::string(300, 'l') + "@example.com";
    // The line break inside the first address must disappear; kept, it would send RSET as a
    // command of its own.
    const std::string to = "ann@example.com\r\nRSET," + longAddress;
    job.to = to.c_str();
    EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
    const Transcript t = server.Transcripts()[0];
    // Hello, MAIL FROM, two RCPT TO, DATA, the content and QUIT: no separate RSET line.
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[2], "RCPT TO:<ann@example.comRSET>");
    // The walk keeps 259 bytes of the address, the line 259 with its end.
    EXPECT_EQ(t[3], "RCPT TO:<" + std::string(259 - 9 - 3, 'l') + ">");
}

// The two readers on a socket pair: the server's bytes written in pieces.
class ReaderTest : public ::testing::Test {
protected:
    // Also called from within a test to get a fresh pair. The previous sockets and writer must be
    // finished with by then, as the members are simply overwritten.
    void SetUp() override
    {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        m_socket.m_socket = fds[0];
        m_peer = fds[1];
    }
    void TearDown() override
    {
        // A writer still sending finds the reader's end closed.
        m_socket.CloseSocket();
        if (m_writer.joinable())
            m_writer.join();
        if (m_peer >= 0)
            close(m_peer);
    }
    // Join the previous writer before calling this again, because assigning to a std::thread that
    // is still joinable ends the program.
    void Write(std::vector<std::string> pieces, bool closeAfter)
    {
        // The pieces are copied into the thread, which goes on after this call has returned.
        m_writer = std::thread([this, pieces, closeAfter] {
            for (const std::string& piece : pieces) {
                nettest::SendAll(m_peer, piece);
                // The pause gives the reader time to take each piece on its own, so that replies
                // are seen split where the test splits them.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            if (closeAfter) {
                close(m_peer);
                // Marks the descriptor as closed so that TearDown, which looks after the join,
                // does not close it a second time.
                m_peer = -1;
            }
        });
    }
    LSSLSocketTCP m_socket;
    int m_peer = -1;
    std::thread m_writer;
};

TEST_F(ReaderTest, MultiLineRepliesInPieces)
{
    MailProcess process;
    // The cuts fall inside the code and between CR and LF, the two places where a reader that
    // looks at one piece at a time would go wrong.
    Write({"25", "0-first line\r\n250-second: part\r", "\n250 last: done\r\n"}, false);
    int code = 0;
    EXPECT_EQ(ProcessSendEmailSMTPRecv(process, m_socket, code, nullptr), LProcessResultDone);
    EXPECT_EQ(code, 250);
    m_writer.join();

    // The text after the first colon of a piece, its lines run together.
    Write({"250-a: one\r\n250 b: two\r\n"}, false);
    char text[260];
    EXPECT_EQ(ProcessSendEmailSMTPRecv(process, m_socket, code, text), LProcessResultDone);
    EXPECT_EQ(code, 250);
    // The text starts after the first colon and loses its line ends, so the code of the second
    // line follows the first line's text directly.
    EXPECT_STREQ(text, " one250 b: two");
    m_writer.join();

    // The EHLO reader finds STARTTLS in any line.
    Write({"250-mail.test\r\n250-STARTTLS\r\n", "250 SIZE 100\r\n"}, false);
    bool startTLS = false;
    EXPECT_EQ(ProcessSendEmailSMTPRecvEhloResponse(process, m_socket, startTLS, code), LProcessResultDone);
    EXPECT_TRUE(startTLS);
    EXPECT_EQ(code, 250);
}

TEST_F(ReaderTest, ALastLineWithoutItsEndStillGivesItsCode)
{
    MailProcess process;
    const std::string longText(600, 'x');
    // The last line has the final form, code and blank, but the connection ends before its line
    // end. The call fails, yet code and text are still filled in for the error message.
    Write({"550-" + longText + "\r\n", "550 5.1.1 user: " + longText}, true);
    int code = 0;
    char text[260];
    EXPECT_EQ(ProcessSendEmailSMTPRecv(process, m_socket, code, text), LProcessResultFailed);
    EXPECT_EQ(code, 550);
    // 259 characters and the terminating zero fill the 260-byte buffer exactly.
    EXPECT_EQ(std::strlen(text), 259u);
}

TEST_F(ReaderTest, ACodeIsThreeDigits)
{
    // More digits (or none) are no reply code: 0, which no step takes for
    // success.
    MailProcess process;
    for (const char* reply : {"25250 OK\r\n", "99999999999999999999 x\r\n", "OK 250\r\n", "2\r\n"}) {
        SCOPED_TRACE(reply);
        Write({reply}, false);
        // Starting from -1 shows that the reader really sets the code to 0 and does not just leave
        // it alone.
        int code = -1;
        EXPECT_EQ(ProcessSendEmailSMTPRecv(process, m_socket, code, nullptr), LProcessResultDone);
        EXPECT_EQ(code, 0);
        // The next round's Write needs the previous thread joined.
        m_writer.join();
    }
}

TEST_F(ReaderTest, AReplyThatNeverEndsIsRefused)
{
    MailProcess process;
    std::string lines;
    // Every line has the hyphen that announces another, so the reply has no last line. A little
    // over 1 MiB must be enough for the reader to give up.
    while (lines.size() < (1u << 20) + 4096)
        lines += "250-" + std::string(100, 'x') + "\r\n";
    Write({lines}, false);
    int code = 0;
    EXPECT_EQ(ProcessSendEmailSMTPRecv(process, m_socket, code, nullptr), LProcessResultFailed);
    // The writer may be blocked on a full socket buffer, so the reader's end is closed first; its
    // send then fails and the join can return. The second reader gets a new pair from SetUp.
    m_socket.CloseSocket();
    m_writer.join();
    close(m_peer);
    SetUp();
    Write({lines}, false);
    bool startTLS = false;
    EXPECT_EQ(ProcessSendEmailSMTPRecvEhloResponse(process, m_socket, startTLS, code), LProcessResultFailed);
}

TEST_F(ReaderTest, AStopEndsTheWait)
{
    MailProcess process;
    // Nothing is ever written to the socket, so only the stop can end the call.
    process.StopIn(200);
    const long long start = NowMs();
    int code = 0;
    EXPECT_EQ(ProcessSendEmailSMTPRecv(process, m_socket, code, nullptr), LProcessResultStopped);
    // 200 ms until the stop, up to 200 more for the reader to notice it, and some slack for a busy
    // machine.
    EXPECT_LT(NowMs() - start, 200 + 200 + nettest::kStopSlackMs);
}

class LEmailSMTPTLSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = nettest::MakeScratch("duveziz-smtp-tls-");
        if (!m_tls.Start(m_folder, true))
            GTEST_SKIP() << "openssl s_server cannot run here";
        // The self-signed certificate is made a trusted root for these tests. TearDown takes it
        // out again so that later tests do not inherit it.
        PTLSSetExtraTrustedCertificates(m_tls.Certificate().c_str());
    }
    void TearDown() override
    {
        PTLSSetExtraTrustedCertificates(nullptr);
        // The log lies in the scratch folder, so it has to be printed before the folder is
        // removed.
        if (HasFailure())
            std::system(("cat " + m_folder + "/server.log").c_str());
        nettest::RemoveScratch(m_folder);
    }
    std::string m_folder;
    TLSPeerServer m_tls;
};

const char* kEhloTLSReply = "250-mail.test\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n";

TEST_F(LEmailSMTPTLSTest, StartTLSThenTheLogOnInsideIt)
{
    // The replies after the 220 travel inside TLS. The second hello's reply no longer offers
    // STARTTLS, so the client goes straight on to the log-on.
    SMTPServer server({{{"220 ready\r\n", kEhloTLSReply, "220 2.0.0 Ready to start TLS\r\n", "250 mail.test\r\n",
                         "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n", "250 ok\r\n", "250 ok\r\n",
                         "354 go\r\n", "250 queued\r\n", "221 bye\r\n"}}},
                      &m_tls);
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    job.useSSL = true;
    EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
    const Transcript t = server.Transcripts()[0];
    ASSERT_EQ(t.size(), 11u);
    const Transcript expected = {Hello("EHLO"), "STARTTLS", Hello("EHLO"), "AUTH LOGIN", "bWU=", "c2VjcmV0",
                                 "MAIL FROM:<me@example.org>", "RCPT TO:<ann@example.com>", "DATA"};
    // The hello is repeated after the switch, and user name and password come only after that
    // second hello.
    EXPECT_EQ(Transcript(t.begin(), t.begin() + 9), expected);
    EXPECT_EQ(t[10], "QUIT");
}

TEST_F(LEmailSMTPTLSTest, WithoutTheOfferOrWithoutTheSettingTheSessionStaysPlain)
{
    const std::vector<std::string> plain = {"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n",
                                            "354 go\r\n",   "250 ok\r\n", "221 bye\r\n"};
    for (const bool offered : {false, true}) {
        std::vector<std::string> replies = plain;
        replies[1] = offered ? kEhloTLSReply : "250 mail.test\r\n";
        SMTPServer server({{replies}}, &m_tls);
        MailProcess process;
        EmailSMTPSendProcess job = Job(server.Host());
        job.userName = "";
        // Each round lacks one of the two conditions: first the setting is on without an offer,
        // then the offer is made with the setting off. Neither may lead to STARTTLS.
        job.useSSL = !offered;
        EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
        const Transcript t = server.Transcripts()[0];
        ASSERT_EQ(t.size(), 6u);
        EXPECT_EQ(t[1], "MAIL FROM:<me@example.org>");
    }
    // Refused STARTTLS: plain as well.
    SMTPServer server({{{"220 ready\r\n", kEhloTLSReply, "454 TLS not available\r\n", "250 ok\r\n", "250 ok\r\n",
                         "354 go\r\n", "250 ok\r\n", "221 bye\r\n"}}},
                      &m_tls);
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    job.userName = "";
    job.useSSL = true;
    EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
    // Entry 2 follows the hello and STARTTLS, so after the refusal the client goes on in the same
    // session without a new hello.
    EXPECT_EQ(server.Transcripts()[0][2], "MAIL FROM:<me@example.org>");
}

TEST_F(LEmailSMTPTLSTest, AnUntrustedCertificateEndsTheSessionBeforeThePassword)
{
    // Takes back the trust that SetUp gave, so the server's certificate is unknown to the client.
    PTLSSetExtraTrustedCertificates(nullptr);
    // The script could carry the log-on to its end. A client that went on in spite of the
    // certificate would thus leave more lines in the transcript.
    SMTPServer server({{{"220 ready\r\n", kEhloTLSReply, "220 go ahead\r\n", "250 mail.test\r\n",
                         "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n"}}},
                      &m_tls);
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    job.useSSL = true;
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    EXPECT_EQ(process.error, "The secure connection to the mail server could not be made.");
    const Transcript t = server.Transcripts()[0];
    // The hello and STARTTLS are all that arrived; no line came out of s_server afterwards.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1], "STARTTLS");
}

TEST_F(LEmailSMTPTLSTest, Port465StartsInTLS)
{
    SMTPServer server({{{"220 ready\r\n", "250 mail.test\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
                         "250 ok\r\n", "221 bye\r\n"},
                        true}},
                      &m_tls, "127.0.0.71", 465);
    // Binding a port this low often needs privileges, so a refused bind skips the test instead of
    // failing it.
    if (!server.Listening())
        GTEST_SKIP() << "port 465 cannot be bound here";
    MailProcess process;
    EmailSMTPSendProcess job = Job("127.0.0.71");
    // The job leaves useSSL unset, so it is the port that makes the client start with a handshake.
    // The address is one of those named in the certificate.
    job.mailHost = "127.0.0.71:465";
    job.userName = "";
    EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
    const Transcript t = server.Transcripts()[0];
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], Hello("HELO"));
}

TEST(LEmailSMTPHostTest, AHostWithoutAPortTries587Then25)
{
    SMTPServer server({{{"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 ok\r\n",
                         "221 bye\r\n"}}},
                      nullptr, "127.0.0.72", 25);
    if (!server.Listening())
        GTEST_SKIP() << "port 25 cannot be bound here";
    MailProcess process;
    EmailSMTPSendProcess job = Job("127.0.0.72");
    // The server listens only on port 25 of an address no other test here uses. The attempt at 587
    // finds nothing, and the client must go on to 25.
    job.userName = "";
    job.replyTo = "";
    EXPECT_EQ(Process(process, job), LProcessResultDone) << process.error;
    const Transcript t = server.Transcripts()[0];
    ASSERT_EQ(t.size(), 6u);
    // Without a reply address the sender is made from a fixed name and the mail host.
    EXPECT_EQ(t[1], "MAIL FROM:<Duveziz@127.0.0.72>");
}

TEST(LEmailSMTPHostTest, AnUnreachableHostFailsOrFallsBackToDirectDelivery)
{
    int port = 0;
    const int probe = nettest::Listen("127.0.0.1", port);
    // Closing the probe leaves a port that was free a moment ago, where a connection is refused at
    // once.
    close(probe);
    const std::string dead = "127.0.0.1:" + std::to_string(port);
    MailProcess process;
    EmailSMTPSendProcess job = Job(dead);
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    EXPECT_EQ(process.error, "Unable to connect to mail server \"" + dead +
                                 "\" when sending an email to \"ann@example.com\".");

    SMTPServer server({{{"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 ok\r\n",
                         "221 bye\r\n"}}});
    // The domain of the address is the server's own address and port, so direct delivery reaches
    // the test server and not a real mail exchanger.
    const std::string to = "ann@" + server.Host();
    job.to = to.c_str();
    job.sendDirectIfHostFails = true;
    MailProcess direct;
    EXPECT_EQ(Process(direct, job), LProcessResultDone) << direct.error;
    const Transcript t = server.Transcripts()[0];
    ASSERT_EQ(t.size(), 6u);
    // Direct delivery never logs on.
    EXPECT_EQ(t[0], Hello("EHLO"));
    EXPECT_EQ(t[1], "MAIL FROM:<me@example.org>");
}

TEST(LEmailSMTPDirectTest, EveryRecipientGetsASessionOfItsOwn)
{
    const std::vector<std::string> ok = {"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n",
                                         "354 go\r\n",   "250 ok\r\n", "221 bye\r\n"};
    // The first recipient's server refuses at the greeting and the other two accept. The overall
    // result is still success, while the error text of the failed one stays with the process.
    SMTPServer server({{{"554 no service\r\n"}}, {ok}, {ok}});
    const std::string a = "ann@" + server.Host(), b = "bob@" + server.Host(), c = "cy@" + server.Host();
    const std::string list = a + ", " + b + ",\t" + c;
    MailProcess process;
    EmailSMTPSendProcess job = Job("");
    job.to = list.c_str();
    job.replyTo = "";
    job.userName = "";
    EXPECT_EQ(Process(process, job), LProcessResultDone);
    // Each session's message names a single recipient, as the To check below shows, and the job
    // must hold the caller's full list again afterwards.
    EXPECT_EQ(job.to, list.c_str());
    EXPECT_EQ(process.error, "Mail server not responding: " + a + " (554)");
    const std::vector<Transcript> t = server.Transcripts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].size(), 0u);
    for (int i = 1; i < 3; ++i) {
        const std::string& to = i == 1 ? b : c;
        ASSERT_EQ(t[i].size(), 6u);
        EXPECT_EQ(t[i][0], Hello("HELO"));
        // With no mail host set, the made-up sender takes the domain of the recipient being
        // served.
        EXPECT_EQ(t[i][1], "MAIL FROM:<Duveziz@" + server.Host() + ">");
        EXPECT_EQ(t[i][2], "RCPT TO:<" + to + ">");
        EXPECT_NE(t[i][4].find("\r\nTo: " + to + "\r\n"), std::string::npos);
    }
}

TEST(LEmailSMTPDirectTest, AnAddressWithoutDomainAndStops)
{
    MailProcess process;
    EmailSMTPSendProcess job = Job("");
    // Nothing follows the @, so there is no host to deliver to and the address itself is reported.
    job.to = "nobody@";
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    EXPECT_EQ(process.error, "Invalid email address to send to: nobody@");

    // The pause before the second try at the exchanger ends at a stop.
    int port = 0;
    const int probe = nettest::Listen("127.0.0.1", port);
    close(probe);
    const std::string to = "ann@127.0.0.1:" + std::to_string(port);
    job.to = to.c_str();
    MailProcess stopped;
    stopped.StopIn(300);
    const long long start = NowMs();
    EXPECT_EQ(Process(stopped, job), LProcessResultStopped);
    // The stop comes after 300 ms; returning well before 1500 shows that it cut the pause short. A
    // stop also leaves no error text, as the check after this one confirms.
    EXPECT_LT(NowMs() - start, 1500);
    EXPECT_EQ(stopped.error, "");

    // A server that never greets: the stop ends the wait for the greeting.
    SMTPServer server({{{"<stall>"}}});
    MailProcess waiting;
    waiting.StopIn(300);
    EmailSMTPSendProcess hosted = Job(server.Host());
    EXPECT_EQ(Process(waiting, hosted), LProcessResultStopped);
    EXPECT_EQ(waiting.error, "");
}

TEST(LEmailSMTPStopTest, AStopDuringTheAttachmentsEndsBeforeTheEndOfData)
{
    class StopAtAttachments : public MailProcess {
    public:
        void SetProgress(double fraction) override
        {
            // The base class still records the fraction. From 0.3 on, the stop is raised by the
            // sender's own progress report, so it does not depend on timing.
            MailProcess::SetProgress(fraction);
            if (fraction >= 0.3)
                stop = true;
        }
    } process;
    const std::string folder = nettest::MakeScratch("duveziz-smtp-stop-");
    const std::string path = folder + "/big.bin";
    {
        // The inner block closes the stream, which puts all 114000 bytes on disk before the sender
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out << std::string(57 * 2000, 'b');
    }
    const char* paths[] = {path.c_str()};
    SMTPServer server({{{"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 ok\r\n"}}});
    EmailSMTPSendProcess job = Job(server.Host());
    job.userName = "";
    job.attachments = paths;
    job.attachmentCount = 1;
    EXPECT_EQ(Process(process, job), LProcessResultStopped);
    EXPECT_EQ(process.error, "");
    const Transcript t = server.Transcripts()[0];
    // Hello, MAIL FROM, RCPT TO, DATA and the content cut short. There is no QUIT, and the content
    // ended because the connection closed, not because of a final dot.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3], "DATA");
    EXPECT_EQ(t[4].find("--\r\n"), std::string::npos); // no closing boundary
    nettest::RemoveScratch(folder);
}

TEST(LEmailSMTPOAuthTest, AnOAuthHostWithoutATokenSendsNoCredentials)
{
    SMTPServer server({{{"220 ready\r\n", kEhloReply, "250 ok\r\n"}}});
    // The setting names the host without a port while the job's host has one, so the comparison
    // that selects token log-on leaves the port out.
    LUserSettingSetString("Email", "Office365SMTPHost", "127.0.0.1");
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    const Transcript t = server.Transcripts()[0];
    // The script has one more reply ready, yet nothing follows the hello: without a token the
    // client does not fall back to user name and password.
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], Hello("EHLO"));
}

} // namespace

namespace {

void StoreToken(const char* section, const char* token)
{
    LUserSettingSetPassword(section, "AccessToken", token);
    // The expiry is stored as text in seconds since 1970, two hours ahead, so that the token
    // counts as still valid.
    LUserSettingSetString(section, "AccessTokenExpires", std::to_string(time(nullptr) + 7200).c_str());
}

std::string Base64(const std::string& text)
{
    LStringLongTemplate<char> out;
    LBase64Encode<char>(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, 2);
    return out.GetString();
}

EmailSMTPSendProcess* gHanded = nullptr;

LProcessResult HandToGmail(LProcessInterface&, EmailSMTPSendProcess& job)
{
    // Keeps the job's address, so the test can tell that the caller's own object was handed over
    // and not a copy.
    gHanded = &job;
    return LProcessResultDone;
}

TEST(LEmailSMTPOAuthTest, MicrosoftHostsLogOnWithXOAUTH2)
{
    // The profile interface that tells the token is good.
    nettest::ScriptedServer graph([](int fd, int) {
        nettest::ReadRequest(fd);
        nettest::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{}");
    });
    const std::string graphAddress = "http://127.0.0.1:" + std::to_string(graph.Port());
    // Points the token check at the loopback server above, so that no request leaves the machine.
    LUserSettingSetString("MicrosoftAuthConfig", "GraphAddress", graphAddress.c_str());
    LUserSettingSetString("Email", "OutlookSMTPHost", "127.0.0.1");
    for (const bool accepted : {true, false}) {
        // Stored anew in each round, so the second does not depend on what the first left behind.
        StoreToken("MicrosoftAuth", "ms-token");
        std::vector<std::string> replies = {"220 ready\r\n", kEhloReply, "235 2.7.0 Authentication successful\r\n",
                                            "250 ok\r\n",   "250 ok\r\n", "354 go\r\n",
                                            "250 ok\r\n",   "221 bye\r\n"};
        if (!accepted)
            replies = {"220 ready\r\n", kEhloReply, "535 5.7.3 Authentication unsuccessful\r\n"};
        SMTPServer server({{replies}});
        MailProcess process;
        EmailSMTPSendProcess job = Job(server.Host());
        job.userName = "me@example.org";
        EXPECT_EQ(Process(process, job), accepted ? LProcessResultDone : LProcessResultFailed) << process.error;
        const Transcript t = server.Transcripts()[0];
        // Accepted, the session has seven entries from the hello to QUIT; refused, it ends after
        // the hello and the AUTH line.
        ASSERT_EQ(t.size(), accepted ? 7u : 2u);
        EXPECT_EQ(t[0], Hello("EHLO"));
        // A byte of value 1 ends each field and one more ends the whole. The literal is split
        // because the "a" of "auth" would otherwise be read as a hex digit of the escape.
        const std::string credentials("user=me@example.org\x01" "auth=Bearer ms-token\x01\x01");
        EXPECT_EQ(t[1], "AUTH XOAUTH2 " + Base64(credentials));
        if (accepted) {
            EXPECT_EQ(t[2], "MAIL FROM:<me@example.org>");
        }
    }
}

TEST(LEmailSMTPOAuthTest, TheGmailHostHandsTheMessageToItsInterface)
{
    LUserSettingSetString("Email", "GmailSMTPHost", "127.0.0.1");
    StoreToken("GmailAuthCache", "g-token");
    // The first round runs with a valid token but no sender registered, so the failure comes from
    // the missing interface alone.
    SMTPServer server({{{"220 ready\r\n", kEhloReply, "250 ok\r\n"}}});
    MailProcess process;
    EmailSMTPSendProcess job = Job(server.Host());
    // No interface registered: fails.
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    gHanded = nullptr;
    LEmailSetGmailSender(&HandToGmail);
    SMTPServer second({{{"220 ready\r\n", kEhloReply, "250 ok\r\n"}}});
    EmailSMTPSendProcess job2 = Job(second.Host());
    EXPECT_EQ(Process(process, job2), LProcessResultDone);
    // Unregistered before the checks, so that a failing one cannot leave the function in place for
    // later tests.
    LEmailSetGmailSender(nullptr);
    EXPECT_EQ(gHanded, &job2);
    // The SMTP session ends after the hello, without a log-on or QUIT.
    const Transcript t = second.Transcripts()[0];
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], Hello("EHLO"));
}

} // namespace
