#pragma once

// What the audio-CD tests share: a memory drive whose mounted volume is a
// scratch folder, the volume's ".TOC.plist" and track files written there,
// and a process interface whose waits take no time but are counted.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LProcess.h"
#include "library/sound/LSoundCD.h"
#include "platform/sound/POpticalDrive.h"

namespace cdtest {

// Waits return at once (a signal that is set counts as come); a stop can
// be asked for after a number of waits.
class CountingProcess : public LProcessInterface {
public:
    bool IsToStop() override { return stopAfterWaits >= 0 && waits >= stopAfterWaits; }
    int ProcessWait(unsigned ms) override
    {
        ++waits;
        waitedMs += ms;
        return IsToStop() ? LProcessWaitStopRequested : LProcessWaitSignaled;
    }
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override
    {
        ++waits;
        waitedMs += ms;
        if (IsToStop())
            return LProcessWaitStopRequested;
        // A little real time, so that a thread that is about to signal can.
        return signal.WaitSignal(realWaitMs) ? LProcessWaitSignaled : LProcessWaitTimedOut;
    }
    // The copy's worker: waits really, but only until the stop.
    int ProcessWaitSignalForever(LSignalObjectRef signal) override
    {
        while (!IsToStop())
            if (signal.WaitSignal(20))
                return LProcessWaitSignaled;
        return LProcessWaitStopRequested;
    }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override
    {
        ++waits;
        return LProcessWaitTimedOut;
    }
    void SetStatus(const char* text, int line) override { status.push_back(std::to_string(line) + ":" + text); }

    std::atomic<int> waits{0};
    std::atomic<long long> waitedMs{0};
    int stopAfterWaits = -1;
    unsigned realWaitMs = 20;
    std::vector<std::string> status;
};

inline std::string MakeScratch(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

inline void RemoveScratch(const std::string& dir)
{
    if (!dir.empty() && dir.rfind("/tmp/", 0) == 0)
        std::system(("rm -rf '" + dir + "'").c_str());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A volume's table: blocks counted as the file counts them (with the
// two-second offset); a data flag per track.
inline std::string TOCPlist(const std::vector<int>& startBlocks, const std::vector<bool>& data, int leadoutBlock)
{
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n<key>Format 0 TOC Data</key><data>AAAA</data>\n"
        "<key>Sessions</key>\n<array>\n<dict>\n"
        "<key>First Track</key><integer>1</integer>\n"
        "<key>Last Track</key><integer>" +
        std::to_string(startBlocks.size()) +
        "</integer>\n<key>Leadout Block</key><integer>" + std::to_string(leadoutBlock) +
        "</integer>\n<key>Session Number</key><integer>1</integer>\n<key>Session Type</key><integer>0</integer>\n"
        "<key>Track Array</key>\n<array>\n";
    for (size_t i = 0; i < startBlocks.size(); ++i) {
        s += "<dict><key>Data</key>";
        s += i < data.size() && data[i] ? "<true/>" : "<false/>";
        s += "<key>Point</key><integer>" + std::to_string(i + 1) +
             "</integer><key>Session Number</key><integer>1</integer><key>Start Block</key><integer>" +
             std::to_string(startBlocks[i]) + "</integer></dict>\n";
    }
    s += "</array>\n</dict>\n</array>\n</dict>\n</plist>\n";
    return s;
}

// 16-bit stereo PCM at 44,100 Hz; sample i of channel c is value(i, c).
template <class F>
void WriteWav(const std::string& path, long long frames, F value)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const uint32_t bytes = static_cast<uint32_t>(frames * 4);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (long long i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            u16(static_cast<uint16_t>(static_cast<int16_t>(value(i, c))));
}

// One memory drive (and more on request) whose volume is a scratch folder.
class CDDriveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakeScratch("duveziz-cd-");
        ASSERT_FALSE(m_dir.empty());
        m_source = PRef<PMemoryOpticalDriveSource>::Adopt(new PMemoryOpticalDriveSource());
        m_install = new POpticalDriveSourceInstallation(m_source.Get());
        m_drive = AddDrive("MATSHITA", "DVD-RAM UJ8E2", "sr0", m_dir);
    }
    void TearDown() override
    {
        delete m_install;
        m_install = nullptr;
        m_source.Reset();
        RemoveScratch(m_dir);
    }
    PRef<PMemoryOpticalDrive> AddDrive(const char* vendor, const char* product, const char* bsd,
                                       const std::string& mount)
    {
        PRef<PMemoryOpticalDrive> drive = PRef<PMemoryOpticalDrive>::Adopt(new PMemoryOpticalDrive(vendor, product, bsd));
        drive->SetMountPoint(mount.c_str());
        m_source->AddDrive(drive.Get());
        return drive;
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
    PRef<PMemoryOpticalDriveSource> m_source;
    POpticalDriveSourceInstallation* m_install = nullptr;
    PRef<PMemoryOpticalDrive> m_drive;
};

} // namespace cdtest
