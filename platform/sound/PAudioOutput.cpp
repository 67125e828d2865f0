/*
 * Plays interleaved samples through ALSA in two ways and lists the PCMs a user could pick for it.
 * PAudioOutput is a blocking writer driven by its caller. PAudioStream runs a render thread that
 * asks a PAudioRenderer for a period at a time and paces itself against the monotonic clock. The
 * owner and that thread share the Thread struct: the owner sets stop or takeBack under wakeLock
 * and signals wake, and the thread publishes its progress through atomics. The renderer is not
 * owned, so it has to outlive the running thread.
 */
#include "platform/sound/PAudioOutput.h"

#include <alsa/asoundlib.h>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <vector>

PAudioOutput* PAudioOutput::Open(const char* device, int rate, int channels, char* error, size_t size)
{
    if (error && size)
        error[0] = 0;
    if (!device || rate <= 0 || channels <= 0) {
        if (error && size)
            std::snprintf(error, size, "invalid device or format");
        return nullptr;
    }
    snd_pcm_t* pcm = nullptr;
    // Mode 0 opens the PCM blocking, so that writes wait for room. The parameters set next allow
    // resampling and ask for a latency of 200000 microseconds, 0.2 s.
    int r = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
    if (r >= 0)
        r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                               static_cast<unsigned>(rate), 1, 200000);
    // A null pcm means the open failed; a set one means the format was refused, and it is closed
    // here because no object owns it yet.
    if (r < 0) {
        if (error && size)
            std::snprintf(error, size, "%s", snd_strerror(r));
        if (pcm)
            snd_pcm_close(pcm);
        return nullptr;
    }
    PAudioOutput* output = new PAudioOutput;
    output->m_pcm = pcm;
    output->m_channels = channels;
    return output;
}

// Nothing is drained here: a caller that wants the queued tail heard calls Drain first.
PAudioOutput::~PAudioOutput()
{
    if (m_pcm)
        snd_pcm_close(static_cast<snd_pcm_t*>(m_pcm));
}

bool PAudioOutput::Write(const int16_t* frames, long long count)
{
    snd_pcm_t* pcm = static_cast<snd_pcm_t*>(m_pcm);
    while (count > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames, static_cast<snd_pcm_uframes_t>(count));
        if (written < 0) {
            // Recovery covers underrun, suspend and interruption and then gives 0, after which the
            // same frames are tried again; other errors come back negative and end the write.
            written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
            if (written < 0)
                return false;
            continue;
        }
        // ALSA counts frames, the pointer counts samples: with 2 channels, 300 of 1000 frames
        // written move it by 600 and leave 700 to send.
        frames += written * m_channels;
        count -= written;
    }
    return true;
}

void PAudioOutput::Drain() { snd_pcm_drain(static_cast<snd_pcm_t*>(m_pcm)); }


namespace {

// Copies text into a fixed buffer, cut at the end of the buffer.
void PAudioCopy(char* out, size_t size, const char* text)
{
    if (!size)
        return;
    size_t n = text ? std::strlen(text) : 0;
    if (n >= size)
        n = size - 1;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

bool PAudioStartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

double PAudioNow()
{
    // This clock does not jump when the wall time is set, which the pacing in RenderLoop depends
    // on.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

std::atomic<bool> gPAudioPriorityLogged{false};

} // namespace

bool PAudioIsListedOutput(const char* name, const char* ioid)
{
    if (!name || !name[0])
        return false;
    if (ioid && std::strcmp(ioid, "Input") == 0)
        return false;
    if (PAudioStartsWith(name, "sysdefault:") || PAudioStartsWith(name, "plughw:"))
        return true;
    return std::strcmp(name, "pulse") == 0 || std::strcmp(name, "pipewire") == 0 || std::strcmp(name, "jack") == 0;
}

int PAudioGetOutputHints(PAudioDeviceHint* hints, int capacity)
{
    if (!hints || capacity <= 0)
        return 0;
    void** list = nullptr;
    if (snd_device_name_hint(-1, "pcm", &list) < 0 || !list)
        return 0;
    int count = 0;
    for (void** hint = list; *hint && count < capacity; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* desc = snd_device_name_get_hint(*hint, "DESC");
        char* ioid = snd_device_name_get_hint(*hint, "IOID");
        if (PAudioIsListedOutput(name, ioid)) {
            PAudioDeviceHint& out = hints[count++];
            PAudioCopy(out.name, sizeof out.name, name);
            // The description's lines (card, then device) as one line.
            const char* from = desc && desc[0] ? desc : name;
            // A line break becomes two characters, so the loop goes on while those two and the
            // terminator still fit: "Card\nAnalog" becomes "Card, Analog".
            size_t n = 0;
            for (; *from && n + 3 < sizeof out.desc; ++from) {
                if (*from == '\n') {
                    out.desc[n++] = ',';
                    out.desc[n++] = ' ';
                } else {
                    out.desc[n++] = *from;
                }
            }
            out.desc[n] = 0;
        }
        free(name);
        free(desc);
        free(ioid);
    }
    snd_device_name_free_hint(list);
    return count;
}

void PAudioReloadConfiguration() { snd_config_update_free_global(); }

// State shared by the owner and the render thread. joinable is a plain bool used by Start and
// Stop, so those two must not run at the same time. sent adds up over restarts and falls on a
// take-back, whereas start and paced are set anew by each RenderLoop.
struct PAudioStream::Thread {
    pthread_t thread{};
    bool joinable = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<long long> sent{0};
    std::atomic<double> start{0};
    std::atomic<long long> paced{0};
    // -1, or the frames to keep of a take-back asked for.
    std::atomic<int> takeBack{-1};
    std::mutex wakeLock;
    std::condition_variable wake;
};

PAudioStream* PAudioStream::Open(const char* device, int rate, int channels, PAudioRenderer* renderer, char* error,
                                 size_t size)
{
    if (error && size)
        error[0] = 0;
    // With the period capped at 8192 frames below, 256 channels bound the render buffer to 2097152
    // samples, 8 MiB.
    if (rate <= 0 || channels <= 0 || channels > 256 || !renderer) {
        if (error && size)
            std::snprintf(error, size, "invalid format");
        return nullptr;
    }
    snd_pcm_t* pcm = nullptr;
    int period = 1024;
    if (device) {
        int r = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
        if (r >= 0)
            r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S32_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                   static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1, 100000);
        snd_pcm_uframes_t buffer = 0, periodFrames = 0;
        if (r >= 0 && snd_pcm_get_params(pcm, &buffer, &periodFrames) >= 0 && periodFrames > 0)
            period = static_cast<int>(periodFrames < 64 ? 64 : periodFrames > 8192 ? 8192 : periodFrames);
        if (r < 0) {
            if (error && size)
                std::snprintf(error, size, "%s", snd_strerror(r));
            if (pcm)
                snd_pcm_close(pcm);
            return nullptr;
        }
    }
    PAudioStream* stream = new PAudioStream;
    stream->m_pcm = pcm;
    stream->m_renderer = renderer;
    stream->m_rate = rate;
    stream->m_channels = channels;
    stream->m_period = period;
    stream->m_thread = new Thread;
    return stream;
}

// The thread is joined first, since it uses both the PCM and m_thread until it ends.
PAudioStream::~PAudioStream()
{
    Stop();
    if (m_pcm) {
        snd_pcm_drain(static_cast<snd_pcm_t*>(m_pcm));
        snd_pcm_close(static_cast<snd_pcm_t*>(m_pcm));
    }
    delete m_thread;
}

bool PAudioStream::IsRunning() const { return m_thread->running.load(); }

long long PAudioStream::GetFramesSent() const { return m_thread->sent.load(); }

// Estimates the queue from the clock instead of asking the device. start and paced are separate
// atomics and may be read a moment apart, so the result is clamped. The upper limit is five
// periods, because RenderLoop may still send one when exactly the margin is outstanding.
long long PAudioStream::GetFramesQueued() const
{
    if (IsVirtual() || !m_thread->running.load())
        return 0;
    const double played = (PAudioNow() - m_thread->start.load()) * m_rate;
    const long long queued = m_thread->paced.load() - static_cast<long long>(played);
    const long long most = GetMarginFrames() + m_period;
    return queued < 0 ? 0 : queued > most ? most : queued;
}

bool PAudioStream::Start()
{
    if (IsVirtual()) {
        m_thread->running = true;
        return true;
    }
    if (m_thread->joinable)
        return true;
    m_thread->stop = false;
    // Set before the thread exists: RenderLoop clears it when the device fails, and setting it
    // afterwards could overwrite that.
    m_thread->running = true;
    if (pthread_create(&m_thread->thread, nullptr, &PAudioStream::RunThread, this) != 0) {
        m_thread->running = false;
        return false;
    }
    m_thread->joinable = true;
    sched_param param{};
    const int top = sched_get_priority_max(SCHED_FIFO);
    param.sched_priority = top < 91 ? top : 91;
    if (pthread_setschedparam(m_thread->thread, SCHED_FIFO, &param) != 0 &&
        !gPAudioPriorityLogged.exchange(true))
        std::fprintf(stderr, "audio output: real-time priority not granted, the render thread runs at normal priority\n");
    return true;
}

void PAudioStream::TakeBack(int keepFrames)
{
    if (IsVirtual() || !m_thread->running.load())
        return;
    {
        std::lock_guard<std::mutex> hold(m_thread->wakeLock);
        // Negative values become 0 because -1 stands for no request. The lock keeps the store from
        // falling between the waiting thread's check and its sleep, where the wake-up would be
        // lost. A newer request replaces one not yet taken up.
        m_thread->takeBack = keepFrames < 0 ? 0 : keepFrames;
    }
    m_thread->wake.notify_all();
}

void PAudioStream::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_thread->wakeLock);
        m_thread->stop = true;
    }
    m_thread->wake.notify_all();
    // Decided by joinable and not by running, since a thread that ended on a device error has
    // cleared running but must still be joined.
    if (m_thread->joinable) {
        pthread_join(m_thread->thread, nullptr);
        m_thread->joinable = false;
    }
    m_thread->running = false;
    if (m_pcm) {
        // Ready for a later start: what was sent is played out first.
        snd_pcm_t* pcm = static_cast<snd_pcm_t*>(m_pcm);
        // Draining leaves the PCM in a state that refuses writes, so it has to be prepared again
        // afterwards.
        snd_pcm_drain(pcm);
        snd_pcm_prepare(pcm);
    }
}

void* PAudioStream::RunThread(void* stream)
{
    static_cast<PAudioStream*>(stream)->RenderLoop();
    return nullptr;
}

// Runs on the render thread until stop is set or the device cannot be recovered. Each turn serves
// a take-back, waits until the clock allows more, renders one period and writes it.
void PAudioStream::RenderLoop()
{
    snd_pcm_t* pcm = static_cast<snd_pcm_t*>(m_pcm);
    std::vector<int32_t> buffer(static_cast<size_t>(m_period) * m_channels);
    double start = PAudioNow();
    m_thread->start = start;
    m_thread->paced = 0;
    long long paced = 0; // frames of the clock used up: sent or skipped
    const long long margin = GetMarginFrames();
    auto takeBack = [&]() {
        const int keep = m_thread->takeBack.exchange(-1);
        if (keep < 0)
            return;
        const long long played = static_cast<long long>((PAudioNow() - start) * m_rate);
        // With 5120 frames paced, 2000 played and 512 to keep, 2608 are wanted back; a device that
        // can rewind 2000 gives those, and paced falls to 3120. An error from the query is
        // negative and ends the attempt.
        long long unplayed = paced - played - keep;
        const snd_pcm_sframes_t rewindable = snd_pcm_rewindable(pcm);
        if (rewindable < unplayed)
            unplayed = rewindable;
        if (unplayed <= 0)
            return;
        const snd_pcm_sframes_t back = snd_pcm_rewind(pcm, static_cast<snd_pcm_uframes_t>(unplayed));
        if (back > 0) {
            paced -= back;
            m_thread->paced = paced;
            m_thread->sent -= back;
        }
    };
    while (!m_thread->stop.load()) {
        takeBack();
        // Never more than the margin ahead of the clock; a take-back or a
        // stop wakes the wait.
        if (paced > margin) {
            // At 48000 Hz with a period of 1024 the margin is 4096; once 5120 frames are paced,
            // the next render is due 1024 frames, about 21 ms, after start.
            const double due = start + static_cast<double>(paced - margin) / m_rate;
            const double wait = due - PAudioNow();
            if (wait > 0) {
                std::unique_lock<std::mutex> hold(m_thread->wakeLock);
                m_thread->wake.wait_for(hold, std::chrono::duration<double>(wait), [&] {
                    return m_thread->stop.load() || m_thread->takeBack.load() >= 0;
                });
            }
            // Back to the top, so that the rewind happens before new frames are rendered and the
            // wait is worked out from the lowered paced.
            if (m_thread->takeBack.load() >= 0)
                continue;
        }
        if (m_thread->stop.load())
            break;
        const int frames = m_renderer->RenderFrames(buffer.data(), m_period);
        // Without this advance a silent renderer would be called over and over with no wait
        // between the calls.
        if (frames <= 0) {
            // The clock moves on; what the device holds does not grow.
            paced += m_period;
            continue;
        }
        const int32_t* at = buffer.data();
        long long left = frames;
        while (left > 0 && !m_thread->stop.load()) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, at, static_cast<snd_pcm_uframes_t>(left));
            if (written < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                    m_thread->running = false;
                    return;
                }
                // A device whose clock runs ahead of ours ran dry: it holds
                // nothing now, so the margin is measured from here again.
                if (written == -EPIPE) {
                    // Moves start so that the frames played equal paced: with 48000 frames paced
                    // at 48000 Hz, start becomes one second ago and the queue counts as empty.
                    start = PAudioNow() - static_cast<double>(paced) / m_rate;
                    m_thread->start = start;
                }
                continue;
            }
            at += written * m_channels;
            left -= written;
            m_thread->sent += written;
        }
        paced += frames;
        m_thread->paced = paced;
    }
}
