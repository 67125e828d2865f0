#pragma once

#include <cstddef>
#include <cstdint>

// The LV2 effect plug-ins of the system, through lilv. One world per
// process, loaded on first use from the standard folders (or LV2_PATH).
// Plain types only: callers outside the platform layer see no lilv type.

enum PLv2PortKind : int {
    kPLv2PortOther = 0,
    kPLv2PortAudioIn = 1,
    kPLv2PortAudioOut = 2,
    kPLv2PortControlIn = 3,
    kPLv2PortControlOut = 4,
};

struct PLv2PortInfo {
    PLv2PortKind kind = kPLv2PortOther;
    char symbol[128] = {};
    char name[260] = {};
    float minimum = 0, maximum = 1, value = 0; // value: the default
    bool optional = false;                     // connection optional (may stay unconnected)
};

// Number of plug-ins known; the URI of plug-in index (false beyond the end).
int PLv2GetPluginCount();
bool PLv2GetPluginURI(int index, char* uri, size_t size);
// The plug-in's name and author (empty when it has none); false when the
// URI names no installed plug-in.
bool PLv2GetPluginNames(const char* uri, char* name, size_t nameSize, char* author, size_t authorSize);
// The ports of a plug-in: the count (-1 when not found), and port n.
int PLv2GetPortCount(const char* uri);
bool PLv2GetPort(const char* uri, int index, PLv2PortInfo* port);

// The plug-in's factory presets (pset:Preset resources related to it).
int PLv2GetPresetCount(const char* uri);
bool PLv2GetPresetName(const char* uri, int index, char* name, size_t size);
typedef void (*PLv2PortValueFunc)(const char* symbol, float value, void* context);
// Calls back with each port value the preset holds; false when the preset
// cannot be loaded.
bool PLv2GetPresetValues(const char* uri, int index, PLv2PortValueFunc func, void* context);

// One instance at a rate; run it after connecting every port it needs.
class PLv2Instance {
public:
    static PLv2Instance* Create(const char* uri, double rate);
    ~PLv2Instance();
    PLv2Instance(const PLv2Instance&) = delete;
    PLv2Instance& operator=(const PLv2Instance&) = delete;

    void ConnectPort(uint32_t port, void* data);
    void Activate();
    void Deactivate();
    void Run(uint32_t frames);

private:
    PLv2Instance() = default;
    void* m_instance = nullptr;
    bool m_active = false;
};
