// The transcriber through the real main window on GTK: its ribbon button
// opens the window, whose file chooser is given a recording made by sox;
// the caption names it and the analysis runs to its end. A MIDI file opened
// the same way offers "Import as Score", and a click on it makes the main
// window hold that file as a score. Screenshots of each step are kept in
// the build tree under MVMusicTranscriberWindowGui/<test>/.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MVTranscriberOwnedWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/net/LComponent.h"
#include "mac/dialogs/LAlert.h"
#include "platform/core/PBundle.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/core/PMainQueue.h"
#include "tests/library/midi/LMidiFileFixtures.h"
#include "tests/library/sound/SoundTestSupport.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVNoteList.h"

#if defined(__SANITIZE_ADDRESS__)
// The platform's own suppressions (fonts), GIO's folder reading of the
// file chooser, which outlives the process, and a block GLib allocates
// while it is loaded, which the synthesizer's threads leave unreachable
// (its stack ends in GLib: the whole library is named).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpangoft2-1.0.so\nleak:libfontconfig.so\nleak:libgio-2.0.so\nleak:libglib-2.0.so\n";
}
#endif

namespace {

int AnswerFirst(const LAlert&)
{
    return 1;
}

class MVMusicTranscriberWindowGuiTest : public mvtest::MainWindowGui {
protected:
    MVMusicTranscriberWindowGuiTest() : MainWindowGui("MVMusicTranscriberWindowGui") {}
    void SetUp() override
    {
        MainWindowGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The drawn icons of the transport.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.transcriber");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        m_scratch.SetEnv("GSETTINGS_BACKEND", "memory");
        m_scratch.SetEnv("GIO_USE_VFS", "local");
        m_files = m_scratch.Root() + "/recordings";
        std::filesystem::create_directories(m_files);
        LAlert::SetPresenter(AnswerFirst);
    }
    void TearDown() override
    {
        for (int i = 0; i < 100; ++i)
            PRunLoopGetMain().RunOnce(10000);
        LAlert::SetPresenter(nullptr);
        MainWindowGui::TearDown();
    }
    MVTranscriberOwnedWindow* Transcriber() const
    {
        return dynamic_cast<MVTranscriberOwnedWindow*>(main->pTranscriberWindow);
    }
    // The ribbon's Transcriber button, clicked on the tab that shows it
    // over a score; the window's file chooser is handed the path.
    void OpenThroughRibbon(const std::string& path)
    {
        // Wide enough for the whole Score tab.
        main->MoveWindowPixels(0, 0, 1420, 860, true);
        m_first = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
        int x = 0, y = 0, w = 0, h = 0;
        bool shown = false;
        for (int tab = 0; tab <= 6 && !shown; ++tab) {
            main->SetTabToolBarCurSel(tab);
            Settle();
            shown = main->IsToolbarItemShown(5001) && main->GetTabbedToolBarControlBounds(5001, x, y, w, h) &&
                    w > 0 && h > 0;
        }
        int ww = 0, wh = 0;
        main->GetWindowSize(ww, wh);
        ASSERT_TRUE(shown) << "no ribbon tab shows the Transcriber button " << main->IsToolbarItemShown(5001) << " "
                           << x << "," << y << " " << w << "x" << h << " window " << ww << "x" << wh;
        LPoint p;
        p.x = x + w / 2;
        p.y = y + h / 2;
        main->ClientToScreen(main->GetRootView(), &p);
        PGtkTestChooseFileInNextFileChooser(path.c_str());
        Click(p.x, p.y);
        ASSERT_TRUE(Until([&] { return Transcriber() && Transcriber()->IsOpen(); })) << "no transcriber window";
        // Nothing plays out loud here.
        Transcriber()->GetPlayer().GetLayer().SetOutputName("null");
        Transcriber()->MoveWindowPixels(40, 60, 1200, 780, true);
        Settle();
    }
    std::string Caption() const
    {
        char text[260] = {};
        LMacWindow::GetCaption(Transcriber()->GetRootView(), text, sizeof text);
        return text;
    }
    bool Analysed() const { return Transcriber()->GetEngine().progress.load() == 100; }

    std::string m_files;
    MVScoreWindow* m_first = nullptr;
};

TEST_F(MVMusicTranscriberWindowGuiTest, TheRibbonOpensTheTranscriberAndARecordingLoads)
{
    if (!soundtest::HasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    const std::string wav = m_files + "/chord.wav";
    // A C major chord for three seconds, and a rising tone after it.
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav +
                           "' synth 3 sine 261.63 sine 329.63 sine 392 gain -6 : synth 3 sine 220-880 gain -6")
                              .c_str()),
              0);
    ASSERT_NO_FATAL_FAILURE(OpenThroughRibbon(wav));
    ASSERT_TRUE(Until([&] { return Transcriber()->IsLoaded(); })) << "the recording did not load";
    EXPECT_EQ(Caption(), "Music Transcriber - chord");
    EXPECT_EQ(Transcriber()->nEnd, 6 * 16000);
    ASSERT_TRUE(Until([&] { return Analysed(); })) << "the analysis did not finish";
    Settle();
    Shot("loaded");

    // The vertical orientation, from the roll's message.
    Transcriber()->EvInterWinMessage(207, 0, 0);
    Settle();
    Shot("vertical");
    Transcriber()->EvInterWinMessage(207, 0, 0);
    Settle();

    // Played into the null device: the position moves on.
    Transcriber()->CmPlay();
    EXPECT_TRUE(Transcriber()->GetPlayer().IsPlaying());
    // The fixture's loop has no delivery of the player's notifications.
    bool moved = false;
    for (int i = 0; i < 500 && !moved; ++i) {
        PRunLoopGetMain().RunOnce(10000);
        PMainQueue::GetMain().Drain();
        moved = Transcriber()->nPosition > 8000;
    }
    EXPECT_TRUE(moved);
    Transcriber()->CmStop();
    EXPECT_FALSE(Transcriber()->GetPlayer().IsPlaying());
}

// A piano render of a scale and a chord: the model the installation brings
// marks keys in the piano roll (screenshot "piano").
TEST_F(MVMusicTranscriberWindowGuiTest, ThePianoRollShowsTheKeysTheNetworkFinds)
{
    if (!soundtest::HasProgram("fluidsynth") || !std::filesystem::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        GTEST_SKIP() << "fluidsynth and its General MIDI SoundFont are needed";
    const std::string model = std::string(DUVEZIZ_BUNDLE_DATA_DIR) + "/components/mltranscriber";
    ASSERT_TRUE(std::filesystem::exists(model + "/mltranscriber.sdf"));
    char shared[260];
    ASSERT_TRUE(LComponentGetSharedResourceFolder(shared));
    std::filesystem::create_directory_symlink(model, std::string(shared) + "/mltranscriber");
    const std::string mid = m_files + "/scale.mid", wav = m_files + "/piano.wav";
    // C major up from middle C at four notes a second, then the chord.
    std::vector<std::pair<double, int>> notes;
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i)
        notes.push_back({i * 0.25, scale[i]});
    std::string track;
    auto put = [&](uint32_t delta, unsigned char status, int key, int velocity) {
        if (delta >= 128)
            track += static_cast<char>(0x80 | (delta >> 7));
        track += static_cast<char>(delta & 0x7f);
        track += static_cast<char>(status);
        track += static_cast<char>(key);
        track += static_cast<char>(velocity);
    };
    // 960 ticks a second; each scale note a quarter second (240 ticks).
    for (const auto& n : notes) {
        put(n.first > 0 ? 10 : 0, 0x90, n.second, 90);
        put(230, 0x80, n.second, 0);
    }
    for (int key : {48, 60, 64, 67})
        put(10, 0x90, key, 90);
    put(1500, 0x80, 48, 0);
    for (int key : {60, 64, 67})
        put(0, 0x80, key, 0);
    track += std::string("\x83\x60\xff\x2f\x00", 5);
    std::string file = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk", 18);
    for (int shift = 24; shift >= 0; shift -= 8)
        file += static_cast<char>(track.size() >> shift);
    std::ofstream(mid, std::ios::binary) << file << track;
    ASSERT_EQ(std::system(("fluidsynth -ni -q -R 0 -C 0 -g 0.5 -r 16000 -F '" + wav +
                           "' /usr/share/sounds/sf2/FluidR3_GM.sf2 '" + mid + "'")
                              .c_str()),
              0);
    ASSERT_NO_FATAL_FAILURE(OpenThroughRibbon(wav));
    ASSERT_TRUE(Until([&] { return Transcriber()->IsLoaded(); })) << "the recording did not load";
    MVMTMLTranscriber& ml = Transcriber()->GetTranscriber();
    // The network runs slowly under the sanitizers: up to ten minutes.
    auto done = [&] { return Analysed() && ml.progress.load() == 100; };
    for (int i = 0; i < 30 && !done(); ++i)
        Until(done);
    ASSERT_TRUE(done()) << "the neural transcriber did not finish: " << ml.progress.load();
    Settle();
    Shot("piano");
    // Middle C in the first scale note's frames, and the chord's keys
    // (as keys from A0) a second into it.
    auto keysAt = [&](double seconds) {
        std::vector<int> keys;
        const uint64_t f = static_cast<uint64_t>(seconds * 16000 / 256.0) - 5;
        for (int32_t i = 0; f < ml.frameCount && i < ml.results[f].peakCount; ++i)
            keys.push_back(ml.results[f].peakBins[i]);
        return keys;
    };
    EXPECT_EQ(keysAt(0.15), std::vector<int>({39}));
    EXPECT_EQ(keysAt(2.6), std::vector<int>({27, 39, 43, 46}));
}

TEST_F(MVMusicTranscriberWindowGuiTest, ImportAsScoreMakesTheMainWindowHoldTheMidiFile)
{
    using namespace midifixture;
    const std::string midi = m_files + "/tune.mid";
    std::string track;
    for (int note : {60, 62, 64, 65, 67}) {
        track += Bytes({0x00, 0x90, note, 100});
        track += Vlq(480) + Bytes({0x80, note, 0});
    }
    track += EndOfTrack();
    std::ofstream(midi, std::ios::binary) << Header(0, 1, 480) + Chunk(track);

    ASSERT_NO_FATAL_FAILURE(OpenThroughRibbon(midi));
    ASSERT_TRUE(Until([&] { return Transcriber()->IsLoaded(); })) << "the MIDI file did not load";
    EXPECT_EQ(Caption().rfind("Music Transcriber - ", 0), 0u);
    LInfoBar<LFrameWindow>& bar = Transcriber()->GetInfoBar();
    ASSERT_TRUE(bar.IsShown());
    EXPECT_STREQ(bar.GetButton(0).text, "Import as Score");
    ASSERT_TRUE(Until([&] { return Analysed(); }));
    ASSERT_TRUE(Until([&] { return bar.GetButton(0).rect.right > 0; })) << "the bar was not drawn";
    Settle();
    Shot("midi-loaded");

    // A click on the button, in the window's own pixels.
    const LRectangle r = bar.GetButton(0).rect;
    int bx = 0, by = 0, bw = 0, bh = 0;
    Transcriber()->GetControlPixels(kLInfoBarId, bx, by, bw, bh);
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(Transcriber()->GetCocoaWindow()) + " " +
                      std::to_string(bx + (r.left + r.right) / 2) + " " + std::to_string(by + (r.top + r.bottom) / 2)),
              0);
    Settle();
    ASSERT_EQ(Xdotool("click 1"), 0);
    Settle();
    Shot("clicked");
    ASSERT_TRUE(Until([&] { return main->pFocusedScoreWindow && main->pFocusedScoreWindow != m_first; }))
        << "no score opened";
    Settle();
    Shot("imported");
    EXPECT_FALSE(Transcriber()->IsWindowVisible());
    // The five quarter notes of the file, one a beat.
    EXPECT_EQ(mvtest::NoteListText(*main->pFocusedView->pScore),
              "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n0 0 2.0000 64 1.0000\n0 0 3.0000 65 1.0000\n"
              "0 0 4.0000 67 1.0000\n");
}

} // namespace
