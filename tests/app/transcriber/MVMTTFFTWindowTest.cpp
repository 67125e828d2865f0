// The piano roll: its mappings, colours, painting of peaks, bars, note
// lines, unanalysed stretch and end of file, loop markers set from the
// menu and dragged, scrubbing, and the messages and settings it writes;
// headless, in a window of the null backend.
#include "app/transcriber/MVMTTFFTWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/transcriber/MVMTKeyboardWindow.h"
#include "app/transcriber/MVMTMLTranscriber.h"
#include "app/transcriber/MVMTTFFTEngine.h"
#include "library/core/LSettings.h"
#include "library/sound/LSoundEffects.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LInterWinMessage.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVMTViewTesting.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 6004;

using Message = mvtest::ViewMessage;
using Receiver = mvtest::ViewMessageReceiver;
using mvtest::PixelAt;
using mvtest::Rgb;

Rgb Of(LGuiColor c)
{
    return {c.red >> 8, c.green >> 8, c.blue >> 8};
}

// Tab sizes that do not hang on the window's font; a colour picker that
// answers what the test says.
class TestRoll : public MVMTTFFTWindow {
public:
    using MVMTTFFTWindow::MVMTTFFTWindow;
    bool pickOk = true;
    LGuiColor pick = LGuiColor8(0, 0, 0);

protected:
    int CharacterUnitsX(float units) const override { return int(units * 4 + 0.5f); }
    int CharacterUnitsY(float units) const override { return int(units * 8 + 0.5f); }
    bool PickColor(LGuiColorRef& colour) override
    {
        if (pickOk)
            colour = pick;
        return pickOk;
    }
};

class MVMTTFFTWindowTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        window.CreateCocoaWindow(900, 700, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        receiver.HandleInterWinMessage(window, 1);
    }
    void TearDown() override
    {
        PMenuSetPopUpTracker(nullptr);
        delete roll;
        receiver.InterWinMessageHandlerDestroy();
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    // A roll of the size in the orientation over an engine holding frames
    // records of 4 bins for length samples, all reported and analysed.
    TestRoll& Open(int width, int height, int orientation, long long length = 96000, int frames = 100)
    {
        engine.source = LTone().OpenSource();
        engine.length = uint32_t(length);
        engine.frameCount = uint64_t(frames);
        engine.buffers.Init(uint64_t(frames), 4);
        engine.progress = 100;
        transcriber.length = uint32_t(length);
        transcriber.frameCount = uint64_t(frames);
        transcriber.results.Init(uint64_t(frames), 4);
        roll = new TestRoll(engine, transcriber);
        roll->orientation = orientation;
        roll->span = 96000;
        roll->dataLoaded = true;
        view = window.AddViewSurface(kId, LPaintControlFlags{});
        roll->Init(window, kId);
        view->SetFrame(PRectMake(0, 0, width, height));
        roll->SetFramePosition(0);
        roll->UpdateLoaded(frames);
        return *roll;
    }
    // Every record gets the same peaks: frequency and level each.
    static void SetPeaks(MVMTTFFTBufferArray& records, std::vector<std::pair<float, float>> peaks)
    {
        for (uint64_t g = 0; g < records.GetCount(); ++g) {
            MVMTTFFTBuffer& r = records[g];
            r.peakCount = int(peaks.size());
            for (size_t j = 0; j < peaks.size(); ++j) {
                r.peakBins[j] = int16_t(j);
                r.peakFrequencies[j] = peaks[j].first;
                r.values[j] = peaks[j].second;
            }
        }
    }
    void SetGain(int percent)
    {
        roll->gain = uint16_t(percent);
        roll->gainFactor = percent / 100.0f;
    }
    PImage* Paint(int x, int y, int w, int h)
    {
        LImagePainterImageTarget target;
        {
            LImagePainter painter(&target);
            painter.CreateContext(roll->GetWidth(), roll->GetHeight());
            LPaintContext& context = painter.GetPaintContext();
            context.paintX = x;
            context.paintY = y;
            context.paintWidth = w;
            context.paintHeight = h;
            roll->Paint(context);
        }
        PImage* image = target.image;
        if (image)
            image->Retain();
        return image;
    }
    PImage* Paint() { return Paint(0, 0, roll->GetWidth(), roll->GetHeight()); }
    // Shows the menu at the point, choosing the command (0: none), and
    // gives its items' titles, "-" for separators, "!" before disabled ones.
    std::vector<std::string> RightClick(int x, int y, int command)
    {
        std::vector<std::string> titles;
        PMenuSetPopUpTracker([&](PMenu* menu) {
            PMenuChoice choice;
            for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
                if (menu->IsSeparatorItem(i)) {
                    titles.push_back("-");
                    continue;
                }
                titles.push_back(std::string(menu->IsItemEnabled(i) ? "" : "!") + menu->GetItemTitle(i));
                if (menu->GetItemTag(i) == command) {
                    choice.menu = menu;
                    choice.index = long(i);
                    choice.tag = command;
                }
            }
            return choice;
        });
        roll->EvRButtonDown(x, y);
        PMenuSetPopUpTracker(nullptr);
        return titles;
    }
    std::string Setting(const char* name)
    {
        char value[64] = {};
        LUserSettingGetString("Settings", name, "", value);
        return value;
    }

    MVMTTFFTEngine engine;
    MVMTMLTranscriber transcriber;
    LRecordingWindow window;
    Receiver receiver;
    TestRoll* roll = nullptr;
    PView* view = nullptr;
};

} // namespace

TEST_F(MVMTTFFTWindowTest, FrequenciesAndPixelsMapOntoTheKeyBands)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    struct Hz {
        float hz;
        int u;
    } frequencies[] = {{65.41f, 8}, {69.30f, 20}, {73.42f, 30}, {130.81f, 148}, {440.0f, 390}, {0.0f, 0}};
    for (const Hz& c : frequencies)
        EXPECT_EQ(r.MapFrequencyToPixel(c.hz), c.u) << c.hz;

    struct Band {
        int u, semitone;
    } bands[] = {{0, 0}, {8, 0}, {15, 0}, {16, 1}, {20, 1}, {24, 1}, {25, 2}, {35, 2}, {36, 3},
                 {46, 4}, {59, 4}, {60, 5}, {139, 11}, {140, 12}, {699, 59}};
    for (const Band& b : bands)
        EXPECT_EQ(r.MapPixelToSemitone(b.u), b.semitone) << b.u;

    // Six seconds over 600 pixels: 160 samples a pixel.
    EXPECT_EQ(r.MapSampleToPixel(16000), 100);
    EXPECT_EQ(r.MapPixelToSample(100), 16000);
    EXPECT_EQ(r.MapPixelOffsetToSampleOffset(10), 1600);
    r.orientation = MusicTranscriberHorizontal;
    view->SetFrame(PRectMake(0, 0, 600, 700));
    EXPECT_EQ(r.MapPixelOffsetToSampleOffset(10), -1600);
    EXPECT_EQ(r.MapFrequencyToPixel(440.0f), 390);
    // Any other orientation maps onto nothing.
    r.orientation = 2;
    EXPECT_EQ(r.MapSampleToPixel(16000), 0);
    EXPECT_EQ(r.MapFrequencyToPixel(440.0f), 0);
}

TEST_F(MVMTTFFTWindowTest, LevelsBandsAndHighlightsTakeTheirColours)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    struct Case {
        int gain;
        unsigned short level;
        Rgb expected;
    } cases[] = {
        {0, 0, {0, 0, 0}},          {0, 32768, {127, 127, 127}}, {0, 65535, {255, 255, 255}},
        {50, 0, {127, 127, 127}},   {50, 32768, {255, 255, 255}}, {100, 0, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SetGain(c.gain);
        EXPECT_EQ(Of(r.MapLevelToColor(c.level)), c.expected) << c.gain << " " << c.level;
    }

    r.SetBGColor(LGuiColor8(230, 100, 210));
    const uint8_t* band = r.GetBandColor();
    const uint8_t* light = r.GetHighlightColor();
    EXPECT_EQ((Rgb{band[0], band[1], band[2]}), (Rgb{200, 130, 240}));
    EXPECT_EQ((Rgb{light[0], light[1], light[2]}), (Rgb{180, 150, 160}));
    // The level scale now starts at the background.
    SetGain(0);
    EXPECT_EQ(Of(r.MapLevelToColor(0)), (Rgb{230, 100, 210}));
}

TEST_F(MVMTTFFTWindowTest, SpectralPeaksAreLinesOrFillsByLevelAndGain)
{
    Open(700, 100, MusicTranscriberVertical);
    // u = 8, 148 and 390.
    SetPeaks(engine.buffers, {{65.41f, 32768}, {130.81f, 65535}, {440.0f, 16384}});
    const Rgb black{0, 0, 0}, white{255, 255, 255}, grey{127, 127, 127};
    PImage* image = Paint();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelAt(image, 8, 50), grey);
    EXPECT_EQ(PixelAt(image, 7, 50), black);
    EXPECT_EQ(PixelAt(image, 148, 50), white);
    EXPECT_EQ(PixelAt(image, 149, 50), black);
    EXPECT_EQ(PixelAt(image, 390, 50), (Rgb{63, 63, 63}));
    image->Release();

    // Gain 50: 65,535 is two pixels wide, from u - 1; 16,384 stays a line.
    SetGain(50);
    image = Paint();
    EXPECT_EQ(PixelAt(image, 147, 50), white);
    EXPECT_EQ(PixelAt(image, 148, 50), white);
    EXPECT_EQ(PixelAt(image, 149, 50), black);
    EXPECT_EQ(PixelAt(image, 390, 50), (Rgb{191, 191, 191}));
    EXPECT_EQ(PixelAt(image, 389, 50), black);
    image->Release();

    // Gain 100: 32,768 is a white fill four wide, from u - 2.
    SetGain(100);
    image = Paint();
    for (int x = 6; x < 10; ++x)
        EXPECT_EQ(PixelAt(image, x, 50), white) << x;
    EXPECT_EQ(PixelAt(image, 5, 50), black);
    EXPECT_EQ(PixelAt(image, 10, 50), black);
    image->Release();
}

TEST_F(MVMTTFFTWindowTest, NeuralKeysAreEightPixelBarsAndBadEntriesAreSkipped)
{
    TestRoll& r = Open(700, 100, MusicTranscriberVertical);
    SetPeaks(transcriber.results, {{130.81f, 65535}, {440.0f, 70000}, {73.42f, -1}});
    // A removed entry and one whose bin lies beyond the values.
    for (uint64_t g = 0; g < transcriber.results.GetCount(); ++g) {
        transcriber.results[g].peakBins[2] = -1;
        transcriber.results[g].peakBins[3] = 4000;
        transcriber.results[g].peakFrequencies[3] = 69.3f;
        transcriber.results[g].peakCount = 4;
    }
    const Rgb bar{20, 80, 120}, black{0, 0, 0};
    PImage* image = Paint();
    ASSERT_NE(image, nullptr);
    for (int x = 144; x < 152; ++x)
        EXPECT_EQ(PixelAt(image, x, 50), bar) << x;
    EXPECT_EQ(PixelAt(image, 143, 50), black);
    EXPECT_EQ(PixelAt(image, 152, 50), black);
    EXPECT_EQ(PixelAt(image, 390, 50), black); // level beyond 65,535
    EXPECT_EQ(PixelAt(image, 30, 50), black);
    EXPECT_EQ(PixelAt(image, 20, 50), black);
    image->Release();

    // An update area two pixels wide inside the bar still shows it.
    image = Paint(147, 0, 2, 100);
    EXPECT_EQ(PixelAt(image, 147, 50), bar);
    EXPECT_EQ(PixelAt(image, 148, 50), bar);
    image->Release();

    // Frames not reported are not drawn.
    r.spectralFramesReported = 0;
    image = Paint();
    EXPECT_NE(PixelAt(image, 148, 50), bar);
    image->Release();
}

TEST_F(MVMTTFFTWindowTest, NoteLinesShadeBlackKeyBandsAndTheHighlightFillsItsBand)
{
    TestRoll& r = Open(700, 100, MusicTranscriberVertical);
    r.SetBGColor(LGuiColor8(230, 100, 210));
    r.showNoteLines = true;
    PImage* image = Paint();
    const Rgb band{200, 130, 240}, line{50, 50, 50}, background{230, 100, 210}, light{180, 150, 160};
    EXPECT_EQ(PixelAt(image, 0, 50), line);    // C's lower edge
    EXPECT_EQ(PixelAt(image, 8, 50), background);
    EXPECT_EQ(PixelAt(image, 15, 50), line);   // C sharp's band, 15 to 25
    EXPECT_EQ(PixelAt(image, 20, 50), band);
    EXPECT_EQ(PixelAt(image, 25, 50), line);
    EXPECT_EQ(PixelAt(image, 30, 50), background);
    EXPECT_EQ(PixelAt(image, 60, 50), line);   // F's lower edge: no black key below
    EXPECT_EQ(PixelAt(image, 65, 50), background);
    image->Release();

    // D highlighted: 25 to 35, lines off.
    r.showNoteLines = false;
    r.SetHighlight(2);
    image = Paint();
    EXPECT_EQ(PixelAt(image, 20, 50), background);
    EXPECT_EQ(PixelAt(image, 26, 50), light);
    EXPECT_EQ(PixelAt(image, 34, 50), light);
    EXPECT_EQ(PixelAt(image, 35, 50), background);
    image->Release();
    // A black key's band, and the C below it with the width less a quarter.
    r.SetHighlight(1);
    image = Paint();
    EXPECT_EQ(PixelAt(image, 16, 50), light);
    EXPECT_EQ(PixelAt(image, 26, 50), background);
    image->Release();
    r.SetHighlight(0);
    image = Paint();
    EXPECT_EQ(PixelAt(image, 0, 50), light);
    EXPECT_EQ(PixelAt(image, 14, 50), light);
    EXPECT_EQ(PixelAt(image, 15, 50), background);
    image->Release();
    r.HideHighlight();
    image = Paint();
    EXPECT_EQ(PixelAt(image, 5, 50), background);
    image->Release();
}

TEST_F(MVMTTFFTWindowTest, TheHighlightColumnIsInvalidatedAndTheFirstOneShows)
{
    TestRoll& r = Open(700, 100, MusicTranscriberVertical);
    view->ClearNeedsDisplay();
    // The field starts at semitone 0: the first highlight of 0 still shows.
    r.SetHighlight(0);
    EXPECT_TRUE(r.IsHighlightShown());
    PRect dirty = view->GetDirtyRect();
    EXPECT_EQ(dirty.origin.x, 0);
    EXPECT_EQ(dirty.size.width, 20);
    EXPECT_EQ(dirty.size.height, 100);
    const uint64_t requests = view->GetDisplayRequestCount();
    r.SetHighlight(0);
    EXPECT_EQ(view->GetDisplayRequestCount(), requests);
    // To D: the old column and the new one, 20 to 40.
    view->ClearNeedsDisplay();
    r.SetHighlight(2);
    dirty = view->GetDirtyRect();
    EXPECT_EQ(dirty.origin.x, 0);
    EXPECT_EQ(dirty.size.width, 40);
    r.HideHighlight();
    EXPECT_FALSE(r.IsHighlightShown());
    const uint64_t hidden = view->GetDisplayRequestCount();
    r.HideHighlight();
    EXPECT_EQ(view->GetDisplayRequestCount(), hidden);
}

TEST_F(MVMTTFFTWindowTest, TheUnanalysedStretchAndTheEndOfTheFileAreShown)
{
    // Three seconds in six: the file ends half way up.
    TestRoll& r = Open(700, 100, MusicTranscriberVertical, 48000, 100);
    r.UpdateLoaded(50);
    engine.progress = 50;
    PImage* image = Paint();
    EXPECT_EQ(PixelAt(image, 100, 100 - 10), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(image, 100, 100 - 40), (Rgb{128, 128, 128}));
    EXPECT_EQ(PixelAt(image, 100, 100 - 80), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelAt(image, 100, 100 - 50), (Rgb{128, 128, 128})); // the end line
    image->Release();
    // Once analysed only the end remains.
    engine.progress = 100;
    image = Paint();
    EXPECT_EQ(PixelAt(image, 100, 100 - 40), (Rgb{0, 0, 0}));
    image->Release();
}

TEST_F(MVMTTFFTWindowTest, TheHorizontalLayoutRunsTimeRightwardAndPitchUpward)
{
    // Three seconds in six over 600 pixels: the file ends at x = 300.
    TestRoll& r = Open(600, 700, MusicTranscriberHorizontal, 48000, 100);
    SetPeaks(engine.buffers, {{130.81f, 65535}});
    RightClick(100, 300, kMVMTCommandSetLoopStart); // x = 100: sample 16,000
    EXPECT_EQ(r.loopStart, 16000);
    PImage* image = Paint();
    const Rgb white{255, 255, 255}, black{0, 0, 0}, grey{128, 128, 128};
    EXPECT_EQ(PixelAt(image, 200, 700 - 148), white);
    EXPECT_EQ(PixelAt(image, 200, 700 - 150), black);
    EXPECT_EQ(PixelAt(image, 300, 100), grey); // the end line, 3 wide
    EXPECT_EQ(PixelAt(image, 299, 100), grey);
    EXPECT_EQ(PixelAt(image, 298, 100), black);
    EXPECT_EQ(PixelAt(image, 450, 100), white);
    // The start tab hangs from the top edge to the right of its line.
    EXPECT_EQ(PixelAt(image, 100, 350), (Rgb{100, 100, 255}));
    EXPECT_EQ(PixelAt(image, 152, 2), (Rgb{50, 200, 50}));
    EXPECT_EQ(PixelAt(image, 152, 20), black);
    image->Release();
    // Its hit test follows: the tab is at the top, right of the line.
    EXPECT_TRUE(r.IsPointOverLoopStartTab(110, 5));
    EXPECT_FALSE(r.IsPointOverLoopStartTab(90, 5));
    EXPECT_FALSE(r.IsPointOverLoopStartTab(110, 20));
    EXPECT_TRUE(r.IsPointOverLoopStartLine(103, 400));
    EXPECT_FALSE(r.IsPointOverLoopStartLine(104, 400));
}

TEST_F(MVMTTFFTWindowTest, WithoutAWorkingSourceOnlyThePlaceholderShows)
{
    Open(700, 100, MusicTranscriberVertical);
    SetPeaks(engine.buffers, {{130.81f, 65535}});
    engine.source = LSoundSource(kLSoundErrorFormat);
    PImage* image = Paint();
    EXPECT_EQ(PixelAt(image, 148, 50), (Rgb{128, 128, 128}));
    EXPECT_EQ(PixelAt(image, 5, 5), (Rgb{128, 128, 128}));
    image->Release();
    engine.source = LSoundSource();
    image = Paint();
    EXPECT_EQ(PixelAt(image, 148, 50), (Rgb{128, 128, 128}));
    image->Release();
}

TEST_F(MVMTTFFTWindowTest, TheTimeCursorIsAWhiteAndABlackLine)
{
    TestRoll& r = Open(700, 100, MusicTranscriberVertical);
    r.SetBGColor(LGuiColor8(0, 0, 255));
    r.SetTimeCursor(16000); // v = 16.67 -> 17
    PImage* image = Paint();
    EXPECT_EQ(PixelAt(image, 300, 100 - 17), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelAt(image, 300, 100 - 18), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(image, 300, 100 - 19), (Rgb{0, 0, 255}));
    image->Release();
    r.HideTimeCursor();
    image = Paint();
    EXPECT_EQ(PixelAt(image, 300, 100 - 17), (Rgb{0, 0, 255}));
    image->Release();
    // Shown again at the same sample.
    r.SetTimeCursor(16000);
    EXPECT_TRUE(r.IsTimeCursorShown());
}

TEST_F(MVMTTFFTWindowTest, TuningShiftsTheKeyLayoutWithinItsRange)
{
    TestRoll& r = Open(700, 100, MusicTranscriberVertical);
    view->ClearNeedsDisplay();
    r.SetTuneOffset(18);
    r.SetTuneOffset(-18);
    EXPECT_EQ(r.GetTuneOffset(), 0);
    EXPECT_FALSE(view->GetNeedsDisplay());
    r.SetTuneOffset(10);
    EXPECT_EQ(r.GetTuneOffset(), 11);
    EXPECT_TRUE(view->GetNeedsDisplay());
    // The note lines move with it; the hit test does not.
    r.showNoteLines = true;
    PImage* image = Paint();
    EXPECT_EQ(PixelAt(image, 11, 50), (Rgb{50, 50, 50}));
    EXPECT_EQ(PixelAt(image, 26, 50), (Rgb{50, 50, 50}));
    image->Release();
    EXPECT_EQ(r.MapPixelToSemitone(8), 0);
}

TEST_F(MVMTTFFTWindowTest, ScrollingToLaterSamplesMovesTheContentDownInTheVerticalLayout)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    r.SetFramePosition(1600); // 10 pixels
    EXPECT_EQ(view->GetLastScrollDelta().height, 10);
    EXPECT_EQ(r.visibleStart, 1600);
    EXPECT_EQ(r.visibleEnd, 1600 + 96000);
    EXPECT_EQ(r.MapSampleToPixel(1600), 0);
    r.orientation = MusicTranscriberHorizontal;
    view->SetFrame(PRectMake(0, 0, 600, 700));
    r.SetFramePosition(3200);
    EXPECT_EQ(view->GetLastScrollDelta().width, -10);
    // Less than half a pixel scrolls nothing.
    view->ClearNeedsDisplay();
    r.SetFramePosition(3250);
    EXPECT_FALSE(view->GetNeedsDisplay());
}

TEST_F(MVMTTFFTWindowTest, NewFramesRepaintOnlyTheirStretch)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    r.UpdateLoaded(10);
    view->ClearNeedsDisplay();
    r.UpdateLoaded(20); // samples 9,600 to 19,200: v 60 to 120
    PRect dirty = view->GetDirtyRect();
    EXPECT_EQ(dirty.origin.y, 600 - 60 - 62 + 1);
    EXPECT_EQ(dirty.size.height, 62);
    EXPECT_EQ(r.spectralFramesPrevious, 10);
    // Beyond the visible range nothing is repainted.
    r.SetFramePosition(50000);
    view->ClearNeedsDisplay();
    r.UpdateLoadedML(30);
    EXPECT_FALSE(view->GetNeedsDisplay());
    EXPECT_EQ(r.neuralFramesReported, 30);
}

TEST_F(MVMTTFFTWindowTest, LoopMarkersSetFromTheMenuPoint)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    // Not loaded: the loop items are disabled.
    r.dataLoaded = false;
    EXPECT_EQ(RightClick(300, 500, 0),
              (std::vector<std::string>{"!Set loop start", "!Set loop end", "!Clear loop", "-",
                                        "Set background color", "Set foreground color", "-", "Show note lines",
                                        "Switch orientation"}));
    r.dataLoaded = true;
    EXPECT_EQ(RightClick(300, 500, 0)[2], "!Clear loop");

    RightClick(300, 600 - 100, kMVMTCommandSetLoopEnd); // v = 100: sample 16,000
    EXPECT_TRUE(r.loopEndSet);
    EXPECT_EQ(r.loopEnd, 16000);
    RightClick(300, 600 - 50, kMVMTCommandSetLoopStart);
    EXPECT_EQ(r.loopStart, 8000);
    EXPECT_EQ(receiver.messages.back(), (Message{kMVMTMessageLoopSet, 0}));
    EXPECT_EQ(RightClick(300, 500, 0)[2], "Clear loop");

    // A loop end before the start is refused.
    receiver.messages.clear();
    RightClick(300, 600 - 20, kMVMTCommandSetLoopEnd);
    EXPECT_EQ(r.loopEnd, 16000);
    EXPECT_TRUE(receiver.messages.empty());
    // A start after the end drops the end.
    RightClick(300, 600 - 200, kMVMTCommandSetLoopStart);
    EXPECT_EQ(r.loopStart, 32000);
    EXPECT_FALSE(r.loopEndSet);
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{kMVMTMessageLoopChanged, 0}}));
    // Beyond the file the marker stops at its length.
    RightClick(300, 0, kMVMTCommandSetLoopEnd);
    EXPECT_EQ(r.loopEnd, 96000);

    // On the start tab (left edge, just above its line) only clearing it.
    const int startLine = 600 - 200;
    EXPECT_EQ(RightClick(10, startLine - 5, kMVMTCommandClearLoopStart),
              std::vector<std::string>{"Clear loop start"});
    EXPECT_FALSE(r.loopStartSet);
    EXPECT_EQ(RightClick(10, startLine - 5, 0).size(), 9u);
    // On the end tab (right edge, above its line at the top) only clearing it.
    r.SetFramePosition(96000 - 48000);
    const int endLine = 600 - r.MapSampleToPixel(96000);
    EXPECT_EQ(RightClick(690, endLine - 5, kMVMTCommandClearLoopEnd), std::vector<std::string>{"Clear loop end"});
    EXPECT_FALSE(r.loopEndSet);

    receiver.messages.clear();
    r.PaintControlCommand(kMVMTCommandClearLoop, 0);
    EXPECT_EQ(receiver.messages.size(), 3u);
}

TEST_F(MVMTTFFTWindowTest, MarkersAreLinesWithTabsAboveThem)
{
    Open(700, 600, MusicTranscriberVertical);
    RightClick(300, 600 - 100, kMVMTCommandSetLoopStart);
    RightClick(300, 600 - 200, kMVMTCommandSetLoopEnd);
    // Tabs 54 wide and 12 high: the start's at the left edge, the end's at
    // the right, each just above its line.
    PImage* image = Paint();
    const Rgb marker{100, 100, 255};
    EXPECT_EQ(PixelAt(image, 300, 500), marker);
    EXPECT_EQ(PixelAt(image, 300, 400), marker);
    EXPECT_EQ(PixelAt(image, 52, 498), (Rgb{50, 200, 50}));
    EXPECT_EQ(PixelAt(image, 53, 495), marker);
    EXPECT_EQ(PixelAt(image, 60, 495), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(image, 698, 398), (Rgb{200, 50, 50}));
    EXPECT_EQ(PixelAt(image, 700 - 54, 395), marker);
    EXPECT_EQ(PixelAt(image, 51, 398), (Rgb{0, 0, 0}));
    image->Release();
}

TEST_F(MVMTTFFTWindowTest, DraggedMarkersStopAtTheOtherMarkerAndTheFile)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    RightClick(300, 600 - 100, kMVMTCommandSetLoopStart); // 16,000
    RightClick(300, 600 - 200, kMVMTCommandSetLoopEnd);   // 32,000
    // The start up past the end stops there.
    r.EvLButtonDown(300, 600 - 100);
    EXPECT_TRUE(r.IsDraggingLoopStart());
    r.EvMouseMove(300, 600 - 150);
    EXPECT_NEAR(r.loopStart, 24000, 1); // the offset is rounded half up
    r.EvMouseMove(300, 600 - 300);
    EXPECT_EQ(r.loopStart, 32000);
    receiver.messages.clear();
    r.EvLButtonUp(300, 0);
    EXPECT_TRUE(receiver.messages.empty());

    // The end down past the start stops there.
    RightClick(300, 600 - 100, kMVMTCommandSetLoopStart);
    r.EvLButtonDown(300, 600 - 200);
    EXPECT_TRUE(r.IsDraggingLoopEnd());
    r.EvMouseMove(300, 600 - 50);
    EXPECT_EQ(r.loopEnd, 16000);
    r.EvLButtonUp(300, 0);
    // With no start it stops at 0, and up past the file at its length.
    r.PaintControlCommand(kMVMTCommandClearLoopStart, 0);
    r.EvLButtonDown(300, 600 - 100);
    r.EvMouseMove(300, 600 + 100);
    EXPECT_EQ(r.loopEnd, 0);
    r.EvMouseMove(300, -2000);
    EXPECT_EQ(r.loopEnd, 96000);
    r.EvLButtonUp(300, 0);
    // Over a marker's line the pointer shows which way it can be dragged.
    auto cursor = [&] { return PCursorGetCurrent(m_backend.Get())->GetKind(); };
    const int endLine = 600 - r.MapSampleToPixel(r.loopEnd);
    r.EvMouseMove(300, endLine + 2);
    EXPECT_EQ(cursor(), PCursorKind::ResizeUpDown);
    r.EvMouseMove(300, endLine + 20);
    EXPECT_EQ(cursor(), PCursorKind::PointingHand);
    r.orientation = MusicTranscriberHorizontal;
    view->SetFrame(PRectMake(0, 0, 600, 700));
    r.EvMouseMove(r.MapSampleToPixel(r.loopEnd) - 2, 300);
    EXPECT_EQ(cursor(), PCursorKind::ResizeLeftRight);
}

TEST_F(MVMTTFFTWindowTest, ScrubbingReportsPositionsStopsAtTheStartAndReportsItsEnd)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    r.SetFramePosition(3200);
    receiver.messages.clear();
    r.EvLButtonDown(300, 300);
    EXPECT_TRUE(r.IsScrubbing());
    r.EvMouseMove(300, 310); // down: later samples come into view
    r.EvMouseMove(300, 100); // far up: before the file's start
    r.EvLButtonUp(300, 100);
    const std::vector<Message> expected = {
        {kMVMTMessageNoteInfo, GetNoteFromSemitone(r.MapPixelToSemitone(300))},
        {kMVMTMessageScrub, 3200 + 1600},
        {kMVMTMessageNoteInfo, GetNoteFromSemitone(r.MapPixelToSemitone(300))},
        {kMVMTMessageScrub, 0},
        {kMVMTMessageScrubEnd, 0},
    };
    EXPECT_EQ(receiver.messages, expected);
    EXPECT_EQ(r.GetViewStart(), 0);
    EXPECT_FALSE(r.IsScrubbing());

    // Nothing is reported while no data is loaded.
    receiver.messages.clear();
    r.dataLoaded = false;
    r.EvMouseMove(300, 310);
    EXPECT_TRUE(receiver.messages.empty());
    r.EvMouseOut();
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{kMVMTMessageNoteInfo, MusicTranscriberNoteNone}}));
}

TEST_F(MVMTTFFTWindowTest, TheNoteUnderThePointerFollowsThePitchAxisInBothLayouts)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    r.EvMouseMove(30, 100);
    r.orientation = MusicTranscriberHorizontal;
    view->SetFrame(PRectMake(0, 0, 600, 700));
    // The pitch axis runs upward: 30 pixels above the bottom edge is D.
    r.EvMouseMove(100, 700 - 30);
    const std::vector<Message> expected = {{kMVMTMessageNoteInfo, MusicTranscriberNoteD},
                                           {kMVMTMessageNoteInfo, MusicTranscriberNoteD}};
    EXPECT_EQ(receiver.messages, expected);
}

TEST_F(MVMTTFFTWindowTest, MenuCommandsWriteTheirSettings)
{
    TestRoll& r = Open(700, 600, MusicTranscriberVertical);
    r.pick = LGuiColor8(1, 2, 3);
    RightClick(300, 300, kMVMTCommandBackgroundColor);
    EXPECT_EQ(Setting("TranscriberBGColor"), "197121"); // 3 * 65,536 + 2 * 256 + 1
    EXPECT_EQ(Of(r.GetBackgroundColor()), (Rgb{1, 2, 3}));
    r.pick = LGuiColor8(200, 100, 50);
    r.PaintControlCommand(kMVMTCommandForegroundColor, 0);
    EXPECT_EQ(Setting("TranscriberFGColor"), std::to_string(50 * 65536 + 100 * 256 + 200));
    EXPECT_EQ(Of(r.foregroundColor), (Rgb{200, 100, 50}));
    EXPECT_FLOAT_EQ(r.highLevelColor[0], 200 / 255.0f);

    // A cancelled picker changes nothing and writes nothing.
    LUserSettingDeleteItem("Settings", "TranscriberBGColor");
    r.pickOk = false;
    r.PaintControlCommand(kMVMTCommandBackgroundColor, 0);
    r.PaintControlCommand(kMVMTCommandForegroundColor, 0);
    EXPECT_FALSE(LUserSettingTestExists("Settings", "TranscriberBGColor"));
    EXPECT_EQ(Of(r.GetBackgroundColor()), (Rgb{1, 2, 3}));
    EXPECT_EQ(Of(r.foregroundColor), (Rgb{200, 100, 50}));

    EXPECT_EQ(RightClick(300, 300, kMVMTCommandToggleNoteLines)[7], "Show note lines");
    EXPECT_TRUE(r.showNoteLines);
    EXPECT_EQ(Setting("bShowNoteLines"), "1");
    EXPECT_EQ(RightClick(300, 300, kMVMTCommandToggleNoteLines)[7], "Hide note lines");
    EXPECT_EQ(Setting("bShowNoteLines"), "0");

    // Switching the orientation is posted to the window.
    receiver.messages.clear();
    RightClick(300, 300, kMVMTCommandSwitchOrientation);
    EXPECT_TRUE(receiver.messages.empty());
    Drain();
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{kMVMTMessageSwitchOrientation, 0}}));
    EXPECT_EQ(r.orientation, MusicTranscriberVertical);
}
