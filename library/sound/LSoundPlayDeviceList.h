#pragma once

#include <cstdint>

#include "library/core/LList.h"

// An output device as the controls name it: the list index (0 the
// system's default device, k the k-th listed device, -1 none) and the two
// source channels that the first two device channels play.
struct LSoundPlayDevice {
    int32_t index = -1;
    int32_t map[2] = {0, 0};

    // The id of the index-th listed device (0 for the default device), -1
    // when there is none.
    static int32_t GetListDeviceIDAtIndex(int index);
    // 0 for "Default Playback Device" and for texts that name no device;
    // else the position of the first device whose identifier or name equals
    // the text, ignoring case.
    static int GetListDeviceIndex(const char* text);
    // "Default Playback Device" for 0, else the identifier of the index-th
    // device ("" when there is none); out holds 260 bytes.
    static void GetListDeviceName(int index, char* out);
    void GetDeviceName(char* out) const { GetListDeviceName(index, out); }
};

// One audio device with at least one output stream.
struct LSoundPlayDeviceEntry {
    LSoundPlayDeviceEntry* next = nullptr;
    uint32_t deviceId = 0;
    char uid[260] = {};  // the PCM name to open
    char name[260] = {};
    virtual ~LSoundPlayDeviceEntry() = default;
};

// The system's output devices in the sound system's order: by default its
// PCM name hints (identifier the PCM name, name its description; see
// PAudioIsListedOutput for which are kept). The other constructor reads a
// driver's PCM table (one "CC-DD: id : name : playback n ..." line per
// device), where a line that cannot be read ends the list.
class LSoundPlayDeviceList {
public:
    LSoundPlayDeviceList();
    explicit LSoundPlayDeviceList(const char* tablePath);
    LList<LSoundPlayDeviceEntry>& GetDevices() { return m_devices; }
    const LList<LSoundPlayDeviceEntry>& GetDevices() const { return m_devices; }

    static constexpr const char* kDefaultTable = "/proc/asound/pcm";

private:
    LList<LSoundPlayDeviceEntry> m_devices;
};
