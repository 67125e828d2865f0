/*
 * Plays a sound source on an audio stream. A writer thread, ThreadFunction, copies blocks from the
 * source into the ring buffer, and the device side drains it through RenderData. RenderData's
 * signal wakes a second thread, ThreadFunctionDoneHandler, which wakes the writer and queues a
 * notification; EvNotify then reports time, levels and the end to the listener. The layer's mutex
 * guards ring, fade and levels against the render, while the player's own mutex guards the source
 * against the writer. A writer must be stopped or locked out before the source is moved or
 * replaced.
 */
#include "library/sound/LSoundPlayer.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

namespace {

long long LSoundPlayerNowMs()
{
    // A monotonic clock keeps changes of the system time from shifting the deadline in Play.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// value x 2,147,483,647 rounded half away from zero, clipped.
inline int32_t LSoundPlayerToS32(float value)
{
    const double scaled = static_cast<double>(value) * 2147483647.0;
    // NaN becomes silence, and clipping comes before the cast because converting an out-of-range
    // double is undefined.
    if (scaled != scaled)
        return 0;
    if (scaled >= 2147483647.0)
        return 2147483647;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
}

} // namespace

// If the sample memory cannot be had, the capacity drops to 0, and Write then accepts nothing.
LCARingBuffer::LCARingBuffer(uint64_t capacitySamples, unsigned char channels, long long blockFrames)
    : m_capacity(capacitySamples), m_channels(channels ? channels : 1), m_blockFrames(blockFrames)
{
    m_samples = new (std::nothrow) float[m_capacity];
    if (!m_samples)
        m_capacity = 0;
    m_capacityFrames = static_cast<long long>(m_capacity / m_channels);
    m_block = new (std::nothrow) float[static_cast<size_t>(m_blockFrames) * m_channels];
}

LCARingBuffer::~LCARingBuffer()
{
    delete[] m_samples;
    delete[] m_block;
}

// Drops whatever is buffered. The capacity is cut to whole frames: 262144 samples at 6 channels
// hold 43690 frames, so indexes wrap at 262140.
bool LCARingBuffer::SetChannels(unsigned char channels)
{
    if (!channels)
        channels = 1;
    if (channels != m_channels || !m_block) {
        delete[] m_block;
        m_channels = channels;
        m_block = new (std::nothrow) float[static_cast<size_t>(m_blockFrames) * m_channels];
    }
    m_capacityFrames = static_cast<long long>(m_capacity / m_channels);
    Discard();
    return m_block != nullptr;
}

// Indexes run modulo whole frames, so that a frame never straddles the end.
uint64_t LCARingBuffer::GetBufferedSamples() const
{
    const uint64_t modulus = static_cast<uint64_t>(m_capacityFrames) * m_channels;
    if (!modulus)
        return 0;
    // Adding the modulus first keeps the unsigned difference from going below zero: w = 10 and r =
    // 262140 with a modulus of 262144 give 14.
    const uint64_t w = m_writeIndex.load(std::memory_order_acquire);
    const uint64_t r = m_readIndex.load(std::memory_order_acquire);
    return (w + modulus - r) % modulus;
}

uint64_t LCARingBuffer::GetFreeSamples() const
{
    const uint64_t modulus = static_cast<uint64_t>(m_capacityFrames) * m_channels;
    if (!modulus)
        return 0;
    // One sample is always left free, since equal indexes mean empty and a full ring would look
    // the same.
    return modulus - 1 - GetBufferedSamples();
}

// Writes at most what the source has left and what fits, and returns that number, which may be
// less than asked or 0. Data goes through m_block in pieces, so a reader can start on the first
// while later ones are still being produced.
long long LCARingBuffer::Write(LSoundSource& source, long long frames)
{
    const uint64_t modulus = static_cast<uint64_t>(m_capacityFrames) * m_channels;
    if (!m_block || !modulus || frames <= 0)
        return 0;
    const long long position = source->GetPositionSample();
    const long long end = source->GetEndSample();
    const long long left = end > position ? end - position : 0;
    long long n = frames < left ? frames : left;
    if (n > GetFreeFrames())
        n = GetFreeFrames();
    long long done = 0;
    while (done < n) {
        const long long k = n - done < m_blockFrames ? n - done : m_blockFrames;
        source->Read(m_block, k);
        uint64_t w = m_writeIndex.load(std::memory_order_relaxed);
        const uint64_t count = static_cast<uint64_t>(k) * m_channels;
        // A piece that crosses the end is split: with 4 samples left before the end and 8 to
        // write, 4 go there and 4 to the front.
        const uint64_t first = modulus - w < count ? modulus - w : count;
        std::memcpy(m_samples + w, m_block, first * sizeof(float));
        if (count > first)
            std::memcpy(m_samples, m_block + first, (count - first) * sizeof(float));
        w = (w + count) % modulus;
        // Published only after the copy, with release order, so that a reader who sees the new
        // index also sees the samples.
        m_writeIndex.store(w, std::memory_order_release);
        m_written.Set();
        done += k;
    }
    return done;
}

// The caller must not ask for more than is buffered, as nothing here checks it. map names the
// source channel for each device channel; a negative or too large entry plays silence. Levels
// cover the first eight channels at most and are measured before the volume is applied.
void LCARingBuffer::Read(int32_t* out, long long frames, float volume, LSoundLevels& levels, const int16_t* map,
                         int deviceChannels)
{
    const uint64_t modulus = static_cast<uint64_t>(m_capacityFrames) * m_channels;
    const unsigned ch = m_channels;
    const unsigned measured = ch < 8 ? ch : 8;
    double squares[8] = {};
    uint64_t r = m_readIndex.load(std::memory_order_relaxed);
    int32_t converted[256];
    for (long long f = 0; f < frames; ++f) {
        for (unsigned c = 0; c < ch; ++c) {
            const float v = m_samples[r];
            if (++r == modulus)
                r = 0;
            if (c < measured)
                squares[c] += static_cast<double>(v) * v;
            converted[c] = LSoundPlayerToS32(v * volume);
        }
        for (int k = 0; k < deviceChannels; ++k) {
            const int source = map[k];
            *out++ = source >= 0 && static_cast<unsigned>(source) < ch ? converted[source] : 0;
        }
    }
    m_readIndex.store(r, std::memory_order_release);
    m_read.Set();
    levels.channels = static_cast<unsigned char>(measured);
    for (unsigned c = 0; c < measured; ++c) {
        const double meanSquare = frames > 0 ? squares[c] / static_cast<double>(frames) : 0.0;
        int level = -127;
        if (meanSquare > 0) {
            // The factor 2 puts a full-scale sine, whose mean square is 0.5, at 0 dB.
            const double dB = 10.0 * std::log10(2.0 * meanSquare);
            level = dB > 126.0 ? 127 : dB < -126.0 ? -127 : static_cast<int>(dB);
        }
        levels.levels[c] = LdB<signed char>(static_cast<signed char>(level));
    }
}

void LCARingBuffer::Discard() { m_readIndex.store(m_writeIndex.load(std::memory_order_acquire), std::memory_order_release); }

// Keeps the oldest frames, those to be played next, and drops the rest by moving the write index
// back. Neither a writer nor a reader may be active meanwhile; ResyncBuffer holds the mutex for
// this.
void LCARingBuffer::CutAfter(long long frames)
{
    const uint64_t modulus = static_cast<uint64_t>(m_capacityFrames) * m_channels;
    if (!modulus)
        return;
    if (frames < 0)
        frames = 0;
    if (frames > GetBufferedFrames())
        frames = GetBufferedFrames();
    const uint64_t r = m_readIndex.load(std::memory_order_acquire);
    m_writeIndex.store((r + static_cast<uint64_t>(frames) * m_channels) % modulus, std::memory_order_release);
}

LSoundPlayerLLCA::LSoundPlayerLLCA(LSignalObject& data, LSignalObject& ended)
    : m_dataSignal(data), m_endedSignal(ended), m_ring(262144, 2, kLSoundBlockFrames)
{
    m_device.index = 0;
    m_ring.SetChannels(1);
    for (int k = 0; k < 256; ++k)
        m_map[k] = static_cast<int16_t>(k);
}

LSoundPlayerLLCA::~LSoundPlayerLLCA()
{
    Stop();
    CloseAudioUnit();
}

// The name is used only when a stream is opened, so an open one is closed first.
void LSoundPlayerLLCA::SetOutputName(const char* name)
{
    CloseAudioUnit();
    LSoundCopyText(m_outputName, name ? name : "", sizeof m_outputName);
}

// With no stream open, the source's format is taken over before opening, which spares
// SetSoundSource a close and reopen. With one already open, SetSoundSource adapts it if the
// formats differ.
bool LSoundPlayerLLCA::Init(LSoundSource& source, unsigned short, LThread* owner)
{
    m_owner = owner;
    if (!m_stream && !source.IsErrorSource()) {
        // Opened at once at the source's format.
        m_rate = source->GetSampleRate();
        m_channels = source->GetChannels();
        LLockObjectLocker lock(m_mutex);
        m_ring.SetChannels(m_channels);
    }
    if (!OpenAudioUnit())
        return false;
    m_position.store(source->GetPositionSample() > 0 ? source->GetPositionSample() : 0);
    SetSoundSource(source);
    return true;
}

// A set output name wins over the device index, and kVirtualOutput passes a null name. Without a
// set name, index 0 opens the default device, and a negative index or one without a listed device
// fails.
bool LSoundPlayerLLCA::OpenAudioUnit()
{
    if (m_stream)
        return true;
    const char* name = nullptr;
    char chosen[260];
    if (m_outputName[0]) {
        name = std::strcmp(m_outputName, kVirtualOutput) == 0 ? nullptr : m_outputName;
    } else if (m_device.index == 0) {
        name = "default";
    } else {
        if (m_device.index < 0)
            return false;
        LSoundPlayDevice::GetListDeviceName(m_device.index, chosen);
        if (!chosen[0])
            return false;
        name = chosen;
    }
    // A mono source still opens two device channels; MapChannels feeds both from it.
    m_deviceChannels = m_channels < 2 ? 2 : m_channels;
    char error[256];
    m_stream = PAudioStream::Open(name, m_rate, m_deviceChannels, this, error, sizeof error);
    if (!m_stream)
        return false;
    MapChannels();
    LLockObjectLocker lock(m_mutex);
    m_ring.latencyMargin = m_stream->GetMarginFrames();
    return true;
}

void LSoundPlayerLLCA::CloseAudioUnit()
{
    if (!m_stream)
        return;
    m_stream->Stop();
    delete m_stream;
    m_stream = nullptr;
}

void LSoundPlayerLLCA::MapChannels()
{
    LLockObjectLocker lock(m_mutex);
    for (int k = 0; k < 256; ++k)
        m_map[k] = static_cast<int16_t>(k < m_channels ? k : -1);
    const int first = m_device.map[0];
    m_map[0] = static_cast<int16_t>(first);
    if (m_deviceChannels >= 2) {
        if (m_channels >= 2) {
            // Equal entries would play one channel on both sides, so the second moves to a
            // neighbour: {0, 0} plays 0 and 1, {1, 1} plays 1 and 0.
            int second = m_device.map[1];
            if (second == first)
                second = first == 0 ? 1 : first - 1;
            m_map[1] = static_cast<int16_t>(second);
        } else {
            m_map[1] = static_cast<int16_t>(first);
        }
    }
}

void LSoundPlayerLLCA::SetDevice(const LSoundPlayDevice& device)
{
    // Only a change of index needs a new stream; a new channel map alone is applied while the
    // stream stays open.
    if (device.index != m_device.index) {
        m_device = device;
        CloseAudioUnit();
        if (!m_source.IsErrorSource())
            OpenAudioUnit();
        return;
    }
    m_device = device;
    MapChannels();
}

// With an unchanged format the source is simply swapped and the buffered sound plays on. Otherwise
// the stream is closed, the ring emptied and set to the new channel count, and a stream that was
// open is reopened, primed and, if it was playing, started again.
void LSoundPlayerLLCA::SetSoundSource(LSoundSource& source)
{
    if (source.IsErrorSource() || !source->IsOK())
        return;
    const int rate = source->GetSampleRate();
    const unsigned char channels = source->GetChannels();
    const int deviceChannels = channels < 2 ? 2 : channels;
    if (rate == m_rate && channels == m_channels &&
        (!m_stream || (m_stream->GetRate() == rate && m_stream->GetChannels() == deviceChannels))) {
        LLockObjectLocker lock(m_mutex);
        m_source = source;
        return;
    }
    const bool reopen = m_stream != nullptr;
    const bool playing = m_runState.load() != 0;
    CloseAudioUnit();
    {
        LLockObjectLocker lock(m_mutex);
        m_ring.SetChannels(channels);
        m_source = source;
        m_rate = rate;
        m_channels = channels;
    }
    if (!reopen || !OpenAudioUnit())
        return;
    if (m_ring.GetFreeFrames() >= kLSoundBlockFrames)
        WriteBuffer(kLSoundBlockFrames);
    if (playing && !m_stream->Start())
        m_runState.store(0);
}

bool LSoundPlayerLLCA::Play()
{
    if (!m_stream) {
        m_runState.store(1);
        return true;
    }
    // Primed with the margin and a period, so that the first renders do not
    // run dry while the writer catches up; a shorter source is taken whole.
    long long wanted = m_ring.latencyMargin + m_stream->GetPeriodFrames();
    // The target has to be reachable, so it stays a block below the ring's capacity.
    if (wanted > m_ring.GetCapacityFrames() - kLSoundBlockFrames)
        wanted = m_ring.GetCapacityFrames() - kLSoundBlockFrames;
    const long long deadline = LSoundPlayerNowMs() + 5000;
    while (m_ring.GetBufferedFrames() < wanted) {
        // No more data is coming in these cases, so what is buffered has to do.
        if (m_endedSignal.IsSignaled() || m_sourceDone.load())
            break;
        const long long now = LSoundPlayerNowMs();
        if (now >= deadline)
            return false;
        // Reset before the level is tested again: a block written in between then either shows in
        // the count or sets the signal anew, and the wait cannot miss it.
        m_dataSignal.Reset();
        if (m_ring.GetBufferedFrames() >= wanted)
            break;
        m_dataSignal.GetRef().WaitSignalDual(m_endedSignal.GetRef(), 20);
    }
    if (m_ring.GetBufferedFrames() == 0)
        return false;
    {
        LLockObjectLocker lock(m_mutex);
        ResetAccumulator();
    }
    if (!m_stream->Start())
        return false;
    m_runState.store(1);
    return true;
}

// The stream is stopped before the mutex is taken, because RenderData takes the same mutex and a
// stop that waited for it would otherwise hang.
void LSoundPlayerLLCA::Stop()
{
    if (m_stream)
        m_stream->Stop();
    LLockObjectLocker lock(m_mutex);
    m_ring.Discard();
    m_fadeTotal = m_fadeLeft = 0;
    m_runState.store(0);
    m_source.Close();
    m_resyncActive = false;
    m_sourceDone.store(false);
}

// The caller has already moved the source, so the argument is not needed. The old sound is dropped
// and a first piece written at once.
void LSoundPlayerLLCA::Seek(long long)
{
    LLockObjectLocker lock(m_mutex);
    m_ring.Discard();
    m_sourceDone.store(false);
    WriteBuffer(kLSoundBlockFrames);
}

// Writes no more than 1/30 second at a time, 1470 frames at 44100, so the writer's lock is held
// only briefly per call.
void LSoundPlayerLLCA::WriteBuffer(long long frames)
{
    long long n = frames;
    if (n > m_rate / 30)
        n = m_rate / 30;
    if (n > kLSoundBlockFrames)
        n = kLSoundBlockFrames;
    m_ring.Write(m_source, n);
    RefreshPosition();
}

// What the device still holds counts too, so that the end is reported when
// the last frame is heard rather than when it was handed over.
bool LSoundPlayerLLCA::PlayRemainingBuffer()
{
    RefreshPosition();
    return m_ring.GetBufferedFrames() >= 1 || (m_stream && m_stream->GetFramesQueued() >= 1);
}

long long LSoundPlayerLLCA::GetLagToPlayCursor() const { return m_runState.load() ? m_ring.GetBufferedFrames() : 0; }

long long LSoundPlayerLLCA::GetLagToWriteCursor() const
{
    const long long lag = GetLagToPlayCursor() - m_ring.latencyMargin;
    return lag > 0 ? lag : 0;
}

// The source is ahead of the ear by what the ring holds. That lag is sent up the chain first, so a
// source that changes speed can convert it to its own input frames. With the source at 10000 and a
// lag of 4000 the position is 6000.
void LSoundPlayerLLCA::RefreshPosition()
{
    long lag = static_cast<long>(m_ring.GetBufferedFrames());
    m_source->ControlMessage(kLSoundControlUpstreamOffset, &lag);
    const long long position = m_source->GetPositionSample() - lag;
    m_position.store(position > 0 ? position : 0);
}

LSoundTime LSoundPlayerLLCA::GetPosition() const
{
    return LSoundTime(LSoundConvertSamplesToMS64(m_position.load(), m_rate));
}

LSoundTime LSoundPlayerLLCA::GetEnd() const
{
    return LSoundTime(LSoundConvertSamplesToMS64(m_source->GetEndSample(), m_rate));
}

void LSoundPlayerLLCA::SetPlayVolumeStandard(const LdB<signed char>& dB)
{
    m_volume = dB;
    m_volumeFactor.store(dB.Get() < -47 ? 0.0f : LdBTablesClass::Get().Amplitude(dB.Get()));
}

// Returns with the mutex held, and ResyncFinish releases it, so the two must be paired on one
// thread. The calls between them lock it again, which takes a recursive mutex. Up to the latency
// margin of old sound is kept, as it is too close to being played.
void LSoundPlayerLLCA::ResyncStart()
{
    m_mutex.Lock();
    m_resyncActive = true;
    const long long buffered = m_ring.GetBufferedFrames();
    m_framesToKeep = buffered < m_ring.latencyMargin ? buffered : m_ring.latencyMargin;
}

// The source must already stand at its new place: its position is published as it is, all old
// sound past the kept frames is cut, and new sound is appended right behind them.
void LSoundPlayerLLCA::ResyncBuffer(bool write)
{
    LLockObjectLocker lock(m_mutex);
    const long long position = m_source->GetPositionSample();
    m_position.store(position > 0 ? position : 0);
    m_ring.CutAfter(m_framesToKeep);
    m_resyncActive = false;
    m_sourceDone.store(false);
    if (write) {
        long long n = m_rate / 30;
        if (n > kLSoundBlockFrames)
            n = kLSoundBlockFrames;
        m_ring.Write(m_source, n);
    }
}

// Only arms the fade; RenderData applies it and then empties the ring. The total is at least 1,
// because 0 means that no fade is running.
void LSoundPlayerLLCA::FadeOutAhead(int fadeFrames, int keepFrames)
{
    LLockObjectLocker lock(m_mutex);
    m_fadeTotal = m_fadeLeft = fadeFrames > 0 ? fadeFrames : 1;
    if (m_stream)
        m_stream->TakeBack(keepFrames);
}

void LSoundPlayerLLCA::ResyncFinish()
{
    RefreshPosition();
    m_mutex.Unlock();
}

// Returns true after RenderData has published a set of levels, and false once either thread is
// asked to stop. A timeout just waits again.
bool LSoundPlayerLLCA::WaitForEmptyBuffer(LThread* waiter)
{
    if (!m_owner)
        return false;
    if (!waiter)
        waiter = m_owner;
    // The owner's stop request ends the wait as well as the waiter's own.
    LSignalObjectGroup group;
    group.Add(m_renderSignal.GetRef());
    group.Add(m_owner->GetStopSignal());
    for (;;) {
        const int waited = waiter->ProcessWaitSignalObjectGroup(group, 1000);
        if (waited == LProcessWaitStopRequested || m_owner->IsToStop())
            return false;
        if (waited == LProcessWaitSignaled && m_renderSignal.IsSignaled()) {
            m_renderSignal.Reset();
            return true;
        }
    }
}

LSoundLevels LSoundPlayerLLCA::GetLevels()
{
    LLockObjectLocker lock(m_mutex);
    return m_levels;
}

// Callers hold m_mutex, as RenderData adds to these sums.
void LSoundPlayerLLCA::ResetAccumulator()
{
    m_accumulatedFrames = 0;
    m_accumulatedRenders = 0;
    for (double& sum : m_levelSums)
        sum = 0;
}

// Fills the whole request, with silence where the ring runs short, and returns how many frames are
// to be sent. That is the full request until the source is done; after that only the real frames
// count, which lets playback end without a silent tail.
int LSoundPlayerLLCA::RenderData(int32_t* out, int frames)
{
    if (!out || frames <= 0)
        return 0;
    LLockObjectLocker lock(m_mutex);
    m_ring.GetWrittenSignal().Reset();
    const int deviceChannels = m_deviceChannels;
    const long long buffered = m_ring.GetBufferedFrames();
    const long long m = buffered < frames ? buffered : frames;
    LSoundLevels& levels = m_renderLevels;
    if (m > 0) {
        m_ring.Read(out, m, m_volumeFactor.load(), levels, m_map, deviceChannels);
        if (m_fadeTotal > 0) {
            long long i = 0;
            // Gain falls linearly from 1: with a total of 4 it is 1, 0.75, 0.5 and 0.25, and the
            // rest of the render is silence. m_fadeLeft carries a fade over several renders.
            for (; i < m && m_fadeLeft > 0; ++i, --m_fadeLeft) {
                const double gain = static_cast<double>(m_fadeLeft) / m_fadeTotal;
                for (int c = 0; c < deviceChannels; ++c)
                    out[i * deviceChannels + c] = static_cast<int32_t>(out[i * deviceChannels + c] * gain);
            }
            if (m_fadeLeft == 0) {
                std::memset(out + i * deviceChannels, 0, static_cast<size_t>(m - i) * deviceChannels * sizeof(int32_t));
                m_ring.Discard();
                m_fadeTotal = 0;
            }
        }
        if (m_resyncActive) {
            m_framesToKeep -= m;
            if (m_framesToKeep < 0)
                m_framesToKeep = 0;
        }
        std::memset(out + m * deviceChannels, 0, static_cast<size_t>(frames - m) * deviceChannels * sizeof(int32_t));
    } else {
        m_fadeTotal = m_fadeLeft = 0;
        std::memset(out, 0, static_cast<size_t>(frames) * deviceChannels * sizeof(int32_t));
        levels.channels = static_cast<unsigned char>(m_channels < 8 ? m_channels : 8);
        for (unsigned c = 0; c < levels.channels; ++c)
            levels.levels[c] = LdB<signed char>(-127);
    }
    m_accumulatedFrames += frames;
    m_accumulatedRenders += 1;
    const LdBTablesClass& tables = LdBTablesClass::Get();
    for (unsigned c = 0; c < levels.channels; ++c)
        m_levelSums[c] += tables.Amplitude(levels.levels[c].Get());
    // After the end of the source nothing more is sent: no trailing silence.
    const int send = m_sourceDone.load() && m < frames ? static_cast<int>(m) : frames;
    // Levels are published once 1/30 second has gathered, 1470 frames at 44100, or at once when
    // the ring ran short. In the second case the signal quickly gets the writer going again.
    if (m_accumulatedFrames < m_rate / 30 && m == frames)
        return send;
    m_levels.channels = levels.channels;
    for (unsigned c = 0; c < levels.channels; ++c) {
        const double mean = m_levelSums[c] / m_accumulatedRenders;
        int level = -127;
        if (mean > 0) {
            const double dB = 20.0 * std::log10(mean);
            const double rounded = dB < 0 ? std::ceil(dB - 0.5) : std::floor(dB + 0.5);
            level = rounded > 127 ? 127 : rounded < -126 ? -127 : static_cast<int>(rounded);
        }
        m_levels.levels[c] = LdB<signed char>(static_cast<signed char>(level));
    }
    m_renderSignal.Set();
    ResetAccumulator();
    return send;
}

// The sound player.

LSoundPlayerTemplate<LSoundPlayerLLCA>::LSoundPlayerTemplate()
    : m_layer(m_dataSignal, m_endedSignal), m_notify(this), m_doneHandler(*this)
{
    m_writerSender.SetReceiver(this);
    m_handlerSender.SetReceiver(this);
}

// The owner's lock goes first, since the writer may be waiting for it and could not stop. The
// senders are detached only after both threads have ended, and the layer is closed last.
LSoundPlayerTemplate<LSoundPlayerLLCA>::~LSoundPlayerTemplate()
{
    UnlockByOwner();
    StopThreadAndWait();
    m_doneHandler.StopAndWait();
    m_writerSender.SetReceiver(nullptr);
    m_handlerSender.SetReceiver(nullptr);
    QueuedNotifyDataHandlerDestroy();
    m_layer.Stop();
    m_layer.CloseAudioUnit();
}

void LSoundPlayerTemplate<LSoundPlayerLLCA>::SetNotify(LSoundPlayerNotify* notify, long value)
{
    // Falling back to this object keeps m_notify from being null, so its callers do not test it.
    m_notify = notify ? notify : this;
    m_notifyValue = value;
}

// Leaves the mutex locked, which holds the writer at the top of its loop until UnlockByOwner. A
// repeated call gives back its extra lock, so one unlock is enough.
void LSoundPlayerTemplate<LSoundPlayerLLCA>::LockByOwner()
{
    m_mutex.Lock();
    if (m_lockedByOwner) {
        m_mutex.Unlock();
        return;
    }
    m_lockedByOwner = true;
}

void LSoundPlayerTemplate<LSoundPlayerLLCA>::UnlockByOwner()
{
    if (!m_lockedByOwner)
        return;
    m_lockedByOwner = false;
    m_mutex.Unlock();
}

LSoundSource LSoundPlayerTemplate<LSoundPlayerLLCA>::Wrap(LSoundSource& source)
{
    LSoundSource limited = source;
    // Only a source that may exceed kLSoundPeakPCM gets a limiter; the crossfade goes outside it.
    if (limited->GetMaxMagnitude() > kLSoundPeakPCM) {
        LSPPeakLimit limiter(kLSoundPeakPCM);
        limited = limiter.OpenSource(source);
    }
    return m_crossFade.OpenSource(limited);
}

bool LSoundPlayerTemplate<LSoundPlayerLLCA>::Start(LSoundSource& source, unsigned short flags)
{
    StopPlaying();
    if (source.IsErrorSource() || !source->IsOK())
        return false;
    m_source = Wrap(source);
    if (!m_source->IsOK() || !m_layer.Init(m_source, flags, this)) {
        m_source.Close();
        m_crossFade.Clear();
        return false;
    }
    // The last writer left m_endedSignal set on its way out, which would cut short the wait for
    // data in Play.
    m_endedSignal.Reset();
    m_dataSignal.Reset();
    m_layer.SetSourceDone(false);
    // A start that plays nothing is reported as such, not as playing.
    if (!LThread::Start(20) || !m_layer.Start()) {
        StopPlaying();
        return false;
    }
    if (!m_playReported) {
        m_playReported = true;
        m_notify->spntfPlay(m_notifyValue);
    }
    return true;
}

// Can be called when nothing plays. The flags are cleared after the thread has ended, because a
// writer told to stop at the source's end still sets m_finished.
void LSoundPlayerTemplate<LSoundPlayerLLCA>::StopPlaying()
{
    UnlockByOwner();
    StopThreadAndWait();
    m_layer.Stop();
    m_source.Close();
    m_crossFade.Clear();
    m_finished.store(false);
    m_notifyPending.store(false);
    if (m_playReported) {
        // Cleared before the callback, so that a listener who calls back into StopPlaying gets no
        // second report.
        m_playReported = false;
        m_notify->spntfStop(m_notifyValue);
    }
}

void LSoundPlayerTemplate<LSoundPlayerLLCA>::SetDevice(LSoundPlayDevice device)
{
    StopPlaying();
    m_layer.SetDevice(device);
}

// The writer is stopped first so that nothing reads the source while it moves, and the source
// moves before the layer refills the ring from it. The writer is then started afresh. Does nothing
// while the owner holds the lock.
void LSoundPlayerTemplate<LSoundPlayerLLCA>::Seek(long long frame)
{
    if (!IsPlaying() || m_lockedByOwner)
        return;
    StopThreadAndWait();
    m_source->Seek(frame);
    m_layer.Seek(frame);
    m_finished.store(false);
    m_notifyPending.store(false);
    // The position heard, not the source's after the refill.
    m_notify->spntfTime(m_layer.GetPosition(), m_notifyValue);
    m_endedSignal.Reset();
    LThread::Start(20);
}

// While playing, this works only under LockByOwner. The new source is moved to m_resumeFrame
// before it enters the crossfade, and if the result is not usable the old source stays.
void LSoundPlayerTemplate<LSoundPlayerLLCA>::SetSoundSource(LSoundSource& source)
{
    if (IsPlaying() && !m_lockedByOwner)
        return;
    if (source.IsErrorSource() || !source->IsOK())
        return;
    LSoundSource limited = source;
    if (limited->GetMaxMagnitude() > kLSoundPeakPCM) {
        LSPPeakLimit limiter(kLSoundPeakPCM);
        limited = limiter.OpenSource(source);
    }
    limited->Seek(m_resumeFrame);
    LSoundSource wrapped = m_crossFade.OpenSource(limited);
    if (!wrapped->IsOK())
        return;
    m_source = wrapped;
    m_layer.SetSoundSource(m_source);
}

void LSoundPlayerTemplate<LSoundPlayerLLCA>::PostQueueNotify(LQueuedNotifyDataSender& sender)
{
    // Flags are posted, not values: one notification at a time is queued.
    if (!m_notifyQueued.exchange(true))
        sender.PostNotify(1, nullptr, 0);
}

// Each pass holds the mutex and does one of three things. Past the source's end it waits until
// ring and device have played out, then flags m_finished and leaves. When the layer is not ready
// for more it sleeps until the handler wakes it. Otherwise it writes one piece and signals the
// data.
void LSoundPlayerTemplate<LSoundPlayerLLCA>::ThreadFunction()
{
    m_renderCount.store(0);
    m_doneHandler.Start(20);
    while (!IsToStop()) {
        m_mutex.Lock();
        const long long position = m_source->GetPositionSample();
        const long long end = m_source->GetEndSample();
        if (position >= end) {
            m_layer.SetSourceDone(true);
            if (IsToStop() || !m_layer.PlayRemainingBuffer()) {
                m_finished.store(true);
                PostQueueNotify(m_writerSender);
                m_mutex.Unlock();
                break;
            }
            m_notifyPending.store(true);
            PostQueueNotify(m_writerSender);
            ProcessWaitSignal(m_wake.GetRef(), 1000);
            m_wake.Reset();
            m_mutex.Unlock();
            ProcessWait(5);
            continue;
        }
        if (!m_layer.IsNextBufferReady()) {
            // The writer has caught up, so the count of renders starts again, and the handler
            // takes over the high priority while a raised writer returns to 20.
            m_renderCount.store(0);
            if (!m_handlerRaised.exchange(true))
                m_doneHandler.SetPriority(kPriorityRealTime);
            if (m_writerRaised.exchange(false))
                SetPriority(20);
            m_mutex.Unlock();
            ProcessWaitSignal(m_wake.GetRef(), 1000);
            m_wake.Reset();
            continue;
        }
        m_layer.WriteBuffer(end - position);
        m_dataSignal.Set();
        m_mutex.Unlock();
        ProcessWait(5);
    }
    // Play may be waiting for data, and this ends its wait when the writer leaves early.
    m_endedSignal.Set();
    m_dataSignal.Reset();
    m_doneHandler.StopAndWait();
}

// Each round follows one published set of levels: it wakes the writer and queues a notification.
// If more than half the ring's blocks go by without the writer catching up, the writer gets
// real-time priority and the handler gives up its own.
void LSoundPlayerTemplate<LSoundPlayerLLCA>::ThreadFunctionDoneHandler(LThread* thread)
{
    const int half = static_cast<int>(m_layer.GetRingCapacityFrames() / kLSoundBlockFrames / 2);
    while (!thread->IsToStop() && !IsToStop()) {
        if (!m_layer.WaitForEmptyBuffer(thread))
            break;
        if (thread->IsToStop())
            break;
        m_wake.Set();
        m_notifyPending.store(true);
        PostQueueNotify(m_handlerSender);
        if (m_renderCount.fetch_add(1) + 1 > half && !m_writerRaised.load()) {
            m_writerRaised.store(true);
            SetPriority(kPriorityRealTime);
            if (m_handlerRaised.exchange(false))
                thread->SetPriority(20);
        }
    }
}

void LSoundPlayerTemplate<LSoundPlayerLLCA>::EvQueuedNotifyData(unsigned int, const void*, unsigned long) { EvNotify(); }

void LSoundPlayerTemplate<LSoundPlayerLLCA>::EvNotify()
{
    // Cleared before the flags are read, so that whatever is raised from here on queues another
    // notification.
    m_notifyQueued.store(false);
    if (m_finished.load()) {
        m_notify->spntfTime(LSoundTime(LSoundConvertSamplesToMS64(m_source->GetEndSample(), m_source->GetSampleRate())),
                            m_notifyValue);
        // Tested again because the listener may have called Seek or StopPlaying in the callback,
        // and both clear the flag.
        if (m_finished.load())
            StopPlaying();
        return;
    }
    if (m_notifyPending.load()) {
        m_notify->spntfTime(m_layer.GetPosition(), m_notifyValue);
        if (m_notifyPending.load())
            m_notify->spntfLevel(m_layer.GetLevels(), m_notifyValue);
        m_notifyPending.store(false);
    }
}
