/*
 * Delivers MIDI bytes to one receiver, either from the ALSA sequencer or from an in-memory input.
 * Create chooses between them and falls back to memory when the sequencer cannot be used. With the
 * sequencer, connecting subscribes the input's port to a source, and Start launches a thread that
 * sleeps in poll, decodes events and calls the receiver; Stop wakes that thread through a pipe and
 * joins it. In memory, Inject calls the receiver directly on its own thread, under a lock shared
 * with Start and Stop. Process-wide atomics hold the memory settings.
 */
#include "platform/sound/PMidiInput.h"

#include "platform/core/PClock.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

void CopyName(const char* name, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    std::snprintf(out, size, "%s", name ? name : "");
}

// The system's monotonic clock: the sequencer's events arrive in real
// time, whatever clock a test installed.
double MonotonicMs()
{
    // Seconds and nanoseconds become milliseconds: 2 s and 500,000,000 ns give 2500.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The process's monotonic clock, so that a test's manual clock stamps
// what it injects.
double ProcessMonotonicMs()
{
    const PClockTime now = PClockGetMonotonicTime();
    return static_cast<double>(now.seconds) * 1000.0 + static_cast<double>(now.microseconds) / 1000.0;
}

// Read when an input is created, so a change leaves existing inputs as they are. The two values
// below act on existing memory inputs at once.
std::atomic<bool> gMemoryOnly{false};
// None unless a test attaches some: a machine without the sequencer has
// no keyboard to offer.
std::atomic<int> gMemorySourceCount{0};
// Source indexes start at 0, so -1 refuses none.
std::atomic<int> gMemoryRefusedSource{-1};

// The stand-in: a set number of sources, and what is injected arrives at
// once whichever of them is connected.
class PMemoryMidiInput final : public PMidiInput {
public:
    bool IsSystem() const override { return false; }
    int GetClient() const override { return -1; }
    int GetPort() const override { return -1; }
    int GetSourceCount() override { return gMemorySourceCount.load(); }
    bool GetSourceName(int index, char* out, size_t size) override
    {
        if (index < 0 || index >= gMemorySourceCount.load())
            return false;
        // The first source has no number and the next ones count from 2: index 1 is "Memory MIDI
        // Input 2".
        if (index == 0)
            CopyName("Memory MIDI Input", out, size);
        else if (out && size)
            std::snprintf(out, size, "Memory MIDI Input %d", index + 1);
        return true;
    }
    // Only answers whether the source could be connected; nothing is remembered, and Inject does
    // not ask for a connection.
    bool Connect(int index) override
    {
        return index >= 0 && index < gMemorySourceCount.load() && index != gMemoryRefusedSource.load();
    }
    bool ConnectAddress(int, int) override { return false; }
    void Disconnect() override {}
    // One receiver at a time: a second Start fails until Stop. The receiver is borrowed and must
    // live until Stop returns.
    bool Start(PMidiInputReceiver* receiver) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_receiver || !receiver)
            return false;
        m_receiver = receiver;
        return true;
    }
    void Stop() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_receiver = nullptr;
    }
    double GetTimeMs() const override { return ProcessMonotonicMs(); }
    // True means a receiver is in place, even for a count of 0, which delivers nothing. The lock
    // is not recursive, so the receiver must not call Start, Stop or Inject on this input from its
    // callback.
    bool Inject(const uint8_t* bytes, size_t count, double ms) override
    {
        // Held through the delivery, so that Stop waits for it.
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_receiver || (!bytes && count))
            return false;
        if (count)
            m_receiver->MidiInputBytes(bytes, count, ms);
        return true;
    }

private:
    std::mutex m_lock;
    PMidiInputReceiver* m_receiver = nullptr;
};

struct SequencerSource {
    int client;
    int port;
    std::string name;
};

// The source lists and m_running have no lock, so the owner's calls belong on one thread; the
// reader thread uses the receiver, the wake pipe and the sequencer handle.
class PSequencerMidiInput final : public PMidiInput {
public:
    // Takes the open handle over.
    PSequencerMidiInput(snd_seq_t* seq, int port) : m_seq(seq), m_port(port)
    {
        m_client = snd_seq_client_id(seq);
    }
    ~PSequencerMidiInput() override
    {
        // Nothing new is queued for the port, the reader ends, then the
        // port goes: no event of a closed input reaches anyone.
        Disconnect();
        Stop();
        if (m_port >= 0)
            snd_seq_delete_simple_port(m_seq, m_port);
        snd_seq_close(m_seq);
    }

    bool IsSystem() const override { return true; }
    int GetClient() const override { return m_client; }
    int GetPort() const override { return m_port; }

    // Rebuilds the list whose indexes GetSourceName and Connect use, so a new call can change
    // which source an index means. Before the first call GetSourceName knows no source.
    int GetSourceCount() override
    {
        m_sources.clear();
        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_port_info_t* portInfo = nullptr;
        if (snd_seq_client_info_malloc(&clientInfo) < 0)
            return 0;
        if (snd_seq_port_info_malloc(&portInfo) < 0) {
            snd_seq_client_info_free(clientInfo);
            return 0;
        }
        // Both bits are needed: the port must be readable and must also let others subscribe to
        // it. Ports marked as not for export are left out as well.
        const unsigned wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        // The queries look for the next number above the one set, so -1 starts at the first
        // client; the port number is put back to -1 for each client for the same reason.
        snd_seq_client_info_set_client(clientInfo, -1);
        while (snd_seq_query_next_client(m_seq, clientInfo) >= 0) {
            const int client = snd_seq_client_info_get_client(clientInfo);
            // The system client's timer and announce ports are no music.
            if (client == m_client || client == SND_SEQ_CLIENT_SYSTEM)
                continue;
            snd_seq_port_info_set_client(portInfo, client);
            snd_seq_port_info_set_port(portInfo, -1);
            while (snd_seq_query_next_port(m_seq, portInfo) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(portInfo);
                if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                    continue;
                const char* name = snd_seq_port_info_get_name(portInfo);
                m_sources.push_back({client, snd_seq_port_info_get_port(portInfo), name ? name : ""});
            }
        }
        snd_seq_port_info_free(portInfo);
        snd_seq_client_info_free(clientInfo);
        return static_cast<int>(m_sources.size());
    }
    bool GetSourceName(int index, char* out, size_t size) override
    {
        if (index < 0 || static_cast<size_t>(index) >= m_sources.size())
            return false;
        CopyName(m_sources[static_cast<size_t>(index)].name.c_str(), out, size);
        return true;
    }
    bool Connect(int index) override
    {
        // Lets a caller connect by index without listing first; a list already made is kept, so
        // its indexes still hold.
        if (m_sources.empty())
            GetSourceCount();
        if (index < 0 || static_cast<size_t>(index) >= m_sources.size())
            return false;
        const SequencerSource& source = m_sources[static_cast<size_t>(index)];
        return ConnectAddress(source.client, source.port);
    }
    bool ConnectAddress(int client, int port) override
    {
        // An address already connected counts as success and gets no second subscription or entry,
        // so Disconnect undoes each one once.
        for (const SequencerSource& connected : m_connected)
            if (connected.client == client && connected.port == port)
                return true;
        if (snd_seq_connect_from(m_seq, m_port, client, port) < 0)
            return false;
        m_connected.push_back({client, port, std::string()});
        return true;
    }
    void Disconnect() override
    {
        // Results are ignored because a source may have gone in the meantime; the list is emptied
        // either way.
        for (const SequencerSource& connected : m_connected)
            snd_seq_disconnect_from(m_seq, m_port, connected.client, connected.port);
        m_connected.clear();
    }

    bool Start(PMidiInputReceiver* receiver) override
    {
        if (m_running || !receiver)
            return false;
        // The pipe and the receiver must be in place before the thread starts, since it uses both
        // without a lock. A failure at either step puts everything back, so Start can be tried
        // again.
        if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_wake[0] = m_wake[1] = -1;
            return false;
        }
        m_receiver = receiver;
        if (pthread_create(&m_thread, nullptr, &PSequencerMidiInput::ThreadMain, this) != 0) {
            CloseWake();
            m_receiver = nullptr;
            return false;
        }
        m_running = true;
        return true;
    }
    void Stop() override
    {
        if (!m_running)
            return;
        const char byte = 1;
        // A signal may interrupt the write, and without the byte the join below could wait
        // forever.
        while (write(m_wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
        // After the join no further call reaches the receiver, and only then can the pipe it
        // polled be closed. The reader cannot join itself, so the receiver must not call Stop from
        // its callback.
        pthread_join(m_thread, nullptr);
        m_running = false;
        m_receiver = nullptr;
        CloseWake();
    }
    double GetTimeMs() const override { return MonotonicMs(); }

private:
    static void* ThreadMain(void* self)
    {
        static_cast<PSequencerMidiInput*>(self)->Read();
        return nullptr;
    }
    void CloseWake()
    {
        for (int& fd : m_wake) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    }
    void Read()
    {
        snd_midi_event_t* decoder = nullptr;
        if (snd_midi_event_new(kDecodeBytes, &decoder) < 0)
            return;
        // Every message with its own status byte: the byte reader keeps
        // running status itself.
        snd_midi_event_no_status(decoder, 1);
        const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
        // Slot 0 is the wake pipe and the sequencer's descriptors follow: a count of 1 makes two
        // entries, a count of 0 leaves only the pipe.
        std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 0) + 1);
        fds[0] = {m_wake[0], POLLIN, 0};
        if (count > 0)
            snd_seq_poll_descriptors(m_seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
        unsigned char bytes[kDecodeBytes];
        for (;;) {
            const int ready = poll(fds.data(), fds.size(), -1);
            if (ready < 0 && errno != EINTR)
                break;
            // The byte is never read, because any event on the pipe ends the loop.
            if (fds[0].revents)
                break;
            // One wake-up may stand for several events. The library can already hold some in its
            // own buffer, where poll does not see them, so they are taken before sleeping again.
            for (;;) {
                snd_seq_event_t* event = nullptr;
                const int got = snd_seq_event_input(m_seq, &event);
                if (got == -ENOSPC)
                    continue; // the kernel's queue overran; go on with what follows
                if (got < 0 || !event)
                    break;
                // Events with no MIDI byte form give no positive length and are skipped. The time
                // passed on is when the reader got to the event, on the same clock as GetTimeMs.
                const long n = snd_midi_event_decode(decoder, bytes, sizeof bytes, event);
                if (n > 0)
                    m_receiver->MidiInputBytes(bytes, static_cast<size_t>(n), MonotonicMs());
                // The 0 asks about the library's buffer only; events still in the kernel make the
                // next poll return at once.
                if (snd_seq_event_input_pending(m_seq, 0) <= 0)
                    break;
            }
        }
        snd_midi_event_free(decoder);
    }

    // Sizes both the decoder's own buffer and the array it decodes into.
    static constexpr size_t kDecodeBytes = 256;
    snd_seq_t* m_seq;
    int m_client = -1;
    int m_port = -1;
    std::vector<SequencerSource> m_sources;
    std::vector<SequencerSource> m_connected; // names unused
    PMidiInputReceiver* m_receiver = nullptr;
    pthread_t m_thread{};
    bool m_running = false;
    // Read end, then write end; -1 marks an end that is not open, which CloseWake skips.
    int m_wake[2] = {-1, -1};
};

// ALSA prints its own complaints to stderr when the sequencer is missing;
// a failed open is an ordinary answer here.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void PMidiInput::SetMemoryOnly(bool memoryOnly) { gMemoryOnly.store(memoryOnly); }
bool PMidiInput::IsMemoryOnly() { return gMemoryOnly.load(); }
// Negative counts become 0, and below any negative index becomes -1, the value that refuses none.
void PMidiInput::SetMemorySourceCount(int count) { gMemorySourceCount.store(count < 0 ? 0 : count); }
int PMidiInput::GetMemorySourceCount() { return gMemorySourceCount.load(); }
void PMidiInput::SetMemoryRefusedSource(int index) { gMemoryRefusedSource.store(index < 0 ? -1 : index); }

// The caller owns the result, which is null only when memory runs out. IsSystem tells which kind
// was made.
PMidiInput* PMidiInput::Create(const char* clientName, const char* portName, bool forceMemory)
{
    if (!forceMemory && !gMemoryOnly.load()) {
        // The handler is global to the library, so it is set once, and before the open whose
        // message it silences.
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(&QuietAlsaError); });
        snd_seq_t* seq = nullptr;
        // Non-blocking mode lets the reader's inner loop come back when no event is left instead
        // of hanging where the wake pipe cannot reach it.
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) >= 0 && seq) {
            snd_seq_set_client_name(seq, clientName ? clientName : "midi recorder client");
            const int port = snd_seq_create_simple_port(
                seq, portName ? portName : "midi recorder input port",
                // Senders still reach it; the playback device list does
                // not offer it.
                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
            if (port >= 0) {
                PMidiInput* input = new (std::nothrow) PSequencerMidiInput(seq, port);
                if (input)
                    return input;
            }
            // Reached only when the port or the object could not be made; otherwise the input owns
            // the handle and closes it.
            snd_seq_close(seq);
        }
    }
    return new (std::nothrow) PMemoryMidiInput();
}
