// The conversion service's client: which files it sends, the exact
// requests a scripted loopback server receives, what counts as a result,
// and the text-to-speech cache taking its files with it.

#include "library/net/LOnlineConversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LSettings.h"
#include "tests/library/net/NetTestSupport.h"

namespace {

using nettest::NowMs;
using nettest::ScriptedServer;
using nettest::StopProcess;

// Built with the count, so zero bytes in an answer are compared too and do not end the text.
std::string Text(const LVector<unsigned char>& data)
{
    return std::string(reinterpret_cast<const char*>(data.GetItems()), data.GetCount());
}

// True for a folder as well as a file; the speech cache test uses it for both.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class LOnlineConversionTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = nettest::MakeScratch("duveziz-convert-"); }
    void TearDown() override { nettest::RemoveScratch(m_folder); }

    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is returned.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A file of the size without writing its bytes.
    std::string Sized(const std::string& name, off_t size)
    {
        // The file is created empty and then stretched with truncate, so a size just over a limit
        // costs no writing. The content reads as zeros, which is enough where only the size and
        // the name count.
        const std::string path = Write(name, "");
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    }
    // The client takes its address from this setting, so this has to run after the server exists
    // and before the first conversion. The tail is added to the server's URL as it stands.
    void PointAt(const ScriptedServer& server, const std::string& tail = "")
    {
        LUserSettingSetString("WebPages", "ConversionService", server.Url(tail).c_str());
    }

    std::string m_folder;
};

// Answers every request with the given HTTP answer and keeps the request.
ScriptedServer::Handler Answer(ScriptedServer*& self, const std::string& answer)
{
    return [&self, answer](int fd, int) {
        // Kept before the answer is sent, so the request is on record once the conversion has
        // returned.
        self->Keep(nettest::ReadRequest(fd));
        nettest::SendAll(fd, answer);
        // Closing the sending side marks the end of the answer; the short sleep then leaves the
        // client time to read before the handler returns.
        shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
}

TEST_F(LOnlineConversionTest, TheExtensionsAreComparedAsTheServiceTakesThem)
{
    for (const char* e : {".mp3", ".wav", ".m4a", ".ogg", ".flac"})
        EXPECT_TRUE(ZUdivezEdirizozAudioToMidiIsFormatSupported(e)) << e;
    // Audio extensions are compared as written.
    for (const char* e : {".MP3", ".Wav", "mp3", ".aiff", ".mid", "", ".flac "})
        EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFormatSupported(e)) << e;
    EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFormatSupported(nullptr));

    // The image check changes its argument: the extension is put into lower case in place, even
    // when it is not supported, as ".GIF" becomes ".gif". The last column is the buffer after the
    // call.
    struct Case {
        const char* extension;
        bool supported;
        const char* after;
    };
    const Case images[] = {
        {".PDF", true, ".pdf"},   {".png", true, ".png"}, {".JPG", true, ".jpg"}, {".Jpeg", true, ".jpeg"},
        {".TIFF", true, ".tiff"}, {".tif", true, ".tif"}, {".bmp", true, ".bmp"}, {".GIF", false, ".gif"},
        {"pdf", false, "pdf"},    {"", false, ""},
    };
    for (const Case& c : images) {
        // A writable copy is needed, because the function writes into the text it is given.
        char extension[16];
        std::snprintf(extension, sizeof extension, "%s", c.extension);
        EXPECT_EQ(ZUdivezEdirizozImageToMusicXMLIsFormatSupported(extension), c.supported) << c.extension;
        EXPECT_STREQ(extension, c.after);
    }
    // Null is answered with false by both checks and is not an error.
    EXPECT_FALSE(ZUdivezEdirizozImageToMusicXMLIsFormatSupported(nullptr));
}

TEST_F(LOnlineConversionTest, SizeLimitsHoldAtTheirBounds)
{
    // The audio limit is 20 MiB, 20 * 1024 * 1024 = 20971520 bytes, and a file of exactly that
    // size is still valid. One byte more is not, and neither is an empty file.
    EXPECT_TRUE(ZUdivezEdirizozAudioToMidiIsFileValid(Sized("limit.mp3", 20971520).c_str()));
    EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFileValid(Sized("over.mp3", 20971521).c_str()));
    EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFileValid(Sized("empty.wav", 0).c_str()));
    EXPECT_TRUE(ZUdivezEdirizozAudioToMidiIsFileValid(Sized("one.wav", 1).c_str()));
    // Size alone does not help: the extension has to pass the same check as above, which is
    // case-sensitive, so ".MP3" is refused.
    EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFileValid(Sized("loud.MP3", 100).c_str()));
    EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFileValid(Sized("song.aiff", 100).c_str()));
    EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFileValid((m_folder + "/missing.mp3").c_str()));
    EXPECT_FALSE(ZUdivezEdirizozAudioToMidiIsFileValid(m_folder.c_str()));

    // The image limit is 5 MiB, 5242880 bytes, and again includes its bound. It holds for PDF
    // files only, in either case of the extension; a PNG of 50000000 bytes is not too large.
    EXPECT_FALSE(ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge(Sized("limit.pdf", 5242880).c_str()));
    EXPECT_TRUE(ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge(Sized("over.pdf", 5242881).c_str()));
    EXPECT_TRUE(ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge(Sized("OVER.PDF", 5242881).c_str()));
    EXPECT_FALSE(ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge(Sized("scan.png", 50000000).c_str()));
    // A missing file is "not too large". A false here therefore does not mean that the file can be
    // read; the conversion itself fails on it, as a later test shows.
    EXPECT_FALSE(ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge((m_folder + "/missing.pdf").c_str()));
}

TEST_F(LOnlineConversionTest, EachConversionPostsTheWholeFileToItsPath)
{
    ScriptedServer* self = nullptr;
    ScriptedServer server(Answer(self, "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nMThd.."));
    // Must come before the first conversion, since the handler reaches the server through this
    // pointer.
    self = &server;
    // A final '/' of the setting does not double the path's.
    PointAt(server, "/");
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    // The lengths are given because both texts hold zero bytes, where a string built from the bare
    // literal would end. They make sure a file is sent by its size.
    const std::string audio = std::string("ID3\0\x01\x02 recorded", 15);
    const std::string scan = std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    // A long body shows that nothing is cut off or repeated when the file is far larger than the
    // small samples.
    std::string longTake = "RIFF";
    for (int i = 0; longTake.size() < 300000; ++i)
        longTake += char(i * 131 % 251);

    struct Case {
        std::string path;
        std::string bytes;
        const char* requestPath;
        bool audio;
    };
    // The request path depends on the kind of file: audio has one path, a PDF is sent as type 1
    // and other images as type 0. "Book.PDF" shows that this choice ignores case. An empty image
    // is still sent, with a length of 0, while an empty audio file counts as invalid.
    const std::vector<Case> cases = {
        {Write("take.mp3", audio), audio, "/audiotomidi", true},
        {Write("long.wav", longTake), longTake, "/audiotomidi", true},
        {Write("page.tif", scan), scan, "/omr?type=0", false},
        {Write("Book.PDF", "%PDF-1.4"), "%PDF-1.4", "/omr?type=1", false},
        {Write("empty.png", ""), "", "/omr?type=0", false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        StopProcess process;
        LVector<unsigned char> answer;
        const LProcessResult result = c.audio ? ZUdivezEdirizozAudioToMidi(process, c.path.c_str(), answer)
                                              : ZUdivezEdirizozImageToMusicXML(process, c.path.c_str(), answer);
        EXPECT_EQ(result, LProcessResultDone);
        EXPECT_EQ(Text(answer), "MThd..");
        // One server serves every case, so the list grows by exactly one request for each
        // conversion.
        ASSERT_EQ(server.Requests().size(), i + 1);
        // The whole request is compared, body included. Unlike the OAuth functions, this client
        // puts the port into its Host line.
        EXPECT_EQ(server.Requests()[i], std::string("POST ") + c.requestPath + " HTTP/1.0\r\nHost: " + host +
                                            "\r\nContent-Length: " + std::to_string(c.bytes.size()) + "\r\n\r\n" +
                                            c.bytes);
    }
}

TEST_F(LOnlineConversionTest, OnlyAFullAnswerOfStatus200IsAResult)
{
    // A null body means that the content of the answer is not checked in that case. In the others
    // it is checked on failure too: the "busy" of the 500 answer is still handed over, though the
    // result is a failure.
    struct Case {
        const char* what;
        std::string answer;
        LProcessResult result;
        const char* body;
    };
    const std::vector<Case> cases = {
        {"empty body", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", LProcessResultFailed, ""},
        {"error status", "HTTP/1.0 500 Busy\r\nContent-Length: 4\r\n\r\nbusy", LProcessResultFailed, "busy"},
        {"not HTTP", "garbage\r\n\r\n", LProcessResultFailed, ""},
        {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n<score", LProcessResultFailed, nullptr},
        {"until the close", "HTTP/1.0 200 OK\r\n\r\n<score/>", LProcessResultDone, "<score/>"},
    };
    // The handler reads this index from the server's side. It moves on only after both conversions
    // of a case have returned, so each of them gets the answer that belongs to its case.
    size_t next = 0;
    ScriptedServer server([&](int fd, int) {
        nettest::ReadRequest(fd);
        nettest::SendAll(fd, cases[next].answer);
        shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    PointAt(server);
    const std::string scan = Write("scan.png", "pixels");
    const std::string take = Write("take.wav", "RIFF");
    for (; next < cases.size(); ++next) {
        const Case& c = cases[next];
        SCOPED_TRACE(c.what);
        // Both conversions have to judge each answer alike, so every case is run once for an image
        // and once for audio.
        for (bool audio : {false, true}) {
            StopProcess process;
            LVector<unsigned char> answer;
            EXPECT_EQ(audio ? ZUdivezEdirizozAudioToMidi(process, take.c_str(), answer)
                            : ZUdivezEdirizozImageToMusicXML(process, scan.c_str(), answer),
                      c.result);
            if (c.body) {
                EXPECT_EQ(Text(answer), c.body);
            }
        }
    }
}

TEST_F(LOnlineConversionTest, WhatCannotBeSentFailsOrStopsWithoutAConnection)
{
    // Reads the request and then keeps silent until the server is stopping. In the table below it
    // should never be reached; the stop at the end of the test relies on its silence.
    ScriptedServer silent([&](int fd, int) {
        nettest::ReadRequest(fd);
        while (!silent.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    PointAt(silent);
    const std::string fifo = m_folder + "/pipe.mp3";
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The client has
    // to refuse it without getting stuck, although its name ends in ".mp3".
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string take = Write("take.mp3", "frames");
    struct Case {
        const char* what;
        std::string path;
        bool audio;
        bool stopFirst;
        LProcessResult result;
    };
    // The stopped cases use files that could be sent, so the stop is the only reason for their
    // result. It is reported as stopped, in contrast to the failures above them.
    const std::vector<Case> cases = {
        {"missing audio", m_folder + "/none.mp3", true, false, LProcessResultFailed},
        {"missing image", m_folder + "/none.png", false, false, LProcessResultFailed},
        {"a FIFO", fifo, true, false, LProcessResultFailed},
        {"unsupported audio", Write("take.aiff", "FORM"), true, false, LProcessResultFailed},
        {"too large audio", Sized("long.wav", 20971521), true, false, LProcessResultFailed},
        {"stopped audio", take, true, true, LProcessResultStopped},
        {"stopped image", Write("scan.jpg", "jpeg"), false, true, LProcessResultStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StopProcess process;
        process.stop = c.stopFirst;
        LVector<unsigned char> answer;
        const long long start = NowMs();
        EXPECT_EQ(c.audio ? ZUdivezEdirizozAudioToMidi(process, c.path.c_str(), answer)
                          : ZUdivezEdirizozImageToMusicXML(process, c.path.c_str(), answer),
                  c.result);
        // Nothing has to be waited for in these cases, so even the FIFO has to be turned down
        // within a second.
        EXPECT_LT(NowMs() - start, 1000);
    }
    EXPECT_EQ(silent.Connections(), 0);

    // A stop while the service works ends the wait as a failure.
    StopProcess process;
    // The stop comes 300 ms after this line, when the request should be out and the client is
    // waiting for the answer.
    process.StopIn(300);
    LVector<unsigned char> answer;
    const long long start = NowMs();
    // Once the request is under way a stop gives Failed, where the same stop set beforehand gives
    // Stopped. A caller that must tell the two apart has to look at its own stop flag.
    EXPECT_EQ(ZUdivezEdirizozAudioToMidi(process, take.c_str(), answer), LProcessResultFailed);
    EXPECT_LT(NowMs() - start, 300 + 200 + nettest::kStopSlackMs);
    // This single connection is the one of the last call, which confirms that the wait was really
    // reached.
    EXPECT_EQ(silent.Connections(), 1);
}

TEST_F(LOnlineConversionTest, TheServiceAddressIsASettingOfPlainHTTPOnItsPort)
{
    // This test does not call PointAt; it expects an address with the plain http scheme and an
    // explicit port.
    LStringLongTemplate<char> address;
    ZUdivezEdirizozGetServiceAddress(address);
    EXPECT_STREQ(address.GetString(), "http://duveziz.invalid:51234");
}

TEST_F(LOnlineConversionTest, TheSpeechCacheDeletesItsFilesWhenItGoes)
{
    // The program's shared cache has to start out empty, before anything has been spoken.
    EXPECT_TRUE(rOduvizArivuzuzOZIZezav.IsEmpty());
    std::vector<std::string> files;
    {
        // Lives in a block of its own, so that its destructor runs before the files are checked.
        RedireZizudiriRAZUzido cache;
        for (int i = 0; i < 3; ++i) {
            // Allocated with new and added to the cache; the test does not delete it.
            auto* item = new RedireZizudiriRAZUzidoItem;
            item->key = uint64_t(i);
            item->text = "spoken";
            // The last item's file is gone already: that is no error.
            files.push_back(i < 2 ? Write("speech" + std::to_string(i) + ".wav", "RIFF")
                                  : m_folder + "/gone.wav");
            std::snprintf(item->path, sizeof item->path, "%s", files.back().c_str());
            cache.AddTail(item);
        }
        // An item whose path was never set must not disturb the clean-up of the others.
        auto* pathless = new RedireZizudiriRAZUzidoItem;
        cache.AddTail(pathless);
        // The files have to stay while the cache exists; only its end may remove them.
        EXPECT_TRUE(Exists(files[0]));
    }
    for (const std::string& f : files)
        EXPECT_FALSE(Exists(f)) << f;
    // Only the items' files go; the folder that held them remains.
    EXPECT_TRUE(Exists(m_folder));
}

} // namespace
