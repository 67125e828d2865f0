/*
 * Gathers incoming MIDI bytes into whole channel messages on the reader thread and hands each one
 * to the listener on the main thread as a fixed-size record. Start stops the reader, clears the
 * parse state and restarts it; MidiProcess then owns that state until the next stop.
 * EvQueuedNotifyData is the receiving end, and the two threads meet only in the queue and in
 * atomics: the pending count, the generation and the tempo. An input has to be opened before Start
 * can succeed.
 */
#include "mac/devices/LMidiRecorder.h"

#include <cstring>

#include "mac/windows/LMacWindow.h"

namespace {

// What crosses from the reader thread: the event and the elapsed time.
struct LMidiRecorderRecord {
    int32_t tick;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    // Fills the byte before ms, so that the 64-bit field begins at offset 8 without hidden
    // padding.
    uint8_t spare;
    int64_t ms;
    // The recorder's session: what a closed session left queued is dropped.
    uint32_t generation;
};

// Data bytes after a system common status (F1-F7).
unsigned MidiRecorderCommonDataBytes(uint8_t status)
{
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    // Also taken by an F7, which has no data of its own.
    default:
        return 0;
    }
}

// Expects a channel status, 0x80 to 0xEF: 0xC5 gives 2 (one data byte), 0x93 gives 3.
unsigned MidiRecorderMessageLength(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

} // namespace

LMidiRecorder::LMidiRecorder(bool memoryOnly) : sender(this), bMemoryOnly(memoryOnly) {}

LMidiRecorder::~LMidiRecorder()
{
    // The reader must be joined before the handler is torn down, or it could still queue records
    // for it.
    Close();
    QueuedNotifyDataHandlerDestroy();
}

bool LMidiRecorder::OpenInput()
{
    if (!pInput)
        pInput = PMidiInput::Create("midi recorder client", "midi recorder input port", bMemoryOnly);
    return pInput != nullptr;
}

bool LMidiRecorder::Open(unsigned index)
{
    if (!OpenInput())
        return false;
    const int count = pInput->GetSourceCount();
    // An index too large for int turns negative in the cast and is refused too. A refusal closes
    // the whole input, including one opened earlier.
    if (static_cast<int>(index) < 0 || static_cast<int>(index) >= count) {
        Close();
        return false;
    }
    nDeviceIndex = static_cast<long>(index);
    bPortOnly = false;
    return true;
}

bool LMidiRecorder::OpenPort()
{
    if (!OpenInput())
        return false;
    bPortOnly = true;
    return true;
}

bool LMidiRecorder::Close()
{
    if (pInput) {
        // No new arrivals, then the reader joined (nothing touches the
        // parse state afterwards), then the port and client released.
        pInput->Disconnect();
        pInput->Stop();
        pInput->Release();
        pInput = nullptr;
    }
    // What the closed session queued for the main thread lapses there.
    nGeneration.fetch_add(1);
    return true;
}

// Call only while the reader is stopped. Without it, a message cut off in the last session would
// swallow the first data bytes of the next.
void LMidiRecorder::ResetParse()
{
    parseState.Reset();
    nPartial = 0;
    bInSysEx = false;
    nSkipData = 0;
}

bool LMidiRecorder::Start()
{
    if (!pInput) {
        ResetParse();
        return false;
    }
    // The reader is stopped before the parse state it uses is reset.
    pInput->Stop();
    ResetParse();
    // Written before the reader starts, because MidiProcess reads it without a lock.
    fStartMs = pInput->GetTimeMs();
    if (!bPortOnly && !pInput->Connect(static_cast<int>(nDeviceIndex)))
        return false;
    if (!pInput->Start(this))
        return false;
    // Only the generation carries meaning here, but the receiver ignores any payload that is not a
    // full record.
    LMidiRecorderRecord record{};
    record.generation = nGeneration.load();
    sender.NotifyData(kMidiRecorderNotifyRecord, &record, sizeof record);
    return true;
}

void LMidiRecorder::MidiInputBytes(const uint8_t* bytes, size_t count, double ms)
{
    MidiProcess(bytes, count, ms);
}

void LMidiRecorder::MidiProcess(const uint8_t* bytes, size_t count, double ms)
{
    if (!bytes || count == 0)
        return;
    const double elapsed = ms - fStartMs;
    // At 960 ticks a quarter and 120 BPM, 500 ms gives 960 * 120 * 500 / 60000 = 960 ticks. The
    // result is clamped because converting an out-of-range double to an integer is undefined.
    const double tickValue = static_cast<double>(nTicksPerQuarter) * fTempo.load() * elapsed / 60000.0;
    const int32_t tick = tickValue > 2e9 ? INT32_MAX : tickValue < -2e9 ? INT32_MIN : static_cast<int32_t>(tickValue);

    // The channel message being gathered: the carried bytes, then this
    // packet's, fed to the byte reader once it is whole.
    uint8_t message[3];
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte >= 0xF8)
            continue; // real-time bytes may fall anywhere, even inside a message
        if (bInSysEx) {
            if (byte == 0xF7)
                bInSysEx = false;
            // Any status byte ends the SysEx and is then handled below in its own right, so a lost
            // F7 costs no later message.
            if (byte < 0x80)
                continue;
            bInSysEx = false;
        }
        // After F2 the next two data bytes are dropped here, even across packets; otherwise they
        // would pass for running-status data. A status byte arriving early ends the skip.
        if (nSkipData) {
            if (byte < 0x80) {
                --nSkipData;
                continue;
            }
            nSkipData = 0;
        }
        if (byte >= 0xF0) {
            nPartial = 0;
            // A system message cancels running status.
            parseState.channelEvent.status = 0;
            if (byte == 0xF0)
                bInSysEx = true;
            else
                nSkipData = MidiRecorderCommonDataBytes(byte);
            continue;
        }
        if (byte >= 0x80) {
            nPartial = 0;
            abPartial[nPartial++] = byte;
        } else if (nPartial == 0) {
            // Running status: after 90 3C 64, the bytes 3E 64 become 90 3E 64.
            const uint8_t running = parseState.channelEvent.status;
            if (running < 0x80)
                continue; // a data byte with no status before it
            abPartial[nPartial++] = running;
            abPartial[nPartial++] = byte;
        } else {
            abPartial[nPartial++] = byte;
        }
        // abPartial[0] is a status byte whenever nPartial is above zero, and the count returns to
        // 0 at 2 or 3, so the three-byte array cannot overflow.
        if (nPartial < MidiRecorderMessageLength(abPartial[0]))
            continue;
        std::memcpy(message, abPartial, nPartial);
        const uint64_t length = nPartial;
        nPartial = 0;
        LMidiFile::ReadNextEventInBuffer(0, message, length, parseState, tick, nullptr, 0, 0);
        if (!parseState.complete)
            continue;
        // Only this thread raises the count, so the check and the later increment cannot overshoot
        // the limit. The event is dropped after parsing, which keeps running status intact.
        if (nPending.load() >= kMaxPendingEvents) {
            nDropped.fetch_add(1);
            continue;
        }
        const LMidiEvent& event = parseState.channelEvent;
        LMidiRecorderRecord record{};
        record.tick = tick;
        record.status = event.status;
        record.data1 = event.data1;
        record.data2 = event.data2;
        record.ms = static_cast<int64_t>(elapsed);
        record.generation = nGeneration.load();
        // Raised before sending, since the main thread may lower it as soon as the event is
        // queued. The time notification is not counted separately.
        nPending.fetch_add(1);
        sender.NotifyData(kMidiRecorderNotifyEvent, &record, sizeof record);
        sender.NotifyData(kMidiRecorderNotifyTime, &record, sizeof record);
    }
}

void LMidiRecorder::EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size)
{
    LMidiRecorderRecord record{};
    const bool hasRecord = data && size == sizeof record;
    if (hasRecord)
        std::memcpy(&record, data, sizeof record);
    // Must precede the early return: events of a closed session or without a listener also free
    // their place. Otherwise the count, which no restart resets, would creep up to the limit and
    // block all input.
    if (type == kMidiRecorderNotifyEvent)
        nPending.fetch_sub(1);
    // If Close moved the generation from 5 to 6, records stamped 5 end here.
    if (!pNotify || !hasRecord || record.generation != nGeneration.load())
        return;
    switch (type) {
    case kMidiRecorderNotifyTime:
        pNotify->mrntfTime(nDeviceIndex, LSoundTime(record.ms));
        break;
    case kMidiRecorderNotifyEvent:
        pNotify->mrntfEvent(nDeviceIndex, LMidiEvent(record.tick, record.status, record.data1, record.data2),
                                LSoundTime(record.ms));
        break;
    case kMidiRecorderNotifyRecord:
        pNotify->mrntfRecord();
        break;
    case kMidiRecorderNotifyStop:
        pNotify->mrntfStop();
        break;
    default:
        break;
    }
}

int LMidiRecordDevice::GetDeviceCount()
{
    PMidiInput* input = PMidiInput::Create("midi recorder client", "midi recorder input port");
    if (!input)
        return 0;
    const int count = input->GetSourceCount();
    input->Release();
    return count;
}

void LMidiRecordDevice::GetDeviceName(int index, char* out)
{
    PMidiInput* input = PMidiInput::Create("midi recorder client", "midi recorder input port");
    if (!input)
        return;
    char name[260] = {};
    // The name goes through a local buffer so that a failed read leaves out untouched. All 260
    // bytes are copied, however short the name.
    if (input->GetSourceCount() > index && input->GetSourceName(index, name, sizeof name))
        std::memcpy(out, name, sizeof name);
    input->Release();
}

void LMidiRecordDevice::PDLFill(LWindow& window, int id, bool clear)
{
    // Cleared before the input is created, so a failure leaves an empty list rather than stale
    // entries.
    if (clear)
        window.PDLClear(id);
    PMidiInput* input = PMidiInput::Create("midi recorder client", "midi recorder input port");
    if (!input)
        return;
    const int count = input->GetSourceCount();
    char name[260];
    for (int i = 0; i < count; ++i)
        if (input->GetSourceName(i, name, sizeof name))
            window.PDLAddString(id, name);
    input->Release();
    window.PDLSetCurSel(id, 0);
}
