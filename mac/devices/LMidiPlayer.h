#pragma once

// Plays an in-memory MIDI song in real time on a thread of its own,
// through the software synthesizer (a synthesizer source on a sound player
// of its own) or a port of the ALSA sequencer, in windows of 100 ms with
// absolute waits on the process clock. Listeners hear about it on the main
// thread.

#include <atomic>
#include <cstdint>

#include "library/core/LCountedPtr.h"
#include "library/core/LQueuedNotify.h"
#include "library/core/LThread.h"
#include "library/midi/LMidiSong.h"
#include "library/sound/LSoundSource.h"
#include "library/sound/LSoundTime.h"
#include "platform/sound/PMidiOutput.h"

class PSynthRender;
class LSoundPlayerLLCA;
template <class L>
class LSoundPlayerTemplate;
class LMacWindow;
using LWindow = LMacWindow;

class LMidiPlayerNotify {
public:
    virtual ~LMidiPlayerNotify() = default;
    virtual void mpntfPlay() {}
    virtual void mpntfStop(bool finished) { (void)finished; }
    virtual void mpntfPause() {}
    virtual void mpntfTime(LSoundTime time, long value) { (void)time, (void)value; }
    virtual void mpntfEvent(long userValue) { (void)userValue; }
    virtual void mpntfEnd() {}
};

// The synthesizer's entry in the device list; the older name is accepted
// from the stored setting.
extern const char kMidiSoftwareSynthName[];
extern const char kMidiSoftwareSynthOldName[];
constexpr const char* kMidiDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// Where the synthesizer's SoundFont is named: section "Settings"; an empty
// or missing value means the default above.
constexpr const char* kMidiSoundFontSection = "Settings";
constexpr const char* kMidiSoundFontKey = "szSoundFontPath";

// A device by index: 0 to N - 1 the sequencer's writable ports (sorted by
// client and port, read afresh), N or more the synthesizer.
struct LMidiPlayDevice {
    uint32_t index = 0;
    static uint32_t GetPortCount();
    // The entry's name into a 260-byte buffer.
    static void GetName(uint32_t index, char* buffer);
    // The index of a stored device name; the synthesizer for an unknown one.
    static uint32_t FindByName(const char* name);
    // Clears the pull-down list, adds the ports and then the synthesizer
    // (an entry's position is its index) and selects the first entry.
    static void PDLFill(LWindow& window, int id);
};

// The software synthesizer as a source without end. Messages queued with
// their due time on the process clock sound at the frame of that time
// (frame 0 at the anchor), sample-exact; a message due at 0 or already
// late sounds at the start of the next read. Paced, a read renders piece
// by piece, each waiting until its first frame is no more than the pace
// ahead of the clock, so that what a player buffers stays short and live
// input is heard soon. The output is kept within full scale by a limiter
// without look-ahead, so that no player puts a delaying one after it.
class LSRCMidiSynth : public LSoundSourceBase {
public:
    static constexpr unsigned kQueueCapacity = 4096;
    // The frames rendered after one wait of the pace.
    static constexpr long long kPaceFrames = 256;

    // Takes the renderer (which may be null: silence, error code 4).
    LSRCMidiSynth(PSynthRender* render, int rate);
    ~LSRCMidiSynth() override;

    // False when the queue is full or the message is not 1 to 3 bytes.
    bool Queue(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds);
    // Drops the queued messages of a channel (all notes off follows).
    void DropQueued(int channel);
    // Silences every voice at once: the queue is dropped, the frames of the
    // read under way are silence from its start, the voices are cut at the
    // next piece, and the anchor moves so that the current frame is now.
    void Silence();
    void SetAnchor(int64_t monotonicMicroseconds);
    void SetPace(int64_t aheadMicroseconds) { m_pace = aheadMicroseconds; }
    void SetGain(double gain);

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return INT64_MAX / 4; }
    bool ControlMessage(int code, long* value) override;

private:
    struct Message {
        int64_t due;
        uint8_t bytes[3];
        uint8_t count;
    };
    long long FrameOf(int64_t due) const;
    void RenderSpan(float* out, long long frames);

    PSynthRender* m_render;
    float* m_stereo = nullptr; // 2 x 8,192
    Message* m_queue = nullptr;
    unsigned m_head = 0, m_count = 0; // m_queue[m_head .. m_head + m_count), by due time
    LLockObject m_lock;
    int64_t m_anchor = 0;
    bool m_anchored = false;
    int64_t m_pace = 0;
    long long m_position = 0;
    std::atomic<bool> m_silence{false};
};

// The "Software Synthesizer" device: a synthesizer source played by a
// sound player of its own on the default audio output.
class LMidiSynthOutput : public PMidiOutput {
public:
    // Ahead of the clock the synthesizer renders, paced.
    static constexpr int64_t kPaceMicroseconds = 100000;
    // A silence: the fade of what sounds, and what the device keeps of the
    // frames it has not played (both at 44,100 frames a second).
    static constexpr int kFadeFrames = 220;
    static constexpr int kKeepFrames = 256;

    LMidiSynthOutput(const char* soundFont, double gain);
    ~LMidiSynthOutput() override;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_player != nullptr; }
    bool Send(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds) override;
    // The synthesizer's gain, now and for the next opening.
    void SetGain(double gain);
    // What was rendered ahead fades out at once (a few milliseconds) and the
    // voices are cut: a stop is heard when it is made, not a buffer later.
    void Silence() override;
    // The pace and one paced piece: a message handed over this early is
    // queued before its frame is rendered.
    int64_t GetLeadMicroseconds() const override;
    // An ALSA PCM name for the sound player instead of the default device
    // (tests and tools); null or "" the default.
    void SetOutputName(const char* name);

private:
    char m_soundFont[260] = {};
    char m_outputName[260] = {};
    double m_gain;
    // Set by a silence until a message that starts something.
    std::atomic<bool> m_silent{false};
    LSRCMidiSynth* m_synth = nullptr; // owned by m_source
    LSoundSource m_source;
    LSoundPlayerTemplate<LSoundPlayerLLCA>* m_player = nullptr;
};

class LMidiPlayer : public LThread, public LQueuedNotifyDataHandler {
public:
    enum State : int { kStopped = 0, kStopping = 1, kPaused = 2, kPlaying = 3 };

    LMidiPlayer();
    ~LMidiPlayer() override;

    bool SetDevice(const LMidiPlayDevice& device) { return Open(device.index); }
    // Opens the device; false (logged) when it cannot be opened.
    bool Open(unsigned index);
    // The device the next opening uses; an open output moves to it now.
    void SelectDevice(unsigned index);
    unsigned GetDeviceIndex() const { return m_deviceIndex; }
    void Close();
    bool IsOutputOpen() const;
    // Tests and the tools give an output of their own; the player owns it.
    void SetOutput(PMidiOutput* output);
    // The SoundFont of the synthesizer; null or empty: the one the
    // settings name (kMidiSoundFontKey), else the default.
    void SetSoundFont(const char* path);
    const char* GetSoundFont() const { return m_soundFont; }
    // The synthesizer's gain, 0 to 127 (127: the synthesizer's own level);
    // never the system volume.
    void SetVolume(uint8_t volume) { m_volume = volume > 127 ? 127 : volume; }

    void SetNotify(LMidiPlayerNotify* notify) { m_notify = notify; }
    void SetSong(const LMidiSong& song);
    bool Start() { return Start(0); }
    bool Start(unsigned ms);
    bool Pause();
    bool Stop();
    bool Seek(unsigned ms);
    bool PutPrepare();
    void PutUnprepare();
    bool Put(const LMidiEvent& event);
    bool SendEventToMIDIDevice(const LMidiEvent& event, int64_t dueMicroseconds);
    void SendNoteOffAll();
    int GetState() const { return m_state.load(); }
    int64_t GetPosition() const { return m_position.load(); }
    // The song time in milliseconds sounding now, by the clock from the
    // first event sent; the read position while nothing has been sent.
    int64_t GetPlayingPosition() const;
    bool IsFinished() const { return m_finished.load(); }

    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override;

protected:
    void ThreadFunction() override;

private:
    LQueuedNotifyDataSender m_sender;
    std::atomic<int64_t> m_position{0};
    std::atomic<bool> m_finished{false};
    // The clock (microseconds) at which the song's time m_originMs sounds;
    // 0 until the first event of a start or a resume is timed.
    std::atomic<int64_t> m_originDue{0};
    std::atomic<int64_t> m_originMs{0};
    unsigned m_deviceIndex = 0;
    LCountedPtr<LMidiSourceBase> m_song;
    LMidiPlayerNotify* m_notify = nullptr;
    PMidiOutput* m_output = nullptr;
    bool m_ownOutput = false;  // set by SetOutput: Open keeps it
    char m_soundFont[260] = {};
    uint8_t m_volume = 127;
    // The synthesizer's gain for the song set, as its export would render it.
    double m_songGain = 0;
    std::atomic<int> m_state{kStopped};
    LSignalObject m_paused;
    LSignalObject m_resume;
    LLockObject m_lock;
};
