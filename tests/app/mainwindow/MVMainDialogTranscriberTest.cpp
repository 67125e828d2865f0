// The main window's Transcribe command and what the transcriber sends it:
// one window at a time, brought forward while open and replaced once
// closed; its file panel asked for a recording; a MIDI file handed back
// loads as a score; the transcriber's playback stops the main window's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/MVTranscriberOwnedWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "library/sound/LSoundFilePCM.h"
#include "mac/windows/LMonitorInfo.h"
#include "mac/drawing/LPaintTypes.h"
#include "tests/library/midi/LMidiFileFixtures.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVNoteList.h"

namespace {

class StopCountingMain : public MainDialog {
public:
    void CmStop() override
    {
        ++stops;
        MainDialog::CmStop();
    }
    int stops = 0;
};

void WriteTone(const std::string& path, double seconds)
{
    LSoundSink sink = LWaveFile::OpenSinkPCM(path.c_str(), 16000, 1, 16);
    std::vector<float> samples(static_cast<size_t>(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * float(std::sin(2 * M_PI * 440.0 * double(i) / 16000));
    sink->Write(samples.data(), static_cast<long long>(samples.size()));
    sink.Close();
}

class MVMainDialogTranscriberTest : public mvtest::MVMainDialogFixture {
protected:
    std::unique_ptr<MainDialog> MakeMain() override { return std::make_unique<StopCountingMain>(); }
    StopCountingMain& Main() { return static_cast<StopCountingMain&>(*main); }
    MVTranscriberOwnedWindow* Transcriber() const
    {
        return dynamic_cast<MVTranscriberOwnedWindow*>(main->pTranscriberWindow);
    }
    // The transcriber's first turn of the loop: timer 1005 opens the panel.
    void OpenTranscriber()
    {
        main->Command(5001, 0);
        Drain();
        m_clock.Advance(1000);
        Loop()->RunOnce(0);
        Drain();
    }
    void TearDown() override
    {
        if (Transcriber())
            Transcriber()->GetPlayer().StopPlaying();
        mvtest::MVMainDialogFixture::TearDown();
    }
};

TEST_F(MVMainDialogTranscriberTest, TranscribeOpensOneWindowThatAsksForARecording)
{
    const std::string wav = Doc("tone.wav");
    WriteTone(wav, 2.0);
    ChoosePaths({wav});
    OpenTranscriber();
    MVTranscriberOwnedWindow* first = Transcriber();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsOpen());
    EXPECT_STREQ(first->GetName(), "MusicTranscriber");
    // Its first size: 160 characters wide and 56 high (46 and the frame's
    // 10), of which the screen may cut the last few.
    LRectangle monitor;
    LMonitorInfo::GetMonitorRect(main->GetRootView(), monitor);
    int w = 0, h = 0;
    first->GetClientSize(w, h);
    EXPECT_EQ(w, std::min(LPaintRoundSize(160 * first->GetCharWidthPixels()), monitor.right - monitor.left));
    EXPECT_GT(h, LPaintRoundSize(50 * first->GetCharHeightPixels()));
    EXPECT_EQ(panels, std::vector<std::string>{"Open Audio File"});
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_STREQ(first->GetFilePath(), wav.c_str());

    // Open: brought forward, not made again.
    main->Command(5001, 0);
    Drain();
    EXPECT_EQ(Transcriber(), first);
    EXPECT_EQ(panels.size(), 1u);

    // Closed: a new one, which asks again.
    first->CloseWithCommand(kCmCancel);
    Drain();
    ChoosePaths({});
    OpenTranscriber();
    ASSERT_NE(Transcriber(), nullptr);
    EXPECT_TRUE(Transcriber()->IsOpen());
    EXPECT_FALSE(Transcriber()->IsLoaded());
    EXPECT_EQ(panels.size(), 2u);
}

TEST_F(MVMainDialogTranscriberTest, AMidiFileHandedBackLoadsAsAScoreAndPlaybackStopsTheMainWindows)
{
    using namespace midifixture;
    const std::string midi = Doc("song.mid");
    std::string track;
    for (int note : {67, 69, 71}) {
        track += Bytes({0x00, 0x90, note, 90});
        track += Vlq(960) + Bytes({0x80, note, 0});
    }
    track += EndOfTrack();
    std::ofstream(midi, std::ios::binary) << Header(0, 1, 480) + Chunk(track);
    ChoosePaths({midi});
    OpenTranscriber();
    ASSERT_NE(Transcriber(), nullptr);
    ASSERT_TRUE(Transcriber()->IsLoaded());

    // Its playback first: the main window is told to stop its own.
    Transcriber()->GetPlayer().GetLayer().SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    const int stops = Main().stops;
    Transcriber()->CmPlay();
    EXPECT_EQ(Main().stops, stops + 1);
    Transcriber()->CmStop();

    Transcriber()->Command(6026, 0);
    Drain();
    EXPECT_FALSE(Transcriber()->IsWindowVisible());
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(mvtest::NoteListText(*Focused()),
              "0 0 0.0000 67 2.0000\n0 0 2.0000 69 2.0000\n0 0 4.0000 71 2.0000\n");

    // And the other way: the score's Play stops the recording.
    Transcriber()->CmPlay();
    ASSERT_TRUE(Transcriber()->GetPlayer().IsPlaying());
    main->CmPlay();
    EXPECT_FALSE(Transcriber()->GetPlayer().IsPlaying());
    main->CmStop();
}

} // namespace
