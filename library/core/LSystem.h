#pragma once

#include <cstdint>
#include <ctime>

#include "library/core/LStringList.h"

class PDevice;
class PView;

// The running system's version, taken once and kept.
void LGetOSVersion(unsigned char& major, unsigned char& minor, unsigned char& patch);
void LGetOSVersion(unsigned char& major, unsigned char& minor);

bool IsAccessibilityAllowed(PView* view);
bool LTurnOnAssistiveDevices(PView* view);

// Machine names, into 260-byte buffers; the empty text when unknown.
void LMachineGetCPUDescription(char* buffer);
// The same, from a file in the format of /proc/cpuinfo.
void LMachineReadCPUDescription(char* buffer, const char* cpuinfoPath);
// Clears the list, then adds one text per display controller.
void LMachineGetGPUDescriptions(LStringListTemplate<char>& list);
// The same, from a folder laid out like /sys/bus/pci/devices and a PCI
// name database (null or a missing file gives the ids alone).
void LMachineReadGPUDescriptions(LStringListTemplate<char>& list, const char* devicesFolder,
                                 const char* pciIdsPath);
// A readable name for a device given by its sysfs folder: its "product" or
// "name" attribute, else the folder's name; empty when it does not exist.
void LGetDeviceName(char* buffer, const char* device);
// The same for a device that a device source reported, attached or gone:
// its product name, else its system name, trimmed; empty for no device.
void LGetDeviceName(char* buffer, const PDevice* device);

// Sets the C library's locale from the user's environment on the first
// call, keeping numbers in the C form, and returns the locale name of the
// category first asked for; later calls return that same name.
const char* LGetLocale(int category);

// 0 millimetres, 1 inches: the user's region, taken at start-up.
extern int g_iLocaleMeasurementUnit;
int LUnitsGetMeasurementUnit();
// Reads the region's unit from the environment now.
int LUnitsGetRegionMeasurementUnit();

// Milliseconds of the monotonic clock, wrapping at 32 bits: for intervals
// and time-outs only.
uint32_t LGetTickCountMSAccurate();

// Local dates and times of time values (seconds since 1970) as texts in
// 260-byte buffers; the texts are empty for time 0.
class LDateTime {
public:
    // A moment in seconds since 1970-01-01 UTC, where one is passed around.
    int64_t m_time = 0;

    // "YYYY-MM-DD" and "HH:MM:SS".
    static void GetDateTime(time_t time, char* date, char* clock);
    static void GetDateYYYYHMMHDD(time_t time, char* buffer);
    // "HH-MM-SS", for file names.
    static void GetTimeHHHMMHSS(time_t time, char* buffer);
    // Local calendar values to a time value; years below 70 are 20xx, from
    // 70 to 1899 they count from 1900. False, leaving time unchanged, when
    // the values do not convert.
    static bool SetDateTime(time_t& time, int year, int month, int day, int hour, int minute,
                            int second);
    // Seconds west of UTC of the local zone now (east of UTC is negative).
    static int GetTimeZoneOffset();
};

// The C library's generator, for games and sampling: never for anything
// secret.
void randomize();
// 0.0 to 1.0 inclusive.
double LRandomFloat();
// 0 or 1.
int LRandomCoinToss();
// Fills buffer with count bytes from the kernel's secure source; false when
// it cannot.
bool LRandomSecureBytes(void* buffer, uint64_t count);
