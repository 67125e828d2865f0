// The image save driver: the codecs it runs, what it refuses, the same
// bytes into a file as into memory, short writes and stop requests.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "library/images/LImageCodecFilterList.h"
#include "library/images/LImageSave.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::Fill;
using imagetest::Pattern;
using imagetest::SaveToFile;
using imagetest::SaveToMemory;

// The codecs the driver encodes, by id: BMP, PCX, PNM, PBM, PGM, PPM, PSD,
// RAS, TGA, WBMP with the library's own encoders, HEIF, JPEG, PNG, TIFF
// through the platform's, and SVG around a PNG.
const LImageCodecID kEncoded[] = {0, 6, 9, 10, 11, 12, 13, 14, 32, 34, 3, 4, 8, 33, 31};

TEST(LImageSave, TheFileAndTheMemoryStreamGetTheSameBytes)
{
    testsupport::ScratchFolder folder("image-save-streams-");
    ASSERT_FALSE(folder.Path().empty());
    LImageBuffer image;
    // Black and white only, so that the dither draws no lots.
    std::vector<LPixelColour> pixels = Pattern(13, 7, true);
    for (LPixelColour& p : pixels)
        p = (p & 0x800000) ? p | 0x00FFFFFF : p & 0xFF000000;
    Fill(image, kLPFB8G8R8A8, 13, 7, pixels, 3780);
    for (LImageCodecID codec : kEncoded)
        for (int variant : {0, 4}) {
            SCOPED_TRACE(testing::Message() << "codec " << codec << " variant " << variant);
            LImageEncodeSettings settings;
            settings.pnm.variant = variant;
            settings.bmp.mode = variant / 2;
            std::string memory;
            ASSERT_EQ(SaveToMemory(image, codec, memory, &settings), LProcessResultDone);
            EXPECT_GT(memory.size(), 8u);
            const std::string path = folder / "picture";
            ASSERT_EQ(SaveToFile(image, codec, path, &settings), LProcessResultDone);
            EXPECT_EQ(imagetest::ReadFile(path), memory);
        }
}

TEST(LImageSave, RefusesWhatItCannotWriteWithTheSaveError)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 2, 2, Pattern(2, 2, false));
    // Codecs without an encoder: read-only formats, ids outside the table.
    for (LImageCodecID codec : {2, 15, -1, 35}) {
        SCOPED_TRACE(codec);
        imagetest::RecordingProcess pi;
        std::string file;
        EXPECT_EQ(SaveToMemory(image, codec, file, nullptr, &pi), LProcessResultFailed);
        EXPECT_TRUE(file.empty());
        EXPECT_EQ(pi.m_errors, std::vector<std::string>{"The image could not be saved"});
    }
    // An empty image, a buffer with only a format, a stream that is not open.
    for (LImageCodecID codec : kEncoded) {
        SCOPED_TRACE(codec);
        std::string file;
        EXPECT_EQ(SaveToMemory(LImageBuffer(), codec, file), LProcessResultFailed);
        EXPECT_EQ(SaveToMemory(LImageBuffer(LImageFormat(kLPFB8G8R8A8, 2, 2), false), codec, file),
                  LProcessResultFailed);
        LOutputStreamByteArray closed;
        LProcessImageSave<LOutputStreamByteArray> job;
        job.image = &image;
        job.codec = LImageCodec(codec);
        job.stream = &closed;
        LProcessInterfaceVoid quiet;
        EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
        job.stream = nullptr;
        EXPECT_EQ(Process(quiet, job), LProcessResultFailed);
    }
}

// A file that cannot grow past a limit takes fewer bytes than given:
// every encoder reports the failure wherever in the file it comes.
TEST(LImageSave, AShortWriteFailsEveryEncoder)
{
    testsupport::ScratchFolder folder("image-save-short-");
    ASSERT_FALSE(folder.Path().empty());
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 40, 30, Pattern(40, 30, false));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (rlim_t limit : {5, 60, 150})
        for (LImageCodecID codec : kEncoded) {
            SCOPED_TRACE(testing::Message() << "codec " << codec << " limit " << limit);
            LOutputStreamFile stream;
            ASSERT_TRUE(stream.Open((folder / "short").c_str(), 1000));
            LProcessImageSave<LOutputStreamFile> job;
            job.image = &image;
            job.codec = LImageCodec(codec);
            job.stream = &stream;
            imagetest::RecordingProcess pi;
            rlimit small = saved;
            small.rlim_cur = limit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            const LProcessResult result = Process(pi, job);
            setrlimit(RLIMIT_FSIZE, &saved);
            EXPECT_EQ(result, LProcessResultFailed);
            EXPECT_EQ(pi.m_errors, std::vector<std::string>{"The image could not be saved"});
        }
    std::signal(SIGXFSZ, oldHandler);
}

// The encoders that report progress stop after the row where they are
// asked to; Sun raster and WBMP write on to the end.
TEST(LImageSave, AStopRequestEndsTheEncodersThatReportProgress)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 20, 50, Pattern(20, 50, false));
    const struct {
        LImageCodecID codec;
        LProcessResult result;
    } cases[] = {{0, LProcessResultStopped}, {6, LProcessResultStopped}, {9, LProcessResultStopped},
                 {13, LProcessResultStopped}, {32, LProcessResultStopped}, {14, LProcessResultDone},
                 {34, LProcessResultDone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        imagetest::RecordingProcess pi(0.5);
        std::string file, whole;
        EXPECT_EQ(SaveToMemory(image, c.codec, file, nullptr, &pi), c.result);
        EXPECT_TRUE(pi.m_errors.empty());
        ASSERT_EQ(SaveToMemory(image, c.codec, whole), LProcessResultDone);
        if (c.result == LProcessResultStopped) {
            EXPECT_LT(file.size(), whole.size());
            ASSERT_FALSE(pi.m_progress.empty());
            EXPECT_LT(pi.m_progress.back(), 0.9);
        }
    }
    // Progress of a whole save climbs to the end.
    imagetest::RecordingProcess pi;
    std::string file;
    ASSERT_EQ(SaveToMemory(image, 0, file, nullptr, &pi), LProcessResultDone);
    ASSERT_FALSE(pi.m_progress.empty());
    EXPECT_DOUBLE_EQ(pi.m_progress.back(), 1.0);
    for (size_t i = 1; i < pi.m_progress.size(); ++i)
        EXPECT_GE(pi.m_progress[i], pi.m_progress[i - 1]);
}

// The save filter offers what the platform writes and what the library
// encodes, and nothing else.
TEST(LImageSave, TheSaveFilterListsEveryCodecThatIsWritten)
{
    LImageCodecFilterList list;
    LStringLongTemplate<char> filter;
    ASSERT_TRUE(list.Init(filter, kLImageIOSave, LImageCodecVetoer()));
    std::vector<LImageCodecID> codecs;
    for (LImageCodecFilterItem* item = list.GetHead(); item; item = item->next)
        codecs.push_back(item->codec);
    std::sort(codecs.begin(), codecs.end());
    EXPECT_EQ(codecs, (std::vector<LImageCodecID>{0, 4, 6, 8, 9, 10, 11, 12, 13, 14, 32, 33, 34}));
    // HEIF is written, but not offered.
    for (LImageCodecID codec : kEncoded) {
        EXPECT_EQ(LImageSaveHasEncoder(codec), codec != kLImageCodecHEIF) << codec;
        // What the library writes it also reads.
        EXPECT_EQ(LImageCodecVetoer().IsEnabled(LImageCodec(codec), kLImageIOLoad), codec != kLImageCodecHEIF);
    }
}

} // namespace
