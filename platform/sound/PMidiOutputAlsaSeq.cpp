// MIDI output to a writable port of the ALSA sequencer: events are queued
// with their due time on a queue of our own and handed over early, so the
// sequencer plays them on time.

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sound/PMidiOutput.h"

namespace {

// Serves both the output and the port listing; whoever gets the handle closes it with
// snd_seq_close.
snd_seq_t* PMidiOpenSequencer()
{
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
        return nullptr;
    return seq;
}

// m_seq alone decides whether the output is open. Open builds client, port, queue and subscription
// in that order, Send translates due times to the queue's own time through m_queueStart, and Close
// takes everything down so that Open may be called again. There is no lock here, so callers must
// not let Close run beside Send or Silence.
class PMidiSequencerOutput : public PMidiOutput {
public:
    PMidiSequencerOutput(int client, int port) : m_client(client), m_port(port) {}
    ~PMidiSequencerOutput() override { Close(); }

    bool Open() override
    {
        if (m_seq)
            return true;
        m_seq = PMidiOpenSequencer();
        if (!m_seq) {
            std::fprintf(stderr, "MIDI output: no ALSA sequencer\n");
            return false;
        }
        snd_seq_set_client_name(m_seq, "MidiOutClient");
        // Not offered to others: the MIDI input's device list would show
        // playback as a keyboard.
        m_ownPort = snd_seq_create_simple_port(
            m_seq, "MidiOutPort", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_NO_EXPORT,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // No queue is asked for without a port. The -1 left in either field tells Close which
        // parts were never made.
        m_queue = m_ownPort >= 0 ? snd_seq_alloc_queue(m_seq) : -1;
        // Connecting comes last because it needs the own port. Any failure goes through Close, so
        // a half-built client does not linger and IsOpen stays false.
        if (m_ownPort < 0 || m_queue < 0 || snd_seq_connect_to(m_seq, m_ownPort, m_client, m_port) < 0) {
            std::fprintf(stderr, "MIDI output: cannot connect to sequencer port %d:%d\n", m_client, m_port);
            Close();
            return false;
        }
        // Starting the queue is itself an event that sits in the output buffer; without the drain
        // it would not reach the sequencer and scheduled events would wait. The clock is read
        // right after, which ties queue time zero to a monotonic time.
        snd_seq_start_queue(m_seq, m_queue, nullptr);
        snd_seq_drain_output(m_seq);
        m_queueStart = PMidiNowMicroseconds();
        return true;
    }

    void Close() override
    {
        if (!m_seq)
            return;
        // The stop is buffered like the start, so it must be drained before the queue it names is
        // freed.
        if (m_queue >= 0) {
            snd_seq_stop_queue(m_seq, m_queue, nullptr);
            snd_seq_drain_output(m_seq);
            snd_seq_free_queue(m_seq, m_queue);
        }
        if (m_ownPort >= 0)
            snd_seq_delete_simple_port(m_seq, m_ownPort);
        snd_seq_close(m_seq);
        m_seq = nullptr;
        m_queue = -1;
        m_ownPort = -1;
    }

    bool IsOpen() const override { return m_seq != nullptr; }

    // Turns the raw message into a sequencer event, chosen by the upper four bits of the first
    // byte, with the channel in the lower four. Missing data bytes count as 0.
    bool Send(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds) override
    {
        if (!m_seq || !bytes || count == 0)
            return false;
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        const int channel = bytes[0] & 0x0F;
        const int a = count > 1 ? bytes[1] : 0;
        const int b = count > 2 ? bytes[2] : 0;
        switch (bytes[0] & 0xF0) {
        case 0x80: snd_seq_ev_set_noteoff(&ev, channel, a, b); break;
        case 0x90: snd_seq_ev_set_noteon(&ev, channel, a, b); break;
        case 0xA0: snd_seq_ev_set_keypress(&ev, channel, a, b); break;
        case 0xB0: snd_seq_ev_set_controller(&ev, channel, a, b); break;
        case 0xC0: snd_seq_ev_set_pgmchange(&ev, channel, a); break;
        case 0xD0: snd_seq_ev_set_chanpress(&ev, channel, a); break;
        // Two 7-bit halves, low one first, become a signed value from -8192 to 8191. Data bytes
        // 0x00 and 0x40 give 64 * 128 - 8192 = 0, the wheel at rest.
        case 0xE0: snd_seq_ev_set_pitchbend(&ev, channel, (a | (b << 7)) - 8192); break;
        // System messages (0xF0 and up) and a first byte below 0x80 end here, before anything is
        // put in the buffer.
        default: return false;
        }
        snd_seq_ev_set_source(&ev, m_ownPort);
        // Addressed to the port's subscribers, which is how the event reaches the device connected
        // in Open.
        snd_seq_ev_set_subs(&ev);
        // Queue time counts from m_queueStart: with a start of 5000000, a due time of 6250000
        // becomes 1250000, that is 1 s and 250000000 ns. A due time before the start is clamped to
        // 0 and plays at once, where a negative value would wrap in the unsigned fields.
        const int64_t at = dueMicroseconds > m_queueStart ? dueMicroseconds - m_queueStart : 0;
        if (dueMicroseconds) {
            snd_seq_real_time_t t;
            t.tv_sec = static_cast<unsigned>(at / 1000000);
            t.tv_nsec = static_cast<unsigned>((at % 1000000) * 1000);
            // The 0 marks the time as absolute on the queue, not relative to now.
            snd_seq_ev_schedule_real(&ev, m_queue, 0, &t);
        } else {
            // A due time of 0 bypasses the queue and is delivered immediately.
            snd_seq_ev_set_direct(&ev);
        }
        if (snd_seq_event_output(m_seq, &ev) < 0)
            return false;
        // Drained for each message, since an event left in the buffer would miss its due time.
        return snd_seq_drain_output(m_seq) >= 0;
    }

    int64_t GetLeadMicroseconds() const override { return 10000; }

    // The queue itself keeps running, so m_queueStart stays valid and Send works on afterwards.
    // Waiting note-offs are dropped too, so notes already sounding need the ones the player sends
    // next.
    void Silence() override
    {
        if (!m_seq)
            return;
        // What waits in our buffer and on our queue is not played.
        snd_seq_drop_output(m_seq);
        if (m_queue >= 0) {
            snd_seq_remove_events_t* remove = nullptr;
            if (snd_seq_remove_events_malloc(&remove) >= 0) {
                snd_seq_remove_events_set_queue(remove, m_queue);
                snd_seq_remove_events_set_condition(remove, SND_SEQ_REMOVE_OUTPUT);
                snd_seq_remove_events(m_seq, remove);
                snd_seq_remove_events_free(remove);
            }
        }
    }

private:
    int m_client;
    int m_port;
    snd_seq_t* m_seq = nullptr;
    int m_ownPort = -1;
    int m_queue = -1;
    // Monotonic time in microseconds at which the queue started.
    int64_t m_queueStart = 0;
};

} // namespace

namespace {

// Opens a short-lived client for the listing alone, so it works whether or not an output is open.
// An empty result means either no ports or no sequencer.
std::vector<PMidiPortInfo> PMidiReadSequencerPorts()
{
    std::vector<PMidiPortInfo> ports;
    snd_seq_t* seq = PMidiOpenSequencer();
    if (!seq)
        return ports;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Both queries look for the number after the one stored, so -1 finds the first; the port is
    // reset for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            // Both bits are required: Open reaches the device by subscription, which a port that
            // is merely writable does not accept.
            const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            PMidiPortInfo info;
            info.client = id;
            info.port = snd_seq_port_info_get_port(port);
            std::snprintf(info.name, sizeof(info.name), "%s", snd_seq_port_info_get_name(port));
            ports.push_back(info);
        }
    }
    snd_seq_close(seq);
    std::sort(ports.begin(), ports.end(), [](const PMidiPortInfo& a, const PMidiPortInfo& b) {
        return a.client != b.client ? a.client < b.client : a.port < b.port;
    });
    return ports;
}

} // namespace

// The return value is the full number even when fewer were written: five ports with a capacity of
// 3 fill three entries and return 5. A caller must bound its loop by its own capacity. Since ports
// can come and go between a sizing call and a filling call, the two numbers may differ.
unsigned PMidiListSequencerPorts(PMidiPortInfo* out, unsigned capacity)
{
    const std::vector<PMidiPortInfo> ports = PMidiReadSequencerPorts();
    for (unsigned i = 0; out && i < capacity && i < ports.size(); ++i)
        out[i] = ports[i];
    return static_cast<unsigned>(ports.size());
}

PMidiOutput* PMidiCreateSequencerOutput(int client, int port)
{
    return new PMidiSequencerOutput(client, port);
}
