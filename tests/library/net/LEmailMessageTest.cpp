// The message writer and its encoders: the bytes of whole messages read
// back by python3's email package (headers, text part, base64 attachments,
// non-ASCII subjects and file names), encoded words and base64 lines against
// known encodings, the line rules of the text part and the Date header.

#include "library/net/LEmail.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/library/net/NetTestSupport.h"

namespace {

using nettest::StopProcess;

// What the writer sends on one end of a socket pair, collected by a thread.
class Capture {
public:
    // The reader thread runs while the sender under test writes. Without it, a message larger than
    // the socket buffer would block the sender for good, as both ends live in this process.
    Capture()
    {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        socket.m_socket = fds[0];
        m_peer = fds[1];
        m_reader = std::thread([this] {
            char buffer[65536];
            ssize_t n;
            while ((n = recv(m_peer, buffer, sizeof buffer, 0)) > 0)
                m_bytes.append(buffer, static_cast<size_t>(n));
        });
    }
    ~Capture()
    {
        Finish();
    }
    // Everything sent so far; the writer's end is closed.
    const std::string& Finish()
    {
        // A second call, such as the destructor's, finds no joinable thread and only returns the
        // bytes. The order matters: closing the writer's end lets recv return 0, the join then
        // ends the only other user of m_bytes, and after that the string is read without a lock.
        if (m_reader.joinable()) {
            socket.CloseSocket();
            m_reader.join();
            close(m_peer);
        }
        return m_bytes;
    }

    LSSLSocketTCP socket;

private:
    int m_peer = -1;
    std::string m_bytes;
    std::thread m_reader;
};

// The size counts the terminating zero, so 6 leaves room for five characters. The result is read
// up to the first zero byte, whatever the buffer holds after it.
std::string Encode2047(const std::string& text, size_t size = 780)
{
    // The filler makes a missing terminator visible, since X characters would then follow the
    // encoded word.
    std::string out(size, 'X');
    LRFC2047Encode(out.data(), text.c_str(), size);
    return std::string(out.c_str());
}

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = nettest::MakeScratch("duveziz-mail-"); }
    void TearDown() override { nettest::RemoveScratch(m_dir); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, so the bytes are on disk
        // before the path is returned to a caller that hands it to another program.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // python3's email package reads the message and prints one line per
    // fact; the script sees the message as a file.
    std::string Python(const std::string& message, const std::string& script)
    {
        if (std::system("python3 -c 'import email' >/dev/null 2>&1") != 0)
            return "no python3";
        Write("message.eml", message);
        // With policy.default the parser builds the newer message class, which the scripts need:
        // it decodes encoded words in m['Subject'] and offers get_content and iter_parts.
        Write("read.py", "import sys, email, hashlib\nfrom email import policy\n"
                         "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.default)\n" +
                             script);
        // Standard error joins the output, so a Python traceback shows up in the failed comparison
        // instead of getting lost.
        const std::string command = "python3 " + m_dir + "/read.py " + m_dir + "/message.eml 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
    bool HavePython() { return std::system("python3 -c 'import email' >/dev/null 2>&1") == 0; }

    std::string m_dir;
};

TEST(LEmailEncodersTest, EncodedWordsFollowKnownEncodings)
{
    struct Case {
        const char* text;
        const char* encoded;
    };
    // One non-ASCII byte turns the whole text into an encoded word, while pure ASCII passes
    // unchanged. Inside a word an underscore must become =5F, because a bare one stands for a
    // space there. The literal is split before "e" since C++ would read that letter as part of the
    // hex escape.
    const Case cases[] = {
        {"Plain subject, no change", "Plain subject, no change"},
        {"", ""},
        {"Gr\xC3\xBC\xC3\x9F" "e", "=?utf-8?q?Gr=C3=BC=C3=9Fe?="},
        {"f\xC3\xBCr a_b=c?d", "=?utf-8?q?f=C3=BCr=20a=5Fb=3Dc=3Fd?="},
        {"\xC3\xBC\tx", "=?utf-8?q?=C3=BC=09x?="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode2047(c.text), c.encoded) << c.text;
}

TEST(LEmailEncodersTest, ACutEncodedWordStaysClosedAndEndsAtAWholeCharacter)
{
    // 16 bytes: "=?utf-8?q?" (10), room for 2 encoded bytes would split
    // the three-byte euro sign, so only "a" fits before "?=".
    EXPECT_EQ(Encode2047("a\xE2\x82\xAC", 16), "=?utf-8?q?a?=");
    // An exact fit: 10 bytes of opening, 1 for the letter, 9 for the euro sign, 2 of closing and
    // the terminating zero make 23.
    EXPECT_EQ(Encode2047("a\xE2\x82\xAC", 23), "=?utf-8?q?a=E2=82=AC?=");
    EXPECT_EQ(Encode2047("plain text", 6), "plain");
    // Five bytes cannot hold even the opening and closing marks, so the result is empty rather
    // than a broken word.
    EXPECT_EQ(Encode2047("\xC3\xBC", 5), "");
    // A whole subject of 259 two-byte letters does not fit 780 bytes.
    std::string long_;
    for (int i = 0; i < 129; ++i)
        long_ += "\xC3\xBC";
    // 129 letters of six encoded characters need 774, and the marks add 12, which is more than the
    // 779 available. 127 letters fit with 762 + 12 = 774.
    const std::string word = Encode2047(long_);
    EXPECT_LE(word.size(), 779u);
    EXPECT_EQ(word.substr(word.size() - 8), "=C3=BC?=");
}

TEST(LEmailEncodersTest, DateHeaderInTheLocalZone)
{
    const char* saved = std::getenv("TZ");
    // The value is copied because the setenv calls below may invalidate the pointer getenv
    // returned.
    const std::string keep = saved ? saved : "";
    // POSIX zone strings count the offset westwards, so the signs look reversed: "<-0330>3:30" is
    // three and a half hours behind UTC. The third case also passes midnight, so weekday and day
    // of month must follow the local date.
    struct Case {
        const char* zone;
        time_t time;
        const char* date;
    };
    // 2031-03-04 23:59:30 UTC.
    const Case cases[] = {
        {"UTC0", 1930435170, "Tue, 04 Mar 2031 23:59:30 +0000"},
        {"<-0330>3:30", 1930435170, "Tue, 04 Mar 2031 20:29:30 -0330"},
        {"<+0545>-5:45", 1930435170, "Wed, 05 Mar 2031 05:44:30 +0545"},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        // The C library need not notice a changed TZ by itself; this makes it read the variable
        // again before the local time is worked out.
        tzset();
        char out[260];
        LEmailRFC822CreateDate(out, c.time);
        EXPECT_STREQ(out, c.date) << c.zone;
    }
    // Tests share one process, so the zone is put back. A variable that was unset is removed
    // again, because an empty TZ is not the same as none.
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(LEmailEncodersTest, Base64LinesOfSeventySixCharacters)
{
    struct Case {
        std::string bytes;
        std::string sent;
    };
    // 57 bytes are 19 groups of three and so exactly 76 characters. Bytes of 0xFF encode to
    // slashes, which makes the expected line easy to build; one byte more starts a line of its
    // own, "/w==".
    const std::string b57(57, '\xFF');
    const std::string l76 = std::string(76, '/');
    const Case cases[] = {
        {"", ""},
        {"user@example.com", "dXNlckBleGFtcGxlLmNvbQ==\r\n"},
        {b57, l76 + "\r\n"},
        {b57 + "\xFF", l76 + "\r\n/w==\r\n"},
        {b57 + b57, l76 + "\r\n" + l76 + "\r\n"},
    };
    for (const Case& c : cases) {
        StopProcess process;
        Capture capture;
        EXPECT_EQ(ProcessSendEmailStringBase64(process, capture.socket, c.bytes.data(), c.bytes.size()),
                  LProcessResultDone);
        EXPECT_EQ(capture.Finish(), c.sent);
    }
}

TEST(LEmailEncodersTest, TextLinesAreCutAtSevenHundredAndDotsDoubled)
{
    const std::string a1000(1000, 'a');
    std::string blank650(1000, 'b');
    // Index 649 is the 650th character, so the cut falls right after the blank, and the blank
    // stays at the end of the first line.
    blank650[649] = ' ';
    // The euro sign takes bytes 699 to 701. A cut at 700 would leave its first byte behind, so the
    // line ends at 699.
    std::string euro = std::string(699, 'c') + "\xE2\x82\xAC" + "d";
    struct Case {
        std::string text;
        std::string sent;
    };
    // Bare CR and bare LF each become a full line end, but none is added to a text that lacks one.
    // In the last case the limit counts source bytes: the dot and 699 letters make 700, and the
    // doubled dot comes on top.
    const Case cases[] = {
        {"one\r\ntwo", "one\r\ntwo"},
        {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {".\r\n", "..\r\n"},
        {"a\r\n.\r\nb", "a\r\n..\r\nb"},
        {"bare\nfeed\rend", "bare\r\nfeed\r\nend"},
        {a1000, std::string(700, 'a') + "\r\n" + std::string(300, 'a')},
        {blank650, blank650.substr(0, 650) + "\r\n" + blank650.substr(650)},
        // No blank: backed off so that the euro sign is not split.
        {euro, std::string(699, 'c') + "\r\n" + "\xE2\x82\xAC" + "d"},
        {"." + a1000, "." + std::string(".") + std::string(699, 'a') + "\r\n" + std::string(301, 'a')},
    };
    for (const Case& c : cases) {
        StopProcess process;
        Capture capture;
        EXPECT_EQ(ProcessSendEmailSMTPDataMessageContent(process, capture.socket, c.text.c_str()),
                  LProcessResultDone);
        EXPECT_EQ(capture.Finish(), c.sent) << c.text.substr(0, 40);
    }
}

using LEmailMessageTest = ScratchTest;

TEST_F(LEmailMessageTest, AMessageWithoutAttachmentsEndsItsHeadersWithTheTextPart)
{
    StopProcess process;
    Capture capture;
    EmailSMTPSendProcess job;
    job.to = "ann@example.com,\r\n bob@example.com";
    // The line break inside the subject must vanish before encoding. Otherwise the rest of the
    // text would start a header line of its own; here it stays part of the subject.
    job.subject = "Score for M\xC3\xBCller\r\nBcc: evil@example.com";
    job.body = "Dear Ann,\r\n.\r\nthe score.\r\n";
    ASSERT_EQ(ProcessSendEmailSMTPData(process, job, capture.socket, "me@example.com"), LProcessResultDone);
    const std::string sent = capture.Finish();
    // Header block, then the text part's header line as the last one.
    EXPECT_EQ(sent.rfind("MIME-Version: 1.0\r\nFrom: me@example.com\r\nTo: ann@example.com, bob@example.com\r\n"
                         "Subject: =?utf-8?q?Score=20for=20M=C3=BCllerBcc:=20evil@example.com?=\r\nDate: ",
                         0),
              0u)
        << sent;
    // The Date value changes with every run, so the header block is checked in two pieces, up to
    // the date's name above and from the line after it here.
    const size_t mailer = sent.find("\r\nX-Mailer: Duveziz\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n");
    ASSERT_NE(mailer, std::string::npos) << sent;
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), "Dear Ann,\r\n..\r\nthe score.\r\n");
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    // The dot is still doubled in what Python prints, because undoing it is the job of a receiving
    // SMTP server and none stands between writer and parser here.
    EXPECT_EQ(Python(sent, "print(m['Subject']); print(m.get_content_type()); print(m['Date'].datetime is not None)\n"
                           "print(repr(m.get_content()))\n"),
              "Score for M\xC3\xBCllerBcc: evil@example.com\ntext/plain\nTrue\n"
              "'Dear Ann,\\r\\n..\\r\\nthe score.\\r\\n'\n");
}

TEST_F(LEmailMessageTest, ALongNonASCIISubjectIsCutAtWholeCharacters)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    // 200 letters are 400 bytes, so two limits apply in turn: first the one on the subject's
    // bytes, then the one on the encoded word. Neither may leave half a letter, which the set
    // comparison in the script would show.
    std::string subject;
    for (int i = 0; i < 200; ++i)
        subject += "\xC3\xBC";
    StopProcess process;
    Capture capture;
    EmailSMTPSendProcess job;
    job.to = "ann@example.com";
    job.subject = subject.c_str();
    ASSERT_EQ(ProcessSendEmailSMTPData(process, job, capture.socket, "me@example.com"), LProcessResultDone);
    // 259 bytes hold 129 letters; the 780-byte word 127 of them.
    EXPECT_EQ(Python(capture.Finish(), "s = m['Subject']; print(len(s), set(s) == {'\\u00fc'})\n"), "127 True\n");
}

TEST_F(LEmailMessageTest, AttachmentsAreReadBackByPython)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed";
    std::string binary;
    // A fixed formula gives mixed byte values without a random seed, so a failure can be repeated.
    // The largest product, 9999 * 7919, still fits an int.
    for (int i = 0; i < 10000; ++i)
        binary += static_cast<char>((i * 7919 + i / 3) & 0xFF);
    // The upper-case extension checks that the content type is found regardless of case: the part
    // is expected as audio/wav.
    const std::string wav = Write("take.WAV", binary);
    // 114 is twice 57, the length at which the last base64 line is full and an extra empty line
    // could slip in.
    const std::string pdf = Write("Score.PDF", std::string(114, 'p'));
    const std::string empty = Write("empty.mp3", "");
    const std::string named = Write("M\xC3\xBCller \"Suite\".mvd", "abc");
    // This file is never written. The message is still expected to succeed, with an empty part
    // under that name.
    const std::string missing = m_dir + "/missing.bin";
    const char* paths[] = {wav.c_str(), pdf.c_str(), empty.c_str(), named.c_str(), missing.c_str()};

    StopProcess process;
    Capture capture;
    EmailSMTPSendProcess job;
    job.to = "ann@example.com";
    job.subject = "Files";
    // The body holds the first boundary, so a longer one is made.
    job.body = "see --gc0p4Jq0M2Yt08jU534c here";
    job.attachments = paths;
    job.attachmentCount = 5;
    ASSERT_EQ(ProcessSendEmailSMTPData(process, job, capture.socket, "me@example.com"), LProcessResultDone);
    const std::string sent = capture.Finish();

    // The 114-byte file: two full lines, no empty line after them.
    std::string pLines;
    {
        // base64 of "ppp" is "cHBw"; 57 bytes give 19 of them.
        std::string l;
        for (int i = 0; i < 19; ++i)
            l += "cHBw";
        pLines = l + "\r\n" + l + "\r\n\r\n--";
    }
    EXPECT_NE(sent.find("filename=\"Score.PDF\"\r\n\r\n" + pLines), std::string::npos) << sent.substr(0, 2000);
    // The boundary grew by characters a bare parameter value may hold.
    const size_t at = sent.find("Content-Type: multipart/mixed; boundary=gc0p4Jq0M2Yt08jU534c");
    ASSERT_NE(at, std::string::npos);
    const size_t end = sent.find("\r\n", at);
    // The text searched for has 40 characters before the boundary's value, so the loop starts at
    // its first character and runs to the line end. The value stands unquoted, which limits the
    // characters it may hold.
    for (size_t i = at + 40; i < end; ++i)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(sent[i])) || std::strchr("'+_-.", sent[i])) << sent[i];

    // The script prints one line per part in message order, with the decoded size and hash. The
    // "or b''" covers a payload that comes back as None.
    const std::string out = Python(
        sent, "print(m.get_content_type(), m.get_boundary() != 'gc0p4Jq0M2Yt08jU534c')\n"
              "for p in m.iter_parts():\n"
              "    data = p.get_payload(decode=True) or b''\n"
              "    print(p.get_content_type(), p.get_filename(), p.get_content_disposition(), len(data),"
              " hashlib.sha1(data).hexdigest())\n");
    // The expected hashes come from sha1sum, which prints 40 hex digits and then the file name, so
    // only the first 40 characters are kept.
    auto sha1 = [&](const std::string& bytes) {
        const std::string path = Write("sha.bin", bytes);
        std::string command = "sha1sum " + path;
        std::string result;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[128] = {};
            if (fgets(buffer, sizeof buffer, pipe))
                result = std::string(buffer).substr(0, 40);
            pclose(pipe);
        }
        return result;
    };
    const std::string expected =
        "multipart/mixed True\n"
        "text/plain None None 31 " + sha1("see --gc0p4Jq0M2Yt08jU534c here") + "\n" +
        "audio/wav take.WAV attachment 10000 " + sha1(binary) + "\n" +
        "application/octet-stream Score.PDF attachment 114 " + sha1(std::string(114, 'p')) + "\n" +
        "audio/mpeg empty.mp3 attachment 0 " + sha1("") + "\n" +
        "application/octet-stream M\xC3\xBCller \"Suite\".mvd attachment 3 " + sha1("abc") + "\n" +
        "application/octet-stream missing.bin attachment 0 " + sha1("") + "\n";
    EXPECT_EQ(out, expected) << sent.substr(0, 1500);
}

TEST_F(LEmailMessageTest, AStopWhileAFileIsSentEndsItEarly)
{
    // A thousand full lines: each 57 bytes become 76 characters and a line end, 78000 bytes if the
    // file went out whole.
    const std::string big = Write("big.bin", std::string(57 * 1000, 'z'));
    const char* paths[] = {big.c_str(), big.c_str()};
    StopProcess process;
    process.stop = true;
    Capture capture;
    // Stopped from the start, the first send already reports it.
    EmailSMTPSendProcess job;
    job.to = "a@example.com";
    job.attachments = paths;
    job.attachmentCount = 2;
    EXPECT_EQ(ProcessSendEmailSMTPData(process, job, capture.socket, "me@example.com"), LProcessResultStopped);
    EXPECT_EQ(capture.Finish(), "");

    // A stop raised during the file: at most a block more, result 0.
    class StopAfterSends : public StopProcess {
    public:
        // The sender polls this as it works. The first 20 questions are answered no and every
        // later one yes, so the stop falls inside the file without depending on time.
        bool IsToStop() override { return ++calls > 20; }
        int calls = 0;
    } later;
    Capture second;
    EXPECT_NE(ProcessSendEmailSMTPSendDataBase64(later, second.socket, big.c_str(), 0.3, 0.6), LProcessResultFailed);
    const std::string sent = second.Finish();
    EXPECT_GT(sent.size(), 0u);
    EXPECT_LT(sent.size(), 78u * 1000 / 2);
    // What was sent is a whole number of 78-byte lines, so the stop does not cut through a line.
    EXPECT_EQ(sent.size() % 78, 0u);
}

} // namespace
