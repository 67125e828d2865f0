// The transcriber window without a display: opening files (audio, MIDI,
// what the opener does not know), the analysis polled by its timers, the
// hand-off of a MIDI file, the keys, the settings it keeps, the layout of
// both orientations and the transport against a virtual output.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/transcriber/MVMusicTranscriberWindow.h"
#include "library/core/LSettings.h"
#include "library/sound/LSoundFilePCM.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LInterWinMessage.h"
#include "platform/files/PFilePanelPrivate.h"
#include "platform/core/PMainQueue.h"
#include "tests/library/midi/LMidiFileFixtures.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Steps a real transcriber window by hand: tests call its methods directly, move m_clock on and
// run Loop() to fire its timers, and pull sound through Render(), while the analysis engine and
// the player's feeder work on threads of their own in real time. What leaves the window is caught
// at its edges: messages to the parent land in Receiver::messages, alerts in gAlerts, and the file
// panel and settings sheet are answered by TestWindow's overrides. The base fixture opens the
// window over an owner with nothing loaded; the transport fixture adds a loaded ten-second tone,
// and the layout fixture reads control frames.
struct Message {
    int id;
    std::string path;
};

// The main window's part: what the transcriber sends its parent.
class Receiver : public LInterWinMessageHandler {
public:
    // Message 90 alone carries a path, passed as a pointer squeezed into a long; it is copied into
    // a string here so that it can be read after the call. For other ids first is not treated as
    // an address and the path stays empty.
    void EvInterWinMessage(int id, long first, long) override
    {
        messages.push_back({id, id == 90 && first ? reinterpret_cast<const char*>(first) : ""});
    }
    std::vector<Message> messages;
};

// Global because RecordAlert has no object to keep it in. SetUp clears it, so a count in one test
// does not include another's alerts.
std::vector<std::string> gAlerts;
// Answers at once with 1, so an alert never waits for a click and the test can go on.
int RecordAlert(const LAlert& alert)
{
    gAlerts.push_back(alert.GetText());
    return 1;
}

// A 16-bit WAV of a sine, written by the library's own writer.
void WriteTone(const std::string& path, int rate, int channels, double seconds, double hz = 440.0)
{
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), rate, static_cast<unsigned char>(channels), 16);
    // For example 8 seconds at 44,100 Hz are 352,800 frames, each holding one sample per channel.
    const long long frames = static_cast<long long>(seconds * rate);
    std::vector<float> block(static_cast<size_t>(1024 * channels));
    for (long long done = 0; done < frames;) {
        // The last block is cut to what is left: 0.5 s at 16,000 Hz is 8,000 frames, written as
        // seven blocks of 1,024 and one of 832. The sine's phase is taken from done + i, so it
        // runs on without a jump between blocks.
        const long long n = std::min<long long>(1024, frames - done);
        for (long long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] = 0.5f * float(std::sin(2 * M_PI * hz * double(done + i) / rate));
        sink->Write(block.data(), n);
        done += n;
    }
    // Closed before returning, because the callers open the same path straight away.
    sink.Close();
}

// One track of a few quarter notes at 120 bpm.
void WriteMidi(const std::string& path)
{
    using namespace midifixture;
    std::string track;
    for (int note : {60, 64, 67, 72}) {
        // Delta 0 puts each note-on at the very tick of the previous note-off, so the notes follow
        // each other without gaps. The note-off comes 480 ticks later, one quarter at the header's
        // 480 ticks per quarter.
        track += Bytes({0x00, 0x90, note, 100});
        track += Vlq(480) + Bytes({0x80, note, 0});
    }
    track += EndOfTrack();
    // With no tempo event the MIDI default of 120 bpm holds, so four quarters last 2 seconds, or
    // 32,000 samples at 16,000 Hz. The temporary stream closes at the end of the statement, which
    // leaves a complete file for the caller.
    std::ofstream(path, std::ios::binary) << Header(0, 1, 480) + Chunk(track);
}

// Replaces just the two places where the window would wait for a user; everything else is the real
// window's behaviour.
class TestWindow : public MVMusicTranscriberWindow {
public:
    TestWindow() : MVMusicTranscriberWindow(true) {}
    // The path the file panel will hand back; while empty, the panel counts as cancelled.
    std::string nextChoice;
    int browsed = 0;
    // What the settings sheet stores before it is closed with OK.
    std::vector<std::pair<std::string, std::string>> sheet;
    int sheets = 0;

protected:
    // Plays the user's part in the sheet: stores the prepared pairs in the user settings, from
    // which the window has to read them again, and reports OK. An empty sheet list stores nothing
    // and reports a cancel.
    bool OpenSettingsDialog(int, int) override
    {
        ++sheets;
        // RewindSpeed is stored under "settings" with a small s and the other keys under
        // "Settings". A new key must be written to the section the window reads it from.
        for (const auto& [key, value] : sheet)
            LUserSettingSetString(key == "RewindSpeed" ? "settings" : "Settings", key.c_str(), value.c_str());
        return !sheet.empty();
    }
    // Returns false without touching either buffer when no choice is set. Otherwise only path is
    // filled, by an unchecked copy, so nextChoice must fit the caller's buffer.
    bool BrowseOpenFile(char* path, char* folder) override
    {
        ++browsed;
        if (nextChoice.empty())
            return false;
        std::strcpy(path, nextChoice.c_str());
        return true;
    }
};

// Base of the transport and layout fixtures as well, so whatever SetUp changes here reaches their
// tests too.
class MVMusicTranscriberWindowTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A failed assertion returns from SetUp with window still null, which is why TearDown
        // tests the pointer first.
        ASSERT_TRUE(home.Made());
        // Done before any window exists, so that the settings the tests store and read back go to
        // the scratch home and not to the user's own.
        home.UseOwnXdgFolders();
        m_clock.SetWallTime(1000, 0);
        owner.CreateCocoaWindow(800, 600, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        owner.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
        // Registered for message 90 only, so a test on this fixture can count path hand-offs
        // without other messages getting in between.
        receiver.HandleInterWinMessage(owner, 90);
        gAlerts.clear();
        LAlert::SetPresenter(RecordAlert);
        window = new TestWindow;
        // Chosen before the window opens, so that no test reaches a real sound device; the blocks
        // are then pulled by Render().
        window->GetPlayer().GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
        window->OpenModeless(owner.GetRootView(), "MusicTranscriber", 110, 32, 80, 24);
        Drain();
        ASSERT_TRUE(window->IsOpen());
    }
    void TearDown() override
    {
        if (window) {
            // A test may have closed the window itself, so it is destroyed only if still open, but
            // deleted in either case. It goes before the owner it was opened over.
            if (window->IsOpen())
                window->DestroyCommon();
            delete window;
        }
        LAlert::SetPresenter(nullptr);
        // Taken off the owner while the owner still exists.
        receiver.InterWinMessageHandlerDestroy();
        owner.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    std::string Path(const std::string& name) const { return home.Root() + "/" + name; }
    // Lets the timers fire until the spectral engine is done.
    void Analyse()
    {
        // The engine's thread is given real time (a loaded machine under a
        // sanitizer needs much more than an idle one), but not forever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Both conditions are needed: the engine's thread may reach 100 before the window's timer
        // 1000 has seen it, and only the timer's handler finishes the work in the window and stops
        // the timer.
        while ((window->GetEngine().progress.load() < 100 || window->HasTimer(1000)) &&
               std::chrono::steady_clock::now() < deadline) {
            // The clock counts microseconds, so each round lets 50 ms pass for the timers without
            // waiting for them.
            m_clock.Advance(50000);
            Loop()->RunOnce(0);
            // Sleeps in real time only while the engine is still working, to leave the processor
            // to its thread. Once it is done, the remaining rounds just move the test clock.
            if (window->GetEngine().progress.load() < 100)
                usleep(2000);
        }
    }
    std::string Caption() const
    {
        char text[260] = {};
        LMacWindow::GetCaption(window->GetRootView(), text, sizeof text);
        return text;
    }
    void Render(int blocks)
    {
        // 512 frames of two interleaved channels. The contents are never looked at; rendering
        // serves to move the player's position on.
        std::vector<int32_t> out(2 * 512);
        for (int i = 0; i < blocks; ++i) {
            window->GetPlayer().GetLayer().RenderData(out.data(), 512);
            // A short real pause, so that the feeder thread can refill the player's buffer between
            // blocks.
            usleep(200);
        }
        // The player's notifications, such as reaching the end, wait in the main queue. Without
        // this drain the window would not hear of them and IsPlayerStarted() would not change at a
        // natural end.
        PMainQueue::GetMain().Drain();
    }
    void Key(unsigned value) { window->EvKeyDown(LKey(value)); }

    testsupport::ScratchHome home{"transcriberwindow"};
    LRecordingWindow owner;
    Receiver receiver;
    TestWindow* window = nullptr;
};

TEST_F(MVMusicTranscriberWindowTest, AWaveFileLoadsAndTheEngineIsPolledToItsEnd)
{
    const std::string wav = Path("tone.wav");
    // Stereo at 44,100 Hz on purpose: a mono file at 16,000 Hz would pass the checks below even if
    // nothing were converted.
    WriteTone(wav, 44100, 2, 8.0);
    window->CmFileOpen(wav.c_str());
    EXPECT_TRUE(window->IsLoaded());
    EXPECT_EQ(Caption(), "Music Transcriber - tone");
    EXPECT_STREQ(window->GetFilePath(), wav.c_str());
    // Every copy at 16,000 Hz in mono.
    EXPECT_EQ(window->GetPlaybackSource()->GetSampleRate(), 16000);
    EXPECT_EQ(window->GetPlaybackSource()->GetChannels(), 1);
    // The end is counted in converted samples: the file's 352,800 frames become 128,000.
    EXPECT_EQ(window->nEnd, 8 * 16000);
    EXPECT_EQ(window->GetEngine().sampleRate, 16000);
    // Longer than the 6 seconds shown: the bar's thumb is 6/8 of its range.
    EXPECT_EQ(window->nScrollThumb, 1500);
    EXPECT_TRUE(window->bScrollBarNeeded);
    // Timer 1000 polls the spectral engine and timer 1007 the neural pass. Only the first must be
    // gone after Analyse(), which does not wait for the neural one.
    EXPECT_TRUE(window->HasTimer(1000));
    EXPECT_TRUE(window->HasTimer(1007));
    Analyse();
    EXPECT_EQ(window->GetEngine().progress.load(), 100);
    EXPECT_FALSE(window->HasTimer(1000));
    EXPECT_TRUE(window->GetRoll().dataLoaded);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(MVMusicTranscriberWindowTest, AShortRecordingGetsNoNeuralPassAndItsProgressGoes)
{
    const std::string wav = Path("short.wav");
    // 0.5 s: fewer than 13,312 samples at 16,000 Hz.
    WriteTone(wav, 16000, 1, 0.5);
    window->CmFileOpen(wav.c_str());
    ASSERT_TRUE(window->IsLoaded());
    // At 256 samples a frame, 8,000 samples give only about 31 frames.
    EXPECT_LT(window->GetTranscriber().frameCount, 51u);
    EXPECT_FALSE(window->GetTranscriber().IsRunning());
    Analyse();
    // No pass was started, so its progress stays at 0. A timer that waited for 100 would run
    // forever, hence the check that 1007 has stopped.
    EXPECT_EQ(window->GetTranscriber().progress.load(), 0);
    // Nothing is to come: the neural timer stops with the engine's, and
    // with it the progress bar.
    EXPECT_FALSE(window->HasTimer(1007));
    // Half a second fits into the 6 seconds shown, so there is nothing to scroll.
    EXPECT_FALSE(window->bScrollBarNeeded);
}

TEST_F(MVMusicTranscriberWindowTest, FilesTheOpenerDoesNotKnowOrCannotReadChangeNothing)
{
    // A good file is loaded first, so that there is a path and a loaded state for the failures to
    // leave in place.
    const std::string wav = Path("first.wav");
    WriteTone(wav, 16000, 1, 1.0);
    window->CmFileOpen(wav.c_str());
    ASSERT_TRUE(window->IsLoaded());

    const std::string odd = Path("notes.xyz");
    std::ofstream(odd) << "nothing";
    window->CmFileOpen(odd.c_str());
    EXPECT_TRUE(window->GetInfoBar().IsShown());
    EXPECT_STREQ(window->GetInfoBar().GetText(), "Unable to load the given file(s)");
    EXPECT_STREQ(window->GetInfoBar().GetButton(0).text, "Got It");
    EXPECT_STREQ(window->GetFilePath(), wav.c_str());

    // A truncated WAV: one error, the engine unloaded, the flag as it was.
    const std::string bad = Path("bad.wav");
    std::ofstream(bad, std::ios::binary) << "RIFF\x10\0\0\0WAVEfmt ";
    window->CmFileOpen(bad.c_str());
    // One alert in all: the unknown extension before it was reported in the info bar alone and
    // added none.
    EXPECT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(window->GetEngine().frameCount, 0u);
    // The flag stays set although the engine now holds no frames, so IsLoaded() alone does not
    // tell that there is analysis data.
    EXPECT_TRUE(window->IsLoaded());
}

TEST_F(MVMusicTranscriberWindowTest, AMidiFileIsRenderedAndHandedToTheMainWindowAsAScore)
{
    // Capital letters in the extension count as ".mid".
    const std::string midi = Path("tune.MID");
    WriteMidi(midi);
    window->CmFileOpen(midi.c_str());
    ASSERT_TRUE(window->IsLoaded());
    EXPECT_STREQ(window->GetMidiPath(), midi.c_str());
    // The window keeps two paths for a MIDI file: the original in GetMidiPath(), which is handed
    // on, and the sound it actually loaded in GetFilePath().
    EXPECT_STRNE(window->GetFilePath(), midi.c_str());
    EXPECT_TRUE(window->GetInfoBar().IsShown());
    EXPECT_STREQ(window->GetInfoBar().GetText(), "MIDI files can also be opened on Duveziz as score.");
    EXPECT_STREQ(window->GetInfoBar().GetButton(0).text, "Import as Score");
    EXPECT_EQ(window->GetInfoBar().GetButton(0).command, 6026);
    // The four quarters last 2 seconds, so more than one second must have been rendered. The exact
    // length is left open.
    EXPECT_GT(window->nEnd, 16000);

    // The same command number as the info bar's button, so this takes the path a click takes.
    window->Command(6026, 0);
    ASSERT_EQ(receiver.messages.size(), 1u);
    EXPECT_EQ(receiver.messages[0].id, 90);
    EXPECT_EQ(receiver.messages[0].path, midi);

    // The panel clears the MIDI path, even when cancelled: nothing to hand.
    window->Command(1002, 0);
    // nextChoice is empty, so the panel was asked once and cancelled.
    EXPECT_EQ(window->browsed, 1);
    EXPECT_FALSE(window->GetInfoBar().IsShown());
    window->Command(6026, 0);
    EXPECT_EQ(receiver.messages.size(), 1u);
}

TEST_F(MVMusicTranscriberWindowTest, OpeningAgainWhileAnalysingStopsBothThreadsFirst)
{
    const std::string a = Path("a.wav"), b = Path("b.wav");
    // Thirty seconds of sound, to keep the analysis busy when the second file is opened with no
    // wait in between.
    WriteTone(a, 16000, 1, 30.0);
    WriteTone(b, 16000, 1, 2.0, 220.0);
    window->CmFileOpen(a.c_str());
    ASSERT_TRUE(window->IsLoaded());
    window->CmFileOpen(b.c_str());
    EXPECT_EQ(window->nEnd, 2 * 16000);
    // Checked right after the second open, before any polling: the engine must already hold the
    // new file's 32,000 samples and not the first one's 480,000.
    EXPECT_EQ(window->GetEngine().length, 2u * 16000u);
    Analyse();
    EXPECT_EQ(window->GetEngine().progress.load(), 100);
    EXPECT_EQ(Caption(), "Music Transcriber - b");
}

TEST_F(MVMusicTranscriberWindowTest, TheSlidersAreStoredWhenTheWindowCloses)
{
    window->TBSetPosition(kMVMTSpeedId, 75);
    window->TBSetPosition(kMVMTGainId, 40);
    window->TBSetPosition(kMVMTTuningId, 13);
    window->TBSetPosition(kMVMTThresholdId, 600);
    // Setting a slider's position does not stand for dragging it; these commands are what makes
    // the window take the value and rewrite its label. Speed and gain get no command here, and
    // still have to be stored on closing.
    window->Command(kMVMTCmTuning, 0);
    window->Command(kMVMTCmThreshold, 0);
    char text[260] = {};
    window->GetStaticText(kMVMTTuningLabelId, text);
    // The tuning slider has its zero at 10 and steps by tenths: 13 is 3 steps up, shown as +0.3
    // and stored as 3. The threshold counts thousandths, so 600 reads 0.600.
    EXPECT_STREQ(text, "Tuning (+0.3):");
    window->GetStaticText(kMVMTThresholdLabelId, text);
    EXPECT_STREQ(text, "AI Threshold (0.600):");
    window->DestroyCommon();
    const struct {
        const char* key;
        int value;
    } stored[] = {{"PlaySpeed", 75}, {"Gain", 40}, {"iTuning", 3}, {"iNNThreshold", 600}};
    // The fallback of -1 is none of the expected values, so a key that was never stored fails the
    // check.
    for (const auto& s : stored)
        EXPECT_EQ(LUserSettingGet<int>("Settings", s.key, -1), s.value) << s.key;
}

TEST_F(MVMusicTranscriberWindowTest, TheTransportIsAvailableOnlyOnceAFileIsLoaded)
{
    EXPECT_FALSE(window->IsControlEnabled(kMVMTLoopId));
    window->CmPlay();
    EXPECT_FALSE(window->GetPlayer().IsPlaying());
    EXPECT_FALSE(window->IsCoolButtonDown(kMVMTPlayId));
    // Any position other than 0 and nEnd would do; with nothing loaded both commands must leave it
    // alone.
    window->nPosition = 5000;
    window->CmRewind();
    window->CmGotoEnd();
    EXPECT_EQ(window->nPosition, 5000);
    const std::string wav = Path("tone.wav");
    WriteTone(wav, 16000, 1, 1.0);
    window->CmFileOpen(wav.c_str());
    EXPECT_TRUE(window->IsControlEnabled(kMVMTLoopId));
    EXPECT_EQ(window->nPosition, 0);
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTStopId));
}

TEST_F(MVMusicTranscriberWindowTest, TheViewsMessagesReachTheirTargets)
{
    const std::string wav = Path("tone.wav");
    WriteTone(wav, 16000, 1, 10.0);
    window->CmFileOpen(wav.c_str());
    window->EvInterWinMessage(206, MusicTranscriberNoteFSharp, 0);
    EXPECT_EQ(window->GetNoteWindow().note, MusicTranscriberNoteFSharp);
    window->EvInterWinMessage(212, 7, 0);
    EXPECT_TRUE(window->GetRoll().IsHighlightShown());
    EXPECT_EQ(window->GetRoll().GetHighlightedSemitone(), 7);
    window->EvInterWinMessage(213, 0, 0);
    EXPECT_FALSE(window->GetRoll().IsHighlightShown());
    window->EvInterWinMessage(214, 40000, 0);
    EXPECT_EQ(window->nPosition, 40000);
    // The time under the pointer moves the roll's cursor, at 16,000 Hz.
    double seconds = 1.5;
    // The message carries the address of a double, not the number itself, so the variable must
    // live until the call returns. 1.5 s at 16,000 Hz is sample 24,000.
    window->EvInterWinMessage(209, reinterpret_cast<long>(&seconds), 0);
    EXPECT_TRUE(window->GetRoll().IsTimeCursorShown());
    EXPECT_EQ(window->GetRoll().GetTimeCursor(), 24000);
    window->EvInterWinMessage(211, 0, 0);
    EXPECT_FALSE(window->GetRoll().IsTimeCursorShown());

    // The wave view and the time axis closed from their menus stay closed.
    window->EvInterWinMessage(216, 0, 0);
    window->EvInterWinMessage(217, 0, 0);
    EXPECT_FALSE(window->bShowWave);
    EXPECT_FALSE(window->bShowTimeAxis);
    char text[16] = {};
    LUserSettingGetString("Settings", "bShowWaveWindow", "", text);
    // The fallback read above is an empty string, so "0" shows that the choice was really written
    // and not merely assumed.
    EXPECT_STREQ(text, "0");
    LUserSettingGetString("Settings", "bShowTimeAxis", "", text);
    EXPECT_STREQ(text, "0");
}

TEST_F(MVMusicTranscriberWindowTest, TheSettingsSheetsChangesAreAppliedOnOK)
{
    const std::string wav = Path("tone.wav");
    WriteTone(wav, 16000, 1, 10.0);
    window->CmFileOpen(wav.c_str());
    window->CmPlay();
    // Cancelled: playback stopped, nothing else.
    window->CmSettings();
    // The sheet list is still empty, so this call counts as a cancel, yet playback has already
    // been stopped by then.
    EXPECT_EQ(window->sheets, 1);
    EXPECT_FALSE(window->GetPlayer().IsPlaying());
    EXPECT_EQ(window->nOrientation, MusicTranscriberHorizontal);

    // Values are given as the text the settings store. The window changes only because CmSettings
    // reads them again after OK.
    window->sheet = {{"RewindSpeed", "250"},  {"iOrientation", "1"},     {"bShowTimeAxis", "0"},
                     {"bShowNoteLines", "1"}, {"TranscriberBGColor", "255"}};
    window->CmSettings();
    EXPECT_EQ(window->nRewindSpeed, 250);
    EXPECT_EQ(window->nOrientation, MusicTranscriberVertical);
    EXPECT_EQ(window->GetRoll().orientation, MusicTranscriberVertical);
    EXPECT_FALSE(window->bShowTimeAxis);
    EXPECT_TRUE(window->GetRoll().showNoteLines);
    // Blue, green, red: 255 is pure red.
    EXPECT_EQ(window->GetRoll().GetBackgroundColor().red >> 8, 255);
    EXPECT_EQ(window->GetRoll().GetBackgroundColor().blue, 0);
}

TEST_F(MVMusicTranscriberWindowTest, EscapeAndCommandWCloseTheWindow)
{
    for (unsigned key : {LKeyValueOfCode(kLKeyCodeEscape), unsigned('W' | kLKeyCommand)}) {
        // The window is still open from SetUp for the first key; for the second it has to be
        // opened again, which also shows that it can be reused after closing.
        if (!window->IsOpen())
            window->OpenModeless(owner.GetRootView(), "MusicTranscriber", 110, 32, 80, 24);
        Drain();
        ASSERT_TRUE(window->IsOpen());
        EXPECT_TRUE(window->EvKeyDown(LKey(key)));
        Drain();
        EXPECT_FALSE(window->IsOpen()) << key;
    }
    // A key of no table is not taken.
    window->OpenModeless(owner.GetRootView(), "MusicTranscriber", 110, 32, 80, 24);
    Drain();
    // The false result is what tells the caller that the key is still free for others.
    EXPECT_FALSE(window->EvKeyDown(LKey('Q')));
    EXPECT_FALSE(window->EvKeyRepeat(LKey('Q')));
}

// ---- Transport

class MVMusicTranscriberTransportTest : public MVMusicTranscriberWindowTest {
protected:
    void SetUp() override
    {
        MVMusicTranscriberWindowTest::SetUp();
        // A fatal failure in the base SetUp ends only that function. Without this check the lines
        // below could use a null window.
        if (HasFatalFailure())
            return;
        const std::string wav = Path("tone.wav");
        WriteTone(wav, 16000, 1, 10.0);
        window->CmFileOpen(wav.c_str());
        ASSERT_TRUE(window->IsLoaded());
        receiver.messages.clear();
        // Registration is changed from message 90 to 221, so these tests count only the requests
        // to stop the main window's playback.
        receiver.InterWinMessageHandlerDestroy();
        receiver.HandleInterWinMessage(owner, 221);
    }
};

TEST(MVMusicTranscriberVolume, TheSliderMapsToDecibelsWithSilenceAtTheBottom)
{
    // The bottom is a cliff and not a slope: levels 0 to 2 all give -127 dB, and level 3 jumps up
    // to -47. The entries on both sides of the step keep it in place.
    const struct {
        int level, dB;
    } cases[] = {{0, -127}, {1, -127}, {2, -127}, {3, -47}, {50, -24}, {99, -1}, {100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MVMusicTranscriberWindow::VolumeSliderToDB(c.level), c.dB) << c.level;
}

TEST_F(MVMusicTranscriberTransportTest, PlayStartsAtThePositionStopKeepsThePlayersPosition)
{
    window->nPosition = 32000;
    window->SetVolumeLevel(50);
    window->CmPlay();
    ASSERT_TRUE(window->GetPlayer().IsPlaying());
    EXPECT_TRUE(window->IsPlayerStarted());
    EXPECT_EQ(window->nPlayVolumeDB, -24);
    EXPECT_EQ(window->GetPlayer().GetLayer().GetPlayVolume().Get(), -24);
    // The main window is told to stop its own playback.
    ASSERT_EQ(receiver.messages.size(), 1u);
    EXPECT_EQ(receiver.messages[0].id, 221);
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTPlayId));
    // The player's feeder fills its buffer on a thread of its own: on a
    // loaded machine the first blocks may come before any sound does.
    long long heard = 32000;
    // Goes on until the position has passed the start, with a cap so that a player that never
    // moves fails the test and does not hang it.
    for (int i = 0; i < 10000 && heard <= 32000; ++i) {
        Render(1);
        heard = window->GetPlayer().GetLayer().GetPositionSample();
    }
    EXPECT_GT(heard, 32000);
    window->CmStop();
    EXPECT_FALSE(window->GetPlayer().IsPlaying());
    // Equality is exact because the virtual output moves only when it is rendered, and nothing is
    // rendered between reading heard and stopping.
    EXPECT_EQ(window->nPosition, heard);
    EXPECT_TRUE(window->bStoppedByUser);
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTStopId));
    EXPECT_FALSE(window->IsCoolButtonDown(kMVMTPlayId));
}

TEST_F(MVMusicTranscriberTransportTest, PlayAtTheEndStartsAgainFromTheStartOrTheLoopStart)
{
    window->nPosition = window->nEnd;
    window->CmPlay();
    ASSERT_TRUE(window->GetPlayer().IsPlaying());
    // A bound and not 0, which leaves room for the position to have moved on already.
    EXPECT_LT(window->nPosition, 16000);
    window->CmStop();

    // A loop on with both marks: from the loop start, wherever the position.
    MVMTTFFTWindow& roll = window->GetRoll();
    roll.loopStart = 48000;
    roll.loopEnd = 64000;
    roll.loopStartSet = roll.loopEndSet = true;
    window->bLoopOn = true;
    window->nPosition = 100;
    window->CmPlay();
    ASSERT_TRUE(window->GetPlayer().IsPlaying());
    EXPECT_EQ(window->nPosition, 48000);
    EXPECT_GE(window->GetPlayer().GetLayer().GetPositionSample(), 48000);
    window->CmStop();
    // CmRestart goes back to the loop start as well, not to 0, while the loop is on with both
    // marks set.
    window->nPosition = window->nEnd;
    window->CmRestart();
    EXPECT_EQ(window->nPosition, 48000);
}

TEST_F(MVMusicTranscriberTransportTest, TheNaturalEndMovesToTheEndAndLatchesStop)
{
    // Only 4,000 samples, a quarter of a second, are left, so the end comes after a few blocks.
    window->nPosition = window->nEnd - 4000;
    window->CmPlay();
    ASSERT_TRUE(window->GetPlayer().IsPlaying());
    for (int i = 0; i < 10000 && window->IsPlayerStarted(); ++i)
        Render(1);
    EXPECT_FALSE(window->IsPlayerStarted());
    EXPECT_EQ(window->nPosition, window->nEnd);
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTStopId));
    EXPECT_FALSE(window->IsCoolButtonDown(kMVMTPlayId));
}

TEST_F(MVMusicTranscriberTransportTest, RewindAndFastForwardStepAndClamp)
{
    // 500 ms at the player's rate: without a source the player counts
    // 44,100 Hz.
    window->nPosition = 10000;
    // 10,000 - 22,050 would be negative, so the position is held at 0.
    window->CmRewind();
    EXPECT_EQ(window->nPosition, 0);
    window->CmFastForward();
    EXPECT_EQ(window->nPosition, 22050);
    window->nPosition = window->nEnd - 10;
    window->CmFastForward();
    EXPECT_EQ(window->nPosition, window->nEnd);

    // Press and hold: one step per start, through the 25 ms timer.
    window->nPosition = 30000;
    window->Command(kMVMTCmFastForwardStart, 0);
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTFastForwardId));
    // 30 ms, just past the 25 ms timer, so exactly one step falls due.
    m_clock.Advance(30000);
    Loop()->RunOnce(0);
    EXPECT_EQ(window->nPosition, 30000 + 22050);
    // A key repeat asks for the next step while the button is held. The key-up below ends the
    // hold, releases the button and stops timer 1002.
    window->EvKeyRepeat(LKey(LKeyValueOfCode(kLKeyCodeRight)));
    m_clock.Advance(30000);
    Loop()->RunOnce(0);
    EXPECT_EQ(window->nPosition, 30000 + 2 * 22050);
    window->EvKeyUp(LKey(LKeyValueOfCode(kLKeyCodeRight)));
    EXPECT_FALSE(window->IsCoolButtonDown(kMVMTFastForwardId));
    EXPECT_FALSE(window->HasTimer(1002));
}

TEST_F(MVMusicTranscriberTransportTest, HoldingFastForwardWhilePlayingPausesAndResumes)
{
    window->nPosition = 16000;
    window->CmPlay();
    ASSERT_TRUE(window->GetPlayer().IsPlaying());
    window->CmFastForwardStart();
    EXPECT_FALSE(window->GetPlayer().IsPlaying());
    // Remembers that playback was interrupted by the hold. CmFastForwardEnd() reads it to start
    // again and then clears it, so a hold begun while stopped does not start playing.
    EXPECT_TRUE(window->bResumeAfterwards);
    m_clock.Advance(30000);
    Loop()->RunOnce(0);
    window->CmFastForwardEnd();
    EXPECT_TRUE(window->GetPlayer().IsPlaying());
    EXPECT_FALSE(window->bResumeAfterwards);
    // The step at the playing source's rate, 16,000 Hz.
    EXPECT_GE(window->nPosition, 16000 + 8000);
}

TEST_F(MVMusicTranscriberTransportTest, ScrubStartsAwayFromZeroAndTurnsIntoPlaying)
{
    // Shift+Space at position 0: nothing.
    Key(' ' | kLKeyShift);
    EXPECT_FALSE(window->GetPlayer().IsPlaying());

    // Scrubbing needs a position above 0, as the refused attempt before shows.
    window->nPosition = 80000;
    Key(' ' | kLKeyShift);
    ASSERT_TRUE(window->IsScrubbing());
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTScrubId));
    EXPECT_FALSE(window->IsCoolButtonDown(kMVMTStopId));
    ASSERT_EQ(receiver.messages.size(), 1u);
    EXPECT_EQ(receiver.messages[0].id, 221);
    // A fast-forward tick while scrubbing moves an eighth of the step.
    window->CmFastForward();
    // 500 ms at the source's 16,000 Hz is 8,000 samples, and an eighth of that is 1,000, so the
    // position becomes 81,000.
    EXPECT_EQ(window->nPosition, 80000 + 8000 / 8);
    // Scrub again: playing from the position.
    window->CmScrub();
    EXPECT_FALSE(window->IsScrubbing());
    EXPECT_TRUE(window->GetPlayer().IsPlaying());
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTPlayId));
    EXPECT_GE(window->GetPlayer().GetLayer().GetPositionSample(), 80000);
    window->CmStop();
    EXPECT_FALSE(window->GetPlayer().IsPlaying());
}

TEST_F(MVMusicTranscriberTransportTest, CommandLeftTogglesPlayAndStopAndEndGoesToTheEnd)
{
    Key(LKeyValueOfCode(kLKeyCodeLeft, kLKeyCommand));
    EXPECT_TRUE(window->GetPlayer().IsPlaying());
    Key(LKeyValueOfCode(kLKeyCodeLeft, kLKeyCommand));
    EXPECT_FALSE(window->GetPlayer().IsPlaying());
    Key(LKeyValueOfCode(kLKeyCodeEnd));
    EXPECT_EQ(window->nPosition, 10 * 16000);
    Key(LKeyValueOfCode(kLKeyCodeHome));
    EXPECT_EQ(window->nPosition, 0);
}

TEST_F(MVMusicTranscriberTransportTest, SpeedRestartsPlaybackGainChangesOnlyTheDrawing)
{
    window->nPosition = 16000;
    window->CmPlay();
    ASSERT_TRUE(window->GetPlayer().IsPlaying());
    window->TBSetPosition(kMVMTSpeedId, 50);
    // Carries out the slider change. The speed becomes 50 / 100 = 0.5, and playback must be
    // running again when the call returns.
    window->Command(kMVMTCmSpeed, 0);
    EXPECT_DOUBLE_EQ(window->dSpeed, 0.5);
    EXPECT_TRUE(window->GetPlayer().IsPlaying());
    char text[260] = {};
    window->GetStaticText(kMVMTSpeedLabelId, text);
    EXPECT_STREQ(text, "Speed (50%):");
    const int volume = window->nPlayVolumeDB;
    window->TBSetPosition(kMVMTGainId, 30);
    window->Command(kMVMTCmGain, 0);
    EXPECT_EQ(window->GetRoll().gain, 30);
    EXPECT_FLOAT_EQ(window->GetRoll().gainFactor, 0.3f);
    // Gain scales only what the roll draws (30 gives a factor of 0.3); the playing volume must
    // stay as it was.
    EXPECT_EQ(window->nPlayVolumeDB, volume);
    window->CmStop();
}

TEST_F(MVMusicTranscriberTransportTest, LoopMessagesSetTheFlagAndRestartAtTheLoopStart)
{
    MVMTTFFTWindow& roll = window->GetRoll();
    roll.loopStart = 32000;
    roll.loopEnd = 48000;
    roll.loopStartSet = roll.loopEndSet = true;
    // Well outside the loop of 32,000 to 48,000, so a position of 32,000 after message 219 can
    // only come from restarting at the loop start.
    window->nPosition = 100000;
    window->CmPlay();
    window->EvInterWinMessage(219, 0, 0);
    EXPECT_TRUE(window->bLoopOn);
    EXPECT_TRUE(window->IsCoolButtonDown(kMVMTLoopId));
    EXPECT_TRUE(window->GetPlayer().IsPlaying());
    EXPECT_EQ(window->nPosition, 32000);
    window->EvInterWinMessage(220, 0, 0);
    EXPECT_FALSE(window->bLoopOn);
    EXPECT_FALSE(window->IsCoolButtonDown(kMVMTLoopId));
    window->CmStop();
}

// ---- Layout

class MVMusicTranscriberLayoutTest : public MVMusicTranscriberWindowTest {
protected:
    // An id without a control gives an empty rectangle, so a missing control shows up as a failed
    // comparison and not as a crash.
    PRect Frame(int id) const
    {
        PView* view = window->GetControlHandle(id);
        return view ? view->GetFrame() : PRect{};
    }
    bool Shown(int id) const
    {
        PView* view = window->GetControlHandle(id);
        return view && !view->IsHidden();
    }
    // Lays the controls out for a given size without resizing the window itself, so any width can
    // be tried.
    void Layout(int w, int h) { window->LayoutControls(w, h); }
};

TEST_F(MVMusicTranscriberLayoutTest, TheUpperAreaOfEachOrientation)
{
    Layout(1200, 700);
    const PRect keys = Frame(kMVMTKeyboardId), roll = Frame(kMVMTRollId), axis = Frame(kMVMTTimeAxisId);
    const PRect wave = Frame(kMVMTWaveId);
    // Orientation 0: the keyboard at the left, the time axis below the roll.
    EXPECT_EQ(keys.origin.x, 0);
    EXPECT_EQ(roll.origin.x, keys.size.width);
    EXPECT_EQ(roll.size.height, keys.size.height);
    EXPECT_EQ(axis.origin.y, roll.origin.y + roll.size.height);
    EXPECT_GT(axis.size.height, 0);

    // Without the time axis and the wave view the roll takes their room.
    window->bShowTimeAxis = false;
    window->bShowWave = false;
    Layout(1200, 700);
    // If the wave view had no height, the roll moving into its room would prove nothing. The
    // frames taken before are copies, so they still hold the first layout.
    ASSERT_GT(wave.size.height, 0);
    const PRect alone = Frame(kMVMTRollId);
    EXPECT_EQ(alone.origin.y, wave.origin.y) << "the roll moves up into the wave view's room";
    EXPECT_EQ(alone.origin.y + alone.size.height, axis.origin.y + axis.size.height) << "and down into the axis's";
    EXPECT_EQ(Frame(kMVMTKeyboardId).size.height, alone.size.height);

    // Orientation 1: the keyboard below the roll, the axis at its left.
    window->bShowTimeAxis = true;
    window->SetOrientation(MusicTranscriberVertical);
    Layout(1200, 700);
    const PRect vRoll = Frame(kMVMTRollId), vKeys = Frame(kMVMTKeyboardId), vAxis = Frame(kMVMTTimeAxisId);
    EXPECT_EQ(vAxis.origin.x, 0);
    EXPECT_EQ(vRoll.origin.x, vAxis.size.width);
    EXPECT_EQ(vKeys.origin.y, vRoll.origin.y + vRoll.size.height);
    EXPECT_EQ(vKeys.size.width, vRoll.size.width);
    // The keyboard does not share the roll's orientation value: it is 0 here, while the roll is
    // vertical.
    EXPECT_EQ(window->GetKeyboard().orientation, 0);
    EXPECT_EQ(window->GetRoll().orientation, MusicTranscriberVertical);
}

TEST_F(MVMusicTranscriberLayoutTest, TheStripHidesWhatDoesNotFit)
{
    Layout(2400, 700);
    EXPECT_TRUE(Shown(kMVMTTimeDisplayId));
    EXPECT_TRUE(Shown(kMVMTLevelId));
    const PRect threshold = Frame(kMVMTThresholdId);
    // The slider's unit is 13.3 character widths rounded to the nearest pixel: with a width of 8
    // that is 106, so the threshold slider at full size is 212 wide.
    const int sw = int(13.3 * window->GetCharWidthPixels() + 0.5);
    EXPECT_EQ(int(threshold.size.width), 2 * sw);

    // Room for the read-out but not for the meter.
    const PRect time = Frame(kMVMTTimeDisplayId);
    const int g = int(1.25 * window->GetCharWidthPixels() + 0.5);
    const int meterMin = int(14 * window->GetCharWidthPixels() + 0.5);
    // The width at which the meter would get one pixel less than its minimum: right edge of the
    // read-out, a gap, meterMin - 1, and 2 pixels of margin at the right.
    const int justTime = int(time.origin.x + time.size.width) + g + meterMin - 1 + 2;
    Layout(justTime, 700);
    EXPECT_TRUE(Shown(kMVMTTimeDisplayId));
    EXPECT_FALSE(Shown(kMVMTLevelId));

    // Narrower: both go, and the threshold slider shrinks to the edge.
    const int narrow = int(threshold.origin.x) + sw;
    Layout(narrow, 700);
    EXPECT_FALSE(Shown(kMVMTTimeDisplayId));
    EXPECT_FALSE(Shown(kMVMTLevelId));
    // The slider ends 2 pixels before the edge. As narrow is its left side plus sw, its width
    // comes to sw - 2, less than half of its full 2 * sw.
    EXPECT_EQ(int(Frame(kMVMTThresholdId).size.width), narrow - 2 - int(threshold.origin.x));
}

TEST_F(MVMusicTranscriberLayoutTest, TheVerticalScrollBarAtTheTopShowsTheEnd)
{
    const std::string wav = Path("long.wav");
    WriteTone(wav, 16000, 1, 20.0);
    // Set before loading, so that the file is opened straight into the vertical layout with its
    // own scroll bar.
    window->SetOrientation(MusicTranscriberVertical);
    window->CmFileOpen(wav.c_str());
    ASSERT_TRUE(window->IsLoaded());
    EXPECT_TRUE(Shown(kMVMTVScrollId));
    EXPECT_FALSE(Shown(kMVMTHScrollId));
    window->SBSetPosition(kMVMTVScrollId, 0);
    window->Command(kMVMTCmScroll, 0);
    EXPECT_EQ(window->nPosition, 20 * 16000);
    // The bar follows the position back: the bottom is the start.
    window->SetScrollBar(0);
    // The bar's position is that of the thumb's upper edge, so its largest value is the range of
    // 2,000 less the thumb, and that is where sample 0 lies.
    EXPECT_EQ(window->SBGetPosition(kMVMTVScrollId), 2000 - window->nScrollThumb);
    // Switching stores the orientation and swaps the bars.
    window->EvInterWinMessage(207, 0, 0);
    EXPECT_EQ(LUserSettingGet<int>("Settings", "iOrientation", -1), 0);
    EXPECT_TRUE(Shown(kMVMTHScrollId));
    EXPECT_FALSE(Shown(kMVMTVScrollId));
}

} // namespace
