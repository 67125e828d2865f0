// Zip archives made by python3's zipfile (and Info-ZIP's zip for a password):
// the listing against python's, extraction of stored and deflated entries
// with folders and dates, progress and stop, and the archives that must
// not be unpacked (climbing names, links, bombs, cut or damaged files).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/net/LMiniZip.h"
#include "tests/library/sound/SoundTestSupport.h"
#include "tests/support/ScratchHome.h"

namespace {

// Records what a job reports; asks to stop from the stopAt-th question on.
class RecordingProcess : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return stopAt >= 0 && ++asked > stopAt; }
    void SetError(const char* text) override { error = text; }
    void SetStatus(const char* text, int line) override
    {
        if (line == 0)
            statuses.push_back(text);
    }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    int stopAt = -1;
    int asked = 0;
    std::string error;
    std::vector<std::string> statuses;
    std::vector<double> progress;
};

class LMiniZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v python3 >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 is not installed";
        ASSERT_FALSE(m_scratch.Path().empty());
        m_out = m_scratch / "out";
    }

    std::string Path(const char* name) const { return m_scratch / name; }

    // Runs python with zipfile imported; the script's output.
    std::string Python(const std::string& code)
    {
        const std::string script = Path("make.py");
        std::ofstream(script) << "import zipfile, os, sys, time\n" << code << "\n";
        return soundtest::Output("cd " + m_scratch.Path() + " && python3 " + script + " 2>&1");
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    LProcessResult ExtractAll(RecordingProcess& process, const std::string& archive, const PZipLimits* limits = nullptr)
    {
        LProcessZipFileExtractAll job;
        std::snprintf(job.m_szArchive, sizeof job.m_szArchive, "%s", archive.c_str());
        std::snprintf(job.m_szDestination, sizeof job.m_szDestination, "%s", m_out.c_str());
        if (limits)
            job.m_options.limits = *limits;
        return Process(process, job);
    }

    // A folder entry, a stored and a deflated file in it, one at the top,
    // all dated 2001-02-03 04:05:06.
    void MakeMixedArchive(const char* name)
    {
        ASSERT_EQ(Python(std::string("z = zipfile.ZipFile('") + name +
                         "', 'w')\n"
                         "d = (2001, 2, 3, 4, 5, 6)\n"
                         "z.writestr(zipfile.ZipInfo('docs/', d), '')\n"
                         "i = zipfile.ZipInfo('docs/stored.txt', d); i.compress_type = zipfile.ZIP_STORED\n"
                         "z.writestr(i, 'plain bytes\\n')\n"
                         "i = zipfile.ZipInfo('docs/deep/deflated.txt', d); i.compress_type = zipfile.ZIP_DEFLATED\n"
                         "z.writestr(i, 'abc' * 5000)\n"
                         "i = zipfile.ZipInfo('top.bin', d); i.compress_type = zipfile.ZIP_DEFLATED\n"
                         "z.writestr(i, bytes(range(256)) * 4)\n"
                         "z.close()"),
                  "");
    }

    testsupport::ScratchFolder m_scratch{"minizip"};
    std::string m_out;
};

TEST_F(LMiniZipTest, TheListingIsPythonsInArchiveOrder)
{
    MakeMixedArchive("mixed.zip");
    const std::string expected =
        Python("for i in zipfile.ZipFile('mixed.zip').infolist(): print(i.filename + '\\t' + str(i.file_size))");
    LZipFileIterator files;
    ASSERT_TRUE(files.Open(Path("mixed.zip").c_str()));
    std::string listed;
    for (files.First(); files.IsValid(); files.Next())
        listed += std::string(files.Get().m_szFileName) + "\t" + std::to_string(files.Get().m_uncompressedSize) + "\n";
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(files.GetCount(), 4u);
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        std::string names;
        for (uint64_t i = 0; i < files.GetCount(); ++i)
            names += std::string(files[i].m_szFileName) + "\n";
        EXPECT_EQ(names, soundtest::Output("unzip -Z1 " + Path("mixed.zip")));
    }

    // What is no archive lists nothing.
    std::ofstream(Path("text.zip")) << "not an archive";
    for (const std::string& bad : {Path("text.zip"), Path("missing.zip"), m_scratch.Path()}) {
        EXPECT_FALSE(files.Open(bad.c_str())) << bad;
        EXPECT_EQ(files.GetCount(), 0u) << bad;
    }
}

TEST_F(LMiniZipTest, ExtractingEverythingKeepsBytesFoldersAndDatesWithProgress)
{
    MakeMixedArchive("mixed.zip");
    RecordingProcess process;
    ASSERT_EQ(ExtractAll(process, Path("mixed.zip")), LProcessResultDone) << process.error;
    EXPECT_EQ(Read(m_out + "/docs/stored.txt"), "plain bytes\n");
    std::string abc;
    for (int i = 0; i < 5000; ++i)
        abc += "abc";
    EXPECT_EQ(Read(m_out + "/docs/deep/deflated.txt"), abc);
    std::string bytes;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 256; ++i)
            bytes += static_cast<char>(i);
    EXPECT_EQ(Read(m_out + "/top.bin"), bytes);

    // The entry's date is local time, as the archive keeps it.
    struct tm when = {};
    when.tm_year = 101;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    when.tm_isdst = -1;
    const time_t expected = mktime(&when);
    struct stat st;
    ASSERT_EQ(stat((m_out + "/docs/deep/deflated.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, expected);
    ASSERT_EQ(stat((m_out + "/top.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, expected);

    EXPECT_EQ(process.statuses, (std::vector<std::string>{"docs/", "stored.txt", "deflated.txt", "top.bin"}));
    EXPECT_EQ(process.progress, (std::vector<double>{0, 0, 0.25, 0.5, 0.75}));

    // An empty archive extracts nothing and succeeds.
    ASSERT_EQ(Python("zipfile.ZipFile('empty.zip', 'w').close()"), "");
    RecordingProcess empty;
    EXPECT_EQ(ExtractAll(empty, Path("empty.zip")), LProcessResultDone);
}

TEST_F(LMiniZipTest, TheStopRequestEndsTheJobBetweenEntries)
{
    MakeMixedArchive("mixed.zip");
    RecordingProcess process;
    // Asked before each entry (and while it is written): the second entry's
    // first question stops.
    process.stopAt = 3;
    EXPECT_EQ(ExtractAll(process, Path("mixed.zip")), LProcessResultStopped);
    EXPECT_TRUE(Exists(m_out + "/docs/stored.txt"));
    EXPECT_FALSE(Exists(m_out + "/top.bin"));
    EXPECT_TRUE(process.error.empty());
}

TEST_F(LMiniZipTest, EntriesThatLeaveTheDestinationAreNeverWritten)
{
    // A harmless entry first, then the bad one.
    struct Case {
        const char* what;
        const char* entry;
        const char* mode;
    } cases[] = {
        {"climbing out", "../escaped.txt", "0o100644"},
        {"climbing out from a folder", "docs/../../escaped.txt", "0o100644"},
        {"absolute", "/tmp/minizip-absolute-escaped.txt", "0o100644"},
        {"a link", "docs/link", "0o120777"},
    };
    for (const Case& c : cases) {
        m_out = Path("dest");
        std::system(("rm -rf " + m_out + " " + Path("escaped.txt")).c_str());
        ASSERT_EQ(Python(std::string("z = zipfile.ZipFile('bad.zip', 'w')\n"
                                     "z.writestr('docs/fine.txt', 'fine')\n"
                                     "i = zipfile.ZipInfo('") +
                             c.entry + "'); i.create_system = 3; i.external_attr = " + c.mode +
                             " << 16\n"
                             "z.writestr(i, '../../../etc/passwd')\n"
                             "z.close()"),
                  "")
            << c.what;
        RecordingProcess process;
        EXPECT_EQ(ExtractAll(process, Path("bad.zip")), LProcessResultFailed) << c.what;
        EXPECT_EQ(process.error, std::string("File could not be extracted from Zip file: \"") + c.entry +
                                     "\" would be written outside the destination folder")
            << c.what;
        EXPECT_EQ(Read(m_out + "/docs/fine.txt"), "fine") << c.what;
        EXPECT_FALSE(Exists(Path("escaped.txt"))) << c.what;
        EXPECT_FALSE(Exists("/tmp/minizip-absolute-escaped.txt")) << c.what;
        EXPECT_FALSE(Exists(m_out + "/docs/link")) << c.what;
    }

    // A link already in the destination is not followed.
    m_out = Path("linked");
    ASSERT_EQ(mkdir(m_out.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), (m_out + "/docs").c_str()), 0);
    ASSERT_EQ(Python("z = zipfile.ZipFile('through.zip', 'w'); z.writestr('docs/inside/file.txt', 'x'); z.close()"),
              "");
    RecordingProcess process;
    EXPECT_EQ(ExtractAll(process, Path("through.zip")), LProcessResultFailed);
    EXPECT_FALSE(Exists(Path("elsewhere/inside")));
}

TEST_F(LMiniZipTest, BombsCutAndDamagedArchivesFailWithoutLeavingFiles)
{
    // 64 MiB of zeros that deflate to a few dozen KiB.
    ASSERT_EQ(Python("z = zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                     "z.writestr('zeros.bin', bytes(64 << 20))\n"
                     "z.close()"),
              "");
    PZipLimits limits;
    limits.maxTotalBytes = 8u << 20;
    RecordingProcess bomb;
    EXPECT_EQ(ExtractAll(bomb, Path("bomb.zip"), &limits), LProcessResultFailed);
    EXPECT_EQ(bomb.error, "The Zip file \"" + Path("bomb.zip") +
                              "\" is larger than the limit: its entries unpack to more than 8 MB (stopped at "
                              "\"zeros.bin\").");
    EXPECT_FALSE(Exists(m_out + "/zeros.bin"));

    // A declared size of nearly 4 GiB is refused before inflating anything.
    ASSERT_EQ(Python("z = zipfile.ZipFile('liar.zip', 'w'); z.writestr('big.bin', b'x' * 10); z.close()\n"
                     "b = bytearray(open('liar.zip', 'rb').read())\n"
                     "l = b.find(b'PK\\x03\\x04'); c = b.find(b'PK\\x01\\x02')\n"
                     "b[l + 22:l + 26] = (0xfffffff0).to_bytes(4, 'little')\n"
                     "b[c + 24:c + 28] = (0xfffffff0).to_bytes(4, 'little')\n"
                     "open('liar.zip', 'wb').write(b)"),
              "");
    RecordingProcess liar;
    EXPECT_EQ(ExtractAll(liar, Path("liar.zip")), LProcessResultFailed);
    EXPECT_EQ(liar.error, "The Zip file \"" + Path("liar.zip") +
                              "\" is larger than the limit: its entries unpack to more than 256 MB (stopped at "
                              "\"big.bin\").");
    EXPECT_FALSE(Exists(m_out + "/big.bin"));

    // Cut in half: the directory at the end is gone.
    MakeMixedArchive("mixed.zip");
    const std::string whole = Read(Path("mixed.zip"));
    std::ofstream(Path("cut.zip"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    RecordingProcess cut;
    EXPECT_EQ(ExtractAll(cut, Path("cut.zip")), LProcessResultFailed);
    EXPECT_EQ(cut.error, "Zip file could not be opened: \"" + Path("cut.zip") + "\"");

    // Damaged deflated data with the directory intact: the entry's file goes.
    ASSERT_EQ(Python("z = zipfile.ZipFile('damaged.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                     "z.writestr('data.txt', os.urandom(1 << 16).hex())\n"
                     "z.close()\n"
                     "b = bytearray(open('damaged.zip', 'rb').read())\n"
                     "for k in range(200, 400): b[k] ^= 0x5a\n"
                     "open('damaged.zip', 'wb').write(b)"),
              "");
    RecordingProcess damaged;
    EXPECT_EQ(ExtractAll(damaged, Path("damaged.zip")), LProcessResultFailed);
    EXPECT_EQ(damaged.error, "File could not be extracted from Zip file: \"data.txt\"");
    EXPECT_FALSE(Exists(m_out + "/data.txt"));
}

TEST_F(LMiniZipTest, OneEntryIsExtractedByNameWithItsPassword)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    ASSERT_EQ(mkdir(Path("src").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("src/inner").c_str(), 0700), 0);
    std::ofstream(Path("src/inner/secret.txt")) << "the secret text";
    ASSERT_EQ(std::system(("cd " + Path("src") + " && zip -q -P opensesame ../locked.zip inner/secret.txt").c_str()), 0);
    const std::string archive = Path("locked.zip");
    const std::string file = m_out + "/inner/secret.txt";

    struct Case {
        const char* what;
        const char* password;
        bool extracted;
    } cases[] = {{"no password", nullptr, false}, {"wrong password", "guess", false}, {"right password", "opensesame", true}};
    for (const Case& c : cases) {
        LZipExtractOptions options;
        options.password = c.password;
        EXPECT_EQ(LZipFileExtract(archive.c_str(), "inner/secret.txt", m_out.c_str(), &options), c.extracted)
            << c.what;
        EXPECT_EQ(Exists(file), c.extracted) << c.what;
    }
    EXPECT_EQ(Read(file), "the secret text");
    EXPECT_STREQ(gMiniZip.m_szCurrentFileName, "inner/secret.txt");
    EXPECT_EQ(std::string(gMiniZip.m_szOutputPath), file);

    MakeMixedArchive("mixed.zip");
    const std::string mixed = Path("mixed.zip");
    // A folder entry makes the folder; missing and climbing names do nothing.
    EXPECT_TRUE(LZipFileExtract(mixed.c_str(), "docs/", m_out.c_str()));
    struct stat st;
    EXPECT_TRUE(stat((m_out + "/docs").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_FALSE(LZipFileExtract(mixed.c_str(), "docs/absent.txt", m_out.c_str()));
    EXPECT_FALSE(LZipFileExtract(mixed.c_str(), "../top.bin", m_out.c_str()));
    EXPECT_FALSE(LMiniZipFile::ExtractFile(Path("missing.zip").c_str(), m_out.c_str(), "top.bin"));
}

TEST_F(LMiniZipTest, ExtractingAllFilesReplacesOlderCopies)
{
    MakeMixedArchive("mixed.zip");
    const std::string dest = Path("new/nested");
    ASSERT_TRUE(LZipFileExtractAllFiles(Path("mixed.zip").c_str(), dest.c_str()));
    std::ofstream(dest + "/top.bin") << "older copy";
    ASSERT_TRUE(LZipFileExtractAllFiles(Path("mixed.zip").c_str(), dest.c_str()));
    EXPECT_EQ(Read(dest + "/top.bin").size(), 1024u);
    EXPECT_FALSE(LZipFileExtractAllFiles(Path("missing.zip").c_str(), dest.c_str()));

    LZipFile file(Path("mixed.zip").c_str());
    EXPECT_EQ(std::string(file.m_szFolder), m_scratch.Path());
}

TEST_F(LMiniZipTest, ExtractionsOnTwoThreadsDoNotMixTheirEntries)
{
    MakeMixedArchive("mixed.zip");
    const std::string archive = Path("mixed.zip");
    LProcessResult results[2] = {LProcessResultFailed, LProcessResultFailed};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            LProcessInterfaceVoid process;
            for (int round = 0; round < 5; ++round) {
                LProcessZipFileExtractAll job;
                std::snprintf(job.m_szArchive, sizeof job.m_szArchive, "%s", archive.c_str());
                std::snprintf(job.m_szDestination, sizeof job.m_szDestination, "%s/thread%d", m_scratch.Path().c_str(),
                              t);
                results[t] = Process(process, job);
                if (results[t] != LProcessResultDone)
                    return;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(results[t], LProcessResultDone) << t;
        EXPECT_EQ(Read(Path(("thread" + std::to_string(t) + "/docs/stored.txt").c_str())), "plain bytes\n");
    }
}

TEST(LMiniZipDate, TheEntryDateBecomesTheFileTime)
{
    testsupport::ScratchFolder scratch("minizipdate");
    const std::string path = scratch / "dated";
    std::ofstream(path) << "x";
    // A year of 1900 or less is taken as counted from 1900.
    for (int storedYear : {2019, 119}) {
        LZipEntryDate date;
        date.tm_year = storedYear;
        date.tm_mon = 5;
        date.tm_mday = 7;
        date.tm_hour = 8;
        ASSERT_TRUE(LMiniZip::ChangeFileDate(path.c_str(), date));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        struct tm when;
        localtime_r(&st.st_mtime, &when);
        EXPECT_EQ(when.tm_year, 119) << storedYear;
        EXPECT_EQ(when.tm_mon, 5);
        EXPECT_EQ(when.tm_hour, 8);
        EXPECT_EQ(st.st_atime, st.st_mtime);
    }
}

} // namespace
