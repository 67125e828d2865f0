// The tools' cursors 682 to 746 as the build draws them: every one loads
// through the cursor loader with its hot spot inside the image, on a drawn
// pixel, at scale 1 and 2; the tools show their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tools/MVPlacedMarkOperations.h"
#include "library/core/LFile.h"
#include "app/tools/MVTupletOperation.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PBundle.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"

namespace {

const std::string kResources = std::string(DUVEZIZ_BUNDLE_DATA_DIR) + "/resources";

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The most opaque pixel within a pixel of (x, y).
unsigned AlphaNear(PImage* image, int x, int y)
{
    // Neighbours outside the image are skipped, so a hot spot at 0, 0 looks at four pixels instead
    // of nine. The result stays 0 when none of those looked at has any opacity. Alpha is the top
    // byte of the pixel value: 0xFF000000 >> 24 gives 255.
    unsigned best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < PImageGetWidth(image) && py < PImageGetHeight(image))
                best = std::max(best, unsigned(PImageGetPixel(image, px, py) >> 24));
        }
    return best;
}

// Gives each test the built resources as the current bundle and a null backend of its own, so
// cursors are set and read back without a display.
class CursorResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cursor loader is given only resource numbers, so the bundle is registered under the
        // current id before a test asks for one.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.tool-cursors");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        m_backend = new PNullBackend;
        LGuiCursor::SetBackend(m_backend);
    }
    void TearDown() override
    {
        // The backend is detached from LGuiCursor and forgotten by PCursor while it is still
        // alive; Release comes after both, so that neither is left holding its pointer.
        LGuiCursor::SetBackend(nullptr);
        PCursorForgetBackend(m_backend);
        m_backend->Release();
        // Unregistering reads the id, so the global is emptied only afterwards.
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
    }
    PCursor* Current() const { return PCursorGetCurrent(m_backend); }

    PNullBackend* m_backend = nullptr;
};

TEST_F(CursorResources, EveryCursorLoadsWithItsHotSpotOnItsDrawing)
{
    for (int n = 682; n <= 746; ++n) {
        SCOPED_TRACE(n);
        for (int scale = 1; scale <= 2; ++scale) {
            const std::string name = std::to_string(n) + (scale == 2 ? "@2x" : "");
            // Starting at -1 makes a hot spot that the call leaves unset fail the checks for 0 or
            // more below.
            int x = -1, y = -1;
            ASSERT_TRUE(LGuiCursor::GetCursorFileHotspot((kResources + "/cur/" + name + ".cur").c_str(), x, y));
            PImage* image = PImageCreateFromFile((kResources + "/png/" + name + ".png").c_str());
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(PImageGetWidth(image), 32 * scale);
            EXPECT_EQ(PImageGetHeight(image), 32 * scale);
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            // The bound is strict because pixels count from 0: at scale 1 the last valid
            // coordinate is 31, at scale 2 it is 63.
            EXPECT_LT(x, PImageGetWidth(image));
            EXPECT_LT(y, PImageGetHeight(image));
            EXPECT_GT(AlphaNear(image, x, y), 0u) << "the hot spot lies on the drawing";
            // The cursor file carries the same picture after its header.
            const std::vector<unsigned char> file = ReadAll(kResources + "/cur/" + name + ".cur");
            // A .cur file with one image has a 6-byte header and a 16-byte directory entry, so its
            // picture starts at byte 22. The check also keeps the unsigned subtraction below from
            // wrapping on a short or unreadable file, for which ReadAll returns few bytes or none.
            ASSERT_GT(file.size(), 22u);
            PImage* embedded = PImageCreateFromData(file.data() + 22, file.size() - 22);
            ASSERT_NE(embedded, nullptr);
            EXPECT_EQ(PImageGetWidth(embedded), PImageGetWidth(image));
            PImageRelease(embedded);
            PImageRelease(image);
        }
        // The loader the tools call makes it the current cursor.
        LGuiCursor::SetResource(n, -1, -1);
        ASSERT_NE(Current(), nullptr);
        ASSERT_NE(Current()->GetImage(), nullptr);
        // The current cursor reports the width of the scale 1 picture, not the 64 pixels of the
        // @2x one.
        EXPECT_EQ(PImageGetWidth(Current()->GetImage()), 32);
    }
}

TEST_F(CursorResources, ThePointerCursorsPointWithTheirTip)
{
    LGuiCursor::SetResource(706, -1, -1);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetHotSpot().x, 1);
    EXPECT_EQ(Current()->GetHotSpot().y, 1);
    // The magnifier points with its lens.
    LGuiCursor::SetResource(682, -1, -1);
    EXPECT_EQ(Current()->GetHotSpot().x, 12);
}

TEST_F(CursorResources, TheTupletAndTextToolsShowTheirOwn)
{
    MVCreateTupletOperation tuplet;
    ASSERT_TRUE(tuplet.ChangeCursor());
    PCursor* shown = Current();
    LGuiCursor::SetResource(706, -1, -1);
    // This compares pointers, not pictures: it relies on the loader handing out the same PCursor
    // again when the same resource number is set twice on one backend.
    EXPECT_EQ(shown, Current());
    MVCreateTextOperation text;
    ASSERT_TRUE(text.ChangeCursor());
    shown = Current();
    LGuiCursor::SetResource(734, -1, -1);
    EXPECT_EQ(shown, Current());
    LGuiCursor::SetResource(706, -1, -1);
    // Another number must give another cursor; without this, the equalities above would also hold
    // if SetResource changed nothing.
    EXPECT_NE(shown, Current());
}

} // namespace
