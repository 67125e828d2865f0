/*
 * Lists the machine's sound outputs and translates between list index, device id and device name.
 * One constructor takes the hints from PAudioGetOutputHints, the other parses a driver table line
 * by line. The LSoundPlayDevice lookups build a fresh list whenever they have to search, so an
 * index holds only while the set of devices stays the same. Index 0 stands for the default device
 * and needs no search.
 */
#include "library/sound/LSoundPlayDeviceList.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/sound/PAudioOutput.h"

namespace {

// Copies the field without its surrounding spaces, cut to the buffer.
void LSoundCopyTrimmed(char* out, unsigned long size, const char* begin, const char* end)
{
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    unsigned long n = static_cast<unsigned long>(end - begin);
    // size must be at least 1, as the last byte is kept for the terminator.
    if (n >= size)
        n = size - 1;
    memcpy(out, begin, n);
    out[n] = 0;
}

} // namespace

LSoundPlayDeviceList::LSoundPlayDeviceList(const char* tablePath)
{
    FILE* file = tablePath ? fopen(tablePath, "r") : nullptr;
    if (!file)
        return;
    char line[1024];
    // Bounded: a driver table lists a few dozen devices at most.
    for (int lines = 0; lines < 4096 && fgets(line, sizeof line, file); ++lines) {
        unsigned card = 0, device = 0;
        int used = 0;
        // used stays 0 when the colon is missing even though both numbers were read, hence the
        // second test. A line starting with 01-03: gives card 1 and device 3, thus id 103 and
        // identifier hw:1,3.
        if (sscanf(line, "%2u-%2u:%n", &card, &device, &used) != 2 || used == 0)
            break;
        // Fields: id : name : playback n : capture n.
        const char* idEnd = strstr(line + used, " : ");
        const char* nameEnd = idEnd ? strstr(idEnd + 3, " : ") : nullptr;
        if (!idEnd || !nameEnd)
            break;
        // A device that only records is passed over, whereas a malformed line ends the list.
        if (!strstr(nameEnd, "playback"))
            continue;
        auto* entry = new LSoundPlayDeviceEntry;
        // Device numbers have at most two digits here, so ids from different cards cannot collide.
        entry->deviceId = card * 100 + device;
        snprintf(entry->uid, sizeof entry->uid, "hw:%u,%u", card, device);
        LSoundCopyTrimmed(entry->name, sizeof entry->name, idEnd + 3, nameEnd);
        if (!entry->name[0]) {
            delete entry;
            break;
        }
        m_devices.AddTail(entry);
    }
    fclose(file);
}

LSoundPlayDeviceList::LSoundPlayDeviceList()
{
    // Bounded: a machine offers a few dozen PCMs at most.
    static constexpr int kMaxHints = 128;
    PAudioDeviceHint* hints = new PAudioDeviceHint[kMaxHints];
    const int count = PAudioGetOutputHints(hints, kMaxHints);
    for (int i = 0; i < count; ++i) {
        auto* entry = new LSoundPlayDeviceEntry;
        // Ids start at 1 because 0 means the default device.
        entry->deviceId = static_cast<uint32_t>(i + 1);
        LSoundCopyTrimmed(entry->uid, sizeof entry->uid, hints[i].name, hints[i].name + strlen(hints[i].name));
        LSoundCopyTrimmed(entry->name, sizeof entry->name, hints[i].desc, hints[i].desc + strlen(hints[i].desc));
        m_devices.AddTail(entry);
    }
    delete[] hints;
}

namespace {

constexpr const char* kLSoundDefaultDeviceText = "Default Playback Device";

// The index-th listed device with an identifier (from 1), or null.
const LSoundPlayDeviceEntry* LSoundPlayDeviceAt(const LSoundPlayDeviceList& list, int index)
{
    if (index < 1)
        return nullptr;
    int position = 0;
    // Entries without an identifier are not counted. GetListDeviceIndex skips them too, which
    // keeps the two numberings equal.
    for (LListIterator<LSoundPlayDeviceEntry> it(list.GetDevices().GetHead()); it.IsValid(); it.Next())
        if (it.Get()->uid[0] && ++position == index)
            return it.Get();
    return nullptr;
}

} // namespace

int32_t LSoundPlayDevice::GetListDeviceIDAtIndex(int index)
{
    if (index == 0)
        return 0;
    LSoundPlayDeviceList list;
    const LSoundPlayDeviceEntry* entry = LSoundPlayDeviceAt(list, index);
    return entry ? static_cast<int32_t>(entry->deviceId) : -1;
}

int LSoundPlayDevice::GetListDeviceIndex(const char* text)
{
    if (!text || strcmp(text, kLSoundDefaultDeviceText) == 0)
        return 0;
    LSoundPlayDeviceList list;
    int position = 0;
    for (LListIterator<LSoundPlayDeviceEntry> it(list.GetDevices().GetHead()); it.IsValid(); it.Next()) {
        const LSoundPlayDeviceEntry* entry = it.Get();
        if (!entry->uid[0])
            continue;
        ++position;
        if (strcasecmp(entry->uid, text) == 0 || strcasecmp(entry->name, text) == 0)
            return position;
    }
    return 0;
}

void LSoundPlayDevice::GetListDeviceName(int index, char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (index == 0) {
        snprintf(out, 260, "%s", kLSoundDefaultDeviceText);
        return;
    }
    LSoundPlayDeviceList list;
    if (const LSoundPlayDeviceEntry* entry = LSoundPlayDeviceAt(list, index))
        snprintf(out, 260, "%s", entry->uid);
}
