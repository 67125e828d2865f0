// The transcriber keyboard: its key layout and hit test, the tone of a held
// key, its messages to the window, its menu and setting, and its painting;
// headless, in a window of the null backend.
#include "app/transcriber/MVMTKeyboardWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/sound/LSoundEffects.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LInterWinMessage.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVMTViewTesting.h"

namespace {

// Calls the keyboard's mouse, menu and command handlers directly and checks what follows: the
// sounding key and its tone, the messages sent to the window, the repaint requests and the painted
// pixels. The fixture attaches a keyboard to a view in a window and logs the messages that reach
// it. An opened keyboard starts at 700 by 90, where 35 white keys of 20 pixels cover semitones 0
// to 59, and the expected coordinates follow from that. The layout mapping is static and is also
// tested without a window.
constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 6007;

using Message = mvtest::ViewMessage;
using Receiver = mvtest::ViewMessageReceiver;
using mvtest::PaintOffscreen;
using mvtest::PixelAt;
using mvtest::Rgb;

// A tone's frequency from its rising zero crossings over one second.
double MeasureFrequency(const LSoundSource& source)
{
    // One second is read, so the number of rising crossings in the first channel is the frequency
    // in hertz, give or take one; the caller's tolerance of 1.5 allows for that.
    const int channels = source->GetChannels();
    std::vector<float> samples(size_t(44100) * channels);
    // Playback may have moved the read position, so the source is rewound first.
    source->Seek(0);
    source->Read(samples.data(), 44100);
    int rising = 0;
    for (size_t i = 1; i < 44100; ++i)
        if (samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0)
            ++rising;
    return rising;
}

class MVMTKeyboardWindowTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        window.CreateCocoaWindow(900, 600, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        receiver.HandleInterWinMessage(window, 1);
    }
    void TearDown() override
    {
        // The tracker and the button state belong to the process, not to the window, and would
        // reach the next test. The menu test's tracker also captures that test's locals by
        // reference, so it must not outlive them.
        PMenuSetPopUpTracker(nullptr);
        PApplication::Get().SetPressedMouseButtons(0);
        // The keyboard goes before the window it is attached to. For a test that never called Open
        // the pointer is null and the delete does nothing.
        delete keyboard;
        receiver.InterWinMessageHandlerDestroy();
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    // A keyboard of the size in the orientation, attached to the window.
    MVMTKeyboardWindow& Open(int width, int height, int orientation)
    {
        keyboard = new MVMTKeyboardWindow;
        keyboard->orientation = orientation;
        // No sound card here: the tone goes to ALSA's null device.
        keyboard->GetPlayer().GetLayer().SetOutputName("null");
        // The view is added under the id that Init then receives. Open is meant for one call per
        // test, because TearDown deletes just the last keyboard.
        view = window.AddViewSurface(kId, LPaintControlFlags{});
        keyboard->Init(window, kId);
        view->SetFrame(PRectMake(0, 0, width, height));
        return *keyboard;
    }
    // Valid for a 700 pixel keyboard with no tuning shift.
    int KeyCentre(int semitone) const { return MVMTKeyboardWindow::MapSemitoneToPixel(semitone, 700, 0); }

    LRecordingWindow window;
    Receiver receiver;
    MVMTKeyboardWindow* keyboard = nullptr;
    PView* view = nullptr;
};

} // namespace

TEST(MVMTKeyboardLayout, KeyCentresAndBandsAlongAnAxis)
{
    // White keys give their centre: semitone 11 is the seventh white key, 6 * 20 + 10 = 130. Black
    // keys sit on the edge between their neighbours, so semitone 1 gives 20. On 703 pixels
    // semitone 53 is the last of the 20 pixel keys, 31 * 20 + 10 = 630.
    struct Case {
        int semitone, length, offset, expected;
    } cases[] = {
        {0, 700, 0, 10},   {1, 700, 0, 20},   {2, 700, 0, 30},   {5, 700, 0, 70},  {11, 700, 0, 130},
        {12, 700, 0, 150}, {59, 700, 0, 690}, {0, 700, 11, 21},  {-1, 700, 0, 0},
        // 703 pixels: 32 keys of 20, then three of 21.
        {53, 703, 0, 630}, {55, 703, 0, 651}, {59, 703, 0, 692}, {60, 700, 0, 700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVMTKeyboardWindow::MapSemitoneToPixel(c.semitone, c.length, c.offset), c.expected)
            << c.semitone << " on " << c.length;

    // A float argument picks another overload, whose results are the middle of what a key shows
    // between the black ones. C shows from 0 to 15, so 7.5 becomes 8 where the integer form gives
    // 10; the next C shows from 140 to 155 and gives 148. NaN and infinity give 0, and a semitone
    // far too high stops at the length.
    struct Band {
        float semitone;
        int expected;
    } bands[] = {{0.0f, 8}, {1.0f, 20}, {2.0f, 30}, {12.0f, 148}, {-0.3f, 4}, {0.3f, 12}, {-72.0f, 0},
                     {NAN, 0},  {INFINITY, 0}, {1000.0f, 700}};
    for (const Band& b : bands)
        EXPECT_EQ(MVMTKeyboardWindow::MapSemitoneToPixel(b.semitone, 700, 0), b.expected) << b.semitone;
}

TEST_F(MVMTKeyboardWindowTest, PointsMapToWhiteAndBlackKeys)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    // Black keys are 10 wide and 60 long here. A pixel exactly on a boundary belongs to the key
    // before it: 15 is still C and 16 is C sharp, and by the same rule 0 lies before the first key
    // and gives -1.
    struct Case {
        int x, y, expected;
    } cases[] = {
        {16, 10, 1}, {15, 10, 0}, {14, 10, 0}, {5, 10, 0},    // C sharp starts 5 before C's edge
        {16, 70, 0},                                            // beyond two thirds: the white key
        {24, 10, 1}, {30, 10, 2}, {36, 10, 3}, {50, 10, 4},     // D between its black keys, E
        {139, 10, 11}, {141, 10, 12}, {699, 80, 59}, {0, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(k.MapMousePositionToSemitone(c.x, c.y), c.expected) << c.x << ", " << c.y;

    // Stacked upward: the first C at the bottom edge, keys running rightward.
    k.orientation = 1;
    // The axes swap: x is now the depth into the key, with black keys ending at 60, and the
    // distance along the keyboard is counted up from the bottom, so 700 - 16 corresponds to x = 16
    // above.
    view->SetFrame(PRectMake(0, 0, 90, 700));
    EXPECT_EQ(k.MapMousePositionToSemitone(10, 700 - 16), 1);
    EXPECT_EQ(k.MapMousePositionToSemitone(70, 700 - 16), 0);
    EXPECT_EQ(k.MapMousePositionToSemitone(10, 700 - 30), 2);
}

TEST_F(MVMTKeyboardWindowTest, TuningShiftsTheLayoutAndTheBaseFrequency)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    view->ClearNeedsDisplay();
    // Neither value is accepted: the tuning stays 0 and no repaint is requested.
    k.SetTuneOffset(18);
    k.SetTuneOffset(-18);
    EXPECT_EQ(k.GetTuning(), 0);
    EXPECT_FLOAT_EQ(k.GetBaseFrequency(), 65.41f);
    EXPECT_FALSE(view->GetNeedsDisplay());

    // A tuning of 10 raises the base by 1 Hz and shifts the layout by 11 pixels, two separate
    // quantities. C sharp therefore starts 11 pixels later, with 26 still C and 27 the first pixel
    // of C sharp.
    k.SetTuneOffset(10);
    EXPECT_FLOAT_EQ(k.GetBaseFrequency(), 66.41f);
    EXPECT_EQ(k.GetTuneOffset(), 11);
    EXPECT_TRUE(view->GetNeedsDisplay());
    EXPECT_EQ(k.MapMousePositionToSemitone(11 + 16, 10), 1);
    EXPECT_EQ(k.MapMousePositionToSemitone(11 + 15, 10), 0);

    // The same offset again repaints nothing.
    view->ClearNeedsDisplay();
    k.SetTuneOffset(10);
    EXPECT_EQ(k.GetTuneOffset(), 11);
    EXPECT_FALSE(view->GetNeedsDisplay());
}

TEST_F(MVMTKeyboardWindowTest, EachKeySoundsAtItsFrequencyWithItsBoost)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    struct Case {
        int semitone;
        double hz;
        int dB;
    } cases[] = {{0, 65.41, 11}, {12, 130.8, 0}, {47, 987.7, 1}, {59, 1975.3, 5}};
    for (const Case& c : cases) {
        // All four keys are white, and y = 80 lies below the black keys, so the centre of the key
        // is certain to hit it.
        k.EvLButtonDown(KeyCentre(c.semitone), 80);
        ASSERT_EQ(k.GetSoundingKey(), c.semitone);
        EXPECT_NEAR(k.GetToneFrequency(), c.hz, 0.25) << c.semitone;
        EXPECT_EQ(k.GetToneGain(), c.dB) << c.semitone;
        const LSoundSource& source = k.GetSource();
        // The gain must be the outermost stage of the source, or the cast gives null and the boost
        // cannot be read.
        const auto* gain = dynamic_cast<const LSRCGain*>(source.Get());
        ASSERT_NE(gain, nullptr);
        EXPECT_FLOAT_EQ(gain->GetGain(), LdBTablesClass::Get().Amplitude(static_cast<signed char>(c.dB)));
        EXPECT_EQ(source->GetSampleRate(), 44100);
        // The release point does not matter; letting go anywhere ends the tone and sets the
        // sounding key to -1.
        k.EvLButtonUp(0, 0);
        EXPECT_EQ(k.GetSoundingKey(), -1);
        EXPECT_FALSE(k.GetPlayer().IsPlaying());
        // Read only once the player has let go of it.
        EXPECT_NEAR(MeasureFrequency(source), c.hz, 1.5) << c.semitone;
    }
}

TEST_F(MVMTKeyboardWindowTest, DraggingGlidesFromKeyToKeyAndTheSameKeyChangesNothing)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    k.EvLButtonDown(10, 80);
    EXPECT_EQ(k.GetSoundingKey(), 0);
    EXPECT_TRUE(k.IsCaptured());
    // Calling the handler directly holds down no real button, so the application's button state is
    // set by hand to match the drag.
    PApplication::Get().SetPressedMouseButtons(1);

    view->ClearNeedsDisplay();
    const uint64_t before = view->GetDisplayRequestCount();
    k.EvMouseMove(30, 80);
    EXPECT_EQ(k.GetSoundingKey(), 2);
    EXPECT_EQ(k.GetPreviousKey(), 0);
    // One invalidation of D and one of C, each half a key either side of
    // the centre.
    EXPECT_EQ(view->GetDisplayRequestCount() - before, 2u);
    const PRect dirty = view->GetDirtyRect();
    // C covers 0 to 20 and D covers 20 to 40, so the two invalidations join into one strip 40
    // wide.
    EXPECT_EQ(dirty.origin.x, 0);
    EXPECT_EQ(dirty.size.width, 40);
    EXPECT_NEAR(k.GetToneFrequency(), 73.4, 0.1);

    // Both the move and the press command below land on D again, so neither may ask for another
    // repaint.
    const uint64_t held = view->GetDisplayRequestCount();
    k.EvMouseMove(31, 80);
    k.CmPressKey(32, 80);
    EXPECT_EQ(view->GetDisplayRequestCount(), held);

    // Past the right edge the point is held on the last key.
    k.EvMouseMove(5000, 80);
    EXPECT_EQ(k.GetSoundingKey(), 59);

    PApplication::Get().SetPressedMouseButtons(0);
    k.EvLButtonUp(0, 0);
    EXPECT_EQ(k.GetSoundingKey(), -1);
    EXPECT_FALSE(k.IsCaptured());
}

TEST_F(MVMTKeyboardWindowTest, ItTellsTheWindowTheNoteAndTheKeyToHighlight)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    // Highlighting is still off, so this move sends just the note. The next move sends the note
    // and then the highlight, and leaving sends an empty note and then the highlight's end; the
    // comparison is on exact order.
    k.EvMouseMove(16, 10);
    k.highlightInRoll = true;
    k.EvMouseMove(30, 10);
    k.EvMouseOut();
    const std::vector<Message> expected = {
        {kMVMTMessageNoteInfo, MusicTranscriberNoteCSharp},
        {kMVMTMessageNoteInfo, MusicTranscriberNoteD},
        {kMVMTMessageHighlight, 2},
        {kMVMTMessageNoteInfo, MusicTranscriberNoteNone},
        {kMVMTMessageHighlightOff, 0},
    };
    EXPECT_EQ(receiver.messages, expected);
}

TEST_F(MVMTKeyboardWindowTest, TheNoteNameSettingIsReadAtConstruction)
{
    // The value is not read as a number: "01" is off because of its leading 0, and "yes" is on.
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"01", false}, {"1", true}, {"yes", true}};
    for (const Case& c : cases) {
        if (c.value)
            LUserSettingSetString("Settings", "bShowNotes", c.value);
        else
            LUserSettingDeleteItem("Settings", "bShowNotes");
        // Built inside the loop, after the setting is written, since a keyboard that already
        // exists would not see the change.
        MVMTKeyboardWindow k;
        EXPECT_EQ(k.showNoteNames, c.on) << (c.value ? c.value : "(missing)");
    }
}

TEST_F(MVMTKeyboardWindowTest, TheMenuTogglesNoteNamesAndSavesTheSetting)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    ASSERT_FALSE(k.showNoteNames);
    std::vector<std::string> titles;
    bool choose = true;
    // Takes the place of the user: it runs inside EvRButtonDown, records the titles and picks the
    // toggle item. Because choose is captured by reference, the same tracker can later return the
    // default choice, which counts as a dismissal.
    PMenuSetPopUpTracker([&](PMenu* menu) {
        PMenuChoice choice;
        for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
            titles.push_back(menu->GetItemTitle(i));
            if (choose && menu->GetItemTag(i) == kMVMTCommandToggleNoteNames) {
                choice.menu = menu;
                choice.index = long(i);
                choice.tag = kMVMTCommandToggleNoteNames;
            }
        }
        return choice;
    });
    k.EvRButtonDown(10, 10);
    EXPECT_EQ(titles, std::vector<std::string>{"Show Note Name"});
    EXPECT_TRUE(k.showNoteNames);
    char value[8] = {};
    LUserSettingGetString("Settings", "bShowNotes", "", value);
    EXPECT_STREQ(value, "1");

    // Dismissed without a choice: nothing changes.
    titles.clear();
    choose = false;
    k.EvRButtonDown(10, 10);
    EXPECT_EQ(titles, std::vector<std::string>{"Hide Note Name"});
    EXPECT_TRUE(k.showNoteNames);

    // The command also works without the menu and saves the setting the same way; an unrelated
    // command number changes nothing.
    k.PaintControlCommand(kMVMTCommandToggleNoteNames, 0);
    LUserSettingGetString("Settings", "bShowNotes", "", value);
    EXPECT_STREQ(value, "0");
    k.PaintControlCommand(4001, 0);
    EXPECT_FALSE(k.showNoteNames);
}

TEST_F(MVMTKeyboardWindowTest, PaintsWhiteAndBlackKeysAndMarksTheSoundingOne)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    // Pressed at y = 80 so that the white D is hit, and held while the picture is painted so that
    // its mark shows.
    k.EvLButtonDown(30, 80); // D
    PImage* image = PaintOffscreen(k);
    ASSERT_NE(image, nullptr);
    const Rgb white{255, 255, 255}, black{0, 0, 0}, pressed{45, 179, 251};
    EXPECT_EQ(PixelAt(image, 8, 80), white);   // C below its black key
    EXPECT_EQ(PixelAt(image, 20, 20), black);  // C sharp, 15 to 25, 60 long
    EXPECT_EQ(PixelAt(image, 12, 65), white);  // below the black key
    EXPECT_EQ(PixelAt(image, 30, 80), pressed);
    EXPECT_EQ(PixelAt(image, 20, 1), black);   // outlines
    EXPECT_EQ(PixelAt(image, 40, 80), black);  // the edge between D and E
    EXPECT_EQ(PixelAt(image, 50, 20), white);  // E
    EXPECT_EQ(PixelAt(image, 60, 20), black);  // no black key after E: the edge
    EXPECT_EQ(PixelAt(image, 63, 20), white);
    // The test owns each painted image and has to release it before the pointer is reused.
    image->Release();
    k.EvLButtonUp(0, 0);

    // Stacked upward: C sharp from y = 700 - 25 to 700 - 15, 60 across.
    k.orientation = 1;
    view->SetFrame(PRectMake(0, 0, 90, 700));
    image = PaintOffscreen(k);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelAt(image, 20, 700 - 20), black);
    // This is D in the upward layout. It is white again because the button was released before the
    // second painting.
    EXPECT_EQ(PixelAt(image, 80, 700 - 30), white);
    EXPECT_EQ(PixelAt(image, 80, 700 - 8), white);
    image->Release();
}

TEST_F(MVMTKeyboardWindowTest, NoteNamesAreDrawnOnlyWhenShown)
{
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    auto darkInLabelArea = [&]() {
        // C's label sits from three quarters of the key length down.
        PImage* image = PaintOffscreen(k);
        // The area lies inside C's outline and below the black key, so without names it holds no
        // dark pixel at all, and any found later belong to the label. The count with names is
        // merely above 0, since the glyph's shape depends on the font.
        int dark = 0;
        for (int y = 68; y < 88; ++y)
            for (int x = 3; x < 17; ++x)
                dark += PixelAt(image, x, y).r < 128;
        image->Release();
        return dark;
    };
    EXPECT_EQ(darkInLabelArea(), 0);
    k.showNoteNames = true;
    EXPECT_GT(darkInLabelArea(), 0);
}

TEST_F(MVMTKeyboardWindowTest, TheOutputDeviceComesFromTheSetting)
{
    struct Case {
        const char* value;
        int index;
    } cases[] = {{"", 0}, {"[Default Sound Out]", 0}, {"no device of this name", 0}};
    MVMTKeyboardWindow& k = Open(700, 90, 0);
    for (const Case& c : cases) {
        LUserSettingSetString("Settings", "SoundOutDevice", c.value);
        // The setting is read again by this call, so it has to be written first. A name that
        // matches no device falls back to index 0.
        k.UpdateSoundPlayer();
        EXPECT_EQ(k.GetDeviceIndex(), c.index) << c.value;
    }
}
