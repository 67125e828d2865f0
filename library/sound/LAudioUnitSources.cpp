// The effect and instrument sources of the plug-in host.
#include "library/sound/LAudioUnitSources.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "library/midi/LMidiFile.h"
#include "library/sound/LAudioUnitPlugin.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/sound/PLv2.h"
#include "platform/sound/PSynthRender.h"

// Two pull-style sources: one passes an upstream source through an LV2 effect instance, the other
// renders a MIDI song through a synthesizer. Both do their set-up in the constructor and record an
// error when a step fails; Read then delivers silence, because it tests for the instance or
// renderer that never came to be. Reads are cut into pieces of at most kLSoundBlockFrames, the
// size of the work buffers. The effect picks up the plug-in's control values before each piece, so
// parameter changes are heard while playing. The instrument turns a seek position into a song
// tick, since its renderer seeks by tick.
LSRCAudioUnitPluginEffect::LSRCAudioUnitPluginEffect(LSoundSource& source, LSPAudioUnitPlugin& plugin)
    : LSoundProcessBase(source), m_plugin(plugin)
{
    // A source reporting zero channels counts as mono, so the interleave buffer and its stride are
    // never zero.
    m_upstreamChannels = m_source->GetChannels() ? m_source->GetChannels() : 1;
    m_in = plugin.GetNumInputs();
    m_out = plugin.GetNumOutputs();
    if (!m_source->IsOK()) {
        SetError(kLSoundErrorUpstream);
        return;
    }
    // The channel count is stored in an unsigned char, which ends at 255.
    if (m_out <= 0 || m_out > 255) {
        SetError(kLSoundErrorNoChannels);
        return;
    }
    SetChannels(static_cast<unsigned char>(m_out));
    const int ports = plugin.GetPortCount();
    m_interleave = new (std::nothrow) float[static_cast<size_t>(m_upstreamChannels) * kLSoundBlockFrames]();
    m_buffers = new (std::nothrow) float[static_cast<size_t>(m_in + m_out) * kLSoundBlockFrames]();
    m_controls = new (std::nothrow) float[ports > 0 ? ports : 1]();
    if (!m_interleave || !m_buffers || !m_controls) {
        SetError(kLSoundErrorMemory);
        return;
    }
    m_instance = PLv2Instance::Create(plugin.GetURI(), GetSampleRate());
    if (!m_instance) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    // Inputs fill the first m_in blocks of m_buffers and outputs follow. With two of each, the
    // inputs get blocks 0 and 1, the outputs blocks 2 and 3, in port order.
    int in = 0, out = 0;
    for (int i = 0; i < ports; ++i) {
        const PLv2PortInfo& port = plugin.GetPort(i);
        void* data = nullptr;
        switch (port.kind) {
        case kPLv2PortAudioIn: data = m_buffers + static_cast<size_t>(in++) * kLSoundBlockFrames; break;
        case kPLv2PortAudioOut: data = m_buffers + static_cast<size_t>(m_in + out++) * kLSoundBlockFrames; break;
        case kPLv2PortControlIn:
        case kPLv2PortControlOut:
            // The port is bound to this array element for the life of the instance, so later
            // changes are written into m_controls and need no new connection.
            m_controls[i] = plugin.GetPortValue(i);
            data = &m_controls[i];
            break;
        // Ports of other kinds are connected to null.
        default: break;
        }
        m_instance->ConnectPort(static_cast<uint32_t>(i), data);
    }
    m_instance->Activate();
}

LSRCAudioUnitPluginEffect::~LSRCAudioUnitPluginEffect()
{
    // The instance goes first, as its ports point into the buffers freed below.
    delete m_instance;
    delete[] m_interleave;
    delete[] m_buffers;
    delete[] m_controls;
}

void LSRCAudioUnitPluginEffect::RunBlock(float* buffer, uint32_t frames)
{
    // Upstream is read even for an effect without audio inputs, which keeps its position in step
    // with the output.
    m_source->Read(m_interleave, frames);
    const int k = m_upstreamChannels;
    for (int c = 0; c < m_in; ++c) {
        float* channel = m_buffers + static_cast<size_t>(c) * kLSoundBlockFrames;
        if (c < k) {
            // Interleaved to planar: with k = 2, frame 3 of channel 1 comes from index 3 * 2 + 1 =
            // 7. Upstream channels beyond m_in are dropped.
            for (uint32_t f = 0; f < frames; ++f)
                channel[f] = m_interleave[static_cast<size_t>(f) * k + c];
        } else {
            // Inputs that upstream can't feed are silent: a mono source into a stereo effect
            // reaches the first input only.
            std::memset(channel, 0, sizeof(float) * frames);
        }
    }
    const int ports = m_plugin.GetPortCount();
    for (int i = 0; i < ports; ++i) {
        if (m_plugin.GetPort(i).kind == kPLv2PortControlIn)
            m_controls[i] = m_plugin.GetPortValue(i);
    }
    m_instance->Run(frames);
    for (int c = 0; c < m_out; ++c) {
        const float* channel = m_buffers + static_cast<size_t>(m_in + c) * kLSoundBlockFrames;
        for (uint32_t f = 0; f < frames; ++f)
            buffer[static_cast<size_t>(f) * m_out + c] = channel[f];
    }
}

void LSRCAudioUnitPluginEffect::Read(float* buffer, long long frames)
{
    if (frames <= 0)
        return;
    if (!m_instance) {
        LSoundClear(buffer, frames, GetChannels());
        return;
    }
    // Callers keep to the block size; longer reads go in pieces rather
    // than overrunning the buffers.
    while (frames > 0) {
        const uint32_t n = static_cast<uint32_t>(frames < kLSoundBlockFrames ? frames : kLSoundBlockFrames);
        RunBlock(buffer, n);
        buffer += static_cast<size_t>(n) * m_out;
        frames -= n;
    }
}

void LSRCAudioUnitPluginEffect::Seek(long long frame)
{
    m_source->Seek(frame);
    if (m_instance) { // forget tails and filter state, as a reset would
        m_instance->Deactivate();
        m_instance->Activate();
    }
}

// --- Instrument ---

namespace {

uint32_t LoadBE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The saved file with only its tempo track and one track of the song
// (chunk track + 1): the synthesizer's player has no solo of its own. The
// caller frees the bytes; null when the file has no such track.
uint8_t* SoloTrack(const uint8_t* bytes, uint64_t size, int track, uint64_t& soloSize)
{
    soloSize = 0;
    // The 14 bytes are the MIDI file header, whose length field must be 6 for the track chunks to
    // start at offset 14.
    if (size < 14 || track < 0 || LoadBE32(bytes + 4) != 6)
        return nullptr;
    const uint32_t tracks = (uint32_t(bytes[10]) << 8) | bytes[11];
    // Chunk 0 is the tempo track, so a file of three chunks has song tracks 0 and 1; track 2 would
    // need chunk 3 and is refused.
    if (static_cast<uint32_t>(track) + 1 >= tracks)
        return nullptr;
    // The result is a subset of the input's chunks, so the input size is always enough.
    uint8_t* solo = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!solo)
        return nullptr;
    std::memcpy(solo, bytes, 14);
    // The header now announces two tracks; format and time division stay as copied.
    solo[10] = 0;
    solo[11] = 2;
    uint64_t at = 14, out = 14;
    for (uint32_t chunk = 0; chunk < tracks && at + 8 <= size; ++chunk) {
        // The sum is made in 64 bits, so a huge length field can't wrap round and pass the bounds
        // check below.
        const uint64_t length = 8 + uint64_t(LoadBE32(bytes + at + 4));
        if (length > size - at)
            break;
        if (chunk == 0 || chunk == static_cast<uint32_t>(track) + 1) {
            std::memcpy(solo + out, bytes + at, static_cast<size_t>(length));
            out += length;
        }
        at += length;
    }
    soloSize = out;
    return solo;
}

} // namespace

LSRCAudioUnitPluginInstrument::LSRCAudioUnitPluginInstrument(LMidiFile& file, int track, LSPAudioUnitPlugin* plugin,
                                                             int rate, unsigned char channels, bool allTracks,
                                                             bool notesOff, bool ownsPlugin, const char* soundFont,
                                                             double gain)
    : LSoundSourceBase(rate, channels, kLSoundPeakUnknown), m_file(file), m_plugin(plugin), m_ownsPlugin(ownsPlugin)
{
    LMidiSong& song = file.GetMidiSong();
    // The end is set before any check can return, so it also holds for a source that failed.
    m_end = LSoundConvertMSToSamples64(
        LMidiSong::MapTicksToSoundTime(song.GetTicks(), static_cast<int32_t>(song.GetTimeDivision()), song.tempos).ms,
        GetSampleRate());
    // A null plug-in is accepted; one that is given must be an instrument.
    if ((plugin && !plugin->IsInstrument()) || song.tracks.IsEmpty()) {
        SetError(kLSoundErrorFormat);
        return;
    }
    m_stereo = new (std::nothrow) float[2 * kLSoundBlockFrames]();
    if (!m_stereo) {
        SetError(kLSoundErrorMemory);
        return;
    }
    LMidiFileOutput bytes;
    if (!file.SaveToMemory(bytes) || !bytes.IsGood()) {
        SetError(kLSoundErrorFormat);
        return;
    }
    // One track alone when asked and the song has it; otherwise all.
    uint64_t soloSize = 0;
    // A null result, whether from a missing track or failed allocation, falls back to the whole
    // song.
    uint8_t* solo = allTracks ? nullptr : SoloTrack(bytes.GetBytes(), bytes.GetSize(), track, soloSize);
    char reason[128];
    m_render = PSynthRender::Create(soundFont ? soundFont : kMidiDefaultSoundFont, solo ? solo : bytes.GetBytes(),
                                    static_cast<size_t>(solo ? soloSize : bytes.GetSize()), GetSampleRate(), gain,
                                    reason, sizeof(reason));
    // Freed as soon as Create returns, on success and failure alike; the renderer can't refer to
    // these bytes later.
    std::free(solo);
    if (!m_render) {
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    if (notesOff)
        m_render->AllNotesOff();
}

LSRCAudioUnitPluginInstrument::~LSRCAudioUnitPluginInstrument()
{
    delete m_render;
    delete[] m_stereo;
    // The plug-in is deleted only when ownership was handed over at construction.
    if (m_ownsPlugin)
        delete m_plugin;
}

void LSRCAudioUnitPluginInstrument::Read(float* buffer, long long frames)
{
    if (frames <= 0)
        return;
    const int channels = GetChannels();
    if (!m_render) {
        LSoundClear(buffer, frames, GetChannels());
        // The position advances through silence too, so a caller following it still gets to the
        // end.
        m_position += frames;
        return;
    }
    while (frames > 0) {
        const int n = static_cast<int>(frames < kLSoundBlockFrames ? frames : kLSoundBlockFrames);
        if (!m_render->Render(m_stereo, n))
            LSoundClear(m_stereo, n, 2);
        for (int f = 0; f < n; ++f) {
            const float left = m_stereo[2 * f], right = m_stereo[2 * f + 1];
            float* out = buffer + static_cast<size_t>(f) * channels;
            if (channels == 1) {
                // Averaging keeps the mono mix within the range of the two sides: 0.8 and 0.4 give
                // 0.6.
                out[0] = 0.5f * (left + right);
            } else {
                out[0] = left;
                out[1] = right;
                for (int c = 2; c < channels; ++c)
                    out[c] = 0.0f;
            }
        }
        buffer += static_cast<size_t>(n) * channels;
        frames -= n;
        m_position += n;
    }
}

bool LSRCAudioUnitPluginInstrument::IsPlaying() const { return m_render && m_render->IsPlaying(); }

bool LSRCAudioUnitPluginInstrument::HasActiveVoices() const { return m_render && m_render->HasActiveVoices(); }

int32_t LSRCAudioUnitPluginInstrument::TickAt(long long ms) const
{
    LMidiSong& song = m_file.GetMidiSong();
    const int32_t division = static_cast<int32_t>(song.GetTimeDivision());
    // The time of a tick only grows with the tick: the last tick at or
    // before the time, by halving.
    int32_t low = 0, high = song.GetTicks();
    // Times at or past the end give the last tick without a search.
    if (LMidiSong::MapTicksToSoundTime(high, division, song.tempos).ms <= ms)
        return high;
    while (low < high) {
        // The midpoint rounds up. With low = 3 and high = 4 it is 4, so either branch ends the
        // loop; rounding down would give 3 and could leave low unchanged forever.
        const int32_t mid = low + (high - low + 1) / 2;
        if (LMidiSong::MapTicksToSoundTime(mid, division, song.tempos).ms <= ms)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

void LSRCAudioUnitPluginInstrument::Seek(long long frame)
{
    if (frame < 0)
        frame = 0;
    if (m_render)
        m_render->SeekTick(TickAt(LSoundConvertSamplesToMS64(frame, GetSampleRate())));
    // The renderer lands on a tick at or before the frame, while the position keeps the exact
    // frame asked for.
    m_position = frame;
}
