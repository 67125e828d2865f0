/*
 * Plays a song through a MIDI port or the software synthesizer; devices are numbered with the
 * ports first and the synthesizer at the index equal to the port count. The playing thread reads
 * events in short stretches, sleeps until shortly before each is due and sends it. Start, Pause
 * and Stop steer it through m_state and two signals: m_paused says that the thread has answered,
 * m_resume lets it go on. What the thread has to report travels through m_sender to
 * EvQueuedNotifyData, which calls m_notify.
 */
#include "mac/LMidiPlayer.h"

#include <cstdio>
#include <new>

#include <cstring>

#include "library/core/LCharsets.h"
#include "library/core/LSettings.h"
#include "mac/LMacWindow.h"
#include "platform/PMidiOutput.h"

const char kMidiSoftwareSynthName[] = "Software Synthesizer";
const char kMidiSoftwareSynthOldName[] = "Apple DLS Synth";

namespace {

constexpr uint32_t kMidiPlayerBufferItems = 1024;
constexpr int64_t kMidiPlayerWindowMs = 100;
constexpr int kMidiPlayerPriority = 40;

enum : unsigned { kNotifyTime = 0, kNotifyEvent = 1, kNotifyEnd = 2 };

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two: 0x93 masks to 0x90 and gives 3.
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
    // Capped at the array's size, so that an index below the result is inside ports whatever
    // number the platform reports.
    return n < kMidiMaxPorts ? n : kMidiMaxPorts;
}

} // namespace

uint32_t LMidiPlayDevice::GetPortCount()
{
    PMidiPortInfo ports[kMidiMaxPorts];
    return MidiReadPorts(ports);
}

// The buffer must hold 260 bytes. An index at or past the port count names the synthesizer.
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
    // A null name skips the search and gives n, the index for which Open creates the synthesizer.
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
    // Added last, so that its place in the list equals the port count.
    window.PDLAddString(id, kMidiSoftwareSynthName);
    window.PDLSetCurSel(id, 0);
}

LMidiPlayer::LMidiPlayer() : LThread("MidiPlayer")
{
    m_sender.SetReceiver(this);
    SetSoundFont(nullptr);
}

LMidiPlayer::~LMidiPlayer()
{
    // The thread goes first, since it uses the output and the song without holding a reference or
    // a lock.
    Stop();
    StopThreadAndWait();
    Close();
    delete m_output;
    m_output = nullptr;
    m_sender.SetReceiver(nullptr);
    QueuedNotifyDataHandlerDestroy();
    m_song.reset();
}

// Takes ownership of the output. While a non-null one is set, Open uses it whatever the device
// index; null lets Open create outputs by index again.
void LMidiPlayer::SetOutput(PMidiOutput* output)
{
    Stop();
    Close();
    LLockObjectLocker hold(m_lock);
    delete m_output;
    m_output = output;
    m_ownOutput = output != nullptr;
}

// A given path wins, then the stored setting, then the default. The synthesizer gets the path when
// Open creates it, so one already open is not changed.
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
    // Both come before the lock is taken here, because Close takes it itself.
    Stop();
    Close();
    LLockObjectLocker hold(m_lock);
    m_deviceIndex = index;
    if (!m_ownOutput) {
        delete m_output;
        m_output = nullptr;
        PMidiPortInfo ports[kMidiMaxPorts];
        if (index < MidiReadPorts(ports))
            m_output = PMidiCreateSequencerOutput(ports[index].client, ports[index].port);
        else
            m_output = PMidiCreateSynthOutput(m_soundFont, m_volume / 127.0);
    }
    if (!m_output)
        return false;
    return m_output->Open();
}

void LMidiPlayer::Close()
{
    LLockObjectLocker hold(m_lock);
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
    if (playing)
        Start(0);
}

bool LMidiPlayer::Start(unsigned ms)
{
    if (!IsOutputOpen())
        Open(m_deviceIndex);
    const int state = m_state.load();
    if (state == kStopping || state == kPlaying)
        return false;
    if (m_song.get())
        m_song->Seek(ms);
    m_finished = false;
    if (state == kPaused) {
        // The state changes before the signal: a woken thread that still read kPaused would go
        // round the pause branch again.
        m_state = kPlaying;
        m_resume.Set();
    } else {
        // Stored before the thread runs; a very short song could otherwise end and store kStopped
        // first, only to be overwritten with kPlaying.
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

bool LMidiPlayer::Pause()
{
    // The thread may end the song between a test and a store: it would
    // then never answer the pause.
    int playing = kPlaying;
    if (!m_state.compare_exchange_strong(playing, kPaused))
        return false;
    m_paused.GetRef().WaitSignal(0xFFFFFFFFu);
    m_paused.Reset();
    // The thread also signals when the song has run out, having replaced kPaused with kStopped;
    // then there is no pause to report.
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
    // kStopping makes Start refuse, and keeps the ending thread from storing kStopped before Stop
    // has finished waiting for it.
    m_state = kStopping;
    StopThreadAndWait();
    m_state = kStopped;
    if (m_notify)
        m_notify->mpntfStop(m_finished.load());
    // Rewound only now that the thread is gone, as it reads the song without a lock.
    if (m_song.get())
        m_song->Seek(0);
    m_position = 0;
    return true;
}

bool LMidiPlayer::Seek(unsigned ms)
{
    // A playing song is paused for the move because the thread reads from it. Otherwise only the
    // song moves, and a later Start seeks to its own argument.
    const bool playing = m_state.load() == kPlaying;
    if (playing)
        Pause();
    if (m_song.get())
        m_song->Seek(ms);
    if (playing)
        Start(ms);
    return true;
}

// Returns with m_lock held even when the result is false, so each call needs its PutUnprepare.
// Open runs before the lock because it takes the same one.
bool LMidiPlayer::PutPrepare()
{
    if (!IsOutputOpen())
        Open(m_deviceIndex);
    m_lock.Lock();
    return IsOutputOpen();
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
    // Data bytes have the top bit clear; one of 0x80 or more would read as a status byte, so the
    // whole event is refused.
    if (!IsOutputOpen() || (event.data1 & 0x80) || (event.data2 & 0x80))
        return false;
    const uint8_t bytes[3] = {event.status, event.data1, event.data2};
    return m_output->Send(bytes, MidiMessageLength(event.status), dueMicroseconds);
}

void LMidiPlayer::SendNoteOffAll()
{
    // Controller 123, all notes off, on each of the 16 channels: status 0xB0 to 0xBF.
    for (uint8_t c = 0; c < 16; ++c)
        SendEventToMIDIDevice(LMidiEvent(0, static_cast<uint8_t>(0xB0 | c), 123, 0), 0);
}

void LMidiPlayer::ThreadFunction()
{
    LMidiPlayerBufferItem* buffer = new (std::nothrow) LMidiPlayerBufferItem[kMidiPlayerBufferItems];
    LMidiSourceBase* song = m_song.get();
    // Without a buffer or a song the run counts as finished at once, and the end is still
    // reported.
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
            m_paused.Set();
            SendNoteOffAll();
            ProcessWaitSignal(m_resume, 100);
            m_resume.Reset();
            // Time went on during the pause; the next event is timed from now instead of being
            // late by the pause's length.
            timed = false;
            continue;
        }
        // A pause is noticed only between reads, so the window passed here limits how much is
        // still played after one is asked.
        const uint64_t n = song->Read(buffer, kMidiPlayerBufferItems, kMidiPlayerWindowMs);
        for (uint64_t i = 0; i < n && !IsToStop(); ++i) {
            const LMidiPlayerBufferItem& item = buffer[i];
            int64_t due;
            if (!timed) {
                due = PMidiNowMicroseconds();
                timed = true;
            } else {
                // Each due time builds on the previous due time, not on the clock, so sleeping
                // late does not add up. If 480 ticks last 500,000,000 ns, an event 480 ticks after
                // one due at 1,000,000 is due at 1,500,000. A step backwards counts as 0.
                int64_t step = (song->TicksToNanoSeconds(item.tick) - song->TicksToNanoSeconds(previousTick)) / 1000;
                due = previousDue + (step > 0 ? step : 0);
            }
            // Updated before the skip below, so that items that are not sent still advance the
            // time.
            previousDue = due;
            previousTick = item.tick;
            if (!(item.kind == 1 && item.send))
                continue;
            // With a lead of 5,000, an event due at 1,500,000 is handed over at 1,495,000,
            // together with its real due time.
            PMidiSleepUntil(due - lead);
            // The message is packed from the low byte up: 0x643C90 gives status 0x90, data 0x3C
            // and 0x64.
            LMidiEvent event(item.tick, item.message & 0xFF, (item.message >> 8) & 0xFF, (item.message >> 16) & 0xFF);
            event.userValue = item.userValue;
            SendEventToMIDIDevice(event, due);
            // True for note off and note on, 0x80 to 0x9F: 0x95 masks to 0x80, while 0xB0 masks to
            // 0xA0.
            if ((event.status & 0xE0) == 0x80)
                m_sender.NotifyData(kNotifyEvent, &event.userValue, sizeof(event.userValue));
        }
    }
    SendNoteOffAll();
    delete[] buffer;
    if (m_state.load() != kStopping)
        m_state = kStopped;
    // A pause asked while the song ended waits for this.
    m_paused.Set();
    // A stop before the end leaves m_finished false here, and Stop notifies by itself.
    if (m_finished.load())
        m_sender.NotifyData(kNotifyEnd);
}

void LMidiPlayer::EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size)
{
    if (!m_notify)
        return;
    if (type == kNotifyTime) {
        // The position is read at delivery, so a notification that waited in the queue still gives
        // the latest time.
        m_notify->mpntfTime(LSoundTime(m_position.load()), 0);
    } else if (type == kNotifyEvent && data && size == sizeof(int64_t)) {
        int64_t value;
        std::memcpy(&value, data, sizeof(value));
        m_notify->mpntfEvent(static_cast<long>(value));
    } else if (type == kNotifyEnd) {
        m_notify->mpntfStop(m_finished.load());
    }
}
