// The waveform control's columns, shifts, notifications and drawing, and
// the level meter's scale and repaints; headless.
#include <gtest/gtest.h>

#include <vector>

#include "library/sound/LDBDisplay.h"
#include "library/sound/LWaveControl.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "platform/core/PMainQueue.h"

namespace {

class LWaveTestControl;

// Mono frames whose value is the frame's own pattern; counts what is read
// and can ask the control to stop after a number of reads.
class CountingSource : public LSoundSourceBase {
public:
    explicit CountingSource(long long end) : LSoundSourceBase(44100, 1, 1.0f), m_end(end) {}
    void Read(float* buffer, long long frames) override
    {
        // Fills whatever is asked for without looking at m_end, so the count of frames read is
        // exactly what the control requested.
        for (long long i = 0; i < frames; ++i)
            buffer[i] = Value(m_position + i);
        m_position += frames;
        read += frames;
        // Counts reads, not frames, and fires once, when the count reaches zero; 0 leaves it off.
        // The buffer is already filled, so the read that raises the stop is still a complete one.
        if (stopAfter > 0 && --stopAfter == 0 && stop)
            stop->StopThreadSoon();
    }
    // The level changes every 100 frames, so with 100 frames a column the columns alternate
    // between full and half height.
    static float Value(long long frame) { return (frame / 100) % 2 ? 0.5f : 1.0f; }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    void Seek(long long frame) override { m_position = frame; }

    long long read = 0;
    int stopAfter = 0;
    LThread* stop = nullptr;

private:
    long long m_end;
    long long m_position = 0;
};

class LWaveTestControl : public LWaveControl {
protected:
    // Answers true although the tests open no window.
    bool HasNativeView() const override { return true; }
};

class WaveControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        counting = new CountingSource(1000000);
        // The handle holds the source from here on; counting is a plain pointer to the same object
        // and is good while the handle lives. The control is declared after the handle and so is
        // destroyed before it.
        source = LSoundSource(counting);
        control.SetSource(source);
    }
    LSoundSource source;
    CountingSource* counting = nullptr;
    LWaveTestControl control;
};

TEST_F(WaveControlTest, ScrollsReuseColumnsAndReadOnlyTheNewFrames)
{
    // 10,000 frames over 100 columns make 100 frames a column. The first pass has nothing to reuse
    // and reads them all; 1.0 becomes 255 and 0.5 becomes 127.
    control.SetBufferSize(100);
    control.SetFrame(0, 10000);
    ASSERT_TRUE(control.ComputeColumns());
    EXPECT_EQ(counting->read, 10000);
    LWaveControl::LWaveNotify n = control.GetLastNotify();
    EXPECT_EQ(n.frame, 0);
    EXPECT_EQ(n.count, 100);
    EXPECT_EQ(control.GetColumn(0), 255);
    EXPECT_EQ(control.GetColumn(1), 127);
    EXPECT_FALSE(control.ComputeColumns()); // nothing changed

    // Ten columns on: the old ones move down, s + 1 at the end are read.
    std::vector<unsigned char> before;
    for (int i = 0; i < 100; ++i)
        before.push_back(control.GetColumn(i));
    counting->read = 0;
    // 1,000 frames are ten columns. Eleven are read, so columns 0 to 88 come from the old ones and
    // 89 to 99 are new. The count of frames read is what tells this from a full pass, which would
    // read 10,000.
    control.SetFrame(1000, 10000);
    ASSERT_TRUE(control.ComputeColumns());
    EXPECT_EQ(counting->read, 11 * 100);
    for (int i = 0; i < 89; ++i)
        ASSERT_EQ(control.GetColumn(i), before[i + 10]) << i;
    n = control.GetLastNotify();
    EXPECT_EQ(n.frame, 100);
    EXPECT_EQ(n.count, 100);

    // Back by five: the first columns are read again.
    counting->read = 0;
    // 500 frames back are five columns, and again one more than the shift is read: 600 frames.
    control.SetFrame(500, 10000);
    ASSERT_TRUE(control.ComputeColumns());
    EXPECT_EQ(counting->read, 6 * 100);
    EXPECT_EQ(control.GetLastNotify().count, 100);

    // A change of length recomputes all.
    counting->read = 0;
    // Twice the length makes 200 frames a column, so no old column covers the right span and all
    // 20,000 frames are read.
    control.SetFrame(500, 20000);
    ASSERT_TRUE(control.ComputeColumns());
    EXPECT_EQ(counting->read, 20000);

    // A stop between columns publishes what was computed, as a scroll.
    counting->read = 0;
    // The control is its own thread object, so the source can ask it to stop from inside a read,
    // here the third. ComputeColumns is called directly and no worker is running.
    counting->stop = &control;
    counting->stopAfter = 3;
    control.SetWaveCursor(4321);
    // A shift of 20 columns at 200 frames each. The pass ends after three columns, or 600 frames,
    // yet still returns true. Its notification carries the cursor's frame and the shift as a
    // negative count.
    control.SetFrame(500 + 20 * 200, 20000);
    ASSERT_TRUE(control.ComputeColumns());
    n = control.GetLastNotify();
    EXPECT_EQ(n.frame, 4321);
    EXPECT_EQ(n.count, -20);
    EXPECT_EQ(counting->read, 3 * 200);
}

TEST_F(WaveControlTest, TheWidthIsLimitedTo2048Columns)
{
    control.SetPixelSize(2100, 50);
    control.EvSize();
    EXPECT_EQ(control.GetColumnCount(), 2048);
    // A width of zero still leaves one column.
    control.SetPixelSize(0, 50);
    control.EvSize();
    EXPECT_EQ(control.GetColumnCount(), 1);
}

// Paints the control into a bitmap of its size.
PImage* PaintOffscreen(LPaintControl& control, int width, int height)
{
    // The target is declared outside the inner scope: its image is taken after the painter has
    // been destroyed.
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(width, height);
        LPaintContext& context = painter.GetPaintContext();
        // The paint area is set by hand to the whole bitmap, as there is no window to supply it.
        context.paintX = 0;
        context.paintY = 0;
        context.paintWidth = width;
        context.paintHeight = height;
        control.Paint(context);
    }
    PImage* image = target.image;
    // Takes a reference for the caller, who must release it. The result may be null, so callers
    // check it first.
    if (image)
        image->Retain();
    return image;
}

TEST_F(WaveControlTest, AFullColumnAtHeight100SpansRows1To100)
{
    control.SetPixelSize(10, 100);
    control.SetBufferSize(10);
    control.SetFrame(0, 1000);
    ASSERT_TRUE(control.ComputeColumns());
    ASSERT_EQ(control.GetColumn(0), 255);
    // The point arrays are read after this paint; the bitmap itself is only checked for being
    // there.
    PImage* image = PaintOffscreen(control, 10, 100);
    ASSERT_NE(image, nullptr);
    image->Release();
    // Two points a column, the upper end first. A value of 255 covers all 100 rows, counted from
    // 1.
    const LPoint* wave = control.GetWavePoints();
    EXPECT_EQ(wave[0].y, 1);
    EXPECT_EQ(wave[1].y, 100);
    // Entries 1 and 3 have the same heights as the two ends of the wave, so the outside lines meet
    // a full column at its ends.
    const LPoint* outside = control.GetOutsidePoints();
    EXPECT_EQ(outside[1].y, 1);
    EXPECT_EQ(outside[3].y, 100);
    // A source in error shows the message background instead.
    LSoundSource failed(kLSoundErrorCannotOpen);
    LWaveTestControl other;
    other.SetSource(failed);
    other.SetPixelSize(10, 100);
    PImage* plain = PaintOffscreen(other, 10, 100);
    ASSERT_NE(plain, nullptr);
    plain->Release();
    // With a source in error the paint makes no wave points, so the pointer stays null and must be
    // checked before use.
    EXPECT_EQ(other.GetWavePoints(), nullptr);
}

TEST_F(WaveControlTest, TheWorkerPublishesByNotificationAndEachControlKeepsItsCursorColumn)
{
    // Two controls with different widths and cursors run their workers side by side; a cursor
    // column shared between them would fail one of the checks below.
    LSoundSource second(new CountingSource(100000));
    LWaveTestControl other;
    other.SetSource(second);
    ASSERT_TRUE(control.Start(4));
    ASSERT_TRUE(other.Start(4));
    control.SetBufferSize(100);
    other.SetBufferSize(50);
    // The cursor is set before the frame range, so it is in place when the columns for that range
    // are worked out.
    control.SetWaveCursor(5000);
    control.SetFrame(0, 10000);
    other.SetWaveCursor(1000);
    other.SetFrame(0, 10000);
    // The results arrive through the main queue, which has to be drained here because no event
    // loop runs. The wait ends when both columns have left 0, or after 500 rounds of 10 ms, so a
    // lost notification fails the checks instead of hanging.
    for (int i = 0; i < 500 && (control.GetOldCursorColumn() == 0 || other.GetOldCursorColumn() == 0); ++i) {
        PMainQueue::GetMain().Drain();
        usleep(10000);
    }
    // 10,000 frames over 100 columns put frame 5000 in column 50; over 50 columns, at 200 frames
    // each, frame 1000 is in column 5.
    EXPECT_EQ(control.GetOldCursorColumn(), 50);
    EXPECT_EQ(other.GetOldCursorColumn(), 5);
    EXPECT_EQ(control.GetColumn(0), 255);
    // Both workers are stopped before the controls they use go out of scope.
    control.Stop();
    other.Stop();
}

// --- Level meter ---

class TestMeter : public LDBDisplayHorizontal {
public:
    int unitPixels = 10; // pixels per character unit
protected:
    // Fixes the size of a character unit, so the tick steps do not depend on a font.
    int CharacterUnitsToPixels(float units) const override { return static_cast<int>(units * unitPixels); }
};

bool Same(const LGuiColor& c, int r, int g, int b)
{
    // The colour parts are wider than eight bits; their value from 0 to 255 is in the upper byte.
    return c.red >> 8 == r && c.green >> 8 == g && c.blue >> 8 == b;
}

TEST(LevelMeterTest, TheDefaultScaleAt240Pixels)
{
    TestMeter meter;
    meter.CalculateColours(240, false);
    const LGuiColor* colours = meter.GetPixelColours();
    // The cases pin both sides of the border: 209 is the last colour of the lower range, 210 is a
    // black line, and 211 to 239 are red.
    struct Case {
        int pixel, r, g, b;
    } cases[] = {{210, 0, 0, 0}, {211, 255, 20, 37}, {239, 255, 20, 37}, {0, 7, 103, 0},
                 {105, 234, 255, 0}, {209, 239, 121, 0}};
    for (const Case& c : cases)
        EXPECT_TRUE(Same(colours[c.pixel], c.r, c.g, c.b)) << c.pixel;
    // The argument counts dB up from the low end of the scale. At 240 pixels for 48 dB there are 5
    // pixels a dB, and the top is held to the last pixel, 239.
    EXPECT_EQ(meter.DBToPixel(48), 239);
    EXPECT_EQ(meter.DBToPixel(0), 0);
    // Tick steps by the width in character units.
    meter.unitPixels = 10;
    // The step depends on width over unit size: 45.1 units give ticks every 3 dB, 24 units every 6
    // and 23.3 units every 12.
    meter.CalculateColours(451, false);
    EXPECT_EQ(meter.GetTickStep(), 3);
    meter.CalculateColours(240, false);
    EXPECT_EQ(meter.GetTickStep(), 6);
    meter.CalculateColours(233, false);
    EXPECT_EQ(meter.GetTickStep(), 12);
}

TEST(LevelMeterTest, SameLevelsRepaintNothingAndANewChannelCountRepaintsAll)
{
    TestMeter meter;
    meter.SetPixelSize(240, 20);
    LDBLevels levels;
    levels.channels = 2;
    levels.levels[0] = LdB<signed char>(-24);
    levels.levels[1] = LdB<signed char>(-12);
    meter.SetLevel(levels);
    EXPECT_EQ(meter.GetUpdateCount(), 1);
    EXPECT_EQ(meter.GetLastUpdateWidth(), -1); // whole control: new count
    // The same levels again leave the count at 1, so a steady signal causes no painting.
    meter.SetLevel(levels);
    EXPECT_EQ(meter.GetUpdateCount(), 1);
    // Only the second channel changes, but the area starts at the lowest level shown, -24 dB. Both
    // end pixels count: 210 - 120 + 1 = 91.
    levels.levels[1] = LdB<signed char>(-6);
    meter.SetLevel(levels);
    EXPECT_EQ(meter.GetUpdateCount(), 2);
    // From the lowest to the highest end: -24 dB at 120, -6 dB at 210.
    EXPECT_EQ(meter.GetLastUpdateX(), 120);
    EXPECT_EQ(meter.GetLastUpdateWidth(), 91);
    // The tip gives -6, the higher of the two channels' levels.
    meter.EvMouseHover(10, 5);
    EXPECT_STREQ(meter.GetToolTipText(), "Current level: -6dB");
}

} // namespace
