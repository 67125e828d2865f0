#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "library/core/LFile.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PBundle.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "tests/support/NonRegularFiles.h"

namespace {

namespace fs = std::filesystem;

// The cursor cache lives for the whole process: every test takes numbers
// of its own.
class LGuiCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/LGuiCursorXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root + "/resources/cur");
        fs::create_directories(m_root + "/resources/png");
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.cursors");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, m_root.c_str()));
        m_backend = new PNullBackend;
        LGuiCursor::SetBackend(m_backend);
        LGuiCursor::bHidden = false;
    }
    void TearDown() override
    {
        LGuiCursor::SetBackend(nullptr);
        PCursorForgetBackend(m_backend);
        m_backend->Release();
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        fs::remove_all(m_root);
    }

    std::string CursorPath(int number) const
    {
        return m_root + "/resources/cur/" + std::to_string(number) + ".cur";
    }

    // A cursor file of a w x h image with the hot spot in its header;
    // type 1 makes it an icon file instead.
    void WriteCursor(int number, int w, int h, int hotX, int hotY, int type = 2)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFF000000);
        PImage* image = PImageCreateWithPixels(w, h, pixels.data(), static_cast<uint64_t>(w) * 4);
        const std::string path = CursorPath(number);
        ASSERT_TRUE(PImageWriteCURFile(image, hotX, hotY, path.c_str()));
        PImageRelease(image);
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(2);
        file.put(static_cast<char>(type));
    }

    PCursor* Current() const { return PCursorGetCurrent(m_backend); }
    PPoint HotSpot() const { return Current()->GetHotSpot(); }

    std::string m_root;
    PNullBackend* m_backend = nullptr;
};

TEST_F(LGuiCursorTest, ReadsTheHotSpotOfCursorFilesOnly)
{
    WriteCursor(1, 4, 4, 3, 2);
    int x = -1, y = -1;
    ASSERT_TRUE(LGuiCursor::GetCursorFileHotspot(CursorPath(1).c_str(), x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);

    WriteCursor(2, 4, 4, 3, 2, 1);  // an icon
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(CursorPath(2).c_str(), x, y));
    std::vector<char> bytes(14, 0);
    bytes[2] = 2;  // a cursor without images
    std::ofstream(CursorPath(3), std::ios::binary).write(bytes.data(), 14);
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(CursorPath(3).c_str(), x, y));
    std::ofstream(CursorPath(4), std::ios::binary).write(bytes.data(), 13);  // too short
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(CursorPath(4).c_str(), x, y));
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(CursorPath(5).c_str(), x, y));  // missing
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(nullptr, x, y));
    EXPECT_EQ(x, 3);
}

TEST_F(LGuiCursorTest, TakesTheHotSpotFromTheFileOrTheCentre)
{
    const struct {
        int number, w, h, hotX, hotY, type;
        double expectX, expectY;
    } cases[] = {
        {101, 32, 32, 5, 7, 2, 5, 7},     // the file's
        {102, 32, 32, 5, 7, 1, 15, 15},   // an icon file gives none: the centre
        {103, 2, 2, 1, 1, 1, 0, 0},       // too small to have a centre
        {104, 9, 4, 0, 0, 1, 3, 1},       // each side on its own
        {105, 8, 8, 200, 90, 2, 7, 7},    // moved into the image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        WriteCursor(c.number, c.w, c.h, c.hotX, c.hotY, c.type);
        LGuiCursor::SetResource(c.number, -1, -1);
        ASSERT_EQ(Current()->GetKind(), PCursorKind::Image);
        EXPECT_EQ(PImageGetWidth(Current()->GetImage()), c.w);
        EXPECT_EQ(HotSpot().x, c.expectX);
        EXPECT_EQ(HotSpot().y, c.expectY);
    }
    // The caller's hot spot needs no file header.
    WriteCursor(106, 16, 16, 1, 1);
    LGuiCursor::SetResource(106, 9, 4);
    EXPECT_EQ(HotSpot().x, 9);
    EXPECT_EQ(HotSpot().y, 4);
}

TEST_F(LGuiCursorTest, CachesWhatItMadeAndOnlyThat)
{
    WriteCursor(201, 16, 16, 2, 3);
    LGuiCursor::SetResource(201, -1, -1);
    PCursor* first = Current();
    EXPECT_EQ(HotSpot().x, 2);
    // Another hot spot, and even a missing file, give the cached cursor.
    LGuiCursor::SetCursorTypeArrow();
    fs::remove(CursorPath(201));
    LGuiCursor::SetResource(201, 8, 8);
    EXPECT_EQ(Current(), first);
    EXPECT_EQ(HotSpot().x, 2);

    // No image: nothing changes and nothing is cached.
    LGuiCursor::SetResource(202, -1, -1);
    EXPECT_EQ(Current(), first);
    WriteCursor(202, 4, 4, 1, 1);
    LGuiCursor::SetResource(202, -1, -1);
    EXPECT_NE(Current(), first);
    EXPECT_EQ(HotSpot().x, 1);

    // The cursor may also come from the other kinds of images.
    std::vector<uint32_t> pixels(36, 0xFFFFFFFF);
    PImage* image = PImageCreateWithPixels(6, 6, pixels.data(), 24);
    ASSERT_TRUE(PImageWritePNGFile(image, (m_root + "/resources/png/203.png").c_str()));
    PImageRelease(image);
    LGuiCursor::SetResource(203, -1, -1);
    EXPECT_EQ(PImageGetWidth(Current()->GetImage()), 6);
    EXPECT_EQ(HotSpot().x, 2);
}

TEST_F(LGuiCursorTest, ShowsTheCursorAgainWhenTheLibraryHidIt)
{
    WriteCursor(301, 4, 4, 0, 0);
    PCursorHide(m_backend);
    LGuiCursor::bHidden = true;
    LGuiCursor::SetResource(301, -1, -1);
    EXPECT_FALSE(LGuiCursor::bHidden);
    EXPECT_FALSE(PCursorIsHidden(m_backend));

    for (auto set : {&LGuiCursor::SetCursorTypeIBeam, &LGuiCursor::SetCursorTypeArrow}) {
        PCursorHide(m_backend);
        LGuiCursor::bHidden = true;
        set();
        EXPECT_FALSE(LGuiCursor::bHidden);
        EXPECT_FALSE(PCursorIsHidden(m_backend));
    }
    EXPECT_EQ(Current(), PCursorGetArrow());
    LGuiCursor::SetCursorTypeIBeam();
    EXPECT_EQ(Current()->GetKind(), PCursorKind::IBeam);

    // Hidden by someone else: the library leaves it so.
    PCursorHide(m_backend);
    LGuiCursor::SetCursorTypeArrow();
    EXPECT_TRUE(PCursorIsHidden(m_backend));
}

// A writer holding the cursor file must not stall the main thread: the
// lock is tried once, nothing is made or cached, and the next request
// after the writer is done reads the file.
TEST_F(LGuiCursorTest, ALockedCursorFileFailsAtOnce)
{
    WriteCursor(401, 8, 8, 6, 5);
    const int writer = open(CursorPath(401).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);

    int x = 0, y = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LGuiCursor::GetCursorFileHotspot(CursorPath(401).c_str(), x, y));
    LGuiCursor::SetCursorTypeArrow();
    LGuiCursor::SetResource(401, -1, -1);
    const auto spent = std::chrono::steady_clock::now() - start;
    // A timed lock would wait seconds; well below one is no wait at all.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count(), 1000);
    EXPECT_EQ(Current(), PCursorGetArrow());

    close(writer);
    LGuiCursor::SetResource(401, -1, -1);
    ASSERT_EQ(Current()->GetKind(), PCursorKind::Image);
    EXPECT_EQ(HotSpot().x, 6);
    EXPECT_EQ(HotSpot().y, 5);
    // A reader sharing the file is no obstacle.
    const int reader = open(CursorPath(401).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(reader, LOCK_SH | LOCK_NB), 0);
    EXPECT_TRUE(LGuiCursor::GetCursorFileHotspot(CursorPath(401).c_str(), x, y));
    close(reader);
}

TEST(LGuiCursorFiles, HotSpotReadsRegularFilesOnly)
{
    testsupport::NonRegularPaths paths;
    ASSERT_FALSE(paths.Get().empty());
    const auto refused = [](const char* path) {
        int x = 0, y = 0;
        return !LGuiCursor::GetCursorFileHotspot(path, x, y);
    };
    for (const auto& path : paths.Get()) {
        const testsupport::ReaderOutcome outcome = testsupport::RunReaderInChild(refused, path.path);
        EXPECT_EQ(outcome, testsupport::ReaderOutcome::Refused)
            << path.kind << ": " << testsupport::ReaderOutcomeText(outcome);
    }
}

TEST(PCursor, EachBackendKeepsItsOwnCursor)
{
    PNullBackend* a = new PNullBackend;
    PNullBackend* b = new PNullBackend;
    EXPECT_EQ(PCursorGetCurrent(a), PCursorGetArrow());
    PCursorSetCurrent(a, PCursorGetIBeam());
    EXPECT_EQ(PCursorGetCurrent(a), PCursorGetIBeam());
    EXPECT_EQ(PCursorGetCurrent(b), PCursorGetArrow());
    PCursorHide(b);
    EXPECT_TRUE(PCursorIsHidden(b));
    EXPECT_FALSE(PCursorIsHidden(a));

    // The record holds its image; a hot spot outside moves in.
    PImage* image = PImageCreate(4, 3);
    PCursor* cursor = PCursorCreate(image, PPointMake(-2, 9));
    PImageRelease(image);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(PImageGetWidth(cursor->GetImage()), 4);
    EXPECT_EQ(cursor->GetHotSpot().x, 0);
    EXPECT_EQ(cursor->GetHotSpot().y, 2);
    PCursorSetCurrent(b, cursor);
    cursor->Release();
    EXPECT_EQ(PImageGetWidth(PCursorGetCurrent(b)->GetImage()), 4);
    EXPECT_EQ(PCursorGetCurrent(b)->GetHotSpot().y, 2);
    EXPECT_EQ(PCursorCreate(nullptr, PPointMake(0, 0)), nullptr);

    // Without a backend nothing is kept.
    PCursorSetCurrent(nullptr, PCursorGetIBeam());
    PCursorHide(nullptr);
    EXPECT_EQ(PCursorGetCurrent(nullptr), nullptr);
    EXPECT_FALSE(PCursorIsHidden(nullptr));

    for (PNullBackend* backend : {a, b}) {
        PCursorForgetBackend(backend);
        EXPECT_EQ(backend->GetRetainCount(), 1);
        backend->Release();
    }
}

}  // namespace
