#pragma once

#include <cstdint>

#include "library/core/LList.h"

// An output device as the controls name it: only the index counts
// (0 the default device, k the k-th listed device, -1 none).
struct LSoundPlayDevice {
    int32_t index = -1;
    int32_t deviceId = 0;
    int32_t channels = 0;
    int32_t reserved = 0;
};

// One audio device with at least one output stream.
struct LSoundPlayDeviceEntry {
    LSoundPlayDeviceEntry* next = nullptr;
    uint32_t deviceId = 0;
    char uid[260] = {};  // "hw:card,device"
    char name[260] = {};
    virtual ~LSoundPlayDeviceEntry() = default;
};

// The system's output devices in the order the sound driver lists them,
// read from its PCM table (one "CC-DD: id : name : playback n ..." line
// per device). A line that cannot be read ends the list.
class LSoundPlayDeviceList {
public:
    LSoundPlayDeviceList() : LSoundPlayDeviceList(kDefaultTable) {}
    explicit LSoundPlayDeviceList(const char* tablePath);
    LList<LSoundPlayDeviceEntry>& GetDevices() { return m_devices; }
    const LList<LSoundPlayDeviceEntry>& GetDevices() const { return m_devices; }

    static constexpr const char* kDefaultTable = "/proc/asound/pcm";

private:
    LList<LSoundPlayDeviceEntry> m_devices;
};
