/*
 * Checks the system layer: machine descriptions, device names, locale, measurement unit, clock,
 * date texts and random numbers. Guard objects save the environment, time zone or locale when
 * built and restore it when destroyed, so these settings come back even after an early ASSERT
 * return. LGetLocale fixes its answer on the first call, so its tests run in a forked child that
 * reports failures as text, where an empty string means success. Machine data is read from small
 * made-up trees in a temporary folder and ticks from a manual clock, which makes the expected
 * values exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/core/LString.h"
#include "library/core/LSystem.h"
#include "platform/core/PClock.h"
#include "platform/sound/PDeviceMonitor.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // An absent value means that the variable is unset for the test. Names in the list must be
    // distinct, because a second entry for a name would save the first entry's value instead of
    // the original.
    explicit EnvGuard(std::vector<std::pair<std::string, std::optional<std::string>>> values)
    {
        for (auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // getenv points into the environment itself, so the old value is copied before Set
            // replaces it.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            Set(name, value);
        }
    }
    ~EnvGuard()
    {
        for (auto& [name, value] : m_saved)
            Set(name, value);
    }

    // Unset and empty are different states: an absent value removes the variable, while an empty
    // string keeps it defined with no text.
    static void Set(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Local time in a known zone, for the length of one test.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone)
    {
        const char* old = std::getenv("TZ");
        if (old)
            m_saved = old;
        setenv("TZ", zone, 1);
        // The C library works from its own parsed form of TZ, so tzset is needed after the change,
        // and again once the old value is back.
        tzset();
    }
    ~TimeZoneGuard()
    {
        EnvGuard::Set("TZ", m_saved);
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// Puts the process locale back after a test changed it.
class LocaleGuard {
public:
    LocaleGuard() : m_saved(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

// Runs body in a forked child, so that state the library fixes on its
// first call starts fresh there and the parent keeps its own. The body
// returns its failures as text; the parent reports them.
std::string RunInChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        const std::string failures = body();
        ssize_t ignored = write(fds[1], failures.data(), failures.size());
        (void)ignored;
        // _exit leaves without running exit handlers or flushing stdio buffers inherited from the
        // parent, which could otherwise repeat the parent's output.
        _exit(0);
    }
    // If the parent kept its own write end open, read would not report the end of the data and the
    // loop below would hang.
    close(fds[1]);
    std::string out;
    char chunk[256];
    ssize_t n;
    // Reading comes before waitpid: a child with more text than the pipe holds would block in
    // write while the parent waited for it.
    while ((n = read(fds[0], chunk, sizeof(chunk))) > 0)
        out.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += "child did not exit cleanly\n";
    return out;
}

std::string Check(bool ok, const std::string& what)
{
    return ok ? std::string() : what + "\n";
}

std::string FormatTwoDecimals(double value)
{
    char buffer[260];
    LFixedLengthStringWriterTemplate<char> writer(buffer, 259);
    tplwprintf(writer, "%.2f", value);
    return buffer;
}

// A scratch folder removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array. On
        // failure the path stays empty and the destructor removes nothing.
        char pattern[] = "/tmp/LSystemTest.XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    std::string Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before a test reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string Folder(const std::string& relative) const
    {
        const std::filesystem::path path = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(path);
        return path.string();
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<std::string> ListItems(const LStringListTemplate<char>& list)
{
    std::vector<std::string> items;
    for (uint64_t i = 0; i < list.GetCount(); ++i)
        items.push_back(list[i]);
    return items;
}

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. 0 marks a continuation
        // byte or another value that cannot start a character.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

} // namespace

TEST(LSystem, OSVersionIsTheFixedModernSystem)
{
    unsigned char major = 0, minor = 9, patch = 9;
    LGetOSVersion(major, minor, patch);
    EXPECT_EQ(major, 15);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(patch, 0);
    unsigned char major2 = 0, minor2 = 9;
    LGetOSVersion(major2, minor2);
    EXPECT_EQ(major2, 15);
    EXPECT_EQ(minor2, 0);
    EXPECT_TRUE(IsAccessibilityAllowed(nullptr));
    EXPECT_TRUE(LTurnOnAssistiveDevices(nullptr));
}

TEST(LSystemMachine, CPUDescriptionComesFromTheModelNameLine)
{
    TempFolder dir;
    char buffer[260];

    // The "model" line must not pass for "model name", the first of the two names wins, and the
    // blanks around it are cut.
    const std::string info = dir.Write("cpuinfo",
                                       "processor\t: 0\n"
                                       "model\t\t: 158\n"
                                       "model name\t: Test CPU @ 2.00GHz  \n"
                                       "model name\t: Second\n");
    LMachineReadCPUDescription(buffer, info.c_str());
    EXPECT_STREQ(buffer, "Test CPU @ 2.00GHz");

    std::strcpy(buffer, "stale");
    LMachineReadCPUDescription(buffer, dir.Write("arm", "processor\t: 0\nHardware\t: X\n").c_str());
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "stale");
    LMachineReadCPUDescription(buffer, (dir.Path() + "/missing").c_str());
    EXPECT_STREQ(buffer, "");

    // A name beyond 259 bytes is cut before a split character; a line
    // longer than the reader's buffer does not yield a second "line".
    std::string longName;
    // 150 two-byte characters make 300 bytes. The limit of 259 falls inside the 130th, so 258
    // bytes remain.
    while (longName.size() < 300)
        longName += "\xC3\xA9";
    const std::string tail(2000, 'x');
    LMachineReadCPUDescription(
        buffer, dir.Write("long", "flags\t: " + tail + "model name\t: fake\nmodel name\t: " + longName + "\n")
                    .c_str());
    EXPECT_EQ(std::strlen(buffer), 258u);
    EXPECT_TRUE(IsValidUtf8(buffer));
}

TEST(LSystemMachine, GPUDescriptionsListDisplayControllers)
{
    TempFolder dir;
    const auto device = [&](const std::string& address, const std::string& cls, const std::string& vendor,
                            const std::string& dev) {
        dir.Write("devices/" + address + "/class", cls + "\n");
        dir.Write("devices/" + address + "/vendor", vendor + "\n");
        dir.Write("devices/" + address + "/device", dev + "\n");
    };
    // Class codes beginning with 0x03 are listed, the bridge is not, and the entry with an
    // unreadable vendor is dropped. The first two are created in the reverse of the address order
    // expected in the result.
    device("0000:01:00.0", "0x030200", "0x10de", "0x1c82");
    device("0000:00:02.0", "0x030000", "0x8086", "0x3e92");
    device("0000:00:1f.0", "0x060100", "0x8086", "0xa305"); // a bridge
    device("0000:00:03.0", "0x038000", "garbage", "0x0001");
    // Under its vendor, 1c82 appears just in a subsystem line, and it comes again under a class;
    // neither may match. The NVIDIA entry therefore falls back to "device 1c82".
    const std::string ids = dir.Write("pci.ids",
                                      "# comment\n"
                                      "10de  NVIDIA Corporation\n"
                                      "\t1c81  Other\n"
                                      "\t\t8086 1c82  A subsystem, not the device\n"
                                      "8086  Intel Corporation\n"
                                      "# a comment inside the vendor\n"
                                      "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
                                      "C 03  Display controller\n"
                                      "\t1c82  A class line, not a device\n");
    const std::string folder = dir.Path() + "/devices";

    LStringListTemplate<char> list;
    list.Add("stale");
    LMachineReadGPUDescriptions(list, folder.c_str(), ids.c_str());
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]",
                                                         "NVIDIA Corporation device 1c82"}));

    // Without the name table the numbers themselves are shown; without the device folder, below,
    // the list is emptied.
    LMachineReadGPUDescriptions(list, folder.c_str(), (dir.Path() + "/none").c_str());
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"PCI device 8086:3e92", "PCI device 10de:1c82"}));

    LMachineReadGPUDescriptions(list, (dir.Path() + "/none").c_str(), ids.c_str());
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(LSystemMachine, DeviceNamePrefersProductThenNameThenTheEntry)
{
    TempFolder dir;
    dir.Write("usb/1-1/product", "USB Keyboard\n");
    dir.Write("usb/1-1/name", "not this one\n");
    dir.Write("input/input3/name", " Power\tButton \n");
    dir.Write("usb/1-2/product", "\n");
    dir.Folder("usb/1-1.4");
    const std::string root = dir.Path();

    // Inner tabs become spaces and the ends are trimmed. A blank product counts as absent, so the
    // folder name is used; trailing slashes and the dot in "1-1.4" do not disturb it. A folder
    // that does not exist gives an empty name.
    const std::pair<std::string, std::string> cases[] = {
        {root + "/usb/1-1", "USB Keyboard"},
        {root + "/input/input3", "Power Button"},
        {root + "/usb/1-2", "1-2"},
        {root + "/usb/1-1.4", "1-1.4"},
        {root + "/usb/1-1.4//", "1-1.4"},
        {root + "/usb/missing", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases) {
        char buffer[260] = "stale";
        LGetDeviceName(buffer, path.c_str());
        EXPECT_STREQ(buffer, name.c_str()) << path;
    }
    char buffer[260] = "stale";
    LGetDeviceName(buffer, static_cast<const char*>(nullptr));
    EXPECT_STREQ(buffer, "");
}

TEST(LSystemMachine, ReportedDeviceNameIsItsProductElseItsSystemName)
{
    const std::string longName = std::string(258, 'x') + "\xC3\xA9"; // ends inside byte 260
    // A null name marks the row whose 260-byte product is cut: the limit of 259 would split the
    // last character, so 258 letters remain.
    const struct {
        const char* system;
        std::string product;
        const char* name;
    } cases[] = {
        {"1-1", "USB Audio CODEC", "USB Audio CODEC"},
        {"1-2", " \t\n", "1-2"},
        {"fw1.0", "", "fw1.0"},
        {"", "", ""},
        {"1-3", longName, nullptr},
    };
    for (const auto& c : cases) {
        PRef<PDevice> device =
            PRef<PDevice>::Adopt(new PDevice(PDeviceClass::USBDevice, c.system, c.product.c_str()));
        char buffer[260] = "stale";
        LGetDeviceName(buffer, device.Get());
        EXPECT_STREQ(buffer, c.name ? c.name : std::string(258, 'x').c_str()) << c.system;
    }
    char buffer[260] = "stale";
    LGetDeviceName(buffer, static_cast<const PDevice*>(nullptr));
    EXPECT_STREQ(buffer, "");
}

TEST(LSystemLocale, NumbersAndDatesIgnoreACommaDecimalLocale)
{
    LocaleGuard locale;
    TimeZoneGuard zone("UTC");
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is needed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    EXPECT_EQ(FormatTwoDecimals(1.5), "1.50");
    char date[260], clock[260];
    LDateTime::GetDateTime(1700000000, date, clock);
    EXPECT_STREQ(date, "2023-11-14");
    EXPECT_STREQ(clock, "22:13:20");
}

TEST(LSystemLocale, FirstCallSetsTheUserLocaleButKeepsNumbersInCForm)
{
    const std::string failures = RunInChild([] {
        // LC_ALL and LC_MESSAGES would take precedence over LANG, so they are cleared. The child
        // has its own environment, so no guard is needed.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "de_DE.UTF-8", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        std::string f;
        const std::string first = LGetLocale(LC_CTYPE);
        f += Check(first == "de_DE.UTF-8", "LC_CTYPE name: " + first);
        const char* monetary = std::setlocale(LC_MONETARY, nullptr);
        f += Check(monetary && std::string(monetary) == "de_DE.UTF-8", "LC_MONETARY is the user's");
        // The number category stays "C" while the monetary one follows the user, because strtod
        // and the C library's number output would otherwise use a comma.
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        f += Check(numeric && std::string(numeric) == "C", "LC_NUMERIC stays C");
        f += Check(std::string(std::localeconv()->decimal_point) == ".", "decimal point");
        f += Check(std::strtod("1.5", nullptr) == 1.5, "parsing 1.5");
        f += Check(FormatTwoDecimals(1.5) == "1.50", "formatting 1.5: " + FormatTwoDecimals(1.5));
        char date[260], time[260];
        LDateTime::GetDateTime(1700000000, date, time);
        f += Check(std::string(date) == "2023-11-14" && std::string(time) == "22:13:20", "date texts");
        // Later calls keep the first answer, whatever they ask for.
        f += Check(std::string(LGetLocale(LC_NUMERIC)) == first, "cached name");
        return f;
    });
    EXPECT_EQ(failures, "");
}

TEST(LSystemLocale, IdentifierComesFromTheEnvironmentInItsOrder)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // LC_ALL comes before LC_MESSAGES, and that before LANG; an empty value counts as unset. The
    // character set is replaced and the modifier dropped, so "de_DE.ISO-8859-1@euro" becomes
    // "de_DE.UTF-8". An unknown locale gives "C".
    const Case cases[] = {
        {"de_DE.ISO-8859-1@euro", "en_US.UTF-8", nullptr, "de_DE.UTF-8"},
        {"", "en_US.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"},
        {nullptr, nullptr, "C.UTF-8", "C.UTF-8"},
        {nullptr, nullptr, "xx_YY.UTF-8", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const Case& c : cases) {
        // Each case needs a new child, since the first answer is kept for the life of the process.
        const std::string failures = RunInChild([&c] {
            EnvGuard::Set("LC_ALL", c.all ? std::optional<std::string>(c.all) : std::nullopt);
            EnvGuard::Set("LC_MESSAGES", c.messages ? std::optional<std::string>(c.messages) : std::nullopt);
            EnvGuard::Set("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
            unsetenv("LC_CTYPE");
            const std::string name = LGetLocale(LC_CTYPE);
            return Check(name == c.expected, "got " + name + ", want " + c.expected);
        });
        EXPECT_EQ(failures, "") << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(LSystemLocale, MeasurementUnitFollowsTheRegion)
{
    EXPECT_EQ(LUnitsGetMeasurementUnit(), g_iLocaleMeasurementUnit);
    EXPECT_EQ(LUnitsGetMeasurementUnit(), LUnitsGetRegionMeasurementUnit());

    struct Case {
        const char* all;
        const char* measurement;
        int unit;
    };
    // 1 is the unit for the US region and 0 for the others tried. LC_ALL beats LC_MEASUREMENT,
    // which beats the LANG value set below: with LC_ALL at "C" the US setting is ignored.
    const Case cases[] = {
        {"en_US.UTF-8", nullptr, 1}, {"de_DE.UTF-8", nullptr, 0}, {nullptr, "en_US.UTF-8", 1},
        {"C", "en_US.UTF-8", 0},     {"xx_YY.UTF-8", nullptr, 0},
    };
    for (const Case& c : cases) {
        EnvGuard env({{"LC_ALL", c.all ? std::optional<std::string>(c.all) : std::nullopt},
                      {"LC_MEASUREMENT", c.measurement ? std::optional<std::string>(c.measurement) : std::nullopt},
                      {"LANG", std::string("de_DE.UTF-8")}});
        EXPECT_EQ(LUnitsGetRegionMeasurementUnit(), c.unit)
            << (c.all ? c.all : "-") << " " << (c.measurement ? c.measurement : "-");
    }
}

TEST(LSystemClock, TickCountRoundsTheMonotonicClockAndWraps)
{
    PManualClock clock;
    PClockInstallation installed(clock);
    // The wall clock is far off: the tick count must not follow it.
    clock.SetWallTime(1700000000, 123456);

    struct Case {
        int64_t seconds, microseconds;
        uint32_t ms;
    };
    // Microseconds round to the nearest millisecond: 499 adds 0, 500 adds 1, and 999600 carries
    // into the next second. 4294967 s and 295600 us round to 4294967296 ms, which is 2^32 and
    // wraps to 0; 4294968 s is 704 ms beyond that.
    const Case cases[] = {
        {5, 999600, 6000},      {5, 499, 5000},          {5, 500, 5001},
        {0, 0, 0},              {4294967, 295600, 0},    {4294967, 296000, 0},
        {4294968, 0, 704},
    };
    for (const Case& c : cases) {
        clock.SetMonotonicTime(c.seconds, c.microseconds);
        EXPECT_EQ(LGetTickCountMSAccurate(), c.ms) << c.seconds << " s " << c.microseconds << " us";
    }

    clock.SetMonotonicTime(5, 999600);
    const uint32_t before = LGetTickCountMSAccurate();
    clock.SetWallTime(0, 0); // the user sets the time back
    // Advance takes microseconds: 5.9996 s rounds to 6000 ms and 6.0016 s to 6002, a difference of
    // 2.
    clock.Advance(2000);
    EXPECT_EQ(LGetTickCountMSAccurate() - before, 2u);
}

TEST(LSystemClock, ManualClockNormalisesAndInstallationNests)
{
    PManualClock outer, inner;
    outer.SetMonotonicTime(1, 0);
    // One microsecond before 2 s is 1 s and 999999 us. Negative seconds follow the same form, so
    // -1 s with 250000 us, below, is kept as it is.
    inner.SetMonotonicTime(2, -1);
    EXPECT_EQ(inner.GetMonotonicTime().seconds, 1);
    EXPECT_EQ(inner.GetMonotonicTime().microseconds, 999999);
    inner.SetWallTime(-1, 250000);
    EXPECT_EQ(inner.GetWallTime().seconds, -1);
    EXPECT_EQ(inner.GetWallTime().microseconds, 250000);
    inner.SetWallTime(INT64_MAX, 0);
    inner.Advance(INT64_MAX);
    EXPECT_GT(inner.GetWallTime().seconds, 0);

    {
        // Installations have to end in reverse order, which the nested scopes ensure: leaving the
        // inner one brings back outer, not the system clock.
        PClockInstallation a(outer);
        {
            PClockInstallation b(inner);
            EXPECT_EQ(&PClockSource::Get(), &inner);
        }
        EXPECT_EQ(&PClockSource::Get(), &outer);
    }
    EXPECT_NE(&PClockSource::Get(), &outer);
}

class LDateTimeTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so the expected texts and times are in
    // UTC.
    TimeZoneGuard zone{"UTC"};
};

TEST_F(LDateTimeTest, TextsOfATimeAndEmptyForZero)
{
    char date[260], clock[260], stamp[260];
    LDateTime::GetDateTime(1700000000, date, clock);
    EXPECT_STREQ(date, "2023-11-14");
    EXPECT_STREQ(clock, "22:13:20");
    LDateTime::GetDateYYYYHMMHDD(946684799, date);
    EXPECT_STREQ(date, "1999-12-31");
    LDateTime::GetTimeHHHMMHSS(1700000000, stamp);
    EXPECT_STREQ(stamp, "22-13-20");
    // -1 is a real time, one second before 1970, and must not be taken for an error; 0 is the
    // value that stands for no time.
    LDateTime::GetDateTime(-1, date, clock);
    EXPECT_STREQ(date, "1969-12-31");
    EXPECT_STREQ(clock, "23:59:59");

    std::strcpy(date, "x");
    std::strcpy(clock, "x");
    std::strcpy(stamp, "x");
    LDateTime::GetDateTime(0, date, clock);
    LDateTime::GetTimeHHHMMHSS(0, stamp);
    EXPECT_STREQ(date, "");
    EXPECT_STREQ(clock, "");
    EXPECT_STREQ(stamp, "");

    // A time whose year does not fit the calendar gives empty texts.
    std::strcpy(date, "x");
    LDateTime::GetDateTime(INT64_MAX, date, nullptr);
    EXPECT_STREQ(date, "");
}

TEST_F(LDateTimeTest, SetDateTimeReadsShortYears)
{
    struct Case {
        int year, month, day, hour, minute, second;
        time_t expected;
    };
    // Two-digit years split between 69 and 70: 69 means 2069 and 70 means 1970, while four digits
    // are taken as they are. The last row expects -1 as a valid time, so success cannot be judged
    // by comparing the result with -1.
    const Case cases[] = {
        {24, 3, 15, 12, 30, 45, 1710505845},   {2024, 3, 15, 12, 30, 45, 1710505845},
        {99, 12, 31, 23, 59, 59, 946684799},   {1999, 12, 31, 23, 59, 59, 946684799},
        {69, 1, 1, 0, 0, 0, 3124224000},       {70, 1, 1, 0, 0, 0, 0},
        {69, 12, 31, 23, 59, 59, 3155759999},  {1969, 12, 31, 23, 59, 59, -1},
    };
    for (const Case& c : cases) {
        time_t t = 42;
        EXPECT_TRUE(LDateTime::SetDateTime(t, c.year, c.month, c.day, c.hour, c.minute, c.second)) << c.year;
        EXPECT_EQ(t, c.expected) << c.year;
    }

    time_t t = 42;
    // A refused date leaves the output at its old value, which is why t starts at 42.
    EXPECT_FALSE(LDateTime::SetDateTime(t, INT_MAX, INT_MAX, 1, 0, 0, 0));
    EXPECT_FALSE(LDateTime::SetDateTime(t, 2024, INT_MIN, 1, 0, 0, 0));
    EXPECT_EQ(t, 42);
}

TEST(LDateTime, SetDateTimeLetsTheSystemDecideDaylightSaving)
{
    // The number in this rule is what must be added to reach UTC, so CET-1 is one hour ahead of
    // it. Summer time runs from the last Sunday in March to the last in October.
    TimeZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    time_t summer = 0, winter = 0;
    ASSERT_TRUE(LDateTime::SetDateTime(summer, 24, 7, 1, 12, 0, 0));
    ASSERT_TRUE(LDateTime::SetDateTime(winter, 24, 1, 15, 12, 0, 0));
    // Noon local time is 10:00 UTC in July and 11:00 UTC in January, so the offset has to follow
    // from the date.
    EXPECT_EQ(summer, 1719828000);
    EXPECT_EQ(winter, 1705316400);
    char date[260], clock[260];
    LDateTime::GetDateTime(summer, date, clock);
    EXPECT_STREQ(date, "2024-07-01");
    EXPECT_STREQ(clock, "12:00:00");
}

TEST(LRandom, GeneratorValuesFollowTheCGenerator)
{
    randomize();
    std::srand(1234);
    // The same seed repeats the same values, so raw tells what the library must return. Each call
    // has to take exactly one number, or the comparisons after it would no longer line up.
    std::vector<int> raw;
    for (int i = 0; i < 8; ++i)
        raw.push_back(std::rand());
    std::srand(1234);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LRandomFloat(), raw[i] / 2147483647.0);
    // The toss is bit 14 of the number: 16384 gives 1 and 32768 gives 0.
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(LRandomCoinToss(), (raw[i] >> 14) & 1);

    std::set<int> tosses;
    for (int i = 0; i < 200; ++i) {
        const double f = LRandomFloat();
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
        tosses.insert(LRandomCoinToss());
    }
    EXPECT_EQ(tosses, (std::set<int>{0, 1}));
}

TEST(LRandom, SecureBytesFillTheBuffer)
{
    unsigned char a[64] = {}, b[64] = {};
    ASSERT_TRUE(LRandomSecureBytes(a, sizeof(a)));
    ASSERT_TRUE(LRandomSecureBytes(b, sizeof(b)));
    // Two random 64-byte blocks are equal with a chance of 2^-512, so a match means that the
    // buffers were not really filled.
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_NE(std::count(a, a + sizeof(a), 0), 64);

    // A system call may deliver less than it was asked for; checking the last 64 bytes of 40 MiB
    // shows that the fill reaches the end.
    std::vector<unsigned char> large(40u << 20);
    ASSERT_TRUE(LRandomSecureBytes(large.data(), large.size()));
    EXPECT_NE(std::count(large.end() - 64, large.end(), 0), 64);

    EXPECT_TRUE(LRandomSecureBytes(nullptr, 0));
    EXPECT_FALSE(LRandomSecureBytes(nullptr, 16));
}
