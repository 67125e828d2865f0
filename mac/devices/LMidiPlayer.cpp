#include "mac/devices/LMidiPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include <cstring>

#include "library/core/LCharsets.h"
#include "library/core/LSettings.h"
#include "library/sound/LMIDIFileToWav.h"
#include "library/sound/LSoundPlayer.h"
#include "mac/windows/LMacWindow.h"
#include "platform/sound/PMidiOutput.h"
#include "platform/sound/PSynthRender.h"

const char kMidiSoftwareSynthName[] = "Software Synthesizer";
const char kMidiSoftwareSynthOldName[] = "Apple DLS Synth";

namespace {

constexpr uint32_t kMidiPlayerBufferItems = 1024;
constexpr int64_t kMidiPlayerWindowMs = 100;
constexpr int kMidiPlayerPriority = 40;

enum : unsigned { kNotifyTime = 0, kNotifyEvent = 1, kNotifyEnd = 2 };

unsigned MidiMessageLength(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

} // namespace

namespace {

constexpr unsigned kMidiMaxPorts = 64;

// The ports as they are now, into the caller's array; their number.
unsigned MidiReadPorts(PMidiPortInfo* ports)
{
    const unsigned n = PMidiListSequencerPorts(ports, kMidiMaxPorts);
    return n < kMidiMaxPorts ? n : kMidiMaxPorts;
}

} // namespace

uint32_t LMidiPlayDevice::GetPortCount()
{
    PMidiPortInfo ports[kMidiMaxPorts];
    return MidiReadPorts(ports);
}

void LMidiPlayDevice::GetName(uint32_t index, char* buffer)
{
    PMidiPortInfo ports[kMidiMaxPorts];
    const unsigned n = MidiReadPorts(ports);
    utf8strlcpy(buffer, index < n ? ports[index].name : kMidiSoftwareSynthName, 260);
}

uint32_t LMidiPlayDevice::FindByName(const char* name)
{
    PMidiPortInfo ports[kMidiMaxPorts];
    const unsigned n = MidiReadPorts(ports);
    for (uint32_t i = 0; name && i < n; ++i)
        if (!std::strcmp(ports[i].name, name))
            return i;
    // The synthesizer, under either of its names, and any device gone.
    return n;
}

void LMidiPlayDevice::PDLFill(LWindow& window, int id)
{
    window.PDLClear(id);
    PMidiPortInfo ports[kMidiMaxPorts];
    const unsigned n = MidiReadPorts(ports);
    for (unsigned i = 0; i < n; ++i)
        window.PDLAddString(id, ports[i].name);
    window.PDLAddString(id, kMidiSoftwareSynthName);
    window.PDLSetCurSel(id, 0);
}

// --- The synthesizer source ---

LSRCMidiSynth::LSRCMidiSynth(PSynthRender* render, int rate)
    : LSoundSourceBase(rate, 2, kLSoundPeakPCM), m_render(render)
{
    m_stereo = new (std::nothrow) float[2 * kLSoundBlockFrames]();
    m_queue = new (std::nothrow) Message[kQueueCapacity];
    if (!m_stereo || !m_queue)
        SetError(kLSoundErrorMemory);
    else if (!m_render)
        SetError(kLSoundErrorCannotOpen);
}

LSRCMidiSynth::~LSRCMidiSynth()
{
    delete m_render;
    delete[] m_stereo;
    delete[] m_queue;
}

bool LSRCMidiSynth::Queue(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds)
{
    if (!m_queue || !bytes || count == 0 || count > 3)
        return false;
    LLockObjectLocker hold(m_lock);
    if (m_count == kQueueCapacity)
        return false;
    if (m_head + m_count == kQueueCapacity) {
        std::memmove(m_queue, m_queue + m_head, m_count * sizeof(Message));
        m_head = 0;
    }
    // Messages come in due order as a rule: look for the place from the end.
    unsigned at = m_head + m_count;
    while (at > m_head && m_queue[at - 1].due > dueMicroseconds) {
        m_queue[at] = m_queue[at - 1];
        --at;
    }
    Message& message = m_queue[at];
    message.due = dueMicroseconds;
    message.count = static_cast<uint8_t>(count);
    for (unsigned i = 0; i < 3; ++i)
        message.bytes[i] = i < count ? bytes[i] : 0;
    ++m_count;
    return true;
}

void LSRCMidiSynth::DropQueued(int channel)
{
    if (!m_queue)
        return;
    LLockObjectLocker hold(m_lock);
    unsigned kept = 0;
    for (unsigned i = 0; i < m_count; ++i) {
        const Message& message = m_queue[m_head + i];
        if ((message.bytes[0] & 0x0F) != channel)
            m_queue[m_head + kept++] = message;
    }
    m_count = kept;
}

void LSRCMidiSynth::Silence()
{
    if (m_queue) {
        LLockObjectLocker hold(m_lock);
        m_head = m_count = 0;
    }
    m_silence.store(true);
}

void LSRCMidiSynth::SetAnchor(int64_t monotonicMicroseconds)
{
    LLockObjectLocker hold(m_lock);
    m_anchor = monotonicMicroseconds - static_cast<int64_t>(m_position * 1000000 / GetSampleRate());
    m_anchored = true;
}

void LSRCMidiSynth::SetGain(double gain)
{
    if (m_render)
        m_render->SetGain(gain);
}

bool LSRCMidiSynth::ControlMessage(int code, long* value)
{
    if (code != kLSoundControlNoEnd)
        return false;
    if (value)
        *value = 1;
    return true;
}

long long LSRCMidiSynth::FrameOf(int64_t due) const
{
    if (due <= 0)
        return m_position;
    const long long frame = static_cast<long long>((due - m_anchor) * GetSampleRate() / 1000000);
    return frame > m_position ? frame : m_position;
}

void LSRCMidiSynth::RenderSpan(float* out, long long frames)
{
    if (frames <= 0)
        return;
    if (!m_render->Render(out, static_cast<int>(frames)))
        LSoundClear(out, frames, 2);
    m_position += frames;
}

void LSRCMidiSynth::Read(float* buffer, long long frames)
{
    if (frames <= 0)
        return;
    if (!m_render || !m_stereo || !m_queue) {
        LSoundClear(buffer, frames, GetChannels());
        m_position += frames;
        return;
    }
    if (!m_anchored)
        SetAnchor(PMidiNowMicroseconds());
    float* const begin = buffer;
    bool silenced = false;
    while (frames > 0) {
        long long n = frames < kLSoundBlockFrames ? frames : kLSoundBlockFrames;
        if (m_pace > 0) {
            if (n > kPaceFrames)
                n = kPaceFrames;
            PMidiSleepUntil(m_anchor + static_cast<int64_t>(m_position * 1000000 / GetSampleRate()) - m_pace);
        }
        if (m_silence.exchange(false)) {
            // Nobody has these frames yet: all of this read is silence, and
            // every voice ends before the next frame is rendered.
            // All sound off alone: a note-off that reaches a voice before its
            // end is rendered would give it back its release.
            silenced = true;
            for (uint8_t c = 0; c < 16; ++c) {
                const uint8_t soundOff[3] = {static_cast<uint8_t>(0xB0 | c), 120, 0};
                m_render->Send(soundOff, 3);
            }
            SetAnchor(PMidiNowMicroseconds());
        }
        const long long end = m_position + n;
        float* out = m_stereo;
        while (m_position < end) {
            // Every message due by now, then the frames up to the next one.
            long long next = end;
            {
                LLockObjectLocker hold(m_lock);
                while (m_count > 0) {
                    const Message& message = m_queue[m_head];
                    const long long at = FrameOf(message.due);
                    if (at > m_position) {
                        next = at < end ? at : end;
                        break;
                    }
                    m_render->Send(message.bytes, message.count);
                    ++m_head;
                    --m_count;
                }
                if (m_count == 0)
                    m_head = 0;
            }
            const long long span = next - m_position;
            RenderSpan(out, span);
            out += 2 * span;
        }
        std::memcpy(buffer, m_stereo, static_cast<size_t>(n) * 2 * sizeof(float));
        buffer += 2 * n;
        frames -= n;
    }
    if (silenced)
        LSoundClear(begin, (buffer - begin) / 2, 2);
}

// --- The synthesizer device ---

LMidiSynthOutput::LMidiSynthOutput(const char* soundFont, double gain) : m_gain(gain)
{
    utf8strlcpy(m_soundFont, soundFont ? soundFont : "", sizeof(m_soundFont));
}

LMidiSynthOutput::~LMidiSynthOutput() { Close(); }

void LMidiSynthOutput::SetOutputName(const char* name) { utf8strlcpy(m_outputName, name ? name : "", sizeof(m_outputName)); }

bool LMidiSynthOutput::Open()
{
    if (m_player)
        return true;
    // The audio output first, on silence: where it cannot start (no sound
    // card) the synthesizer is never made. Loading it reads the whole
    // SoundFont and starts its sample loaders' GLib type system for good,
    // all for a device that cannot sound.
    {
        LSoundPlayer probe;
        if (m_outputName[0])
            probe.GetLayer().SetOutputName(m_outputName);
        LSoundSource silence(new (std::nothrow) LSilenceSourceBase(44100, 2, INT64_MAX / 4));
        if (silence.IsErrorSource() || !silence->IsOK() || !probe.Start(silence)) {
            std::fprintf(stderr, "MIDI output: the audio output did not start\n");
            return false;
        }
        probe.StopPlaying();
    }
    char reason[128];
    PSynthRender* render = PSynthRender::CreateLive(m_soundFont, 44100, m_gain, reason, sizeof(reason));
    if (!render) {
        std::fprintf(stderr, "MIDI output: %s (\"%s\")\n", reason, m_soundFont);
        return false;
    }
    m_synth = new (std::nothrow) LSRCMidiSynth(render, 44100);
    if (!m_synth) {
        delete render;
        return false;
    }
    m_source = LSoundSource(m_synth);
    m_synth->SetPace(kPaceMicroseconds);
    m_player = new (std::nothrow) LSoundPlayer;
    if (!m_player) {
        Close();
        return false;
    }
    if (m_outputName[0])
        m_player->GetLayer().SetOutputName(m_outputName);
    if (!m_source->IsOK() || !m_player->Start(m_source)) {
        std::fprintf(stderr, "MIDI output: the audio output did not start\n");
        Close();
        return false;
    }
    return true;
}

void LMidiSynthOutput::Close()
{
    if (m_player) {
        m_player->StopPlaying();
        delete m_player;
        m_player = nullptr;
    }
    m_source.Close();
    m_synth = nullptr;
}

bool LMidiSynthOutput::Send(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds)
{
    if (!m_player || !m_synth || !bytes || count == 0)
        return false;
    // After a silence nothing sounds: the note-offs that follow it would
    // only give the cut voices their release back.
    const uint8_t kind = bytes[0] & 0xF0;
    const bool ending = kind == 0x80 || (kind == 0x90 && count == 3 && bytes[2] == 0) ||
                        (kind == 0xB0 && count == 3 && (bytes[1] == 120 || bytes[1] == 123));
    if (m_silent.load() && ending)
        return true;
    m_silent = false;
    // All notes off now also takes back what was queued ahead on the channel.
    if (dueMicroseconds == 0 && count == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == 123)
        m_synth->DropQueued(bytes[0] & 0x0F);
    return m_synth->Queue(bytes, count, dueMicroseconds);
}

void LMidiSynthOutput::SetGain(double gain)
{
    m_gain = gain;
    if (m_synth)
        m_synth->SetGain(gain);
}

void LMidiSynthOutput::Silence()
{
    if (!m_player || !m_synth)
        return;
    m_synth->Silence();
    m_silent = true;
    // A few milliseconds of fade, so that the cut does not click.
    m_player->FadeOutAhead(kFadeFrames, kKeepFrames);
}

int64_t LMidiSynthOutput::GetLeadMicroseconds() const
{
    return kPaceMicroseconds + LSRCMidiSynth::kPaceFrames * 1000000 / 44100;
}

LMidiPlayer::LMidiPlayer() : LThread("MidiPlayer"), m_songGain(kLMIDIFileRenderGain)
{
    m_sender.SetReceiver(this);
    SetSoundFont(nullptr);
}

LMidiPlayer::~LMidiPlayer()
{
    Stop();
    StopThreadAndWait();
    Close();
    delete m_output;
    m_output = nullptr;
    m_sender.SetReceiver(nullptr);
    QueuedNotifyDataHandlerDestroy();
    m_song.reset();
}

void LMidiPlayer::SetOutput(PMidiOutput* output)
{
    Stop();
    Close();
    LLockObjectLocker hold(m_lock);
    delete m_output;
    m_output = output;
    m_ownOutput = output != nullptr;
}

void LMidiPlayer::SetSoundFont(const char* path)
{
    if (path && *path) {
        utf8strlcpy(m_soundFont, path, sizeof(m_soundFont));
        return;
    }
    char stored[260] = {};
    LUserSettingGetString(kMidiSoundFontSection, kMidiSoundFontKey, "", stored);
    utf8strlcpy(m_soundFont, stored[0] ? stored : kMidiDefaultSoundFont, sizeof(m_soundFont));
}

bool LMidiPlayer::Open(unsigned index)
{
    Stop();
    Close();
    m_deviceIndex = index;
    PMidiOutput* output = nullptr;
    {
        LLockObjectLocker hold(m_lock);
        if (!m_ownOutput) {
            delete m_output;
            m_output = nullptr;
            PMidiPortInfo ports[kMidiMaxPorts];
            if (index < MidiReadPorts(ports))
                m_output = PMidiCreateSequencerOutput(ports[index].client, ports[index].port);
            else
                // At full volume the synthesizer's own level, the one an
                // audio export renders at: what plays is what is exported.
                m_output = new (std::nothrow) LMidiSynthOutput(m_soundFont, m_songGain * m_volume / 127.0);
        }
        output = m_output;
    }
    // Opened outside the lock: starting an audio output posts to and waits
    // on the main queue, whose deliveries may take the lock in turn.
    if (!output)
        return false;
    if (output->Open())
        return true;
    // A device that cannot start keeps nothing it made on the way (the
    // synthesizer and its SoundFont among them) until the next try.
    output->Close();
    return false;
}

void LMidiPlayer::SelectDevice(unsigned index)
{
    if (index == m_deviceIndex)
        return;
    if (IsOutputOpen()) {
        Open(index);
        return;
    }
    m_deviceIndex = index;
}

void LMidiPlayer::Close()
{
    // Main thread only, like Open; the player thread is stopped first.
    if (m_output)
        m_output->Close();
}

bool LMidiPlayer::IsOutputOpen() const
{
    return m_output && m_output->IsOpen();
}

void LMidiPlayer::SetSong(const LMidiSong& song)
{
    const bool playing = m_state.load() == kPlaying;
    if (playing)
        Pause();
    LMidiSong* copy = new (std::nothrow) LMidiSong(song);
    m_song = LCountedPtr<LMidiSourceBase>(copy);
    // The synthesizer plays the song at the level its export has.
    auto* synth = dynamic_cast<LMidiSynthOutput*>(m_output);
    if (synth || !m_output) {
        const double gain = LMIDIFileMeasureSongGain(song, m_soundFont, kLMIDIFileLiveMeasureSeconds);
        m_songGain = gain > 0 ? gain : kLMIDIFileRenderGain;
        if (synth)
            synth->SetGain(m_songGain * m_volume / 127.0);
    }
    if (playing)
        Start(0);
}

bool LMidiPlayer::Start(unsigned ms)
{
    // Without an output the song would play to nobody and report success.
    if (!IsOutputOpen() && !Open(m_deviceIndex))
        return false;
    const int state = m_state.load();
    if (state == kStopping || state == kPlaying)
        return false;
    if (m_song.get())
        m_song->Seek(ms);
    m_finished = false;
    m_originDue = 0;
    if (state == kPaused) {
        m_state = kPlaying;
        m_resume.Set();
    } else {
        m_state = kPlaying;
        if (!LThread::Start(kMidiPlayerPriority)) {
            m_state = kStopped;
            return false;
        }
    }
    if (m_notify)
        m_notify->mpntfPlay();
    return true;
}

int64_t LMidiPlayer::GetPlayingPosition() const
{
    const int64_t origin = m_originDue.load();
    if (m_state.load() != kPlaying || origin == 0)
        return m_position.load();
    const int64_t ms = m_originMs.load() + (PMidiNowMicroseconds() - origin) / 1000;
    return ms > 0 ? ms : 0;
}

bool LMidiPlayer::Pause()
{
    // The thread may end the song between a test and a store: it would
    // then never answer the pause.
    int playing = kPlaying;
    if (!m_state.compare_exchange_strong(playing, kPaused))
        return false;
    m_paused.GetRef().WaitSignal(0xFFFFFFFFu);
    m_paused.Reset();
    if (m_state.load() != kPaused)
        return false;
    if (m_notify)
        m_notify->mpntfPause();
    return true;
}

bool LMidiPlayer::Stop()
{
    const int state = m_state.load();
    if (state != kPaused && state != kPlaying)
        return false;
    m_state = kStopping;
    StopThreadAndWait();
    m_state = kStopped;
    if (m_notify)
        m_notify->mpntfStop(m_finished.load());
    if (m_song.get())
        m_song->Seek(0);
    m_position = 0;
    return true;
}

bool LMidiPlayer::Seek(unsigned ms)
{
    const bool playing = m_state.load() == kPlaying;
    if (playing)
        Pause();
    if (m_song.get())
        m_song->Seek(ms);
    if (playing)
        Start(ms);
    return true;
}

bool LMidiPlayer::PutPrepare()
{
    if (!IsOutputOpen() && !Open(m_deviceIndex))
        return false;
    // Held only on success: a caller that was refused never unprepares.
    m_lock.Lock();
    if (IsOutputOpen())
        return true;
    m_lock.Unlock();
    return false;
}

void LMidiPlayer::PutUnprepare()
{
    m_lock.Unlock();
}

bool LMidiPlayer::Put(const LMidiEvent& event)
{
    if (!IsOutputOpen())
        return false;
    return SendEventToMIDIDevice(event, 0);
}

bool LMidiPlayer::SendEventToMIDIDevice(const LMidiEvent& event, int64_t dueMicroseconds)
{
    if (!IsOutputOpen() || (event.data1 & 0x80) || (event.data2 & 0x80))
        return false;
    const uint8_t bytes[3] = {event.status, event.data1, event.data2};
    return m_output->Send(bytes, MidiMessageLength(event.status), dueMicroseconds);
}

void LMidiPlayer::SendNoteOffAll()
{
    for (uint8_t c = 0; c < 16; ++c)
        SendEventToMIDIDevice(LMidiEvent(0, static_cast<uint8_t>(0xB0 | c), 123, 0), 0);
}

void LMidiPlayer::ThreadFunction()
{
    LMidiPlayerBufferItem* buffer = new (std::nothrow) LMidiPlayerBufferItem[kMidiPlayerBufferItems];
    LMidiSourceBase* song = m_song.get();
    if (!buffer || !song) {
        delete[] buffer;
        m_finished = true;
        m_state = kStopped;
        m_sender.NotifyData(kNotifyEnd);
        return;
    }
    const int64_t lead = m_output ? m_output->GetLeadMicroseconds() : 0;
    bool timed = false;
    int64_t previousDue = 0;
    int32_t previousTick = 0;
    // The notes handed over and not yet ended, by channel and key: a stop
    // or a pause ends each of them itself.
    uint8_t sounding[16][128] = {};
    bool silenced = false;
    auto silence = [&]() {
        if (m_output)
            m_output->Silence();
        for (uint8_t c = 0; c < 16; ++c)
            for (uint8_t k = 0; k < 128; ++k)
                if (sounding[c][k]) {
                    SendEventToMIDIDevice(LMidiEvent(0, static_cast<uint8_t>(0x80 | c), k, 0), 0);
                    sounding[c][k] = 0;
                }
        silenced = true;
    };
    while (true) {
        if (IsToStop())
            break;
        const int64_t end = song->GetEnd();
        const int64_t position = song->GetPosition();
        m_finished = end <= position;
        m_position = position;
        m_sender.NotifyData(kNotifyTime);
        if (m_finished)
            break;
        if (m_state.load() == kPaused) {
            m_originDue = 0;
            if (!silenced)
                silence();
            m_paused.Set();
            SendNoteOffAll();
            ProcessWaitSignal(m_resume, 100);
            m_resume.Reset();
            timed = false;
            continue;
        }
        const uint64_t n = song->Read(buffer, kMidiPlayerBufferItems, kMidiPlayerWindowMs);
        for (uint64_t i = 0; i < n && !IsToStop(); ++i) {
            const LMidiPlayerBufferItem& item = buffer[i];
            int64_t due;
            if (!timed) {
                // One lead ahead: an output that renders ahead of the clock
                // (the synthesizer) would otherwise get the song's first
                // events late and sound them bunched at its next frame.
                due = PMidiNowMicroseconds() + lead;
                timed = true;
                m_originMs = song->TicksToNanoSeconds(item.tick) / 1000000;
                m_originDue = due;
            } else {
                int64_t step = (song->TicksToNanoSeconds(item.tick) - song->TicksToNanoSeconds(previousTick)) / 1000;
                due = previousDue + (step > 0 ? step : 0);
            }
            previousDue = due;
            previousTick = item.tick;
            if (!(item.kind == 1 && item.send))
                continue;
            // A stop asked meanwhile is taken at once, not at the next event.
            if (!PMidiWaitUntil(due - lead, GetStopSignal().GetDescriptor()))
                break;
            LMidiEvent event(item.tick, item.message & 0xFF, (item.message >> 8) & 0xFF, (item.message >> 16) & 0xFF);
            event.userValue = item.userValue;
            if (SendEventToMIDIDevice(event, due) && (event.status & 0xE0) == 0x80 && event.data1 < 128) {
                uint8_t& count = sounding[event.status & 0x0F][event.data1];
                if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
                    count = count < 255 ? count + 1 : count;
                else if (count > 0)
                    --count;
                silenced = false;
            }
            if ((event.status & 0xE0) == 0x80)
                m_sender.NotifyData(kNotifyEvent, &event.userValue, sizeof(event.userValue));
        }
    }
    // A stop silences at once; a song that ended has ended its notes.
    if (!m_finished.load())
        silence();
    SendNoteOffAll();
    delete[] buffer;
    if (m_state.load() != kStopping)
        m_state = kStopped;
    // A pause asked while the song ended waits for this.
    m_paused.Set();
    if (m_finished.load())
        m_sender.NotifyData(kNotifyEnd);
}

void LMidiPlayer::EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size)
{
    if (!m_notify)
        return;
    if (type == kNotifyTime) {
        // The time sounding, as the highlight shows it.
        m_notify->mpntfTime(LSoundTime(GetPlayingPosition()), 0);
    } else if (type == kNotifyEvent && data && size == sizeof(int64_t)) {
        int64_t value;
        std::memcpy(&value, data, sizeof(value));
        m_notify->mpntfEvent(static_cast<long>(value));
    } else if (type == kNotifyEnd) {
        m_notify->mpntfStop(m_finished.load());
    }
}
