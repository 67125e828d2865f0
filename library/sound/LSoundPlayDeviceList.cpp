#include "library/sound/LSoundPlayDeviceList.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies the field without its surrounding spaces, cut to the buffer.
void LSoundCopyTrimmed(char* out, unsigned long size, const char* begin, const char* end)
{
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    unsigned long n = static_cast<unsigned long>(end - begin);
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
        if (sscanf(line, "%2u-%2u:%n", &card, &device, &used) != 2 || used == 0)
            break;
        // Fields: id : name : playback n : capture n.
        const char* idEnd = strstr(line + used, " : ");
        const char* nameEnd = idEnd ? strstr(idEnd + 3, " : ") : nullptr;
        if (!idEnd || !nameEnd)
            break;
        if (!strstr(nameEnd, "playback"))
            continue;
        auto* entry = new LSoundPlayDeviceEntry;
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
