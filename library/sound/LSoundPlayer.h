#pragma once

#include <atomic>
#include <cstdint>

#include "library/core/LQueuedNotify.h"
#include "library/core/LThread.h"
#include "library/sound/LSoundCrossFade.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundPlayDeviceList.h"
#include "library/sound/LSoundSource.h"
#include "library/sound/LdB.h"
#include "platform/sound/PAudioOutput.h"

typedef LDBMultiChannel<LdB<signed char>> LSoundLevels;

// The listener of a sound player; every call arrives on the main thread
// with the owner's notify value. Cue and pause are never sent.
class LSoundPlayerNotify {
public:
    virtual ~LSoundPlayerNotify() = default;
    virtual void spntfPlay(long) {}
    virtual void spntfStop(long) {}
    virtual void spntfCue(long) {}
    virtual void spntfPause(long) {}
    virtual void spntfTime(LSoundTime, long) {}
    virtual void spntfLevel(const LSoundLevels&, long) {}
};

// A ring of interleaved float samples between the writer thread (which
// alone moves the write index) and the render step (which alone moves the
// read index, under the output layer's lock).
class LCARingBuffer {
public:
    LCARingBuffer(uint64_t capacitySamples, unsigned char channels, long long blockFrames);
    ~LCARingBuffer();
    LCARingBuffer(const LCARingBuffer&) = delete;
    LCARingBuffer& operator=(const LCARingBuffer&) = delete;

    // Re-allocates the block buffers; false when that failed.
    bool SetChannels(unsigned char channels);
    unsigned char GetChannels() const { return m_channels; }
    long long GetCapacityFrames() const { return m_capacityFrames; }

    uint64_t GetBufferedSamples() const;
    uint64_t GetFreeSamples() const;
    long long GetBufferedFrames() const { return static_cast<long long>(GetBufferedSamples() / m_channels); }
    long long GetFreeFrames() const { return static_cast<long long>(GetFreeSamples() / m_channels); }

    // Writes min(frames, what the source has left) frames; the caller makes
    // room first. Returns the frames written.
    long long Write(LSoundSource& source, long long frames);
    // Moves frames frames to the device's interleaved 32-bit frames: each of
    // deviceChannels takes the source channel that map names (-1 silence).
    // Levels of the source channels are measured before the volume factor.
    void Read(int32_t* out, long long frames, float volume, LSoundLevels& levels, const int16_t* map,
              int deviceChannels);
    // Drops everything buffered.
    void Discard();
    // Keeps only the first frames frames of what is buffered.
    void CutAfter(long long frames);

    LSignalObject& GetWrittenSignal() { return m_written; }
    LSignalObject& GetReadSignal() { return m_read; }

    long long latencyMargin = 0; // frames the device may hold

private:
    uint64_t m_capacity;
    float* m_samples = nullptr;
    std::atomic<uint64_t> m_readIndex{0};
    std::atomic<uint64_t> m_writeIndex{0};
    LSignalObject m_written;
    LSignalObject m_read;
    float* m_block = nullptr;
    unsigned char m_channels;
    long long m_capacityFrames;
    long long m_blockFrames;
};

// The output layer: the ring, the device stream and its render step.
class LSoundPlayerLLCA : public PAudioRenderer {
public:
    // The output names a test may give instead of the device choice: the
    // virtual stream, which has no device and no thread.
    static constexpr const char* kVirtualOutput = "virtual:";

    LSoundPlayerLLCA(LSignalObject& data, LSignalObject& ended);
    ~LSoundPlayerLLCA() override;

    bool Init(LSoundSource& source, unsigned short, LThread* owner);
    bool OpenAudioUnit();
    void CloseAudioUnit();
    void MapChannels();
    void SetDevice(const LSoundPlayDevice& device);
    const LSoundPlayDevice& GetDevice() const { return m_device; }
    // An ALSA PCM name (or kVirtualOutput) used instead of the device
    // choice; null or "" goes back to the choice.
    void SetOutputName(const char* name);
    void SetSoundSource(LSoundSource& source);

    bool Start() { return Play(); }
    // False when the output did not start.
    bool Play();
    void Stop();
    void Seek(long long frame);

    bool IsNextBufferReady() const { return m_ring.GetFreeFrames() > 8191; }
    void WriteBuffer(long long frames);
    bool PlayRemainingBuffer();
    long long GetLagToPlayCursor() const;
    long long GetLagToWriteCursor() const;
    long long GetPositionSample() const { return m_position.load(); }
    LSoundTime GetPosition() const;
    LSoundTime GetEnd() const;
    void SetPlayVolumeStandard(const LdB<signed char>& dB);
    LdB<signed char> GetPlayVolume() const { return m_volume; }

    void ResyncStart();
    void ResyncBuffer(bool write);
    void ResyncFinish();
    // Silences at once what was rendered ahead: the device gives back what
    // it has not played but keepFrames, the next fadeFrames fade out, and
    // the rest of the ring is dropped.
    void FadeOutAhead(int fadeFrames, int keepFrames);

    // Waits for the render signal on the waiter (the owner when null);
    // false when the waiter or the owner is asked to stop first.
    bool WaitForEmptyBuffer(LThread* waiter = nullptr);
    long long GetRingCapacityFrames() const { return m_ring.GetCapacityFrames(); }
    long long GetBufferedFrames() const { return m_ring.GetBufferedFrames(); }
    LSignalObject& GetRenderSignal() { return m_renderSignal; }
    LSoundLevels GetLevels();
    int16_t GetRunState() const { return m_runState.load(); }
    int GetSampleRate() const { return m_rate; }
    unsigned char GetChannels() const { return m_channels; }
    // The writer found the source exhausted (cleared by the next write).
    void SetSourceDone(bool done) { m_sourceDone.store(done); }

    // The render step: fills frames device frames; returns how many to
    // send. No allocation, no lock but the layer's own.
    int RenderData(int32_t* out, int frames);
    int RenderFrames(int32_t* out, int frames) override { return RenderData(out, frames); }
    int GetDeviceChannels() const { return m_deviceChannels; }
    const int16_t* GetChannelMap() const { return m_map; }
    PAudioStream* GetStream() const { return m_stream; }

private:
    void RefreshPosition();
    void ResetAccumulator();

    LLockObject m_mutex;
    LSignalObject& m_dataSignal;
    LSignalObject& m_endedSignal;
    PAudioStream* m_stream = nullptr;
    LSoundSource m_source;
    LSoundPlayDevice m_device;
    char m_outputName[260] = {};
    LThread* m_owner = nullptr;
    std::atomic<int16_t> m_runState{0};
    std::atomic<long long> m_position{0};
    int m_rate = 44100;
    unsigned char m_channels = 1;
    LCARingBuffer m_ring;
    LSignalObject m_renderSignal;
    LSoundLevels m_levels;
    LdB<signed char> m_volume = 0;
    std::atomic<float> m_volumeFactor{1.0f};
    int m_accumulatedFrames = 0;
    int m_accumulatedRenders = 0;
    double m_levelSums[8] = {};
    bool m_resyncActive = false;
    long long m_framesToKeep = 0;
    int m_fadeTotal = 0;
    int m_fadeLeft = 0;
    std::atomic<bool> m_sourceDone{false};
    int m_deviceChannels = 2;
    int16_t m_map[256];
    LSoundLevels m_renderLevels;
};

template <class L>
class LSoundPlayerTemplate;

template <class P>
class LSoundPlayerDoneHandlerThread : public LThread {
public:
    explicit LSoundPlayerDoneHandlerThread(P& player) : m_player(player) {}
    ~LSoundPlayerDoneHandlerThread() override { StopThreadAndWait(); }
    void StopAndWait() { StopThreadAndWait(); }

protected:
    void ThreadFunction() override { m_player.ThreadFunctionDoneHandler(this); }

private:
    P& m_player;
};

// The sound player: a writer thread fills the ring from the source, the
// output's render thread plays it, and a done-handler thread turns the
// render step's progress into time and level notifications.
template <>
class LSoundPlayerTemplate<LSoundPlayerLLCA> : public LThread,
                                               public LQueuedNotifyDataHandler,
                                               public LSoundPlayerNotify {
public:
    LSoundPlayerTemplate();
    ~LSoundPlayerTemplate() override;

    // False when the source is empty or failed, or the output did not start.
    bool Start(LSoundSource& source, unsigned short flags = 0);
    // The stop sequence; the owner's stop.
    void StopPlaying();
    void SetDevice(LSoundPlayDevice device);
    void Seek(long long frame);
    void SetSoundSource(LSoundSource& source);
    void SetNotify(LSoundPlayerNotify* notify, long value);
    // The listener; the player itself when none was set.
    LSoundPlayerNotify* GetNotify() const { return m_notify; }

    // The owner's hold on the writer, for exchanging the source while
    // playing; every stop path releases it.
    void LockByOwner();
    void UnlockByOwner();
    void FadeOutAhead(int fadeFrames, int keepFrames) { m_layer.FadeOutAhead(fadeFrames, keepFrames); }

    LSoundPlayerLLCA& GetLayer() { return m_layer; }
    // The source being played (wrapped for the cross-fade); the scrub
    // controller moves it while the owner holds the writer.
    LSoundSource& GetSource() { return m_source; }
    bool IsPlaying() const { return m_layer.GetRunState() != 0; }
    void SetResumeFrame(long long frame) { m_resumeFrame = frame; }
    LCrossFadeSource& GetCrossFade() { return m_crossFade; }

    void ThreadFunctionDoneHandler(LThread* thread);
    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override;
    void EvNotify();

protected:
    void ThreadFunction() override;

private:
    void PostQueueNotify(LQueuedNotifyDataSender& sender);
    LSoundSource Wrap(LSoundSource& source);

    LSoundPlayerLLCA m_layer;
    LSoundPlayerNotify* m_notify;
    long m_notifyValue = 0;
    LSoundSource m_source;
    std::atomic<bool> m_writerRaised{false};
    std::atomic<bool> m_handlerRaised{false};
    std::atomic<int> m_renderCount{0};
    LSignalObject m_wake;
    LSignalObject m_dataSignal;
    LSignalObject m_endedSignal;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_notifyPending{false};
    std::atomic<bool> m_notifyQueued{false};
    bool m_lockedByOwner = false;
    LLockObject m_mutex;
    LCrossFadeSource m_crossFade;
    long long m_resumeFrame = 0;
    bool m_playReported = false;
    LSoundPlayerDoneHandlerThread<LSoundPlayerTemplate<LSoundPlayerLLCA>> m_doneHandler;
    LQueuedNotifyDataSender m_writerSender;
    LQueuedNotifyDataSender m_handlerSender;
};

typedef LSoundPlayerTemplate<LSoundPlayerLLCA> LSoundPlayer;
