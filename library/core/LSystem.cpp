#include "library/core/LSystem.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LString.h"
#include "platform/core/PClock.h"
#include "platform/sound/PDeviceMonitor.h"

namespace {

constexpr uint64_t kLSystemTextLimit = 259;

// Copies at most 259 bytes and a terminator, never ending inside a UTF-8
// sequence.
void LSystemCopyText(char* buffer, const char* text, uint64_t length)
{
    if (length > kLSystemTextLimit) {
        length = kLSystemTextLimit;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length)
        std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

bool LSystemIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Copies text without surrounding white space; control characters become
// spaces so that what a device reports stays one readable line.
void LSystemCopyTrimmed(char* buffer, const char* text)
{
    while (*text && LSystemIsSpace(*text))
        ++text;
    uint64_t length = std::strlen(text);
    while (length > 0 && LSystemIsSpace(text[length - 1]))
        --length;
    LSystemCopyText(buffer, text, length);
    for (char* p = buffer; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            *p = ' ';
}

LStringLongTemplate<char> LSystemJoinPath(const char* folder, const char* name)
{
    LStringLongTemplate<char> path(folder);
    path.Append('/');
    path.Append(name);
    return path;
}

// The first kilobyte of a small attribute file, trimmed, into a 260-byte
// buffer; false when it cannot be read or holds only white space.
bool LSystemReadAttribute(const char* path, char* buffer)
{
    buffer[0] = 0;
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char data[1025];
    const size_t n = std::fread(data, 1, sizeof(data) - 1, f);
    std::fclose(f);
    data[n] = 0;
    LSystemCopyTrimmed(buffer, data);
    return buffer[0] != 0;
}

bool LSystemReadHexAttribute(const char* folder, const char* name, unsigned long& value)
{
    char text[260];
    if (!LSystemReadAttribute(LSystemJoinPath(folder, name), text))
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 16);
    return errno == 0 && end != text && *end == 0;
}

// Reads lines of any length: a line longer than the buffer comes as its
// first part, the rest being skipped.
class LSystemLineReader {
public:
    explicit LSystemLineReader(FILE* f) : m_file(f) {}
    const char* Next()
    {
        while (std::fgets(m_line, sizeof(m_line), m_file)) {
            const bool atStart = m_atLineStart;
            const size_t n = std::strlen(m_line);
            m_atLineStart = n > 0 && m_line[n - 1] == '\n';
            if (atStart)
                return m_line;
        }
        return nullptr;
    }

private:
    FILE* m_file;
    char m_line[1024];
    bool m_atLineStart = true;
};

// Four hex digits and white space: an id of the PCI name database.
bool LSystemParsePciId(const char* p, unsigned long& id)
{
    id = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = LHexDigitValue(p[i]);
        if (d < 0)
            return false;
        id = id * 16 + static_cast<unsigned long>(d);
    }
    return p[4] == ' ' || p[4] == '\t';
}

// Vendor lines start at the margin ("8086  Name"), their devices follow
// one tab in ("\t3e92  Name"); subsystems (two tabs) and the class lists
// ("C 03  ...") are passed over.
void LSystemLookupPciNames(const char* pciIdsPath, unsigned long vendor, unsigned long device,
                           char* vendorName, char* deviceName)
{
    vendorName[0] = 0;
    deviceName[0] = 0;
    if (!pciIdsPath)
        return;
    FILE* f = std::fopen(pciIdsPath, "r");
    if (!f)
        return;
    LSystemLineReader reader(f);
    bool inVendor = false;
    while (const char* line = reader.Next()) {
        unsigned long id = 0;
        // Comments and blank lines stand anywhere and end nothing.
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\r' || line[0] == ' ' || line[0] == 0)
            continue;
        if (line[0] != '\t') {
            if (inVendor)
                break;
            if (LSystemParsePciId(line, id) && id == vendor) {
                inVendor = true;
                LSystemCopyTrimmed(vendorName, line + 4);
            }
            continue;
        }
        if (inVendor && line[1] != '\t' && LSystemParsePciId(line + 1, id) && id == device) {
            LSystemCopyTrimmed(deviceName, line + 5);
            break;
        }
    }
    std::fclose(f);
}

int LSystemSkipDotEntries(const struct dirent* entry)
{
    return entry->d_name[0] != '.';
}

struct LSystemLocaleName {
    char text[260];
};

// LC_ALL, LC_MESSAGES, then LANG, as the C library ranks them, cut to
// language and region such as en_US.
void LSystemLocaleIdentifier(char* out)
{
    static const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    out[0] = 0;
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        int n = 0;
        while (n < 5 && value[n] && value[n] != '.' && value[n] != '@') {
            out[n] = value[n];
            ++n;
        }
        out[n] = 0;
        return;
    }
}

LSystemLocaleName LSystemSetLocale(int category)
{
    char identifier[8];
    LSystemLocaleIdentifier(identifier);
    bool set = false;
    if (identifier[0]) {
        // Our text is UTF-8, so the UTF-8 form of the locale comes first.
        char utf8[16];
        std::snprintf(utf8, sizeof(utf8), "%s.UTF-8", identifier);
        set = std::setlocale(LC_ALL, utf8) || std::setlocale(LC_ALL, identifier);
    }
    if (!set)
        std::setlocale(LC_ALL, "");
    // Numbers are written and read in one form whatever the user's region,
    // so that files and settings stay readable everywhere.
    std::setlocale(LC_NUMERIC, "C");
    LSystemLocaleName result;
    const char* name = std::setlocale(category, nullptr);
    LSystemCopyText(result.text, name ? name : "", name ? std::strlen(name) : 0);
    return result;
}

std::atomic<bool> LSystemRandomSeeded{false};

void LSystemSeedOnce()
{
    if (!LSystemRandomSeeded.load(std::memory_order_acquire))
        randomize();
}

bool LDateTimeLocal(time_t time, struct tm& out)
{
    return time != 0 && localtime_r(&time, &out) != nullptr;
}

void LDateTimeFormatDate(const struct tm& t, char* buffer)
{
    LFixedLengthStringWriterTemplate<char> writer(buffer, kLSystemTextLimit);
    tplwprintf(writer, "%.4d-%.2d-%.2d", static_cast<int64_t>(t.tm_year) + 1900, t.tm_mon + 1,
               t.tm_mday);
}

void LDateTimeFormatTime(const struct tm& t, char* buffer, const char* format)
{
    LFixedLengthStringWriterTemplate<char> writer(buffer, kLSystemTextLimit);
    tplwprintf(writer, format, t.tm_hour, t.tm_min, t.tm_sec);
}

} // namespace

// This platform reports the newest system, so that every version-dependent
// path takes its modern branch.
void LGetOSVersion(unsigned char& major, unsigned char& minor, unsigned char& patch)
{
    struct Version {
        unsigned char major, minor, patch;
    };
    static const Version version = {15, 0, 0};
    major = version.major;
    minor = version.minor;
    patch = version.patch;
}

void LGetOSVersion(unsigned char& major, unsigned char& minor)
{
    unsigned char patch = 0;
    LGetOSVersion(major, minor, patch);
}

bool IsAccessibilityAllowed(PView* view)
{
    return LTurnOnAssistiveDevices(view);
}

// The desktop grants assistive technologies access to every application;
// there is no per-process trust to ask for, so the answer is always yes.
bool LTurnOnAssistiveDevices(PView* view)
{
    return true;
}

void LMachineGetCPUDescription(char* buffer)
{
    LMachineReadCPUDescription(buffer, "/proc/cpuinfo");
}

void LMachineReadCPUDescription(char* buffer, const char* cpuinfoPath)
{
    if (!buffer)
        return;
    buffer[0] = 0;
    FILE* f = cpuinfoPath ? std::fopen(cpuinfoPath, "r") : nullptr;
    if (!f)
        return;
    static const char kKey[] = "model name";
    LSystemLineReader reader(f);
    while (const char* line = reader.Next()) {
        if (std::strncmp(line, kKey, sizeof(kKey) - 1) != 0)
            continue;
        const char* p = line + sizeof(kKey) - 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p != ':')
            continue;
        LSystemCopyTrimmed(buffer, p + 1);
        break;
    }
    std::fclose(f);
}

void LMachineGetGPUDescriptions(LStringListTemplate<char>& list)
{
    LMachineReadGPUDescriptions(list, "/sys/bus/pci/devices", "/usr/share/misc/pci.ids");
}

void LMachineReadGPUDescriptions(LStringListTemplate<char>& list, const char* devicesFolder,
                                 const char* pciIdsPath)
{
    list.Clear();
    if (!devicesFolder)
        return;
    struct dirent** entries = nullptr;
    const int count = scandir(devicesFolder, &entries, LSystemSkipDotEntries, alphasort);
    if (count < 0)
        return;
    for (int i = 0; i < count; ++i) {
        const LStringLongTemplate<char> folder = LSystemJoinPath(devicesFolder, entries[i]->d_name);
        std::free(entries[i]);
        unsigned long pciClass = 0, vendor = 0, device = 0;
        // Base class 0x03: display controllers of every kind.
        if (!LSystemReadHexAttribute(folder, "class", pciClass) || (pciClass >> 16) != 0x03)
            continue;
        if (!LSystemReadHexAttribute(folder, "vendor", vendor) || vendor > 0xFFFF ||
            !LSystemReadHexAttribute(folder, "device", device) || device > 0xFFFF)
            continue;
        char vendorName[260], deviceName[260];
        LSystemLookupPciNames(pciIdsPath, vendor, device, vendorName, deviceName);
        LStringLongTemplate<char> text;
        if (vendorName[0] && deviceName[0])
            text.sprintf("%s %s", vendorName, deviceName);
        else if (vendorName[0])
            text.sprintf("%s device %04x", vendorName, device);
        else
            text.sprintf("PCI device %04x:%04x", vendor, device);
        char item[260];
        LSystemCopyText(item, text.GetString(), text.GetLength());
        list.Add(item);
    }
    std::free(entries);
}

void LGetDeviceName(char* buffer, const char* device)
{
    if (!buffer)
        return;
    buffer[0] = 0;
    struct stat st;
    if (!device || !*device || stat(device, &st) != 0)
        return;
    if (LSystemReadAttribute(LSystemJoinPath(device, "product"), buffer) ||
        LSystemReadAttribute(LSystemJoinPath(device, "name"), buffer))
        return;
    uint64_t end = std::strlen(device);
    while (end > 0 && device[end - 1] == '/')
        --end;
    uint64_t start = end;
    while (start > 0 && device[start - 1] != '/')
        --start;
    LSystemCopyText(buffer, device + start, end - start);
}

void LGetDeviceName(char* buffer, const PDevice* device)
{
    if (!buffer)
        return;
    buffer[0] = 0;
    if (!device)
        return;
    LSystemCopyTrimmed(buffer, device->GetProductName());
    if (!buffer[0])
        LSystemCopyTrimmed(buffer, device->GetSystemName());
}

const char* LGetLocale(int category)
{
    static const LSystemLocaleName name = LSystemSetLocale(category);
    return name.text;
}

int LUnitsGetRegionMeasurementUnit()
{
    locale_t region = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(0));
    if (!region)
        return 0;
    // 1 metric, 2 United States customary units.
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, region);
    const int unit = value && value[0] == 2 ? 1 : 0;
    freelocale(region);
    return unit;
}

int g_iLocaleMeasurementUnit = LUnitsGetRegionMeasurementUnit();

int LUnitsGetMeasurementUnit()
{
    return g_iLocaleMeasurementUnit;
}

// Callers measure intervals with this, so it must not jump with the wall
// clock.
uint32_t LGetTickCountMSAccurate()
{
    const PClockTime now = PClockGetMonotonicTime();
    const uint64_t ms = static_cast<uint64_t>(now.seconds) * 1000u +
                        (static_cast<uint64_t>(now.microseconds) + 500u) / 1000u;
    return static_cast<uint32_t>(ms);
}

void LDateTime::GetDateTime(time_t time, char* date, char* clock)
{
    struct tm t;
    const bool known = LDateTimeLocal(time, t);
    if (date) {
        date[0] = 0;
        if (known)
            LDateTimeFormatDate(t, date);
    }
    if (clock) {
        clock[0] = 0;
        if (known)
            LDateTimeFormatTime(t, clock, "%.2d:%.2d:%.2d");
    }
}

void LDateTime::GetDateYYYYHMMHDD(time_t time, char* buffer)
{
    GetDateTime(time, buffer, nullptr);
}

void LDateTime::GetTimeHHHMMHSS(time_t time, char* buffer)
{
    if (!buffer)
        return;
    buffer[0] = 0;
    struct tm t;
    if (LDateTimeLocal(time, t))
        LDateTimeFormatTime(t, buffer, "%.2d-%.2d-%.2d");
}

int LDateTime::GetTimeZoneOffset()
{
    const time_t now = time(nullptr);
    struct tm local = {};
    if (!localtime_r(&now, &local))
        return 0;
    return static_cast<int>(-local.tm_gmtoff);
}

bool LDateTime::SetDateTime(time_t& time, int year, int month, int day, int hour, int minute,
                            int second)
{
    int64_t fullYear = year;
    if (year < 70)
        fullYear += 2000;
    else if (year < 1900)
        fullYear += 1900;
    const int64_t tmYear = fullYear - 1900;
    const int64_t tmMonth = static_cast<int64_t>(month) - 1;
    if (tmYear < INT32_MIN || tmYear > INT32_MAX || tmMonth < INT32_MIN)
        return false;
    struct tm t = {};
    t.tm_year = static_cast<int>(tmYear);
    t.tm_mon = static_cast<int>(tmMonth);
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    // -1 is also one second before 1970; only errno tells a failure.
    errno = 0;
    const time_t result = mktime(&t);
    if (result == static_cast<time_t>(-1) && errno != 0)
        return false;
    time = result;
    return true;
}

void randomize()
{
    const PClockTime now = PClockGetWallTime();
    const uint32_t milliseconds = static_cast<uint32_t>(
        static_cast<uint64_t>(now.seconds) * 1000u + static_cast<uint64_t>(now.microseconds) / 1000u);
    std::srand(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(now.seconds) ^ milliseconds);
    LSystemRandomSeeded.store(true, std::memory_order_release);
}

double LRandomFloat()
{
    LSystemSeedOnce();
    return std::rand() / 2147483647.0;
}

int LRandomCoinToss()
{
    LSystemSeedOnce();
    return (std::rand() >> 14) & 1;
}

// rand() is predictable from its seed and must never serve a secret; keys,
// salts and tokens come from here.
bool LRandomSecureBytes(void* buffer, uint64_t count)
{
    if (count == 0)
        return true;
    if (!buffer)
        return false;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // The kernel hands out at most 32 MiB - 1 per call.
        const size_t chunk = count > 33554431u ? 33554431u : static_cast<size_t>(count);
        const ssize_t n = getrandom(p, chunk, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        count -= static_cast<uint64_t>(n);
    }
    return true;
}
